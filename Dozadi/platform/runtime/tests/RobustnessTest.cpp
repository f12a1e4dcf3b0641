// Text from users and files reaches these helpers unchecked: whatever it is,
// they answer or raise a runtime error, and never crash.
#include "platform/runtime/Runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace dz::rt;

namespace {

// Draws a length from 0 to maxLen, both included, then that many bytes. The alphabet must not be
// empty, because size() - 1 would wrap round to the largest size. Bytes are picked singly, so a
// multi-byte character in the alphabet can come out in halves.
std::string randomText(std::mt19937& rng, std::string_view alphabet, std::size_t maxLen) {
    std::uniform_int_distribution<std::size_t> len(0, maxLen), pick(0, alphabet.size() - 1);
    std::string s;
    for (std::size_t n = len(rng); n > 0; --n) s += alphabet[pick(rng)];
    return s;
}

// Passes when f returns or raises a runtime error with a number other than 0. Any other exception
// is not caught here and fails the test.
template <typename F>
void tolerant(F&& f) {
    try {
        f();
    } catch (const dz::com::Error& e) {
        EXPECT_NE(e.number(), 0);
    }
}

} // namespace

TEST(RobustnessTest, RandomTextThroughEveryReader) {
    // The fixed seed repeats the same sequence on every run, so a failing round can be found
    // again. Adding or moving a draw changes all the texts after it.
    std::mt19937 rng(20261217);
    const std::string dateChars = "0123456789/-.:, apmAPMJanFebMarchDecthst\t";
    const std::string numChars = "0123456789+-.eEdD&HhOo, \t$\xC2\xA3";
    const std::string patternChars = "0#.,%E+-;\\\"dmyhnsAMP/:[]!*?ab";
    // All 256 byte values, the zero byte included, which is why the string is built by size and
    // not from a literal.
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    for (int round = 0; round < 3000; ++round) {
        const std::string d = randomText(rng, dateChars, 24);
        tolerant([&] { (void)parseDate(d); });
        const std::string n = randomText(rng, numChars, 20);
        tolerant([&] { (void)Val(n); });
        tolerant([&] { (void)tryParseNumber(n); });
        const std::string p = randomText(rng, patternChars, 16);
        const double v = std::uniform_real_distribution<double>(-1e7, 1e7)(rng);
        tolerant([&] { (void)Format(v, p); });
        // Dividing by 100 keeps the day number between 0 and 100000, well inside the calendar, so
        // the random pattern is what gets tested.
        tolerant([&] { (void)FormatDate(std::fabs(v) / 100, p); });
        tolerant([&] { (void)Like(d, p); });
        const std::string raw = randomText(rng, bytes, 12);
        bool lossless = true;
        const std::string back = toWin1252(raw, &lossless);
        // Read as Windows-1252, any bytes are valid text and must come back unchanged. The call
        // above instead reads the same bytes as UTF-8, where they are mostly malformed.
        EXPECT_EQ(toWin1252(fromWin1252(raw)), raw);
        tolerant([&] { (void)UCase(raw); (void)textCompare(raw, back); (void)Mid(raw, 2, 3); });
    }
}

TEST(RobustnessTest, ExtremeNumbers) {
    for (double v : {0.0, -0.0, 1e308, -1e308, 5e-324, 1e15, 123456789012345678.0, double(NAN), double(INFINITY)}) {
        tolerant([&] { (void)Format(v, "#,##0.00"); });
        tolerant([&] { (void)Format(v, "0.00E+00"); });
        tolerant([&] { (void)CStr(v); });
        tolerant([&] { (void)Round(v, 2); });
        tolerant([&] { (void)FormatDate(v, "d mmm yyyy"); });
        tolerant([&] { (void)DateAdd("m", 1, v); });
    }
    // What the extremes give, not only that they give something.
    EXPECT_EQ(CStr(1e308), "1E+308");
    // The smallest positive double, written with 15 significant digits.
    EXPECT_EQ(CStr(5e-324), "4.94065645841247E-324");
    EXPECT_EQ(CStr(double(NAN)), "NaN");
    EXPECT_EQ(Format(-1e308, "0.00E+00"), "-1.00E+308");
    EXPECT_EQ(Format(5e-324, "#,##0.00"), "0.00");
    // Multiplying 1e308 by 100 to round it would overflow to infinity, so the value has to come
    // back as it is.
    EXPECT_DOUBLE_EQ(Round(1e308, 2), 1e308);
    for (double v : {1e308, -1e308, double(NAN), double(INFINITY)}) {
        // Starting from 0 makes a call that raises nothing fail the check for error 6.
        int number = 0;
        try {
            (void)DateAdd("m", 1, v);
        } catch (const dz::com::Error& e) {
            number = e.number();
        }
        EXPECT_EQ(number, 6) << v;
    }
    EXPECT_EQ(Format(1e20, "0"), "100000000000000000000");
    // Only 15 significant digits are kept: 123456789012345678 rounds to 123456789012346, and zeros
    // fill the last three places.
    EXPECT_EQ(Format(123456789012345678.0, "#,##0"), "123,456,789,012,346,000");
}

// Parts and host times far outside the calendar: a value or the overflow
// error, never a wrapped number.
TEST(RobustnessTest, PartsAndHostTimesOutsideTheRange) {
    // Minutes and seconds roll over in 64 bits.
    EXPECT_NEAR(dateFromParts(DateParts{2000, 1, 1, 0, 2147483647, 0}), 36526 + 2147483647 / 1440.0, 1e-6);
    // 36526 is 1 January 2000. The seconds add about 24855.13 days, and the tolerance of 1e-6 day
    // is under a tenth of a second, so one lost second would show.
    EXPECT_NEAR(dateFromParts(DateParts{2000, 1, 1, 0, 0, 2147483647}), 36526 + 2147483647 / 86400.0, 1e-6);
    EXPECT_NEAR(fromUnixSeconds(0), 25569, 1e-9);
    // The sum is 25569 - 25570 = day -1, plus six hours. Before day 0 the time is added to the
    // size of the number, giving -1.25 and not -0.75.
    EXPECT_NEAR(fromUnixSeconds(-86400 * 25570.0 + 6 * 3600), -1.25, 1e-9); // 29 December 1899, 06:00
    for (double bad : {double(NAN), double(INFINITY), -double(INFINITY), 1e30, -1e30}) {
        int number = 0;
        try {
            (void)fromUnixSeconds(bad);
        } catch (const dz::com::Error& e) {
            number = e.number();
        }
        EXPECT_EQ(number, 6) << bad;
        // Cleared again, or the 6 from the first call would let the second pass without raising.
        number = 0;
        try {
            (void)fromUnixSecondsLocal(bad);
        } catch (const dz::com::Error& e) {
            number = e.number();
        }
        EXPECT_EQ(number, 6) << bad;
    }
}
