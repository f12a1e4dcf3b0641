/*
 * Checks the path from hand sets to PBN text and back. Boards entered from the shared deals are
 * turned into text by SessionPBNBytes, written by WriteToPBN and read again by RestoreFromPBN,
 * which files them under a given box and session and returns its complaints as one string.
 * ProcessPBNBoard is also tried alone, for the messages about a single deal value. Tests that
 * touch the disk set up a TempPrefix before they use a C: path.
 */
#include "TestDeals.h"

#include "Cardlowe/model/Internal.h"

#include "platform/fs/Files.h"
#include "platform/testing/TempPrefix.h"

using namespace cardlowe;
using namespace cardlowe::testing;

namespace {

// A deal value from four normalised holdings, clockwise from the first seat.
std::string pbnHand(const std::string& holding) {
    std::string out = holding;
    for (char& c : out)
        if (c == ';') c = '.';
    return out;
}

// Wraps round the table with the modulo: for 'W' the start index is 3, so the seats come as 3, 0,
// 1, 2, that is W, N, E, S. The start must be one of the four seat letters.
std::string pbnDeal(const Deal& d, char first = 'N') {
    const std::string order = "NESW";
    std::size_t at = order.find(first);
    std::string out(1, first);
    out += ':';
    for (int k = 0; k < 4; ++k) {
        if (k) out += ' ';
        out += pbnHand(d.seat(order[(at + k) % 4]));
    }
    return out;
}

// The last line gets its CRLF too, so an empty string in the list gives the blank line that closes
// a board block.
std::string lines(std::initializer_list<std::string> ls) {
    std::string out;
    for (const auto& l : ls) out += l + "\r\n";
    return out;
}

} // namespace

// The deal starts from the dealer: board 4 has West, so its value begins with W and goes on with
// North, East and South. East is the seat computed from the other three, yet it is written like
// them.
TEST(Pbn, BoardBlocksAsWritten) {
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    enter(set.SelectBoard(4, 0, 1), kDeal2);
    setSeat(set.SelectBoard(5, 0, 1), "N", kDeal3.N); // incomplete: left out
    EXPECT_EQ(set.SessionPBNBytes(1),
              lines({"[Event \"?\"]", "[Site \"?\"]", "[Date \"?\"]", "[Board \"1\"]", "[West \"?\"]", "[North \"?\"]",
                     "[South \"?\"]", "[East \"?\"]", "[Dealer \"N\"]", "[Vulnerable \"None\"]",
                     "[Deal \"N:Q953.85.J532.T42 2.Q7642.A8.AK763 AKJ4.KT9.K76.J98 T876.AJ3.QT94.Q5\"]",
                     "[Declarer \"?\"]", "[Contract \"?\"]", "[Result \"?\"]", "",
                     "[Event \"?\"]", "[Site \"?\"]", "[Date \"?\"]", "[Board \"4\"]", "[West \"?\"]", "[North \"?\"]",
                     "[South \"?\"]", "[East \"?\"]", "[Dealer \"W\"]", "[Vulnerable \"All\"]",
                     "[Deal \"W:QJ94.AJ84.32.JT3 T865.Q653.AJ64.2 72.K97.T9.KQ9874 AK3.T2.KQ875.A65\"]",
                     "[Declarer \"?\"]", "[Contract \"?\"]", "[Result \"?\"]", ""}));
}

// Board 2 is dealt by East, so East's hearts come first after one dot, then South's diamonds after
// two, West's clubs after three and North's spades after none.
TEST(Pbn, VoidsAreEmptyBetweenDots) {
    cHandSet set;
    enter(set.SelectBoard(2, 0, 1), kSuits);
    const std::string text = set.SessionPBNBytes(1);
    EXPECT_NE(text.find("[Deal \"E:.AKQJT98765432.. ..AKQJT98765432. ...AKQJT98765432 AKQJT98765432...\"]"),
              std::string::npos)
        << text;
    // The XML writer marks a void in the computed seat with a dash; here even computed East must
    // have nothing between the dots.
    EXPECT_EQ(text.find('-'), std::string::npos);
}

