// The database file itself: whole-file copies, a file in a network folder,
// the locks of an open connection, restoring over a file, and a log left
// beside it.
#include "AdoFixture.h"

#include "platform/fs/Network.h"
#include "platform/testing/DatabaseFiles.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>

using namespace dz::ado;
namespace com = dz::com;
namespace stdfs = std::filesystem;

// ---- whole-file copies -------------------------------------------------------------

TEST_F(AdoTest, ACopyTakenWhileAConnectionHoldsTheFileHasEveryCommittedRow) {
    // The source's latest rows are still in its write-ahead log: the open
    // connection has not checkpointed them into the file.
    for (int i = 1; i <= 50; ++i)
        conn.Execute("INSERT INTO Members (MembershipNumber, FirstName) VALUES (" + std::to_string(i) + ", 'M" +
                     std::to_string(i) + "')");
    ASSERT_TRUE(stdfs::exists(stdfs::path(file.string() + "-wal")));
    // A stale log beside the target would otherwise be replayed onto the copy.
    makeDb(prefix.driveC() / "arch.bak", "CREATE TABLE Old (x);");
    { std::ofstream(prefix.driveC() / "arch.bak-wal") << "stale"; }
    { std::ofstream(prefix.driveC() / "arch.bak-shm") << "stale"; }

    copyDatabase("C:\\CLUB.MDB", "C:\\arch.bak");

    EXPECT_FALSE(stdfs::exists(prefix.driveC() / "arch.bak-wal"));
    EXPECT_FALSE(stdfs::exists(prefix.driveC() / "arch.bak-shm"));
    EXPECT_FALSE(stdfs::exists(prefix.driveC() / "arch.bak.dzcopy"));
    Connection copy;
    copy.Open("Data Source=C:\\arch.bak;Mode=Read");
    auto rs = copy.OpenRecordset("SELECT count(*) FROM Members");
    EXPECT_EQ(rs->value(0).toInt32(), 50);
    EXPECT_EQ(copy.columns("Old").size(), 0u);
    // The source is still usable by its connection.
    conn.Execute("INSERT INTO Members (MembershipNumber) VALUES (99)");
}

TEST_F(AdoTest, AFailedCopyLeavesTheTargetAsItWas) {
    makeDb(prefix.driveC() / "target.mdb", "CREATE TABLE Keep (x); INSERT INTO Keep VALUES (7);");
    const std::string before = readAll(prefix.driveC() / "target.mdb");
    { std::ofstream(prefix.driveC() / "notadb.bak") << "This is a letter, not a database file at all."; }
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
        EXPECT_EQ(readAll(prefix.driveC() / "target.mdb"), before);
    }
    for (const auto& entry : stdfs::directory_iterator(prefix.driveC()))
        EXPECT_EQ(entry.path().string().find(".dzcopy"), std::string::npos) << entry.path();
}

// ---- a club file in a network folder -----------------------------------------------

