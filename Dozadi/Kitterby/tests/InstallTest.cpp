// Whole runs of the interpreter on packages built from directive lists, in a
// fresh prefix: install, uninstall, diagnostic mode and cancel.
#include "HeadlessUi.h"
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/ServiceControl.h"
#include "Kitterby/tools/PackageBuilder.h"
#include "platform/fs/FileSystem.h"
#include "platform/process/Process.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Text.h"
#include "platform/services/Services.h"
#include "platform/shell/Shell.h"
#include "platform/shelllink/ShellLink.h"
#include "platform/testing/Processes.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace kitterby;
using kitterby::testing::HeadlessUi;
namespace fsys = std::filesystem;
using dz::reg::HKEY_CURRENT_USER;
using dz::reg::HKEY_LOCAL_MACHINE;

namespace {

// Builds real package files from directive lists, runs them through the pre-read and the worker,
// then checks the log lines, files, registry, links and services they leave behind. Each test
// makes a Fixture first, writes its sources under the fixture's source folder, builds a package,
// and has a HeadlessUi in place before run() starts the interpreter. The options, shared run state
// and registered window are global, so the fixture resets the first two and tests keep their
// windows in narrow scopes. Paths come in two kinds: host paths for sources, and Windows paths
// that the prefix maps to host files.
fsys::path selfExe() { return dz::fs::currentExecutablePath(); }

// Takes a host path, unlike readWin, which takes a Windows path. Missing parent folders are
// created and an existing file is replaced.
void writeHost(const fsys::path& p, const std::string& bytes) {
    fsys::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be read yields a marker text instead of an empty string, so a comparison with
// expected content fails visibly, even where the expected content is empty.
std::string readWin(const std::string& win) { return dz::fs::readFile(win).value_or("<missing>"); }

std::uint64_t fileTimeOfWin(const std::string& win) {
    // A missing file gives the Unix epoch, which differs from the packaged times used here, so a
    // time check fails instead of dereferencing an empty optional.
    return dz::fs::lastWriteFileTime(win).value_or(kFileTimeUnixEpoch);
}

// An ASSERT here returns only from this helper. The calling test carries on, so a failure shows up
// again later as a missing archive.
void makeZip(const fsys::path& p, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, data] : entries) {
        // libzip reads the buffer only when the archive is closed, so each entry needs a heap copy
        // that outlives the loop step. The extra byte keeps the allocation non-zero for an empty
        // entry.
        char* copy = static_cast<char*>(std::malloc(data.size() + 1));
        std::memcpy(copy, data.data(), data.size());
        // The last argument hands the copy to libzip, which releases it with free(). It must
        // therefore come from malloc and must not be freed here.
        zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    // The archive is written at this point, so a failure to read a source or write the file shows
    // up here and not in the loop.
    ASSERT_EQ(zip_close(z), 0);
}

fsys::path unzipLibrary() {
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    // Without the environment variable the build folder is taken to be the current directory, so
    // the tests then have to be started from there.
    return fsys::path(build ? build : ".") / "lib" / "Dunzip32.dll";
}

// A prefix with the pieces every run needs.
struct Fixture {
    dz::testing::TempPrefix prefix;
    fsys::path src;
    Fixture() {
        // These resets clear what an earlier test in the same process left behind. Options are
        // reset only here and not in run(), so a test can set them between making the fixture and
        // running the package.
        ResetShared();
        ResetSpecialFolderCache();
        SetInstallDrive('C');
        Options() = InstallOptions();
        SetServiceTiming(1, 200);
        src = prefix.path() / "src";
        fsys::create_directories(src);
        // The registration program's stand-in records its arguments.
        std::string system = dz::shell::systemFolder();
        dz::fs::makeFolders(system);
        // The script appends its arguments before it looks for the marker file, so failed calls
        // are recorded too. With C:\regsvr32-fails present it exits with 4, otherwise with 0.
        dz::fs::writeFile(system + "\\regsvr32.exe",
                          "#!/bin/sh\necho \"$@\" >> '" + prefix.host("C:\\regsvr32-calls.txt").string() + "'\n" +
                              "[ -f '" + prefix.host("C:\\regsvr32-fails").string() + "' ] && exit 4\nexit 0\n");
    }
    // Builds a package from a directive list ({src} stands for the source folder).
    void build(const std::string& list, const std::string& win) {
        // The source folder is substituted as a host path before parsing, so the files a list
        // names must exist by the time build() is called.
        auto builder = pack::parseDirectiveList(dz::rt::Replace(list, "{src}", src.string()), src);
        // The Windows path must contain a backslash. C:\build\Uninstall.exe gives the folder
        // C:\build, but a bare name would make find_last_of return npos and the whole name would
        // be created as a folder.
        dz::fs::makeFolders(win.substr(0, win.find_last_of('\\')));
        builder.write(selfExe(), prefix.host(win));
    }
    // Runs a package as the dialog would: pre-read, then the worker.
    void run(const std::string& win, bool diagnostic = false, int verbose = 0) {
        // Shared state is cleared before a run and not after it, so a test can still inspect State
        // or MissingCount once run() returns. Whatever a test sets in Shared() beforehand does not
        // count on surviving.
        ResetShared();
        Shared().Diagnostic = diagnostic;
        AppendixReader reader(false);
        QelString failure = PreReadPackage(reader, QelString(win));
        // If the pre-read reports a failure, this returns from run() before the worker starts. The
        // test then continues with its own checks against a run that never happened.
        ASSERT_TRUE(failure.IsEmpty()) << failure.Str();
        reader.Verbose = verbose;
        InstallWorker(reader);
    }
};

// The order matters. The unzip library comes before UNZIP, and app.exe is the last file before
// LINK, which names no target of its own. IF compares the path just stored in the registry with a
// lower-case copy, so it takes the first branch only if case is ignored. The ELSE branch uses
// variable 9, which is never set, and the entry after END must not be reached.
const char* kInstallList = R"(# The club package
PROVIDER "Hobbleton"
TITLE "Dozadi Club vn 4.2"
TEMP "Program Files\Dozadi"
LOGNAME ""
ALWAYS
FILE "Dunzip32.dll" from={src}/Dunzip32.dll
UPDATE
FILE "readme.txt" from={src}/readme.txt time=2024-01-01T00:00:00Z
FILE "notes.txt" from={src}/notes.txt time=2024-01-01T00:00:00Z
FILE "app.exe" from={src}/app.exe time=2024-02-03T04:05:06Z
GROUP "Dozadi"
LINKTITLE "Dozadi club manager"
LINK "Dozadi Club"
REGISTER "Club.dll" from={src}/Club.dll
UNZIP "data.zip" from={src}/data.zip
SETVAR "C:\Program Files\Dozadi" var=1
REGSTRING root=HKLM overwrite=1 key="Software\Hobbleton\Dozadi" name="Install Path" value="${var:1}"
REGDWORD root=HKCU overwrite=1 key="Software\Hobbleton\Dozadi" name="Runs" value=3
REGSTRING root=HKCU overwrite=0 key="Software\Hobbleton\Dozadi" name="Kept" value="new"
IF "${reg:L:Software\Hobbleton\Dozadi|Install Path|}=c:\program files\dozadi"
REGSTRING root=HKLM overwrite=1 key="Software\Hobbleton\Dozadi" name="Branch" value="then"
ELSE
REGSTRING root=HKLM overwrite=1 key="Software\Hobbleton\Dozadi" name="Branch" value="${var:9}"
FILE "never.txt" data="never"
ENDIF
REGSTRING root=HKLM overwrite=1 key="System\CurrentControlSet\Services\DozadiSync" name="ImagePath" value="C:\Program Files\Dozadi\app.exe"
REGDWORD root=HKLM overwrite=1 key="System\CurrentControlSet\Services\DozadiSync" name="Start" value=3
START_SERVICE "DozadiSync"
PLANT_UI uninstaller="Uninstall.exe" icon="app.exe" version="4.2"
FILE "Uninstall.exe" from={src}/Uninstall.exe
END
RAW code=2 "after-end.txt" data="not read"
)";

