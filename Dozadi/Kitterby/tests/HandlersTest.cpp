// Single directives run from a package: deleting, files and links kept in
// their folders, conditions, programs run, the end of the run and mangled
// packages.
#include "HeadlessUi.h"
#include "Kitterby/core/FileInstall.h"
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/ServiceControl.h"
#include "Kitterby/tools/PackageBuilder.h"
#include "Kitterby/tests/TinyElf.h"
#include "platform/fs/FileSystem.h"
#include "platform/process/Process.h"
#include "platform/shell/Shell.h"
#include "platform/shelllink/ShellLink.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kitterby;
using kitterby::testing::HeadlessUi;
namespace fsys = std::filesystem;

using kitterby::testing::tinyElf;

namespace {

// Puts the directive list behind a tiny executable, pre-reads it and runs the worker on the
// calling thread, so the results can be checked as soon as this returns. The test must create its
// window first, since the worker logs and asks through it. Shared state is reset here, so one test
// can run several packages. A failed ASSERT leaves only this helper, not the test that called it.
void runList(dz::testing::TempPrefix& prefix, const std::string& list) {
    ResetShared();
    ResetSpecialFolderCache();
    Options() = InstallOptions();
    dz::fs::writeFile("C:\\run.exe", tinyElf() + pack::parseDirectiveList(list, prefix.path()).appendix());
    AppendixReader reader(false);
    // The worker gets the same reader that went through the pre-read, so the order of these two
    // calls matters.
    QelString failure = PreReadPackage(reader, QelString("C:\\run.exe"));
    ASSERT_TRUE(failure.IsEmpty()) << failure.Str();
    InstallWorker(reader);
}

} // namespace

TEST(Directives, DeletingWithWildcardsAndAtRestart) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\D\\Keep");
    for (const char* f : {"C:\\D\\a.log", "C:\\D\\b.log", "C:\\D\\c.log", "C:\\D\\one.tmp", "C:\\D\\Keep\\k.txt",
                          "C:\\D\\Keep\\l.txt"})
        dz::fs::writeFile(f, "x");
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Del"
TEMP "C:\D"
DELETE "*.log"
DELETE "*.tmp"
DELETE "*.none"
DELETE "gone.txt"
DEL_ON_REBOOT "Keep"
END
)");
    // Patterns without a path are looked up in the folder TEMP names, and the log line carries the
    // full path with the count.
    EXPECT_TRUE(ui.hasLine("Deleted 3 files C:\\D\\*.log"));
    EXPECT_TRUE(ui.hasLine("Deleted 1 file C:\\D\\*.tmp"));
    EXPECT_TRUE(ui.hasLine("No files: C:\\D\\*.none"));
    EXPECT_TRUE(ui.hasLine("File no longer exists: C:\\D\\gone.txt"));
    // Naming a folder marks its files first and then the folder itself, which gives the two files
    // and one folder counted among the pending operations below.
    EXPECT_TRUE(ui.hasLine("Marked 2 files C:\\D\\Keep\\*.* for deletion"));
    EXPECT_TRUE(ui.hasLine("Madking C:\\D\\Keep for deletion"));
    for (const auto& l : ui.lines())
        EXPECT_EQ(l.find("Failed"), std::string::npos) << l; // "." and ".." never match
    EXPECT_EQ(dz::process::pendingOperations().size(), 3u);
    // Marking only queues the deletion, so the file is still there after the run.
    EXPECT_TRUE(dz::fs::exists("C:\\D\\Keep\\k.txt"));
}

// A folder the file layer refuses by name is reported with the system's text
// for that refusal, not with an empty reason.
TEST(Directives, RemovingAFolderWhoseNameWindowsRefusesSaysWhy) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\D\\Gone");
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Del"
TEMP "C:\D"
DEL_IF_EMPTY "C:\D\Wh?t"
DEL_IF_EMPTY "C:\D\Gone"
END
)");
    // A question mark is not allowed in a Windows name. The second directive shows that this
    // refusal doesn't stop the run.
    EXPECT_TRUE(ui.hasLine("Failed to remove folder C:\\D\\Wh?t: The filename, directory name, or volume label syntax "
                           "is incorrect."));
    EXPECT_TRUE(ui.hasLine("Removed folder C:\\D\\Gone"));
}

