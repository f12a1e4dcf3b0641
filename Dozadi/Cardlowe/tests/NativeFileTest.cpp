/*
 * Exercises the native hands file: Archive and ArchiveBytes write a cHandSet, and Restore merges a
 * file's boards into a set that may already hold some. A version 4 file is the text BridgeHands, a
 * version, a flag for the entry order, then one record per board until a board number of 0.
 * Expected bytes come from fixtures or are put together with i16 and counted. Other tests cover
 * versions 1 to 3, clashes with filed boards, sets of the other entry order, damaged input and
 * failed saves, mostly by comparing the set's summary before and after.
 */
#include "TestDeals.h"

#include "Cardlowe/model/CountedStrings.h"
#include "platform/fs/Files.h"
#include "platform/testing/TempPrefix.h"

using namespace cardlowe;
using namespace cardlowe::testing;

namespace {

// The set the golden file holds: East computed; boards 1 and 2 of box 0,
// session 1, an empty board 3 (not written), board 4 of session 2 with North
// alone, and board 1 of box A.
void fillGoldenSet(cHandSet& set) {
    // The boards are chosen to cover a second session, a second box, a partly entered board and
    // one with no cards. Changing them makes the golden file comparison fail.
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    enter(set.SelectBoard(2, 0, 1), kDeal2);
    set.SelectBoard(3, 0, 1);
    setSeat(set.SelectBoard(4, 0, 2), "N", kDeal4.N);
    enter(set.SelectBoard(1, 1, 1), kDeal3);
}

// Encodes a number as the file does: two bytes, low byte first, negatives in two's complement. So
// 4 becomes 04 00 and -2 becomes FE FF.
std::string i16(int v) {
    std::string s;
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
    return s;
}

// Texts are stored as a two-byte length followed by their characters, so A;;; takes six bytes, 04
// 00 and the four characters.
std::string counted(const std::string& text) { return i16(static_cast<int>(text.size())) + text; }

struct Prompt {
    std::vector<std::string> asked;
    std::vector<OverwriteAnswer> answers;
    OverwritePrompt fn() {
        return [this](const cHand& b, int box, int session) {
            asked.push_back(OverwritePromptText(b.BoardNo, box, session));
            EXPECT_FALSE(answers.empty()) << "unexpected overwrite prompt";
            // The expectation above doesn't stop the function, so this return keeps front() from
            // being called on an empty vector.
            if (answers.empty()) return OverwriteAnswer{};
            OverwriteAnswer a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }
};

} // namespace

TEST(NativeFile, WritesTheGoldenFileByteForByte) {
    cHandSet set;
    fillGoldenSet(set);
    EXPECT_EQ(set.ArchiveBytes(), fixture("golden-v4.hands"));

    dz::testing::TempPrefix prefix;
    ASSERT_TRUE(dz::fs::makeFolders("C:\\Hands"));
    set.Archive("C:\\Hands\\Club.hands");
    // A file that can't be read turns into an empty text, so the comparison fails instead of the
    // test breaking off.
    EXPECT_EQ(dz::fs::readFile("C:\\Hands\\Club.hands").value_or(""), fixture("golden-v4.hands"));
}

TEST(NativeFile, GoldenFileReadsBackToTheSameSet) {
    cHandSet written;
    fillGoldenSet(written);
    cHandSet read;
    int mode = kOverwriteReplace;
    read.Restore(fixture("golden-v4.hands"), "golden-v4.hands", mode);
    // Each summary entry reads box/session/board, then the North, South and third-seat holdings
    // parted by bars. Board 3 is absent because empty boards aren't written.
    EXPECT_EQ(summary(read), (std::vector<std::string>{
                                 "0/1/1:" + kDeal1.N + "|" + kDeal1.S + "|" + kDeal1.W,
                                 "0/1/2:" + kDeal2.N + "|" + kDeal2.S + "|" + kDeal2.W,
                                 "0/2/4:" + kDeal4.N + "||",
                                 "1/1/1:" + kDeal3.N + "|" + kDeal3.S + "|" + kDeal3.W,
                             }));
    // Writing the set again must give the same bytes, which shows that reading lost nothing the
    // format holds.
    EXPECT_EQ(read.ArchiveBytes(), fixture("golden-v4.hands"));
}

TEST(NativeFile, EmptyBoardsAreLeftOutAndNeverEnteredSeatsAreTwoZeroBytes) {
    cHandSet set;
    enter(set.SelectBoard(2, 0, 1), kDeal1);
    setSeat(set.SelectBoard(3, 0, 1), "N", "A;;;");
    // After the version and the flag, each record is board, session, box and three texts. Board 3
    // ends with two zero lengths for South and West, and the last zero is the board number that
    // closes the file.
    const std::string expected = "BridgeHands" + i16(4) + i16(0) + i16(2) + i16(1) + i16(0) + counted(kDeal1.N) +
                                 counted(kDeal1.S) + counted(kDeal1.W) + i16(3) + i16(1) + i16(0) + counted("A;;;") +
                                 i16(0) + i16(0) + i16(0);
    EXPECT_EQ(set.ArchiveBytes(), expected);

    cHandSet read;
    int mode = kOverwriteReplace;
    read.Restore(expected, "x.hands", mode);
    // The file has no board 1; the empty one listed here belongs to the new set, since Restore
    // adds to a set and doesn't clear it.
    EXPECT_EQ(summary(read), (std::vector<std::string>{"0/1/1:||", "0/1/2:" + kDeal1.N + "|" + kDeal1.S + "|" + kDeal1.W,
                                                       "0/1/3:A;;;||"}));
}

TEST(NativeFile, HeaderFailures) {
    cHandSet set;
    setSeat(set.CurrentBoard(), "N", "A;;;");
    // Each header below is rejected before any board is touched, so this one card must survive all
    // three failures.
    const auto before = summary(set);
    int mode = kOverwriteReplace;
    EXPECT_EQ(errorOf([&] { set.Restore("BridgeHandz" + i16(4) + i16(0) + i16(0), "C:\\x.hands", mode); }, "cHandSet"),
              "File C:\\x.hands is not a valid hands file.");
    EXPECT_EQ(errorOf([&] { set.Restore("", "empty.hands", mode); }, "cHandSet"),
              "File empty.hands is not a valid hands file.");
    EXPECT_EQ(errorOf([&] { set.Restore("BridgeHands" + i16(5) + i16(0) + i16(0), "new.hands", mode); }, "cHandSet"),
              "The file \"new.hands\" uses a later version of the hands format than the one understood by this "
              "application.  Please contact your supplier for a copy of the latest version of this application.");
    EXPECT_EQ(summary(set), before);
}

TEST(NativeFile, ReadsVersionOne) {
    cHandSet set;
    int mode = kOverwriteReplace;
    set.Restore(fixture("v1.hands"), "v1.hands", mode);
    EXPECT_FALSE(set.CalculateWest());
    // The file's board 1 replaces the new set's empty one, so the count is 3 and not 4.
    ASSERT_EQ(set.Count(), 3u);
    const Deal* deals[] = {&kDeal1, &kDeal2, &kDeal3};
    for (int n = 1; n <= 3; ++n) {
        const cHand* b = set.GetHand(n, 0, 1);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(dealOf(*b), *deals[n - 1]);
    }
}

TEST(NativeFile, ReadsVersionTwoWithWestComputed) {
    cHandSet set;
    int mode = kOverwriteReplace;
    set.Restore(fixture("v2-west.hands"), "v2-west.hands", mode);
    EXPECT_TRUE(set.CalculateWest());
    ASSERT_EQ(set.Count(), 2u);
    EXPECT_TRUE(set.GetHand(1, 0, 1)->CalculateWest());
    // With West computed, the third text of a record holds East's cards. Reading it as West would
    // swap the two hands.
    EXPECT_EQ(set.GetHand(1, 0, 1)->EnteredHolding(2), kDeal1.E);
    EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)), kDeal1);
    EXPECT_EQ(dealOf(*set.GetHand(2, 0, 1)), kDeal2);
}

