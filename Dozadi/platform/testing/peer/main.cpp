// Another program on a database file, using plain SQLite as a program that
// knows nothing of this layer does: it reads every table and closes, or
// checks the file's integrity. The exit code tells the test what it found.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int readEveryTable(sqlite3* db) {
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) != SQLITE_OK)
        return 2;
    while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    if (sqlite3_finalize(st) != SQLITE_OK) return 2;
    for (const std::string& t : tables) {
        std::string quoted = "\"";
        for (char c : t) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += '"';
        const std::string sql = "SELECT * FROM " + quoted;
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dz-sqlite-peer read|integrity FILE\n");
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
    if (std::strcmp(argv[1], "read") == 0) code = readEveryTable(db);
    else if (std::strcmp(argv[1], "integrity") == 0) code = checkIntegrity(db);
    if (code == 2) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    if (sqlite3_close(db) != SQLITE_OK) return 2;
    return code;
}