TEST(Directives, PackagedFilesAndLinksNeverLeaveTheFoldersTheyAreMadeFor) {
    dz::testing::TempPrefix prefix;
    // The output folder lies two levels deep, so "..\\keep.txt" would hit a file that really
    // exists. A name that climbed would then show up as a changed file and not fail for want of a
    // folder.
    dz::fs::makeFolders("C:\\Target\\Sub");
    dz::fs::writeFile("C:\\Target\\keep.txt", "good");
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Climb"
TEMP "C:\Target\Sub"
LOGNAME "..\..\Climbed"
FILE "..\keep.txt" data="evil"
FILE "sub2\..\..\out1.txt" data="evil"
FILE ". .\out2.txt" data="evil"
FILE "\out3.txt" data="inside too"
FILE "D:\out4.txt" data="evil"
FILE "star*.txt" data="evil"
FILE "a${q} b.txt" data="evil"
FILE "inside.txt" data="fine"
GROUP "..\..\Escaped"
LINK "App"
END
)");
    // Every refused file was passed over whole: the next record was read right.
    EXPECT_EQ(dz::fs::readFile("C:\\Target\\Sub\\inside.txt").value_or(""), "fine");
    EXPECT_EQ(dz::fs::readFile("C:\\Target\\keep.txt").value_or(""), "good");
    for (const char* p : {"C:\\Target\\out1.txt", "C:\\out1.txt", "C:\\Target\\out2.txt", "C:\\out3.txt",
                          "D:\\out4.txt", "C:\\Target\\Sub\\D:\\out4.txt"})
        EXPECT_FALSE(dz::fs::exists(p)) << p;
    EXPECT_TRUE(ui.hasLine("Failed to recreate file: Illegal file name in install file: ..\\keep.txt"));
    EXPECT_TRUE(ui.hasLine("Failed to recreate file: Illegal file name in install file: D:\\out4.txt"));
    EXPECT_TRUE(ui.hasLine("Error creating link: Illegal link group in install file: ..\\..\\Escaped"));
    EXPECT_TRUE(ui.hasLine("Failed to recreate file: Illegal file name in install file: star*.txt"));
    // The check sees the name after expansion: ${q} has become a quotation mark, which Windows
    // allows in no file name.
    EXPECT_TRUE(ui.hasLine("Failed to recreate file: Illegal file name in install file: a\" b.txt"));
    // The whole listing is compared, so it also proves that no "sub2" folder was made for the name
    // refused further up.
    EXPECT_EQ(dz::fs::listNames("C:\\Target\\Sub\\*"),
              (std::vector<std::string>{"Climbed.txt", "inside.txt", "Installation Inventory.txt", "out3.txt"}));
    // A leading separator only doubles the one after the folder.
    EXPECT_EQ(dz::fs::readFile("C:\\Target\\Sub\\out3.txt").value_or(""), "inside too");
    // A refused FILE record is logged and skipped; by itself it doesn't fail the run.
    EXPECT_EQ(Shared().State.load(), StateFinished);
    // The log stays in the output folder under its own name.
    EXPECT_FALSE(dz::fs::exists("C:\\Climbed.txt"));
    EXPECT_TRUE(dz::fs::exists("C:\\Target\\Sub\\Climbed.txt"));
    // The refused files are not in the inventory; the good one is.
    auto inventory = dz::fs::readFile("C:\\Target\\Sub\\Installation Inventory.txt").value_or("");
    // Inventory entries are indented by two blanks and end in CR LF. Matching the complete line
    // keeps a longer path from passing for this one.
    EXPECT_NE(inventory.find("  C:\\Target\\Sub\\inside.txt\r\n"), std::string::npos) << inventory;
    EXPECT_EQ(inventory.find("keep.txt"), std::string::npos) << inventory;
}

TEST(Directives, DeletingLinksAddsExeOnlyToANameWithoutAnyDot) {
    dz::testing::TempPrefix prefix;
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Links"
DEL_LINK "prog"
DEL_LINK "prog."
DEL_LINK "dir.x\prog"
DEL_LINK "prog.com"
END
)");
    // Only dots in the last part of the path count: "dir.x\\prog" still gets ".exe", while "prog."
    // has its dot already and stays as it is.
    EXPECT_TRUE(ui.hasLine("No desktop or start menu links found for prog.exe"));
    EXPECT_TRUE(ui.hasLine("No desktop or start menu links found for prog."));
    EXPECT_TRUE(ui.hasLine("No desktop or start menu links found for dir.x\\prog.exe"));
    EXPECT_TRUE(ui.hasLine("No desktop or start menu links found for prog.com"));
}

