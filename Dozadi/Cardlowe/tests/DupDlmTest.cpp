/*
 * Checks the Duplimate and DealMaster readers and the DealMaster writer, first on single boards
 * and then on whole sets. Duplimate input is cut into 156-byte records numbered from board 1,
 * while DealMaster boards are named by their own lines and limited by a board range. The caller
 * supplies box and session for both, and the overwrite mode decides what happens to boards already
 * filed. A new cHandSet already holds an empty board 1 in box 0, session 1, which explains several
 * of the expected counts.
 */
#include "TestDeals.h"

#include "platform/fs/Files.h"
#include "platform/testing/TempPrefix.h"

using namespace cardlowe;
using namespace cardlowe::testing;

namespace {

// Pads to the full record length with spaces. Thirty-nine cards of two digits fill only the first
// 78 of the 156 bytes.
std::string record(const std::string& digits) {
    std::string r = digits;
    r.resize(156, ' ');
    return r;
}

// Writes each number as two digits with a leading zero, so the range must stay within 0 to 99.
std::string numbers(int from, int to) {
    std::string out;
    for (int n = from; n <= to; ++n) out += (n < 10 ? "0" : "") + std::to_string(n);
    return out;
}

} // namespace

// ---- Duplimate ----

TEST(Duplimate, RecordGivesNorthEastSouthWhicheverSeatIsComputed) {
    // The record lists 13 cards each for North, East and South, so West gets the 13 that are left.
    // The deal must come out the same when West is the computed seat and when East is.
    for (bool west : {false, true}) {
        cHand b;
        b.SetCalculateWest(west);
        b.RestoreFromBRI(numbers(1, 39));
        EXPECT_EQ(dealOf(b), kSuits) << west;
    }
}

TEST(Duplimate, FixtureReadsWholeRecordsIntoTheCallersBoxAndSession) {
    cHandSet set;
    int mode = kOverwriteReplace;
    set.RestoreFromDUP(fixture("two-boards.dup"), 1, 2, mode);
    EXPECT_EQ(dealOf(*set.GetHand(1, 1, 2)), kSuits);
    EXPECT_EQ(dealOf(*set.GetHand(2, 1, 2)), kDeal1);
    EXPECT_EQ(set.GetHand(3, 1, 2), nullptr); // the 40 bytes after the records are no board
    // Two boards were read into box 1, session 2; the third is the new set's own board in box 0.
    EXPECT_EQ(set.Count(), 3u);
}

TEST(Duplimate, ThreeRecordsAndAHundredBytes) {
    std::string file = record(numbers(1, 39)) + record(numbers(1, 39)) + record(numbers(1, 39)) + std::string(100, '0');
    cHandSet set;
    int mode = kOverwriteReplace;
    set.RestoreFromDUP(file, 0, 1, mode);
    // Here the first record lands on the new set's own board 1, so three records make three boards
    // and not four. The last 100 bytes are too short for a record and are dropped.
    EXPECT_EQ(set.Count(), 3u);
    EXPECT_NE(set.GetHand(3, 0, 1), nullptr);
}

TEST(Duplimate, BadCardNumbersEndTheReadKeepingEarlierBoards) {
    const std::pair<std::string, std::string> cases[] = {
        {"53" + numbers(2, 39), "Card number in DUP file is not in the range 1-52"},
        {"00" + numbers(2, 39), "Card number in DUP file is not in the range 1-52"},
        {"x1" + numbers(2, 39), "Card number in DUP file is not a number (\"x1\")"},
        {numbers(1, 38) + "01", "Duplicate card: SA"}, // South's last card is North's ace (East computed)
    };
    for (const auto& [bad, message] : cases) {
        cHandSet set;
        int mode = kOverwriteReplace;
        // The first record is good and the second bad. The error ends the read, yet board 1 stays
        // filed and board 2 is never added, so a board enters the set only once its record has
        // been read.
        EXPECT_EQ(errorOf([&] { set.RestoreFromDUP(record(numbers(1, 39)) + record(bad), 0, 1, mode); }, "cHand"), message);
        EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)), kSuits);
        EXPECT_EQ(set.GetHand(2, 0, 1), nullptr);
    }
}

// ---- DealMaster ----

TEST(DealMaster, BoardValueOfTheExample) {
    for (bool west : {false, true}) {
        cHand b;
        b.BoardNo = 1;
        b.SetCalculateWest(west);
        enter(b, kSuits);
        // Twenty-six letters place 52 cards, two a letter, and three check digits follow. In the
        // check the even runs of equal letters cancel out, leaving b xor l, which is 14. The board
        // number 1 and the final xor with 1 cancel each other.
        EXPECT_EQ(b.ToDLMFileString(), "aaaaaabffffffkkkkkklpppppp014");
    }
}

