// The report builder, driven headless through its controls: what each kind
// shows at first use and restores from its settings, the column lists, the
// options, what OK stores and passes to the writer, and what follows a
// written or a failed page.
#include "Tallyhall/reports/frmReport.h"

#include "Tallyhall/testing/TallyhallTesting.h"
#include "platform/base/Error.h"
#include "platform/forms/CommonDialog.h"
#include "platform/fs/Files.h"
#include "platform/runtime/DateTime.h"
#include "platform/shell/Shell.h"
#include "shared/Registry.h"

#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace dz::forms;

// A single form serves a whole test, so a test that calls initialise twice also shows whether
// anything is left over from the earlier kind.
class ReportDialog : public tallyhalltest::ClubFixture {
protected:
    ReportDialog() : ClubFixture(true) {
        // Six in the morning on 15 March 2024. Dates added to titles and the subscription cut-off
        // would otherwise change with the day of the run.
        dz::rt::setClockForTesting(dz::rt::DateSerial(2024, 3, 15) + 0.25);
        ReportFolder = folder;
    }
    // The test clock outlives the fixture, so it has to be given back for the tests that follow.
    ~ReportDialog() override { dz::rt::setClockForTesting(std::nullopt); }
    const std::vector<dz::shell::ShellExecuteRequest>& opened() const { return prefix.shellRequests(); }

    // Load comes before Initialise, as the controls are filled by the latter. The range has
    // neither end set and lives only during this call, so the form must take what it needs from it
    // at once.
    void initialise(const char* file, const char* type, bool range = false) {
        f.Load();
        cDateRange dates;
        f.Initialise(file, type, "", range ? &dates : nullptr, -1);
    }
    std::vector<std::string> items(const char* list) {
        std::vector<std::string> out;
        auto* l = f.control<ListBox>(list);
        for (int i = 0; i < l->ListCount(); ++i) out.push_back(l->List(i));
        return out;
    }
    // Returns the first option that is set, or an empty text when none is, which is what the
    // partnerships report expects.
    std::string checkedSort() {
        for (const char* o : {"ByLastname", "ByFirstname", "ByMemberID", "ByDate", "ByMPs"})
            if (f.control<OptionButton>(o)->Value()) return o;
        return "";
    }
    // isHidden looks at the control's own state, so a control inside a form that is not on screen
    // does not count as hidden just for that.
    bool shown(const char* name) { return !f.control<QWidget>(name)->isHidden(); }
    bool enabled(const char* name) { return f.control<QWidget>(name)->isEnabled(); }
    std::string setting(const std::string& type, const char* value) {
        return Registry::GetRegString(Registry::HKEY_CURRENT_USER, std::string(kTallyhallKey) + "\\" + type, value,
                                      "<none>");
    }
    // Clears the old selection first, so the given rows are the whole selection afterwards. Click
    // is emitted by hand to make the form bring its buttons up to date.
    void select(const char* list, std::initializer_list<int> rows) {
        auto* l = f.control<ListBox>(list);
        for (int i = 0; i < l->ListCount(); ++i) l->setSelected(i, false);
        for (int r : rows) l->setSelected(r, true);
        emit l->Click();
    }
    // Shows the dialog; the callback works it and presses a button.
    void run(std::function<void(frmReport&)> work) {
        // The callback is registered first because the modal Show returns only when the dialog
        // closes. The callback must therefore end by closing it, through OK or Cancel.
        script.onShowModal("frmReport", [work](Form& form) { work(static_cast<frmReport&>(form)); });
        f.Show(vbModal);
    }
    std::string page(const std::string& path) const { return tallyhalltest::readHostFile(prefix.host(path)); }

    frmReport f;
};

// What one kind of report must show at first use. The rows below fill the fields by position, so a
// new flag has to go in the same place in each of them.
struct KindCase {
    const char* type;
    const char* file;
    const char* caption;
    std::vector<std::string> included;
    const char* sort;
    const char* title;
    bool byDate, byMPs, subsDue, dateRange, sortFrame, privacy, bbo;
    std::size_t catalogue;
};

