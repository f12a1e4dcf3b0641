// The schema upgrade of a file of an older layout.
#include "DataTestSupport.h"

#include "shared/Registry.h"

#include <sqlite3.h>

using namespace datatest;
using dz::forms::vbOK;

namespace {

// The first test compares this with the message shown, character by character, so the two must be
// changed together.
const char* kUpdateText =
    "I need to update your club membership database file to make it compatible compatible with the latest "
    "software version. When you click OK, this update will take place automatically.";

// Each test starts with a club file in the old layout, and the upgrade runs when a cDatabase first
// opens it. The registry value is what the new Affiliation column is expected to be filled with.
// Checks read the file directly through q, apart from the object that did the upgrade.
class UpgradeTest : public ClubTest {
protected:
    void SetUp() override {
        makeOldLayout(clubHost());
        Registry::SetRegString(dz::reg::HKEY_CURRENT_USER, "Software\\Hobbleton\\Dozadi\\Rostery", "Governing Body",
                               "WBU");
    }
    std::string q(const std::string& sql) { return sqlScalar(clubHost(), sql); }
    // The declared type (SQLite writes its own type names in capitals).
    std::string columnType(const std::string& table, const std::string& column) {
        // A column that is not there gives no row and so an empty text, which the tests use to
        // show that a column was removed or not added.
        return q("SELECT type FROM pragma_table_info('" + table + "') WHERE name = '" + column + "'");
    }
    // OpenDB is what sets off the upgrade; CloseDB gives the open count back.
    void openOnce(cDatabase& db) {
        db.setDatabaseFolder(folder);
        db.OpenDB();
        db.CloseDB();
    }
};

} // namespace

TEST_F(UpgradeTest, AnOldFileIsUpgradedOnceAndItsConversionsRunExactlyOnce) {
    script.expectBox("Database Update Required", kUpdateText, vbOK);
    {
        cDatabase db;
        openOnce(db);
    }
    script.verify();
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, kUpdateText);
    EXPECT_EQ(script.boxes()[0].buttons, dz::forms::vbInformation);

    // Columns added with their types, retired ones gone.
    EXPECT_EQ(columnType("Members", "Title"), "Text (20)");
    EXPECT_EQ(columnType("Members", "Sex"), "INTEGER");
    EXPECT_EQ(columnType("Members", "Privacy"), "bit");
    EXPECT_EQ(columnType("Members", "bboname"), "Text (16)");
    EXPECT_EQ(columnType("Settings", "MasterPointMethod"), "Short");
    EXPECT_EQ(columnType("MasterPoints", "TempMPTotal"), "Double");
    EXPECT_EQ(columnType("MasterPoints", "MPTotalsString"), "TEXT");
    EXPECT_EQ(columnType("Competitions", "QualiFinal"), "Bit");
    for (auto [t, c] : {std::pair{"Competitions", "ExternalType"}, {"Competitions", "GoverningBody"},
                        {"Competitions", "MasterPointsCode"}, {"Settings", "DirectCreditMPs"}})
        EXPECT_EQ(columnType(t, c), "") << c;
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE name = 'EBUMembershipList'"), "1");
    // Members are searched by name through an index, as in a new file.
    EXPECT_EQ(q("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'MembersByName'"), "1");
    // The order matters: an index serves searches on its leading columns, so this one also helps a
    // search by first name alone.
    EXPECT_EQ(q("SELECT group_concat(name) FROM pragma_index_info('MembersByName')"), "FirstName,LastName,MiddleInitials");
    // So are results, by competition and by either player.
    EXPECT_EQ(q("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = 'index' AND "
                "tbl_name = 'Results' ORDER BY name)"),
              "ResultsByCompetition,ResultsByPartner,ResultsByPlayer");
    EXPECT_EQ(q("SELECT group_concat(name) FROM pragma_index_info('ResultsByPartner')"), "Partner");
    // Awards, by competition.
    EXPECT_EQ(q("SELECT group_concat(name) FROM pragma_index_info('MasterPointsByCompetition')"), "CompetitionID");
    // The EBU check's look-ups by surname, likewise.
    EXPECT_EQ(q("SELECT group_concat(name) FROM pragma_index_info('EBUMembersByLastName')"), "LastName");

    // Values for the rows that predate the columns.
    EXPECT_EQ(q("SELECT group_concat(Sex || Stratum || Privacy) FROM Members"), "000,000,000");
    // NatCode gets a fixed value, whereas Affiliation takes the governing body from the registry.
    EXPECT_EQ(q("SELECT group_concat(NatCode) FROM Competitions"), "EBU,EBU,EBU,EBU");
    EXPECT_EQ(q("SELECT Affiliation FROM ClubNames"), "WBU");
    EXPECT_EQ(q("SELECT group_concat(SessionNo) FROM MasterPoints"), "-1,-1");
    EXPECT_EQ(q("SELECT Disabled FROM ParwellSettings"), ""); // no rows

    // The one-time conversions: colour-1 amounts in quarters, no negative colours,
    // letter codes as flags.
    EXPECT_EQ(q("SELECT MasterPoints || '/' || Colour FROM MasterPoints WHERE ID = 10"), "3.0/1");
    EXPECT_EQ(q("SELECT MasterPoints || '/' || Colour FROM MasterPoints WHERE ID = 11"), "8.0/0");
    // Joins the four flags and the scoring method without a separator, with N for Null. As a set
    // flag is -1, "0-10-10" reads 0, -1, 0, -1, 0: Swiss and external, with scoring method 0.
    auto flags = [&](int id) {
        return q("SELECT Individual || IsSwiss || IsTeams || IsExternal || ifnull(ScoringMethod, 'N') "
                 "FROM Competitions WHERE ID = " +
                 std::to_string(id));
    };
    EXPECT_EQ(flags(5), "00-1-11"); // teams: T
    EXPECT_EQ(flags(6), "0-10-10");  // Swiss: S
    EXPECT_EQ(flags(7), "-100-10");  // individual: I
    EXPECT_EQ(flags(8), "0000N");     // no code: not converted

    // The uniqueness pass ran after the upgrade.
    EXPECT_EQ(q("SELECT group_concat(UniquenessFlag) FROM Members ORDER BY MembershipNumber"), "2,2,4");

    // Opened again, by a new object and by the same one told of a new file:
    // no message, nothing converted again.
    {
        cDatabase again;
        openOnce(again);
        // NewDatabase makes the object look at the file afresh, so the next OpenDB checks the
        // layout again. Another conversion would show at once, as 3.0 would become 0.75.
        again.NewDatabase();
        again.OpenDB();
        again.CloseDB();
    }
    EXPECT_EQ(q("SELECT MasterPoints FROM MasterPoints WHERE ID = 10"), "3.0");
    EXPECT_EQ(script.boxes().size(), 1u);
}

