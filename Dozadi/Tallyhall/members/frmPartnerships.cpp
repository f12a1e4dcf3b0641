/*
 * Lists regular partnerships, edits one of them and picks the members for a new one, in three
 * forms that open one another. The list form opens the details form, which opens the member
 * chooser, both modally. The details form and chooser are created at first use and then reused, so
 * their Initialise must run before each Show to clear what the last use left. Results come back in
 * public fields, Cancelled and SelectedMember, which the opener reads once Show returns. A
 * negative member number means that nobody is chosen.
 */
#include "Tallyhall/members/frmPartnerships.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/members/LetterTabs.h"
#include "Tallyhall/members/MemberRecord.h"
#include "Tallyhall/members/frmCalendar.h"
#include "platform/forms/CommonControls.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Units.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/forms/FormControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dz::forms;

namespace {
constexpr double kNoSeed = kNoSeedDate;
constexpr std::int16_t kPercentage =
    BridgeShares::nfAllowDecimal | BridgeShares::nfAllowPercent | BridgeShares::nfAppendPercent;
// The SeedDate caption is the form's only record of the date. OK_Click turns it back into a number
// with DateOfLabelText, so text written here must stay in a form which that function can read.
std::string dateText(double day) { return DateLabelText(day); }
} // namespace

// ---- member chooser ----------------------------------------------------------------------

frmChooseMember::frmChooseMember(QWidget* parent) : Form("frmChooseMember", parent) {
    auto* layout = new QVBoxLayout(client());
    auto* letters = addLetterTabs(*this);
    layout->addWidget(letters);
    list_ = addControl<NamePicker>("MemberList");
    list_->setMinimumSize(twipsToPixels(4000), twipsToPixels(4500));
    layout->addWidget(list_, 1);
    followLetterTabs(*letters, *list_);
    auto* row = new QHBoxLayout;
    auto* chosen = addControl<Label>("ChosenName");
    row->addWidget(chosen, 1);
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
    // A single click only notes the member in pending_ and shows the name; OK_Click makes it the
    // result. A double click does both at once, without needing the OK button to be enabled.
    connect(list_, &NamePicker::ItemSelected, this, [this](const std::string& name, std::int32_t number, double) {
        pending_ = number;
        control<Label>("ChosenName")->setCaption(name);
        control<CommandButton>("OK")->setEnabled(true);
    });
    connect(list_, &NamePicker::ItemDoubleClick, this, [this](const std::string& name, std::int32_t number, double) {
        pending_ = number;
        control<Label>("ChosenName")->setCaption(name);
        OK_Click();
    });
}

// Prepares the chooser for one use. The target label is kept as a plain pointer and written only
// when OK_Click accepts a member, so it must live until the dialog closes. If reading fails, the
// message is shown and the list keeps the names added up to then.
void frmChooseMember::Initialise(Label* target, std::string_view caption) {
    Load();
    setCaption(caption);
    target_ = target;
    pending_ = -1;
    SelectedMember = -1;
    control<Label>("ChosenName")->setCaption("");
    list_->Clear();
    try {
        // Only active members may be chosen, whatever the main list shows.
        g_Membership->setIncludeInactiveMembers(false);
        std::int32_t number = 0;
        std::string name;
        double handicap = 0;
        // Both calls fill number, name and handicap by reference and return false when there is no
        // further member, so with no members the body never runs.
        for (bool more = g_Membership->GetFirstMember(number, name, handicap, NameFormatSetting); more;
             more = g_Membership->GetNextMember(number, name, handicap, NameFormatSetting))
            list_->AddName(name, number, handicap);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Tallyhall");
    }
    SelectedMember = -1;
    control<CommandButton>("OK")->setEnabled(false);
}

void frmChooseMember::OK_Click() {
    // With nothing picked the dialog stays open, so an accepted close always carries a member
    // number.
    if (pending_ == -1) return;
    SelectedMember = pending_;
    if (target_) target_->setCaption(control<Label>("ChosenName")->Caption());
    Hide();
}

void frmChooseMember::Cancel_Click() {
    // The target label is left alone and -1 tells the opener to keep the partner it had, so name
    // and number stay in step.
    SelectedMember = -1;
    Hide();
}

