// Member data exchange through the running program: the File menu's two
// imports, the distribution list and the membership XML file, each from its
// menu, with the boxes and dialogs answered as their user answers them.
#include "Tallyhall/testing/ProgramFixture.h"

#include "Tallyhall/ebu/frmImportCsv.h"
#include "Tallyhall/globals/Globals.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Controls.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/fs/Files.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "platform/runtime/DateTime.h"

#include <QTimer>

#include <sqlite3.h>

namespace {

using namespace dz::forms;
using dz::forms::testing::saveScreenshot;

// The selectors are one control array, so each is found by the shared name with its index in
// brackets.
ComboBox* selector(Form& f, int i) { return f.control<ComboBox>("cbFieldSelector(" + std::to_string(i) + ")"); }

// Starts the program on a club without members. Each test queues the expected dialogs and boxes in
// the order they will appear, runs a menu command, and calls script.verify() to check that the
// queue was used up.
class ExchangeProgram : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        folder = useClub("Oak Club");
        dz::rt::setClockForTesting(dz::rt::DateSerial(2026, 12, 17) + 0.5);
        // The tests write their import files to this folder, so it must exist before the first
        // writeFile.
        std::filesystem::create_directories(prefix.host("C:\\Data"));
        start();
        ASSERT_TRUE(running());
    }
    void TearDown() override { dz::rt::setClockForTesting(std::nullopt); }

    // Opens its own connection for each query, so it sees what has reached the file. A failed
    // query, a result without rows and a NULL all come back as "", so an expected "" cannot tell
    // them apart.
    std::string scalar(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(prefix.host(folder + "\\ClubMembers.mdb").c_str(), &db);
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The statement is finalized first because sqlite3_close refuses to close a connection
        // with a live statement. Finalizing a null one after a failed prepare does nothing.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    // Imports a file with the first and last names from columns 1 and 2 (and
    // the header box as given); the run ends with the box given.
    void importCsv(const std::string& bytes, bool header, const std::string& title, const std::string& text,
                   std::function<void(frmImportCsv&)> more = {}) {
        dz::fs::writeFile("C:\\Data\\members.csv", bytes);
        // The whole conversation is queued before the command runs: the file dialog, the mapping
        // dialog, then the closing box.
        script.expectOpen("C:\\Data\\members.csv", "Select Import CSV File")
            .onShowModal("frmImportCsv", [header, more](Form& f) {
                auto& dialog = static_cast<frmImportCsv&>(f);
                f.control<CheckBox>("cbColumnHeaders")->setValue(header ? 1 : 0);
                // Selector 3 is the first name and 5 the last name. Entry 0 of each list is "Not
                // in file", so entry n is the file's column n.
                selector(f, 3)->setListIndex(1);
                selector(f, 5)->setListIndex(2);
                // Runs after the default choices and before OK, so a test can add further columns
                // or replace the first two.
                if (more) more(dialog);
                f.control<CommandButton>("OK")->click();
            })
            .expectBox(title, text, vbOK);
        main().runCommand("mnuImportCsv");
        script.verify();
        EXPECT_EQ(script.boxes().back().text, text);
    }

    std::string folder;
};

