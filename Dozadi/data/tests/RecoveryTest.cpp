// Recovery of a fresh club file from "SaveClubMembers.mdb".
#include "DataTestSupport.h"

#include "shared/Registry.h"

using namespace datatest;

namespace {

// Two files are set up: the saved one in the old layout, which is the source, and a fresh club
// file that RecoverData fills. The registry value is set because the recovered club's affiliation
// is expected to come from it.
class RecoveryTest : public ClubTest {
protected:
    void SetUp() override {
        old = host(folder + "\\SaveClubMembers.mdb");
        makeOldLayout(old);
        newClubFile();
        db.setDatabaseFolder(folder);
        Registry::SetRegString(dz::reg::HKEY_CURRENT_USER, "Software\\Hobbleton\\Dozadi\\Rostery", "Governing Body",
                               "WBU");
    }
    std::string q(const std::string& sql) { return sqlScalar(clubHost(), sql); }
    std::filesystem::path old;
    cDatabase db;
};

} // namespace

TEST_F(RecoveryTest, RenumbersCompetitionsAndAwardsAndKeepsEveryLink) {
    // The fresh copy holds rows of its own: they go.
    sqlExec(clubHost(), "INSERT INTO ClubPolicies VALUES ('Default', 1, 0, 0); INSERT INTO Settings (LastMPCertificate) "
                        "VALUES (99);");
    // The file's bytes are kept so that the end of the test can show that recovery did not write
    // to it.
    std::string before = readFile(old);
    EXPECT_TRUE(db.RecoverData(folder + "\\SaveClubMembers.mdb"));
    EXPECT_EQ(db.openCount(), 0);
    EXPECT_EQ(script.boxes().size(), 0u);

    // Competitions 5, 6, 7, 8 became 1, 2, 3, 4 in order; awards 10, 11 became 1, 2.
    EXPECT_EQ(q("SELECT group_concat(ID || ':' || CompetitionName, '|') FROM Competitions ORDER BY ID"),
              "1:County Teams|2:Swiss Pairs|3:Club Individual|4:Monday Pairs");
    // An award's own number and its CompetitionID change together: award 10 of competition 5
    // becomes award 1 of competition 1. Member numbers stay as they are.
    EXPECT_EQ(q("SELECT group_concat(ID || ':' || CompetitionID || ':' || MembershipNumber, '|') FROM MasterPoints "
                "ORDER BY ID"),
              "1:1:1|2:2:2");
    // A result's competition is renumbered in the same way, but its partner of -1 stands for no
    // member and is carried over unchanged.
    EXPECT_EQ(q("SELECT group_concat(Competition || ':' || Player || ':' || Partner, '|') FROM Results"),
              "1:1:2|2:2:-1");
    // Every award still belongs to a competition of the same name as before.
    EXPECT_EQ(q("SELECT count(*) FROM MasterPoints m JOIN Competitions c ON c.ID = m.CompetitionID"), "2");
    EXPECT_EQ(q("SELECT group_concat(MembershipNumber) FROM Members ORDER BY MembershipNumber"), "1,2,3");
    // Columns the old file lacks: the defaults, or the fresh file's own.
    EXPECT_EQ(q("SELECT group_concat(QualiFinal || NatCode) FROM Competitions"), "0EBU,0EBU,0EBU,0EBU");
    // The letter codes (T, S, I, none) became the flags.
    EXPECT_EQ(q("SELECT group_concat(Individual || IsSwiss || IsTeams || IsExternal || ifnull(ScoringMethod, 'N'), ',') "
                "FROM (SELECT * FROM Competitions ORDER BY ID)"),
              "00-1-11,0-10-10,-100-10,0000N");
    EXPECT_EQ(q("SELECT Affiliation FROM ClubNames"), "WBU");
    EXPECT_EQ(q("SELECT group_concat(SessionNo) FROM MasterPoints"), "-1,-1");
    // The old file had no Qualifinal: the one-time conversions ran.
    EXPECT_EQ(q("SELECT group_concat(MasterPoints || '/' || Colour, '|') FROM MasterPoints ORDER BY ID"), "3.0/1|8.0/0");
    // The policy and the certificate number 99 put into the fresh file above must be gone, not
    // merged with the recovered rows.
    EXPECT_EQ(q("SELECT count(*) FROM ClubPolicies"), "0");
    EXPECT_EQ(q("SELECT ifnull(LastMPCertificate, 'none') FROM Settings"), "none");
    EXPECT_EQ(q("SELECT group_concat(UniquenessFlag) FROM Members ORDER BY MembershipNumber"), "2,2,4");
    // The old file is only read.
    EXPECT_EQ(readFile(old), before);
}

