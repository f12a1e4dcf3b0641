// The manager's start-up through the program fixture: first and later
// starts, recovery from an upgrade's recovery file, the data folder inside
// the program files folder, and the real executable.
#include "Tallyhall/testing/ProgramFixture.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/members/MembersLogic.h"
#include "Tallyhall/members/frmChangeDatabase.h"
#include "Tallyhall/members/frmClubName.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "platform/process/Process.h"
#include "shared/Registry.h"

#include <chrono>
#include <thread>

namespace {

using namespace dz::forms;
using tallyhalltest::ProgramFixture;

std::string dbFolder(Registry::Hive hive) { return Registry::GetRegString(hive, kRosteryKey, "DB Folder", "<none>"); }

// Adds nothing to the program fixture but a name for the group. The answers to boxes and dialogs
// have to be scripted before start(), because the start-up shows them while start() is still
// running.
class StartUp : public ProgramFixture {};

// Follows a new user through the first start: the dialog's state before any input, the creation of
// the database, what was stored, and then a second start on the same data.
TEST_F(StartUp, FirstStartOffersOnlyTheDatabaseChoiceAndCreatesTheClub) {
    const std::string folder = defaultDataFolder();
    EXPECT_NE(folder.find("\\Dozadi\\Database"), std::string::npos);
    const std::string file = folder + "\\ClubMembers.mdb";
    script.onShowModal("frmChangeDatabase", [&](Form& f) {
        EXPECT_EQ(f.Caption(), "Select Database Location");
        EXPECT_EQ(f.control<TextBox>("DBFolder")->Text(), folder);
        EXPECT_EQ(f.control<Label>("ExistCaption")->Caption(), "No Membership Database detected in the above folder.");
        EXPECT_FALSE(f.control<CommandButton>("OK")->isEnabled());
        EXPECT_FALSE(f.control<CommandButton>("CreateDatabase")->isEnabled());
        dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmChangeDatabase");
        // The names carry characters that need care: an ampersand, a percent sign and, in the
        // number, an apostrophe, which would end an SQL string if it were put in as it stands.
        f.control<TextBox>("ClubName")->setText("Oak & Ash 50% Club");
        f.control<TextBox>("ClubNo")->setText("O'Neill");
        f.control<CommandButton>("CreateDatabase")->click();
    });
    script.expectBox("Club Membership Database",
                     "Successfuly created new (empty) club membership database in " + file, vbOK);
    frmMemberList& main = start();
    ASSERT_TRUE(running());
    EXPECT_EQ(script.modalForms(), std::vector<std::string>{"frmChangeDatabase"});
    EXPECT_EQ(main.Caption(), "Oak & Ash 50% Club Membership");
    EXPECT_EQ(main.memberList()->ListCount(), 0);
    // The folder is expected in both hives, for the current user and for the machine.
    EXPECT_EQ(dbFolder(Registry::HKEY_CURRENT_USER), folder);
    EXPECT_EQ(dbFolder(Registry::HKEY_LOCAL_MACHINE), folder);
    const auto host = prefix.host(file);
    EXPECT_EQ(tallyhalltest::sqlScalar(host, "Select count(*) from ClubNames"), "1");
    EXPECT_EQ(tallyhalltest::sqlScalar(host, "Select ClubEBUNumber from ClubNames"), "O'Neill");
    // The percent sign is stored as "%p", so the raw text differs from the name typed. The window
    // caption above shows the name with the escape undone.
    EXPECT_EQ(tallyhalltest::sqlScalar(host, "Select ClubName from ClubNames"), "Oak & Ash 50%p Club");
    dz::forms::testing::saveScreenshot(&main, "Tallyhall/frmMemberList");
    // Unloading the main window is what ends the program here.
    main.Unload();
    EXPECT_FALSE(running());

    // A second start opens the main window at once.
    tallyhalltest::resetGlobals();
    // The globals were reset as if a new process had begun, while the registry and the database
    // remain from the first start.
    frmMemberList& again = start();
    ASSERT_TRUE(running());
    // The list of modal forms still holds the one from the first start. A size of 1 therefore
    // means that the second start showed none.
    EXPECT_EQ(script.modalForms().size(), 1u);
    EXPECT_EQ(again.Caption(), "Oak & Ash 50% Club Membership");
}

// Takes away the registration of the membership server and expects one box and a clean end, with
// no form left loaded.
TEST_F(StartUp, WithoutTheMembershipServerTheProgramSaysSoAndEnds) {
    const auto library = tallyhalltest::buildDir() / "lib" / "QelMembership.so";
    const std::string program = dz::fs::windowsPath(tallyhalltest::buildDir() / "bin" / "regsvr32");
    // The switches are /u to unregister and /s to show no message. The test waits for the tool to
    // finish, since the start below depends on the registration being gone.
    auto p = dz::process::Process::start("\"" + program + "\" /s /u \"" + library.string() + "\"", "");
    ASSERT_TRUE(p && p->wait(60000));
    script.expectBox("Tallyhall", "Tallyhall cannot start: ", vbOK);
    start();
    EXPECT_FALSE(running());
    // The value equals vbCritical alone: the error icon with the plain OK button, which counts as
    // 0.
    EXPECT_EQ(script.boxes().at(0).buttons, vbCritical);
    EXPECT_TRUE(dz::forms::forms().empty());
}

TEST_F(StartUp, CancelInTheFirstDialogEndsTheProgram) {
    script.onShowModal("frmChangeDatabase", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    start();
    EXPECT_FALSE(running());
    // Leaving the dialog by Cancel writes no folder to the registry, so the next start is a first
    // start again.
    EXPECT_EQ(dbFolder(Registry::HKEY_CURRENT_USER), "<none>");
    EXPECT_TRUE(dz::forms::forms().empty()) << "no window stays loaded";
}

// Closing the window in place of pressing a button must end the start-up in the same way.
TEST_F(StartUp, TheCloseBoxOfTheFirstDialogIsCancel) {
    script.onShowModal("frmChangeDatabase", [](Form& f) { f.close(); });
    start();
    EXPECT_FALSE(running());
}

// The database exists but its club name is empty, so the program asks for the club details and not
// for a folder.
TEST_F(StartUp, AClubWithoutANameOpensTheClubDetailsAfterTheList) {
    useClub("");
    clubSql(defaultDataFolder(), "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                                 "Values (1, 'Ann', '', 'Smith', 1)");
    script.onShowModal("frmClubName", [&](Form& f) {
        // This runs while start() is still busy, so the main window is reached through the
        // fixture. The local named main is declared further down and does not hide the method
        // here.
        EXPECT_EQ(main().memberList()->ListCount(), 1) << "the list is filled first";
        EXPECT_TRUE(f.control<Label>("WhyNot")->isVisible());
        f.control<TextBox>("ClubName")->setText("Elm Club");
        f.control<CommandButton>("OK")->click();
    });
    frmMemberList& main = start();
    EXPECT_EQ(script.modalForms(), std::vector<std::string>{"frmClubName"});
    // The caption is taken from the name typed in the dialog, so the main window must be refreshed
    // after OK.
    EXPECT_EQ(main.Caption(), "Elm Club Membership");
}

// Lays down a data folder as an interrupted upgrade leaves it: a recovery file and no
// ClubMembers.mdb.
class Recovery : public ProgramFixture {
protected:
    // An old database whose one member survives the recovery.
    std::string laydownRecoveryFile(const std::string& content = "") {
        // Both branches start from a real club database. With no content the database itself,
        // holding one member, is renamed to the recovery file. Otherwise it is deleted and a file
        // with the given text takes its place.
        const std::string folder = defaultDataFolder();
        useClub("Birch Club");
        const std::string club = folder + "\\ClubMembers.mdb";
        const std::string save = folder + "\\" + kRecoveryFileName;
        if (content.empty()) {
            clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                            "Values (7, 'Ann', '', 'Smith', 1)");
            EXPECT_TRUE(dz::fs::moveFile(club, save));
        } else {
            EXPECT_TRUE(dz::fs::deleteFile(club));
            EXPECT_TRUE(dz::fs::writeFile(save, content));
        }
        return save;
    }
    // Builds the full text of the question. The file name is written out here, so a change of
    // kRecoveryFileName alone makes these tests fail.
    std::string question() const {
        return std::string("A database recovery file (SaveClubMembers.mdb) has been detected in ") +
               defaultDataFolder() + "\r\n\r\nDo you wish to attempt database upgrade recovery?";
    }
};

TEST_F(Recovery, YesRebuildsTheDatabaseAndShowsTheMembers) {
    const std::string save = laydownRecoveryFile();
    // The two boxes are scripted in the order they appear: the question, answered Yes, then the
    // report of success.
    script.expectBox("Database Recovery Option", question(), vbYes)
        .expectBox("Database Recovery Complete",
                   "Database recovery has been completed OK.  Please retain recovery file " + save +
                       " until you are satisfied that the recovered database is working correctly.",
                   vbOK);
    frmMemberList& main = start();
    ASSERT_TRUE(running());
    ASSERT_EQ(main.memberList()->ListCount(), 1);
    EXPECT_EQ(main.memberList()->ItemText(0), "Ann Smith");
    EXPECT_EQ(main.Caption(), "Birch Club Membership");
    EXPECT_TRUE(dz::fs::fileExists(save)) << "the recovery file is kept";
}

// Declining the recovery does not end the program by itself. It goes on to the database choice,
// and the Cancel there ends it.
TEST_F(Recovery, NoLeadsToTheDatabaseChoice) {
    laydownRecoveryFile();
    script.expectBox("Database Recovery Option", question(), vbNo);
    script.onShowModal("frmChangeDatabase", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    start();
    EXPECT_FALSE(running());
    EXPECT_EQ(script.modalForms(), std::vector<std::string>{"frmChangeDatabase"});
}

TEST_F(Recovery, ARecoveryFileThatIsNoDatabaseEndsTheProgramAndLeavesNoDatabase) {
    const std::string save = laydownRecoveryFile("this is not a database at all, just text\r\n");
    // For the error box only the title is checked, as expectTitle takes no text.
    script.expectBox("Database Recovery Option", question(), vbYes).expectTitle("Database Recovery Error", vbOK);
    start();
    EXPECT_FALSE(running());
    EXPECT_FALSE(dz::fs::exists(defaultDataFolder() + "\\ClubMembers.mdb"))
        << "a half-built database would be opened as the club's at the next start";
    // The recovery file must survive the failed attempt byte for byte, because it is what the next
    // start offers again.
    EXPECT_EQ(dz::fs::readFile(save).value_or(""), "this is not a database at all, just text\r\n");

    // The next start offers the recovery again.
    tallyhalltest::resetGlobals();
    script.expectBox("Database Recovery Option", question(), vbNo);
    script.onShowModal("frmChangeDatabase", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    start();
    EXPECT_FALSE(running());
}

// The registry names a folder under the program files that holds no database, so there is nothing
// to copy and the start-up just chooses the other folder.
TEST_F(StartUp, ADataFolderInTheProgramFilesFolderMovesToTheSharedDocumentsSilently) {
    const std::string programFiles = "C:\\Program Files\\Dozadi\\Database";
    std::filesystem::create_directories(prefix.host(programFiles));
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "DB Folder", programFiles);
    script.onShowModal("frmChangeDatabase", [&](Form& f) {
        EXPECT_EQ(f.control<TextBox>("DBFolder")->Text(), defaultDataFolder());
        EXPECT_TRUE(dz::fs::folderExists(defaultDataFolder()));
        f.control<CommandButton>("Cancel")->click();
    });
    start();
    // Both hives hold the new folder although the dialog was cancelled. The move is thus made
    // before the dialog, unlike the choice of a folder within it.
    EXPECT_EQ(dbFolder(Registry::HKEY_CURRENT_USER), defaultDataFolder());
    EXPECT_EQ(dbFolder(Registry::HKEY_LOCAL_MACHINE), defaultDataFolder());
}

// Declining the copy keeps the database in use where it is, and the start-up still completes.
TEST_F(StartUp, ADatabaseInTheProgramFilesFolderIsOfferedForCopying) {
    const std::string programFiles = "C:\\Program Files\\Dozadi\\Database";
    useClub("Ash Club", programFiles);
    script.onShowModal("frmProgramFilesWarning", [](Form& f) { f.control<CommandButton>("DontCopy")->click(); });
    frmMemberList& main = start();
    ASSERT_TRUE(running());
    EXPECT_EQ(main.Caption(), "Ash Club Membership");
    EXPECT_EQ(g_cDatabase->DatabaseFolder(), programFiles);
}

TEST_F(StartUp, ADatabaseCopiedOutOfTheProgramFilesFolderIsUsedFromItsNewPlace) {
    const std::string programFiles = "C:\\Program Files\\Dozadi\\Database";
    useClub("Ash Club", programFiles);
    script.onShowModal("frmProgramFilesWarning", [](Form& f) { f.control<CommandButton>("CopyToShared")->click(); });
    frmMemberList& main = start();
    ASSERT_TRUE(running());
    const std::string moved = defaultDataFolder();
    // The membership server and g_cDatabase each keep a folder of their own, so both must follow
    // the copy. If one stayed behind, the two would work on different files.
    EXPECT_EQ(g_Membership->DatabaseFolder(), moved);
    EXPECT_EQ(g_cDatabase->DatabaseFolder(), moved);
    EXPECT_EQ(dbFolder(Registry::HKEY_CURRENT_USER), moved);
    EXPECT_EQ(dbFolder(Registry::HKEY_LOCAL_MACHINE), moved);
    EXPECT_TRUE(dz::fs::fileExists(moved + "\\ClubMembers.mdb"));
    EXPECT_TRUE(dz::fs::fileExists(programFiles + "\\ClubMembers.mdb")) << "the original stays";
    EXPECT_EQ(main.Caption(), "Ash Club Membership");
}

// Checks the order of two steps: the recovery file is copied to the shared folder first, and the
// recovery question then names that folder.
TEST_F(StartUp, ARecoveryFileInTheProgramFilesFolderIsCopiedAndThenOffered) {
    const std::string programFiles = "C:\\Program Files\\Dozadi\\Database";
    useClub("Ash Club", programFiles);
    ASSERT_TRUE(dz::fs::moveFile(programFiles + "\\ClubMembers.mdb", programFiles + "\\SaveClubMembers.mdb"));
    script.onShowModal("frmProgramFilesWarning", [](Form& f) { f.control<CommandButton>("CopyToShared")->click(); });
    // Only a piece of the question is given. The line end after the folder pins where the name
    // stops, so a longer path would not match.
    script.expectBox("Database Recovery Option", "has been detected in " + defaultDataFolder() + "\r\n", vbNo);
    script.onShowModal("frmChangeDatabase", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    start();
    EXPECT_FALSE(running());
    EXPECT_TRUE(dz::fs::fileExists(defaultDataFolder() + "\\SaveClubMembers.mdb"));
    EXPECT_EQ(dbFolder(Registry::HKEY_CURRENT_USER), defaultDataFolder());
}

// Runs the built executable as a process of its own. The script cannot reach its dialogs, so the
// log file is the evidence of how far it came.
TEST_F(StartUp, TheRealProgramLogsItsStartAndWaitsInTheDatabaseChoice) {
    std::filesystem::create_directories(prefix.host("C:\\Diagnostics"));
    const std::string program = dz::fs::windowsPath(tallyhalltest::buildDir() / "bin" / "Tallyhall");
    auto p = dz::process::Process::start("\"" + program + "\"", "");
    ASSERT_TRUE(p);
    const auto log = prefix.host("C:\\Diagnostics\\Brannock.txt");
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls until the awaited line is logged, the program ends or a minute has passed. The wait of
    // 20 also paces the loop, so it does not spin on the file.
    while (text.find("database not found") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           !p->finished()) {
        p->wait(20);
        text = tallyhalltest::readHostFile(log);
    }
    EXPECT_FALSE(p->finished()) << "the program waits in the dialog";
    EXPECT_NE(text.find("============================\r\n"), std::string::npos);
    EXPECT_NE(text.find("Starting Tallyhall"), std::string::npos);
    EXPECT_NE(text.find("Object instantiated"), std::string::npos);
    EXPECT_NE(text.find("database not found"), std::string::npos) << text;
    // The main form's load must not be logged yet: the database choice comes before it and holds
    // the start-up until it is answered.
    EXPECT_EQ(text.find("Completed form load"), std::string::npos);
    // Nobody will answer the dialog, so the process has to be stopped here.
    EXPECT_TRUE(p->terminate());
}

} // namespace
