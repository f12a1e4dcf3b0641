/*
 * Tests the director's side of the console: the password that guards the menu commands, the
 * comparison of one board's scores, deleting and awarding results, the information texts and the
 * rules of the set-up form. The password functions, the menu commands and the fixture's stored()
 * and store() all meet in one registry value, so a test can plant a value there or see what a call
 * left behind. The fake host supplies the answers a person would give and counts the questions, so
 * its answers are set before the command runs. Commands are called directly on the console, mostly
 * after atTable() has brought it to a round.
 */
#include "ConsoleFixture.h"

#include "Padwick/core/DirectorPassword.h"
#include "Padwick/core/Setup.h"
#include "shared/QelEncryption.h"

#include <regex>

using namespace padwick;
using namespace padwick::testing;
using namespace dz::forms;

namespace {

class DirectorTest : public ConsoleTestBase {
protected:
    std::string stored() {
        // The default "(none)" lets a test tell a missing value from a stored one, which is how
        // clearing the password is checked.
        return LegacySettingsStore::GetRegString(LegacySettingsStore::HKEY_CURRENT_USER, kSettingsKey, "Director Pwd",
                                                 "(none)");
    }
    void store(const std::string& v) {
        LegacySettingsStore::SetRegString(LegacySettingsStore::HKEY_CURRENT_USER, kSettingsKey, "Director Pwd", v);
    }
    // A console at table 2, round 1, boards 5-6.
    std::unique_ptr<Console> atTable() {
        fileMode("v1_one_section.qzInf");
        auto c = start();
        // Table 2, then four empty player numbers, which leads to the round's overview and, with
        // the last OK, to board entry.
        press(*c, "2 OK OK OK OK OK");
        return c;
    }
};

// The result of another table. Only the pairs and the contract vary; the other fields equal those
// of the test's own results, so the two can be compared.
BridgeMateResultData other(std::int16_t ns, std::int16_t ew, const std::string& contract) {
    return BridgeMateResultData{ns, ew, 1, "", contract};
}

} // namespace

TEST_F(DirectorTest, WithoutAPasswordGuardedCommandsRunAtOnce) {
    auto c = atTable();
    script.expectBox("Are you sure?",
                     "Are you sure you wish to reset this unit?\r\n\r\nIf you do, all input data will be lost.", vbNo);
    c->mnuReset();
    script.verify();
    // The default button is the second, No, so pressing Enter by habit does not lose the input.
    EXPECT_EQ(script.boxes().back().buttons, vbYesNo | vbDefaultButton2 | vbQuestion);
    EXPECT_EQ(host.passwordAsked, 0);
    c->mnuDirSetPassword();
    EXPECT_EQ(host.setPasswordShown, 1);
}

TEST_F(DirectorTest, SettingCheckingAndClearingThePassword) {
    script.expectBox("Password mismatch", "Passwords do not match", vbOK);
    EXPECT_FALSE(Console::SetDirectorPasswordOK("Tango", "tango"));
    EXPECT_EQ(stored(), "(none)") << "nothing stored";
    EXPECT_TRUE(Console::SetDirectorPasswordOK("Tango", "Tango"));
    const std::string value = stored();
    // The parts are the method, 600000 iterations, the salt and the hash. In base64, 22 characters
    // and "==" hold 16 bytes, and 43 characters and "=" hold 32.
    EXPECT_TRUE(std::regex_match(value, std::regex(R"(pbkdf2-sha256\$600000\$[A-Za-z0-9+/]{22}==\$[A-Za-z0-9+/]{43}=)")))
        << value;
    EXPECT_EQ(value.find("Tango"), std::string::npos);

    auto c = atTable();
    // Differs from the password only in the case of the first letter, so it also shows that the
    // check is case-sensitive.
    host.password = "tango";
    script.expectBox("Wrong Director Password", "Incorrect password.  Access to director's menu denied", vbOK);
    c->mnuDirSetPassword();
    EXPECT_EQ(host.setPasswordShown, 0) << "a wrong password runs nothing";
    // An empty optional is Cancel, which differs from a wrong password: no box is queued for it,
    // and the single one above covers only "tango".
    host.password = std::nullopt;
    c->mnuDirSetPassword();
    EXPECT_EQ(host.setPasswordShown, 0) << "Cancel runs nothing, silently";
    host.password = "Tango";
    c->mnuDirSetPassword();
    EXPECT_EQ(host.setPasswordShown, 1);
    script.verify();

    EXPECT_TRUE(Console::SetDirectorPasswordOK("", ""));
    EXPECT_EQ(stored(), "(none)") << "clearing both boxes removes the password";
    EXPECT_EQ(DirectorPasswordState(), StoredPassword::None);
}

