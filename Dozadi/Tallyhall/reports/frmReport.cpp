/*
 * Lets the user compose a report on members, subscriptions due, master points or partnerships and
 * hands the choices to GenerateReport. The constructor only builds and wires the controls;
 * Initialise must run before each use, since it picks the column catalogue, the join and the
 * visible parts for the report type and restores the settings from the registry. Both list boxes
 * carry positions in that catalogue as item data, and OK_Click turns these into comma-separated
 * headings and fields. OK_Click also saves the settings and builds the condition. The finished
 * page is opened later by a timer.
 */
#include "Tallyhall/reports/frmReport.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/reports/GenerateReport.h"
#include "data/cDatabase.h"
#include "platform/base/Error.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Units.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/forms/OpenPage.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"
#include "shared/forms/FormControls.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

using namespace dz::forms;

namespace {

// The cast keeps the bit pattern in the signed 32-bit form that error numbers use: 0x80040000
// becomes -2147221504.
constexpr std::int32_t kUserError = static_cast<std::int32_t>(0x80040000u);

// The left join keeps awards whose membership number matches no row of Members, while the inner
// join drops awards without a competition. MembershipNumber occurs in two of these tables, so
// expressions used with this join must qualify it.
const char* const kMPJoin = "Competitions Inner Join (MasterPoints Left Join Members  On MasterPoints.MembershipNumber "
                            "= Members.MembershipNumber) On Competitions.ID = MasterPoints.CompetitionID";

// Each row gives the code letter, the text in the list boxes, the page heading and the field
// expression. Letters are case-sensitive ("H" is the home phone, "h" the handicap) and are what
// the saved Contents setting consists of, so changing one alters what users' stored choices mean.
// Headings and fields must contain no comma, because OK_Click joins them with commas; the list
// text may.
const std::vector<frmReport::ReportColumn>& memberColumns() {
    static const std::vector<frmReport::ReportColumn> columns = {
        {"C", "Club membership number", "Club No.", ">Members.MembershipNumber"},
        {"T", "Title", "Title", "Title"},
        {"N", "First name last name", "Name", "#name"},
        {"F", "Last name, first name", "Name", "#Formal"},
        {"b", "BBO Handle", "BBO Handle", "bboname"},
        {"B", "Date of Birth", "DOB", "DOB"},
        {"G", "Gender", "Gender", "Sex"},
        {"E", "EBU number", "EBU no.", ">EBUNumber"},
        {"e", "Email address", "email", "email"},
        {"H", "Home phone no.", "Home", "HomePhone"},
        {"h", "Handicap", "Handicap", "Handicap"},
        {"W", "Work phone no.", "Work", "WorkPhone"},
        {"M", "Mobile phone no.", "Mobile", "MobilePhone"},
        {"i", "House name or no.", "House no.", "HouseID"},
        {"A", "Postal address", "Address", "#address"},
        {"c", "Post code", "Post Code", "Postcode"},
        {"n", "Notes", "Notes", "Notes"},
        {"D", "Subscription due date", "Subs Due", ">SubsDue"},
        {"L", "Subscription last paid date", "Subs Paid", "SubsPaid"},
        {"O", "Amount owing", "Owes", ">AmountOwing"},
    };
    return columns;
}

// These rows follow the member columns in one catalogue, so their letters must differ from all of
// those: findCode returns the first match, and a repeated letter would restore the wrong column
// from the saved contents.
const std::vector<frmReport::ReportColumn>& masterPointColumns() {
    static const std::vector<frmReport::ReportColumn> columns = {
        {"P", "Masterpoints", "MPs", ">MasterPoints"},
        {"S", "Status", "Status", "=Status"},
        {"I", "Date Master Points earned", "Earned", ">CompetitionDate"},
    };
    return columns;
}

// Used alone, never appended to the member columns. That is why "h" can appear in both tables
// without a clash.
const std::vector<frmReport::ReportColumn>& partnershipColumns() {
    static const std::vector<frmReport::ReportColumn> columns = {
        {"p", "Names", "Names", "#PardNames"},
        {"o", "Names (formal)", "Names", "#PardFormal"},
        {"h", "Handicap", "Handicap", "Handicap"},
        {"s", "Initial Parwell", "Initial", "ParwellSeed"},
        {"d", "Initial Parwell Date", "Initial Date", "ParwellSeedDate"},
    };
    return columns;
}

std::string today() { return dz::rt::FormatDate(dz::rt::Today(), "d mmm yyyy"); }

// Gives an empty text when there is no membership object or when reading the name raises a
// database error, so that a default title can still be made. " Members" then starts with a blank,
// which OK_Click trims off.
std::string clubName() {
    if (!g_Membership) return {};
    try {
        return g_Membership->ClubName();
    } catch (const dz::com::Error&) {
        return {};
    }
}

// A date label as the date range reads and writes it.
using DateLabel = cDateRange::LabelOf<dz::forms::Label>;

// The settings here are kept per user, not per machine.
Registry::Hive user() { return Registry::HKEY_CURRENT_USER; }

} // namespace

