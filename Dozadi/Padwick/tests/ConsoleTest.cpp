/*
 * Drives the console with key words and compares its mode and two display lines with the expected
 * ones, from choosing section and table through players, round overview, contract, result and
 * score to the end of the round. Each test first calls fileMode, optionally with a movement file,
 * and then start; after that the state builds up key by key, so a later press depends on the ones
 * before it. Without a movement file the host's movementBasics decides whether rounds are known in
 * advance or typed as play goes on. Display texts are compared exactly, including trailing spaces
 * and the "_" that marks the input position.
 */
#include "ConsoleFixture.h"

using namespace padwick;
using namespace padwick::testing;
using namespace dz::forms;

namespace {

class ConsoleTest : public ConsoleTestBase {};

using Lines = std::pair<std::string, std::string>;

// The mode and display are those expected after the keys have been pressed, not before.
struct Step {
    const char* keys;
    EntryMode mode;
    Lines display;
};

// Uses EXPECT, so a mismatch does not stop the sequence. As the steps share one console, the first
// failure reported is usually the one to look at and the later ones may only follow from it.
void run(Console& c, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        press(c, s.keys);
        EXPECT_EQ(c.Mode(), s.mode) << "after " << s.keys;
        EXPECT_EQ(Lines(c.DisplayText(0), c.DisplayText(1)), s.display) << "after " << s.keys;
    }
}

} // namespace

// Walks one whole round. Refused keys are mixed in and must leave no trace: table 4 and the
// leading zeros vanish, and "0 - 0 1" ends as -1. Board 5 has North-South vulnerable, so one down
// doubled costs 200. The passed board goes from contract to score without a result line, and the
// tick at the end of the round opens round 2 with its own pairs and boards.
TEST_F(ConsoleTest, ARoundAtATableFromTheMovementFile) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    run(*c, {
                {"", SectionTableEntry, {"Section A ", "Table _"}},
                {"0 4", SectionTableEntry, {"Section A ", "Table _"}},
                {"2", SectionTableEntry, {"Section A ", "Table 2_"}},
                {"OK", NorthSouthPlayersEntry, {"N _", "S "}},
                {"0 12345", NorthSouthPlayersEntry, {"N 12345_", "S "}},
                {"OK 70000", NorthSouthPlayersEntry, {"N 12345", "S 70000_"}},
                {"OK", EastWestPlayersEntry, {"E _", "W "}},
                {"OK OK", RoundOverview, {"NS: 2, EW: 1 ", "5-6 "}},
                {"5", BoardContractEntry, {"Board 5_", "Contract "}},
                {"OK", BoardContractEntry, {"Board 5", "Contract _"}},
                {"4 S X NS", BoardContractEntry, {"Board 5", "Contract 4SX N_"}},
                {"OK", ResultEntry, {"Result _", " "}},
                {"0 - 0 1", ResultEntry, {"Result -1_", " "}},
                {"OK", VerificationDisplay, {"Verification ", "by East "}},
                {"TICK", ScoreDisplay, {"Brd 5: 4SX N -1", "Score: -200"}},
                {"OK", BoardContractEntry, {"Board _", "Contract "}},
                {"=", BoardContractEntry, {"Board 6", "Contract _"}},
                {"PASS", BoardContractEntry, {"Board 6", "Contract Passed_"}},
                {"OK OK", ScoreDisplay, {"Brd 6: Passed", "Score: 0"}},
                {"OK", EndOfRoundDisplay, {"End Of ", "Round "}},
                {"TICK", RoundOverview, {"NS: 4, EW: 5 ", "7-8 "}},
            });
    EXPECT_EQ(host.caption, "Padwick.  Table 2, Round 2");
    EXPECT_EQ(c->PlayerNorth, 12345);
    // 70000 does not fit in 16 bits, so player numbers need a wider type than pair and board
    // numbers.
    EXPECT_EQ(c->PlayerSouth, 70000);
    // Both boards of round 1 are kept, the passed one included.
    EXPECT_EQ(c->AllResults.size(), 2u);
    EXPECT_TRUE(host.backRoundEnabled);
    EXPECT_EQ(script.boxes().size(), 0u);
}

