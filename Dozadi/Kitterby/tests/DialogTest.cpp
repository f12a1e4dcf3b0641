// The start-up dialog, the options dialog and the end-of-run boxes, headless
// with the scripted responder.
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/ServiceControl.h"
#include "Kitterby/tests/DialogTesting.h"
#include "Kitterby/tools/PackageBuilder.h"
#include "Kitterby/ui/MainDialog.h"
#include "Kitterby/ui/OptionsDialog.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/services/Services.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace kitterby;
using namespace kitterby::testing;
using dz::forms::testing::ScriptedResponder;
using kitterby::ui::MainDialog;
using kitterby::ui::OptionsDialog;
namespace fsys = std::filesystem;

namespace {

// Splitting keeps empty parts, so an empty log gives one empty string and front() and back() can
// be called on the result. A log that ended in a line break would give an empty last entry, so the
// tests that compare back() with a message also hold the dialog to writing no trailing break.
std::vector<std::string> lines(const MainDialog& d) {
    std::vector<std::string> out;
    for (const auto& l : d.LogText().split('\n'))
        out.push_back(l.toStdString());
    return out;
}

// Compares whole lines exactly; a line that only contains the wanted text does not count. Where in
// the log the line stands is not checked.
bool hasLine(const MainDialog& d, const std::string& line) {
    for (const auto& l : lines(d))
        if (l == line)
            return true;
    return false;
}

// MSGBOX and ASK each raise one box, so a test that runs this list to its end has to queue two
// answers, in that order. Tests that never press OK need none.
const char* kSimple = R"(PROVIDER "Hobbleton"
TITLE "Dozadi Club vn 4.2"
TEMP "C:\Club"
FILE "a.txt" data="a"
MSGBOX "Welcome to the club"
ASK "Go on?"
END
)";

} // namespace

// The ordinary path: Initialise reads the title and fills the log, OK starts the worker, and the
// cancel button, renamed Done, ends the dialog.
TEST(StartupDialog, PreReadsThePackageAndRunsTheWorkerOnOK) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build(kSimple);
    MainDialog d;
    // The first argument carries the command-line switches, empty here and " -D " for diagnostic
    // mode; the second is the package to read.
    d.Initialise(QelString(""), QelString(pkg));
    EXPECT_FALSE(d.Ended());
    // rfind with start position 0 can match only at the beginning, so this is a prefix check;
    // whatever follows the version in the caption is left open.
    EXPECT_EQ(d.Caption().rfind("Kitterby Vn. 4.2.0.0. ", 0), 0u) << d.Caption();
    EXPECT_EQ(lines(d), (std::vector<std::string>{"This application will install: Dozadi Club vn 4.2 on your computer.",
                                                  "If you wish to proceed, click OK.", "Otherwise click Cancel."}));
    EXPECT_EQ(d.control<QLabel>("lblDrive")->text().toStdString(), "C:");
    EXPECT_FALSE(d.WorkerStarted());
    // Queued before the click, because the click starts the worker and its boxes may come from
    // then on.
    script.expectBox("Installation", "Welcome to the club", dz::forms::vbOK).expectBox("Installation", "Go on?", dz::forms::vbOK);
    d.control<QPushButton>("cmdOK")->click();
    EXPECT_TRUE(d.WorkerStarted());
    EXPECT_FALSE(d.control<QPushButton>("cmdOK")->isEnabled());
    // The click returns while the run is still going, so the log and the written file can be
    // judged only after Done() turns true.
    ASSERT_TRUE(waitFor([&] { return d.Done(); }));
    EXPECT_EQ(d.control<QPushButton>("cmdCancel")->text().toStdString(), "Done");
    EXPECT_TRUE(hasLine(d, "Installation completed."));
    EXPECT_EQ(dz::fs::readFile("C:\\Club\\a.txt").value_or(""), "a");
    // The button that cancels before the run now closes the dialog; until it is pressed a finished
    // run leaves the dialog open.
    d.control<QPushButton>("cmdCancel")->click();
    EXPECT_TRUE(d.Ended());
}

// Cancel as the answer to ASK ends the run early, yet the dialog still reaches Done() and has to
// be closed by hand like after a completed one.
TEST(StartupDialog, ACancelAnsweredInTheWorkersBoxStopsTheRun) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build(kSimple);
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    script.expect("Welcome to the club", dz::forms::vbOK).expect("Go on?", dz::forms::vbCancel);
    d.cmdOK_Click();
    ASSERT_TRUE(waitFor([&] { return d.Done(); }));
    EXPECT_TRUE(hasLine(d, "Cancelled by user"));
    EXPECT_TRUE(hasLine(d, "A list of the temporary files created during installation has been saved in:"));
    // A cancelled run finishes in the failed state. StateCancelPressed is only the request made
    // while the worker is still busy.
    EXPECT_EQ(Shared().State.load(), StateFailed);
    d.cmdCancel_Click();
    EXPECT_TRUE(d.Ended());
}

