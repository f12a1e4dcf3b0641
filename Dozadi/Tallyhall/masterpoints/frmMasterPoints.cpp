/*
 * Everything here works on Awards, a copy in memory: reload() fills it from the database,
 * FillGrid() draws it, the floating menu changes it and OK_Click() hands it to SaveAwardChanges. A
 * change of date reads the database again and replaces the copy, while the exclude box and the
 * sort buttons only redraw it. Each grid row carries its award's 1-based index as row data, so a
 * right click can get from a sorted, filtered row back to the award; SelectedIndex then holds that
 * index for the menu handlers. Initialise() must run before the dialog is shown.
 */
#include "Tallyhall/masterpoints/frmMasterPoints.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/CompetitionsList.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Events.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Units.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"
#include "shared/Registry.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <algorithm>

using namespace dz::forms;

namespace {

constexpr int kDesignWidth = 7395;
constexpr int kDesignHeight = 5205;
// The grid ends at 120 + 7155 = 7275, which leaves the same margin of 120 to the design width of
// 7395. Its bottom, 1920 + 2595 = 4515, stays clear of the button panel at 4620.
constexpr int kGridLeft = 120, kGridTop = 1920, kGridWidth = 7155, kGridHeight = 2595;
// Columns 1 to 4; column 0 takes what is left. Status is a little wider
// than the classic layout so that its heading shows whole, Date so that the
// widest date ("28 May 2026") shows whole.
constexpr int kColumnWidths[] = {0, 1000, 800, 1320, 2000};
constexpr const char* kHeaders[] = {"Name", "MP", "Status", "Date", "Competition"};
constexpr std::int32_t kNonMemberBack = 0xE0E0E0;
constexpr std::int32_t kMemberBack = 0xFFFFFF;

// The membership server's names of a member.
void serverNames(std::int32_t number, cPlayerDetails& details) {
    // Without a membership server the details keep the names they came with; no error is raised.
    if (!g_Membership) return;
    std::string first, initials, last;
    g_Membership->GetEBUNoAndNames(number, first, initials, last);
    details.SetNameComponents(first, initials, last);
}

} // namespace

frmMasterPoints::frmMasterPoints(QWidget* parent) : Form("frmMasterPoints", parent) {
    setCaption("Master Points");
    setHelpContextID(HelpTopics::Awards);
    setWindowFlags(Qt::Dialog);
    buildMenus();
    buildControls();
}

frmMasterPoints::~frmMasterPoints() = default;

void frmMasterPoints::buildMenus() {
    // The entries for one award act on SelectedIndex, which MasterPoints_MouseUp sets before it
    // pops the menu up; the Mark All entries do not use it. The numbers passed on are award
    // statuses: 0 not credited, 1 printed, 2 directly credited.
    auto* floater = addMenu(*this, "mnuFloater", "Floater");
    connect(floater->add("mnuMakeMember", "Allocate to &Member"), &MenuItem::Click, this,
            [this] { mnuMakeMember_Click(); });
    connect(floater->add("mnuMarkNotCredited", "Mark as &Not Credited"), &MenuItem::Click, this,
            [this] { SetStatus(0); });
    connect(floater->add("mnuMarkPrinted", "Mark as &Printed"), &MenuItem::Click, this, [this] { SetStatus(1); });
    connect(floater->add("mnuMarkDirectlyCredited", "Mark as &Directly Credited"), &MenuItem::Click, this,
            [this] { SetStatus(2); });
    auto* all = floater->add("mnuMarkAll", "Mark &All");
    connect(all->add("mnuMarkAllNc", "&Not Credited"), &MenuItem::Click, this, [this] { MarkAllAs(0); });
    connect(all->add("mnuMarkAllPrinted", "&Printed"), &MenuItem::Click, this, [this] { MarkAllAs(1); });
    connect(all->add("mnuMarkAllCredited", "&Directly Credited"), &MenuItem::Click, this, [this] { MarkAllAs(2); });
}

