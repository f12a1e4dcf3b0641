// The competitions list window in the started program: reached from the
// main window's View menu, its grid, pop-up menus, deletes and the handicap
// toggle.
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/Events.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Units.h"
#include "platform/forms/testing/Screenshot.h"

#include <QItemSelectionModel>
#include <QTest>

#include <vector>

namespace {

using namespace dz::forms;

// Starts the whole program on a club with three competitions and works the list as a user would,
// with real clicks on the grid. Pop-up menus and message boxes are answered by the script, which
// must be told what to expect before the click that opens them. The list is newest first under a
// heading row, so grid rows 1, 2 and 3 hold competitions 3, 2 and 1. Results are checked in the
// grid and, where data changes, in the database file as well.
class CompetitionsWindow : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        // The club is filled before the program starts, so the list finds the rows at its first
        // fill.
        folder = useClub("Hazel Club");
        comp("Old Cup", "38000", "0, 0, 1"); // Jan 14, 2004
        comp("Club Pairs", "38357", "1, 0, 0"); // Jan 5, 2005
        comp("Spring Teams", "38800", "1, 1, 0"); // Mar 24, 2006
        // The one uncredited award belongs to competition 2. It makes that row "Pending" and
        // brings up the stronger warnings when the competition is deleted.
        clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints, Status) "
                        "Values (2, 1, 6, 0)");
        start();
        // A failed assertion ends SetUp here, before main() is used in a program that did not
        // start.
        ASSERT_TRUE(running());
        ASSERT_TRUE(main().runCommand("mnuViewCompetitions"));
    }
    // Competitions get IDs 1, 2, 3 in order; flags: MasterPointsType, IsTeams, Include...
    void comp(const std::string& name, const std::string& date, const std::string& flags) {
        // The date is spliced in as a bare day number, so 38357 is stored as a number and shown as
        // Jan 5, 2005.
        clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, NatCode, MasterPointsType, "
                        "IsTeams, IncludeInHandicapCalculations) Values ('" + name + "', " + date + ", 'EBU', " +
                            flags + ")");
    }
    frmCompetitions& list() { return main().competitions(); }
    FlexGrid* grid() { return list().grid(); }
    std::string cell(int row, int col) { return grid()->TextMatrix(row, col); }
    std::string count(const std::string& query) { return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query); }
    // Releases a mouse button over a data row (or, for row -1, below the rows).
    void release(int row, Qt::MouseButton button) {
        QPoint at;
        if (row >= 0) {
            // visualRect answers in viewport coordinates, which is why the click below goes to the
            // viewport and not to the grid itself.
            at = grid()->visualRect(grid()->model()->index(row, 1)).center();
        } else {
            // Ten pixels under the last row is still inside the viewport but over no row.
            const QRect last = grid()->visualRect(grid()->model()->index(grid()->Rows() - 1, 1));
            at = QPoint(last.center().x(), last.bottom() + 10);
        }
        QTest::mouseClick(grid()->viewport(), button, {}, at);
    }
    MenuItem* item(const char* name) { return menuItem(list(), name); }

    std::string folder;
};

} // namespace

TEST_F(CompetitionsWindow, TheViewMenuShowsEveryCompetitionNewestFirst) {
    ASSERT_TRUE(list().isVisible());
    EXPECT_EQ(list().Caption(), "Competitions");
    // Three competitions and the heading row.
    ASSERT_EQ(grid()->Rows(), 4);
    for (int c = 0; c < 5; ++c) EXPECT_FALSE(cell(0, c).empty());
    EXPECT_EQ(cell(0, 3), "MPs");
    EXPECT_EQ(cell(1, 0), "Mar 24, 2006");
    EXPECT_EQ(cell(1, 1), "Spring Teams: Teams");
    EXPECT_EQ(cell(1, 2), "Club"); // the EBU plug-in's level
    EXPECT_EQ(cell(1, 3), "None");
    EXPECT_EQ(cell(1, 4), "");
    EXPECT_EQ(cell(2, 1), "Club Pairs: Pairs");
    EXPECT_EQ(cell(2, 3), "Pending");
    EXPECT_EQ(cell(3, 0), "Jan 14, 2004");
    // The oldest competition has MasterPointsType 0, so both its level and its award state stay
    // blank.
    EXPECT_EQ(cell(3, 2), "");
    EXPECT_EQ(cell(3, 3), "");
    EXPECT_EQ(cell(3, 4), "Yes");
    // The row carries its competition's ID, which links a grid row to the database whatever the
    // order of the list.
    EXPECT_EQ(grid()->RowData(3), 1);
    EXPECT_EQ(list().RowDescription(2), "Club Pairs: Pairs on Jan 5, 2005");
    dz::forms::testing::saveScreenshot(list(), "Tallyhall/frmCompetitions");
}

