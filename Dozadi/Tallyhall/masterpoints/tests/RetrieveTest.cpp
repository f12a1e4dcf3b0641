// Retrieving credited awards: every award credited on the chosen day goes
// back to not credited, the days beside are untouched, the messages, the
// dialog on the hosted date selector, and a database that fails.
#include "Tallyhall/masterpoints/RetrieveMP.h"
#include "Tallyhall/masterpoints/frmRetrieveMP.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Hosting.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/runtime/DateTime.h"

#include <gtest/gtest.h>

namespace {

using namespace dz::forms;

// Checks the retrieval of credited awards in layers: the wording for a count, the database update,
// the dialog that joins the two, and the menu item that opens the dialog. The count from
// RetrieveCreditedAwards() decides the message and whether the dialog closes. The database tests
// share six seeded awards around one day and compare the whole table as a single text, so a change
// to a neighbouring row shows too. They call createObjects() or start() before using the program's
// database.
TEST(RetrieveReport, OneManyOrNone) {
    struct Case {
        std::int32_t n;
        const char* title;
        const char* text;
        bool retrieved;
    };
    // One is spelled out with a singular noun and other counts are given in digits. Zero has its
    // own title and is the only case with Retrieved false, which matches the dialog staying open
    // when nothing is found.
    for (const Case& c : std::vector<Case>{
             {1, "Master Points Retrieved", "Successfully retrieved one Master Point award.", true},
             {2, "Master Points Retrieved", "Successfully retrieved 2 Master Point awards.", true},
             {317, "Master Points Retrieved", "Successfully retrieved 317 Master Point awards.", true},
             {0, "No awards found", "No Master Point awards found on the specified date", false},
         }) {
        const RetrieveReport r = RetrieveReportFor(c.n);
        EXPECT_EQ(r.Title, c.title) << c.n;
        EXPECT_EQ(r.Text, c.text) << c.n;
        EXPECT_EQ(r.Retrieved, c.retrieved) << c.n;
    }
}

// Seeds the club in the constructor, so the awards are in the file before a test body creates the
// program's objects or starts it.
class Retrieve : public tallyhalltest::ProgramFixture {
protected:
    Retrieve() {
        folder = useClub("Oak Club");
        clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode) Values "
                        "('Pairs', 39900, 2, 'EBU')");
        // One direct credit and two certificates on the day, one award on
        // each day beside it, one never credited.
        const std::string d = cDatabase::SQLDate(day);
        const std::string before = cDatabase::SQLDate(day - 1), after = cDatabase::SQLDate(day + 1);
        // A to F get the IDs 1 to 6 that the tests rely on. C differs from B only in
        // RecordUpdated, to show that retrieval leaves that column alone.
        clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                        "Colour, Status, DateCredited, RecordUpdated) Values "
                        "(1, -1, 'A', 1, 0, 2, " + d + ", 1), (1, -1, 'B', 1, 0, 1, " + d + ", 1), "
                        "(1, -1, 'C', 1, 0, 1, " + d + ", 0), (1, -1, 'D', 1, 0, 1, " + before + ", 1), "
                        "(1, -1, 'E', 2, 0, 2, " + after + ", 1), (1, -1, 'F', 1, 0, 0, Null, 0)");
    }
    // Reads the club's file directly instead of through g_cDatabase, so it sees what was actually
    // stored.
    std::string scalar(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    std::string rows() {
        // A Null joined to text gives Null, and group_concat would then drop the row; ifnull keeps
        // F in the list as "0/-/0". The inner query puts the rows in ID order.
        return scalar("Select group_concat(Status || '/' || ifnull(DateCredited, '-') || '/' || RecordUpdated, ' ') "
                      "From (Select * From MasterPoints Order by ID)");
    }
    // Only the Status of A, B and C changes: A goes from 2/day/1 to 0/day/1. The credit date
    // stays, as do the rows for the day before and the day after.
    std::string expectedAfter() {
        const std::string d = cDatabase::SQLDate(day);
        return "0/" + d + "/1 0/" + d + "/1 0/" + d + "/0 1/" + cDatabase::SQLDate(day - 1) + "/1 2/" +
               cDatabase::SQLDate(day + 1) + "/1 0/-/0";
    }

    // Initialised before the constructor's body runs, which already uses it to build the seeded
    // dates.
    const double day = dz::rt::DateSerial(2011, 6, 14);
    std::string folder;
};

