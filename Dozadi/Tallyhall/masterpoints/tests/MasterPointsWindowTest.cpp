// The awards browser in the started program: opened from the View menu and a
// member's pop-up, re-marking and allocating through its pop-up menu, the
// date range through the calendar, and OK writing all of it or nothing.
#include "Tallyhall/masterpoints/frmCompetitionDetails.h"
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/masterpoints/frmMasterPoints.h"
#include "Tallyhall/members/frmPartnerships.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Units.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/forms/testing/TextFit.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "shared/Registry.h"

#include <QItemSelectionModel>
#include <QTest>

namespace {

using namespace dz::forms;

// Drives the real windows of the started program. Rows go straight into the club file by SQL,
// mostly before startProgram(). The browser is modal, so its checks are handed to
// script.onShowModal first and run while the command that opens it is still waiting; q() then
// reads from the file what was stored. Pop-ups and message boxes are announced in the same way,
// before the click that brings them up.
class MasterPointsWindow : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        folder = useClub("Hazel Club");
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                        "Values (17, 'Dee', '', 'Brown', 1)");
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                        "Values (18, 'Ann', '', 'Smith', 1)");
    }
    void startProgram() {
        start();
        ASSERT_TRUE(running());
    }
    // A master-pointed competition of the EBU (Club level, green points).
    void comp(int id, const std::string& name, const std::string& date) {
        // The name goes into the statement unescaped, so it must not contain an apostrophe. The
        // date is SQL text too, here a day number.
        clubSql(folder, "Insert into Competitions (ID, CompetitionName, CompetitionDate, NatCode, MasterPointsType, "
                        "MasterPointsColour) Values (" +
                            std::to_string(id) + ", '" + name + "', " + date + ", 'EBU', 1, 1)");
    }
    void award(int id, int comp, int member, int points, int status, const std::string& guest = "") {
        // DateCredited isn't set and stays Null, so a date found later was written by the program.
        // As above, the guest's name must be free of apostrophes.
        clubSql(folder, "Insert into MasterPoints (ID, CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                        "Status) Values (" +
                            std::to_string(id) + ", " + std::to_string(comp) + ", " + std::to_string(member) + ", '" +
                            guest + "', " + std::to_string(points) + ", " + std::to_string(status) + ")");
    }
    // Two competitions: Spring (2 awards, one credited) and Winter (a guest's).
    void someAwards() {
        comp(1, "Winter Pairs", "45000"); // 15 Mar 2023
        comp(2, "Spring Pairs", "45400"); // 18 Apr 2024
        // Newest first, and most points first within a competition, these come out as row 1 Dee
        // Brown, row 2 Ann Smith and row 3 Gus Guest. The tests click by those row numbers.
        award(1, 2, 17, 6, 0);
        award(2, 2, 18, 4, 2);
        award(3, 1, -1, 3, 0, "Gus Guest");
    }
    std::string q(const std::string& query) {
        // Reads the file itself rather than the program's objects, so it sees what has really been
        // written.
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    static FlexGrid* grid(Form& f) { return static_cast<frmMasterPoints&>(f).grid(); }
    // The grid's column texts, one row a line.
    static std::vector<std::string> column(Form& f, int col) {
        std::vector<std::string> out;
        // Row 0 is the heading and is skipped.
        for (int r = 1; r < grid(f)->Rows(); ++r) out.push_back(grid(f)->TextMatrix(r, col));
        return out;
    }
    // Moves the grid's current cell to read the colour, so checks of Row() or Col() have to come
    // before it.
    static std::int32_t backColour(Form& f, int row, int col) {
        grid(f)->setRow(row);
        grid(f)->setCol(col);
        return grid(f)->CellBackColor();
    }
    static std::int32_t foreColour(Form& f, int row, int col) {
        grid(f)->setRow(row);
        grid(f)->setCol(col);
        return grid(f)->CellForeColor();
    }
    // Right-clicks a data row; the script chooses the item ("": dismissed).
    void rightClick(Form& f, int row, const std::string& item) {
        // The pop-up runs inside the click, so the choice must be laid down first. The row counts
        // the heading: 1 is the first award.
        script.expectPopup("mnuFloater", item);
        QTest::mouseClick(grid(f)->viewport(), Qt::RightButton, {},
                          grid(f)->visualRect(grid(f)->model()->index(row, 0)).center());
    }
    // Items are shown or hidden when the menu pops up, so this tells about the last rightClick(),
    // even one that was dismissed.
    static bool shown(Form& f, const char* item) { return menuItem(f, item)->Visible(); }

    std::string folder;
};

} // namespace