namespace {

// A folder standing for a mounted share: reached as \\Server\Club, and taken
// to be on a network file system.
class ShareFolder {
public:
    explicit ShareFolder(const dz::testing::TempPrefix& prefix) : folder_(prefix.path() / "mnt" / "club") {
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
    if (bytes.size() < 20) return {0, 0};
    return {bytes[18], bytes[19]};
}

// Leaves a file in WAL mode with its last row only in the log, as a program
// killed while it had the file open leaves it.
void leaveInWalModeWithAnUncheckpointedRow(const stdfs::path& file) {
    makeDb(file, std::string(kScript) + "PRAGMA journal_mode=WAL;");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        int rc = sqlite3_exec(db, "INSERT INTO Members (MembershipNumber, FirstName) VALUES (7, 'Kept')", nullptr,
                              nullptr, nullptr);
        _exit(rc == SQLITE_OK ? 0 : 3); // no close: the log keeps the row
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(stdfs::file_size(file.string() + "-wal"), 0u);
    ASSERT_EQ(journalVersions(file), std::make_pair(2, 2));
}

} // namespace

TEST(AdoShare, AFileInANetworkFolderKeepsTheRollbackJournal) {
    dz::testing::TempPrefix prefix;
    ShareFolder share(prefix);
    const stdfs::path file = share.file("ClubMembers.mdb");
    makeDb(file, kScript);
    Connection a, b;
    a.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\\\\SERVER\\club\\ClubMembers.mdb");
    b.Open("Data Source=\\\\Server\\Club\\clubmembers.MDB");
    EXPECT_EQ(a.hostFile(), file.string());
    EXPECT_EQ(a.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), "delete");
    a.Execute("Insert into Members (MembershipNumber) Values (1)");
    b.BeginTrans();
    b.Execute("Insert into Members (MembershipNumber) Values (2)");
    b.CommitTrans();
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
    EXPECT_GE(waited, std::chrono::milliseconds(250)); // it waited for the other program first
    EXPECT_FALSE(conn.isOpen());
    // The other program goes on as before.
    ASSERT_EQ(sqlite3_exec(other, "INSERT INTO Members (MembershipNumber) VALUES (9)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(journalVersions(file), std::make_pair(2, 2));

    conn.Open("Data Source=\\\\Server\\Club\\ClubMembers.mdb");
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 2);
    EXPECT_EQ(journalVersions(file), std::make_pair(1, 1));
}

TEST(AdoShare, ProgramsOpeningAFileInWalModeTogetherAllGetIt) {
    // A fresh copy of the empty club file is in WAL mode; on a first start
    // several programs open it from the share at once. Each one's try at
    // switching it back holds the others off while it lasts.
    dz::testing::TempPrefix prefix;
    ShareFolder share(prefix);
    const stdfs::path file = share.file("fresh.mdb");
    constexpr int kProcesses = 6;
    for (int round = 0; round < 5; ++round) {
        for (const char* side : {"", "-wal", "-shm", "-journal"}) stdfs::remove(file.string() + side);
        makeDb(file, std::string(kScript) + "PRAGMA journal_mode=WAL;");
        const int failed = failuresOfProcessesStartedTogether(kProcesses, [](int i) {
            Connection conn;
            conn.Open("Data Source=\\\\Server\\Club\\fresh.mdb");
            conn.Execute("Insert into Members (MembershipNumber) Values (" + std::to_string(i + 1) + ")");
        });
        ASSERT_EQ(failed, 0) << "round " << round;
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
    dz::testing::TempPrefix prefix;
    const stdfs::path file = prefix.driveC() / "ClubMembers.mdb";
    const stdfs::path wal = file.string() + "-wal";
    makeDb(file, kScript);
    makeDb(prefix.driveC() / "Other.mdb", kScript);
    { std::ofstream(prefix.driveC() / "Letter.mdb") << "This is a letter, not a database file at all."; }

    Connection a;
    a.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\ClubMembers.mdb");
    int rows = 0;
    auto addRows = [&](int count) {
        for (int i = 0; i < count; ++i, ++rows)
            a.Execute("INSERT INTO Members (MembershipNumber, FirstName) VALUES (" + std::to_string(rows + 1) +
                      ", 'M" + std::to_string(rows + 1) + "')");
    };
    addRows(20);
    ASSERT_GT(stdfs::file_size(wal), 0u);
    ASSERT_GE(dz::testing::posixLocksHeld(file), 1);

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
        EXPECT_EQ(dz::testing::runSqlitePeer("read", file), 0);
        EXPECT_TRUE(stdfs::exists(wal) && stdfs::file_size(wal) > 0) << "the log went under the connection";
        addRows(5);
    }
    a.Close();
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", file), 0);
    Connection check;
    check.Open("Data Source=C:\\ClubMembers.mdb;Mode=Read");
    EXPECT_EQ(check.OpenRecordset("SELECT count(*) FROM Members")->value(0).toInt32(), rows);
    EXPECT_EQ(check.OpenRecordset("SELECT max(MembershipNumber) FROM Members")->value(0).toInt32(), rows);
}

TEST(AdoShared, TheLocksHelperSeesAConnectionsLocksAndTheirLoss) {
    // The helper itself: a connection in WAL mode holds a lock on its file;
    // another descriptor of the file opened and closed takes it away.
    dz::testing::TempPrefix prefix;
    const stdfs::path file = prefix.driveC() / "held.mdb";
    makeDb(file, kScript);
    EXPECT_EQ(dz::testing::posixLocksHeld(file), 0);
    Connection a;
    a.Open("Data Source=C:\\held.mdb");
    a.Execute("INSERT INTO Members (MembershipNumber) VALUES (1)");
    EXPECT_GE(dz::testing::posixLocksHeld(file), 1);
    EXPECT_EQ(dz::testing::descriptorsOpenOn(file), 1);
    { std::ifstream(file, std::ios::binary).get(); } // what no code of the suite may do
    EXPECT_EQ(dz::testing::posixLocksHeld(file), 0);
    a.Close();
    EXPECT_EQ(dz::testing::descriptorsOpenOn(file), 0);
}

// ---- restoring over a club file ----------------------------------------------------

namespace {

// A club file with rows of one name.
void clubWithRows(const stdfs::path& file, const std::string& name, int count) {
    std::string script = kScript;
    for (int i = 1; i <= count; ++i)
        script += "INSERT INTO Members (MembershipNumber, FirstName) VALUES (" + std::to_string(i) + ", '" + name + "');";
    makeDb(file, script);
}

std::string namesIn(Connection& conn) {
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
        std::optional<ShareFolder> share;
        if (network) share.emplace(prefix);
        const std::string club = network ? "\\\\Server\\Club\\ClubMembers.mdb" : "C:\\ClubMembers.mdb";
        const stdfs::path file = network ? share->file("ClubMembers.mdb") : prefix.driveC() / "ClubMembers.mdb";
        clubWithRows(file, "Old", 40);
        clubWithRows(prefix.driveC() / "club.bak", "Archive", 3);
        ASSERT_EQ(dz::testing::runSqlitePeer("crash-writing", file), 0);
        ASSERT_TRUE(stdfs::exists(file.string() + "-journal"));

        restoreDatabase("C:\\club.bak", club);

        Connection conn;
        conn.Open("Data Source=" + club);
        EXPECT_EQ(namesIn(conn), "Archive1,Archive2,Archive3");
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
    held.Execute("INSERT INTO Members (MembershipNumber, FirstName) VALUES (99, 'Late')");
    ASSERT_GE(dz::testing::posixLocksHeld(file), 1);

    restoreDatabase("C:\\club.bak", "C:\\ClubMembers.mdb");

    EXPECT_GE(dz::testing::posixLocksHeld(file), 1);
    EXPECT_EQ(namesIn(held), "Archive1,Archive2,Archive3");
    held.Execute("INSERT INTO Members (MembershipNumber, FirstName) VALUES (4, 'New')");
    held.Close();
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", file), 0);

    // A target that is no database is replaced whole, as a copy replaces it.
    { std::ofstream(prefix.driveC() / "Letter.mdb") << "This is a letter, not a database file at all."; }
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
    makeDb(prefix.driveC() / "club.bak", "PRAGMA page_size=16384; VACUUM;");
    {
        Connection conn;
        conn.Open("Data Source=C:\\ClubMembers.mdb");
        ASSERT_EQ(conn.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), "wal");
        ASSERT_NE(conn.OpenRecordset("PRAGMA page_size")->value(0).toInt32(), 16384);
    }

