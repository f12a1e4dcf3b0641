#include "platform/runtime/CaseFold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace dz::rt;

namespace {

struct Fold {
    char32_t from, to;
};

} // namespace

TEST(CaseFoldTest, CharactersOfEveryScriptFoldToTheirSmallForms) {
    const Fold cases[] = {
        {U'A', U'a'},         {U'z', U'z'},         {U'@', U'@'},         {U'[', U'['},
        {U'\u00C9', U'\u00E9'}, // E acute
        {U'\u00D8', U'\u00F8'}, // O stroke
        {U'\u00DE', U'\u00FE'}, // thorn
        {U'\u00D7', U'\u00D7'}, // multiplication sign: no letter
        {U'\u00DF', U'\u00DF'}, // sharp s stays one character
        {U'\u1E9E', U'\u00DF'}, // capital sharp s
        {U'\u00B5', U'\u03BC'}, // micro sign: Greek mu
        {U'\u0178', U'\u00FF'}, // Y diaeresis
        {U'\u0100', U'\u0101'}, // A macron
        {U'\u0101', U'\u0101'},
        {U'\u0141', U'\u0142'}, // L stroke
        {U'\u017D', U'\u017E'}, // Z caron
        {U'\u0130', U'\u0130'}, // dotted I: no simple folding
        {U'\u0131', U'\u0131'}, // dotless i
        {U'\u01C4', U'\u01C6'}, // DZ caron and its title case
        {U'\u01C5', U'\u01C6'},
        {U'\u018F', U'\u0259'}, // schwa
        {U'\u0218', U'\u0219'}, // S comma below
        {U'\u0243', U'\u0180'}, // B stroke
        {U'\u0391', U'\u03B1'}, // Greek alpha
        {U'\u03A3', U'\u03C3'}, // sigma
        {U'\u03C2', U'\u03C3'}, // final sigma
        {U'\u038F', U'\u03CE'}, // Omega with tonos
        {U'\u0410', U'\u0430'}, // Cyrillic A
        {U'\u042F', U'\u044F'}, // ya
        {U'\u0401', U'\u0451'}, // yo
        {U'\u0490', U'\u0491'}, // ghe with upturn
        {U'\u0531', U'\u0561'}, // Armenian ayb
        {U'\u10A0', U'\u2D00'}, // Georgian an
        {U'\u1EA0', U'\u1EA1'}, // A dot below (Vietnamese)
        {U'\u1F88', U'\u1F80'}, // alpha with psili and prosgegrammeni
        {U'\uFF21', U'\uFF41'}, // fullwidth A
        {U'\U00010400', U'\U00010428'}, // Deseret long I
        {U'\u212A', U'\u212A'}, // Kelvin sign: not folded to ASCII k
        {U'\u017F', U'\u017F'}, // long s: not folded to ASCII s
        {U'\u4E2D', U'\u4E2D'}, // a character without case
    };
    for (const auto& c : cases) EXPECT_EQ(foldCase(c.from), c.to) << std::hex << static_cast<unsigned>(c.from);
}

