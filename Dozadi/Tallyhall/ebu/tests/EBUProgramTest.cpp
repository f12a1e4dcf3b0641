// The EBU check through the running program: the Tools menu's two commands,
// the wizard driven as its user drives it, the club file changed.
#include "Tallyhall/testing/ProgramFixture.h"

#include "Tallyhall/ebu/EBUCheck.h"
#include "Tallyhall/ebu/frmEBUCheck.h"
#include "Tallyhall/globals/Globals.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/net/testing/HttpTestServer.h"
#include "platform/runtime/DateTime.h"
#include "platform/zip/testing/ZipMaker.h"
#include "shared/Registry.h"

#include <QMenu>
#include <QTest>

namespace {

using namespace dz::forms;
using dz::forms::testing::saveScreenshot;
using dz::net::testing::Reply;
using dz::zip::testing::Item;

Reply bytes(std::string body, std::string type = "application/octet-stream") {
    Reply r;
    r.body = std::move(body);
    r.contentType = std::move(type);
    return r;
}

// Runs the whole program against a scripted web server that serves the county names and the
// membership list. Each test scripts the wizard's answers first, then clicks a menu command, and
// lastly reads the club file to see what was really stored.
class EBUProgram : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        folder = useClub("Oak Club");
        // Ann and John start without an EBU number, which puts them in the wizard's mismatch grid.
        member(1, "Ann", "Lee", "");
        member(2, "John", "Smith", "");
        member(3, "Bob", "Lee", "01002");   // stored with a leading zero: trimmed, then in order
        // The program takes its download address from the registry, so this entry sends its
        // requests to the scripted server.
        Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, ebucheck::kMachineKey, "EBU URL",
                               server.url("/mpsysfiles/"));
        server.reply("/mpsysfiles/ebucountynames.csv",
                     bytes("DIU,Direct\r\nAB,Ashby\r\nCD,Cee County\r\n", "text/csv"));
        // Ann Lee and Bob Lee each have one full match. John Smith has none, but both "J" and
        // "Jonathan" could be him, which gives him two suggestions.
        std::string csv = "EBU No,First,Last,County,Location\r\n"
                          "1001,Ann,Lee,AB,Ashby\r\n"
                          "1002,Bob,Lee,AB,Bath\r\n"
                          "1003,J,Smith,AB,Sheen\r\n"
                          "1004,Jonathan,Smith,AB,Staines\r\n";
        // The list travels as a zip inside a self-extracting program, with the zip's offsets
        // counted from the start of the whole file, so the unpacking has to cope with the program
        // part in front.
        server.reply("/mpsysfiles/qz_m4trwk7ne.exe",
                     bytes(dz::zip::testing::selfExtracting(dz::zip::testing::makeZip({Item("qz_m4trwk7ne.csv", csv)}),
                                                            dz::zip::testing::Layout::OffsetsFromFileStart)));
        // Half a day is added to make it noon. The tests later compare the stored download date
        // with the bare date, so the time of day must be dropped when it is stored.
        dz::rt::setClockForTesting(dz::rt::DateSerial(2026, 12, 17) + 0.5);
        start();
        ASSERT_TRUE(running());
    }
    // The test clock is not part of the fixture and would stay set for later tests if it were not
    // cleared here.
    void TearDown() override { dz::rt::setClockForTesting(std::nullopt); }
    // Writes to the club file directly. SetUp calls it before start(), so the program finds these
    // members when it opens the club.
    void member(int n, const std::string& first, const std::string& last, const std::string& ebu) {
        clubSql(folder, "Insert into Members (MembershipNumber, EBUNumber, FirstName, MiddleInitials, LastName, Active) "
                        "Values (" + std::to_string(n) + ", '" + ebu + "', '" + first + "', '', '" + last + "', 1)");
    }
    // Reads through SQLite itself and not through the program's database object, so a test sees
    // what reached the file.
    std::string club(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    // visualRect gives the cell in viewport coordinates, so the click must go to the viewport and
    // not to the grid around it.
    static void rightClick(FlexGrid* grid, int row, int col) {
        QRect cell = grid->visualRect(grid->model()->index(row, col));
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell.center());
    }

    dz::net::testing::ScriptedHttpServer server;
    std::string folder;
};

