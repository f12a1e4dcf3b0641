// The club database the manager's benchmarks work on: the pro-forma copied
// into the data folder a first start settles on (in the benchmark's own
// prefix), the membership server registered, one ClubNames row, and the file
// left open in a transaction for the benchmark's own rows. The benchmark
// target defines DOZADI_PROFORMA and DOZADI_MEMBERSHIP_LIBRARY.
#pragma once

#include "Tallyhall/globals/Globals.h"
#include "platform/com/Creation.h"
#include "platform/testing/TempPrefix.h"
#include "shared/Registry.h"
#include "shared/ShellInterfaces.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace bench {

class BenchClub {
public:
    explicit BenchClub(dz::testing::TempPrefix& prefix) {
        dz::com::registerLibrary(DOZADI_MEMBERSHIP_LIBRARY, false);
        folder = ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, true) + "\\Dozadi\\Database";
        const auto file = prefix.host(folder + "\\ClubMembers.mdb");
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(DOZADI_PROFORMA, file);
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "BEGIN; Insert Into ClubNames (ClubName, ClubEBUNumber) Values ('Bench Club', '1');",
                     nullptr, nullptr, nullptr);
    }
    // Commits the rows, closes the file and makes it the manager's database.
    void finish() {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
        Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "DB Folder", folder);
    }

    std::string folder;
    sqlite3* db = nullptr;
};

} // namespace bench
