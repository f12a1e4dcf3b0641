/*
 * Fixes the rules for reading comma-separated records: quotes and blanks, line ends and their
 * count, the limits on field length and columns, and the way failures are told. Single lines go
 * through SplitCsvLine or are fed in pieces to CsvLineSplitter; whole files go through
 * CsvFile::Next, which is called until it answers something other than Record.
 */
#include "Tallyhall/ebu/MemberExchange.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using exchange::CsvFile;
using exchange::SplitCsvLine;
using Fields = std::vector<std::string>;

TEST(CsvRecord, LinesAndTheirFields) {
    struct Case { std::string line; bool ok; Fields fields; };
    // Blanks are trimmed outside quotes and kept inside them, and a doubled quote stands for one.
    // A quote in the middle of an unquoted field is plain text. An empty field between commas is
    // kept, but an empty last one is dropped, so "a,b," has two fields; a line without any text
    // still gives one empty field. Anything but blanks between a closing quote and the comma makes
    // the line bad.
    const Case cases[] = {
        {"Smith,John,12", true, {"Smith", "John", "12"}},
        {"  a  ,  b c ", true, {"a", "b c"}},
        {"\"Smith, John\",12", true, {"Smith, John", "12"}},
        {"\" padded \",x", true, {" padded ", "x"}},
        {"\"say \"\"hi\"\"\",x", true, {"say \"hi\"", "x"}},
        {"x,\"left open, to the end", true, {"x", "left open, to the end"}},
        {"\"a\"   ,b", true, {"a", "b"}},
        {"\"a\"  ", true, {"a"}},
        {"a,,b", true, {"a", "", "b"}},
        {"a,b,", true, {"a", "b"}},
        {"a,b, ", true, {"a", "b"}},
        {"   ", true, {""}},
        {",", true, {""}},
        {"ab\"c,d", true, {"ab\"c", "d"}},
        {"\"\"", true, {""}},
        {"\"a\"b,c", false, {}},
        {"\"a\" x", false, {}},
    };
    for (const Case& c : cases) {
        Fields fields;
        EXPECT_EQ(SplitCsvLine(c.line, fields), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(fields, c.fields) << c.line;
        }
    }
}

TEST(CsvRecord, EmptyLinesAreCountedAndSkipped) {
    CsvFile file("a\r\n\r\n\rb\nc\r\"x\"y\r\n");
    Fields fields;
    std::string error;
    ASSERT_EQ(file.Next(fields, error), CsvFile::Result::Record);
    EXPECT_EQ(fields, Fields{"a"});
    ASSERT_EQ(file.Next(fields, error), CsvFile::Result::Record);
    EXPECT_EQ(fields, Fields{"b"});
    EXPECT_EQ(file.LineNumber(), 4);
    ASSERT_EQ(file.Next(fields, error), CsvFile::Result::Record);
    EXPECT_EQ(fields, Fields{"c"});
    ASSERT_EQ(file.Next(fields, error), CsvFile::Result::Failed);
    EXPECT_EQ(error, "Bad CSV format on line 6of input file - comma missing after quoted field");
    EXPECT_EQ(file.Next(fields, error), CsvFile::Result::End);
}

TEST(CsvRecord, FirstLineBadAndWindowsCharacters) {
    CsvFile bad("\"Smith\"x,John\r\n");
    Fields fields;
    std::string error;
    EXPECT_EQ(bad.Next(fields, error), CsvFile::Result::Failed);
    EXPECT_EQ(error, "Bad CSV format on line 1of input file - comma missing after quoted field");

    // The bytes are Windows-1252 and the fields come out as UTF-8: e9 becomes the two bytes of é,
    // 80 the three bytes of the euro sign.
    CsvFile accented("Ren\xe9,\x80\r\n");
    ASSERT_EQ(accented.Next(fields, error), CsvFile::Result::Record);
    EXPECT_EQ(fields, (Fields{"Ren\xc3\xa9", "\xe2\x82\xac"}));
    EXPECT_EQ(accented.Next(fields, error), CsvFile::Result::End);
}

TEST(CsvRecord, LineCountStopsAtSixteenBits) {
    std::string text = "a\r\n" + std::string(32766, '\n') + "b\r\n";
    CsvFile file(text);
    Fields fields;
    std::string error;
    ASSERT_EQ(file.Next(fields, error), CsvFile::Result::Record);
    ASSERT_EQ(file.Next(fields, error), CsvFile::Result::Failed);
    EXPECT_EQ(error, "Read error on input file");

    CsvFile shorter("a\r\n" + std::string(32765, '\n') + "b\r\n");
    ASSERT_EQ(shorter.Next(fields, error), CsvFile::Result::Record);
    ASSERT_EQ(shorter.Next(fields, error), CsvFile::Result::Record);
    EXPECT_EQ(fields, Fields{"b"});
    EXPECT_EQ(shorter.LineNumber(), 32767);
}

TEST(CsvRecord, BadInputNeverBreaksTheReader) {
    std::string noisy;
    // 7919 is odd, so any 256 steps in a row produce each byte value once, control characters and
    // quotes included.
    for (int i = 0; i < 5000; ++i) noisy += static_cast<char>((i * 7919) % 256);
    const std::string inputs[] = {noisy, std::string(1 << 20, ','), std::string(1 << 20, '"'), "no line end",
                                  std::string(1 << 20, 'x')};
    for (const std::string& input : inputs) {
        CsvFile file(input);
        Fields fields;
        std::string error;
        int records = 0;
        CsvFile::Result r;
        while ((r = file.Next(fields, error)) == CsvFile::Result::Record) ++records;
        // Next may not answer End at once for these inputs: there has to be a record or a failure.
        EXPECT_TRUE(records > 0 || r == CsvFile::Result::Failed) << input.substr(0, 10);
    }
}

