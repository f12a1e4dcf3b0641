// The program as main starts it, on a fresh prefix: unpaused, a short session
// ticks by, File > Exit ends it.
#include "ClockFixture.h"

#include "Clockwend/ui/Startup.h"
#include "platform/registry/Registry.h"

using namespace clocktest;
using namespace dz::forms;

namespace {

TEST(EndToEnd, AShortSessionFromStartToExit) {
    dz::testing::TempPrefix prefix;
    dz::forms::testing::ScriptedResponder script;
    layDownMedia();
    std::vector<std::string> played;
    auto previousPlayer = dz::sound::setPlayer([&](const std::string& f) { played.push_back(f); });
    auto saver = std::make_shared<SaverRecorder>();
    auto previousSaver = dz::desktop::setScreenSaverBackend(saver);

    // The clock is set before the window is created because no switch gives a start: from 19:58:30
    // the first round falls on 20:00, the next quarter hour.
    dz::rt::setClockForTesting(at(19, 58, 30));
    // argv needs writable char pointers, so the arguments are arrays and not string literals; the
    // count of 3 leaves out the closing null.
    char arg0[] = "Clockwend", arg1[] = "/r2", arg2[] = "/b1";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    std::unique_ptr<frmMain> main = clockwend::CreateMainWindow(clockwend::JoinArguments(3, argv));
    main->Show();
    ASSERT_TRUE(main->isLoaded());
    EXPECT_EQ(main->control<Label>("lRounds")->Caption(), "2");
    main->control<CheckBox>("Pause")->setValue(vbUnchecked);
    // rounds at 20:00 and 20:09 of one 7-minute board each
    for (std::int64_t s = clockwend::ToSeconds(at(19, 59)); s <= clockwend::ToSeconds(at(20, 17)); ++s) {
        // Date values count days, so whole seconds are divided by 86400; counting in integers
        // keeps rounding errors from adding up over the ticks.
        dz::rt::setClockForTesting(static_cast<double>(s) / 86400.0);
        main->Timer1_Timer();
    }
    // Two sounds a round: with a single board there is no change of board between the start and
    // the move.
    EXPECT_EQ(played, (std::vector<std::string>{"C:\\windows\\Media\\Chimes.wav", "C:\\windows\\Media\\tada.wav",
                                                "C:\\windows\\Media\\Chimes.wav", "C:\\windows\\Media\\tada.wav"}));
    // Round 2 runs from 20:09 to 20:16, so the last tick at 20:17 is past the end.
    EXPECT_EQ(main->control<Label>("lbCurrentRound")->Caption(), "End of");
    EXPECT_EQ(main->control<Label>("lbTimeNow")->Caption(), "20:17:00");
    // the help pages are beside the program
    dz::forms::menuItem(*main, "mnuHelpContents")->click();
    ASSERT_EQ(script.helpRequests().size(), 1u);
    EXPECT_TRUE(dz::fs::fileExists(script.helpRequests()[0].page)) << script.helpRequests()[0].page;
    dz::forms::menuItem(*main, "mnuFileExit")->click();
    EXPECT_FALSE(main->isLoaded());
    EXPECT_TRUE(dz::forms::forms().empty());
    // The default is 2 boards, so a 1 here shows that the value from /b1 was saved.
    EXPECT_EQ(dz::reg::getDword(dz::reg::HKEY_CURRENT_USER, "Software\\Hobbleton\\Clockwend", "Boards per Round"), 1u);

    main.reset();
    dz::rt::setClockForTesting(std::nullopt);
    // The test's player writes to the local vector played, so it has to be replaced before that
    // vector goes out of scope.
    dz::sound::setPlayer(previousPlayer);
    dz::desktop::setScreenSaverBackend(previousSaver);
}

} // namespace
