// An in-process library registered by the registration program (run as a
// process) into a fresh prefix, then created by ProgID and by class identity
// and reached only late-bound.
#include "platform/com/Com.h"
#include "platform/com/LoadedLibraries.h"
#include "platform/fs/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TempPrefix.h"

#include "platform/testing/ErrorOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <thread>

using namespace dz::com;
using dz::testing::errorOf;
using dz::reg::HKEY_CLASSES_ROOT;

namespace {

// The environment variable wins; otherwise the parent of the current directory is used, which
// holds when the test runs from a folder directly inside the build folder.
std::filesystem::path buildDir() {
    const char* d = std::getenv("DOZADI_BUILD_DIR");
    return d ? std::filesystem::path(d) : std::filesystem::current_path().parent_path();
}
std::filesystem::path testServer() { return buildDir() / "lib" / "test" / "dz_com_test_server.so"; }
std::filesystem::path regsvr32() { return buildDir() / "bin" / "regsvr32"; }

// An exit code of -1 stands for a program that could not be started or that did not end by a
// normal exit, for example one stopped by a signal.
struct ProcessRun {
    int exitCode = -1;
    std::string output;
};

// Runs the registration program through the shell and joins its error output to its standard
// output. The args go into the command line as they are, so callers must quote paths themselves.
// The pipe is read to its end before pclose, which waits for the process and yields the status
// that the exit code is unpacked from.
ProcessRun run(const std::string& args) {
    ProcessRun r;
    std::string cmd = "'" + regsvr32().string() + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The class identity behind DzTest.Widget, in the braced capital form that the registry keys are
// compared with.
const char* kWidget = "{6F1C2A10-0000-4000-8000-00000000A001}";

} // namespace

TEST(Registration, RegistersWritesKeysAndUnregisters) {
    // The prefix has to stand before the program runs, because the keys that the child process
    // writes are read back by this one.
    dz::testing::TempPrefix prefix;
    ASSERT_TRUE(std::filesystem::exists(testServer())) << testServer();
    ProcessRun r = run("/s \"" + testServer().string() + "\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, ""); // silent

    // The links are checked both ways: from the ProgID to the class identity, and from the class
    // back to its ProgID.
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, "DzTest.Widget\\CLSID", ""), kWidget);
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kWidget + "\\ProgID", ""),
              "DzTest.Widget");
    auto server = dz::reg::getValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kWidget + "\\InprocServer32", "");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->type, dz::reg::REG_SZ);
    std::string path = dz::reg::getString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kWidget + "\\InprocServer32", "").value();
    // A host path outside the prefix has its Z: form, which maps back to the file.
    EXPECT_EQ(path.substr(0, 3), "Z:\\");
    // Both sides are made canonical first, so that symbolic links or dots in the build path do not
    // make two names of one file look different.
    EXPECT_EQ(std::filesystem::weakly_canonical(dz::fs::hostPath(path)), std::filesystem::weakly_canonical(testServer()));
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kWidget + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "TypeLib\\{6F1C2A10-0000-4000-8000-00000000A0FF}\\1.0\\0\\win32"));
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Interface\\{6F1C2A10-0000-4000-8000-00000000A0F1}"));

    // The program placed itself in the System folder, where a Windows command
    // line naming C:\windows\system32\regsvr32.exe reaches it.
    const std::filesystem::path inSystem = registrationProgramInPrefix();
    EXPECT_TRUE(std::filesystem::exists(inSystem));
    EXPECT_EQ(inSystem, dz::fs::hostPath("C:\\Windows\\System32\\REGSVR32.EXE"));
    std::string viaSystem = "'" + inSystem.string() + "' /u /s \"" + testServer().string() + "\"";
    // Run directly instead of through the helper, which is tied to the program in the build
    // folder; this command starts the copy in the System folder.
    int status = std::system(viaSystem.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The copy removed what the original program had written, so both work on the same registry.
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "DzTest.Widget"));

    // Without /s a success message is printed.
    r = run("\"" + testServer().string() + "\"");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("DllRegisterServer"), std::string::npos);

    r = run("/u /s \"" + testServer().string() + "\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The second unregistration starts from the registration made just above without /s, and the
    // class and type library keys must go along with the ProgID.
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "DzTest.Widget"));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kWidget));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "TypeLib\\{6F1C2A10-0000-4000-8000-00000000A0FF}"));
}

