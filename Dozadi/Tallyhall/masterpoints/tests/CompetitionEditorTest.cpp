// The competition editor and the award dialog in the started program: a new
// competition with an award through the list, a stored one read back, the
// questions and refusals of OK, and the awards grid's commands.
#include "Tallyhall/masterpoints/frmCompetitionDetails.h"
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/masterpoints/frmMPDetails.h"
#include "Tallyhall/members/frmPartnerships.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Units.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"

#include <QTest>

namespace {

using namespace dz::forms;

// Drives the competition editor in the running program by its menus, mouse and keys, and checks
// the result in the grids and in the club file. The answers to pop-ups, dialogs and message boxes
// are queued on script before the click or key that brings them up, since a modal window holds up
// the test until it is answered. Edits stay in the editor's own list of awards until its OK saves
// them. Rows put into the file by SQL reach the open competitions list only after Populate.
class CompetitionEditor : public tallyhalltest::ProgramFixture {
protected:
    // The club has to be in place before start(), because the program opens it on starting. The
    // competitions window is then opened by its menu command, as list() and editor() are used by
    // the tests from there on.
    void SetUp() override {
        folder = useClub("Hazel Club");
        start();
        ASSERT_TRUE(running());
        ASSERT_TRUE(main().runCommand("mnuViewCompetitions"));
    }
    frmCompetitions& list() { return main().competitions(); }
    frmCompetitionDetails& editor() { return list().editor(); }
    template <class T> T* c(const char* name) { return editor().control<T>(name); }
    // Reads the club file directly on the host's disk, not through the program, so a value found
    // here has really been written.
    std::string q(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    // The award dialog's answer for a non-member.
    // A new award opens the member chooser at once; a guest's award starts
    // by cancelling it.
    void answerGuest(const std::string& name, const std::string& points, int status = 0) {
        script.onShowModal("frmChooseMember", [](Form& c) { c.control<CommandButton>("Cancel")->click(); });
        // The handler runs after this method has returned, so it captures copies. References to
        // name and points could by then refer to strings that are gone.
        script.onShowModal("frmMPDetails", [=](Form& f) {
            f.control<CheckBox>("cbNonMember")->setValue(vbChecked);
            f.control<TextBox>("NonMemberName")->setText(name);
            f.control<TextBox>("tbPoints")->setText(points);
            SelectItemByData(*f.control<ComboBox>("mpStatus"), status);
            dz::forms::testing::saveScreenshot(f, "Tallyhall/frmMPDetails");
            ASSERT_TRUE(f.control<CommandButton>("OK")->isEnabled());
            f.control<CommandButton>("OK")->click();
        });
    }
    // Row 0 is the grid's header, so the first award is row 1. The cell's rectangle is in viewport
    // coordinates, which is why the click goes to the viewport and not to the grid.
    void rightClickAward(int row) {
        QRect cell = editor().grid()->visualRect(editor().grid()->model()->index(row, 0));
        QTest::mouseClick(editor().grid()->viewport(), Qt::RightButton, {}, cell.center());
    }
    std::string folder;
};

} // namespace

TEST_F(CompetitionEditor, ANewCompetitionWithAnAwardShowsPendingInTheList) {
    ASSERT_TRUE(menuItem(list(), "mnuCompNew")->click());
    ASSERT_TRUE(editor().isVisible());
    EXPECT_EQ(c<TextBox>("tbName")->Text(), "");
    EXPECT_EQ(c<Label>("tbDate")->Caption(), dz::rt::FormatDate(dz::rt::Today(), "d mmm yyyy"));
    EXPECT_EQ(c<TextBox>("NumTables")->Text(), "10");
    EXPECT_EQ(c<ComboBox>("CompType")->Text(), "Pairs");
    EXPECT_EQ(c<ComboBox>("ScoreMethod")->Text(), "Match Pointed Pairs");
    EXPECT_FALSE(c<CheckBox>("Parwell")->isEnabled());
    EXPECT_EQ(editor().GovAcronym, "EBU");
    EXPECT_NE(c<ComboBox>("mpType")->ListIndex(), -1);

    // The blanks around the name are there to be trimmed: the stored name and the one in the list
    // both come without them.
    c<TextBox>("tbName")->setText("  Club 100%card O'Neil <&>  ");
    answerGuest("Guest Smith", "3");
    script.expectPopup("mnuNewFloater", "mnuNew2");
    QRect header = editor().grid()->visualRect(editor().grid()->model()->index(0, 0));
    // A right click on the header brings up the menu for a new award, whereas one on an award row
    // brings up the menu for that award. The pop-up, the chooser and the award dialog it leads to
    // have been answered in advance above.
    QTest::mouseClick(editor().grid()->viewport(), Qt::RightButton, {}, header.center());
    // Rows counts the header, so 2 means one award.
    ASSERT_EQ(editor().grid()->Rows(), 2);
    EXPECT_EQ(editor().grid()->TextMatrix(1, 0), "Guest Smith");
    EXPECT_EQ(editor().grid()->TextMatrix(1, 1), "3");
    dz::forms::testing::saveScreenshot(editor(), "Tallyhall/frmCompetitionDetails");

    c<CommandButton>("OK")->click();
    EXPECT_FALSE(editor().isVisible());
    // The per cent sign is stored as %p, so "100%card" lies in the file as "100%pcard". The list
    // turns it back, which is why the next check but two shows the plain name, with the type added
    // after a colon.
    EXPECT_EQ(q("SELECT CompetitionName FROM Competitions"), "Club 100%pcard O'Neil <&>");
    EXPECT_EQ(q("SELECT NonMemberName || ':' || MasterPoints || ':' || Status FROM MasterPoints"), "Guest Smith:3.0:0");
    ASSERT_EQ(list().grid()->Rows(), 2);
    EXPECT_EQ(list().grid()->TextMatrix(1, 1), "Club 100%card O'Neil <&>: Pairs");
    EXPECT_EQ(list().grid()->TextMatrix(1, 3), "Pending");

    // The same name on the same day is refused, the window staying open.
    ASSERT_TRUE(menuItem(list(), "mnuCompNew")->click());
    c<TextBox>("tbName")->setText("Club 100%card O'Neil <&>");
    script.expectBox("Competition Name/Date not Unique",
                     "You already have a competition called \"Club 100%card O'Neil <&>\" on ", vbOK);
    // The name clashes although it was first typed with blanks around it, because the trimmed name
    // is what was stored. The count below stays at 1, so the refusal comes before a second row is
    // written.
    c<CommandButton>("OK")->click();
    EXPECT_TRUE(editor().isVisible());
    EXPECT_EQ(q("SELECT count(*) FROM Competitions"), "1");
}

TEST_F(CompetitionEditor, AStoredCompetitionOpensWithItsValuesAndAwardsAndSavesChanges) {
    // Each column is read back through another control below: 38357 as 5 Jan 2005, scoring method
    // 1 with Butler type 4 as Halfway Butler, and two winners as a ticked box.
    clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, NatCode, MasterPointsType, "
                    "ScoringMethod, ButlerType, IsTeams, QualiFinal, IsExternal, IncludeInHandicapCalculations, "
                    "NumberOfWinners) Values ('Cup', 38357, 'EBU', 1, 1, 4, 0, 1, 1, 1, 2)");
    clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, Status) "
                    "Values (1, -1, 'Ann Guest', 4, 0)");
    clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, Status) "
                    "Values (1, -1, 'Bob Guest', 9, 2)");
    list().Populate();
    list().OpenEditor(1);
    EXPECT_EQ(c<TextBox>("tbName")->Text(), "Cup");
    EXPECT_EQ(c<Label>("tbDate")->Caption(), "5 Jan 2005");
    EXPECT_EQ(c<ComboBox>("ScoreMethod")->Text(), "Halfway Butler");
    EXPECT_EQ(c<CheckBox>("cbQualiFinal")->Value(), vbChecked);
    EXPECT_EQ(c<CheckBox>("cbTwoWinners")->Value(), vbChecked);
    EXPECT_FALSE(c<CheckBox>("Parwell")->isEnabled()); // an external competition
    ASSERT_EQ(editor().grid()->Rows(), 3);
    // Bob's 9 points put him above Ann's 4, although his award was stored second. The clicks below
    // rely on this order: row 1 is Bob and row 2 is Ann.
    EXPECT_EQ(editor().grid()->TextMatrix(1, 0), "Bob Guest");
    EXPECT_EQ(editor().grid()->TextMatrix(1, 2), "D.C.");

    // The pop-up on an award names it and disables its own status; marking
    // it printed stamps today.
    script.expectPopup("mnuFloater", "mnuMarkPrinted");
    rightClickAward(2);
    EXPECT_EQ(menuItem(editor(), "mnuAmend")->Caption(), "&Amend Master Points for Ann Guest");
    // The menu was set up while Ann's status was still 0, so the command that would set 0 is
    // disabled. The status shown in the grid has since moved on to 1, "C.P.".
    EXPECT_FALSE(menuItem(editor(), "mnuMarkNotCredited")->Enabled());
    EXPECT_EQ(editor().grid()->TextMatrix(2, 2), "C.P.");
    script.expectPopup("mnuFloater", "mnuDelete");
    // Removing Bob's row moves Ann up to row 1. Her changed status must stay with her award
    // through the move, as the stored result after OK shows.
    rightClickAward(1);
    ASSERT_EQ(editor().grid()->Rows(), 2);

    c<CommandButton>("OK")->click();
    EXPECT_FALSE(editor().isVisible());
    EXPECT_EQ(q("SELECT group_concat(NonMemberName || ':' || Status) FROM MasterPoints"), "Ann Guest:1");
    EXPECT_EQ(q("SELECT DateCredited FROM MasterPoints"), std::to_string(static_cast<int>(dz::rt::Today())));
    // In column order: scoring method 1, Butler type 4, qualifying final 1, handicap flag 0, two
    // winners. The handicap flag was stored as 1, so the save sets it to 0 while the other four
    // keep their values.
    EXPECT_EQ(q("SELECT ScoringMethod || ButlerType || QualiFinal || IncludeInHandicapCalculations || NumberOfWinners "
                "FROM Competitions"),
              "14102");
}