// The service is stopped and the library unregistered before files are deleted, and docs is
// removed only after guide.txt has gone, since it has to be empty by then. Club.dll has no DELETE
// because UNREGISTER removes the file as well. The section with an empty key checks that a blank
// path does not take the whole HKCU hive with it.
const char* kUninstallList = R"(PROVIDER "Hobbleton"
TITLE "Dozadi Club vn 4.2" uninstall=1
TEMP "Program Files\Dozadi"
LOGNAME ""
STOP_SERVICE "DozadiSync"
DEL_REG_SECTION root=HKLM key="System\CurrentControlSet\Services\DozadiSync"
UNREGISTER "Club.dll"
DELETE "readme.txt"
DELETE "notes.txt"
DELETE "top.txt"
DELETE "app.exe"
DELETE "Dunzip32.dll"
DELETE "*.zip"
DELETE "docs\guide.txt"
DEL_IF_EMPTY "Program Files\Dozadi\docs"
DEL_LINK "app"
DEL_REG_SECTION root=HKLM key="Software\Hobbleton\Dozadi"
DEL_REG_SECTION root=HKCU key="Software\Hobbleton\Dozadi"
DEL_REG_SECTION root=HKCU key=""
DELETE_UI
END
)";

// Must run before kInstallList is built, because that list packs these files. It can run only once
// per fixture, as the last copy does not overwrite and would throw.
void writeSources(Fixture& f) {
    fsys::copy_file(unzipLibrary(), f.src / "Dunzip32.dll", fsys::copy_options::overwrite_existing);
    writeHost(f.src / "readme.txt", "packaged readme");
    writeHost(f.src / "notes.txt", "packaged notes");
    writeHost(f.src / "app.exe", "#!/bin/sh\nexit 0\n");
    writeHost(f.src / "Club.dll", "club library");
    makeZip(f.src / "data.zip", {{"docs/guide.txt", "the guide"}, {"top.txt", "top"}});
    // The uninstaller is itself a package, so it is built first and then copied to the sources,
    // where the install list picks it up as an ordinary file.
    f.build(kUninstallList, "C:\\build\\Uninstall.exe");
    fsys::copy_file(f.prefix.host("C:\\build\\Uninstall.exe"), f.src / "Uninstall.exe");
}

} // namespace

