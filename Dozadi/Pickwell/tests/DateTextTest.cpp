// The type-ahead parser's tools, without a window.
#include "Pickwell/DateSelector.h"
#include "Pickwell/Library.h"

#include <gtest/gtest.h>

using namespace pickwell;
using namespace pickwell::datetext;

// Checks the text functions behind the typed date by direct calls, with no control and no
// application object. A month prefix gives the month once a single one fits, 0 while several do
// ("ju") and -1 when none does ("janu" is longer than the three letters compared).
TEST(DateText, MonthFromAbbreviation) {
    const struct {
        const char* prefix;
        int month;
    } cases[] = {
        {"", 0},   {"j", 0},  {"J", 0},    {"ja", 1},  {"JAN", 1}, {"ju", 0},  {"jun", 6},
        {"jul", 7}, {"d", 12}, {"s", 9},   {"m", 0},   {"ma", 0},  {"may", 5}, {"x", -1},
        {"jx", -1}, {"janu", -1}, {"a", 0}, {"ap", 4}, {"é", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(MonthFromAbbreviation(c.prefix), c.month) << c.prefix;
}

// Blanks inside the number are skipped, and halves go to the even neighbour, so 2.5 gives 2 and
// 3.5 gives 4. Too large a number ends at 32767, the top of 16 bits.
TEST(DateText, ReadsALeadingNumberAndCountsAHugeOneAsTooLarge) {
    EXPECT_EQ(readNumber("12 Jan"), 12);
    EXPECT_EQ(readNumber("1 2"), 12);
    EXPECT_EQ(readNumber("abc"), 0);
    EXPECT_EQ(readNumber("2.5"), 2);
    EXPECT_EQ(readNumber("3.5"), 4);
    EXPECT_EQ(readNumber("123456789012345678901234567890"), 32767);
    EXPECT_EQ(readNumber("1e400"), 32767);
}

TEST(DateText, SeparatorsAndDigits) {
    EXPECT_TRUE(IsSeparator(" x"));
    EXPECT_TRUE(IsSeparator("/"));
    EXPECT_TRUE(IsSeparator("\\"));
    EXPECT_FALSE(IsSeparator("-"));
    EXPECT_FALSE(IsSeparator(""));
    EXPECT_TRUE(FirstCharIsDigit("0a"));
    EXPECT_TRUE(FirstCharIsDigit("9"));
    EXPECT_FALSE(FirstCharIsDigit(""));
    EXPECT_FALSE(FirstCharIsDigit("a1"));
    EXPECT_EQ(monthLetters(12), "Dec");
    EXPECT_EQ(monthLetters(13), "");
}
