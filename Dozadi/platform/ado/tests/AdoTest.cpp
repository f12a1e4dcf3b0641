/*
 * Tests a database layer with ADO's manner of working, kept in SQLite files, from opening a file
 * to restoring one over another. Most tests start from a fixture that makes a club file with plain
 * SQLite and opens a connection on it; they then change rows through Execute or a record set and
 * read them back through a second one. Tests of opening, sharing, copying and restoring make their
 * own folder and look at the files beside the database as well, often with forked or helper
 * processes. Because file locks belong to the whole process, such tests close their connections
 * before reading a file's bytes directly.
 */
#include "platform/ado/Ado.h"
#include "platform/ado/Sqlite.h"

#include "platform/fs/Network.h"
#include "platform/fs/Paths.h"
#include "platform/testing/DatabaseFiles.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <string>
#include <vector>

using namespace dz::ado;
namespace com = dz::com;
namespace stdfs = std::filesystem;

namespace {

// Makes an empty SQLite file with the statements given (run by SQLite itself).
void makeDb(const stdfs::path& file, const std::string& script) {
    // sqlite3_open creates a missing file, but an existing one is kept and the script runs on what
    // it holds. Later tests use that to alter a table behind an open connection or to rebuild an
    // archive. A failed ASSERT returns from this function only, and the calling test goes on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    // This close also settles a script that ends in WAL mode: when the last connection closes,
    // SQLite moves the log into the file and removes it, while the mode stays in the header.
    sqlite3_close(db);
}

std::string readAll(const stdfs::path& p) {
    // A file that cannot be opened gives an empty string. The stream has a descriptor of its own,
    // and closing it drops the POSIX locks this process holds on the file, so a connection that
    // must keep its locks may not be open on it.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The three tables differ in how a row can be found: Members has a key that the caller supplies,
// Competitions a counter that SQLite assigns, and Results no key at all. The declared type words
// decide the type in which a value is read back.
const char* kScript =
    "CREATE TABLE Members (MembershipNumber Long NOT NULL PRIMARY KEY, FirstName Text (50) COLLATE NOCASE, "
    "Sex Short, Handicap Double, DOB Date, Active Bit DEFAULT -1, Notes Text COLLATE NOCASE);"
    "CREATE TABLE Competitions (ID INTEGER PRIMARY KEY AUTOINCREMENT, CompetitionName Text (50) COLLATE NOCASE, "
    "MasterPointsColour Integer);"
    "CREATE TABLE Results (Competition Long, Player Long, NetPercentage Double);";

// Each test gets a new object of this class, and with it a folder and a club file of its own, so
// no rows pass from one test to another.
class AdoTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = prefix.driveC() / "club.mdb";
        // The file must exist before Open, which refuses a missing one. It is made as "club.mdb"
        // and opened as "CLUB.MDB", so every test here also relies on the name being found without
        // regard to case.
        makeDb(file, kScript);
        conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\CLUB.MDB");
    }
    // Members are destroyed in reverse order, so the connection goes before the prefix that holds
    // its file.
    dz::testing::TempPrefix prefix;
    stdfs::path file;
    Connection conn;
};

// Runs f and expects a com::Error with this number; when a text is given, the description must
// contain it. Another type of exception is not caught here and fails the test through the test
// framework.
void expectError(std::int32_t number, const std::function<void()>& f, const std::string& text = "") {
    try {
        f();
        // Reached only when f returned normally. It records the failure and goes on, so the checks
        // after the call still run.
        ADD_FAILURE() << "no error raised";
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), number) << e.description();
        if (!text.empty()) {
            EXPECT_NE(e.description().find(text), std::string::npos) << e.description();
        }
    }
}

// Runs fn(0) .. fn(count - 1), each in a copy of this process, all let go
// at the same moment; answers how many copies failed (threw, or did not end
// normally).
int failuresOfProcessesStartedTogether(int count, const std::function<void(int)>& fn) {
    // The pipe is the starting gate: nothing is ever written to it, and the copies wait for its
    // end of file. Without a pipe no copy can run, and all are reported as failed.
    int go[2];
    if (pipe(go) != 0) return count;
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        // Copies that could not be made count as failed further down: with 5 of 8 started, the
        // count begins at 3.
        if (pid < 0) break;
        if (pid == 0) {
            // A pipe reaches its end of file only when no process holds its writing end. A copy
            // that kept its own would wait for itself and hold back the others too.
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1); // all start when the parent closes its end
            int code = 0;
            // Only an exception or an abnormal end makes a copy fail. A failed EXPECT inside fn
            // would leave the code at 0 and go unnoticed, so fn has to throw.
            try {
                fn(i);
            } catch (...) {
                code = 3;
            }
            // _exit leaves at once, without running the destructors and exit handlers copied from
            // the parent, so the copy neither closes the parent's objects nor goes on with the
            // other tests. What fn itself opened is already closed by then.
            _exit(code);
        }
        pids.push_back(pid);
    }
    close(go[0]);
    // Closing the last writing end held by the parent lets all copies go. It has to come after the
    // loop, when every copy exists, and before the waiting, which would otherwise never end.
    close(go[1]);
    int failed = count - static_cast<int>(pids.size());
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A copy ended by a signal has no exit code, so WIFEXITED is asked first.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed;
}

} // namespace

// The type of a value read back follows the declared type of its column, not the way the literal
// was written: 48.5 comes back as a double, and the plain number 36526 as a date because DOB is
// declared Date.
TEST_F(AdoTest, ExecuteCountsRowsAndFieldsReadBackByDeclaredType) {
    EXPECT_EQ(conn.Execute("Insert into Members (MembershipNumber, FirstName, Sex, Handicap, DOB) "
                           "Values (1, 'John', 1, 48.5, 36526)"),
              1);
    EXPECT_EQ(conn.Execute("Insert into Members (MembershipNumber, FirstName) Values (2, 'Mary')"), 1);
    // Both members are counted, though only one has a different Sex before the update. A Select
    // run through Execute changes nothing and answers 0.
    EXPECT_EQ(conn.Execute("Update Members Set Sex = 2"), 2);
    EXPECT_EQ(conn.Execute("Select * from Members"), 0);

    auto rs = conn.OpenRecordset("Select * from Members Order by MembershipNumber");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value("MembershipNumber").valueType(), com::VT_I4);
    // Column names are found without regard to case.
    EXPECT_EQ(rs->value("membershipnumber").toInt32(), 1);
    EXPECT_EQ(rs->value("Sex").valueType(), com::VT_I2);
    EXPECT_EQ(rs->value("Handicap").valueType(), com::VT_R8);
    EXPECT_DOUBLE_EQ(rs->value("Handicap").toDouble(), 48.5);
    EXPECT_EQ(rs->value("DOB").valueType(), com::VT_DATE);
    EXPECT_DOUBLE_EQ(rs->value("DOB").toDate().value, 36526);
    EXPECT_EQ(rs->value("Active").valueType(), com::VT_BOOL);
    EXPECT_TRUE(rs->value("Active").toBool()); // the column's default -1
    EXPECT_EQ(rs->value("FirstName").valueType(), com::VT_BSTR);
    EXPECT_TRUE(rs->value("Notes").isNull());
    EXPECT_EQ(rs->Fields(1).Name(), "FirstName");
    // The length makes the difference: "Text (50)" is reported as adWChar and "Text" without a
    // length as adLongVarWChar, while the values of both are strings.
    EXPECT_EQ(rs->Fields("FirstName").Type(), adWChar);
    EXPECT_EQ(rs->Fields("Notes").Type(), adLongVarWChar);
    rs->MoveNext();
    EXPECT_EQ(rs->value(1).toString(), "Mary");
    EXPECT_TRUE(rs->value("DOB").isNull());
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    // Past the last row there is nothing to read. The set was opened with the defaults, which
    // allow walking forward only, so MovePrevious is refused as a feature and not as a missing
    // row.
    expectError(adErrNoCurrentRecord, [&] { rs->value("FirstName"); });
    expectError(adErrFeatureNotAvailable, [&] { rs->MovePrevious(); });

    // count(*) is an expression without a declared type, and its integer still comes back as
    // VT_I4.
    auto count = conn.OpenRecordset("Select count(*) from Members where FirstName = 'JOHN'");
    EXPECT_EQ(count->value(0).valueType(), com::VT_I4);
    EXPECT_EQ(count->value(0).toInt32(), 1); // text compares without regard to case
    expectError(adErrItemNotFound, [&] { count->Fields("Nope"); });
}

TEST_F(AdoTest, FieldNamesMatchWithoutRegardToAsciiCaseOnly) {
    // Names that a careless fold would confuse: "@" and "`" differ by the
    // case bit alone, and SQLite keeps letters beyond ASCII apart. Of two
    // names alike but for case, the first column answers.
    auto rs = conn.OpenRecordset("Select 1 As \"MixedCase\", 2 As \"a@b\", 3 As \"\xC3\x84rger\", "
                                 "4 As \"MIXEDCASE\", 5 As \"[x]\"");
    // A value from 1 to 5 is both the column expected and the number stored in it, so a match on
    // the wrong column shows at once. "MIXEDCASE" must give 1, not the 4 of the later column
    // spelled exactly so.
    struct Case { const char* name; int value; }; // 0: no such field
    const Case cases[] = {
        {"MixedCase", 1}, {"mixedcase", 1}, {"MIXEDCASE", 1}, {"mIxEdCaSe", 1},
        {"a@b", 2},       {"A@B", 2},       {"a`b", 0},       {"\xC3\x84rger", 3},
        {"\xC3\xA4rger", 0}, {"\xC3\x84RGER", 3}, {"[X]", 5},  {"{x}", 0},
        {"MixedCas", 0},  {"MixedCases", 0}, {"", 0},
    };
    // The case bit is 0x20. It separates "@" from "`" and "[" from "{", and also the second bytes
    // of Ä (0x84) and ä (0xA4), so a fold that ignored the bit everywhere would match all three
    // pairs. Only the letters A to Z may be folded.
    for (int pass = 0; pass < 2; ++pass) { // the second pass finds the names as looked up before
        for (const auto& c : cases) {
            EXPECT_EQ(rs->hasField(c.name), c.value != 0) << c.name;
            if (c.value) {
                EXPECT_EQ(rs->value(c.name).toInt32(), c.value) << c.name;
                EXPECT_EQ(rs->Fields(c.name).Value().toInt32(), c.value) << c.name;
            } else {
                // Fields raises the error for an unknown name, whereas hasField answers false for
                // it.
                expectError(adErrItemNotFound, [&] { rs->Fields(c.name); });
            }
        }
    }
}

TEST_F(AdoTest, TextIsStoredAsGiven) {
    // The text holds what careless quoting or conversion would spoil: an apostrophe, a percent
    // sign, a Windows line end and a letter outside ASCII. It must come back byte for byte.
    std::string odd = "50% O'Hara\r\nline two \xC3\xA9";
    auto rs = conn.OpenRecordset("Members", adOpenDynamic, adLockPessimistic, adCmdTableDirect);
    rs->AddNew();
    rs->setValue("MembershipNumber", std::int32_t{3});
    rs->setValue("Notes", odd);
    rs->Update();
    auto back = conn.OpenRecordset("Select Notes from Members");
    EXPECT_EQ(back->value("Notes").toString(), odd);
}

