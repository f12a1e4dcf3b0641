// The built library, registered into a fresh prefix by the registration
// program run as a process, created by its ProgID and reached only late-bound.
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "platform/testing/Processes.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace dz::com;

namespace {

// Registers the library for each test and then checks it from outside: its registry entries, calls
// by name, the errors it raises, and two threads at work together. buildDir finds the build tree
// from DOZADI_BUILD_DIR, or else takes the parent of the current directory. registerPlugin runs
// the registration program found there, and the Plugin fixture calls it in SetUp while its
// TempPrefix is in place. A test body then reads the registry or creates its own calculators.
std::filesystem::path buildDir() {
    const char* d = std::getenv("DOZADI_BUILD_DIR");
    return d ? std::filesystem::path(d) : std::filesystem::current_path().parent_path();
}

int registerPlugin() {
    // Single quotes keep a build path with spaces in it as one argument to the shell.
    std::string cmd = "'" + (buildDir() / "bin" / "regsvr32").string() + "' /s '" +
                      (buildDir() / "lib" / "QelMP_EBU.so").string() + "'";
    return dz::testing::runShell(cmd);
}

Variant i16(int v) { return Variant(static_cast<std::int16_t>(v)); }

class Plugin : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so a failed registration shows
    // as itself and not as a string of missing keys.
    void SetUp() override { ASSERT_EQ(registerPlugin(), 0); }
    // A member, so it is constructed before SetUp registers anything and lasts until the test body
    // has finished.
    dz::testing::TempPrefix prefix;
};

} // namespace

TEST_F(Plugin, RegisteredWithItsIdentities) {
    using dz::reg::HKEY_CLASSES_ROOT;
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, "QelMP_EBU.Calculator\\CLSID", ""),
              "{B1D9E5AE-EDE3-47F9-A963-D37F369D2A0A}");
    const std::string cls = "CLSID\\{B1D9E5AE-EDE3-47F9-A963-D37F369D2A0A}";
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, cls + "\\ProgID", ""), "QelMP_EBU.Calculator");
    auto server = dz::reg::getValue(HKEY_CLASSES_ROOT, cls + "\\InprocServer32", "");
    // Asserted, because the next line dereferences the value: without one the test must stop here.
    ASSERT_TRUE(server);
    EXPECT_EQ(server->type, dz::reg::REG_SZ);
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, cls + "\\TypeLib", ""), "{2D85C0DF-D516-468F-93A0-E8821A778122}");
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, "TypeLib\\{2D85C0DF-D516-468F-93A0-E8821A778122}\\1.1", ""),
              "QelMP_EBU");
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT,
                                   "TypeLib\\{2D85C0DF-D516-468F-93A0-E8821A778122}\\1.1\\409\\win32"));
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, "Interface\\{8F70D6AB-D63A-41C6-8773-A8C29F01F946}", ""),
              "_Calculator");
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, "Interface\\{2B81B5F7-D0ED-4347-830B-E164205B4AF6}", ""),
              "Calculator___v0");
}

TEST_F(Plugin, AnswersLateBoundByName) {
    Object calc = CreateObject("QelMP_EBU.Calculator");
    EXPECT_EQ(calc.get("Acronym").toString(), "EBU");
    EXPECT_EQ(calc.get("Description").toString(), "English Bridge Union");
    EXPECT_EQ(calc.get("InterfaceVersion").toInt16(), 5);
    calc.let("FullTables", i16(8));
    calc.let("MinBoardCount", i16(24));
    calc.let("MaxBoardCount", i16(27));
    calc.let("TotalDuration", i16(27));
    // Initialise works from the figures put above, so they have to come first.
    EXPECT_TRUE(calc.call("Initialise", {i16(1), i16(0), i16(1), i16(1), i16(0)}).toBool());
    EXPECT_EQ(calc.call("GetAward", {i16(2), i16(2), i16(0)}).toString(), "27:0");
}

