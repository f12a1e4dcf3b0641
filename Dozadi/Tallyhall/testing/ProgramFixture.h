// The program fixture: the manager as its users start it, in a fresh prefix.
//
// Construction makes the prefix, installs the scripted responder (with the
// application) and registers the suite's libraries (QelMembership, QelMP_EBU,
// and Pickwell when built) by running the real registration program, as the
// run script does. start() then loads the main window (its load is the whole
// start-up: banner, objects, data folder, recovery, choice of a database,
// policies, list, club details) and shows it when the start-up left it
// loaded; the script answers every box and dialog on the way. The program's
// windows and objects go when the test ends.
//
//   class MyTest : public tallyhalltest::ProgramFixture {};
//   TEST_F(MyTest, X) {
//       useClub("Oak Club");                  // a database in the data folder
//       frmMemberList& main = start();
//       ...
//   }
#pragma once

#include "Tallyhall/members/frmMemberList.h"
#include "Tallyhall/testing/TallyhallTesting.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tallyhalltest {

class ProgramFixture : public ::testing::Test {
protected:
    ProgramFixture();
    ~ProgramFixture() override;

    // Registers a library with the real registration program ("/s"); answers
    // its exit code.
    static int regsvr32(const std::filesystem::path& library);

    // The data folder a first start settles on (the shared documents'
    // "Dozadi\Database").
    std::string defaultDataFolder() const;
    // Lays down a club database named clubName (empty: no ClubNames row) in
    // folder (default: the default data folder) and stores it as "DB Folder".
    std::string useClub(const std::string& clubName, std::string folder = "");
    // Runs SQL on the club database of a folder directly.
    void clubSql(const std::string& folder, const std::string& statement);

    // The long-lived objects as the start-up makes them, without a window
    // (for tests of one dialog): g_Membership, g_cDatabase on its folder,
    // g_cMPCalculators and g_cPolicies.
    void createObjects();

    // Starts the program: loads and shows the main window.
    frmMemberList& start();
    bool running() const { return main_ && main_->isLoaded(); }
    frmMemberList& main() { return *main_; }

    dz::testing::TempPrefix prefix;
    dz::forms::testing::ScriptedResponder script{true};

private:
    std::unique_ptr<frmMemberList> main_;
};

} // namespace tallyhalltest
