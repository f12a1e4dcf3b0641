/*
 * Drives a console through scripted key presses and checks the files and message boxes that come
 * out of it. Tests that run a console follow one order: settings and files first, then start(),
 * then press(), with each expected box queued in script before the step that raises it. The
 * results go to a temporary file that is then renamed over the real one, and several tests break
 * that path at one point, by a failing rename or a vanished folder. The rest cover start-up when
 * the movement file, the folder or the interface component is missing.
 */
#include "ConsoleFixture.h"

#include "platform/testing/ErrorOf.h"
#include "platform/testing/Processes.h"

#include <chrono>
#include <filesystem>
#include <thread>

using namespace padwick;
using namespace padwick::testing;
using namespace dz::forms;

namespace {

class DeliveryTest : public ConsoleTestBase {
protected:
    // The name is the info file's stem followed by section 1 and table 3, so it fits only tests
    // that choose table 3 in the one-section movement.
    const std::string results = "C:\\Comms\\Dec 17, 2026_1_3.qzResults";
    const std::string temp = "C:\\Comms\\Dec 17, 2026_1_3.qzTemp";

    void leadEntryOn() {
        LegacySettingsStore::SetRegString(LegacySettingsStore::HKEY_CURRENT_USER,
                                          "Software\\VB and VBA Program Settings\\Gorp\\Settings", "LeadCardEntry",
                                          "Yes");
    }
};

} // namespace

TEST_F(DeliveryTest, EmptyResultsFileIsThirtyBytes) {
    ResultsFileHeader h;
    h.Section = 1;
    h.Table = 3;
    // With no results the file is the header alone; its 30 bytes are the base of the size sums in
    // the rename test.
    EXPECT_EQ(BuildResultsFile(h, {}), testData("empty_s1_t3.qzResults"));
}

TEST_F(DeliveryTest, ResultsFileOfATableByteForByte) {
    fileMode("v1_one_section.qzInf");
    leadEntryOn();
    auto c = start();
    // After the table come the players in the order N, S, E, W. East is left blank here, and West
    // gets 2147483647, the largest signed 32-bit number.
    press(*c, "3 OK 12345 OK 70000 OK OK 2147483647 OK");
    ASSERT_EQ(c->Mode(), RoundOverview);
    EXPECT_EQ(c->ResultsPath, results);
    ASSERT_TRUE(dz::fs::fileExists(results)) << "written once round 1's pairs are known";
    press(*c, "9 OK 2 H EW OK D 3 OK = OK TICK OK");
    // Board 9 is keyed a second time with another contract. The console keeps one result per board
    // number, so this entry takes the place of the first.
    press(*c, "9 OK 4 S X NS OK H k:k OK - 1 OK TICK OK");
    press(*c, "10 OK 3 NT NS NS OK C 7 OK = OK TICK OK");
    EXPECT_EQ(c->Mode(), EndOfRoundDisplay);
    EXPECT_EQ(dz::fs::readFile(results).value_or(""), testData("results_s1_t3.qzResults"));
    EXPECT_FALSE(dz::fs::fileExists(temp)) << "the temporary file was renamed";
    EXPECT_TRUE(script.boxes().empty());
}

TEST_F(DeliveryTest, PlayerNumbersPast32BitsReadAsNoPlayer) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    // 2147483648 is one past the signed 32-bit range and reads as 0, while 40000, too large for 16
    // signed bits, is kept whole.
    press(*c, "3 OK 2147483648 OK 40000 OK");
    EXPECT_EQ(c->PlayerNorth, 0);
    EXPECT_EQ(c->PlayerSouth, 40000);
}

