/*
 * Lets the user edit one competition with its master-point awards and saves both together.
 * Initialise fills the window from the database, or from the default plug-in for a new
 * competition, and loads CompetitionAwards, the working copy that the grid and its menus change.
 * Governing body, level and colour form a chain in which a choice refills the lists after it from
 * CurrentCalculator. OK checks the awards and the name, saves and hides the window; Cancel merely
 * hides it, so the working copy is dropped at the next Initialise.
 */
#include "Tallyhall/masterpoints/frmCompetitionDetails.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/frmMPDetails.h"
#include "platform/forms/App.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Units.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/IntegerList.h"
#include "shared/forms/FormControls.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using namespace dz::forms;
using dz::com::Variant;

namespace {
constexpr const char* kCrLf = "\r\n";
// The same size is given to the window and to stretch_ as its base. The control positions in
// buildControls are laid out for it, so they have to change together.
constexpr int kDesignWidth = 8340;
constexpr int kDesignHeight = 4890;

struct Scoring {
    const char* text;
    int data;
};
// The numbers are the item data by which stored scoring is found again and saved. CompType_Click
// depends on 0 and 1 being present, and Initialise falls back to 0.
constexpr Scoring kScoring[] = {{"Match Pointed Pairs", 0}, {"IMP", 1},           {"Field Butler", 101},
                                {"Average Butler", 201},    {"Avg. Butler, ignore extremes", 301},
                                {"Halfway Butler", 401},    {"Aggregate", 2}};
// The list box sorts these by text, so a type is found by its number and not by its position.
// CompType_Click treats 2 and 3 as teams.
constexpr Scoring kTypes[] = {{"Pairs", 0}, {"Individual", 1}, {"Teams", 2}, {"Swiss Teams", 3}, {"Swiss Pairs", 4}};

// Zero stands for no date and shows as an empty label; OK_Click turns the empty label back into 0.
std::string dateText(double date) { return date == 0 ? std::string() : dz::rt::FormatDate(date, "d mmm yyyy"); }


// Plug-in methods are passed 16-bit integers, so the value must lie between -32768 and 32767.
Variant v16(std::int32_t n) { return Variant(static_cast<std::int16_t>(n)); }

void addItem(ComboBox* list, std::string_view text, std::int32_t data) {
    list->AddItem(text);
    // In a sorted list the new item need not be the last one, so its data goes to the index the
    // list reports for it.
    list->setItemData(list->NewIndex(), data);
}
} // namespace

frmCompetitionDetails::frmCompetitionDetails(QWidget* parent) : Form("frmCompetitionDetails", parent) {
    setCaption("Competition Details");
    setHelpContextID(HelpTopics::Competitions);
    // Lets Form_KeyUp see keys whichever control has the focus.
    setKeyPreview(true);
    buildControls();
    buildMenus();
}

frmCompetitionDetails::~frmCompetitionDetails() = default;