TEST_F(UpgradeTest, AFailedPassLeavesTheFileAsItWasAndRunsWholeNextTime) {
    // Something refuses the conversion's change of awards.
    sqlExec(clubHost(), "CREATE TRIGGER NoChange BEFORE UPDATE ON MasterPoints BEGIN SELECT RAISE(ABORT, 'awards are "
                        "read-only'); END;");
    script.expectTitle("Database Update Required", vbOK);
    {
        cDatabase db;
        db.setDatabaseFolder(folder);
        try {
            db.OpenDB();
            ADD_FAILURE() << "opened";
        } catch (const dz::com::Error& e) {
            // Searching backwards from position 0 finds the text only at the very start, so this
            // checks how the message begins. The cause itself is looked for anywhere in the rest.
            EXPECT_EQ(e.description().rfind("Failed to open membership database C:\\Club\\ClubMembers.mdb:\r\n\r\n", 0),
                      0u);
            EXPECT_NE(e.description().find("awards are read-only"), std::string::npos) << e.description();
        }
        // The failed OpenDB has given its count back, so the caller must not call CloseDB for it.
        EXPECT_EQ(db.openCount(), 0);
    }
    script.verify();
    // Added columns are gone again, the retired one is back and the amount is still 12.0. Layout
    // and data go back together, so the file cannot be left with new columns and old amounts.
    EXPECT_EQ(columnType("Competitions", "QualiFinal"), "");
    EXPECT_EQ(columnType("Competitions", "ExternalType"), "Text (4)");
    EXPECT_EQ(columnType("Members", "Title"), "");
    EXPECT_EQ(q("SELECT MasterPoints FROM MasterPoints WHERE ID = 10"), "12.0");

    sqlExec(clubHost(), "DROP TRIGGER NoChange");
    // The message comes again because the file still has the old layout. This time the amount is
    // divided, and just once.
    script.expectTitle("Database Update Required", vbOK);
    cDatabase db;
    db.setDatabaseFolder(folder);
    db.OpenDB();
    db.CloseDB();
    EXPECT_EQ(q("SELECT MasterPoints FROM MasterPoints WHERE ID = 10"), "3.0");
    EXPECT_EQ(columnType("Competitions", "ExternalType"), "");
}

