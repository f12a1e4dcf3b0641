// Another program on a database file, using plain SQLite as a program that
// knows nothing of this layer does: it reads every table and closes, checks
// the file's integrity, counts a table's rows, or dies halfway through a
// write or after its commits. The exit code tells the test what it found.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> tablesOf(sqlite3* db) {
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", -1,
                           &st, nullptr) != SQLITE_OK)
        return tables;
    while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return tables;
}

std::string quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + '"';
}

int readEveryTable(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) != SQLITE_OK) return 2;
    sqlite3_finalize(st);
    for (const std::string& t : tablesOf(db)) {
        const std::string sql = "SELECT * FROM " + quoted(t);
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return 2;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return 2;
    }
    return 0;
}

int checkIntegrity(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) return 2;
    std::string answer;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        answer += t ? reinterpret_cast<const char*>(t) : "";
        answer += '\n';
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return 2;
    if (answer == "ok\n") return 0;
    std::fputs(answer.c_str(), stderr);
    return 1;
}

// A writer that dies in the middle of a large transaction in rollback-journal
// mode: the file holds some of its pages, the hot journal beside it the old
// ones, and nothing is committed. 0 when the journal is left.
int crashWhileWriting(sqlite3* db, const char* file) {
    const char* steps[] = {"PRAGMA journal_mode=DELETE", "PRAGMA cache_size=8", "BEGIN IMMEDIATE",
                           "CREATE TABLE CrashedWrite (x)"};
    for (const char* sql : steps)
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    // Every row of the file rewritten, so that the journal holds its pages.
    for (const std::string& table : tablesOf(db))
        if (sqlite3_exec(db, ("UPDATE " + quoted(table) + " SET rowid = rowid").c_str(), nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return 2;
    if (sqlite3_exec(db,
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                     "INSERT INTO CrashedWrite SELECT randomblob(1000) FROM n",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return 2;
    const std::string journal = std::string(file) + "-journal";
    if (std::FILE* f = std::fopen(journal.c_str(), "rb")) {
        std::fclose(f);
        std::_Exit(0); // no commit, no rollback, no close
    }
    return 2;
}

// A writer in WAL mode killed after its commits: a table "CommittedBeforeCrash"
// with one row is committed and the program dies without closing, so the
// commit is in the log beside the file alone. 0 when the log is left.
int dieAfterCommitting(sqlite3* db, const char* file) {
    const char* steps[] = {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0",
                           "CREATE TABLE CommittedBeforeCrash (x)", "INSERT INTO CommittedBeforeCrash VALUES (1)"};
    for (const char* sql : steps)
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    const std::string log = std::string(file) + "-wal";
    if (std::FILE* f = std::fopen(log.c_str(), "rb")) {
        std::fclose(f);
        std::_Exit(0); // no checkpoint, no close
    }
    return 2;
}

// 0 when the table holds exactly `expected` rows, 1 when it holds another number.
int countRows(sqlite3* db, const char* table, const char* expected) {
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT count(*) FROM " + quoted(table);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return 2;
    const int rc = sqlite3_step(st);
    const long long rows = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) return 2;
    if (rows == std::atoll(expected)) return 0;
    std::fprintf(stderr, "%lld rows in %s\n", rows, table);
    return 1;
}

} // namespace

// Reads every table again and again, opening and closing the file each time,
// until the stop file appears. 0 when every read succeeded.
int readUntil(const char* file, const char* stop) {
    for (;;) {
        if (std::FILE* f = std::fopen(stop, "rb")) {
            std::fclose(f);
            return 0;
        }
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", db ? sqlite3_errmsg(db) : "cannot open");
            sqlite3_close(db);
            return 2;
        }
        sqlite3_busy_timeout(db, 10000);
        const int code = readEveryTable(db);
        if (code != 0) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        if (sqlite3_close(db) != SQLITE_OK || code != 0) return 2;
        sqlite3_sleep(20);
    }
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "read-until") == 0) return readUntil(argv[2], argv[3]);
    const bool counting = argc == 5 && std::strcmp(argv[1], "rows") == 0;
    if (argc != 3 && !counting) {
        std::fprintf(stderr, "usage: dz-sqlite-peer read|integrity|crash-writing|die-after-committing FILE, read-until FILE STOPFILE, "
                             "or rows FILE TABLE COUNT\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return 2;
    }
    sqlite3_busy_timeout(db, 10000);
    int code = 2;
    if (counting) code = countRows(db, argv[3], argv[4]);
    else if (std::strcmp(argv[1], "read") == 0) code = readEveryTable(db);
    else if (std::strcmp(argv[1], "integrity") == 0) code = checkIntegrity(db);
    else if (std::strcmp(argv[1], "crash-writing") == 0) code = crashWhileWriting(db, argv[2]);
    else if (std::strcmp(argv[1], "die-after-committing") == 0) code = dieAfterCommitting(db, argv[2]);
    if (code == 2) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    if (sqlite3_close(db) != SQLITE_OK) return 2;
    return code;
}