// The list has neither TITLE nor END. The fault is met while the package is pre-read, so the box
// comes from Initialise, its answer must be queued before that call, and the dialog ends without a
// worker.
TEST(StartupDialog, ACorruptPackageShowsTheCorruptBoxAndEnds) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build("PROVIDER \"P\"\nFILE \"x\" data=\"x\"\n");
    script.expectBox("Corrupt Download File.", "Diagnostics:Missing Application Title", dz::forms::vbOK);
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    ASSERT_TRUE(waitFor([&] { return d.Ended(); }));
    EXPECT_FALSE(d.WorkerStarted());
    script.verify();
    ASSERT_FALSE(script.boxes().empty());
    // The scripted text above covers only the start of the message; this looks further in for the
    // line naming the package, line break included.
    EXPECT_NE(script.boxes().back().text.find("Module name: " + pkg + "\r\n"), std::string::npos);

    // No install information at all.
    fsys::copy_file(installerExe(), f.prefix.host("C:\\bare.exe"));
    // A plain copy of the installer program has no records behind it, which gives a different
    // diagnosis from a package whose records are incomplete.
    script.expect("Diagnostics:Install information not found.", dz::forms::vbOK);
    MainDialog bare;
    bare.Initialise(QelString(""), QelString("C:\\bare.exe"));
    ASSERT_TRUE(waitFor([&] { return bare.Ended(); }));
}

// With uninstall=1 the wording changes to removal, and the choices of drive and options, which
// mean nothing for a removal, are hidden.
TEST(StartupDialog, AnUninstallPackageHidesTheDriveAndOptions) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build("TITLE \"Dozadi Club\" uninstall=1\nEND\n");
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    EXPECT_EQ(lines(d).front(), "This application will remove: Dozadi Club from your computer.");
    // isHidden() tells whether the control itself was hidden. isVisible() would prove nothing
    // here, since the dialog is never shown and so none of its children is visible.
    for (const char* name : {"lblInstallTo", "lblDrive", "udDrive", "lblOptions", "cmdOptions"})
        EXPECT_TRUE(d.control(name)->isHidden()) << name;
    // Answering No declines only the shared components; the removal still runs through to its
    // completion line.
    script.expect("Would you also like to uninstall shared components?", dz::forms::vbNo);
    d.cmdOK_Click();
    ASSERT_TRUE(waitFor([&] { return d.Done(); }));
    EXPECT_EQ(lines(d).back(), "Deinstallation completed.");
    d.cmdCancel_Click();
}

// Diagnostic mode lists the records instead of carrying them out: MSGBOX becomes a log line and no
// box, and FILE writes nothing. It starts without OK, and neither immediate=1 nor invisible=1
// makes the dialog close or vanish.
TEST(StartupDialog, DiagnosticModeStartsAtOnceAndStaysOpenEvenWhenInvisibleIsAsked) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build("TITLE \"Quiet\" invisible=1 immediate=1\nFILE \"a.txt\" data=\"a\"\nMSGBOX \"hi\"\nEND\n");
    MainDialog d;
    d.Initialise(QelString(" -D "), QelString(pkg));
    // Shown on purpose, so that isVisible() after the run can prove that invisible=1 was logged
    // but not obeyed.
    d.Show();
    ASSERT_TRUE(waitFor([&] { return d.Done(); }));
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.Ended());
    EXPECT_TRUE(hasLine(d, "Immediate mode selected"));
    EXPECT_TRUE(hasLine(d, "Invisible mode selected"));
    EXPECT_TRUE(hasLine(d, "DRT_MSGBOX (hi)"));
    EXPECT_EQ(lines(d).back(), "End of command list");
    EXPECT_FALSE(dz::fs::exists("C:\\a.txt"));
    d.cmdCancel_Click();
    EXPECT_TRUE(d.Ended());
}

// Neither button is pressed: immediate=1 starts the worker and also ends the dialog, which is why
// the wait is for Ended() and not for Done().
TEST(StartupDialog, ImmediateModeRunsWithoutOKAndClosesItself) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build("TITLE \"Quick\" immediate=1\nTEMP \"C:\\Quick\"\nFILE \"a.txt\" data=\"a\"\nEND\n");
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    ASSERT_TRUE(waitFor([&] { return d.Ended(); }));
    EXPECT_TRUE(dz::fs::exists("C:\\Quick\\a.txt"));
}

// Both missing DESIRABLE names are gathered into one box, joined as "one.dll, two.dll". OK opens
// the URL record's address and ends the dialog, and the RUNURL program is then not offered, so a
// single request reaches the desktop.
TEST(StartupDialog, EndOfRunBoxesOfferTheDependencyInstaller) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build(R"(TITLE "Needs"
TEMP "C:\Needs"
DESIRABLE "one.dll"
DESIRABLE "two.dll"
URL "http://example.invalid/deps.exe"
RUNURL "http://example.invalid/next.exe"
END
)");
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    // The expected text may stop in mid-sentence, as here after "probably", because it is matched
    // against the start of the box's text.
    script.expectBox("Installation",
                     "Installation completed but one or more of the following components are missing or out of date on "
                     "your computer:\r\none.dll, two.dll\r\n\r\nWithout these components the application probably",
                     dz::forms::vbOK);
    d.cmdOK_Click();
    ASSERT_TRUE(waitFor([&] { return d.Ended(); }));
    // Stops the test when the count is wrong, since the next two lines index the first request.
    ASSERT_EQ(f.prefix.shellRequests().size(), 1u); // only the dependency box
    EXPECT_EQ(f.prefix.shellRequests()[0].file, "http://example.invalid/deps.exe");
    EXPECT_EQ(f.prefix.shellRequests()[0].verb, "Open");
}