class ReportKinds : public ReportDialog, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ReportKinds, FirstUseShowsTheKindsDefaults) {
    const auto& c = GetParam();
    // Both master-point kinds have "Master" in their type and get a range; the other kinds get a
    // null pointer.
    initialise(c.file, c.type, std::string(c.type).find("Master") != std::string::npos);
    EXPECT_EQ(f.Caption(), c.caption);
    EXPECT_EQ(items("IncludedItems"), c.included);
    EXPECT_EQ(checkedSort(), c.sort);
    EXPECT_EQ(f.control<TextBox>("Title")->Text(), c.title);
    EXPECT_EQ(f.control<TextBox>("ReportFile")->Text(), std::string("C:\\Club\\") + c.file);
    EXPECT_EQ(f.catalogue().size(), c.catalogue);
    // Columns that are already included stay on offer, so the left-hand list has as many entries
    // as the catalogue.
    EXPECT_EQ(static_cast<int>(items("PossibleItems").size()), static_cast<int>(c.catalogue));
    EXPECT_EQ(f.control<CheckBox>("Borders")->Value(), vbUnchecked);
    EXPECT_EQ(f.control<CheckBox>("PlusDate")->Value(), vbUnchecked);
    EXPECT_TRUE(f.control<OptionButton>("oucBlank")->Value());
    // The form counts as cancelled until OK has written a page, so closing it in another way needs
    // no special handling.
    EXPECT_TRUE(f.Cancelled);
    EXPECT_EQ(f.SettingsKey(), std::string(kTallyhallKey) + "\\" + c.type);
    // Shown without vbModal, so the test continues at once with the form on screen, which the
    // screenshot needs as well.
    f.Show();
    EXPECT_EQ(shown("ByDate"), c.byDate);
    EXPECT_EQ(shown("ByMPs"), c.byMPs);
    EXPECT_EQ(shown("oGroup"), c.byMPs);
    // Grouping starts ticked for exactly those kinds that can be sorted by points.
    EXPECT_EQ(f.control<CheckBox>("oGroup")->Value(), c.byMPs ? vbChecked : vbUnchecked);
    EXPECT_EQ(shown("SubsDueFrame"), c.subsDue);
    EXPECT_EQ(shown("DateRangeFrame"), c.dateRange);
    EXPECT_EQ(shown("SortOrderFrame"), c.sortFrame);
    EXPECT_EQ(shown("cbPrivacy"), c.privacy);
    EXPECT_EQ(shown("cbBBOOnly"), c.bbo);
    if (c.subsDue) {
        EXPECT_EQ(f.control<TextBox>("Days")->Text(), "7");
        EXPECT_EQ(f.control<Label>("DayOrDays")->Caption(), "days");
    }
    EXPECT_TRUE(enabled("OK"));
    dz::forms::testing::saveScreenshot(&f, std::string("Tallyhall/frmReport-") + c.type);
    f.Hide();
}

// The type doubles as the test's name, so it may hold only letters, digits and underscores. The
// empty sort of the partnerships means that no option is set.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportKinds,
    ::testing::Values(
        KindCase{"Members", "Membership.htm", "Create Membership Report",
                 {"Club membership number", "First name last name", "Home phone no.", "Postal address"}, "ByFirstname",
                 " Members", false, false, false, false, true, true, true, 20},
        KindCase{"subsdue", "Subscriptions.htm", "Report Subscriptions Due",
                 {"First name last name", "Subscription due date", "Amount owing"}, "ByDate", "Subscriptions Due", true,
                 false, true, false, true, false, false, 20},
        KindCase{"MasterPoints", "MasterPoints.htm", "Report All Master Points",
                 {"Club membership number", "EBU number", "First name last name", "Masterpoints", "Status"},
                 "ByFirstname", "Master Points", true, true, false, true, true, false, true, 23},
        KindCase{"UncreditedMasterPoints", "MasterPoints.htm", "Report Master Points not yet credited",
                 {"Club membership number", "EBU number", "First name last name", "Masterpoints", "Status"},
                 "ByFirstname", "Master Points not yet credited", true, true, false, true, true, false, true, 23},
        KindCase{"Partnerships", "Partnerships.htm", "Create Partnerships Report", {"Names", "Handicap"}, "",
                 " Members", false, false, false, false, false, false, false, 5}),
    [](const auto& info) { return std::string(info.param.type); });

// Initialise must raise the error before it fills the catalogue, so a failed call leaves no
// columns behind.
TEST_F(ReportDialog, AnUnknownTypeIsRaised) {
    f.Load();
    try {
        f.Initialise("x.htm", "Memberz", "", nullptr, -1);
        FAIL() << "no error";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040000u));
        EXPECT_EQ(e.source(), "frmReport");
        EXPECT_EQ(e.description(), "Unrecognised report type");
    }
    EXPECT_TRUE(f.catalogue().empty());
}

