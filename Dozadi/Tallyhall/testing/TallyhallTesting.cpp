/*
 * Gives each fixture test a club database of its own and lets it look into the file from outside
 * the program. ClubFixture drops the program-wide objects, copies the pro-forma into its temporary
 * prefix and points a new g_cDatabase at the copy. sql and addMember write through g_cDatabase,
 * while sqlScalar reads through a separate read-only connection and so sees only what is
 * committed.
 */
#include "Tallyhall/testing/TallyhallTesting.h"

#include "QelMembership/MembershipDatabase.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tallyhalltest {

std::filesystem::path buildDir() {
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    if (build && *build) return build;
    const auto here = std::filesystem::current_path();
    // Lets a test started inside bin find the build folder too: build/bin has no bin of its own,
    // so its parent, build, is taken.
    return std::filesystem::exists(here / "bin") ? here : here.parent_path();
}

std::filesystem::path proformaPath() { return buildDir() / "bin" / "EmptyMembershipDatabase.mdb"; }

std::string readHostFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string sqlScalar(const std::filesystem::path& file, const std::string& sql) {
    if (!std::filesystem::exists(file)) return "<no file>";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "<no file>";
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    std::string r;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        r = std::string("<error: ") + sqlite3_errmsg(db) + ">";
    } else if (sqlite3_step(st) == SQLITE_ROW) {
        r = sqlite3_column_type(st, 0) == SQLITE_NULL ? "NULL"
                                                       : reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    // Comes before the close because sqlite3_close refuses while a statement is open; after a
    // failed prepare st is null and this does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

void resetGlobals() {
    g_cPolicies.reset();
    g_cMPCalculators.reset();
    g_cDatabase.reset();
    g_Membership.reset();
    NameFormatSetting = 7;
    LastFolder.clear();
    ReportFolder.clear();
}

ClubFixture::ClubFixture(bool withApplication)
    : scriptOwner(std::make_unique<dz::forms::testing::ScriptedResponder>(withApplication)), script(*scriptOwner) {
    resetGlobals();
    std::filesystem::create_directories(prefix.host(folder));
    std::filesystem::copy_file(proformaPath(), clubHost(), std::filesystem::copy_options::overwrite_existing);
    g_cDatabase = std::make_unique<cDatabase>();
    g_cDatabase->setDatabaseFolder(folder);
}

// Runs before the members are destroyed, so the database closes while the prefix holding its file
// still exists.
ClubFixture::~ClubFixture() { resetGlobals(); }

void ClubFixture::sql(const std::string& statement) { g_cDatabase->Execute(statement); }

std::int32_t ClubFixture::addMember(const std::string& first, const std::string& last, const std::string& extraColumns,
                                    const std::string& extraValues) {
    DatabaseLevel level(*g_cDatabase);
    const std::int32_t n = g_cDatabase->NextAvailableMemberNo();
    // The extra texts are appended as raw SQL, so each brings its own leading comma: ", EBUNumber"
    // with ", '12345'".
    g_cDatabase->Execute("Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active" +
                         extraColumns + ") Values (" + std::to_string(n) + ", " + cDatabase::SQLString(first) +
                         ", '', " + cDatabase::SQLString(last) + ", 1" + extraValues + ")");
    return n;
}

} // namespace tallyhalltest
