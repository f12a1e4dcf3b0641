// The award dialog with the EBU plug-in, with a plug-in whose colours allow
// decimals and with no plug-in for the body; and the competition editor when
// no plug-in is installed or the competition's body has none.
#include "Tallyhall/masterpoints/frmCompetitionDetails.h"
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/masterpoints/frmMPDetails.h"
#include "Tallyhall/masterpoints/frmMasterPoints.h"
#include "Tallyhall/masterpoints/tests/AwardsCalculator.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/runtime/DateTime.h"

#include <QTest>

namespace {

using namespace dz::forms;
using awardstest::AwardsCalculator;

// Drives the award dialog and the competition editor through their controls, then checks the
// fields, control texts and database rows that result. The dialog's tests need the program objects
// made in SetUp, since a plug-in can be added to their list only afterwards; a test then
// initialises the dialog, types, and reads the answer from its public fields. The editor's tests
// start the whole program, script the reply to a box, popup or modal form before the action that
// raises it, and read the outcome back from the club's database.
class AwardDialog : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        useClub("Hazel Club");
        createObjects();
        // The plug-in list is dereferenced later; a fatal failure in SetUp keeps the test body
        // from running with a null pointer.
        ASSERT_TRUE(g_cMPCalculators);
    }
    // A plug-in of body XYZ: level 1 in Green (whole points) and Gold (up to
    // two decimals).
    void useDecimalPlugin() {
        xyz = dz::com::makeObject<AwardsCalculator>();
        xyz->coloursByLevel = {{1, "1&2"}};
        xyz->colourNames = {{1, "Green"}, {2, "Gold"}};
        // Green has no entry, so the plug-in answers 0 decimals for it and only Gold accepts a
        // decimal point.
        xyz->maxDecimals = {{2, 2}};
        // The dialog finds the plug-in by its acronym, which defaults to XYZ, so tests pass that
        // as the body.
        g_cMPCalculators->All.push_back(dz::com::Object(xyz));
    }
    std::vector<std::string> colours() {
        std::vector<std::string> out;
        auto* list = dialog.control<ComboBox>("ChooseColour");
        for (int i = 0; i < list->ListCount(); ++i) out.push_back(list->List(i));
        return out;
    }
    // A new award's dialog for a non-member (the chooser is not offered).
    void newAward(const std::string& body, std::int32_t colour, std::int16_t session = 1) {
        // The -1 with an empty name and 0 points stands for an award not yet given; the tests of
        // amended awards pass a name and points in the same places.
        dialog.Initialise(body, 1, "Cup", dz::rt::DateSerial(2024, 5, 1), 1, colour, session, -1, "", 0, 0, false);
        dialog.control<CheckBox>("cbNonMember")->setValue(vbChecked);
        dialog.control<TextBox>("NonMemberName")->setText("Gus Guest");
    }
    // Types into an emptied box, so that each call starts from the same state, and returns what
    // the dialog left there. For a colour of whole points "2.5" comes back as "25".
    std::string typePoints(const std::string& text) {
        auto* points = dialog.control<TextBox>("tbPoints");
        points->setText("");
        points->setText(text);
        return points->Text();
    }
    frmMPDetails dialog;
    dz::com::Ref<AwardsCalculator> xyz;
};

} // namespace

TEST_F(AwardDialog, AnEBULocalCompetitionOffersLocalAndGreenWithWholePoints) {
    newAward("EBU", 0);
    EXPECT_EQ(colours(), (std::vector<std::string>{"Local Points:", "Green Points:"}));
    EXPECT_EQ(dialog.control<ComboBox>("ChooseColour")->Text(), "Local Points:");
    EXPECT_TRUE(dialog.control<ComboBox>("ChooseColour")->isEnabled());
    EXPECT_EQ(dialog.control<TextBox>("tbSession")->Text(), "1");
    // The decimal point is dropped and the digits stay, so the award becomes 25 and is not rounded
    // to 2 or 3.
    EXPECT_EQ(typePoints("2.5"), "25");
    EXPECT_EQ(dialog.Award, 25);
    dialog.control<ComboBox>("ChooseColour")->setListIndex(1);
    EXPECT_EQ(dialog.Colour, 1);
}

TEST_F(AwardDialog, ColoursThatAllowDecimalsKeepThemAndOthersDoNot) {
    useDecimalPlugin();
    // Colour 2 is the second entry of "1&2", so Gold must be selected although Green heads the
    // list.
    newAward("XYZ", 2, 3);
    EXPECT_EQ(colours(), (std::vector<std::string>{"Green Points:", "Gold Points:"}));
    EXPECT_EQ(dialog.control<ComboBox>("ChooseColour")->Text(), "Gold Points:");
    EXPECT_EQ(dialog.control<TextBox>("tbSession")->Text(), "3");
    EXPECT_EQ(typePoints("2.5"), "2.5");
    // Halves are exact in binary, so comparing doubles for equality is sound here and for 1.5
    // below.
    EXPECT_EQ(dialog.Award, 2.5);
    EXPECT_TRUE(dialog.control<CommandButton>("OK")->isEnabled());
    EXPECT_EQ(typePoints("0.5"), "0.5");
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled()); // less than a whole point

    // List positions start at 0 while the colours of this level start at 1, so Colour must come
    // from the plug-in's number and not from the index.
    dialog.control<ComboBox>("ChooseColour")->setListIndex(0);
    EXPECT_EQ(dialog.Colour, 1);
    EXPECT_EQ(typePoints("2.5"), "25");

    // A colour the level does not allow starts on the level's first.
    newAward("XYZ", 7);
    EXPECT_EQ(dialog.control<ComboBox>("ChooseColour")->Text(), "Green Points:");
    EXPECT_EQ(dialog.Colour, 1);
}