// The split goes by session alone: boards 1 and 2 lie in different boxes but share session 1 and
// so one file. The question comes once for the write, not once per file.
TEST(Pbn, OneFilePerSessionAfterOneQuestion) {
    dz::testing::TempPrefix prefix;
    ASSERT_TRUE(dz::fs::makeFolders("C:\\Out"));
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    enter(set.SelectBoard(2, 1, 1), kDeal2);
    enter(set.SelectBoard(1, 0, 2), kDeal3);
    setSeat(set.SelectBoard(2, 0, 2), "N", kDeal4.N);
    std::vector<std::pair<std::string, std::string>> asked;
    set.SetConfirmPrompt([&](const std::string& title, const std::string& text) {
        asked.emplace_back(title, text);
        return true;
    });
    std::string name = "C:\\Out\\Hands.pbn";
    set.WriteToPBN(name);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "Multiple PBN Files.");
    // The comparison is exact, double blanks included. The sample names are shown without their
    // folder.
    EXPECT_EQ(asked[0].second, "Note: PBN format does not support multiple sessions so a  separate file will be created "
                               "for each of the 2 sessions.  File names will be of the form \r\n\r\n"
                               "Hands_Session1.pbn, Hands_Session2.pbn etc.");
    // WriteToPBN changes the caller's string: after a split it holds a pattern with [n] for the
    // session number, not the name of a real file.
    EXPECT_EQ(name, "C:\\Out\\Hands_Session[n].pbn");
    EXPECT_EQ(dz::fs::readFile("C:\\Out\\Hands_Session1.pbn").value_or(""), set.SessionPBNBytes(1));
    EXPECT_EQ(dz::fs::readFile("C:\\Out\\Hands_Session2.pbn").value_or(""), set.SessionPBNBytes(2));
    EXPECT_FALSE(dz::fs::fileExists("C:\\Out\\Hands.pbn"));
    // Both boxes of session 1 are in its file; the incomplete board of session 2 is not.
    EXPECT_NE(set.SessionPBNBytes(1).find("[Board \"2\"]"), std::string::npos);
    EXPECT_EQ(set.SessionPBNBytes(2).find("[Board \"2\"]"), std::string::npos);

    cHandSet one;
    enter(one.CurrentBoard(), kDeal1);
    one.SetConfirmPrompt([&](const std::string&, const std::string&) {
        ADD_FAILURE() << "no question for one session";
        return false;
    });
    std::string single = "C:\\Out\\One.pbn";
    one.WriteToPBN(single);
    EXPECT_EQ(single, "C:\\Out\\One.pbn");
    EXPECT_TRUE(dz::fs::fileExists("C:\\Out\\One.pbn"));
}

// A refusal surfaces as an error, raised before a file is created or the caller's name is changed.
TEST(Pbn, CancelWritesNothing) {
    dz::testing::TempPrefix prefix;
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    enter(set.SelectBoard(1, 0, 2), kDeal2);
    set.SetConfirmPrompt([](const std::string&, const std::string&) { return false; });
    std::string name = "C:\\Deals";
    EXPECT_EQ(errorOf([&] { set.WriteToPBN(name); }, "cHandSet"), "Cancelled by user");
    EXPECT_EQ(name, "C:\\Deals");
    EXPECT_TRUE(dz::fs::listNames("C:\\Deals*").empty());
}

// The session's text must be complete before the old file is touched. Board 1 is good and board 2
// raises, so a writer that opened the file first would leave it cut short.
TEST(Pbn, FailedWriteKeepsTheLastGoodFile) {
    dz::testing::TempPrefix prefix;
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    std::string name = "C:\\Good.pbn";
    set.WriteToPBN(name);
    const std::string good = dz::fs::readFile(name).value_or("");
    // Without this check two failed reads would both give an empty string and the last comparison
    // would prove nothing.
    ASSERT_FALSE(good.empty());
    cHand& dup = set.SelectBoard(2, 0, 1);
    enter(dup, kDeal2);
    // West's queen of spades becomes the ace that South holds. The hand keeps its 13 cards, so the
    // board is not left out as incomplete and the duplicate comes to light during the write.
    setSeat(dup, "W", "AJ94;AJ84;32;JT3"); // complete, with the ace of spades twice
    EXPECT_EQ(errorOf([&] { set.WriteToPBN(name); }, "cHand"), "Duplicate card: SA");
    EXPECT_EQ(dz::fs::readFile(name).value_or(""), good);
}

