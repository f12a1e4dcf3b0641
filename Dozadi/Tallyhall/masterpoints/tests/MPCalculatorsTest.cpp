// Discovery of calculator plug-ins through the classes root, with the built
// EBU plug-in and small test plug-ins registered by the registration program.
#include "Tallyhall/masterpoints/MPCalculators.h"

#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "platform/testing/ErrorOf.h"
#include "platform/testing/Processes.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

using namespace dz::com;
using dz::reg::HKEY_CLASSES_ROOT;

namespace {

// Without the environment variable the build folder is taken to be the parent of the current one,
// so the tests must then be started from a folder directly below it.
std::filesystem::path buildDir() {
    const char* d = std::getenv("DOZADI_BUILD_DIR");
    return d ? std::filesystem::path(d) : std::filesystem::current_path().parent_path();
}

// The quotes keep a path with blanks together. args is left unquoted so that "/u /s" arrives as
// two switches. The answer is the program's exit code, 0 for success.
int regsvr32(const std::string& args, const std::filesystem::path& lib) {
    std::string cmd = "'" + (buildDir() / "bin" / "regsvr32").string() + "' " + args + " '" + lib.string() + "'";
    return dz::testing::runShell(cmd);
}

std::filesystem::path ebuPlugin() { return buildDir() / "lib" / "QelMP_EBU.so"; }
std::filesystem::path testPlugins() { return buildDir() / "lib" / "test" / "tallyhall_test_plugins.so"; }

// Key of a test class, numbered by the last two digits: 6 ends in 06. The built test plug-ins
// share this numbering, so a test can remove one of their classes by its number.
std::string testClass(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "CLSID\\{0A000000-0000-4000-8000-0000000000%02d}", n);
    return text;
}

// A class registered by hand: its ProgID and an InprocServer32 value.
void registerByHand(int n, const std::string& progId, const std::string& server, dz::reg::DWORD type = dz::reg::REG_SZ) {
    dz::reg::setString(HKEY_CLASSES_ROOT, testClass(n) + "\\ProgID", "", progId);
    // An empty server stands for a class that runs only in its own process: it gets a
    // LocalServer32 key and no InprocServer32, so it cannot be loaded as a library.
    if (!server.empty()) dz::reg::setString(HKEY_CLASSES_ROOT, testClass(n) + "\\InprocServer32", "", server, type);
    else dz::reg::setString(HKEY_CLASSES_ROOT, testClass(n) + "\\LocalServer32", "", "C:\\remote.exe");
    // Skips the six characters of "CLSID\" to leave the bare identifier in braces, which the
    // ProgID's key must hold.
    dz::reg::setString(HKEY_CLASSES_ROOT, progId + "\\CLSID", "", testClass(n).substr(6));
}

std::vector<std::string> acronyms(const cMPCalculators& m) {
    std::vector<std::string> out;
    for (const Object& calc : m.All) out.push_back(calc.get("Acronym").toString());
    return out;
}

using dz::testing::errorOf;

// Stored for the current user. The manager takes it into account when it is created, so it must be
// set before that.
void setGoverningBody(const std::string& acronym) {
    dz::reg::setString(dz::reg::HKEY_CURRENT_USER, cMPCalculators::kRosteryKey, "Governing Body", acronym);
}

// Each test gets a new prefix, so nothing registered in one is found by the next; NoPluginAtAll
// depends on this.
class Discovery : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
};

} // namespace

