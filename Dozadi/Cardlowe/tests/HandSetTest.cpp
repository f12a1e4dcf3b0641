/*
 * Exercises cHandSet, which files boards by board number, box and session: how it creates, orders
 * and finds them, words its statistics and changes many of them at once. The tests file boards
 * through SelectBoard, fill them with the enter and setSeat helpers, and read them back through
 * GetHand, Boards or CurrentBoard. A new or cleared set already holds an empty board 1 of box 0,
 * session 1, which explains several expected counts and lists. Where SetCalculateWest or SwapEW
 * fails, the tests check that no board has changed.
 */
#include "TestDeals.h"

#include "Cardlowe/model/BoardLabels.h"

using namespace cardlowe;
using namespace cardlowe::testing;

TEST(HandSet, NewSet) {
    cHandSet set;
    EXPECT_EQ(set.Count(), 1u);
    const cHand& b = set.CurrentBoard();
    EXPECT_EQ(b.BoardNo, 1);
    EXPECT_EQ(b.BoxNo, 0);
    EXPECT_EQ(b.SessionNo, 1);
    EXPECT_FALSE(set.AnyBoardsSet());
    EXPECT_EQ(set.GetStats(), "None");
    EXPECT_EQ(set.NumberOfSessions(), 1);
    EXPECT_EQ(set.LastBoxnoInSession(1), 1);
    EXPECT_FALSE(set.CalculateWest());
}

TEST(HandSet, IteratesByBoxThenSessionThenBoard) {
    cHandSet set;
    // Clear leaves the set with board 1 of box 0, session 1, so that board heads the list below
    // although the loop never files it.
    set.Clear();
    for (int n : {5, 2, 9}) set.SelectBoard(n, 0, 1);
    set.SelectBoard(1, 1, 1);
    set.SelectBoard(3, 0, 2);
    std::vector<std::string> keys;
    for (const cHand* b : set.Boards()) keys.push_back(b->Key());
    EXPECT_EQ(keys, (std::vector<std::string>{"B1S1B0", "B2S1B0", "B5S1B0", "B9S1B0", "B3S2B0", "B1S1B1"}));
    // The board selected last is current, wherever it falls in the iteration order.
    EXPECT_EQ(set.CurrentBoard().Key(), "B3S2B0");
}

// The refusal must come before anything is filed or selected, so the count and the current board
// stay as they were.
TEST(HandSet, SelectBoardRefusesBoardZero) {
    cHandSet set;
    EXPECT_EQ(errorOf([&] { set.SelectBoard(0, 0, 1); }, "cHandSet"), "Illegal board number 0");
    EXPECT_EQ(set.Count(), 1u);
    EXPECT_EQ(set.CurrentBoard().BoardNo, 1);
}

TEST(HandSet, NextPreviousFirstLast) {
    cHandSet set;
    EXPECT_EQ(&set.PreviousBoard(), &set.CurrentBoard()); // board 1 again
    cHand& two = set.NextBoard();
    EXPECT_EQ(two.BoardNo, 2);
    EXPECT_EQ(set.CurrentBoard().BoardNo, 1); // not selected
    set.SelectBoard(4, 2, 1);
    EXPECT_EQ(set.PreviousBoard().Key(), "B3S1B2");
    EXPECT_EQ(set.FirstBoardInSession(1).Key(), "B1S1B0");
    // The last board of a session is looked for in its highest box, so board 4 of box 2 wins over
    // the boards of box 0.
    EXPECT_EQ(set.LastBoardInSession(1).Key(), "B4S1B2");
    EXPECT_EQ(set.LastBoardInBox(0, 1).Key(), "B2S1B0");
    EXPECT_EQ(set.LastBoardInBox(5, 1).Key(), "B1S1B5"); // created
    EXPECT_EQ(set.FirstBoardInSession(3).Key(), "B1S3B0"); // created
    EXPECT_NE(set.GetHand(1, 5, 1), nullptr);
    EXPECT_EQ(set.GetHand(8, 0, 1), nullptr);
    // No call above asks for a board of session 2, yet the answer is 3: the highest session number
    // counts, not how many sessions were used.
    EXPECT_EQ(set.NumberOfSessions(), 3);
    EXPECT_EQ(set.LastBoxnoInSession(1), 5);
}