TEST_F(ExchangeProgram, CsvImportThenDistributionListAndMembershipFile) {
    // Bob's email is empty: he must still be imported, and later be left out of the distribution
    // list.
    dz::fs::writeFile("C:\\Data\\members.csv", "First,Last,Email\r\nAnn,Lee,a@x\r\nBob,Hope,\r\nCy,Ng,c@y\r\n");
    script.expectOpen("C:\\Data\\members.csv", "Select Import CSV File")
        .onShowModal("frmImportCsv", [](Form& f) {
            // No column has been chosen yet, so there is nothing to import and OK is off.
            EXPECT_FALSE(f.control<CommandButton>("OK")->isEnabled());
            f.control<CheckBox>("cbColumnHeaders")->setValue(1);
            selector(f, 3)->setListIndex(1);
            selector(f, 5)->setListIndex(2);
            selector(f, 15)->setListIndex(3);
            // The sample text comes from the file's first line even when that line is ticked as
            // headings.
            EXPECT_EQ(selector(f, 15)->List(3), "3rd (Email)");
            saveScreenshot(f, "Tallyhall/frmImportCsv");
            f.control<CommandButton>("OK")->click();
        })
        .expectBox("Import completed", "3 members' information successfully imported.", vbOK);
    main().runCommand("mnuImportCsv");
    script.verify();
    // Bob's missing email is stored as an empty text. Were it NULL, his whole joined text would be
    // NULL and group_concat would skip him.
    EXPECT_EQ(scalar("SELECT group_concat(FirstName || ' ' || LastName || ' ' || email, ',') FROM Members"),
              "Ann Lee a@x,Bob Hope ,Cy Ng c@y");
    EXPECT_EQ(main().memberList()->ListCount(), 3);
    // The folder of the picked file is remembered for later file dialogs.
    EXPECT_EQ(LastFolder, "C:\\Data");

    // The history is emptied so that the check below sees just the writes of this export.
    Clipboard::clearHistory();
    script.expectBox("Export completed", "Email addresses copied to clipboard", vbOK);
    main().runCommand("mnuExportDistList");
    script.verify();
    // One single write, with the addresses joined by "; " and no gap where Bob has none.
    EXPECT_EQ(Clipboard::history(), std::vector<std::string>{"a@x; c@y"});

    script.expectSave("C:\\Data\\Members.xml", "Select EBU XML Export File")
        .expectBox("Export Completed OK", "EBU XML export file successfully written to \r\n\r\nC:\\Data\\Members.xml",
                   vbOK);
    main().runCommand("mnuReportEBU");
    script.verify();
    auto xml = dz::fs::readFile("C:\\Data\\Members.xml");
    ASSERT_TRUE(xml);
    // rfind with position 0 can only match at the very start, so this is a "starts with" test; the
    // rest of the file is left to the golden file tests.
    EXPECT_EQ(xml->rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<memberlist club=\"123\" name=\"Oak "
                         "Club\">\r\n<member>\r\n  <forename>Ann</forename>\r\n",
                         0),
              0u);

    // A database that cannot be read leaves the earlier file as it was.
    clubSql(folder, "Drop Table Members");
    script.expectSave("C:\\Data\\Members.xml", "Select EBU XML Export File")
        .expectTitle("Export Failed", vbOK);
    main().runCommand("mnuReportEBU");
    script.verify();
    // Only the beginning is compared, because the text after the file name describes the database
    // failure.
    EXPECT_EQ(script.boxes().back().text.rfind("Failed to write file\r\n\r\nC:\\Data\\Members.xml\r\n\r\n", 0), 0u);
    // Compared with the bytes read before the failed export: a failure must neither empty the file
    // nor leave it half written.
    EXPECT_EQ(dz::fs::readFile("C:\\Data\\Members.xml"), xml);
}

