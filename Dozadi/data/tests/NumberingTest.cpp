// Certificate and upload numbering, the club name and the settings row.
#include "DataTestSupport.h"

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace datatest;

namespace {

// The open database object, the query helper q and the path of the club file come from the base
// fixture. The numbers live in the file's Settings table, so the tests can upset them with plain
// SQL behind the object's back.
class NumberingTest : public OpenClubTest {};

} // namespace

TEST_F(NumberingTest, ThePrefixIsTheClubsInitials) {
    struct Case { const char* name; const char* prefix; };
    // The prefix takes the first letter of up to four words, in capitals. Punctuation before a
    // word is passed over and a word of digits gives nothing, so "  1066 Club" leaves just C; with
    // no letters at all the prefix is MP.
    const Case cases[] = {
        {"North Town Bridge Club", "NTBC"},
        {"St. Mary's (Ladies) Club", "SMLC"},
        {"one two three four five six", "OTTF"},
        {"  1066 Club", "C"},
        {"123 456", "MP"},
        {"", "MP"},
    };
    for (const auto& c : cases) {
        // Settings has to be emptied too, because the prefix is stored there and a name without
        // initials keeps the stored one: "123 456" would otherwise still show the C of the case
        // before.
        sqlExec(clubHost(), "DELETE FROM ClubNames; DELETE FROM Settings;");
        if (*c.name) {
            std::string name = c.name;
            // Doubles each quote for the SQL text. Stepping on by two passes both the inserted
            // quote and the old one; a step of one would find the same quote again and never end.
            for (size_t at = name.find('\''); at != std::string::npos; at = name.find('\'', at + 2)) name.insert(at, "'");
            sqlExec(clubHost(), "INSERT INTO ClubNames (ClubName) VALUES ('" + name + "')");
        }
        EXPECT_EQ(db.MPCertificatePrefix(), c.prefix) << c.name;
        // Asking for the prefix also stores it, making the Settings row if there is none.
        EXPECT_EQ(q("SELECT MPCertificatePrefix FROM Settings"), c.prefix) << c.name;
    }
}

