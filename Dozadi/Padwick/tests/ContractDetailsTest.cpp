/*
 * Checks the contract object without a console: its texts, its score from North-South's side, its
 * setters with their change event, and the reading of stored results. Two helpers build the
 * objects, contract through the setters and parsed through FromResultData, so both ways in are
 * held to the same texts. Tricks are stored as an absolute count with -1 for unset, while results
 * are written relative to the contract, and many of the expected values turn on that difference.
 */
#include "Padwick/core/cContractDetails.h"

#include <gtest/gtest.h>

using padwick::BridgeMateResultData;
using padwick::cContractDetails;

namespace {

// Takes the absolute number of tricks and sets the result last, since its text is relative and
// needs the level.
cContractDetails contract(int level, const char* denom, const char* seat, int tricks, const char* doubling = "",
                          int board = 1) {
    cContractDetails c;
    c.BoardNumber = static_cast<std::int16_t>(board);
    c.SetLevel(static_cast<std::int16_t>(level));
    c.SetDenomination(denom);
    if (std::string(doubling) == "X") c.SetDoubled(false);
    if (std::string(doubling) == "XX") c.SetDoubled(true);
    c.ForceDeclarer(seat);
    // For 4S with 9 tricks this is 9 - 10 = -1. to_string supplies the minus itself, so only the
    // plus has to be added.
    int rel = tricks - (level + 6);
    c.SetResult(rel == 0 ? "=" : (rel > 0 ? "+" : "") + std::to_string(rel));
    return c;
}

// Pairs, board and lead card get recognisable values, so a test can tell whether they were taken
// over or cleared.
cContractDetails parsed(const std::string& text, bool ignoreResult = false) {
    cContractDetails c;
    c.FromResultData(BridgeMateResultData{3, 4, 7, "SA", text}, ignoreResult);
    return c;
}

} // namespace

TEST(ContractDetails, ExampleTexts) {
    struct Row {
        cContractDetails c;
        const char* toString;
        const char* brannock;
        const char* bmPro;
        const char* bmResult;
    };
    cContractDetails passed;
    passed.SetPassedOut();
    // The double is written X, D or x and the redouble XX, R or xx depending on the format.
    // BmProFormat leaves out seat and result; bmProResult gives the result separately.
    const Row rows[] = {
        {contract(4, "S", "N", 9, "X"), "4SX N -1", "4SDN -1", "4 S x", "-1"},
        {contract(3, "N", "S", 9), "3NT S =", "3NTS =", "3 NT", "="},
        {contract(1, "C", "N", 9), "1C N +2", "1CN +2", "1 C", "+2"},
        {contract(2, "H", "E", 8, "XX"), "2HXX E =", "2HRE =", "2 H xx", "="},
        {passed, "Passed", "P", "P", "-7"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.c.ToString(true), r.toString);
        EXPECT_EQ(r.c.BrannockFormat(), r.brannock);
        EXPECT_EQ(r.c.BmProFormat(), r.bmPro);
        EXPECT_EQ(r.c.bmProResult(), r.bmResult);
    }
}

