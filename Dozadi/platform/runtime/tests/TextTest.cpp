/*
 * Checks the text helpers: conversion between UTF-8, Windows-1252, UTF-16 and code points,
 * comparison and pattern matching, the string functions that count in characters, and the texts of
 * runtime errors. Strings are UTF-8 in std::string, with characters outside ASCII written as byte
 * escapes. Much of the input is malformed on purpose, since each group of helpers treats bad bytes
 * in its own way: a question mark, a reversible code, a replacement character or removal. Calls
 * that must raise are followed by FAIL(), so returning normally fails the test.
 */
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Win1252.h"

#include <gtest/gtest.h>

using namespace dz::rt;

TEST(Win1252Test, EveryByteRoundTrips) {
    std::string all;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = fromWin1252(all);
    // Starts false so that the conversion itself has to set it to true.
    bool lossless = false;
    EXPECT_EQ(toWin1252(utf8, &lossless), all);
    EXPECT_TRUE(lossless);
    EXPECT_TRUE(isWin1252(utf8));
}

TEST(Win1252Test, KnownCharacters) {
    EXPECT_EQ(fromWin1252("\x80"), "\xE2\x82\xAC");       // euro
    EXPECT_EQ(fromWin1252("\xA3"), "\xC2\xA3");           // pound
    // Bytes the code page leaves undefined map to the code point of the same value, which is what
    // lets every byte round trip.
    EXPECT_EQ(fromWin1252("\x81"), "\xC2\x81");           // undefined -> U+0081
    EXPECT_EQ(fromWin1252("\x9D"), "\xC2\x9D");
    EXPECT_EQ(fromWin1252("\x92"), "\xE2\x80\x99");       // right quote
    EXPECT_EQ(fromWin1252("\xE9"), "\xC3\xA9");           // e acute
    EXPECT_EQ(toWin1252("\xC5\x93"), "\x9C");             // oe
    // The reverse lookup gives the byte for a code point, or -1 when the code page has none.
    EXPECT_EQ(win1252Byte(0x20AC), 0x80);
    EXPECT_EQ(win1252Byte(0x0100), -1);
    EXPECT_EQ(win1252CodePoint(0x8D), char32_t{0x8D});
}

TEST(Win1252Test, UnmappableAndMalformedBecomeQuestionMarks) {
    struct Case { std::string in; std::string out; } cases[] = {
        {"a\xE4\xB8\xADz", "a?z"},           // a CJK character
        {"\xF0\x9F\x98\x80", "?"},           // an emoji
        {"\xC5\x81" "odz", "?odz"},          // L with stroke: not in the code page
        {"\xC3", "?"},                       // truncated sequence
        {"\xFF\xFE", "??"},                  // bytes that never start UTF-8
        {"\xC0\xAF", "??"},                  // overlong slash
        {"\xED\xA0\x80", "???"},             // a surrogate
        {"\xE2\x82", "??"},                  // truncated euro
    };
    for (const auto& c : cases) {
        bool lossless = true;
        EXPECT_EQ(toWin1252(c.in, &lossless), c.out);
        EXPECT_FALSE(lossless);
        EXPECT_FALSE(isWin1252(c.in));
    }
    // The flag can be left out when the caller does not need to know about losses.
    EXPECT_EQ(toWin1252("plain"), "plain");
}