TEST_F(NumberingTest, CertificateNumbersAreStoredAsTheyAreGiven) {
    db.setLatestClubName("North Town Bridge Club");
    // Numbers are padded with zeros to five digits; a longer one, such as 123456 below, is not
    // cut.
    EXPECT_EQ(db.NextMPCertificateNumber(), "NTBC00001");
    EXPECT_EQ(db.NextMPCertificateNumber(), "NTBC00002");
    EXPECT_EQ(db.GetLastMPCertificateNo(), 2);
    EXPECT_EQ(db.FullCertificateNumber(123456), "NTBC123456");
    // The value given is the last number used, so 41 makes 42 the next one.
    db.ResetLastMPCertificateNo(41);
    EXPECT_EQ(db.NextMPCertificateNumber(), "NTBC00042");
    // A Null counts as no number issued yet, and numbering starts again at 1 in the same row.
    sqlExec(clubHost(), "UPDATE Settings SET LastMPCertificate = Null");
    EXPECT_EQ(db.NextMPCertificateNumber(), "NTBC00001");
    EXPECT_EQ(q("SELECT count(*) FROM Settings"), "1");
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(NumberingTest, UploadNumbersAreNeverHandedOutTwice) {
    EXPECT_EQ(db.NextMPUploadNumber(), "1");
    EXPECT_EQ(db.NextMPUploadNumber(), "2");
    // When the new number cannot be stored the caller is told, and the
    // number is not used up.
    sqlExec(clubHost(), "CREATE TRIGGER Frozen BEFORE UPDATE ON Settings BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    try {
        db.NextMPUploadNumber();
        ADD_FAILURE() << "no error";
    } catch (const dz::com::Error& e) {
        EXPECT_NE(e.description().find("disk trouble"), std::string::npos);
    }
    EXPECT_EQ(db.openCount(), 0);
    sqlExec(clubHost(), "DROP TRIGGER Frozen");
    EXPECT_EQ(db.NextMPUploadNumber(), "3");
}

TEST_F(NumberingTest, TheIssueMethodIsReadWithoutMakingTheRow) {
    EXPECT_EQ(db.MasterPointIssueMethod(), 0);
    EXPECT_EQ(q("SELECT count(*) FROM Settings"), "0");
    db.setMasterPointIssueMethod(2);
    EXPECT_EQ(db.MasterPointIssueMethod(), 2);
    // A stored method outside the known ones reads as 0, the same answer as for a file without the
    // row.
    sqlExec(clubHost(), "UPDATE Settings SET MasterPointMethod = 7");
    EXPECT_EQ(db.MasterPointIssueMethod(), 0);
}

TEST_F(NumberingTest, ClubNamesAndSettingsValues) {
    EXPECT_EQ(db.LatestClubName(), "");
    db.setLatestClubName("Old Club");
    db.setLatestClubName("New Town Club");
    EXPECT_EQ(db.LatestClubName(), "New Town Club");
    // Setting a name adds a row and keeps the earlier one; the name read back is the one added
    // last.
    EXPECT_EQ(q("SELECT count(*) FROM ClubNames"), "2");
    EXPECT_EQ(db.MPCertificatePrefix(), "NTC");
    db.setLatestClubName("2024");
    EXPECT_EQ(db.MPCertificatePrefix(), "NTC"); // no initials: the prefix stays

    // Before anything is stored both dates read as 36526, which is 1 January 2000. Stored dates
    // keep their time of day, as 40000.5 shows.
    EXPECT_DOUBLE_EQ(db.LastUploadDate(), 36526);
    EXPECT_DOUBLE_EQ(db.LastGotEBUNumbers(), 36526);
    db.setLastUploadDate(40000.5);
    db.setLastGotEBUNumbers(40001);
    EXPECT_DOUBLE_EQ(db.LastUploadDate(), 40000.5);
    EXPECT_DOUBLE_EQ(db.LastGotEBUNumbers(), 40001);
    EXPECT_EQ(db.CountyList(), "");
    db.setCountyList("KE,SX,SY");
    EXPECT_EQ(db.CountyList(), "KE,SX,SY");
    EXPECT_EQ(q("SELECT count(*) FROM Settings"), "1");
}

TEST_F(NumberingTest, AnotherProgramTakingANumberAtTheSameMomentNeverGetsTheSameOne) {
    struct Case {
        const char* column;
        std::function<std::string(cDatabase&)> next;
        const char* expected;
    };
    db.setLatestClubName("North Town Bridge Club");
    const Case cases[] = {
        {"LastMPUploadNo", [](cDatabase& d) { return d.NextMPUploadNumber(); }, "3"},
        {"LastMPCertificate", [](cDatabase& d) { return d.NextMPCertificateNumber(); }, "NTBC00003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        sqlExec(clubHost(), std::string("DELETE FROM Settings; INSERT INTO Settings (") + c.column + ") VALUES (1)");
        // The other program has taken number 2 and not yet committed it.
        sqlite3* other = nullptr;
        // BEGIN IMMEDIATE takes the write lock at once, so the file is held while the number 2 is
        // still uncommitted. The call under test has to get its own lock before it reads the last
        // number: reading 1 first and waiting only to write would hand out 2 again.
        ASSERT_EQ(sqlite3_open(clubHost().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other,
                               (std::string("BEGIN IMMEDIATE; UPDATE Settings SET ") + c.column + " = " + c.column +
                                " + 1")
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        auto mine = std::async(std::launch::async, [&] { return c.next(db); });
        // Gives the other thread time to reach the locked file, so that it has to wait. This
        // thread leaves db alone until mine.get() returns, which keeps the object in use by one
        // thread at a time.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        EXPECT_EQ(mine.get(), c.expected);
        EXPECT_EQ(q(std::string("SELECT ") + c.column + " FROM Settings"), "3");
        EXPECT_EQ(db.openCount(), 0);
    }
}