TEST(NativeFile, ReadsVersionThreeNormalisingLooseHoldings) {
    cHandSet set;
    int mode = kOverwriteReplace;
    set.Restore(fixture("v3-west.hands"), "v3-west.hands", mode);
    EXPECT_TRUE(set.CalculateWest());
    // Holdings in this file aren't all in stored form; they have to pass through normalisation to
    // compare equal here.
    EXPECT_EQ(summary(set), (std::vector<std::string>{"0/1/1:" + kDeal1.N + "|" + kDeal1.S + "|" + kDeal1.E,
                                                      "0/2/7:AKQJT98765432;;;||"}));
    EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)), kDeal1);
}

TEST(NativeFile, ABoardCountOfZeroAddsNothingAndNeverClears) {
    for (const char* name : {"v1-empty.hands", "v2-empty.hands"}) {
        cHandSet set;
        enter(set.SelectBoard(5, 0, 1), kDeal1);
        const auto before = summary(set);
        // Nothing clashes in a file without boards, so asking mode needs no prompt here.
        int mode = kOverwriteAsk;
        set.Restore(fixture(name), name, mode);
        EXPECT_EQ(summary(set), before) << name;
        EXPECT_FALSE(set.CalculateWest()) << name; // the empty file's West flag is not taken either
    }
}