TEST_F(MasterPointsWindow, AnAwardMadeInTheEditorIsListedForAllAndForTheMember) {
    startProgram();
    ASSERT_TRUE(main().runCommand("mnuViewCompetitions"));
    frmCompetitions& list = main().competitions();
    ASSERT_TRUE(menuItem(list, "mnuCompNew")->click());
    frmCompetitionDetails& editor = list.editor();
    editor.control<TextBox>("tbName")->setText("Monday Pairs");
    // The chooser and the points dialog both open from within the pop-up's command, so their
    // scripts must be in place before the click below.
    script.onShowModal("frmChooseMember", [](Form& f) {
        NamePicker* names = static_cast<frmChooseMember&>(f).memberList();
        for (int i = 0; i < names->ListCount(); ++i)
            if (names->ItemText(i).find("Brown") != std::string::npos) names->setSelectedIndex(i);
        f.control<CommandButton>("OK")->click();
    });
    script.onShowModal("frmMPDetails", [](Form& f) {
        f.control<TextBox>("tbPoints")->setText("4");
        f.control<CommandButton>("OK")->click();
    });
    script.expectPopup("mnuNewFloater", "mnuNew2");
    // The new competition has no awards yet, so the click goes to row 0.
    QTest::mouseClick(editor.grid()->viewport(), Qt::RightButton, {},
                      editor.grid()->visualRect(editor.grid()->model()->index(0, 0)).center());
    editor.control<CommandButton>("OK")->click();
    ASSERT_EQ(list.grid()->Rows(), 2);
    EXPECT_EQ(list.grid()->TextMatrix(1, 3), "Pending");
    list.Hide();

    const std::string today = dz::rt::FormatDate(dz::rt::Today(), "d mmm yyyy");
    // Expectations inside the script are skipped without a word if the dialog never opens. The
    // flag makes that a failure.
    bool opened = false;
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        opened = true;
        EXPECT_EQ(f.Caption(), "Master Points");
        EXPECT_EQ(static_cast<frmMasterPoints&>(f).filterMember(), -1);
        EXPECT_EQ(f.control<CheckBox>("ExcludeCredited")->Value(), vbUnchecked);
        EXPECT_TRUE(f.control<OptionButton>("oNewestFirst")->Value());
        EXPECT_EQ(f.control<Label>("DirectPrompt")->Caption(), "DC = Directly Credited with EBU");
        EXPECT_EQ(f.control<Label>("UnkPrompt")->Caption(), "Blank = Not yet credited");
        ASSERT_EQ(grid(f)->Rows(), 2);
        EXPECT_EQ(grid(f)->TextMatrix(0, 1), "MP");
        EXPECT_EQ(grid(f)->TextMatrix(1, 0), "Dee Brown");
        EXPECT_EQ(grid(f)->TextMatrix(1, 1).substr(0, 1), "4");
        // No marker is set in this test, so an uncredited award shows an empty status, as the
        // "Blank = Not yet credited" caption says.
        EXPECT_EQ(grid(f)->TextMatrix(1, 2), "");
        EXPECT_EQ(grid(f)->TextMatrix(1, 3), today);
        EXPECT_EQ(grid(f)->TextMatrix(1, 4), "Monday Pairs");
        f.control<CommandButton>("Cancel")->click();
    });
    ASSERT_TRUE(main().runCommand("mnuViewMp"));
    EXPECT_TRUE(opened);

    // The member's own pop-up lists it too; another member's lists nothing.
    auto openFor = [&](const std::string& name) {
        // The position is looked up by the whole name. If it isn't in the list, at stays -1 and
        // the check stops before a click on nothing.
        NamePicker* members = main().memberList();
        int at = -1;
        for (int i = 0; i < members->ListCount(); ++i)
            if (members->ItemText(i) == name) at = i;
        ASSERT_GE(at, 0) << name;
        script.expectPopup("mnuFloater", "mnuPlayerMP");
        QTest::mouseClick(members->viewport(), Qt::RightButton, {}, members->itemRect(at).center());
    };
    opened = false;
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        opened = true;
        EXPECT_EQ(static_cast<frmMasterPoints&>(f).filterMember(), 17);
        EXPECT_EQ(column(f, 4), (std::vector<std::string>{"Monday Pairs"}));
        f.control<CommandButton>("Cancel")->click();
    });
    openFor("Dee Brown");
    EXPECT_TRUE(opened);
    opened = false;
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        opened = true;
        // Just the heading is left. The note about non-members goes as well, since it shows only
        // while a guest's award is listed.
        EXPECT_EQ(grid(f)->Rows(), 1);
        EXPECT_TRUE(f.control<Label>("NonMembersInGrey")->isHidden());
        f.control<CommandButton>("Cancel")->click();
    });
    openFor("Ann Smith");
    EXPECT_TRUE(opened);
}