TEST(InstallRun, APackageInstallsIntoAFreshPrefixAndItsUninstallerRemovesIt) {
    Fixture f;
    writeSources(f);
    f.build(kInstallList, "C:\\downloads\\setup.exe");
    const std::string dir = "C:\\Program Files\\Dozadi";
    // An installed readme newer than the package's stays; older notes are replaced.
    dz::fs::makeFolders(dir);
    // Written now, so its time is later than the packaged 2024-01-01 and the UPDATE rule has to
    // leave it alone.
    dz::fs::writeFile(dir + "\\readme.txt", "local readme");
    dz::fs::writeFile(dir + "\\notes.txt", "old notes");
    dz::fs::setModifiedTime(dir + "\\notes.txt", 40000); // 1909
    Options().DesktopChoice = 2;
    {
        // The scope ends this window before the uninstaller's is made, so each run has its own
        // record and unanswered expectations are reported against the right one.
        HeadlessUi ui;
        f.run("C:\\downloads\\setup.exe");
        EXPECT_EQ(ui.done(), 1);
        EXPECT_EQ(Shared().State.load(), StateFinished);
        EXPECT_EQ(ui.lastLine(), "Installation completed.");
        EXPECT_TRUE(ui.hasLine("A list of the components installed has been saved in:"));
        EXPECT_TRUE(ui.hasLine("Already up to date: " + dir + "\\readme.txt"));
        EXPECT_TRUE(ui.boxes().empty());
    }
    // Files by the update rule, each with the packaged time.
    EXPECT_EQ(readWin(dir + "\\readme.txt"), "local readme");
    EXPECT_EQ(readWin(dir + "\\notes.txt"), "packaged notes");
    EXPECT_EQ(readWin(dir + "\\app.exe"), "#!/bin/sh\nexit 0\n");
    // The packaged time has to be carried onto the installed file. Otherwise a later update would
    // compare against the moment of installation.
    EXPECT_EQ(fileTimeOfWin(dir + "\\app.exe"), *pack::parseIsoTime("2024-02-03T04:05:06Z"));
    EXPECT_EQ(readWin(dir + "\\docs\\guide.txt"), "the guide");
    EXPECT_EQ(readWin(dir + "\\top.txt"), "top");
    // Two ways of not being installed: never.txt sits in the branch not taken, after-end.txt lies
    // behind END.
    EXPECT_FALSE(dz::fs::exists(dir + "\\never.txt"));
    EXPECT_FALSE(dz::fs::exists(dir + "\\after-end.txt"));
    // Registry values, the skipped branch never expanded.
    EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Dozadi", "Install Path"), dir);
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, "Software\\Hobbleton\\Dozadi", "Runs"), 3u);
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, "Software\\Hobbleton\\Dozadi", "Kept"), "new");
    EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Dozadi", "Branch"), "then");
    // The uninstall entry.
    const std::string ui = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dozadi Club";
    EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, ui, "UninstallString"), dir + "\\Uninstall.exe");
    EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, ui, "DisplayIcon"), dir + "\\app.exe");
    EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, ui, "DisplayName"), "Dozadi Club vn 4.2");
    EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, ui, "DisplayVersion"), "4.2");
    EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, ui, "Publisher"), "Hobbleton");
    EXPECT_EQ(dz::reg::getDword(HKEY_LOCAL_MACHINE, ui, "NoRepair"), 1u);
    // The service was started.
    EXPECT_EQ(dz::svc::queryState("DozadiSync"), dz::svc::SERVICE_RUNNING);
    // Links: the start menu for all users in the group, and the user's desktop.
    std::string startMenu = dz::shell::specialFolder(22, true) + "\\Dozadi\\Dozadi Club.lnk";
    auto link = dz::lnk::load(startMenu);
    // Stops the test here if the link is missing, because the checks below dereference it.
    ASSERT_TRUE(link.has_value()) << startMenu;
    EXPECT_EQ(link->target, dir + "\\app.exe");
    EXPECT_EQ(link->description, "Dozadi club manager");
    EXPECT_EQ(link->workingFolder, dir);
    EXPECT_TRUE(dz::lnk::load(dz::shell::specialFolder(16, true) + "\\Dozadi Club.lnk").has_value());
    // The COM library went to the registration program.
    EXPECT_EQ(readWin("C:\\regsvr32-calls.txt"), "/s " + dir + "\\Club.dll\n");
    // Inventory and log.
    std::string inventory = readWin(dir + "\\Installation Inventory.txt");
    // rfind with position 0 can match only at the start, so this checks that the inventory begins
    // with the heading.
    EXPECT_EQ(inventory.rfind("The following files were created when installing Dozadi Club vn 4.2:\r\n\r\n", 0), 0u);
    for (const char* line : {"Log File: C:\\Program Files\\Dozadi\\Install Log.txt\r\n",
                             "  C:\\Program Files\\Dozadi\\Dunzip32.dll\r\n", "  C:\\Program Files\\Dozadi\\notes.txt\r\n",
                             "  C:\\Program Files\\Dozadi\\app.exe\r\n", "Created start menu link.\r\n",
                             "Created desk top icon.\r\n", "C:\\Program Files\\Dozadi\\Club.dll was registered\r\n",
                             "  C:\\Program Files\\Dozadi\\data.zip\r\n"})
        EXPECT_NE(inventory.find(line), std::string::npos) << line;
    // The readme was already up to date and so was not created by this run. It has to stay out of
    // the list of created files.
    EXPECT_EQ(inventory.find("readme.txt"), std::string::npos);
    std::string log = readWin(dir + "\\Install Log.txt");
    EXPECT_EQ(log.rfind("Installing package Dozadi Club vn 4.2:\r\n\r\nTarget system ", 0), 0u);
    EXPECT_NE(log.find("Recreating file: C:\\Program Files\\Dozadi\\app.exe\r\n"), std::string::npos);
    EXPECT_NE(log.find("Registry value Install Path set OK\r\n"), std::string::npos);
    EXPECT_NE(log.find("Installed C:\\Program Files\\Dozadi\\Dunzip32.dll vn 1, 0, 0, 0\r\n"), std::string::npos);
    EXPECT_NE(log.find("Registry value Kept set OK\r\n"), std::string::npos);
    EXPECT_NE(log.find("Creating Windows uninstall information for package Dozadi Club\r\n"), std::string::npos);

    // The uninstaller, run from where the package put it.
    dz::reg::setString(HKEY_CURRENT_USER, "Software\\Other", "Keep", "me");
    {
        HeadlessUi ui;
        ui.expect("Remove shared components?", IDNO);
        f.run(dir + "\\Uninstall.exe");
        EXPECT_EQ(Shared().State.load(), StateFinished);
        EXPECT_EQ(ui.lastLine(), "Deinstallation completed.");
        EXPECT_TRUE(ui.hasLine("Deleted desktop and start menu links to app.exe"));
        EXPECT_TRUE(ui.hasLine("Unregistered component Club.dll"));
        EXPECT_TRUE(ui.hasLine("Stopped DozadiSync service"));
        EXPECT_TRUE(ui.hasLine("Deleted 1 file C:\\Program Files\\Dozadi\\*.zip"));
        EXPECT_TRUE(ui.hasLine("Removed folder C:\\Program Files\\Dozadi\\docs"));
    }
    // The script appends, so the install call is still the first line and the uninstall call,
    // marked with /u, follows it.
    EXPECT_EQ(readWin("C:\\regsvr32-calls.txt"), "/s " + dir + "\\Club.dll\n/u /s " + dir + "\\Club.dll\n");
    EXPECT_FALSE(dz::reg::keyExists(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Dozadi"));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CURRENT_USER, "Software\\Hobbleton\\Dozadi"));
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, "Software\\Other", "Keep"), "me"); // an empty key path deletes nothing
    EXPECT_FALSE(dz::reg::keyExists(HKEY_LOCAL_MACHINE, ui));
    EXPECT_FALSE(dz::svc::serviceExists("DozadiSync"));
    EXPECT_FALSE(dz::fs::exists(startMenu));
    EXPECT_FALSE(dz::fs::exists(dz::shell::specialFolder(22, true) + "\\Dozadi"));
    EXPECT_FALSE(dz::fs::exists(dz::shell::specialFolder(16, true) + "\\Dozadi Club.lnk"));
    // Nothing is left but what waits for the restart.
    auto left = dz::fs::listNames(dir + "\\*");
    // Comparing the complete listing also proves that Club.dll and the inventory have gone,
    // although the uninstall list has no DELETE for either.
    EXPECT_EQ(left, (std::vector<std::string>{"Install Log.txt", "Uninstall.exe"}));
    auto pending = dz::process::pendingOperations();
    // Exactly two entries are needed before they are indexed: the log and the uninstaller that was
    // running from this folder.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].first, dir + "\\Install Log.txt");
    EXPECT_EQ(pending[1].first, dir + "\\Uninstall.exe");
    // Carries out the waiting operations as a restart would. Both must succeed, leaving the folder
    // empty.
    EXPECT_EQ(dz::process::performPendingOperations(), 2);
    EXPECT_TRUE(dz::fs::listNames(dir + "\\*").empty());
}