TEST_F(UpgradeTest, AColumnThatCannotBeRemovedIsReportedAndThePassGoesOn) {
    // SQLite refuses to drop a column that an index uses, which makes this one removal fail while
    // the others can go through.
    sqlExec(clubHost(), "CREATE INDEX ByCode ON Competitions (MasterPointsCode)");
    // The boxes are expected in this order. The second text stops at "0x", so the error number
    // that follows is left open.
    script.expectTitle("Database Update Required", vbOK)
        .expectBox("Database Update Warning",
                   "Failed to remove obsolete column MasterPointsCode from database table Competitions\r\n\r\n"
                   "Microsoft Access reports error number 0x",
                   vbOK);
    cDatabase db;
    db.setDatabaseFolder(folder);
    db.OpenDB();
    db.CloseDB();
    script.verify();
    EXPECT_EQ(script.boxes()[1].buttons, dz::forms::vbInformation);
    // The column that could not be removed stays with its type, the other retired column goes, and
    // the conversion of amounts still takes place. A failed removal is a warning, unlike the
    // failed conversion in the test before.
    EXPECT_EQ(columnType("Competitions", "MasterPointsCode"), "Text (4)");
    EXPECT_EQ(columnType("Competitions", "ExternalType"), "");
    EXPECT_EQ(q("SELECT MasterPoints FROM MasterPoints WHERE ID = 10"), "3.0");
}

TEST_F(ClubTest, AFileAtTheCurrentLayoutPassesWithoutMessageAndAwardsGetTheirColour) {
    newClubFile();
    // The three awards cover three cases: -1 takes colour 3 from its competition, 5 is a colour of
    // its own and stays, and the last names competition 9, which does not exist, so its -1 has
    // nothing to be replaced by.
    sqlExec(clubHost(), "INSERT INTO Competitions (ID, CompetitionName, MasterPointsColour) VALUES (4, 'Cup', 3);"
                        "INSERT INTO MasterPoints (CompetitionID, MembershipNumber, MasterPoints, Colour) "
                        "VALUES (4, 1, 2, -1), (4, 2, 2, 5), (9, 3, 2, -1);");
    cDatabase db;
    db.setDatabaseFolder(folder);
    db.OpenDB();
    db.CloseDB();
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT group_concat(Colour) FROM MasterPoints ORDER BY ID"), "3,5,-1");
    // Filling in the colours is not a layout change, so the user is told nothing.
    EXPECT_EQ(script.boxes().size(), 0u);
}

TEST_F(UpgradeTest, AFileAtItsColumnLimitIsToldOnceAndTheRestIsUpgraded) {
    // Partnerships already holds as many columns as the file allows: neither
    // of its two new columns can be added.
    std::string columns = "LowerPlayer Long NOT NULL, HigherPlayer Long NOT NULL, HigherFirst Long, Handicap Double, "
                          "KnownAs Text (100), Active Bit DEFAULT -1";
    // The six columns named above and these 1994 make 2000, the number SQLite allows in a table by
    // default.
    for (int i = 0; i < 1994; ++i) columns += ", Spare" + std::to_string(i) + " Long";
    sqlExec(clubHost(), "DROP TABLE Partnerships; CREATE TABLE Partnerships (" + columns + ")");
    const std::string limitText =
        "Your database has reached the maximum number of field updates. This is a limitation of Microsoft Access "
        "databases. If you have Microsoft Access installed on your computer you can fix the problem as follows:\r\n"
        "\r\n"
        "1. Close the Tallyhall application.\r\n"
        "2. Start Microsoft Access and open your Club Membership \r\n"
        "    Database file.\r\n"
        "3. Click on the \"Tools\" menu and choose \"Database Utilities...\"\r\n"
        "    then \"Compact and Repair Database\"\r\n"
        "\r\n"
        "If you do not have Microsoft Access, please contact your supplier of the Brannock Fernhollow, who should be "
        "able to help you fix your database.";
    // Two columns cannot be added, yet a single box about the limit is expected after the usual
    // one. The count of two boxes below would catch a second.
    script.expectTitle("Database Update Required", vbOK).expectBox("Error updating database layout", limitText, vbOK);
    cDatabase db;
    db.setDatabaseFolder(folder);
    db.OpenDB();
    db.CloseDB();
    script.verify();
    ASSERT_EQ(script.boxes().size(), 2u);
    EXPECT_EQ(script.boxes()[1].text, limitText);
    EXPECT_EQ(script.boxes()[1].buttons, dz::forms::vbCritical);
    // The limit belongs to this one table, so the pass carries on: Members gets its Title and the
    // amounts are converted.
    EXPECT_EQ(columnType("Partnerships", "ParwellSeed"), "");
    EXPECT_EQ(columnType("Members", "Title"), "Text (20)");
    EXPECT_EQ(q("SELECT MasterPoints FROM MasterPoints WHERE ID = 10"), "3.0");
}