void frmCompetitionDetails::buildControls() {
    auto label = [this](const char* name, const char* caption, QWidget* parent, int l, int t, int w) {
        auto* x = addControl<Label>(name, parent);
        x->setCaption(caption);
        Move(x, l, t, w, 255);
    };
    // The prompts' column is wide enough for "Competition Name:" whole.
    label("Label1", "Competition Name:", nullptr, 120, 150, 1785);
    Move(addControl<TextBox>("tbName"), 1920, 120, 3120, 315);
    label("Label2", "Date:", nullptr, 120, 570, 1785);
    auto* date = addControl<Label>("tbDate");
    date->setBorderStyle(1);
    Move(date, 1920, 540, 1740, 315);
    auto* calendar = addControl<CommandButton>("Calendar");
    calendar->setCaption("Calendar");
    Move(calendar, 3900, 510, 1140, 375);
    label("Label3", "Number of tables:", nullptr, 120, 990, 1785);
    auto* tables = addControl<TextBox>("NumTables");
    Move(tables, 1920, 960, 600, 315);
    auto* two = addControl<CheckBox>("cbTwoWinners");
    two->setCaption("Two winners (non arrow");
    Move(two, 2580, 960, 2460, 255);
    label("Label4", "switched Mitchell)", nullptr, 2850, 1200, 2190);
    auto* parwell = addControl<CheckBox>("Parwell");
    parwell->setCaption("Include in Parwell");
    Move(parwell, 120, 1440, 2160, 255);
    label("Label5", "Master Points Awards:", nullptr, 120, 1800, 2400);
    grid_ = addControl<FlexGrid>("MasterPointsList");
    Move(grid_, 120, 2070, 4920, 2700);
    grid_->setSelectionMode(flexSelectionByRow);

    auto* info = addControl<Frame>("CompetitionInformation");
    info->setCaption("");
    Move(info, 5160, 60, 3060, 3660);
    label("Label6", "Governing Body", info, 120, 180, 2800);
    auto* gov = addControl<ComboBox>("cbGov", info, vbComboDropdownList);
    gov->setSorted(true);
    Move(gov, 120, 420, 2800, 315);
    label("Label7", "Competition Type:", info, 120, 780, 2800);
    auto* type = addControl<ComboBox>("CompType", info, vbComboDropdownList);
    type->setSorted(true);
    Move(type, 120, 1020, 2800, 315);
    label("Label8", "Scoring Method:", info, 120, 1380, 2800);
    Move(addControl<ComboBox>("ScoreMethod", info, vbComboDropdownList), 120, 1620, 2800, 315);
    label("Label9", "MP Level:", info, 120, 1980, 2800);
    Move(addControl<ComboBox>("mpType", info, vbComboDropdownList), 120, 2220, 2800, 315);
    label("Label10", "Master Points:", info, 120, 2580, 2800);
    Move(addControl<ComboBox>("mpColour", info, vbComboDropdownList), 120, 2820, 2800, 315);
    auto* quali = addControl<CheckBox>("cbQualiFinal", info);
    quali->setCaption("Quali-final");
    Move(quali, 120, 3240, 2800, 255);

    auto* buttons = addControl<Frame>("ButtonFrame");
    buttons->setCaption("");
    Move(buttons, 5160, 4020, 3060, 750);
    auto* ok = addControl<CommandButton>("OK", buttons);
    ok->setCaption("OK");
    ok->setDefault(true);
    Move(ok, 120, 240, 1320, 375);
    auto* cancel = addControl<CommandButton>("Cancel", buttons);
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    Move(cancel, 1620, 240, 1320, 375);
    setClientSize(kDesignWidth, kDesignHeight);

    connect(gov, &ComboBox::Click, this, [this] { cbGov_Click(); });
    connect(type, &ComboBox::Click, this, [this] { CompType_Click(); });
    connect(control<ComboBox>("mpType"), &ComboBox::Click, this, [this] { mpType_Click(); });
    connect(control<ComboBox>("mpColour"), &ComboBox::Click, this, [this] { mpColour_Click(); });
    // The box shows its text in the colour of the chosen points. Opening the list puts the text
    // back to colour 0, and mpColour_Click colours it again after a choice.
    connect(control<ComboBox>("mpColour"), &ComboBox::DropDown, this,
            [this] { setForeColor(control<ComboBox>("mpColour"), 0); });
    connect(tables, &TextBox::Change, this, [this] { NumTables_Change(); });
    connect(calendar, &CommandButton::Click, this, [this] { Calendar_Click(); });
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    // Cancelled is still true from Initialise, so hiding is enough to tell the caller that nothing
    // was saved.
    connect(cancel, &CommandButton::Click, this, [this] { Hide(); });
    connect(grid_, &FlexGrid::MouseUp, this,
            [this](int button, int shift, float x, float y) { MasterPointsList_MouseUp(button, shift, x, y); });
    // The row is the one MouseUp stored in MouseRow, not one passed with the event. A double click
    // on the header or below the last award does nothing.
    connect(grid_, &FlexGrid::DblClick, this, [this] {
        if (awardRow()) mnuAmend_Click();
    });
}

// Two pop-up menus are built: one for a click on an award and one for a click elsewhere in the
// grid. The numbers given to mnuMark_Click are the status values stored in the award, the same
// ones ShowAwards turns into "C.P." for 1 and "D.C." for 2.
void frmCompetitionDetails::buildMenus() {
    auto* floater = addMenu(*this, "mnuFloater", "Floater");
    connect(floater->add("mnuAmend", "&Amend Master Points"), &MenuItem::Click, this, [this] { mnuAmend_Click(); });
    connect(floater->add("mnuDelete", "&Delete Master Points"), &MenuItem::Click, this, [this] { mnuDelete_Click(); });
    auto* mark = floater->add("mnuMark", "&Change Master Points Status to...");
    connect(mark->add("mnuMarkNotCredited", "&Not Credited"), &MenuItem::Click, this, [this] { mnuMark_Click(0); });
    connect(mark->add("mnuMarkPrinted", "&Certificate Printed"), &MenuItem::Click, this, [this] { mnuMark_Click(1); });
    connect(mark->add("mnuMarkDirect", "&Directly Credited with EBU"), &MenuItem::Click, this,
            [this] { mnuMark_Click(2); });
    connect(floater->add("mnuNew", "&New Master Points award"), &MenuItem::Click, this, [this] { mnuNew_Click(); });
    auto* newFloater = addMenu(*this, "mnuNewFloater", "NewFloater");
    connect(newFloater->add("mnuNew2", "&New Master Points award"), &MenuItem::Click, this, [this] { mnuNew_Click(); });
}

