/*
 * Shows the stored competitions in a grid and lets the user open, add, import, delete or mark them
 * for handicaps. Populate reads the list from g_cDatabase and puts each competition's ID into its
 * grid row. A mouse release on a row copies that ID, the row number and, for the right button, the
 * Parwell state into the Selected fields, which the menu handlers then act on. Imports, deletions,
 * Parwell changes and saves in the editor lead back to Populate. The handlers therefore rely on a
 * row having been clicked first.
 */
#include "Tallyhall/masterpoints/frmCompetitions.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/CompetitionsList.h"
#include "Tallyhall/masterpoints/ImportCompetitions.h"
#include "Tallyhall/masterpoints/Participants.h"
#include "Tallyhall/masterpoints/frmCompetitionDetails.h"
#include "Tallyhall/masterpoints/frmMPDetails.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Units.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <algorithm>

using namespace dz::forms;

namespace {
constexpr const char* kCrLf = "\r\n";
// Used both for the client size and as the baseline given to stretch_.record, so the two must stay
// in step with the control positions in buildControls.
constexpr int kDesignWidth = 6915;
constexpr int kDesignHeight = 3360;
// A little wider than the classic layout, so that the dates show whole.
constexpr int kColumnWidths[] = {1400, 2100, 1200, 900, 900};
// The order matches kColumnWidths and the cells filled in Populate. Other methods use the column
// numbers directly: 0 and 1 in RowDescription, 1 in Form_Resize, 2 in Populate and 4 in
// CompList_MouseUp.
constexpr const char* kHeaders[] = {"Date", "Competition", "Level", "MPs", "Parwell"};

void databaseError(const dz::com::Error& e) { MsgBox(e.description(), vbExclamation, "Database Error"); }
} // namespace

frmCompetitions::frmCompetitions(QWidget* parent) : Form("frmCompetitions", parent) {
    setCaption("Competitions");
    setHelpContextID(HelpTopics::Competitions);
    // Import and ListParticipants start with working defaults that an owner may replace or empty.
    // The import is handed a callback to Populate, so that it can have the grid re-read.
    Import = [](frmCompetitions& list) { ImportCompetitionsCommand(*g_cDatabase, [&list] { list.Populate(); }); };
    ListParticipants = [](frmCompetitions& list, std::int32_t id) {
        ListParticipantsCommand(*g_cDatabase, id, list.Caption());
    };
    // Menus and controls have to exist before Form_Load, which looks them up by name.
    buildMenus();
    buildControls();
}

// Defined here, where the editor's class is a complete type, as deleting the editor requires.
frmCompetitions::~frmCompetitions() = default;

// New and import appear in all three menus under different item names but share one handler each.
// The names are lookup keys for menuItem, so renaming one means changing enableHostedCommands,
// Form_Load or CompList_MouseUp as well.
void frmCompetitions::buildMenus() {
    auto* comp = addMenu(*this, "mnuComp", "&Competition");
    connect(comp->add("mnuCompNew", "&New Competition"), &MenuItem::Click, this, [this] { mnuNew_Click(); });
    connect(comp->add("mnuCompImport", "&Import Competitions"), &MenuItem::Click, this, [this] { mnuImport_Click(); });

    auto* floater = addMenu(*this, "mnuFloater", "Floater");
    connect(floater->add("mnuListParticipants", "&List participants"), &MenuItem::Click, this,
            [this] { mnuListParticipants_Click(); });
    connect(floater->add("mnuViewComp", "&View / Change"), &MenuItem::Click, this, [this] { mnuViewComp_Click(); });
    connect(floater->add("mnuDeleteComp", "&Delete competition"), &MenuItem::Click, this,
            [this] { mnuDeleteComp_Click(); });
    connect(floater->add("mnuDeleteUpto", "Delete this and &all earlier competitions"), &MenuItem::Click, this,
            [this] { mnuDeleteUpto_Click(); });
    connect(floater->add("mnuParwell", "Parwell"), &MenuItem::Click, this, [this] { mnuParwell_Click(); });
    floater->addSeparator("mnuFloaterSep");
    connect(floater->add("mnuNewComp", "&New Competition"), &MenuItem::Click, this, [this] { mnuNew_Click(); });
    connect(floater->add("mnuImport", "&Import Competitions"), &MenuItem::Click, this, [this] { mnuImport_Click(); });

    auto* newFloater = addMenu(*this, "mnuNewFloater", "NewFloater");
    connect(newFloater->add("mnuNew2", "&New Competition"), &MenuItem::Click, this, [this] { mnuNew_Click(); });
    connect(newFloater->add("mnuImport2", "&Import Competitions"), &MenuItem::Click, this,
            [this] { mnuImport_Click(); });
}

