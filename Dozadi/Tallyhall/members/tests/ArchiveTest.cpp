// Archive, restore and synchronise on real club files: the file dialogs'
// defaults, the refusals, copies taken while the file is held open, restores
// of files that are no club database, and the merge under each option.
#include "Tallyhall/members/ArchiveLogic.h"
#include "Tallyhall/members/frmSynchOptions.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "Tallyhall/testing/TallyhallTesting.h"

#include "platform/ado/Ado.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Controls.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/fs/Files.h"
#include "platform/fs/Network.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "platform/testing/DatabaseFiles.h"
#include "shared/Registry.h"

#include <fstream>
#include <functional>
#include <map>

namespace {

using namespace dz::forms;
using tallyhalltest::sqlScalar;

// Starts each test with a club of three active members, numbered 1 to 3 in the order they are
// added, and two active pairs, 1-2 "Duo" and 2-3. The expected strings in the tests rest on these
// numbers.
class Archive : public tallyhalltest::ClubFixture {
protected:
    void SetUp() override {
        LastFolder = folder;
        addMember("Ann", "Smith", ", email", ", 'ann@example.org'");
        addMember("Bob", "Jones");
        addMember("Cy", "Young");
        sql("Insert into Partnerships (LowerPlayer, HigherPlayer, Handicap, KnownAs, Active) Values (1, 2, 50, 'Duo', 1)");
        sql("Insert into Partnerships (LowerPlayer, HigherPlayer, Handicap, Active) Values (2, 3, 50, 1)");
    }
    // Runs a statement on another database file.
    void fileSql(const std::string& winPath, const std::string& statement) {
        // The connection lasts only for this call, so it is not held while a test copies, restores
        // or digests the file.
        dz::ado::Connection conn;
        conn.Open("Data Source=" + winPath);
        conn.Execute(statement);
    }
    std::string fileScalar(const std::string& winPath, const std::string& query) {
        return sqlScalar(prefix.host(winPath), query);
    }
    // Gives number:active for each member, such as "1:1,2:0" for member 1 active and member 2
    // retired. Active <> 0 turns whatever non-zero value is stored into 1, and the inner query
    // fixes the order of the list. With no file given, the club itself is read.
    std::string members(const std::string& file = "") {
        const std::string q = "Select group_concat(MembershipNumber || ':' || (Active <> 0)) from "
                              "(Select * from Members Order By MembershipNumber)";
        return file.empty() ? scalar(q) : fileScalar(file, q);
    }
    // Gives the pairs in the same style, "1-2:1,2-3:1" after SetUp. Order By 1, 2 sorts on the
    // table's first two columns.
    std::string pairs() {
        return scalar("Select group_concat(LowerPlayer || '-' || HigherPlayer || ':' || (Active <> 0)) from "
                      "(Select * from Partnerships Order By 1, 2)");
    }
    // SetUp does not make this folder, so a test that writes the archive calls makeFolders first.
    const std::string archive = "C:\\Backups\\club.bak";
};

TEST_F(Archive, TheDialogsOfferTheLastArchiveOrTheDatabasesNameWithBak) {
    // Before any archive has been recorded, the club file's own path is offered with the extension
    // .bak.
    EXPECT_EQ(DefaultArchivePath(), "C:\\Club\\ClubMembers.bak");
    // The extension picks the filter: .bak gives 1, .mdb in either case gives 2, and anything else
    // gives 3 when opening. When archiving, Copy.txt gets filter 1 and .bak instead.
    struct Case {
        const char* path;
        bool forArchive;
        const char* dir;
        const char* name;
        int index;
        const char* ext;
    } cases[] = {
        {"C:\\Club\\ClubMembers.bak", false, "C:\\Club", "ClubMembers.bak", 1, ".bak"},
        {"C:\\Old\\Copy.MDB", false, "C:\\Old", "Copy.MDB", 2, ".mdb"},
        {"C:\\Old\\Copy.txt", false, "C:\\Old", "Copy.txt", 3, ".mdb"},
        {"C:\\Old\\Copy.txt", true, "C:\\Old", "Copy.txt", 1, ".bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ArchiveDialogSetup s = ArchiveDialogFor(c.path, c.forArchive);
        EXPECT_EQ(s.initDir, c.dir);
        EXPECT_EQ(s.fileName, c.name);
        EXPECT_EQ(s.filterIndex, c.index);
        EXPECT_EQ(s.defaultExt, c.ext);
    }
    // Once a last archive is stored, it takes the place of the name derived from the database.
    StoreLastArchive("D:\\x\\mine.mdb");
    EXPECT_EQ(DefaultArchivePath(), "D:\\x\\mine.mdb");
    // The comparison ignores case and the direction of slashes, but the extension still counts.
    EXPECT_TRUE(IsTheDatabaseItself("c:/club/CLUBMEMBERS.mdb"));
    EXPECT_FALSE(IsTheDatabaseItself("C:\\Club\\ClubMembers.bak"));
}

TEST_F(Archive, ArchivingAsksBeforeOverwritingAndRefusesTheDatabaseItself) {
    dz::fs::makeFolders("C:\\Backups");
    // The answers are queued before the call that raises the boxes. The check of pending() at the
    // end shows that each expected box did appear.
    script.expectBox("Database Archived", "Database successfully archived to " + archive, vbOK);
    EXPECT_TRUE(ArchiveDatabase(archive));
    EXPECT_EQ(members(archive), "1:1,2:1,3:1");
    EXPECT_EQ(Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Last Archive", ""), archive);

    // A fourth member makes the club differ from the old archive, so the row list tells whether
    // the file was overwritten.
    addMember("Dee", "Brown");
    script.expectBox("Overwrite file?", "Archive file " + archive + " already exists.  Do you want to overwrite it?",
                     vbNo);
    // Answering No returns false and leaves the three-member archive in place.
    EXPECT_FALSE(ArchiveDatabase(archive));
    EXPECT_EQ(members(archive), "1:1,2:1,3:1");
    script.expectBox("Overwrite file?", "already exists", vbYes);
    script.expectBox("Database Archived", archive, vbOK);
    EXPECT_TRUE(ArchiveDatabase(archive));
    EXPECT_EQ(members(archive), "1:1,2:1,3:1,4:1");

    script.expectBox("Illegal Archive Destination", "You cannot archive the database onto itself.", vbOK);
    // The path differs from the club's only in case and slashes, so it must still be recognised as
    // the same file.
    EXPECT_FALSE(ArchiveDatabase("c:/club/clubmembers.MDB"));
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Archive, AnArchiveTakenWhileTheFileIsHeldOpenHasEveryRow) {
    dz::fs::makeFolders("C:\\Backups");
    // Held open by another connection (the membership server's) with its
    // latest rows not yet checkpointed into the file.
    dz::ado::Connection server;
    server.Open("Data Source=" + folder + "\\ClubMembers.mdb");
    // Numbers start at 10 to keep clear of members 1 to 3 from SetUp.
    for (int n = 10; n < 40; ++n)
        server.Execute("Insert into Members (MembershipNumber, FirstName, LastName) Values (" + std::to_string(n) +
                       ", 'F', 'L')");
    DatabaseLevel level(*g_cDatabase);
    script.expectBox("Database Archived", archive, vbOK);
    EXPECT_TRUE(ArchiveDatabase(archive));
    // The three members from SetUp and the thirty numbered 10 to 39 make 33. A copy of the main
    // file alone could lack those still in the write-ahead log.
    EXPECT_EQ(fileScalar(archive, "Select count(*) from Members"), "33");
}

TEST_F(Archive, RestoreRefusesWhatIsNoClubDatabaseAndReplacesTheFileOtherwise) {
    dz::fs::makeFolders("C:\\Backups");
    dz::ado::copyDatabase(folder + "\\ClubMembers.mdb", archive);
    // Member 3 and the club name now differ between the archive and the club, so a restore can be
    // told from a refusal.
    fileSql(archive, "Delete from Members Where MembershipNumber = 3");
    fileSql(archive, "Insert into ClubNames (ClubName) Values ('Archive Club')");
    // The club file's bytes are kept, because a refusal must leave the file itself untouched and
    // not just its rows.
    const std::string before = tallyhalltest::readHostFile(clubHost());

    { std::ofstream(prefix.host("C:\\Backups\\letter.bak")) << "Dear secretary, this is no database."; }
    // This file is a sound database that only lacks the Members table, while letter.bak is no
    // database at all. Both must get the same message.
    dz::ado::copyDatabase(archive, "C:\\Backups\\nomembers.bak");
    fileSql("C:\\Backups\\nomembers.bak", "Drop Table Members");
    for (const char* bad : {"C:\\Backups\\letter.bak", "C:\\Backups\\nomembers.bak"}) {
        script.expectBox("Database Recovery Failed",
                         std::string(bad) + " is not a club membership database.\r\n\r\nThe database has not been changed.",
                         vbOK);
        EXPECT_FALSE(RestoreDatabase(bad));
        EXPECT_EQ(tallyhalltest::readHostFile(clubHost()), before);
    }
    script.expectBox("Illegal Archive Selected", "You cannot recover the database using itself.", vbOK);
    EXPECT_FALSE(RestoreDatabase(folder + "/ClubMembers.MDB"));

    g_cDatabase->OpenDB(); // a level held elsewhere in the program
    EXPECT_TRUE(RestoreDatabase(archive));
    // The restore closes levels it did not open itself, so the one taken above is gone as well.
    EXPECT_EQ(g_cDatabase->openCount(), 0);
    EXPECT_EQ(members(), "1:1,2:1");
    EXPECT_EQ(g_cDatabase->LatestClubName(), "Archive Club");
    g_cDatabase->CloseDB(true);
    // Closing fully must leave no write-ahead log beside the restored file.
    EXPECT_FALSE(std::filesystem::exists(clubHost().string() + "-wal"));
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Archive, ARestoreOverAJournalACrashedWriterLeftGivesTheArchivesRows) {
    // A program killed while it wrote the club file leaves the old pages in a
    // hot journal; played into the restored file at the next open, they would
    // bring the old club back over the archive's rows.
    dz::fs::makeFolders("C:\\Backups");
    dz::ado::copyDatabase(folder + "\\ClubMembers.mdb", archive);
    // The archive holds members 1 and 2 only, so member 3 in the result would mean the old club
    // had come back.
    fileSql(archive, "Delete from Members Where MembershipNumber = 3");
    // The local pass must come first, because the network setting made in the second pass is not
    // switched back inside the loop.
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network folder: rollback journal" : "local folder: WAL");
        if (network) dz::fs::treatAsNetworkFolderForTesting(prefix.host(folder));
        // After the first pass the club already equals the archive. The extra member makes it
        // differ again, so the second restore has something to replace.
        addMember("Extra", "Row");
        // The peer has to leave a journal behind. The assertions end the test if it does not,
        // since the restore would then prove nothing.
        ASSERT_EQ(dz::testing::runSqlitePeer("crash-writing", clubHost()), 0);
        ASSERT_TRUE(std::filesystem::exists(clubHost().string() + "-journal"));

        EXPECT_TRUE(RestoreDatabase(archive));

        EXPECT_EQ(members(), "1:1,2:1");
        // The table from the interrupted write must not turn up in the restored club.
        EXPECT_EQ(sqlScalar(clubHost(), "Select count(*) from sqlite_master Where name = 'CrashedWrite'"), "0");
        EXPECT_EQ(g_cDatabase->openCount(), 0);
        // A journal still lying there could be played into the restored file at the next open.
        EXPECT_FALSE(std::filesystem::exists(clubHost().string() + "-journal"));
        EXPECT_EQ(dz::testing::runSqlitePeer("integrity", clubHost()), 0);
    }
    EXPECT_EQ(script.pending(), 0u);
}

namespace {

// Every file of a folder with a digest of its bytes.
std::map<std::string, std::size_t> filesIn(const std::filesystem::path& folder) {
    // The map is keyed and sorted by file name, so comparing two of them finds added, missing and
    // changed files. The hash values are compared only within one run, so they need not be stable
    // beyond it.
    std::map<std::string, std::size_t> files;
    for (const auto& f : std::filesystem::directory_iterator(folder))
        files[f.path().filename().string()] = std::hash<std::string>{}(tallyhalltest::readHostFile(f.path()));
    return files;
}

} // namespace

TEST_F(Archive, ARestoreFromAnArchiveWithAJournalLeftBesideItGivesItsCommittedRowsAndLeavesItAsItWas) {
    // A program killed while it wrote the archive left a journal beside it:
    // a hot rollback journal (the archive's old pages; its write, never
    // committed, must not come across) or a write-ahead log holding a
    // commit the file itself lacks (which must).
    struct Case {
        // Each case names what the peer does, the side file it leaves, the table it was writing,
        // and how many tables of that name the restored club should hold: 0 for the uncommitted
        // write, 1 for the committed one.
        const char* peer;
        const char* side;
        const char* writersTable;
        const char* tablesOfThatName;
    } cases[] = {
        {"crash-writing", "-journal", "CrashedWrite", "0"},
        {"die-after-committing", "-wal", "CommittedBeforeCrash", "1"},
    };
    dz::fs::makeFolders("C:\\Backups");
    const std::filesystem::path host = prefix.host(archive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peer);
        // Removes the archive and its side files from the previous pass; an old journal or log
        // beside a fresh copy could be taken for its own.
        for (const char* side : {"", "-journal", "-wal", "-shm"})
            std::filesystem::remove(host.string() + side);
        dz::ado::copyDatabase(folder + "\\ClubMembers.mdb", archive);
        fileSql(archive, "Delete from Members Where MembershipNumber = 3");
        ASSERT_EQ(dz::testing::runSqlitePeer(c.peer, host), 0);
        ASSERT_TRUE(std::filesystem::exists(host.string() + c.side));
        // Taken after the peer has died and before the restore, so it records the journal or log
        // as well as the archive.
        const auto before = filesIn(host.parent_path());
        // The club now has a member that the archive lacks, so an unchanged club cannot pass for a
        // restored one.
        addMember("Extra", "Row");

        EXPECT_TRUE(RestoreDatabase(archive));

        EXPECT_EQ(members(), "1:1,2:1");
        // The expected count is compared as text, since scalar gives the value as a string.
        EXPECT_EQ(scalar("Select count(*) from sqlite_master Where name = '" + std::string(c.writersTable) + "'"),
                  c.tablesOfThatName);
        EXPECT_EQ(g_cDatabase->openCount(), 0);
        // The whole folder is compared, so a journal that was played in and deleted, or a new file
        // left beside the archive, fails here too.
        EXPECT_EQ(filesIn(host.parent_path()), before) << "the archive and its journal are as they were";
        EXPECT_EQ(dz::testing::runSqlitePeer("integrity", clubHost()), 0);
    }
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Archive, ARestoreFromAFileThatCannotBeSettledSaysWhyAndKeepsTheClub) {
    dz::fs::makeFolders("C:\\Backups");
    const std::string letter = "C:\\Backups\\letter.bak";
    { std::ofstream(prefix.host(letter)) << "Dear secretary, this is no database."; }
    { std::ofstream(prefix.host(letter + "-journal")) << "Nor is this a journal."; }
    const std::string before = tallyhalltest::readHostFile(clubHost());
    // With a journal beside it, the same kind of text file is refused with the database's own
    // reason, not with the "not a club membership database" message.
    script.expectBox("Database Recovery Failed",
                     "Unrecognized database format '" + letter + "'.\r\n\r\nThe database has not been changed.", vbOK);
    EXPECT_FALSE(RestoreDatabase(letter));
    EXPECT_EQ(tallyhalltest::readHostFile(clubHost()), before);
    // The false journal must also survive, as a refused restore may not tidy up beside the user's
    // file.
    EXPECT_EQ(tallyhalltest::readHostFile(prefix.host(letter + "-journal")), "Nor is this a journal.");
    EXPECT_EQ(script.pending(), 0u);
}

// Current: Ann (1, retired here), Bob (2), Cy (3); pairs 1-2 "Duo" and 2-3.
// Archive: Ann active with a new address, Bob retired, Cy missing, Dee (4)
// new; pair 1-2 with no name and handicap 60, pair 1-4 new.
class Synchronise : public Archive {
protected:
    void SetUp() override {
        // The base club must exist before it is copied. The copy is then changed to make the
        // archive, and the club itself is changed only afterwards.
        Archive::SetUp();
        dz::fs::makeFolders("C:\\Backups");
        dz::ado::copyDatabase(folder + "\\ClubMembers.mdb", archive);
        // The address contains a percent sign, which must reach the club unchanged when details
        // are updated.
        fileSql(archive, "Update Members Set email = 'new%pmail', FirstName = 'Anne' Where MembershipNumber = 1");
        fileSql(archive, "Update Members Set Active = 0 Where MembershipNumber = 2");
        fileSql(archive, "Delete from Members Where MembershipNumber = 3");
        fileSql(archive, "Insert into Members (MembershipNumber, FirstName, LastName, Active, email) "
                         "Values (4, 'Dee', 'Brown', 1, 'dee@example.org')");
        fileSql(archive, "Update Partnerships Set KnownAs = Null, Handicap = 60 Where LowerPlayer = 1");
        fileSql(archive, "Delete from Partnerships Where LowerPlayer = 2");
        fileSql(archive, "Insert into Partnerships (LowerPlayer, HigherPlayer, Active) Values (1, 4, 1)");
        // Done after the copy, so Ann is retired in the club but still active in the archive.
        sql("Update Members Set Active = 0 Where MembershipNumber = 1");
    }
};

TEST_F(Synchronise, EachOptionMergesAsChosen) {
    // Ann becomes active again and Dee and pair 1-4 are added under each option. Update alone
    // decides whether Ann's address and the pair's name and handicap change. Retire alone decides
    // whether Bob, Cy and pair 2-3 become inactive: with it the members read "1:1,2:0,3:0,4:1",
    // without it all four end in 1.
    struct Case {
        bool update, retire;
        const char* members;
        const char* pairs;
        const char* annEmail;
        const char* duo;
    } cases[] = {
        {false, false, "1:1,2:1,3:1,4:1", "1-2:1,1-4:1,2-3:1", "ann@example.org", "Duo/50.0"},
        {true, false, "1:1,2:1,3:1,4:1", "1-2:1,1-4:1,2-3:1", "new%pmail", "/60.0"},
        {false, true, "1:1,2:0,3:0,4:1", "1-2:1,1-4:1,2-3:0", "ann@example.org", "Duo/50.0"},
        {true, true, "1:1,2:0,3:0,4:1", "1-2:1,1-4:1,2-3:0", "new%pmail", "/60.0"},
    };
    // All cases start from these same bytes, so no merge builds on the one before it.
    const std::string start = tallyhalltest::readHostFile(clubHost());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.update) + std::to_string(c.retire));
        // The database must be closed before its file is replaced. The old log and its index go
        // too, or they could be applied to the bytes written back.
        g_cDatabase->CloseDB(true);
        std::filesystem::remove(clubHost().string() + "-wal");
        std::filesystem::remove(clubHost().string() + "-shm");
        { std::ofstream(clubHost(), std::ios::binary) << start; }
        script.expectBox("Synchronisation Complete", "Membership records have been synchronised.", vbOK);
        EXPECT_TRUE(SynchroniseDatabase(archive, c.update, c.retire));
        EXPECT_EQ(members(), c.members);
        EXPECT_EQ(pairs(), c.pairs);
        EXPECT_EQ(scalar("Select email from Members Where MembershipNumber = 1"), c.annEmail);
        // In SQLite, joining text to Null gives Null, so "/60.0" also shows that the archive's
        // Null name arrives as an empty text.
        EXPECT_EQ(scalar("Select KnownAs || '/' || Handicap from Partnerships Where LowerPlayer = 1 And HigherPlayer = 2"),
                  c.duo);
        // An added member keeps the archive's number and details.
        EXPECT_EQ(scalar("Select FirstName || ' ' || email from Members Where MembershipNumber = 4"),
                  "Dee dee@example.org");
        EXPECT_EQ(g_cDatabase->openCount(), 0);
    }
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Synchronise, AFailureHalfwayLeavesTheClubFileAsItWas) {
    const std::string before = members() + "|" + pairs();
    // Forces an error partway through the merge, so changes already made have to be undone.
    setSynchroniseFailureForTesting(2);
    script.expectBox("Synchronisation Failed", "Forced failure\r\n\r\nThe membership records have not been changed.",
                     vbOK);
    EXPECT_FALSE(SynchroniseDatabase(archive, true, true));
    // Switched off again, so that the next call fails on the missing file and not on the forced
    // error.
    setSynchroniseFailureForTesting(-1);
    // Members and pairs are checked together, since a merge undone in only one of the tables would
    // still be a change.
    EXPECT_EQ(members() + "|" + pairs(), before);
    EXPECT_EQ(g_cDatabase->openCount(), 0);

    script.expectBox("Synchronisation Failed", "The membership records have not been changed.", vbOK);
    // An archive that does not exist ends with the same assurance and leaves the club's rows as
    // they were.
    EXPECT_FALSE(SynchroniseDatabase("C:\\Backups\\missing.bak", false, true));
    EXPECT_EQ(members() + "|" + pairs(), before);
    EXPECT_EQ(script.pending(), 0u);
}