TEST(NativeFile, KeepModeLeavesFiledBoardAndReadsTheRest) {
    cHandSet set;
    enter(set.SelectBoard(2, 0, 1), kDeal4);
    // Keep means that a filed board wins over the file's board, even when the filed one is empty.
    int mode = kOverwriteKeep;
    set.Restore(fixture("v1.hands"), "v1.hands", mode);
    EXPECT_EQ(dealOf(*set.GetHand(2, 0, 1)), kDeal4);
    EXPECT_TRUE(set.GetHand(1, 0, 1)->IsEmpty()); // the new set's board 1 is kept too
    EXPECT_EQ(dealOf(*set.GetHand(3, 0, 1)), kDeal3);
}

TEST(NativeFile, AskModeApplyToAllReplacesLaterClashesWithoutAsking) {
    cHandSet set;
    Prompt prompt;
    set.SetOverwritePrompt(prompt.fn());
    set.Clear();
    enter(set.SelectBoard(1, 0, 1), kDeal4);
    enter(set.SelectBoard(2, 0, 1), kDeal4);
    enter(set.SelectBoard(3, 0, 1), kDeal4);
    // The first answer keeps board 1 and goes on asking; the second replaces board 2 and switches
    // the mode to replace. Board 3 is then replaced without a question, and a third question would
    // find no answer and fail the test.
    prompt.answers = {{false, kOverwriteAsk}, {true, kOverwriteReplace}};
    int mode = kOverwriteAsk;
    set.Restore(fixture("v1.hands"), "v1.hands", mode);
    EXPECT_EQ(prompt.asked, (std::vector<std::string>{
                                "You already have session 1 hands for board 1.  Do you want to overwrite this?",
                                "You already have session 1 hands for board 2.  Do you want to overwrite this?"}));
    // The mode is passed by reference, so the caller sees the changed choice and can carry it over
    // to a further file.
    EXPECT_EQ(mode, kOverwriteReplace);
    EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)), kDeal4);
    EXPECT_EQ(dealOf(*set.GetHand(2, 0, 1)), kDeal2);
    EXPECT_EQ(dealOf(*set.GetHand(3, 0, 1)), kDeal3);
}

TEST(NativeFile, WithoutAPromptTheAnswerIsKeepAndAskAgain) {
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal4);
    int mode = kOverwriteAsk;
    set.Restore(fixture("v1.hands"), "v1.hands", mode);
    // With no one to answer, the filed board is kept and the mode stays at asking.
    EXPECT_EQ(mode, kOverwriteAsk);
    EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)), kDeal4);
}