TEST_F(ExchangeProgram, SelectorsOfTheSampleLine) {
    // The dialog is used without being shown: Load makes its controls ready, then Initialise fills
    // them from a sample line.
    frmImportCsv& dialog = main().importCsv();
    dialog.Load();
    ASSERT_TRUE(dialog.Initialise("Mr,12,,John,K,Smith\r\n"));
    ComboBox* last = selector(dialog, 5);
    // Six fields and the "Not in file" entry in front of them.
    ASSERT_EQ(last->ListCount(), 7);
    EXPECT_EQ(last->List(0), "Not in file");
    // The list index counts from 1 for real columns, but ItemData holds the zero-based column,
    // with -1 for none. Entry 6 therefore carries 5.
    EXPECT_EQ(last->ItemData(0), -1);
    EXPECT_EQ(last->List(6), "6th (Smith)");
    EXPECT_EQ(last->ItemData(6), 5);
    // An empty field keeps its place in the list, otherwise later columns would be numbered
    // wrongly.
    EXPECT_EQ(last->List(3), "3rd ()");
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled());

    // One chosen field is enough to turn OK on, and taking it back turns OK off again.
    selector(dialog, 12)->setListIndex(1);
    EXPECT_TRUE(dialog.control<CommandButton>("OK")->isEnabled());
    selector(dialog, 12)->setListIndex(0);
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled());

    selector(dialog, 6)->setListIndex(6);
    EXPECT_EQ(selector(dialog, 6)->ListIndex(), 6);
    // Choosing a last name column clears selector 6, which had been set just before.
    last->setListIndex(6);
    EXPECT_EQ(selector(dialog, 6)->ListIndex(), 0);
    // Selector 3 gets column 4 while selector 6 will take column 6. It is cleared all the same, so
    // the two exclude each other as fields and not because they share a column.
    selector(dialog, 3)->setListIndex(4);
    selector(dialog, 6)->setListIndex(6);
    EXPECT_EQ(selector(dialog, 3)->ListIndex(), 0);
    EXPECT_EQ(last->ListIndex(), 0);
    // Selectors 3 and 5 were cleared, but selector 6 still holds a column, so OK stays on.
    EXPECT_TRUE(dialog.control<CommandButton>("OK")->isEnabled());
}

// A sample field longer than a selector shows is cut short there, by
// characters, with "..."; one of exactly that length is shown whole.
TEST_F(ExchangeProgram, SelectorsShowLongSampleFieldsCutShort) {
    // 41 one-byte characters in the file become two-byte characters on screen. The expected text
    // has 40 of them, or 80 bytes, so a cut made by bytes would show up here.
    std::string accented;
    for (int i = 0; i < 41; ++i) accented += "\xe9";
    std::string shownAccented;
    for (int i = 0; i < 40; ++i) shownAccented += "\xc3\xa9";
    frmImportCsv& dialog = main().importCsv();
    dialog.Load();
    // The fields are one of exactly 40 characters, two of 41, one of two million and more, and a
    // short one after it to show that the long field did not disturb the columns.
    ASSERT_TRUE(dialog.Initialise(std::string(40, 'a') + "," + std::string(41, 'b') + "," + accented + ",\"" +
                                  std::string(2 << 20, 'x') + "\",Lee\r\n"));
    // Two selectors far apart must offer the same entries.
    for (int i : {0, 15}) {
        ComboBox* list = selector(dialog, i);
        ASSERT_EQ(list->ListCount(), 6);
        EXPECT_EQ(list->List(1), "1st (" + std::string(40, 'a') + ")");
        EXPECT_EQ(list->List(2), "2nd (" + std::string(40, 'b') + "...)");
        EXPECT_EQ(list->List(3), "3rd (" + shownAccented + "...)");
        EXPECT_EQ(list->List(4), "4th (" + std::string(40, 'x') + "...)");
        EXPECT_EQ(list->List(5), "5th (Lee)");
    }
    selector(dialog, 5)->setListIndex(5);
    EXPECT_TRUE(dialog.control<CommandButton>("OK")->isEnabled());
    saveScreenshot(dialog, "Tallyhall/frmImportCsv-long-sample");

    // However many fields the line has, the lists offer the first 1024.
    std::string wide;
    // The second Initialise replaces the earlier entries. The line holds 1100 numbers, each equal
    // to its own column, so the last entry offered shows which columns were kept.
    for (int i = 1; i <= 1100; ++i) wide += std::to_string(i) + ",";
    ASSERT_TRUE(dialog.Initialise(wide));
    // 1024 columns and the "Not in file" entry.
    ASSERT_EQ(selector(dialog, 7)->ListCount(), 1025);
    EXPECT_EQ(selector(dialog, 7)->List(1024), "1024th (1024)");
}