TEST(InstallRun, DiagnosticModeListsTheStepsAndChangesNothing) {
    Fixture f;
    writeSources(f);
    f.build(kInstallList, "C:\\downloads\\setup.exe");
    // The switch may be in either case, follow blanks or have further characters after it, and ?
    // is accepted as well. The check after the loop shows that it counts only at the start of the
    // command line.
    for (const char* cmd : {" -D ", "-d", "-dx", "?x"})
        EXPECT_TRUE(IsDiagnosticCommandLine(QelString(cmd))) << cmd;
    EXPECT_FALSE(IsDiagnosticCommandLine(QelString("x -d")));
    HeadlessUi ui; // no box may appear
    f.run("C:\\downloads\\setup.exe", true);
    auto lines = ui.lines();
    // Guards the two indexed lines below against a listing that ended early.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Diagnostic mode.  Nothing will be installed.");
    EXPECT_EQ(lines[1], "List of installation steps follows...");
    EXPECT_TRUE(ui.hasLine("DRT_TEMP (Program Files\\Dozadi)"));
    EXPECT_TRUE(ui.hasLine("DRT_FILE (app.exe)"));
    EXPECT_TRUE(ui.hasLine("DRT_REGSTRING (HKEY_LOCAL_MACHINE\\Software\\Hobbleton\\Dozadi\\Install Path)"));
    EXPECT_TRUE(ui.hasLine("DRT_END ()")); // the text that names an unset variable
    EXPECT_TRUE(ui.hasLine("DRT_START_SERVICE (DozadiSync)"));
    EXPECT_EQ(ui.lastLine(), "End of command list");
    // The listing stops at END just as an installation does, so entries behind it are not shown.
    EXPECT_FALSE(ui.hasLine("DRT_FILE (after-end.txt)"));
    // The same list installs files, registry values and a registered library in the test above.
    // Here none of those traces may appear.
    EXPECT_FALSE(dz::fs::exists("C:\\Program Files\\Dozadi"));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_LOCAL_MACHINE, "Software\\Hobbleton"));
    EXPECT_FALSE(dz::fs::exists("C:\\regsvr32-calls.txt"));
    EXPECT_TRUE(dz::process::pendingOperations().empty());
}

