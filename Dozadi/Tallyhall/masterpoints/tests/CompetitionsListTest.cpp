// The competitions list without a window: kinds, levels, award states, the
// caption, deletes (all or nothing) and the handicap inclusion.
#include "Tallyhall/masterpoints/CompetitionsList.h"
#include "Tallyhall/masterpoints/tests/FakeLevels.h"
#include "Tallyhall/testing/TallyhallTesting.h"
#include "platform/runtime/DateTime.h"

#include <algorithm>

using competitionstest::FakeLevels;
using dz::rt::DateSerial;

namespace {

// Runs the list's functions straight against a club database, with no form. SetUp puts one fake
// plug-in into the global g_cMPCalculators, so the level names and colours a test can meet are
// known in advance. Tests insert rows through comp, award or plain SQL, call the function, then
// compare its answer or what is left in the tables. xyz is the same object that the calculators
// hold, so a test can also read how often the list asked it for something.
class CompetitionsList : public tallyhalltest::ClubFixture {
protected:
    void SetUp() override {
        xyz = dz::com::makeObject<FakeLevels>();
        // The gaps in this data lead LevelText down its different paths: level 1 has no colours,
        // level 3 has no abbreviation, and colour 1 has a name but no abbreviation. Filling a gap
        // would leave a path untested.
        xyz->levels = {{1, "Club"}, {2, "Cty"}, {3, ""}};
        xyz->colourful = {2, 3};
        xyz->colourNames = {{0, "Black"}, {1, "Blue"}};
        xyz->colourAbbreviations = {{0, "blk"}};
        xyz->textColours = {{0, 0x000000}, {1, 0xFF0000}};
        g_cMPCalculators = std::make_unique<cMPCalculators>();
        g_cMPCalculators->All = {dz::com::Object(xyz)};
    }
    // Adds a competition; answers its ID.
    std::int32_t comp(const std::string& name, double date, const std::string& more = "", const std::string& values = "") {
        // The extra columns and values are spliced in as SQL text, so both must begin with a comma
        // and hold the same number of entries, as ", MasterPointsType" with ", 1".
        sql("Insert into Competitions (CompetitionName, CompetitionDate, NatCode" + more + ") Values (" +
            cDatabase::SQLString(name) + ", " + cDatabase::SQLDate(date) + ", 'XYZ'" + values + ")");
        // The new row is taken to be the one with the highest ID, which holds while IDs are handed
        // out in rising order.
        return std::stoi(scalar("SELECT max(ID) FROM Competitions"));
    }
    void award(std::int32_t comp, int status) {
        // Member and points are fixed because only the status matters to the award state. A status
        // of 0 is an award not yet credited.
        sql("Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints, Status) Values (" +
            std::to_string(comp) + ", 1, 5, " + std::to_string(status) + ")");
    }
    dz::com::Ref<FakeLevels> xyz;
};

} // namespace

TEST_F(CompetitionsList, TheKindTestsTeamsBeforeIndividualAndPutsTheNameInFront) {
    // The row "1, 1, 1" sets both Individual and IsTeams and expects "IMP Teams", which fixes the
    // order of the two tests. A scoring method of 0, 7 or Null gives the plain kind.
    struct Case {
        const char* name;
        const char* flags; // Individual, IsTeams, ScoringMethod
        const char* expected;
    } cases[] = {
        {"", "0, 0, 1", "Butler pairs"},          {"", "1, 0, 1", "Individual Butler"},
        {"", "1, 1, 1", "IMP Teams"},             {"", "0, 0, 2", "Aggregate pairs"},
        {"", "1, 0, 2", "Individual aggregate"},  {"", "0, 1, 2", "Aggregate teams"},
        {"", "0, 0, 0", "Pairs"},                 {"", "1, 0, 7", "Individual"},
        {"", "0, 1, Null", "Teams"},              {"  Club Pairs ", "0, 0, 0", "Club Pairs: Pairs"},
        {"   ", "Null, Null, Null", "Pairs"},
    };
    for (const Case& c : cases) {
        // One row at a time is kept in the table, so the recordset below stands on the case being
        // tested.
        sql("Delete from Competitions");
        // The name goes in with its blanks: "  Club Pairs " must come out trimmed, and a name of
        // blanks alone must leave no colon before the kind.
        sql(std::string("Insert into Competitions (CompetitionName, Individual, IsTeams, ScoringMethod) Values (") +
            "'" + c.name + "', " + c.flags + ")");
        // Declared before the recordset, so that at the end of each pass the recordset is
        // destroyed first.
        DatabaseLevel level(*g_cDatabase);
        auto rs = g_cDatabase->OpenRecordset("Select * From Competitions");
        EXPECT_EQ(CompetitionTypeText(*rs), c.expected) << c.flags;
    }
}