TEST_F(RecoveryTest, AnOldFileWithQualifinalButNoAwardColoursGetsTheCompetitionsColours) {
    // The presence of Qualifinal tells recovery that the amounts were converted before, so 12.0
    // stays 12.0. Awards without a colour column take the colour of their competition: 5 times 10
    // gives 50, and 6 times 10 gives 60.
    sqlExec(old, "ALTER TABLE Competitions ADD COLUMN Qualifinal Bit; ALTER TABLE Competitions ADD COLUMN "
                 "MasterPointsColour Integer; UPDATE Competitions SET MasterPointsColour = ID * 10;"
                 "ALTER TABLE MasterPoints DROP COLUMN Colour;");
    EXPECT_TRUE(db.RecoverData(folder + "\\SaveClubMembers.mdb"));
    EXPECT_EQ(q("SELECT group_concat(MasterPoints || '/' || Colour || '/' || SessionNo, '|') FROM MasterPoints "
                "ORDER BY ID"),
              "12.0/50/-1|8.0/60/-1");
}

TEST_F(RecoveryTest, FailuresAreShownAndLeaveTheFreshFileEmpty) {
    struct Case {
        const char* name;
        const char* damage;
        const char* message;
    } cases[] = {
        {"missing table", "DROP TABLE Results;", "Results"},
        {"award of a missing competition", "INSERT INTO MasterPoints (ID, CompetitionID) VALUES (12, 99);",
         "CompetitionID 99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are made anew for each case, and a new cDatabase is used, so that nothing
        // left from one failure can affect the next.
        std::filesystem::remove(old);
        makeOldLayout(old);
        sqlExec(old, c.damage);
        newClubFile();
        script.expectBox("Database Recovery Error", c.message, dz::forms::vbOK);
        cDatabase fresh;
        fresh.setDatabaseFolder(folder);
        EXPECT_FALSE(fresh.RecoverData(folder + "\\SaveClubMembers.mdb"));
        script.verify();
        EXPECT_EQ(fresh.openCount(), 0);
        // Counts cannot be negative, so a sum of 0 shows that the three tables are empty: rows
        // copied before the failure do not stay behind.
        EXPECT_EQ(q("SELECT (SELECT count(*) FROM Members) + (SELECT count(*) FROM Competitions) + "
                    "(SELECT count(*) FROM ClubNames)"),
                  "0");
    }
}

TEST_F(RecoveryTest, AMissingOrUnreadableOldFileIsReported) {
    // A failure to open the old file is shown in a box and returned as false; it does not reach
    // the caller as an error.
    script.expectBox("Database Recovery Error", "Could not find file 'C:\\Club\\Nothing.mdb'.", dz::forms::vbOK);
    EXPECT_FALSE(db.RecoverData(folder + "\\Nothing.mdb"));
    script.verify();
    EXPECT_EQ(db.openCount(), 0);
}

TEST(RecoveryKeys, NumberKey) {
    EXPECT_EQ(NumberKey(17), "N17");
    EXPECT_EQ(NumberKey(5), "N5");
    // The sign is kept, so -1 and 1 have different keys.
    EXPECT_EQ(NumberKey(-1), "N-1");
}