// Both offers, the dependency installer and the follow-up program, report a failed opening alike:
// a second box names the target and repeats what the opener wrote to its error output. The dialog
// ends all the same.
TEST(StartupDialog, WhatTheDesktopCannotOpenIsSaidWithTheOpenersReason) {
    struct Case {
        const char* list;
        const char* offer; // the start of the box that offers it
        const char* target;
    } cases[] = {
        {"TITLE \"Needs\"\nTEMP \"C:\\Needs\"\nDESIRABLE \"one.dll\"\nURL \"http://example.invalid/deps.exe\"\nEND\n",
         "Installation completed but", "http://example.invalid/deps.exe"},
        {"TITLE \"Next\"\nRUNURL \"http://example.invalid/next.exe\"\nEND\n",
         "To complete installation, you now need to run", "http://example.invalid/next.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Built anew for each case, so files and requests of the first run cannot reach the
        // second. Locals go in reverse order, so the dialog is destroyed while the opener, the
        // responder and the prefix still exist.
        DialogFixture f;
        ScriptedResponder script;
        dz::testing::DesktopOpener opener(f.prefix, "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
        std::string pkg = f.build(c.list);
        MainDialog d;
        d.Initialise(QelString(""), QelString(pkg));
        script.expect(c.offer, dz::forms::vbOK)
            .expect(std::string("Cannot open ") + c.target + ".\r\n\r\nxdg-open: no method available for opening '" +
                        c.target + "'",
                    dz::forms::vbOK);
        d.cmdOK_Click();
        ASSERT_TRUE(waitFor([&] { return d.Ended(); }));
        script.verify();
        // The whole style value is compared, so the box must have a lone OK button, the
        // exclamation icon and no other flag.
        EXPECT_EQ(script.boxes().back().buttons, dz::forms::vbOKOnly + dz::forms::vbExclamation);
    }
}

// Cancel declines the follow-up program: nothing is opened and the dialog stays until Done is
// pressed, whereas OK would open the address and end the dialog.
TEST(StartupDialog, TheFollowUpProgramIsOffered) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build("TITLE \"Next\"\nRUNURL \"http://example.invalid/next.exe\"\nEND\n");
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    script.expect("To complete installation, you now need to run the following installation program:\n"
                  "http://example.invalid/next.exe\n\nTo run",
                  dz::forms::vbCancel);
    d.cmdOK_Click();
    ASSERT_TRUE(waitFor([&] { return d.Done(); }));
    EXPECT_FALSE(d.Ended());
    EXPECT_TRUE(f.prefix.shellRequests().empty());
    d.cmdCancel_Click();
}

// Drives are C: fixed, D: CD and E: fixed. The CD drive is stepped over, which leaves two usable
// letters and so keeps the up-down control visible.
TEST(StartupDialog, DrivesStepThroughUsableLetters) {
    DialogFixture f;
    ScriptedResponder script;
    // The host folder is made first, so that the drive letter is mapped to a folder that exists.
    fsys::create_directories(f.prefix.path() / "e");
    ASSERT_TRUE(dz::fs::addDrive('E', f.prefix.path() / "e", dz::fs::DRIVE_FIXED));
    fsys::create_directories(f.prefix.path() / "d");
    ASSERT_TRUE(dz::fs::addDrive('D', f.prefix.path() / "d", dz::fs::DRIVE_CDROM));
    std::string pkg = f.build(kSimple);
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    EXPECT_FALSE(d.control("udDrive")->isHidden());
    auto drive = [&] { return d.control<QLabel>("lblDrive")->text().toStdString(); };
    EXPECT_EQ(drive(), "C:");
    // The spin box rests at 1 and works as a pair of arrows: 2 means one step up, here from C:
    // past D: to E:. It is then set back to 1, so that the next press is again a change of value.
    d.control<QSpinBox>("udDrive")->setValue(2); // up: past the CD drive to E
    EXPECT_EQ(drive(), "E:");
    EXPECT_EQ(d.control<QSpinBox>("udDrive")->value(), 1);
    d.udDrive_Step(-1);
    EXPECT_EQ(drive(), "C:");
    d.udDrive_Step(-1); // no usable A or B: nothing changes
    EXPECT_EQ(drive(), "C:");
    // The chosen letter is also kept outside the dialog, where InstallDrive() reads it; label and
    // stored letter have to agree.
    EXPECT_EQ(InstallDrive(), 'C');
    d.cmdCancel_Click();
    EXPECT_TRUE(d.Ended());
}

// The search for a drive begins at C: and takes the first usable letter. With C: gone and D: a CD
// drive that is E:.
TEST(StartupDialog, TheFirstUsableDriveFromCIsTheInstallDrive) {
    DialogFixture f;
    ScriptedResponder script;
    fsys::create_directories(f.prefix.path() / "d");
    ASSERT_TRUE(dz::fs::addDrive('D', f.prefix.path() / "d", dz::fs::DRIVE_CDROM));
    fsys::create_directories(f.prefix.path() / "e");
    ASSERT_TRUE(dz::fs::addDrive('E', f.prefix.path() / "e", dz::fs::DRIVE_FIXED));
    // Placed on E: because drive C: is moved away before the dialog reads the package.
    std::string pkg = f.build(kSimple, "E:\\setup.exe");
    // Drive C: is gone: the CD drive is passed over for E:.
    fsys::rename(f.prefix.driveC(), f.prefix.path() / "drive_c.away");
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    EXPECT_EQ(d.control<QLabel>("lblDrive")->text().toStdString(), "E:");
    EXPECT_EQ(InstallDrive(), 'E');
    EXPECT_TRUE(d.control("udDrive")->isHidden()); // the host's root (Z:) is no second choice
    d.cmdCancel_Click();
    EXPECT_TRUE(d.Ended());
    // Puts the folder back under the name the fixture knows before the fixture is torn down. The
    // checks since the first rename are EXPECTs, which carry on after a failure, so this line is
    // still reached.
    fsys::rename(f.prefix.path() / "drive_c.away", f.prefix.driveC());
}

// Z: exists but does not count as usable, so C: is the only choice, the up-down control is hidden,
// and a step up leaves both the label and the stored letter alone.
TEST(StartupDialog, TheHostsRootIsNoInstallDrive) {
    DialogFixture f;   // drives C: and Z:, the host's root
    ScriptedResponder script;
    std::string pkg = f.build(kSimple);
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    EXPECT_EQ(d.control<QLabel>("lblDrive")->text().toStdString(), "C:");
    EXPECT_TRUE(d.control("udDrive")->isHidden());
    d.udDrive_Step(1); // nothing usable above C
    EXPECT_EQ(d.control<QLabel>("lblDrive")->text().toStdString(), "C:");
    EXPECT_EQ(InstallDrive(), 'C');
    d.cmdCancel_Click();
    EXPECT_TRUE(d.Ended());
}

// With drive C: moved away and the Z: link removed no letter is left. Start-up then shows its box,
// ends the dialog and starts no worker.
TEST(StartupDialog, WithoutAUsableDriveTheNoInstallDriveBoxEndsTheDialog) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build(kSimple);
    fsys::rename(f.prefix.driveC(), f.prefix.path() / "drive_c.away");
    fsys::remove(f.prefix.path() / "dosdevices" / "z:");
    script.expectBox("No Install Drive",
                     "This application can only install the application to a local fixed disc or networked "
                     "drive.\r\n\r\n  No suitable drives were found on the current computer.",
                     dz::forms::vbOK);
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    ASSERT_TRUE(waitFor([&] { return d.Ended(); }));
    EXPECT_FALSE(d.WorkerStarted());
    script.verify();
    // Exactly one box: once no drive is found, start-up must not go on to complain of anything
    // else. The assertion also guards front() below.
    ASSERT_EQ(script.boxes().size(), 1u);
    // The script matched only the start of the text; this compares all of it, so nothing may
    // follow the last sentence.
    EXPECT_EQ(script.boxes().front().text,
              "This application can only install the application to a local fixed disc or networked drive.\r\n\r\n"
              "  No suitable drives were found on the current computer.");
    // The mask 0xF0 keeps the icon bits of the style and drops the button bits, so the check holds
    // whatever buttons the box has.
    EXPECT_EQ(script.boxes().front().buttons & 0xF0, dz::forms::vbExclamation);
    fsys::rename(f.prefix.path() / "drive_c.away", f.prefix.driveC());
}

