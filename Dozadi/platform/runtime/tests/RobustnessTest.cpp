// Text from users and files reaches these helpers unchecked: whatever it is,
// they answer or raise a runtime error, and never crash.
#include "platform/runtime/Runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace dz::rt;

namespace {

std::string randomText(std::mt19937& rng, std::string_view alphabet, std::size_t maxLen) {
    std::uniform_int_distribution<std::size_t> len(0, maxLen), pick(0, alphabet.size() - 1);
    std::string s;
    for (std::size_t n = len(rng); n > 0; --n) s += alphabet[pick(rng)];
    return s;
}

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
    std::mt19937 rng(20261217);
    const std::string dateChars = "0123456789/-.:, apmAPMJanFebMarchDecthst\t";
    const std::string numChars = "0123456789+-.eEdD&HhOo, \t$\xC2\xA3";
    const std::string patternChars = "0#.,%E+-;\\\"dmyhnsAMP/:[]!*?ab";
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
        tolerant([&] { (void)FormatDate(std::fabs(v) / 100, p); });
        tolerant([&] { (void)Like(d, p); });
        const std::string raw = randomText(rng, bytes, 12);
        bool lossless = true;
        const std::string back = toWin1252(raw, &lossless);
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
    EXPECT_EQ(Format(1e20, "0"), "100000000000000000000");
    EXPECT_EQ(Format(123456789012345678.0, "#,##0"), "123,456,789,012,346,000");
}