// A field keeps at most kCsvFieldMost characters and is marked cut when it
// had more; an unquoted field is measured after its trimming.
TEST(CsvRecord, LongFieldsAreCutAndMarked) {
    const std::size_t most = exchange::kCsvFieldMost;
    const std::string at(most, 'a');
    const std::string past(most + 1, 'a');
    struct Case { const char* what; std::string line; std::string kept; bool cut; };
    // In the doubled quote case, most - 1 letters and one quote make exactly the limit, as the
    // pair counts once. In the case with blanks inside, b, the blanks and c come to two more than
    // the limit, so b and most - 1 blanks are kept.
    const Case cases[] = {
        {"at the limit", "x," + at + ",y", at, false},
        {"one past", "x," + past + ",y", at, true},
        {"quoted, one past", "x,\"" + past + "\",y", at, true},
        {"quoted at the limit with a doubled quote", "x,\"" + at.substr(1) + "\"\"\",y", at.substr(1) + "\"", false},
        {"blanks after it are trimmed", "x," + at + std::string(3 * most, ' ') + ",y", at, false},
        {"blanks inside it count", "x,b" + std::string(most, ' ') + "c,y", "b" + std::string(most - 1, ' '), true},
        {"Windows-1252 counts one a character", "x," + std::string(most, '\xe9') + ",y", [&] {
             // Each é takes two bytes in UTF-8, so the kept text has twice as many bytes as the
             // limit and is still not cut: characters are counted, not bytes.
             std::string s;
             for (std::size_t i = 0; i < most; ++i) s += "\xc3\xa9";
             return s;
         }(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, and fed one character at a time.
        for (std::size_t piece : {c.line.size(), std::size_t{1}}) {
            exchange::CsvRecord record;
            exchange::CsvLineSplitter split(record);
            for (std::size_t i = 0; i < c.line.size(); i += piece) split.feed(std::string_view(c.line).substr(i, piece));
            ASSERT_TRUE(split.finish());
            ASSERT_EQ(record.fields.size(), 3u);
            EXPECT_EQ(record.fields[1], c.kept);
            EXPECT_EQ(record.isCut(1), c.cut);
            EXPECT_FALSE(record.isCut(0));
            EXPECT_EQ(record.fields[2], "y");
        }
    }
}

TEST(CsvRecord, ColumnsPastTheMostAreReadPast) {
    Fields fields;
    // Columns past the limit do not fail the line, but the z at its end is lost. With most - 1
    // commas the z falls in the last column that is kept.
    ASSERT_TRUE(SplitCsvLine(std::string(exchange::kCsvMostColumns + 5000, ',') + "z", fields));
    EXPECT_EQ(fields.size(), exchange::kCsvMostColumns);
    ASSERT_TRUE(SplitCsvLine(std::string(exchange::kCsvMostColumns - 1, ',') + "z", fields));
    ASSERT_EQ(fields.size(), exchange::kCsvMostColumns);
    EXPECT_EQ(fields.back(), "z");
}

// The file read a byte at a time gives the records of the file read whole:
// a CR LF or a field may straddle two blocks.
TEST(CsvRecord, RecordsDoNotDependOnHowTheFileIsRead) {
    const std::string text = "a,\"b\r\nc\"\r\n\r\n  x , y \r\"q\"\"\",\n\n" + std::string(2000, 'w') + "\r\nlast";
    CsvFile whole(text);
    std::size_t at = 0;
    // The reading function answers the number of bytes it put in the buffer, 0 at the end of the
    // file and a negative number on failure.
    CsvFile trickle([&](char* buffer, std::size_t) -> long long {
        if (at == text.size()) return 0;
        *buffer = text[at++];
        return 1;
    });
    std::string error;
    for (;;) {
        exchange::CsvRecord a, b;
        const auto ra = whole.Next(a, error);
        const auto rb = trickle.Next(b, error);
        ASSERT_EQ(ra, rb);
        if (ra != CsvFile::Result::Record) break;
        EXPECT_EQ(a.fields, b.fields);
        EXPECT_EQ(a.cut, b.cut);
        EXPECT_EQ(a.line, b.line);
        EXPECT_EQ(whole.LineNumber(), trickle.LineNumber());
    }
    // Two of the eight lines are empty and give no record but are counted, and the last one has no
    // line end.
    EXPECT_EQ(whole.LineNumber(), 8);
}

TEST(CsvRecord, AFileThatCannotBeReadOnIsAReadError) {
    int calls = 0;
    // The first call delivers one whole line and the start of another, the second fails. The whole
    // line still comes out as a record; the lone c must not, since its line may be incomplete.
    CsvFile file([&](char* buffer, std::size_t size) -> long long {
        if (++calls > 1) return -1;
        const std::string first = "a,b\r\nc";
        std::copy(first.begin(), first.end(), buffer);
        return static_cast<long long>(std::min(size, first.size()));
    });
    Fields fields;
    std::string error;
    ASSERT_EQ(file.Next(fields, error), CsvFile::Result::Record);
    EXPECT_EQ(fields, (Fields{"a", "b"}));
    EXPECT_EQ(file.Next(fields, error), CsvFile::Result::Failed);
    EXPECT_EQ(error, "Read error on input file");
}