TEST_F(CompetitionEditor, AnAwardOfOneAndAHalfOpenedAndSavedStaysOneAndAHalf) {
    // A local event whose Local points are whole; the award was stored with
    // a half (by the scoring program or an earlier version).
    clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, NatCode, MasterPointsType, "
                    "MasterPointsColour) Values ('Cup', 45418, 'EBU', 1, 1)");
    // The award has colour 0 (Local) and its competition colour 1 (Green), so the test also shows
    // that amending does not move the award to the competition's colour.
    clubSql(folder, "Insert into MasterPoints (CompetitionID, SessionNo, MembershipNumber, NonMemberName, "
                    "MasterPoints, Colour, Status) Values (1, 1, -1, 'Ann Guest', 1.5, 0, 0)");
    list().Populate();
    list().OpenEditor(1);
    ASSERT_EQ(editor().grid()->Rows(), 2);
    // OK is pressed with the points left as they were shown. The half has to survive both the
    // dialog's showing of it and its reading back, without being rounded to 1 or 2.
    script.onShowModal("frmMPDetails", [](Form& f) {
        EXPECT_EQ(f.control<TextBox>("tbPoints")->Text(), "1.5");
        f.control<CommandButton>("OK")->click();
    });
    script.expectPopup("mnuFloater", "mnuAmend");
    rightClickAward(1);
    c<CommandButton>("OK")->click();
    EXPECT_FALSE(editor().isVisible());
    EXPECT_EQ(q("SELECT MasterPoints || ':' || Colour FROM MasterPoints"), "1.5:0");
    // If the dialog had never opened, its checks would not have run and the stored 1.5 would still
    // be there. An empty queue proves that it did.
    EXPECT_EQ(script.pending(), 0u);
}

