// Connections: opening a file (and refusing what is no database), names
// compared on every connection, errors, transactions, and several
// connections and programs on one file.
#include "AdoFixture.h"

#include "platform/testing/DatabaseFiles.h"

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

using namespace dz::ado;
namespace com = dz::com;
namespace stdfs = std::filesystem;

// The same queries run on the connection that wrote the names and on one opened later, because
// each handle must have the collation registered for itself.
TEST_F(AdoTest, EveryConnectionComparesNamesWithoutRegardToCaseInEveryScript) {
    // Names as typed; the file's own NOCASE folds ASCII alone.
    const char* names[] = {"\u00C9mile", "Zo\u00EB", "\u00E9MILE", "\u0410\u043D\u043D\u0430", "zed", "ZO\u00CB"};
    // The numbers 1 to 6 follow the order of the array; the sorted query below uses them to place
    // names that compare equal.
    for (int i = 0; i < 6; ++i)
        conn.Execute("Insert into Members (MembershipNumber, FirstName) Values (?, ?)",
                     {com::Variant(std::int32_t{i + 1}), com::Variant(std::string(names[i]))});
    Connection other;
    other.Open("Data Source=" + file.string());
    for (Connection* c : {&conn, &other}) {
        auto count = [&](const std::string& where, const std::string& name) {
            return c->OpenRecordset("Select count(*) From Members Where " + where, {com::Variant(name)})
                ->value(0)
                .toInt32();
        };
        // Rows 1 and 3 match, because É and é fold together as well as the ASCII letters.
        EXPECT_EQ(count("FirstName = ? Collate FoldCase", "\u00E9mile"), 2);
        // Only row 3 matches: NoCase folds MILE to mile but keeps the É of row 1 apart from é.
        EXPECT_EQ(count("FirstName = ? Collate NoCase", "\u00E9mile"), 1); // SQLite's own stays as it was
        // SQLite finds a collation by its name without regard to ASCII case, so "foldcase" reaches
        // the same function.
        EXPECT_EQ(count("FirstName = ? Collate foldcase", "zo\u00EB"), 2);
        EXPECT_EQ(count("FirstName = ? Collate FoldCase", "\u0430\u043D\u043D\u0410"), 1);
        EXPECT_EQ(count("FirstName = ? Collate FoldCase", "ZED"), 1);
        EXPECT_EQ(count("FirstName < ? Collate FoldCase", "\u00E9"), 3); // zed and the Zoës come before é
        auto rs = c->OpenRecordset("Select FirstName From Members Order By FirstName Collate FoldCase, "
                                   "MembershipNumber");
        std::vector<std::string> order;
        for (; !rs->Eof(); rs->MoveNext()) order.push_back(rs->value(0).toString());
        // Names equal under FoldCase fall back on their numbers: Zoë (2) before ZOË (6), and Émile
        // (1) before éMILE (3). zed comes before both Zoës because e sorts before o.
        const std::vector<std::string> expected = {"zed", "Zo\u00EB", "ZO\u00CB", "\u00C9mile", "\u00E9MILE",
                                                   "\u0410\u043D\u043D\u0430"};
        EXPECT_EQ(order, expected);
    }
    // The file's layout names no collation of this layer: plain SQLite
    // reads it and finds it sound.
    other.Close();
    // Both connections are closed before the peer program looks at the file, so it depends on
    // nothing this process still holds open.
    conn.Close();
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", file), 0);
    EXPECT_EQ(dz::testing::runSqlitePeer("read", file), 0);
}

TEST_F(AdoTest, ProviderErrorsCarryTheExpectedNumbers) {
    conn.Execute("Insert into Members (MembershipNumber) Values (1)");
    // A broken constraint has primary code 19, not SQLITE_ERROR, so numberOf passes over its
    // message tests and answers E_FAIL. SQLite's own text, with the word UNIQUE, must still reach
    // the caller.
    expectError(E_FAIL, [&] { conn.Execute("Insert into Members (MembershipNumber) Values (1)"); }, "UNIQUE");
    expectError(DB_E_NOTABLE, [&] { conn.Execute("Select * from Nowhere"); }, "no such table");
    expectError(DB_E_PARAMNOTOPTIONAL, [&] { conn.Execute("Select NoSuchColumn from Members"); });
    // Members already has a Sex column. SQLite reports "duplicate column name", which numberOf
    // turns into DB_E_ERRORSOCCURRED.
    expectError(DB_E_ERRORSOCCURRED, [&] { conn.Execute("Alter Table Members Add Column Sex Short"); });
    expectError(DB_E_ERRORSINCOMMAND, [&] { conn.Execute("Selec * frm Members"); });
    // The second statement is found while preparing, before the first is stepped, so not even the
    // delete from Results takes place.
    expectError(DB_E_ERRORSINCOMMAND, [&] { conn.Execute("Delete from Results; Delete from Members"); });
    // A table opened directly by name must give the same number as a query on a missing table.
    expectError(DB_E_NOTABLE, [&] { conn.OpenRecordset("Nowhere", adOpenDynamic, adLockPessimistic, adCmdTableDirect); });
    // The failed statements changed nothing.
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 1);
}