void frmMasterPoints::buildControls() {
    auto* frame = addControl<Frame>("Frame1");
    frame->setCaption("Date Range");
    Move(frame, 120, 60, 3735, 1335);
    auto label = [this](const char* name, const char* caption, QWidget* parent, int left, int top, int width) {
        auto* l = addControl<dz::forms::Label>(name, parent);
        l->setCaption(caption);
        Move(l, left, top, width, 255);
        return l;
    };
    label("Label1", "From:", frame, 120, 330, 540);
    label("Label2", "To:", frame, 120, 750, 540);
    // The dates are labels, so nothing can be typed into them: PickDate fills them and a double
    // click empties them.
    for (const char* name : {"FromDate", "ToDate"}) {
        auto* date = addControl<dz::forms::Label>(name, frame);
        date->setBorderStyle(1);
        date->setUseMnemonic(false);
        Move(date, 720, std::string_view(name) == "FromDate" ? 300 : 720, 1500, 315);
        // The name is captured by value. It points to a string literal, so it is still valid when
        // the handler runs long after the loop.
        connect(date, &dz::forms::Label::DblClick, this, [this, name] { clearDate(name); });
    }
    auto* fromCalendar = addControl<CommandButton>("FromCalendar", frame);
    fromCalendar->setCaption("Calendar");
    Move(fromCalendar, 2340, 270, 1215, 375);
    connect(fromCalendar, &CommandButton::Click, this, [this] { pickDate("FromDate", "Master Points From..."); });
    auto* toCalendar = addControl<CommandButton>("ToCalendar", frame);
    toCalendar->setCaption("Calendar");
    Move(toCalendar, 2340, 690, 1215, 375);
    connect(toCalendar, &CommandButton::Click, this, [this] { pickDate("ToDate", "Master Points to..."); });
    auto* hint = label("Label3", "Double clicking on either date field clears it", frame, 120, 1080, 3500);
    setControlFont(hint, "MS Sans Serif", 7);

    auto* exclude = addControl<CheckBox>("ExcludeCredited");
    exclude->setCaption("Exclude credited points from list");
    Move(exclude, 4020, 120, 3255, 285);
    connect(exclude, &CheckBox::Click, this, [this] {
        if (!Loading) FillGrid(false);
    });
    auto* newest = addControl<OptionButton>("oNewestFirst");
    newest->setCaption("Newest first");
    Move(newest, 4020, 450, 1500, 285);
    auto* oldest = addControl<OptionButton>("oOldestFirst");
    oldest->setCaption("Oldest first");
    Move(oldest, 5640, 450, 1500, 285);
    for (auto* option : {newest, oldest})
        connect(option, &OptionButton::Click, this, [this] {
            if (!Loading) FillGrid(false);
        });

    label("Label4", "Note:", nullptr, 3870, 840, 540);
    label("Label5", "CP = Certificate Printed", nullptr, 4440, 840, 2895);
    label("DirectPrompt", "DC = Directly Credited with EBU", nullptr, 4440, 1080, 2925);
    label("UnkPrompt", "Blank = Not yet credited", nullptr, 4440, 1320, 2895);
    label("LastUpload", "", nullptr, 120, 1560, 3735);

    grid_ = addControl<FlexGrid>("MasterPoints");
    Move(grid_, kGridLeft, kGridTop, kGridWidth, kGridHeight);
    grid_->setSelectionMode(flexSelectionByRow);
    connect(grid_, &FlexGrid::MouseUp, this,
            [this](int button, int shift, float x, float y) { MasterPoints_MouseUp(button, shift, x, y); });

    auto* grey = label("NonMembersInGrey", "Master points for non members are shown in grey.", nullptr, 120, 4620,
                       4440);
    grey->setWordWrap(true);
    setHeight(grey, 495);
    // Hidden until FillGrid lists at least one award of a non-member.
    grey->setVisible(false);

    // A borderless panel keeps the buttons together at the bottom right.
    auto* panel = addControl<QWidget>("ButtonPanel");
    Move(panel, 4620, 4620, 2655, 495);
    auto* ok = addControl<CommandButton>("OK", panel);
    ok->setCaption("OK");
    ok->setDefault(true);
    Move(ok, 0, 60, 1215, 375);
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    auto* cancel = addControl<CommandButton>("Cancel", panel);
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    Move(cancel, 1440, 60, 1215, 375);
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });

    setClientSize(kDesignWidth, kDesignHeight);
}

