// Fixtures of the manager's tests.
//
// ClubFixture: a fresh prefix, a scripted responder that fails the test on
// any box it does not expect, a club database copied from the pro-forma into
// C:\Club and the program-wide g_cDatabase pointed at it. The program-wide
// objects are let go when the test ends. Logic tests take it as it is; tests
// of windows pass withApplication (the responder then makes the
// QApplication).
//
//   class MyTest : public tallyhalltest::ClubFixture {};
//   TEST_F(MyTest, X) { addMember("Ann", "Smith"); script.expect(...); ... }
#pragma once

#include "Tallyhall/globals/Globals.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tallyhalltest {

// The build folder (DOZADI_BUILD_DIR) and what the build lays down in it.
std::filesystem::path buildDir();
std::filesystem::path proformaPath();

// Reads a file's bytes ("" when it cannot).
std::string readHostFile(const std::filesystem::path& file);
// The first column of the first row of a query on a database file, as text
// ("NULL" for Null, "" for no row, "<no file>" or "<error: ...>").
std::string sqlScalar(const std::filesystem::path& file, const std::string& sql);

// Lets go of the program-wide objects and values (back to their state at
// start).
void resetGlobals();

class ClubFixture : public ::testing::Test {
protected:
    explicit ClubFixture(bool withApplication = false);
    ~ClubFixture() override;

    // Runs a statement on the club database through g_cDatabase.
    void sql(const std::string& statement);
    // The first column of the first row of a query on the club file.
    std::string scalar(const std::string& query) const { return sqlScalar(clubHost(), query); }
    // Adds an active member with plain values; answers its number.
    std::int32_t addMember(const std::string& first, const std::string& last, const std::string& extraColumns = "",
                           const std::string& extraValues = "");
    std::filesystem::path clubHost() const { return prefix.host(folder + "\\ClubMembers.mdb"); }

    dz::testing::TempPrefix prefix;
    std::unique_ptr<dz::forms::testing::ScriptedResponder> scriptOwner;
    dz::forms::testing::ScriptedResponder& script;
    const std::string folder = "C:\\Club";
};

} // namespace tallyhalltest