TEST(Win1252Test, LineEnds) {
    // A lone line feed or a lone carriage return becomes a full pair, and a pair already there is
    // not doubled.
    EXPECT_EQ(toCrLf("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(toCrLf("\r\n\r\n"), "\r\n\r\n");
    EXPECT_EQ(fromCrLf("a\r\nb\rc\n"), "a\nb\nc\n");
}

TEST(TextCompareTest, IgnoresCaseInLatin1) {
    EXPECT_EQ(textCompare("abc", "ABC"), 0);
    EXPECT_EQ(textCompare("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"), 0); // ete / ETE with accents
    EXPECT_EQ(textCompare("\xC5\xA0", "\xC5\xA1"), 0);                     // S caron
    // The two forms lie far apart, U+00FF and U+0178, so a fixed offset between small and capital
    // letters would miss this pair.
    EXPECT_EQ(textCompare("\xC3\xBF", "\xC5\xB8"), 0);                     // y/Y diaeresis
    EXPECT_LT(textCompare("apple", "Banana"), 0);
    EXPECT_GT(textCompare("b", "A"), 0);
    // When one text is the beginning of the other, the shorter sorts first.
    EXPECT_LT(textCompare("ab", "ABC"), 0);
    EXPECT_TRUE(textEqual("Smith", "SMITH"));
    EXPECT_FALSE(textEqual("Smith", "Smyth"));
    EXPECT_EQ(binaryCompare("a", "A"), 1);
}

TEST(TextCompareTest, CaseMapping) {
    // The literal is split because a following "a" would be read as another hex digit of the
    // escape.
    EXPECT_EQ(UCase("o'neill \xC3\xA9" "a"), "O'NEILL \xC3\x89" "A");
    EXPECT_EQ(LCase("M\xC3\x9CLLER"), "m\xC3\xBCller");
    EXPECT_EQ(UCase("stra\xC3\x9F" "e"), "STRA\xC3\x9F" "E"); // sharp s has no capital here
    EXPECT_EQ(UCase("\xFF" "ab"), "\xFF" "AB");              // malformed bytes kept
    EXPECT_EQ(LCase("\xE4\xB8\xAD"), "\xE4\xB8\xAD");
}

TEST(LikeTest, Table) {
    // Case is ignored unless the caller says otherwise, so "f" matches [A-Z]. A question mark
    // takes one character and not one byte: "?t?" matches a five-byte text of three characters.
    // The "mississippi" rows need a star to give back what it took and try a later place. A star
    // inside brackets is a plain star.
    struct Case { const char* text; const char* pattern; bool match; } cases[] = {
        {"Brannock.exe", "Brannock*", true},
        {"brannock", "Brannock*", true},
        {"Bran", "Brannock*", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"a1c", "a#c", true},
        {"abc", "a#c", false},
        {"F", "[A-Z]", true},
        {"f", "[A-Z]", true},
        {"5", "[!A-Z]", true},
        {"x", "[!A-Z]", false},
        {"a*b", "a[*]b", true},
        {"axxb", "a[*]b", false},
        {"", "*", true},
        {"", "?", false},
        {"abcabc", "*abc", true},
        {"mississippi", "*sip*", true},
        {"mississippi", "m*s*s*i", true},
        {"mississippi", "m*x*", false},
        {"\xC3\xA9t\xC3\xA9", "?t?", true},
        {"\xC3\xA9T\xC3\xA9", "\xC3\x89t*", true},
        {"ab", "a[]b", true}, // an empty list stands for no character at all
        {"axb", "a[]b", false},
        {"\xC1\x81", "a", false}, // an over-long "a" is not an "a"
        {"\xC1\x81", "??", true}, // two stray bytes, two characters
    };
    for (const auto& c : cases) EXPECT_EQ(Like(c.text, c.pattern), c.match) << c.text << " Like " << c.pattern;
    // The third argument set to false makes case count.
    EXPECT_FALSE(Like("brannock", "Brannock*", false));
    try {
        // The list is never closed, so the pattern itself is bad and raises error 93 instead of
        // answering false.
        Like("a", "[a");
        FAIL() << "an unclosed list must raise";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 93);
    }
}

TEST(CodePointsTest, RoundTripEveryTextUnchanged) {
    // The last text is built with its length, since a plain literal would end at the zero byte.
    const std::string texts[] = {"", "abc", "Caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x82\xA1", "\xFF\xFE",
                                 "a\xC3", "\xC1\x81", "\xED\xA0\x80", std::string("a\0b", 3)};
    for (const auto& t : texts) EXPECT_EQ(fromCodePoints(toCodePoints(t)), t);
    EXPECT_EQ(toCodePoints("a\xC3\xA9"), (std::u32string{U'a', 0xE9}));
    // A byte that is not valid UTF-8 becomes 0xDC00 plus its value, so 0xC1 gives 0xDCC1. Valid
    // UTF-8 cannot hold these codes, so the way back can tell them from real characters and
    // restore the byte.
    EXPECT_EQ(toCodePoints("\xC1\x81"), (std::u32string{0xDCC1, 0xDC81}));
    // Values that are no character and carry no stray byte, here a high surrogate and one past
    // 0x10FFFF, come out as U+FFFD.
    EXPECT_EQ(fromCodePoints(std::u32string{0xD800, 0x110000, U'x'}), "\xEF\xBF\xBD\xEF\xBF\xBDx");
    EXPECT_EQ(lowerChar(U'\u00C9'), U'\u00E9');
    EXPECT_EQ(upperChar(U'\u0161'), U'\u0160');
    // Case mapping must leave the code of a stray byte alone, or the byte could not be restored.
    EXPECT_EQ(lowerChar(0xDCC1), 0xDCC1u);
}

TEST(CodePointsTest, Utf16BothWays) {
    // The last character is U+1F0A1. Less 0x10000 it is 0xF0A1, whose upper bits 0x3C give 0xD83C
    // and whose lower ten bits 0xA1 give 0xDCA1.
    EXPECT_EQ(toUtf16("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x82\xA1"), (std::u16string{u'A', 0xE9, 0x20AC, 0xD83C, 0xDCA1}));
    EXPECT_EQ(fromUtf16(std::u16string{u'A', 0xE9, 0x20AC, 0xD83C, 0xDCA1}), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x82\xA1");
    // Unlike the code points above, UTF-16 does not keep a stray byte: it becomes U+FFFD, so this
    // direction cannot be undone for malformed text.
    EXPECT_EQ(toUtf16("\xFFx"), (std::u16string{0xFFFD, u'x'}));
    EXPECT_EQ(fromUtf16(std::u16string{0xD800, u'x', 0xDC00}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(StringFunctionsTest, ByCharacter) {
    const std::string s = "Caf\xC3\xA9 au lait";
    // Twelve characters in thirteen bytes, because the accented letter takes two. Positions start
    // at 1.
    EXPECT_EQ(Len(s), 12u);
    EXPECT_EQ(Left(s, 4), "Caf\xC3\xA9");
    EXPECT_EQ(Right(s, 4), "lait");
    EXPECT_EQ(Mid(s, 4, 1), "\xC3\xA9");
    EXPECT_EQ(Mid(s, 6), "au lait");
    // A start past the end gives an empty text, whereas a start of 0 raises error 5, as checked
    // below.
    EXPECT_EQ(Mid(s, 50), "");
    EXPECT_EQ(InStr(s, "au"), 6u);
    // The search begins at character 7, one past the start of the only match, and 0 means not
    // found.
    EXPECT_EQ(InStr(7, s, "au"), 0u);
    EXPECT_EQ(InStr(s, "AU"), 0u);
    EXPECT_EQ(InStr(s, "AU", true), 6u);
    // An empty search text is found at once, at the start position.
    EXPECT_EQ(InStr(3, s, ""), 3u);
    EXPECT_EQ(InStr("", "a"), 0u);
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(LTrim("  a "), "a ");
    EXPECT_EQ(RTrim(" a  "), " a");
    EXPECT_EQ(Replace("a.b.c", ".", "::"), "a::b::c");
    EXPECT_EQ(Replace("aXbxc", "x", "-", true), "a-b-c");
    // Empty search text leaves the input as it is.
    EXPECT_EQ(Replace("abc", "", "-"), "abc");
    try {
        Mid(s, 0);
        FAIL() << "start 0 must raise";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 5);
    }
}

TEST(RuntimeErrorTest, NumbersAndTexts) {
    // The last row is a number with no text of its own, which gets the general wording.
    struct Case { int n; const char* text; } cases[] = {
        {5, "Invalid procedure call or argument"}, {6, "Overflow"}, {7, "Out of memory"},
        {9, "Subscript out of range"}, {11, "Division by zero"}, {13, "Type mismatch"},
        {52, "Bad file name or number"}, {53, "File not found"}, {55, "File already open"},
        {57, "Device I/O error"}, {58, "File already exists"}, {61, "Disk full"},
        {62, "Input past end of file"}, {70, "Permission denied"}, {75, "Path/File access error"},
        {76, "Path not found"}, {91, "Object variable or With block variable not set"},
        {94, "Invalid use of Null"}, {380, "Invalid property value"}, {424, "Object required"},
        {438, "Object doesn't support this property or method"}, {448, "Named argument not found"},
        {449, "Argument not optional"}, {450, "Wrong number of arguments or invalid property assignment"},
        {482, "Printer error"}, {32755, "Cancel was selected."},
        {12345, "Application-defined or object-defined error"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorDescription(c.n), c.text) << c.n;
    try {
        raiseRuntime(9, "Tallyhall");
        FAIL() << "raiseRuntime must throw";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 9);
        // The source is the name given to raiseRuntime, while the description is looked up from
        // the number.
        EXPECT_EQ(e.source(), "Tallyhall");
        EXPECT_EQ(e.description(), "Subscript out of range");
        EXPECT_STREQ(e.what(), "Subscript out of range");
    }
}

TEST(CodePointsTest, KeepCodePointsLeavesOutRefusedAndMalformed) {
    // Returns true for what is to be kept. It would accept any code that is not a digit, so
    // malformed bytes have to be dropped by keepCodePoints itself.
    auto notDigit = [](char32_t c) { return c < U'0' || c > U'9'; };
    struct Case {
        std::string in, out;
    };
    // Removal takes only the bad bytes: in "x\xC0\xAFy" both go and the "y" after them stays.
    for (const Case& c : std::vector<Case>{
             {"", ""},
             {"a1b2", "ab"},
             {"Bront\xC3\xAB 7", "Bront\xC3\xAB "},   // a whole two-byte letter kept
             {"x\xC3", "x"},                          // cut short
             {"x\xC0\xAFy", "xy"},                    // overlong
             {"x\xED\xA0\x80y", "xy"},                // surrogate
             {"\xF0\x9F\x82\xA1!", "\xF0\x9F\x82\xA1!"}, // four bytes kept
             {"a\xFF" "b", "ab"},
         })
        EXPECT_EQ(keepCodePoints(c.in, notDigit), c.out) << c.in;
}