    restoreDatabase("C:\\club.bak", "C:\\ClubMembers.mdb");

    Connection conn;
    conn.Open("Data Source=C:\\ClubMembers.mdb");
    EXPECT_EQ(namesIn(conn), "Archive1,Archive2,Archive3");
    EXPECT_EQ(conn.OpenRecordset("PRAGMA page_size")->value(0).toInt32(), 16384);
    EXPECT_EQ(conn.OpenRecordset("PRAGMA journal_mode")->value(0).toString(), "wal");
    conn.Close();
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", file), 0);
}

// ---- a log left beside a file --------------------------------------------------------

TEST(AdoCheckpoint, ACheckpointPutsEveryCommittedRowIntoTheFileUnlessTheFileIsHeld) {
    dz::testing::TempPrefix prefix;
    const stdfs::path file = prefix.driveC() / "ClubMembers.mdb";
    const stdfs::path wal = file.string() + "-wal";
    makeDb(file, kScript);
    // A program killed after its commits: they are in its log alone.
    ASSERT_EQ(dz::testing::runSqlitePeer("die-after-committing", file), 0);
    ASSERT_TRUE(stdfs::exists(wal) && stdfs::file_size(wal) > 0);
    {
        // Held by a connection, the log stays: that connection reads from it.
        Connection held;
        held.Open("Data Source=C:\\ClubMembers.mdb");
        held.Execute("INSERT INTO Members (MembershipNumber) VALUES (4)");
        EXPECT_FALSE(checkpointDatabase("C:\\ClubMembers.mdb"));
        EXPECT_TRUE(stdfs::exists(wal));
        EXPECT_GE(dz::testing::posixLocksHeld(file), 1) << "the checkpoint took the connection's locks";
        held.Execute("INSERT INTO Members (MembershipNumber) VALUES (5)");
    }
    ASSERT_EQ(dz::testing::runSqlitePeer("die-after-committing", file), 2) << "the table is there already";
    EXPECT_TRUE(checkpointDatabase("C:\\ClubMembers.mdb"));
    EXPECT_FALSE(stdfs::exists(wal));
    // The file alone holds every row: a copy of its bytes has them all.
    stdfs::copy_file(file, prefix.driveC() / "copy.mdb");
    EXPECT_EQ(dz::testing::runSqlitePeerCountingRows(prefix.driveC() / "copy.mdb", "CommittedBeforeCrash", 1), 0);
    EXPECT_EQ(dz::testing::runSqlitePeerCountingRows(prefix.driveC() / "copy.mdb", "Members", 2), 0);
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", prefix.driveC() / "copy.mdb"), 0);
    // Nothing to do: no log, no file, no database.
    EXPECT_TRUE(checkpointDatabase("C:\\ClubMembers.mdb"));
    EXPECT_TRUE(checkpointDatabase("C:\\Missing.mdb"));
    { std::ofstream(prefix.driveC() / "Letter.mdb") << "This is a letter, not a database file at all."; }
    EXPECT_TRUE(checkpointDatabase("C:\\Letter.mdb"));
    EXPECT_EQ(readAll(prefix.driveC() / "Letter.mdb"), "This is a letter, not a database file at all.");
}