TEST(HandSet, QuestionsAboutBoxesAndSessions) {
    cHandSet set;
    // One card in one seat is enough for a board to count as set.
    setSeat(set.SelectBoard(3, 1, 2), "N", "A;;;");
    EXPECT_TRUE(set.AnyBoardsSet());
    EXPECT_TRUE(set.AnyBoardsSetIn(1, 2));
    EXPECT_FALSE(set.AnyBoardsSetIn(0, 2));
    EXPECT_FALSE(set.AnyBoardsSetOtherThanIn(1, 2));
    EXPECT_TRUE(set.AnyBoardsSetOtherThanIn(0, 1));
    EXPECT_EQ(set.ActiveBoards().size(), 1u);
    // This removes the current board, so the set has to fall back to another one.
    set.ClearBoxAndSession(1, 2);
    EXPECT_FALSE(set.AnyBoardsSet());
    EXPECT_EQ(set.CurrentBoard().Key(), "B1S1B0");
}

TEST(HandSet, StatisticsText) {
    cHandSet set;
    for (int n = 1; n <= 16; ++n) enter(set.SelectBoard(n, 0, 1), kDeal1);
    setSeat(set.SelectBoard(17, 0, 1), "N", "A;;;");
    // Complete boards are folded into runs, while a board with too few cards goes on an Incomplete
    // line.
    EXPECT_EQ(set.GetStats(), "1-16\r\nIncomplete 17");

    // Box 2 gets no board 3, so its line splits into the run 1-2 and a lone 4.
    enter(set.SelectBoard(1, 2, 1), kDeal2);
    enter(set.SelectBoard(2, 2, 1), kDeal2);
    enter(set.SelectBoard(4, 2, 1), kDeal2);
    enter(set.SelectBoard(3, 1, 1), kDeal2); // box A shows no prefix
    EXPECT_EQ(set.GetStats(), "1-16\r\nIncomplete 17\r\n3\r\nB:1-2, 4");

    // One board in a second session is enough to put a session name in front of every line,
    // including the earlier ones.
    enter(set.SelectBoard(5, 0, 2), kDeal3);
    EXPECT_EQ(set.GetStats(),
              "1st Session 1-16\r\n1st Session Incomplete 17\r\n1st Session 3\r\n1st Session B:1-2, 4\r\n2nd Session 5");
}

TEST(HandSet, CalculateWestAllOrNothing) {
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    setSeat(set.SelectBoard(2, 0, 1), "N", kDeal2.N); // no third-seat cards
    setSeat(set.SelectBoard(3, 0, 1), "W", "AK;;;");  // a partly entered West
    EXPECT_EQ(errorOf([&] { set.SetCalculateWest(true); }, "cHand"),
              "Hand set contains one or more hands which cannot be set to the desired entry order.");
    EXPECT_FALSE(set.CalculateWest());
    // Boards 1 and 2 could change on their own; they must not, or the set would hold boards of
    // both entry orders.
    for (const cHand* b : set.Boards()) EXPECT_FALSE(b->CalculateWest());

    set.ClearBoxAndSession(0, 1);
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    setSeat(set.SelectBoard(2, 0, 1), "N", kDeal2.N);
    set.SetCalculateWest(true);
    EXPECT_TRUE(set.CalculateWest());
    for (const cHand* b : set.Boards()) EXPECT_TRUE(b->CalculateWest());
    // The stored third seat is now East and West is worked out from the other three, so the deal
    // still reads the same.
    EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)), kDeal1);
    EXPECT_TRUE(set.SelectBoard(9, 0, 1).CalculateWest()); // new boards follow the set
}

TEST(HandSet, CalculateWestLeavesEverythingWhenOneCompleteBoardHoldsADuplicate) {
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    cHand& bad = set.SelectBoard(2, 0, 1);
    enter(bad, kDeal2);
    setSeat(bad, "W", "AJ94;AJ84;32;JT3"); // the ace of spades twice
    // This check doesn't notice a repeated card. The duplicate only surfaces when the change is
    // tried, so a true answer here doesn't rule out an error from SetCalculateWest.
    EXPECT_TRUE(set.CanChangeCalculateWest());
    EXPECT_EQ(errorOf([&] { set.SetCalculateWest(true); }), "Duplicate card: SA");
    EXPECT_FALSE(set.CalculateWest());
    EXPECT_FALSE(set.GetHand(1, 0, 1)->CalculateWest());
    EXPECT_EQ(set.GetHand(1, 0, 1)->EnteredHolding(2), kDeal1.W);
}

