// The calendar dialog and the policies dialog with the real picker controls
// hosted by ProgID.
#include "Tallyhall/members/frmCalendar.h"
#include "Tallyhall/members/frmPolicies.h"

#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/Hosting.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"

#include <QTest>

namespace {

using namespace dz::forms;
using dz::com::Variant;

// Holds the calendar dialog next to an opener form whose label supplies the starting date and
// receives the chosen one. The clock is fixed, so the cases that fall back on today have one known
// answer.
class Calendar : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        // The added 0.5 makes it noon. The cases expect the bare DateSerial(2024, 5, 17), so a
        // default that kept the time of day would fail them.
        dz::rt::setClockForTesting(dz::rt::DateSerial(2024, 5, 17) + 0.5);
        target = form.addControl<Label>("lblDate");
    }
    // An empty optional gives the real clock back. The setting is not part of the fixture object,
    // so without this it would outlast the test.
    void TearDown() override { dz::rt::setClockForTesting(std::nullopt); }
    double shown() { return dialog.dateSelector()->get("Value").toDouble(); }

    // Members are destroyed in reverse order, so the dialog goes before the form that carries the
    // label it was initialised with.
    Form form{"frmOpener"};
    Label* target = nullptr;
    frmCalendar dialog;
};

// One dialog object serves every row, so each Initialise must also replace what the row before
// left in the picker.
TEST_F(Calendar, StartsOnTheLabelsDateOrItsDefault) {
    struct Case {
        const char* label;
        bool dayAndMonth;
        double initialDefault;
        double expected;
    };
    // With dayAndMonth set the picker still needs a whole date, and the expected year is 2005: an
    // empty label gives 1 January 2005 and "1 Apr" gives 1 April 2005. Without it, a readable
    // label wins over initialDefault, and initialDefault wins over today.
    const Case cases[] = {
        {"3 March 2021", false, kNoDate, dz::rt::DateSerial(2021, 3, 3)},
        {"", false, kNoDate, dz::rt::DateSerial(2024, 5, 17)},              // today
        {"no date here", false, kNoDate, dz::rt::DateSerial(2024, 5, 17)},  // as an empty label
        {"", false, dz::rt::DateSerial(1970, 1, 1), dz::rt::DateSerial(1970, 1, 1)}, // date of birth
        {"12 June 1955", false, dz::rt::DateSerial(1970, 1, 1), dz::rt::DateSerial(1955, 6, 12)},
        {"", true, kNoDate, dz::rt::DateSerial(2005, 1, 1)},
        {"1 Apr", true, kNoDate, dz::rt::DateSerial(2005, 4, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        target->setCaption(c.label);
        dialog.Initialise(target, "Date of Birth", c.dayAndMonth, c.initialDefault);
        EXPECT_EQ(dialog.Caption(), "Date of Birth");
        EXPECT_DOUBLE_EQ(shown(), c.expected);
    }
}

// Runs the dialog three times on one label: OK stores the date, Cancel leaves the stored text
// alone, and the day-and-month form stores no year.
TEST_F(Calendar, OkWritesTheDateAndCancelKeepsTheLabel) {
    target->setCaption("");
    dialog.Initialise(target, "Date Member Joined", false, kNoDate);
    dialog.dateSelector()->let("Value", Variant(dz::com::Date{dz::rt::DateSerial(2023, 11, 5)}));
    // The handler must be registered before Show, because a modal Show does not return until the
    // dialog has been closed.
    script.onShowModal("frmCalendar", [](Form& f) {
        dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmCalendar");
        f.control<CommandButton>("OK")->click();
    });
    dialog.Show(vbModal);
    EXPECT_EQ(target->Caption(), "5 November 2023");

    // The label now reads 5 November 2023 and the picker is moved to 1 January 2000, so a Cancel
    // that wrote anything would show.
    dialog.Initialise(target, "Date Member Joined", false, kNoDate);
    dialog.dateSelector()->let("Value", Variant(dz::com::Date{dz::rt::DateSerial(2000, 1, 1)}));
    script.onShowModal("frmCalendar", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    dialog.Show(vbModal);
    EXPECT_EQ(target->Caption(), "5 November 2023");

    // A day of no particular year: the year never reaches the label.
    target->setCaption("");
    dialog.Initialise(target, "Subscriptions due date (year immaterial)", true, kNoDate);
    script.onShowModal("frmCalendar", [](Form& f) { f.control<CommandButton>("OK")->click(); });
    dialog.Show(vbModal);
    EXPECT_EQ(target->Caption(), "1 Jan");
}

// Prepares a club database and reads its policies into g_cPolicies, the stored set. The dialog
// edits a working copy, and the tests compare the two, and the database itself, to see when a
// change passes from one to the other.
class Policies : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        // The order matters: the club's database is there before the program objects are created,
        // and those exist before g_cPolicies is used.
        useClub("Fir Club");
        createObjects();
        g_cPolicies->Read();
    }
    HostedControl* types() { return dialog.membershipTypes(); }
    std::string dateBox() { return dialog.control<Label>("DateBox")->Caption(); }
    std::string amount() { return dialog.control<TextBox>("Amount")->Text(); }
    bool okEnabled() { return dialog.control<CommandButton>("OK")->isEnabled(); }
    // Sets the whole text at once and sends no key, so a test can look at the state between a
    // typed name and the Insert or Enter that follows it.
    void typeName(const std::string& name) { types()->let("Text", Variant(name)); }
    // Sends a real key event to the edit box inside the hosted control, so the control's own key
    // handling takes part. A failed ASSERT_NE leaves this helper only; the calling test goes on.
    void pressInsertOnTypes() {
        auto* box = dialog.findChild<TextBox*>("TextBox");
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Insert);
    }
    // Queries the database file directly rather than through the program's objects, so it shows
    // what was really saved. The answer is text: an amount of 25 comes back as "25.0".
    std::string db(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(defaultDataFolder() + "\\ClubMembers.mdb"), query);
    }

    frmPolicies dialog;
};