void frmCompetitionDetails::Form_Load() {
    // Selecting the placeholder below would otherwise run cbGov_Click, which would ask for the
    // plug-in numbered -1.
    Initialising = true;
    auto* gov = control<ComboBox>("cbGov");
    gov->Clear();
    const std::int16_t n = g_cMPCalculators ? g_cMPCalculators->count() : 0;
    // Plug-ins are counted from 1. The index kept as item data is what cbGov_Click passes to Item
    // and what Initialise matches with IndexOf.
    for (std::int16_t i = 1; i <= n; ++i)
        addItem(gov, g_cMPCalculators->Item(i).get("Description").toString(), i);
    if (n == 0) {
        addItem(gov, "Unknown Governing Body", -1);
        gov->setListIndex(0);
    }
    // Initialise reads this state later: a disabled list keeps its single placeholder selected.
    gov->setEnabled(n > 0);
    Initialising = false;
    auto* scoring = control<ComboBox>("ScoreMethod");
    for (const Scoring& s : kScoring) addItem(scoring, s.text, s.data);
    auto* types = control<ComboBox>("CompType");
    for (const Scoring& t : kTypes) addItem(types, t.text, t.data);
    // Hidden in the menu bar; MasterPointsList_MouseUp shows them as pop-ups.
    menuItem(*this, "mnuFloater")->setVisible(false);
    menuItem(*this, "mnuNewFloater")->setVisible(false);
    grid_->setFixedCols(0);
    grid_->setCols(3);
    // Row 0 holds the headers, so award i of the list, counted from 0, is shown in row i + 1.
    grid_->setRows(1);
    const char* headers[] = {"Member", "MP", "Status"};
    const int widths[] = {3000, 600, 700};
    for (int c = 0; c < 3; ++c) {
        grid_->setTextMatrix(0, c, headers[c]);
        grid_->setColWidth(c, widths[c]);
    }
    stretch_.record(kDesignWidth, kDesignHeight, grid_,
                    {{control<QWidget>("CompetitionInformation"), GridStretch::Right},
                     {control<QWidget>("ButtonFrame"), GridStretch::RightAndBottom}});
}

// The grid takes what the window gains; the right-hand frame keeps to the
// right edge and the buttons to the bottom right. Below the design size
// nothing moves.
void frmCompetitionDetails::Form_Resize() {
    // A minimised window has no useful size to lay the controls out by.
    if (WindowState() == vbMinimized) return;
    stretch_.widen(ScaleWidth());
    stretch_.deepen(ScaleHeight());
}