// Button ids map to stored values by their offset: 1007 to 1010 are StartMenuChoice 0 to 3, and
// 1011 to 1014 are DesktopChoice 0 to 3. The defaults 0 and 3 therefore show as 1007 and 1014
// checked.
TEST(OptionsDialog, ShowsTheRecordAndStoresItOnOKOnly) {
    DialogFixture f;
    ScriptedResponder script;
    InstallOptions options;
    // Registered before Show(), which returns only when the dialog has been closed; the callback
    // plays the user in the meantime.
    script.onShowModal("dlgInstallOptions", [](dz::forms::Form& form) {
        auto& o = static_cast<OptionsDialog&>(form);
        EXPECT_TRUE(o.radio(1007)->isChecked());
        EXPECT_TRUE(o.radio(1014)->isChecked());
        EXPECT_FALSE(o.chkVerbose()->isChecked());
        o.radio(1009)->setChecked(true);
        o.radio(1012)->setChecked(true);
        o.chkVerbose()->setChecked(true);
        o.control<QPushButton>("cmdCancel")->click();
    });
    OptionsDialog dlg(options);
    // 2 is the result for Cancel and 1 for OK. The callback changed all three settings, and the
    // record must still hold its old values.
    EXPECT_EQ(dlg.Show(), 2);
    EXPECT_EQ(options.StartMenuChoice, 0);
    EXPECT_EQ(options.DesktopChoice, 3);
    EXPECT_EQ(options.Verbose, 0);

    script.onShowModal("dlgInstallOptions", [](dz::forms::Form& form) {
        auto& o = static_cast<OptionsDialog&>(form);
        o.radio(1009)->setChecked(true);
        o.radio(1012)->setChecked(true);
        o.chkVerbose()->setChecked(true);
        o.control<QPushButton>("cmdOK")->click();
    });
    // The same three changes closed with OK do reach the record: 1009 - 1007 = 2 and 1012 - 1011 =
    // 1.
    EXPECT_EQ(dlg.Show(), 1);
    EXPECT_EQ(options.StartMenuChoice, 2);
    EXPECT_EQ(options.DesktopChoice, 1);
    EXPECT_EQ(options.Verbose, 1);

    options.StartMenuChoice = 9; // outside 0..3: the first button, and OK stores 0
    script.onShowModal("dlgInstallOptions", [](dz::forms::Form& form) {
        auto& o = static_cast<OptionsDialog&>(form);
        EXPECT_TRUE(o.radio(1007)->isChecked());
        o.cmdOK_Click();
    });
    EXPECT_EQ(dlg.Show(), 1);
    EXPECT_EQ(options.StartMenuChoice, 0);
}