TEST_F(MasterPointsWindow, UncreditedHidesCreditedAwardsAndMarkAllReachesThem) {
    someAwards();
    // The marker is stored with blanks around it, and the caption and the cells below show it
    // trimmed to "*".
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Uncredited Marker", " * ");
    startProgram();
    // Opened from the uncredited command, the browser starts with credited awards hidden, so Ann
    // Smith's is missing at first.
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        EXPECT_EQ(f.control<CheckBox>("ExcludeCredited")->Value(), vbChecked);
        EXPECT_EQ(f.control<Label>("UnkPrompt")->Caption(), "* = Not yet credited");
        EXPECT_EQ(column(f, 0), (std::vector<std::string>{"Dee Brown", "Gus Guest"}));
        EXPECT_EQ(column(f, 1), (std::vector<std::string>{"6grn", "3grn"}));
        EXPECT_EQ(column(f, 2), (std::vector<std::string>{"*", "*"}));
        EXPECT_EQ(column(f, 3), (std::vector<std::string>{"18 Apr 2024", "15 Mar 2023"}));
        EXPECT_FALSE(f.control<Label>("NonMembersInGrey")->isHidden());
        dz::forms::testing::saveScreenshot(f, "Tallyhall/frmMasterPoints");
        // The fill leaves the first row current; the points show in their
        // level's colour (green), the other cells in the default.
        EXPECT_EQ(grid(f)->Row(), 1);
        EXPECT_EQ(grid(f)->Col(), 0);
        EXPECT_TRUE(grid(f)->selectionModel()->isRowSelected(1, {}));
        EXPECT_EQ(foreColour(f, 1, 1), 0x008000);
        EXPECT_EQ(foreColour(f, 2, 1), 0x008000);
        EXPECT_EQ(foreColour(f, 2, 0), 0);
        // The widest date of any month shows whole as well.
        const std::string date = grid(f)->TextMatrix(1, 3);
        // The cell is overwritten just for the measuring and then put back, as later steps go on
        // with the same grid.
        grid(f)->setTextMatrix(1, 3, "28 May 2026");
        dz::forms::testing::expectTextsFit(&f, "Tallyhall/frmMasterPoints with the widest date");
        grid(f)->setTextMatrix(1, 3, date);
        // A member's row is white, a guest's grey across to the last column.
        EXPECT_EQ(backColour(f, 1, 0), 0xFFFFFF);
        EXPECT_EQ(backColour(f, 2, 4), 0xE0E0E0);

        // The pop-up offers what the award is not, and allocation only for a guest.
        rightClick(f, 1, "");
        // Award 1 isn't credited yet, so the item for that state is missing and the other two are
        // offered.
        EXPECT_FALSE(shown(f, "mnuMarkNotCredited"));
        EXPECT_TRUE(shown(f, "mnuMarkPrinted"));
        EXPECT_TRUE(shown(f, "mnuMarkDirectlyCredited"));
        EXPECT_FALSE(shown(f, "mnuMakeMember"));
        rightClick(f, 2, "");
        EXPECT_TRUE(shown(f, "mnuMakeMember"));

        // Marked printed, the award leaves the list at once.
        rightClick(f, 1, "mnuMarkPrinted");
        EXPECT_EQ(column(f, 0), (std::vector<std::string>{"Gus Guest"}));

        // Mark All also reaches the two hidden awards.
        rightClick(f, 1, "mnuMarkAllNc");
        EXPECT_EQ(column(f, 0), (std::vector<std::string>{"Dee Brown", "Ann Smith", "Gus Guest"}));
        // Now that all are credited and such awards are hidden, the list is empty; the check box
        // below brings them back as "DC".
        rightClick(f, 2, "mnuMarkAllCredited");
        EXPECT_EQ(grid(f)->Rows(), 1);
        EXPECT_TRUE(f.control<Label>("NonMembersInGrey")->isHidden());
        f.control<CheckBox>("ExcludeCredited")->setValue(vbUnchecked);
        EXPECT_EQ(column(f, 2), (std::vector<std::string>{"DC", "DC", "DC"}));
        f.control<OptionButton>("oOldestFirst")->setValue(true);
        // Oldest first turns the whole list round, within a competition as well: Ann's 4 points
        // now come before Dee's 6.
        EXPECT_EQ(column(f, 0), (std::vector<std::string>{"Gus Guest", "Ann Smith", "Dee Brown"}));
        f.control<CommandButton>("OK")->click();
    });
    ASSERT_TRUE(main().runCommand("mnuViewUncredited"));
    const std::string day = std::to_string(static_cast<int>(dz::rt::Today()));
    // Award 2 was credited already: unchanged, it keeps its date (none).
    EXPECT_EQ(q("SELECT group_concat(ID || ':' || Status || ':' || ifnull(DateCredited, '-'), ' ') FROM "
                "(SELECT * FROM MasterPoints ORDER BY ID)"),
              "1:2:" + day + " 2:2:- 3:2:" + day);
}