// FoldCase is a collation that comes with the connection and not with the file, so a query may
// name it on any connection of this layer. The numbers 1 to 6 given to the names settle the order
// of names that compare equal.
TEST_F(AdoTest, EveryConnectionComparesNamesWithoutRegardToCaseInEveryScript) {
    // Names as typed; the file's own NOCASE folds ASCII alone.
    const char* names[] = {"\u00C9mile", "Zo\u00EB", "\u00E9MILE", "\u0410\u043D\u043D\u0430", "zed", "ZO\u00CB"};
    for (int i = 0; i < 6; ++i)
        conn.Execute("Insert into Members (MembershipNumber, FirstName) Values (?, ?)",
                     {com::Variant(std::int32_t{i + 1}), com::Variant(std::string(names[i]))});
    // The second connection takes the host's own path and no provider, and must offer the same
    // collation as the fixture's.
    Connection other;
    other.Open("Data Source=" + file.string());
    for (Connection* c : {&conn, &other}) {
        auto count = [&](const std::string& where, const std::string& name) {
            return c->OpenRecordset("Select count(*) From Members Where " + where, {com::Variant(name)})
                ->value(0)
                .toInt32();
        };
        // Émile and éMILE both match. NoCase below finds only éMILE, since it folds MILE but keeps
        // É and é apart.
        EXPECT_EQ(count("FirstName = ? Collate FoldCase", "\u00E9mile"), 2);
        EXPECT_EQ(count("FirstName = ? Collate NoCase", "\u00E9mile"), 1); // SQLite's own stays as it was
        EXPECT_EQ(count("FirstName = ? Collate foldcase", "zo\u00EB"), 2);
        // Folding goes beyond Latin letters: the Cyrillic name is found although its first and
        // last letters are in the other case.
        EXPECT_EQ(count("FirstName = ? Collate FoldCase", "\u0430\u043D\u043D\u0410"), 1);
        EXPECT_EQ(count("FirstName = ? Collate FoldCase", "ZED"), 1);
        EXPECT_EQ(count("FirstName < ? Collate FoldCase", "\u00E9"), 3); // zed and the Zoës come before é
        auto rs = c->OpenRecordset("Select FirstName From Members Order By FirstName Collate FoldCase, "
                                   "MembershipNumber");
        std::vector<std::string> order;
        for (; !rs->Eof(); rs->MoveNext()) order.push_back(rs->value(0).toString());
        // Names sort by their folded characters, so é comes after z and the Cyrillic name last.
        // The two spellings of Zoë compare equal and keep the order of their numbers, 2 before 6,
        // as do those of Émile, 1 before 3.
        const std::vector<std::string> expected = {"zed", "Zo\u00EB", "ZO\u00CB", "\u00C9mile", "\u00E9MILE",
                                                   "\u0410\u043D\u043D\u0430"};
        EXPECT_EQ(order, expected);
    }
    // The file's layout names no collation of this layer: plain SQLite
    // reads it and finds it sound.
    other.Close();
    // Both connections are closed first, so the helper program meets a file that no one holds.
    conn.Close();
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", file), 0);
    EXPECT_EQ(dz::testing::runSqlitePeer("read", file), 0);
}

// Values bound to the question marks are never parsed as SQL, so quotes, wildcards and NUL bytes
// need no escaping and come back unchanged.
TEST_F(AdoTest, BoundValuesTravelApartFromTheTextAndAreStoredExactly) {
    const std::string insert = "Insert into Members (MembershipNumber, FirstName, Notes, Handicap) Values (?, ?, ?, ?)";
    // The length 6 is given because the text holds a NUL after its first letter; without it the
    // string would end at "a".
    const std::string withNul("a\0b'%_", 6);
    EXPECT_EQ(conn.Execute(insert, {Variant(1), Variant("O'Hara 50%_x"), Variant(withNul), Variant(12.5)}), 1);
    // The same statement again with other values (a Null among them).
    EXPECT_EQ(conn.Execute(insert, {Variant(2), Variant("O'Hara 50%Zx"), Variant::null(), Variant(7)}), 1);
    // The second member, "O'Hara 50%Zx", is there to catch a pattern match: read as a LIKE
    // pattern, "_" would stand for its "Z" and both rows would come back. The different case still
    // matches, because the column is NOCASE.
    auto rs = conn.OpenRecordset("Select MembershipNumber, Notes, Handicap from Members Where FirstName = ?",
                                 {Variant("o'hara 50%_X")});
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value("MembershipNumber").toInt32(), 1);
    EXPECT_EQ(rs->value("Notes").toString(), withNul);
    EXPECT_EQ(rs->value("Handicap").toDouble(), 12.5);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof()) << "\"_\" and \"%\" are no wildcards in a bound value";
    auto second = conn.OpenRecordset("Select Notes, Handicap from Members Where MembershipNumber = ?", {Variant(2)});
    EXPECT_TRUE(second->value("Notes").isNull());
    // The 7 was bound as an integer, and the column declared Double gives it back as a double.
    EXPECT_EQ(second->value("Handicap").valueType(), com::VT_R8);

    // A failing statement changes nothing, and its text runs again afterwards.
    expectError(E_FAIL, [&] { conn.Execute(insert, {Variant(1), Variant("Twice"), Variant(""), Variant(0)}); });
    // Member 1 exists already, so the insert above broke the key and added nothing. The same
    // statement text must work again on the next call and not stay in its failed state.
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 2);
    EXPECT_EQ(conn.Execute(insert, {Variant(3), Variant("Third"), Variant(""), Variant(0)}), 1);
    // As many values as the statement has parameters.
    expectError(DB_E_PARAMNOTOPTIONAL, [&] { conn.Execute(insert, {Variant(4)}); });
    // One value for a statement without parameters is refused with the same number as one value
    // for four of them.
    expectError(DB_E_PARAMNOTOPTIONAL, [&] { conn.OpenRecordset("Select * from Members", {Variant(4)}); });
}

TEST_F(AdoTest, ANewRowChangedOrDeletedAtOnceFindsItsRow) {
    // The row of a query is found by its key, the counter the database gave.
    auto rs = conn.OpenRecordset("Select ID, CompetitionName, MasterPointsColour from Competitions",
                                 adOpenDynamic, adLockPessimistic);
    // Each Update makes the added row current, and the following AddNew starts from there; the
    // loop ends on "Three".
    for (const char* name : {"One", "Two", "Three"}) {
        rs->AddNew();
        rs->setValue("CompetitionName", name);
        rs->Update();
    }
    // No move comes in between, so the change must find ID 3 through the key that SQLite gave to
    // the row on insert.
    rs->setValue("MasterPointsColour", std::int32_t{5});
    rs->Update();
    rs->AddNew();
    rs->setValue("CompetitionName", "Four");
    rs->Update();
    // "Four" is deleted straight after its insert. The rows read back must be IDs 1 to 3, and the
    // 5 must stand at "Three" alone.
    rs->Delete();
    auto back = conn.OpenRecordset("Select ID, CompetitionName, MasterPointsColour from Competitions Order By ID");
    std::string rows;
    for (; !back->Eof(); back->MoveNext())
        rows += back->value("ID").toString() + back->value("CompetitionName").toString() + "/" +
                (back->value("MasterPointsColour").isNull() ? "-" : back->value("MasterPointsColour").toString()) + " ";
    EXPECT_EQ(rows, "1One/- 2Two/- 3Three/5 ");
}

// What a connection has learnt about a table has to be dropped once the table is altered. The
// refusal in the middle of the test is the sign of that: with the columns known before, the second
// change would be accepted.
TEST_F(AdoTest, ALayoutChangedByThisConnectionIsReadAgain) {
    // A table without a key: a row is found by all of its columns, so a column
    // added afterwards must be among those a change is found by.
    conn.Execute("Create Table Loose (a Long, b Text (10))");
    conn.Execute("Insert into Loose (a, b) Values (?, ?)", {Variant(1), Variant("x")});
    auto rs = conn.OpenRecordset("Select a, b from Loose", adOpenDynamic, adLockPessimistic);
    // This change makes the connection look up the columns of Loose, so there is something out of
    // date to be caught after the Alter.
    rs->setValue("b", "y");
    rs->Update();
    conn.Execute("Alter Table Loose Add Column c Long");
    auto after = conn.OpenRecordset("Select a, b from Loose", adOpenDynamic, adLockPessimistic);
    after->setValue("b", "z");
    // The table now has a, b and c, but the record set holds only a and b, which no longer
    // identify a row.
    expectError(E_FAIL, [&] { after->Update(); }, "Insufficient key column information");
    after->CancelUpdate();
    auto all = conn.OpenRecordset("Select a, b, c from Loose", adOpenDynamic, adLockPessimistic);
    // With all three columns selected the row is found, although its c is Null; the comparison has
    // to count Null as equal to Null.
    all->setValue("b", "z");
    all->Update();
    EXPECT_EQ(conn.OpenRecordset("Select b from Loose")->value(0).toString(), "z");
}

TEST_F(AdoTest, ALayoutChangedByAnotherProgramIsReadAgain) {
    // As above, with the column added by another connection to the file
    // while this one has read and kept the table's layout.
    conn.Execute("Create Table Loose (a Long, b Text (10))");
    conn.Execute("Insert into Loose (a, b) Values (1, 'x')");
    auto rs = conn.OpenRecordset("Select a, b from Loose", adOpenDynamic, adLockPessimistic);
    rs->setValue("b", "y");
    rs->Update();
    {
        // The second connection is closed at the end of the block, and the fixture's connection
        // gets no word of the change; it has to notice by itself.
        Connection other;
        other.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\CLUB.MDB");
        other.Execute("Alter Table Loose Add Column c Long");
        // This row has the same a and b as the first one. Found by those two columns alone, a
        // change to the first row would hit this one as well.
        other.Execute("Insert into Loose (a, b, c) Values (1, 'y', 2)");
    }
    conn.Execute("Insert into Loose (a, b) Values (3, 'w')");
    auto after = conn.OpenRecordset("Select a, b from Loose Where c Is Null And a = 1", adOpenDynamic,
                                    adLockPessimistic);
    after->setValue("b", "z");
    expectError(E_FAIL, [&] { after->Update(); }, "Insufficient key column information");
    after->CancelUpdate();
    // In order of insertion the three texts are still y, y and w. A "z" among them would mean that
    // the refused change had reached the file.
    EXPECT_EQ(conn.OpenRecordset("Select group_concat(b) from (Select b from Loose Order By rowid)")->value(0).toString(),
              "y,y,w");
}

TEST_F(AdoTest, ALayoutChangeIsKnownWhateverComesBeforeItsFirstWord) {
    // Each statement adds a column to a table without a key; a record set
    // without that column must then be refused a change, as with a plain
    // statement, and not find its row by the columns known before.
    conn.Execute("Create Table Loose (a Long, b Text (10))");
    conn.Execute("Insert into Loose (a, b) Values (1, 'x')");
    // What may stand before a statement: white space, a lone semicolon, either kind of comment,
    // and mixtures. A look at only the first letters of the text would miss the "alter" behind
    // them.
    const char* prefixes[] = {"  \n\t", ";", "/* a note */ ", "-- a note\n", "/* one */ -- two\n  ", "\n;/**/"};
    std::string known = "a, b";
    int added = 0;
    for (const char* prefix : prefixes) {
        SCOPED_TRACE(std::string("before the statement: ") + prefix);
        // The layout as it is now, read and kept by a change that finds its row.
        auto before = conn.OpenRecordset("Select " + known + " from Loose", adOpenDynamic, adLockPessimistic);
        // The first round writes "y0" and adds c1, the second writes "y1" and adds c2. Selecting
        // every column known so far is what lets this change find its row.
        before->setValue("b", "y" + std::to_string(added));
        before->Update();
        const std::string column = "c" + std::to_string(++added);
        conn.Execute(std::string(prefix) + "alter table Loose add column " + column + " Long");
        auto after = conn.OpenRecordset("Select " + known + " from Loose", adOpenDynamic, adLockPessimistic);
        after->setValue("b", "z");
        // The record set lacks only the column just added, so the refusal shows that the new
        // layout was read in this very round.
        expectError(E_FAIL, [&] { after->Update(); }, "Insufficient key column information");
        after->CancelUpdate();
        // The new column joins the list, so the next round starts from a selection that is
        // complete again.
        known += ", " + column;
    }
}