// Opening the options in mid-run neither blocks the worker for good nor disturbs its boxes: the
// run still completes afterwards.
TEST(OptionsDialog, OpensFromTheStartupDialogWhileTheWorkerRuns) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build(kSimple);
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    script.onShowModal("dlgInstallOptions", [](dz::forms::Form& form) {
        auto& o = static_cast<OptionsDialog&>(form);
        o.chkVerbose()->setChecked(true);
        o.cmdOK_Click();
    });
    // The worker's first box is open (unanswered by the dialog's thread until
    // events run); Options stays usable meanwhile.
    script.expect("Welcome to the club", dz::forms::vbOK).expect("Go on?", dz::forms::vbOK);
    d.cmdOK_Click();
    EXPECT_TRUE(d.control<QPushButton>("cmdOptions")->isEnabled());
    d.cmdOptions_Click();
    // Here the settings land in the record that Options() returns, not in a local one as in the
    // tests that build OptionsDialog directly.
    EXPECT_EQ(Options().Verbose, 1);
    ASSERT_TRUE(waitFor([&] { return d.Done(); }));
    d.cmdCancel_Click();
    EXPECT_TRUE(d.Ended());
}

// invisible=1 hides only the dialog. The package's own message box still appears, OK is still
// needed because immediate=1 is absent, and the dialog ends itself after the run.
TEST(StartupDialog, InvisibleModeHidesTheDialogAndClosesAtTheEnd) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build("TITLE \"Quiet\" invisible=1\nTEMP \"C:\\Quiet\"\nMSGBOX \"still shown\"\nEND\n");
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    d.Show();
    // Hiding is waited for rather than checked at once, as it need not have happened by the time
    // Show() returns.
    ASSERT_TRUE(waitFor([&] { return !d.isVisible(); }));
    script.expect("still shown", dz::forms::vbOK);
    d.cmdOK_Click();
    ASSERT_TRUE(waitFor([&] { return d.Ended(); }));
}

// The worker's box has no parent and is not modal, so the dialog's buttons keep working while the
// worker is held up by the question.
TEST(StartupDialog, AWorkersBoxLeavesTheDialogUsable) {
    DialogFixture f;
    dz::forms::testing::ensureApplication(); // real boxes: no responder in this test
    std::string pkg = f.build("TITLE \"Box\"\nTEMP \"C:\\Box\"\nASK \"Proceed?\"\nFILE \"a.txt\" data=\"a\"\nEND\n");
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    d.Show();
    d.cmdOK_Click();
    dz::forms::MessageBoxWindow* box = awaitBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "Proceed?");
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->parentWidget(), nullptr);
    // The dialog keeps working while the worker waits for the answer.
    EXPECT_TRUE(d.control<QPushButton>("cmdCancel")->isEnabled());
    EXPECT_TRUE(d.control<QPushButton>("cmdOptions")->isEnabled());
    // Cancel during a run only records the request. The worker is still waiting on its box, so the
    // dialog may not end yet.
    d.control<QPushButton>("cmdCancel")->click();
    EXPECT_EQ(Shared().State.load(), StateCancelPressed);
    EXPECT_FALSE(d.Ended());
    // The worker can move on only once its box is answered; then it winds up the run and Done()
    // follows.
    box->button(dz::forms::vbCancel)->click();
    ASSERT_TRUE(waitFor([&] { return d.Done(); }));
    EXPECT_TRUE(hasLine(d, "Cancelled by user"));
    d.cmdCancel_Click();
    EXPECT_TRUE(d.Ended());
}

