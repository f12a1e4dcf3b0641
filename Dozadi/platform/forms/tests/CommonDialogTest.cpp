// The common dialog answered by the script: filters, the chosen file in
// Windows form, Cancel as error 32755, the overwrite prompt, the
// file-must-exist warning, the default extension; colour, font, printer
// and folder choices.
#include "platform/base/Error.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Help.h"
#include "platform/forms/HostPath.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Printer.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace dz::forms;
using dz::forms::testing::ScriptedResponder;

namespace {

// Runs the common dialog mainly against a scripted responder that is told the answers beforehand,
// hands them out in order and records each dialog, box and help request. The tests set properties,
// call a Show method, and then compare the properties written back with what the script recorded.
// The last tests use no script: they let the real Qt file dialog open and answer it from inside
// its own event loop. File tests share a fixture whose temporary prefix holds drive C, so Windows
// paths lead to files of that test alone.
struct FilterCase {
    const char* filter;
    std::vector<std::pair<std::string, std::vector<std::string>>> pairs;
};

TEST(CommonDialogFilter, PairsAndPatterns) {
    // The cases cover an empty filter, which gives no pairs, a closing bar, which adds no further
    // pair, and a blank after a semicolon, which is dropped from the pattern. In the last one the
    // brackets hold plain words, so patterns must come from the part after the bar.
    const FilterCase cases[] = {
        {"", {}},
        {"Text (*.txt)|*.txt", {{"Text (*.txt)", {"*.txt"}}}},
        {"Text (*.txt)|*.txt|All files (*.*)|*.*", {{"Text (*.txt)", {"*.txt"}}, {"All files (*.*)", {"*.*"}}}},
        {"Hand records|*.hands;*.pbn; *.dlm|", {{"Hand records", {"*.hands", "*.pbn", "*.dlm"}}}},
        {"CSV (comma separated)|*.csv", {{"CSV (comma separated)", {"*.csv"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        auto pairs = parseFilter(c.filter);
        // The sizes must agree before the loop, because it uses the same index on both lists.
        ASSERT_EQ(pairs.size(), c.pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i].description, c.pairs[i].first);
            EXPECT_EQ(filterPatterns(pairs[i]), c.pairs[i].second);
        }
    }
}

TEST(CommonDialogFilter, FilterWithoutPairsIsAClearError) {
    // The pieces between bars must pair up: the first text has one piece and the second has three.
    // The third has four, but its first pattern is empty, which is an error too.
    for (const char* bad : {"Text (*.txt)", "Text|*.txt|All files", "Text||All|*.*"}) {
        SCOPED_TRACE(bad);
        try {
            parseFilter(bad);
            FAIL() << "no error";
        } catch (const dz::com::Error& e) {
            EXPECT_EQ(e.number(), 380);
            // The message must quote the whole filter, so that whoever reads the error can find
            // the property that holds it.
            EXPECT_NE(e.description().find(bad), std::string::npos);
        }
    }
    // A bad filter fails before any dialog is shown (no script needed).
    ScriptedResponder script(false);
    CommonDialog dlg;
    dlg.Filter = "no pairs";
    EXPECT_THROW(dlg.ShowOpen(), dz::com::Error);
    // An empty record proves that ShowOpen parsed the filter before it asked for an answer.
    EXPECT_TRUE(script.dialogs().empty());
}

class CommonDialogTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture object for each test, so each test also gets a new prefix
    // and no file is left over from another one.
    dz::testing::TempPrefix prefix;
    // Makes a small file at the host path that a Windows path leads to, creating its folders first
    // because ofstream does not create them.
    void touch(const std::string& winPath) {
        auto host = std::filesystem::path(hostPathOf(winPath));
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host) << "x";
    }
};

TEST_F(CommonDialogTest, OpenGivesTheChosenFileInWindowsForm) {
    touch("C:\\Data\\Members.csv");
    ScriptedResponder script(false);
    script.expectOpen("C:\\Data\\Members.csv", "Import Members");
    CommonDialog dlg;
    dlg.CancelError = true;
    dlg.DialogTitle = "Import Members";
    dlg.InitDir = "C:\\Data";
    dlg.Filter = "CSV files (*.csv)|*.csv|All files (*.*)|*.*";
    dlg.FilterIndex = 2;
    // FileMustExist makes ShowOpen look for the chosen file, which is why the test touches it
    // first. Without the file the script would have to answer a warning as well.
    dlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName, "C:\\Data\\Members.csv");
    EXPECT_EQ(dlg.FileTitle, "Members.csv");
    ASSERT_EQ(script.dialogs().size(), 1u);
    const auto& r = script.dialogs()[0];
    EXPECT_EQ(r.kind, DialogKind::Open);
    EXPECT_EQ(r.initDir, "C:\\Data");
    EXPECT_EQ(r.filterIndex, 2);
    EXPECT_EQ(r.filter, "CSV files (*.csv)|*.csv|All files (*.*)|*.*");
}