// BeginTrans answers the new level. The inner rollback undoes member 2 alone and the outer commit
// keeps member 1, hence the count of 1.
TEST_F(AdoTest, TransactionsCommitRollBackAndNest) {
    EXPECT_EQ(conn.BeginTrans(), 1);
    conn.Execute("Insert into Members (MembershipNumber) Values (1)");
    EXPECT_EQ(conn.BeginTrans(), 2);
    conn.Execute("Insert into Members (MembershipNumber) Values (2)");
    conn.RollbackTrans();
    conn.CommitTrans();
    EXPECT_EQ(conn.transactionLevel(), 0);
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 1);
    // At the outer level a rollback brings back the deleted row.
    conn.BeginTrans();
    conn.Execute("Delete from Members");
    conn.RollbackTrans();
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 1);
    // With no transaction open, a commit is an error and not a silent success.
    expectError(E_FAIL, [&] { conn.CommitTrans(); });
}

TEST_F(AdoTest, ClosingTheConnectionClosesItsRecordsets) {
    auto rs = conn.OpenRecordset("Select * from Members");
    conn.Close();
    // The record set was never closed itself. Closing a connection raises its generation, by which
    // record sets know that their connection has gone.
    EXPECT_FALSE(rs->isOpen());
    // Even a plain question such as Eof raises on a closed record set; it does not answer as if
    // there were no more rows.
    expectError(adErrObjectClosed, [&] { rs->Eof(); });
    expectError(adErrObjectClosed, [&] { conn.Execute("Select 1"); });
    conn.Close(); // twice is harmless
}

TEST_F(AdoTest, TwoConnectionsAndASecondProcessSeeEachOthersWrites) {
    Connection other;
    other.Open("Data Source=" + file.string());
    conn.Execute("Insert into Members (MembershipNumber, FirstName) Values (1, 'Ann')");
    EXPECT_EQ(other.OpenRecordset("Select FirstName from Members")->value(0).toString(), "Ann");

    // An SQLite connection must not be carried across a fork, so the child opens its own and
    // leaves conn and other alone.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int code = 1;
        try {
            Connection child;
            child.Open("Data Source=" + file.string());
            // Execute answers the number of rows changed. Exit code 2 means a wrong count and 3 an
            // exception, which tells the two failures apart in the parent.
            code = child.Execute("Insert into Members (MembershipNumber, FirstName) Values (2, 'Ben')") == 1 ? 0 : 2;
            child.Close();
        } catch (...) {
            code = 3;
        }
        // _exit ends the child without running destructors or exit handlers, which would otherwise
        // close the handles inherited from the parent and carry the test program on twice.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Both older connections must see the row of the other process without being opened again.
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 2);
    EXPECT_EQ(other.OpenRecordset("Select FirstName from Members Where MembershipNumber = 2")->value(0).toString(), "Ben");
}

TEST_F(AdoTest, AWriterWaitsForAnotherAndFailsClearlyWhenItDoesNotEnd) {
    // A connection takes the timeout when it opens. Only other gets 200 ms; the usual 5000 is put
    // back at once, so that later connections are not affected.
    setDefaultBusyTimeout(200);
    Connection other;
    other.Open("Data Source=" + file.string());
    setDefaultBusyTimeout(5000);
    conn.BeginTrans();
    // This insert takes the write lock, and the open transaction holds it until the commit below.
    conn.Execute("Insert into Members (MembershipNumber) Values (1)");
    // After its 200 ms other gives up with SQLITE_BUSY, which failFrom words as "Could not update;
    // currently locked".
    expectError(E_FAIL, [&] { other.Execute("Insert into Members (MembershipNumber) Values (2)"); }, "locked");
    // Readers are not held up by the writer.
    EXPECT_EQ(other.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 0);
    conn.CommitTrans();
    // The same insert succeeds on the same connection once the lock is free, so the earlier
    // failure left nothing behind.
    EXPECT_EQ(other.Execute("Insert into Members (MembershipNumber) Values (2)"), 1);
}