TEST_F(DirectorTest, ScrambledPasswordIsCheckedAndRewrittenAsAHash) {
    // Plants the scrambled form, which is still accepted. A successful check replaces it with a
    // hash, as only then is the right password at hand to be hashed.
    store(QelEncryption::EncryptText("Old Pwd"));
    EXPECT_EQ(DirectorPasswordState(), StoredPassword::Set);
    EXPECT_FALSE(VerifyDirectorPassword("old pwd"));
    EXPECT_FALSE(IsHashForm(stored())) << "a failed check leaves the value";
    EXPECT_TRUE(VerifyDirectorPassword("Old Pwd"));
    EXPECT_TRUE(IsHashForm(stored()));
    // The value is a hash by now, so this second check takes the other path and shows that the
    // rewritten value accepts the same password.
    EXPECT_TRUE(VerifyDirectorPassword("Old Pwd"));
}

TEST_F(DirectorTest, DamagedValueFailsClosed) {
    auto c = atTable();
    // Three kinds of damage: text that can't be unscrambled, a hash whose iteration count is no
    // number, and one with an empty salt and hash. Each must count as damaged, not as no password,
    // which would let the command run at once.
    for (const char* value : {"!!not a scrambled value!!", "pbkdf2-sha256$x$abc$def", "pbkdf2-sha256$10$$"}) {
        store(value);
        EXPECT_EQ(DirectorPasswordState(), StoredPassword::Damaged) << value;
        script.expectBox("Wrong Director Password",
                         "The stored director's password is damaged.  Access to director's menu denied", vbOK);
        c->mnuSetup();
        script.verify();
    }
    // The state of the stored value is examined before anything is asked, so the director isn't
    // prompted for a password that could never match.
    EXPECT_EQ(host.passwordAsked, 0);
    EXPECT_FALSE(c->Ended);
}

TEST_F(DirectorTest, HashesUseTheirOwnIterationsAndSalt) {
    const std::string a = HashPassword("pw", 1000);
    const std::string b = HashPassword("pw", 1000);
    EXPECT_NE(a, b) << "a fresh salt each time";
    // The check receives only the stored text and the password, so the salt and the iteration
    // count, here 1000 and not 600000, have to come out of that text.
    EXPECT_TRUE(MatchesHash(a, "pw"));
    EXPECT_FALSE(MatchesHash(a, "pW"));
    EXPECT_FALSE(MatchesHash("pw", "pw"));
}

TEST_F(DirectorTest, ShowAllComparesForNorthSouth) {
    cContractDetails ours;
    ours.FromResultData(BridgeMateResultData{1, 2, 1, "", "4S*N="}, false);
    // The same object is filled again after a doubled contract. If the doubling stayed behind, 3NT
    // made would score 550 instead of 100 + 300 = 400.
    ours.FromResultData(BridgeMateResultData{1, 2, 1, "", "3NTN="}, false);
    ASSERT_EQ(ours.ScoreForNS(), 400);
    ours.FromResultData(BridgeMateResultData{1, 2, 1, "", "3NTN+1"}, false);
    ASSERT_EQ(ours.ScoreForNS(), 430);

    cContractDetails four20;
    four20.FromResultData(BridgeMateResultData{1, 2, 1, "", "4SN="}, false);
    ASSERT_EQ(four20.ScoreForNS(), 420);
    // Each comparison gives 2 points for a better score and 1 for an equal one. Two tables tie at
    // 420 and one has -50, so 1 + 1 + 2 = 4 of 6 points, or 67%. The spaces in "4 S N =" make no
    // difference.
    ShowAllReport r = BuildShowAll(four20, {other(3, 4, "4SN="), other(5, 6, "4 S N ="), other(7, 8, "4SN-1")});
    EXPECT_TRUE(r.Show);
    EXPECT_EQ(r.Caption, "Results for board 1");
    EXPECT_EQ(r.Score, "420");
    EXPECT_EQ(r.Percent, "67%");
    EXPECT_EQ(r.Top, "");
    ASSERT_EQ(r.Rows.size(), 3u);
    EXPECT_EQ(r.Rows[2], (std::array<std::string, 4>{"7", "8", "4S N -1", "-50"}));

    // 420 beats -50 and the passed board's 0, so 4 of 4 points. The unplayed result stays in the
    // rows but is left out of the sum.
    r = BuildShowAll(four20, {other(3, 4, "4SN-1"), other(5, 6, "P"), other(7, 8, "N")});
    EXPECT_EQ(r.Percent, "100%");
    EXPECT_EQ(r.Top, "Top for NS!");
    EXPECT_EQ(r.Rows[2][2], "Not Played");
    EXPECT_EQ(r.Rows[2][3], "") << "a result that is no real score shows no score and does not count";

    // An overtrick elsewhere scores 450 against 420, so the only comparison is lost. The top is
    // worded for the side that gained, here EW.
    r = BuildShowAll(four20, {other(3, 4, "4SN+1")});
    EXPECT_EQ(r.Top, "Top for EW!");
    EXPECT_EQ(r.Percent, "0%");

    cContractDetails doubled;
    doubled.FromResultData(BridgeMateResultData{1, 2, 1, "", "2HXXE="}, false);
    EXPECT_EQ(BuildShowAll(doubled, {other(3, 4, "P")}).Result, "2H** E =");

    cContractDetails notPlayed;
    notPlayed.SetNotPlayed();
    // Without a score of its own the board still shows the other tables, but there is nothing to
    // compare. With no other results, as in the last check, the report isn't shown at all.
    r = BuildShowAll(notPlayed, {other(3, 4, "4SN=")});
    EXPECT_TRUE(r.Show);
    EXPECT_EQ(r.Score, "");
    EXPECT_EQ(r.Percent, "");
    EXPECT_FALSE(BuildShowAll(four20, {}).Show);
}

