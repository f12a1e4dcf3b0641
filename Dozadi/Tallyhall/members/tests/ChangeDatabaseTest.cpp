// The choose-database dialog through its controls: what a folder holds,
// the club name check, the folder browser, creating a database and its
// failures, help.
#include "Tallyhall/members/frmChangeDatabase.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/members/MembersLogic.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/App.h"
#include "platform/forms/HostPath.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "platform/testing/DatabaseFiles.h"
#include "shared/Registry.h"

namespace {

using namespace dz::forms;

// Each test types into and clicks the controls of one choose-database dialog, then reads its
// labels and enabled states, the files on disk, the registry and the two globals g_Membership and
// g_cDatabase. Typing in DBFolder is enough to make the dialog look at the folder; CreateDatabase,
// OK and Cancel end in the Cancelled flag. Message boxes and the folder browser are answered by
// the script, so an answer must be queued before the click that raises its box. Paths are Windows
// paths inside the test's prefix, and prefix.host turns them into real ones.
class ChangeDatabase : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        createObjects();
        // Points the help at the pages in the build folder, so that the page named in a help
        // request can be mapped back with hostPathOf and looked up on disk.
        setAppHelpFile(dz::fs::windowsPath(tallyhalltest::buildDir() / "bin" / "Tallyhall.hlp"));
        dialog.Load();
        dialog.Initialise();
    }
    // Undoes the folder override that several tests set. Doing it here also covers a test that
    // stops early at a failed ASSERT, which would otherwise leave the next one without its
    // pro-forma file.
    void TearDown() override { setProgramFolderForTesting(""); }
    TextBox* folder() { return dialog.control<TextBox>("DBFolder"); }
    std::string caption() { return dialog.control<Label>("ExistCaption")->Caption(); }
    bool okEnabled() { return dialog.control<CommandButton>("OK")->isEnabled(); }
    bool createFrameEnabled() { return dialog.control<Frame>("CreateFrame")->isEnabled(); }
    // Asks for the label's own hidden flag. Visibility in Qt also depends on the parent being
    // shown, and these tests never show the dialog.
    bool nameRequiredShown() { return !dialog.control<Label>("NameRequired")->isHidden(); }

    frmChangeDatabase dialog;
};

// The three captions match three states of the dialog: a path that is not absolute disables both
// OK and the create frame, a folder without a database enables only the frame, and a folder with
// one enables only OK.
const char* kNotAbsolute =
    "Database folder must be an absolute full path commencing with drive letter colon backslash.";
const char* kNoDatabase = "No Membership Database detected in the above folder.";
const char* kDatabase = "Club Membership Database detected in the above folder.";