TEST_F(DeliveryTest, FailedRenameLeavesTheResultsInTheTemporaryFile) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    press(*c, "3 OK OK OK OK OK");
    ASSERT_TRUE(dz::fs::fileExists(results));
    // Replaced only after the first save, so a good results file already exists and the next save
    // fails at its last step, with the temporary file complete.
    c->FileOps.Rename = [](const std::string&, const std::string&) { return false; };
    script.expectBox("Error Saving Results",
                     "Failed to rename temporary results file " + temp + " to " + results, vbOK);
    press(*c, "9 OK PASS OK OK OK");
    script.verify();
    EXPECT_EQ(script.boxes().back().buttons, vbExclamation);
    EXPECT_EQ(dz::fs::readFile(results).value_or("").size(), 30u) << "the previous results stay";
    const std::string held = dz::fs::readFile(temp).value_or("");
    EXPECT_NE(held.find("P"), std::string::npos);
    // One passed board adds 6 + 3 + 2 = 11 bytes to the 30 of the header, 41 in all.
    EXPECT_EQ(held.size(), 30u + 6 + 3 + 2);
    EXPECT_EQ(c->Mode(), BoardContractEntry) << "the console carries on";
    c->FileOps = SaveFileOps::Default();
    press(*c, "10 OK PASS OK OK OK");
    // Each save writes every result again from memory, so board 9, so far only in the temporary
    // file, arrives together with board 10: 30 + 22 = 52 bytes.
    EXPECT_EQ(dz::fs::readFile(results).value_or("").size(), 30u + 2 * 11);
}

TEST_F(DeliveryTest, ThePollingScoringProgramAlwaysFindsAResultsFile) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    press(*c, "3 OK OK OK OK OK");
    ASSERT_TRUE(dz::fs::fileExists(results));
    // Another process looks for the file as fast as it can while the console
    // saves again and again; it answers 1 when it ever found none.
    const std::filesystem::path file = prefix.host(results);
    // The poller is another process and shares no variables with the test, so the two signal each
    // other through the existence of these files.
    const std::filesystem::path ready = prefix.path() / "poller-ready", stop = prefix.path() / "poller-stop";
    int answer = -1;
    std::thread poller([&] {
        // The call returns the child's answer and so lasts as long as the child; it needs its own
        // thread for the console to save meanwhile.
        answer = dz::testing::runInChild([&] {
            std::ofstream(ready) << "polling";
            long looks = 0, missing = 0;
            while (!std::filesystem::exists(stop)) {
                ++looks;
                if (!std::filesystem::exists(file))
                    ++missing;
            }
            // 0 means it looked and found the file every time, 1 that it was missing at least
            // once, 2 that it never looked, which would prove nothing.
            return missing > 0 ? 1 : looks > 0 ? 0 : 2;
        });
    });
    // Waits at most 5000 times 2 ms, about ten seconds, so that the saves don't start before the
    // polling does.
    for (int i = 0; i < 5000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // This can't be an ASSERT: returning here would destroy a thread that is still joinable, which
    // terminates the program.
    EXPECT_TRUE(std::filesystem::exists(ready));
    for (int save = 0; save < 200; ++save)
        c->SaveResults();
    // Has to come before the join, since the child loops until this file exists.
    std::ofstream(stop) << "done";
    poller.join();
    EXPECT_EQ(answer, 0) << "1: the folder held no results file at some moment";
    EXPECT_FALSE(dz::fs::fileExists(temp));
    EXPECT_TRUE(script.boxes().empty());
}

TEST_F(DeliveryTest, MissingFolderCannotTakeTheTemporaryFile) {
    SetLinkType(3);
    SetCommsFolderSetting("C:\\Gone");
    dz::fs::makeFolders("C:\\Gone");
    dz::fs::writeFile("C:\\Gone\\Dec 17, 2026.qzInf", testData("v1_one_section.qzInf"));
    auto c = start();
    // Removed after start-up, so the sections are already known. Choosing the table then fails
    // twice, on reading the movement and on saving the results.
    dz::fs::removeFolderTree("C:\\Gone");
    script.expectBox("Info file missing", "Unable to locate info file C:\\Gone\\Dec 17, 2026.qzInf", vbOK);
    script.expectBox("Error Saving Results",
                     "Unable to create temporary results file C:\\Gone\\Dec 17, 2026_1_3.qzTemp", vbOK);
    press(*c, "3 OK");
    script.verify();
    EXPECT_EQ(host.movementBasicsAsked, 1);
    EXPECT_EQ(c->Mode(), RoundOverview) << "an open-ended session goes on without its file";
}