TEST_F(ReportDialog, StoredSettingsAreRestored) {
    const std::string key = std::string(kTallyhallKey) + "\\Members";
    // Each letter stands for one column: C is the club number and N the name. The unknown x is
    // passed over, and the second C is kept, so three columns come back.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, key, "Contents", "CxNC");
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, key, "Sort Order", "D");
    Registry::SetRegNumber(Registry::HKEY_CURRENT_USER, key, "Borders", 1);
    Registry::SetRegNumber(Registry::HKEY_CURRENT_USER, key, "Privacy", 1);
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, key, "Title", "Our Club");
    // The blanks around the marker are dropped on reading, and a stored marker selects the user's
    // own option.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Uncredited Marker", " ** ");
    initialise("Membership.htm", "Members");
    EXPECT_EQ(items("IncludedItems"),
              (std::vector<std::string>{"Club membership number", "First name last name", "Club membership number"}));
    EXPECT_EQ(checkedSort(), "ByFirstname") << "no date order for members";
    EXPECT_EQ(f.control<CheckBox>("Borders")->Value(), vbChecked);
    EXPECT_EQ(f.control<CheckBox>("cbPrivacy")->Value(), vbChecked);
    EXPECT_EQ(f.control<TextBox>("Title")->Text(), "Our Club");
    EXPECT_TRUE(f.control<OptionButton>("oucUser")->Value());
    EXPECT_EQ(f.control<TextBox>("tbucUser")->Text(), "**");

    // A small m works like a capital one, so the stored letter is read whatever its case.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, std::string(kTallyhallKey) + "\\MasterPoints", "Sort Order", "m");
    // The marker stored above is still there, but this setting wins: the default option is chosen
    // and the text box stays empty.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Uncredited in Reports", "NC");
    initialise("MasterPoints.htm", "MasterPoints", true);
    EXPECT_EQ(checkedSort(), "ByMPs");
    EXPECT_EQ(f.control<CheckBox>("cbPrivacy")->Value(), vbUnchecked) << "privacy is the members report's alone";
    EXPECT_TRUE(f.control<OptionButton>("oucDefault")->Value());
    EXPECT_EQ(f.control<TextBox>("tbucUser")->Text(), "");

    // The leading blank and the small letter are both accepted. Sorting by date also takes the
    // grouping tick away.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, std::string(kTallyhallKey) + "\\MasterPoints", "Sort Order", " d");
    initialise("MasterPoints.htm", "MasterPoints", true);
    EXPECT_EQ(checkedSort(), "ByDate");
    EXPECT_EQ(f.control<CheckBox>("oGroup")->Value(), vbUnchecked) << "the date order has no totals";
}

