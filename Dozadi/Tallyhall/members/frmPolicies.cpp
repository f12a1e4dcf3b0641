/*
 * Lets the user edit payment policies on a clone of g_cPolicies, one membership type at a time.
 * Initialise has to run before the form is used, since it makes the clone that the handlers work
 * on. A change in the type selector is looked up with Find and passed to showPolicy, which sets
 * current_; later edits of date and amount go into the clone at that index. While busy_ is set,
 * values the code itself puts into the controls are not written back. OK copies the clone into
 * g_cPolicies and saves it, while Cancel only hides the form.
 */
#include "Tallyhall/members/frmPolicies.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/members/frmCalendar.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Hosting.h"
#include "platform/forms/Units.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "shared/BridgeShares.h"
#include "shared/forms/FormControls.h"

#include <QGridLayout>
#include <QHBoxLayout>

using namespace dz::forms;
using dz::com::Variant;

namespace {
// The date a day-and-month label stands for in the given year; fallback when
// the text is no date.
double dayAndMonth(const std::string& text, const char* year, double fallback) {
    const std::string full = text + " " + year;
    if (!dz::rt::IsDate(full)) return fallback;
    // Text that passes IsDate may still make CDate throw; the fallback covers that too, so callers
    // need no error handling.
    try {
        return dz::rt::CDate(full);
    } catch (const dz::com::Error&) {
        return fallback;
    }
}
} // namespace

