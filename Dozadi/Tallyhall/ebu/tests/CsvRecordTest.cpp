#include "Tallyhall/ebu/MemberExchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using exchange::CsvFile;
using exchange::SplitCsvLine;
using Fields = std::vector<std::string>;

TEST(CsvRecord, LinesAndTheirFields) {
    struct Case { std::string line; bool ok; Fields fields; };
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
        EXPECT_TRUE(records > 0 || r == CsvFile::Result::Failed) << input.substr(0, 10);
    }
}