// Three minuses from B end at A, so the letter stops at the first section; wrapping round three
// sections would have come back to B. Typed digits choose a section as well, with 4 and 0 refused.
TEST_F(ConsoleTest, SeveralSectionsChooseTheLetterOrTypeIt) {
    fileMode("v2_three_sections.qzInf");
    auto c = start();
    run(*c, {
                {"", SectionTableEntry, {"Section A (+/-) _", "Table "}},
                {"+", SectionTableEntry, {"Section B (+/-) _", "Table "}},
                {"- - -", SectionTableEntry, {"Section A (+/-) _", "Table "}},
                {"4 0 3", SectionTableEntry, {"Section A (+/-) 3_", "Table "}},
                {"OK", SectionTableEntry, {"Section C (+/-) ", "Table _"}},
                {"CANCEL", SectionTableEntry, {"Section C (+/-) _", "Table "}},
                {"OK 2 3", SectionTableEntry, {"Section C (+/-) ", "Table _"}},
            });
    EXPECT_EQ(c->CurrentSection, 3);
    // The section line still holds C after CANCEL, so one minus gives B. Table 3 is accepted here
    // although C refused it: the limit belongs to the chosen section.
    press(*c, "CANCEL - OK 3 OK");
    EXPECT_EQ(c->CurrentSection, 2);
    EXPECT_EQ(c->CurrentTable, 3);
    EXPECT_EQ(c->Mode(), NorthSouthPlayersEntry);
}

TEST_F(ConsoleTest, TableCountUnknownAcceptsAnyNumberUpTo32767) {
    fileMode();
    host.movementBasics = std::nullopt;
    auto c = start();
    EXPECT_EQ(lines(*c), Lines("Section A (+/-) _", "Table ")) << "the number of sections is not known";
    press(*c, "OK 40000");
    EXPECT_EQ(c->DisplayText(1), "Table 40000_");
    press(*c, "OK");
    EXPECT_EQ(c->Mode(), SectionTableEntry) << "a number past 16 bits reads as 0";
    // Five cancels remove the five digits of 40000 one at a time; 32767 is the largest value a
    // signed 16-bit number holds.
    press(*c, "CANCEL CANCEL CANCEL CANCEL CANCEL 32767 OK");
    EXPECT_EQ(c->CurrentTable, 32767);
    // The host is asked once, and an unanswered question is not repeated on later keys.
    EXPECT_EQ(host.movementBasicsAsked, 1);
}

// Cancel works backwards through both pair numbers: from EW 12 the first two presses remove the
// digits and the third returns to the NS line, where the 3 is still present. Confirming the EW
// pair leads straight to board entry, as the boards are already known.
TEST_F(ConsoleTest, UnknownPairsAreTypedInTheOverview) {
    fileMode();
    host.movementBasics = CalculatedMovement(3, 24, 5, 2, true);
    auto c = start();
    run(*c, {
                {"OK 1 OK", RoundOverview, {"NS: _, EW: ", "5-6 "}},
                {"0 3", RoundOverview, {"NS: 3_, EW: ", "5-6 "}},
                {"OK 1 2", RoundOverview, {"NS: 3, EW: 12_", "5-6 "}},
                {"CANCEL CANCEL CANCEL", RoundOverview, {"NS: 3_, EW: ", "5-6 "}},
                {"OK 4 OK", BoardContractEntry, {"Board _", "Contract "}},
            });
    EXPECT_EQ(c->FirstRoundNSPair, 3);
    EXPECT_EQ(c->FirstRoundEWPair, 4);
    EXPECT_TRUE(dz::fs::fileExists(c->ResultsPath)) << "round 1's pairs are saved at once";
}