TEST_F(CommonDialogTest, HostPathsComeBackInWindowsForm) {
    EXPECT_EQ(windowsPathOf((prefix.driveC() / "Data" / "x.txt").string()), "C:\\Data\\x.txt");
    // A host path outside the prefix's drive C comes back on drive Z, which stands for the host's
    // root. hostPathOf goes the opposite way for both drives.
    EXPECT_EQ(windowsPathOf("/tmp/elsewhere/y.pbn"), "Z:\\tmp\\elsewhere\\y.pbn");
    EXPECT_EQ(hostPathOf("C:\\Data\\x.txt"), (prefix.driveC() / "Data" / "x.txt").string());
    EXPECT_EQ(hostPathOf("Z:\\tmp\\y.pbn"), "/tmp/y.pbn");
}

TEST_F(CommonDialogTest, CancelRaisesTheCancelErrorWhenAsked) {
    ScriptedResponder script(false);
    // The first Cancel answers ShowOpen and the second ShowSave, so the calls below must stay in
    // this order.
    script.expectCancel(DialogKind::Open).expectCancel(DialogKind::Save);
    CommonDialog dlg;
    dlg.CancelError = true;
    dlg.FileName = "C:\\keep.txt";
    try {
        dlg.ShowOpen();
        FAIL() << "no error";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), cdlCancel);
        EXPECT_EQ(e.description(), "Cancel was selected.");
    }
    EXPECT_EQ(dlg.FileName, "C:\\keep.txt");
    dlg.CancelError = false;
    dlg.ShowSave(); // no error, properties kept
    // With CancelError off nothing is thrown, so Cancelled() is how a caller tells Cancel from a
    // choice.
    EXPECT_TRUE(dlg.Cancelled());
    EXPECT_EQ(dlg.FileName, "C:\\keep.txt");
}

TEST_F(CommonDialogTest, OverwritePromptAsksAndNoChoosesAgain) {
    touch("C:\\Out\\Report.htm");
    ScriptedResponder script(false);
    // One ShowSave call uses up all four answers: the file is chosen, No to the prompt opens the
    // dialog again, the same file is chosen, and Yes accepts it. The second box is matched by a
    // part of its text.
    script.expectSave("C:\\Out\\Report.htm", "Save Report")
        .expectBox("Save Report", "C:\\Out\\Report.htm already exists.\r\nDo you want to replace it?", vbNo)
        .expectSave("C:\\Out\\Report.htm")
        .expectBox("Save Report", "already exists", vbYes);
    CommonDialog dlg;
    dlg.DialogTitle = "Save Report";
    dlg.Flags = cdlOFNOverwritePrompt;
    dlg.ShowSave();
    EXPECT_EQ(dlg.FileName, "C:\\Out\\Report.htm");
    EXPECT_EQ(script.dialogs().size(), 2u);
    EXPECT_EQ(script.boxes()[1].buttons, vbYesNo + vbExclamation);
}