void frmMasterPoints::Form_Load() {
    // Initialise calls Load() before it sets the member number, so this blank filter cannot wipe
    // out the caller's choice.
    FilterMember = cPlayerDetails();
    menuItem(*this, "mnuFloater")->setVisible(false);
    control<dz::forms::Label>("FromDate")->setCaption("");
    control<dz::forms::Label>("ToDate")->setCaption("");
    stretch_.record(kDesignWidth, kDesignHeight, grid_,
                    {{control<QWidget>("ButtonPanel"), GridStretch::RightAndBottom},
                     {control<QWidget>("NonMembersInGrey"), GridStretch::Bottom}});

    grid_->setFixedCols(0);
    grid_->setCols(5);
    grid_->setRows(1);
    // Columns 1 to 4 must have their widths first, because NameColumnWidth() subtracts them to
    // find the width of column 0.
    for (int c = 1; c < 5; ++c) grid_->setColWidth(c, kColumnWidths[c]);
    grid_->setColWidth(0, NameColumnWidth());
    grid_->setRow(0);
    for (int c = 0; c < 5; ++c) {
        grid_->setTextMatrix(0, c, kHeaders[c]);
        grid_->setCol(c);
        // Bold and alignment apply to the grid's current cell, hence the setRow and setCol before
        // them.
        grid_->setCellFontBold(true);
        if (c >= 1 && c <= 3) grid_->setCellAlignment(flexAlignCenterCenter);
    }
}

// What the other four columns leave of the grid, less a fixed 345. With the design widths that is
// 7155 - 1000 - 1320 - 2000 - 800 - 345 = 1690.
std::int16_t frmMasterPoints::NameColumnWidth() const {
    return static_cast<std::int16_t>(Width(grid_) - grid_->ColWidth(1) - grid_->ColWidth(3) - grid_->ColWidth(4) -
                                     grid_->ColWidth(2) - 345);
}

void frmMasterPoints::Form_Resize() {
    // A minimised window has no useful client size to lay the controls out by.
    if (WindowState() == vbMinimized) return;
    // A change of width goes to the name column alone; the other columns keep theirs. Depth
    // affects no column, so deepen()'s result is not needed.
    if (stretch_.widen(ScaleWidth())) grid_->setColWidth(0, NameColumnWidth());
    stretch_.deepen(ScaleHeight());
}

void frmMasterPoints::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}