// Values that the database fills in must be readable from the record set right after Update,
// without opening it again.
TEST_F(AdoTest, AddNewGivesTheCounterAndDefaults) {
    auto rs = conn.OpenRecordset("Competitions", adOpenDynamic, adLockPessimistic, adCmdTableDirect);
    EXPECT_TRUE(rs->Eof());
    rs->AddNew();
    rs->Fields("CompetitionName") = Variant("Monday Pairs");
    rs->Update();
    EXPECT_EQ(rs->value("ID").toInt32(), 1);
    rs->AddNew();
    rs->Fields("CompetitionName") = Variant("Tuesday Pairs");
    rs->Update();
    EXPECT_EQ(rs->value("ID").toInt32(), 2);
    // The connection reports the same number as the current row.
    EXPECT_EQ(conn.lastInsertId(), 2);
    rs->Close();

    // A counter is never reused, even after the highest row is deleted.
    conn.Execute("Delete from Competitions where ID = 2");
    // No row has a negative ID, so the set opens empty; it serves only to add a row. The counter
    // goes on at 3, although the highest ID left in the table is 1.
    auto again = conn.OpenRecordset("Select * from Competitions Where ID < 0", adOpenDynamic, adLockPessimistic);
    again->AddNew();
    again->setValue("CompetitionName", "Wednesday");
    again->Update();
    EXPECT_EQ(again->value("ID").toInt32(), 3);

    auto members = conn.OpenRecordset("Members", adOpenDynamic, adLockPessimistic, adCmdTable);
    members->AddNew();
    members->setValue("MembershipNumber", std::int32_t{9});
    members->Update();
    // Active was not set, so a true value can come only from the column's default of -1.
    EXPECT_TRUE(members->value("Active").toBool());
}

// A row to be changed is found by the key if the query has it, and by all columns if the table has
// no key. If a key exists but was not selected, the change is refused.
TEST_F(AdoTest, WalkingAndChangingRowsOfATableAndOfAQuery) {
    for (int i = 1; i <= 4; ++i)
        conn.Execute("Insert into Members (MembershipNumber, FirstName, Sex) Values (" + std::to_string(i) + ", 'N" +
                     std::to_string(i) + "', 0)");
    // A query that selects the key: rows are changed by key, also walking back.
    auto rs = conn.OpenRecordset("Select MembershipNumber, Sex from Members Order by MembershipNumber Desc",
                                 adOpenDynamic, adLockPessimistic);
    // The order is 4, 3, 2, 1, so one step leads to member 3.
    rs->MoveNext(); // 3
    rs->setValue("Sex", std::int16_t{1});
    rs->MovePrevious(); // the change is saved on moving; now at 4
    EXPECT_EQ(rs->value(0).toInt32(), 4);
    rs->setValue("Sex", std::int16_t{2});
    rs->Update();
    rs->Close();
    auto check = conn.OpenRecordset("Select Sex from Members Order by MembershipNumber");
    std::vector<int> sexes;
    for (; !check->Eof(); check->MoveNext()) sexes.push_back(check->value(0).toInt32());
    // By rising number: members 1 and 2 untouched, member 3 changed by the move and member 4 by
    // Update.
    EXPECT_EQ(sexes, (std::vector<int>{0, 0, 1, 2}));

    // Delete through a table opened by name.
    auto t = conn.OpenRecordset("Members", adOpenDynamic, adLockPessimistic, adCmdTableDirect);
    t->MoveNext();
    // Deleting does not move on by itself. The position stays where member 2 was, reading there
    // raises an error, and the next MoveNext leads to member 3 without skipping it.
    t->Delete();
    expectError(adErrNoCurrentRecord, [&] { t->value("FirstName"); });
    t->MoveNext();
    EXPECT_EQ(t->value("MembershipNumber").toInt32(), 3);
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 3);

    // A query without the key cannot say which row to change.
    auto nokey = conn.OpenRecordset("Select FirstName from Members", adOpenDynamic, adLockPessimistic);
    // The change is taken at first and fails only at Update, where the row has to be found. It
    // stays pending after the failure, and CancelUpdate gives it up.
    nokey->setValue("FirstName", "X");
    expectError(E_FAIL, [&] { nokey->Update(); }, "Insufficient key column information");
    nokey->CancelUpdate();

    // A table without a key: rows are known by all their columns.
    conn.Execute("Insert into Results Values (1, 5, 50)");
    conn.Execute("Insert into Results Values (1, 6, 60)");
    auto res = conn.OpenRecordset("Select * from Results Order by Player", adOpenDynamic, adLockPessimistic);
    res->MoveNext();
    // The row is looked up by the values it had when read, 1, 6 and 60, and not by the new 61.5.
    // Player 5 keeps 50.
    res->setValue("NetPercentage", 61.5);
    res->Update();
    auto r2 = conn.OpenRecordset("Select NetPercentage from Results Order by Player");
    EXPECT_DOUBLE_EQ(r2->value(0).toDouble(), 50);
    r2->MoveNext();
    EXPECT_DOUBLE_EQ(r2->value(0).toDouble(), 61.5);

    // A read-only record set refuses changes.
    auto ro = conn.OpenRecordset("Select * from Members");
    // Opened with a source alone, a set is read-only, and setValue already refuses, before any
    // Update.
    expectError(adErrFeatureNotAvailable, [&] { ro->setValue("Sex", std::int16_t{1}); });
}

TEST_F(AdoTest, MovingAboutARecordset) {
    // Only the key is given; the other columns stay Null or take their default.
    for (int i = 1; i <= 3; ++i) conn.Execute("Insert into Members (MembershipNumber) Values (" + std::to_string(i) + ")");
    auto rs = conn.OpenRecordset("Select MembershipNumber from Members Order by 1", adOpenDynamic, adLockPessimistic);
    EXPECT_FALSE(rs->Bof());
    rs->MoveLast();
    EXPECT_EQ(rs->value(0).toInt32(), 3);
    rs->MovePrevious();
    rs->MovePrevious();
    EXPECT_EQ(rs->value(0).toInt32(), 1);
    // One step back from the first row leads to Bof, a position without a row. Reading there
    // fails, and MoveFirst leads back into the set.
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    expectError(adErrNoCurrentRecord, [&] { rs->value(0); });
    rs->MoveFirst();
    EXPECT_EQ(rs->value(0).toInt32(), 1);
    EXPECT_EQ(rs->RecordCount(), 3);
    // A change still pending when the record set closes is saved.
    rs->setValue("MembershipNumber", std::int32_t{10});
    EXPECT_TRUE(rs->editing());
    rs->Close();
    EXPECT_EQ(conn.OpenRecordset("Select min(MembershipNumber) from Members")->value(0).toInt32(), 2);
    EXPECT_EQ(conn.OpenRecordset("Select max(MembershipNumber) from Members")->value(0).toInt32(), 10);

    auto fwd = conn.OpenRecordset("Select * from Members");
    // MoveFirst is tried after a step forward, when the set would have to go back, which a
    // forward-only one cannot do.
    fwd->MoveNext();
    expectError(adErrFeatureNotAvailable, [&] { fwd->MoveFirst(); });
    auto none = conn.OpenRecordset("Select * from Members Where 1 = 0");
    // An empty set is at both ends at once. Testing Eof before the first move, as the loops in
    // these tests do, keeps clear of the error that MoveNext raises here.
    EXPECT_TRUE(none->Eof());
    EXPECT_TRUE(none->Bof());
    expectError(adErrNoCurrentRecord, [&] { none->MoveNext(); });
}

// A value is converted to the column's type when it is set, so the record set gives back the
// number 12 for the text "12", and a date keeps its fraction of a day.
TEST_F(AdoTest, ValuesAreConvertedToTheFieldType) {
    auto rs = conn.OpenRecordset("Members", adOpenDynamic, adLockPessimistic, adCmdTableDirect);
    rs->AddNew();
    rs->setValue("MembershipNumber", "12");
    rs->setValue("Handicap", "47.25");
    rs->setValue("DOB", com::Date(36526.5));
    rs->setValue("Active", false);
    rs->Update();
    EXPECT_EQ(rs->value("MembershipNumber").valueType(), com::VT_I4);
    EXPECT_EQ(rs->value("MembershipNumber").toInt32(), 12);
    EXPECT_DOUBLE_EQ(rs->value("Handicap").toDouble(), 47.25);
    EXPECT_DOUBLE_EQ(rs->value("DOB").toDate().value, 36526.5);
    EXPECT_FALSE(rs->value("Active").toBool());
    rs->AddNew();
    // "lots" is no number. The error comes from setValue itself, before anything is sent to the
    // file.
    expectError(DB_E_ERRORSOCCURRED, [&] { rs->setValue("Handicap", "lots"); });
}

// SQLite's failures are sorted into the numbers that callers of ADO test for. Where a text is
// given, SQLite's own words must still be found in the description.
TEST_F(AdoTest, ProviderErrorsCarryTheExpectedNumbers) {
    conn.Execute("Insert into Members (MembershipNumber) Values (1)");
    expectError(E_FAIL, [&] { conn.Execute("Insert into Members (MembershipNumber) Values (1)"); }, "UNIQUE");
    expectError(DB_E_NOTABLE, [&] { conn.Execute("Select * from Nowhere"); }, "no such table");
    // An unknown column name is reported as a parameter without a value, the way the Jet provider
    // reports it.
    expectError(DB_E_PARAMNOTOPTIONAL, [&] { conn.Execute("Select NoSuchColumn from Members"); });
    expectError(DB_E_ERRORSOCCURRED, [&] { conn.Execute("Alter Table Members Add Column Sex Short"); });
    expectError(DB_E_ERRORSINCOMMAND, [&] { conn.Execute("Selec * frm Members"); });
    // Two statements in one text are refused as a whole. If only the second had run, the member
    // added above would be gone, and the count at the end would be 0.
    expectError(DB_E_ERRORSINCOMMAND, [&] { conn.Execute("Delete from Results; Delete from Members"); });
    expectError(DB_E_NOTABLE, [&] { conn.OpenRecordset("Nowhere", adOpenDynamic, adLockPessimistic, adCmdTableDirect); });
    // The failed statements changed nothing.
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 1);
}

// BeginTrans answers the depth reached, and each inner level can be undone by itself: rolling back
// level 2 removes member 2 and leaves member 1 for the commit of level 1.
TEST_F(AdoTest, TransactionsCommitRollBackAndNest) {
    EXPECT_EQ(conn.BeginTrans(), 1);
    conn.Execute("Insert into Members (MembershipNumber) Values (1)");
    EXPECT_EQ(conn.BeginTrans(), 2);
    conn.Execute("Insert into Members (MembershipNumber) Values (2)");
    conn.RollbackTrans();
    conn.CommitTrans();
    EXPECT_EQ(conn.transactionLevel(), 0);
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 1);
    conn.BeginTrans();
    conn.Execute("Delete from Members");
    conn.RollbackTrans();
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 1);
    // With no transaction open there is nothing to commit, and the call raises an error instead of
    // passing in silence.
    expectError(E_FAIL, [&] { conn.CommitTrans(); });
}