TEST_F(ChangeDatabase, FolderTextsSayWhatTheFolderHolds) {
    const std::string withDb = useClub("Oak %Club", "C:\\Clubs\\Oak");
    struct Case {
        std::string text;
        const char* caption;
        bool ok, frame;
    };
    // One dialog goes through all rows, so each row also checks that the state of the row before
    // is replaced. "C:x\y" has a drive and a colon but no separator after them and is refused,
    // while "C:/Clubs/Oak" passes with forward slashes. The row with the club must stay last,
    // because the checks after the loop read what it leaves in the dialog.
    const Case cases[] = {
        {"Clubs\\Oak", kNotAbsolute, false, false},     // relative
        {"C:", kNotAbsolute, false, false},             // a drive alone is too short
        {"", kNotAbsolute, false, false},
        {"C:x\\y", kNotAbsolute, false, false},
        {"\\\\server\\share", kNoDatabase, false, true}, // a network share counts as absolute
        {"C:\\Empty", kNoDatabase, false, true},
        {"C:/Clubs/Oak", kDatabase, true, false},
        {withDb, kDatabase, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        folder()->setText(c.text);
        EXPECT_EQ(caption(), c.caption);
        EXPECT_EQ(okEnabled(), c.ok);
        EXPECT_EQ(createFrameEnabled(), c.frame);
        // With the frame enabled the label depends on the club name, which CreateNeedsAClubName
        // covers; with it disabled the label must be hidden whatever the name.
        if (!c.frame) {
            EXPECT_FALSE(nameRequiredShown());
        }
    }
    // Both boxes were filled by looking at the last folder. The name comes back with its percent
    // sign as given, and the number is the one useClub put in the file.
    EXPECT_EQ(dialog.control<TextBox>("ClubName")->Text(), "Oak %Club");
    EXPECT_EQ(dialog.control<TextBox>("ClubNo")->Text(), "123");
}

TEST_F(ChangeDatabase, LookingAtADatabaseNeitherUpgradesNorChangesIt) {
    // A file of an old layout: its first open by the data layer would add
    // the missing columns.
    std::filesystem::create_directories(prefix.host("C:\\Old"));
    const auto host = prefix.host("C:\\Old\\ClubMembers.mdb");
    std::filesystem::copy_file(tallyhalltest::proformaPath(), host);
    // Removing the column makes the old layout, and the row gives the dialog a club to show.
    clubSql("C:\\Old", "Alter Table Members Drop Column bboname; "
                       "Insert Into ClubNames (ClubName, ClubEBUNumber) Values ('Old Club', '9')");
    // Taken after the statements above, so that the test's own changes are part of the picture and
    // a later difference can only come from the dialog.
    const std::string before = tallyhalltest::readHostFile(host);
    folder()->setText("C:\\Old");
    EXPECT_EQ(caption(), kDatabase);
    EXPECT_EQ(dialog.control<TextBox>("ClubName")->Text(), "Old Club");
    EXPECT_EQ(tallyhalltest::readHostFile(host), before);
    // Comparing the bytes of the main file would miss a change still sitting in a log beside it.
    // This query goes through SQLite, which reads such a log too, and counts the columns of that
    // name.
    EXPECT_EQ(tallyhalltest::sqlScalar(host, "Select count(*) from pragma_table_info('Members') where name = 'bboname'"),
              "0");
}

TEST_F(ChangeDatabase, AFileThatIsNoDatabaseShowsNoClubAndStaysUnchanged) {
    ASSERT_TRUE(dz::fs::makeFolders("C:\\Bad"));
    ASSERT_TRUE(dz::fs::writeFile("C:\\Bad\\ClubMembers.mdb", "not a database"));
    // Some text must stand in the box first; otherwise the empty name below would not show that
    // the dialog cleared it.
    dialog.control<TextBox>("ClubName")->setText("typed");
    folder()->setText("C:\\Bad");
    // The caption goes by the presence of ClubMembers.mdb and not by its contents, so plain text
    // under that name still counts as a database.
    EXPECT_EQ(caption(), kDatabase);
    EXPECT_EQ(dialog.control<TextBox>("ClubName")->Text(), "");
    EXPECT_EQ(dialog.control<TextBox>("ClubNo")->Text(), "");
    EXPECT_EQ(dz::fs::readFile("C:\\Bad\\ClubMembers.mdb").value_or(""), "not a database");
}

TEST_F(ChangeDatabase, CreateNeedsAClubName) {
    // A folder without a database comes first, because only that state enables the frame for
    // creating one.
    folder()->setText("C:\\New");
    auto* create = dialog.control<CommandButton>("CreateDatabase");
    dialog.control<TextBox>("ClubName")->setText("");
    EXPECT_FALSE(create->isEnabled());
    EXPECT_TRUE(nameRequiredShown());
    dialog.control<TextBox>("ClubName")->setText("A");
    EXPECT_TRUE(create->isEnabled());
    EXPECT_FALSE(nameRequiredShown());
    // Clearing the name a second time shows that the button follows every change in both
    // directions.
    dialog.control<TextBox>("ClubName")->setText("");
    EXPECT_FALSE(create->isEnabled());
}

TEST_F(ChangeDatabase, TheFolderBrowserStartsInTheDatabaseFolderAndItsCancelChangesNothing) {
    folder()->setText("C:\\Typed");
    script.expectCancel(DialogKind::Folder);
    dialog.control<CommandButton>("Browse")->click();
    EXPECT_EQ(folder()->Text(), "C:\\Typed");
    ASSERT_EQ(script.dialogs().size(), 1u);
    // The browser opens in the folder the program is using now, and not in C:\Typed, which is only
    // text in the dialog so far.
    EXPECT_EQ(script.dialogs()[0].initDir, g_Membership->DatabaseFolder());
    script.expectFolder("C:\\Chosen");
    dialog.control<CommandButton>("Browse")->click();
    EXPECT_EQ(folder()->Text(), "C:\\Chosen");
    // A chosen folder goes through the same check as a typed one, so the caption is already up to
    // date.
    EXPECT_EQ(caption(), kNoDatabase);
}

TEST_F(ChangeDatabase, CreatingMakesTheFolderTheDatabaseAndOneClubRow) {
    folder()->setText("C:\\Deep\\New\\Folder");
    dialog.control<TextBox>("ClubName")->setText("  Rowan Club  ");
    script.expectBox("Club Membership Database",
                     "Successfuly created new (empty) club membership database in C:\\Deep\\New\\Folder\\ClubMembers.mdb",
                     vbOK);
    dialog.control<CommandButton>("CreateDatabase")->click();
    EXPECT_FALSE(dialog.Cancelled);
    const auto host = prefix.host("C:\\Deep\\New\\Folder\\ClubMembers.mdb");
    // One string checks both facts: the count shows that there is a single row, and the name has
    // lost the blanks typed around it.
    EXPECT_EQ(tallyhalltest::sqlScalar(host, "Select count(*) || ':' || ClubName from ClubNames"), "1:Rowan Club");
    // The folder is stored for the user and for the machine, and both must hold the new one.
    for (auto hive : {Registry::HKEY_CURRENT_USER, Registry::HKEY_LOCAL_MACHINE})
        EXPECT_EQ(Registry::GetRegString(hive, kRosteryKey, "DB Folder", ""), "C:\\Deep\\New\\Folder");
    EXPECT_TRUE(g_Membership->DatabaseExists());
    // No connection may stay open after the work, whether it succeeded or, as in the next test,
    // failed.
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(ChangeDatabase, AMissingProFormaIsReportedAndTheDataErrorBoxOffersHelp) {
    setProgramFolderForTesting("C:\\NoProgram");
    folder()->setText("C:\\New");
    dialog.control<TextBox>("ClubName")->setText("Rowan");
    // The boxes are expected in this order: the missing file, the data error answered with Help,
    // and the data error once more answered with OK. Pressing Help therefore does not end the
    // error box.
    script.expectBox("Cannot generate empty database",
                     "Cannot find database pro-forma file: C:\\NoProgram\\EmptyMembershipDatabase.mdb", vbOK)
        .expectBox("Error initialising club information.",
                   "One possible reason for database access problems is that you may have an old version of the "
                   "Microsoft Data Access Components (MDAC).  Click the Help button for further details.",
                   msgBoxHelpPressed)
        .expectTitle("Error initialising club information.", vbOK);
    dialog.control<CommandButton>("CreateDatabase")->click();
    EXPECT_TRUE(dialog.Cancelled);
    // Index 1 is the data error as first shown, the one whose Help button was pressed.
    const auto& box = script.boxes().at(1);
    EXPECT_EQ(box.helpContext, 100);
    EXPECT_EQ(box.buttons, vbExclamation + vbMsgBoxHelpButton);
    ASSERT_EQ(script.helpRequests().size(), 1u);
    EXPECT_EQ(script.helpRequests()[0].topic, 100);
    EXPECT_TRUE(std::filesystem::exists(dz::forms::hostPathOf(script.helpRequests()[0].page)))
        << script.helpRequests()[0].page;
    EXPECT_EQ(g_cDatabase->openCount(), 0);
    EXPECT_EQ(folder()->Text(), "C:\\New") << "the dialog keeps the user's entries";
}

TEST_F(ChangeDatabase, AFailedCreateThenCancelLeavesTheProgramOnItsDatabase) {
    const std::string before = useClub("Oak Club", "C:\\Oak");
    UseDatabaseFolder(before);
    // SetUp initialised the dialog before the program moved to Oak Club, so it has to start again
    // from the new folder.
    dialog.Initialise();
    setProgramFolderForTesting("C:\\NoProgram");
    folder()->setText("C:\\New");
    dialog.control<TextBox>("ClubName")->setText("Rowan");
    script.expectTitle("Cannot generate empty database", vbOK).expectTitle("Error initialising club information.", vbOK);
    dialog.control<CommandButton>("CreateDatabase")->click();
    dialog.control<CommandButton>("Cancel")->click();
    EXPECT_TRUE(dialog.Cancelled);
    // The failed creation was aimed at C:\New. Both the server and the data layer must be back on
    // the old folder, and reading the club's name below shows that it can be opened too.
    EXPECT_EQ(g_cDatabase->DatabaseFolder(), before);
    EXPECT_EQ(g_Membership->DatabaseFolder(), before);
    EXPECT_EQ(g_cDatabase->LatestClubName(), "Oak Club") << "the data layer still reaches the club's database";
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(ChangeDatabase, BothFailuresToGenerateTheDatabaseWarn) {
    setProgramFolderForTesting("C:\\NoProgram");
    script.expectTitle("Cannot generate empty database", vbOK);
    EXPECT_FALSE(PrimeDatabaseToEmpty("C:\\New\\ClubMembers.mdb"));
    // With the pro-forma file found again, the second call gets as far as the copy and fails
    // there, because the target folder does not exist.
    setProgramFolderForTesting("");
    script.expectTitle("Failed to generate empty database.", vbOK);
    EXPECT_FALSE(PrimeDatabaseToEmpty("C:\\No such folder\\ClubMembers.mdb"));
    ASSERT_EQ(script.boxes().size(), 2u);
    for (const auto& box : script.boxes()) EXPECT_EQ(box.buttons, vbExclamation) << box.title;
}

TEST_F(ChangeDatabase, AnEmptyDatabaseMadeWhereAKilledProgramLeftItsLogHoldsNothingOfIt) {
    // A program killed after its commits leaves them in the log beside the
    // file; the next open would play them into whatever file has that name.
    useClub("Oak Club", "C:\\Clubs\\Oak");
    const std::filesystem::path file = prefix.host("C:\\Clubs\\Oak\\ClubMembers.mdb");
    // The writer has to be a process of its own: a connection closed in the normal way would move
    // the log into the file and delete it.
    ASSERT_EQ(dz::testing::runSqlitePeer("die-after-committing", file), 0);
    // Without a log left behind the rest would pass and prove nothing.
    ASSERT_TRUE(std::filesystem::exists(file.string() + "-wal"));

    EXPECT_TRUE(PrimeDatabaseToEmpty("C:\\Clubs\\Oak\\ClubMembers.mdb"));

    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", file), 0);
    EXPECT_EQ(dz::testing::runSqlitePeerCountingRows(file, "ClubNames", 0), 0) << "the old club came back";
    EXPECT_EQ(dz::testing::runSqlitePeerCountingRows(file, "CommittedBeforeCrash", 0), 2) << "the killed program's table";
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(ChangeDatabase, AFolderThatCannotBeMadeIsReported) {
    folder()->setText("Q:\\No drive");
    dialog.control<TextBox>("ClubName")->setText("Rowan");
    // No box about the pro-forma file is expected: the folder is made first, and its failure ends
    // the creation.
    script.expectTitle("Failed to create folder for database.", vbOK);
    dialog.control<CommandButton>("CreateDatabase")->click();
    EXPECT_TRUE(dialog.Cancelled);
}

TEST_F(ChangeDatabase, HelpOpensTopicTwentyAndCancelKeepsTheOldFolder) {
    dialog.control<CommandButton>("Help")->click();
    ASSERT_EQ(script.helpRequests().size(), 1u);
    EXPECT_EQ(script.helpRequests()[0].command, cdlHelpContext);
    EXPECT_EQ(script.helpRequests()[0].topic, 20);
    EXPECT_TRUE(std::filesystem::exists(dz::forms::hostPathOf(script.helpRequests()[0].page)));
    // Read before anything is typed. A folder in the text box means nothing to the program until
    // OK is clicked.
    const std::string before = g_Membership->DatabaseFolder();
    folder()->setText("C:\\Elsewhere");
    dialog.control<CommandButton>("Cancel")->click();
    EXPECT_TRUE(dialog.Cancelled);
    EXPECT_EQ(g_Membership->DatabaseFolder(), before);
}

TEST_F(ChangeDatabase, OkUsesTheFolderForServerAndDataLayerAndStoresItTwice) {
    const std::string other = useClub("Yew Club", "C:\\Yew");
    folder()->setText(other);
    dialog.control<CommandButton>("OK")->click();
    EXPECT_FALSE(dialog.Cancelled);
    // The server and the data layer each keep a folder of their own, so both have to be asked.
    EXPECT_EQ(g_Membership->DatabaseFolder(), other);
    EXPECT_EQ(g_cDatabase->DatabaseFolder(), other);
    EXPECT_EQ(Registry::GetRegString(Registry::HKEY_LOCAL_MACHINE, kRosteryKey, "DB Folder", ""), other);
}

} // namespace