// A chosen field longer than its member field, or a club number past the
// highest membership number, stops the run at its line with its column
// named; nothing of that line is stored, the lines before it are.
TEST_F(ExchangeProgram, OverlongFieldsAndClubNumbersPastTheHighestAreRefused) {
    // The address is far over its 500 characters, and the names before it are good. The member
    // must still not be stored, as the next check shows.
    importCsv("Ann,Lee,\"" + std::string(2 << 20, 'x') + "\"\r\n", false, "Import Failed",
              "Field too long on line 1, column 3 of input file - Address takes at most 500 characters",
              [](frmImportCsv& f) { selector(f, 10)->setListIndex(3); });
    EXPECT_EQ(scalar("SELECT count(*) FROM Members"), "0");

    // Selector 1 is the club number.
    const auto clubNumberInColumn3 = [](frmImportCsv& f) { selector(f, 1)->setListIndex(3); };
    importCsv("Ann,Lee,7\r\n\r\nBob,Hope,2147483648\r\nCy,Ng,8\r\n", false, "Import Failed",
              "After importing 1 member...\r\nClub number too large on line 3, column 3 of input file - the highest "
              "is 2147483647",
              clubNumberInColumn3);
    EXPECT_EQ(scalar("SELECT group_concat(MembershipNumber || ' ' || LastName) FROM Members"), "7 Lee");
    // The highest number itself is still accepted.
    importCsv("Di,Day,2147483647\r\n", false, "Import completed", "1 member's information successfully imported.",
              clubNumberInColumn3);
    EXPECT_EQ(scalar("SELECT LastName FROM Members WHERE MembershipNumber = 2147483647"), "Day");
}

TEST_F(ExchangeProgram, HeaderLineAndResultTexts) {
    importCsv("Ann,Lee\r\n", false, "Import completed", "1 member's information successfully imported.");
    // With the header box ticked the first line is dropped, so Ann is not counted and Bob is the
    // one member imported.
    importCsv("Ann,Lee\r\nBob,Hope\r\n", true, "Import completed", "1 member's information successfully imported.");
    EXPECT_EQ(scalar("SELECT count(*) FROM Members"), "2");

    // Two lines whose number is not in the club but whose names are.
    importCsv("7,Ann,Lee\r\n8,Bob,Hope\r\n", false, "Import completed",
              "No new membership data imported.  2 members were skipped because they were already in the database.",
              [](frmImportCsv& f) {
        selector(f, 1)->setListIndex(1);
        selector(f, 3)->setListIndex(2);
        selector(f, 5)->setListIndex(3);
    });
    // A mixed run: Ann clashes again, while Di is new and is stored under 9, the number given in
    // the file.
    importCsv("7,Ann,Lee\r\n9,Di,Day\r\n", false, "Import completed",
              "1 member's information successfully imported.  1 member was skipped because they were already in the "
              "database.",
              [](frmImportCsv& f) {
        selector(f, 1)->setListIndex(1);
        selector(f, 3)->setListIndex(2);
        selector(f, 5)->setListIndex(3);
    });
    EXPECT_EQ(scalar("SELECT FirstName FROM Members WHERE MembershipNumber = 9"), "Di");
}