// Creates the controls and connects their events, but leaves the report-specific values to
// Initialise. The names given here are what the other methods pass to control<T>(), so a renamed
// control must be renamed there as well.
frmReport::frmReport(QWidget* parent) : Form("frmReport", parent) {
    setCaption("Generate Report");
    setHelpContextID(HelpTopics::Reports);
    auto* grid = new QGridLayout(client());

    auto* fileLabel = addControl<Label>("lblReportFile");
    fileLabel->setCaption("Report file:");
    auto* reportFile = addControl<TextBox>("ReportFile");
    auto* browse = addControl<CommandButton>("Browse");
    browse->setCaption("Browse");
    auto* titleLabel = addControl<Label>("lblTitle");
    titleLabel->setCaption("Report title:");
    auto* title = addControl<TextBox>("Title");
    auto* plusDate = addControl<CheckBox>("PlusDate");
    plusDate->setCaption("+ Date");
    grid->addWidget(fileLabel, 0, 0);
    grid->addWidget(reportFile, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(titleLabel, 1, 0);
    grid->addWidget(title, 1, 1);
    grid->addWidget(plusDate, 1, 2);

    // The columns: all that may be included on the left, the report's on the right.
    auto* contents = addControl<Frame>("MembersReport");
    contents->setCaption("Choose report contents:");
    auto* contentsRow = new QHBoxLayout(contents);
    auto* possible = addControl<ListBox>("PossibleItems", contents);
    auto* included = addControl<ListBox>("IncludedItems", contents);
    // With extended selection several entries can be marked at once, so the include, remove and
    // move handlers walk the whole list instead of taking a single current entry.
    possible->setMultiSelect(vbMultiSelectExtended);
    included->setMultiSelect(vbMultiSelectExtended);
    auto* middle = addControl<QWidget>("MiddleButtons", contents);
    auto* middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->addStretch();
    const std::pair<const char*, QStyle::StandardPixmap> pictures[] = {
        {"Include", QStyle::SP_ArrowRight},
        {"Remove", QStyle::SP_ArrowLeft},
        {"MoveUp", QStyle::SP_ArrowUp},
        {"MoveDown", QStyle::SP_ArrowDown},
    };
    // Runs parallel to the pictures above: the loop takes one tip per button by position, so a
    // button added or moved there needs the same change here.
    const char* tips[] = {"Include the selected columns", "Remove the selected columns", "Move up", "Move down"};
    int tip = 0;
    for (const auto& [name, pixmap] : pictures) {
        auto* b = addControl<CommandButton>(name, middle);
        b->setIcon(style()->standardIcon(pixmap));
        b->setToolTip(tips[tip++]);
        // Sizes are given in twips, 1440 to the inch. At 96 dots per inch 495 by 375 twips come to
        // 33 by 25 pixels.
        b->setFixedSize(twipsToPixels(495), twipsToPixels(375));
        middleColumn->addWidget(b);
    }
    middleColumn->addStretch();
    contentsRow->addWidget(possible, 1);
    contentsRow->addWidget(middle);
    contentsRow->addWidget(included, 1);
    grid->addWidget(contents, 2, 0, 1, 3);

    // Sort order and options side by side.
    auto* sortFrame = addControl<Frame>("SortOrderFrame");
    sortFrame->setCaption("Select report order");
    auto* sortColumn = new QVBoxLayout(sortFrame);
    const std::pair<const char*, const char*> orders[] = {
        {"ByLastname", "In last name order"},
        {"ByFirstname", "In first name order"},
        {"ByMemberID", "In club membership number order"},
        {"ByDate", "In date order"},
        {"ByMPs", "In Master Points order"},
    };
    for (const auto& [name, caption] : orders) {
        auto* o = addControl<OptionButton>(name, sortFrame);
        o->setCaption(caption);
        sortColumn->addWidget(o);
    }
    sortColumn->addStretch();

    auto* formatFrame = addControl<Frame>("FormatFrame");
    formatFrame->setCaption("Options");
    auto* formatColumn = new QVBoxLayout(formatFrame);
    auto* frame1 = addControl<Frame>("Frame1", formatFrame);
    frame1->setCaption("Value to show in status column for uncredited MPs");
    auto* frame1Row = new QHBoxLayout(frame1);
    auto* oucBlank = addControl<OptionButton>("oucBlank", frame1);
    oucBlank->setCaption("Blank");
    auto* oucDefault = addControl<OptionButton>("oucDefault", frame1);
    oucDefault->setCaption("NC");
    // Has no caption because the text box beside it shows the value that this option stands for.
    auto* oucUser = addControl<OptionButton>("oucUser", frame1);
    auto* tbucUser = addControl<TextBox>("tbucUser", frame1);
    frame1Row->addWidget(oucBlank);
    frame1Row->addWidget(oucDefault);
    frame1Row->addWidget(oucUser);
    frame1Row->addWidget(tbucUser, 1);
    formatColumn->addWidget(frame1);
    const std::pair<const char*, const char*> boxes[] = {
        {"Borders", "Include table borders"},
        {"cbBBOOnly", "Only include BBO members"},
        {"cbPrivacy", "Include private records"},
        {"oGroup", "Report MP totals per person"},
    };
    for (const auto& [name, caption] : boxes) {
        auto* c = addControl<CheckBox>(name, formatFrame);
        c->setCaption(caption);
        formatColumn->addWidget(c);
    }
    formatColumn->addStretch();
    auto* middleRow = new QHBoxLayout;
    middleRow->addWidget(sortFrame, 1);
    middleRow->addWidget(formatFrame, 1);
    grid->addLayout(middleRow, 3, 0, 1, 3);

    // The cut-off of subscriptions due, or the dates of the awards.
    auto* subsFrame = addControl<Frame>("SubsDueFrame");
    subsFrame->setCaption("Cut off date");
    auto* subsRow = new QHBoxLayout(subsFrame);
    auto* daysLabel = addControl<Label>("lblDays", subsFrame);
    daysLabel->setCaption("Show subs due in the next:");
    auto* days = addControl<TextBox>("Days", subsFrame);
    days->setFixedWidth(twipsToPixels(615));
    auto* dayOrDays = addControl<Label>("DayOrDays", subsFrame);
    dayOrDays->setCaption("days");
    subsRow->addWidget(daysLabel);
    subsRow->addWidget(days);
    subsRow->addWidget(dayOrDays);

    auto* rangeFrame = addControl<Frame>("DateRangeFrame");
    rangeFrame->setCaption("Date Range");
    auto* rangeGrid = new QGridLayout(rangeFrame);
    const std::pair<const char*, const char*> ends[] = {{"FromDate", "From:"}, {"ToDate", "To:"}};
    int row = 0;
    for (const auto& [name, caption] : ends) {
        auto* l = addControl<Label>(std::string("lbl") + name, rangeFrame);
        l->setCaption(caption);
        // The caption of this label is where the date is kept: Initialise writes it, OK_Click
        // reads it back through DateLabel, and the user changes it by the calendar button instead
        // of typing.
        auto* date = addControl<Label>(name, rangeFrame);
        date->setBorderStyle(1);
        date->setMinimumWidth(twipsToPixels(1695));
        auto* calendar = addControl<CommandButton>(row == 0 ? "FromCalendar" : "ToCalendar", rangeFrame);
        calendar->setCaption("Calendar");
        rangeGrid->addWidget(l, row, 0);
        rangeGrid->addWidget(date, row, 1);
        rangeGrid->addWidget(calendar, row, 2);
        ++row;
    }

    auto* buttons = addControl<QWidget>("ButtonPanel");
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto* ok = addControl<CommandButton>("OK", buttons);
    ok->setCaption("OK");
    ok->setDefault(true);
    auto* cancel = addControl<CommandButton>("Cancel", buttons);
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    for (auto* b : {ok, cancel}) {
        b->setFixedSize(twipsToPixels(1215), twipsToPixels(375));
        buttonRow->addWidget(b);
    }
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(subsFrame);
    bottomRow->addWidget(rangeFrame);
    bottomRow->addStretch();
    bottomRow->addWidget(buttons, 0, Qt::AlignBottom);
    grid->addLayout(bottomRow, 4, 0, 1, 3);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    // Stays off until OK_Click has a page to open; Timer1_Tick switches it off again, so it acts
    // as a single delayed call.
    timer_ = new Timer("Timer1", this);
    timer_->setInterval(100);
    timer_->setEnabled(false);

    setClientSize(7665, 6720);

    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
    connect(browse, &CommandButton::Click, this, [this] { Browse_Click(); });
    // These four buttons were created in a loop that kept no pointers to them, so they are looked
    // up by name.
    connect(control<CommandButton>("Include"), &CommandButton::Click, this, [this] { Include_Click(); });
    connect(control<CommandButton>("Remove"), &CommandButton::Click, this, [this] { Remove_Click(); });
    connect(control<CommandButton>("MoveUp"), &CommandButton::Click, this, [this] { MoveUp_Click(); });
    connect(control<CommandButton>("MoveDown"), &CommandButton::Click, this, [this] { MoveDown_Click(); });
    connect(possible, &ListBox::Click, this, [this] { UpdateButtons(); });
    connect(included, &ListBox::Click, this, [this] { UpdateButtons(); });
    connect(possible, &ListBox::DblClick, this, [this] { Include_Click(); });
    connect(included, &ListBox::DblClick, this, [this] { Remove_Click(); });
    // Totals per person need one person's awards together, which date order breaks up, so the two
    // exclude each other. Choosing date order clears the totals box; ticking the box during date
    // order switches to master points order. The second handler acts only on a ticked box, so
    // clearing it here does not bounce back.
    connect(control<OptionButton>("ByDate"), &OptionButton::Click, this,
            [this] { control<CheckBox>("oGroup")->setValue(vbUnchecked); });
    connect(control<CheckBox>("oGroup"), &CheckBox::Click, this, [this] {
        if (control<CheckBox>("oGroup")->Value() == vbChecked && control<OptionButton>("ByDate")->Value())
            control<OptionButton>("ByMPs")->setValue(true);
    });
    // Typing a marker selects the option it belongs to. Code that fills the text box must
    // therefore set the intended option afterwards, as Initialise does.
    connect(tbucUser, &TextBox::Change, this, [this] { control<OptionButton>("oucUser")->setValue(true); });
    // Keeps the unit in step with the number: 1 shows "day", while 0 or 7 shows "days".
    connect(days, &TextBox::Change, this, [this] {
        const double value = BridgeShares::NumericBoxValue(control<TextBox>("Days"), daysBusy_, 0);
        control<Label>("DayOrDays")->setCaption(value == 1 ? "day" : "days");
    });
    // ShowCalendar is a hook set from outside; while it is empty the calendar buttons do nothing.
    // It is handed the label that holds the date.
    connect(control<CommandButton>("FromCalendar"), &CommandButton::Click, this, [this] {
        if (ShowCalendar) ShowCalendar(control<Label>("FromDate"), "Master Points From...");
    });
    connect(control<CommandButton>("ToCalendar"), &CommandButton::Click, this, [this] {
        if (ShowCalendar) ShowCalendar(control<Label>("ToDate"), "Master Points to...");
    });
    // A double click on the start date leaves the period open at the start.
    connect(control<Label>("FromDate"), &Label::DblClick, this, [this] { control<Label>("FromDate")->setCaption(""); });
    connect(timer_, &Timer::Tick, this, [this] { Timer1_Tick(); });
}

void frmReport::Form_Load() { fileToOpen_.clear(); }

// Only closing from the window's own menu or close button is turned into Cancel; other unload
// modes leave the cancel argument as it was, so the form can still be unloaded by the program.
void frmReport::Form_QueryUnload(int& cancel, int unloadMode) {
    // Closing the window is Cancel: the dialog stays loaded for the next use.
    if (unloadMode == vbFormControlMenu) {
        cancel = 1;
        Cancel_Click();
    }
}

// Appends copies, so the order of calls fixes the positions. In the master points reports the
// twenty member columns take 1 to 20, and "P", "S" and "I" become 21, 22 and 23.
void frmReport::addColumns(const std::vector<ReportColumn>& columns) {
    catalogue_.insert(catalogue_.end(), columns.begin(), columns.end());
}

// Returns a position counted from 1, leaving 0 free to mean that no column has the letter. With
// the member columns 'C' gives 1, 'N' gives 3 and 'H' gives 10. Callers subtract 1 before indexing
// the catalogue.
int frmReport::findCode(char code) const {
    for (std::size_t i = 0; i < catalogue_.size(); ++i)
        if (catalogue_[i].Code.size() == 1 && catalogue_[i].Code[0] == code) return static_cast<int>(i) + 1;
    return 0;
}

// Keeps some of the choices as flags besides setting visibility. The form is reused, so an option
// hidden for this report may still hold a value from an earlier one; chosenOrder and OK_Click test
// the flags to ignore such leftovers.
void frmReport::showParts(bool byDate, bool byMPs, bool subsDue, bool dateRange, bool sortOrder, bool privacy,
                          bool bboOnly) {
    showByDate_ = byDate;
    showByMPs_ = byMPs;
    showSubsDue_ = subsDue;
    showDateRange_ = dateRange;
    showSortOrder_ = sortOrder;
    privacyShown_ = privacy;
    control<OptionButton>("ByDate")->setVisible(byDate);
    control<OptionButton>("ByMPs")->setVisible(byMPs);
    control<CheckBox>("oGroup")->setVisible(byMPs);
    control<Frame>("SubsDueFrame")->setVisible(subsDue);
    control<Frame>("DateRangeFrame")->setVisible(dateRange);
    control<Frame>("SortOrderFrame")->setVisible(sortOrder);
    control<CheckBox>("cbPrivacy")->setVisible(privacy);
    // Partnerships have no BBO names and the cut-off list shows only members
    // who owe: there the box is neither shown nor in force.
    auto* bbo = control<CheckBox>("cbBBOOnly");
    bbo->setVisible(bboOnly);
    if (!bboOnly) bbo->setValue(vbUnchecked);
}

// Prepares the form for one report type and can be called again for another. A negative
// SpecificMember means no restriction to one member, and a null DateRange leaves both date labels
// empty; these two matter only to the master points reports. An unknown type raises kUserError.
void frmReport::Initialise(std::string_view DefaultFileName, std::string_view ReportType, std::string_view Preamble,
                           const cDateRange* DateRange, std::int32_t SpecificMember) {
    Load();
    const std::string tallyhallKey = kTallyhallKey;

    // The setting for reports comes first, then the general "Uncredited Marker", then an empty
    // text. The inner call runs every time, since it is the argument that supplies the default.
    std::string marker = dz::rt::Trim(Registry::GetRegString(
        user(), tallyhallKey, "Uncredited in Reports",
        dz::rt::Trim(Registry::GetRegString(user(), tallyhallKey, "Uncredited Marker", ""))));
    auto* tbucUser = control<TextBox>("tbucUser");
    // In each branch the text is set before the option, because a change of the text selects
    // oucUser. Setting the option last lets the intended one win, for example oucDefault for "NC".
    if (marker.empty()) {
        tbucUser->setText("");
        control<OptionButton>("oucBlank")->setValue(true);
    } else if (marker == "NC") {
        tbucUser->setText("");
        control<OptionButton>("oucDefault")->setValue(true);
    } else {
        tbucUser->setText(marker);
        control<OptionButton>("oucUser")->setValue(true);
    }

    // Holds until OK_Click has written a report, so a caller sees Cancel, a closed window and a
    // failed attempt alike.
    Cancelled = true;
    preamble_ = std::string(Preamble);
    defaultFileName_ = std::string(DefaultFileName);
    specificMember_ = SpecificMember;
    control<TextBox>("ReportFile")->setText(BridgeShares::AppendToPath(ReportFolder, DefaultFileName, "\\"));

    catalogue_.clear();
    // Each report type has its own subkey, so the columns, title and sort order chosen for all
    // master points do not disturb those for uncredited ones.
    settingsKey_ = tallyhallKey + "\\" + std::string(ReportType);

    std::string defaultContents, defaultSort, defaultTitle;
    auto setDates = [this, DateRange] {
        DateLabel from(control<Label>("FromDate")), to(control<Label>("ToDate"));
        if (DateRange) {
            DateRange->SetControls(from, to);
        } else {
            from.SetCaption("");
            to.SetCaption("");
        }
    };
    if (dz::rt::textEqual(ReportType, "Members")) {
        setCaption("Create Membership Report");
        kind_ = Members;
        addColumns(memberColumns());
        // The letters are looked up by findCode and stand for Club No., Name, Home and Address, in
        // that order from left to right.
        defaultContents = "CNHA";
        defaultSort = "F";
        defaultTitle = clubName() + " Members";
        fromClause_ = "Members";
        showParts(false, false, false, false, true, true, true);
    } else if (dz::rt::textEqual(ReportType, "subsdue")) {
        setCaption("Report Subscriptions Due");
        kind_ = SubsDue;
        addColumns(memberColumns());
        defaultContents = "NDO";
        // Selects date order, which this report offers and which chosenOrder turns into the
        // SubsDue column.
        defaultSort = "D";
        defaultTitle = "Subscriptions Due";
        fromClause_ = "Members";
        showParts(true, false, true, false, true, false, false);
        control<TextBox>("Days")->setText(std::to_string(Registry::GetRegNumber(user(), settingsKey_, "Days", 7)));
    } else if (dz::rt::textEqual(ReportType, "MasterPoints") ||
               dz::rt::textEqual(ReportType, "UncreditedMasterPoints")) {
        // Both master points reports share columns, join and defaults. Beyond the wording, they
        // differ in kind_, from which OK_Click adds the condition on Status.
        const bool all = dz::rt::textEqual(ReportType, "MasterPoints");
        setCaption(all ? "Report All Master Points" : "Report Master Points not yet credited");
        kind_ = all ? AllMasterPoints : UncreditedMasterPoints;
        addColumns(memberColumns());
        addColumns(masterPointColumns());
        defaultContents = "CENPS";
        defaultSort = "F";
        defaultTitle = all ? "Master Points" : "Master Points not yet credited";
        fromClause_ = kMPJoin;
        setDates();
        showParts(true, true, false, true, true, false, true);
    } else if (dz::rt::textEqual(ReportType, "Partnerships")) {
        setCaption("Create Partnerships Report");
        kind_ = Partnerships;
        addColumns(partnershipColumns());
        defaultContents = "ph";
        // No sort frame is shown for partnerships, so this value is not read and OK_Click passes
        // an empty order.
        defaultSort = "";
        defaultTitle = clubName() + " Members";
        fromClause_ = "Partnerships";
        showParts(false, false, false, false, false, false, false);
    } else {
        catalogue_.clear();
        throw dz::com::Error(kUserError, "frmReport", "Unrecognised report type");
    }
    // Totals are not saved: they start ticked for master points and clear for the rest. This must
    // precede the restoring of the sort order, because a stored date order has to clear the box
    // again.
    control<CheckBox>("oGroup")->setValue(kind_ == AllMasterPoints || kind_ == UncreditedMasterPoints ? vbChecked
                                                                                                      : vbUnchecked);

    // Reads the letter that chosenOrder supplied at the last OK, so the two sets must stay in
    // step. A letter that is unknown, or whose option is not offered here, falls back to first
    // name order: "D" does so in the Members report but selects ByDate for subscriptions due.
    if (showSortOrder_) {
        const std::string stored = dz::rt::UCase(
            dz::rt::Trim(Registry::GetRegString(user(), settingsKey_, "Sort Order", defaultSort)));
        const char letter = stored.empty() ? 'F' : stored[0];
        const char* option = "ByFirstname";
        if (letter == 'L') option = "ByLastname";
        else if (letter == 'M' && showByMPs_) option = "ByMPs";
        else if (letter == 'N') option = "ByMemberID";
        else if (letter == 'D' && showByDate_) option = "ByDate";
        control<OptionButton>(option)->setValue(true);
        // Repeats what a click on ByDate does, so that the totals box is clear whether or not
        // setting the option from code raises the event.
        if (std::string_view(option) == "ByDate") control<CheckBox>("oGroup")->setValue(vbUnchecked);
    }

    // Only the Members report restores this setting. Elsewhere the box is cleared, so that a tick
    // from an earlier use of the form does not linger.
    control<CheckBox>("cbPrivacy")->setValue(kind_ == Members && Registry::GetRegNumber(user(), settingsKey_, "Privacy", 0) != 0
                                                 ? vbChecked
                                                 : vbUnchecked);
    control<CheckBox>("Borders")->setValue(Registry::GetRegNumber(user(), settingsKey_, "Borders", 0) != 0 ? vbChecked
                                                                                                      : vbUnchecked);
    control<CheckBox>("PlusDate")->setValue(
        Registry::GetRegNumber(user(), settingsKey_, "DateInTitle", 0) != 0 ? vbChecked : vbUnchecked);

    auto* possible = control<ListBox>("PossibleItems");
    possible->Clear();
    for (std::size_t i = 0; i < catalogue_.size(); ++i) {
        possible->AddItem(catalogue_[i].ListText);
        // The data is the catalogue position counted from 1, the same numbering as findCode. Later
        // steps identify a column by this number and not by its text.
        possible->setItemData(possible->NewIndex(), static_cast<std::int32_t>(i) + 1);
    }
    control<TextBox>("Title")->setText(Registry::GetRegString(user(), settingsKey_, "Title", defaultTitle));

    auto* included = control<ListBox>("IncludedItems");
    included->Clear();
    // Letters that name no column are passed over.
    for (char code : Registry::GetRegString(user(), settingsKey_, "Contents", defaultContents)) {
        // The default "CNHA" yields positions 1, 3, 10 and 15. The sequence of letters becomes the
        // sequence of columns, and a repeated letter gives the column twice.
        const int n = findCode(code);
        if (n == 0) continue;
        included->AddItem(catalogue_[n - 1].ListText);
        included->setItemData(included->NewIndex(), n);
    }
    UpdateButtons();
}

// Derives the enabled state of the buttons from the two lists, so the handlers that change a list
// or its selection call it at their end.
void frmReport::UpdateButtons() {
    auto* possible = control<ListBox>("PossibleItems");
    auto* included = control<ListBox>("IncludedItems");
    control<CommandButton>("Include")->setEnabled(possible->SelCount() > 0);
    control<CommandButton>("Remove")->setEnabled(included->SelCount() > 0);
    // An entry can move up only if some unselected entry stands above it. With A, B, C, D and A
    // and B selected, nothing unselected precedes them, so MoveUp is off; C and D lie below, so
    // MoveDown is on. The second loop is the mirror image of the first.
    bool up = false, down = false, unselectedAbove = false;
    for (int i = 0; i < included->ListCount(); ++i) {
        if (included->Selected(i)) up = up || unselectedAbove;
        else unselectedAbove = true;
    }
    bool unselectedBelow = false;
    for (int i = included->ListCount() - 1; i >= 0; --i) {
        if (included->Selected(i)) down = down || unselectedBelow;
        else unselectedBelow = true;
    }
    control<CommandButton>("MoveUp")->setEnabled(up);
    control<CommandButton>("MoveDown")->setEnabled(down);
    control<CommandButton>("OK")->setEnabled(!dz::rt::Trim(control<TextBox>("ReportFile")->Text()).empty() &&
                                             included->ListCount() > 0);
}

// Appends the selected columns in catalogue order, not in the order they were clicked. The left
// list keeps its entries, so a column can be included more than once.
void frmReport::Include_Click() {
    auto* possible = control<ListBox>("PossibleItems");
    auto* included = control<ListBox>("IncludedItems");
    for (int i = 0; i < possible->ListCount(); ++i) {
        if (!possible->Selected(i)) continue;
        included->AddItem(possible->List(i));
        included->setItemData(included->NewIndex(), possible->ItemData(i));
    }
    UpdateButtons();
}

void frmReport::Remove_Click() {
    auto* included = control<ListBox>("IncludedItems");
    // Runs from the end because a removal shifts the later entries down. Going forwards with
    // entries 1 and 2 selected, removing 1 would put the old 2 in its place and the loop would
    // pass over it.
    for (int i = included->ListCount() - 1; i >= 0; --i)
        if (included->Selected(i)) included->RemoveItem(i);
    UpdateButtons();
}

namespace {

// Exchanges two entries of a list with their selection.
void swapEntries(ListBox* list, int a, int b) {
    // The values of the first entry are saved before they are overwritten. The item data has to
    // travel with the text, since OK_Click reads only the data; the selection travels too, so that
    // repeated clicks keep moving the same entries.
    const std::string text = list->List(a);
    const std::int32_t data = list->ItemData(a);
    const bool selected = list->Selected(a);
    list->setList(a, list->List(b));
    list->setItemData(a, list->ItemData(b));
    list->setSelected(a, list->Selected(b));
    list->setList(b, text);
    list->setItemData(b, data);
    list->setSelected(b, selected);
}

} // namespace

void frmReport::MoveUp_Click() {
    auto* included = control<ListBox>("IncludedItems");
    // Going from the top moves a selected block up one place intact. With B and C selected in A,
    // B, C, D, the first swap gives B, A, C, D and the next B, C, A, D. From the bottom, C would
    // be held back by B and the block would split. A block already at the top stays put.
    for (int i = 1; i < included->ListCount(); ++i)
        if (included->Selected(i) && !included->Selected(i - 1)) swapEntries(included, i - 1, i);
    UpdateButtons();
}

void frmReport::MoveDown_Click() {
    auto* included = control<ListBox>("IncludedItems");
    // Mirrors MoveUp_Click and so has to run from the bottom: with B and C selected, A, B, C, D
    // becomes A, B, D, C and then A, D, B, C. The start at the last entry but one keeps i + 1 in
    // range, and lists of fewer than two entries skip the loop.
    for (int i = included->ListCount() - 2; i >= 0; --i)
        if (included->Selected(i) && !included->Selected(i + 1)) swapEntries(included, i, i + 1);
    UpdateButtons();
}

void frmReport::Browse_Click() {
    CommonDialog cdlg;
    cdlg.InitDir = ReportFolder;
    cdlg.FileName = defaultFileName_;
    cdlg.DefaultExt = ".htm";
    cdlg.DialogTitle = "Choose Report File";
    cdlg.Filter = "HTML files (*.htm)|*.htm|All files (*.*)|*.*";
    cdlg.FilterIndex = 1;
    // Makes a dismissed dialog arrive as the error cdlCancel, which is swallowed below and leaves
    // the path and folder unchanged. Other errors go on to the caller.
    cdlg.CancelError = true;
    try {
        cdlg.ShowSave();
    } catch (const dz::com::Error& e) {
        if (e.number() == cdlCancel) return;
        throw;
    }
    // The next browse starts in this folder; it reaches the registry only when OK is pressed.
    ReportFolder = BridgeShares::ParentFolder(cdlg.FileName);
    control<TextBox>("ReportFile")->setText(cdlg.FileName);
}

// Returns the order text and, through the argument, the letter to save for it. Initialise must
// understand every letter given here. First name order is the fallback when none of the tests
// succeeds.
std::string frmReport::chosenOrder(std::string& letter) const {
    const bool masterPoints = kind_ == AllMasterPoints || kind_ == UncreditedMasterPoints;
    if (showByMPs_ && control<OptionButton>("ByMPs")->Value()) {
        letter = "M";
        return "MasterPoints desc";
    }
    if (control<OptionButton>("ByLastname")->Value()) {
        letter = "L";
        return "NonMemberName, LastName, FirstName, MiddleInitials";
    }
    if (control<OptionButton>("ByMemberID")->Value()) {
        letter = "N";
        // Two tables of the award join carry the number: name the award's.
        return masterPoints ? "MasterPoints.MembershipNumber" : "MembershipNumber";
    }
    // Date order means the due date for subscriptions and the competition's date for awards, hence
    // the choice by kind.
    if (showByDate_ && control<OptionButton>("ByDate")->Value()) {
        letter = "D";
        return kind_ == SubsDue ? "SubsDue" : "CompetitionDate";
    }
    letter = "F";
    return "NonMemberName, FirstName, MiddleInitials, LastName";
}

// Saves the settings, builds the condition and writes the report. Settings are stored before the
// writing starts, so they are kept even if the report fails, and the dialog is hidden only after
// success.
void frmReport::OK_Click() {
    const std::string tallyhallKey = kTallyhallKey;
    // Stays empty when the blank option is chosen. The marker is not among the arguments of
    // GenerateReport; it is put in the registry before the report is made.
    std::string marker;
    if (control<OptionButton>("oucDefault")->Value()) marker = "NC";
    else if (control<OptionButton>("oucUser")->Value()) marker = dz::rt::Trim(control<TextBox>("tbucUser")->Text());
    Registry::SetRegString(user(), tallyhallKey, "Uncredited in Reports", marker);

    auto* included = control<ListBox>("IncludedItems");
    std::string contents, headings, fields;
    for (int i = 0; i < included->ListCount(); ++i) {
        const auto n = included->ItemData(i);
        // Guards the index below: data outside 1 to the size of the catalogue names no column and
        // is passed over.
        if (n < 1 || n > static_cast<std::int32_t>(catalogue_.size())) continue;
        const ReportColumn& column = catalogue_[static_cast<std::size_t>(n - 1)];
        // The three texts grow together, so headings and fields have equal counts, which
        // BuildReportQuery demands. Including Club No. and Name gives "CN", "Club No.,Name" and
        // ">Members.MembershipNumber,#name".
        contents += column.Code;
        headings += (headings.empty() ? "" : ",") + column.Heading;
        fields += (fields.empty() ? "" : ",") + column.Field;
    }
    Registry::SetRegString(user(), settingsKey_, "Contents", contents);

    const bool privateIncluded = control<CheckBox>("cbPrivacy")->Value() == vbChecked;
    // The box is offered only for Members; storing it for other kinds would record a value the
    // user could not choose.
    if (kind_ == Members) Registry::SetRegNumber(user(), settingsKey_, "Privacy", privateIncluded ? 1 : 0);

    std::string order;
    if (showSortOrder_) {
        std::string letter;
        order = chosenOrder(letter);
        Registry::SetRegString(user(), settingsKey_, "Sort Order", letter);
    }
    const bool borders = control<CheckBox>("Borders")->Value() == vbChecked;
    const bool plusDate = control<CheckBox>("PlusDate")->Value() == vbChecked;
    Registry::SetRegNumber(user(), settingsKey_, "Borders", borders ? 1 : 0);
    Registry::SetRegNumber(user(), settingsKey_, "DateInTitle", plusDate ? 1 : 0);
    const std::string path = control<TextBox>("ReportFile")->Text();
    ReportFolder = BridgeShares::ParentFolder(path);
    Registry::SetRegString(user(), tallyhallKey, "Report Folder", ReportFolder);

    std::string condition, dateText;
    std::unique_ptr<cDateRange> range;
    if (kind_ == SubsDue) {
        bool busy = false;
        const double days = BridgeShares::NumericBoxValue(control<TextBox>("Days"), busy, 0);
        Registry::SetRegNumber(user(), settingsKey_, "Days", static_cast<std::int32_t>(days));
        // Dates are day numbers, so adding 7 gives the day a week from now. The condition takes in
        // that day and everything earlier, overdue subscriptions included, and the title carries
        // the cut-off date instead of today's.
        const double cutOff = dz::rt::Today() + days;
        condition = "SubsDue <= " + cDatabase::SQLDate(cutOff);
        dateText = dz::rt::FormatDate(cutOff, "d mmm yyyy");
    } else if (kind_ == AllMasterPoints || kind_ == UncreditedMasterPoints) {
        // Held outside this branch because GenerateReport needs the range as well as the condition
        // made from it. For the other kinds the pointer stays null.
        range = std::make_unique<cDateRange>();
        const DateLabel from(control<Label>("FromDate")), to(control<Label>("ToDate"));
        range->GetFromControls(from, to);
        condition = range->WhereClause();
        // Zero counts as a membership number; only negative values mean everyone. The conditional
        // " And " is needed because the range may give no condition: with both ends open and
        // member 42, the uncredited report gets "Members.MembershipNumber = 42 And
        // MasterPoints.Status = 0".
        if (specificMember_ >= 0)
            condition += (condition.empty() ? "" : " And ") + std::string("Members.MembershipNumber = ") +
                         std::to_string(specificMember_);
        // Restricts the list to uncredited awards. The totals step draws its StatusZeroOnly choice
        // from the caller's condition, so rewording this text can affect more than the listed
        // rows.
        if (kind_ == UncreditedMasterPoints) condition += (condition.empty() ? "" : " And ") + std::string("MasterPoints.Status = 0");
        dateText = today();
    } else {
        dateText = today();
    }

    std::string title = dz::rt::Trim(control<TextBox>("Title")->Text());
    // Saved before the date is appended; otherwise each run would add another date to the stored
    // title.
    Registry::SetRegString(user(), settingsKey_, "Title", title);
    if (plusDate) title += (title.empty() ? "" : " ") + dateText;

    const bool masterPoints = kind_ == AllMasterPoints || kind_ == UncreditedMasterPoints;
    bool written = false;
    try {
        // Lives inside the try block, so it is destroyed before any of the message boxes below
        // opens, on failure as well as on success.
        Hourglass hourglass;
        // Totals are asked for only in master points reports, and the range pointer is lent for
        // the duration of the call. Omitting private records is requested only where the privacy
        // box was on offer and left clear.
        written = GenerateReport(path, title, fromClause_, headings, fields, borders, order, condition, preamble_,
                                 masterPoints && control<CheckBox>("oGroup")->Value() == vbChecked, masterPoints,
                                 range.get(), privacyShown_ && !privateIncluded,
                                 control<CheckBox>("cbBBOOnly")->Value() == vbChecked);
    } catch (const dz::com::Error& e) {
        // The dialog stays open with Cancelled still true, so the user can change the choices and
        // press OK again.
        MsgBox(e.description(), vbExclamation, "Failed to Produce Report");
        return;
    }
    // A page that could not be written has been reported; the dialog stays
    // so that the user can choose another file.
    if (!written) return;

    Cancelled = false;
    Hide();
    if (MsgBox("Report produced in " + path + "\r\n\r\nWould you like to view it?", vbQuestion | vbYesNo,
               "Report produced") == vbYes) {
        // Only the path is noted here; the page is opened from the timer, after this handler has
        // returned.
        fileToOpen_ = path;
        timer_->setEnabled(true);
    }
}

// Clears the path and stops the timer after one tick; left running, it would fire every 100
// milliseconds.
void frmReport::Timer1_Tick() {
    if (!fileToOpen_.empty()) OpenPage(fileToOpen_);
    fileToOpen_.clear();
    timer_->setEnabled(false);
}

// Hides instead of unloading and saves no settings. Cancelled keeps the true value that Initialise
// gave it.
void frmReport::Cancel_Click() { Hide(); }
