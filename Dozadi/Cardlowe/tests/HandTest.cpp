/*
 * Exercises cHand, a single board that stores three entered seats and computes the fourth from the
 * cards left over. Entered holdings are four suits in the order spades, hearts, diamonds, clubs,
 * parted by semicolons, at index 0 for North, 1 for South and 2 for the third seat. That third
 * seat is West by default and East once SetCalculateWest(true) has been called, so many tests run
 * or check both orders. Validation works in two steps: card counts decide whether a board is
 * complete, and IsValid also looks for repeated cards.
 */
#include "TestDeals.h"

using namespace cardlowe;
using namespace cardlowe::testing;

// Ranks come out from high to low, each once, with 10 turned into T and characters that are no
// rank dropped. For example, k1052a is read as K, T, 5, 2, A and becomes AKT52.
TEST(Hand, NormaliseSuitTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"k1052a", "AKT52"}, {"k 10 5 2 a x", "AKT52"}, {"xx", ""},  {"", ""},
        {"2345678910JQKA", "AKQJT98765432"}, {"AAKK", "AK"}, {"t", "T"}, {"-", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(cHand::NormaliseSuit(in), out) << in;
}

TEST(Hand, UpdateHoldingStoresNormalisedFourPartHolding) {
    cHand b;
    EXPECT_TRUE(b.UpdateHolding("North", "Spades", "k 10 5 2 a x"));
    EXPECT_EQ(b.EnteredHolding(0), "AKT52;;;");
    // The return value tells whether the stored text changed. The input 2a5tk normalises to AKT52,
    // which is already there, so the answer is false.
    EXPECT_FALSE(b.UpdateHolding("n", "s", "2a5tk")); // same suit again
    EXPECT_TRUE(b.UpdateHolding("N", "hearts", "j"));
    EXPECT_EQ(b.EnteredHolding(0), "AKT52;J;;");
    EXPECT_EQ(errorOf([&] { b.UpdateHolding("N", "X", "A"); }, "cHand"), "Illegal suit name X");
    EXPECT_EQ(errorOf([&] { b.UpdateHolding("E", "S", "A"); }, "cHand"), "Attempting to set calculated hand.");
    EXPECT_EQ(errorOf([&] { b.UpdateHolding("Q", "S", "A"); }, "cHand"), "Illegal hand name.");
    // East is the third entered seat when West is computed, and "L" always is.
    b.SetCalculateWest(true);
    // Seat names are accepted in full or as a letter, in either case. Both calls write to the same
    // third seat, so the 9 of clubs and the 8 of diamonds end up in one holding.
    EXPECT_TRUE(b.UpdateHolding("east", "C", "9"));
    EXPECT_TRUE(b.UpdateHolding("L", "D", "8"));
    EXPECT_EQ(b.EnteredHolding(2), ";;8;9");
}

TEST(Hand, SetHandReportsThirteenCardsAndChange) {
    cHand b;
    bool updated = false;
    // The result says whether the seat has thirteen cards, here 4 + 3 + 3 + 3, and the last
    // argument reports a change separately.
    EXPECT_TRUE(b.SetHand("S", "akj4", "kt9", "k76", "j98", updated));
    EXPECT_TRUE(updated);
    EXPECT_EQ(b.EnteredHolding(1), "AKJ4;KT9;K76;J98");
    updated = false;
    // K10 9 normalises to the stored KT9, so other spelling alone is not a change.
    EXPECT_TRUE(b.SetHand("S", "AKJ4", "K10 9", "K76", "J98", updated));
    EXPECT_FALSE(updated); // unchanged: never set back to False either
    // A seat with one card is still stored; false only means that it isn't full.
    EXPECT_FALSE(b.SetHand("W", "A", "", "", "", updated));
    EXPECT_TRUE(updated);
}

