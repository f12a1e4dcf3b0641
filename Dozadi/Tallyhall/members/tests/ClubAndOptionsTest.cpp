// The club details dialog and the display options dialog, driven through
// their controls on a real club file.
#include "Tallyhall/members/frmClubName.h"
#include "Tallyhall/members/frmOptions.h"
#include "Tallyhall/members/frmPolicies.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/members/MembersLogic.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/Units.h"
#include "shared/Registry.h"

namespace {

using namespace dz::forms;

// The tests type into the club details and display options dialogs, click OK or Cancel, and then
// look where the result went. For club details that is the ClubNames table, read both directly and
// through g_cDatabase, and the registry, which holds the governing body and the report titles. For
// the options it is a callback for the colour and a stored marker for uncredited members. Most
// tests call Initialise again on the same dialog to see that what was stored is also what is shown
// next time.
class ClubDetails : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        folder = useClub("");
        createObjects();
    }
    // Reads the file past the data layer and so sees names in their stored, escaped form, where
    // LatestClubName gives them as typed.
    std::string db(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    // One complete visit to the dialog. Initialise comes first so that OK compares the new text
    // with the row stored by the visit before. A call without a number empties that box.
    void ok(const std::string& name, const std::string& number = "") {
        dialog.Initialise();
        dialog.control<TextBox>("ClubName")->setText(name);
        dialog.control<TextBox>("ClubNo")->setText(number);
        dialog.control<CommandButton>("OK")->click();
    }
    void setTitle(const std::string& report, const std::string& title) {
        Registry::SetRegString(Registry::HKEY_CURRENT_USER, std::string(kTallyhallKey) + "\\" + report, "Title", title);
    }
    std::string title(const std::string& report) {
        return Registry::GetRegString(Registry::HKEY_CURRENT_USER, std::string(kTallyhallKey) + "\\" + report, "Title",
                                      "<none>");
    }

    std::string folder;
    frmClubName dialog;
};

TEST_F(ClubDetails, AnEmptyClubNeedsANameAndOkAddsTheFirstRow) {
    dialog.Initialise();
    EXPECT_EQ(dialog.control<TextBox>("ClubName")->Text(), "");
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled());
    EXPECT_FALSE(dialog.control<Label>("WhyNot")->isHidden());
    EXPECT_EQ(dialog.control<Label>("WhyNot")->Caption(), "Club name not specified");
    dialog.control<TextBox>("ClubName")->setText("   ");
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled()) << "blanks are no name";
    auto* gov = dialog.control<ComboBox>("cbGoverningBody");
    ASSERT_EQ(gov->ListCount(), 1);
    EXPECT_EQ(gov->List(0), "English Bridge Union");
    EXPECT_EQ(gov->ListIndex(), 0);
    dz::forms::testing::saveScreenshot(&dialog, "Tallyhall/frmClubName");
    ok("Oak%club", "  EBU 1234  ");
    EXPECT_EQ(db("Select count(*) from ClubNames"), "1");
    EXPECT_EQ(db("Select Affiliation from ClubNames"), "EBU");
    // The percent sign is stored as %p, so "Oak%club" becomes "Oak%pclub". The number is stored
    // with its blanks and loses them only when the dialog loads it, as the ClubNo check below
    // shows.
    EXPECT_EQ(db("Select ClubName || '|' || ClubEBUNumber from ClubNames"), "Oak%pclub|  EBU 1234  ");
    EXPECT_EQ(g_cDatabase->LatestClubName(), "Oak%club") << "stored escaped, read back as typed";
    dialog.Initialise();
    EXPECT_EQ(dialog.control<TextBox>("ClubNo")->Text(), "EBU 1234");
    EXPECT_EQ(Registry::GetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", ""), "EBU");
}

TEST_F(ClubDetails, NamesRoundTripWithApostrophesAmpersandsAndAccents) {
    // Between them the names hold an apostrophe, which would end an SQL text if passed on as it
    // is, the percent sign used for escaping, and letters outside ASCII.
    const std::string names[] = {"O'Brien's & Co", "Café Élysée", "100% Bridge"};
    for (const auto& n : names) {
        ok(n);
        // Every pass renames the same club, so the data layer must return the newest name and not
        // the first.
        EXPECT_EQ(g_cDatabase->LatestClubName(), n);
        dialog.Initialise();
        EXPECT_EQ(dialog.control<TextBox>("ClubName")->Text(), n);
    }
}

