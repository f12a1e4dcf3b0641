// The console's windows, headless: the program's start-up on a fresh prefix,
// the keypad, the automatic OK on the layer's timer, the menus and every
// dialog, with a picture of each.
#include "ConsoleFixture.h"

#include "Padwick/core/DirectorPassword.h"
#include "Padwick/ui/Dialogs.h"
#include "Padwick/ui/Program.h"
#include "platform/forms/App.h"
#include "platform/forms/Help.h"
#include "platform/forms/Menu.h"
#include "platform/fs/Paths.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/forms/testing/TextFit.h"
#include "platform/com/Com.h"
#include "platform/outside/bridgemate/SessionStore.h"

#include <filesystem>

#include <QTest>

#include <cctype>
#include <sstream>

using namespace padwick;
using namespace padwick::ui;
using namespace dz::forms;
using dz::forms::testing::saveScreenshot;

namespace {

// Gives each test a fresh prefix, a scripted responder for modal windows and a clock fixed on 17
// December 2026. The date matters because the communications files used below carry it in their
// names. Tests drive the window through keys and read the result back with display.
class WindowTest : public ::testing::Test {
protected:
    // The whole part of the value is the day and the fraction the time, so 0.4 is 9:36 in the
    // morning.
    WindowTest() { dz::rt::setClockForTesting(dz::rt::DateSerial(2026, 12, 17) + 0.4); }
    // Clears the fixed time so that later tests in the same process do not inherit it.
    ~WindowTest() override { dz::rt::setClockForTesting(std::nullopt); }

    // Clicks keypad buttons named as words: digits, "OK", "Cancel", "Hearts"...
    static void keys(frmBridgemate& w, const std::string& words) {
        // A word that begins with a digit is split into single clicks, so "12345" presses five
        // number buttons. The remaining words are used as control names, which is why they must
        // match the names of the buttons exactly. A word that begins with a digit must hold
        // nothing but digits, since c - '0' becomes the button's index.
        std::istringstream in(words);
        std::string word;
        while (in >> word) {
            if (std::isdigit(static_cast<unsigned char>(word[0])))
                for (char c : word) w.control<CommandButton>("NumberButton", c - '0')->click();
            else
                w.control<CommandButton>(word)->click();
        }
    }
    static std::pair<std::string, std::string> display(frmBridgemate& w) {
        return {w.control<Label>("DisplayLine", 0)->Caption(), w.control<Label>("DisplayLine", 1)->Caption()};
    }

    dz::testing::TempPrefix prefix;
    dz::forms::testing::ScriptedResponder script;
};

} // namespace