// Type 1 is Standard. Its policy is saved, shown and confirmed without an edit.
TEST_F(Policies, OpensOnStandardAndOkAtOnceRewritesThePoliciesUnchanged) {
    g_cPolicies->setFixedDate(1, true);
    g_cPolicies->setDueDate(1, dz::rt::DateSerial(2005, 4, 1));
    g_cPolicies->setAmount(1, 25);
    g_cPolicies->Save();
    dialog.Initialise();
    EXPECT_EQ(types()->get("Text").toString(), "Standard");
    EXPECT_EQ(dialog.control<Frame>("TypeFrame")->Caption(), "Policies for Standard members");
    EXPECT_TRUE(dialog.control<OptionButton>("oSameDate")->Value());
    EXPECT_EQ(dateBox(), "1 Apr");
    EXPECT_EQ(amount(), "25.00");
    EXPECT_TRUE(dialog.control<CommandButton>("Calendar")->isEnabled());
    script.onShowModal("frmPolicies", [](Form& f) {
        dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmPolicies");
        f.control<CommandButton>("OK")->click();
    });
    dialog.Show(vbModal);
    // One row means that saving again replaced the Standard policy instead of adding a second one.
    EXPECT_EQ(db("Select count(*) from ClubPolicies"), "1");
    EXPECT_EQ(db("Select Subs from ClubPolicies Where MemberType = 'Standard'"), "25.0");
}