// ---- partnership details -------------------------------------------------------------------

frmPartnerDetails::frmPartnerDetails(QWidget* parent) : Form("frmPartnerDetails", parent) {
    fixedDialog(*this);
    auto* grid = new QGridLayout(client());
    auto label = [&](const char* name, const char* caption) {
        auto* l = addControl<Label>(name);
        l->setCaption(caption);
        return l;
    };
    auto button = [&](const char* name, const char* caption) {
        auto* b = addControl<CommandButton>(name);
        b->setCaption(caption);
        return b;
    };
    auto nameLabel = [&](const char* name) {
        auto* l = addControl<Label>(name);
        l->setBorderStyle(1);
        l->setMinimumWidth(twipsToPixels(3000));
        return l;
    };
    grid->addWidget(label("Label1", "Partnership of:"), 0, 0);
    grid->addWidget(nameLabel("PlayerName1"), 0, 1);
    grid->addWidget(button("Choose1", "Choose"), 0, 2);
    grid->addWidget(label("Label2", "And:"), 1, 0);
    grid->addWidget(nameLabel("PlayerName2"), 1, 1);
    grid->addWidget(button("Choose2", "Choose"), 1, 2);
    grid->addWidget(label("Label3", "Informally known as:"), 2, 0);
    grid->addWidget(addControl<TextBox>("Alias"), 2, 1, 1, 2);
    grid->addWidget(label("Label4", "Latest Handicap:"), 3, 0);
    grid->addWidget(addControl<TextBox>("hcap"), 3, 1);
    grid->addWidget(label("Label5", "Parwell initial value:"), 4, 0);
    grid->addWidget(addControl<TextBox>("JoiningHandicap"), 4, 1);
    grid->addWidget(label("Label6", "Date for Parwell Initial Value"), 5, 0);
    grid->addWidget(nameLabel("SeedDate"), 5, 1);
    grid->addWidget(button("SeedDateCalendar", "Calendar"), 5, 2);
    auto* prompt = label("ErrorPrompt", "");
    prompt->setStyleSheet("color: #c00000");
    grid->addWidget(prompt, 6, 0, 1, 3);
    auto* row = new QHBoxLayout;
    row->addWidget(button("Delete", "Delete"));
    row->addStretch(1);
    auto* ok = button("OK", "OK");
    ok->setDefault(true);
    auto* cancel = button("Cancel", "Cancel");
    cancel->setCancel(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    grid->addLayout(row, 7, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
    connect(control<CommandButton>("Delete"), &CommandButton::Click, this, [this] { Delete_Click(); });
    connect(control<CommandButton>("Choose1"), &CommandButton::Click, this, [this] { choose(1); });
    connect(control<CommandButton>("Choose2"), &CommandButton::Click, this, [this] { choose(2); });
    // busy_ is passed to NumericBoxValue and is also set by Initialise while it loads, so a Change
    // raised during either is not handled here as typing.
    connect(control<TextBox>("hcap"), &TextBox::Change, this, [this] {
        if (!busy_) BridgeShares::NumericBoxValue(control<TextBox>("hcap"), busy_, kPercentage, 99);
    });
    // Keeps value and date together: typing 55 with no date puts in today's, while 0 or an
    // existing date changes nothing. busy_ is copied first because NumericBoxValue is given it and
    // may alter it, and a Change raised while loading must not invent a date.
    connect(control<TextBox>("JoiningHandicap"), &TextBox::Change, this, [this] {
        const bool nested = busy_;
        const double value = BridgeShares::NumericBoxValue(control<TextBox>("JoiningHandicap"), busy_, kPercentage, 99);
        auto* seed = control<Label>("SeedDate");
        if (!nested && value > 0.0001 && dz::rt::Trim(seed->Caption()).empty())
            seed->setCaption(dateText(dz::rt::Today()));
    });
    // The reverse of the rule above: a date with no initial value takes the current handicap, so
    // with 52 in hcap and an empty JoiningHandicap, picking a date sets both to 52. SeedDate is
    // already filled when the text is set, so the Change handler does not replace the picked date
    // with today's.
    connect(control<CommandButton>("SeedDateCalendar"), &CommandButton::Click, this, [this] {
        frmCalendar& dialog = calendar();
        dialog.Load();
        dialog.Initialise(control<Label>("SeedDate"), "Date for Parwell default", false, kNoDate);
        dialog.Show(vbModal, this);
        auto* joining = control<TextBox>("JoiningHandicap");
        if (dz::rt::Val(joining->Text()) < 0.0001 && !dz::rt::Trim(control<Label>("SeedDate")->Caption()).empty())
            joining->setText(control<TextBox>("hcap")->Text());
    });
}

frmPartnerDetails::~frmPartnerDetails() = default;

// Created on the first call and owned by this form, so later calls return the same dialog with its
// old state until Initialise resets it.
frmChooseMember& frmPartnerDetails::chooser() {
    if (!chooser_) chooser_ = std::make_unique<frmChooseMember>();
    return *chooser_;
}

frmCalendar& frmPartnerDetails::calendar() {
    if (!calendar_) calendar_ = std::make_unique<frmCalendar>();
    return *calendar_;
}

// Loads an existing pair, or starts a new one if either number is negative. Partners can be chosen
// only for a new pair and Delete works only for a stored one. Returns false, after a message, when
// the pair has no row; a new pair always gives true. Database errors are left to the caller to
// catch.
bool frmPartnerDetails::Initialise(std::int32_t first, std::int32_t second) {
    Load();
    // The form is reused, so this also clears a guard left on by an earlier load that threw before
    // reaching its own reset.
    busy_ = false;
    // Assumes cancelled from the start; only a successful store or delete clears it, so every
    // other way of closing counts as a cancel.
    Cancelled = true;
    first_ = first;
    second_ = second;
    isNew_ = first < 0 || second < 0;
    control<CommandButton>("Choose1")->setEnabled(isNew_);
    control<CommandButton>("Choose2")->setEnabled(isNew_);
    control<CommandButton>("Delete")->setEnabled(!isNew_);
    if (isNew_) {
        control<Label>("PlayerName1")->setCaption("");
        control<Label>("PlayerName2")->setCaption("");
        setCaption("New Regular Partnership");
        control<TextBox>("Alias")->setText("");
        control<TextBox>("hcap")->setText(dz::rt::Format(50, "0.00"));
        control<TextBox>("JoiningHandicap")->setText("");
        control<Label>("SeedDate")->setCaption("");
    } else {
        setCaption("Regular Partnership");
        DatabaseLevel level(*g_cDatabase);
        auto rs = g_cDatabase->OpenRecordset("Select KnownAs, Handicap, ParwellSeed, ParwellSeedDate From Partnerships "
                                             "Where " + cDatabase::PairWhereClause(first, second));
        if (rs->Eof()) {
            // Released before the message, so the level is not held while the box waits for the
            // user.
            level.release();
            MsgBox("Regular partnership not found", vbExclamation, "Partnership not found");
            return false;
        }
        control<Label>("PlayerName1")->setCaption(g_Membership->GetMemberName(first, 7, ""));
        control<Label>("PlayerName2")->setCaption(g_Membership->GetMemberName(second, 7, ""));
        // Stored figures go in under the guard: hcap's handler then does nothing and
        // JoiningHandicap's cannot add today's date.
        busy_ = true;
        control<TextBox>("Alias")->setText(cDatabase::GetTextField(rs, "KnownAs", false, ""));
        ShowPercentage(*control<TextBox>("hcap"), cDatabase::GetNonIntegerField(rs, "Handicap", 50));
        const double seedDate = cDatabase::GetDateField(rs, "ParwellSeedDate", kNoSeed);
        // kNoSeed is both the default for a missing date and the limit tested here, so a
        // ParwellSeed value is shown only with a real date beside it. Without one, both controls
        // are emptied.
        if (seedDate > kNoSeed) {
            control<Label>("SeedDate")->setCaption(dateText(seedDate));
            ShowPercentage(*control<TextBox>("JoiningHandicap"), cDatabase::GetNonIntegerField(rs, "ParwellSeed", 50));
        } else {
            control<Label>("SeedDate")->setCaption("");
            control<TextBox>("JoiningHandicap")->setText("");
        }
        busy_ = false;
    }
    ValidatePartners();
    return true;
}

void frmPartnerDetails::ValidatePartners() {
    auto* prompt = control<Label>("ErrorPrompt");
    auto* ok = control<CommandButton>("OK");
    // Tested before equality because a new pair starts as -1 and -1, which would otherwise bring
    // up the message about partnering himself on an untouched form.
    if (first_ < 0 || second_ < 0) {
        prompt->setCaption("");
        ok->setEnabled(false);
    } else if (first_ == second_) {
        prompt->setCaption("You cannot partner a member with himself");
        ok->setEnabled(false);
    } else {
        prompt->setCaption("");
        ok->setEnabled(true);
    }
}

// Runs the chooser for one side. The label and the number both change only if a member was
// accepted, and member number 0 counts as one. Validation follows in either case, so choosing the
// same member twice turns OK off at once.
void frmPartnerDetails::choose(int which) {
    frmChooseMember& dialog = chooser();
    dialog.Initialise(control<Label>(which == 1 ? "PlayerName1" : "PlayerName2"),
                      which == 1 ? "Select first partner" : "Select second partner");
    dialog.Show(vbModal, this);
    if (dialog.SelectedMember >= 0) (which == 1 ? first_ : second_) = dialog.SelectedMember;
    ValidatePartners();
}

void frmPartnerDetails::OK_Click() {
    const double handicap = dz::rt::Val(control<TextBox>("hcap")->Text());
    const double seed = dz::rt::Val(control<TextBox>("JoiningHandicap")->Text());
    // An empty caption passes no date at all, which differs from a caption that cannot be read as
    // a date: that is passed as 0.
    std::optional<double> seedDate;
    if (!dz::rt::Trim(control<Label>("SeedDate")->Caption()).empty())
        seedDate = DateOfLabelText(control<Label>("SeedDate")->Caption()).value_or(0);
    // On false the form stays open with its entries intact and Cancelled still true, so the user
    // can correct them and try again.
    if (!StorePartnership(*g_cDatabase, first_, second_, isNew_, control<TextBox>("Alias")->Text(), handicap, seed,
                          seedDate))
        return;
    Cancelled = false;
    Hide();
}

// Needs no flag of its own, since Cancelled has been true since Initialise.
void frmPartnerDetails::Cancel_Click() { Hide(); }

// A new pair has nothing stored to delete. If DeletePair throws, the form stays open after the
// message; otherwise Cancelled is cleared because the data has changed.
void frmPartnerDetails::Delete_Click() {
    if (isNew_) return;
    try {
        g_Membership->DeletePair(first_, second_);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Tallyhall");
        return;
    }
    Cancelled = false;
    Hide();
}

// ---- regular partnerships window -------------------------------------------------------------

frmPartnerships::frmPartnerships(QWidget* parent) : Form("frmPartnerships", parent) {
    setCaption("Regular Partnerships");
    auto* layout = new QVBoxLayout(client());
    auto* explain = addControl<Label>("Label1");
    explain->setCaption("Use this form to review or delete regular partnerships.  To create a new regular "
                        "partnership, use the main member list form (left click first member then right click "
                        "second).");
    explain->setWordWrap(true);
    layout->addWidget(explain);
    list_ = addControl<NamePicker>("Partners");
    list_->setMinimumSize(twipsToPixels(5500), twipsToPixels(4500));
    layout->addWidget(list_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    row->addWidget(ok);
    layout->addLayout(row);

    // There are two popup menus: one for a click on a pair and one, offering only a new pair, for
    // a click on empty space. Both are hidden here and brought up through PopupMenu. Items are
    // looked up by name, hence mnuNewPair2 for the second entry that runs mnuNewPair_Click.
    auto* floater = addMenu(*this, "mnuFloater", "Floater");
    floater->add("mnuChange", "&View / Change");
    floater->add("mnuDeletePair", "&Delete");
    floater->add("mnuNewPair", "&New regular partnership");
    auto* blank = addMenu(*this, "mnuNewFloater", "NewFloater");
    blank->add("mnuNewPair2", "&New regular partnership");
    floater->setVisible(false);
    blank->setVisible(false);
    connect(menuItem(*this, "mnuChange"), &MenuItem::Click, this, [this] { mnuChange_Click(); });
    connect(menuItem(*this, "mnuDeletePair"), &MenuItem::Click, this, [this] { mnuDeletePair_Click(); });
    connect(menuItem(*this, "mnuNewPair"), &MenuItem::Click, this, [this] { mnuNewPair_Click(); });
    connect(menuItem(*this, "mnuNewPair2"), &MenuItem::Click, this, [this] { mnuNewPair_Click(); });
    // There is nothing left to save, as each change or deletion is stored when it is made.
    connect(ok, &CommandButton::Click, this, [this] { Hide(); });

    connect(list_, &NamePicker::PairDoubleClick, this,
            [this](const std::string&, std::int32_t p1, const std::string&, std::int32_t p2, const std::string&, double) {
                // first_ and second_ are how the menu handlers learn which pair is meant, so they
                // are set before the handler is called.
                first_ = p1;
                second_ = p2;
                mnuChange_Click();
            });
    connect(list_, &NamePicker::PairRightClick, this,
            [this](int x, int y, const std::string& pairName, std::int32_t p1, const std::string&, std::int32_t p2,
                   const std::string&, double) {
                // "&" doubled, so the pair's name shows as written.
                menuItem(*this, "mnuDeletePair")->setCaption("Delete pair " + dz::rt::Replace(pairName, "&", "&&"));
                // The pair is noted before the menu opens, since a chosen item acts on first_ and
                // second_. The click position is in pixels within the list and is turned into
                // twips from the form's corner: at 15 twips to the pixel, x = 10 adds 150 to the
                // list's left edge.
                first_ = p1;
                second_ = p2;
                PopupMenu(*this, menuItem(*this, "mnuFloater"), Left(list_) + x * TwipsPerPixel,
                          Top(list_) + y * TwipsPerPixel);
            });
    // first_ and second_ keep their old values here, which does no harm because the one item in
    // this menu starts from -1 and -1.
    connect(list_, &NamePicker::BlankRightClick, this, [this](int x, int y) {
        PopupMenu(*this, menuItem(*this, "mnuNewFloater"), Left(list_) + x * TwipsPerPixel,
                  Top(list_) + y * TwipsPerPixel);
    });
}

frmPartnerships::~frmPartnerships() = default;

frmPartnerDetails& frmPartnerships::details() {
    if (!details_) details_ = std::make_unique<frmPartnerDetails>();
    return *details_;
}

// Rebuilds the whole list from the database, so it can be called after any change. A read error is
// reported and leaves the pairs added before it.
void frmPartnerships::RefreshList() {
    Load();
    list_->Clear();
    try {
        // Only active pairs are listed, whatever the main list shows.
        g_Membership->setIncludeInactiveMembers(false);
        std::int32_t p1 = 0, p2 = 0;
        std::string n1, n2, pair, alternate;
        double handicap = 0;
        for (bool more = g_Membership->GetFirstPartnership(p1, n1, p2, n2, pair, alternate, handicap, 7); more;
             more = g_Membership->GetNextPartnership(p1, n1, p2, n2, pair, alternate, handicap, 7))
            list_->AddPairName(pair, p1, n1, p2, n2, handicap);
        g_Membership->EndGet();
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Tallyhall");
    }
}

void frmPartnerships::mnuChange_Click() {
    frmPartnerDetails& dialog = details();
    // Stays false if the pair is not found or loading throws, so a half-filled form is never
    // shown. The list is refreshed whatever happened, which also drops a pair that has since gone.
    bool ready = false;
    try {
        ready = dialog.Initialise(first_, second_);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Tallyhall");
    }
    if (ready) dialog.Show(vbModal, this);
    RefreshList();
}

void frmPartnerships::mnuDeletePair_Click() {
    try {
        g_Membership->DeletePair(first_, second_);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Tallyhall");
    }
    // Runs after a failure too, so the list shows what is stored rather than what was asked for.
    RefreshList();
}

void frmPartnerships::mnuNewPair_Click() {
    frmPartnerDetails& dialog = details();
    // The result can be ignored because negative numbers take the new-pair path, which always
    // returns true. The list is reread only if the dialog stored something.
    dialog.Initialise(-1, -1);
    dialog.Show(vbModal, this);
    if (!dialog.Cancelled) RefreshList();
}