TEST(Registration, FailuresGiveAnExitCodeAndAMessage) {
    dz::testing::TempPrefix prefix;
    ProcessRun r = run("/s \"" + (buildDir() / "lib" / "no-such-library.so").string() + "\"");
    // The /s switch silences success but not failure: the load error has its own exit code, 3, and
    // still prints a message.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.output.find("failed to load"), std::string::npos);
    // A library without the entry points.
    r = run("/s \"" + regsvr32().string() + "\"");
    // The registration program itself serves as a file that exists but offers no registration
    // entry points; the test asks just for a failure, not for a particular code.
    EXPECT_NE(r.exitCode, 0);
    r = run("/s");
    // Exit code 1 covers wrong usage: here no library is named, and below an unknown switch is
    // given.
    EXPECT_EQ(r.exitCode, 1);
    r = run("/x file");
    EXPECT_EQ(r.exitCode, 1);
    // Two libraries at once are refused rather than one of them ignored.
    r = run("/s \"" + testServer().string() + "\" \"" + testServer().string() + "\"");
    EXPECT_EQ(r.exitCode, 1);
    // The command is refused as a whole, so not even the first library of the two was registered.
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "DzTest.Widget"));
    // The other Windows switches are taken and do not stand for a library.
    r = run("/s /i:\"cmd line\" /n \"" + testServer().string() + "\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "DzTest.Widget"));
    // Switches also work with a dash and in capitals.
    r = run("-U -S \"" + testServer().string() + "\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "DzTest.Widget"));
}

TEST(Registration, WindowsPathOfTheLibraryIsAccepted) {
    dz::testing::TempPrefix prefix;
    // Copy the library into the prefix's drive C: and register it by its C: path.
    std::filesystem::path dir = prefix.driveC() / "Program Files" / "Test";
    std::filesystem::create_directories(dir);
    // Placed on the prefix's drive C:, the library has a C: path, and that path is what the
    // registry must keep, spaces included, rather than a Z: form.
    std::filesystem::copy_file(testServer(), dir / "TestServer.so");
    ProcessRun r = run("/s \"C:\\Program Files\\Test\\TestServer.so\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kWidget + "\\InprocServer32", ""),
              "C:\\Program Files\\Test\\TestServer.so");
}

// Registers the test library anew for each test in a prefix of its own. The prefix is a member, so
// it is constructed before SetUp runs the registration program and is destroyed after the test
// body has finished.
class Created : public ::testing::Test {
protected:
    void SetUp() override {
        ProcessRun r = run("/s \"" + testServer().string() + "\"");
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    dz::testing::TempPrefix prefix;
};

TEST_F(Created, ByProgIdAndByClassIdentity) {
    Object w = CreateObject("dztest.widget"); // ProgIDs are found in any case
    ASSERT_FALSE(w.isNothing());
    EXPECT_EQ(w.get("Name").toString(), "widget");
    w.let("count", Variant(std::int16_t{4}));
    EXPECT_EQ(w.get("COUNT").toInt16(), 4);
    // The text "3" is converted to a number on its way in, so 2 and "3" make 5.
    EXPECT_EQ(w.call("Add", {Variant(2), Variant("3")}).toInt16(), 5);

    Object w2 = createObjectByClsid(*Guid::parse(kWidget));
    EXPECT_EQ(w2.get("Count").toInt16(), 0); // a new object of its own
    EXPECT_EQ(progIdFromClsid(*Guid::parse(kWidget)), "DzTest.Widget");
}

TEST_F(Created, ErrorsInsideTheLibraryReachTheCaller) {
    Object w = CreateObject("DzTest.Widget");
    Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { w.call("Fail", {Variant("It broke")}); }, &e), vbObjectError);
    // This failure carries the source DzTest, while the runtime error below arrives under
    // DzTestServer.
    EXPECT_EQ(e.source(), "DzTest");
    EXPECT_EQ(e.description(), "It broke");
    EXPECT_EQ(errorOf([&] { w.call("RuntimeFail"); }, &e), 9);
    EXPECT_EQ(e.source(), "DzTestServer");
    EXPECT_EQ(e.description(), "Subscript out of range");
    EXPECT_EQ(errorOf([&] { w.call("CppFail"); }, &e), 440);
    // Each argument fits 16 bits, but the sum of 60000 exceeds 32767, so the overflow concerns the
    // result.
    EXPECT_EQ(errorOf([&] { w.call("Add", {Variant(30000), Variant(30000)}); }), 6);
    EXPECT_EQ(errorOf([&] { w.call("Add", {Variant(1)}); }), 449);
    EXPECT_EQ(errorOf([&] { w.call("Add", {Variant(1), Variant("x")}); }), 13);
    EXPECT_EQ(errorOf([&] { w.call("NoSuchMember"); }), 438);
    // The object still answers afterwards.
    EXPECT_EQ(w.call("Add", {Variant(1), Variant(1)}).toInt16(), 2);
}