// Packs a list with the real tool and starts the result as a separate process, which has to find
// the records in its own file. The list needs immediate=1 and no box, because nobody is there to
// press anything.
TEST(KitterbyProgram, ABuiltPackageRunsAsAProgramAndFindsItsOwnInformation) {
    DialogFixture f;
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    fsys::path tool = fsys::path(build ? build : ".") / "bin" / "kitterby-pack";
    fsys::path list = f.prefix.path() / "club.txt";
    {
        // The inner block closes the stream, so the list is wholly on disk before the tool reads
        // it.
        std::ofstream out(list);
        out << "# an immediate package: it runs and closes by itself\n"
               "PROVIDER \"Hobbleton\"\n"
               "TITLE \"Dozadi Club\" immediate=1\n"
               "TEMP \"Program Files\\Club\"\n"
               "FILE \"hello.txt\" data=\"hello from the package\"\n"
               "REGSTRING root=HKCU overwrite=1 key=\"Software\\Hobbleton\\Club\" name=\"Greeting\" value=\"hi ${q}there${q}\"\n"
               "END\n";
    }
    fsys::path setup = f.prefix.host("C:\\setup.exe");
    std::string pack = "'" + tool.string() + "' '" + installerExe().string() + "' '" + list.string() + "' '" +
                       setup.string() + "'";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    // Called without arguments the tool has to fail with a non-zero exit code.
    EXPECT_NE(std::system(("'" + tool.string() + "' 2>/dev/null").c_str()), 0);
    // The offscreen platform needs no display, and timeout kills a program that hangs and returns
    // a non-zero code, so a hang fails the next check instead of stalling the tests.
    std::string run = "QT_QPA_PLATFORM=offscreen timeout 60 '" + setup.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0);
    // The TEMP record names no drive, so its folder is taken on the install drive, here C:.
    EXPECT_EQ(dz::fs::readFile("C:\\Program Files\\Club\\hello.txt").value_or(""), "hello from the package");
    // Each ${q} in the list becomes a double quote, which could not stand as such inside a quoted
    // value: hi ${q}there${q} is stored as hi "there".
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_CURRENT_USER, "Software\\Hobbleton\\Club", "Greeting"), "hi \"there\"");
}

// Destroying the dialog must release a worker that is waiting on a box and let it finish as
// failed.
TEST(StartupDialog, ClosingWhileTheWorkerWaitsOnABoxEndsTheWorker) {
    DialogFixture f;
    dz::forms::testing::ensureApplication();
    std::string pkg = f.build("TITLE \"Box\"\nTEMP \"C:\\Box\"\nASK \"Proceed?\"\nFILE \"a.txt\" data=\"a\"\nEND\n");
    dz::forms::MessageBoxWindow* box = nullptr;
    {
        MainDialog d;
        d.Initialise(QelString(""), QelString(pkg));
        d.cmdOK_Click();
        box = awaitBox();
        ASSERT_NE(box, nullptr);
    } // the dialog goes while its worker waits for the answer
    // Checked with no wait, so the worker must have set its final state before the dialog's
    // destructor returned. The FILE record comes after ASK and must not have been carried out.
    EXPECT_EQ(Shared().State.load(), StateFailed);
    EXPECT_FALSE(dz::fs::exists("C:\\Box\\a.txt"));
    box->close(); // answering the orphaned box afterwards is harmless
    QApplication::processEvents();
}

// The window's close box follows the cancel button through its three roles: it ends the dialog
// before the run, asks the worker to stop during it, and acts as Done afterwards.
TEST(StartupDialog, TheCloseBoxActsAsCancel) {
    DialogFixture f;
    dz::forms::testing::ensureApplication(); // real boxes: no responder in this test
    std::string pkg = f.build("TITLE \"Box\"\nTEMP \"C:\\Box\"\nASK \"Proceed?\"\nFILE \"a.txt\" data=\"a\"\nEND\n");
    {
        // Before the run: closing the window ends the dialog, as Cancel does.
        MainDialog d;
        d.Initialise(QelString(""), QelString(pkg));
        d.Show();
        bool endedSignal = false;
        // Ending is reported twice, by the Ended() flag and by the ended signal; both must follow
        // from the close.
        QObject::connect(&d, &MainDialog::ended, [&] { endedSignal = true; });
        d.close();
        EXPECT_TRUE(d.Ended());
        EXPECT_TRUE(endedSignal);
        EXPECT_FALSE(d.WorkerStarted());
    }
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    d.Show();
    d.cmdOK_Click();
    dz::forms::MessageBoxWindow* box = awaitBox();
    ASSERT_NE(box, nullptr);
    // While the worker runs the close box asks it to stop; the dialog stays
    // until the run has ended.
    d.close();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(Shared().State.load(), StateCancelPressed);
    // Even OK as the answer lets the run come to its end; the dialog stays visible, now offering
    // Done.
    box->button(dz::forms::vbOK)->click();
    ASSERT_TRUE(waitFor([&] { return d.Done(); }));
    EXPECT_EQ(d.control<QPushButton>("cmdCancel")->text().toStdString(), "Done");
    EXPECT_TRUE(d.isVisible());
    // After the run the close box is Done.
    d.close();
    EXPECT_TRUE(d.Ended());
}