TEST_F(CompetitionsList, LevelTextFollowsTheCalculatorsLevelsAndColours) {
    const dz::com::Object calc(xyz);
    // Level 0 gives no text with or without a calculator; "?" is kept for a real level whose
    // calculator is missing.
    EXPECT_EQ(LevelText(calc, 0, 1), "");
    EXPECT_EQ(LevelText(dz::com::Object(), 1, 0), "?");
    EXPECT_EQ(LevelText(dz::com::Object(), 0, 0), "");
    EXPECT_EQ(LevelText(calc, 1, 1), "Club");    // no colours
    EXPECT_EQ(LevelText(calc, 2, 0), "Cty/blk"); // colour with an abbreviation
    EXPECT_EQ(LevelText(calc, 2, 1), "Cty");     // colour without one
    EXPECT_EQ(LevelText(calc, 3, 1), "Blue");    // no level abbreviation: the colour's name
}

// The list reads every competition's award state with its row: the same
// state the competition's own count of its awards and of those not yet
// credited gives, for every mix of states (Null among them).
TEST_F(CompetitionsList, TheListsAwardStateIsTheOneEachCompetitionsAwardsGive) {
    struct Case {
        const char* statuses; // one award per value; empty for none
        const char* expected;
    } cases[] = {
        {"", "None"},           {"1", "Credited"}, {"2, 1", "Credited"}, {"0", "Pending"},
        {"1, 2, 0", "Pending"}, {"Null", "Credited"}, {"Null, 0", "Pending"}, {"3, -1", "Credited"},
    };
    std::vector<std::pair<std::int32_t, const char*>> made;
    int day = 1;
    for (const Case& c : cases) {
        // The statuses form part of the name, so a failed expectation below shows which mix it
        // was.
        const auto id = comp(std::string("C") + c.statuses, DateSerial(2010, 1, day++), ", MasterPointsType", ", 1");
        std::string statuses = c.statuses;
        // Splits at ", ": for "1, 2, 0" the position goes 0, 3, 6 and the last piece ends the
        // loop. An empty text does not enter it, which leaves that competition without awards.
        for (std::size_t at = 0; !statuses.empty();) {
            const std::size_t comma = statuses.find(", ", at);
            const std::string status = statuses.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            // The status is inserted as text instead of through award, whose int could not carry a
            // Null.
            sql("Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints, Status) Values (" +
                std::to_string(id) + ", 1, 5, " + status + ")");
            if (comma == std::string::npos) break;
            at = comma + 2;
        }
        made.emplace_back(id, c.expected);
    }
    const auto rows = ReadCompetitionList(*g_cDatabase, g_cMPCalculators.get());
    ASSERT_EQ(rows.size(), made.size());
    for (const auto& [id, expected] : made) {
        // The ID is copied into a capture of its own because a C++17 lambda cannot capture a
        // structured binding directly. Searching by ID keeps the test free of the list's order.
        const auto row = std::find_if(rows.begin(), rows.end(), [id = id](const CompetitionRow& r) { return r.ID == id; });
        ASSERT_NE(row, rows.end());
        // HasAwards has to be asked first, since a competition without awards has no uncredited
        // ones either and would pass for "Credited".
        const std::string byCounts = !HasAwards(*g_cDatabase, id)          ? "None"
                                     : HasUncreditedAwards(*g_cDatabase, id) ? "Pending"
                                                                             : "Credited";
        EXPECT_EQ(row->MPs, byCounts) << row->Competition;
        EXPECT_EQ(row->MPs, expected) << row->Competition;
    }
}