// The Standard settings are changed in g_cPolicies only, without Save, so the copy that Junior
// takes must come from what the dialog shows.
TEST_F(Policies, InsertMakesATypeWithTheShownSettingsAndCancelForgetsIt) {
    g_cPolicies->setFixedDate(1, true);
    g_cPolicies->setDueDate(1, dz::rt::DateSerial(2005, 4, 1));
    g_cPolicies->setAmount(1, 25);
    dialog.Initialise();
    typeName("Junior");
    EXPECT_FALSE(okEnabled()) << "a name that is no type yet";
    pressInsertOnTypes();
    const cPolicies* copy = dialog.workingCopy();
    const std::int16_t junior = copy->Find("Junior");
    // Standard holds number 1, so a new type gets 2 or more. Find answers -1 for a name it does
    // not know.
    ASSERT_GE(junior, 2);
    EXPECT_TRUE(copy->FixedDate(junior));
    EXPECT_EQ(copy->DateString(junior), "1 Apr");
    EXPECT_DOUBLE_EQ(copy->Amount(junior), 25.0);
    EXPECT_TRUE(okEnabled());
    EXPECT_EQ(dialog.control<Frame>("TypeFrame")->Caption(), "Policies for Junior members");
    dialog.Cancel_Click();
    EXPECT_EQ(g_cPolicies->Find("Junior"), -1);
    EXPECT_EQ(db("Select count(*) from ClubPolicies Where MemberType = 'Junior'"), "0");

    // A beginning of an existing type is extended to it, and nothing is made.
    dialog.Initialise();
    typeName("Stan");
    pressInsertOnTypes();
    EXPECT_EQ(types()->get("Text").toString(), "Standard");
    // Still one type: "Stan" was completed to Standard and not added under its short name.
    EXPECT_EQ(dialog.workingCopy()->count(), 1);
}

// In a fresh club Standard is of the variable kind with no date. Choosing the fixed kind asks for
// a date through the calendar.
TEST_F(Policies, AFixedDateForAnAnniversaryTypeOpensTheCalendarAndItsCancelStoresFirstJanuary) {
    dialog.Initialise();
    ASSERT_TRUE(dialog.control<OptionButton>("oVariable")->Value());
    EXPECT_EQ(dateBox(), "");
    script.onShowModal("frmCalendar", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    dialog.control<OptionButton>("oSameDate")->setValue(true);
    EXPECT_EQ(script.modalForms(), std::vector<std::string>{"frmCalendar"});
    // After the Cancel the box stays empty, yet the working copy is already of the fixed kind and
    // holds 1 January.
    EXPECT_EQ(dateBox(), "");
    EXPECT_TRUE(dialog.workingCopy()->FixedDate(1));
    EXPECT_EQ(dialog.workingCopy()->DateString(1), "1 Jan");

    // Typing an amount changes the working copy only.
    dialog.control<TextBox>("Amount")->setText("12.5");
    EXPECT_DOUBLE_EQ(dialog.workingCopy()->Amount(1), 12.5);
    // The stored amount stays 0 until OK passes the working copy on; after that it is 12.5.
    EXPECT_DOUBLE_EQ(g_cPolicies->Amount(1), 0.0);
    script.onShowModal("frmPolicies", [](Form& f) { f.control<CommandButton>("OK")->click(); });
    dialog.Show(vbModal);
    EXPECT_DOUBLE_EQ(g_cPolicies->Amount(1), 12.5);
    EXPECT_TRUE(g_cPolicies->FixedDate(1));
}

TEST_F(Policies, SwitchingTypesShowsEachTypesOwnPolicyAndEnterCreatesNothing) {
    g_cPolicies->Add("Country", 10, true, dz::rt::DateSerial(2005, 9, 30));
    // A type without a fixed date is added with 0 in the date's place.
    g_cPolicies->Add("Social", 5, false, 0);
    dialog.Initialise();
    typeName("Social");
    EXPECT_TRUE(dialog.control<OptionButton>("oVariable")->Value());
    EXPECT_FALSE(dialog.control<CommandButton>("Calendar")->isEnabled());
    typeName("Country");
    EXPECT_TRUE(dialog.control<OptionButton>("oSameDate")->Value());
    EXPECT_EQ(dateBox(), "30 Sep");
    EXPECT_EQ(amount(), "10.00");
    // Showing Country sets the same option button that opens the calendar when it is chosen in the
    // test before. Filling the controls must therefore be kept apart from a choice.
    EXPECT_TRUE(script.modalForms().empty()) << "showing a policy opens no calendar";

    typeName("Veteran");
    EXPECT_FALSE(okEnabled());
    auto* box = dialog.findChild<TextBox*>("TextBox");
    ASSERT_NE(box, nullptr);
    // Enter, unlike Insert, must not make a type from an unknown name. OK stays disabled until the
    // text names an existing type again.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(dialog.workingCopy()->Find("Veteran"), -1);
    EXPECT_FALSE(okEnabled());
    typeName("Social");
    EXPECT_TRUE(okEnabled());
}

} // namespace
