/*
 * Two dialogs about certificate serial numbers, built on the same pattern. The first asks which
 * number of a range was the last good one and leaves it in LastCertificateNo, where 0 means no
 * answer; it writes nothing to the database. The second offers the next serial to use and, once a
 * different one is confirmed, stores the number before it. In both, Initialise fills the box
 * before the dialog is shown, every edit goes through typed() to enable or disable OK, and
 * OK_Click tests the number again.
 */
#include "Tallyhall/masterpoints/frmSerials.h"

#include "Tallyhall/globals/Globals.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Controls.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Units.h"
#include "shared/forms/FormControls.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dz::forms;

namespace {

Label* wrappedLabel(Form& form, const char* name, const std::string& text, int widthTwips = 6000) {
    auto* label = form.addControl<Label>(name);
    label->setCaption(text);
    label->setWordWrap(true);
    label->setFixedWidth(twipsToPixels(widthTwips));
    return label;
}

void makeBold(QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

// Only the row is returned: the constructors find the buttons again by their names, "OK" and
// "Cancel", to connect them.
QHBoxLayout* okCancel(Form& form) {
    const OkCancelButtons buttons = addOkCancelButtons(form);
    for (auto* b : {buttons.ok, buttons.cancel}) b->setFixedWidth(twipsToPixels(1215));
    return buttons.row;
}

} // namespace

// ---- the last certificate kept ---------------------------------------------------

frmGetCertificateNo::frmGetCertificateNo(QWidget* parent) : Form("frmGetCertificateNo", parent) {
    setCaption("Last successfully printed certificate number");
    setHelpContextID(HelpTopics::Serials);
    fixedDialog(*this);
    auto* column = new QVBoxLayout(client());
    column->addWidget(wrappedLabel(*this, "Label1",
                                   "Please type the serial number of the last Master Points certificate successfully "
                                   "printed and retained for issue to the player."));
    column->addWidget(wrappedLabel(
        *this, "Label2", "Only type the numeric part, omitting the club code.  You don't need to type leading zeros."));
    // The example and the range stay blank until Initialise knows the prefix and the limits.
    column->addWidget(wrappedLabel(*this, "Example", ""));
    column->addWidget(wrappedLabel(*this, "Range", ""));
    auto* row = new QHBoxLayout;
    auto* prefix = addControl<Label>("PrefixLabel");
    prefix->setAlignment(1);
    prefix->setFixedWidth(twipsToPixels(2500));
    auto* box = addControl<TextBox>("LastCertNo");
    box->setFixedWidth(twipsToPixels(1500));
    row->addWidget(prefix);
    row->addWidget(box);
    row->addStretch(1);
    column->addLayout(row);
    auto* problem = wrappedLabel(*this, "Problem", "Certificate number not within valid range (see above)");
    problem->setVisible(false);
    column->addWidget(problem);
    column->addLayout(okCancel(*this));
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(box, &TextBox::Change, this, [this] { LastCertNo_Change(); });
    connect(control<CommandButton>("OK"), &CommandButton::Click, this, [this] { OK_Click(); });
    connect(control<CommandButton>("Cancel"), &CommandButton::Click, this, [this] { Cancel_Click(); });
}

void frmGetCertificateNo::Initialise(std::int32_t FirstToPrint) {
    Load();
    std::string prefix;
    std::int32_t last = 0;
    {
        // Held for the two reads only; the end of the block destroys it before any control is
        // filled.
        DatabaseLevel level(*g_cDatabase);
        prefix = g_cDatabase->MPCertificatePrefix();
        last = g_cDatabase->GetLastMPCertificateNo();
    }
    MinCertNo = FirstToPrint;
    MaxCertNo = last;
    range_ = {MinCertNo, MaxCertNo, prefix};
    // One possible number leaves nothing to ask: with a first and last of 41 the answer is already
    // 41. The controls are not filled in this case, so the caller should take LastCertificateNo as
    // it stands instead of showing the dialog.
    if (MaxCertNo == MinCertNo) {
        LastCertificateNo = MinCertNo;
        return;
    }
    // Clears the answer of an earlier use, so it stays 0 until OK accepts a number.
    LastCertificateNo = 0;
    control<Label>("Example")->setCaption(range_.ExampleText());
    control<Label>("Range")->setCaption(range_.RangeText());
    control<Label>("PrefixLabel")->setCaption(prefix);
    busy_ = false;
    control<TextBox>("LastCertNo")->setText(std::to_string(MinCertNo));
    // Called directly because setting the text that the box already holds may raise no Change
    // event, and OK and the problem label would then keep their state from the last use.
    LastCertNo_Change();
}

// The number is read with limits of 0 and MaxCertNo; a negative MaxCertNo counts as 0, so the
// upper limit cannot fall below the lower one.
std::int32_t frmGetCertificateNo::typed() {
    return static_cast<std::int32_t>(
        BridgeShares::NumericBoxValue(control<TextBox>("LastCertNo"), busy_, 0, MaxCertNo > 0 ? MaxCertNo : 0));
}

void frmGetCertificateNo::LastCertNo_Change() {
    const std::int32_t n = typed();
    // The button and the message follow separate tests of the range, so a number can be refused
    // without the problem text having to appear.
    const bool ok = range_.Accepts(n);
    control<CommandButton>("OK")->setEnabled(ok);
    control<Label>("Problem")->setVisible(range_.ShowsProblem(n));
}

void frmGetCertificateNo::OK_Click() {
    LastCertificateNo = typed();
    if (!range_.Accepts(LastCertificateNo)) {
        // A refused number must not be left behind as the answer, so it goes back to 0 and the
        // dialog stays open.
        LastCertificateNo = 0;
        return;
    }
    Hide();
}

void frmGetCertificateNo::Cancel_Click() {
    LastCertificateNo = 0;
    Hide();
}

// The close box is given the same handler as Cancel, which matters here because that handler sets
// the answer to 0.
void frmGetCertificateNo::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}

