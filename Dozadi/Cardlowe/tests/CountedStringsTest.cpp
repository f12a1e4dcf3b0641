/*
 * Checks the byte format of counted strings and the small text helpers for board keys, box
 * letters, session names and file types. A counted string is a signed 16-bit length, low byte
 * first, followed by that many Windows-1252 bytes, while the program holds the text as UTF-8. The
 * tests write with BinaryWriter and read the same bytes back with BinaryReader, then feed damaged
 * lengths to the reader alone. The label tests are plain tables of input and expected text.
 */
#include "Cardlowe/model/BoardLabels.h"
#include "Cardlowe/model/CountedStrings.h"
#include "platform/base/Error.h"

#include <gtest/gtest.h>

using namespace cardlowe;

namespace {

// Takes int values so that bytes above 127, such as 0xA3, can be listed without a narrowing error
// where char is signed. Zero bytes are kept, since each value is appended singly.
std::string bytesOf(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

} // namespace

TEST(BoardKey, NamesSessionBeforeBoxThoughArgumentsGiveBoxFirst) {
    EXPECT_EQ(BoardKey(12, 0, 1), "B12S1B0");
    EXPECT_EQ(BoardKey(3, 1, 2), "B3S2B1");
    EXPECT_EQ(BoardKey(-4, 0, 1), "B-4S1B0");
}

TEST(CountedString, WritesLengthThenWindows1252Bytes) {
    BinaryWriter w;
    WriteCountedString(w, "");
    WriteCountedString(w, "abc");
    // The literal is split before the 5 because a hex escape takes in every hex digit that
    // follows. The length written is 2, counting the converted bytes and not the three UTF-8 ones.
    WriteCountedString(w, "\xC2\xA3" "5"); // pound sign: one byte 0xA3
    EXPECT_EQ(w.bytes(), bytesOf({0, 0, 3, 0, 'a', 'b', 'c', 2, 0, 0xA3, '5'}));

    BinaryReader r(w.bytes());
    EXPECT_EQ(ReadCountedString(r), "");
    EXPECT_EQ(ReadCountedString(r), "abc");
    EXPECT_EQ(ReadCountedString(r), "\xC2\xA3" "5");
    EXPECT_TRUE(r.atEnd());
}

TEST(CountedString, AllByteValuesSurviveTheRoundTrip) {
    std::string raw;
    // Windows-1252 assigns no character to a few values, such as 0x81. They must still come back
    // unchanged, or reading and saving a file would alter it.
    for (int b = 0; b < 256; ++b) raw.push_back(static_cast<char>(b));
    BinaryWriter header;
    header.writeInt16(256);
    const std::string file = header.bytes() + raw;
    BinaryReader r(file);
    const std::string text = ReadCountedString(r);
    BinaryWriter w;
    WriteCountedString(w, text);
    EXPECT_EQ(w.bytes(), file);
}

TEST(CountedString, DamagedLengthsRaiseAndNeverReadPastTheEnd) {
    struct Case {
        std::string bytes;
        const char* description;
    } cases[] = {
        {bytesOf({5, 0, 'a', 'b'}), kDamagedFilePastEnd},          // runs past the end
        {bytesOf({0xFF, 0xFF, 'a', 'b'}), kDamagedFileBadLength}, // -1
        {bytesOf({0x00, 0x80}), kDamagedFileBadLength},           // -32768
        {bytesOf({7}), kDamagedFilePastEnd},                      // half a length
        {std::string(), kDamagedFilePastEnd},                      // nothing at all
    };
    // The expected texts also fix the order of checks and the sign: FF FF read as unsigned would
    // be 65535 and run past the end, but it must be reported as a bad length.
    for (const auto& c : cases) {
        BinaryReader r(c.bytes);
        try {
            ReadCountedString(r);
            ADD_FAILURE() << "no error for " << c.bytes.size() << " bytes";
        } catch (const dz::com::Error& e) {
            EXPECT_EQ(e.number(), dz::com::vbObjectError);
            EXPECT_EQ(e.source(), "BridgeShares");
            EXPECT_EQ(e.description(), c.description);
        }
    }
}

TEST(CountedString, ReadStringBytesMayStopShortWhenAllowed) {
    const std::string data = "abc";
    BinaryReader r(data);
    // Ten bytes are asked for and the three present are returned. The second reader starts afresh
    // because this one has used up the data.
    EXPECT_EQ(ReadStringBytes(r, 10, false), "abc");
    BinaryReader r2(data);
    EXPECT_THROW(ReadStringBytes(r2, 10, true), dz::com::Error);
}

TEST(CountedString, WriteStringBytesCutsOrWritesWhole) {
    BinaryWriter w;
    WriteStringBytes(w, "abcdef", 3);
    // A length of -1 writes the whole text. Neither call writes a count in front.
    WriteStringBytes(w, "xyz", -1);
    EXPECT_EQ(w.bytes(), "abcxyz");
}

TEST(CountedString, RefusesTextsTooLongForTheCount) {
    BinaryWriter w;
    // 32767 is the largest signed 16-bit count. One more would be stored as 00 80, which the
    // reader takes for -32768 and refuses.
    EXPECT_NO_THROW(WriteCountedString(w, std::string(32767, 'x')));
    EXPECT_THROW(WriteCountedString(w, std::string(32768, 'x')), dz::com::Error);
}

TEST(BoardLabels, BoxLettersRunLikeSpreadsheetColumns) {
    // The letters have no zero digit: 702 is 26 * 26 + 26, hence ZZ, and 703 is 676 + 26 + 1,
    // hence AAA. Zero and below mean no box letter.
    const std::pair<int, const char*> cases[] = {{0, ""},   {-3, ""},  {1, "A"},   {26, "Z"},
                                                 {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& [n, letters] : cases) EXPECT_EQ(BoxLetters(n), letters) << n;
    EXPECT_EQ(BoxPrefix(0), "");
    EXPECT_EQ(BoxPrefix(2), "B:");
    EXPECT_EQ(BoardLabel(12, 0), "12");
    EXPECT_EQ(BoardLabel(12, 1), "A:12");
}

TEST(BoardLabels, SessionOrdinalText) {
    EXPECT_EQ(SessionOrdinalText(1, false), "1st Session");
    EXPECT_EQ(SessionOrdinalText(2, false), "2nd Session");
    EXPECT_EQ(SessionOrdinalText(2, true), "2<sup>nd</sup> Session");
    // 11 and 112 take "th" although they end in 1 and 2, so the last digit alone does not decide
    // the suffix.
    EXPECT_EQ(SessionOrdinalText(11, false), "11th Session");
    EXPECT_EQ(SessionOrdinalText(22, true), "22<sup>nd</sup> Session");
    EXPECT_EQ(SessionOrdinalText(23, false), "23rd Session");
    EXPECT_EQ(SessionOrdinalText(112, false), "112th Session");
}

TEST(HandsFileType, ByExtensionWithoutRegardToCase) {
    // Type 0 covers .hands, a missing extension and an unknown one alike. A dot counts only after
    // the last separator, and a forward slash is one too, so C:\a.b/c has no extension.
    const std::pair<const char*, int> cases[] = {
        {"C:\\Hands\\club.PBN", 1},       {"C:\\x\\a.dup", 2},       {"b.Dlm", 3},
        {"c.xml", 4},                      {"d.htm", 5},               {"e.HTML", 5},
        {"f.hands", 0},                    {"C:\\my.folder\\hands", 0}, {"nodot", 0},
        {"C:\\a.b/c", 0},                  {"odd.txt", 0},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(HandsFileType(path), type) << path;
    EXPECT_EQ(FileExtension("a.b.pbn"), "pbn");
    EXPECT_EQ(FileExtension("C:\\a.b\\c"), "");
    EXPECT_EQ(FileExtension("x."), "");
}