TEST_F(ExchangeProgram, FilesWithoutARecordAndTheLineLimit) {
    dz::fs::writeFile("C:\\Data\\members.csv", "\r\n\r\n");
    // No mapping dialog is scripted here: without a record there is no sample line to show, so the
    // run goes straight to its box.
    script.expectOpen("C:\\Data\\members.csv").expectBox("Import completed", "No membership information found in file.",
                                                         vbOK);
    main().runCommand("mnuImportCsv");
    script.verify();

    dz::fs::writeFile("C:\\Data\\members.csv", "\"Ann\"x,Lee\r\n");
    // The first record is read for the sample line, so a format error in it ends the run before
    // the mapping dialog.
    script.expectOpen("C:\\Data\\members.csv")
        .expectBox("Import Failed", "Bad CSV format on line 1of input file - comma missing after quoted field", vbOK);
    main().runCommand("mnuImportCsv");
    script.verify();

    // The name of a missing file can still be picked or typed in the dialog, so opening it has to
    // fail with a message.
    script.expectOpen("C:\\Data\\none.csv").expectBox("File not found", "Failed to open import file C:\\Data\\none.csv.",
                                                      vbOK);
    main().runCommand("mnuImportCsv");
    script.verify();

    importCsv("Ann,Lee\r\n" + std::string(32766, '\n') + "Bob,Hope\r\n", false, "Import Failed",
              "After importing 1 member...\r\nRead error on input file");
    importCsv("Cy,Ng\r\n" + std::string(32765, '\n') + "Di,Day\r\n", false, "Import completed",
              "2 members' information successfully imported.");
    // Ann, Cy and Di; Bob, past the limit, was not stored.
    EXPECT_EQ(scalar("SELECT count(*) FROM Members"), "3");
}

TEST_F(ExchangeProgram, CancelDuringARunKeepsTheRecordsBeforeIt) {
    // The timer is set before OK is clicked, but it can fire only when events are handled, which
    // first happens at the import's pause after a record. Ann is stored by then and Bob is not.
    importCsv("Ann,Lee\r\nBob,Hope\r\nCy,Ng\r\n", false, "Import Failed",
              "After importing 1 member...\r\nCancelled by user", [](frmImportCsv& f) {
        // Pressed while the first record is stored: seen at the next pause.
        QTimer::singleShot(0, &f, [&f] {
            // Shows that the click on Cancel really falls within the run and not before or after
            // it.
            EXPECT_TRUE(f.Running());
            f.control<CommandButton>("Cancel")->click();
        });
    });
    EXPECT_EQ(scalar("SELECT group_concat(LastName) FROM Members"), "Lee");
    // A cancelled run must give back its hold on the database just as a finished one does.
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(ExchangeProgram, NamesFileFromTheMenu) {
    // The file is in a one-byte encoding: its \xe9 must be stored as the two bytes \xc3\xa9.
    dz::fs::writeFile("C:\\Data\\Pair Names.txt", "John Smith and Mary Jones\r\nRen\xe9 Roux\r\n");
    script.expectOpen("C:\\Data\\Pair Names.txt", "Select Names File")
        .expectBox("Imported names", "Names imported OK", vbOK);
    main().runCommand("mnuImportPairNames");
    script.verify();
    EXPECT_EQ(main().memberList()->ListCount(), 3);
    EXPECT_EQ(scalar("SELECT FirstName FROM Members WHERE LastName = 'Roux'"), "Ren\xc3\xa9");

    // Ann Lee comes before the bad line and is kept. John Smith is already a member, so the list
    // grows from three to four, and it is refreshed even though the import failed.
    dz::fs::writeFile("C:\\Data\\Individuals.txt", "Ann Lee\r\nJohn Smith & John Smith\r\n");
    script.expectOpen("C:\\Data\\Individuals.txt")
        .expectBox("Import failed", "You cannot partner a player with themself.", vbOK);
    main().runCommand("mnuImportPairNames");
    script.verify();
    EXPECT_EQ(main().memberList()->ListCount(), 4);

    // No box is scripted: cancelling the file dialog ends the command without a message.
    script.expectCancel(DialogKind::Open, "Select Names File");
    main().runCommand("mnuImportPairNames");
    script.verify();
}

TEST_F(ExchangeProgram, DistributionListWithoutAddressesLeavesTheClipboard) {
    Clipboard::SetText("kept");
    Clipboard::clearHistory();
    script.expectBox("Failed to export addresses", "No email addresses found", vbOK);
    main().runCommand("mnuExportDistList");
    script.verify();
    // The text alone would not reveal a write that put back the same content; the empty history
    // shows that nothing was written at all.
    EXPECT_TRUE(Clipboard::history().empty());
    EXPECT_EQ(Clipboard::GetText(), "kept");
}

} // namespace