TEST(DealMaster, ValueRoundTripsAndChecksItsBoard) {
    const Deal* deals[] = {&kDeal1, &kDeal2, &kDeal3, &kDeal4};
    for (int n = 0; n < 4; ++n) {
        cHand b;
        b.BoardNo = static_cast<std::int16_t>(n + 11);
        enter(b, *deals[n]);
        const std::string value = b.ToDLMFileString();
        ASSERT_EQ(value.size(), 29u);
        // Recomputes the check independently of the writer: the board number, xored with each of
        // the 26 letters and at last with 1.
        int check = b.BoardNo;
        for (int i = 0; i < 26; ++i) check ^= value[i];
        EXPECT_EQ(std::stoi(value.substr(26)), check ^ 1);
        for (bool west : {false, true}) {
            cHand r;
            r.SetCalculateWest(west);
            r.RestoreFromDLM(value);
            EXPECT_EQ(dealOf(r), *deals[n]);
        }
    }
}

TEST(DealMaster, BoardFailures) {
    cHand partial;
    partial.BoardNo = 9;
    setSeat(partial, "N", kDeal1.N);
    EXPECT_EQ(errorOf([&] { partial.ToDLMFileString(); }, "cHand"), "Hand 9: cannot convert partially dealt hands to DLM.");
    cHand dup;
    dup.BoardNo = 4;
    enter(dup, kDeal2);
    // West still has thirteen cards, so the board passes as fully dealt and fails on the repeated
    // card instead.
    setSeat(dup, "W", "AJ94;AJ84;32;JT3");
    EXPECT_EQ(errorOf([&] { dup.ToDLMFileString(); }, "chand"), "Board 4: Incorrect card counts. ?Duplicate card");

    cHand r;
    r.BoardNo = 3;
    EXPECT_EQ(errorOf([&] { r.RestoreFromDLM("aaaaaaz"); }, "cHand"), "Illegal card destination code in DLM file");
    // An illegal letter is found before any card is dealt, so the board stays empty. The
    // card-count failures below come after dealing and leave cards on the board.
    EXPECT_TRUE(r.IsEmpty());
    // Each f gives two cards to East, so 26 of them make 52.
    EXPECT_EQ(errorOf([&] { r.RestoreFromDLM("ffffffffffffffffffffffffff"); }),
              "Error in card counts on board 3. North: 0 South: 0 East: 52 West: 0");
    EXPECT_EQ(errorOf([&] { r.RestoreFromDLM(""); }), // all "a": every card North's
              "Error in card counts on board 3. North: 52 South: 0 East: 0 West: 0");
    EXPECT_EQ(r.EnteredHolding(0), "AKQJT98765432;;;"); // the first 13 cards it was given
}

TEST(DealMaster, WrittenFileLayout) {
    dz::testing::TempPrefix prefix;
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kSuits);
    enter(set.SelectBoard(12, 0, 1), kDeal1);
    setSeat(set.SelectBoard(5, 0, 1), "N", kDeal2.N); // incomplete
    set.SelectBoard(3, 2, 1);                          // empty: counted in the range only
    const std::string errors = set.SaveAsDLM("C:\\Deals.dlm");
    // One board's failure does not stop the save: board 5 is reported here and left out of the
    // file, and the other boards are written.
    EXPECT_EQ(errors, "Hand 5: cannot convert partially dealt hands to DLM.");
    // A separate board with the same number and deal gives the expected value, since the check
    // digits depend on the number.
    cHand twelve;
    twelve.BoardNo = 12;
    enter(twelve, kDeal1);
    EXPECT_EQ(dz::fs::readFile("C:\\Deals.dlm").value_or(""),
              "[DOCUMENT]\r\nHeadline=Imported data\r\nStatus=Show\r\nDuplicates=1\r\nNext board to duplimate=0\r\n"
              "PrintOuts=0\r\nCrypto Key=0\r\nFrom Board=1\r\nTo board=12\r\nChecksum=13\r\n"
              "Duplicates 01=1\r\nProperty 01=1\r\nBoard 01=aaaaaabffffffkkkkkklpppppp014\r\n"
              "Duplicates 12=1\r\nProperty 12=1\r\nBoard 12=" +
                  twelve.ToDLMFileString() + "\r\n");
}

TEST(DealMaster, TwoSessionsWriteEachBoardOncePerSession) {
    cHandSet set;
    for (int session = 1; session <= 2; ++session)
        for (int n = 1; n <= 16; ++n) enter(set.SelectBoard(n, 0, session), kDeal1);
    std::string errors;
    const std::string text = set.SaveAsDLMBytes(errors);
    EXPECT_EQ(errors, "");
    // The range gives the lowest and highest board numbers, not a count: 32 boards are written,
    // but their numbers run from 1 to 16 in both sessions.
    EXPECT_NE(text.find("From Board=1\r\nTo board=16\r\nChecksum=17\r\n"), std::string::npos);
    std::size_t count = 0;
    for (std::size_t at = text.find("Board 07="); at != std::string::npos; at = text.find("Board 07=", at + 1)) ++count;
    EXPECT_EQ(count, 2u);
}