TEST_F(Plugin, ErrorsInsideThePluginReachTheCaller) {
    Object calc = CreateObject("QelMP_EBU.Calculator");
    // Two tables are one short of the three that the message below asks for.
    calc.let("FullTables", i16(2));
    try {
        calc.call("Initialise", {i16(1), i16(0), i16(1), i16(1), i16(0)});
        // FAIL leaves the test at once, as the later steps rest on the state of a refused
        // Initialise. The ADD_FAILURE lines further down let the test go on.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), vbObjectError);
        EXPECT_EQ(e.source(), "QelMP_EBU");
        EXPECT_EQ(e.description(),
                  "You need at least three tables to award EBU Master Points in a single winner pairs competition");
    }
    // Gives the number of the error a call raises, or 0 when it raises none, so a call that
    // succeeds shows up as a mismatch with the expected number.
    auto numberOf = [&](const char* member, std::vector<Variant> args) {
        try {
            calc.call(member, std::move(args));
        } catch (const Error& e) {
            return e.number();
        }
        return 0;
    };
    // One argument where three are required: 449, argument not optional.
    EXPECT_EQ(numberOf("GetAward", {i16(1)}), 449);
    EXPECT_EQ(numberOf("GetAward", {Variant("x"), i16(1), i16(0)}), 13);
    EXPECT_EQ(numberOf("SetFieldInStratum", {i16(7), i16(1), i16(1)}), 9);
    EXPECT_EQ(numberOf("NoSuchMember", {}), 438);
    // The refused Initialise kept type 1 and colour 0: only the qualifying
    // final now stands in the way of stratification.
    calc.let("QualiFinal", Variant(true));
    try {
        calc.call("SetStratified");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), vbObjectError);
        EXPECT_EQ(e.source(), "QelMP_EBU");
        EXPECT_EQ(e.description(), "Stratification not supported for Qualifinals.");
    }
    calc.let("QualiFinal", Variant(false));
    // The same call with nothing but QualiFinal changed, so its success shows that the flag alone
    // caused the refusal.
    EXPECT_NO_THROW(calc.call("SetStratified"));
    // A runtime error inside the plug-in carries the library as its source.
    try {
        calc.call("QuorumInStratum", {i16(0)});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 9);
        EXPECT_EQ(e.source(), "QelMP_EBU");
        EXPECT_EQ(e.description(), "Subscript out of range");
    }
    // Still answering.
    EXPECT_EQ(calc.get("Acronym").toString(), "EBU");
}

TEST_F(Plugin, ThreadsDoNotShareEngineState) {
    // Two threads, each with its own calculator, set up different events at
    // the same time and each reads back its own scale.
    std::barrier sync(2);
    // Each worker writes its own element and the main thread reads them after both joins, so no
    // lock is needed.
    std::string awards[2];
    auto worker = [&](int i, int tables) {
        Object calc = CreateObject("QelMP_EBU.Calculator");
        calc.let("FullTables", i16(tables));
        calc.let("MinBoardCount", i16(36));
        calc.let("MaxBoardCount", i16(36));
        calc.let("TotalDuration", i16(36));
        // First meeting: both threads have put their figures before either calls Initialise.
        sync.arrive_and_wait();
        calc.call("Initialise", {i16(1), i16(0), i16(1), i16(1), i16(0)});
        // Second meeting: both Initialise calls have returned before either award is read. State
        // shared between the threads would by now hold one event for both, and one award would
        // come out wrong.
        sync.arrive_and_wait();
        awards[i] = calc.call("GetAward", {i16(1), i16(1), i16(0)}).toString();
    };
    std::thread a(worker, 0, 5), b(worker, 1, 9);
    a.join();
    b.join();
    // The two table counts lead to different awards, so a mix-up between the threads cannot pass
    // unseen.
    EXPECT_EQ(awards[0], "30:0");
    EXPECT_EQ(awards[1], "54:0");
}
