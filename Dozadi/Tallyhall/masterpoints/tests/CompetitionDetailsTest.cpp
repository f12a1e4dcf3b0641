// Reading and saving a competition with its awards: the values round-trip,
// awards are brought in line with the list, and a save is all or nothing.
#include "Tallyhall/masterpoints/CompetitionDetails.h"
#include "Tallyhall/testing/TallyhallTesting.h"
#include "platform/runtime/DateTime.h"

using dz::rt::DateSerial;

namespace {

// Saves and reads competitions through SaveCompetition and ReadCompetition on the fixture's
// database, then checks the outcome in the values read back or, by SQL, in the table rows. A
// competition id of -1 stands for one not stored yet, and a membership number of -1 for a guest,
// known only by name. read() loads into fields and awards, so that a test can alter what it read
// and hand both to the next save.
class CompetitionSave : public tallyhalltest::ClubFixture {
protected:
    std::string nameOf(std::int32_t n) { return "Member " + std::to_string(n); }
    void read(std::int32_t id) {
        ReadCompetition(*g_cDatabase, id, fields, awards, [this](std::int32_t n) { return nameOf(n); });
    }
    CompetitionAward award(std::int32_t member, const std::string& name, double points, std::int32_t colour = 0) {
        CompetitionAward a;
        a.MembershipNumber = member;
        a.PlayerName = name;
        a.Points = points;
        a.Colour = colour;
        return a;
    }
    CompetitionFields fields;
    std::vector<CompetitionAward> awards;
};

} // namespace

TEST_F(CompetitionSave, ANewCompetitionRoundTripsItsValuesAndAwkwardNames) {
    CompetitionFields f;
    f.Name = "Club 100%card O'Neil <&>\r\nCup";
    f.Date = DateSerial(2005, 1, 5);
    f.Winners = 2;
    f.Tables = 7;
    f.TypeCode = 3;
    f.ScoringItem = 401;
    f.Level = 2;
    f.Colour = 1;
    f.QualiFinal = true;
    f.NatCode = "EBU";
    const std::vector<CompetitionAward> list = {award(4, "Member 4", 6, 1), award(-1, "Guest O'Hara 5%", 2.5, 1)};
    const std::int32_t id = SaveCompetition(*g_cDatabase, -1, f, list, nullptr);
    ASSERT_GT(id, 0);
    // The date is stored as a whole day number: 5 January 2005 is 38357.
    EXPECT_EQ(scalar("SELECT CompetitionDate FROM Competitions"), std::to_string(static_cast<int>(f.Date)));
    // Type code 3 is split into the flags 0, 1, 1 (not individual, teams, Swiss). Scoring item 401
    // is split into method 1 and Butler type 4, the hundreds giving the Butler type. With the
    // handicap flag 0 in front this reads 001114.
    EXPECT_EQ(scalar("SELECT IncludeInHandicapCalculations || Individual || IsTeams || IsSwiss || ScoringMethod || "
                     "ButlerType FROM Competitions"),
              "001114");
    read(id);
    EXPECT_EQ(fields.Name, f.Name);
    EXPECT_EQ(fields.Date, f.Date);
    EXPECT_EQ(fields.Winners, 2);
    EXPECT_EQ(fields.Tables, 7);
    EXPECT_EQ(fields.TypeCode, 3);
    EXPECT_EQ(fields.ScoringItem, 401);
    EXPECT_EQ(fields.Level, 2);
    EXPECT_EQ(fields.Colour, 1);
    EXPECT_TRUE(fields.QualiFinal);
    EXPECT_EQ(fields.NatCode, "EBU");
    ASSERT_EQ(awards.size(), 2u);
    EXPECT_EQ(awards[0].PlayerName, "Member 4");
    EXPECT_EQ(awards[1].PlayerName, "Guest O'Hara 5%");
    EXPECT_EQ(awards[1].Points, 2.5);
    // The check for a name and date in use sees the stored name.
    EXPECT_TRUE(CompetitionNameTaken(*g_cDatabase, f.Name, f.Date, -1));
    // Passing the competition's own id leaves it out of the search, so that saving it again under
    // the same name and date is no clash.
    EXPECT_FALSE(CompetitionNameTaken(*g_cDatabase, f.Name, f.Date, id));
    EXPECT_FALSE(CompetitionNameTaken(*g_cDatabase, f.Name, f.Date + 1, -1));
}

