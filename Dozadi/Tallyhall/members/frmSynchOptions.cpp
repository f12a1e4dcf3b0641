/*
 * Asks two yes-or-no questions in tick boxes and lets the caller read the answers afterwards. OK
 * and Cancel record the outcome in Cancelled and hide the form without destroying it, so the
 * caller can test Cancelled first and then call UpdateExisting and RetireMissing. The ticks are
 * held only in the controls, which is why they last until the next showing.
 */
#include "Tallyhall/members/frmSynchOptions.h"

#include "platform/forms/DialogButtons.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Units.h"

#include <QGridLayout>
#include <QHBoxLayout>

using namespace dz::forms;

frmSynchOptions::frmSynchOptions(QWidget* parent) : Form("frmSynchOptions", parent) {
    setCaption("Select synchronisation options");
    fixedDialog(*this);
    auto* grid = new QGridLayout(client());
    auto* label = addControl<Label>("Label1");
    label->setCaption("New members in archive will always be added.  In addition...");
    auto* update = addControl<CheckBox>("oUpdate");
    update->setCaption("Update details of existing members and partnerships.");
    auto* retire = addControl<CheckBox>("oDelete");
    retire->setCaption("Retire members or partnerships not in archive or marked as retired in archive");
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    grid->addWidget(label, 0, 0);
    grid->addWidget(update, 1, 0);
    grid->addWidget(retire, 2, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (auto* b : {ok, cancel}) {
        b->setFixedSize(twipsToPixels(1095), twipsToPixels(375));
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 3, 0);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

// Only vbChecked counts as yes; another state of the box reads as no.
bool frmSynchOptions::UpdateExisting() const { return control<CheckBox>("oUpdate")->Value() == vbChecked; }
bool frmSynchOptions::RetireMissing() const { return control<CheckBox>("oDelete")->Value() == vbChecked; }

void frmSynchOptions::OK_Click() {
    // Cancelled keeps its value from the last showing, so both buttons have to set it.
    Cancelled = false;
    Hide();
}

void frmSynchOptions::Cancel_Click() {
    Cancelled = true;
    Hide();
}

// Without this, closing by the window's box could leave Cancelled false from an earlier OK.
void frmSynchOptions::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}