TEST(ContractDetails, Scores) {
    struct Row {
        cContractDetails c;
        int score;
    };
    // Rows pair vulnerability with the side that plays. 4S on board 2 gives 120 + 500 = 620 with
    // North-South vulnerable, and on board 16 East makes the same score as a negative one. 1NT
    // doubled four down costs 800 not vulnerable and 1100 vulnerable. The last row is the extreme:
    // 13 down, redoubled and vulnerable, 2 × (200 + 12 × 300) = 7600 for North-South.
    const Row rows[] = {
        {contract(4, "S", "N", 10, "", 2), 620},
        {contract(4, "S", "E", 10, "", 16), -620},
        {contract(3, "N", "S", 9, "", 1), 400},
        {contract(6, "N", "N", 12, "", 4), 1440},
        {contract(7, "C", "W", 13, "", 1), -1440},
        {contract(1, "N", "N", 3, "X", 1), -800},
        {contract(1, "N", "N", 3, "XX", 1), -1600},
        {contract(1, "N", "N", 3, "X", 2), -1100},
        {contract(4, "S", "N", 10, "X", 2), 790},
        {contract(4, "S", "N", 11, "X", 2), 990},
        {contract(4, "S", "N", 10, "XX", 1), 880},
        {contract(2, "H", "E", 7, "", 3), 100},
        {contract(1, "C", "N", 7, "", 1), 70},
        {contract(2, "D", "S", 6, "X", 1), -300},
        {contract(7, "N", "E", 0, "XX", 7), 7600},
    };
    for (const Row& r : rows) EXPECT_EQ(r.c.ScoreForNS(), r.score) << r.c.ToString(true) << " board " << r.c.BoardNumber;
    cContractDetails passed;
    passed.SetPassedOut();
    EXPECT_EQ(passed.ScoreForNS(), 0);
    EXPECT_EQ(passed.BrannockFormat(), "P");
    // A level alone is no contract, and it scores 0 just as a passed board does.
    cContractDetails incomplete;
    incomplete.SetLevel(4);
    EXPECT_EQ(incomplete.ScoreForNS(), 0);
}

// The pattern repeats after 16 boards: 20 has the code of board 4.
TEST(ContractDetails, VulnerabilityCycle) {
    EXPECT_EQ(std::string(1, cContractDetails::Vulnerability(1)), "O");
    EXPECT_EQ(std::string(1, cContractDetails::Vulnerability(2)), "N");
    EXPECT_EQ(std::string(1, cContractDetails::Vulnerability(16)), "E");
    EXPECT_EQ(std::string(1, cContractDetails::Vulnerability(20)), "B");
    EXPECT_EQ(std::string(1, cContractDetails::Vulnerability(13)), "B");
}

TEST(ContractDetails, SettersAndEvents) {
    cContractDetails c;
    int events = 0;
    c.Changed = [&] { ++events; };
    // Naming the same side again switches between its two seats, N, S, N, and each switch counts
    // as a change.
    c.SetDeclarerIsNS(true);
    EXPECT_EQ(c.DeclarerSeat(), "N");
    c.SetDeclarerIsNS(true);
    EXPECT_EQ(c.DeclarerSeat(), "S");
    c.SetDeclarerIsNS(true);
    EXPECT_EQ(c.DeclarerSeat(), "N");
    EXPECT_EQ(events, 3);
    // Levels run from 1 to 7, so both 8 and 0 are ignored.
    c.SetLevel(8);
    c.SetLevel(0);
    c.SetDenomination("Z");
    c.ForceDeclarer("x");
    EXPECT_EQ(events, 3) << "ignored values raise no event";
    // A change to the contract withdraws the reported mark, because what was reported no longer
    // matches.
    c.Reported = true;
    c.SetLevel(3);
    EXPECT_FALSE(c.Reported);
    // The argument counts tricks relative to the contract, not in total. At level 3 the target is
    // 9, so +4 gives 13 and +5 would give 14; at level 4 even +4 is too many. With no level there
    // is no target, and 0 is refused as well.
    EXPECT_FALSE(c.IsLegalTrickCount(5));
    EXPECT_TRUE(c.IsLegalTrickCount(4));
    c.SetLevel(4);
    EXPECT_FALSE(c.IsLegalTrickCount(4));
    cContractDetails none;
    EXPECT_FALSE(none.IsLegalTrickCount(0));
}

// Removal follows the written order from the end: seat, doubling, denomination, level. Lower-case
// input is stored as capitals, and the space before the seat stays when the seat is gone. A
// special result such as not played is removed in one step.
TEST(ContractDetails, DelRemovesLastElement) {
    cContractDetails c;
    c.SetLevel(4);
    c.SetDenomination("h");
    c.SetDoubled(false);
    c.ForceDeclarer("e");
    EXPECT_EQ(c.ToString(false), "4HX E");
    c.Del();
    EXPECT_EQ(c.ToString(false), "4HX ");
    c.Del();
    EXPECT_EQ(c.ToString(false), "4H ");
    c.Del();
    EXPECT_EQ(c.ToString(false), "4 ");
    c.Del();
    EXPECT_TRUE(c.IsEmpty());
    c.SetNotPlayed();
    c.Del();
    EXPECT_FALSE(c.NotPlayed());
}