TEST_F(ClubDetails, ANumberChangeUpdatesTheRowAndARenameKeepsTheHistory) {
    ok("Elm Club", "1");
    ok("Elm Club", "2");
    // Still one row, now with number 2: a new number under the same name overwrites the row.
    EXPECT_EQ(db("Select count(*) || ':' || max(ClubEBUNumber) from ClubNames"), "1:2");
    ok("Elm Club  ", "2"); // trailing blanks: a new row, but no rename of report titles
    EXPECT_EQ(db("Select count(*) from ClubNames"), "2");
    ok("Ash Club", "2");
    // The rows are now "Elm Club", "Elm Club" with trailing blanks, and "Ash Club"; a new name
    // adds a row and leaves the older ones as history.
    EXPECT_EQ(db("Select count(*) from ClubNames"), "3");
    EXPECT_EQ(g_cDatabase->LatestClubName(), "Ash Club");
}

TEST_F(ClubDetails, ARenameReplacesTheOldNameOnceInEveryStoredReportTitle) {
    ok("Elm Club");
    // The old name is found whatever its case, and the new one goes in as typed.
    setTitle("Members", "ELM CLUB members");
    // The name occurs twice here, and only the first is replaced.
    setTitle("Points", "Elm Club points of elm club");
    setTitle("Other", "Nothing to do with it");
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, std::string(kTallyhallKey) + "\\Untitled", "Other", "x");
    ok("Ash Club");
    EXPECT_EQ(title("Members"), "Ash Club members");
    EXPECT_EQ(title("Points"), "Ash Club points of elm club");
    EXPECT_EQ(title("Other"), "Nothing to do with it");
    EXPECT_EQ(title("Untitled"), "") << "a subkey without a title receives an empty one";
    // A change in trailing blanks alone must not touch the titles; replacing "Ash Club" by "Ash
    // Club " would leave two blanks before "members".
    ok("Ash Club ");
    EXPECT_EQ(title("Members"), "Ash Club members");
}

TEST_F(ClubDetails, AnUnknownGoverningBodySelectsTheFirstEntry) {
    // A code that the list does not hold. OK then stores the code of the selected entry over it.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "WBF");
    dialog.Initialise();
    EXPECT_EQ(dialog.control<ComboBox>("cbGoverningBody")->ListIndex(), 0);
    ok("Yew Club");
    EXPECT_EQ(Registry::GetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", ""), "EBU");
}

TEST_F(ClubDetails, PaymentPoliciesAndBackKeepsTheTyping) {
    // Through the main window's loop.
    useClub("Pine Club", defaultDataFolder());
    frmMemberList& main = start();
    ASSERT_TRUE(running());
    // The handlers are queued in the order in which the dialogs will open, and all of them before
    // the menu click, because that click returns only when the last dialog has closed.
    script.onShowModal("frmClubName", [](Form& f) {
        f.control<TextBox>("ClubName")->setText("Typed Name");
        f.control<CommandButton>("Policies")->click();
    });
    script.onShowModal("frmPolicies", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    script.onShowModal("frmClubName", [](Form& f) {
        EXPECT_EQ(f.control<TextBox>("ClubName")->Text(), "Typed Name");
        f.control<CommandButton>("Cancel")->click();
    });
    menuItem(main, "mnuViewClubname")->click();
    // This also proves that the third handler ran; a check inside a handler that is never called
    // cannot fail.
    EXPECT_EQ(script.modalForms(), (std::vector<std::string>{"frmClubName", "frmPolicies", "frmClubName"}));
    EXPECT_EQ(main.Caption(), "Pine Club Membership");
}

class Options : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        // The dialog hands the chosen colour and its name to this callback, which keeps them for
        // the tests to read.
        dialog.SetRetiredColour = [this](std::int32_t c, const std::string& n) {
            colour = c;
            name = n;
        };
    }
    bool selected(const char* option) { return dialog.control<OptionButton>(option)->Value(); }
    frmOptions dialog;
    // No colour used in these tests has this value, so finding it later means that the callback
    // was not called.
    std::int32_t colour = -1;
    std::string name;
};