TEST(NativeFile, MergingTheOtherEntryOrderConvertsTheSetFirst) {
    cHandSet set;
    enter(set.SelectBoard(5, 0, 1), kDeal3);
    setSeat(set.SelectBoard(6, 0, 1), "N", kDeal2.N); // no third-seat cards
    // In this state CanSwitchEW of the single board answers false, as its third seat is no longer
    // an empty text, yet the merge has to accept it because no card is held there.
    cHand& emptied = set.SelectBoard(7, 0, 1);       // third seat typed and emptied again
    emptied.UpdateHolding("W", "S", "A");
    emptied.UpdateHolding("W", "S", "");
    int mode = kOverwriteReplace;
    set.Restore(fixture("v2-west.hands"), "v2-west.hands", mode);
    EXPECT_TRUE(set.CalculateWest());
    for (const cHand* b : set.Boards()) EXPECT_TRUE(b->CalculateWest()) << b->Key();
    EXPECT_EQ(dealOf(*set.GetHand(5, 0, 1)), kDeal3);
    // Board 5 isn't in the file; it was converted so that every board in the set shares the file's
    // entry order.
    EXPECT_EQ(set.GetHand(5, 0, 1)->EnteredHolding(2), kDeal3.E);
    EXPECT_EQ(set.GetHand(6, 0, 1)->EnteredHolding(0), kDeal2.N);

    // Saved again, the West-computed file holds East's cards as the third seat.
    cHandSet again;
    int m2 = kOverwriteReplace;
    again.Restore(set.ArchiveBytes(), "again.hands", m2);
    EXPECT_EQ(dealOf(*again.GetHand(5, 0, 1)), kDeal3);
}

TEST(NativeFile, MergeRefusedWhenABoardCannotChangeItsCalculatedSeat) {
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal3);
    cHand& partial = set.SelectBoard(12, 1, 1);
    setSeat(partial, "N", kDeal1.N);
    // North has thirteen cards, South none and West four, so East can't be computed and this board
    // blocks the change.
    setSeat(partial, "W", "T876;;;");
    const auto before = summary(set);
    int mode = kOverwriteReplace;
    // Board 1 is complete and could be converted, but the refusal must come before any board is
    // converted or read. Box 1 appears as the letter A in the message.
    EXPECT_EQ(errorOf([&] { set.Restore(fixture("v3-west.hands"), "v3-west.hands", mode); }, "cHandSet"),
              "Cannot merge: board A:12 of the current set cannot change its calculated seat.");
    EXPECT_EQ(summary(set), before);
    EXPECT_FALSE(set.CalculateWest());
    for (const cHand* b : set.Boards()) EXPECT_FALSE(b->CalculateWest());
}

TEST(NativeFile, ReplacedCurrentBoardStaysCurrent) {
    cHandSet set;
    enter(set.SelectBoard(2, 0, 1), kDeal4);
    int mode = kOverwriteReplace;
    set.Restore(fixture("v1.hands"), "v1.hands", mode);
    // Board 3 is read after board 2, yet reading doesn't move the selection: the current board is
    // still the one chosen before, now with the file's cards.
    EXPECT_EQ(&set.CurrentBoard(), set.GetHand(2, 0, 1));
    EXPECT_EQ(dealOf(set.CurrentBoard()), kDeal2);
}

