/*
 * Tests the form that moves a user's data out of the program files folder. CheckCopy takes a path
 * by reference: when it returns true the path has been changed to the new folder, and when it
 * returns false the path is as it was. The user's choice is kept in the form, so later calls on
 * the same form do not ask again, while "don't ask me again" is stored outside it through
 * UserKnows. The tests build a small installation on disk, script the answers to the form and
 * message boxes beforehand, call CheckCopy and then compare files, counters and the number of
 * questions.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/forms/Controls.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/fs/Files.h"
#include "platform/runtime/Text.h"
#include "platform/testing/TempPrefix.h"
#include "shared/BridgeShares.h"
#include "shared/ShellInterfaces.h"
#include "shared/forms/frmProgramFilesWarning.h"

using namespace dz::forms;
using BridgeShares::FileExists;
using BridgeShares::FolderExists;
using ShellInterfaces::GetSpecialFolder;

namespace {

const char* kForm = "frmProgramFilesWarning";

// GoogleTest builds a new fixture object for each test, so every test starts with its own prefix
// and none sees files left by another.
class Relocation : public ::testing::Test {
protected:
    void SetUp() override {
        dz::forms::testing::ensureApplication();
        programFiles = GetSpecialFolder(ShellInterfaces::CSIDL_PROGRAM_FILES, true);
        documents = GetSpecialFolder(ShellInterfaces::CSIDL_PERSONAL, true);
        shared = GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, true);
        // GetSpecialFolder reports a folder it cannot provide as an empty text. The paths built
        // below would then begin with a bare backslash, so the test stops here instead.
        ASSERT_FALSE(programFiles.empty());
        ASSERT_FALSE(documents.empty());
        ASSERT_FALSE(shared.empty());
    }

    // A failed ASSERT leaves just this helper, not the test that called it. It also needs a void
    // function, which is why nothing is returned.
    void file(const std::string& path, const std::string& content = "data") {
        ASSERT_TRUE(dz::fs::makeFolders(BridgeShares::ParentFolder(path)));
        ASSERT_TRUE(dz::fs::writeFile(path, content));
    }

    std::string content(const std::string& path) { return dz::fs::readFile(path).value_or("<missing>"); }

    // An old installation: the club database with its recovery file, a
    // sub-folder and a hidden entry beside it.
    std::string oldInstallation() {
        const std::string folder = programFiles + "\\Dozadi Club";
        file(folder + "\\ClubMembers.mdb", "members");
        file(folder + "\\SaveClubMembers.mdb", "recovery");
        file(folder + "\\Backups\\ClubMembers.bak", "backup");
        file(folder + "\\.cache", "hidden");
        return folder;
    }

    static void press(Form& f, const char* button) { f.control<CommandButton>(button)->click(); }

    // Built before SetUp runs, so the folder lookups there already work inside the prefix.
    dz::testing::TempPrefix prefix;
    std::string programFiles, documents, shared;
};

} // namespace

TEST_F(Relocation, TheFormAsDesigned) {
    dz::forms::testing::ScriptedResponder script;
    frmProgramFilesWarning form;
    form.Load();
    EXPECT_EQ(form.Caption(), "Windows Vista Compatibility Warning.");
    EXPECT_EQ(form.control<Label>("Label1")->Caption(),
              "Some of your bridge data files results, movements etc.) are currently stored in an area on your "
              "disc normally reserved for application programs.");
    EXPECT_EQ(form.control<Label>("Label2")->Caption(),
              "Prior to Windows Vista, this did not cause any problems but, for security reasons, Windows Vista "
              "does not expect applications like Brannock to keep data in those folders normally  reserved for "
              "application programs themselves.  If and when you upgrade to Windows Vista you may experience "
              "problems unless you use a different folder.  For example, Brannock may \"crash\" when run under "
              "Windows Vista.");
    EXPECT_EQ(form.control<Label>("Label3")->Caption(),
              "To overcome this problem it is strongly recommended that you move all your Brannock data files into "
              "folders within My Documents or Shared Documents.  Brannock can do this for you now if you like.");
    EXPECT_EQ(form.control<Label>("Label4")->Caption(),
              "If you click on one of the \"Copy\" buttons below, Brannock will copy any existing data files "
              "currently stored in the programs area into folders within My Documents or Shared Documents as "
              "appropriate.  It will also reset your default data path so that future results etc. will be stored "
              "within documents folder.");
    EXPECT_EQ(form.control<Label>("Label5")->Caption(),
              "Results will be stored in Dozadi\\Results within the chosen documents folder, movements in "
              "Dozadi\\Movements and reports in Dozadi\\HTML.");
    EXPECT_EQ(form.control<Label>("Label6")->Caption(), "For more information, click the Help button");
    EXPECT_EQ(form.control<CommandButton>("Help")->Caption(), "Help");
    // a fixed border without minimise or maximise buttons
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.control<CommandButton>("CopyToShared")->Caption(), "Copy Brannock files to Shared Documents");
    EXPECT_EQ(form.control<CommandButton>("CopyToMy")->Caption(), "Copy Brannock files to My Documents");
    EXPECT_EQ(form.control<CommandButton>("DontCopy")->Caption(), "Do not copy any files");
    EXPECT_EQ(form.control<CommandButton>("DontAsk")->Caption(), "Don't copy and don't ask me again");
    // The trailing backslash matters for the prefix comparison: without it a neighbour such as
    // "Program Files Extra" would seem to lie inside.
    EXPECT_EQ(form.ProgramFiles, programFiles + "\\");
    EXPECT_EQ(form.TotalFilesCopied, 0);
    // Set after Load, so the Help button has to read the number when it is pressed and not when
    // the form is built.
    form.HelpContextID = 42;
    press(form, "Help");
    ASSERT_EQ(script.helpRequests().size(), 1u);
    EXPECT_EQ(script.helpRequests()[0].topic, 42);
}

TEST_F(Relocation, DatabaseFileAndItsFolderGoToMyDocuments) {
    dz::forms::testing::ScriptedResponder script;
    const std::string old = oldInstallation();
    // Lies outside the database folder, so the first copy must not bring it along; the second
    // CheckCopy call fetches it.
    file(programFiles + "\\Dozadi Hands\\board1.dlm", "deal");
    script.onShowModal(kForm, [](Form& f) { press(f, "CopyToMy"); });

    frmProgramFilesWarning form;
    form.Load();
    QWidget owner;
    std::string path = old + "\\ClubMembers.mdb";
    // Given a file, CheckCopy copies that file and then the rest of its folder, sub-folders
    // included.
    ASSERT_TRUE(form.CheckCopy(&owner, path, "Dozadi\\Database"));
    const std::string target = documents + "\\Dozadi\\Database";
    EXPECT_EQ(path, target);  // the new folder, not the new file
    EXPECT_EQ(form.FinalPath, target);
    EXPECT_EQ(form.Destination, documents);
    EXPECT_EQ(content(target + "\\ClubMembers.mdb"), "members");
    EXPECT_EQ(content(target + "\\SaveClubMembers.mdb"), "recovery");
    EXPECT_EQ(content(target + "\\Backups\\ClubMembers.bak"), "backup");
    // The hidden entry is neither copied nor counted.
    EXPECT_FALSE(dz::fs::exists(target + "\\.cache"));
    // The database, its recovery file and the backup in the sub-folder. The database is not
    // counted a second time when its folder is copied.
    EXPECT_EQ(form.TotalFilesCopied, 3);
    EXPECT_EQ(form.AlreadyExisted, 0);
    // No failure was counted, so the total above covers the whole visible content of the old
    // folder.
    EXPECT_EQ(form.CopyFailures, 0);
    EXPECT_TRUE(FileExists(old + "\\ClubMembers.mdb"));  // nothing is deleted from the old place
    EXPECT_NE(owner.cursor().shape(), Qt::WaitCursor);  // the normal pointer again

    // the answer holds for the rest of the run: no second question
    std::string hands = programFiles + "\\Dozadi Hands";
    ASSERT_TRUE(form.CheckCopy(&owner, hands, "Dozadi\\Hands"));
    EXPECT_EQ(hands, documents + "\\Dozadi\\Hands");
    EXPECT_EQ(content(hands + "\\board1.dlm"), "deal");
    // This folder does not exist. Since an answer was already given, the path follows the chosen
    // My Documents and not the Shared Documents used when nobody has been asked.
    std::string web = programFiles + "\\Dozadi Web";
    ASSERT_TRUE(form.CheckCopy(&owner, web, "Dozadi\\HTML"));
    EXPECT_EQ(web, documents + "\\Dozadi\\HTML");
    // The three database files plus board1.dlm; the missing web folder adds nothing.
    EXPECT_EQ(form.TotalFilesCopied, 4);
    EXPECT_EQ(script.modalForms().size(), 1u);
}

TEST_F(Relocation, ThreeFoldersOneQuestion) {
    dz::forms::testing::ScriptedResponder script;
    // Each file holds the name of its own folder, so a copy that landed in the wrong place would
    // be noticed.
    for (const char* name : {"Results", "Movements", "Reports"}) file(programFiles + "\\Brannock\\" + name + "\\a.txt", name);
    script.onShowModal(kForm, [](Form& f) { press(f, "CopyToShared"); });
    frmProgramFilesWarning form;
    form.Load();
    for (const char* name : {"Results", "Movements", "Reports"}) {
        // A fresh path for each round, because CheckCopy overwrites it; the form stays the same
        // and carries the answer along.
        std::string path = programFiles + "\\Brannock\\" + name;
        ASSERT_TRUE(form.CheckCopy(nullptr, path, std::string("Dozadi\\") + name));
        EXPECT_EQ(path, shared + "\\Dozadi\\" + name);
        EXPECT_EQ(content(path + "\\a.txt"), name);
    }
    EXPECT_EQ(script.modalForms().size(), 1u);
    EXPECT_EQ(form.TotalFilesCopied, 3);
}

// Each block stands for one run of the program: form and script are new, while the disk and the
// stored UserKnows setting carry over to the next block.
TEST_F(Relocation, OfferedDeclinedRepeatedAndRefused) {
    const std::string old = oldInstallation();
    {
        // offered and declined: nothing is copied, and the run is not asked again
        dz::forms::testing::ScriptedResponder script;
        script.onShowModal(kForm, [](Form& f) { press(f, "DontCopy"); });
        frmProgramFilesWarning form;
        form.Load();
        std::string path = old + "\\ClubMembers.mdb";
        EXPECT_FALSE(form.CheckCopy(nullptr, path, "Dozadi\\Database"));
        EXPECT_EQ(path, old + "\\ClubMembers.mdb");
        EXPECT_FALSE(dz::fs::exists(documents + "\\Dozadi"));
        EXPECT_FALSE(dz::fs::exists(shared + "\\Dozadi"));
        // The folder instead of the file: the earlier refusal covers any path within the program
        // files folder, not just the one asked about.
        std::string again = old;
        EXPECT_FALSE(form.CheckCopy(nullptr, again, "Dozadi\\Database"));
        std::string missing = programFiles + "\\Nowhere";
        // After a refusal even a missing folder keeps its old path, although without an answer it
        // would be redirected to Shared Documents.
        EXPECT_FALSE(form.CheckCopy(nullptr, missing, "Dozadi\\Web"));
        EXPECT_EQ(missing, programFiles + "\\Nowhere");
        EXPECT_EQ(script.modalForms().size(), 1u);
        // A plain refusal lasts as long as the form and is not stored, which is why the next block
        // is asked again.
        EXPECT_FALSE(BridgeShares::UserKnows(1));
    }
    {
        // the next run asks again; this time the user refuses for good
        dz::forms::testing::ScriptedResponder script;
        script.onShowModal(kForm, [](Form& f) { press(f, "DontAsk"); });
        frmProgramFilesWarning form;
        form.Load();
        std::string path = old + "\\ClubMembers.mdb";
        EXPECT_FALSE(form.CheckCopy(nullptr, path, "Dozadi\\Database"));
        EXPECT_EQ(script.modalForms().size(), 1u);
        // Stored outside the form, so the form in the next block finds it although it never saw
        // the button pressed.
        EXPECT_TRUE(BridgeShares::UserKnows(1));
    }
    {
        // every later run: False at once, nothing shown, nothing redirected
        dz::forms::testing::ScriptedResponder script;
        frmProgramFilesWarning form;
        form.Load();
        std::string path = old + "\\ClubMembers.mdb";
        EXPECT_FALSE(form.CheckCopy(nullptr, path, "Dozadi\\Database"));
        std::string missing = programFiles + "\\Nowhere";
        EXPECT_FALSE(form.CheckCopy(nullptr, missing, "Dozadi\\Web"));
        EXPECT_TRUE(script.modalForms().empty());
        EXPECT_FALSE(dz::fs::exists(documents + "\\Dozadi"));
    }
}

TEST_F(Relocation, ClosingTheWindowDeclines) {
    dz::forms::testing::ScriptedResponder script;
    const std::string old = oldInstallation();
    // No button is pressed, so the form must already count as declined when its window goes away.
    script.onShowModal(kForm, [](Form& f) { f.close(); });
    frmProgramFilesWarning form;
    form.Load();
    std::string path = old;
    EXPECT_FALSE(form.CheckCopy(nullptr, path, "Dozadi\\Database"));
    // Closing hides the form but keeps it loaded, and with it the answer that the second call
    // relies on.
    EXPECT_TRUE(form.isLoaded());
    EXPECT_FALSE(form.CheckCopy(nullptr, path, "Dozadi\\Database"));
    EXPECT_EQ(script.modalForms().size(), 1u);
}

TEST_F(Relocation, PathsOutsideTheProgramFilesFolder) {
    dz::forms::testing::ScriptedResponder script;
    // The file really exists, so the refusal below comes from its place on the disc and not from
    // its absence.
    file("C:\\Club\\ClubMembers.mdb");
    frmProgramFilesWarning form;
    form.Load();
    std::string path = "C:\\Club\\ClubMembers.mdb";
    EXPECT_FALSE(form.CheckCopy(nullptr, path, "Dozadi\\Database"));
    EXPECT_EQ(path, "C:\\Club\\ClubMembers.mdb");
    EXPECT_TRUE(script.modalForms().empty());

    // Lower case and forward slashes describe the same Windows folder, so the comparison has to
    // ignore both differences.
    std::string lower = dz::rt::LCase(programFiles);
    for (char& c : lower)
        if (c == '\\') c = '/';
    EXPECT_TRUE(form.PathIsWithinProgramFiles(lower + "/x/y.mdb"));
    EXPECT_TRUE(form.PathIsWithinProgramFiles(programFiles + "\\x"));
    // Begins with the same text but names a different folder beside the real one.
    EXPECT_FALSE(form.PathIsWithinProgramFiles(programFiles + " Extra\\x"));
    // The folder itself does not count as being within itself; something must follow the
    // separator.
    EXPECT_FALSE(form.PathIsWithinProgramFiles(programFiles));
    EXPECT_FALSE(form.PathIsWithinProgramFiles(""));
}

TEST_F(Relocation, MissingDataFolderIsRedirectedWithoutAQuestion) {
    dz::forms::testing::ScriptedResponder script;
    frmProgramFilesWarning form;
    form.Load();
    // Never created, so there is nothing to copy and no reason to ask. The path is simply pointed
    // at Shared Documents, the default while no answer has been given.
    std::string path = programFiles + "\\Brannock\\Hands";
    ASSERT_TRUE(form.CheckCopy(nullptr, path, "Dozadi\\Hands"));
    EXPECT_EQ(path, shared + "\\Dozadi\\Hands");
    EXPECT_EQ(form.Destination, shared);
    EXPECT_TRUE(script.modalForms().empty());
    EXPECT_EQ(form.TotalFilesCopied, 0);
}

TEST_F(Relocation, ExistingTargetFileIsOverwrittenOnlyWhenAllowed) {
    dz::forms::testing::ScriptedResponder script;
    const std::string old = oldInstallation();
    const std::string target = documents + "\\Dozadi\\Database";
    // Both files are in the way, but just the one named in the path leads to a question; its
    // neighbour is skipped without one.
    file(target + "\\ClubMembers.mdb", "older copy");
    file(target + "\\SaveClubMembers.mdb", "older recovery");
    // Would answer the form however often it appeared, so the count of one at the end shows that
    // the choice survived the first failed call.
    script.onEveryShowModal(kForm, [](Form& f) { press(f, "CopyToMy"); });
    const std::string question = "The file:\r\n" + target + "\\ClubMembers.mdb\r\nalready exists.  Do you want to overwrite it?";
    script.expectBox("Target file already exists", question, vbNo);

    frmProgramFilesWarning form;
    form.Load();
    QWidget owner;
    std::string path = old + "\\ClubMembers.mdb";
    // Answering No ends the call before the rest of the folder is reached, so one existing file is
    // counted here and not two.
    EXPECT_FALSE(form.CheckCopy(&owner, path, "Dozadi\\Database"));
    EXPECT_EQ(path, old + "\\ClubMembers.mdb");
    EXPECT_EQ(form.AlreadyExisted, 1);
    EXPECT_EQ(content(target + "\\ClubMembers.mdb"), "older copy");
    // The normal pointer has to come back on this early way out as well as after a successful
    // copy.
    EXPECT_NE(owner.cursor().shape(), Qt::WaitCursor);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].buttons, vbQuestion + vbYesNo);

    script.expectBox("Target file already exists", question, vbYes);
    // The same path can be passed again because the failed call left it unchanged.
    ASSERT_TRUE(form.CheckCopy(&owner, path, "Dozadi\\Database"));
    EXPECT_EQ(content(target + "\\ClubMembers.mdb"), "members");
    // inside the folder an existing file is left as it is and counted
    EXPECT_EQ(content(target + "\\SaveClubMembers.mdb"), "older recovery");
    // The counters run on over both calls: one from the No above, one for the recovery file
    // skipped now.
    EXPECT_EQ(form.AlreadyExisted, 2);
    // The overwritten database and the backup in the sub-folder.
    EXPECT_EQ(form.TotalFilesCopied, 2);
    EXPECT_EQ(script.modalForms().size(), 1u);
    script.verify();
}

TEST_F(Relocation, FailedCopyOffersRetry) {
    dz::forms::testing::ScriptedResponder script;
    const std::string old = oldInstallation();
    const std::string target = documents + "\\Dozadi\\Database";
    // a folder standing where the copy must go makes every attempt fail
    ASSERT_TRUE(dz::fs::makeFolders(target + "\\ClubMembers.mdb"));
    script.onShowModal(kForm, [](Form& f) { press(f, "CopyToMy"); });
    const std::string retry = "Failed to copy file:\r\n" + old + "\\ClubMembers.mdb\r\nTo: " + target +
                              "\r\n\r\nReason for error: ";
    // Two full rounds: allow the overwrite, see the copy fail, choose to retry, allow it again,
    // fail again and give up. The overwrite question returns because a retry starts again from the
    // check for an existing target. The expected box texts are pieces of the real ones, as the
    // reason between them depends on the system.
    script.expectTitle("Target file already exists", vbYes)
        .expectBox("Cannot copy file", retry, vbYes)
        .expectTitle("Target file already exists", vbYes)
        .expectBox("Cannot copy file", "Do you wish to retry?", vbNo);

    frmProgramFilesWarning form;
    form.Load();
    std::string path = old + "\\ClubMembers.mdb";
    EXPECT_FALSE(form.CheckCopy(nullptr, path, "Dozadi\\Database"));
    EXPECT_EQ(path, old + "\\ClubMembers.mdb");
    // Counted once, when the user gives up, although two attempts failed.
    EXPECT_EQ(form.CopyFailures, 1);
    EXPECT_EQ(form.TotalFilesCopied, 0);
    script.verify();
    ASSERT_EQ(script.boxes().size(), 4u);
    // Box 0 is the overwrite question, so box 1 is the first failure message.
    const std::string& text = script.boxes()[1].text;
    // Searching backwards from position 0 can match nowhere but at the start, so this tests that
    // the message begins with the expected text.
    EXPECT_EQ(text.rfind(retry, 0), 0u) << text;
    // Longer than the opening and the closing question together means that something stands
    // between them. The wording is left open.
    EXPECT_GT(text.size(), retry.size() + std::string("\r\n\r\nDo you wish to retry?").size()) << "a reason is given";
}

TEST_F(Relocation, TargetFolderThatCannotBeMade) {
    dz::forms::testing::ScriptedResponder script;
    const std::string old = oldInstallation();
    // A plain file with the name of the first folder needed. The message therefore names Dozadi
    // and not Dozadi\Database, the level below that is never reached.
    file(documents + "\\Dozadi", "a file in the way");
    script.onShowModal(kForm, [](Form& f) { press(f, "CopyToMy"); });
    script.expectBox("Failed to create folder", "Failed to create folder " + documents + "\\Dozadi", vbOK);
    frmProgramFilesWarning form;
    form.Load();
    std::string path = old + "\\ClubMembers.mdb";
    EXPECT_FALSE(form.CheckCopy(nullptr, path, "Dozadi\\Database"));
    EXPECT_EQ(path, old + "\\ClubMembers.mdb");
    script.verify();
    EXPECT_EQ(script.boxes()[0].buttons, vbExclamation);
}

TEST_F(Relocation, NoSharedDocumentsFolder) {
    dz::forms::testing::ScriptedResponder script;
    const std::string old = oldInstallation();
    // a file where the shared documents folder's parent should be: the folder
    // can neither be found nor made
    const std::string parent = BridgeShares::ParentFolder(shared);
    // SetUp already found the shared folder, so its whole parent must go before a file can take
    // that name. The prefix translates the Windows path into the real one for the standard
    // library.
    std::filesystem::remove_all(prefix.host(parent));
    file(parent, "in the way");
    // Makes sure the obstacle works; otherwise the test could pass or fail for some other reason.
    ASSERT_EQ(GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, true), "");

    const std::string question =
        "Unable to locate shared documents folder.  Would you like to copy your files into your My Documents folder?";
    // The answers are used in order: Cancel for the first press of the button, OK for the second.
    script.expectBox("Cannot locate folder", question, vbCancel).expectBox("Cannot locate folder", question, vbOK);
    script.onShowModal(kForm, [](Form& f) {
        press(f, "CopyToShared");
        EXPECT_TRUE(f.isVisible());  // Cancel leaves the form open
        // OK accepts My Documents in place of the shared folder, which ends the modal form.
        press(f, "CopyToShared");
    });
    frmProgramFilesWarning form;
    form.Load();
    std::string path = old + "\\ClubMembers.mdb";
    ASSERT_TRUE(form.CheckCopy(nullptr, path, "Dozadi\\Database"));
    EXPECT_EQ(path, documents + "\\Dozadi\\Database");
    EXPECT_EQ(form.Destination, documents);
    script.verify();
    // False normally selects Shared Documents, but with that folder unavailable the result falls
    // back to My Documents.
    EXPECT_EQ(form.GetBrannockDefaultDataDirectory(false), documents + "\\Dozadi");

    // a missing data path is then redirected to the personal documents
    frmProgramFilesWarning next;
    next.Load();
    std::string missing = programFiles + "\\Nowhere";
    // No handler is left for a second question, and none is needed: a missing folder is redirected
    // without asking.
    ASSERT_TRUE(next.CheckCopy(nullptr, missing, "Dozadi\\Web"));
    EXPECT_EQ(missing, documents + "\\Dozadi\\Web");
}

TEST_F(Relocation, DefaultDataDirectory) {
    dz::forms::testing::ScriptedResponder script;
    frmProgramFilesWarning form;
    // True selects My Documents and false Shared Documents. The form has not been loaded, so these
    // lookups must not depend on anything Load sets up.
    EXPECT_EQ(form.GetBrannockDefaultDataDirectory(true), documents + "\\Dozadi");
    EXPECT_EQ(form.GetBrannockDefaultDataDirectory(false), shared + "\\Dozadi");
}