// An award in another colour than its competition's is amended in its own:
// the dialog opens on it, and the amended award keeps it.
TEST_F(CompetitionEditor, AnAwardIsAmendedInItsOwnColourNotTheCompetitions) {
    // The two colours are tried both ways round, so that neither a fixed default nor the
    // competition's colour can pass both cases.
    const struct {
        int competitionColour, awardColour;
        const char* shown;
    } cases[] = {{0, 1, "Green Points:"}, {1, 0, "Local Points:"}};
    int id = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shown);
        // The insert names no ID and counts on the file numbering its competitions 1, 2 in turn.
        // Both cases share one club file, hence the separate names and the Where clause in the
        // last query.
        ++id;
        clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, NatCode, MasterPointsType, "
                        "MasterPointsColour) Values ('Cup " + std::to_string(id) + "', 45418, 'EBU', 1, " +
                            std::to_string(k.competitionColour) + ")");
        clubSql(folder, "Insert into MasterPoints (CompetitionID, SessionNo, MembershipNumber, NonMemberName, "
                        "MasterPoints, Colour, Status) Values (" + std::to_string(id) + ", 1, -1, 'Ann Guest', 3, " +
                            std::to_string(k.awardColour) + ", 0)");
        list().Populate();
        list().OpenEditor(id);
        ASSERT_EQ(editor().CurrentColour, k.competitionColour);
        ASSERT_EQ(editor().grid()->Rows(), 2);
        // Capturing the case by reference is sound here, because the dialog opens and closes
        // within rightClickAward, before the loop moves on.
        script.onShowModal("frmMPDetails", [&k](Form& f) {
            EXPECT_EQ(f.control<ComboBox>("ChooseColour")->Text(), k.shown);
            EXPECT_EQ(static_cast<frmMPDetails&>(f).Colour, k.awardColour);
            f.control<TextBox>("tbPoints")->setText("4");
            f.control<CommandButton>("OK")->click();
        });
        script.expectPopup("mnuFloater", "mnuAmend");
        rightClickAward(1);
        EXPECT_EQ(script.pending(), 0u);
        c<CommandButton>("OK")->click();
        EXPECT_FALSE(editor().isVisible());
        // The changed points prove that the amended award was written, and the second number that
        // it kept its colour: 4.0:1 in the first case and 4.0:0 in the second.
        EXPECT_EQ(q("SELECT MasterPoints || ':' || Colour FROM MasterPoints Where CompetitionID = " +
                    std::to_string(id)),
                  "4.0:" + std::to_string(k.awardColour));
    }
}