TEST_F(UpgradeTest, NamesCompareWithoutRegardToCaseInAFileMadeWithoutThatCollation) {
    // The old file's name columns compare letter case as written.
    sqlExec(clubHost(),
            "ALTER TABLE Members RENAME TO OldMembers; "
            "CREATE TABLE Members (MembershipNumber Long NOT NULL PRIMARY KEY, EBUNumber Text (20), "
            " FirstName Text (50), MiddleInitials Text (20), LastName Text (50), FuzzedFirstName Text (50), "
            " FuzzedLastName Text (50), KnownAs Text (50), email Text (100), Address Text, HomePhone Text (50), "
            " WorkPhone Text (50), MobilePhone Text (50), Notes Text, MemberType Text (50), DateOfJoining Date, "
            " SubsPaid Date, SubsDue Date, AmountOwing Double, Active Bit DEFAULT -1, Handicap Double); "
            "INSERT INTO Members SELECT * FROM OldMembers; DROP TABLE OldMembers;");
    // The small j is the point of this row: with case counted, this John would be alone in his
    // group and get flag 4.
    sqlExec(clubHost(), "INSERT INTO Members (MembershipNumber, FirstName, MiddleInitials, LastName, Handicap) VALUES "
                        "(4, 'john', '', 'Baker', 50)");
    script.expectTitle("Database Update Required", vbOK);
    cDatabase db;
    openOnce(db);
    // John Adams, John Adler and john Baker are one group of first names.
    EXPECT_EQ(q("SELECT group_concat(UniquenessFlag) FROM (SELECT * FROM Members ORDER BY MembershipNumber)"),
              "2,2,4,3");
    EXPECT_EQ(db.GetMembershipID("JOHN", "", "BAKER"), 4);
    EXPECT_EQ(db.GetMembershipID("John", "", "adams"), 1);
    // Working out one group again by a name in capitals must reach the same members and leave the
    // same flags.
    db.SetNameUniquenessFlags("JOHN");
    EXPECT_EQ(q("SELECT group_concat(UniquenessFlag) FROM (SELECT * FROM Members ORDER BY MembershipNumber)"),
              "2,2,4,3");
    // The search by name goes through the index.
    sqlite3* file = nullptr;
    // A read-only connection of the test's own is enough, since the plan is asked for and no data
    // is changed.
    ASSERT_EQ(sqlite3_open_v2(clubHost().c_str(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* plan = nullptr;
    // SQLite can use an index for a comparison only if both have the same collation. The query
    // asks for NOCASE, so finding the index in the plan shows that it was built with NOCASE
    // although the columns were not.
    ASSERT_EQ(sqlite3_prepare_v2(file,
                                 "EXPLAIN QUERY PLAN SELECT MembershipNumber FROM Members WHERE FirstName = 'x' "
                                 "COLLATE NOCASE AND MiddleInitials = '' COLLATE NOCASE AND LastName = 'y' COLLATE NOCASE",
                                 -1, &plan, nullptr),
              SQLITE_OK);
    // The fourth column of each plan row, number 3 counted from 0, is the description that names
    // the index used.
    std::string details;
    while (sqlite3_step(plan) == SQLITE_ROW) details += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
    // The statement has to be finalized first: sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(plan);
    sqlite3_close(file);
    EXPECT_NE(details.find("MembersByName"), std::string::npos) << details;
}
