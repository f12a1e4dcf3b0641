#include "Cardlowe/ui/frmOverwriteBoardPrompt.h"

#include "Cardlowe/model/cHandSet.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Units.h"

using namespace dz::forms;

frmOverwriteBoardPrompt::frmOverwriteBoardPrompt(QWidget* parent) : Form("frmOverwriteBoardPrompt", parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setCaption("Overwrite existing hands?");
    auto* prompt = addControl<Label>("lbPrompt");
    prompt->setWordWrap(true);
    prompt->setUseMnemonic(false);
    Move(prompt, 120, 120, 6240, 495);
    auto* thisOnly = addControl<OptionButton>("oThisOnly");
    thisOnly->setCaption("Apply my answer for this board only");
    Move(thisOnly, 120, 720, 3120, 285);
    auto* all = addControl<OptionButton>("oApplyToAll");
    all->setCaption("Apply my answer for all such boards.");
    Move(all, 3360, 720, 3000, 285);
    auto* yes = addControl<CommandButton>("OverwriteIt");
    yes->setCaption("Yes overwrite it");
    Move(yes, 2160, 1200, 1815, 375);
    auto* no = addControl<CommandButton>("KeepExisting");
    no->setCaption("No keep the existing hands");
    Move(no, 4080, 1200, 2280, 375);
    setClientSize(6480, 1700);
    setFixedSize(size());
    connect(yes, &CommandButton::Click, this, [this] { OverwriteIt_Click(); });
    connect(no, &CommandButton::Click, this, [this] { KeepExisting_Click(); });
}

void frmOverwriteBoardPrompt::Initialise(int boardNo, int boxNo, int sessionNo) {
    Load();
    control<OptionButton>("oThisOnly")->setValue(true);
    control<Label>("lbPrompt")->setCaption(cardlowe::OverwritePromptText(boardNo, boxNo, sessionNo));
    OverwriteThisBoard = false;
    NewOptionSetting = cardlowe::kOverwriteAsk;
}

void frmOverwriteBoardPrompt::OverwriteIt_Click() {
    OverwriteThisBoard = true;
    if (control<OptionButton>("oApplyToAll")->Value()) NewOptionSetting = cardlowe::kOverwriteReplace;
    Hide();
}

void frmOverwriteBoardPrompt::KeepExisting_Click() {
    OverwriteThisBoard = false;
    if (control<OptionButton>("oApplyToAll")->Value()) NewOptionSetting = cardlowe::kOverwriteKeep;
    Hide();
}

void frmOverwriteBoardPrompt::Form_QueryUnload(int& cancel, int unloadMode) {
    if (unloadMode == vbFormControlMenu) {
        cancel = 1;
        Hide();
    }
}