TEST_F(WindowTest, StartUpOnAFreshPrefixToAScoredBoard) {
    dz::fs::makeFolders("C:\\Comms");
    // The name has to match the fixed clock's date, and the file must be in place before the unit
    // looks for its movement.
    dz::fs::writeFile("C:\\Comms\\Dec 17, 2026.qzInf", padwick::testing::testData("v1_one_section.qzInf"));
    // Set before start-up so that the board entered below asks for the lead card. The live test
    // leaves it unset, and its keys go straight from the contract to the result.
    LegacySettingsStore::SetRegString(LegacySettingsStore::HKEY_CURRENT_USER,
                                      "Software\\VB and VBA Program Settings\\Gorp\\Settings", "LeadCardEntry", "Y");

    // The handler is registered before StartPadwick because the set-up window is modal: the call
    // does not come back until the handler has closed it.
    script.onShowModal("frmSetup", [](Form& f) {
        EXPECT_EQ(f.Caption(), "Padwick Set-up");
        EXPECT_FALSE(f.control<OptionButton>("oSameComputer")->isEnabled()) << "no component: no direct link";
        EXPECT_FALSE(f.control<OptionButton>("oNetworked")->isEnabled());
        EXPECT_TRUE(f.control<OptionButton>("oNoConnection")->Value());
        EXPECT_FALSE(f.control<CommandButton>("OK")->isEnabled()) << "no folder yet";
        // Setting the text raises Change, which makes the form work out again whether OK may be
        // pressed.
        f.control<TextBox>("tbFolder")->setText("C:\\Comms");
        EXPECT_TRUE(f.control<CommandButton>("OK")->isEnabled());
        saveScreenshot(f, "Padwick/frmSetup");
        f.control<CommandButton>("OK")->click();
    });
    auto w = StartPadwick();
    w->Show();
    script.verify();
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->Caption(), "Padwick vn 2.1.7");
    EXPECT_EQ(appHelpFile(), dz::fs::programFolder() + "\\padwick.hlp");
    EXPECT_EQ(CommsFolderSetting(), "C:\\Comms");
    // The value 3 is what the form's chosenOption gives for "No direct connection".
    EXPECT_EQ(LinkType(), 3);
    // The file has a single section, so the unit goes straight to the table number. The underscore
    // marks the place where typing goes.
    EXPECT_EQ(display(*w), std::make_pair(std::string("Section A "), std::string("Table _")));
    saveScreenshot(*w, "Padwick/frmBridgemate_SectionTable");

    keys(*w, "3 OK");
    EXPECT_EQ(w->Caption(), "Padwick.  Table 3, Round 1");
    EXPECT_EQ(display(*w), std::make_pair(std::string("N _"), std::string("S ")));
    // Four player numbers are asked for in turn. The third is left empty by a bare OK, and the
    // fourth is the largest signed 32-bit value, to show that it is accepted.
    keys(*w, "12345 OK 70000 OK");
    saveScreenshot(*w, "Padwick/frmBridgemate_Players");
    keys(*w, "OK 2147483647 OK");
    // The pairs and boards come from the info file's first round for table 3.
    EXPECT_EQ(display(*w), std::make_pair(std::string("NS: 5, EW: 6 "), std::string("9-10 ")));
    saveScreenshot(*w, "Padwick/frmBridgemate_RoundOverview");

    // Board 9 from the keyboard, the rest on the keypad.
    QTest::keyClicks(w->control<CommandButton>("OK"), "9");
    // The first OK accepts board 9. A single press of NS names North as declarer, and Double
    // appears as X in the contract.
    keys(*w, "OK 4 Spades Double NS");
    EXPECT_EQ(display(*w).second, "Contract 4SX N_");
    saveScreenshot(*w, "Padwick/frmBridgemate_Contract");
    keys(*w, "OK Hearts");
    // A lower-case letter is taken as the card and shown as K.
    QTest::keyClicks(w->control<CommandButton>("OK"), "k");
    EXPECT_EQ(display(*w).first, "Lead: HK_");
    saveScreenshot(*w, "Padwick/frmBridgemate_Lead");
    keys(*w, "OK Minus 1");
    EXPECT_EQ(display(*w).first, "Result -1_");
    saveScreenshot(*w, "Padwick/frmBridgemate_Result");
    keys(*w, "OK");
    EXPECT_EQ(display(*w), std::make_pair(std::string("Verification "), std::string("by East ")));
    EXPECT_EQ(w->control<Label>("DisplayLine", 0)->Alignment(), 2);
    // The verification line is confirmed by a timer of one second. Firing it by hand below does
    // the automatic OK without a real wait, and the handler must switch the timer off so that it
    // does not confirm the next line too.
    ASSERT_TRUE(w->timer()->Enabled());
    EXPECT_EQ(w->timer()->Interval(), 1000);
    saveScreenshot(*w, "Padwick/frmBridgemate_Verification");
    w->timer()->fire();
    EXPECT_FALSE(w->timer()->Enabled());
    // On board 9 only East-West are vulnerable, so North's doubled contract one down costs 100 and
    // not 200.
    EXPECT_EQ(display(*w), std::make_pair(std::string("Brd 9: 4SX N -1"), std::string("Score: -100")));
    saveScreenshot(*w, "Padwick/frmBridgemate_Score");
    {
        // The longest lines the display shows fit it whole.
        auto lines = std::make_pair(w->control<Label>("DisplayLine", 0), w->control<Label>("DisplayLine", 1));
        // The captions are copied before they are replaced, so that the console's own text is back
        // on show when the test goes on.
        const auto shown = std::make_pair(lines.first->Caption(), lines.second->Caption());
        lines.first->setCaption("Brd 11: 7NTXX W -13");
        lines.second->setCaption("Score: -2000");
        dz::forms::testing::expectTextsFit(w.get(), "Padwick/frmBridgemate with the longest lines");
        lines.first->setCaption(shown.first);
        lines.second->setCaption(shown.second);
    }
    QTest::keyClick(w->control<CommandButton>("OK"), Qt::Key_Return);
    EXPECT_EQ(display(*w), std::make_pair(std::string("Board _"), std::string("Contract ")));

    // The name is made of the session date, the section number and the table number.
    const auto bytes = dz::fs::readFile("C:\\Comms\\Dec 17, 2026_1_3.qzResults");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 30u + 6 + 9 + 4);
    // The file writes the double as D, where the display has X.
    EXPECT_NE(bytes->find("4SDN -1"), std::string::npos);
    EXPECT_NE(bytes->find("HK"), std::string::npos);
    // The temporary file must be gone once the results file is in place.
    EXPECT_FALSE(dz::fs::fileExists("C:\\Comms\\Dec 17, 2026_1_3.qzTemp"));

    // F12: the director's menu, its view of the round.
    script.expectPopup("DirectorsMenu", "mnuView");
    // The popup and the box are both scripted before F12 is pressed, since they open while the key
    // is still being handled.
    script.expectBox("Settings and Results",
                     "Section: A, Table: 3\r\nMovement information from info file\r\n\r\nRound 1\r\nBoard 9: 4SX N -1",
                     vbOK);
    QTest::keyClick(w.get(), Qt::Key_F12);
    script.verify();
    // F1 from the keypad: the status box, and not the program's help.
    script.expectTitle("Padwick Status", vbOK);
    QTest::keyClick(w->control<CommandButton>("OK"), Qt::Key_F1);
    script.verify();
    EXPECT_TRUE(script.helpRequests().empty());
    EXPECT_TRUE(menuItem(*w, "mnuDelete")->Enabled());
    EXPECT_FALSE(menuItem(*w, "mnuArbitral")->Enabled());

    // Escape on the board line goes back to the overview.
    QTest::keyClick(w->control<CommandButton>("OK"), Qt::Key_Escape);
    EXPECT_EQ(w->console().Mode(), RoundOverview);
    w->Unload();
    EXPECT_FALSE(w->isLoaded());
}

