// Fixtures of the data layer's tests: a fresh prefix with a club folder, new
// club files from the pro-forma, files of an older layout, and direct reads
// of a file through SQLite itself.
#pragma once

#include "data/cDatabase.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace datatest {

// The pro-forma laid down by the build.
std::filesystem::path proformaPath();

// Runs SQL on a file through SQLite directly (fails the test on an error).
void sqlExec(const std::filesystem::path& file, const std::string& sql);
// The first column of the first row as text ("NULL" for Null, "" for no row).
std::string sqlScalar(const std::filesystem::path& file, const std::string& sql);
std::string readFile(const std::filesystem::path& file);

// A club file of the layout before the upgrade's columns: no Title, Sex,
// HouseID, PostCode, DOB, Stratum, Privacy, bboname, ParwellSeed...; the
// retired columns GoverningBody, ExternalType (letter codes),
// MasterPointsCode and DirectCreditMPs; TempMPTotal as text; no
// EBUMembershipList. Competitions 5-8 (letter codes T, S, I, none), awards
// 10 (competition 5, colour 1, 12 points) and 11 (competition 6, colour -1,
// 8 points), results of competitions 5 and 6, members 1-3.
void makeOldLayout(const std::filesystem::path& file);

// A disk that fills up on demand: while it lives, files opened through
// SQLite go through it, and while full() is set every write to a database's
// log ("-wal") fails as a full disk fails, so that a commit cannot be written.
class FillingDisk {
public:
    FillingDisk();
    ~FillingDisk();
    FillingDisk(const FillingDisk&) = delete;
    FillingDisk& operator=(const FillingDisk&) = delete;
    void setFull(bool full);
};

class ClubTest : public ::testing::Test {
protected:
    // Installs a responder that fails on any box not expected.
    ClubTest();
    // Copies the pro-forma to <folder>\<name> and answers its Windows path.
    std::string newClubFile(const std::string& name = "ClubMembers.mdb");
    std::filesystem::path host(const std::string& winPath) const { return prefix.host(winPath); }
    std::filesystem::path clubHost() const { return prefix.host(folder + "\\ClubMembers.mdb"); }

    dz::testing::TempPrefix prefix;
    dz::forms::testing::ScriptedResponder script{false};
    const std::string folder = "C:\\Club";
};

// A new club file from the pro-forma, with a cDatabase set to its folder.
class OpenClubTest : public ClubTest {
protected:
    void SetUp() override {
        newClubFile();
        db.setDatabaseFolder(folder);
    }
    // The first column of the first row of a query on the club file.
    std::string q(const std::string& sql) { return sqlScalar(clubHost(), sql); }

    cDatabase db;
};

// Adds a member with the given names and otherwise plain values.
std::int32_t addMember(cDatabase& db, const std::string& first, const std::string& last,
                       const std::string& initials = "", std::int32_t requiredId = 0);

} // namespace datatest