TEST_F(AwardDialog, AnAmendedAwardOfAColourWithDecimalsReturnsItsPoints) {
    useDecimalPlugin();
    // Amends a non-member's award: colour 2, session 2, player -1 with a name, 1.5 points and
    // status 1. The checks after OK expect these values back unchanged.
    dialog.Initialise("XYZ", 1, "Cup", dz::rt::DateSerial(2024, 5, 1), 1, 2, 2, -1, "Gus Guest", 1.5, 1, false);
    EXPECT_EQ(dialog.control<TextBox>("tbPoints")->Text(), "1.5");
    EXPECT_EQ(dialog.control<TextBox>("NonMemberName")->Text(), "Gus Guest");
    // The recipient of an existing award is fixed, so both ways of choosing another are off.
    EXPECT_FALSE(dialog.control<CheckBox>("cbNonMember")->isEnabled());
    EXPECT_FALSE(dialog.control<CommandButton>("ChooseMember")->isEnabled());
    dialog.control<CommandButton>("OK")->click();
    EXPECT_FALSE(dialog.Cancelled);
    EXPECT_EQ(dialog.Award, 1.5);
    EXPECT_EQ(dialog.PlayerID, -1);
    EXPECT_EQ(dialog.PlayerName, "Gus Guest");
    EXPECT_EQ(dialog.RevisedStatus, 1);
    EXPECT_EQ(dialog.Colour, 2);
}

TEST_F(AwardDialog, AnAmendedAwardKeepsItsStoredPointsUntilTheUserTypes) {
    useDecimalPlugin();
    // 1.5 Green points, though Green takes whole points: opening it changes
    // nothing, not even after the session box changes.
    dialog.Initialise("XYZ", 1, "Cup", dz::rt::DateSerial(2024, 5, 1), 1, 1, 2, -1, "Gus Guest", 1.5, 0, false);
    // Filling the box from the stored award must not pass through the typing filter, which would
    // turn 1.5 into 15 for Green.
    EXPECT_EQ(dialog.control<TextBox>("tbPoints")->Text(), "1.5");
    EXPECT_EQ(dialog.Award, 1.5);
    // A change in another box must not make the dialog filter or reread the points either.
    dialog.control<TextBox>("tbSession")->setText("3");
    EXPECT_EQ(dialog.control<TextBox>("tbPoints")->Text(), "1.5");
    dialog.control<CommandButton>("OK")->click();
    EXPECT_EQ(dialog.Award, 1.5);

    // What the user types is filtered by the award's colour.
    dialog.Initialise("XYZ", 1, "Cup", dz::rt::DateSerial(2024, 5, 1), 1, 1, 2, -1, "Gus Guest", 1.5, 0, false);
    EXPECT_EQ(typePoints("2.5"), "25");
    EXPECT_EQ(dialog.Award, 25);
}

// With no plug-in there is nobody to name the colours or to limit the decimals. The list stays
// empty and disabled, and the typed text is taken as it is.
TEST_F(AwardDialog, WithoutAPlugInForTheBodyTheColourListIsOffAndDecimalsAreAllowed) {
    newAward("ABC", 4);
    EXPECT_TRUE(colours().empty());
    EXPECT_FALSE(dialog.control<ComboBox>("ChooseColour")->isEnabled());
    EXPECT_EQ(typePoints("2.5"), "2.5");
    dialog.control<CommandButton>("OK")->click();
    EXPECT_FALSE(dialog.Cancelled);
    EXPECT_EQ(dialog.Award, 2.5);
    // The colour number cannot be looked up, so the one passed in must come back untouched.
    EXPECT_EQ(dialog.Colour, 4);
}

namespace {

class EditorWithoutPlugIns : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        folder = useClub("Hazel Club");
        start();
        ASSERT_TRUE(running());
    }
    // Reads a single value straight from the club's database, independent of what the forms show.
    // Tests join several columns with || to check a whole row in one string.
    std::string q(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    frmCompetitions& list() { return main().competitions(); }
    frmCompetitionDetails& editor() { return list().editor(); }
    std::string folder;
};

} // namespace

