#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/base/Error.h"
#include "shared/QelEncryption.h"

using namespace QelEncryption;

namespace {

std::string failureOf(std::string_view value) {
    try {
        DecryptText(value);
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.number()), 0x80040000u);
        return e.source() + ": " + e.description();
    }
    return "no failure";
}

} // namespace

TEST(QelEncryption, AlphabetIsSixtyFourDistinctPrintables) {
    EXPECT_EQ(CipherAlphabet.size(), 64u);
    std::set<char> distinct(CipherAlphabet.begin(), CipherAlphabet.end());
    EXPECT_EQ(distinct.size(), 64u);
    for (char c : CipherAlphabet) EXPECT_TRUE(c > ' ' && c < 127) << c;
}

TEST(QelEncryption, RoundTripAndLengthTable) {
    struct Case { std::size_t n; std::size_t length; };
    const Case cases[] = {{0, 17}, {1, 17}, {2, 17}, {6, 17}, {7, 32}, {18, 32}, {19, 50}, {20, 50}, {100, 161}};
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < c.n; ++i) text.push_back(static_cast<char>('a' + i % 26));
        for (int round = 0; round < 20; ++round) {
            std::string value = EncryptText(text);
            EXPECT_EQ(value.size(), c.length) << c.n;
            for (char ch : value) EXPECT_NE(CipherAlphabet.find(ch), std::string_view::npos);
            EXPECT_EQ(DecryptText(value), text) << c.n;
        }
    }
}

TEST(QelEncryption, EveryByteValueAtOddAndEvenPlaces) {
    for (int code : {0, 1, 127, 128, 129, 141, 157, 255}) {
        for (std::string bytes : {std::string(1, char(code)), std::string("x") + char(code),
                                  std::string("x") + char(code) + "y", std::string(7, char(code))}) {
            std::string value = EncryptBytes(bytes);
            EXPECT_EQ(DecryptBytes(value), bytes) << code;
        }
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(DecryptBytes(EncryptBytes(all)), all);
}

TEST(QelEncryption, TextIsWindows1252AtTheBoundary) {
    const std::string text = "Pässwörd £5 €";
    EXPECT_EQ(DecryptText(EncryptText(text)), text);
    // one byte a character: 13 characters give the 32-character form
    EXPECT_EQ(EncryptText(text).size(), 32u);
    // a character outside the code page cannot be kept and reads back as "?"
    EXPECT_EQ(DecryptText(EncryptText("a\xE2\x82\xB9" "b")), "a?b");
}

TEST(QelEncryption, SameTextTwiceDiffers) {
    const std::string a = EncryptText("secret");
    const std::string b = EncryptText("secret");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), b.size());
}

TEST(QelEncryption, DamagedValuesFail) {
    const std::string good = EncryptText("director");
    EXPECT_EQ(failureOf(""), "no failure");
    EXPECT_EQ(DecryptText(""), "");
    // one character, and a value cut short after its length group
    EXPECT_EQ(failureOf(good.substr(0, 1)), "Key Decryption: Bad key");
    EXPECT_EQ(failureOf(good.substr(0, 8)), "Key Decryption: Bad key");
    EXPECT_EQ(failureOf(good.substr(0, 14)), "Key Decryption: Bad key");  // one data group short
    EXPECT_EQ(DecryptText(good.substr(0, 17)), "director");  // the filler is not needed
    // a position character that is not of the alphabet
    EXPECT_EQ(failureOf("!" + good.substr(1)), "Decryption: Corrupt key");
    // a salt character that is not of the alphabet
    const std::size_t p = CipherAlphabet.find(good[0]) + 1;
    std::string badSalt = good;
    badSalt[p - 1] = '*';
    EXPECT_EQ(failureOf(badSalt), "Decryption: Corrupt key");
    // a group character that is not of the alphabet
    std::string badGroup = good;
    std::size_t at = (p - 1 == 2) ? 3 : 2;
    badGroup[at] = '#';
    EXPECT_EQ(failureOf(badGroup), "Key Decryption: Bad key");
}