void frmCompetitions::buildControls() {
    auto* note = addControl<Label>("Label2");
    note->setCaption("Note:");
    Move(note, 120, 60, 495, 255);
    auto* text = addControl<Label>("Label1");
    text->setWordWrap(true);
    text->setCaption("\"Yes\" in the Parwell column indictates that this competition's results will be taken into "
                     "consideration when calculating handicaps.");
    Move(text, 660, 60, 6135, 660);

    grid_ = addControl<FlexGrid>("CompList");
    Move(grid_, 120, 840, 6675, 1920);
    grid_->setSelectionMode(flexSelectionByRow);
    connect(grid_, &FlexGrid::MouseUp, this,
            [this](int button, int shift, float x, float y) { CompList_MouseUp(button, shift, x, y); });
    connect(grid_, &FlexGrid::DblClick, this, [this] { mnuViewComp_Click(); });

    auto* done = addControl<CommandButton>("Done");
    done->setCaption("Done");
    done->setDefault(true);
    // Being both default and cancel button, Done answers Enter and Escape alike. It only hides the
    // form, so the grid, the selection and the editor are kept for the next showing.
    done->setCancel(true);
    Move(done, 5580, 2880, 1215, 375);
    connect(done, &CommandButton::Click, this, [this] { Hide(); });

    setClientSize(kDesignWidth, kDesignHeight);
}

void frmCompetitions::Form_Load() {
    // The two floaters are hidden from the menu bar and appear only through popupAt.
    menuItem(*this, "mnuFloater")->setVisible(false);
    menuItem(*this, "mnuNewFloater")->setVisible(false);
    grid_->setFixedCols(0);
    grid_->setCols(5);
    // Row 0 is the header; competitions start at row 1.
    grid_->setRows(1);
    for (int c = 0; c < 5; ++c) {
        grid_->setTextMatrix(0, c, kHeaders[c]);
        grid_->setColWidth(c, kColumnWidths[c]);
    }
    // Recorded while the form still has its design layout, because Form_Resize stretches from
    // these figures.
    stretch_.record(kDesignWidth, kDesignHeight, grid_,
                    {{control<CommandButton>("Done"), GridStretch::RightAndBottom}});
    enableHostedCommands();
}

// An owner may take the import or the participants page away; their items
// stay disabled while they are missing.
void frmCompetitions::enableHostedCommands() {
    for (const char* name : {"mnuCompImport", "mnuImport", "mnuImport2"})
        menuItem(*this, name)->setEnabled(static_cast<bool>(Import));
    menuItem(*this, "mnuListParticipants")->setEnabled(static_cast<bool>(ListParticipants));
}

void frmCompetitions::Form_Resize() {
    // A minimised window has no useful size to lay out from.
    if (WindowState() == vbMinimized) return;
    if (stretch_.widen(ScaleWidth())) {
        // The competition's column takes the room the others leave.
        int spare = Width(grid_) - 400;
        // Sums what the other four columns leave: at the design width 6675 - 400 - (1400 + 1200 +
        // 900 + 900) = 1875. That is below the 2100 minimum, so column 1 is left alone until the
        // grid is wider than 6900.
        for (int c = 0; c < 5; ++c)
            if (c != 1) spare -= grid_->ColWidth(c);
        if (spare > kColumnWidths[1]) grid_->setColWidth(1, spare);
    }
    stretch_.deepen(ScaleHeight());
}