TEST_F(EditorWithoutPlugIns, ANewCompetitionIsNotMasterPointedAndKeepsNoAwards) {
    // The plug-ins are removed after the start and before the editor opens. The default calculator
    // is held separately, so emptying the list alone would leave it in place.
    g_cMPCalculators->All.clear();
    g_cMPCalculators->DefaultCalculator = dz::com::Object();
    ASSERT_TRUE(main().runCommand("mnuViewCompetitions"));
    // The box appears inside the click below, so its reply has to be scripted first.
    script.expectBox("No Plug-ins installed", "There are no Master Point plug-ins installed on your computer.", vbOK);
    ASSERT_TRUE(menuItem(list(), "mnuCompNew")->click());
    EXPECT_EQ(editor().GovAcronym, "");
    EXPECT_EQ(editor().control<ComboBox>("mpType")->Text(), "Not Master Pointed");
    EXPECT_FALSE(editor().control<ComboBox>("mpType")->isEnabled());
    EXPECT_FALSE(editor().control<ComboBox>("mpColour")->isEnabled());
    editor().control<TextBox>("tbName")->setText("Plain Pairs");

    // Both modal forms run inside the mouse click further down. Cancelling the member chooser
    // leaves the guest to be entered by hand in the award dialog.
    script.onShowModal("frmChooseMember", [](Form& c) { c.control<CommandButton>("Cancel")->click(); });
    script.onShowModal("frmMPDetails", [](Form& f) {
        EXPECT_FALSE(f.control<ComboBox>("ChooseColour")->isEnabled());
        f.control<CheckBox>("cbNonMember")->setValue(vbChecked);
        f.control<TextBox>("NonMemberName")->setText("Gus Guest");
        f.control<TextBox>("tbPoints")->setText("2.5");
        EXPECT_EQ(f.control<TextBox>("tbPoints")->Text(), "2.5");
        f.control<CommandButton>("OK")->click();
    });
    script.expectPopup("mnuNewFloater", "mnuNew2");
    // Mouse events of a Qt item view go to its viewport, and visualRect gives the cell in viewport
    // coordinates. Row 0 is the heading, as there is no award to click on yet.
    QTest::mouseClick(editor().grid()->viewport(), Qt::RightButton, {},
                      editor().grid()->visualRect(editor().grid()->model()->index(0, 0)).center());
    // The heading plus one award; the next check needs row 1 to exist.
    ASSERT_EQ(editor().grid()->Rows(), 2);
    EXPECT_EQ(editor().grid()->TextMatrix(1, 1), "2.5");

    // Without a level the competition keeps no awards: the editor asks first.
    script.expectBox("Tallyhall", "This action will delete all the Master Point awards records", vbYes);
    editor().control<CommandButton>("OK")->click();
    EXPECT_FALSE(editor().isVisible());
    // Level 0 and an empty body are stored, hence the colon at the end.
    EXPECT_EQ(q("SELECT CompetitionName || ':' || MasterPointsType || ':' || NatCode FROM Competitions"),
              "Plain Pairs:0:");
    EXPECT_EQ(q("SELECT count(*) FROM MasterPoints"), "0");
}

TEST_F(EditorWithoutPlugIns, ACompetitionOfABodyWithoutAPlugInKeepsItsLevelAndItsAwardsAreListed) {
    // The rows are written directly, because the editor's level list is disabled for a body
    // without a plug-in. The award refers to competition 1, the same number the editor is opened
    // with.
    clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, NatCode, MasterPointsType, "
                    "MasterPointsColour) Values ('Away Cup', 45400, 'ABC', 3, 2)");
    clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, Status) "
                    "Values (1, -1, 'Gus Guest', 2, 0)");
    ASSERT_TRUE(main().runCommand("mnuViewCompetitions"));
    script.expectBox("Plug in not installed", "The plug-in module for ABC Master Points is not installed", vbOK);
    list().OpenEditor(1);
    ASSERT_TRUE(editor().isVisible());
    // Level 3 and colour 2 have no names without the plug-in, so placeholders are shown and the
    // choice is locked.
    EXPECT_EQ(editor().control<ComboBox>("mpType")->Text(), "Unknown Level");
    EXPECT_EQ(editor().control<ComboBox>("mpColour")->Text(), "Unknown");
    EXPECT_FALSE(editor().control<ComboBox>("mpType")->isEnabled());
    // No box about deleting awards is scripted here: the level is not 0, so saving leaves the
    // awards alone.
    editor().control<CommandButton>("OK")->click();
    // The placeholder texts must not replace the stored numbers when the editor saves.
    EXPECT_EQ(q("SELECT MasterPointsType || ':' || MasterPointsColour || ':' || NatCode FROM Competitions"), "3:2:ABC");
    EXPECT_EQ(q("SELECT count(*) FROM MasterPoints"), "1");

    // The browser lists the award in whole points with the body's acronym.
    bool opened = false;
    // The checks sit inside the callback and would be skipped unnoticed if the form never
    // appeared; the flag exposes that.
    script.onShowModal("frmMasterPoints", [&](Form& f) {
        opened = true;
        FlexGrid* grid = static_cast<frmMasterPoints&>(f).grid();
        ASSERT_EQ(grid->Rows(), 2);
        EXPECT_EQ(grid->TextMatrix(1, 0), "Gus Guest");
        EXPECT_EQ(grid->TextMatrix(1, 1), "2ABC");
        f.control<CommandButton>("Cancel")->click();
    });
    ASSERT_TRUE(main().runCommand("mnuViewMp"));
    EXPECT_TRUE(opened);
}