TEST(Hand, NewBoardState) {
    cHand b;
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_FALSE(b.Complete());
    EXPECT_FALSE(b.SomeCardsSpecified());
    EXPECT_FALSE(b.IsValid(false));
    // LastError holds the text of the IsValid call above, so the two must run in this order.
    EXPECT_EQ(b.LastError(), "North  has no cards.");
    EXPECT_TRUE(b.CanSwitchEW());
    EXPECT_FALSE(b.CalculateWest());
    EXPECT_EQ(b.SessionNo, 1);
    EXPECT_EQ(b.BoxNo, 0);
}

TEST(Hand, DisplayFormsAndComputedSeat) {
    cHand b;
    enter(b, kDeal1);
    EXPECT_TRUE(b.Complete());
    EXPECT_TRUE(b.IsValid(false));
    // The display form writes the stored T as 10. The second argument only decides how a void
    // looks: a dash for false, nothing for true.
    EXPECT_EQ(b.GetHand("N", false), "Q953;85;J532;1042");
    EXPECT_EQ(b.CalculatedHand(), "2;Q7642;A8;AK763");
    EXPECT_EQ(b.GetHand("E", true), "2;Q7642;A8;AK763");
    EXPECT_EQ(b.GetHandName(2), "West");
    EXPECT_EQ(b.GetHandName(3), "East");

    cHand v;
    enter(v, kSuits);
    EXPECT_EQ(v.GetHand("N", false), "AKQJ1098765432;-;-;-");
    EXPECT_EQ(v.GetHand("N", true), "AKQJ1098765432;;;");
    EXPECT_EQ(v.CalculatedHand(), "-;AKQJ1098765432;-;-");
    EXPECT_EQ(v.GetHand("East", true), ";AKQJ1098765432;;");
    cHand empty;
    EXPECT_EQ(empty.GetHand("S", false), "-;-;-;-");
}

TEST(Hand, CalculatedHandRequiresThirteenCardsEverywhere) {
    cHand b;
    setSeat(b, "N", kDeal1.N);
    // Seats are counted in entry order, North, South, then the third seat, and the first one short
    // of thirteen cards is named.
    EXPECT_EQ(errorOf([&] { b.CalculatedHand(); }, "cHand"), "South hand doesn't contain 13 cards");
    setSeat(b, "S", kDeal1.S);
    EXPECT_EQ(errorOf([&] { b.CalculatedHand(); }), "West hand doesn't contain 13 cards");
    // Allowed because the third seat has no cards yet. From here on the third seat is called East
    // in the messages.
    b.SetCalculateWest(true);
    EXPECT_EQ(errorOf([&] { b.CalculatedHand(); }), "East hand doesn't contain 13 cards");
    // Asking for the computed seat runs the same calculation, so it fails with the same message.
    EXPECT_EQ(errorOf([&] { b.GetHand("W", false); }), "East hand doesn't contain 13 cards");
}

TEST(Hand, SeatCountMessagesTable) {
    struct Case {
        const char* north;
        const char* message;
    } cases[] = {
        {"AKQJT98765432;A;;", "North has 14 cards."},
        {"A;;;", "North only has 1 card."},
        {"AK;Q;;", "North only has 3 cards."},
        {"", "North  has no cards."},
    };
    // North is checked first, so the empty South and West never reach the message. The first row
    // has 13 spades and a heart, which makes 14.
    for (const auto& c : cases) {
        cHand b;
        setSeat(b, "N", c.north);
        EXPECT_FALSE(b.IsValid(false));
        EXPECT_EQ(b.LastError(), c.message) << c.north;
    }
}

TEST(Hand, IsValidOrderFollowsEntryOrderAndKeepsOldErrorOnSuccess) {
    cHand b;
    setSeat(b, "N", kDeal1.N);
    setSeat(b, "S", "A;;;");
    setSeat(b, "W", "AK;;;");
    EXPECT_FALSE(b.IsValid(false));
    EXPECT_EQ(b.LastError(), "South only has 1 card.");
    // With true the third seat is checked ahead of South, so the same board now reports West.
    EXPECT_FALSE(b.IsValid(true));
    EXPECT_EQ(b.LastError(), "West only has 2 cards.");
    enter(b, kDeal2);
    EXPECT_TRUE(b.IsValid(false));
    // Success doesn't clear the text, so LastError means something only after IsValid has returned
    // false.
    EXPECT_EQ(b.LastError(), "West only has 2 cards.");
}