TEST(Pbn, WrittenAndReadBackGivesTheSameDeals) {
    cHandSet set;
    const Deal* deals[] = {&kDeal1, &kDeal2, &kDeal3, &kDeal4, &kSuits};
    for (int n = 1; n <= 5; ++n) enter(set.SelectBoard(n, 0, 1), *deals[n - 1]);
    const std::string text = set.SessionPBNBytes(1);
    // Run once with East computed and once with West. The text names four hands, so the reader has
    // to match them by seat, whichever one it derives itself.
    for (bool west : {false, true}) {
        cHandSet read;
        read.SetCalculateWest(west);
        int mode = kOverwriteReplace;
        // Box and session come from the arguments: boards written from box 0, session 1 are filed
        // under box 2, session 3.
        EXPECT_EQ(read.RestoreFromPBN(text, 2, 3, mode), "");
        for (int n = 1; n <= 5; ++n) {
            const cHand* b = read.GetHand(n, 2, 3);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(dealOf(*b), *deals[n - 1]) << n;
        }
        EXPECT_EQ(read.CurrentBoard().Key(), "B1S3B2");
    }
}

// The reader is lenient about form: tag names in other cases, blanks around the brackets, values
// without quotes, and a missing closing quote or bracket. Hands are dealt out clockwise from the
// letter before the colon.
TEST(Pbn, DealFromAnySeatAndTagSpellings) {
    cHandSet set;
    int mode = kOverwriteReplace;
    const std::string text = lines({"[board \"5\"]", "[Deal \"" + pbnDeal(kDeal2, 'W') + "\"]", "  [BOARD 6]  ",
                                    "[deal " + pbnDeal(kDeal3, 'S') + "]", "[Board \"7\"", "[Deal \"" + pbnDeal(kDeal4, 'E')});
    EXPECT_EQ(set.RestoreFromPBN(text, 0, 1, mode), "");
    EXPECT_EQ(dealOf(*set.GetHand(5, 0, 1)), kDeal2);
    EXPECT_EQ(dealOf(*set.GetHand(6, 0, 1)), kDeal3);
    EXPECT_EQ(dealOf(*set.GetHand(7, 0, 1)), kDeal4);
}

// The number of hands is judged before the cards, which is why a.b.c.d can serve in the three-hand
// case. A faulty hand is named by counting from the start letter: the second hand after E is
// South's.
TEST(Pbn, ProcessPBNBoardMessages) {
    const std::string good = pbnDeal(kDeal1);
    struct Case {
        std::string deal;
        std::string message;
    } cases[] = {
        {"no colon here", "Illegal deal format.  Deal must contain exactly one : character."},
        {"N:a:b", "Illegal deal format.  Deal must contain exactly one : character."},
        {"Z:" + good.substr(2), "Unrecognised compass point Z"},
        {"North:" + good.substr(2), "Unrecognised compass point North"},
        {"N:AKQ.J.T.9", "Deal contains 1 hand."},
        {"N:", "Deal contains 0 hands."},
        {"N:a.b.c.d e.f.g.h i.j.k.l", "Deal contains 3 hands."},
        {"N:AK.Q.J 2.3.4.5 6.7.8.9 T.J.Q.K", "N hand has 3 suits."},
        {"E:A.K.Q.J AKQJT98765432 2.3.4.5 6.7.8.9", "S hand has 1 suit."},
    };
    for (const auto& c : cases) {
        cHand b;
        EXPECT_EQ(errorOf([&] { b.ProcessPBNBoard(c.deal); }, "cHand"), c.message) << c.deal;
    }
    cHand spaced;
    // Lower case, blanks round the seat letter and a mixed run of blanks and tabs between hands
    // are accepted. The position is searched with "N:" still in front, hence the minus 2: the
    // blank is at 18 there and at 16 in the part used.
    spaced.ProcessPBNBoard(" n :" + std::string(good.substr(2)).replace(good.find(' ') - 2, 1, " \t  "));
    EXPECT_EQ(dealOf(spaced), kDeal1);
}