TEST_F(AdoTest, ListsTablesAndColumns) {
    // The names come sorted. SQLite keeps a table of its own for the counter of Competitions, and
    // that one must not be listed.
    EXPECT_EQ(conn.tables(), (std::vector<std::string>{"Competitions", "Members", "Results"}));
    auto cols = conn.columns("members");
    ASSERT_EQ(cols.size(), 7u);
    EXPECT_EQ(cols[0].name, "MembershipNumber");
    EXPECT_TRUE(cols[0].primaryKey);
    EXPECT_EQ(cols[0].dataType, adInteger);
    EXPECT_EQ(cols[2].dataType, adSmallInt);
    EXPECT_EQ(cols[3].dataType, adDouble);
    EXPECT_EQ(cols[4].dataType, adDate);
    EXPECT_EQ(cols[5].dataType, adBoolean);
    // The default is given as the text written in the declaration, not as a converted value.
    EXPECT_EQ(cols[5].defaultValue, "-1");
    // A table that does not exist gives an empty list and no error, which later tests use to show
    // that a table is gone.
    EXPECT_TRUE(conn.columns("Nowhere").empty());
}

// The record set object outlives the connection but is closed along with it. Using it, or the
// connection, then raises the error for a closed object.
TEST_F(AdoTest, ClosingTheConnectionClosesItsRecordsets) {
    auto rs = conn.OpenRecordset("Select * from Members");
    conn.Close();
    EXPECT_FALSE(rs->isOpen());
    expectError(adErrObjectClosed, [&] { rs->Eof(); });
    expectError(adErrObjectClosed, [&] { conn.Execute("Select 1"); });
    conn.Close(); // twice is harmless
}

// A committed write must be visible at once to another connection in this process and to one in
// another process, without either being opened again.
TEST_F(AdoTest, TwoConnectionsAndASecondProcessSeeEachOthersWrites) {
    Connection other;
    other.Open("Data Source=" + file.string());
    conn.Execute("Insert into Members (MembershipNumber, FirstName) Values (1, 'Ann')");
    EXPECT_EQ(other.OpenRecordset("Select FirstName from Members")->value(0).toString(), "Ann");

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int code = 1;
        try {
            // The copy opens a connection of its own, since an SQLite connection may not be used
            // across a fork. Its exit code tells the outcomes apart: 0 for one row inserted, 2 for
            // another count, 3 for an exception.
            Connection child;
            child.Open("Data Source=" + file.string());
            code = child.Execute("Insert into Members (MembershipNumber, FirstName) Values (2, 'Ben')") == 1 ? 0 : 2;
            child.Close();
        } catch (...) {
            code = 3;
        }
        // Leaving through _exit keeps the destructors of the copied conn and other from running
        // here.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Both connections of the parent were open before the copy wrote, and both must see its row.
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 2);
    EXPECT_EQ(other.OpenRecordset("Select FirstName from Members Where MembershipNumber = 2")->value(0).toString(), "Ben");
}

TEST_F(AdoTest, AWriterWaitsForAnotherAndFailsClearlyWhenItDoesNotEnd) {
    // The short timeout is set just before the second connection opens and the usual one put back
    // right after, so the order relies on a connection taking the default when it opens. The
    // default is shared by the process and must not stay short for later tests.
    setDefaultBusyTimeout(200);
    Connection other;
    other.Open("Data Source=" + file.string());
    setDefaultBusyTimeout(5000);
    conn.BeginTrans();
    conn.Execute("Insert into Members (MembershipNumber) Values (1)");
    // The first connection holds the write lock until its commit. The second waits out its 200
    // milliseconds and must then fail with the word "locked" in the description.
    expectError(E_FAIL, [&] { other.Execute("Insert into Members (MembershipNumber) Values (2)"); }, "locked");
    // Readers are not held up by the writer.
    EXPECT_EQ(other.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 0);
    conn.CommitTrans();
    // The same statement succeeds once the lock is gone, so the failure before it left the
    // connection usable.
    EXPECT_EQ(other.Execute("Insert into Members (MembershipNumber) Values (2)"), 1);
}

TEST(AdoOpen, MissingFilesAndFilesThatAreNoDatabaseAreRefusedUntouched) {
    dz::testing::TempPrefix prefix;
    Connection conn;
    expectError(E_FAIL, [&] { conn.Open("Data Source=C:\\Data\\ClubMembers.mdb"); },
                "Could not find file 'C:\\Data\\ClubMembers.mdb'.");
    // Plain sqlite3_open would create the missing file; the layer must refuse instead and leave
    // nothing behind.
    EXPECT_FALSE(stdfs::exists(prefix.host("C:\\Data\\ClubMembers.mdb")));
    EXPECT_FALSE(conn.isOpen());

    // A file the host holds under a name Windows refuses is not opened.
    makeDb(prefix.driveC() / "Oak|dene.mdb", "CREATE TABLE Members (MembershipNumber);");
    expectError(E_FAIL, [&] { conn.Open("Data Source=C:\\Oak|dene.mdb"); },
                "'C:\\Oak|dene.mdb' is not a valid path.");
    EXPECT_FALSE(conn.isOpen());

    auto junk = prefix.driveC() / "junk.mdb";
    std::string bytes = "Standard Jet DB\0\0\0 not really a database at all";
    { std::ofstream(junk, std::ios::binary) << bytes; }
    expectError(E_FAIL, [&] { conn.Open("Data Source=C:\\junk.mdb"); }, "Unrecognized database format 'C:\\junk.mdb'.");
    // The bytes are compared after the refusal: trying to open a file that is no database must not
    // write to it.
    EXPECT_EQ(readAll(junk), bytes);

    auto empty = prefix.driveC() / "empty.mdb";
    { std::ofstream(empty, std::ios::binary); }
    // SQLite takes an empty file for a new database and would fill it at the first write. The
    // layer refuses it, and its size stays 0.
    expectError(E_FAIL, [&] { conn.Open("Data Source=C:\\empty.mdb"); }, "Unrecognized database format");
    EXPECT_EQ(stdfs::file_size(empty), 0u);

    // A damaged database (a good header, nothing behind it).
    auto damaged = prefix.driveC() / "damaged.mdb";
    makeDb(damaged, kScript);
    std::string good = readAll(damaged);
    // SQLite's header takes the first 100 bytes. They are kept and everything after them is
    // overwritten, so the file passes a look at its header and fails only when its content is
    // read.
    std::string bad = good.substr(0, 100) + std::string(good.size() - 100, '\x5a');
    { std::ofstream(damaged, std::ios::binary) << bad; }
    expectError(E_FAIL, [&] { conn.Open("Data Source=C:\\damaged.mdb"); });
    EXPECT_EQ(readAll(damaged), bad);
}

// With Mode=Read the tables can be listed, a write is refused, and the file is byte for byte the
// same afterwards.
TEST(AdoOpen, ReadOnlyModeWritesNothing) {
    dz::testing::TempPrefix prefix;
    auto file = prefix.driveC() / "old.mdb";
    makeDb(file, kScript);
    std::string before = readAll(file);
    Connection conn;
    conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\old.mdb;Mode=Read");
    EXPECT_EQ(conn.tables().size(), 3u);
    expectError(E_FAIL, [&] { conn.Execute("Insert into Members (MembershipNumber) Values (1)"); }, "readonly");
    // The connection is closed before the file is read directly, because readAll opens and closes
    // a descriptor of its own.
    conn.Close();
    EXPECT_EQ(readAll(file), before);
}

TEST(AdoTypes, DeclaredTypeWords) {
    // For each declared type word, the type of the values read and the ADO type reported. Case
    // does not matter, a length after Text changes only the ADO type, and a missing or unknown
    // word gives VT_EMPTY and adVariant.
    struct Case { const char* decl; std::uint16_t vt; int ad; };
    const Case cases[] = {
        {"Long", com::VT_I4, adInteger},          {"INTEGER", com::VT_I4, adInteger},
        {"Short", com::VT_I2, adSmallInt},        {"Double", com::VT_R8, adDouble},
        {"Date", com::VT_DATE, adDate},           {"bit", com::VT_BOOL, adBoolean},
        {"Text (20)", com::VT_BSTR, adWChar},     {"Text", com::VT_BSTR, adLongVarWChar},
        {"Memo", com::VT_BSTR, adLongVarWChar},   {"Byte", com::VT_UI1, adUnsignedTinyInt},
        {"", com::VT_EMPTY, adVariant},           {"Blob", com::VT_EMPTY, adVariant},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(varTypeOfDeclared(c.decl), c.vt) << c.decl;
        EXPECT_EQ(adTypeOfDeclared(c.decl), c.ad) << c.decl;
    }
}