TEST_F(CompetitionsList, RowsAreNewestFirstWithTheirAwardState) {
    const auto old = comp("Old", DateSerial(2004, 3, 1), ", MasterPointsType", ", 0");
    const auto none = comp("Empty", DateSerial(2005, 1, 5), ", MasterPointsType, IncludeInHandicapCalculations", ", 1, 1");
    const auto pending = comp("Pend", DateSerial(2006, 2, 7), ", MasterPointsType, MasterPointsColour", ", 2, 1");
    const auto credited = comp("Done", DateSerial(2007, 12, 25), ", MasterPointsType", ", 1");
    // One credited and one uncredited award: a single status of 0 is enough to make the whole
    // competition "Pending".
    award(pending, 2);
    award(pending, 0);
    award(credited, 1);
    award(credited, 2);
    award(old, 0); // not master-pointed: no state whatever its awards
    // Neither this row nor the next has a date. This one belongs to a body no calculator answers
    // for; the next has no name, body or level at all.
    sql("Insert into Competitions (CompetitionName, NatCode, MasterPointsType) Values ('Nowhere', 'ABC', 4)");
    sql("Insert into Competitions (CompetitionName) Values (Null)");

    const auto rows = ReadCompetitionList(*g_cDatabase, g_cMPCalculators.get());
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].ID, credited);
    EXPECT_EQ(rows[0].Date, "Dec 25, 2007");
    EXPECT_EQ(rows[0].Competition, "Done: Pairs");
    EXPECT_EQ(rows[0].Level, "Club");
    EXPECT_EQ(rows[0].MPs, "Credited");
    EXPECT_EQ(rows[1].MPs, "Pending");
    EXPECT_EQ(rows[1].Level, "Cty");
    // Colours keep red in the lowest byte, as Windows does, so 0xFF0000 is the blue that colour 1
    // is named after.
    EXPECT_EQ(rows[1].LevelColour, 0xFF0000);
    EXPECT_EQ(rows[2].ID, none);
    EXPECT_EQ(rows[2].Date, "Jan 5, 2005");
    EXPECT_EQ(rows[2].MPs, "None");
    EXPECT_EQ(rows[2].Parwell, "Yes");
    EXPECT_EQ(rows[3].ID, old);
    EXPECT_EQ(rows[3].Level, "");
    EXPECT_EQ(rows[3].MPs, "");
    EXPECT_EQ(rows[3].Parwell, "");
    // Null dates come last and show empty; a body without a plug-in shows "?" in black.
    for (int i : {4, 5}) {
        EXPECT_EQ(rows[i].Date, "");
        // Nothing fixes the order of the two undated rows, so they are told apart by name.
        if (rows[i].Competition == "Nowhere: Pairs") {
            EXPECT_EQ(rows[i].Level, "?");
            EXPECT_EQ(rows[i].LevelColour, 0);
        } else {
            EXPECT_EQ(rows[i].Competition, "Pairs");
            EXPECT_EQ(rows[i].Level, "");
        }
    }
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(CompetitionsList, ThePluginIsAskedOnceForEachLevelAndColourOfTheList) {
    // Levels alternate and every third row has colour 1, so i = 0 to 3 already give the four pairs
    // 1/1, 2/0, 1/0 and 2/1. The dates rise by a day, which fixes the order of the list.
    for (int i = 0; i < 30; ++i)
        comp("C" + std::to_string(i), DateSerial(2020, 1, 1) + i, ", MasterPointsType, MasterPointsColour",
             ", " + std::to_string(1 + i % 2) + ", " + std::to_string(i % 3 == 0 ? 1 : 0));
    const auto rows = ReadCompetitionList(*g_cDatabase, g_cMPCalculators.get());
    ASSERT_EQ(rows.size(), 30u);
    // Level 1 in two colours, level 2 in two colours: four pairs.
    EXPECT_EQ(xyz->levelCalls, 4);
    EXPECT_EQ(xyz->textColourCalls, 4);
    // Each row still has its own level's text and colour (newest first: i = 29 down to 0).
    for (int k = 0; k < 30; ++k) {
        const int i = 29 - k;
        SCOPED_TRACE(i);
        const bool blue = i % 3 == 0;
        // Level 1 has no colours and reads "Club" whatever the row's colour, yet its text colour
        // still follows the row. For example i = 29 gives "Cty/blk" in black and i = 27 gives
        // "Cty" in blue.
        EXPECT_EQ(rows[k].Level, i % 2 == 0 ? "Club" : (blue ? "Cty" : "Cty/blk"));
        EXPECT_EQ(rows[k].LevelColour, blue ? 0xFF0000 : 0);
    }
}