TEST(AdoOpen, MissingFilesAndFilesThatAreNoDatabaseAreRefusedUntouched) {
    dz::testing::TempPrefix prefix;
    Connection conn;
    expectError(E_FAIL, [&] { conn.Open("Data Source=C:\\Data\\ClubMembers.mdb"); },
                "Could not find file 'C:\\Data\\ClubMembers.mdb'.");
    // SQLite can create a missing file when it opens one; a mistyped path must not leave an empty
    // database there.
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
    // The refusal must come before anything is written, so the file is compared byte for byte.
    EXPECT_EQ(readAll(junk), bytes);

    auto empty = prefix.driveC() / "empty.mdb";
    { std::ofstream(empty, std::ios::binary); }
    // SQLite itself takes an empty file for a new, empty database, so it has to be refused
    // separately. Its size is checked afterwards because a first write would fill it.
    expectError(E_FAIL, [&] { conn.Open("Data Source=C:\\empty.mdb"); }, "Unrecognized database format");
    EXPECT_EQ(stdfs::file_size(empty), 0u);

    // A damaged database (a good header, nothing behind it).
    auto damaged = prefix.driveC() / "damaged.mdb";
    makeDb(damaged, kScript);
    std::string good = readAll(damaged);
    // The first 100 bytes are SQLite's file header. Keeping them lets the file pass a check of its
    // beginning, so the failure has to come from reading the pages behind it. The length stays the
    // same as well.
    std::string bad = good.substr(0, 100) + std::string(good.size() - 100, '\x5a');
    { std::ofstream(damaged, std::ios::binary) << bad; }
    expectError(E_FAIL, [&] { conn.Open("Data Source=C:\\damaged.mdb"); });
    EXPECT_EQ(readAll(damaged), bad);
}

TEST(AdoOpen, ReadOnlyModeWritesNothing) {
    dz::testing::TempPrefix prefix;
    auto file = prefix.driveC() / "old.mdb";
    makeDb(file, kScript);
    // The bytes are taken before the connection exists, so the comparison at the end also covers
    // what opening and closing might write, such as a change of journal mode in the header.
    std::string before = readAll(file);
    Connection conn;
    conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\old.mdb;Mode=Read");
    EXPECT_EQ(conn.tables().size(), 3u);
    // The word "readonly" comes from SQLite's own message, which shows that the handle itself
    // refuses the write.
    expectError(E_FAIL, [&] { conn.Execute("Insert into Members (MembershipNumber) Values (1)"); }, "readonly");
    conn.Close();
    EXPECT_EQ(readAll(file), before);
}