TEST(InstallRun, CancelDuringALargeFileKeepsTheGoodFileAndTheRunGoesOn) {
    Fixture f;
    writeHost(f.src / "big.bin", std::string(3 * 1024 * 1024, 'n'));
    f.build(R"(PROVIDER "P"
TITLE "Big"
TEMP "C:\Big"
FILE "big.bin" from={src}/big.bin
FILE "after.txt" data="after"
END
)", "C:\\big.exe");
    dz::fs::makeFolders("C:\\Big");
    dz::fs::writeFile("C:\\Big\\big.bin", "good old file");
    HeadlessUi ui;
    // The line is logged before the new bytes replace the old file, and the callback runs inside
    // that LogLine call. The cancel is therefore in place when writing goes on, with no timing
    // involved.
    ui.onLine = [](const std::string& line) {
        if (line == "Recreating file: C:\\Big\\big.bin")
            Shared().State = StateCancelPressed; // Cancel pressed while the file is written
    };
    f.run("C:\\big.exe");
    EXPECT_TRUE(ui.hasLine("Failed to recreate file: Cancelled by user."));
    EXPECT_EQ(readWin("C:\\Big\\big.bin"), "good old file");
    // A partial file left by the cancelled write would match this pattern.
    EXPECT_EQ(dz::fs::listNames("C:\\Big\\*.kitterby-part").size(), 0u);
    EXPECT_EQ(readWin("C:\\Big\\after.txt"), "after");
    // A cancel during a file gives up only that file: after.txt is still written, and the run ends
    // in this state instead of StateFinished.
    EXPECT_EQ(Shared().State.load(), StateCancelSeen);
    EXPECT_NE(ui.lastLine(), "Installation completed.");
}