TEST_F(MasterPointsWindow, AGuestsAwardGoesToTheMemberChosenAndCancelDropsChanges) {
    someAwards();
    startProgram();
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        ASSERT_EQ(grid(f)->Rows(), 4);
        // Set from inside the browser's own script, since the chooser opens on top of it while the
        // browser is still up.
        script.onShowModal("frmChooseMember", [](Form& c) {
            EXPECT_EQ(c.Caption(), "Select Gus Guest's membership record");
            NamePicker* names = static_cast<frmChooseMember&>(c).memberList();
            for (int i = 0; i < names->ListCount(); ++i)
                if (names->ItemText(i).find("Smith") != std::string::npos) names->setSelectedIndex(i);
            c.control<CommandButton>("OK")->click();
        });
        // Row 3 is the guest's award. Once it's given to a member, the row turns white, the note
        // on guests goes and the item is no longer offered, all before anything is saved.
        rightClick(f, 3, "mnuMakeMember");
        EXPECT_EQ(grid(f)->TextMatrix(3, 0), "Ann Smith");
        EXPECT_EQ(backColour(f, 3, 0), 0xFFFFFF);
        EXPECT_TRUE(f.control<Label>("NonMembersInGrey")->isHidden());
        rightClick(f, 3, "");
        EXPECT_FALSE(shown(f, "mnuMakeMember"));
        f.control<CommandButton>("OK")->click();
    });
    ASSERT_TRUE(main().runCommand("mnuViewMp"));
    // The award now has Ann's number, and the guest's name is emptied; allocating leaves the
    // status at 0.
    EXPECT_EQ(q("SELECT MembershipNumber || ':' || NonMemberName || ':' || Status FROM MasterPoints WHERE ID = 3"),
              "18::0");

    // Changes made and then cancelled reach nothing.
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        // Marking changes just the browser's copy, so the grid shows "CP" throughout while the
        // file keeps its 0, 2, 0.
        rightClick(f, 1, "mnuMarkAllPrinted");
        EXPECT_EQ(column(f, 2), (std::vector<std::string>{"CP", "CP", "CP"}));
        f.control<CommandButton>("Cancel")->click();
    });
    ASSERT_TRUE(main().runCommand("mnuViewMp"));
    EXPECT_EQ(q("SELECT group_concat(Status) FROM (SELECT Status FROM MasterPoints ORDER BY ID)"), "0,2,0");
}