TEST(Directives, ARecordOfCodeMinusOneStopsTheRunEvenInAFalseBranch) {
    dz::testing::TempPrefix prefix;
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Minus"
TEMP "C:\Minus"
IF "0"
RAW code=-1 "x"
ENDIF
FILE "after.txt" data="after"
END
)");
    // Records in a false branch are normally skipped without effect, but this code is checked even
    // there. The FILE record behind ENDIF is therefore never reached.
    EXPECT_TRUE(ui.hasLine("Illegal data found in install file."));
    EXPECT_EQ(Shared().State.load(), StateFailed);
    EXPECT_FALSE(dz::fs::exists("C:\\Minus\\after.txt"));
}

TEST(Directives, AFileIsNeverWrittenThroughALinkUnderItsTemporaryName) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\T");
    dz::fs::writeFile("C:\\victim.txt", "victim");
    // The three links stand at names the run writes to: the temporary name of a.txt, the default
    // log name that an empty LOGNAME gives, and the inventory. Following any of them would
    // overwrite victim.txt.
    fsys::create_symlink(prefix.host("C:\\victim.txt"), prefix.host("C:\\T") / "a.txt.kitterby-part");
    fsys::create_symlink(prefix.host("C:\\victim.txt"), prefix.host("C:\\T") / "Install Log.txt");
    fsys::create_symlink(prefix.host("C:\\victim.txt"), prefix.host("C:\\T") / "Installation Inventory.txt");
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Link"
TEMP "C:\T"
LOGNAME ""
FILE "a.txt" data="new"
END
)");
    EXPECT_EQ(dz::fs::readFile("C:\\victim.txt").value_or(""), "victim");
    // Each link must have given way to a real file, since leaving the link in place would mean
    // that its target was written or that nothing was.
    EXPECT_FALSE(fsys::is_symlink(prefix.host("C:\\T\\Install Log.txt")));
    EXPECT_NE(dz::fs::readFile("C:\\T\\Install Log.txt").value_or("").find("Installing package Link:"),
              std::string::npos);
    EXPECT_FALSE(fsys::is_symlink(prefix.host("C:\\T\\Installation Inventory.txt")));
    EXPECT_FALSE(fsys::is_symlink(prefix.host("C:\\T\\a.txt")));
    EXPECT_EQ(dz::fs::readFile("C:\\T\\a.txt").value_or(""), "new");
    EXPECT_EQ(Shared().State.load(), StateFinished);
}

namespace {
// A window whose text box fails on one line of the end of the run.
class FailingEndUi : public InstallUi {
public:
    // Registers itself as the window for as long as it lives, and the destructor clears the
    // pointer. It must therefore outlive the worker's run.
    FailingEndUi() { SetUi(this); }
    ~FailingEndUi() override { SetUi(nullptr); }
    void LogLine(const QelString& t) override {
        // This throws a standard exception, not the QelString that the installer's own errors use,
        // so the end of the run has to handle both kinds. The line belongs to the closing messages
        // about the inventory.
        if (t.Str() == "A list of the components installed has been saved in:")
            throw std::runtime_error("text box gone");
    }
    void ClearLog() override {}
    int MessageBox(const QelString&, const QelString&, int) override { return IDOK; }
    void PostDone() override { ++done; }
    int done = 0;
};
} // namespace

