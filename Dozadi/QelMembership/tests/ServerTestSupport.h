// Fixtures of the server's tests: a fresh prefix with a club file copied from
// the pro-forma into C:\Club, server objects pointed at it, and direct SQL on
// the file through SQLite itself.
#pragma once

#include "QelMembership/DatabaseObject.h"
#include "platform/com/Automation.h"
#include "platform/testing/ErrorOf.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qmtest {

using dz::com::Error;
using dz::com::Object;
using dz::com::Ref;
using dz::com::Variant;
using dz::testing::errorOf;
using qelmembership::MembershipDatabase;

std::filesystem::path buildDir();
std::filesystem::path proformaPath();

// Runs SQL on a file through SQLite directly (fails the test on an error).
void sqlExec(const std::filesystem::path& file, const std::string& sql);
// The first column of the first row as text ("NULL" for Null, "" for no row).
std::string sqlScalar(const std::filesystem::path& file, const std::string& sql);
// Every row of a query, columns joined by "|", rows by ";".
std::string sqlRows(const std::filesystem::path& file, const std::string& sql);

inline Variant i16(int v) { return Variant(static_cast<std::int16_t>(v)); }
inline Variant i32(int v) { return Variant(static_cast<std::int32_t>(v)); }

class ServerTest : public ::testing::Test {
protected:
    ServerTest();
    // A new server object on the club file (the thread's layer is replaced).
    Ref<MembershipDatabase> newServer();
    // The same object reached only late-bound.
    static Object late(const Ref<MembershipDatabase>& s) { return Object(dz::com::DispatchRef(s)); }

    std::filesystem::path clubHost() const { return prefix.host(folder + "\\ClubMembers.mdb"); }
    void sql(const std::string& text) { sqlExec(clubHost(), text); }
    std::string q(const std::string& text) { return sqlScalar(clubHost(), text); }
    std::string rows(const std::string& text) { return sqlRows(clubHost(), text); }

    // A member row written directly.
    void member(int number, const std::string& first, const std::string& initials, const std::string& last,
                double handicap = 50, bool active = true, const std::string& ebu = "",
                const std::string& knownAs = "");
    void ebuEntry(int number, const std::string& first, const std::string& last, const std::string& county = "",
                  const std::string& location = "");

    dz::testing::TempPrefix prefix;
    const std::string folder = "C:\\Club";
};

} // namespace qmtest