TEST_F(Created, ValuesOfEveryKindCrossTheBoundary) {
    Object w = CreateObject("DzTest.Widget");
    // Day 36526 is 1 January 2000 in this count, so the answer must be 2 January.
    EXPECT_EQ(w.call("NextDay", {Variant(Date(36526))}).toDate(), Date(36527));
    // The answer must stay a date; a plain double would hold the same number but lose the type.
    EXPECT_EQ(w.call("NextDay", {Variant(Date(36526))}).vt(), VT_DATE);
    EXPECT_EQ(w.call("Negate", {Variant(true)}).vt(), VT_BOOL);
    // Automation's True is -1 as an integer, so negating true gives 0 and negating false gives -1,
    // not 1.
    EXPECT_EQ(w.call("Negate", {Variant(true)}).toInt16(), 0);
    EXPECT_EQ(w.call("Negate", {Variant(false)}).toInt16(), -1);
    w.let("When", Variant(Date(40000.5)));
    // The half is noon of that day, and it is exact in binary, so the time of day can be compared
    // for equality.
    EXPECT_EQ(w.get("When").toDouble(), 40000.5);

    Variant a(std::int16_t{1}), b("b");
    // Type and content change places together: a ends up with the string and b with the 16-bit
    // integer.
    w.call("Swap", {Variant::byRef(a), Variant::byRef(b)});
    EXPECT_EQ(a.toString(), "b");
    EXPECT_EQ(b.vt(), VT_I2);

    // The bounds run from 3 to 5 and the 32-bit values are stored as 16-bit ones; the sum is 1 + 2
    // + 4 = 7.
    SafeArray one = SafeArray::of(VT_I2, 3, {Variant(1), Variant(2), Variant(4)});
    Variant arr(one);
    EXPECT_EQ(w.call("SumArray", {Variant::byRef(arr)}).toDouble(), 7.0);
    SafeArray two = SafeArray::matrix(VT_R8, 1, 2, 0, 1);
    two.set(2, 1, Variant(1.0));
    two.set(1, 0, Variant(2.0));
    // The two elements set add up to 3 by themselves, so the expected 41 depends on their
    // positions as well. Dimensions or lower bounds mixed up on the way across could therefore
    // show in the result.
    EXPECT_EQ(w.call("SumArray", {Variant(two)}).toDouble(), 21.0 + 20.0);

    // A negative lower bound has to survive the crossing: -1 to 2 makes four elements, and the one
    // at index 2 is the last.
    Variant made = w.call("MakeArray", {Variant(-1), Variant(2)});
    ASSERT_TRUE(made.isArray());
    EXPECT_EQ(made.array().lbound(), -1);
    EXPECT_EQ(made.array().ubound(), 2);
    EXPECT_EQ(made.array().at(2).toInt16(), 4);

    Object self = w.get("Self");
    // An object handed back by the library must compare equal to the reference the caller already
    // holds.
    EXPECT_EQ(self, w);
    EXPECT_EQ(w.call("Describe", {Variant(w)}).toString(), "Widget");
}

TEST_F(Created, ObjectsAreCountedAndReleased) {
    Object a = CreateObject("DzTest.Widget");
    // Read as a starting value because a itself is alive and counted; the checks look at the
    // change caused by b.
    std::int32_t base = a.get("LiveObjects").toInt32();
    {
        Object b = CreateObject("DzTest.Widget");
        EXPECT_EQ(a.get("LiveObjects").toInt32(), base + 1);
    }
    EXPECT_EQ(a.get("LiveObjects").toInt32(), base);
}

TEST_F(Created, CreationFailuresRaise429) {
    Error e(0, "", "");
    // One name belongs to the test library and the other is not registered; the caller gets 429 in
    // both cases.
    EXPECT_EQ(errorOf([] { CreateObject("DzTest.Broken"); }, &e), 429);
    EXPECT_EQ(errorOf([] { CreateObject("DzTest.NotThere"); }), 429);
    // A class whose library file has gone.
    dz::reg::setString(HKEY_CLASSES_ROOT, "DzTest.Gone\\CLSID", "", "{6F1C2A10-0000-4000-8000-00000000A003}");
    dz::reg::setString(HKEY_CLASSES_ROOT, "CLSID\\{6F1C2A10-0000-4000-8000-00000000A003}\\InprocServer32", "",
                       "C:\\nowhere\\gone.so");
    EXPECT_EQ(errorOf([] { CreateObject("DzTest.Gone"); }, &e), 429);
    // The description names the file, which tells this failure apart from the others that share
    // 429.
    EXPECT_NE(e.description().find("gone.so"), std::string::npos);
}