// The first two OKs in the overview leave both pairs empty, which raises the prompt. Cancelling it
// stays in the round with the pairs still blank; in the last step two OKs raise the prompt again
// and the third accepts it, so the boards move from 5-6 to 7-8.
TEST_F(ConsoleTest, PairsTypedAsNothingOfferToSkipTheRound) {
    fileMode();
    host.movementBasics = CalculatedMovement(3, 24, 5, 2, true);
    auto c = start();
    run(*c, {
                {"OK 1 OK OK OK", SkipRoundPrompt, {"Skip to ", "next round? "}},
                {"CANCEL", RoundOverview, {"NS: _, EW: ", "5-6 "}},
                {"OK OK OK", RoundOverview, {"NS: _, EW: ", "7-8 "}},
            });
}

// A 4-level contract needs 10 tricks, so +3 is 13 and the highest result, while -10 is 0 tricks
// and the lowest. A digit that would pass either limit is dropped as it is typed and the line
// stays as it was.
TEST_F(ConsoleTest, ResultLineTakesOnlyLegalTrickCounts) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    press(*c, "2 OK OK OK OK OK 5 OK 4 H EW OK");
    ASSERT_EQ(c->Mode(), ResultEntry);
    press(*c, "+ 3");
    EXPECT_EQ(c->DisplayText(0), "Result +3_");
    press(*c, "CANCEL 4");
    EXPECT_EQ(c->DisplayText(0), "Result +_") << "14 tricks cannot be typed";
    press(*c, "OK");
    EXPECT_EQ(c->Mode(), ResultEntry) << "a lone sign is refused";
    press(*c, "CANCEL - 1 0");
    EXPECT_EQ(c->DisplayText(0), "Result -10_");
    press(*c, "CANCEL 1");
    EXPECT_EQ(c->DisplayText(0), "Result -1_") << "eleven down is no count for a 4-level contract";
}

// Verification starts a one-second timer that presses OK by itself. Pressing OK by hand must stop
// the timer and clear the pending flag, otherwise the late tick would press OK a second time and
// carry the score display onward unseen.
TEST_F(ConsoleTest, AutomaticOKIsCancelledByPressingOK) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    press(*c, "2 OK OK OK OK OK 5 OK 3 NT NS OK =");
    ASSERT_EQ(c->Mode(), ResultEntry);
    press(*c, "OK");
    EXPECT_EQ(c->Mode(), VerificationDisplay);
    EXPECT_TRUE(host.timerOn);
    EXPECT_EQ(host.timerMs, 1000);
    press(*c, "OK");
    EXPECT_EQ(c->Mode(), ScoreDisplay);
    EXPECT_FALSE(host.timerOn);
    EXPECT_FALSE(c->AutoOKPending);
    press(*c, "TICK");
    EXPECT_EQ(c->Mode(), ScoreDisplay) << "the pending automatic OK presses nothing";
    // A result is not yet in the list while its score is displayed; the OK that leaves the score
    // adds it.
    EXPECT_EQ(c->AllResults.size(), 0u);
}

TEST_F(ConsoleTest, ReenteredBoardReplacesItsResult) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    press(*c, "2 OK OK OK OK OK 5 OK 2 H EW OK = OK TICK OK");
    press(*c, "5 OK 4 S X NS OK - 1 OK TICK OK");
    // Results are held one per board: the second entry for board 5 takes the place of 2H and no
    // second row appears. Board 6 is still open, so the round does not end.
    ASSERT_EQ(c->AllResults.size(), 1u);
    EXPECT_EQ(c->AllResults[0].second->ToString(true), "4SX N -1");
    EXPECT_EQ(c->Mode(), BoardContractEntry);
}