TEST(Pbn, FaultyFileGivesTheLineNumberedListAndKeepsGoodBoards) {
    // South is one club short, with 12 cards.
    const std::string shortSouth = "N:" + pbnHand(kDeal1.N) + " " + pbnHand(kDeal1.E) + " AKJ4.KT9.K76.J9 " + pbnHand(kDeal1.W);
    // West's 6 of spades gives way to the ace South holds, so the card count is right and the
    // duplicate is what gets reported.
    const std::string twoAces = "N:" + pbnHand(kDeal1.N) + " " + pbnHand(kDeal1.E) + " " + pbnHand(kDeal1.S) + " AT87.AJ3.QT94.Q5";
    // North, South and West fit together, but East comes from another deal and differs from the
    // hand computed from those three.
    const std::string inconsistent = "E:" + pbnHand(kDeal3.E) + " " + pbnHand(kDeal1.S) + " " + pbnHand(kDeal1.W) + " " +
                                     pbnHand(kDeal1.N);
    const std::string text = lines({
        "[Event \"?\"]",                        // 1
        "[Deal \"" + pbnDeal(kDeal4) + "\"]",   // 2 deal before any board
        "[Board \"1\"]",                        // 3
        "[Deal \"" + pbnDeal(kDeal1) + "\"]",   // 4 good
        "[Board \"2\"]",                        // 5
        "[Deal \"" + shortSouth + "\"]",        // 6 wrong card count
        "[Board \"3\"]",                        // 7
        "[Deal \"" + twoAces + "\"]",           // 8 duplicate card
        "[Board \"4\"]",                        // 9
        "[Deal \"X:" + pbnDeal(kDeal1).substr(2) + "\"]", // 10 unknown seat letter
        "[Board \"?\"]",                        // 11
        "[Deal \"" + pbnDeal(kDeal2) + "\"]",   // 12 still board 4, whose deal was taken
        "[Board \"5\"]",                        // 13
        "[Board \"6\"]",                        // 14 no deal for board 5
        "[Deal \"" + pbnDeal(kDeal2) + "\"]",   // 15 good
        "[Board \"0\"]",                        // 16
        "[Deal \"" + pbnDeal(kDeal3) + "\"]",   // 17 skipped silently
        "[Board \"7\"]",                        // 18
        "[Deal \"" + inconsistent + "\"]",      // 19
        "[Board \"8\"]",                        // 20
    });
    cHandSet set;
    int mode = kOverwriteReplace;
    const std::string errors = set.RestoreFromPBN(text, 1, 2, mode);
    EXPECT_EQ(errors, "Deal at line 2: no preceding board number.\r\n"
                      "Line 6: South hand doesn't contain 13 cards\r\n"
                      "Line 8: Duplicate card: SA\r\n"
                      "Line 10: Unrecognised compass point X\r\n"
                      "Illegal board number in line 11\r\n"
                      "Duplicate deal information in line 12\r\n"
                      "Line 14: no hands for board 5\r\n"
                      "Line 16: bad board no.\r\n"
                      "Line 19: Inconsistent card holdings - some cards missing or duplicated.\r\n"
                      "No hands information for last board (8)");
    EXPECT_EQ(dealOf(*set.GetHand(1, 1, 2)), kDeal1);
    EXPECT_EQ(dealOf(*set.GetHand(6, 1, 2)), kDeal2);
    const cHand* seven = set.GetHand(7, 1, 2);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->EnteredHolding(0), kDeal1.N); // its three other seats as set
    EXPECT_EQ(seven->EnteredHolding(1), kDeal1.S);
    EXPECT_EQ(seven->EnteredHolding(2), kDeal1.W);
    // A board tag without a deal files nothing, unlike board 7, whose deal was read but did not
    // add up.
    EXPECT_EQ(set.GetHand(5, 1, 2), nullptr);
    EXPECT_EQ(set.GetHand(8, 1, 2), nullptr);
    EXPECT_EQ(set.CurrentBoard().Key(), "B1S2B1");
}

// A tag without a value is passed over like plain text. Board 1 of the given box and session
// becomes current even when nothing was read.
TEST(Pbn, NoTagsAtAllIsNoErrorAndSelectsBoardOne) {
    cHandSet set;
    int mode = kOverwriteReplace;
    EXPECT_EQ(set.RestoreFromPBN("just some text\r\nand more\r\n[ ]\r\n[Board]\r\n", 2, 1, mode), "");
    EXPECT_EQ(set.CurrentBoard().Key(), "B1S1B2");
    EXPECT_EQ(set.RestoreFromPBN("", 0, 3, mode), "");
    EXPECT_EQ(set.CurrentBoard().Key(), "B1S3B0");
}

