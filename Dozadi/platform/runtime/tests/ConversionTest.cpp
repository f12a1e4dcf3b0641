/*
 * Pins down how texts become numbers and numbers become texts, how halves are rounded, and where
 * the narrow integer operations overflow. Most tests run a table of inputs through the
 * conversions; failures are checked by passing a lambda to errorOf and comparing the error number.
 * Those numbers are part of the contract: 5 for a bad argument, 6 for overflow, 11 for division by
 * zero and 13 for text that is no number.
 */
#include "platform/testing/ErrorOf.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/RuntimeError.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dz::rt;

namespace {

using dz::testing::errorOf;

} // namespace

// Val reads as far as the text makes sense and ignores the rest, so "1e" gives 1 and "abc" gives
// 0. Blanks between digits are skipped. Four hex digits are read as a signed 16-bit value, hence
// &HFFFF is -1 while &H10000 is 65536.
TEST(ValTest, Table) {
    struct Case { const char* text; double expected; } cases[] = {
        {"", 0},
        {"12abc", 12},
        {"  42", 42},
        {" 1 2 3", 123},
        {"-3.5", -3.5},
        {"+7", 7},
        {".5", 0.5},
        {"1.2.3", 1.2},
        {"1e3", 1000},
        {"1.5E-2x", 0.015},
        {"2d2", 200},
        {"1e", 1},
        {"&HFF", 255},
        {"&hff", 255},
        {"&HFFFF", -1},
        {"&H10000", 65536},
        {"&O17", 15},
        {"&HZZ", 0},
        {"abc", 0},
        {"-", 0},
        {"\t7\n", 7},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.expected) << "'" << c.text << "'";
    // Too large a magnitude is an error, too small a one quietly becomes 0.
    EXPECT_EQ(errorOf([] { Val("1e999"); }), 6);
    EXPECT_DOUBLE_EQ(Val("1e-999"), 0);
}

