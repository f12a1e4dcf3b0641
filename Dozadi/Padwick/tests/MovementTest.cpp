/*
 * Checks the reading of movement info files and the working out of a movement from a few numbers.
 * The reader tests load sample files as byte strings, look at the summary first and then fetch a
 * table's rounds by section and table number. The remaining tests compare calculated board sets,
 * the smallest board of a list and date text with literal values.
 */
#include "ConsoleFixture.h"
#include "Padwick/core/Movement.h"

using namespace padwick;
using padwick::testing::testData;

TEST(Movement, VersionOneFile) {
    const std::string bytes = testData("v1_one_section.qzInf");
    InfoFileSummary s = ReadInfoFileSections(bytes);
    EXPECT_EQ(s.Version, 1);
    EXPECT_EQ(s.TablesPerSection, std::vector<std::int16_t>{3});
    // Section and table numbers count from 1, so this is the second of the three tables in the
    // summary.
    auto rounds = ReadInfoFileTable(bytes, 1, 2);
    ASSERT_EQ(rounds.size(), 2u);
    EXPECT_EQ(rounds[0], (RoundRecord{"5-6", 2, 1}));
    EXPECT_EQ(rounds[1], (RoundRecord{"7-8", 4, 5}));
}

TEST(Movement, VersionTwoFileWithThreeSections) {
    const std::string bytes = testData("v2_three_sections.qzInf");
    InfoFileSummary s = ReadInfoFileSections(bytes);
    EXPECT_EQ(s.Version, 2);
    EXPECT_EQ(s.TablesPerSection, (std::vector<std::int16_t>{2, 3, 1}));
    auto b3 = ReadInfoFileTable(bytes, 2, 3);
    ASSERT_EQ(b3.size(), 1u);
    EXPECT_EQ(b3[0], (RoundRecord{"7,9", 3, 6}));
    auto c1 = ReadInfoFileTable(bytes, 3, 1);
    ASSERT_EQ(c1.size(), 6u);
    EXPECT_EQ(c1[1], (RoundRecord{"3-4", 0, 3}));
}

TEST(Movement, DamagedFilesRaiseInsteadOfReadingPastTheEnd) {
    for (const char* name : {"truncated.qzInf", "negative_count.qzInf", "string_past_end.qzInf"}) {
        const std::string bytes = testData(name);
        // Both calls share one block, so a file passes whichever of the two detects the damage.
        EXPECT_THROW(
            {
                ReadInfoFileSections(bytes);
                ReadInfoFileTable(bytes, 1, 1);
            },
            InfoFileError)
            << name;
    }
    const std::string good = testData("v2_three_sections.qzInf");
    EXPECT_THROW(ReadInfoFileTable(good, 4, 1), InfoFileError);
    // Section 1 has two tables in this file, so table 3 is refused even though section 2 has one.
    EXPECT_THROW(ReadInfoFileTable(good, 1, 3), InfoFileError) << "a table the section lacks";
    EXPECT_THROW(ReadInfoFileSections(""), InfoFileError);
    // The length 6 must be given, because a string built from the literal alone would end at its
    // first zero byte.
    EXPECT_TRUE(ReadInfoFileSections(std::string("\0\0\2\0\0\0", 6)).TablesPerSection.empty());
}

TEST(Movement, CalculatedMovements) {
    auto text = [](const std::vector<RoundRecord>& m) {
        std::string s;
        for (const auto& r : m) {
            EXPECT_EQ(r.NSPair, -1);
            EXPECT_EQ(r.EWPair, -1);
            s += r.Boards + " ";
        }
        return s;
    };
    // Twelve rounds of two boards from board 5 pass 23-24 and wrap round to 1-2.
    EXPECT_EQ(text(CalculatedMovement(12, 24, 5, 2, true)), "5-6 7-8 9-10 11-12 13-14 15-16 17-18 19-20 21-22 23-24 1-2 3-4 ");
    EXPECT_EQ(text(CalculatedMovement(5, 24, 5, 2, false)), "5-6 3-4 1-2 23-24 21-22 ");
    EXPECT_EQ(text(CalculatedMovement(3, 24, 22, 3, true)), "22-24 1-3 4-6 ");
    EXPECT_EQ(text(CalculatedMovement(3, 25, 1, 3, false)), "1-3 25-27 22-24 ");
}

TEST(Movement, BoardListsAndDateText) {
    EXPECT_EQ(SmallestBoard(RoundRecord{"7-9", 1, 2}), 7);
    EXPECT_EQ(SmallestBoard(RoundRecord{"", 1, 2}), 16383);
    EXPECT_EQ(SmallestBoard(RoundRecord{"99999", 1, 2}), 16383);
    EXPECT_EQ(SessionDateText(dz::rt::DateSerial(2026, 12, 17)), "Dec 17, 2026");
    EXPECT_EQ(SessionDateText(dz::rt::DateSerial(2027, 5, 3)), "May 3, 2027");
}