TEST(InstallRun, CancelDuringAProgramRunStopsTheRunAndLeavesTheProgramRunning) {
    Fixture f;
    // Long enough that it cannot end by itself before the cancel is seen,
    // however loaded the machine.
    // It lets go of the test's output at once and notes its process id, so
    // that the test ends it itself once the checks are done.
    writeHost(f.src / "slow.exe", "#!/bin/sh\nexec </dev/null >/dev/null 2>&1\necho $$ > started.tmp\n"
                                  "mv started.tmp started\nexec sleep 60\n");
    f.build(R"(PROVIDER "P"
TITLE "Slow"
TEMP "C:\Slow Folder"
RUNNOW "slow.exe" from={src}/slow.exe
FILE "after.txt" data="after"
END
)", "C:\\slow-setup.exe");
    HeadlessUi ui;
    // run() blocks until the worker has finished, so it needs its own thread while this one
    // presses Cancel.
    std::thread worker([&] { f.run("C:\\slow-setup.exe"); });
    // Waits up to 3000 times 10 ms, about 30 seconds. Once the file exists, run() is well past its
    // ResetShared, which might otherwise wipe out the cancel set below.
    for (int i = 0; i < 3000 && !dz::fs::exists("C:\\Slow Folder\\started"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool started = dz::fs::exists("C:\\Slow Folder\\started");
    EXPECT_TRUE(started);
    auto pressed = std::chrono::steady_clock::now();
    Shared().State = StateCancelPressed;
    // Destroying a thread that is still joinable would terminate the whole test program, so the
    // join comes before the first return or ASSERT.
    worker.join(); // joined on every path, so that a failed check never leaves the thread behind
    if (!started)
        return;
    // seen within about a second (with room for a loaded machine)
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(20));
    // Unlike a cancel during a file, a cancel while a program runs ends the whole run, so
    // after.txt is never reached.
    EXPECT_EQ(Shared().State.load(), StateFailed);
    EXPECT_TRUE(ui.hasLine("Aborted by user"));
    EXPECT_FALSE(dz::fs::exists("C:\\Slow Folder\\after.txt"));
    EXPECT_TRUE(ui.hasLine("A list of the temporary files created during installation has been saved in:"));
    // The program was left running by the cancel; the test ends it now.
    const int pid = std::atoi(dz::fs::readFile("C:\\Slow Folder\\started").value_or("0").c_str());
    // A missing or unreadable id becomes 0 and stops the test here, before terminateProcess could
    // be given it.
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(dz::testing::processIsRunning(pid)) << "the program should still be running";
    dz::testing::terminateProcess(pid);
}

TEST(InstallRun, FailingProgramsAndRegistrationsAreLoggedAsFailuresAndTheRunGoesOn) {
    Fixture f;
    writeHost(f.src / "fails.exe", "#!/bin/sh\nexit 7\n");
    writeHost(f.src / "x.dll", "x");
    dz::fs::writeFile("C:\\regsvr32-fails", "");
    f.build(R"(PROVIDER "P"
TITLE "Fails"
TEMP "C:\With Blank"
LOGNAME "setup"
RUNNOW "fails.exe" from={src}/fails.exe
REGISTER "x.dll" from={src}/x.dll
FILE "after.txt" data="after"
END
)", "C:\\fails.exe");
    HeadlessUi ui;
    f.run("C:\\fails.exe");
    EXPECT_TRUE(ui.hasLine("C:\\With Blank\\fails.exe failed with exit code 7"));
    EXPECT_TRUE(ui.hasLine("Failed to register C:\\With Blank\\x.dll (exit code 4)"));
    EXPECT_EQ(readWin("C:\\With Blank\\after.txt"), "after");
    std::string inventory = readWin("C:\\With Blank\\Installation Inventory.txt");
    // Only successes belong in the inventory. The failed program and the failed registration must
    // leave no entry there.
    EXPECT_EQ(inventory.find("run OK"), std::string::npos);
    EXPECT_EQ(inventory.find("was registered"), std::string::npos);
    // LOGNAME "setup" gives setup.txt, while the empty name in the install list above gives
    // Install Log.txt.
    std::string log = readWin("C:\\With Blank\\setup.txt");
    EXPECT_NE(log.find("Running \"C:\\With Blank\\fails.exe\"\r\n"), std::string::npos); // quoted: the path holds a blank
    EXPECT_EQ(ui.lastLine(), "Installation completed.");
}

TEST(InstallRun, AnAbandonedBootstrapTidiesOnlyTheFilesItCreated) {
    Fixture f;
    f.build(R"(PROVIDER "P"
TITLE "Boot"
TEMP "C:\Boot"
FILE "new.txt" data="new"
FILE "shared.txt" data="overwritten"
NEEDED "missing.dll"
URL "http://example.invalid/deps.exe"
FILE "never.txt" data="never"
END
)", "C:\\boot.exe");
    dz::fs::makeFolders("C:\\Boot");
    // This file exists before the run, so the package overwrites it instead of creating it. That
    // difference decides what is tidied when the run is abandoned.
    dz::fs::writeFile("C:\\Boot\\shared.txt", "precious");
    HeadlessUi ui;
    f.run("C:\\boot.exe");
    EXPECT_FALSE(dz::fs::exists("C:\\Boot\\new.txt"));        // created by the run: tidied
    EXPECT_TRUE(dz::fs::exists("C:\\Boot\\shared.txt"));      // overwritten: never deleted
    EXPECT_FALSE(dz::fs::exists("C:\\Boot\\never.txt"));
    EXPECT_FALSE(dz::fs::exists("C:\\Boot\\Installation Inventory.txt"));
    // Abandoning for a missing component counts as a finished run and not as a failure. The
    // missing count and the URL tell the two endings apart.
    EXPECT_EQ(Shared().State.load(), StateFinished);
    EXPECT_EQ(Shared().MissingCount, 1);
    EXPECT_EQ(Shared().DependencyUrl.Str(), "http://example.invalid/deps.exe");
    EXPECT_TRUE(ui.hasLine("Installation abandoned because some of the components"));
    EXPECT_NE(MissingDependencyText().Str().find("an up to date copy of the following component: missing.dll"),
              std::string::npos);
}

TEST(InstallRun, ServiceBoxesRetryAbortAndIgnore) {
    Fixture f;
    dz::svc::ServiceConfig cfg;
    // The services must exist before the package runs, because its list only starts them and does
    // not create them.
    ASSERT_EQ(dz::svc::createService("Stubborn", cfg), 0u);
    ASSERT_EQ(dz::svc::createService("Slow", cfg), 0u);
    // Slow accepts the start but stays in the pending state, so waiting for it times out. Stubborn
    // refuses each request with an error. The controller is global, so the previous one is kept
    // and put back after the run, and nothing in between may return early.
    auto before = dz::svc::setController([](const std::string& name, std::uint32_t control, std::uint32_t) {
        if (name == "Stubborn")
            return dz::svc::ControlOutcome{dz::svc::ERROR_SERVICE_REQUEST_TIMEOUT, 0};
        return dz::svc::ControlOutcome{0, control == 0 ? dz::svc::SERVICE_START_PENDING : dz::svc::SERVICE_STOPPED};
    });
    f.build(R"(PROVIDER "P"
TITLE "Services"
START_SERVICE "Slow"
START_SERVICE "Stubborn"
MSGBOX "between"
START_SERVICE "Stubborn"
END
)", "C:\\svc.exe");
    HeadlessUi ui;
    // Five boxes in order: Slow times out and is ignored, Stubborn fails and is retried, fails
    // again and is ignored, the message box is confirmed, and the last Stubborn start fails and is
    // aborted.
    ui.expect("Timeout waiting for Slow service to start.", IDIGNORE)
        .expect("Unable to start Stubborn service", IDRETRY)
        .expect("Unable to start Stubborn service", IDIGNORE)
        .expect("between", IDOK)
        .expect("Unable to start Stubborn service", IDABORT);
    f.run("C:\\svc.exe");
    dz::svc::setController(before);
    // Ignoring the timeout lets the run treat the service as started.
    EXPECT_TRUE(ui.hasLine("Started Slow service"));
    EXPECT_EQ(ui.boxes()[0].caption, "Timeout waiting for service to start.");
    EXPECT_EQ(ui.boxes()[1].caption, "Failed to start service");
    // Abort ends the run at once, so the failure is the last line and no completion message
    // follows.
    EXPECT_EQ(ui.lastLine(), "Unable to start Stubborn service");
    EXPECT_EQ(Shared().State.load(), StateFailed);
}

TEST(InstallRun, ACOMLibraryIsRegisteredAndUnregisteredByTheRegistrationProgram) {
    Fixture f;
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    fsys::path buildDir(build ? build : ".");
    // The suite's registration program places itself in the System folder.
    dz::fs::deleteFile(dz::shell::systemFolder() + "\\regsvr32.exe");
    // The quotes keep a build path with blanks together as one word for the shell.
    ASSERT_EQ(std::system(("'" + (buildDir / "bin" / "regsvr32").string() + "' --install").c_str()), 0);
    // The library is a native shared object, installed under a .dll name as a Windows component
    // would be.
    fsys::copy_file(buildDir / "lib" / "test" / "dz_com_test_server.so", f.src / "Widget.dll");
    f.build(R"(TITLE "Widgets"
TEMP "Program Files\Widgets"
REGISTER "Widget.dll" from={src}/Widget.dll
END
)", "C:\\widgets.exe");
    {
        HeadlessUi ui;
        f.run("C:\\widgets.exe");
        EXPECT_EQ(ui.lastLine(), "Installation completed.");
    }
    EXPECT_TRUE(dz::reg::keyExists(dz::reg::HKEY_CLASSES_ROOT, "DzTest.Widget"));
    auto clsid = dz::reg::getString(dz::reg::HKEY_CLASSES_ROOT, "DzTest.Widget\\CLSID", "");
    // The class id is dereferenced to build the next key, so the test stops here if registration
    // did not store one.
    ASSERT_TRUE(clsid.has_value());
    // The registered server path has to be the Windows path of the installed copy, not the host
    // path it was copied from.
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_CLASSES_ROOT, "CLSID\\" + *clsid + "\\InprocServer32", ""),
              "C:\\Program Files\\Widgets\\Widget.dll");
    EXPECT_NE(readWin("C:\\Program Files\\Widgets\\Installation Inventory.txt")
                  .find("C:\\Program Files\\Widgets\\Widget.dll was registered\r\n"),
              std::string::npos);

    f.build(R"(TITLE "Widgets" uninstall=1
TEMP "Program Files\Widgets"
UNREGISTER "Widget.dll"
END
)", "C:\\unwidgets.exe");
    HeadlessUi ui;
    ui.expect("Remove shared components?", IDNO);
    f.run("C:\\unwidgets.exe");
    EXPECT_TRUE(ui.hasLine("Unregistered component Widget.dll"));
    // The list holds only UNREGISTER, so this line shows that the directive deletes the library
    // after unregistering it.
    EXPECT_TRUE(ui.hasLine("Deleted file C:\\Program Files\\Widgets\\Widget.dll"));
    EXPECT_FALSE(dz::reg::keyExists(dz::reg::HKEY_CLASSES_ROOT, "DzTest.Widget"));
}
