// The competitions list's commands that reach beyond the club file, in the
// started program: importing competitions from another file through the
// list's menus, and the participants page of a competition.
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/testing/Screenshot.h"

#include <QTest>

namespace {

using namespace dz::forms;

// Runs the two commands from the list's pop-up menus in the started program, with script answering
// each window they bring up in turn. SetUp lays down two clubs: Hazel Club, which the program
// opens, and Beech Club in another folder, which serves as the file to import from. The tests put
// rows into either file by SQL, run a command by a right click, and check the grid, the club file
// or the page written.
class CompetitionFilesWindow : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        // The club laid down last is the one the program opens.
        otherFolder = useClub("Beech Club", "C:\\Elsewhere");
        folder = useClub("Hazel Club");
        start();
        ASSERT_TRUE(running());
        ASSERT_TRUE(main().runCommand("mnuViewCompetitions"));
    }
    frmCompetitions& list() { return main().competitions(); }
    FlexGrid* grid() { return list().grid(); }
    // Releases the right button over the blank area below the rows.
    void releaseBelowRows() {
        // Aims 10 pixels under the last row, in the middle of column 1. With an empty list the
        // last row is the header, row 0, so the click still falls on the blank area.
        const QRect last = grid()->visualRect(grid()->model()->index(grid()->Rows() - 1, 1));
        QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, QPoint(last.center().x(), last.bottom() + 10));
    }

    std::string folder, otherFolder;
};

} // namespace

TEST_F(CompetitionFilesWindow, ImportingFromTheMenuAddsTheCompetitionsToTheList) {
    // Ann Smith is a member of the other club only, so her number 8 means nothing in the club that
    // is open.
    clubSql(otherFolder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                         "Values (8, 'Ann', '', 'Smith', 1)");
    clubSql(otherFolder, "Insert into Competitions (ID, CompetitionName, CompetitionDate, NatCode, MasterPointsType) "
                         "Values (1, 'Beech Cup', 38357, 'EBU', 1)");
    clubSql(otherFolder, "Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints, Status) "
                         "Values (1, 8, 5, 0)");
    for (const char* name : {"mnuCompImport", "mnuImport", "mnuImport2"})
        EXPECT_TRUE(menuItem(list(), name)->Enabled()) << name;
    ASSERT_EQ(grid()->Rows(), 1);

    // The answers are given in the order the import asks: the menu, the file, a question for the
    // competition found, and the closing message. Yes to the question is what brings the
    // competition in, so the message can speak of one import.
    script.expectPopup("mnuNewFloater", "mnuImport2")
        .expectOpen(otherFolder + "\\ClubMembers.mdb", "Select external database file or archive")
        .expectBox("New Competition Found", "Import Beech Cup: Pairs held on 5 Jan 2005?", vbYes)
        .expectBox("Import Completed", "Successfully imported the only new competition found in C:\\Elsewhere", vbOK);
    releaseBelowRows();
    script.verify();

    ASSERT_EQ(grid()->Rows(), 2);
    EXPECT_EQ(grid()->TextMatrix(1, 1), "Beech Cup: Pairs");
    EXPECT_EQ(grid()->TextMatrix(1, 2), "Club");
    EXPECT_EQ(grid()->TextMatrix(1, 3), "Pending");
    // Ann Smith is not a member here: her award became a non-member's.
    EXPECT_EQ(tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"),
                                       "Select MembershipNumber || ' ' || NonMemberName From MasterPoints"),
              "-1 Ann Smith");
    dz::forms::testing::saveScreenshot(list(), "Tallyhall/frmCompetitions-imported");
}

TEST_F(CompetitionFilesWindow, ListParticipantsWritesThePageOfTheClickedRow) {
    clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                    "Values (1, 'Ann', '', 'Smith', 1)");
    // The competition has ID 4 but stands in row 1 of the grid, so the command has to go from the
    // clicked row to the competition's ID to find its results.
    clubSql(folder, "Insert into Competitions (ID, CompetitionName, CompetitionDate) Values (4, 'Club Pairs', 38357)");
    // A partner of -1 is a guest, who is only counted under the table and not listed in it.
    clubSql(folder, "Insert into Results (Competition, Player, Partner) Values (4, 1, -1)");
    // The rows were added while the list was already open, so it has to be filled again before
    // there is a row to click.
    list().Populate();
    ASSERT_EQ(grid()->Rows(), 2);
    EXPECT_TRUE(menuItem(list(), "mnuListParticipants")->Enabled());

    // The file's name is made up of the competition's name and date. The box must report the same
    // path that the page is then read from.
    const std::string path = ReportFolder + "\\Club Pairs 5 Jan 2005.htm";
    script.expectPopup("mnuFloater", "mnuListParticipants")
        .expectBox("Participants list created OK", "Participants list created in " + path, vbNo);
    const QPoint at = grid()->visualRect(grid()->model()->index(1, 1)).center();
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, at);
    script.verify();
    const std::string page = tallyhalltest::readHostFile(prefix.host(path));
    EXPECT_NE(page.find("<title>Competitions</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>Club Pairs: Pairs 5 Jan 2005 Participants</h1>"), std::string::npos);
    // The only numbered row is Ann's. Matching it together with the end of the table and the line
    // on guests shows that no other participant follows.
    EXPECT_NE(page.find("<tr><td>1</td><td>Ann Smith</td></tr>\r\n</table>\r\n<p>Plus 1 guest</p>"), std::string::npos);
}