TEST_F(CompetitionsList, TheCaptionShowsTheLastUploadOnlyForDirectCreditingAfter2000) {
    EXPECT_EQ(CompetitionsCaption(*g_cDatabase), "Competitions");
    // One setting changes at a time: method 2 alone is not enough, 1 January 2000 itself does not
    // count as an upload, and going back to method 1 hides a date that is still stored.
    g_cDatabase->setMasterPointIssueMethod(2);
    EXPECT_EQ(CompetitionsCaption(*g_cDatabase), "Competitions"); // no upload after 1 January 2000
    g_cDatabase->setLastUploadDate(DateSerial(2000, 1, 1));
    EXPECT_EQ(CompetitionsCaption(*g_cDatabase), "Competitions");
    g_cDatabase->setLastUploadDate(DateSerial(2024, 3, 9));
    EXPECT_EQ(CompetitionsCaption(*g_cDatabase), "Competitions (Last MP Upload: 09 Mar 2024)");
    g_cDatabase->setMasterPointIssueMethod(1);
    EXPECT_EQ(CompetitionsCaption(*g_cDatabase), "Competitions");
}

TEST_F(CompetitionsList, DeletingTakesAwardsAndResultsWithTheCompetitionOrNothingOnFailure) {
    const auto a = comp("A", DateSerial(2005, 1, 1));
    const auto b = comp("B", DateSerial(2005, 2, 1));
    const auto c = comp("C", DateSerial(2005, 3, 1));
    // One award and one result for each competition, so the three tables must show equal counts
    // after every delete.
    for (auto id : {a, b, c}) {
        award(id, 0);
        sql("Insert into Results (Competition, Player) Values (" + std::to_string(id) + ", 1)");
    }
    EXPECT_TRUE(HasAwards(*g_cDatabase, a));
    EXPECT_TRUE(HasUncreditedAwards(*g_cDatabase, a));
    DeleteCompetitions(*g_cDatabase, {a});
    EXPECT_FALSE(HasAwards(*g_cDatabase, a));
    EXPECT_EQ(scalar("SELECT count(*) FROM Competitions"), "2");
    EXPECT_EQ(scalar("SELECT count(*) FROM Results WHERE Competition = " + std::to_string(a)), "0");

    // A failure on the second competition of a set leaves the first in place.
    sql("CREATE TRIGGER NoDelete BEFORE DELETE ON Competitions WHEN OLD.ID = " + std::to_string(c) +
        " BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    // The trigger refuses c after b has been dealt with. Counts of 2 in all three tables show that
    // b came back with its award and its result.
    EXPECT_THROW(DeleteCompetitions(*g_cDatabase, {b, c}), dz::com::Error);
    EXPECT_EQ(scalar("SELECT count(*) FROM Competitions"), "2");
    EXPECT_EQ(scalar("SELECT count(*) FROM MasterPoints"), "2");
    EXPECT_EQ(scalar("SELECT count(*) FROM Results"), "2");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(CompetitionsList, TheHandicapInclusionIsWrittenBothWays) {
    const auto a = comp("A", DateSerial(2005, 1, 1));
    SetIncludeInHandicaps(*g_cDatabase, a, true);
    // The query needs no condition because the table holds a single competition.
    EXPECT_EQ(scalar("SELECT IncludeInHandicapCalculations FROM Competitions"), "1");
    SetIncludeInHandicaps(*g_cDatabase, a, false);
    EXPECT_EQ(scalar("SELECT IncludeInHandicapCalculations FROM Competitions"), "0");
}