// ---- the next serial number ----------------------------------------------------------

frmResetMpNo::frmResetMpNo(QWidget* parent) : Form("frmResetMpNo", parent) {
    setCaption("Reset Last MP Certificate Number");
    setHelpContextID(HelpTopics::Serials);
    fixedDialog(*this);
    auto* column = new QVBoxLayout(client());
    column->addWidget(wrappedLabel(*this, "Label1",
                                   "EBU rules require that every Master Points Certificate printed by your club must "
                                   "bear a different serial number."));
    column->addWidget(wrappedLabel(*this, "Label2",
                                   "Tallyhall ensures this by maintaining, in your database, a record of the serial "
                                   "numbers already used.  At each print run, certificate numbering starts at the next "
                                   "available serial number."));
    column->addWidget(wrappedLabel(*this, "Label3",
                                   "There may be rare occasions when you need to change this - for example if you have "
                                   "had to restore your database from an old backup.  This window allows you to do "
                                   "this."));
    auto* row = new QHBoxLayout;
    auto* startAt = wrappedLabel(*this, "Label4", "Start next Master Points print run at certificate serial number:", 4400);
    makeBold(startAt);
    auto* box = addControl<TextBox>("tbNextSerial");
    box->setFixedWidth(twipsToPixels(1400));
    row->addWidget(startAt);
    row->addWidget(box);
    row->addStretch(1);
    column->addLayout(row);
    auto* noteRow = new QHBoxLayout;
    auto* note = addControl<Label>("Label5");
    note->setCaption("Note:");
    makeBold(note);
    noteRow->addWidget(note, 0, Qt::AlignTop);
    noteRow->addWidget(wrappedLabel(*this, "Label6",
                                    "If there is any doubt as to which numbers have been used, please note that it is "
                                    "better to miss out some serial numbers than to risk reusing one.",
                                    5300));
    column->addLayout(noteRow);
    column->addLayout(okCancel(*this));
    column->setSizeConstraint(QLayout::SetFixedSize);

    connect(box, &TextBox::Change, this, [this] { tbNextSerial_Change(); });
    connect(control<CommandButton>("OK"), &CommandButton::Click, this, [this] { OK_Click(); });
    connect(control<CommandButton>("Cancel"), &CommandButton::Click, this, [this] { Cancel_Click(); });
}

void frmResetMpNo::Initialise() {
    Load();
    // The database keeps the last number used, so a stored 120 is offered as 121. The offer is
    // remembered so that OK_Click can tell whether the user changed it.
    offered_ = g_cDatabase->GetLastMPCertificateNo() + 1;
    busy_ = false;
    control<TextBox>("tbNextSerial")->setText(std::to_string(offered_));
    tbNextSerial_Change();
}

std::int32_t frmResetMpNo::typed() {
    const double v = BridgeShares::NumericBoxValue(control<TextBox>("tbNextSerial"), busy_, 0);
    // No upper limit is given for this box, and converting a double too large for 32 bits is
    // undefined. A typed 3000000000 is therefore held at 2147483647.
    return v > 2147483647.0 ? 2147483647 : static_cast<std::int32_t>(v);
}

// The lowest serial is 1, which keeps the n - 1 stored by OK_Click from falling below 0.
void frmResetMpNo::tbNextSerial_Change() { control<CommandButton>("OK")->setEnabled(typed() > 0); }

void frmResetMpNo::OK_Click() {
    const std::int32_t n = typed();
    if (n <= 0) return;
    // The number offered is what numbering would go on with anyway, so leaving it unchanged needs
    // neither a question nor a write.
    if (n != offered_) {
        // Cancelling the question returns to the dialog with the typed number still in the box.
        if (MsgBox(ResetSerialQuestion(n, offered_), vbOKCancel, "Are you sure?") == vbCancel) return;
        // Stored as the last number used: a typed 500 is written as 499, and Initialise then
        // offers 500.
        g_cDatabase->ResetLastMPCertificateNo(n - 1);
    }
    Hide();
}

void frmResetMpNo::Cancel_Click() { Hide(); }

// The close box takes the Cancel path, so a typed number is dropped without being stored.
void frmResetMpNo::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}
