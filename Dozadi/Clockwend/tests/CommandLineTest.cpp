/*
 * Feeds command lines to ParseCommandLine and compares the rounds, boards, skip list and arrow
 * list with a table of expected results. Absent switches and numbers without meaning come back
 * alike, as empty optionals or empty lists. The other tests cover taking a number off the front of
 * a string and looking up a round in a list.
 */
#include "Clockwend/core/CommandLine.h"

#include <gtest/gtest.h>

using namespace clockwend;

namespace {

struct LineCase {
    const char* text;
    std::optional<int> rounds;
    std::optional<int> boards;
    std::vector<int> skip;
    std::vector<int> arrow;
};

class CommandLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCases, ReadsSwitches) {
    const LineCase& c = GetParam();
    const CommandLine line = ParseCommandLine(c.text);
    EXPECT_EQ(line.rounds, c.rounds) << c.text;
    EXPECT_EQ(line.boards, c.boards) << c.text;
    EXPECT_EQ(line.skip, c.skip) << c.text;
    EXPECT_EQ(line.arrow, c.arrow) << c.text;
}

// In "/s3&&4" the gap between the two signs ends the list, so 4 is dropped and skip holds 3 alone.
INSTANTIATE_TEST_SUITE_P(
    Examples, CommandLineCases,
    ::testing::Values(
        LineCase{"/r12 /b3 /s4&8 /a5", 12, 3, {4, 8}, {5}},
        LineCase{"/R12 /B3 /S4 & 8 /A5", 12, 3, {4, 8}, {5}},
        LineCase{"club night /r12 trailing words", 12, std::nullopt, {}, {}},
        LineCase{"  / r 7 /b 2", 7, 2, {}, {}},
        LineCase{"", std::nullopt, std::nullopt, {}, {}},
        LineCase{"no switches at all", std::nullopt, std::nullopt, {}, {}},
        // numbers that mean nothing: 1 or less rounds, 0 boards, 0 in a list
        LineCase{"/r1 /b0 /s0 /a0", std::nullopt, std::nullopt, {}, {}},
        LineCase{"/x5 /r4 /", 4, std::nullopt, {}, {}},
        LineCase{"/s3&&4 /a2&", std::nullopt, std::nullopt, {3}, {2}},
        // past the 16-bit range: counts as too large, and the window brings it to 25
        LineCase{"/r99999999999 /b40000", 32767, 32767, {}, {}}));

TEST(CommandLine, LeadingNumberKeepsTheRest) {
    // The argument itself is changed: the number and the outer spaces go, leaving "&7" to read on
    // from.
    std::string text = "  42&7 ";
    EXPECT_EQ(ParseLeadingNumber(text), 42);
    EXPECT_EQ(text, "&7");
    std::string none = "abc";
    // A result of 0 with the text untouched means that no number was found.
    EXPECT_EQ(ParseLeadingNumber(none), 0);
    EXPECT_EQ(none, "abc");
}

TEST(CommandLine, RoundInList) {
    EXPECT_TRUE(IsRoundInList({4, 8}, 8));
    EXPECT_FALSE(IsRoundInList({4, 8}, 5));
    EXPECT_FALSE(IsRoundInList({}, 1));
}

} // namespace