TEST_F(Created, EachThreadHasItsOwnModuleState) {
    Object w = CreateObject("DzTest.Widget");
    EXPECT_EQ(w.call("ThreadCounter").toInt32(), 1);
    EXPECT_EQ(w.call("ThreadCounter").toInt32(), 2);
    // Each thread writes its own element and the array is read after both joins, so no lock is
    // needed.
    std::int32_t inThread[2] = {0, 0};
    std::thread t1([&] {
        Object mine = CreateObject("DzTest.Widget");
        mine.call("ThreadCounter");
        // The second call in this thread gives 2 and the single call in the other gives 1; neither
        // carries on from the 2 reached in the main thread.
        inThread[0] = mine.call("ThreadCounter").toInt32();
    });
    std::thread t2([&] {
        Object mine = CreateObject("DzTest.Widget");
        inThread[1] = mine.call("ThreadCounter").toInt32();
    });
    t1.join();
    t2.join();
    EXPECT_EQ(inThread[0], 2);
    EXPECT_EQ(inThread[1], 1);
    // The main thread's counter goes on from 2 to 3, untouched by the three calls made elsewhere.
    EXPECT_EQ(w.call("ThreadCounter").toInt32(), 3);
}

TEST_F(Created, ALoadedLibrarySharesTheProgramsTableOfLibraries) {
    Object w = CreateObject("DzTest.Widget");
    // The library reports the address of its table as a decimal number. Equal addresses prove that
    // both sides use one table, where equal contents could come from two copies.
    EXPECT_EQ(w.get("LibraryTable").toString(),
              std::to_string(reinterpret_cast<std::uintptr_t>(&detail::serverLibraries())));
}

