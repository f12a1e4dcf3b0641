// The database object: counted open and close, statements, quoting, field
// readers, several objects and processes on one file, and files it refuses.
#include "DataTestSupport.h"

#include "platform/ado/Ado.h"
#include "platform/runtime/DateTime.h"
#include "shared/BridgeShares.h"

#include "platform/testing/Processes.h"
#include "platform/testing/TimesOfDay.h"

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>

using namespace datatest;
namespace ado = dz::ado;

namespace {

// Runs f and answers the description of the error it raises. number and source are written only
// when there is one, so a caller's starting value shows that nothing was raised. Exceptions of
// other types pass through and fail the test.
std::string errorText(const std::function<void()>& f, std::int32_t* number = nullptr, std::string* source = nullptr) {
    try {
        f();
    } catch (const dz::com::Error& e) {
        if (number) *number = e.number();
        if (source) *source = e.source();
        return e.description();
    }
    return "<no error>";
}

// Adds nothing to its base but gives these tests a suite name of their own. Each starts with a
// fresh club file, the folder set and the database still closed.
class DatabaseTest : public OpenClubTest {};

} // namespace

TEST_F(DatabaseTest, ANewFileFromTheProFormaOpensWithoutAnyMessage) {
    db.OpenDB();
    EXPECT_TRUE(db.isOpen());
    auto tables = db.connection().tables();
    // A missing table is reported by name, and the loop goes on to the remaining ones.
    for (const char* t : {"Members", "Partnerships", "Competitions", "Results", "MasterPoints", "Settings", "ClubNames",
                          "ClubPolicies", "ParwellSettings", "EBUMembershipList"})
        EXPECT_NE(std::find(tables.begin(), tables.end(), t), tables.end()) << t;
    // Rows inserted without Active are current.
    db.Execute("Insert into Members (MembershipNumber, FirstName, LastName) Values (1, 'Ann', 'Lee')");
    // Member 2 does not exist; the file accepts the pair all the same.
    db.Execute("Insert into Partnerships (LowerPlayer, HigherPlayer) Values (1, 2)");
    auto rs = db.OpenRecordset("Select Active from Members");
    // The reader's own default is false, so a true can only come from the value the file gave the
    // column.
    EXPECT_TRUE(cDatabase::GetBooleanField(rs, "Active", false));
    rs = db.OpenRecordset("Select Active from Partnerships");
    EXPECT_TRUE(cDatabase::GetBooleanField(rs, "Active", false));
    // A number in use is refused by the file.
    std::int32_t number = 0;
    // Number 1 was used above, so the primary key refuses it. Only the error number is kept; had
    // nothing been raised, it would still be 0 and the next check would fail.
    errorText([&] { db.Execute("Insert into Members (MembershipNumber) Values (1)"); }, &number);
    EXPECT_EQ(number, ado::E_FAIL);
    // The failed Execute has given back the level it took, and only the OpenDB above still counts.
    EXPECT_EQ(db.openCount(), 1);
    db.CloseDB();
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(script.boxes().size(), 0u);
}

