// Random and damaged input: the parsers and the scrambler answer with a value
// or their own error, never anything else.
#include <gtest/gtest.h>

#include <random>

#include "platform/base/Error.h"
#include "shared/BridgeShares.h"
#include "shared/IntegerList.h"
#include "shared/QelEncryption.h"

namespace {

// The length is drawn from 0 to maxLength inclusive, so empty texts occur too. The alphabet must
// not be empty, or size() - 1 would wrap round to a huge index.
std::string randomText(std::mt19937& rng, const std::string& alphabet, int maxLength) {
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s;
    for (int n = length(rng); n > 0; --n) s.push_back(alphabet[pick(rng)]);
    return s;
}

// Texts made of whole characters, some of them outside ASCII.
std::string randomTyping(std::mt19937& rng, int maxLength) {
    // Each entry is a whole character; the last two take two and three bytes in UTF-8. Joining
    // entries, not bytes, keeps the text valid UTF-8.
    static const char* const keys[] = {"0", "1", "2", "5", "9", ".", "+", "-", "%", "n", "N", "e", "E", "a",
                                       "B", "c", "C", "x", "z", " ", "!", "\t", "\xC3\xA9", "\xE2\x82\xAC"};
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(keys) - 1);
    std::string s;
    for (int n = length(rng); n > 0; --n) s += keys[pick(rng)];
    return s;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "\xC3\xA9" is two bytes but
// counts as one.
int characters(const std::string& s) {
    int n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

TEST(Robustness, DamagedScrambledValuesFailCleanly) {
    // A fixed seed makes a failing round repeat on the next run.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string value = QelEncryption::EncryptBytes(randomText(rng, "abcdefgh\x01\xff", 30));
        std::uniform_int_distribution<std::size_t> at(0, value.size() - 1);
        // Overwriting may happen to put back the same byte. Cutting leaves 0 to size - 1 bytes, so
        // at least one is lost. Inserting goes before an existing byte, never after the last.
        switch (round % 3) {
        case 0: value[at(rng)] = static_cast<char>(byte(rng)); break;
        case 1: value.resize(at(rng)); break;
        default: value.insert(at(rng), 1, static_cast<char>(byte(rng)));
        }
        // A damaged value that still decrypts is accepted and its result dropped. An exception of
        // another type escapes the catch and fails the test.
        try {
            QelEncryption::DecryptBytes(value);
        } catch (const dz::com::Error& e) {
            EXPECT_TRUE(e.source() == "Decryption" || e.source() == "Key Decryption") << e.source();
            ++failures;
        }
    }
    // Without this the test would also pass if no damage were ever noticed.
    EXPECT_GT(failures, 0);
}

TEST(Robustness, NumericFilterKeepsOnlyWhatItMay) {
    std::mt19937 rng(99);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = randomTyping(rng, 12);
        for (std::int16_t flags : {0, 4, 14, 1, 16, 32, 63}) {
            double value = 0;
            // The caret is passed in characters, not bytes: for "5\xC3\xA9" it is 2, though the
            // string holds 3 bytes.
            const int len = characters(text);
            int caretStart = len, caretEnd = len;
            std::int16_t section = 0;
            const std::string cleaned =
                BridgeShares::ParseNumericText(text, value, caretStart, caretEnd, flags, 99, 3, 0, section);
            EXPECT_LE(value, 99.0) << text;
            EXPECT_GE(caretStart, 0);
            // the caret was at the end: it stays at the end of the cleaned text,
            // or before the "%" the filter added after it
            const bool percentAdded = (flags & BridgeShares::nfAppendPercent) && !cleaned.empty() &&
                                      cleaned.back() == '%' && text.find('%') == std::string::npos;
            // For a typed "5" that becomes "5%", the caret must be at 2 - 1 = 1. If "%" was typed,
            // nothing is subtracted.
            EXPECT_EQ(caretStart, static_cast<int>(cleaned.size()) - (percentAdded ? 1 : 0)) << text << " " << flags;
            if (flags == 0) {
                for (char c : cleaned) EXPECT_TRUE((c >= '0' && c <= '9') || c == '+' || (c >= 'A' && c <= 'C')) << text;
            }
            if (!(flags & BridgeShares::nfAllowDecimal)) {
                EXPECT_EQ(cleaned.find('.'), std::string::npos);
            }
        }
    }
}

TEST(Robustness, RangeTextsReadOrOverflow) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = randomText(rng, "0123456789-,& x", 16);
        cIntegerList list;
        try {
            list.SetTo(text);
        } catch (const dz::com::Error& e) {
            // Only error number 6 is an accepted refusal of a text.
            EXPECT_EQ(e.number(), 6) << text;
            continue;
        }
        cIntegerList back;
        // The pretty text may differ from the input, but reading it again must give the same
        // items.
        back.SetTo(list.ToPrettyString());
        EXPECT_EQ(back.items(), list.items()) << text;
    }
}