// The real box must render a Windows style value faithfully: which buttons, which one is the
// default, which icon, and text that is never read as markup.
TEST(StartupDialog, AWorkersBoxHasTheSystemsButtonsIconAndPlainText) {
    dz::testing::TempPrefix prefix;
    dz::forms::testing::ensureApplication(); // real boxes: no responder in this test
    using dz::forms::MessageBoxWindow;
    // One row per style: text goes in and shown must appear, press is the button clicked and
    // answer is what the worker gets back.
    struct Case {
        int type;
        std::string text, shown;
        QStyle::StandardPixmap icon; // SP_CustomBase: no icon
        std::vector<int> buttons;
        int defaultButton, press, answer;
    };
    // In the second row 0x10 selects the critical icon and 0x100 makes the second button the
    // default, hence IDCANCEL. Its \r\n is shown as \n and its <b> tags stay visible as typed. The
    // first row sets no icon bits, so its icon is hidden.
    const Case cases[] = {
        {MB_ABORTRETRYIGNORE, "Unable to stop <Club> service", "Unable to stop <Club> service", QStyle::SP_CustomBase,
         {IDABORT, IDRETRY, IDIGNORE}, IDABORT, IDRETRY, IDRETRY},
        {MB_OKCANCEL | 0x10 | 0x100, "first\r\n<b>second</b>", "first\n<b>second</b>", QStyle::SP_MessageBoxCritical,
         {IDOK, IDCANCEL}, IDCANCEL, IDOK, IDOK},
        {MB_YESNO | MB_ICONQUESTION, "Remove?", "Remove?", QStyle::SP_MessageBoxQuestion, {IDYES, IDNO}, IDYES, IDNO,
         IDNO},
        {MB_OK | 0x40, "Note", "Note", QStyle::SP_MessageBoxInformation, {IDOK}, IDOK, IDOK, IDOK},
    };
    MainDialog d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The question is asked from a worker while the callback inspects and answers the box
        // here; the call returns the answer the worker received.
        int answer = askFromWorker(d, c.text, "Installation", c.type, [&](MessageBoxWindow* box) {
            EXPECT_EQ(box->parentWidget(), nullptr);
            EXPECT_EQ(box->windowTitle().toStdString(), "Installation");
            EXPECT_EQ(box->textLabel()->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->text().toStdString(), c.shown);
            EXPECT_EQ(box->textLabel()->text().toStdString(), c.shown);
            auto* icon = box->findChild<QLabel*>("icon");
            ASSERT_NE(icon, nullptr);
            if (c.icon == QStyle::SP_CustomBase) {
                EXPECT_TRUE(icon->isHidden());
            } else {
                EXPECT_FALSE(icon->isHidden());
                // The expected icon is drawn from the box's own style at the style's own size, so
                // the images can be compared whatever style is in use.
                const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
                EXPECT_EQ(icon->pixmap().toImage(),
                          box->style()->standardIcon(c.icon, nullptr, box).pixmap(size, size).toImage());
            }
            // The count rules out extra buttons; the loop after it rules out missing ones.
            EXPECT_EQ(box->findChildren<QPushButton*>().size(), static_cast<qsizetype>(c.buttons.size()));
            for (int b : c.buttons)
                ASSERT_NE(box->button(b), nullptr) << b;
            EXPECT_TRUE(static_cast<QPushButton*>(box->button(c.defaultButton))->isDefault());
            // In the first three rows the pressed button is not the default, so an answer taken
            // from the default by mistake would show up.
            box->button(c.press)->click();
        });
        EXPECT_EQ(answer, c.answer);
    }
}

namespace {
// Delivers the key straight to the given widget and returns after it has been handled. Neither
// focus nor a visible window is needed, so the dialogs can be driven without being shown.
void pressKey(QWidget& w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}
} // namespace

// Escape follows the cancel button, ending the dialog before a run and acting as Done after it.
// Return follows OK and does nothing while OK is disabled.
TEST(StartupDialog, EnterPressesOKAndEscapePressesCancelOrDone) {
    DialogFixture f;
    ScriptedResponder script;
    std::string pkg = f.build("TITLE \"Keys\"\nTEMP \"C:\\Keys\"\nFILE \"a.txt\" data=\"a\"\nEND\n");
    {
        // Escape ends this dialog for good, so the run below needs a second one.
        MainDialog d;
        d.Initialise(QelString(""), QelString(pkg));
        pressKey(d, Qt::Key_Escape);
        EXPECT_TRUE(d.Ended());
        EXPECT_FALSE(d.WorkerStarted());
    }
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    pressKey(d, Qt::Key_Return);
    EXPECT_TRUE(d.WorkerStarted());
    ASSERT_TRUE(waitFor([&] { return d.Done(); }));
    pressKey(d, Qt::Key_Return); // OK is disabled at the end: nothing happens
    EXPECT_FALSE(d.Ended());
    pressKey(d, Qt::Key_Escape); // Done
    EXPECT_TRUE(d.Ended());
}