frmPolicies::frmPolicies(QWidget* parent) : Form("frmPolicies", parent) {
    setCaption("Club Payment Policies");
    fixedDialog(*this);
    auto* grid = new QGridLayout(client());
    auto* label1 = addControl<Label>("Label1");
    label1->setCaption("You can have different repayment policies for different types of member.  Please select the "
                       "membership type from the list on the right.");
    label1->setWordWrap(true);
    label1->setUseMnemonic(false);
    auto* label4 = addControl<Label>("Label4");
    label4->setCaption("To create a new membership type, type the name in the top box then press the Insert key.");
    label4->setWordWrap(true);
    auto* typesArea = addControl<QWidget>("MembershipTypesArea");
    typesArea->setFixedSize(twipsToPixels(2600), twipsToPixels(2400));
    types_ = HostedControl::create(*this, "MembershipTypes", "Pickwell.TextSelector", typesArea);
    // widget() can be null, so it is tested first. The area has a fixed size and no layout, so
    // setting the geometry once is enough.
    if (QWidget* w = types_->widget()) w->setGeometry(0, 0, typesArea->width(), typesArea->height());

    auto* frame = addControl<Frame>("TypeFrame");
    auto* f = new QGridLayout(frame);
    auto* variable = addControl<OptionButton>("oVariable", frame);
    variable->setCaption("Each member's subscription due on aniversary of joining");
    auto* same = addControl<OptionButton>("oSameDate", frame);
    same->setCaption("All subscriptions due on");
    auto* dateBox = addControl<Label>("DateBox", frame);
    dateBox->setBorderStyle(1);
    dateBox->setMinimumWidth(twipsToPixels(1200));
    auto* label2 = addControl<Label>("Label2", frame);
    label2->setCaption("each year.");
    auto* calendar = addControl<CommandButton>("Calendar", frame);
    calendar->setCaption("Calendar");
    auto* label3 = addControl<Label>("Label3", frame);
    label3->setCaption("Annual subscription:");
    auto* amount = addControl<TextBox>("Amount", frame);
    f->addWidget(variable, 0, 0, 1, 4);
    f->addWidget(same, 1, 0);
    f->addWidget(dateBox, 1, 1);
    f->addWidget(label2, 1, 2);
    f->addWidget(calendar, 1, 3);
    f->addWidget(label3, 2, 0);
    f->addWidget(amount, 2, 1);

    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (auto* b : {ok, cancel}) {
        b->setFixedWidth(twipsToPixels(1215));
        buttons->addWidget(b);
    }
    grid->addWidget(label1, 0, 0);
    grid->addWidget(label4, 1, 0);
    grid->addWidget(frame, 2, 0);
    // The selector spans the rows of both labels and the frame; the buttons take the fourth row
    // across both columns.
    grid->addWidget(typesArea, 0, 1, 3, 1);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setColumnMinimumWidth(0, twipsToPixels(5000));
    grid->setSizeConstraint(QLayout::SetFixedSize);

    types_->onEvent("Change", [this](std::vector<Variant>&) { MembershipTypes_Change(); });
    // Missing event arguments become an empty text and cause 0, and cause 0 makes the handler
    // return without adding a type.
    types_->onEvent("Unrecognised", [this](std::vector<Variant>& a) {
        MembershipTypes_Unrecognised(a.size() > 0 ? a[0].toString() : std::string(),
                                     a.size() > 1 ? a[1].toInt32() : 0);
    });
    connect(same, &OptionButton::Click, this, [this] { oSameDate_Click(); });
    connect(variable, &OptionButton::Click, this, [this] { oVariable_Click(); });
    connect(calendar, &CommandButton::Click, this, [this] { Calendar_Click(); });
    connect(amount, &TextBox::Change, this, [this] { Amount_Change(); });
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

frmPolicies::~frmPolicies() = default;

frmCalendar& frmPolicies::calendar() {
    // The dialog is built on the first request and the same one is returned afterwards.
    if (!calendar_) calendar_ = std::make_unique<frmCalendar>();
    return *calendar_;
}

void frmPolicies::Initialise() {
    Load();
    // Each call takes a new clone, so edits left behind by a cancelled showing are dropped.
    copy_ = g_cPolicies->Clone();
    // Clearing and filling the list must not run the Change handler's lookup, so busy_ is held
    // until the list is complete. Policies are numbered from 1 to count().
    busy_ = true;
    types_->call("Clear");
    for (std::int16_t i = 1; i <= copy_->count(); ++i) types_->call("AddItem", {Variant(copy_->MemberType(i))});
    busy_ = false;
    // The text "Standard" is paired with index 1 here, so the first policy must be the one of that
    // name.
    types_->let("Text", Variant("Standard"));
    current_ = 1;
    if (types_->call("TextMatchesSelection").toBool()) showPolicy(1);
}

void frmPolicies::MembershipTypes_Change() {
    // A Change can also arrive before Initialise has made the clone, hence the second test.
    if (busy_ || !copy_) return;
    // While the typed text matches no entry, OK stays disabled; showPolicy enables it again once a
    // known type is shown.
    if (!types_->call("TextMatchesSelection").toBool()) {
        control<CommandButton>("OK")->setEnabled(false);
        return;
    }
    const std::int16_t index = copy_->Find(types_->get("Text").toString());
    if (index >= 1) showPolicy(index);
}

// Shows a policy without running the handlers of a user's click.
void frmPolicies::showPolicy(std::int16_t index) {
    // Set before the controls are filled, so that later edits are stored under the policy on show.
    current_ = index;
    // The name comes from the selector's text and not from index, so the selector must already
    // show the type when this is called.
    const std::string name = types_->get("Text").toString();
    control<Frame>("TypeFrame")->setCaption("Policies for " + name + " members");
    // The old value is put back at the end, so a caller that was already busy stays busy.
    const bool wasBusy = busy_;
    busy_ = true;
    auto* same = control<OptionButton>("oSameDate");
    auto* variable = control<OptionButton>("oVariable");
    {
        // Checking one option also unchecks the other, so both are blocked. The inner braces end
        // the blocking before the amount is set.
        QSignalBlocker a(same), b(variable);
        if (copy_->FixedDate(index)) {
            same->setChecked(true);
            control<Label>("DateBox")->setCaption(copy_->DateString(index));
            control<CommandButton>("Calendar")->setEnabled(true);
        } else {
            variable->setChecked(true);
            control<Label>("DateBox")->setCaption("");
            control<CommandButton>("Calendar")->setEnabled(false);
        }
    }
    // An amount of 12.5 is shown as 12.50. Setting the text may run Amount_Change, which stores
    // nothing because busy_ is still true here.
    control<TextBox>("Amount")->setText(dz::rt::Format(copy_->Amount(index), "0.00"));
    busy_ = wasBusy;
    control<CommandButton>("OK")->setEnabled(true);
}

void frmPolicies::StoreDueDate() {
    const bool fixed = control<OptionButton>("oSameDate")->Value();
    copy_->setFixedDate(current_, fixed);
    // A label reading "1 April" is stored as 1 April 2005, and text that is no date as 1 January
    // 2005. For the anniversary kind, the due date in the clone is left as it was.
    if (fixed)
        copy_->setDueDate(current_, dayAndMonth(control<Label>("DateBox")->Caption(), "2005",
                                                dz::rt::DateSerial(2005, 1, 1)));
}

void frmPolicies::oSameDate_Click() {
    if (!copy_) return;
    control<CommandButton>("Calendar")->setEnabled(true);
    // With no date shown yet, the calendar is opened, and Calendar_Click stores the result itself;
    // otherwise the date already in the box is stored at once.
    if (control<Label>("DateBox")->Caption().empty() && !busy_) Calendar_Click();
    else StoreDueDate();
}

void frmPolicies::oVariable_Click() {
    if (!copy_) return;
    // DateBox keeps its text here, so going back to the fixed date stores the same day again
    // without opening the calendar.
    control<CommandButton>("Calendar")->setEnabled(false);
    StoreDueDate();
}

void frmPolicies::Calendar_Click() {
    frmCalendar& dialog = calendar();
    dialog.Initialise(control<Label>("DateBox"), "Subscriptions due date (year immaterial)", true, kNoDate);
    dialog.Show(vbModal, this);
    // Runs after the modal dialog has closed, whichever way it was closed, and stores what DateBox
    // then holds.
    StoreDueDate();
}

void frmPolicies::Amount_Change() {
    if (!copy_) return;
    BridgeShares::FormTextBox box(control<TextBox>("Amount"));
    const double value = BridgeShares::NumericBoxValue(box, busy_, BridgeShares::nfAllowDecimal);
    // The clone follows each change of the text, so OK has no amount left to collect.
    if (!busy_) copy_->setAmount(current_, value);
}

void frmPolicies::MembershipTypes_Unrecognised(const std::string& text, int cause) {
    if (cause != 45 || !copy_) return; // only the Insert key makes a type
    // A name that already has a policy is left alone, so no type is added twice.
    if (copy_->Find(text) >= 1) return;
    // The new type starts with the date choice and amount now on the form, which belong to the
    // type shown before.
    const bool fixed = control<OptionButton>("oSameDate")->Value();
    const double due = fixed ? dayAndMonth(control<Label>("DateBox")->Caption(), "2004", dz::rt::DateSerial(2004, 1, 1))
                             : 0.0;
    bool guard = false;
    BridgeShares::FormTextBox box(control<TextBox>("Amount"));
    const double amount = BridgeShares::NumericBoxValue(box, guard, BridgeShares::nfAllowDecimal);
    // The clone gets the type before the selector does, because the new text can raise Change,
    // whose handler looks the name up in the clone.
    copy_->Add(text, amount, fixed, due);
    types_->call("AddItem", {Variant(text)});
    types_->let("Text", Variant(text));
    types_->call("SelectFromTextBox");
    // The index is looked up again, so nothing depends on where Add put the new policy.
    const std::int16_t index = copy_->Find(text);
    if (index >= 1) showPolicy(index);
    control<CommandButton>("OK")->setEnabled(true);
}

void frmPolicies::OK_Click() {
    // Needs the clone from Initialise. The shared object is updated in place first, and Save then
    // writes it out.
    g_cPolicies->CopyFrom(*copy_);
    g_cPolicies->Save();
    Hide();
}

void frmPolicies::Cancel_Click() { Hide(); }

// The close box goes through Cancel_Click, so it too leaves g_cPolicies unchanged.
void frmPolicies::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}