TEST_F(DatabaseTest, OpensAreCounted) {
    db.OpenDB();
    db.OpenDB();
    // Two opens less one close leave one level, so the connection stays. Only the next close ends
    // it.
    db.CloseDB(false);
    EXPECT_TRUE(db.isOpen());
    db.CloseDB(false);
    EXPECT_FALSE(db.isOpen());
    db.CloseDB(false); // nothing open: nothing happens
    EXPECT_EQ(db.openCount(), 0);

    db.OpenDB();
    db.OpenDB();
    db.OpenDB();
    // With true, one call drops all three levels at once instead of the last one only.
    db.CloseDB(true);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(DatabaseTest, TheUpgradeRunsOnTheFirstOpenAndAfterAChangeOfFolderOnly) {
    // This open checks the layout and remembers that the folder has been checked. Closing every
    // level then leaves the file free for the ALTER TABLE.
    db.OpenDB();
    db.CloseDB(true);
    // Take a column away behind the object's back: only a new check finds it.
    sqlExec(clubHost(), "ALTER TABLE Members DROP COLUMN Title");
    // The folder has not changed, so no check runs and the missing column stays missing.
    db.OpenDB();
    db.CloseDB();
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT count(*) FROM pragma_table_info('Members') WHERE name = 'Title'"), "0");
    // Folder names are compared without regard to case, so this does not count as a change either.
    db.setDatabaseFolder("c:\\CLUB"); // the same folder in another case
    db.OpenDB();
    db.CloseDB();
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT count(*) FROM pragma_table_info('Members') WHERE name = 'Title'"), "0");
    // Another folder (and back) makes the next open check the file.
    db.setDatabaseFolder("C:\\Elsewhere");
    // Setting another folder is enough to forget the check. C:\Elsewhere is never opened and need
    // not exist.
    db.setDatabaseFolder(folder);
    // Announced before OpenDB, because the upgrade shows its box during the open and the strict
    // responder fails on a box nobody expected.
    script.expectTitle("Database Update Required", dz::forms::vbOK);
    db.OpenDB();
    db.CloseDB();
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT count(*) FROM pragma_table_info('Members') WHERE name = 'Title'"), "1");
}

TEST_F(DatabaseTest, OpeningWithoutAFolderOrAFile) {
    cDatabase none;
    std::int32_t number = 0;
    std::string source;
    // Without a folder the error comes from cDatabase itself, with vbObjectError as its number.
    EXPECT_EQ(errorText([&] { none.OpenDB(); }, &number, &source), "Attempt to use database before path set.");
    EXPECT_EQ(number, dz::com::vbObjectError);
    EXPECT_EQ(source, "cDatabase");
    EXPECT_FALSE(none.isOpen());

    // The log is read at the end of the test, so its folder is put in place first.
    std::filesystem::create_directories(prefix.host("C:\\Diagnostics"));
    cDatabase missing;
    missing.setDatabaseFolder("C:\\Nowhere");
    std::string text = errorText([&] { missing.OpenDB(); });
    EXPECT_EQ(text, "Failed to open membership database C:\\Nowhere\\ClubMembers.mdb:\r\n\r\n"
                    "Could not find file 'C:\\Nowhere\\ClubMembers.mdb'.");
    EXPECT_EQ(missing.openCount(), 0);
    // SQLite creates a missing file by default. The layer must not, or a mistyped folder would
    // yield an empty club.
    EXPECT_FALSE(std::filesystem::exists(prefix.host("C:\\Nowhere\\ClubMembers.mdb")));
    // The log holds the same text that the caller received.
    EXPECT_NE(readFile(prefix.host(BridgeShares::DiagnosticsLog)).find(text), std::string::npos);
}

TEST_F(DatabaseTest, ExecuteGivesItsLevelBackAndPassesTheProvidersErrorOn) {
    db.OpenDB();
    std::int32_t number = 0;
    std::string source;
    // The provider's number and source come through unchanged, not replaced by "cDatabase" as in
    // the layer's own errors.
    std::string text = errorText([&] { db.Execute("Select * from NoSuchTable"); }, &number, &source);
    EXPECT_EQ(number, ado::DB_E_NOTABLE);
    EXPECT_EQ(source, ado::providerSource);
    EXPECT_NE(text.find("no such table"), std::string::npos);
    // The one level left is the test's own OpenDB.
    EXPECT_EQ(db.openCount(), 1);
}

// SQLString trims outer blanks, writes "%" as "%p", CR as "%c" and LF as "%l", doubles single
// quotes and puts quotes around the result. With ensure set, a text that is empty after trimming
// becomes a single blank. Escaping "%" itself keeps a typed "%l" apart from a line feed: it is
// stored as "%pl".
TEST(Quoting, SQLStringAndSQLDate) {
    struct Case { std::string in; bool ensure; std::string out; };
    const Case cases[] = {
        {"50% O'Hara", false, "'50%p O''Hara'"},
        {"  a\r\nb  ", false, "'a%c%lb'"},
        {"", true, "' '"},
        {"", false, "''"},
        {"   ", true, "' '"},
        {"it's %l", false, "'it''s %pl'"},
    };
    for (const auto& c : cases) EXPECT_EQ(cDatabase::SQLString(c.in, c.ensure), c.out) << c.in;
    // SQLDate rounds to the nearest whole day, and an exact half goes to the even one: 36526.75
    // gives 36527, 36526.5 gives 36526 and 36527.5 gives 36528.
    EXPECT_EQ(cDatabase::SQLDate(36526.75), "36527");
    EXPECT_EQ(cDatabase::SQLDate(36526.5), "36526");
    EXPECT_EQ(cDatabase::SQLDate(36527.5), "36528");
    EXPECT_EQ(cDatabase::SQLDate(dz::rt::DateSerial(2000, 1, 1)), "36526");
    EXPECT_EQ(cDatabase::SQLDate(-36522.4), "-36522");
    EXPECT_EQ(cDatabase::BoolValue(true), 1);
    EXPECT_EQ(cDatabase::BoolValue(false), 0);
}

// SQLDay drops the time where SQLDate rounds it: six in the evening of day 36526 is 36526.75,
// which SQLDate would move to 36527.
TEST(Quoting, SQLDayIsTheDayADateAndTimeFallsOnAtAnyHour) {
    // 1 January 2000, and 1 January 1800, whose time is a fraction of a
    // negative day number counted the other way.
    for (double day : {36526.0, -36522.0}) {
        for (const auto& t : dz::testing::kTimesOfDay) {
            SCOPED_TRACE(std::to_string(day) + " " + t.text);
            // For days before zero the fraction is taken away from the number, so six in the
            // evening of day -36522 is -36522.75. Cutting the fraction off towards zero gives the
            // right day on both sides.
            const double date = dz::rt::combineDateTime(day, t.fraction);
            EXPECT_EQ(cDatabase::SQLDay(date), std::to_string(static_cast<int>(day)));
            EXPECT_EQ(cDatabase::SQLDayValue(date), day);
        }
    }
}

// Sends each text through SQLString and back through GetTextField, which undoes the escapes. The
// samples have no outer blanks, since SQLString would trim them.
TEST_F(DatabaseTest, TextWrittenThroughSqlReadsBackUnchanged) {
    const std::string texts[] = {"50% O'Hara", "line one\r\nline two\nthree\rfour", "100%l sure", "%p%c%l",
                                 "'quoted'", "caf\xC3\xA9"};
    db.OpenDB();
    int id = 1;
    for (const auto& t : texts) {
        // The "%p%c%l" sample is the hard one: it goes in as "%pp%pc%pl" and must not come back as
        // a percent sign and a line break.
        db.Execute("Insert into Members (MembershipNumber, Notes) Values (" + std::to_string(id++) + ", " +
                   cDatabase::SQLString(t) + ")");
    }
    // The numbers were given in the order of texts, so this order lines the rows up with the
    // array.
    auto rs = db.OpenRecordset("Select Notes from Members Order by MembershipNumber");
    for (const auto& t : texts) {
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(cDatabase::GetTextField(rs, "Notes", false, ""), t);
        rs->MoveNext();
    }
}

// EncodeText leaves outer blanks and quotes alone, so every text comes back exactly, which
// SQLString cannot promise.
TEST(Quoting, EncodeTextIsTheInverseOfDecodeText) {
    const std::string texts[] = {"Oak%club", "  a\r\nb  ", "%p%c%l", "it's", "", "100%l sure", "caf\xC3\xA9 & co"};
    for (const auto& t : texts) EXPECT_EQ(cDatabase::DecodeText(cDatabase::EncodeText(t)), t) << t;
    EXPECT_EQ(cDatabase::EncodeText("  50% O'Hara\r\n"), "  50%p O'Hara%c%l"); // no trimming, no quoting
}

TEST_F(DatabaseTest, FieldReadersGiveTheirDefaults) {
    db.OpenDB();
    // Written as plain SQL, because SQLString would have trimmed the blanks around the name that
    // the first two checks need.
    db.Execute("Insert into Members (MembershipNumber, FirstName, Handicap, DOB, Notes) "
               "Values (1, '  Ann  ', 47.5, 36526.75, Null)");
    auto rs = db.OpenRecordset("Select * from Members");
    EXPECT_EQ(cDatabase::GetTextField(rs, "FirstName", true, "x"), "Ann");
    EXPECT_EQ(cDatabase::GetTextField(rs, "FirstName", false, "x"), "  Ann  ");
    // Trimming applies to a value that was read, not to the default, which comes back with its
    // blanks.
    EXPECT_EQ(cDatabase::GetTextField(rs, "Notes", true, " dflt "), " dflt ");
    EXPECT_EQ(cDatabase::GetTextField(rs, "NoSuchField", true, "none"), "none");
    EXPECT_EQ(cDatabase::GetNumericField(rs, "Stratum", -1), -1);     // Null
    EXPECT_EQ(cDatabase::GetNumericField(rs, "NoSuchField", -1), -1); // missing
    EXPECT_EQ(cDatabase::GetNumericField(rs, "FirstName", -1), -1);   // not a number
    EXPECT_EQ(cDatabase::GetNumericField(rs, "MembershipNumber", -1), 1);
    EXPECT_DOUBLE_EQ(cDatabase::GetNonIntegerField(rs, "Handicap", 0), 47.5);
    // Nothing was inserted for AmountOwing, so it is Null and the default is given.
    EXPECT_DOUBLE_EQ(cDatabase::GetNonIntegerField(rs, "AmountOwing", 3.5), 3.5);
    EXPECT_TRUE(cDatabase::GetBooleanField(rs, "Active", false));
    EXPECT_TRUE(cDatabase::GetBooleanField(rs, "Privacy", true) == false); // default 0
    // A stored date keeps its time of day.
    EXPECT_DOUBLE_EQ(cDatabase::GetDateField(rs, "DOB", 0), 36526.75);
    // Half past nine with no date: 9.5 / 24 of a day. A Null field answers with the day of this
    // default and drops the time. A field that is missing, or whose text is no date, answers 36526
    // (1 January 2000) whatever the default is.
    double nineThirty = dz::rt::combineDateTime(dz::rt::oleNoDate, 9.5 / 24);
    EXPECT_DOUBLE_EQ(cDatabase::GetDateField(rs, "SubsDue", nineThirty), dz::rt::oleNoDate);
    EXPECT_DOUBLE_EQ(cDatabase::GetDateField(rs, "NoSuchField", nineThirty), 36526.0);
    EXPECT_DOUBLE_EQ(cDatabase::GetDateField(rs, "FirstName", 0), 36526.0);
    // Moves past the only row; reading there gives the default and raises nothing.
    rs->MoveNext();
    EXPECT_EQ(cDatabase::GetTextField(rs, "FirstName", true, "at end"), "at end"); // no current row
}

TEST_F(DatabaseTest, TwoObjectsAndASecondProcessSeeEachOthersWrites) {
    cDatabase other;
    other.setDatabaseFolder(folder);
    // addMember opens and closes the file by itself, so the other object has to find the row in
    // the file and not in a shared connection.
    EXPECT_EQ(addMember(db, "Ann", "Lee"), 1);
    EXPECT_TRUE(other.MemberExists(1));
    EXPECT_EQ(addMember(other, "Ben", "Ray"), 2);
    EXPECT_EQ(db.GetFullName(2), "Ben Ray");
    // Both hold the file open at once.
    db.OpenDB();
    other.OpenDB();
    // Both connections are open here. The write is committed at once, so db sees it without
    // reopening.
    other.SetPlayerStratum(1, 3);
    EXPECT_EQ(db.GetPlayerStratum(1), 3);
    db.CloseDB();
    other.CloseDB();

    // Both objects are closed by now, and the child makes one of its own, because a SQLite
    // connection must not be shared between processes. The child's result is its exit code: 0 when
    // it was given number 3, otherwise 2.
    const int code = dz::testing::runInChild([&] {
        cDatabase child;
        child.setDatabaseFolder(folder);
        return addMember(child, "Cat", "Fox") == 3 ? 0 : 2;
    });
    // A -1 is kept apart from the child's own codes 0 and 2 and stops the test here.
    ASSERT_NE(code, -1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(db.GetFullName(3), "Cat Fox");
    EXPECT_EQ(other.NextAvailableMemberNo(), 4);
}

// A method that opens the file itself must give its level back when it throws. Otherwise the count
// would never return to zero and the file would stay open.
TEST_F(DatabaseTest, AFailureInsideAnOperationGivesItsLevelBack) {
    addMember(db, "Ann", "Lee", "", 7);
    EXPECT_EQ(db.openCount(), 0);
    // Number 7 is taken, so the insert fails after the file has been opened.
    EXPECT_NE(errorText([&] { addMember(db, "Bob", "Lee", "", 7); }), "<no error>");
    EXPECT_EQ(db.openCount(), 0);
    EXPECT_EQ(errorText([&] { db.MakeRegularPartnership(7, 7, 50, true, ""); }),
              "You cannot partner a player with themself.");
    EXPECT_EQ(db.openCount(), 0);
    db.OpenDB();
    // The -1 asks for the mean of the two handicaps, a different path to the same refusal. This
    // time the file was already open, and exactly that one level must remain.
    EXPECT_NE(errorText([&] { db.MakeRegularPartnership(7, 7, -1, true, ""); }), "<no error>");
    EXPECT_EQ(db.openCount(), 1); // the caller's own level stays
    db.CloseDB();
    EXPECT_FALSE(db.isOpen());
}

// ---- files the object refuses ----------------------------------------------

TEST_F(ClubTest, AFileThatIsNoDatabaseIsRefusedAndLeftAsItWas) {
    // ClubTest copies no file by itself, so the test can put its own under the club's file name.
    auto file = clubHost();
    std::filesystem::create_directories(file.parent_path());
    // The length is given because the text holds zero bytes, at which a plain literal would end: 4
    // + 15 + 1 = 20. The 400 filler bytes follow.
    const std::string bytes = std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(400, 'x');
    { std::ofstream(file, std::ios::binary) << bytes; }
    cDatabase db;
    db.setDatabaseFolder(folder);
    std::string text = errorText([&] { db.OpenDB(); });
    EXPECT_EQ(text, "Failed to open membership database C:\\Club\\ClubMembers.mdb:\r\n\r\n"
                    "Unrecognized database format 'C:\\Club\\ClubMembers.mdb'.");
    // Compared byte for byte, so even a rewritten header would show.
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(ClubTest, ADatabaseOfAnUnknownLayoutIsRefusedUntouched) {
    auto file = clubHost();
    std::filesystem::create_directories(file.parent_path());
    // A sound SQLite file, but with none of the club's tables. Taking it for an old layout would
    // add them to someone else's data.
    sqlExec(file, "CREATE TABLE Invoices (Number Long, Amount Double); INSERT INTO Invoices VALUES (1, 9.5);");
    cDatabase db;
    db.setDatabaseFolder(folder);
    std::string text = errorText([&] { db.OpenDB(); });
    // rfind with position 0 finds the text only at the very start, so this checks a prefix.
    EXPECT_EQ(text.rfind("Failed to open membership database C:\\Club\\ClubMembers.mdb:\r\n\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("not a club membership database"), std::string::npos) << text;
    EXPECT_EQ(db.openCount(), 0);
    // The list of tables shows that the refusal came before any table was created. The empty list
    // of boxes below shows that no upgrade was offered either.
    EXPECT_EQ(sqlScalar(file, "SELECT group_concat(name) FROM sqlite_master"), "Invoices");
    EXPECT_EQ(sqlScalar(file, "SELECT Amount FROM Invoices"), "9.5");
    EXPECT_EQ(script.boxes().size(), 0u);
}

TEST_F(ClubTest, ALockedFileFailsClearlyAndOpensOnceFree) {
    newClubFile();
    auto file = clubHost();
    // Another program holds the file with a write lock of the old journal kind.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    // The pro-forma is in WAL mode, where readers get in beside a writer. Switching to a rollback
    // journal first makes BEGIN EXCLUSIVE shut readers out as well.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE; "
                                   "INSERT INTO ClubNames (ClubName) VALUES ('x')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Shortens the wait for the lock to a tenth of a second. The setting is a default beyond this
    // test, so it is put back right after the attempt.
    dz::ado::setDefaultBusyTimeout(100);
    cDatabase db;
    db.setDatabaseFolder(folder);
    std::string text = errorText([&] { db.OpenDB(); });
    dz::ado::setDefaultBusyTimeout(5000);
    EXPECT_EQ(text.rfind("Failed to open membership database C:\\Club\\ClubMembers.mdb:\r\n\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("locked"), std::string::npos) << text;
    EXPECT_EQ(db.openCount(), 0);
    // The holder's row is undone, which is why the club name reads as empty below.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    db.NewDatabase();
    db.OpenDB();
    EXPECT_EQ(db.LatestClubName(), "");
    db.CloseDB();
}

TEST_F(DatabaseTest, OpenExternalWorksOnAnyFileAndItsFolder) {
    addMember(db, "Ann", "Lee");
    // Neither the name nor the extension is that of a club file, and its layout is the old one, so
    // opening it also runs the upgrade.
    makeOldLayout(host("C:\\Archive\\Club Archive.bak"));
    script.expectTitle("Database Update Required", dz::forms::vbOK);
    cDatabase ext;
    ext.setDatabaseFolder(folder);
    ext.OpenExternal("C:\\Archive\\Club Archive.bak");
    script.verify();
    // OpenExternal moves the object to the folder of the file it opened, replacing the one set
    // before.
    EXPECT_EQ(ext.DatabaseFolder(), "C:\\Archive");
    EXPECT_EQ(ext.LatestClubName(), "Old Town Bridge Club");
    EXPECT_EQ(ext.GetFullName(3), "Mary Smith");
    // The other object stays on its own file.
    EXPECT_EQ(db.GetFullName(1), "Ann Lee");
    // Member 3 exists in the archive only; finding her here would mean that the two objects share
    // a file.
    EXPECT_EQ(db.GetFullName(3), "");
    // The external file counts as one level like any other. Closing it ends the link to the .bak,
    // and the next OpenDB looks for ClubMembers.mdb in C:\Archive, where there is none.
    ext.CloseDB();
    EXPECT_EQ(sqlScalar(host("C:\\Archive\\Club Archive.bak"),
                        "SELECT count(*) FROM pragma_table_info('Members') WHERE name = 'Title'"),
              "1");
    // With the level given back, the object is on ClubMembers.mdb of that folder.
    EXPECT_NE(errorText([&] { ext.OpenDB(); }).find("C:\\Archive\\ClubMembers.mdb"), std::string::npos);

    // A failure of OpenExternal is raised but not logged.
    std::filesystem::create_directories(prefix.host("C:\\Diagnostics"));
    cDatabase none;
    std::string text = errorText([&] { none.OpenExternal("C:\\Archive\\Missing.bak"); });
    EXPECT_EQ(text.rfind("Failed to open membership database C:\\Archive\\Missing.bak:", 0), 0u) << text;
    // OpenDB logs a failure, as the test for a missing file shows; here the log must not mention
    // the name. readFile gives an empty text if there is no log at all, which passes too.
    EXPECT_EQ(readFile(prefix.host(BridgeShares::DiagnosticsLog)).find("Missing.bak"), std::string::npos);
}

TEST_F(ClubTest, AFolderWhoseNameHoldsASemicolonWorks) {
    // A semicolon separates the settings of an ADO connection string, so a path put in as it
    // stands would end after "C:\Bridge".
    const std::string odd = "C:\\Bridge; Club";
    auto file = host(odd + "\\ClubMembers.mdb");
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(proformaPath(), file);
    cDatabase db;
    db.setDatabaseFolder(odd);
    EXPECT_EQ(addMember(db, "Ann", "Lee"), 1);
    EXPECT_EQ(sqlScalar(file, "SELECT FirstName FROM Members"), "Ann");

    // Recovery reads an old file in such a folder too.
    makeOldLayout(host(odd + "\\SaveClubMembers.mdb"));
    std::filesystem::remove(file);
    // A fresh pro-forma, so that what is counted below can only have come from the recovered file.
    std::filesystem::copy_file(proformaPath(), file);
    EXPECT_TRUE(db.RecoverData(odd + "\\SaveClubMembers.mdb"));
    // These are competitions 5 to 8 of the old layout.
    EXPECT_EQ(sqlScalar(file, "SELECT count(*) FROM Competitions"), "4");
    EXPECT_EQ(script.boxes().size(), 0u);
}
