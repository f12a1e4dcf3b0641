// A database file read as SQLite reads it once what a crashed writer left
// beside it is settled, with the file and its journal left as they were.
#include "platform/ado/Ado.h"

#include "platform/testing/DatabaseFiles.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <string>

using namespace dz::ado;
namespace stdfs = std::filesystem;

namespace {

void makeClub(const stdfs::path& file, int members) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string script = "CREATE TABLE Members (MembershipNumber Long PRIMARY KEY, FirstName Text (50));";
    for (int i = 1; i <= members; ++i)
        script += "INSERT INTO Members VALUES (" + std::to_string(i) + ", 'Archive');";
    ASSERT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Every file of a folder with a digest of its bytes (the test holds no
// connection on them).
std::map<std::string, std::size_t> filesIn(const stdfs::path& folder) {
    std::map<std::string, std::size_t> files;
    for (const auto& f : stdfs::directory_iterator(folder)) {
        std::ifstream in(f.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        files[f.path().filename().string()] = std::hash<std::string>{}(bytes);
    }
    return files;
}

std::string scalar(const std::string& path, const std::string& sql) {
    Connection conn;
    conn.Open("Data Source=" + quoteConnectionValue(path) + ";Mode=Read");
    return conn.OpenRecordset(sql)->value(0).toString();
}

} // namespace

TEST(SettledDatabase, AJournalOrLogBesideTheFileIsSettledOnAPrivateCopy) {
    struct Case {
        const char* peer;
        const char* side;
        const char* tables;   // as SQLite reads them once settled
    } cases[] = {
        // The crashed writer's uncommitted table and rewrites are played back.
        {"crash-writing", "-journal", "Members"},
        // The commit that sits in the log alone is taken up.
        {"die-after-committing", "-wal", "Members,CommittedBeforeCrash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer);
        dz::testing::TempPrefix prefix;
        // "#", "%" and blanks in the folder's name stay part of the path.
        const std::string folder = "C:\\Club #1 100%";
        stdfs::create_directories(prefix.host(folder));
        const std::string archive = folder + "\\club.bak";
        const stdfs::path host = prefix.host(archive);
        makeClub(host, 3);
        ASSERT_EQ(dz::testing::runSqlitePeer(c.peer, host), 0);
        ASSERT_TRUE(stdfs::exists(host.string() + c.side));
        const auto before = filesIn(host.parent_path());

        std::string privateCopy;
        {
            SettledDatabase settled(archive);
            EXPECT_TRUE(settled.settled());
            privateCopy = settled.path();
            EXPECT_NE(privateCopy, archive);
            EXPECT_EQ(scalar(privateCopy, "SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'"),
                      c.tables);
            EXPECT_EQ(scalar(privateCopy, "SELECT count(*) FROM Members"), "3");
            EXPECT_EQ(scalar(privateCopy, "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(filesIn(host.parent_path()), before) << "the file and its journal are as they were";
        }
        EXPECT_FALSE(stdfs::exists(stdfs::path(privateCopy).parent_path())) << "the private copy goes with the object";
    }
}

TEST(SettledDatabase, AFileWithNothingBesideItIsReadWhereItIs) {
    dz::testing::TempPrefix prefix;
    stdfs::create_directories(prefix.driveC() / "Backups");
    makeClub(prefix.driveC() / "Backups" / "club.bak", 2);
    SettledDatabase settled("C:\\Backups\\club.bak");
    EXPECT_FALSE(settled.settled());
    EXPECT_EQ(settled.path(), "C:\\Backups\\club.bak");
    EXPECT_EQ(filesIn(prefix.driveC() / "Backups").size(), 1u);
}

TEST(SettledDatabase, WhatCannotBeSettledIsRefusedWithTheReasonAndLeavesNothing) {
    dz::testing::TempPrefix prefix;
    // Private folders are made under the temporary folder: here, one of the test's own.
    const stdfs::path temp = prefix.path() / "tmp";
    stdfs::create_directories(temp);
    const char* oldTemp = std::getenv("TMPDIR");
    const std::string savedTemp = oldTemp ? oldTemp : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    stdfs::create_directories(prefix.driveC() / "Backups");
    { std::ofstream(prefix.driveC() / "Backups" / "letter.bak") << "Dear secretary, this is no database."; }
    { std::ofstream(prefix.driveC() / "Backups" / "letter.bak-journal") << "Nor is this a journal."; }
    struct Case {
        const char* path;
        const char* description;
    } cases[] = {
        {"C:\\Backups\\missing.bak", "Could not find file 'C:\\Backups\\missing.bak'."},
        {"C:\\Backups\\letter.bak", "Unrecognized database format 'C:\\Backups\\letter.bak'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            SettledDatabase settled(c.path);
            ADD_FAILURE() << "not refused";
        } catch (const dz::com::Error& e) {
            EXPECT_EQ(e.description(), c.description);
        }
    }
    if (oldTemp) ::setenv("TMPDIR", savedTemp.c_str(), 1);
    else ::unsetenv("TMPDIR");
    EXPECT_EQ(filesIn(prefix.driveC() / "Backups").size(), 2u);
    EXPECT_TRUE(stdfs::is_empty(temp)) << "no private folder is left behind";
}
