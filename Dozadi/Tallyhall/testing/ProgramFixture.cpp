/*
 * Sets up the installed program for a test and takes it down again. The constructor registers the
 * libraries through a separate process, useClub lays down a database and records its folder, and
 * then either createObjects builds the global objects alone or start loads the main window. The
 * destructor removes windows before the globals.
 */
#include "Tallyhall/testing/ProgramFixture.h"

#include "QelMembership/MembershipDatabase.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "platform/process/Process.h"
#include "shared/Registry.h"
#include "shared/ShellInterfaces.h"

#include <sqlite3.h>

namespace tallyhalltest {

// Answers -1 if the process did not start, -2 if the wait ran out and 999 if no exit code is
// known, so a caller comparing with 0 fails in each case.
int ProgramFixture::regsvr32(const std::filesystem::path& library) {
    const std::string program = dz::fs::windowsPath(buildDir() / "bin" / "regsvr32");
    std::uint32_t error = 0;
    auto p = dz::process::Process::start("\"" + program + "\" /s \"" + library.string() + "\"", "", &error);
    if (!p) return -1;
    if (!p->wait(60000)) return -2;
    return static_cast<int>(p->exitCode().value_or(999));
}

ProgramFixture::ProgramFixture() {
    resetGlobals();
    for (const char* lib : {"QelMembership.so", "QelMP_EBU.so", "Pickwell.so"}) {
        const auto path = buildDir() / "lib" / lib;
        // Only Pickwell may be absent; a missing file for either of the others still goes to
        // registration.
        if (std::string(lib) == "Pickwell.so" && !std::filesystem::exists(path)) continue;
        EXPECT_EQ(regsvr32(path), 0) << lib;
    }
}

ProgramFixture::~ProgramFixture() {
    if (main_ && main_->isLoaded()) main_->Unload();
    dz::forms::unloadAll();
    main_.reset();
    resetGlobals();
}

std::string ProgramFixture::defaultDataFolder() const {
    return ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, true) + "\\Dozadi\\Database";
}

void ProgramFixture::clubSql(const std::string& folder, const std::string& statement) {
    const auto file = prefix.host(folder + "\\ClubMembers.mdb");
    sqlite3* db = nullptr;
    // ASSERT_EQ returns from this function only, so the caller carries on after a failure.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &err);
    // The text is copied before sqlite3_free, and the database closed before rc is asserted, since
    // a failing assertion returns at once.
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << statement;
}

std::string ProgramFixture::useClub(const std::string& clubName, std::string folder) {
    if (folder.empty()) folder = defaultDataFolder();
    std::filesystem::create_directories(prefix.host(folder));
    // Overwriting means a second call for the same folder starts again from the proforma, dropping
    // earlier rows.
    std::filesystem::copy_file(proformaPath(), prefix.host(folder + "\\ClubMembers.mdb"),
                               std::filesystem::copy_options::overwrite_existing);
    if (!clubName.empty())
        clubSql(folder, "Insert Into ClubNames (ClubName, ClubEBUNumber) Values (" + cDatabase::SQLString(clubName) +
                            ", '123')");
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "DB Folder", folder);
    return folder;
}

void ProgramFixture::createObjects() {
    g_Membership = std::make_unique<QelMembership::MembershipDatabase>();
    g_cDatabase = std::make_unique<cDatabase>();
    g_cDatabase->setDatabaseFolder(g_Membership->DatabaseFolder());
    g_cMPCalculators = std::make_unique<cMPCalculators>();
    // Policies receive a raw pointer, so g_cDatabase must be made first.
    g_cPolicies = std::make_unique<cPolicies>(g_cDatabase.get());
}

frmMemberList& ProgramFixture::start() {
    main_ = std::make_unique<frmMemberList>();
    main_->Load();
    // Loading can end with the window unloaded; tests check running() before using it.
    if (main_->isLoaded()) main_->Show();
    return *main_;
}

} // namespace tallyhalltest