TEST_F(Discovery, FindsTheRegisteredEbuPluginAndReachesItByName) {
    ASSERT_EQ(regsvr32("/s", ebuPlugin()), 0);
    cMPCalculators m;
    ASSERT_EQ(m.count(), 1);
    ASSERT_FALSE(m.DefaultCalculator.isNothing());
    const Object& ebu = m.DefaultCalculator;
    EXPECT_EQ(ebu.get("Acronym").toString(), "EBU");
    EXPECT_EQ(ebu.get("Description").toString(), "English Bridge Union");
    EXPECT_EQ(ebu.get("InterfaceVersion").toInt16(), 5);
    EXPECT_EQ(ebu.get("MaxStratum").toInt16(), 4);
    EXPECT_EQ(ebu.get("StratumDescription", {Variant(std::int16_t{2})}).toString(), "B");
    EXPECT_EQ(m.DefaultGovAcronym(), "EBU");
    // Look-ups ignore case, and positions count from 1. That is why 0 and 2 both raise error 9,
    // subscript out of range, when one plug-in is present.
    EXPECT_EQ(m.Find("ebu", false), ebu);
    EXPECT_EQ(m.Item(1), ebu);
    EXPECT_EQ(m.IndexOf("Ebu"), 1);
    EXPECT_EQ(m.FindCalculatorFor(3), ebu);
    EXPECT_EQ(errorOf([&] { m.Item(0); }), 9);
    EXPECT_EQ(errorOf([&] { m.Item(2); }), 9);
    Error e(0, "", "");
    // No plug-in handles type 7, so the manager raises an error of its own, with its own name as
    // the source.
    EXPECT_EQ(errorOf([&] { m.FindCalculatorFor(7); }, &e), vbObjectError);
    EXPECT_EQ(e.source(), "cMPCalculators");
    EXPECT_EQ(e.description(), "Cannot find a Master Point calculator for this type of competition.");
    // Errors of the plug-in reach the manager with number, source and description.
    EXPECT_EQ(errorOf([&] { ebu.call("SetFieldInStratum", {Variant(9), Variant(1), Variant(1)}); }, &e), 9);
    EXPECT_EQ(e.source(), "QelMP_EBU");
}

TEST_F(Discovery, SkipsWhatCannotServeAndFindsThePrefixInAnyCase) {
    ASSERT_EQ(regsvr32("/s", ebuPlugin()), 0);
    ASSERT_EQ(regsvr32("/s", testPlugins()), 0);
    // This class also answers to the EBU's acronym in lower case; TwoPluginsWithOneAcronym keeps
    // it and tests the clash.
    dz::reg::deleteKeyTree(HKEY_CLASSES_ROOT, testClass(6)); // no twin here
    registerByHand(8, "QelMP_Gone.Calculator", "C:\\nowhere\\gone.so");       // library missing
    registerByHand(9, "QelMP_Remote.Calculator", "");                          // out of process
    registerByHand(10, "QelMP_Expand.Calculator", testPlugins().string(), dz::reg::REG_EXPAND_SZ);
    registerByHand(11, "QelMP", testPlugins().string());                       // too short
    cMPCalculators m;
    // Good, the lower-case prefix and EBU, in the registry's order; the failing
    // class (between the two good ones), the mute one, the one raising on
    // Acronym, the one without the underscore and the hand-made ones are left out.
    EXPECT_EQ(acronyms(m), (std::vector<std::string>{"TST", "low", "EBU"}));
    // The default is chosen by acronym and not by position: EBU comes third here and is still
    // taken.
    EXPECT_EQ(m.DefaultGovAcronym(), "EBU");
    EXPECT_EQ(m.FindCalculatorFor(9), m.Item(2));
    EXPECT_EQ(m.FindCalculatorFor(8), m.Item(1));
    EXPECT_EQ(m.IndexOf("LOW"), 2);
    EXPECT_EQ(m.IndexOf("WRONG"), -1);
    // With true as its second argument, Find answers nothing for an unknown acronym; with false it
    // raises an error.
    EXPECT_TRUE(m.Find("mute", true).isNothing());
}

// The order of choice is the stored governing body, then the EBU, then the first plug-in found.
// Each block creates a new manager, so each one chooses afresh.
TEST_F(Discovery, TheDefaultFollowsTheGoverningBody) {
    ASSERT_EQ(regsvr32("/s", ebuPlugin()), 0);
    ASSERT_EQ(regsvr32("/s", testPlugins()), 0);
    dz::reg::deleteKeyTree(HKEY_CLASSES_ROOT, testClass(6));
    setGoverningBody("tst");
    {
        cMPCalculators m;
        // "tst" was stored, but the answer is the acronym as the plug-in spells it.
        EXPECT_EQ(m.DefaultGovAcronym(), "TST");
        m.SetDefaultGovAcronym("low");
        EXPECT_EQ(m.DefaultCalculator, m.Item(2));
        // An unknown acronym does not leave "low" in place; the choice falls back to the EBU.
        m.SetDefaultGovAcronym("XYZ");
        EXPECT_EQ(m.DefaultGovAcronym(), "EBU");
    }
    setGoverningBody("XYZ");
    {
        cMPCalculators m;
        EXPECT_EQ(m.DefaultGovAcronym(), "EBU");
        // Nothing is stored by choosing.
        EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_CURRENT_USER, cMPCalculators::kRosteryKey, "Governing Body"), "XYZ");
    }
    // With the EBU plug-in unregistered, neither XYZ nor the EBU can be met, so TST, the first one
    // found, becomes the default.
    ASSERT_EQ(regsvr32("/u /s", ebuPlugin()), 0);
    {
        cMPCalculators m;
        EXPECT_EQ(m.count(), 2);
        EXPECT_EQ(m.DefaultCalculator, m.Item(1)); // no EBU: the first found
        EXPECT_EQ(m.DefaultGovAcronym(), "TST");
    }
}