TEST(AdoOpen, APathHoldingSemicolonsOrQuotesOpensWhenQuoted) {
    // A value, and the form in which it can stand in a connection string. It is put in double
    // quotes when it holds a semicolon or a quote of either kind, begins with a space or is empty,
    // and a double quote inside is doubled. A plain path stays as it is.
    struct Case { const char* value; const char* quoted; };
    const Case cases[] = {
        {"C:\\Club\\ClubMembers.mdb", "C:\\Club\\ClubMembers.mdb"},
        {"C:\\Bridge; Club\\ClubMembers.mdb", "\"C:\\Bridge; Club\\ClubMembers.mdb\""},
        {"C:\\Tom \"Ace\" Ray.mdb", "\"C:\\Tom \"\"Ace\"\" Ray.mdb\""},
        {"C:\\it's.mdb", "\"C:\\it's.mdb\""},
        {" C:\\x.mdb", "\" C:\\x.mdb\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteConnectionValue(c.value), c.quoted) << c.value;

    dz::testing::TempPrefix prefix;
    // The second path holds ";Mode=Read" as part of its name. If the quoting let it through as an
    // option, the file would open read-only and the insert below would fail.
    for (const char* path : {"C:\\Bridge; Club\\ClubMembers.mdb", "C:\\Tom 'Ace' Ray;Mode=Read.mdb",
                             "C:\\it's a club.mdb"}) {
        SCOPED_TRACE(path);
        auto host = prefix.host(path);
        // One of the paths has a folder of its own, which must exist before SQLite can make the
        // file.
        stdfs::create_directories(host.parent_path());
        makeDb(host, kScript);
        Connection conn;
        conn.Open(std::string("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + quoteConnectionValue(path));
        EXPECT_EQ(conn.hostFile(), host.string());
        // Opened for writing: nothing in the path is taken as an option.
        EXPECT_EQ(conn.Execute("Insert into Members (MembershipNumber) Values (1)"), 1);
        conn.Close();
        // The same words outside the quotes are an option again, and the insert is refused.
        conn.Open(std::string("Data Source=") + quoteConnectionValue(path) + "; Mode=Read");
        expectError(E_FAIL, [&] { conn.Execute("Insert into Members (MembershipNumber) Values (2)"); }, "readonly");
    }
    Connection conn;
    // A quote that is never closed is an error of its own and is not taken to run to the end of
    // the string.
    expectError(E_FAIL, [&] { conn.Open("Data Source=\"C:\\x.mdb"); }, "closing quote");
}

TEST_F(AdoTest, ARecordsetFollowsALayoutChangedByAnotherConnection) {
    conn.Execute("Insert into Competitions (CompetitionName, MasterPointsColour) Values ('Cup', 3)");
    auto rs = conn.OpenRecordset("Competitions", adOpenDynamic, adLockPessimistic, adCmdTableDirect);
    // There are 3 fields before and after the change, so their number cannot give the change away;
    // only the names and values can.
    EXPECT_EQ(rs->fieldCount(), 3);
    rs->Close();
    // The same Select is opened once before the change, so that the later opening of this text
    // also meets whatever was kept from the first.
    rs = conn.OpenRecordset("Select * from Competitions", adOpenForwardOnly, adLockPessimistic);
    rs->Close();
    // Another program takes a column away and adds another while this
    // connection stays open.
    makeDb(file, "ALTER TABLE Competitions DROP COLUMN CompetitionName; "
                 "ALTER TABLE Competitions ADD COLUMN NatCode Text (20) DEFAULT 'EBU'");
    std::int32_t colour = 3;
    // Dropping CompetitionName moves MasterPointsColour from the third place to the second. A
    // position kept from the old layout would read or write NatCode instead.
    for (auto [source, options] : {std::pair{"Competitions", adCmdTableDirect}, {"Select * from Competitions", adCmdText}}) {
        SCOPED_TRACE(source);
        rs = conn.OpenRecordset(source, adOpenDynamic, adLockPessimistic, options);
        ASSERT_EQ(rs->fieldCount(), 3);
        EXPECT_FALSE(rs->hasField("CompetitionName"));
        // The colour goes from 3 to 4 through the table and from 4 to 5 through the query, so each
        // round also checks what the one before it wrote.
        EXPECT_EQ(rs->value("MasterPointsColour").toInt32(), colour);
        EXPECT_EQ(rs->value("NatCode").toString(), "EBU");
        // A change goes to the right column.
        rs->setValue("MasterPointsColour", ++colour);
        rs->Update();
        rs->Close();
    }
    rs = conn.OpenRecordset("Select MasterPointsColour || NatCode from Competitions");
    // Read by a new query, 5 stands in the colour and the default in NatCode, so neither write
    // went to the wrong column.
    EXPECT_EQ(rs->value(0).toString(), "5EBU");
}

TEST(AdoOpen, AFileLeftInWalModeOpensReadOnlyAndStaysAsItWas) {
    // A club file used by this layer is in WAL mode; once closed, it may be
    // read again read-only (as recovery reads an old club file).
    dz::testing::TempPrefix prefix;
    auto file = prefix.driveC() / "saved.mdb";
    makeDb(file, kScript);
    {
        // The writer is closed at the end of the block. As the last connection it moves the log
        // into the file and removes it, which is checked next; the file stays marked as WAL.
        Connection writer;
        writer.Open("Data Source=C:\\saved.mdb");
        writer.Execute("Insert into Members (MembershipNumber, FirstName) Values (1, 'Ann')");
    }
    EXPECT_FALSE(stdfs::exists(prefix.driveC() / "saved.mdb-wal"));
    std::string before = readAll(file);
    Connection conn;
    conn.Open("Data Source=C:\\saved.mdb;Mode=Read");
    auto rs = conn.OpenRecordset("Members", adOpenForwardOnly, adLockReadOnly, adCmdTableDirect);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value("FirstName").toString(), "Ann");
    rs->Close();
    conn.Close();
    // Reading a file in WAL mode normally makes side files and may write to it. A read-only open
    // must leave its bytes as they were.
    EXPECT_EQ(readAll(file), before);
}

TEST(AdoOpen, ManyProcessesOpeningOneNewFileTogetherAllSucceed) {
    // A first start opens a fresh copy of the empty club file from several
    // programs at once; the file is still in rollback-journal mode then.
    dz::testing::TempPrefix prefix;
    auto file = prefix.driveC() / "fresh.mdb";
    constexpr int kProcesses = 8;
    for (int round = 0; round < 20; ++round) {
        // All files of the round before are removed, because a log left beside a new file of the
        // same name does not belong to it.
        stdfs::remove(file);
        stdfs::remove(stdfs::path(file.string() + "-wal"));
        stdfs::remove(stdfs::path(file.string() + "-shm"));
        makeDb(file, kScript);
        // Each copy adds a different number, from 1 to 8, so no insert can fail on the key; a
        // failure can come only from opening or from the locks.
        const int failed = failuresOfProcessesStartedTogether(kProcesses, [](int i) {
            Connection conn;
            conn.Open("Data Source=C:\\fresh.mdb");
            conn.Execute("Insert into Members (MembershipNumber) Values (" + std::to_string(i + 1) + ")");
        });
        ASSERT_EQ(failed, 0) << "round " << round;
        Connection conn;
        conn.Open("Data Source=C:\\fresh.mdb");
        // All 8 rows must be there, so no process may report success for a row that was then lost.
        EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), kProcesses);
    }
}

TEST(AdoOpen, OpeningWaitsForAnotherProgramSwitchingTheFile) {
    // Another program is laying the new file out (it holds the write lock);
    // SQLite refuses the switch to WAL at once there, without waiting. The
    // open waits its busy timeout like any other statement before it fails.
    dz::testing::TempPrefix prefix;
    auto file = prefix.driveC() / "fresh.mdb";
    makeDb(file, kScript);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without any statement that writes.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    setDefaultBusyTimeout(300);
    Connection conn;
    const auto start = std::chrono::steady_clock::now();
    expectError(E_FAIL, [&] { conn.Open("Data Source=C:\\fresh.mdb"); }, "locked");
    const auto waited = std::chrono::steady_clock::now() - start;
    setDefaultBusyTimeout(5000);
    // The timeout is 300 milliseconds; 250 leaves room for inexact timers and still shows that the
    // open waited instead of failing at once.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_FALSE(conn.isOpen());
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The same connection object can be opened after its failed attempt, and with the lock gone
    // the file is switched to WAL mode.
    conn.Open("Data Source=C:\\fresh.mdb");
    EXPECT_EQ(conn.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), "wal");
}

// ---- whole-file copies -------------------------------------------------------------

TEST_F(AdoTest, ACopyTakenWhileAConnectionHoldsTheFileHasEveryCommittedRow) {
    // The source's latest rows are still in its write-ahead log: the open
    // connection has not checkpointed them into the file.
    for (int i = 1; i <= 50; ++i)
        conn.Execute("INSERT INTO Members (MembershipNumber, FirstName) VALUES (" + std::to_string(i) + ", 'M" +
                     std::to_string(i) + "')");
    // This makes sure that the case is the one meant: with no log there, a copy of the main file
    // alone would also have all 50 rows.
    ASSERT_TRUE(stdfs::exists(stdfs::path(file.string() + "-wal")));
    // A stale log beside the target would otherwise be replayed onto the copy.
    makeDb(prefix.driveC() / "arch.bak", "CREATE TABLE Old (x);");
    { std::ofstream(prefix.driveC() / "arch.bak-wal") << "stale"; }
    { std::ofstream(prefix.driveC() / "arch.bak-shm") << "stale"; }

    // The target exists already, with a table of its own and two stale side files. The copy must
    // replace all of it and not merge with any part.
    copyDatabase("C:\\CLUB.MDB", "C:\\arch.bak");

    EXPECT_FALSE(stdfs::exists(prefix.driveC() / "arch.bak-wal"));
    EXPECT_FALSE(stdfs::exists(prefix.driveC() / "arch.bak-shm"));
    // No working file with this ending may stay beside the target.
    EXPECT_FALSE(stdfs::exists(prefix.driveC() / "arch.bak.dzcopy"));
    Connection copy;
    copy.Open("Data Source=C:\\arch.bak;Mode=Read");
    auto rs = copy.OpenRecordset("SELECT count(*) FROM Members");
    EXPECT_EQ(rs->value(0).toInt32(), 50);
    // The old table is gone, so the target was replaced and not added to.
    EXPECT_EQ(copy.columns("Old").size(), 0u);
    // The source is still usable by its connection.
    conn.Execute("INSERT INTO Members (MembershipNumber) VALUES (99)");
}

// Every refusal must leave an existing target byte for byte as it was, whether the fault lies in
// the source, in the target's name or folder, or in both being one file.
TEST_F(AdoTest, AFailedCopyLeavesTheTargetAsItWas) {
    makeDb(prefix.driveC() / "target.mdb", "CREATE TABLE Keep (x); INSERT INTO Keep VALUES (7);");
    const std::string before = readAll(prefix.driveC() / "target.mdb");
    { std::ofstream(prefix.driveC() / "notadb.bak") << "This is a letter, not a database file at all."; }
    // Source, target and the exact description expected. Where the description is empty only the
    // number is checked. The last pair is one file under two spellings, which must be recognised
    // as a copy onto itself.
    struct Case {
        const char* from;
        const char* to;
        const char* description;
    } cases[] = {
        {"C:\\notadb.bak", "C:\\target.mdb", "Unrecognized database format 'C:\\notadb.bak'."},
        {"C:\\missing.bak", "C:\\target.mdb", "Could not find file 'C:\\missing.bak'."},
        {"C:\\CLUB.MDB", "C:\\Oak?dene.mdb", "The path 'C:\\Oak?dene.mdb' cannot hold a database."},
        {"C:\\CLUB.MDB", "C:\\no folder\\target.mdb", ""},
        {"C:\\CLUB.MDB", "C:\\club.mdb", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + std::string(" -> ") + c.to);
        try {
            copyDatabase(c.from, c.to);
            ADD_FAILURE() << "no error raised";
        } catch (const com::Error& e) {
            EXPECT_EQ(e.number(), E_FAIL);
            if (*c.description) {
                EXPECT_EQ(e.description(), c.description);
            }
        }
        // This is checked after every case, also after those that name another target.
        EXPECT_EQ(readAll(prefix.driveC() / "target.mdb"), before);
    }
    // A failed copy may leave no working file behind either.
    for (const auto& entry : stdfs::directory_iterator(prefix.driveC()))
        EXPECT_EQ(entry.path().string().find(".dzcopy"), std::string::npos) << entry.path();
}

// ---- a transaction of one's own ----------------------------------------------------

TEST_F(AdoTest, AnOwnTransactionCommitsOnlyWhenItIsTheOuterOne) {
    auto count = [&] { return conn.OpenRecordset("SELECT count(*) FROM Members")->value(0).toInt32(); };
    {
        // With no transaction open, the object begins one at level 1 and owns it. If it goes out
        // of scope without commit(), as here or when an exception passes, it rolls back.
        OwnTransaction own(conn);
        EXPECT_EQ(conn.transactionLevel(), 1);
        conn.Execute("INSERT INTO Members (MembershipNumber) VALUES (1)");
    } // no commit: rolled back
    EXPECT_EQ(conn.transactionLevel(), 0);
    EXPECT_EQ(count(), 0);

    {
        OwnTransaction own(conn);
        conn.Execute("INSERT INTO Members (MembershipNumber) VALUES (2)");
        own.commit();
    }
    EXPECT_EQ(count(), 1);

    // Inside the caller's transaction it neither commits nor rolls back.
    conn.BeginTrans();
    {
        // The level is 1 already, so the object begins nothing and the level stays 1 after it is
        // gone. The row it saw inserted belongs to the caller's transaction, and the caller's
        // rollback removes it.
        OwnTransaction inner(conn);
        conn.Execute("INSERT INTO Members (MembershipNumber) VALUES (3)");
    }
    EXPECT_EQ(conn.transactionLevel(), 1);
    EXPECT_EQ(count(), 2);
    conn.RollbackTrans();
    EXPECT_EQ(count(), 1);
}