// Follows one selected block through the included list, with the expected order written out after
// each stage. Later steps build on the selection left by earlier ones, so they cannot be
// reordered.
TEST_F(ReportDialog, ColumnListsMoveBlocksAndKeepTheButtonsRight) {
    initialise("Membership.htm", "Members");
    // No row is selected yet, so no button that works on a selection may be enabled.
    EXPECT_FALSE(enabled("Include"));
    EXPECT_FALSE(enabled("Remove"));
    EXPECT_FALSE(enabled("MoveUp"));
    EXPECT_FALSE(enabled("MoveDown"));

    // Rows count from 0. The two columns are added after the four defaults, in their own order.
    select("PossibleItems", {1, 4}); // Title, BBO Handle
    EXPECT_TRUE(enabled("Include"));
    f.control<CommandButton>("Include")->click();
    EXPECT_EQ(items("IncludedItems"), (std::vector<std::string>{"Club membership number", "First name last name",
                                                                 "Home phone no.", "Postal address", "Title",
                                                                 "BBO Handle"}));
    EXPECT_TRUE(f.control<ListBox>("PossibleItems")->Selected(1)) << "the selection stays";

    // A block of two moves up by one, its selection with it.
    select("IncludedItems", {2, 3});
    // The block has an unselected row both above and below it, so it can move either way.
    EXPECT_TRUE(enabled("Remove"));
    EXPECT_TRUE(enabled("MoveUp"));
    EXPECT_TRUE(enabled("MoveDown"));
    f.control<CommandButton>("MoveUp")->click();
    EXPECT_EQ(items("IncludedItems"), (std::vector<std::string>{"Club membership number", "Home phone no.",
                                                                 "Postal address", "First name last name", "Title",
                                                                 "BBO Handle"}));
    auto* included = f.control<ListBox>("IncludedItems");
    EXPECT_TRUE(included->Selected(1) && included->Selected(2) && !included->Selected(3));
    // The block stood at rows 1 and 2 and now reaches 0 and 1, where it can go no higher.
    f.control<CommandButton>("MoveUp")->click();
    EXPECT_EQ(items("IncludedItems")[0], "Home phone no.");
    EXPECT_FALSE(enabled("MoveUp")) << "nothing unselected above the block";
    // Four presses carry the block from rows 0 and 1 to rows 4 and 5, the end of the six entries.
    f.control<CommandButton>("MoveDown")->click();
    f.control<CommandButton>("MoveDown")->click();
    f.control<CommandButton>("MoveDown")->click();
    f.control<CommandButton>("MoveDown")->click();
    EXPECT_EQ(items("IncludedItems"), (std::vector<std::string>{"Club membership number", "First name last name",
                                                                 "Title", "BBO Handle", "Home phone no.",
                                                                 "Postal address"}));
    EXPECT_FALSE(enabled("MoveDown"));
    // BBO Handle is row 4 in the possible list and has item data 5, since item data counts from 1.
    // If only the text moved, the wrong column would be printed.
    EXPECT_EQ(f.control<ListBox>("IncludedItems")->ItemData(3), 5) << "the item data moves with the text";

    // The moved block is still selected, so two of the six columns go, and with them the selection
    // that Remove needs.
    f.control<CommandButton>("Remove")->click();
    EXPECT_EQ(items("IncludedItems").size(), 4u);
    EXPECT_FALSE(enabled("Remove"));

    // OK needs a file and a column.
    select("IncludedItems", {0, 1, 2, 3});
    f.control<CommandButton>("Remove")->click();
    EXPECT_FALSE(enabled("OK"));
    // A double click includes the selected columns. Rows 1 and 4 are still selected from the start
    // of the test, so the list is no longer empty.
    emit f.control<ListBox>("PossibleItems")->DblClick();
    EXPECT_TRUE(enabled("OK"));
    f.control<TextBox>("ReportFile")->setText("");
    EXPECT_TRUE(enabled("OK")) << "typing in the file box does not update the buttons";
    // Selecting nothing still emits Click, and only then does the form notice that the file box is
    // empty.
    select("IncludedItems", {});
    EXPECT_FALSE(enabled("OK"));
}

// Uses real mouse events, unlike select(), so it also covers the way from a click to the list's
// own selection and signal.
TEST_F(ReportDialog, OneClickOnAColumnEnablesInclude) {
    initialise("Membership.htm", "Members");
    f.Show();
    auto* possible = f.control<ListBox>("PossibleItems");
    const auto all = items("PossibleItems");
    // If the column were missing, the result would equal the number of rows, and the assertion
    // after it would stop the test.
    const int dob = static_cast<int>(std::find(all.begin(), all.end(), "Date of Birth") - all.begin());
    ASSERT_LT(dob, possible->ListCount());
    const auto clickOn = [possible](int row, Qt::KeyboardModifiers mods) {
        // The row has to be scrolled into view first, or its rectangle could lie outside the area
        // that receives the click.
        possible->scrollToItem(possible->item(row));
        QTest::mouseClick(possible->viewport(), Qt::LeftButton, mods,
                          possible->visualItemRect(possible->item(row)).center());
    };
    EXPECT_FALSE(enabled("Include"));
    clickOn(dob, {});
    EXPECT_TRUE(possible->Selected(dob));
    EXPECT_TRUE(enabled("Include")) << "one click selects a column";
    clickOn(dob, Qt::ControlModifier);
    EXPECT_FALSE(possible->Selected(dob));
    EXPECT_FALSE(enabled("Include")) << "a ctrl-click took the only selected column away";
    // A click below the last column selects nothing and leaves nothing stale.
    possible->scrollToBottom();
    const QRect last = possible->visualItemRect(possible->item(possible->ListCount() - 1));
    // Needs some empty space below the last row. When the list fills its area there is nothing to
    // click on and the step is left out.
    if (last.bottom() + 4 < possible->viewport()->height()) {
        QTest::mouseClick(possible->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 3));
        EXPECT_EQ(enabled("Include"), possible->SelCount() > 0);
    }
    f.Hide();
}