TEST_F(CommonDialogTest, DefaultExtensionAndFolderOfATypedName) {
    // The folder has to exist because the flags include PathMustExist. No file is created in it,
    // so OverwritePrompt has nothing to ask about.
    std::filesystem::create_directories(prefix.driveC() / "Hands");
    ScriptedResponder script(false);
    // One answer for each ShowSave. "club night" has no extension and gets ".pbn"; "week2.PBN" has
    // no folder and takes it from InitDir, its extension counting as the default one despite the
    // capitals; "x.txt" differs and sets the flag checked last.
    script.expectSave("C:\\Hands\\club night").expectSave("week2.PBN").expectSave("C:\\Hands\\x.txt");
    CommonDialog dlg;
    dlg.DefaultExt = "pbn";
    dlg.InitDir = "C:\\Hands";
    dlg.Flags = cdlOFNOverwritePrompt | cdlOFNPathMustExist;
    dlg.ShowSave();
    EXPECT_EQ(dlg.FileName, "C:\\Hands\\club night.pbn");
    // ExtensionDifferent is a result that ShowSave writes into Flags, not an option the caller
    // sets here.
    EXPECT_FALSE(dlg.Flags & cdlOFNExtensionDifferent);
    dlg.ShowSave();
    EXPECT_EQ(dlg.FileName, "C:\\Hands\\week2.PBN");
    dlg.ShowSave();
    EXPECT_TRUE(dlg.Flags & cdlOFNExtensionDifferent);
}

TEST_F(CommonDialogTest, FileMustExistWarnsAndAsksAgain) {
    touch("C:\\In\\real.hands");
    ScriptedResponder script(false);
    script.expectOpen("C:\\In\\missing.hands")
        .expectBox("Open", "C:\\In\\missing.hands\r\nFile not found.\r\nPlease verify the correct file name was given.",
                   vbOK)
        .expectOpen("C:\\In\\real.hands");
    CommonDialog dlg;
    dlg.Flags = cdlOFNFileMustExist;
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName, "C:\\In\\real.hands");
    // The second dialog starts with the refused name still filled in, so the user can correct it.
    EXPECT_EQ(script.dialogs()[1].fileName, "C:\\In\\missing.hands");
}

TEST_F(CommonDialogTest, FilterIndexFollowsTheChoice) {
    ScriptedResponder script(false);
    DialogAnswer a;
    a.path = "C:\\x.dlm";
    // The index counts from 1, so 3 is the last of the three pairs. The dialog writes the user's
    // choice back over the property.
    a.filterIndex = 3;
    script.expectDialog(DialogKind::Save, a);
    CommonDialog dlg;
    dlg.Filter = "Native|*.hands|PBN|*.pbn|DealMaster|*.dlm";
    dlg.ShowSave();
    EXPECT_EQ(dlg.FilterIndex, 3);
}

TEST_F(CommonDialogTest, ColourFontAndFolder) {
    ScriptedResponder script(false);
    DialogAnswer colour;
    colour.color = 0x0000C0;
    DialogAnswer font;
    font.fontName = "Arial";
    font.fontSize = 12;
    font.bold = true;
    // The answers must stand in the order of the calls below: colour, font, folder, and then a
    // Cancel for the second folder call.
    script.expectDialog(DialogKind::Color, colour).expectDialog(DialogKind::Font, font)
        .expectFolder("C:\\Users\\Public\\Documents\\Dozadi").expectCancel(DialogKind::Folder);
    CommonDialog dlg;
    dlg.Color = 0xFFFFFF;
    dlg.ShowColor();
    EXPECT_EQ(dlg.Color, 0x0000C0);
    dlg.ShowFont();
    EXPECT_EQ(dlg.FontName, "Arial");
    EXPECT_EQ(dlg.FontSize, 12);
    EXPECT_TRUE(dlg.FontBold);
    EXPECT_EQ(browseForFolder("Choose the data folder", "C:\\"), "C:\\Users\\Public\\Documents\\Dozadi");
    // A cancelled folder choice comes back as an empty text, not as an error.
    EXPECT_EQ(browseForFolder("Choose the data folder"), "");
    // Record 2 is the third dialog, the first folder choice, after colour and font.
    EXPECT_EQ(script.dialogs()[2].title, "Choose the data folder");
    EXPECT_EQ(script.dialogs()[2].initDir, "C:\\");
}