TEST_F(AdoTest, AnOwnTransactionWhoseCommitFailsLeavesNoTransactionOpen) {
    // A deferred foreign key is checked at COMMIT, which then fails.
    conn.Execute("PRAGMA foreign_keys = ON");
    conn.Execute("CREATE TABLE Parent (id INTEGER PRIMARY KEY)");
    conn.Execute("CREATE TABLE Child (pid INTEGER REFERENCES Parent(id) DEFERRABLE INITIALLY DEFERRED)");
    {
        OwnTransaction own(conn);
        // There is no parent 42. The insert still passes, because the reference is deferred, and
        // the error comes only with the commit.
        conn.Execute("INSERT INTO Child (pid) VALUES (42)");
        EXPECT_THROW(own.commit(), com::Error);
    }
    // After such a failure SQLite itself leaves the transaction open. It must be rolled back here,
    // or the next statements would run inside it without anyone knowing.
    EXPECT_EQ(conn.transactionLevel(), 0);
    EXPECT_EQ(conn.OpenRecordset("SELECT count(*) FROM Child")->value(0).toInt32(), 0);
    conn.Execute("INSERT INTO Parent (id) VALUES (1)"); // the connection goes on working
}

// ---- a club file in a network folder -----------------------------------------------

namespace {

// A folder standing for a mounted share: reached as \\Server\Club, and taken
// to be on a network file system.
class ShareFolder {
public:
    explicit ShareFolder(const dz::testing::TempPrefix& prefix) : folder_(prefix.path() / "mnt" / "club") {
        // The folder is made first, as an ordinary local one; the two calls after it mark it as a
        // network folder and give it its share name. The prefix must outlive the object, since the
        // folder lies inside it.
        stdfs::create_directories(folder_);
        dz::fs::treatAsNetworkFolderForTesting(folder_);
        EXPECT_TRUE(dz::fs::addShare("Server", "Club", folder_));
    }
    stdfs::path file(const std::string& name) const { return folder_ / name; }

private:
    stdfs::path folder_;
};

// The file's header: its write and read versions are 1 in rollback-journal
// mode and 2 in WAL mode.
std::pair<int, int> journalVersions(const stdfs::path& file) {
    const std::string bytes = readAll(file);
    // A file too short for the header gives 0 and 0, which stands for neither mode.
    if (bytes.size() < 20) return {0, 0};
    return {bytes[18], bytes[19]};
}

// Leaves a file in WAL mode with its last row only in the log, as a program
// killed while it had the file open leaves it.
void leaveInWalModeWithAnUncheckpointedRow(const stdfs::path& file) {
    // Closing the file inside makeDb removes the log, but the header keeps the WAL mode, so the
    // next program to write starts a new log.
    makeDb(file, std::string(kScript) + "PRAGMA journal_mode=WAL;");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        int rc = sqlite3_exec(db, "INSERT INTO Members (MembershipNumber, FirstName) VALUES (7, 'Kept')", nullptr,
                              nullptr, nullptr);
        // A normal close would move the row into the main file, and the case to be tested would be
        // gone.
        _exit(rc == SQLITE_OK ? 0 : 3); // no close: the log keeps the row
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The state is checked before the caller relies on it: a log that is not empty beside a file
    // marked as WAL.
    ASSERT_GT(stdfs::file_size(file.string() + "-wal"), 0u);
    ASSERT_EQ(journalVersions(file), std::make_pair(2, 2));
}

} // namespace

// WAL mode needs memory shared by all programs using the file, which works on one computer only. A
// file in a network folder therefore has to stay with the rollback journal, whose mode SQLite
// calls "delete".
TEST(AdoShare, AFileInANetworkFolderKeepsTheRollbackJournal) {
    dz::testing::TempPrefix prefix;
    ShareFolder share(prefix);
    const stdfs::path file = share.file("ClubMembers.mdb");
    makeDb(file, kScript);
    Connection a, b;
    // Server, share and file name are spelled in different cases for the two connections, and both
    // must reach the same file.
    a.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\\\\SERVER\\club\\ClubMembers.mdb");
    b.Open("Data Source=\\\\Server\\Club\\clubmembers.MDB");
    EXPECT_EQ(a.hostFile(), file.string());
    EXPECT_EQ(a.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), "delete");
    a.Execute("Insert into Members (MembershipNumber) Values (1)");
    b.BeginTrans();
    b.Execute("Insert into Members (MembershipNumber) Values (2)");
    b.CommitTrans();
    // The first connection sees the row committed by the second, so the two work on one file with
    // ordinary locks.
    EXPECT_EQ(a.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 2);
    EXPECT_FALSE(stdfs::exists(file.string() + "-wal"));
    EXPECT_FALSE(stdfs::exists(file.string() + "-shm"));
    // The header is read once nothing holds the file (any other open and
    // close of it would drop the connections' locks).
    a.Close();
    b.Close();
    EXPECT_EQ(journalVersions(file), std::make_pair(1, 1));

    // The same file in a local folder goes to WAL mode: the folder decides.
    const stdfs::path local = prefix.driveC() / "ClubMembers.mdb";
    makeDb(local, kScript);
    Connection c;
    c.Open("Data Source=C:\\ClubMembers.mdb");
    EXPECT_EQ(c.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), "wal");
    c.Close();
    EXPECT_EQ(journalVersions(local), std::make_pair(2, 2));
}

// The switch away from WAL must take in what the log still holds. Dropping the log would lose
// member 7, who is written nowhere else.
TEST(AdoShare, AFileFoundInWalModeIsSwitchedBackWithEveryRowKept) {
    dz::testing::TempPrefix prefix;
    ShareFolder share(prefix);
    const stdfs::path file = share.file("ClubMembers.mdb");
    leaveInWalModeWithAnUncheckpointedRow(file);
    Connection conn;
    conn.Open("Data Source=\\\\Server\\Club\\ClubMembers.mdb");
    EXPECT_EQ(conn.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), "delete");
    EXPECT_FALSE(stdfs::exists(file.string() + "-wal"));
    auto rs = conn.OpenRecordset("Select FirstName from Members where MembershipNumber = 7");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value(0).toString(), "Kept");
    rs->Close();
    // Writing after the switch must not bring the WAL mode back, which the header shows once the
    // file is closed.
    conn.Execute("Insert into Members (MembershipNumber) Values (8)");
    conn.Close();
    EXPECT_EQ(journalVersions(file), std::make_pair(1, 1));
}

TEST(AdoShare, AFileHeldInWalModeByAnotherProgramIsRefusedUntouched) {
    dz::testing::TempPrefix prefix;
    ShareFolder share(prefix);
    const stdfs::path file = share.file("ClubMembers.mdb");
    leaveInWalModeWithAnUncheckpointedRow(file);
    // Another program (one that took the folder for a local one) has it open.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // sqlite3_open alone does not touch the file yet. Only this first statement reads it, and from
    // then on the program holds it in WAL mode.
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM Members", nullptr, nullptr, nullptr), SQLITE_OK);

    setDefaultBusyTimeout(300);
    Connection conn;
    const auto start = std::chrono::steady_clock::now();
    try {
        conn.Open("Data Source=\\\\Server\\Club\\ClubMembers.mdb");
        ADD_FAILURE() << "opened";
    } catch (const com::Error& e) {
        EXPECT_EQ(e.number(), E_FAIL);
        EXPECT_EQ(e.description(),
                  "The database '\\\\Server\\Club\\ClubMembers.mdb' is in a network folder, and another program still "
                  "has it open in a way that works only when every program using the file runs on one computer. "
                  "Close the file in every other program, on this computer and on the others, then try again.");
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    setDefaultBusyTimeout(5000);
    // 300 milliseconds were allowed, less a margin for the timer.
    EXPECT_GE(waited, std::chrono::milliseconds(250)); // it waited for the other program first
    EXPECT_FALSE(conn.isOpen());
    // The other program goes on as before.
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO Members (MembershipNumber) VALUES (9)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The last program to leave checkpoints its log. The header still says WAL, so the refused
    // attempt had changed nothing.
    sqlite3_close(other);
    EXPECT_EQ(journalVersions(file), std::make_pair(2, 2));

    conn.Open("Data Source=\\\\Server\\Club\\ClubMembers.mdb");
    // Member 7 from the log and member 9 from the other program are both there, so the later
    // switch kept every row.
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 2);
    EXPECT_EQ(journalVersions(file), std::make_pair(1, 1));
}

// The processes get in each other's way while one of them switches the file. Each has to wait and
// try again, and none may give up or lose its row.
TEST(AdoShare, ProgramsOpeningAFileInWalModeTogetherAllGetIt) {
    // A fresh copy of the empty club file is in WAL mode; on a first start
    // several programs open it from the share at once. Each one's try at
    // switching it back holds the others off while it lasts.
    dz::testing::TempPrefix prefix;
    ShareFolder share(prefix);
    const stdfs::path file = share.file("fresh.mdb");
    constexpr int kProcesses = 6;
    for (int round = 0; round < 5; ++round) {
        // With side "" the database itself is removed as well, so each round starts from a new
        // file in WAL mode.
        for (const char* side : {"", "-wal", "-shm", "-journal"}) stdfs::remove(file.string() + side);
        makeDb(file, std::string(kScript) + "PRAGMA journal_mode=WAL;");
        const int failed = failuresOfProcessesStartedTogether(kProcesses, [](int i) {
            Connection conn;
            conn.Open("Data Source=\\\\Server\\Club\\fresh.mdb");
            conn.Execute("Insert into Members (MembershipNumber) Values (" + std::to_string(i + 1) + ")");
        });
        ASSERT_EQ(failed, 0) << "round " << round;
        // Whichever process made the switch, the file must end in rollback-journal mode, and no
        // later opening may have put it back.
        EXPECT_EQ(journalVersions(file), std::make_pair(1, 1));
        Connection conn;
        conn.Open("Data Source=\\\\Server\\Club\\fresh.mdb");
        EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), kProcesses);
    }
}

// ---- one file, several users in one process ----------------------------------------