void frmCompetitionDetails::Initialise(std::int32_t CompetitionID) {
    // Comes first, because the lists filled in Form_Load must exist before something can be
    // selected in them.
    Load();
    // Stays true until OK_Click has saved, so each other way of closing the window counts as
    // cancelled.
    Cancelled = true;
    EditedID = CompetitionID;
    CompetitionAwards.clear();
    Initialising = true;
    // Nothing of the previous use stays: a body without a plug-in gets none.
    CurrentCalculator = dz::com::Object();
    auto* gov = control<ComboBox>("cbGov");
    if (gov->isEnabled()) gov->setListIndex(-1);
    auto* level = control<ComboBox>("mpType");
    auto* colour = control<ComboBox>("mpColour");
    auto* parwell = control<CheckBox>("Parwell");
    CompetitionFields f;
    // Lowers the flag however the method ends, also when a plug-in or the database raises. While
    // it is up, cbGov_Click and mpType_Click return at once, so the chain of lists is filled by
    // hand below. mpColour_Click and CompType_Click do not test it and run here as well.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{Initialising};

    // An ID below 1 means a new competition: it starts with today's date and an empty name, and it
    // has no awards.
    if (CompetitionID < 1) {
        NoHandicapResults = true;
        f.Date = dz::rt::Today();
        StoredName.clear();
        StoredDate = f.Date;
        if (!g_cMPCalculators || g_cMPCalculators->DefaultCalculator.isNothing()) {
            GovAcronym.clear();
            level->Clear();
            addItem(level, "Not Master Pointed", 0);
            level->setListIndex(0);
            level->setEnabled(false);
            CurrentLevel = 0;
            CurrentColour = 0;
            colour->Clear();
            colour->setEnabled(false);
            MsgBox("There are no Master Point plug-ins installed on your computer.  You won't be able to create "
                   "Master Points for this competition",
                   vbExclamation, "No Plug-ins installed");
        } else {
            CurrentCalculator = g_cMPCalculators->DefaultCalculator;
            GovAcronym = CurrentCalculator.get("Acronym").toString();
            CurrentLevel = CurrentCalculator.get("DefaultType").toInt32();
            CurrentColour = CurrentCalculator.call("DefaultColourForType", {v16(CurrentLevel)}).toInt32();
            // The order follows the chain: FillLevelList needs CurrentCalculator, and
            // FillColourList needs CurrentLevel as well. Values are selected after their list is
            // filled, since filling clears it.
            SelectItemByData(*gov, g_cMPCalculators->IndexOf(GovAcronym));
            FillLevelList();
            SelectItemByData(*level, CurrentLevel);
            FillColourList();
            SelectItemByData(*colour, CurrentColour);
        }
    } else {
        // Names of members come from the membership database when it is open; without it the
        // lookup answers an empty name.
        ReadCompetition(*g_cDatabase, CompetitionID, f, CompetitionAwards, [](std::int32_t n) {
            return g_Membership ? g_Membership->GetMemberName(n, 7, "") : std::string();
        });
        StoredName = f.Name;
        StoredDate = f.Date;
        NoHandicapResults = f.IsExternal;
        CurrentLevel = f.Level;
        CurrentColour = f.Colour;
        GovAcronym = f.NatCode;
        const std::int16_t index = g_cMPCalculators ? g_cMPCalculators->IndexOf(GovAcronym) : -1;
        if (index < 0) {
            MsgBox("The plug-in module for " + GovAcronym +
                       " Master Points is not installed on your computer.  You won't be able to change the "
                       "competition level or Master Points colour",
                   vbExclamation, "Plug in not installed");
            level->Clear();
            addItem(level, "Not Master Pointed", 0);
            colour->Clear();
            // Without the plug-in the stored level and colour cannot be described, but their
            // numbers are kept as item data. OK_Click reads the level from this list, so saving
            // leaves both as they were. For level 0 the colour list stays empty.
            if (CurrentLevel != 0) {
                addItem(level, "Unknown Level", CurrentLevel);
                addItem(colour, "Unknown", CurrentColour);
                level->setListIndex(1);
                colour->setListIndex(0);
            } else {
                level->setListIndex(0);
            }
            level->setEnabled(false);
            colour->setEnabled(false);
        } else {
            SelectItemByData(*gov, index);
            CurrentCalculator = g_cMPCalculators->Item(index);
            FillLevelList();
            // A stored level that the plug-in does not offer becomes 0. This has to happen before
            // FillColourList, which then empties and disables the colour list.
            if (!SelectItemByData(*level, CurrentLevel)) {
                level->setListIndex(0);
                CurrentLevel = 0;
            }
            FillColourList();
            // A disabled list is either empty or already has its sole colour selected. Otherwise
            // the stored colour is tried first, then the plug-in's default for the level, then the
            // first in the list.
            if (colour->isEnabled()) {
                if (!SelectItemByData(*colour, CurrentColour) &&
                    !SelectItemByData(*colour,
                                      CurrentCalculator.call("DefaultColourForType", {v16(CurrentLevel)}).toInt32()) &&
                    colour->ListCount() > 0)
                    colour->setListIndex(0);
            }
            // Taken from the list, so that the colour saved is the one shown, even where a
            // fallback was used; 0 when nothing is selected.
            CurrentColour = colour->ListIndex() >= 0 ? colour->ItemData(colour->ListIndex()) : 0;
        }
    }
    control<TextBox>("tbName")->setText(f.Name);
    control<Label>("tbDate")->setCaption(dateText(f.Date));
    control<TextBox>("NumTables")->setText(std::to_string(f.Tables));
    control<CheckBox>("cbTwoWinners")->setValue(f.Winners == 2 ? vbChecked : vbUnchecked);
    control<CheckBox>("cbQualiFinal")->setValue(f.QualiFinal ? vbChecked : vbUnchecked);
    parwell->setValue(f.Parwell ? vbChecked : vbUnchecked);
    auto* type = control<ComboBox>("CompType");
    // An unknown type code falls back to 0, Pairs.
    if (!SelectItemByData(*type, f.TypeCode)) SelectItemByData(*type, 0);
    // Selecting the type ran its handler (the scoring list's state); then the
    // stored scoring.
    auto* scoring = control<ComboBox>("ScoreMethod");
    if (!SelectItemByData(*scoring, f.ScoringItem)) SelectItemByData(*scoring, 0);
    // Cleared after the stored value was shown, so that OK_Click saves it as off for new and
    // external competitions.
    if (NoHandicapResults) parwell->setValue(vbUnchecked);
    parwell->setEnabled(!NoHandicapResults);
    // A window already open takes its present size; a hidden one is placed
    // when it shows.
    if (isVisible()) Form_Resize();
    // Reads the text colours through CurrentCalculator, so the plug-in must have been settled
    // before this.
    ShowAwards();
}