TEST_F(CompetitionsWindow, TheLevelCellTakesThePluginsColourAndTheLastRowStaysCurrent) {
    // Green points (colour 1) on the newest competition.
    clubSql(folder, "Update Competitions Set MasterPointsColour = 1 Where ID = 3");
    // The change above went straight into the file, so the list must be filled again to show it.
    list().Populate();
    ASSERT_EQ(grid()->Rows(), 4);
    // The fill leaves the last row current, its level cell chosen.
    EXPECT_EQ(grid()->Row(), 3);
    EXPECT_EQ(grid()->Col(), 2);
    std::vector<int> selectedRows;
    // The selection lists single cells; keeping those of column 0 gives one entry for each
    // selected row.
    for (const QModelIndex& i : grid()->selectionModel()->selectedIndexes())
        if (i.column() == 0) selectedRows.push_back(i.row());
    EXPECT_EQ(selectedRows, std::vector<int>{3});
    struct Colour {
        int row, col;
        std::int32_t fore;
    } colours[] = {{1, 2, 0x008000}, {2, 2, 0}, {3, 2, 0}, {1, 1, 0}, {1, 3, 0}};
    for (const Colour& c : colours) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        // CellForeColor answers for the current cell, so row and column have to be set before it
        // is read. Only the level cell of row 1 is expected in green, not its neighbours.
        grid()->setRow(c.row);
        grid()->setCol(c.col);
        EXPECT_EQ(grid()->CellForeColor(), c.fore);
        // Data cells take a click; nothing in them is edited.
        EXPECT_EQ(grid()->item(c.row, c.col)->flags(), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    EXPECT_EQ(grid()->item(1, 2)->foreground().color(), QColor(0, 0x80, 0));
    // The heading differs from the data cells by lacking ItemIsSelectable.
    EXPECT_EQ(grid()->item(0, 2)->flags(), Qt::ItemIsEnabled) << "the heading row is fixed";
}

TEST_F(CompetitionsWindow, ARightClickNamesTheRowAndTheLastRowHasNoDeleteUpTo) {
    script.expectPopup("mnuFloater", "");
    release(2, Qt::RightButton);
    // The click has set the selection by the time the menu is up, and the captions are built from
    // that row.
    EXPECT_EQ(list().SelectedCompetitionID, 2);
    EXPECT_EQ(item("mnuDeleteComp")->Caption(), "&Delete Club Pairs: Pairs on Jan 5, 2005");
    EXPECT_TRUE(item("mnuDeleteUpto")->Visible());
    // The doubled ampersand is how a menu caption shows a real one; a single one marks the access
    // key.
    EXPECT_EQ(item("mnuDeleteUpto")->Caption(), "Delete &Up to && including Club Pairs: Pairs on Jan 5, 2005");
    EXPECT_EQ(item("mnuParwell")->Caption(), "Include in &Parwell");

    script.expectPopup("mnuFloater", "");
    release(3, Qt::RightButton);
    // Nothing is older than the last row, so deleting up to it would be the same as deleting it
    // alone and the item is hidden.
    EXPECT_FALSE(item("mnuDeleteUpto")->Visible());
    // Competition 1 is already included, so the same menu item now offers the opposite.
    EXPECT_EQ(item("mnuParwell")->Caption(), "Exclude from &Parwell");

    // A left release selects without a menu; any release below the rows or
    // on the header offers the two-item menu.
    release(1, Qt::LeftButton);
    // Row 1 holds competition 3: the row number and the ID are separate values and both must
    // follow the click.
    EXPECT_EQ(list().SelectedCompetitionID, 3);
    EXPECT_EQ(list().SelectedRow, 1);
    script.expectPopup("mnuNewFloater", "");
    release(-1, Qt::LeftButton);
    script.expectPopup("mnuNewFloater", "");
    release(0, Qt::RightButton);
    script.verify();
}

TEST_F(CompetitionsWindow, TheParwellToggleWritesTheOppositeOfTheCell) {
    // The second argument names the item the script picks from the menu.
    script.expectPopup("mnuFloater", "mnuParwell");
    release(3, Qt::RightButton); // "Yes"
    // The file and the cell are checked separately, as a toggle could change one and not the
    // other.
    EXPECT_EQ(count("SELECT IncludeInHandicapCalculations FROM Competitions WHERE ID = 1"), "0");
    EXPECT_EQ(cell(3, 4), "");
    script.expectPopup("mnuFloater", "mnuParwell");
    release(1, Qt::RightButton);
    EXPECT_EQ(count("SELECT IncludeInHandicapCalculations FROM Competitions WHERE ID = 3"), "1");
    EXPECT_EQ(cell(1, 4), "Yes");
}

TEST_F(CompetitionsWindow, DeletingOneAsksAndWarnsOfUncreditedAwards) {
    // The box with the warning comes because competition 2 has an award of status 0. It is
    // answered with No, so all four grid rows must remain.
    script.expectPopup("mnuFloater", "mnuDeleteComp")
        .expectBox("Warning: Uncredited Master Points",
                   "Competition \"Club Pairs: Pairs on Jan 5, 2005\" has Master Points associated with it which have "
                   "not yet been marked as credited.  If you delete this competition, those Master Points will be "
                   "lost.\r\n\r\nAre you sure you wish to continue?",
                   vbNo);
    release(2, Qt::RightButton);
    // The second button is the default, so pressing Enter in this box means No.
    EXPECT_EQ(script.boxes().back().buttons, vbYesNo + vbQuestion + vbDefaultButton2);
    EXPECT_EQ(grid()->Rows(), 4);

    // Competition 3 has no awards and gets the plain question. Once it is gone, Club Pairs moves
    // up to row 1.
    script.expectPopup("mnuFloater", "mnuDeleteComp")
        .expectBox("Delete Competition", "Are you sure you wish to delete competition: Spring Teams: Teams on Mar 24, 2006?",
                   vbYes);
    release(1, Qt::RightButton);
    EXPECT_EQ(grid()->Rows(), 3);
    EXPECT_EQ(cell(1, 1), "Club Pairs: Pairs");
    EXPECT_EQ(count("SELECT count(*) FROM Competitions WHERE ID = 3"), "0");
}

TEST_F(CompetitionsWindow, DeletingUpToTheNewestDeletesEveryCompetition) {
    // "Up to" runs from the clicked row to the oldest, so from row 1 it covers all three. The
    // expected text stops in mid-sentence because a part of the box's text is enough for a match.
    script.expectPopup("mnuFloater", "mnuDeleteUpto")
        .expectBox("Delete 3 Competitions",
                   "You have chosen to delete all competitions up to and including \"Spring Teams: Teams on Mar 24, "
                   "2006\".  This will delete 3 competitions.\r\n\r\nSome of these competitions have Master Points",
                   vbYes);
    release(1, Qt::RightButton);
    // The heading row is what remains.
    EXPECT_EQ(grid()->Rows(), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Competitions"), "0");
    EXPECT_EQ(count("SELECT count(*) FROM MasterPoints"), "0");
}

TEST_F(CompetitionsWindow, AFailedDeleteKeepsEveryCompetitionAndSaysSo) {
    // The trigger refuses the oldest competition. Deleting up to row 2 covers competitions 2 and
    // 1, so one of the two could have gone; the counts below show that neither did and that the
    // award of competition 2 survived.
    clubSql(folder, "CREATE TRIGGER NoDelete BEFORE DELETE ON Competitions WHEN OLD.ID = 1 "
                    "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    script.expectPopup("mnuFloater", "mnuDeleteUpto")
        .expectBox("Delete 2 Competitions", "This will delete 2 competitions.", vbYes)
        .expectBox("Delete Failed", "forced failure", vbOK);
    release(2, Qt::RightButton);
    EXPECT_EQ(grid()->Rows(), 4);
    EXPECT_EQ(count("SELECT count(*) FROM Competitions"), "3");
    EXPECT_EQ(count("SELECT count(*) FROM MasterPoints"), "1");
}

TEST_F(CompetitionsWindow, DoneHidesTheListAndItStaysLoaded) {
    list().control<CommandButton>("Done")->click();
    EXPECT_FALSE(list().isVisible());
    EXPECT_TRUE(list().isLoaded());
    // Renamed in the file while the list is hidden: the new name shows that opening the list again
    // refills it although it stayed loaded.
    clubSql(folder, "Update Competitions Set CompetitionName = 'Renamed' Where ID = 3");
    ASSERT_TRUE(main().runCommand("mnuViewCompetitions"));
    EXPECT_TRUE(list().isVisible());
    EXPECT_EQ(cell(1, 1), "Renamed: Teams");
}

// Grown past the size it opened at, the list's grid takes what the window
// gains, its competition column the room the other columns leave, and Done
// keeps to the bottom right; below that size nothing moves.
TEST_F(CompetitionsWindow, TheGridAndDoneFollowTheWindowAsItGrows) {
    auto* done = list().control<CommandButton>("Done");
    struct Place {
        int gridWidth, gridHeight, doneLeft, doneTop;
    };
    // Sizes are read in the form's own units, twips, and measured the same way before and after
    // each change.
    auto place = [&] { return Place{Width(grid()), Height(grid()), Left(done), Top(done)}; };
    const Place design = place();
    const int width = list().ScaleWidth(), height = list().ScaleHeight();
    constexpr int kPixel = 30; // twips lost to whole pixels
    struct Case {
        int dw, dh; // the window's growth over its size at load
        int gw, gh; // the grid's growth, Done's shift
    };
    // In turn: smaller than at load, larger, wider but lower (the height
    // keeps what the last larger size gave it).
    for (const Case& k : {Case{-900, -600, 0, 0}, Case{1500, 900, 1500, 900}, Case{600, -600, 600, 900}}) {
        // Each size is counted from the one at load, not from the previous pass. Still, the order
        // of the cases matters: in the last one the width comes back to 600 while the height keeps
        // the 900 of the case before it.
        list().setClientSize(width + k.dw, height + k.dh);
        const Place now = place();
        EXPECT_NEAR(now.gridWidth, design.gridWidth + k.gw, kPixel) << k.dw << "x" << k.dh;
        EXPECT_NEAR(now.gridHeight, design.gridHeight + k.gh, kPixel) << k.dw << "x" << k.dh;
        EXPECT_NEAR(now.doneLeft, design.doneLeft + k.gw, kPixel) << k.dw << "x" << k.dh;
        EXPECT_NEAR(now.doneTop, design.doneTop + k.gh, kPixel) << k.dw << "x" << k.dh;
        if (k.dw > 0) {
            int columns = 0;
            for (int c = 0; c < 5; ++c) columns += grid()->ColWidth(c);
            // The five columns and a fixed 400 twips make up the grid's width. This is checked
            // where the window has grown wider, as below its size at load nothing is laid out
            // again.
            EXPECT_NEAR(columns + 400, now.gridWidth, kPixel) << k.dw << "x" << k.dh;
        }
        if (k.dw == 1500) dz::forms::testing::saveScreenshot(list(), "Tallyhall/frmCompetitions-wide");
    }
}