TEST(CaseFoldTest, NamesCompareWithoutRegardToCaseInEveryScript) {
    struct Pair {
        const char* a;
        const char* b;
        int expected; // sign of compareFolded(a, b)
    };
    const Pair cases[] = {
        {"Smith", "sMITH", 0},
        {"\u00C9mile", "\u00E9mile", 0},                // Émile, émile
        {"Zo\u00EB", "ZO\u00CB", 0},                    // Zoë, ZOË
        {"\u00C9clair", "\u00D8vre", -1},               // é sorts before ø
        {"\u0141ukasz", "\u0142UKASZ", 0},              // Łukasz
        {"\u0160imon", "\u0161imon", 0},                // Šimon
        {"\u039D\u03AF\u03BA\u03BF\u03C2", "\u03BD\u038A\u039A\u039F\u03A3", 0}, // Νίκος, νΊΚΟΣ
        {"\u0410\u043D\u043D\u0430", "\u0430\u041D\u041D\u0410", 0},           // Анна, аННА
        {"\u0410\u043D\u043D\u0430", "\u0410\u043D\u044F", -1},                // Анна before Аня
        {"Stra\u00DFe", "STRA\u1E9EE", 0},              // Straße, STRAẞE
        {"Anne", "Anna", 1},
        {"Ann", "Anne", -1},
        {"", "", 0},
        {"", "a", -1},
        {"Zed", "\u00C9clair", -1},                     // ASCII before every letter beyond it
        {"\u212Aate", "Kate", 1},                       // the Kelvin sign is no K
        {"\xC3", "\xC3", 0},                            // a malformed byte equals itself
        {"\xC3", "\xC3\x83", 1},                        // and nothing else (not Ã)
        {"M\xFF", "m\xFF", 0},
    };
    for (const auto& c : cases) {
        const int got = compareFolded(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " / " << c.b;
        const int back = compareFolded(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.expected) << c.b << " / " << c.a;
        EXPECT_EQ(equalFolded(c.a, c.b), c.expected == 0) << c.a << " / " << c.b;
        // The folded texts are equal exactly when the texts compare equal.
        EXPECT_EQ(foldCase(c.a) == foldCase(c.b), c.expected == 0) << c.a << " / " << c.b;
    }
}

TEST(CaseFoldTest, FoldedTextKeepsWhatHasNoCaseByteForByte) {
    EXPECT_EQ(foldCase("\u00C9MILE O'HARA-\u0141\u00D3D\u0179"), "\u00E9mile o'hara-\u0142\u00F3d\u017A");
    EXPECT_EQ(foldCase("50%p \xC3 \xFF"), "50%p \xC3 \xFF");
    EXPECT_EQ(foldCase(""), "");
}

TEST(CaseFoldTest, FirstCharacterIsACharacterNotAByte) {
    EXPECT_EQ(firstFolded("\u00C9clair"), U'\u00E9');
    EXPECT_EQ(firstFolded("\u00D8vre"), U'\u00F8');
    EXPECT_NE(firstFolded("\u00C9clair"), firstFolded("\u00D8vre")); // both begin with the byte C3
    EXPECT_EQ(firstFolded("\u00E9mile"), firstFolded("\u00C9MILE"));
    EXPECT_EQ(firstFolded("Smith"), U's');
    EXPECT_EQ(firstFolded("\u0416\u0443\u043A"), U'\u0436'); // Жук
    EXPECT_EQ(firstFolded(""), char32_t{0});
    EXPECT_EQ(firstFolded("\xC3"), char32_t{0xDCC3});
}

TEST(CaseFoldTest, SortingByTheFoldGroupsEqualNames) {
    std::vector<std::string> names = {"\u00E9clair", "Zed", "\u00D8vre", "\u00C9CLAIR", "adams", "\u00C9clair",
                                      "ADAMS", "\u00F8vre"};
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return compareFolded(a, b) < 0; });
    const std::vector<std::string> expected = {"adams", "ADAMS", "Zed", "\u00E9clair", "\u00C9CLAIR",
                                               "\u00C9clair", "\u00D8vre", "\u00F8vre"};
    EXPECT_EQ(names, expected);
}

TEST(CaseFoldTest, AsciiTexts) {
    EXPECT_TRUE(isAscii("John O'Hara"));
    EXPECT_TRUE(isAscii(""));
    EXPECT_FALSE(isAscii("Zo\u00EB"));
    EXPECT_FALSE(isAscii("\xFF"));
}

TEST(CaseFoldTest, AFoldedCharacterFoldsToItselfAndNothingBeyondAsciiFoldsToAscii) {
    int folded = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const char32_t f = foldCase(c);
        if (f == c) continue;
        ++folded;
        ASSERT_EQ(foldCase(f), f) << std::hex << static_cast<unsigned>(c);
        if (c >= 0x80) ASSERT_GE(f, char32_t{0x80}) << std::hex << static_cast<unsigned>(c);
        else ASSERT_TRUE(c >= 'A' && c <= 'Z') << std::hex << static_cast<unsigned>(c);
    }
    // The 26 ASCII capitals and well over a thousand characters of other scripts.
    EXPECT_GT(folded, 1400);
}