TEST_F(Created, EntryPointsAnswerAsTheyShould) {
    std::string message;
    Library lib = loadLibrary(testServer().string(), &message);
    ASSERT_TRUE(lib) << message;
    EXPECT_TRUE(loadLibrary(testServer().string()) == lib); // loaded once
    auto canUnload = lib.function<DllCanUnloadNowFn>("DllCanUnloadNow");
    auto getClass = lib.function<DllGetClassObjectFn>("DllGetClassObject");
    ASSERT_TRUE(canUnload && getClass);
    {
        Object w = CreateObject("DzTest.Widget");
        // The block limits the life of w: the library must refuse to be unloaded while the object
        // exists and agree once it is gone.
        EXPECT_EQ(canUnload(), S_FALSE);
    }
    EXPECT_EQ(canUnload(), S_OK);
    void* out = nullptr;
    Guid unknown = Guid::fromString("{6F1C2A10-0000-4000-8000-00000000AFFF}");
    EXPECT_EQ(getClass(&unknown, &IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    Guid widget = *Guid::parse(kWidget);
    ASSERT_EQ(getClass(&widget, &IID_IClassFactory, &out), S_OK);
    // The entry point hands out a reference that the caller owns; adopt takes it over without
    // counting again, so it is released once.
    auto factory = Ref<IClassFactory>::adopt(static_cast<IClassFactory*>(out));
    void* obj = nullptr;
    // The class can be made but does not have the interface asked for. The out pointer must be
    // null, and the S_OK from canUnload below shows that no half-made object stayed behind.
    EXPECT_EQ(factory->CreateInstance(nullptr, Guid::fromString("{6F1C2A10-0000-4000-8000-00000000AFFE}"), &obj),
              E_NOINTERFACE);
    EXPECT_EQ(obj, nullptr);
    // Locks keep the library loaded; an unlock without a lock changes nothing.
    EXPECT_EQ(factory->LockServer(false), E_UNEXPECTED);
    // The factory reference is still held here, so holding a factory does not by itself keep the
    // library loaded; a lock does.
    EXPECT_EQ(canUnload(), S_OK);
    EXPECT_EQ(factory->LockServer(true), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(factory->LockServer(false), S_OK);
    EXPECT_EQ(canUnload(), S_OK);
}

TEST(EntryPoints, NothingThrownInsideALibraryCrossesToTheCaller) {
    dz::testing::TempPrefix prefix;
    const std::filesystem::path faulty = buildDir() / "lib" / "test" / "dz_com_faulty_server.so";
    ASSERT_TRUE(std::filesystem::exists(faulty)) << faulty;
    RegistrationResult r;
    // The result is assigned inside the check so that it can be examined afterwards. Both values
    // of the flag must turn the exception into exit code 5.
    EXPECT_NO_THROW(r = registerLibrary(faulty.string(), false));
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_NO_THROW(r = registerLibrary(faulty.string(), true));
    EXPECT_EQ(r.exitCode, 5);
    // A class said to live there: creating it is refused with 429, as for any
    // library that does not serve the class.
    const std::string cls = "CLSID\\{6F1C2A10-0000-4000-8000-00000000A0AA}";
    // The key is written by hand, since the library cannot register itself.
    dz::reg::setString(HKEY_CLASSES_ROOT, cls + "\\InprocServer32", "", faulty.string());
    Error e(0, "", "");
    EXPECT_EQ(errorOf([] { createObjectByClsid(*Guid::parse("{6F1C2A10-0000-4000-8000-00000000A0AA}")); }, &e), 429);
    Library lib = loadLibrary(faulty.string());
    ASSERT_TRUE(lib);
    auto canUnload = lib.function<DllCanUnloadNowFn>("DllCanUnloadNow");
    ASSERT_TRUE(canUnload);
    // A library that fails while answering must count as still in use, so the answer is S_FALSE.
    EXPECT_EQ(canUnload(), S_FALSE);
    auto getClass = lib.function<DllGetClassObjectFn>("DllGetClassObject");
    // Starts as a non-null value, so the null check below proves that the failing call cleared it.
    void* out = reinterpret_cast<void*>(1);
    Guid any = *Guid::parse("{6F1C2A10-0000-4000-8000-00000000A0AA}");
    EXPECT_TRUE(FAILED(getClass(&any, &IID_IClassFactory, &out)));
    EXPECT_EQ(out, nullptr);
}

namespace {

// Every key under a root with its values, as "path|name=type:data" lines.
void snapshot(const std::string& path, std::vector<std::string>& out) {
    for (const std::string& name : dz::reg::valueNames(HKEY_CLASSES_ROOT, path)) {
        auto v = dz::reg::getValue(HKEY_CLASSES_ROOT, path, name);
        // The type goes into the line with the data, so a value rewritten under another type also
        // counts as a difference.
        out.push_back(path + "|" + name + "=" + (v ? std::to_string(v->type) + ":" + v->data : "?"));
    }
    // The key gets a line of its own, so that one without values still appears in the snapshot.
    out.push_back(path);
    // Below the root the path is the bare sub-key name without a leading backslash, so "" and
    // "CLSID" give "CLSID", and deeper keys are joined to that.
    for (const std::string& sub : dz::reg::subKeys(HKEY_CLASSES_ROOT, path))
        snapshot(path.empty() ? sub : path + "\\" + sub, out);
}

std::vector<std::string> classesRoot() {
    std::vector<std::string> out;
    snapshot("", out);
    // Sorted so that two snapshots compare by content, whatever order the registry lists its keys
    // in.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Registration, UnregisteringRemovesExactlyWhatRegisteringWrote) {
    dz::testing::TempPrefix prefix;
    // What a machine already holds: the standard containers, another class,
    // another version of the same type library, and the ProgID of a class
    // that has since taken the name over from this library's class.
    dz::reg::setString(HKEY_CLASSES_ROOT, "CLSID\\{11111111-0000-4000-8000-000000000001}\\InprocServer32", "",
                       "C:\\other.dll");
    dz::reg::setString(HKEY_CLASSES_ROOT, "TypeLib\\{6F1C2A10-0000-4000-8000-00000000A0FF}\\2.0", "", "Newer");
    dz::reg::setString(HKEY_CLASSES_ROOT, "Interface\\{11111111-0000-4000-8000-000000000002}", "", "_Other");
    dz::reg::setString(HKEY_CLASSES_ROOT, ".txt", "", "txtfile");
    const std::vector<std::string> before = classesRoot();

    // The second round registers twice and unregisters once, so a repeated registration must not
    // leave anything that needs a second removal.
    for (int times = 1; times <= 2; ++times) {
        SCOPED_TRACE(times);
        for (int i = 0; i < times; ++i) ASSERT_EQ(run("/s \"" + testServer().string() + "\"").exitCode, 0);
        // Without this check the comparison after unregistering would also pass if registering had
        // written nothing.
        EXPECT_NE(classesRoot(), before);
        ASSERT_EQ(run("/u /s \"" + testServer().string() + "\"").exitCode, 0);
        EXPECT_EQ(classesRoot(), before);
    }

    // A ProgID that now names another class is left to that class.
    ASSERT_EQ(run("/s \"" + testServer().string() + "\"").exitCode, 0);
    dz::reg::setString(HKEY_CLASSES_ROOT, "DzTest.Broken\\CLSID", "", "{11111111-0000-4000-8000-000000000001}");
    ASSERT_EQ(run("/u /s \"" + testServer().string() + "\"").exitCode, 0);
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, "DzTest.Broken\\CLSID", ""), "{11111111-0000-4000-8000-000000000001}");
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "DzTest.Widget"));
    // The class behind the reassigned ProgID is still removed; just the name now pointing
    // elsewhere is spared.
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "CLSID\\{6F1C2A10-0000-4000-8000-00000000A002}"));
}

