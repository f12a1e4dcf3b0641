/*
 * Gives the server tests a club file of their own and a way to read and write it without going
 * through the server. The constructor copies the pro-forma into the temporary prefix, newServer
 * hands out an object pointed at that folder, and member and ebuEntry build Insert statements that
 * end up in sqlExec. sqlRows and sqlScalar bring results back as plain text that a test can
 * compare. The SQL helpers open a connection for the one call and share none with the server
 * object.
 */
#include "ServerTestSupport.h"

#include <sqlite3.h>

#include <cstdlib>

namespace qmtest {

std::filesystem::path buildDir() {
    // Without DOZADI_BUILD_DIR the parent of the current directory is taken, so the tests must
    // then be started from a folder directly below the build folder.
    const char* d = std::getenv("DOZADI_BUILD_DIR");
    return d ? std::filesystem::path(d) : std::filesystem::current_path().parent_path();
}

std::filesystem::path proformaPath() { return buildDir() / "bin" / "EmptyMembershipDatabase.mdb"; }

void sqlExec(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it, and the result is asserted last so
    // that a failing statement still closes the connection.
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

std::string sqlRows(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "<no file>";
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    std::string r;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        r = std::string("<error: ") + sqlite3_errmsg(db) + ">";
    } else {
        bool firstRow = true;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (!firstRow) r += ";";
            firstRow = false;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) r += "|";
                r += sqlite3_column_type(st, c) == SQLITE_NULL
                         ? std::string("NULL")
                         : std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

std::string sqlScalar(const std::filesystem::path& file, const std::string& sql) {
    std::string all = sqlRows(file, sql);
    // An error text from sqlRows is passed on whole. Otherwise "7|Ann;8|Bob" is cut to "7".
    if (all.rfind("<", 0) == 0) return all;
    return all.substr(0, all.find_first_of("|;"));
}

ServerTest::ServerTest() {
    std::filesystem::create_directories(clubHost().parent_path());
    // Throws when the pro-forma is missing, so the test fails before its body runs.
    std::filesystem::copy_file(proformaPath(), clubHost());
}

Ref<MembershipDatabase> ServerTest::newServer() {
    auto s = dz::com::makeObject<MembershipDatabase>();
    s->setDatabaseFolder(folder);
    return s;
}

namespace {
// Quotes a text for SQL by doubling its quotes: O'Brien becomes 'O''Brien'.
std::string lit(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("''") : std::string(1, c);
    return r + "'";
}
} // namespace

void ServerTest::member(int number, const std::string& first, const std::string& initials, const std::string& last,
                        double handicap, bool active, const std::string& ebu, const std::string& knownAs) {
    sql("Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Handicap, Active, EBUNumber, "
        "KnownAs) Values (" + std::to_string(number) + ", " + lit(first) + ", " + lit(initials) + ", " + lit(last) +
        ", " + std::to_string(handicap) + ", " + (active ? "-1" : "0") + ", " + lit(ebu) + ", " + lit(knownAs) + ")");
}

void ServerTest::ebuEntry(int number, const std::string& first, const std::string& last, const std::string& county,
                          const std::string& location) {
    sql("Insert into EBUMembershipList (EBUNumber, FirstName, LastName, CountyCode, Location) Values (" +
        std::to_string(number) + ", " + lit(first) + ", " + lit(last) + ", " + lit(county) + ", " + lit(location) +
        ")");
}

} // namespace qmtest