TEST_F(CompetitionEditor, ACompetitionDeletedMeanwhileIsNotFoundAndNotSaved) {
    clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, NatCode, MasterPointsType) Values ('Cup', 38357, 'EBU', 1)");
    list().Populate();
    list().OpenEditor(1);
    // The row goes while the editor is open on it, so the editor still holds an id that no longer
    // exists.
    clubSql(folder, "Delete from Competitions");
    // The new award gives the save something to write. Without it the empty MasterPoints table
    // below would prove nothing.
    answerGuest("Late Guest", "2");
    script.expectPopup("mnuNewFloater", "mnuNew2");
    QTest::mouseClick(editor().grid()->viewport(), Qt::RightButton, {},
                      editor().grid()->visualRect(editor().grid()->model()->index(0, 0)).center());
    script.expectBox("Competition Not Saved", "Competition no longer in database", vbOK);
    c<CommandButton>("OK")->click();
    // The editor stays open after the refusal, so the user's entries are not lost.
    EXPECT_TRUE(editor().isVisible());
    EXPECT_EQ(q("SELECT count(*) FROM MasterPoints"), "0");

    script.expectBox("Competition Not Found", "Competition no longer in database", vbOK);
    list().OpenEditor(1);
    // The test does not call Populate again: the failed attempt to open the competition is itself
    // what clears the stale row, leaving only the header.
    EXPECT_EQ(list().grid()->Rows(), 1);
}

// As the competitions list and the awards browser do: the grid takes what
// the window gains, the right-hand frame keeps to the right edge and the
// buttons to the bottom right; below the size it opened at nothing moves.
TEST_F(CompetitionEditor, TheGridAndFramesFollowTheWindowAsItGrows) {
    ASSERT_TRUE(menuItem(list(), "mnuCompNew")->click());
    auto* grid = editor().grid();
    auto* info = c<QWidget>("CompetitionInformation");
    auto* buttons = c<QWidget>("ButtonFrame");
    struct Place {
        int gridWidth, gridHeight, infoLeft, infoTop, buttonsLeft, buttonsTop;
    };
    auto place = [&] {
        return Place{Width(grid), Height(grid), Left(info), Top(info), Left(buttons), Top(buttons)};
    };
    // The places at load are the base for every case, so the growths in the table are measured
    // from here and not from the case before.
    const Place design = place();
    const int width = editor().ScaleWidth(), height = editor().ScaleHeight();
    // A twip is 1/1440 inch, which makes 15 to a pixel at 96 dots per inch, so this allows for two
    // pixels of rounding.
    constexpr int kPixel = 30; // twips lost to whole pixels
    struct Case {
        int dw, dh;         // the window's growth over its size at load
        int gw, gh, fx, fy; // the grid's growth, the frames' shift
    };
    // In turn: smaller than at load, larger, wider but lower (the height
    // keeps what the last larger size gave it), back to the size at load.
    for (const Case& k : {Case{-900, -600, 0, 0, 0, 0}, Case{1500, 900, 1500, 900, 1500, 900},
                          Case{600, -600, 600, 900, 600, 900}, Case{0, 0, 0, 0, 0, 0}}) {
        // The order of the cases matters, since the third depends on the second. From 1500 by 900
        // larger, the width comes down to 600 over the size at load, and grid and frames follow
        // it. The height falls 600 below that size, and there they keep the 900 gained before.
        editor().setClientSize(width + k.dw, height + k.dh);
        const Place now = place();
        EXPECT_NEAR(now.gridWidth, design.gridWidth + k.gw, kPixel) << k.dw << "x" << k.dh;
        EXPECT_NEAR(now.gridHeight, design.gridHeight + k.gh, kPixel) << k.dw << "x" << k.dh;
        EXPECT_NEAR(now.infoLeft, design.infoLeft + k.fx, kPixel) << k.dw << "x" << k.dh;
        EXPECT_EQ(now.infoTop, design.infoTop) << "the right-hand frame keeps its top";
        EXPECT_NEAR(now.buttonsLeft, design.buttonsLeft + k.fx, kPixel) << k.dw << "x" << k.dh;
        EXPECT_NEAR(now.buttonsTop, design.buttonsTop + k.fy, kPixel) << k.dw << "x" << k.dh;
        if (k.dw == 1500 && k.dh == 900) dz::forms::testing::saveScreenshot(editor(), "Tallyhall/frmCompetitionDetails-wide");
    }
}