TEST(Directives, AFailureAtTheEndOfTheRunStillEndsItAsFailed) {
    dz::testing::TempPrefix prefix;
    ResetShared();
    ResetSpecialFolderCache();
    Options() = InstallOptions();
    dz::fs::writeFile("C:\\end.exe", tinyElf() + pack::parseDirectiveList(R"(TITLE "End"
TEMP "C:\End"
FILE "a.txt" data="a"
END
)", prefix.path()).appendix());
    // Has to exist before the worker starts, because the worker reaches its window through SetUi's
    // pointer.
    FailingEndUi ui;
    AppendixReader reader(false);
    ASSERT_TRUE(PreReadPackage(reader, QelString("C:\\end.exe")).IsEmpty());
    InstallWorker(reader);
    // The dialog must be told exactly once that the run has ended, even when the end itself fails;
    // otherwise it would go on waiting or finish twice.
    EXPECT_EQ(ui.done, 1);
    EXPECT_EQ(Shared().State.load(), StateFailed);
}

TEST(EndOfRunBoxes, TheDependencyAndFollowUpTextsWordForWord) {
    ResetShared();
    // The box texts are built from the shared state alone, so the fields are set by hand and no
    // package has to run.
    auto& s = Shared();
    s.DependencyUrl = "http://x.invalid/deps.exe";
    // The required case's text ends its piece with a blank before the common
    // tail, which begins with one: two blanks, as the box has always read.
    const std::string tail = " installation program now, make sure you are connected to the internet and then click "
                             "OK.  To abort, click Cancel.";
    // AbandonForMissing and MissingCount choose the wording. An abandoned run with one missing
    // file names it within the sentence, and with two the list gets a line of its own.
    s.AbandonForMissing = 1;
    s.MissingCount = 1;
    s.MissingList = "a.dll";
    EXPECT_EQ(MissingDependencyText().Str(),
              "The installation program you downloaded cannot complete because your computer does not have an up "
              "to date copy of the following component: a.dll\r\n\r\nThe following installation program can be used "
              "to install these missing components:\r\nhttp://x.invalid/deps.exe\r\n\r\nTo download this " + tail);
    s.MissingCount = 2;
    s.MissingList = "a.dll, b.dll";
    EXPECT_EQ(MissingDependencyText().Str(),
              "The installation program you downloaded cannot complete because your computer does not have up to "
              "date copies of one or more of the following components:\r\na.dll, b.dll\r\n\r\nThe following "
              "installation program can be used to install these missing components:\r\nhttp://x.invalid/deps.exe"
              "\r\n\r\nTo download this " + tail);
    // Now the run was completed in spite of the missing file, so the text warns about the
    // application and speaks of an additional program.
    s.AbandonForMissing = 0;
    s.MissingCount = 1;
    s.MissingList = "a.dll";
    EXPECT_EQ(MissingDependencyText().Str(),
              "Installation completed but the following component is missing or out of date on your computer: "
              "a.dll\r\n\r\nWithout this component the application probably won't function correctly.  To install "
              "the missing components you need to run the following additional installation program:\r\n"
              "http://x.invalid/deps.exe\r\n\r\nTo download this additional" + tail);
    s.FollowUpProgram = "next.exe";
    // This text breaks its lines with a bare line feed, where the dependency texts use CR LF.
    EXPECT_EQ(FollowUpText().Str(),
              "To complete installation, you now need to run the following installation program:\nnext.exe\n\nTo "
              "run this installation program now, make sure you are connected to the internet and then click OK.  "
              "To abort, click Cancel.");
    // Leaves no missing files or follow-up program behind for the tests that come after.
    ResetShared();
}

TEST(Directives, AProgramWhoseNameWasRefusedIsNotRun) {
    dz::testing::TempPrefix prefix;
    const std::string marker = prefix.host("C:\\ran.txt").string();
    // These programs stand exactly where "..\\" leads from C:\\Run, C:\\Run2 and C:\\Run3. If a
    // refused name were still run, a real program would start and leave the marker.
    for (const char* p : {"C:\\outside.exe", "C:\\atend.exe"}) {
        // The script cuts itself off from the test's input and output before doing anything, so a
        // program started by mistake would not hold on to them.
        dz::fs::writeFile(p, "#!/bin/sh\nexec </dev/null >/dev/null 2>&1\necho ran >> '" + marker + "'\n");
        // Only adds the execute bits and keeps the permissions the file already has.
        fsys::permissions(prefix.host(p), fsys::perms::owner_exec | fsys::perms::group_exec | fsys::perms::others_exec,
                          fsys::perm_options::add);
    }
    {
        HeadlessUi ui;
        runList(prefix, R"(TITLE "Run"
TEMP "C:\Run"
RUNATEND "..\atend.exe" data="#!/bin/sh"
RUNNOW "..\outside.exe" data="#!/bin/sh"
END
)");
        // RUNNOW can't go on without its program, so its refusal fails the run.
        EXPECT_TRUE(ui.hasLine("Failed to run executable."));
        EXPECT_EQ(Shared().State.load(), StateFailed);
    }
    {
        HeadlessUi ui;
        runList(prefix, R"(TITLE "RunAtEnd"
TEMP "C:\Run2"
RUNATEND "..\atend.exe" data="#!/bin/sh"
END
)");
        // RUNATEND alone, with the same kind of refused name, lets the run finish. The failure in
        // the block above therefore comes from RUNNOW.
        EXPECT_EQ(Shared().State.load(), StateFinished);
    }
    {
        HeadlessUi ui;
        runList(prefix, R"(TITLE "Unzip"
TEMP "C:\Run3"
UNZIP "..\some.zip" data="PK"
FILE "after.txt" data="after"
END
)");
        // A refused archive ends the run at once, unlike a refused FILE, so the record behind it
        // writes nothing.
        EXPECT_TRUE(ui.hasLine("Illegal file name in install file: ..\\some.zip"));
        EXPECT_FALSE(dz::fs::exists("C:\\Run3\\after.txt"));
    }
    EXPECT_FALSE(dz::fs::exists("C:\\ran.txt"));
}

TEST(Directives, ALinkGroupWithALeadingSeparatorStaysInTheStartMenu) {
    dz::testing::TempPrefix prefix;
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Group"
TEMP "C:\Grp"
FILE "app.exe" data="#!/bin/sh"
GROUP "\Club"
LINK "App"
END
)");
    EXPECT_TRUE(ui.hasLine("Creating start menu link."));
    // The link may be in either of two start menu folders. The second is tried when the first has
    // no path or doesn't hold the link.
    std::string menu = dz::shell::specialFolder(22, false);
    if (menu.empty() || !dz::fs::exists(menu + "\\Club\\App.lnk"))
        menu = dz::shell::specialFolder(11, false);
    auto link = dz::lnk::load(menu + "\\Club\\App.lnk");
    ASSERT_TRUE(link.has_value());
    // The LINK record names no target of its own; the link leads to the app.exe unpacked before
    // it.
    EXPECT_EQ(link->target, "C:\\Grp\\app.exe");
}

