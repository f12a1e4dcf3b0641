/*
 * Edits one master-point award, or enters a new one, and leaves the result in public members for
 * the caller. Initialise must be called before each showing: it loads the award, offers the
 * colours its level allows and sets ExistingAward, which decides what may be changed. Edits to
 * points and session go through CheckEntries, which reads both boxes into Award and SessionNo and
 * enables OK. Updating is the shared guard that keeps changes made by code from being handled as
 * the user's. OK_Click collects the player and status and clears Cancelled, which the caller must
 * test before using anything.
 */
#include "Tallyhall/masterpoints/frmMPDetails.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/CompetitionDetails.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Units.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/IntegerList.h"
#include "shared/forms/FormControls.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <cmath>
#include <cstdio>

using namespace dz::forms;
using dz::com::Variant;

// Places the controls at fixed positions in twips. The client area is 5460 wide with a margin of
// 120, so the right-hand controls end at 5340, for example Cancel at 4200 + 1140.
frmMPDetails::frmMPDetails(QWidget* parent) : Form("frmMPDetails", parent) {
    setCaption("Master Points Details");
    setHelpContextID(HelpTopics::Competitions);
    fixedDialog(*this);
    auto label = [this](const char* name, const char* caption, int left, int top, int width) {
        auto* l = addControl<Label>(name);
        l->setCaption(caption);
        Move(l, left, top, width, 255);
        return l;
    };
    label("Label1", "Competition:", 120, 120, 1260);
    auto* comp = addControl<Label>("lCompetition");
    // Without this an ampersand in a competition name would be taken as a shortcut mark and not
    // shown.
    comp->setUseMnemonic(false);
    Move(comp, 1440, 120, 3900, 255);
    label("Label2", "Date:", 120, 420, 1095);
    Move(addControl<Label>("lDate"), 1440, 420, 2000, 255);
    label("Label3", "Session:", 3660, 420, 855);
    auto* session = addControl<TextBox>("tbSession");
    session->setText("1");
    Move(session, 4560, 390, 780, 315);
    label("Label4", "Player:", 120, 840, 1095);
    auto* member = addControl<Label>("MemberName");
    member->setBorderStyle(1);
    member->setUseMnemonic(false);
    Move(member, 1440, 810, 2280, 315);
    // Takes exactly the same rectangle as MemberName, so only one of the two may be visible at a
    // time.
    auto* nonMember = addControl<TextBox>("NonMemberName");
    Move(nonMember, 1440, 810, 2280, 315);
    nonMember->setVisible(false);
    auto* choose = addControl<CommandButton>("ChooseMember");
    choose->setCaption("Choose Member");
    Move(choose, 3840, 780, 1500, 375);
    auto* nonMemberBox = addControl<CheckBox>("cbNonMember");
    nonMemberBox->setCaption("Non Member");
    Move(nonMemberBox, 3840, 1200, 1500, 315);
    auto* colour = addControl<ComboBox>("ChooseColour", nullptr, vbComboDropdownList);
    Move(colour, 120, 1620, 2880, 315);
    auto* points = addControl<TextBox>("tbPoints");
    Move(points, 3120, 1620, 1020, 315);
    auto* warning = addControl<Label>("lWarning");
    warning->setCaption("Warning: a zero setting will delete this Master Points record.");
    warning->setWordWrap(true);
    Move(warning, 120, 2010, 5220, 255);
    warning->setVisible(false);
    label("Label5", "Status:", 120, 2400, 1095);
    auto* status = addControl<ComboBox>("mpStatus", nullptr, vbComboDropdownList);
    Move(status, 1440, 2370, 2280, 315);
    auto* error = addControl<Label>("ErrorMsg");
    error->setCaption("Illegal session number");
    Move(error, 120, 2820, 2700, 255);
    error->setVisible(false);
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    Move(ok, 2880, 3180, 1140, 375);
    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    Move(cancel, 4200, 3180, 1140, 375);
    setClientSize(5460, 3690);
    setFixedSize(size()); // a fixed border: the dialog cannot be resized

    connect(choose, &CommandButton::Click, this, [this] { ChooseMember_Click(); });
    connect(nonMemberBox, &CheckBox::Click, this, [this] { cbNonMember_Click(); });
    connect(colour, &ComboBox::Click, this, [this, colour] {
        // The index is -1 while nothing is selected; Colour then keeps its last value.
        if (colour->ListIndex() >= 0) Colour = colour->ItemData(colour->ListIndex());
    });
    connect(points, &TextBox::Change, this, [this] {
        if (!Updating) CheckEntries();
    });
    connect(session, &TextBox::Change, this, [this, session] {
        BridgeShares::FormTextBox box(session);
        // NumericBoxValue gets Updating as its guard, so a change it makes to the text does not
        // start the check a second time from inside.
        BridgeShares::NumericBoxValue(box, Updating, 0);
        if (!Updating) CheckEntries();
    });
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

// The item data are the status numbers 0 to 2, in the order of the names. SelectStatus and
// OK_Click work by these numbers, so the order of the names matters.
void frmMPDetails::Form_Load() {
    auto* status = control<ComboBox>("mpStatus");
    status->Clear();
    const char* names[] = {"Not Credited", "Certificate Printed", "Directly Credited"};
    for (int i = 0; i < 3; ++i) {
        status->AddItem(names[i]);
        status->setItemData(status->NewIndex(), i);
    }
}

// Resets all state left from the last showing and then branches on new or existing award. The
// player of an existing award is fixed: only its points, colour, session and status can be edited.
void frmMPDetails::Initialise(std::string_view GovBody, std::int32_t, std::string_view CompetitionName,
                              double CompetitionDate, std::int32_t mpLevel, std::int32_t PointsColour,
                              std::int16_t Session, std::int32_t MemberNo, std::string_view MemName,
                              double CurrentPoints, std::int32_t Status, bool AutoChoose) {
    Load();
    // Assumed until OK_Click says otherwise, so any other way of closing counts as cancelled.
    Cancelled = true;
    Updating = false;
    // May end up as nothing; then the colour list stays empty and disabled, Colour keeps the value
    // passed in, and points need not be whole.
    CurrentCalculator = g_cMPCalculators ? g_cMPCalculators->Find(GovBody, true) : dz::com::Object();
    AllowedColourList.clear();
    auto* colours = control<ComboBox>("ChooseColour");
    if (!CurrentCalculator.isNothing()) {
        cIntegerList list;
        list.SetTo(CurrentCalculator.call("GetColoursForType", {Variant(static_cast<std::int16_t>(mpLevel))}).toString());
        // The list counts its items from 1.
        for (std::int16_t i = 1; i <= list.Count(); ++i) AllowedColourList.push_back(list.Item(i));
    }
    colours->setEnabled(!CurrentCalculator.isNothing());

    PlayerID = MemberNo;
    PlayerName = std::string(MemName);
    Award = CurrentPoints;
    RevisedStatus = Status;
    SessionNo = Session;
    Colour = PointsColour;

    // Every colour the level allows, starting on the award's own colour (else
    // the level's first).
    colours->Clear();
    int start = -1;
    for (std::int32_t c : AllowedColourList) {
        colours->AddItem(CurrentCalculator.call("ColourDescription", {Variant(static_cast<std::int16_t>(c))}).toString() +
                         " Points:");
        colours->setItemData(colours->NewIndex(), c);
        if (c == PointsColour) start = colours->NewIndex();
    }
    // If the award's colour is the second of three, start is 1; if the level does not allow it,
    // start stays -1 and item 0 is selected.
    if (colours->ListCount() > 0) colours->setListIndex(start >= 0 ? start : 0);

    control<Label>("lCompetition")->setCaption(CompetitionName);
    control<Label>("lDate")->setCaption(CompetitionDate == 0 ? std::string()
                                                             : dz::rt::FormatDate(CompetitionDate, "d mmm yyyy"));
    // Without the guard, setting the text would run CheckEntries while the points box still shows
    // the previous award.
    Updating = true;
    control<TextBox>("tbSession")->setText(std::to_string(Session));
    Updating = false;

    // A name or a number from 0 up marks an existing award. A non-member's award has a name and a
    // negative number; a new award has neither.
    ExistingAward = !MemName.empty() || MemberNo >= 0;
    // Cleared so that CheckEntries cannot match the points box against the previous award's text.
    StoredPointsText.clear();
    auto* member = control<Label>("MemberName");
    auto* nonMember = control<TextBox>("NonMemberName");
    auto* nonMemberBox = control<CheckBox>("cbNonMember");
    auto* points = control<TextBox>("tbPoints");
    if (ExistingAward) {
        const bool guest = MemberNo < 0;
        if (guest) nonMember->setText(MemName);
        else member->setCaption(MemName);
        nonMember->setVisible(guest);
        member->setVisible(!guest);
        Updating = true;
        nonMemberBox->setValue(guest ? vbChecked : vbUnchecked);
        Updating = false;
        nonMemberBox->setEnabled(false);
        control<CommandButton>("ChooseMember")->setEnabled(false);
        // The exact value is kept beside its displayed text, so that CheckEntries can return it
        // unchanged if the user leaves the box alone.
        StoredPoints = CurrentPoints;
        StoredPointsText = PointsText(CurrentPoints);
        Updating = true;
        points->setText(StoredPointsText);
        Updating = false;
        SelectStatus(Status);
    } else {
        member->setCaption("");
        member->setVisible(true);
        nonMember->setVisible(false);
        Updating = true;
        nonMemberBox->setValue(vbUnchecked);
        Updating = false;
        nonMemberBox->setEnabled(true);
        // Without the member chooser only non-members can be entered.
        control<CommandButton>("ChooseMember")->setEnabled(static_cast<bool>(ChooseMemberInto));
        Updating = true;
        points->setText("");
        Updating = false;
        SelectStatus(0);
    }
    // Comes after the fields are filled, because choosing a member changes the player and runs
    // CheckEntries on them.
    if (AutoChoose) ChooseMember_Click();
    CheckEntries();
}

void frmMPDetails::SelectStatus(std::int32_t status) { SelectItemByData(*control<ComboBox>("mpStatus"), status); }

// Reads the boxes into Award and SessionNo and sets OK. The session is tested first and blocks
// both kinds of award; after that an existing award may always be confirmed, while a new one needs
// points and a player.
void frmMPDetails::CheckEntries() {
    const bool whole = !CurrentCalculator.isNothing() &&
                       CurrentCalculator.call("MustBeInteger", {Variant(static_cast<std::int16_t>(Colour))}).toBool();
    auto* pointsBox = control<TextBox>("tbPoints");
    // Untouched text gives back the stored number, so opening an award and pressing OK cannot
    // alter its points through the conversion to text.
    if (ExistingAward && !StoredPointsText.empty() && pointsBox->Text() == StoredPointsText) {
        Award = StoredPoints;
    } else {
        BridgeShares::FormTextBox points(pointsBox);
        Award = BridgeShares::NumericBoxValue(points, Updating, whole ? 0 : BridgeShares::nfAllowDecimal);
    }
    BridgeShares::FormTextBox session(control<TextBox>("tbSession"));
    bool guard = false;
    const double s = BridgeShares::NumericBoxValue(session, guard, 0);
    // The cap keeps the number within 16 bits: an entry of 40000 becomes 32767 instead of
    // overflowing in the cast.
    SessionNo = static_cast<std::int16_t>(std::min(32767.0, std::round(s)));
    auto* ok = control<CommandButton>("OK");
    auto* error = control<Label>("ErrorMsg");
    auto* warning = control<Label>("lWarning");
    if (SessionNo < 1) {
        error->setVisible(true);
        ok->setEnabled(false);
        return;
    }
    error->setVisible(false);
    if (ExistingAward) {
        // Zero is allowed here, with the warning, because it is the way to delete an existing
        // record.
        warning->setVisible(Award == 0);
        ok->setEnabled(true);
        return;
    }
    warning->setVisible(false);
    bool player;
    // isHidden() and not isVisible(), since Initialise runs this check before the dialog is shown,
    // when isVisible() would be false for every control.
    if (!control<TextBox>("NonMemberName")->isHidden())
        player = !dz::rt::Trim(control<TextBox>("NonMemberName")->Text()).empty();
    else
        player = PlayerID >= 0;
    // A new award of 0.5 is refused, while an existing one can be set to 0.5.
    ok->setEnabled(Award >= 1 && player);
}

void frmMPDetails::ChooseMember_Click() {
    auto* nonMemberBox = control<CheckBox>("cbNonMember");
    // Clearing the box raises its click, and cbNonMember_Click then brings back the member label
    // that the chooser writes into.
    if (nonMemberBox->Value() != vbUnchecked) nonMemberBox->setValue(vbUnchecked);
    if (ChooseMemberInto) {
        const std::int32_t chosen = ChooseMemberInto(control<Label>("MemberName"), *this);
        // A negative answer means no member was chosen, so the previous PlayerID stays.
        if (chosen >= 0) PlayerID = chosen;
    }
    control<TextBox>("tbPoints")->setFocus();
    CheckEntries();
}

// Swaps the member label and the non-member box. Initialise sets their visibility itself, so its
// own changes to the check box are ignored here.
void frmMPDetails::cbNonMember_Click() {
    if (Updating) return;
    auto* member = control<Label>("MemberName");
    auto* nonMember = control<TextBox>("NonMemberName");
    if (control<CheckBox>("cbNonMember")->Value() == vbChecked) {
        // Carries the member's name over as a starting text, but never replaces a name already
        // typed.
        if (nonMember->Text().empty()) nonMember->setText(member->Caption());
        nonMember->setVisible(true);
        member->setVisible(false);
    } else {
        member->setVisible(true);
        nonMember->setVisible(false);
    }
}

void frmMPDetails::OK_Click() {
    if (control<CheckBox>("cbNonMember")->Value() == vbChecked) {
        // A number of -1 marks a non-member. For a member, PlayerID already holds the number from
        // Initialise or the chooser.
        PlayerID = -1;
        PlayerName = control<TextBox>("NonMemberName")->Text();
    } else {
        PlayerName = control<Label>("MemberName")->Caption();
    }
    RevisedStatus = SelectedItemData(*control<ComboBox>("mpStatus"), 0);
    Cancelled = false;
    control<TextBox>("tbPoints")->setFocus();
    Hide();
}

// Cancelled is still true from Initialise. Award, SessionNo and Colour may already hold edited
// values, as they follow the controls, so they must not be used after a cancel.
void frmMPDetails::Cancel_Click() {
    control<TextBox>("tbPoints")->setFocus();
    Hide();
}