void frmCompetitions::Populate() {
    // The form must be loaded first, since Form_Load sets up the columns and the header.
    Load();
    // Repeated on each refresh because the owner may have changed the callbacks since the form was
    // loaded.
    enableHostedCommands();
    try {
        // The caption's settings and the list are read over one connection:
        // opening and closing the club file twice cost as much as the list.
        DatabaseLevel level(*g_cDatabase);
        setCaption(CompetitionsCaption(*g_cDatabase));
        auto rows = ReadCompetitionList(*g_cDatabase, g_cMPCalculators.get());
        std::vector<GridRow> cells;
        cells.reserve(rows.size());
        for (CompetitionRow& row : rows) {
            GridRow line;
            line.cells = {std::move(row.Date), std::move(row.Competition), std::move(row.Level), std::move(row.MPs),
                          std::move(row.Parwell)};
            // This ID is what CompList_MouseUp and mnuDeleteUpto_Click read back to know which
            // competition a row stands for.
            line.rowData = row.ID;
            // Colours go by column, so the third entry tints the Level cell and the first two keep
            // the default.
            line.foreColors = {std::nullopt, std::nullopt, row.LevelColour};
            cells.push_back(std::move(line));
        }
        // Cutting back to the header drops the old rows. It happens only after the read has
        // succeeded, so a failed read leaves the previous list on show.
        grid_->setRows(1);
        grid_->FillRows(1, std::move(cells));
        // The last row stays the current one, its level cell chosen.
        if (grid_->Rows() > 1) {
            grid_->setRow(grid_->Rows() - 1);
            grid_->setCol(2);
        }
    } catch (const dz::com::Error& e) {
        databaseError(e);
    }
}

std::string frmCompetitions::RowDescription(int row) const {
    return dz::rt::Trim(grid_->TextMatrix(row, 1)) + " on " + grid_->TextMatrix(row, 0);
}

// The mouse position is relative to the grid while the menu is placed on the form, so the grid's
// offset is added: with the grid at 120, 840, a click at 100, 500 opens the menu at 220, 1340.
void frmCompetitions::popupAt(const char* menu, float x, float y) {
    PopupMenu(*this, menuItem(*this, menu), Left(grid_) + x, Top(grid_) + y);
}

void frmCompetitions::CompList_MouseUp(int button, int, float x, float y) {
    // The clamp keeps y within 16 bits, as converting a larger float to int16_t would be
    // undefined.
    const int row = GridMouseRow(*grid_, static_cast<std::int16_t>(std::clamp(y, -32768.0f, 32767.0f)));
    // The header or the space outside the rows offers only new and import, whichever button was
    // used, and leaves the earlier selection as it was.
    if (row <= 0) {
        popupAt("mnuNewFloater", x, y);
        return;
    }
    // Stored for the left button too, so that a double-click has an ID to open.
    SelectedCompetitionID = grid_->RowData(row);
    SelectedRow = static_cast<std::int16_t>(row);
    if (button != vbRightButton) return;
    const std::string included = grid_->TextMatrix(row, 4);
    // A cell starting with Y or y counts as included; an empty one does not. mnuParwell_Click
    // later writes the opposite of this flag.
    SelectedIncluded = !included.empty() && (included[0] == 'Y' || included[0] == 'y');
    menuItem(*this, "mnuParwell")->setCaption(SelectedIncluded ? "Exclude from &Parwell" : "Include in &Parwell");
    menuItem(*this, "mnuDeleteComp")->setCaption("&Delete " + RowDescription(row));
    auto* upto = menuItem(*this, "mnuDeleteUpto");
    // The last row has nothing below it, so deleting onwards from there would equal the plain
    // delete and the item is hidden.
    if (row != grid_->Rows() - 1) {
        upto->setCaption("Delete &Up to && including " + RowDescription(row));
        upto->setVisible(true);
    } else {
        upto->setVisible(false);
    }
    popupAt("mnuFloater", x, y);
}

// Made on first use and then reused. This form owns the editor, so the captured pointer stays
// valid for as long as Saved can run.
frmCompetitionDetails& frmCompetitions::editor() {
    if (!editor_) {
        editor_ = std::make_unique<frmCompetitionDetails>();
        editor_->Saved = [this] { Populate(); };
    }
    return *editor_;
}

void frmCompetitions::OpenEditor(std::int32_t ID) {
    frmCompetitionDetails& details = editor();
    // Passed on at each opening, so that callbacks the owner sets after the editor was made still
    // reach it and its award dialog.
    details.PickDate = PickDate;
    details.awardDialog().ChooseMemberInto = ChooseMemberInto;
    try {
        details.Initialise(ID);
    } catch (const dz::com::Error& e) {
        // The row on show is stale when its competition has gone, so the list is read again. Other
        // errors are only reported, and in neither case is the editor shown.
        if (e.description() == kCompetitionGone) {
            MsgBox(e.description(), vbExclamation, "Competition Not Found");
            Populate();
        } else {
            databaseError(e);
        }
        return;
    }
    // Modeless, so the call does not wait for the user; a later save refreshes the list through
    // Saved.
    details.Show(vbModeless, this);
}