TEST(Hand, DuplicateCardIsCompleteButNotValid) {
    cHand b;
    enter(b, kDeal1);
    // Give West the ace of spades that South holds, in place of its six.
    setSeat(b, "W", "AT87;AJ3;QT94;Q5");
    // Complete only counts cards, and West still has 4 + 3 + 4 + 2 = 13. It takes IsValid to see
    // that two seats hold the same card.
    EXPECT_TRUE(b.Complete());
    EXPECT_FALSE(b.IsValid(false));
    EXPECT_EQ(b.LastError(), "Duplicate card: SA");
    cHand t;
    enter(t, kDeal1);
    setSeat(t, "W", "T876;AJT;QT94;Q5"); // the ten of hearts twice (South has it)
    EXPECT_FALSE(t.IsValid(false));
    // Messages name the suit first and write the ten as 10, although it is stored as T.
    EXPECT_EQ(t.LastError(), "Duplicate card: H10");
}

TEST(Hand, CardCountAndEmptiness) {
    EXPECT_EQ(cHand::CardCount("AKQ2;JT3;;9"), 8);
    EXPECT_EQ(cHand::CardCount("A10;;;"), 2);
    EXPECT_EQ(cHand::CardCount(""), 0);
    cHand b;
    b.UpdateHolding("W", "S", "A");
    b.UpdateHolding("W", "S", "");
    EXPECT_TRUE(b.IsEmpty());          // only ";" left
    EXPECT_FALSE(b.CanSwitchEW());     // but no longer an empty text
    EXPECT_FALSE(b.SomeCardsSpecified());
}

TEST(Hand, DealerAndVulnerabilityOverTheCycle) {
    const char* dealers[] = {"West", "North", "East", "South"};
    const char* vul[] = {"EW Vulnerable", "Love All", "NS Vulnerable", "EW Vulnerable", "Both Vulnerable", "NS Vulnerable",
                         "EW Vulnerable", "Both Vulnerable", "Love All", "EW Vulnerable", "Both Vulnerable", "Love All",
                         "NS Vulnerable", "Both Vulnerable", "Love All", "NS Vulnerable"};
    const char* pbn[] = {"EW", "None", "NS", "EW", "All", "NS", "EW", "All", "None", "EW", "All", "None", "NS", "All", "None", "NS"};
    // The dealer repeats every 4 boards and the vulnerability every 16, so 48 boards cover three
    // rounds. Board 20 gives index 0 for the dealer, West, and index 4 for the vulnerability,
    // Both.
    for (int board = 1; board <= 48; ++board) {
        cHand b;
        b.BoardNo = static_cast<std::int16_t>(board);
        EXPECT_EQ(b.Dealer(), dealers[board % 4]) << board;
        EXPECT_EQ(b.Vulnerability(), vul[board % 16]) << board;
        EXPECT_EQ(b.PBNVulnerability(), pbn[board % 16]) << board;
    }
}

TEST(Hand, KeyAndOrder) {
    cHand a, b;
    a.BoardNo = 12;
    EXPECT_EQ(a.Key(), "B12S1B0");
    b.BoardNo = 3;
    b.BoxNo = 1;
    b.SessionNo = 2;
    EXPECT_EQ(b.Key(), "B3S2B1");
    EXPECT_TRUE(a.ComesBefore(b)); // lower box first
    EXPECT_FALSE(b.ComesBefore(a));
    b.BoxNo = 0;
    EXPECT_TRUE(a.ComesBefore(b)); // then lower session
    b.SessionNo = 1;
    EXPECT_FALSE(a.ComesBefore(b)); // then lower board
    EXPECT_TRUE(b.ComesBefore(a));
    // A board never comes before itself, as a sort with a strict order requires.
    EXPECT_FALSE(a.ComesBefore(a));
}