TEST_F(WindowTest, EveryDialog) {
    // With the link type and folder stored beforehand, start-up has no need of the set-up window,
    // and none is scripted here.
    SetLinkType(3);
    SetCommsFolderSetting("C:\\Comms");
    dz::fs::makeFolders("C:\\Comms");
    auto w = StartPadwick();
    w->Show();
    saveScreenshot(*w, "Padwick/frmBridgemate_Sections");

    // The folder holds no info file, so choosing a table opens this dialog to describe its
    // movement.
    script.onShowModal("frmMovementBasics", [](Form& f) {
        EXPECT_EQ(f.Caption(), "Padwick.  Table 4");
        auto* rounds = f.control<TextBox>("NumValue", 0);
        EXPECT_EQ(rounds->Text(), "11");
        // One step down has to change the text as well as the spinner. The edits further down go
        // the other way, from text to spinner.
        f.control<UpDown>("NumValUpDown", 0)->clickDown();
        EXPECT_EQ(rounds->Text(), "10");
        f.control<TextBox>("NumValue", 2)->setText("5");
        EXPECT_EQ(f.control<UpDown>("NumValUpDown", 2)->Value(), 5);
        f.control<TextBox>("NumValue", 3)->setText("3x");
        EXPECT_EQ(f.control<TextBox>("NumValue", 3)->Text(), "3") << "typed values keep digits only";
        // Ten rounds of three boards need at least 30.
        EXPECT_EQ(f.control<UpDown>("NumValUpDown", 1)->Min(), 30) << "rounds x boards per round";
        // The new minimum has not moved the total, which still stands at 24, so the highest first
        // board is 24 - 3 + 1 = 22. Typing 30 below brings the total up to its minimum.
        EXPECT_EQ(f.control<UpDown>("NumValUpDown", 2)->Max(), 22);
        f.control<TextBox>("NumValue", 1)->setText("30");
        saveScreenshot(f, "Padwick/frmMovementBasics");
        f.control<CommandButton>("OK")->click();
    });
    keys(*w, "OK 4 OK");
    script.verify();
    // One record for each of the ten rounds, starting at board 5 with three boards a round.
    ASSERT_EQ(w->console().TableMovement.size(), 10u);
    EXPECT_EQ(w->console().TableMovement[0].Boards, "5-7");
    EXPECT_EQ(w->console().TableMovement[1].Boards, "8-10");

    ShowAllReport report;
    cContractDetails ours;
    ours.FromResultData(BridgeMateResultData{1, 2, 1, "", "4SN="}, false);
    // Our 4S made beats one of the three other results and ties with two: (1 + 0.5 + 0.5) / 3 is
    // 67 per cent. Because of the ties it is no outright top, so the top label stays hidden.
    report = BuildShowAll(ours, {BridgeMateResultData{3, 4, 1, "", "4SN="}, BridgeMateResultData{5, 6, 1, "", "4SN="},
                                 BridgeMateResultData{7, 8, 1, "", "4S*N-1"}});
    script.onShowModal("frmShowAll", [](Form& f) {
        EXPECT_EQ(f.Caption(), "Results for board 1");
        EXPECT_EQ(f.control<TextBox>("tbPercent")->Text(), "67%");
        EXPECT_FALSE(f.control<Label>("tbTop")->isVisible());
        auto* grid = f.control<FlexGrid>("OtherResults");
        // A heading row and three results.
        EXPECT_EQ(grid->Rows(), 4);
        EXPECT_EQ(grid->TextMatrix(0, 2), "Result");
        EXPECT_EQ(grid->TextMatrix(3, 2), "4S* N -1");
        saveScreenshot(f, "Padwick/frmShowAll");
        f.control<CommandButton>("OK")->click();
    });
    w->ShowAllResults(report);
    script.verify();

    script.onShowModal("frmSkipToRound", [](Form& f) {
        auto* list = f.control<ListBox>("SkipList");
        EXPECT_EQ(list->ListCount(), 2);
        // A calculated movement knows no pair numbers, hence the question marks. The boards follow
        // from the dialog above: 5-7, 8-10, then 11-13.
        EXPECT_EQ(list->List(0), "Round 3 (?v?, 11-13)");
        EXPECT_EQ(list->ListIndex(), 0);
        list->setListIndex(1);
        saveScreenshot(f, "Padwick/frmSkipToRound");
        f.control<CommandButton>("OK")->click();
    });
    // The handler picks the second row, and the answer is the round stored with that row and not
    // its index.
    EXPECT_EQ(w->AskSkipRound(w->console().SkipListItems(3, 4)), std::optional<std::int16_t>(4));

    script.onShowModal("frmDeleteScore", [](Form& f) {
        EXPECT_EQ(f.Caption(), "Delete board from current round");
        // The buttons count from 0, so the two scored boards use 0 and 1, and button 2 is the
        // first hidden one. Asking isVisibleTo gives the button's own state whether or not the
        // form is on screen.
        EXPECT_TRUE(f.control<CommandButton>("NumberButton", 1)->isVisibleTo(&f));
        EXPECT_FALSE(f.control<CommandButton>("NumberButton", 2)->isVisibleTo(&f));
        saveScreenshot(f, "Padwick/frmDeleteScore");
        f.control<CommandButton>("NumberButton", 1)->click();
    });
    // The pairs 1 and 2 are typed in because the movement lacks them. A passed board has no lead
    // or result to enter, so three OKs finish it, with the verification confirmed by key and not
    // by the timer.
    keys(*w, "1 OK 2 OK 5 OK Pass OK OK OK 6 OK Pass OK OK OK");
    ASSERT_EQ(w->console().AllResults.size(), 2u);
    menuItem(*w, "mnuDelete")->click();
    script.verify();
    ASSERT_EQ(w->console().AllResults.size(), 1u);
    // Button 1 stood for board 6, so board 5 is the one that remains.
    EXPECT_EQ(w->console().AllResults[0].second->BoardNumber, 5);

    script.onShowModal("frmSetDirectorPassword", [](Form& f) {
        f.control<TextBox>("tbNewPassword")->setText("Rook");
        f.control<TextBox>("tbRepeatPwd")->setText("Rook");
        saveScreenshot(f, "Padwick/frmSetDirectorPassword");
        f.control<CommandButton>("OK")->click();
    });
    menuItem(*w, "mnuDirSetPassword")->click();
    script.verify();
    EXPECT_EQ(DirectorPasswordState(), StoredPassword::Set);

    // Resetting asks for the password because one was set just above, so the order of these two
    // steps matters. The confirmation box comes after the password has been accepted.
    script.onShowModal("frmCheckDirectorPwd", [](Form& f) {
        EXPECT_EQ(f.Caption(), "Please enter director's password");
        EXPECT_EQ(f.control<TextBox>("tbPassword")->echoMode(), QLineEdit::Password);
        f.control<TextBox>("tbPassword")->setText("Rook");
        saveScreenshot(f, "Padwick/frmCheckDirectorPwd");
        f.control<CommandButton>("OK")->click();
    });
    script.expectBox("Are you sure?", "Are you sure you wish to reset this unit?", vbYes);
    menuItem(*w, "mnuReset")->click();
    script.verify();
    EXPECT_TRUE(w->console().AllResults.empty());

    menuItem(*w, "mnuHelpContents")->click();
    // The responder records the help request, so the test can check the command and the page.
    ASSERT_EQ(script.helpRequests().size(), 1u);
    EXPECT_EQ(script.helpRequests()[0].command, cdlHelpContents);
    EXPECT_NE(script.helpRequests()[0].page.find("padwick.help\\index.html"), std::string::npos)
        << script.helpRequests()[0].page;
    w->Unload();
}