TEST_F(CompetitionSave, NullValuesReadAsZeroAndDefaults) {
    sql("Insert into Competitions (CompetitionName) Values (Null)");
    sql("Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints) Values (1, -1, 3)");
    dz::rt::setClockForTesting(DateSerial(2024, 6, 1) + 0.5);
    read(1);
    // The clock is released before the checks, because a failing ASSERT leaves the test at once
    // and would keep the time fixed for later tests. It stood at midday, so the whole-day credit
    // date below also shows that the time of day is dropped.
    dz::rt::setClockForTesting(std::nullopt);
    EXPECT_EQ(fields.Name, "");
    EXPECT_EQ(fields.Date, 0);
    EXPECT_EQ(fields.Level, 0);
    EXPECT_EQ(fields.Colour, 0);
    EXPECT_EQ(fields.Tables, 10);
    EXPECT_EQ(fields.Winners, 1);
    EXPECT_EQ(fields.TypeCode, 0);
    ASSERT_EQ(awards.size(), 1u);
    EXPECT_EQ(awards[0].Status, 0);
    EXPECT_EQ(awards[0].DateCredited, DateSerial(2024, 6, 1)); // an empty date reads as today
}

TEST_F(CompetitionSave, TheTypeCodeFollowsTheFlags) {
    // The first flag outweighs the other two. Without it, the second and third together give 3,
    // and each alone gives 2 or 4.
    EXPECT_EQ(TypeCodeFromFlags(true, true, true), 1);
    EXPECT_EQ(TypeCodeFromFlags(false, true, true), 3);
    EXPECT_EQ(TypeCodeFromFlags(false, false, true), 4);
    EXPECT_EQ(TypeCodeFromFlags(false, true, false), 2);
    EXPECT_EQ(TypeCodeFromFlags(false, false, false), 0);
}

TEST_F(CompetitionSave, AwardRowsFollowTheListAndDisallowedColoursAreDropped) {
    CompetitionFields f;
    f.Name = "Cup";
    f.Date = DateSerial(2006, 1, 1);
    const std::int32_t id = SaveCompetition(*g_cDatabase, -1, f,
                                            {award(1, "Member 1", 9), award(2, "Member 2", 5), award(3, "Member 3", 2, 7)},
                                            nullptr);
    read(id);
    ASSERT_EQ(awards.size(), 3u);
    awards.erase(awards.begin() + 1); // member 2 goes
    awards[0].Points = 10;
    awards[0].Status = 1;
    awards.push_back(award(-1, "Guest", 1));
    const std::set<std::int32_t> allowed = {0};
    // Member 2's row goes because the list no longer holds it, and member 3's because colour 7 is
    // not in the allowed set. The first save kept colour 7, as a null set places no limit on
    // colours.
    EXPECT_EQ(SaveCompetition(*g_cDatabase, id, f, awards, &allowed), id);
    EXPECT_EQ(scalar("SELECT group_concat(MembershipNumber || ':' || MasterPoints || ':' || Status, ' ') FROM "
                     "(SELECT * FROM MasterPoints ORDER BY MasterPoints DESC)"),
              "1:10.0:1 -1:1.0:0");
}

TEST_F(CompetitionSave, SavingACompetitionDeletedMeanwhileWritesNothing) {
    CompetitionFields f;
    f.Name = "Cup";
    const std::int32_t id = SaveCompetition(*g_cDatabase, -1, f, {}, nullptr);
    sql("Delete from Competitions");
    try {
        SaveCompetition(*g_cDatabase, id, f, {award(1, "Member 1", 3)}, nullptr);
        // Without this a save that quietly succeeded would pass, since the checks on the error
        // stand only in the handler.
        FAIL() << "no error";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.description(), "Competition no longer in database");
        EXPECT_EQ(e.source(), "CompetitionDetails");
    }
    // The award handed to the failed save must not remain as a row without its competition.
    EXPECT_EQ(scalar("SELECT count(*) FROM MasterPoints"), "0");
    EXPECT_THROW(read(id), dz::com::Error);
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(CompetitionSave, AFailureMidwayLeavesTheFileAsItWas) {
    CompetitionFields f;
    f.Name = "Cup";
    const std::int32_t id = SaveCompetition(*g_cDatabase, -1, f, {award(1, "Member 1", 3)}, nullptr);
    // The trigger refuses a guest's award, so the save breaks off inside its own writes and not at
    // some check made beforehand.
    sql("CREATE TRIGGER NoGuests BEFORE INSERT ON MasterPoints WHEN NEW.MembershipNumber = -1 "
        "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    read(id);
    fields.Name = "Renamed";
    awards.clear();
    awards.push_back(award(-1, "Guest", 4));
    EXPECT_THROW(SaveCompetition(*g_cDatabase, id, fields, awards, nullptr), dz::com::Error);
    // Both the new name and the removal of member 1's award must be undone, not just the insert
    // that failed.
    EXPECT_EQ(scalar("SELECT CompetitionName FROM Competitions"), "Cup");
    EXPECT_EQ(scalar("SELECT group_concat(MembershipNumber) FROM MasterPoints"), "1");
    // A new competition likewise.
    f.Name = "Other";
    EXPECT_THROW(SaveCompetition(*g_cDatabase, -1, f, awards, nullptr), dz::com::Error);
    EXPECT_EQ(scalar("SELECT count(*) FROM Competitions"), "1");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}