TEST(NativeFile, TruncatedFileStopsWithDamagedFileAndKeepsEarlierBoards) {
    const std::string full = fixture("golden-v4.hands");
    cHandSet golden; // the file read whole: its four boards in file order
    int goldenMode = kOverwriteReplace;
    golden.Restore(full, "golden.hands", goldenMode);
    // Where each record of the golden file ends: 6 bytes of numbers and three
    // counted strings after the 15-byte header.
    std::vector<std::size_t> recordEnds;
    // Walks the file independently of the reader: 11 bytes of text, 2 of version and 2 of flag
    // make 15. The loop ends at the board number whose two bytes are both zero.
    for (std::size_t at = 15; at + 2 <= full.size() && (full[at] || full[at + 1]);) {
        at += 6;
        // Each text takes 2 bytes plus its length. The casts matter because char may be signed,
        // and a byte above 127 would then move the position backwards.
        for (int seat = 0; seat < 3; ++seat)
            at += 2 + static_cast<unsigned char>(full[at]) + 256u * static_cast<unsigned char>(full[at + 1]);
        recordEnds.push_back(at);
    }
    ASSERT_EQ(recordEnds.size(), 4u);
    // Cuts start at 11, the length of BridgeHands, since a damaged signature has a message of its
    // own. The last cut drops one byte of the closing zero, and even that must be reported.
    for (std::size_t cut = 11; cut < full.size(); ++cut) {
        cHandSet set;
        int mode = kOverwriteReplace;
        try {
            set.Restore(full.substr(0, cut), "cut.hands", mode);
            ADD_FAILURE() << "no error at " << cut;
        } catch (const dz::com::Error& e) {
            // Searching backwards from position 0 can only match at the start, so this tests for
            // the opening words and leaves the rest of the message free.
            EXPECT_EQ(e.description().rfind("Damaged file", 0), 0u) << e.description();
        }
        EXPECT_LE(set.Count(), 4u);
        for (const cHand* b : set.Boards()) EXPECT_GT(b->BoardNo, 0);
        // What was read is whole: the file's first boards in file order (the
        // new set's empty board 1 until the file's board 1 replaces it), never
        // a board with half its seats.
        const auto read = summary(set);
        const auto whole = summary(golden);
        std::size_t taken = 0;
        for (const std::string& entry : read) {
            if (entry == "0/1/1:||") continue;
            // Stops before an entry beyond the golden set's four boards would be used as an index.
            ASSERT_LT(taken, whole.size()) << cut;
            EXPECT_EQ(entry, whole[taken]) << "cut at " << cut;
            ++taken;
        }
        // Every record that ends before the cut was filed.
        std::size_t complete = 0;
        // A record ending exactly at the cut counts as whole. Together with the comparison above,
        // this shows that no finished board is dropped and no unfinished one filed.
        for (std::size_t end : recordEnds)
            if (end <= cut) ++complete;
        EXPECT_EQ(taken, complete) << "cut at " << cut;
    }
}

TEST(NativeFile, NegativeLengthOrBoardNumberIsADamagedFile) {
    cHandSet set;
    int mode = kOverwriteReplace;
    // The length is read as a signed number, so the bytes FE FF mean -2 and not 65534.
    const std::string badLength = "BridgeHands" + i16(4) + i16(0) + i16(1) + i16(1) + i16(0) + i16(-2) + "xx";
    EXPECT_EQ(errorOf([&] { set.Restore(badLength, "a.hands", mode); }), "Damaged file: a text has a negative length.");
    // The record is whole, with three empty seats and the closing zero, so the board number is the
    // only thing that can be rejected.
    const std::string badBoard = "BridgeHands" + i16(4) + i16(0) + i16(-3) + i16(1) + i16(0) + i16(0) + i16(0) + i16(0) + i16(0);
    EXPECT_EQ(errorOf([&] { set.Restore(badBoard, "b.hands", mode); }, "cHandSet"),
              "File b.hands is damaged: it holds board -3 of session 1, box 0.");
    EXPECT_EQ(summary(set), (std::vector<std::string>{"0/1/1:||"}));
}

