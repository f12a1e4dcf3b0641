// What the tests of the database layer share: a club file made by SQLite
// itself, a connection open on it, a check of the error raised and copies of
// the process let go together.
#pragma once

#include "platform/ado/Ado.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Makes an empty SQLite file with the statements given (run by SQLite itself).
inline void makeDb(const std::filesystem::path& file, const std::string& script) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_close(db);
}

inline std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline constexpr const char* kScript =
    "CREATE TABLE Members (MembershipNumber Long NOT NULL PRIMARY KEY, FirstName Text (50) COLLATE NOCASE, "
    "Sex Short, Handicap Double, DOB Date, Active Bit DEFAULT -1, Notes Text COLLATE NOCASE);"
    "CREATE TABLE Competitions (ID INTEGER PRIMARY KEY AUTOINCREMENT, CompetitionName Text (50) COLLATE NOCASE, "
    "MasterPointsColour Integer);"
    "CREATE TABLE Results (Competition Long, Player Long, NetPercentage Double);";

class AdoTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = prefix.driveC() / "club.mdb";
        makeDb(file, kScript);
        conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\CLUB.MDB");
    }
    dz::testing::TempPrefix prefix;
    std::filesystem::path file;
    dz::ado::Connection conn;
};

inline void expectError(std::int32_t number, const std::function<void()>& f, const std::string& text = "") {
    try {
        f();
        ADD_FAILURE() << "no error raised";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), number) << e.description();
        if (!text.empty()) {
            EXPECT_NE(e.description().find(text), std::string::npos) << e.description();
        }
    }
}

// Runs fn(0) .. fn(count - 1), each in a copy of this process, all let go
// at the same moment; answers how many copies failed (threw, or did not end
// normally).
inline int failuresOfProcessesStartedTogether(int count, const std::function<void(int)>& fn) {
    int go[2];
    if (pipe(go) != 0) return count;
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid < 0) break;
        if (pid == 0) {
            close(go[1]);
            char c;
            (void)!read(go[0], &c, 1); // all start when the parent closes its end
            int code = 0;
            try {
                fn(i);
            } catch (...) {
                code = 3;
            }
            _exit(code);
        }
        pids.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    int failed = count - static_cast<int>(pids.size());
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed;
}