TEST_F(Retrieve, TheDaysAwardsGoBackAndTheDaysBesideStay) {
    createObjects();
    EXPECT_EQ(RetrieveCreditedAwards(day), 3);
    EXPECT_EQ(rows(), expectedAfter());
    // Chosen again, the same awards are counted again and stay uncredited.
    EXPECT_EQ(RetrieveCreditedAwards(day), 3);
    EXPECT_EQ(rows(), expectedAfter());
    EXPECT_EQ(RetrieveCreditedAwards(day + 7), 0);
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(Retrieve, TheDialogRetrievesTheDayChosen) {
    createObjects();
    frmRetrieveMP dialog;
    dialog.Initialise();
    EXPECT_EQ(dialog.Caption(), "Retrieve Master Points");
    EXPECT_EQ(dialog.dateSelector()->get("Value").toDouble(), dz::rt::Today()) << "starts at today";
    dialog.Show();

    // Nothing credited today: the dialog stays for another day.
    script.expectBox("No awards found", "No Master Point awards found on the specified date", vbOK);
    dialog.control<CommandButton>("OK")->click();
    EXPECT_TRUE(dialog.isVisible());

    // The date is set through the hosted control's own Value property, the one the dialog starts
    // from today.
    dialog.dateSelector()->let("Value", dz::com::Variant(dz::com::Date{day}));
    dz::forms::testing::saveScreenshot(&dialog, "Tallyhall/frmRetrieveMP");
    script.expectBox("Master Points Retrieved", "Successfully retrieved 3 Master Point awards.", vbOK);
    dialog.control<CommandButton>("OK")->click();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.boxes().back().buttons, vbInformation);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(rows(), expectedAfter());

    // Reopened, it starts at today again; Cancel touches nothing.
    dialog.Initialise();
    EXPECT_EQ(dialog.dateSelector()->get("Value").toDouble(), dz::rt::Today());
    // The first retrieval left award 2 at 0, so it is set to 1 by hand and must still read 1 after
    // Cancel.
    clubSql(folder, "Update MasterPoints Set Status = 1 Where ID = 2");
    dialog.Show();
    dialog.control<CommandButton>("Cancel")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(scalar("Select Status From MasterPoints Where ID = 2"), "1");
}

// Renaming the table makes the query fail once the database is open. The error must name the
// table, the open count must return to zero, and the dialog must stay up so the user can try
// again.
TEST_F(Retrieve, ADatabaseFailureIsReportedAndTheDataLayerClosed) {
    createObjects();
    clubSql(folder, "Alter Table MasterPoints Rename To OldMasterPoints");
    frmRetrieveMP dialog;
    dialog.Initialise();
    dialog.dateSelector()->let("Value", dz::com::Variant(dz::com::Date{day}));
    dialog.Show();
    script.expectTitle("Retrieve Master Points", vbOK);
    dialog.control<CommandButton>("OK")->click();
    ASSERT_EQ(script.pending(), 0u);
    EXPECT_NE(script.boxes().back().text.find("MasterPoints"), std::string::npos) << script.boxes().back().text;
    EXPECT_EQ(script.boxes().back().buttons, vbExclamation);
    EXPECT_EQ(g_cDatabase->openCount(), 0);
    EXPECT_TRUE(dialog.isVisible());
    dialog.Hide();
}

TEST_F(Retrieve, ToolsRetrieveOpensTheDialog) {
    start();
    ASSERT_TRUE(running());
    // The handler runs while the modal dialog is up, so it and the expected box must be registered
    // before the menu item is clicked.
    script.onShowModal("frmRetrieveMP", [&](Form& f) {
        static_cast<frmRetrieveMP&>(f).dateSelector()->let("Value", dz::com::Variant(dz::com::Date{day}));
        f.control<CommandButton>("OK")->click();
    });
    script.expectBox("Master Points Retrieved", "Successfully retrieved 3 Master Point awards.", vbOK);
    MenuItem* item = menuItem(main(), "mnuRetrieve");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Enabled());
    item->click();
    EXPECT_EQ(script.modalForms(), std::vector<std::string>{"frmRetrieveMP"});
    EXPECT_EQ(rows(), expectedAfter());
}

} // namespace