// SQLite's locks belong to the process and the file: closing any other
// descriptor of the file in this process drops them, and another program
// that then reads and closes the file finds nobody holding it, checkpoints
// and removes the log under the connection that still holds its rows.
TEST(AdoShared, EveryPathOfTheLayerLeavesTheLocksOfAnOpenConnectionInPlace) {
    // One connection stays open with rows in its log while each way of touching the file is tried
    // in turn. After each, its locks must still be there, another process must be able to read,
    // the log must not be empty, and writing must go on.
    dz::testing::TempPrefix prefix;
    const stdfs::path file = prefix.driveC() / "ClubMembers.mdb";
    const stdfs::path wal = file.string() + "-wal";
    makeDb(file, kScript);
    makeDb(prefix.driveC() / "Other.mdb", kScript);
    { std::ofstream(prefix.driveC() / "Letter.mdb") << "This is a letter, not a database file at all."; }

    Connection a;
    a.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\ClubMembers.mdb");
    int rows = 0;
    // The counter "rows" is both the last number used and the number of rows, so the numbers run
    // on without a gap from one call to the next.
    auto addRows = [&](int count) {
        for (int i = 0; i < count; ++i, ++rows)
            a.Execute("INSERT INTO Members (MembershipNumber, FirstName) VALUES (" + std::to_string(rows + 1) +
                      ", 'M" + std::to_string(rows + 1) + "')");
    };
    addRows(20);
    // Both conditions are needed for the test to mean anything: rows that are in the log and a
    // lock that protects them.
    ASSERT_GT(stdfs::file_size(wal), 0u);
    ASSERT_GE(dz::testing::posixLocksHeld(file), 1);

    // One way of using the file, with the words that name it in a failure. Refused copies are
    // among them, since they too may open and close the file before they give up.
    struct Path {
        const char* what;
        std::function<void()> run;
    } paths[] = {
        {"another connection opened and closed",
         [] {
             Connection b;
             b.Open("Data Source=C:\\ClubMembers.mdb");
             b.OpenRecordset("SELECT count(*) FROM Members")->Close();
             b.Close();
         }},
        {"a read-only connection",
         [] {
             Connection b;
             b.Open("Data Source=C:\\clubmembers.MDB;Mode=Read");
             b.tables();
         }},
        {"a copy of the file", [] { copyDatabase("C:\\ClubMembers.mdb", "C:\\Archive.mdb"); }},
        {"a copy refused for its target",
         [] { EXPECT_THROW(copyDatabase("C:\\ClubMembers.mdb", "C:\\no folder\\Archive.mdb"), com::Error); }},
        {"a copy onto the file refused",
         [] { EXPECT_THROW(copyDatabase("C:\\Letter.mdb", "C:\\ClubMembers.mdb"), com::Error); }},
        {"a restore from the file into another", [] { restoreDatabase("C:\\ClubMembers.mdb", "C:\\Other.mdb"); }},
        {"a connection on another file", [] {
             Connection b;
             b.Open("Data Source=C:\\Other.mdb");
             copyDatabase("C:\\Other.mdb", "C:\\Other.bak");
         }},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.what);
        p.run();
        EXPECT_GE(dz::testing::posixLocksHeld(file), 1) << "the connection lost its locks";
        // The helper reads and closes the file in a process of its own. If the locks were gone, it
        // would take itself for the last user and remove the log, which the next line would show.
        EXPECT_EQ(dz::testing::runSqlitePeer("read", file), 0);
        EXPECT_TRUE(stdfs::exists(wal) && stdfs::file_size(wal) > 0) << "the log went under the connection";
        addRows(5);
    }
    a.Close();
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", file), 0);
    Connection check;
    check.Open("Data Source=C:\\ClubMembers.mdb;Mode=Read");
    // 20 rows at the start and 5 after each of the 7 ways make 55. Count and highest number agree
    // only if no row was lost on the way.
    EXPECT_EQ(check.OpenRecordset("SELECT count(*) FROM Members")->value(0).toInt32(), rows);
    EXPECT_EQ(check.OpenRecordset("SELECT max(MembershipNumber) FROM Members")->value(0).toInt32(), rows);
}

TEST(AdoShared, TheLocksHelperSeesAConnectionsLocksAndTheirLoss) {
    // The helper itself: a connection in WAL mode holds a lock on its file;
    // another descriptor of the file opened and closed takes it away.
    dz::testing::TempPrefix prefix;
    const stdfs::path file = prefix.driveC() / "held.mdb";
    makeDb(file, kScript);
    // With the file closed there must be no lock, so what is counted after the open comes from the
    // connection.
    EXPECT_EQ(dz::testing::posixLocksHeld(file), 0);
    Connection a;
    a.Open("Data Source=C:\\held.mdb");
    a.Execute("INSERT INTO Members (MembershipNumber) VALUES (1)");
    EXPECT_GE(dz::testing::posixLocksHeld(file), 1);
    // The connection keeps a single descriptor on the file. It follows that the one opened below
    // is the only other one.
    EXPECT_EQ(dz::testing::descriptorsOpenOn(file), 1);
    { std::ifstream(file, std::ios::binary).get(); } // what no code of the suite may do
    // The connection is still open, yet its locks are gone. A helper that still reported them
    // would let the test above pass without showing anything.
    EXPECT_EQ(dz::testing::posixLocksHeld(file), 0);
    a.Close();
    EXPECT_EQ(dz::testing::descriptorsOpenOn(file), 0);
}

// ---- restoring over a club file ----------------------------------------------------

namespace {

// A club file with rows of one name.
void clubWithRows(const stdfs::path& file, const std::string& name, int count) {
    // The rows are numbered from 1 to count and share one name, so "Archive" with 3 rows is told
    // at a glance from "Old" with 40.
    std::string script = kScript;
    for (int i = 1; i <= count; ++i)
        script += "INSERT INTO Members (MembershipNumber, FirstName) VALUES (" + std::to_string(i) + ", '" + name + "');";
    makeDb(file, script);
}

std::string namesIn(Connection& conn) {
    // Gives the name and number of every member in the order of the numbers, such as
    // "Archive1,Archive2,Archive3". One comparison thus shows both missing rows and rows left over
    // from the old club.
    auto rs = conn.OpenRecordset("SELECT group_concat(FirstName || MembershipNumber) FROM "
                                 "(SELECT * FROM Members ORDER BY MembershipNumber)");
    return rs->value(0).toString();
}

} // namespace

TEST(AdoRestore, ARestoreOverAHotJournalGivesTheArchivesRowsInEitherJournalMode) {
    // A writer killed on the club file leaves its old pages in a hot journal;
    // played at the next open into the restored file, they would bring back
    // the old club's pages over the archive's.
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network folder" : "local folder");
        dz::testing::TempPrefix prefix;
        // The share is made only in the round for the network folder, and is declared after the
        // prefix in which its folder lies.
        std::optional<ShareFolder> share;
        if (network) share.emplace(prefix);
        const std::string club = network ? "\\\\Server\\Club\\ClubMembers.mdb" : "C:\\ClubMembers.mdb";
        // The same file twice: the name a program uses, and the path on the host for SQLite and
        // the checks. Both must be chosen for the same round.
        const stdfs::path file = network ? share->file("ClubMembers.mdb") : prefix.driveC() / "ClubMembers.mdb";
        clubWithRows(file, "Old", 40);
        clubWithRows(prefix.driveC() / "club.bak", "Archive", 3);
        // The helper ends in the middle of a write. The journal it leaves is asserted next, as
        // without one the restore would be an ordinary one.
        ASSERT_EQ(dz::testing::runSqlitePeer("crash-writing", file), 0);
        ASSERT_TRUE(stdfs::exists(file.string() + "-journal"));

        restoreDatabase("C:\\club.bak", club);

        Connection conn;
        conn.Open("Data Source=" + club);
        EXPECT_EQ(namesIn(conn), "Archive1,Archive2,Archive3");
        // Nothing of the interrupted write may be left, and the file ends in the mode that suits
        // its folder.
        EXPECT_EQ(conn.columns("CrashedWrite").size(), 0u);
        EXPECT_EQ(conn.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), network ? "delete" : "wal");
        conn.Close();
        EXPECT_FALSE(stdfs::exists(file.string() + "-journal"));
        EXPECT_EQ(dz::testing::runSqlitePeer("integrity", file), 0);
    }
}

TEST(AdoRestore, AProgramHoldingTheFileSeesTheRestoredRowsAndKeepsItsLocks) {
    dz::testing::TempPrefix prefix;
    const stdfs::path file = prefix.driveC() / "ClubMembers.mdb";
    clubWithRows(file, "Old", 40);
    clubWithRows(prefix.driveC() / "club.bak", "Archive", 3);
    Connection held;
    held.Open("Data Source=C:\\ClubMembers.mdb");
    // This row makes sure that the open connection has used its log, so the restore meets a file
    // in WAL mode that is held.
    held.Execute("INSERT INTO Members (MembershipNumber, FirstName) VALUES (99, 'Late')");
    ASSERT_GE(dz::testing::posixLocksHeld(file), 1);

    restoreDatabase("C:\\club.bak", "C:\\ClubMembers.mdb");

    EXPECT_GE(dz::testing::posixLocksHeld(file), 1);
    // The connection is not opened again: its next query must show the archive's 3 rows, with
    // member 99 and all 40 old ones gone.
    EXPECT_EQ(namesIn(held), "Archive1,Archive2,Archive3");
    // Number 4 was taken before the restore and is free now, so the write also goes by the
    // restored rows.
    held.Execute("INSERT INTO Members (MembershipNumber, FirstName) VALUES (4, 'New')");
    held.Close();
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", file), 0);

    // A target that is no database is replaced whole, as a copy replaces it.
    { std::ofstream(prefix.driveC() / "Letter.mdb") << "This is a letter, not a database file at all."; }
    // There are no pages to restore into, so the letter must give way to the archive's database.
    restoreDatabase("C:\\club.bak", "C:\\Letter.mdb");
    Connection letter;
    letter.Open("Data Source=C:\\Letter.mdb");
    EXPECT_EQ(namesIn(letter), "Archive1,Archive2,Archive3");
}

TEST(AdoRestore, AnArchiveOfAnotherPageSizeReplacesAFileInWalMode) {
    // A file in WAL mode takes no pages of another size, and an archive
    // made elsewhere may have them.
    dz::testing::TempPrefix prefix;
    const stdfs::path file = prefix.driveC() / "ClubMembers.mdb";
    clubWithRows(file, "Old", 40);
    clubWithRows(prefix.driveC() / "club.bak", "Archive", 3);
    // For a database that exists already, a new page size takes effect only when VACUUM rebuilds
    // the file. makeDb keeps the rows and runs both statements on it.
    makeDb(prefix.driveC() / "club.bak", "PRAGMA page_size=16384; VACUUM;");
    {
        // Opening and closing leaves the club file in WAL mode. The assertions make sure that the
        // page sizes really differ, or the restore would meet no difficulty.
        Connection conn;
        conn.Open("Data Source=C:\\ClubMembers.mdb");
        ASSERT_EQ(conn.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), "wal");
        ASSERT_NE(conn.OpenRecordset("PRAGMA page_size")->value(0).toInt32(), 16384);
    }

    restoreDatabase("C:\\club.bak", "C:\\ClubMembers.mdb");

    Connection conn;
    conn.Open("Data Source=C:\\ClubMembers.mdb");
    EXPECT_EQ(namesIn(conn), "Archive1,Archive2,Archive3");
    // The file takes over the archive's page size and is in WAL mode again, now with the new
    // pages.
    EXPECT_EQ(conn.OpenRecordset("PRAGMA page_size")->value(0).toInt32(), 16384);
    EXPECT_EQ(conn.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), "wal");
    conn.Close();
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", file), 0);
}

namespace {

// Every kind of value SQLite may hold, in a column of every declared type, as
// the record set gives it and as the layer reads a column by itself.
const char* kDeclaredTypes[] = {"Long", "Short", "Byte", "Double", "Single", "Currency",
                                "Date", "Bit", "Text (50)", "Memo", "Whatever", ""};
// SQL expressions, written into the insert as they stand, so SQLite decides how each is stored.
// Many lie at the edge of a type: 255 and 256 for a byte, 32767 and 32768 for a short. Others are
// empty, hold a NUL, or are long, such as the last with 40000 times "z".
const char* kStoredValues[] = {
    "NULL", "0", "1", "-1", "255", "256", "32767", "32768", "-32769", "2147483648", "-3000000000",
    "0.5", "-2.5", "1e300", "3.4e39", "36526.25", "''", "'12'", "'12.5'", "'lots'", "' 7 '", "'True'",
    "'a string long enough to leave the small string room'", "x''", "x'41420043'", "'a' || char(0) || 'b'",
    "randomblob(0)", "replace(hex(zeroblob(20000)), '0', 'z')"};

} // namespace