// Fifteen significant digits are kept, which turns 0.1 + 0.2 into 0.3. A fifteen-digit whole
// number still prints plainly; 1e15 needs sixteen and switches to an exponent.
TEST(StrTest, PrintsAsTheRuntime) {
    struct Case { double v; const char* cstr; } cases[] = {
        {0, "0"}, {12, "12"}, {-12, "-12"}, {0.5, "0.5"}, {1.0 / 3, "0.333333333333333"},
        {0.1 + 0.2, "0.3"}, {1e15, "1E+15"}, {123456789012345.0, "123456789012345"},
        {1.5e-7, "1.5E-07"}, {-0.0, "0"}, {2.5, "2.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(CStr(c.v), c.cstr) << c.v;
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(-5), "-5");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(CStr(std::int64_t{-42}), "-42");
}

// Stricter than Val: the whole text must be a number, so "12abc" is refused. Both functions must
// agree on every row, CDbl raising 13 exactly where IsNumeric says no.
TEST(NumericTextTest, IsNumericAndCDbl) {
    struct Case { const char* text; bool ok; double v; } cases[] = {
        {"12", true, 12}, {" 12.5 ", true, 12.5}, {"-3", true, -3}, {"1,234.5", true, 1234.5},
        {"1e3", true, 1000}, {"&HFF", true, 255}, {"\xC2\xA3" "5.00", true, 5}, {"5-", true, -5},
        {"", false, 0}, {"abc", false, 0}, {"12abc", false, 0}, {"1e", false, 0}, {".", false, 0},
        {",5", false, 0}, {"&H", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNumeric(c.text), c.ok) << c.text;
        if (c.ok) EXPECT_DOUBLE_EQ(CDbl(c.text), c.v) << c.text;
        else EXPECT_EQ(errorOf([&] { CDbl(c.text); }), 13) << c.text;
    }
}

TEST(RoundingTest, HalfToEven) {
    struct Case { double v; double r; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(roundHalfEven(c.v), c.r) << c.v;
        EXPECT_DOUBLE_EQ(Round(c.v), c.r) << c.v;
        EXPECT_EQ(CInt(c.v), static_cast<std::int16_t>(c.r)) << c.v;
        EXPECT_EQ(CLng(c.v), static_cast<std::int32_t>(c.r)) << c.v;
    }
    // Ties go to the even digit in decimal too: 2.345 ends in 4, while 2.355 moves up to 6.
    EXPECT_DOUBLE_EQ(Round(2.345, 2), 2.34);
    EXPECT_DOUBLE_EQ(Round(2.355, 2), 2.36);
    EXPECT_DOUBLE_EQ(Round(1.2345678, 3), 1.235);
    EXPECT_DOUBLE_EQ(Round(-1.005, 2), -1.0);
    EXPECT_EQ(errorOf([] { Round(1.5, -1); }), 5);
    EXPECT_DOUBLE_EQ(Int(-1.5), -2);
    EXPECT_DOUBLE_EQ(Fix(-1.5), -1);
}

TEST(RoundingTest, RangeChecks) {
    // The range is checked after rounding: 32767.4 rounds to 32767 and fits, 32767.5 rounds to
    // 32768 and does not.
    EXPECT_EQ(CInt(32767.4), 32767);
    EXPECT_EQ(CInt(-32768.5), -32768); // half to even stays in range
    EXPECT_EQ(errorOf([] { CInt(32767.5); }), 6);
    EXPECT_EQ(errorOf([] { CInt(-32769.0); }), 6);
    // NaN compares false with both bounds, so a check that only asks whether the value lies
    // outside them would let it through.
    EXPECT_EQ(errorOf([] { CInt(NAN); }), 6);
    EXPECT_EQ(CLng(2147483647.0), 2147483647);
    EXPECT_EQ(errorOf([] { CLng(2147483647.5); }), 6);
    EXPECT_EQ(CByte(255.4), 255);
    EXPECT_EQ(errorOf([] { CByte(-1); }), 6);
    EXPECT_EQ(CInt(std::string_view("  12.5 ")), 12);
    EXPECT_EQ(errorOf([] { CInt(std::string_view("x")); }), 13);
}

TEST(CheckedArithmeticTest, SixteenBit) {
    EXPECT_EQ(add16(32000, 767), 32767);
    EXPECT_EQ(errorOf([] { add16(32000, 768); }), 6);
    EXPECT_EQ(errorOf([] { sub16(-32768, 1); }), 6);
    EXPECT_EQ(mul16(181, 181), 32761);
    // 182 * 181 is 32942, just past 32767, whereas 181 * 181 still fits.
    EXPECT_EQ(errorOf([] { mul16(182, 181); }), 6);
    EXPECT_EQ(errorOf([] { neg16(-32768); }), 6);
    EXPECT_EQ(div16(7, 2), 3);
    EXPECT_EQ(div16(-7, 2), -3);
    EXPECT_EQ(errorOf([] { div16(1, 0); }), 11);
    EXPECT_EQ(errorOf([] { div16(-32768, -1); }), 6);
    // The remainder takes the sign of the dividend: -7 is 3 * -2 with -1 left over, matching a
    // quotient cut towards zero.
    EXPECT_EQ(mod16(-7, 3), -1);
    EXPECT_EQ(errorOf([] { mod16(1, 0); }), 11);
    EXPECT_EQ(errorOf([] { checked16(40000); }), 6);
    EXPECT_EQ(errorOf([] { add32(2147483647, 1); }), 6);
    EXPECT_EQ(mul32(46340, 46340), 2147395600);
    EXPECT_EQ(errorOf([] { mul32(46341, 46341); }), 6);
}

TEST(CheckedArithmeticTest, HexAndOct) {
    EXPECT_EQ(Hex(255), "FF");
    EXPECT_EQ(Hex(0), "0");
    // A negative value within 16 bits prints as four digits; one below that range, as in the next
    // check, takes eight.
    EXPECT_EQ(Hex(-1), "FFFF");
    EXPECT_EQ(Hex(-65536), "FFFF0000");
    EXPECT_EQ(Oct(8), "10");
}
