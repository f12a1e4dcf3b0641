// Whole-file copies of a database through SQLite's online backup, and the
// checkpoint of a database before its bytes are copied or replaced.
#include "platform/ado/Sqlite.h"
#include "platform/fs/Names.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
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

// Copies every page of source into target in one transaction of the
// target; SQLITE_DONE, else the failure with its text in why.
int backupAll(sqlite3* target, sqlite3* source, std::string& why) {
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) {
        why = sqlite3_errmsg(target);
        return sqlite3_errcode(target) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(target);
    }
    // A writer of either file holds it only for its commit: try again.
    int rc;
    for (int waited = 0;; waited += 20) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= g_busyTimeout.load()) break;
        sqlite3_sleep(20);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) why = sqlite3_errstr(rc);
    return rc;
}

// Opens the database to copy from, read-only; its host path. Read through
// SQLite alone: a connection of this process may hold the file, and any other
// descriptor of it, once closed, would take that connection's locks with it.
std::filesystem::path openSource(Handle& source, std::string_view fromPath) {
    std::filesystem::path from = databaseFile(fromPath);
    source.db = openDatabaseHandle(from, fromPath, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    checkDatabaseHeader(source.db, fromPath);
    sqlite3_busy_timeout(source.db, g_busyTimeout.load());
    return from;
}

// Makes a rename inside folder durable.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool detail::checkpointLogOf(const std::filesystem::path& host) {
    std::filesystem::path log = host;
    log += "-wal";
    std::error_code ec;
    // Only a look at the folder entries: a file without a log has nothing to
    // copy, and a missing file nothing to take it.
    if (!std::filesystem::exists(log, ec)) return true;
    if (!std::filesystem::is_regular_file(host, ec)) return false;
    Handle file;
    if (sqlite3_open_v2(host.c_str(), &file.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(file.db, g_busyTimeout.load());
    const bool database = hasDatabaseHeader(file.db);
    // Reading the schema takes up the log; the checkpoint copies what no
    // reader still needs; the close, when no other connection holds the file,
    // copies the rest and removes the log.
    if (database &&
        sqlite3_exec(file.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
        sqlite3_wal_checkpoint_v2(file.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    sqlite3_close_v2(file.db);
    file.db = nullptr;
    return !std::filesystem::exists(log, ec) || std::filesystem::file_size(log, ec) == 0;
}

bool checkpointDatabase(std::string_view path) {
    const std::filesystem::path host = hostOf(path);
    if (host.empty()) return true;
    return checkpointLogOf(host);
}

void copyDatabase(std::string_view fromPath, std::string_view toPath) {
    Handle source;
    const std::filesystem::path from = openSource(source, fromPath);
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
        std::string why;
        rc = backupAll(target.db, source.db, why);
        if (rc != SQLITE_DONE) {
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
    // A log or journal left by an earlier file would be replayed onto the copy.
    for (const char* side : {"-wal", "-shm", "-journal"}) {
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

void restoreDatabase(std::string_view fromPath, std::string_view toPath) {
    const std::filesystem::path to = hostOf(toPath);
    std::error_code ec;
    if (to.empty() || !dz::fs::validName(toPath) || !std::filesystem::is_regular_file(to, ec)) {
        copyDatabase(fromPath, toPath);
        return;
    }
    Handle source;
    const std::filesystem::path from = openSource(source, fromPath);
    if (std::filesystem::equivalent(from, to, ec)) fail(E_FAIL, "A database cannot be copied onto itself.");

    Handle target;
    target.db = openDatabaseHandle(to, toPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    sqlite3_busy_timeout(target.db, g_busyTimeout.load());
    bool usable = hasDatabaseHeader(target.db);
    if (usable) {
        // Reading the file first settles what a crashed writer left beside
        // it: SQLite plays a hot rollback journal back into the old content
        // (or takes up the committed frames of a log) under its own locks,
        // so that none of it can reach the restored content at a later open.
        const int rc = sqlite3_exec(target.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        const int primary = rc & 0xff;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) usable = false;
        else if (rc != SQLITE_OK) failFrom(target.db, rc);
    }
    if (!usable) {
        // A file SQLite cannot read is nobody's open database: the copy
        // replaces it whole, and what lies beside it belongs to nothing kept.
        sqlite3_close_v2(target.db);
        target.db = nullptr;
        sqlite3_close_v2(source.db);
        source.db = nullptr;
        copyDatabase(fromPath, toPath);
        return;
    }
    // Into the file itself, through a connection: other programs holding it
    // see the new content as one more commit, and a failure leaves the old.
    std::string why;
    int rc = backupAll(target.db, source.db, why);
    if ((rc & 0xff) == SQLITE_READONLY) {
        // A file in WAL mode takes no pages of another size: it goes back to
        // the rollback journal for the copy (which needs it to itself; the
        // next open puts it in WAL mode again).
        sqlite3_exec(target.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        rc = backupAll(target.db, source.db, why);
    }
    if (rc != SQLITE_DONE) fail(E_FAIL, "Cannot copy '" + std::string(fromPath) + "' (" + why + ").");
    if (sqlite3_close(target.db) != SQLITE_OK) {
        sqlite3_close_v2(target.db);
        target.db = nullptr;
        fail(E_FAIL, "Cannot complete the copy to '" + std::string(toPath) + "'.");
    }
    target.db = nullptr;
}

namespace {

// An SQLite URI naming the host file, every byte but the plain ones written
// as %XX, so that "?", "#" and "%" in a folder's name stay part of the path.
std::string fileUri(const std::filesystem::path& host) {
    std::string uri = "file:";
    for (unsigned char c : host.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri;
}

// The side files whose content SQLite settles into a database at its next
// open: the rollback journal and the write-ahead log. (The log's index, the
// "-shm" file, is rebuilt from the log.)
constexpr const char* kSettledSides[] = {"-journal", "-wal"};

} // namespace

SettledDatabase::SettledDatabase(std::string_view path) : path_(path) {
    const std::filesystem::path from = databaseFile(path);
    std::error_code ec;
    bool anySide = false;
    for (const char* side : kSettledSides) {
        std::filesystem::path p = from;
        p += side;
        anySide = anySide || std::filesystem::exists(p, ec);
    }
    if (!anySide) return;

    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    std::string pattern = (temp / "dz-settle-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) fail(E_FAIL, "Cannot make a folder to read '" + std::string(path) + "' in.");
    folder_ = pattern;
    try {
        const std::filesystem::path copy = std::filesystem::path(folder_) / "settled.db";
        {
            // The file as its bytes stand: "immutable" reads it without the
            // journal (which a read-only connection could not play back) and
            // makes no log index beside it. Still read through SQLite, which
            // keeps every descriptor of a file this process's connections
            // may hold.
            Handle source;
            const std::string uri = fileUri(from) + "?immutable=1";
            int rc = sqlite3_open_v2(uri.c_str(), &source.db,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc != SQLITE_OK)
                fail(E_FAIL, "The database engine cannot open the file '" + std::string(path) + "' (" +
                                 (source.db ? sqlite3_errmsg(source.db) : sqlite3_errstr(rc)) + ").");
            checkDatabaseHeader(source.db, path);
            Handle target;
            rc = sqlite3_open_v2(copy.c_str(), &target.db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc != SQLITE_OK) failFrom(target.db, rc);
            std::string why;
            if (backupAll(target.db, source.db, why) != SQLITE_DONE)
                fail(E_FAIL, "Cannot read '" + std::string(path) + "' (" + why + ").");
        }
        // The journal and the log are no database files: SQLite holds no
        // locks on them (its locks are on the file and the log's index), so
        // a plain copy drops none.
        for (const char* side : kSettledSides) {
            std::filesystem::path p = from;
            p += side;
            if (!std::filesystem::exists(p, ec)) continue;
            std::filesystem::path q = copy;
            q += side;
            if (!std::filesystem::copy_file(p, q, ec))
                fail(E_FAIL, "Cannot read the journal beside '" + std::string(path) + "' (" + ec.message() + ").");
        }
        {
            // The first read plays the journal back, or takes up the log;
            // the close then copies the log into the file.
            Handle settled;
            settled.db = openDatabaseHandle(copy, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
            const int rc = sqlite3_exec(settled.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                fail(E_FAIL, "The journal beside '" + std::string(path) + "' cannot be played back (" +
                                 sqlite3_errmsg(settled.db) + ").");
        }
        path_ = copy.string();
    } catch (...) {
        std::filesystem::remove_all(folder_, ec);
        throw;
    }
}

SettledDatabase::~SettledDatabase() {
    if (folder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

} // namespace dz::ado