TEST_F(WindowTest, LiveOnTheStandInComponent) {
    // Registers the component before start-up, since its presence decides whether a direct link is
    // offered. DOZADI_BUILD_DIR must be set to the build folder that holds the library.
    auto reg = dz::com::registerLibrary(
        (std::filesystem::path(std::getenv("DOZADI_BUILD_DIR")) / "lib" / "QelBridgeMateInterface.so").string(), false);
    ASSERT_EQ(reg.exitCode, 0) << reg.message;
    dz::fs::makeFolders("C:\\Bridgemate");
    // One section with two tables of two rounds. In round 1 both tables play boards 1-2, so a
    // result from pairs 4 and 5 can be compared with one from pairs 1 and 2.
    dz::outside::bridgemate::SessionStore::Create(
        "C:\\Bridgemate\\Dec 17, 2026b.bws", {{{{1, 2, "1-2"}, {1, 3, "3-4"}}, {{4, 5, "1-2"}, {4, 6, "3-4"}}}});
    {
        // The inner scope ends this store object before the unit starts work on the same session.
        dz::outside::bridgemate::SessionStore s("C:\\Bridgemate\\Dec 17, 2026b.bws");
        s.StoreResult({1, 1, 2, 1, 4, 5, 4, "N", "3 NT", "=", ""});
    }
    auto w = StartPadwick();
    w->Show();
    EXPECT_EQ(LinkType(), 1) << "a component found with no link type set makes this the scoring computer";
    ASSERT_TRUE(w->console().Live());
    // Table 1, four empty player numbers, then 4H by North making on board 1.
    keys(*w, "1 OK OK OK OK OK 1 OK 4 Hearts NS OK Equals OK");
    w->timer()->fire();
    keys(*w, "OK");
    EXPECT_EQ(display(*w), std::make_pair(std::string("Show all "), std::string("Results? ")));
    saveScreenshot(*w, "Padwick/frmBridgemate_ShowAllPrompt");
    script.onShowModal("frmShowAll", [](Form& f) {
        // Nobody is vulnerable on board 1, so 4H made scores 420 against 400 for the stored 3NT.
        // It beats the sole other result, which gives 100 per cent and the top label.
        EXPECT_EQ(f.control<TextBox>("tbResult")->Text(), "4H N =");
        EXPECT_EQ(f.control<TextBox>("tbScore")->Text(), "420");
        EXPECT_EQ(f.control<TextBox>("tbPercent")->Text(), "100%");
        EXPECT_TRUE(f.control<Label>("tbTop")->isVisibleTo(&f));
        EXPECT_EQ(f.control<Label>("tbTop")->Caption(), "Top for NS!");
        EXPECT_EQ(f.control<FlexGrid>("OtherResults")->TextMatrix(1, 2), "3NT N =");
        saveScreenshot(f, "Padwick/frmShowAll_Top");
        f.control<CommandButton>("OK")->click();
    });
    keys(*w, "OK");
    script.verify();
    EXPECT_EQ(w->console().Mode(), BoardContractEntry);
    // Reading through a new store object checks that the result reached the session and not just
    // the unit's memory.
    dz::outside::bridgemate::SessionStore s("C:\\Bridgemate\\Dec 17, 2026b.bws");
    ASSERT_TRUE(s.Result(1, 1, 1, 1, 2));
    EXPECT_EQ(s.Result(1, 1, 1, 1, 2)->ContractText(), "4 H N =");
    w->Unload();
}