TEST(Pbn, ExistingBoardsAreReplacedOnlyThroughTheOverwriteChoice) {
    const std::string text = lines({"[Board \"1\"]", "[Deal \"" + pbnDeal(kDeal1) + "\"]", "[Board \"2\"]",
                                    "[Deal \"" + pbnDeal(kDeal2) + "\"]", "[Board \"3\"]", "[Deal \"bad\"]"});
    {
        cHandSet set;
        enter(set.SelectBoard(1, 0, 1), kDeal3);
        enter(set.SelectBoard(3, 0, 1), kDeal4);
        std::vector<int> asked;
        set.SetOverwritePrompt([&](const cHand& b, int, int) {
            // The answer declines and leaves the mode at asking, so a further clash would be
            // recorded too. Board 2 is new and is stored without a question.
            asked.push_back(b.BoardNo);
            return OverwriteAnswer{false, kOverwriteAsk};
        });
        int mode = kOverwriteAsk;
        set.RestoreFromPBN(text, 0, 1, mode);
        EXPECT_EQ(asked, std::vector<int>{1}); // a failed deal that set nothing offers nothing
        EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)), kDeal3);
        EXPECT_EQ(dealOf(*set.GetHand(2, 0, 1)), kDeal2);
        EXPECT_EQ(dealOf(*set.GetHand(3, 0, 1)), kDeal4);
    }
    {
        cHandSet set;
        enter(set.SelectBoard(1, 0, 1), kDeal3);
        int mode = kOverwriteReplace;
        set.RestoreFromPBN(text, 0, 1, mode);
        EXPECT_EQ(dealOf(*set.GetHand(1, 0, 1)), kDeal1);
        // Board 3 did not exist in this set, and its failed deal leaves an empty board behind
        // rather than none.
        EXPECT_TRUE(set.GetHand(3, 0, 1)->IsEmpty());
    }
}

// The dot is in the folder name and not in the file name, so the extension must be looked for in
// the last part of the path alone.
TEST(Pbn, SessionFilesOfANameWithoutExtensionTakeDotPbn) {
    dz::testing::TempPrefix prefix;
    ASSERT_TRUE(dz::fs::makeFolders("C:\\Club.data"));
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    // Sessions are counted up to the highest number in use, so 1 and 3 make three files.
    enter(set.SelectBoard(1, 0, 3), kDeal2); // session 2 has no boards: an empty file
    std::vector<std::string> asked;
    set.SetConfirmPrompt([&](const std::string&, const std::string& text) {
        asked.push_back(text);
        return true;
    });
    std::string name = "C:\\Club.data\\Deals";
    set.WriteToPBN(name);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("each of the 3 sessions.  File names will be of the form \r\n\r\n"
                            "Deals_Session1.pbn, Deals_Session2.pbn etc."),
              std::string::npos)
        << asked[0];
    EXPECT_EQ(name, "C:\\Club.data\\Deals_Session[n].pbn");
    // The "?" fallback marks a missing file, which keeps the empty file of session 2 distinct from
    // no file.
    EXPECT_EQ(dz::fs::readFile("C:\\Club.data\\Deals_Session1.pbn").value_or("?"), set.SessionPBNBytes(1));
    EXPECT_EQ(dz::fs::readFile("C:\\Club.data\\Deals_Session2.pbn").value_or("?"), "");
    EXPECT_EQ(dz::fs::readFile("C:\\Club.data\\Deals_Session3.pbn").value_or("?"), set.SessionPBNBytes(3));
}

// CRLF is one line end, a lone CR or LF one each: in "a\r\r\nb" the first CR ends "a" and the CRLF
// ends an empty line. LF before CR is no pair, so "a\n\rb" has an empty line too. A line end at
// the close of the text opens no further line.
TEST(PbnLines, EveryKindOfLineEnd) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    for (const Case& c : std::vector<Case>{{"", {}},
                                           {"a", {"a"}},
                                           {"a\r\nb", {"a", "b"}},
                                           {"a\nb\n", {"a", "b"}},
                                           {"a\rb\r", {"a", "b"}},
                                           {"\n\n", {"", ""}},
                                           {"a\r\r\nb", {"a", "", "b"}},
                                           {"a\n\rb", {"a", "", "b"}},
                                           {"\r\n", {""}},
                                           {"x\r\n\r\ny\rz\n", {"x", "", "y", "z"}}}) {
        std::vector<std::string> seen;
        cardlowe::detail::forEachLine(c.text, [&](std::string_view line) { seen.emplace_back(line); });
        EXPECT_EQ(seen, c.lines) << ::testing::PrintToString(c.text);
    }
}