TEST(SynchOptions, TheCloseBoxIsCancelAndTheChoicesStay) {
    dz::forms::testing::ScriptedResponder script(true);
    frmSynchOptions options;
    options.Load();
    options.control<CheckBox>("oUpdate")->setValue(vbChecked);
    // Cancelled starts as true, so it is set to false first; otherwise the check below would pass
    // even if the close box did nothing.
    options.Cancelled = false;
    // Unload returns false because the close is turned into Cancel: the form is hidden but stays
    // loaded, and the tick set above stays with it.
    EXPECT_FALSE(options.Unload(vbFormControlMenu));
    EXPECT_TRUE(options.Cancelled);
    EXPECT_TRUE(options.isLoaded());
    EXPECT_TRUE(options.UpdateExisting());
    EXPECT_FALSE(options.RetireMissing());
}

// ---- through the running program ------------------------------------------------------

class ArchiveProgram : public tallyhalltest::ProgramFixture {};

TEST_F(ArchiveProgram, TheFileMenuAsksForTheFileAndTheOptions) {
    const std::string folder = useClub("Hazel Club");
    // The club has one member when it is archived, so the later restore must bring the list back
    // to one.
    clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                    "Values (1, 'Ann', '', 'Smith', 1)");
    frmMemberList& main = start();
    ASSERT_TRUE(running());
    const std::string bak = folder + "\\ClubMembers.bak";

    // Answers the file dialog that the menu command is about to open; the dialog's settings are
    // read back afterwards from script.dialogs().
    script.expectSave(bak, "Select Archive File");
    script.expectBox("Database Archived", bak, vbOK);
    menuItem(main, "mnuFileArchive")->click();
    ASSERT_FALSE(script.dialogs().empty());
    EXPECT_EQ(script.dialogs().back().filterIndex, 1);
    EXPECT_EQ(script.dialogs().back().filter, kArchiveFilter);
    EXPECT_EQ(script.dialogs().back().fileName, "ClubMembers.bak");

    // Added behind the program's back, so the list has to be refreshed by hand before it shows two
    // members.
    clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                    "Values (2, 'Bob', '', 'Adams', 1)");
    main.RefreshMemberList();
    EXPECT_EQ(main.memberList()->ListCount(), 2);

    // Cancel in the options dialog: nothing happens.
    script.expectOpen(bak, "Select Archive for Synchonising");
    // Runs while the options form is open. Pressing Cancel there must end the command, so no
    // completion box is queued.
    script.onShowModal("frmSynchOptions", [](Form& f) {
        dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmSynchOptions");
        f.control<CommandButton>("Cancel")->click();
    });
    menuItem(main, "mnuFileSynchronise")->click();
    EXPECT_EQ(script.dialogs().back().filterIndex, 1);

    script.expectOpen(bak, "Select database archive");
    menuItem(main, "mnuFileRestore")->click();
    // The list drops from two to one with no call to RefreshMemberList here, so the restore
    // command must refresh the window itself.
    EXPECT_EQ(main.memberList()->ListCount(), 1);
    EXPECT_EQ(script.pending(), 0u);
}

} // namespace