// Since case is ignored, "ebu" in third place and "EBU" in fourth both match. The first in
// registry order wins, even over the exact spelling, for look-ups and for the default alike.
TEST_F(Discovery, TwoPluginsWithOneAcronym) {
    ASSERT_EQ(regsvr32("/s", ebuPlugin()), 0);
    ASSERT_EQ(regsvr32("/s", testPlugins()), 0);
    cMPCalculators m;
    EXPECT_EQ(acronyms(m), (std::vector<std::string>{"TST", "low", "ebu", "EBU"}));
    EXPECT_EQ(m.IndexOf("EBU"), 3);
    EXPECT_EQ(m.Find("EBU", false), m.Item(3));
    EXPECT_EQ(m.DefaultCalculator, m.Item(3));
}

// Without plug-ins the default acronym is still "EBU", so an acronym does not prove that a
// calculator exists. Callers must test DefaultCalculator itself.
TEST_F(Discovery, NoPluginAtAll) {
    cMPCalculators m;
    EXPECT_EQ(m.count(), 0);
    EXPECT_TRUE(m.DefaultCalculator.isNothing());
    EXPECT_EQ(m.DefaultGovAcronym(), "EBU");
    EXPECT_TRUE(m.Find("EBU", true).isNothing());
    EXPECT_EQ(m.IndexOf("EBU"), -1);
    Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { m.Find("abc", false); }, &e), vbObjectError);
    EXPECT_EQ(e.source(), "cMPCalculators");
    EXPECT_EQ(e.description(), "Cannot find calculator for abc Master Points");
    EXPECT_EQ(errorOf([&] { m.FindCalculatorFor(1); }), vbObjectError);
    EXPECT_EQ(errorOf([&] { m.Item(1); }), 9);
}

TEST_F(Discovery, APluginsErrorDuringALookUpPassesUnchanged) {
    ASSERT_EQ(regsvr32("/s", testPlugins()), 0);
    cMPCalculators m;
    ASSERT_GE(m.count(), 1);
    // From here on the first plug-in raises an error when its acronym is read. The look-up for
    // "low", in second place, meets it on the way.
    m.Item(1).let("Broken", Variant(true));
    Error e(0, "", "");
    // The true argument silences only an acronym that is not found. A plug-in's own error still
    // comes through, with its number, source and text.
    EXPECT_EQ(errorOf([&] { m.Find("low", true); }, &e), vbObjectError);
    EXPECT_EQ(e.source(), "TestPlugins");
    EXPECT_EQ(e.description(), "Acronym unavailable");
    EXPECT_EQ(errorOf([&] { m.IndexOf("low"); }), vbObjectError);
}

TEST_F(Discovery, CreatingTheCollectionNeverFails) {
    // A plug-in that answered at discovery and fails when the default is
    // chosen: the manager still starts, with no default calculator.
    ASSERT_EQ(regsvr32("/s", ebuPlugin()), 0);
    ASSERT_EQ(regsvr32("/s", buildDir() / "lib" / "test" / "tallyhall_flaky_plugin.so"), 0);
    setGoverningBody("XYZ"); // no plug-in answers it: every acronym is read
    // A pointer lets the creation stand inside the no-throw check while the manager remains usable
    // after it.
    std::unique_ptr<cMPCalculators> m;
    ASSERT_NO_THROW(m = std::make_unique<cMPCalculators>());
    // The failing plug-in stays in the list: an error while choosing the default costs the
    // default, not the plug-ins already found.
    EXPECT_EQ(m->count(), 2);
    EXPECT_TRUE(m->DefaultCalculator.isNothing());
    EXPECT_EQ(m->DefaultGovAcronym(), "EBU");
    // Its failure still reaches a caller that looks plug-ins up.
    Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { m->Find("EBU", true); }, &e), vbObjectError);
    EXPECT_EQ(e.source(), "FlakyPlugin");
}