TEST_F(EBUProgram, CheckingMembersAcceptsASuggestionIntoTheClubFile) {
    // An ASSERT inside the handler leaves only the handler, and a dialog that never opened would
    // check nothing. The flag shows that the handler was entered.
    bool ran = false;
    script.onShowModal("frmEBUCheck", [&](Form& f) {
        ran = true;
        auto& wizard = static_cast<frmEBUCheck&>(f);
        EXPECT_EQ(wizard.CurrentStep(), 0);
        EXPECT_FALSE(saveScreenshot(f, "Tallyhall/EBU program 0 connection").empty());
        f.control<CommandButton>("OK")->click();
        ASSERT_EQ(wizard.CurrentStep(), 1);
        auto* counties = f.control<ListBox>("Counties");
        counties->setListIndex(0);   // Ashby
        f.control<CommandButton>("Include")->click();
        EXPECT_FALSE(saveScreenshot(f, "Tallyhall/EBU program 1 counties").empty());
        f.control<CommandButton>("OK")->click();
        ASSERT_EQ(wizard.CurrentStep(), 2);
        auto* grid = f.control<FlexGrid>("MisMatches");
        // One heading row and two members. Bob is not listed: his 01002 was trimmed to 1002, which
        // agrees with the list.
        ASSERT_EQ(grid->Rows(), 3);
        EXPECT_EQ(grid->TextMatrix(1, 0), "Ann Lee");
        EXPECT_EQ(grid->TextMatrix(1, 4), "Accept");
        EXPECT_EQ(grid->TextMatrix(2, 0), "John Smith");
        // The dots say that there are more candidates than the one shown: 1003 and 1004 both fit
        // John Smith.
        EXPECT_EQ(grid->TextMatrix(2, 2), "1003: J Smith...");
        EXPECT_FALSE(saveScreenshot(f, "Tallyhall/EBU program 2 mismatches").empty());
        // John Smith: the list's J Smith, from the suggestion menu.
        script.expectPopup("mnuSuggestions", "mnuSuggestion(1)");
        // The popup's answer is scripted before the click because the menu opens during it.
        // Picking the first suggestion also turns the row's action to Accept.
        rightClick(grid, 2, 2);
        EXPECT_EQ(grid->TextMatrix(2, 4), "Accept");
        EXPECT_FALSE(saveScreenshot(menuItem(f, "mnuSuggestions")->menu(), "Tallyhall/EBU program 2 suggestion menu").empty());
        // Ann Lee's action menu: accepted already; dismissed.
        script.expectPopup("mnuActions", "");
        rightClick(grid, 1, 4);
        // The items keep the visibility they were given when the menu opened, so it can be checked
        // after the menu is dismissed.
        EXPECT_FALSE(menuItem(f, "mnuKeepAsIs")->Visible());
        EXPECT_FALSE(menuItem(f, "mnuSeeOthers")->Visible());
        EXPECT_FALSE(saveScreenshot(menuItem(f, "mnuActions")->menu(), "Tallyhall/EBU program 2 action menu").empty());
        EXPECT_FALSE(saveScreenshot(f, "Tallyhall/EBU program 2 accepted").empty());
        f.control<CommandButton>("OK")->click();
    });
    menuItem(main(), "mnuCheckEBUMembership")->click();
    script.verify();
    ASSERT_TRUE(ran);
    // The inner query sorts the rows because group_concat joins them in the order it receives
    // them. John stays "John" though the accepted entry says "J": the number is taken over, not
    // the name.
    EXPECT_EQ(club("SELECT group_concat(MembershipNumber || ':' || EBUNumber || ':' || FirstName, ' ') FROM "
                   "(SELECT * FROM Members ORDER BY MembershipNumber)"),
              "1:1001:Ann 2:1003:John 3:1002:Bob");
    EXPECT_EQ(club("SELECT CountyList FROM Settings"), "AB");
    EXPECT_EQ(g_cDatabase->LastGotEBUNumbers(), dz::rt::DateSerial(2026, 12, 17));
    EXPECT_FALSE(saveScreenshot(main(), "Tallyhall/EBU program main window after check").empty());
}

TEST_F(EBUProgram, TheDownloadCommandInstallsTheList) {
    bool ran = false;
    script.onShowModal("frmEBUCheck", [&](Form& f) {
        ran = true;
        auto& wizard = static_cast<frmEBUCheck&>(f);
        // In this mode a single OK goes from the first page straight to step 3, past the county
        // and mismatch pages.
        f.control<CommandButton>("OK")->click();
        EXPECT_EQ(wizard.CurrentStep(), 3);
        EXPECT_EQ(f.control<Label>("DownloadCaption")->Caption(), "EBU membership numbers installed in local database");
        EXPECT_FALSE(saveScreenshot(f, "Tallyhall/EBU program download done").empty());
        f.control<CommandButton>("OK")->click();
    });
    menuItem(main(), "mnuDownloadEBU")->click();
    script.verify();
    ASSERT_TRUE(ran);
    // Four data lines; the heading line of the list is not stored as a member.
    EXPECT_EQ(club("SELECT count(*) FROM EBUMembershipList"), "4");
    // Bob's leading zero is still there, so trimming belongs to the checking command and not to
    // the download.
    EXPECT_EQ(club("SELECT group_concat(EBUNumber) FROM Members"), ",,01002");   // the download changes no member
    EXPECT_EQ(g_cDatabase->LastGotEBUNumbers(), dz::rt::DateSerial(2026, 12, 17));
}

} // namespace