TEST_F(DeliveryTest, MovementFileDamagedOrGoneOffersTheCalculatedMovement) {
    fileMode("truncated.qzInf");
    script.expectBox("Error on session file", "Read error on info file C:\\Comms\\Dec 17, 2026.qzInf", vbOK);
    auto c = start();
    script.verify();
    EXPECT_TRUE(c->TablesPerSection.empty());
    EXPECT_EQ(c->InfoFilePath, "");

    dz::fs::writeFile("C:\\Comms\\Dec 17, 2026.qzInf", testData("v1_one_section.qzInf"));
    press(*c, "+");
    ASSERT_EQ(c->Mode(), SectionTableEntry);
    EXPECT_EQ(c->TablesPerSection, std::vector<std::int16_t>{3}) << "every entry counts the sections again";
    // Damaged again once the sections are counted, so this time the error comes when the table's
    // movement is read, with a different box.
    dz::fs::writeFile("C:\\Comms\\Dec 17, 2026.qzInf", testData("truncated.qzInf"));
    script.expectBox("Info file error",
                     "Read error or format error in info file C:\\Comms\\Dec 17, 2026.qzInf", vbOK);
    host.movementBasics = CalculatedMovement(3, 24, 5, 2, true);
    press(*c, "OK 2 OK");
    script.verify();
    EXPECT_EQ(host.movementBasicsAsked, 1);
    EXPECT_EQ(c->TableMovement.size(), 3u);
    EXPECT_TRUE(c->MovementFixed);
    EXPECT_EQ(c->Mode(), RoundOverview);
}

TEST_F(DeliveryTest, NoFolderOpensTheSetUpForm) {
    SetLinkType(3);
    host.setup = [](bool direct, bool warn) {
        EXPECT_FALSE(direct);
        EXPECT_FALSE(warn);
        // The form stores the folder itself and the console reads the setting afterwards. This
        // same outcome ends the program when set-up is opened from the menu, but not at start-up.
        SetCommsFolderSetting("C:\\Comms");
        return SetupOutcome{false, true};
    };
    auto c = start();
    EXPECT_EQ(c->CommsFolder, "C:\\Comms");
    EXPECT_FALSE(host.ended);

    FakeHost other;
    // The first half stored a folder; it has to be blanked or the second console would have no
    // reason to open the form.
    SetCommsFolderSetting("");
    other.setup = [](bool, bool) { return SetupOutcome{true, false}; };
    Console c2(other, nullptr);
    c2.Form_Load();
    EXPECT_TRUE(other.ended) << "no folder: the program ends";
}

TEST_F(DeliveryTest, ComponentMissingResetsTheLinkType) {
    SetLinkType(2);
    SetCommsFolderSetting(kFolder);
    script.expectBox("Configuration Problem",
                     "Padwick is currently configured to use a direct network connection with the scoring computer.  "
                     "This requires Brannock to be installed on the current computer.  Brannock is not correctly "
                     "installed on this computer because the Bridgemate interface component was not found.\r\n\r\n"
                     "If you continue, the configuration will be reset to \"No direct connection with the scoring "
                     "computer\".",
                     vbOK);
    auto c = start();
    script.verify();
    EXPECT_EQ(LinkType(), 3);
    EXPECT_EQ(c->CommsFolder, kFolder);
    EXPECT_FALSE(host.ended);

    SetLinkType(1);
    script.expect("Padwick is currently configured for running on the scoring computer but the Bridgemate "
                  "interface component was not found.",
                  vbCancel);
    FakeHost other;
    Console c2(other, nullptr);
    c2.Form_Load();
    EXPECT_TRUE(other.ended);
    EXPECT_EQ(LinkType(), 1) << "Cancel changes nothing";
}
