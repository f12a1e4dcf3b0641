/*
 * Runs the filter for numeric text boxes against a fake box. A call drops characters that do not
 * fit the flags or the maximum, writes the tidied text back, restores the caret and returns the
 * number. Setting the text resets the fake's caret and raises its change event, so the filter must
 * place the caret after the write and use the caller's busy flag to keep the nested call from
 * writing.
 */
#include <gtest/gtest.h>

#include "shared/BridgeShares.h"
#include "shared/tests/FakeControls.h"

using namespace BridgeShares;

namespace {

// One typed text with the filter's settings and the text, value and caret expected afterwards.
struct Typed {
    const char* typed;
    int caret;            // caret after typing
    std::int16_t flags;
    double max;
    std::int16_t sections;
    std::int16_t defaultSection;
    const char* box;      // the box's text afterwards
    double value;
    int caretAfter;
};

} // namespace

// A character that would pass the maximum is dropped: "9999" with 500 stops at 99, since 999 is
// too large. A maximum of 0 sets no limit. A section adds 1000 for each one before it, so B5 is
// 1005, and the EW direction makes the value negative.
TEST(NumericBoxValue, Table) {
    const Typed cases[] = {
        // handicaps and percentages: flags 14, maximum 99
        {"12.5", 4, 14, 99, 0, 0, "12.5%", 12.5, 4},
        {"123", 3, 14, 99, 0, 0, "12%", 12, 2},
        {"50%x", 4, 14, 99, 0, 0, "50%", 50, 3},
        {"99.5", 4, 14, 99, 0, 0, "99.%", 99, 3},
        {"", 0, 14, 99, 0, 0, "", 0, 0},
        // amounts: flags 4
        {"1.2.3", 5, 4, 0, 0, 0, "1.23", 1.23, 4},
        {"-5", 2, 4, 0, 0, 0, "5", 5, 1},
        {"+5", 2, 4, 0, 0, 0, "+5", 5, 2},
        {"5+", 2, 4, 0, 0, 0, "5", 5, 1},
        // whole numbers: flags 0
        {"1a2", 3, 0, 0, 0, 0, "12", 12, 2},
        {"12 3", 4, 0, 0, 0, 0, "123", 123, 3},
        {"1.5", 3, 0, 0, 0, 0, "15", 15, 2},
        {"9999", 4, 0, 500, 0, 0, "99", 99, 2},
        {"12€", 3, 0, 0, 0, 0, "12", 12, 2},
        // a sign
        {"-5", 2, 1, 0, 0, 0, "-5", -5, 2},
        {"5-", 2, 1, 0, 0, 0, "5", 5, 1},
        // pair directions
        {"12n", 3, 16, 0, 0, 0, "12NS", 12, 4},
        {"12e", 3, 16, 0, 0, 0, "12EW", -12, 4},
        {"1n2", 1, 16, 0, 0, 0, "1NS2", 12, 1},
        {"n12", 3, 16, 0, 0, 0, "12", 12, 2},
        // sections
        {"5", 1, 0, 0, 3, 2, "B5", 1005, 2},
        {"c7", 2, 0, 0, 3, 0, "C7", 2007, 2},
        {"d7", 2, 0, 0, 3, 0, "7", 7, 1},
        {"7", 1, 0, 0, 3, 0, "A7", 7, 2},
        {"x7", 2, 0, 0, 3, 2, "B7", 1007, 2},
    };
    for (const Typed& c : cases) {
        FakeTextBox box;
        box.type(c.typed, c.caret);
        bool busy = false;
        double v = NumericBoxValue(box, busy, c.flags, c.max, c.sections, c.defaultSection);
        EXPECT_EQ(box.text, c.box) << c.typed << " flags " << c.flags;
        EXPECT_NEAR(v, c.value, 1e-9) << c.typed << " flags " << c.flags;
        EXPECT_EQ(box.selStart, c.caretAfter) << c.typed << " flags " << c.flags;
        // The guard must be released, or the next change event would be ignored for writing.
        EXPECT_FALSE(busy);
    }
}

TEST(NumericBoxValue, CaretInTheMiddleMovesBackForDroppedCharacters) {
    FakeTextBox box;
    box.type("1x23", 2);  // the x typed after the 1
    bool busy = false;
    EXPECT_EQ(NumericBoxValue(box, busy, 0), 123);
    EXPECT_EQ(box.text, "123");
    // The dropped x stood before the caret, so 2 becomes 1.
    EXPECT_EQ(box.selStart, 1);
}

TEST(NumericBoxValue, NestedChangeEventWritesNothing) {
    FakeTextBox box;
    bool busy = false;
    int nested = 0;
    double nestedValue = -1;
    // The handler shares the busy flag with the outer call, which is how it learns that a write is
    // under way.
    box.onChange = [&] {
        ++nested;
        nestedValue = NumericBoxValue(box, busy, 14, 99);
    };
    box.type("7a", 2);
    double v = NumericBoxValue(box, busy, 14, 99);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(box.text, "7%");
    EXPECT_EQ(nested, 1);          // the write raised the change event once
    EXPECT_EQ(nestedValue, 7);     // and the nested call only computed
    EXPECT_EQ(box.changeEvents, 1);
}

TEST(NumericBoxValue, BusyGuardBlocksTheWrite) {
    FakeTextBox box;
    box.type("1a", 2);
    bool busy = true;
    EXPECT_EQ(NumericBoxValue(box, busy, 0), 1);
    EXPECT_EQ(box.text, "1a");
    // A call that finds the flag set leaves it set, because the outer caller still owns it.
    EXPECT_TRUE(busy);
}

TEST(NumericBoxValue, SectionIndexOnlyWithItsFlag) {
    FakeTextBox box;
    box.type("c12", 3);
    bool busy = false;
    std::int16_t index = 9;
    double v = NumericBoxValue(box, busy, nfSectionLetter, 0, 0, 0, &index);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(box.text, "C12");
    // Section 3 gives (3 - 1) * 1000, plus 12.
    EXPECT_EQ(v, 2012);

    FakeTextBox other;
    other.type("12", 2);
    index = 9;
    NumericBoxValue(other, busy, 0, 0, 0, 0, &index);
    EXPECT_EQ(index, 9);
}

TEST(ParseNumericText, CaretShifts) {
    int s = 3, e = 5;
    // Only a caret beyond the given position moves here: 3 stays and 5 becomes 4.
    ShiftCaretLeft(s, e, 4);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(e, 4);
    // A caret exactly at the position moves too, so both ends go up by one.
    ShiftCaretRight(s, e, 3);
    EXPECT_EQ(s, 4);
    EXPECT_EQ(e, 5);
}

TEST(NumericBoxValue, SeveralCharactersDroppedBeforeTheCaret) {
    // "1ab" pasted before the "2": the caret stays right after the "1"
    FakeTextBox box;
    box.type("1ab2", 3);
    bool busy = false;
    EXPECT_EQ(NumericBoxValue(box, busy, 0), 12);
    EXPECT_EQ(box.text, "12");
    EXPECT_EQ(box.selStart, 1);

    FakeTextBox mixed;
    mixed.type("x1y2z|3", 6);  // the caret after the "|"
    EXPECT_EQ(NumericBoxValue(mixed, busy, 0), 123);
    EXPECT_EQ(mixed.text, "123");
    // Four of the six characters before the caret are dropped, which leaves it after the 2.
    EXPECT_EQ(mixed.selStart, 2);
}