TEST(Hand, CalculateWestKeepsTheDeal) {
    cHand b;
    enter(b, kDeal1);
    b.SetCalculateWest(true);
    EXPECT_TRUE(b.CalculateWest());
    // The third seat now stores East's cards in place of West's, and the computed seat makes up
    // the rest. Switching back restores West's text exactly.
    EXPECT_EQ(b.EnteredHolding(2), kDeal1.E);
    EXPECT_EQ(dealOf(b), kDeal1);
    b.SetCalculateWest(false);
    EXPECT_EQ(b.EnteredHolding(2), kDeal1.W);

    cHand partial;
    setSeat(partial, "N", kDeal1.N);
    // With South empty, East can't be worked out from these five West cards, so the switch would
    // lose or misplace them and is refused.
    setSeat(partial, "W", "AKQJT;;;");
    EXPECT_EQ(errorOf([&] { partial.SetCalculateWest(true); }, "cHand"),
              "Cannot change calculated seat after entering East or West cards.");
    EXPECT_FALSE(partial.CalculateWest());
    EXPECT_EQ(partial.EnteredHolding(2), "AKQJT;;;");

    cHand northOnly;
    setSeat(northOnly, "N", kDeal1.N);
    northOnly.SetCalculateWest(true);
    EXPECT_TRUE(northOnly.CalculateWest());
}

TEST(Hand, SwapEWOnlyOnCompleteBoards) {
    cHand b;
    enter(b, kDeal2);
    b.SwapEW();
    EXPECT_EQ(dealOf(b), (Deal{kDeal2.N, kDeal2.W, kDeal2.S, kDeal2.E}));
    cHand partial;
    setSeat(partial, "N", kDeal2.N);
    setSeat(partial, "W", kDeal2.W);
    // An incomplete board is left alone without an error, unlike RotateHand, which throws.
    partial.SwapEW();
    EXPECT_EQ(partial.EnteredHolding(2), kDeal2.W);
}

// Rotation r, from 0 to 2, passes each seat's cards r + 1 places clockwise: for 0, North receives
// West's cards and East receives North's. The value 7 leaves the deal as it was.
TEST(Hand, RotationsTable) {
    const Deal& d = kDeal3;
    struct Case {
        int rotation;
        Deal expected;
    } cases[] = {
        {0, {d.W, d.N, d.E, d.S}},
        {1, {d.S, d.W, d.N, d.E}},
        {2, {d.E, d.S, d.W, d.N}},
        {7, d},
    };
    for (bool west : {false, true}) {
        for (const auto& c : cases) {
            cHand b;
            // Set while the board is still empty, when the entry order can change freely.
            b.SetCalculateWest(west);
            b.BoardNo = 5;
            enter(b, d);
            b.RotateHand(c.rotation);
            EXPECT_EQ(dealOf(b), c.expected) << c.rotation << (west ? " West computed" : " East computed");
            // The dealer follows from the board number, 5 % 4 = 1, so turning the cards doesn't
            // move it.
            EXPECT_EQ(b.Dealer(), "North");
        }
    }
    cHand four;
    enter(four, d);
    // Four turns of one place bring the cards back to where they began.
    for (int i = 0; i < 4; ++i) four.RotateHand(0);
    EXPECT_EQ(dealOf(four), d);

    cHand partial;
    partial.BoardNo = 7;
    setSeat(partial, "N", d.N);
    EXPECT_EQ(errorOf([&] { partial.RotateHand(0); }, "cHand"), "Board 7 isn't complete so cannot be rotated.");
}

TEST(Hand, SuitSymbolsAndNames) {
    // Symbols are HTML text, and only hearts and diamonds are wrapped in a red font tag.
    EXPECT_EQ(cHand::SuitSymbol(0), "&spades;");
    EXPECT_EQ(cHand::SuitSymbol(1), "<font color=\"red\">&hearts;</font>");
    EXPECT_EQ(cHand::SuitSymbol(2), "<font color=\"red\">&diams;</font>");
    EXPECT_EQ(cHand::SuitSymbol(3), "&clubs;");
    EXPECT_EQ(cHand::SuitName(2), "Diamonds");
}