TEST_F(ReportDialog, OptionsWorkTogether) {
    initialise("MasterPoints.htm", "MasterPoints", true);
    // Date order and grouping exclude each other: choosing the date clears the tick, and ticking
    // it again changes the order to points.
    f.control<OptionButton>("ByDate")->setValue(true);
    EXPECT_EQ(f.control<CheckBox>("oGroup")->Value(), vbUnchecked);
    f.control<CheckBox>("oGroup")->click();
    EXPECT_EQ(checkedSort(), "ByMPs");
    // Text typed as a marker selects the option for the user's own marker by itself.
    f.control<TextBox>("tbucUser")->setText("x");
    EXPECT_TRUE(f.control<OptionButton>("oucUser")->Value());

    initialise("Subscriptions.htm", "subsdue");
    f.control<TextBox>("Days")->setText("1");
    EXPECT_EQ(f.control<Label>("DayOrDays")->Caption(), "day");
    // Characters other than digits are taken out as they arrive, so 1x2 becomes 12 and the label
    // returns to the plural.
    f.control<TextBox>("Days")->setText("1x2");
    EXPECT_EQ(f.control<TextBox>("Days")->Text(), "12");
    EXPECT_EQ(f.control<Label>("DayOrDays")->Caption(), "days");
}

TEST_F(ReportDialog, SettingsAreWrittenOnlyByOk) {
    initialise("Membership.htm", "Members");
    // The change is made before Cancel, so a form that stored its options at once would be caught
    // by the two checks that follow.
    run([](frmReport& d) {
        d.control<CheckBox>("Borders")->setValue(vbChecked);
        d.control<CommandButton>("Cancel")->click();
    });
    EXPECT_EQ(setting("Members", "Borders"), "<none>");
    EXPECT_EQ(setting("Members", "Contents"), "<none>");

    initialise("Membership.htm", "Members");
    // Answering No closes the matter here: the page is written, but nothing is handed to the
    // desktop.
    script.expectBox("Report produced", "Report produced in C:\\Club\\Membership.htm\r\n\r\nWould you like to view it?",
                     vbNo);
    run([](frmReport& d) {
        d.control<CheckBox>("Borders")->setValue(vbChecked);
        d.control<OptionButton>("ByLastname")->setValue(true);
        d.control<TextBox>("Title")->setText("  Oak Club  ");
        d.control<OptionButton>("oucDefault")->setValue(true);
        d.control<CommandButton>("OK")->click();
    });
    script.verify();
    EXPECT_FALSE(f.Cancelled);
    EXPECT_FALSE(f.isVisible());
    // The fallback of 7 differs from both 0 and 1, so a value that was never stored cannot pass
    // for a ticked box.
    EXPECT_EQ(Registry::GetRegNumber(Registry::HKEY_CURRENT_USER, std::string(kTallyhallKey) + "\\Members", "Borders", 7), 1);
    // One letter for each included column, in list order: club number, name, home phone and
    // address.
    EXPECT_EQ(setting("Members", "Contents"), "CNHA");
    EXPECT_EQ(setting("Members", "Sort Order"), "L");
    // The blanks typed around the title are removed before it is stored.
    EXPECT_EQ(setting("Members", "Title"), "Oak Club");
    EXPECT_EQ(Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Uncredited in Reports", "?"), "NC");
    EXPECT_EQ(Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Report Folder", "?"), "C:\\Club");
    EXPECT_TRUE(opened().empty());
}

TEST_F(ReportDialog, PlusDateAddsTodayToTheTitle) {
    // The second round has no title, and the date must then stand alone without a blank in front
    // of it.
    for (std::string typed : {"Oak Club", ""}) {
        initialise("Membership.htm", "Members");
        script.expectTitle("Report produced", vbNo);
        run([typed](frmReport& d) {
            d.control<TextBox>("Title")->setText(typed);
            d.control<CheckBox>("PlusDate")->setValue(vbChecked);
            d.control<CommandButton>("OK")->click();
        });
        const std::string expected = typed.empty() ? "15 Mar 2024" : typed + " 15 Mar 2024";
        EXPECT_NE(page("C:\\Club\\Membership.htm").find("<title>" + expected + "</title>"), std::string::npos);
    }
}

// Ann is due on the day of the test and Bob five days later, so the two runs try the cut-off on
// each side of Bob's date.
TEST_F(ReportDialog, SubscriptionsDueUpToTheCutOff) {
    addMember("Ann", "Due", ", SubsDue", ", " + cDatabase::SQLDate(dz::rt::DateSerial(2024, 3, 15)));
    addMember("Bob", "Later", ", SubsDue", ", " + cDatabase::SQLDate(dz::rt::DateSerial(2024, 3, 20)));
    initialise("Subscriptions.htm", "subsdue");
    script.expectTitle("Report produced", vbNo);
    run([](frmReport& d) {
        // An empty box counts as 0 days. The cut-off is then 15 March itself, which still includes
        // Ann.
        d.control<TextBox>("Days")->setText("");
        d.control<CheckBox>("PlusDate")->setValue(vbChecked);
        d.control<CommandButton>("OK")->click();
    });
    const std::string text = page("C:\\Club\\Subscriptions.htm");
    EXPECT_NE(text.find("<h1>Subscriptions Due 15 Mar 2024</h1>"), std::string::npos);
    EXPECT_NE(text.find("Ann Due"), std::string::npos);
    EXPECT_EQ(text.find("Bob Later"), std::string::npos);
    EXPECT_EQ(setting("subsdue", "Days"), "<none>") << "a number value";
    // The fallback is 7, so reading 0 proves that the empty box was stored as a number.
    EXPECT_EQ(Registry::GetRegNumber(Registry::HKEY_CURRENT_USER, std::string(kTallyhallKey) + "\\subsdue", "Days", 7), 0);

    initialise("Subscriptions.htm", "subsdue");
    script.expectTitle("Report produced", vbNo);
    run([](frmReport& d) {
        // 15 March plus 5 days is 20 March, exactly Bob's date, so the cut-off day belongs to the
        // report.
        d.control<TextBox>("Days")->setText("5");
        d.control<CommandButton>("OK")->click();
    });
    EXPECT_NE(page("C:\\Club\\Subscriptions.htm").find("Bob Later"), std::string::npos);
}

// Clears one end of the period and sets the other, then follows the page from the writer to the
// desktop.
TEST_F(ReportDialog, AnOpenStartDateGivesThePeriodUpToTheEnd) {
    initialise("MasterPoints.htm", "UncreditedMasterPoints", true);
    bool asked = false;
    // Stands in for the calendar window: it sets the date on the label it is given, and the
    // caption shows that the label is the one for the end.
    f.ShowCalendar = [&asked](Label* target, std::string_view caption) {
        EXPECT_EQ(caption, "Master Points to...");
        target->setCaption("22 February 2024");
        asked = true;
    };
    script.expectTitle("Report produced", vbYes);
    run([](frmReport& d) {
        d.control<Label>("FromDate")->setCaption("1 January 2024");
        // A double click on the label empties it, which makes the start open again.
        emit d.control<Label>("FromDate")->DblClick();
        d.control<CommandButton>("ToCalendar")->click();
        d.control<CommandButton>("OK")->click();
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(f.control<Label>("FromDate")->Caption(), "");
    EXPECT_NE(page("C:\\Club\\MasterPoints.htm")
                  .find("<p>For the period up to 22<sup><small>nd</small></sup>&nbsp;February&nbsp;2024</p>"),
              std::string::npos);
    // The page opens once the dialog has gone.
    EXPECT_TRUE(opened().empty());
    // The form opens the page from its timer and not from the OK button, so the test fires the
    // timer itself. A second firing must not open the page again.
    f.findChild<Timer*>("Timer1")->fire();
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].verb, "open");
    EXPECT_EQ(opened()[0].file, "C:\\Club\\MasterPoints.htm");
    f.findChild<Timer*>("Timer1")->fire();
    EXPECT_EQ(opened().size(), 1u);
}

// The desktop's opener stands in as a script: one that fails is said with
// its own message, never passed over as if the page had opened.
TEST_F(ReportDialog, APageTheDesktopCannotOpenIsSaidWithTheOpenersMessage) {
    struct Case {
        const char* what;
        const char* opener;
        const char* why; // nullptr: the page opens and nothing is said
    };
    // Each opener is the text of a script: one succeeds, one writes a message and exits with 3. A
    // null pointer means that there is no opener to start.
    const Case cases[] = {
        {"the page opens", "exit 0", nullptr},
        {"nothing can show it", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3",
         "xdg-open: no method available for opening '"},
        {"no opener at all", nullptr, "The desktop's opener (xdg-open) could not be started: "},
    };
    f.Load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cDateRange dates;
        f.Initialise("MasterPoints.htm", "UncreditedMasterPoints", "", &dates, -1);
        script.expectTitle("Report produced", vbYes);
        run([](frmReport& d) { d.control<CommandButton>("OK")->click(); });
        script.verify();
        // The boxes of earlier rounds stay in the list, so the count is taken now and compared
        // after the timer has fired.
        const size_t before = script.boxes().size();
        if (c.why) script.expect("Cannot open C:\\Club\\MasterPoints.htm.", vbOK);
        {
            dz::testing::DesktopOpener opener(prefix, c.opener);
            f.findChild<Timer*>("Timer1")->fire();
        }
        script.verify();
        if (c.why) {
            ASSERT_EQ(script.boxes().size(), before + 1);
            // Only the beginning of the message is compared, because the path that follows depends
            // on where the test runs.
            EXPECT_NE(script.boxes().back().text.find(c.why), std::string::npos) << script.boxes().back().text;
            EXPECT_EQ(script.boxes().back().buttons, vbOKOnly + vbExclamation);
        } else {
            EXPECT_EQ(script.boxes().size(), before);
        }
    }
}

TEST_F(ReportDialog, BrowseChoosesTheFileAndItsFolder) {
    initialise("Membership.htm", "Members");
    // Cancelling the file dialog must leave the file box as it was.
    script.expectCancel(DialogKind::Save, "Choose Report File");
    f.control<CommandButton>("Browse")->click();
    EXPECT_EQ(f.control<TextBox>("ReportFile")->Text(), "C:\\Club\\Membership.htm");
    ASSERT_TRUE(dz::fs::makeFolder("C:\\Web"));
    // The chosen name has no extension, and the form adds .htm to it.
    script.expectSave("C:\\Web\\club", "Choose Report File");
    f.control<CommandButton>("Browse")->click();
    const auto& request = script.dialogs().back();
    // The current path is split for the dialog: the folder goes in as the starting place and the
    // rest as the file name.
    EXPECT_EQ(request.initDir, "C:\\Club");
    EXPECT_EQ(request.fileName, "Membership.htm");
    EXPECT_EQ(request.filter, "HTML files (*.htm)|*.htm|All files (*.*)|*.*");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(f.control<TextBox>("ReportFile")->Text(), "C:\\Web\\club.htm");
    // The chosen folder becomes the global report folder, so later reports start from there too.
    EXPECT_EQ(ReportFolder, "C:\\Web");
}

TEST_F(ReportDialog, AFailedPageKeepsTheDialogOpen) {
    initialise("Membership.htm", "Members");
    script.expectTitle("File Open Error", vbOK);
    // These checks stand inside the callback because the dialog is on screen only while it runs.
    // Cancel at the end lets Show return.
    run([](frmReport& d) {
        d.control<TextBox>("ReportFile")->setText("C:\\Nowhere\\Membership.htm");
        d.control<CommandButton>("OK")->click();
        EXPECT_TRUE(d.Cancelled);
        EXPECT_TRUE(d.isVisible()) << "still open for another file";
        d.control<CommandButton>("Cancel")->click();
    });
    EXPECT_TRUE(f.Cancelled);
    // A failed attempt must not create the folder either.
    EXPECT_FALSE(dz::fs::exists("C:\\Nowhere"));
}

TEST_F(ReportDialog, APartnershipsReportIgnoresAnEarlierBboTick) {
    sql("Insert into Partnerships (LowerPlayer, HigherPlayer, Handicap, Active) Values (1, 2, 51.5, 0)");
    initialise("MasterPoints.htm", "MasterPoints", true);
    // The tick is set on the same form that then becomes a partnerships report, where the box is
    // hidden and the user could not clear it.
    f.control<CheckBox>("cbBBOOnly")->setValue(vbChecked);
    initialise("Partnerships.htm", "Partnerships");
    EXPECT_EQ(f.control<CheckBox>("cbBBOOnly")->Value(), vbUnchecked);
    script.expectTitle("Report produced", vbNo);
    run([](frmReport& d) { d.control<CommandButton>("OK")->click(); });
    // A handicap of 51.5 is printed with two decimals and a percent sign.
    EXPECT_NE(page("C:\\Club\\Partnerships.htm").find(">51.50%</td></tr>"), std::string::npos)
        << "a retired partnership is listed too";
}

} // namespace