// Offers "Not Master Pointed" followed by the plug-in's own levels. That first entry has to stay
// at index 0, because Initialise selects it by position when a stored level is unknown.
// CurrentCalculator must be set before the call.
void frmCompetitionDetails::FillLevelList() {
    // The flag is put back to what it was, not simply lowered: Initialise calls this with the flag
    // up and still needs it afterwards, while cbGov_Click calls it with the flag down.
    const bool was = Initialising;
    Initialising = true;
    auto* level = control<ComboBox>("mpType");
    level->Clear();
    addItem(level, "Not Master Pointed", 0);
    cIntegerList types;
    types.SetTo(CurrentCalculator.call("GetTypes").toString());
    for (std::int16_t i = 1; i <= types.Count(); ++i)
        addItem(level, CurrentCalculator.call("GetMPLevelDescription", {v16(types.Item(i))}).toString(), types.Item(i));
    level->setEnabled(true);
    Initialising = was;
}

// Refills the colours for CurrentLevel. Level 0 or no plug-in leaves the list empty and disabled.
// A single colour is selected and locked, and with more the choice is left to the caller, which is
// why callers test isEnabled before selecting a default.
void frmCompetitionDetails::FillColourList() {
    auto* colour = control<ComboBox>("mpColour");
    colour->Clear();
    if (CurrentLevel == 0 || CurrentCalculator.isNothing()) {
        colour->setEnabled(false);
        return;
    }
    cIntegerList colours;
    colours.SetTo(CurrentCalculator.call("GetColoursForType", {v16(CurrentLevel)}).toString());
    for (std::int16_t i = 1; i <= colours.Count(); ++i)
        addItem(colour, CurrentCalculator.call("ColourDescription", {v16(colours.Item(i))}).toString(), colours.Item(i));
    if (colours.Count() == 1) {
        colour->setListIndex(0);
        colour->setEnabled(false);
    } else {
        colour->setEnabled(true);
    }
}

std::vector<std::int32_t> frmCompetitionDetails::AllowedColours() const {
    std::vector<std::int32_t> out;
    // Without a plug-in there are no rules to check against. Answering the awards' own colours
    // means that OK_Click finds none of them incompatible.
    if (CurrentCalculator.isNothing()) {
        for (const auto& a : CompetitionAwards) out.push_back(a.Colour);
        return out;
    }
    cIntegerList colours;
    colours.SetTo(CurrentCalculator.call("GetColoursForType", {v16(CurrentLevel)}).toString());
    for (std::int16_t i = 1; i <= colours.Count(); ++i) out.push_back(colours.Item(i));
    return out;
}

// The text colour is decoration, so a plug-in that is absent or raises an error gives 0 instead of
// stopping the display.
std::int32_t frmCompetitionDetails::colourText(std::int32_t colour) const {
    if (CurrentCalculator.isNothing()) return 0;
    try {
        return CurrentCalculator.call("GetMPTextColour", {v16(colour)}).toInt32();
    } catch (const dz::com::Error&) {
        return 0;
    }
}

void frmCompetitionDetails::ShowAwards() {
    // Shrinking to the header first drops the old rows, so no text or colour of an earlier list is
    // left in the new ones.
    grid_->setRows(1);
    grid_->setRows(static_cast<int>(CompetitionAwards.size()) + 1);
    int r = 0;
    for (const CompetitionAward& a : CompetitionAwards) {
        ++r;
        grid_->setTextMatrix(r, 0, a.PlayerName);
        grid_->setTextMatrix(r, 1, PointsText(a.Points));
        // setCellForeColor works on the current cell, so row and column must be set before it.
        grid_->setRow(r);
        grid_->setCol(1);
        grid_->setCellForeColor(colourText(a.Colour));
        grid_->setTextMatrix(r, 2, a.Status == 1 ? "C.P." : a.Status == 2 ? "D.C." : "");
    }
}

// Takes the chosen plug-in and starts the chain again. Selecting the default level at the end runs
// mpType_Click, which fills the colours for it; Initialising is down again by then, so that
// handler does its work.
void frmCompetitionDetails::cbGov_Click() {
    if (Initialising) return;
    auto* gov = control<ComboBox>("cbGov");
    if (gov->ListIndex() < 0) return;
    CurrentCalculator = g_cMPCalculators->Item(static_cast<std::int16_t>(gov->ItemData(gov->ListIndex())));
    GovAcronym = CurrentCalculator.get("Acronym").toString();
    FillLevelList();
    CurrentLevel = CurrentCalculator.get("DefaultType").toInt32();
    SelectItemByData(*control<ComboBox>("mpType"), CurrentLevel);
}