void frmCompetitions::mnuViewComp_Click() {
    if (SelectedCompetitionID > 0) OpenEditor(SelectedCompetitionID);
}

// An ID below 1 tells Initialise to start a new competition.
void frmCompetitions::mnuNew_Click() { OpenEditor(-1); }

void frmCompetitions::mnuImport_Click() {
    if (Import) Import(*this);
}

void frmCompetitions::mnuListParticipants_Click() {
    if (ListParticipants && SelectedCompetitionID > 0) ListParticipants(*this, SelectedCompetitionID);
}

// Asks before deleting, with a stronger warning when uncredited awards would go too. No is the
// default button, so a stray Enter deletes nothing.
void frmCompetitions::mnuDeleteComp_Click() {
    try {
        DatabaseLevel level(*g_cDatabase);
        std::string question, title;
        if (HasUncreditedAwards(*g_cDatabase, SelectedCompetitionID)) {
            question = "Competition \"" + RowDescription(SelectedRow) + "\" has Master Points " +
                       "associated with it which have not yet been " + "marked as credited.  If you delete this " +
                       "competition, those Master Points will be lost." + kCrLf + kCrLf +
                       "Are you sure you wish to continue?";
            title = "Warning: Uncredited Master Points";
        } else {
            question = "Are you sure you wish to delete competition: " + RowDescription(SelectedRow) + "?";
            title = "Delete Competition";
        }
        if (MsgBox(question, vbYesNo + vbQuestion + vbDefaultButton2, title) == vbNo) return;
        // The inner try reports a failed deletion by itself and lets Populate run anyway, so the
        // grid shows what the database really holds.
        try {
            DeleteCompetitions(*g_cDatabase, {SelectedCompetitionID});
        } catch (const dz::com::Error& e) {
            MsgBox(e.description(), vbExclamation, "Delete Failed");
        }
        Populate();
    } catch (const dz::com::Error& e) {
        databaseError(e);
    }
}

void frmCompetitions::mnuDeleteUpto_Click() {
    if (SelectedRow <= 0 || SelectedRow >= grid_->Rows()) return;
    // Counts the chosen row and all below it: with 6 rows including the header and row 3 chosen, n
    // is 3, for rows 3, 4 and 5.
    const int n = grid_->Rows() - SelectedRow;
    try {
        DatabaseLevel level(*g_cDatabase);
        std::string warning;
        std::vector<std::int32_t> ids;
        // The IDs are taken from the grid before the question is put, so the deletion covers
        // exactly the rows that were counted.
        for (int r = SelectedRow; r < grid_->Rows(); ++r) ids.push_back(grid_->RowData(r));
        for (std::int32_t id : ids) {
            if (HasUncreditedAwards(*g_cDatabase, id)) {
                // One competition with uncredited awards is enough for the warning, so the search
                // stops there. The std::string is needed because two character pointers cannot be
                // added.
                warning = std::string(kCrLf) + kCrLf + "Some of these competitions have " +
                          "Master Points associated with them which have not yet been " +
                          "marked as credited.  If you delete these " +
                          "competitions, those Master Points will be lost.";
                break;
            }
        }
        const std::string question = "You have chosen to delete all competitions up to and including \"" +
                                     RowDescription(SelectedRow) + "\".  This will " + "delete " +
                                     std::to_string(n) + " competitions." + warning + kCrLf + kCrLf +
                                     "Are you sure you wish to proceed?";
        if (MsgBox(question, vbYesNo + vbQuestion + vbDefaultButton2, "Delete " + std::to_string(n) + " Competitions") ==
            vbNo)
            return;
        try {
            // All the IDs go in a single call, rather than one deletion per row.
            DeleteCompetitions(*g_cDatabase, ids);
        } catch (const dz::com::Error& e) {
            MsgBox(e.description(), vbExclamation, "Delete Failed");
        }
        Populate();
    } catch (const dz::com::Error& e) {
        databaseError(e);
    }
}

void frmCompetitions::mnuParwell_Click() {
    if (SelectedCompetitionID <= 0) return;
    try {
        SetIncludeInHandicaps(*g_cDatabase, SelectedCompetitionID, !SelectedIncluded);
    } catch (const dz::com::Error& e) {
        databaseError(e);
        // After a failed write the list is not read again, and the row keeps its old Parwell
        // value.
        return;
    }
    Populate();
}