TEST_F(ConsoleTest, WrongBoardNumbersAreRefusedWithTheirWarnings) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    press(*c, "2 OK OK OK OK OK");
    ASSERT_EQ(c->Mode(), RoundOverview);
    press(*c, "6");
    // Expected boxes are queued before the keys that raise them, because the box has to be
    // answered while press is still running.
    script.expectBox("Invalid board no", "You must select a board number", vbOK);
    press(*c, "CANCEL OK");
    EXPECT_EQ(c->InputLine(), 0);
    // Board 5-6 at this table: typing is capped at 6, so 3 is the low case.
    script.expectBox("Invalid board no", "Board 3 is not due to be played at this table in this round.", vbOK);
    press(*c, "3 OK");
    EXPECT_EQ(c->InputLine(), 0);
    script.verify();
    ASSERT_GE(script.boxes().size(), 2u);
    EXPECT_EQ(script.boxes()[1].buttons, vbExclamation);
}

// The round's boards need not be consecutive. 8 lies between 7 and 9, so it can be typed, and only
// the check on OK finds that it is not in the list. The number stays on the line after the
// warning.
TEST_F(ConsoleTest, BoardMissingFromTheRoundsListIsRefused) {
    fileMode("v2_three_sections.qzInf");
    auto c = start();
    press(*c, "+ OK 3 OK OK OK OK OK"); // section B table 3 plays 7 and 9
    ASSERT_EQ(c->Mode(), RoundOverview);
    script.expectBox("Invalid Board Number", "Board 8 is not due to be played at this table in this round.", vbOK);
    press(*c, "8 OK");
    EXPECT_EQ(c->InputLine(), 0);
    EXPECT_EQ(c->DisplayText(0), "Board 8_");
}

// With a fixed movement of two rounds, round 1 ends in the end-of-round display and needs a tick
// to move on, while the last OK of round 2 leads directly to the end of the competition. No key
// tried there, nor a tick, leaves that mode.
TEST_F(ConsoleTest, FixedMovementEndsInEndOfCompetition) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    press(*c, "2 OK OK OK OK OK 5 OK PASS OK OK OK 6 OK PASS OK OK OK TICK");
    ASSERT_EQ(c->CurrentRound, 2);
    press(*c, "7 OK PASS OK OK OK 8 OK PASS OK OK OK");
    EXPECT_EQ(c->Mode(), EndOfCompetitionDisplay);
    EXPECT_EQ(Lines(c->DisplayText(0), c->DisplayText(1)), Lines("End Of ", "Competition "));
    press(*c, "OK CANCEL TICK");
    EXPECT_EQ(c->Mode(), EndOfCompetitionDisplay);
}

// With no movement known, the boards are typed after the pairs, and a dash before the first number
// is ignored. Keypad 0 on an empty contract marks a board as not played, which counts as a result,
// so two such boards finish the round.
TEST_F(ConsoleTest, OpenEndedSessionAppendsRounds) {
    fileMode();
    host.movementBasics = std::nullopt;
    auto c = start();
    run(*c, {
                {"OK 1 OK", RoundOverview, {"NS: _, EW: ", "Boards: "}},
                {"1 OK 2 OK", RoundOverview, {"NS: 1, EW: 2", "Boards: _"}},
                {"- 3 - 4", RoundOverview, {"NS: 1, EW: 2", "Boards: 3-4_"}},
                {"OK", BoardContractEntry, {"Board _", "Contract "}},
                {"3 OK 0 OK OK OK 4 OK 0 OK OK OK", EndOfRoundDisplay, {"End Of ", "Round "}},
                {"TICK", RoundOverview, {"NS: _, EW: ", "Boards: "}},
            });
    // The second entry is the new round opened by the tick, still without pairs.
    EXPECT_EQ(c->TableMovement.size(), 2u);
    EXPECT_EQ(c->TableMovement[0].Boards, "3-4");
    EXPECT_FALSE(c->MovementFixed);
    EXPECT_EQ(c->AllResults[0].second->ToString(true), "Not Played");
}

// "=" picks the first board of the round, 5, and moves on to the contract. The three cancels leave
// the empty contract line, delete the 5 and then leave board entry. A digit typed in the overview
// opens board entry and is kept as its first digit.
TEST_F(ConsoleTest, OverviewKeysOpenBoardEntry) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    press(*c, "2 OK OK OK OK OK");
    press(*c, "=");
    EXPECT_EQ(Lines(c->DisplayText(0), c->DisplayText(1)), Lines("Board 5", "Contract _"));
    press(*c, "CANCEL CANCEL CANCEL");
    EXPECT_EQ(c->Mode(), RoundOverview);
    press(*c, "k:6");
    EXPECT_EQ(c->DisplayText(0), "Board 6_");
}