TEST_F(MasterPointsWindow, ASaveFailingMidwayWritesNothingAndKeepsTheDialogOpen) {
    someAwards();
    // The trigger refuses award 3 and lets the others through, so a save that wrote row by row
    // without a rollback would leave award 1 changed.
    clubSql(folder, "CREATE TRIGGER NoCredit BEFORE UPDATE ON MasterPoints WHEN NEW.ID = 3 "
                    "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    startProgram();
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        rightClick(f, 1, "mnuMarkAllPrinted");
        script.expectBox("Master Points Not Saved", "forced failure", vbOK);
        f.control<CommandButton>("OK")->click();
        // After the message the dialog is still up with its marks in place, so the user can try
        // again or give up. Cancel then closes it without another message.
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(column(f, 2), (std::vector<std::string>{"CP", "CP", "CP"}));
        f.control<CommandButton>("Cancel")->click();
        EXPECT_FALSE(f.isVisible());
    });
    ASSERT_TRUE(main().runCommand("mnuViewMp"));
    // Statuses are as they were put in, and no row has a date, not even those the trigger would
    // have let through.
    EXPECT_EQ(q("SELECT group_concat(Status || ':' || ifnull(DateCredited, '-')) FROM "
                "(SELECT * FROM MasterPoints ORDER BY ID)"),
              "0:-,2:-,0:-");
}

TEST_F(MasterPointsWindow, TheDateRangeComesFromTheCalendarAndADoubleClickClearsIt) {
    someAwards();
    startProgram();
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        ASSERT_EQ(grid(f)->Rows(), 4);
        script.onShowModal("frmCalendar", [](Form& c) {
            EXPECT_EQ(c.Caption(), "Master Points From...");
            c.control<CommandButton>("OK")->click(); // today, where the calendar starts
        });
        // A change not yet saved is lost when the range changes.
        rightClick(f, 1, "mnuMarkAllPrinted");
        f.control<CommandButton>("FromCalendar")->click();
        EXPECT_FALSE(f.control<Label>("FromDate")->Caption().empty());
        // From today on there is nothing: the competitions are from 2023 and 2024, so just the
        // heading is left.
        EXPECT_EQ(grid(f)->Rows(), 1);

        // The range is taken from the captions. This one is set by hand and takes effect when the
        // choice of the other end loads the list anew; Winter Pairs of March 2023 then drops out.
        f.control<Label>("FromDate")->setCaption("1 Jan 2024");
        script.onShowModal("frmCalendar", [](Form& c) {
            EXPECT_EQ(c.Caption(), "Master Points to...");
            c.control<CommandButton>("OK")->click();
        });
        f.control<CommandButton>("ToCalendar")->click();
        EXPECT_EQ(column(f, 4), (std::vector<std::string>{"Spring Pairs", "Spring Pairs"}));
        // The statuses are those of the file again, so the earlier marking to "CP" went with the
        // first reload.
        EXPECT_EQ(column(f, 2), (std::vector<std::string>{"", "DC"}));

        auto* from = f.control<Label>("FromDate");
        // Clearing the start loads the list again. The end stays at today, which still takes in
        // all three awards.
        QTest::mouseDClick(from, Qt::LeftButton, {}, from->rect().center());
        EXPECT_EQ(from->Caption(), "");
        EXPECT_EQ(grid(f)->Rows(), 4);
        f.control<CommandButton>("Cancel")->click();
    });
    ASSERT_TRUE(main().runCommand("mnuViewMp"));
    EXPECT_EQ(q("SELECT group_concat(Status) FROM (SELECT Status FROM MasterPoints ORDER BY ID)"), "0,2,0");
}