// The award dialog has a fixed border: it cannot be resized, minimised or
// maximised.
TEST_F(CompetitionEditor, TheAwardDialogHasAFixedBorder) {
    // Qt keeps a window from being resized when its smallest and largest sizes are equal. The
    // dialog is only loaded, not shown, as its sizes and window flags can be read without that.
    frmMPDetails& dialog = editor().awardDialog();
    dialog.Load();
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(CompetitionEditor, TeamsTakeIMPScoringAndDisableTheList) {
    ASSERT_TRUE(menuItem(list(), "mnuCompNew")->click());
    // The item data is the type code, where 2 is teams. Teams leave only IMP scoring, so the list
    // is fixed. Code 4, which has the Swiss flag without the teams flag, brings back the pairs
    // default and frees the list.
    SelectItemByData(*c<ComboBox>("CompType"), 2);
    EXPECT_EQ(c<ComboBox>("ScoreMethod")->Text(), "IMP");
    EXPECT_FALSE(c<ComboBox>("ScoreMethod")->isEnabled());
    SelectItemByData(*c<ComboBox>("CompType"), 4);
    EXPECT_EQ(c<ComboBox>("ScoreMethod")->Text(), "Match Pointed Pairs");
    EXPECT_TRUE(c<ComboBox>("ScoreMethod")->isEnabled());
    // Characters other than digits are taken out of the number of tables, so "1x2" becomes "12".
    c<TextBox>("NumTables")->setText("1x2");
    EXPECT_EQ(c<TextBox>("NumTables")->Text(), "12");
    c<CommandButton>("Cancel")->click();
    EXPECT_EQ(q("SELECT count(*) FROM Competitions"), "0");
}

// Insert, pressed and let go with the focus on any control of the window,
// starts one new award: the member chooser and the award dialog come once
// each, and the user answers both from the keyboard (the arrows and Enter
// in the chooser, the points and Enter in the award dialog), so that their
// own keys are delivered while the Insert key's are still on their way.
TEST_F(CompetitionEditor, InsertFromAnyControlStartsOneNewAward) {
    // There is one member for each control tried. The names are in alphabetical order, so that the
    // position in the chooser matches the index here.
    const std::vector<std::string> names = {"Abel", "Baker", "Clark", "Dixon", "Ellis", "Fry", "Gale",
                                            "Hale", "Ings",  "Jones", "Kerr",  "Lowe",  "Moss", "Nash"};
    for (std::size_t i = 0; i < names.size(); ++i)
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                        "Values (" + std::to_string(100 + i) + ", 'Al', '', '" + names[i] + "', 1)");
    ASSERT_TRUE(menuItem(list(), "mnuCompNew")->click());
    c<TextBox>("tbName")->setText("Key Cup");
    std::vector<QWidget*> targets;
    for (const char* name : {"MasterPointsList", "Calendar", "tbName", "NumTables", "cbTwoWinners", "Parwell", "cbGov",
                             "CompType", "ScoreMethod", "mpType", "mpColour", "cbQualiFinal", "OK", "Cancel"}) {
        QWidget* w = c<QWidget>(name);
        if (w->isEnabled()) targets.push_back(w); // the keyboard cannot reach a disabled control
    }
    targets.push_back(&editor());
    // Each target needs a member of its own. Fourteen controls are listed, Parwell is disabled for
    // a new competition, and the window itself is added, which makes 14 at the most.
    ASSERT_LE(targets.size(), names.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string what = targets[i]->objectName().toStdString();
        script.onShowModal("frmChooseMember", [i](Form& f) {
            NamePicker* picker = static_cast<frmChooseMember&>(f).memberList();
            // Home makes the start certain, then i steps down reach names[i]: for i = 2, from Abel
            // to Clark. A stray key from the round before would end on another member and show up
            // in the count by name below.
            QTest::keyClick(picker, Qt::Key_Home);
            for (std::size_t down = 0; down < i; ++down) QTest::keyClick(picker, Qt::Key_Down);
            QTest::keyClick(picker, Qt::Key_Return);
        });
        script.onShowModal("frmMPDetails", [](Form& f) {
            auto* points = f.control<TextBox>("tbPoints");
            QTest::keyClicks(points, "2");
            QTest::keyClick(points, Qt::Key_Return);
        });
        // keyClick sends both the press and the release. An award started on each of them, or once
        // by the control and again by the window, would bring up a second chooser that nothing in
        // the queue answers.
        QTest::keyClick(targets[i], Qt::Key_Insert);
        script.verify();
        // The grid holds the header, the i awards from earlier rounds and the new one, hence i +
        // 2.
        ASSERT_EQ(editor().grid()->Rows(), static_cast<int>(i) + 2) << what;
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        int rows = 0;
        // The number of rows alone could hide one member entered twice and another missed, so each
        // name is counted as well.
        for (int row = 1; row < editor().grid()->Rows(); ++row)
            if (editor().grid()->TextMatrix(row, 0).find(names[i]) != std::string::npos) ++rows;
        EXPECT_EQ(rows, 1) << names[i];
    }
    // One chooser and one award dialog for each target, and no message box in between.
    EXPECT_EQ(script.modalForms().size(), 2 * targets.size());
    EXPECT_TRUE(script.boxes().empty());
    c<CommandButton>("Cancel")->click();
}