// Load() comes first, as it sets up the grid and clears the filter. The marker, prompts and
// options follow, and a single reload() at the end reads and draws with all of them in place.
void frmMasterPoints::Initialise(std::int32_t MemberID, bool OnlyUncredited) {
    Load();
    // Filled in only when empty, so a lookup that the caller assigned beforehand is kept.
    if (!MemberNames) MemberNames = serverNames;
    FilterMember.MembershipNumber = MemberID;
    SelectedIndex = 0;

    // This acronym stands when there is no default calculator or when asking it fails, so a broken
    // calculator does not stop the dialog from opening.
    std::string acronym = "EBU";
    if (g_cMPCalculators && !g_cMPCalculators->DefaultCalculator.isNothing()) {
        try {
            acronym = g_cMPCalculators->DefaultCalculator.get("Acronym").toString();
        } catch (const dz::com::Error&) {
            acronym = "EBU";
        }
    }
    control<dz::forms::Label>("DirectPrompt")->setCaption("DC = Directly Credited with " + acronym);

    // A marker of nothing but spaces becomes empty here. FillGrid passes the same Marker to the
    // rows, so it has to be read before reload().
    Marker = dz::rt::Trim(Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Uncredited Marker", ""));
    control<dz::forms::Label>("UnkPrompt")->setCaption(UncreditedPrompt(Marker));

    std::string upload;
    try {
        upload = LastUploadText(*g_cDatabase);
    } catch (const dz::com::Error&) {
        upload.clear(); // the awards' own load reports a database that fails
    }
    control<dz::forms::Label>("LastUpload")->setCaption(upload);

    control<dz::forms::Label>("FromDate")->setCaption("");
    control<dz::forms::Label>("ToDate")->setCaption("");
    // Keeps the Click handlers from filling the grid while the controls are being set; otherwise
    // they could draw the awards of the previous use.
    Loading = true;
    control<CheckBox>("ExcludeCredited")->setValue(OnlyUncredited ? vbChecked : vbUnchecked);
    control<OptionButton>("oNewestFirst")->setValue(true);
    Loading = false;
    reload();
}

void frmMasterPoints::LoadAwards() {
    cDateRange range;
    range.GetFromControls(cDateRange::LabelOf<dz::forms::Label>(control<dz::forms::Label>("FromDate")),
                          cDateRange::LabelOf<dz::forms::Label>(control<dz::forms::Label>("ToDate")));
    const std::string query = AwardsQuery(range, FilterMember.MembershipNumber);
    Awards.clear();
    // An index into the old list could point at a different award in the new one, or past its end.
    SelectedIndex = 0;
    MembershipDatabaseOpen server; // each member's names would open it again
    ::LoadAwards(*g_cDatabase, g_cMPCalculators.get(), query, MemberNames, Awards);
}

void frmMasterPoints::reload() {
    try {
        LoadAwards();
    } catch (const dz::com::Error& e) {
        // A load that fails part way may already have added some awards. Emptying the list shows
        // an empty grid instead of an incomplete one, and leaves OK no half-read list to save.
        Awards.clear();
        MsgBox(e.description(), vbExclamation, "Database Error");
    }
    FillGrid(false);
}

// KeepTop is for redrawing the same list after a status change: the selected award's row is
// scrolled to the top of the grid, so the user does not lose their place.
void frmMasterPoints::FillGrid(bool KeepTop) {
    // Each line made as its row is: the row whole at once, with its
    // background and the points' colour.
    AwardArrangement lines(Awards, control<OptionButton>("oNewestFirst")->Value(),
                           control<CheckBox>("ExcludeCredited")->Value() == vbChecked, NameFormatSetting, Marker,
                           g_cMPCalculators.get());
    bool anyNonMember = false;
    const int r = static_cast<int>(lines.Count());
    // One line object serves all the rows: its texts are moved into the cells, and Next() fills it
    // again for the following row.
    AwardLine line;
    grid_->FillRows(1, r, [&](int, GridRow& row) {
        if (!lines.Next(line)) return;
        // The order must match kHeaders, since cells are placed by position.
        for (std::string* text : {&line.Name, &line.Points, &line.Status, &line.Date, &line.Competition})
            row.cells.push_back(std::move(*text));
        // With the newest first, grid row 1 may hold index 7, for example; MasterPoints_MouseUp
        // reads the 7 back and takes Awards[6]. Row numbers alone would pick the wrong award.
        row.rowData = static_cast<std::int32_t>(line.Index);
        row.backColor = line.NonMember ? kNonMemberBack : kMemberBack;
        // Colours go by column as well: the name gets none of its own, which puts the points'
        // colour on column 1.
        row.foreColors.push_back(std::nullopt);
        row.foreColors.push_back(line.PointsColour);
        anyNonMember = anyNonMember || line.NonMember;
    });
    control<dz::forms::Label>("NonMembersInGrey")->setVisible(anyNonMember);
    // With nothing to list there is no row 1 to make current.
    if (r > 0) {
        grid_->setRow(1);
        grid_->setCol(0);
    }
    // SelectedIndex is 0 when nothing is selected. An award whose GridRow is not above 0 has no
    // row to scroll to, so the grid is then left where it is.
    if (KeepTop && SelectedIndex >= 1 && SelectedIndex <= Awards.size()) {
        const int row = Awards[SelectedIndex - 1].GridRow;
        if (row > 0) grid_->setTopRow(row);
    }
}

void frmMasterPoints::MasterPoints_MouseUp(int button, int, float x, float y) {
    if (button != vbRightButton) return;
    // GridMouseRow takes a 16-bit y, and converting a float beyond that range is undefined. The
    // clamp turns 40000, for example, into 32767.
    const int row = GridMouseRow(*grid_, static_cast<std::int16_t>(std::clamp(y, -32768.0f, 32767.0f)));
    // Row 0 is the heading, which stands for no award.
    if (row < 1) return;
    const std::int32_t index = grid_->RowData(row);
    // Row data is checked before use, because it becomes an index into Awards.
    if (index < 1 || static_cast<std::size_t>(index) > Awards.size()) return;
    SelectedIndex = static_cast<std::size_t>(index);
    grid_->setRow(row);
    grid_->setCol(1);
    const AwardRow& award = Awards[SelectedIndex - 1];
    // The status that the award already has is not offered: for status 1 the menu shows Not
    // Credited and Directly Credited, but not Printed. Allocating to a member is offered for a
    // non-member's award only.
    menuItem(*this, "mnuMarkNotCredited")->setVisible(award.Status != 0);
    menuItem(*this, "mnuMarkPrinted")->setVisible(award.Status != 1);
    menuItem(*this, "mnuMarkDirectlyCredited")->setVisible(award.Status != 2);
    menuItem(*this, "mnuMakeMember")->setVisible(award.IsNonMember());
    // x and y are measured from the grid's corner and the menu is placed on the form, so the
    // grid's own position is added.
    PopupMenu(*this, menuItem(*this, "mnuFloater"), Left(grid_) + x, Top(grid_) + y);
}

// Changes the copy in memory only; OK_Click does the saving. The range check covers a call with no
// award selected.
void frmMasterPoints::SetStatus(std::int32_t Status) {
    if (SelectedIndex < 1 || SelectedIndex > Awards.size()) return;
    Awards[SelectedIndex - 1].Status = Status;
    FillGrid(true);
}

void frmMasterPoints::MarkAllAs(std::int32_t Status) {
    // The whole of Awards is handed over, including awards that the exclude box keeps out of the
    // grid.
    MarkAll(Awards, Status);
    FillGrid(true);
}

void frmMasterPoints::mnuMakeMember_Click() {
    if (SelectedIndex < 1 || SelectedIndex > Awards.size() || !ChooseMember) return;
    AwardRow& award = Awards[SelectedIndex - 1];
    const std::int32_t member = ChooseMember(AllocateCaption(award, NameFormatSetting), *this);
    if (member < 0) return;
    // A failure is reported and the grid is redrawn either way, so that it shows what the award
    // holds now.
    try {
        AllocateToMember(award, member, MemberNames);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Database Error");
    }
    FillGrid(false);
}

void frmMasterPoints::pickDate(const char* label, const char* caption) {
    if (!PickDate) return;
    PickDate(control<dz::forms::Label>(label), caption, *this);
    // PickDate returns nothing, so a calendar closed without a choice cannot be told from a new
    // date; the awards are read again in both cases.
    reload();
}

// The range is read from the labels, so the caption has to be emptied before the reload.
void frmMasterPoints::clearDate(const char* label) {
    control<dz::forms::Label>(label)->setCaption("");
    reload();
}

void frmMasterPoints::OK_Click() {
    try {
        // Destroyed on leaving the try block, and so before a failure's message box opens.
        Hourglass wait;
        SaveAwardChanges(*g_cDatabase, Awards, dz::rt::Today());
    } catch (const dz::com::Error& e) {
        // Nothing was written: the dialog stays open with the user's changes.
        MsgBox(e.description(), vbExclamation, "Master Points Not Saved");
        return;
    }
    Hide();
}

// The dropped changes stay in Awards until the next Initialise loads over them.
void frmMasterPoints::Cancel_Click() { Hide(); }