TEST(ContractDetails, SemiCloneKeepsRoundAndPairs) {
    cContractDetails c = contract(3, "N", "S", 9);
    c.Round = 4;
    c.NSPairNo = 7;
    c.EWPairNo = 8;
    auto copy = c.SemiClone();
    EXPECT_EQ(copy->Round, 4);
    EXPECT_EQ(copy->NSPairNo, 7);
    EXPECT_EQ(copy->EWPairNo, 8);
    EXPECT_TRUE(copy->IsEmpty());
    EXPECT_EQ(copy->TricksMade(), -1);
}

TEST(ContractDetails, ParsesResultData) {
    struct Row {
        const char* text;
        const char* toString; // "" for a cleared object
        int tricks;
    };
    // "*" and "**" stand for X and XX, spaces and case do not matter, and a missing result means
    // made exactly. 7NT redoubled by West at -13 is 0 tricks and still valid, while 4S at +4 or
    // -11 would be 14 or -1 tricks and clears the object.
    const Row rows[] = {
        {"4S*N+1", "4SX N +1", 11},
        {"3NTS=", "3NT S =", 9},
        {"3 NT S =", "3NT S =", 9},
        {"P", "Passed", -1},
        {"n", "Not Played", -1},
        {"A", "Awarded", -1},
        {"7NTXXW-13", "7NTXX W -13", 0},
        {"2h**e", "2HXX E =", 8},
        {"4SN", "4S N =", 10},
        {"8S N=", "", -1},
        {"3SQ=", "", -1},
        {"0C N=", "", -1},
        {"", "", -1},
        {"4", "", -1},
        {"4S", "", -1},
        {"4SN+4", "", -1},
        {"4SN-11", "", -1},
        {"4SN+x", "", -1},
        {"4SN+99999", "", -1},
        {"4SN+", "", -1},
    };
    for (const Row& r : rows) {
        cContractDetails c = parsed(r.text);
        if (std::string(r.toString).empty()) {
            EXPECT_TRUE(c.IsEmpty() && !c.Complete()) << r.text;
            // A rejected text also drops the lead card, so no part of a bad record is left behind.
            EXPECT_EQ(c.LeadCard, "") << r.text;
        } else {
            EXPECT_EQ(c.ToString(true), r.toString) << r.text;
            EXPECT_EQ(c.TricksMade(), r.tricks) << r.text;
            EXPECT_EQ(c.LeadCard, "SA");
            EXPECT_EQ(c.BoardNumber, 7);
            EXPECT_EQ(c.NSPairNo, 3);
        }
    }
    // With ignoreResult the contract is read in full, but the tricks stay at -1 and the text ends
    // at the seat.
    cContractDetails ignoring = parsed("4S*N+1", true);
    EXPECT_EQ(ignoring.ToString(true), "4SX N");
    EXPECT_EQ(ignoring.TricksMade(), -1);
}

// Each result counts from the contract's 10 tricks, not from the previous result: +1 after -2
// gives 11, not 9.
TEST(ContractDetails, ResultTextSetsTricks) {
    cContractDetails c = contract(4, "S", "N", 10);
    c.SetResult("-2");
    EXPECT_EQ(c.TricksMade(), 8);
    c.SetResult("+1");
    EXPECT_EQ(c.TricksMade(), 11);
    c.SetResult("+");
    EXPECT_EQ(c.TricksMade(), 11) << "a lone sign is no number";
    c.SetResult("=");
    EXPECT_EQ(c.TricksMade(), 10);
}