TEST(Creation, ThreadsCreatingAtOnceShareOneLoadOfTheLibrary) {
    dz::testing::TempPrefix prefix;
    // A copy of its own, so that this test makes the first load of it.
    const std::filesystem::path dir = prefix.driveC() / "Concurrent";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(testServer(), dir / "Server.so");
    ASSERT_EQ(run("/s \"C:\\Concurrent\\Server.so\"").exitCode, 0);

    constexpr int kThreads = 8;
    // Holds the threads until all eight have arrived, so that their creations overlap; started one
    // by one, the first could finish loading before the others began.
    std::barrier start(kThreads);
    // Sized in advance, so each thread fills its own element and the vector does not move while
    // they write. The errors start at -1, which no successful thread leaves behind.
    std::vector<Object> made(kThreads);
    std::vector<int> errors(kThreads, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // An exception leaving a thread's function would end the whole process, so errorOf
            // turns it into a number, with 0 for success.
            errors[i] = errorOf([&] { made[i] = CreateObject("DzTest.Widget"); });
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(errors[i], 0);
        ASSERT_FALSE(made[i].isNothing());
        // Comparing each object with those before it covers the 28 pairs, so no two threads were
        // given the same object.
        for (int j = 0; j < i; ++j) EXPECT_NE(made[i], made[j]);
    }
    // One library, one count of its objects.
    EXPECT_EQ(made[0].get("LiveObjects").toInt32(), kThreads);
    Library lib = loadLibrary((dir / "Server.so").string());
    ASSERT_TRUE(lib);
    auto canUnload = lib.function<DllCanUnloadNowFn>("DllCanUnloadNow");
    EXPECT_EQ(canUnload(), S_FALSE);
    // Releasing the objects is what changes the answer from S_FALSE to S_OK.
    made.clear();
    EXPECT_EQ(canUnload(), S_OK);
}

TEST(Registration, APathTheRegistryCannotHoldIsRefusedNotMangled) {
    dz::testing::TempPrefix prefix;
    // Greek letters have no place in the ANSI code page the registry keeps.
    const std::filesystem::path dir = prefix.driveC() / "\u0391\u03b8\u03ae\u03bd\u03b1";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(testServer(), dir / "Server.so");
    ProcessRun r = run("/s \"" + (dir / "Server.so").string() + "\"");
    EXPECT_EQ(r.exitCode, 5) << r.output;
    EXPECT_NE(r.output.find("DllRegisterServer"), std::string::npos);
    // The refusal must also leave no partial registration: neither the ProgID nor the type library
    // key may exist.
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "DzTest.Widget"));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "TypeLib\\{6F1C2A10-0000-4000-8000-00000000A0FF}"));
    // Letters the code page has are kept, and the class is then created.
    const std::filesystem::path latin = prefix.driveC() / "Zo\u00eb";
    std::filesystem::create_directories(latin);
    std::filesystem::copy_file(testServer(), latin / "Server.so");
    r = run("/s \"" + (latin / "Server.so").string() + "\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The folder name is UTF-8 in the file system, but the registry returns the letter as the
    // single code page byte EB.
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kWidget + "\\InprocServer32", ""),
              "C:\\Zo\xEB\\Server.so");
    // Creating the object shows that the stored byte form leads back to the file on disk.
    EXPECT_EQ(CreateObject("DzTest.Widget").get("Name").toString(), "widget");
}