TEST_F(CommonDialogTest, PrinterDialogChoosesThePdfFileAndOrientation) {
    ScriptedResponder script(false);
    DialogAnswer a;
    a.path = "C:\\Print\\cards.pdf";
    a.orientation = cdlLandscape;
    a.copies = 2;
    script.expectDialog(DialogKind::Printer, a).expectCancel(DialogKind::Printer);
    CommonDialog dlg;
    dlg.CancelError = true;
    dlg.ShowPrinter();
    // The chosen path becomes the printer's device name, and the orientation is translated from
    // the dialog's constant to the printer's.
    EXPECT_EQ(Printer().DeviceName(), "C:\\Print\\cards.pdf");
    EXPECT_EQ(Printer().Orientation(), vbPRORLandscape);
    EXPECT_EQ(dlg.Copies, 2);
    EXPECT_THROW(dlg.ShowPrinter(), dz::com::Error);
    // The printer's settings are reached through Printer() and outlive this dialog, so the
    // orientation is put back for the tests that follow.
    Printer().setOrientation(vbPRORPortrait);
}

// Creates and destroys its own responder, so that both happen inside the statement that
// EXPECT_NONFATAL_FAILURE watches. CancelError is left unset, so the cancelled ShowOpen returns
// normally.
void unexpectedDialog() {
    ScriptedResponder script(false);
    CommonDialog dlg;
    dlg.ShowOpen();
}

TEST(CommonDialogScript, UnexpectedDialogFailsAndCancels) {
    // The macro demands exactly one non-fatal failure containing this text. "Open" is also the
    // title used when DialogTitle is empty.
    EXPECT_NONFATAL_FAILURE(unexpectedDialog(), "Unexpected Open dialog titled \"Open\"");
}

} // namespace

namespace {
TEST(CommonDialogHelp, ShowHelpIsRecordedWithItsPage) {
    ScriptedResponder script(false);
    CommonDialog dlg;
    // The page is derived from this path: "Tallyhall.hlp" becomes the folder "Tallyhall.help". A
    // context number then picks "topic_1200.html", while a key word becomes a lower-case anchor in
    // "keywords.html".
    dlg.HelpFile = "C:\\Program Files\\Dozadi\\Tallyhall.hlp";
    dlg.HelpCommand = cdlHelpContext;
    dlg.HelpContext = 1200;
    dlg.ShowHelp();
    dlg.HelpCommand = cdlHelpKey;
    dlg.HelpKey = "Awards";
    dlg.ShowHelp();
    ASSERT_EQ(script.helpRequests().size(), 2u);
    EXPECT_EQ(script.helpRequests()[0].page, "C:\\Program Files\\Dozadi\\Tallyhall.help\\topic_1200.html");
    EXPECT_EQ(script.helpRequests()[1].page, "C:\\Program Files\\Dozadi\\Tallyhall.help\\keywords.html#awards");
}
} // namespace

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "platform/forms/testing/AnswerOnShow.h"

#include <functional>