TEST(Directives, ConditionsNestAndVariablesAreChecked) {
    dz::testing::TempPrefix prefix;
    {
        HeadlessUi ui;
        // Only two boxes may come up, in this order. The second starts with the bar because
        // variable 1 is empty.
        ui.expect("shown", IDOK).expect("|three", IDOK);
        // The ELSE and ENDIF at the start have no IF and must do no harm. Within the false branch
        // the inner IF is counted but its condition is not expanded, as ${var:9} would stop the
        // run, and its ELSE must not switch the records back on. The last condition compares
        // "three" with "THREE", which are equal since case is ignored.
        runList(prefix, R"(TITLE "If"
ELSE
ENDIF
IF "0"
MSGBOX "skipped 1"
MSGBOX "${var:9} is never expanded in a false branch"
IF "${var:9}"
MSGBOX "skipped 2"
ELSE
MSGBOX "skipped 3"
ENDIF
ELSE
MSGBOX "shown"
ENDIF
SETVAR "three" var=3
IF "${var:3}=THREE"
MSGBOX "${var:1}|${var:3}"
ENDIF
END
)");
        // Setting variable 3 in an empty list fills it up to that number, so 1 and 2 exist as
        // empty texts.
        EXPECT_EQ(Shared().Variables.Count(), 3);
        EXPECT_EQ(ui.lastLine(), "Installation completed.");
    }
    struct Bad { const char* list; const char* error; };
    // The four errors are a variable number below 1, a SETVAR without the block that carries its
    // number, a reference past the end of the list, and the record code that stops any run.
    for (Bad b : {Bad{"TITLE \"S\"\nSETVAR \"x\" var=0\nEND\n", "Illegal variable setting in install file"},
                  Bad{"TITLE \"S\"\nSETVAR \"x\"\nEND\n", "Error in install file (SetVar): Missing data block"},
                  Bad{"TITLE \"S\"\nMSGBOX \"${var:2}\"\nEND\n",
                      "Error in install file (string substitution): Illegal variable reference"},
                  Bad{"TITLE \"S\"\nRAW code=-1\nEND\n", "Illegal data found in install file."}}) {
        HeadlessUi ui;
        runList(prefix, b.list);
        // The error has to be the last line, so no message of success may follow it.
        EXPECT_EQ(ui.lastLine(), b.error) << b.list;
        EXPECT_EQ(Shared().State.load(), StateFailed);
    }
}