// A record set and a single column read are two ways to the same value and must agree for every
// pair of stored value and declared type, even where the value does not suit the type.
TEST_F(AdoTest, ValuesAsReadAreThoseOfTheColumnReadAlone) {
    std::string create = "Create Table Kinds (Id Long Primary Key";
    // The columns are named c0, c1 and so on, in the order of the declared types; the last has no
    // type at all.
    for (std::size_t t = 0; t < std::size(kDeclaredTypes); ++t)
        create += ", c" + std::to_string(t) + " " + kDeclaredTypes[t];
    conn.Execute(create + ")");
    for (std::size_t v = 0; v < std::size(kStoredValues); ++v) {
        std::string insert = "Insert into Kinds Values (" + std::to_string(v);
        for (std::size_t t = 0; t < std::size(kDeclaredTypes); ++t) insert += std::string(", ") + kStoredValues[v];
        conn.Execute(insert + ")");
    }
    sqlite3* db = nullptr;
    // A second handle of plain SQLite steps through the same rows in the same order, one step for
    // each MoveNext.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "Select * from Kinds Order by Id", -1, &raw, nullptr), SQLITE_OK);
    auto rs = conn.OpenRecordset("Select * from Kinds Order by Id");
    int rows = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++rows) {
        ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
        // Column 0 is the Id and is left out, so column t belongs to the declared type t - 1. The
        // Ids follow the order of the values, which is why the row number finds the value for the
        // message.
        for (int t = 1; t < rs->fieldCount(); ++t) {
            const char* decl = sqlite3_column_decltype(raw, t);
            // SQLite gives no declared type for a column made without one, and VT_EMPTY then
            // stands for it.
            const Variant alone = detail::readColumn(raw, t, decl ? varTypeOfDeclared(decl) : std::uint16_t{com::VT_EMPTY});
            const Variant read = rs->value(t);
            SCOPED_TRACE(std::string(kStoredValues[rows]) + " as " + kDeclaredTypes[t - 1]);
            EXPECT_EQ(read.vt(), alone.vt());
            EXPECT_TRUE(read == alone) << read.debugString() << " / " << alone.debugString();
            if (alone.isString()) {
                // Text with a NUL inside, such as 'a' || char(0) || 'b' with its 3 characters,
                // would show here if it had been cut short.
                EXPECT_EQ(read.toString().size(), alone.toString().size());
            }
        }
    }
    // Without this a record set that ended early would pass, since only the rows it gave were
    // compared.
    EXPECT_EQ(rows, static_cast<int>(std::size(kStoredValues)));
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(raw);
    sqlite3_close(db);
}

TEST_F(AdoTest, ALargeSetWalkedBothWaysWhileRowsChangeComeAndGo) {
    // Enough rows, and texts short and long, that the values as read span many
    // blocks; the rows changed, added and deleted are spread through them.
    auto text = [](int n) { return std::string(static_cast<std::size_t>(n % 13 == 0 ? 5000 + n : n % 40), 'a' + n % 26); };
    constexpr int kRows = 6000;
    {
        // One transaction around all 6000 inserts spares a commit for each of them.
        OwnTransaction tx(conn);
        for (int n = 1; n <= kRows; ++n)
            conn.Execute("Insert into Members (MembershipNumber, FirstName, Handicap, Notes) Values (?, ?, ?, ?)",
                         {Variant(n), Variant(text(n)), Variant(n / 4.0), n % 3 ? Variant(text(n + 1)) : Variant::null()});
        tx.commit();
    }
    // A row as it should be. Notes without a value means Null, which every third row has from the
    // start.
    struct Expected {
        int number;
        std::string name;
        double handicap;
        std::optional<std::string> notes;
    };
    std::vector<Expected> expected;
    for (int n = 1; n <= kRows; ++n)
        expected.push_back({n, text(n), n / 4.0, n % 3 ? std::optional(text(n + 1)) : std::nullopt});
    auto matches = [&](Recordset& rs, const Expected& e) {
        // Exact comparison of the handicaps is right here, as quarters and 1.5 have no rounding in
        // a double.
        return rs.value("MembershipNumber").toInt32() == e.number && rs.value("FirstName").toString() == e.name &&
               rs.value("Handicap").toDouble() == e.handicap &&
               (e.notes ? rs.value("Notes").toString() == *e.notes : rs.value("Notes").isNull());
    };
    // The first pass goes through a query and the second through the table by name, with the rows
    // the first one left.
    for (int byName = 0; byName < 2; ++byName) {
        SCOPED_TRACE(byName ? "table" : "query");
        auto rs = byName ? conn.OpenRecordset("Members", adOpenKeyset, adLockOptimistic, adCmdTableDirect)
                         : conn.OpenRecordset("Select MembershipNumber, FirstName, Handicap, Notes from Members "
                                              "Order by MembershipNumber", adOpenKeyset, adLockOptimistic);
        std::vector<Expected> seen = expected; // what this record set should hold, in its order
        int at = 0;
        for (; !rs->Eof(); rs->MoveNext(), ++at) {
            ASSERT_LT(at, static_cast<int>(seen.size()));
            ASSERT_TRUE(matches(*rs, seen[at])) << "row " << at;
            Expected& e = seen[at];
            if (e.number % 97 == 0) { // deleted
                rs->Delete();
                // The list keeps its length during the walk, so that "at" and the position in the
                // record set stay together; the sign alone marks the row as deleted.
                e.number = -e.number;
            } else if (e.number % 101 == 0) { // changed, then given up
                rs->setValue("FirstName", "given up");
                rs->setValue("Notes", Variant::null());
                // The list is not changed here, so the walk back expects the old name and notes.
                rs->CancelUpdate();
            } else if (e.number % 89 == 0) { // changed
                // The change is left pending for MoveNext to save. Row 89 gets "changed " and its
                // nine letters, and in the second pass "changed " once more in front.
                e.name = "changed " + e.name.substr(0, 20);
                e.notes = std::nullopt;
                rs->setValue("FirstName", e.name);
                rs->setValue("Notes", Variant::null());
            }
        }
        // Rows added at the end, one given up.
        for (int n = kRows + 1; n <= kRows + 3; ++n) {
            rs->AddNew();
            // The first pass adds 6001 and 6003 and the second 6011 and 6013, so the keys do not
            // meet. The middle one is given up each time and must appear nowhere.
            rs->setValue("MembershipNumber", std::int32_t{n + byName * 10});
            rs->setValue("FirstName", text(n));
            rs->setValue("Handicap", 1.5);
            if (n == kRows + 2) {
                rs->CancelUpdate();
                continue;
            }
            rs->Update();
            seen.push_back({n + byName * 10, text(n), 1.5, std::nullopt});
        }
        std::erase_if(seen, [](const Expected& e) { return e.number < 0; });
        EXPECT_EQ(rs->RecordCount(), static_cast<long>(seen.size()));
        // Back from the end over every row, then forward again from the first.
        rs->MoveLast();
        // After the row at 0 there is one more MovePrevious, which must lead to Bof; the loop
        // therefore ends by the index and not by the record set.
        for (int i = static_cast<int>(seen.size()) - 1; i >= 0; --i, rs->MovePrevious()) {
            ASSERT_FALSE(rs->Bof());
            ASSERT_TRUE(matches(*rs, seen[i])) << "row " << i << " going back";
        }
        EXPECT_TRUE(rs->Bof());
        rs->MoveFirst();
        for (const Expected& e : seen) {
            ASSERT_TRUE(matches(*rs, e));
            rs->MoveNext();
        }
        EXPECT_TRUE(rs->Eof());
        rs->Close();
        // And the file holds the same rows.
        auto back = conn.OpenRecordset("Select MembershipNumber, FirstName, Handicap, Notes from Members "
                                       "Order by MembershipNumber");
        for (const Expected& e : seen) {
            ASSERT_FALSE(back->Eof());
            ASSERT_TRUE(matches(*back, e)) << e.number;
            back->MoveNext();
        }
        EXPECT_TRUE(back->Eof());
        // The table keeps the changes of this pass, so the next one has to start from the same
        // list.
        expected = seen;
    }
}

// ---- a log left beside a file --------------------------------------------------------

TEST(AdoCheckpoint, ACheckpointPutsEveryCommittedRowIntoTheFileUnlessTheFileIsHeld) {
    dz::testing::TempPrefix prefix;
    const stdfs::path file = prefix.driveC() / "ClubMembers.mdb";
    const stdfs::path wal = file.string() + "-wal";
    makeDb(file, kScript);
    // A program killed after its commits: they are in its log alone.
    ASSERT_EQ(dz::testing::runSqlitePeer("die-after-committing", file), 0);
    // The committed rows must be in the log when the test begins, or there would be nothing to
    // checkpoint.
    ASSERT_TRUE(stdfs::exists(wal) && stdfs::file_size(wal) > 0);
    {
        // Held by a connection, the log stays: that connection reads from it.
        Connection held;
        held.Open("Data Source=C:\\ClubMembers.mdb");
        held.Execute("INSERT INTO Members (MembershipNumber) VALUES (4)");
        // The answer is false while a connection holds the file. The log must stay, and so must
        // the connection's locks, which the insert after it depends on.
        EXPECT_FALSE(checkpointDatabase("C:\\ClubMembers.mdb"));
        EXPECT_TRUE(stdfs::exists(wal));
        EXPECT_GE(dz::testing::posixLocksHeld(file), 1) << "the checkpoint took the connection's locks";
        held.Execute("INSERT INTO Members (MembershipNumber) VALUES (5)");
    }
    ASSERT_EQ(dz::testing::runSqlitePeer("die-after-committing", file), 2) << "the table is there already";
    EXPECT_TRUE(checkpointDatabase("C:\\ClubMembers.mdb"));
    // The answer true goes together with the log being gone: nothing is left outside the main
    // file.
    EXPECT_FALSE(stdfs::exists(wal));
    // The file alone holds every row: a copy of its bytes has them all.
    stdfs::copy_file(file, prefix.driveC() / "copy.mdb");
    // Only the main file was copied. It must hold the row of the killed program and members 4 and
    // 5, which were written while the first checkpoint was refused.
    EXPECT_EQ(dz::testing::runSqlitePeerCountingRows(prefix.driveC() / "copy.mdb", "CommittedBeforeCrash", 1), 0);
    EXPECT_EQ(dz::testing::runSqlitePeerCountingRows(prefix.driveC() / "copy.mdb", "Members", 2), 0);
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", prefix.driveC() / "copy.mdb"), 0);
    // Nothing to do: no log, no file, no database.
    EXPECT_TRUE(checkpointDatabase("C:\\ClubMembers.mdb"));
    // True means that no log is left to be brought in, so a missing file and a file that is no
    // database count as done. The letter must not be changed by the attempt.
    EXPECT_TRUE(checkpointDatabase("C:\\Missing.mdb"));
    { std::ofstream(prefix.driveC() / "Letter.mdb") << "This is a letter, not a database file at all."; }
    EXPECT_TRUE(checkpointDatabase("C:\\Letter.mdb"));
    EXPECT_EQ(readAll(prefix.driveC() / "Letter.mdb"), "This is a letter, not a database file at all.");
}