TEST(HandSet, SwapEWOfOneSessionOrAll) {
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    enter(set.SelectBoard(1, 0, 2), kDeal2);
    setSeat(set.SelectBoard(2, 0, 2), "W", "AK;;;");
    set.SwapEW(2);
    EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)), kDeal1);
    EXPECT_EQ(dealOf(*set.GetHand(1, 0, 2)).W, kDeal2.E);
    // The argument -1 covers all sessions. Session 2 is swapped a second time and returns to its
    // first state, while session 1 is swapped once.
    set.SwapEW(-1);
    EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)).W, kDeal1.E);
    EXPECT_EQ(dealOf(*set.GetHand(1, 0, 2)).W, kDeal2.W);
    EXPECT_EQ(set.GetHand(2, 0, 2)->EnteredHolding(2), "AK;;;");
}

TEST(HandSet, OverwritePromptText) {
    // Box 1 is written as the letter A here, unlike in the statistics text, which gives box 1 no
    // prefix.
    EXPECT_EQ(OverwritePromptText(12, 1, 2), "You already have session 2 hands for board A:12.  Do you want to overwrite this?");
    EXPECT_EQ(OverwritePromptText(3, 0, 1), "You already have session 1 hands for board 3.  Do you want to overwrite this?");
}

TEST(HandSet, ReplacedBoardsKeepTheirPlaceSoHeldBoardsStayValid) {
    cHandSet source;
    enter(source.SelectBoard(1, 0, 1), kDeal1);
    enter(source.SelectBoard(2, 0, 1), kDeal2);
    std::string dlmErrors;
    const std::string xml = source.SaveAsXMLBytes();
    const std::string pbn = source.SessionPBNBytes(1);
    const std::string dlm = source.SaveAsDLMBytes(dlmErrors);
    enum { Xml, Pbn, Dlm };
    // The number printed with a failure names the reader: 0 is XML, 1 is PBN and 2 is DLM.
    for (int reader : {Xml, Pbn, Dlm}) {
        cHandSet set;
        cHand* one = &set.SelectBoard(1, 0, 1); // current
        cHand* two = &set.SelectBoard(2, 0, 1);
        enter(*one, kDeal3);
        enter(*two, kDeal4);
        set.SelectBoard(1, 0, 1);
        int mode = kOverwriteReplace;
        switch (reader) {
        case Xml: set.RestoreFromXML(xml, mode); break;
        case Pbn: set.RestoreFromPBN(pbn, 0, 1, mode); break;
        case Dlm: set.RestoreFromDLM(dlm, 0, 1, mode); break;
        }
        // Compares addresses, not contents: a reader has to overwrite the filed board in place,
        // since a new object would leave held pointers dangling.
        EXPECT_EQ(set.GetHand(1, 0, 1), one) << reader;
        EXPECT_EQ(set.GetHand(2, 0, 1), two) << reader;
        EXPECT_EQ(&set.CurrentBoard(), one) << reader;
        EXPECT_EQ(dealOf(*one), kDeal1) << reader;
        EXPECT_EQ(dealOf(*two), kDeal2) << reader;
    }
}

TEST(HandSet, SwapEWChangesNothingWhenOneCompleteBoardHoldsADuplicate) {
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    cHand& bad = set.SelectBoard(2, 0, 1);
    enter(bad, kDeal2);
    setSeat(bad, "W", "AJ94;AJ84;32;JT3"); // the ace of spades twice
    // The bad board sits between two good ones, so a swap done board by board would already have
    // changed board 1 when it failed.
    enter(set.SelectBoard(3, 0, 1), kDeal3);
    const auto before = summary(set);
    EXPECT_EQ(errorOf([&] { set.SwapEW(-1); }, "cHand"), "Duplicate card: SA");
    EXPECT_EQ(summary(set), before);
    EXPECT_EQ(errorOf([&] { set.SwapEW(1); }), "Duplicate card: SA");
    EXPECT_EQ(summary(set), before);
    set.SwapEW(2); // no board of session 2: nothing to do
    EXPECT_EQ(summary(set), before);
}