TEST(Directives, AnErrorAfterAnAbandonmentIsStillReported) {
    dz::testing::TempPrefix prefix;
    HeadlessUi ui;
    // The user cancels at the question, after the NEEDED record has already found its file
    // missing.
    ui.expect("Continue?", IDCANCEL);
    runList(prefix, R"(TITLE "Abandon"
TEMP "C:\Ab"
LOGNAME ""
NEEDED "missing.dll"
ASK "Continue?"
FILE "x.txt" data="x"
END
)");
    EXPECT_TRUE(ui.hasLine("Cancelled by user"));
    // The reason must reach the log file too and not just the window, although the missing file
    // had already marked the run as one to abandon.
    EXPECT_NE(dz::fs::readFile("C:\\Ab\\Install Log.txt").value_or("").find("Cancelled by user\r\n"), std::string::npos);
    // The FILE record comes after the cancelled question and must not be carried out.
    EXPECT_FALSE(dz::fs::exists("C:\\Ab\\x.txt"));
    EXPECT_EQ(Shared().State.load(), StateFinished); // the dialog then offers the dependency installer
}

namespace {
// Answers every box with its first button and records nothing else.
class PermissiveUi : public InstallUi {
public:
    PermissiveUi() { SetUi(this); }
    ~PermissiveUi() override { SetUi(nullptr); }
    void LogLine(const QelString& t) override { lines.push_back(t.Str()); }
    void ClearLog() override { lines.clear(); }
    int MessageBox(const QelString&, const QelString&, int type) override {
        // The low four bits of the type give the set of buttons, and the rest is masked off
        // because it holds flags such as the icon. Abort is chosen over retry so that a damaged
        // package can't repeat a failing step for ever.
        return (type & 0xF) == MB_ABORTRETRYIGNORE ? IDABORT : (type & 0xF) == MB_YESNO ? IDYES : IDOK;
    }
    void PostDone() override { ++done; }
    std::vector<std::string> lines;
    int done = 0;
};
} // namespace

TEST(Directives, MangledPackagesEndWithAClearErrorAndWriteOnlyWhereTheyName) {
    dz::testing::TempPrefix prefix;
    SetServiceTiming(1, 20);
    // One package with several kinds of record, from files and the registry to a variable, a
    // condition and a deletion, so that random damage can strike different handlers.
    pack::PackageBuilder b;
    b.add(DRT_PROVIDER, "P");
    b.add(DRT_TITLE, "Mangled", pack::dword(0));
    b.add(DRT_TEMP, "C:\\Target");
    b.add(DRT_LOGNAME, "");
    b.add(DRT_SETVAR, "v", "\x01");
    b.add(DRT_FILE, "a.txt", std::string(5000, 'a'), 1);
    b.add(DRT_REGSTRING, "", pack::registryStringBlock(0x80000001u, 1, "Software\\M", "v", "t"));
    b.add(DRT_IF, "1=1");
    b.add(DRT_FILE, "b.txt", "b", 1);
    b.add(DRT_ENDIF);
    b.add(DRT_DELETE, "b.txt");
    b.add(DRT_END);
    const std::string good = b.appendix();
    // The fixed seed gives the same sequence of numbers in every run, so a round that fails can be
    // repeated.
    std::mt19937 rng(11);
    int failed = 0;
    for (int round = 0; round < 60; ++round) {
        std::string bad = good;
        // Damage after the title, so that the dialog's pre-read succeeds.
        std::size_t start = good.find("C:\\Target") - kRecordHeaderSize;
        // Three random bytes are overwritten from the header of the TEMP record onwards. The same
        // place may be hit twice, or get the value it already had, so a round can also leave the
        // package intact.
        for (int k = 0; k < 3; ++k)
            bad[start + rng() % (bad.size() - start)] = static_cast<char>(rng());
        dz::fs::writeFile("C:\\m.exe", tinyElf() + bad);
        ResetShared();
        ResetSpecialFolderCache();
        // Damage can bring up boxes that no list of expected ones could foresee, so this window
        // answers whatever comes.
        PermissiveUi ui;
        AppendixReader reader(false);
        if (!PreReadPackage(reader, QelString("C:\\m.exe")).IsEmpty())
            continue;
        InstallWorker(reader);
        // However the damage ends the run, the dialog is told so exactly once.
        EXPECT_EQ(ui.done, 1);
        auto state = Shared().State.load();
        EXPECT_TRUE(state == StateFinished || state == StateFailed);
        // A failed run has to leave at least one line in the window, so that the user isn't left
        // without a reason.
        if (state == StateFailed) {
            ++failed;
            EXPECT_FALSE(ui.lines.empty());
        }
        // Nothing lands outside the package's own folder and the prefix's registry.
        for (const auto& name : dz::fs::listNames("C:\\*"))
            EXPECT_TRUE(name == "m.exe" || name == "Target" || name == "users" || name == "windows" ||
                        name == "ProgramData" || name == "Program Files" || name.size() == 6 /* a damaged "Target" */)
                << name;
        // "Target" itself has six letters, so this clears the normal output folder as well as one
        // with a damaged name, and the next round starts without either.
        for (const auto& name : dz::fs::listNames("C:\\*"))
            if (name.size() == 6 && name != "m.exe")
                dz::fs::removeFolderTree("C:\\" + name);
    }
    // Guards the test itself: if no round failed, the damage would have been too mild to show
    // anything.
    EXPECT_GT(failed, 0);
}