TEST(DealMaster, ReadingRangesAndFailures) {
    cHand seven;
    seven.BoardNo = 7;
    enter(seven, kDeal3);
    const std::string v7 = seven.ToDLMFileString();
    std::string file = "[DOCUMENT]\r\nHeadline=x\r\nno equals sign\r\n";
    // The value was made for board 7, so its check digits include that number. It is filed under
    // the other numbers all the same and gives the same deal there.
    for (int n : {1, 3, 4, 5, 7, 25}) file += "Board " + std::string(n < 10 ? "0" : "") + std::to_string(n) + "=" + v7 + "\r\n";
    // Spaces around the equals sign and capital letters are accepted, so this line gets as far as
    // the bad Z. The line for board x is passed over without a message.
    file += "Board 02 = AAAAAAZ\r\nBoard x=aaa\r\n";

    cHandSet set;
    int mode = kOverwriteReplace;
    // A board's own failure goes into the returned text and the read continues.
    EXPECT_EQ(set.RestoreFromDLM(file, 2, 1, mode), "Illegal card destination code in DLM file");
    for (int n : {1, 3, 4, 5, 7}) EXPECT_EQ(dealOf(*set.GetHand(n, 2, 1)), kDeal3) << n;
    EXPECT_EQ(set.GetHand(25, 2, 1), nullptr); // outside the range 1 to 24
    ASSERT_NE(set.GetHand(2, 2, 1), nullptr);   // filed without cards
    EXPECT_TRUE(set.GetHand(2, 2, 1)->IsEmpty());

    cHandSet ranged;
    mode = kOverwriteReplace;
    // With the range 3 to 5 given first, boards 1, 2 and 7 of the same text are skipped. So is the
    // bad value of board 2.
    ranged.RestoreFromDLM("From Board=3\r\nTo board=5\r\n" + file, 0, 1, mode);
    std::vector<std::string> keys;
    for (const cHand* b : ranged.Boards()) keys.push_back(b->Key());
    EXPECT_EQ(keys, (std::vector<std::string>{"B1S1B0", "B3S1B0", "B4S1B0", "B5S1B0"})); // B1 is the new set's own

    cHandSet zero;
    mode = kOverwriteReplace;
    EXPECT_EQ(errorOf([&] { zero.RestoreFromDLM("Board 01=" + v7 + "\r\nBoard 0=" + v7 + "\r\nBoard 03=" + v7, 0, 1, mode); },
                      "cHandSet"),
              "Illegal board number in DLM file");
    // Board number 0 raises an error for the whole read, unlike a bad card value. Board 1, read
    // before it, stays; board 3, after it, is never reached.
    EXPECT_FALSE(zero.GetHand(1, 0, 1)->IsEmpty());
    EXPECT_EQ(zero.GetHand(3, 0, 1), nullptr);
}

TEST(DealMaster, WrittenSetReadsBack) {
    cHandSet set;
    const Deal* deals[] = {&kDeal1, &kDeal2, &kDeal3, &kDeal4, &kSuits};
    for (int n = 1; n <= 5; ++n) enter(set.SelectBoard(n, 0, 1), *deals[n - 1]);
    std::string errors;
    const std::string text = set.SaveAsDLMBytes(errors);
    cHandSet read;
    // The reading set computes West and the writing set East, so the deals must agree whichever
    // seat is derived.
    read.SetCalculateWest(true);
    int mode = kOverwriteReplace;
    EXPECT_EQ(read.RestoreFromDLM(text, 1, 1, mode), "");
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(dealOf(*read.GetHand(n, 1, 1)), *deals[n - 1]);
}

TEST(Duplimate, ExistingBoardsFollowTheOverwriteMode) {
    // Board 1 gets the suit deal and board 2 the fixture's second record, which is kDeal1. Only
    // board 1 meets an existing board.
    const std::string file = record(numbers(1, 39)) + fixture("two-boards.dup").substr(156, 156);
    for (int start : {kOverwriteKeep, kOverwriteAsk}) {
        cHandSet set;
        enter(set.SelectBoard(1, 0, 1), kDeal4);
        std::vector<std::string> asked;
        // The prompt is installed in both modes, so the empty list expected for the keep mode
        // proves that it was not called.
        set.SetOverwritePrompt([&](const cHand& b, int box, int session) {
            asked.push_back(OverwritePromptText(b.BoardNo, box, session));
            // Refuses this board and leaves the mode at asking. Board 2 is new and raises no
            // question, so a single question is expected.
            return OverwriteAnswer{false, kOverwriteAsk};
        });
        int mode = start;
        set.RestoreFromDUP(file, 0, 1, mode);
        EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)), kDeal4) << start;
        EXPECT_EQ(dealOf(*set.GetHand(2, 0, 1)), kDeal1) << start;
        EXPECT_EQ(asked, start == kOverwriteAsk
                             ? std::vector<std::string>{"You already have session 1 hands for board 1.  Do you want to "
                                                        "overwrite this?"}
                             : std::vector<std::string>{});
    }
    cHandSet replaced;
    enter(replaced.SelectBoard(1, 0, 1), kDeal4);
    int mode = kOverwriteReplace;
    replaced.RestoreFromDUP(file, 0, 1, mode);
    EXPECT_EQ(dealOf(*replaced.GetHand(1, 0, 1)), kSuits);
}