TEST_F(Options, OpensOnTheGivenColourAndTheStoredMarker) {
    struct Case {
        std::int32_t colour;
        const char* name;
        const char* option; // nullptr: the user option
    };
    // A fixed option is selected only if colour and name both fit, the name in any case. "Navy"
    // with blue's colour and "Blue" with 0x123456 each fit by half and go to the user option.
    const Case cases[] = {
        {kBlue, "Blue", "oBlue"},   {kBlue, "BLUE", "oBlue"},  {kGreen, "green", "oGreen"},
        {kRed, "Red", "oRed"},      {0x000080, "Red", nullptr}, // the sample's colour is not Red's
        {kBlue, "Navy", nullptr},   {0x123456, "Blue", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same dialog serves all rows, so the user option must disappear again when a fixed
        // colour follows.
        dialog.Initialise(c.colour, c.name);
        const bool user = c.option == nullptr;
        EXPECT_EQ(!dialog.control<OptionButton>("oUser")->isHidden(), user);
        EXPECT_EQ(!dialog.control<Label>("lUser")->isHidden(), user);
        if (user) {
            EXPECT_TRUE(selected("oUser"));
            EXPECT_EQ(dialog.control<Label>("lUser")->Caption(), c.name);
            EXPECT_EQ(foreColor(dialog.control<Label>("lUser")), c.colour);
        } else {
            EXPECT_TRUE(selected(c.option));
        }
    }
    EXPECT_TRUE(selected("oucBlank"));
    dz::forms::testing::saveScreenshot(&dialog, "Tallyhall/frmOptions");
}

TEST_F(Options, RedStoresItsOwnColourAndMarkersAreStoredTrimmed) {
    dialog.Initialise(kBlue, "Blue");
    dialog.control<OptionButton>("oRed")->setValue(true);
    dialog.control<TextBox>("tbucUser")->setText("  nc  ");
    EXPECT_TRUE(selected("oucUser")) << "typing selects the user's marker";
    dialog.control<CommandButton>("OK")->click();
    EXPECT_EQ(colour, 0x0000C0);
    EXPECT_EQ(name, "Red");
    EXPECT_EQ(StoredUncreditedMarker(), "nc");
    dialog.Initialise(kRed, "Red");
    EXPECT_TRUE(selected("oucUser")) << "only the exact NC selects the NC option";
    EXPECT_EQ(dialog.control<TextBox>("tbucUser")->Text(), "nc");

    // Blanks alone are trimmed to nothing, which is the same as choosing the blank option, and
    // that is the option selected on the next start.
    dialog.control<TextBox>("tbucUser")->setText("   ");
    dialog.control<CommandButton>("OK")->click();
    EXPECT_EQ(StoredUncreditedMarker(), "");
    dialog.Initialise(kRed, "Red");
    EXPECT_TRUE(selected("oucBlank"));

    dialog.control<OptionButton>("oucDefault")->setValue(true);
    dialog.control<CommandButton>("OK")->click();
    dialog.Initialise(kRed, "Red");
    EXPECT_TRUE(selected("oucDefault"));

    dialog.control<TextBox>("tbucUser")->setText(" 50% O'Brien & Café ");
    dialog.control<CommandButton>("OK")->click();
    EXPECT_EQ(StoredUncreditedMarker(), "50% O'Brien & Café");
    dialog.Initialise(kRed, "Red");
    EXPECT_EQ(dialog.control<TextBox>("tbucUser")->Text(), "50% O'Brien & Café");

    // The OK clicks above have set the colour, so it is put back before the test of Cancel.
    colour = -1;
    dialog.control<OptionButton>("oGreen")->setValue(true);
    dialog.control<CommandButton>("Cancel")->click();
    EXPECT_EQ(colour, -1) << "Cancel stores nothing";
}

} // namespace