namespace {
// Answers the next file dialog from inside its own loop. A warning of the
// dialog itself (such as "File not found") would wait for a user forever:
// it fails the test and is closed.
class FileDialogAnswer : public dz::forms::testing::AnswerOnShow<QFileDialog> {
public:
    explicit FileDialogAnswer(std::function<void(QFileDialog*)> f)
        : AnswerOnShow(std::move(f), [](QObject* o) {
              if (auto* box = qobject_cast<QMessageBox*>(o)) {
                  ADD_FAILURE() << "The file dialog showed a box: " << box->text().toStdString();
                  // The queued call runs when the event loop next turns, not inside this callback,
                  // so the box is closed from its own loop.
                  QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
              }
          }) {}
};

// The real file dialog keeps its history in the user's Qt settings file;
// tests running side by side would all lock and write the same file, so
// each test keeps it in its own prefix while it runs.
class OwnQtSettings {
public:
    // Remembers whether the variable was set as well as its value, since qgetenv gives an empty
    // result both for an unset variable and for an empty one. Both members are filled before the
    // body changes the environment.
    explicit OwnQtSettings(const std::filesystem::path& folder)
        : had_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), before_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder / "qt-config").string()));
    }
    // Puts the environment back as it was, removing the variable if it was not set before.
    ~OwnQtSettings() {
        if (had_) qputenv("XDG_CONFIG_HOME", before_);
        else qunsetenv("XDG_CONFIG_HOME");
    }

private:
    bool had_;
    QByteArray before_;
};

// Types a name into the dialog's name box as the user would. (selectFile
// leaves the box alone once it has the focus, which depends on when the
// window manager activates the dialog.)
void typeName(QFileDialog* dlg, const QString& name) {
    // This is the object name Qt gives the name box inside its own file dialog, so the lookup
    // depends on that dialog being used and not a native one.
    auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
}

// The dialog as a window: the filter pairs become its name filters, it
// starts in the initial folder, and the path comes back in Windows form.
TEST_F(CommonDialogTest, RealOpenDialogGivesTheWindowsPath) {
    // This fixture has no SetUp that creates the application, so a test that opens a real window
    // does it itself.
    dz::forms::testing::ensureApplication();
    // Must stand before ShowOpen, so that the dialog works with the changed folder. As a local it
    // is destroyed before the fixture's prefix.
    OwnQtSettings settings(prefix.path());
    touch("C:\\Hands\\club.pbn");
    QStringList filters;
    QString startDir;
    FileDialogAnswer answer([&](QFileDialog* dlg) {
        filters = dlg->nameFilters();
        startDir = dlg->directory().absolutePath();
        // The second filter is picked so that FilterIndex has to change to 2. value() gives an
        // empty text if that filter is missing, where at() would be out of range.
        dlg->selectNameFilter(filters.value(1));
        typeName(dlg, "club.pbn");
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object. The direct connection runs it at once.
        QMetaObject::invokeMethod(dlg, "accept", Qt::DirectConnection);
    });
    CommonDialog dlg;
    dlg.InitDir = "C:\\Hands";
    dlg.Filter = "Native (*.hands)|*.hands|PBN files|*.pbn;*.PBN";
    dlg.Flags = cdlOFNFileMustExist;
    dlg.ShowOpen();
    EXPECT_TRUE(answer.answered());
    // The patterns are put after the description in brackets, separated by blanks. This happens
    // even if the description already shows them, hence the doubled "(*.hands)".
    EXPECT_EQ(filters, (QStringList{"Native (*.hands) (*.hands)", "PBN files (*.pbn *.PBN)"}));
    EXPECT_EQ(startDir.toStdString(), (prefix.driveC() / "Hands").string());
    EXPECT_EQ(dlg.FileName, "C:\\Hands\\club.pbn");
    EXPECT_EQ(dlg.FilterIndex, 2);
}

TEST_F(CommonDialogTest, RealDialogCancelRaisesTheCancelError) {
    dz::forms::testing::ensureApplication();
    OwnQtSettings settings(prefix.path());
    FileDialogAnswer answer([](QFileDialog* dlg) { dlg->reject(); });
    CommonDialog dlg;
    dlg.CancelError = true;
    try {
        dlg.ShowSave();
        FAIL();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), cdlCancel);
    }
    // Confirms that the error came from a dialog that was really shown and rejected.
    EXPECT_TRUE(answer.answered());
}
} // namespace