void frmCompetitionDetails::mpType_Click() {
    if (Initialising) return;
    // Must be set before FillColourList, which asks the plug-in for the colours of CurrentLevel.
    CurrentLevel = SelectedItemData(*control<ComboBox>("mpType"), 0);
    FillColourList();
    auto* colour = control<ComboBox>("mpColour");
    // A locked list already shows its sole colour, or is empty at level 0; in the latter case
    // CurrentColour becomes 0 below.
    if (colour->isEnabled())
        SelectItemByData(*colour, CurrentCalculator.call("DefaultColourForType", {v16(CurrentLevel)}).toInt32());
    CurrentColour = SelectedItemData(*colour, 0);
}

// Runs during Initialise as well, so that the box already has the right text colour when the
// window opens.
void frmCompetitionDetails::mpColour_Click() {
    auto* colour = control<ComboBox>("mpColour");
    CurrentColour = SelectedItemData(*colour, 0);
    setForeColor(colour, colourText(CurrentColour));
}

// Team types are scored by IMP and the method is locked. Swiss Teams (3), for example, selects
// item 1 and disables the list, while Swiss Pairs (4) selects item 0 and leaves it open. A scoring
// method chosen before is replaced on each change of type.
void frmCompetitionDetails::CompType_Click() {
    const std::int32_t t = SelectedItemData(*control<ComboBox>("CompType"), 0);
    auto* scoring = control<ComboBox>("ScoreMethod");
    const bool teams = t == 2 || t == 3;
    SelectItemByData(*scoring, teams ? 1 : 0);
    scoring->setEnabled(!teams);
}

void frmCompetitionDetails::NumTables_Change() {
    BridgeShares::FormTextBox box(control<TextBox>("NumTables"));
    BridgeShares::NumericBoxValue(box, tablesBusy_, 0);
}

void frmCompetitionDetails::Calendar_Click() {
    // Without a PickDate handler the button does nothing. The handler is given the label itself,
    // because OK_Click reads the date back from its caption.
    if (PickDate) PickDate(control<Label>("tbDate"), *this);
}

void frmCompetitionDetails::Form_KeyUp(int& keyCode, int) {
    if (keyCode == 45) mnuNew_Click();
}

// ---- the awards grid ----

bool frmCompetitionDetails::awardRow() const {
    // Row 0 is the header. With two awards, rows 1 and 2 are accepted, and MouseRow - 1 is then a
    // valid index into CompetitionAwards. The menu commands rely on this test before they use that
    // index.
    return MouseRow > 0 && MouseRow < grid_->Rows() && MouseRow <= static_cast<int>(CompetitionAwards.size());
}

void frmCompetitionDetails::MasterPointsList_MouseUp(int button, int, float x, float y) {
    // Stored for every button, because the double click and the menu commands act on this row
    // later, when the mouse may be somewhere else.
    MouseRow = static_cast<std::int16_t>(grid_->MouseRow());
    if (button != vbRightButton) return;
    // The event gives the position within the grid, while the pop-up is placed on the form, so the
    // grid's own position is added.
    const double atX = Left(grid_) + x, atY = Top(grid_) + y;
    if (awardRow()) {
        const std::string name = grid_->TextMatrix(MouseRow, 0);
        menuItem(*this, "mnuAmend")->setCaption("&Amend Master Points for " + name);
        menuItem(*this, "mnuDelete")->setCaption("&Delete Master Points for " + name);
        // The status the award already has is disabled in the submenu, leaving the two real
        // changes.
        const std::int32_t status = CompetitionAwards[static_cast<std::size_t>(MouseRow - 1)].Status;
        menuItem(*this, "mnuMarkNotCredited")->setEnabled(status != 0);
        menuItem(*this, "mnuMarkPrinted")->setEnabled(status != 1);
        menuItem(*this, "mnuMarkDirect")->setEnabled(status != 2);
        PopupMenu(*this, menuItem(*this, "mnuFloater"), atX, atY);
    } else {
        PopupMenu(*this, menuItem(*this, "mnuNewFloater"), atX, atY);
    }
}

// The dialog is created at the first use and kept for later ones. Both callers run its Initialise
// before showing it, so values from the last award do not carry over.
frmMPDetails& frmCompetitionDetails::awardDialog() {
    if (!awardDialog_) awardDialog_ = std::make_unique<frmMPDetails>();
    return *awardDialog_;
}

