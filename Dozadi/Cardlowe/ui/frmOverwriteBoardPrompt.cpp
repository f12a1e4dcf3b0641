/*
 * Asks whether a board that already exists is to be replaced, and leaves the answer in two public
 * fields. Initialise has to run before each showing: it fills in the prompt and sets both fields
 * to defaults, which stand as the answer unless a button changes them. Both buttons hide the form
 * instead of destroying it, so the fields can still be read afterwards.
 */
#include "Cardlowe/ui/frmOverwriteBoardPrompt.h"

#include "Cardlowe/model/cHandSet.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Units.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dz::forms;

frmOverwriteBoardPrompt::frmOverwriteBoardPrompt(QWidget* parent) : Form("frmOverwriteBoardPrompt", parent) {
    fixedDialog(*this);
    setCaption("Overwrite existing hands?");
    auto* layout = new QVBoxLayout(client());
    auto* prompt = addControl<Label>("lbPrompt");
    prompt->setWordWrap(true);
    prompt->setUseMnemonic(false);
    prompt->setFixedWidth(520);
    layout->addWidget(prompt);
    auto* options = new QHBoxLayout();
    auto* thisOnly = addControl<OptionButton>("oThisOnly");
    thisOnly->setCaption("Apply my answer for this board only");
    auto* all = addControl<OptionButton>("oApplyToAll");
    all->setCaption("Apply my answer for all such boards.");
    options->addWidget(thisOnly);
    options->addWidget(all);
    layout->addLayout(options);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* yes = addControl<CommandButton>("OverwriteIt");
    yes->setCaption("Yes overwrite it");
    auto* no = addControl<CommandButton>("KeepExisting");
    no->setCaption("No keep the existing hands");
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
    // The client area follows the layout's own size, so it grows when Initialise later sets a
    // prompt that wraps onto more lines.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    connect(yes, &CommandButton::Click, this, [this] { OverwriteIt_Click(); });
    connect(no, &CommandButton::Click, this, [this] { KeepExisting_Click(); });
}

void frmOverwriteBoardPrompt::Initialise(int boardNo, int boxNo, int sessionNo) {
    Load();
    // Goes back to this board only, so that an earlier answer for all boards does not carry over
    // to the next question.
    control<OptionButton>("oThisOnly")->setValue(true);
    control<Label>("lbPrompt")->setCaption(cardlowe::OverwritePromptText(boardNo, boxNo, sessionNo));
    OverwriteThisBoard = false;
    NewOptionSetting = cardlowe::kOverwriteAsk;
}

void frmOverwriteBoardPrompt::OverwriteIt_Click() {
    OverwriteThisBoard = true;
    // With the other option chosen, NewOptionSetting keeps the kOverwriteAsk that Initialise gave
    // it. Yes for all boards gives true and kOverwriteReplace.
    if (control<OptionButton>("oApplyToAll")->Value()) NewOptionSetting = cardlowe::kOverwriteReplace;
    Hide();
}

void frmOverwriteBoardPrompt::KeepExisting_Click() {
    OverwriteThisBoard = false;
    if (control<OptionButton>("oApplyToAll")->Value()) NewOptionSetting = cardlowe::kOverwriteKeep;
    Hide();
}

void frmOverwriteBoardPrompt::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Hide(); });
}