TEST_F(CompetitionEditor, ANewAwardGoesToTheMemberPickedInTheChooser) {
    clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                    "Values (17, 'Dee', '', 'Brown', 1)");
    ASSERT_TRUE(menuItem(list(), "mnuCompNew")->click());
    c<TextBox>("tbName")->setText("Monday Pairs");
    script.onShowModal("frmChooseMember", [](Form& f) {
        auto& chooser = static_cast<frmChooseMember&>(f);
        EXPECT_EQ(f.Caption(), "Select member for Master Points");
        NamePicker* names = chooser.memberList();
        // The member is found by the text shown, as the chooser's order is not what is tested
        // here. The -1 remains if no item holds the name, and the check after the loop stops
        // before it is used as an index.
        int at = -1;
        for (int i = 0; i < names->ListCount(); ++i)
            if (names->ItemText(i).find("Brown") != std::string::npos) at = i;
        ASSERT_GE(at, 0);
        names->setSelectedIndex(at);
        f.control<CommandButton>("OK")->click();
    });
    script.onShowModal("frmMPDetails", [](Form& f) {
        // The name in the dialog shows that the member picked was handed on from the chooser
        // before the points are entered.
        EXPECT_NE(f.control<Label>("MemberName")->Caption().find("Brown"), std::string::npos);
        f.control<TextBox>("tbPoints")->setText("4");
        f.control<CommandButton>("OK")->click();
    });
    script.expectPopup("mnuNewFloater", "mnuNew2");
    QRect header = editor().grid()->visualRect(editor().grid()->model()->index(0, 0));
    QTest::mouseClick(editor().grid()->viewport(), Qt::RightButton, {}, header.center());
    c<CommandButton>("OK")->click();
    // The award carries the member's own number 17 and not the -1 of a guest, and starts with
    // status 0.
    EXPECT_EQ(q("SELECT MembershipNumber || ':' || MasterPoints || ':' || Status FROM MasterPoints"), "17:4.0:0");
}