TEST(NativeFile, FailedSaveKeepsTheLastGoodFile) {
    dz::testing::TempPrefix prefix;
    cHandSet set;
    fillGoldenSet(set);
    // The save must report a missing folder as an error; the second attempt below is there to look
    // at its source and text.
    EXPECT_THROW(set.Archive("C:\\No such folder\\x.hands"), dz::com::Error);
    try {
        set.Archive("C:\\No such folder\\x.hands");
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.source(), "cHandSet");
        EXPECT_FALSE(e.description().empty());
    }
    ASSERT_TRUE(dz::fs::makeFolders("C:\\Hands"));
    set.Archive("C:\\Hands\\Club.hands");
    // A folder where the file should go cannot be replaced: the save fails
    // and the folder's earlier file stays whole.
    ASSERT_TRUE(dz::fs::makeFolders("C:\\Hands\\Busy.hands"));
    EXPECT_THROW(set.Archive("C:\\Hands\\Busy.hands"), dz::com::Error);
    EXPECT_EQ(dz::fs::readFile("C:\\Hands\\Club.hands").value_or(""), fixture("golden-v4.hands"));
    // The failed save must also tidy up after itself, so the folder lists just the two names made
    // above.
    const auto names = dz::fs::listNames("C:\\Hands\\*");
    EXPECT_EQ(names, (std::vector<std::string>{"Busy.hands", "Club.hands"})); // no temporary file left behind
}

TEST(NativeFile, WestComputedSetWritesFlagMinusOneAndEastAsThirdSeat) {
    cHandSet set;
    // Has to come before the cards: boards made later take over the set's entry order, and East
    // can't be entered while it is the computed seat.
    set.SetCalculateWest(true);
    enter(set.SelectBoard(3, 2, 1), kDeal2);
    setSeat(set.SelectBoard(5, 0, 2), "E", "AK;;;");
    // Records follow the set's order, where the box comes before the session, so board 5 of box 0,
    // session 2 precedes board 3 of box 2, session 1. The new set's empty board 1 is left out.
    const std::string expected = "BridgeHands" + i16(4) + std::string("\xFF\xFF", 2) + // flag -1: West computed
                                 i16(5) + i16(2) + i16(0) + i16(0) + i16(0) + counted("AK;;;") +
                                 i16(3) + i16(1) + i16(2) + counted(kDeal2.N) + counted(kDeal2.S) + counted(kDeal2.E) +
                                 i16(0);
    EXPECT_EQ(set.ArchiveBytes(), expected);

    cHandSet read;
    int mode = kOverwriteReplace;
    read.Restore(expected, "west.hands", mode);
    EXPECT_TRUE(read.CalculateWest());
    EXPECT_EQ(dealOf(*read.GetHand(3, 2, 1)), kDeal2);
    EXPECT_EQ(read.GetHand(5, 0, 2)->GetHand("E", true), "AK;;;");
}

// A file's entry order may be taken over only once one of its boards has been read. Otherwise a
// file that adds nothing would still convert the whole set.
TEST(NativeFile, FileFailingBeforeItsFirstBoardLeavesTheEntryOrderAlone) {
    const std::string west = fixture("v2-west.hands");
    // Header and count whole, first record cut short; and a version 4 file of
    // the other entry order that holds no board at all.
    const std::string cases[] = {
        west.substr(0, 20),
        "BridgeHands" + i16(4) + i16(-1) + i16(0),
    };
    for (const std::string& bytes : cases) {
        cHandSet set;
        // Board 2 is complete and board 3 has only North's cards, so both could be converted, and
        // a change made too early would show.
        enter(set.SelectBoard(2, 0, 1), kDeal3);
        cHand& partial = set.SelectBoard(3, 0, 1);
        setSeat(partial, "N", kDeal1.N);
        const auto before = summary(set);
        int mode = kOverwriteReplace;
        // No failure is recorded when Restore returns normally, because the file without boards is
        // well formed; the cut one has to give the past-end message if it throws.
        try {
            set.Restore(bytes, "w.hands", mode);
        } catch (const dz::com::Error& e) {
            EXPECT_EQ(e.description(), kDamagedFilePastEnd);
        }
        EXPECT_FALSE(set.CalculateWest()) << bytes.size();
        for (const cHand* b : set.Boards()) EXPECT_FALSE(b->CalculateWest()) << b->Key();
        EXPECT_EQ(summary(set), before);
    }
}