void frmCompetitionDetails::mnuAmend_Click() {
    if (!awardRow()) return;
    const std::size_t i = static_cast<std::size_t>(MouseRow - 1);
    CompetitionAward& a = CompetitionAwards[i];
    frmMPDetails& dialog = awardDialog();
    // The award's own colour decides whether its points must be whole.
    dialog.Initialise(GovAcronym, EditedID, StoredName, StoredDate, CurrentLevel, a.Colour, a.SessionNo,
                      a.MembershipNumber, a.PlayerName, a.Points, a.Status, false);
    dialog.Show(vbModal, this);
    if (dialog.Cancelled) return;
    // Zero points remove the award. The reference a must not be used after the erase.
    if (dialog.Award == 0) {
        CompetitionAwards.erase(CompetitionAwards.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
        // Tested before the status is overwritten below. Going from 0 to 1 dates the award today,
        // while going from 1 to 2 here keeps the earlier date.
        if (dialog.RevisedStatus != 0 && a.Status == 0) a.DateCredited = dz::rt::Today();
        a.Points = dialog.Award;
        a.Status = dialog.RevisedStatus;
        // The name can be changed for an award with number -1; for other numbers it stays as it
        // was.
        if (a.MembershipNumber == -1) a.PlayerName = dialog.PlayerName;
    }
    ShowAwards();
}

void frmCompetitionDetails::mnuDelete_Click() {
    if (!awardRow()) return;
    CompetitionAwards.erase(CompetitionAwards.begin() + (MouseRow - 1));
    ShowAwards();
}

void frmCompetitionDetails::mnuMark_Click(std::int32_t status) {
    if (!awardRow()) return;
    CompetitionAward& a = CompetitionAwards[static_cast<std::size_t>(MouseRow - 1)];
    a.Status = status;
    // Setting the status back to 0 leaves the date in place, and marking the award as printed or
    // credited again replaces it with today.
    if (status != 0) a.DateCredited = dz::rt::Today();
    ShowAwards();
}

void frmCompetitionDetails::mnuNew_Click() {
    frmMPDetails& dialog = awardDialog();
    // A new award starts in session 1 with player number -1, no name, no points and status 0, and
    // takes the competition's current level and colour.
    dialog.Initialise(GovAcronym, EditedID, StoredName, StoredDate, CurrentLevel, CurrentColour, 1, -1, "", 0, 0,
                      true);
    dialog.Show(vbModal, this);
    if (dialog.Cancelled || !(dialog.Award > 0)) return;
    for (const CompetitionAward& a : CompetitionAwards) {
        // A player may hold several awards in a competition as long as the colour or the session
        // differs.
        if (a.Colour != dialog.Colour || a.MembershipNumber != dialog.PlayerID || a.SessionNo != dialog.SessionNo)
            continue;
        // Negative player numbers do not identify a person, so there the names decide. Two awards
        // with -1 in the same session and colour are both accepted for "A Smith" and "B Jones",
        // but not for the same name twice.
        if (dialog.PlayerID >= 0 || dz::rt::textEqual(a.PlayerName, dialog.PlayerName)) {
            std::string colourName;
            if (!CurrentCalculator.isNothing())
                colourName = CurrentCalculator.call("ColourDescription", {v16(dialog.Colour)}).toString();
            MsgBox("There is already a " + colourName + " award for " + a.PlayerName + " in session " +
                       std::to_string(a.SessionNo) + " of this competition.",
                   vbExclamation, "Player already has an award");
            return;
        }
    }
    CompetitionAward a;
    // Marks an award that has no stored record behind it yet.
    a.AwardID = -1;
    a.MembershipNumber = dialog.PlayerID;
    a.PlayerName = dialog.PlayerName;
    a.Points = dialog.Award;
    a.Colour = dialog.Colour;
    a.SessionNo = dialog.SessionNo;
    a.Status = dialog.RevisedStatus;
    // Dated today when it is added as printed or credited, so that retrieval
    // by date finds it.
    a.DateCredited = a.Status != 0 ? dz::rt::Today() : 0;
    CompetitionAwards.push_back(a);
    ShowAwards();
}

// ---- OK ----

void frmCompetitionDetails::OK_Click() {
    auto* nameBox = control<TextBox>("tbName");
    const std::string name = dz::rt::Trim(nameBox->Text());
    nameBox->setText(name);
    // Asked of the plug-in for the level now selected, so awards entered under an earlier
    // governing body or level are checked against the new choice.
    const std::vector<std::int32_t> allowedList = AllowedColours();
    const std::set<std::int32_t> allowed(allowedList.begin(), allowedList.end());
    bool dropIncompatible = false;
    for (const CompetitionAward& a : CompetitionAwards) {
        if (allowed.count(a.Colour)) continue;
        const int answer =
            MsgBox(std::string("Some Master Points awards are incompatible with the selected governing body and "
                               "competition type.") +
                       kCrLf + kCrLf + "Would you like to delete all incompatible awards from the list?",
                   vbYesNoCancel, "Incompatible awards detected");
        // The window stays open with its awards unchanged, so the user can correct the choice.
        if (answer == vbCancel) return;
        // Yes just sets a flag here; the permitted colours are handed to SaveCompetition at the
        // end. If a later check stops the save, the list still shows the awards.
        if (answer == vbYes) dropIncompatible = true;
        else
            MsgBox("Warning: The Master Points awards for this competition may not be legal under " + GovAcronym +
                       " rules.  It is the user's responsibility to ensure that all submitted Master Points conform "
                       "to the rules of their national governing body",
                   vbInformation, "Possible illegal points");
        // One question covers the whole list, so the loop ends at the first incompatible award.
        break;
    }
    const std::string dateShown = control<Label>("tbDate")->Caption();
    // The label is where the chosen date is kept. The floor drops a time of day, so dates are
    // compared and stored as whole days.
    const double date = dateShown.empty() ? 0 : std::floor(dz::rt::CDate(dateShown));
    CompetitionFields f;
    // The name and date are checked before anything is written. A clash or a database error leaves
    // the window open with the entries intact.
    try {
        if (CompetitionNameTaken(*g_cDatabase, name, date, EditedID)) {
            if (!name.empty())
                MsgBox("Competitions are uniquely idenfified by name and date. You already have a competition called \"" +
                           name + "\" on " + dateShown + "." + kCrLf + kCrLf +
                           "Please choose a different competition name.",
                       vbExclamation, "Competition Name/Date not Unique");
            else
                MsgBox("Competitions are uniquely identified by name and date. You already have a competition on " +
                           dateShown + " with no name." + kCrLf + kCrLf +
                           "Please specify a competition name to distinguish between them.",
                       vbExclamation, "Competition Name/Date not Unique");
            return;
        }
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Competition Not Saved");
        return;
    }
    const std::int32_t level = SelectedItemData(*control<ComboBox>("mpType"), 0);
    // Worked on as a copy: if the user answers No below, or the save fails, the awards in the
    // window are still there.
    std::vector<CompetitionAward> awards = CompetitionAwards;
    // A competition that is not master pointed cannot keep awards, so level 0 deletes them after
    // the user agrees. No is the default answer, and it goes back to the window.
    if (!awards.empty() && level == 0) {
        if (MsgBox(std::string("This action will delete all the Master Point awards records for this competition.") +
                       kCrLf + kCrLf + "Are you sure you wish to do this?",
                   vbYesNo + vbQuestion + vbDefaultButton2, appTitle()) == vbNo)
            return;
        awards.clear();
    }
    f.Name = name;
    f.Date = date;
    f.TypeCode = SelectedItemData(*control<ComboBox>("CompType"), 0);
    f.ScoringItem = SelectedItemData(*control<ComboBox>("ScoreMethod"), 0);
    f.Level = level;
    f.Colour = CurrentColour;
    f.QualiFinal = control<CheckBox>("cbQualiFinal")->Value() == vbChecked;
    f.Winners = control<CheckBox>("cbTwoWinners")->Value() == vbChecked ? 2 : 1;
    BridgeShares::FormTextBox tables(control<TextBox>("NumTables"));
    bool busy = false;
    f.Tables = static_cast<std::int32_t>(BridgeShares::NumericBoxValue(tables, busy, 0));
    f.Parwell = control<CheckBox>("Parwell")->Value() == vbChecked;
    // NoHandicapResults is also set for a new competition, so the ID test is needed to keep a new
    // one from being saved as external.
    f.IsExternal = NoHandicapResults && EditedID >= 1;
    f.NatCode = GovAcronym;
    try {
        // The returned ID replaces EditedID, so a competition that was new is known by its stored
        // ID from here on. A null set means that no award is dropped for its colour.
        EditedID = SaveCompetition(*g_cDatabase, EditedID, f, awards, dropIncompatible ? &allowed : nullptr);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Competition Not Saved");
        return;
    }
    // Done after the save has succeeded, so a failed one leaves the list in the window as the user
    // had it.
    CompetitionAwards = awards;
    if (Saved) Saved();
    // Cleared as the last step before hiding, when nothing can stop the save any more.
    Cancelled = false;
    Hide();
}