TEST_F(MasterPointsWindow, ADatabaseFailureWhileLoadingSaysSoAndShowsAnEmptyList) {
    someAwards();
    startProgram();
    // Renamed once the program is up, so starting works and it's the browser's own query that
    // fails.
    clubSql(folder, "ALTER TABLE MasterPoints RENAME TO Elsewhere");
    // The message comes while the browser loads, and the dialog opens all the same, with just its
    // heading.
    script.expectTitle("Database Error", vbOK);
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        EXPECT_EQ(grid(f)->Rows(), 1);
        f.control<CommandButton>("Cancel")->click();
    });
    ASSERT_TRUE(main().runCommand("mnuViewMp"));
}

// Grown past its design size, the browser's grid takes what the window
// gains, the name column the room the other columns leave, and the buttons
// keep to the bottom right; below that size nothing moves.
TEST_F(MasterPointsWindow, TheGridAndButtonsFollowTheWindowAsItGrows) {
    someAwards();
    startProgram();
    bool shownOnce = false;
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        shownOnce = true;
        auto* panel = f.control<QWidget>("ButtonPanel");
        struct Place {
            int gridWidth, gridHeight, panelLeft, panelTop;
        };
        auto place = [&] { return Place{Width(grid(f)), Height(grid(f)), Left(panel), Top(panel)}; };
        // Measured before any change of size; the growth of each case is counted from here and not
        // from the case before.
        const Place design = place();
        const int width = f.ScaleWidth(), height = f.ScaleHeight();
        constexpr int kPixel = 30; // twips lost to whole pixels
        struct Case {
            int dw, dh; // the window's growth over its size at load
            int gw, gh; // the grid's growth, the buttons' shift
        };
        // In turn: smaller than at load, larger, wider but lower (the
        // height keeps what the last larger size gave it).
        for (const Case& k : {Case{-900, -600, 0, 0}, Case{1500, 900, 1500, 900}, Case{600, -600, 600, 900}}) {
            f.setClientSize(width + k.dw, height + k.dh);
            const Place now = place();
            EXPECT_NEAR(now.gridWidth, design.gridWidth + k.gw, kPixel) << k.dw << "x" << k.dh;
            EXPECT_NEAR(now.gridHeight, design.gridHeight + k.gh, kPixel) << k.dw << "x" << k.dh;
            EXPECT_NEAR(now.panelLeft, design.panelLeft + k.gw, kPixel) << k.dw << "x" << k.dh;
            EXPECT_NEAR(now.panelTop, design.panelTop + k.gh, kPixel) << k.dw << "x" << k.dh;
            // The note on guests stays below the grid, level with the buttons.
            auto* note = f.control<QWidget>("NonMembersInGrey");
            EXPECT_GE(Top(note), Top(grid(f)) + Height(grid(f))) << k.dw << "x" << k.dh;
            EXPECT_NEAR(Top(note), now.panelTop, kPixel) << k.dw << "x" << k.dh;
            if (k.dw > 0) {
                int columns = 0;
                for (int c = 0; c < 5; ++c) columns += grid(f)->ColWidth(c);
                // The other columns keep their width, so the columns together with a fixed 345
                // must again make up the grid. Had the name column not taken the gain, the sum
                // would fall short by it.
                EXPECT_NEAR(columns + 345, now.gridWidth, kPixel) << k.dw << "x" << k.dh;
            }
            if (k.dw == 1500) dz::forms::testing::saveScreenshot(f, "Tallyhall/frmMasterPoints-wide");
        }
        f.control<CommandButton>("Cancel")->click();
    });
    // The sizes are checked inside the script, so the flag below confirms that the browser really
    // came up.
    ASSERT_TRUE(main().runCommand("mnuViewUncredited"));
    EXPECT_TRUE(shownOnce);
}