// 1010 and 1011 stand for StartMenuChoice 3 and DesktopChoice 0, both different from the defaults
// 0 and 3, so a stored record can be told from an untouched one.
TEST(OptionsDialog, EnterIsOKAndEscapeIsCancel) {
    DialogFixture f;
    ScriptedResponder script;
    InstallOptions options;
    OptionsDialog dlg(options);
    // The order matters: Escape comes first, while the record still holds its defaults. After
    // Return it would hold 3 and 0, and the values expected for Escape would no longer fit.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        script.onShowModal("dlgInstallOptions", [key](dz::forms::Form& form) {
            auto& o = static_cast<OptionsDialog&>(form);
            o.radio(1010)->setChecked(true);
            o.radio(1011)->setChecked(true);
            pressKey(o, key);
        });
        bool ok = key == Qt::Key_Return;
        EXPECT_EQ(dlg.Show(), ok ? 1 : 2);
        EXPECT_EQ(options.StartMenuChoice, ok ? 3 : 0);
        EXPECT_EQ(options.DesktopChoice, ok ? 0 : 3);
    }
}

// A completion message can still be queued when the user closes the dialog. It is handled, since
// Done() turns true, but it must not offer the follow-up program any more.
TEST(StartupDialog, ACompletionArrivingAfterTheDialogEndedAsksNothing) {
    DialogFixture f;
    ScriptedResponder script; // any box here would be unexpected
    std::string pkg = f.build("TITLE \"Late\"\nRUNURL \"http://example.invalid/next.exe\"\nEND\n");
    MainDialog d;
    d.Initialise(QelString(""), QelString(pkg));
    // Filled in by hand, because no worker runs here to carry out the RUNURL record; without it
    // there would be nothing to offer and the test would prove nothing.
    Shared().FollowUpProgram = "http://example.invalid/next.exe";
    d.cmdCancel_Click();
    ASSERT_TRUE(d.Ended());
    // Takes the worker's place in reporting the end of a run.
    d.PostDone();
    ASSERT_TRUE(waitFor([&] { return d.Done(); }));
    EXPECT_TRUE(f.prefix.shellRequests().empty());
}

// The service box offers Retry, so a dialog that closes must not be taken for a wish to try again;
// the run has to stop there.
TEST(StartupDialog, ClosingDuringAServiceBoxStopsTheRunInsteadOfRetrying) {
    DialogFixture f;
    dz::forms::testing::ensureApplication(); // real boxes: no responder in this test
    SetServiceTiming(1, 60000);
    ASSERT_EQ(dz::svc::createService("Stubborn", dz::svc::ServiceConfig{}), 0u);
    // The service refuses its start for a long while; each Retry sends it again.
    std::atomic<int> starts{0};
    auto before = dz::svc::setController([&](const std::string&, std::uint32_t control, std::uint32_t) {
        // Calls 1 to 39 time out and only the 40th succeeds, so a worker that kept retrying would
        // leave a count well above 1.
        if (++starts < 40)
            return dz::svc::ControlOutcome{dz::svc::ERROR_SERVICE_REQUEST_TIMEOUT, 0};
        // Control 0 stands for the start request, so it ends in the running state; other controls
        // end in the stopped one.
        return dz::svc::ControlOutcome{0, control == 0 ? dz::svc::SERVICE_RUNNING : dz::svc::SERVICE_STOPPED};
    });
    std::string pkg = f.build("TITLE \"Svc\"\nTEMP \"C:\\Svc\"\nSTART_SERVICE \"Stubborn\"\nFILE \"a.txt\" data=\"a\"\nEND\n");
    // Turns null by itself if the box is deleted, so the checks after the dialog has gone never
    // touch a dead window.
    QPointer<dz::forms::MessageBoxWindow> box;
    {
        MainDialog d;
        d.Initialise(QelString(""), QelString(pkg));
        d.cmdOK_Click();
        box = awaitBox();
        bool shown = !box.isNull();
        // An EXPECT and not an ASSERT: returning here would skip putting the controller back, and
        // the one installed above refers to the local counter.
        EXPECT_TRUE(shown);
        if (shown) {
            EXPECT_EQ(box->windowTitle().toStdString(), "Failed to start service");
        }
    } // the dialog goes while the worker waits on the service box
    // Put back only after the dialog and its worker have gone, and before the counter that the
    // lambda refers to leaves scope.
    dz::svc::setController(before);
    SetServiceTiming(100, 5000);
    // The one start request was sent before the box appeared; closing the dialog added no second
    // one.
    EXPECT_EQ(starts.load(), 1);
    EXPECT_EQ(Shared().State.load(), StateFailed);
    EXPECT_FALSE(dz::fs::exists("C:\\Svc\\a.txt"));
    if (!box.isNull())
        box->close();
    QApplication::processEvents();
}