TEST_F(DirectorTest, DeletingTheOnlyResultReturnsToBoardEntry) {
    auto c = atTable();
    press(*c, "5 OK PASS OK OK OK");
    ASSERT_EQ(c->AllResults.size(), 1u);
    // The host is handed the boards that have results and answers with the one to delete; the
    // answer must be ready before the command.
    host.deleteAnswer = 5;
    c->mnuDelete();
    EXPECT_EQ(host.deleteBoards, std::vector<std::int16_t>{5});
    EXPECT_TRUE(c->AllResults.empty());
    EXPECT_EQ(c->Mode(), BoardContractEntry);
    EXPECT_EQ(c->NextUnscoredBoard(), 5);
}

TEST_F(DirectorTest, InformationBoxes) {
    fileMode("v2_three_sections.qzInf");
    auto c = start();
    EXPECT_EQ(c->StatusText(),
              "Currently selected section: A.\r\n\r\nTable number not yet selected.\r\n\r\nThere are 2 tables in this "
              "section.");
    script.expectBox("Padwick", "Getting movement information from C:\\Comms\\Dec 17, 2026.qzInf.", vbOK);
    // 123 is the key code of F12. Once a table is chosen, the same key opens the director's menu
    // instead.
    c->KeyUp(123);
    script.verify();
    EXPECT_FALSE(host.popup) << "F12 before a table is chosen shows where movements come from";

    press(*c, "+ + OK 1 OK OK OK OK OK"); // section C, round 1: boards 1-2
    c->CurrentRound = 1;
    // The round's boards are held twice, as text in the movement and as a set in BoardsThisRound,
    // so both are changed to agree.
    c->TableMovement[0].Boards = "5-7";
    c->BoardsThisRound.SetTo("5-7");
    // Scoring the middle board first leaves a gap, so the list must read "5 and 7". It also makes
    // the order of entry 6, 5, 7, which the results text keeps.
    press(*c, "6 OK PASS OK OK OK");
    EXPECT_EQ(c->StatusText(),
              "Section: C\r\nTable: 1\r\nRound: 1\r\nNS: 1, EW: 2\r\nBoards: 5-7\r\nYet to score: 5 and 7");
    press(*c, "5 OK PASS OK OK OK 7 OK PASS OK OK OK");
    EXPECT_EQ(c->UnscoredBoardsText("Yet to score: "), "All boards have been scored for this round");
    EXPECT_EQ(c->SettingsAndResultsText(false),
              "Section: C, Table: 1\r\nMovement information from info file\r\n\r\nRound 1\r\nBoard 6: Passed\r\n"
              "Board 5: Passed\r\nBoard 7: Passed\r\n");
    // Board 5 is keyed again in a later round. Its round 1 result goes, and the new one stands at
    // the end, after boards 6 and 7.
    press(*c, "TICK 5 OK 2 C NS OK = OK TICK OK");
    EXPECT_EQ(c->SettingsAndResultsText(true),
              "Section: C, Table: 1\r\nMovement information from info file\r\n\r\nRound 1, Board 6: Passed\r\n"
              "Round 1, Board 7: Passed\r\nRound 3, Board 5: 2C N =\r\n")
        << "results are kept one per board number";
    // A first value of -1 falls back on the second, and -1 in both gives "?". A first value of 0
    // gives a dash even though the second is 4.
    EXPECT_EQ(Console::PairText(-1, 4), "4");
    EXPECT_EQ(Console::PairText(-1, -1), "?");
    EXPECT_EQ(Console::PairText(0, 4), "-");
}