TEST(AdoOpen, APathHoldingSemicolonsOrQuotesOpensWhenQuoted) {
    struct Case { const char* value; const char* quoted; };
    // A plain path stays as it is. A semicolon, a quote of either kind, a leading blank or an
    // empty value calls for double quotes around it, and a double quote inside is doubled.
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
    // The second path contains ";Mode=Read" itself. If the text were split there, the file would
    // not be found or would open read-only, and the insert below would fail.
    for (const char* path : {"C:\\Bridge; Club\\ClubMembers.mdb", "C:\\Tom 'Ace' Ray;Mode=Read.mdb",
                             "C:\\it's a club.mdb"}) {
        SCOPED_TRACE(path);
        auto host = prefix.host(path);
        stdfs::create_directories(host.parent_path());
        makeDb(host, kScript);
        Connection conn;
        conn.Open(std::string("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + quoteConnectionValue(path));
        // The host file must be the one made above, which shows that the quotes were taken off and
        // the path arrived whole.
        EXPECT_EQ(conn.hostFile(), host.string());
        // Opened for writing: nothing in the path is taken as an option.
        EXPECT_EQ(conn.Execute("Insert into Members (MembershipNumber) Values (1)"), 1);
        conn.Close();
        // An option after the closing quote still counts, so the same file now refuses to be
        // written.
        conn.Open(std::string("Data Source=") + quoteConnectionValue(path) + "; Mode=Read");
        expectError(E_FAIL, [&] { conn.Execute("Insert into Members (MembershipNumber) Values (2)"); }, "readonly");
    }
    Connection conn;
    // A quote that is opened but not closed is an error; the rest of the text is not taken as the
    // path.
    expectError(E_FAIL, [&] { conn.Open("Data Source=\"C:\\x.mdb"); }, "closing quote");
}

TEST(AdoOpen, AFileLeftInWalModeOpensReadOnlyAndStaysAsItWas) {
    // A club file used by this layer is in WAL mode; once closed, it may be
    // read again read-only (as recovery reads an old club file).
    dz::testing::TempPrefix prefix;
    auto file = prefix.driveC() / "saved.mdb";
    makeDb(file, kScript);
    {
        // The block ends the writer's life before the file is looked at. When the last connection
        // closes, SQLite copies the log into the file and removes it.
        Connection writer;
        writer.Open("Data Source=C:\\saved.mdb");
        writer.Execute("Insert into Members (MembershipNumber, FirstName) Values (1, 'Ann')");
    }
    // With no log left, the file alone holds Ann's row, and comparing its bytes later covers all
    // the data.
    EXPECT_FALSE(stdfs::exists(prefix.driveC() / "saved.mdb-wal"));
    std::string before = readAll(file);
    Connection conn;
    conn.Open("Data Source=C:\\saved.mdb;Mode=Read");
    // Opening the table and reading a row make SQLite really use the WAL-mode file; opening the
    // connection alone would prove less.
    auto rs = conn.OpenRecordset("Members", adOpenForwardOnly, adLockReadOnly, adCmdTableDirect);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value("FirstName").toString(), "Ann");
    rs->Close();
    conn.Close();
    EXPECT_EQ(readAll(file), before);
}

TEST(AdoOpen, ManyProcessesOpeningOneNewFileTogetherAllSucceed) {
    // A first start opens a fresh copy of the empty club file from several
    // programs at once; the file is still in rollback-journal mode then.
    dz::testing::TempPrefix prefix;
    auto file = prefix.driveC() / "fresh.mdb";
    constexpr int kProcesses = 8;
    // Whether the processes collide depends on timing, so the start is repeated 20 times, each
    // with a newly made file.
    for (int round = 0; round < 20; ++round) {
        stdfs::remove(file);
        // The log and its index belong to the file of the round before. Left beside a new file of
        // the same name, they could be taken for its own.
        stdfs::remove(stdfs::path(file.string() + "-wal"));
        stdfs::remove(stdfs::path(file.string() + "-shm"));
        makeDb(file, kScript);
        // Each process inserts a number of its own, 1 to 8, so no two clash on the key and a
        // failure points to the opening or the locking.
        const int failed = failuresOfProcessesStartedTogether(kProcesses, [](int i) {
            Connection conn;
            conn.Open("Data Source=C:\\fresh.mdb");
            conn.Execute("Insert into Members (MembershipNumber) Values (" + std::to_string(i + 1) + ")");
        });
        ASSERT_EQ(failed, 0) << "round " << round;
        Connection conn;
        conn.Open("Data Source=C:\\fresh.mdb");
        // Eight successful exits are not enough: the count shows that no insert was lost while the
        // file was being switched.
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
    // BEGIN IMMEDIATE takes the write lock at once, without a write. The plain SQLite handle plays
    // the other program, with none of this layer's settings.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    setDefaultBusyTimeout(300);
    Connection conn;
    const auto start = std::chrono::steady_clock::now();
    expectError(E_FAIL, [&] { conn.Open("Data Source=C:\\fresh.mdb"); }, "locked");
    const auto waited = std::chrono::steady_clock::now() - start;
    setDefaultBusyTimeout(5000);
    // The limit is 250 ms for a timeout of 300, which leaves room for how the waiting is divided
    // and still rules out a failure at once.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    // A failed open leaves the object closed, so the same one can be opened again below when the
    // lock is gone.
    EXPECT_FALSE(conn.isOpen());
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    conn.Open("Data Source=C:\\fresh.mdb");
    // The second open made the switch that the lock had prevented, so the journal mode now reads
    // "wal".
    EXPECT_EQ(conn.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), "wal");
}

// ---- a transaction of one's own ----------------------------------------------------

TEST_F(AdoTest, AnOwnTransactionCommitsOnlyWhenItIsTheOuterOne) {
    auto count = [&] { return conn.OpenRecordset("SELECT count(*) FROM Members")->value(0).toInt32(); };
    {
        // The transaction begins with the object, and leaving the block without commit() rolls it
        // back, on an exception as well.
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
        // Here the level is already 1, so the object joins the caller's transaction. Though it is
        // never committed, its row remains, and the count is 2: members 2 and 3.
        OwnTransaction inner(conn);
        conn.Execute("INSERT INTO Members (MembershipNumber) VALUES (3)");
    }
    EXPECT_EQ(conn.transactionLevel(), 1);
    EXPECT_EQ(count(), 2);
    // The caller's rollback takes member 3 away. Member 2 was committed before and stays, so the
    // count is 1.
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
        // No parent 42 exists, but the deferred check lets the insert pass and raises only at the
        // commit.
        conn.Execute("INSERT INTO Child (pid) VALUES (42)");
        // SQLite keeps the transaction open when a COMMIT fails on a deferred key, so it still has
        // to be rolled back; otherwise the level would stay at 1 and the lock would be held.
        EXPECT_THROW(own.commit(), com::Error);
    }
    EXPECT_EQ(conn.transactionLevel(), 0);
    // The child row is gone, so the transaction was really rolled back and not merely counted as
    // ended.
    EXPECT_EQ(conn.OpenRecordset("SELECT count(*) FROM Child")->value(0).toInt32(), 0);
    conn.Execute("INSERT INTO Parent (id) VALUES (1)"); // the connection goes on working
}