TEST(Directives, OutputFoldersLinksAndDependenciesInAlternativeFolders) {
    dz::testing::TempPrefix prefix;
    // The expected paths are asked of the shell, since the package names these folders only by
    // designation.
    const std::string system = dz::shell::systemFolder(), windows = dz::shell::windowsFolder();
    dz::fs::makeFolders("C:\\Alt2");
    dz::fs::writeFile("C:\\Alt2\\dep.dll", "d");
    dz::fs::setModifiedTime("C:\\Alt2\\dep.dll", 60000); // 2064: newer than the package's time
    HeadlessUi ui;
    // The run is set up by hand because runList resets the options, which would undo
    // StartMenuChoice, and keeps its reader to itself, while this test needs to set Verbose.
    ResetShared();
    ResetSpecialFolderCache();
    Options() = InstallOptions();
    Options().StartMenuChoice = 3; // no links at all
    auto b = pack::parseDirectiveList(R"(TITLE "Folders"
TEMP "C:\Out"
LOGNAME "deps"
WINDOWS "system32\sub"
WINDOWS "System"
WINDOWS "fonts"
FOLDER "C:\Out"
FILE "App.exe" data="#!/bin/sh"
LINK "App.LNK"
ALT_DEST "C:\Alt1;C:\Alt2"
DESIRABLE "dep.dll" time=2024-01-01T00:00:00Z
NEEDED "gone.dll" time=2024-01-01T00:00:00Z
URL "http://example.invalid/a"
URL "http://example.invalid/b"
FILE "late.txt" data="late"
END
)", prefix.path());
    dz::fs::writeFile("C:\\run.exe", tinyElf() + b.appendix());
    AppendixReader reader(false);
    ASSERT_TRUE(PreReadPackage(reader, QelString("C:\\run.exe")).IsEmpty());
    // Set between the pre-read and the worker's run, so that the log gets the details of the
    // version comparison checked below.
    reader.Verbose = 1;
    InstallWorker(reader);
    // "system32\\sub" and "System" both start from the system folder, whereas "fonts" is an
    // ordinary name below the Windows folder.
    EXPECT_TRUE(ui.hasLine("Switching output folder to: " + system + "\\sub"));
    EXPECT_TRUE(ui.hasLine("Switching output folder to: " + system));
    EXPECT_TRUE(ui.hasLine("Switching output folder to: " + windows + "\\fonts"));
    for (const auto& l : ui.lines())
        EXPECT_EQ(l.find("link"), std::string::npos) << l;
    // dep.dll is found in the second of the ALT_DEST folders, though the first was never made, so
    // only gone.dll counts as missing.
    EXPECT_EQ(Shared().MissingCount, 1);
    EXPECT_EQ(Shared().MissingList.Str(), "gone.dll");
    // The first URL is kept and the second doesn't replace it.
    EXPECT_EQ(Shared().DependencyUrl.Str(), "http://example.invalid/a");
    std::string log = dz::fs::readFile("C:\\Out\\deps.txt").value_or("");
    // The one-letter dep.dll has no version resource, so the comparison falls back on dates:
    // midnight on 1/1/2024 from the package against the file's own later time.
    EXPECT_NE(log.find("Unable to ascertain date of installed version\r\nPackage vn: 1/1/2024@00:00.  C:\\Alt2\\dep.dll vn: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Dependency dep.dll is up to date.\r\n"), std::string::npos);
    EXPECT_NE(log.find("Missing dependency: gone.dll\r\n"), std::string::npos);
    // The missing NEEDED file makes the run give up, which a missing DESIRABLE one is not shown to
    // do here.
    EXPECT_NE(log.find("Aborting because mandatory omissions (6)"), std::string::npos) << log;
}
