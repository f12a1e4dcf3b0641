// Whole-file copies of a database through SQLite's online backup.
#include "platform/ado/Sqlite.h"
#include "platform/fs/Names.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace dz::ado {

namespace {

// Closes a handle on every way out.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() {
        if (db) sqlite3_close_v2(db);
    }
};

// Makes a rename inside folder durable.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void copyDatabase(std::string_view fromPath, std::string_view toPath) {
    const std::filesystem::path from = databaseFile(fromPath);
    // Read through SQLite alone: a connection of this process may hold the
    // source, and any other descriptor of it, once closed, would take that
    // connection's locks with it.
    Handle source;
    source.db = openDatabaseHandle(from, fromPath, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    checkDatabaseHeader(source.db, fromPath);
    sqlite3_busy_timeout(source.db, g_busyTimeout.load());
    int rc = SQLITE_OK;
    const std::filesystem::path to = hostOf(toPath);
    if (to.empty() || !to.has_filename() || !dz::fs::validName(toPath))
        fail(E_FAIL, "The path '" + std::string(toPath) + "' cannot hold a database.");
    std::error_code ec;
    if (std::filesystem::is_directory(to, ec))
        fail(E_FAIL, "The path '" + std::string(toPath) + "' is a folder.");
    if (!std::filesystem::is_directory(to.parent_path(), ec))
        fail(E_FAIL, "Path not found: '" + std::string(toPath) + "'.");
    if (std::filesystem::equivalent(from, to, ec))
        fail(E_FAIL, "A database cannot be copied onto itself.");

    std::filesystem::path temp = to;
    temp += ".dzcopy";
    auto removeTemp = [&] {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        for (const char* side : {"-journal", "-wal", "-shm"}) {
            std::filesystem::path p = temp;
            p += side;
            std::filesystem::remove(p, ignored);
        }
    };
    removeTemp();
    {
        Handle target;
        rc = sqlite3_open_v2(temp.c_str(), &target.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string why = target.db ? sqlite3_errmsg(target.db) : sqlite3_errstr(rc);
            removeTemp();
            fail(E_FAIL, "Cannot create '" + std::string(toPath) + "' (" + why + ").");
        }
        // Every page on disk before the backup reports success.
        sqlite3_exec(target.db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(target.db, "main", source.db, "main");
        if (!backup) {
            std::string why = sqlite3_errmsg(target.db);
            sqlite3_close_v2(target.db);
            target.db = nullptr;
            removeTemp();
            fail(E_FAIL, "Cannot copy '" + std::string(fromPath) + "' (" + why + ").");
        }
        // A writer of the source holds it only for its commit: try again.
        for (int waited = 0;; waited += 20) {
            rc = sqlite3_backup_step(backup, -1);
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= g_busyTimeout.load()) break;
            sqlite3_sleep(20);
        }
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            std::string why = sqlite3_errstr(rc);
            sqlite3_close_v2(target.db);
            target.db = nullptr;
            removeTemp();
            fail(E_FAIL, "Cannot copy '" + std::string(fromPath) + "' (" + why + ").");
        }
        // The copy holds one committed state; its own journal mode is
        // rollback, so nothing beside it is needed once it is closed.
        if (sqlite3_close(target.db) != SQLITE_OK) {
            sqlite3_close_v2(target.db);
            target.db = nullptr;
            removeTemp();
            fail(E_FAIL, "Cannot complete the copy to '" + std::string(toPath) + "'.");
        }
        target.db = nullptr;
    }
    // A log left by an earlier file would be replayed onto the copy.
    for (const char* side : {"-wal", "-shm"}) {
        std::filesystem::path p = to;
        p += side;
        std::error_code ignored;
        std::filesystem::remove(p, ignored);
    }
    std::filesystem::rename(temp, to, ec);
    if (ec) {
        removeTemp();
        fail(E_FAIL, "Cannot replace '" + std::string(toPath) + "' (" + ec.message() + ").");
    }
    syncFolder(to.parent_path());
}

} // namespace dz::ado