TEST_F(DirectorTest, ArbitralScoreAndTheDirectorMenu) {
    auto c = atTable();
    press(*c, "5 OK");
    c->KeyUp(123);
    ASSERT_TRUE(host.popup);
    EXPECT_TRUE(host.popup->ArbitralEnabled);
    EXPECT_TRUE(host.popup->UnscoredEnabled);
    // Nothing has been scored yet, so there is nothing to delete, while a board being entered can
    // be given an arbitral score.
    EXPECT_FALSE(host.popup->DeleteEnabled);
    c->mnuArbitral();
    EXPECT_EQ(c->Mode(), VerificationDisplay);
    press(*c, "OK");
    EXPECT_EQ(c->DisplayText(0), "Brd 5: Awarded");
    EXPECT_EQ(c->DisplayText(1), "Score: 0");
    press(*c, "OK");
    EXPECT_EQ(c->AllResults[0].second->BrannockFormat(), "A");
    script.expectBox("Invalid board no", "You must select a board number", vbOK);
    c->mnuArbitral();
    EXPECT_EQ(c->Mode(), BoardContractEntry) << "on the board line nothing is marked; OK finds no board";
    script.verify();
}

// A folder chosen that is not there would only show as a failure to write
// the results after every board: the form says so at once and stays open.
TEST_F(DirectorTest, SetUpRefusesACommunicationsFolderThatDoesNotExist) {
    SetLinkType(3);
    SetCommsFolderSetting("C:\\Comms");
    for (bool warn : {false, true}) {
        script.expectBox("Folder not found",
                         "The folder C:\\No Such Folder does not exist.  Please choose the folder where Brannock "
                         "keeps its Bridgemate communications files.",
                         vbOK);
        // An empty result keeps the form open. Otherwise the value tells whether the connection
        // changed, so false closes it with nothing to restart for.
        EXPECT_EQ(SetupOK(3, "C:\\No Such Folder", true, warn), std::nullopt);
        script.verify();
        EXPECT_EQ(CommsFolderSetting(), "C:\\Comms") << "nothing written";
    }
    // Only the no-connection choice uses the folder.
    SetLinkType(1);
    EXPECT_EQ(SetupOK(1, "C:\\No Such Folder", true, false), std::optional<bool>(false));
    dz::fs::makeFolders("C:\\Other Comms");
    // The link type goes from 1 to 3, so the answer is true. The last argument is false, so no
    // question about shutting down is asked.
    EXPECT_EQ(SetupOK(3, "C:\\Other Comms", true, false), std::optional<bool>(true));
    EXPECT_EQ(CommsFolderSetting(), "C:\\Other Comms");
}

TEST_F(DirectorTest, SetUpWarnsBeforeChangingTheConnection) {
    SetLinkType(2);
    SetCommsFolderSetting("C:\\Comms");
    SetShowResultsSetting(false);
    SetupState s = SetupInitialise(true);
    EXPECT_EQ(s.Option, 2);
    EXPECT_FALSE(s.ShowAll);
    EXPECT_TRUE(s.DirectOptionsEnabled);
    EXPECT_EQ(SetupInitialise(false).Option, 3) << "without a direct link only option 3";
    EXPECT_FALSE(SetupOKEnabled(3, ""));
    EXPECT_TRUE(SetupOKEnabled(1, ""));

    // The folder differs from the stored one only in case, which is no change of connection. The
    // third argument, the show-results choice, is stored all the same.
    EXPECT_EQ(SetupOK(2, "c:\\COMMS", true, true), std::optional<bool>(false)) << "nothing that matters changed";
    EXPECT_TRUE(ShowResultsSetting());
    const std::string question =
        "You have changed the connection mechanism between Padwick and the scoring computer.  For this change to be "
        "effective, Padwick must be shut down and restarted.  Do you wish to shut down Padwick?";
    script.expectBox("Connection method changed", question, vbNo);
    // The question comes before anything is written, so after No the link type is still 2.
    EXPECT_EQ(SetupOK(3, "C:\\Comms", true, true), std::nullopt) << "No leaves the form open";
    EXPECT_EQ(LinkType(), 2);
    script.expectBox("Connection method changed", question, vbYes);
    EXPECT_EQ(SetupOK(3, "C:\\Comms", false, true), std::optional<bool>(true));
    EXPECT_EQ(LinkType(), 3);
    // The default of 7 is neither on nor off, so a 0 proves that the setting was really written
    // and isn't just missing.
    EXPECT_EQ(LegacySettingsStore::GetRegNumber(LegacySettingsStore::HKEY_CURRENT_USER, kSettingsKey, "Show Results", 7),
              0);
    script.verify();

    auto c = atTable();
    host.setup = [](bool direct, bool warn) {
        EXPECT_TRUE(direct);
        EXPECT_TRUE(warn);
        return SetupOutcome{false, true};
    };
    c->mnuSetup();
    EXPECT_TRUE(host.ended) << "a changed connection ends the program";
}