TEST_F(ConsoleTest, KeyboardKeys) {
    fileMode("v1_one_section.qzInf");
    // Turns on the lead card line between contract and result. It is written before start so that
    // it is in place when the form loads; the leading space and lower case of the value do not
    // prevent it from taking effect.
    LegacySettingsStore::SetRegString(LegacySettingsStore::HKEY_CURRENT_USER,
                                      "Software\\VB and VBA Program Settings\\Gorp\\Settings", "LeadCardEntry", " yes");
    auto c = start();
    press(*c, "2 OK OK OK OK OK 5 OK");
    // The r gives XX with no x before it, and W is the seat that stands at the end.
    press(*c, "k:4snrw");
    EXPECT_EQ(c->DisplayText(1), "Contract 4SXX W_");
    press(*c, "k:0");
    EXPECT_FALSE(c->ContractDets->NotPlayed()) << "the keyboard 0 never marks a board not played";
    press(*c, "OK");
    EXPECT_EQ(Lines(c->DisplayText(0), c->DisplayText(1)), Lines("Lead: _", " "));
    press(*c, "k:hq");
    EXPECT_EQ(c->DisplayText(0), "Lead: HQ_");
    press(*c, "OK k:=");
    EXPECT_EQ(c->DisplayText(0), "Result =_");
    press(*c, "k:. k:+2 OK TICK");
    EXPECT_EQ(c->DisplayText(0), "Brd 5: 4SXX W +2");
    press(*c, "OK");
    EXPECT_EQ(c->AllResults[0].second->LeadCard, "HQ");
}

// The first CANCEL only removes the typed 1. With one section there is no section line to return
// to, so the next one ends the program.
TEST_F(ConsoleTest, CancelOnTheEmptyTableLineEndsTheProgram) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    press(*c, "1 CANCEL");
    EXPECT_FALSE(host.ended);
    press(*c, "CANCEL");
    EXPECT_TRUE(host.ended);
    EXPECT_TRUE(c->Ended);
}

// A pair number of 0 means that nobody plays, so the tick after round 1 goes to round 3. Going
// back must not strand the console in round 2 either.
TEST_F(ConsoleTest, SatOutRoundIsPassedOver) {
    fileMode("v2_three_sections.qzInf");
    auto c = start();
    press(*c, "+ + OK 1 OK OK OK OK OK"); // section C: round 2 has NS pair 0
    press(*c, "1 OK PASS OK OK OK 2 OK PASS OK OK OK TICK");
    EXPECT_EQ(c->CurrentRound, 3);
    EXPECT_EQ(c->DisplayText(0), "NS: 1, EW: 4 ");
    press(*c, "0");
    c->mnuBackRound();
    EXPECT_EQ(c->CurrentRound, 3) << "back one round lands on the sat-out round 2 and passes over it again";
}

TEST_F(ConsoleTest, ContractLineCancelRemovesTheLastElement) {
    fileMode("v1_one_section.qzInf");
    auto c = start();
    press(*c, "2 OK OK OK OK OK 5 OK 4 H X EW");
    EXPECT_EQ(c->DisplayText(1), "Contract 4HX E_");
    press(*c, "CANCEL CANCEL");
    EXPECT_EQ(c->DisplayText(1), "Contract 4H _");
    // Cancel undoes seat, doubling, denomination and level in that order, one per press. The two
    // spaces in the emptied line are part of the expected text; a further CANCEL goes back to the
    // board line.
    press(*c, "CANCEL CANCEL");
    EXPECT_EQ(c->DisplayText(1), "Contract  _");
    press(*c, "CANCEL");
    EXPECT_EQ(c->InputLine(), 0);
}
