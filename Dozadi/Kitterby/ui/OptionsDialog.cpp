/*
 * Builds a modal form over a caller's InstallOptions record and copies values both ways. Show()
 * loads the record into the controls, blocks until the form is hidden, and returns the stored
 * result. Only the OK handler writes back, so Cancel leaves the record as it was. Radio
 * identifiers tie the parts together: a group's first identifier plus the choice number 0 to 3
 * names the button.
 */
#include "Kitterby/ui/OptionsDialog.h"

#include "platform/forms/Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kitterby::ui {

namespace {
// The position is the choice number stored in the record. The null at 3 marks the "do not create"
// choice, whose wording differs between the two groups.
const char* const kTexts[4] = {"For all users, if possible, otherwise for current user only", "For all users",
                               "Current user only", nullptr};
}

OptionsDialog::OptionsDialog(InstallOptions& options) : dz::forms::Form("dlgInstallOptions"), options_(options) {
    setCaption("Install Options");
    auto* layout = new QVBoxLayout(client());
    for (int g = 0; g < 2; ++g) {
        auto* box = new QGroupBox(g == 0 ? "Start Menu Link" : "Desk Top Shortcut", client());
        auto* inner = new QVBoxLayout(box);
        auto* group = new QButtonGroup(box);
        for (int i = 0; i < 4; ++i) {
            const char* text = kTexts[i] ? kTexts[i] : (g == 0 ? "Do not create a start menu link"
                                                               : "Do not create a desktop shortcut");
            // The identifiers run on across both groups, so radio() can index by id - 1007: g = 1
            // and i = 2 give 1013, kept in slot 6.
            int id = (g == 0 ? 1007 : 1011) + i;
            auto* r = addControl<QRadioButton>("opt" + std::to_string(id), box);
            r->setText(text);
            inner->addWidget(r);
            group->addButton(r, id);
            radios_[g * 4 + i] = r;
        }
        layout->addWidget(box);
    }
    auto* row = new QHBoxLayout();
    verbose_ = addControl<QCheckBox>("chk1015");
    verbose_->setText("Verbose");
    row->addWidget(verbose_);
    row->addStretch();
    // Enter presses OK and Escape presses Cancel, as in any dialog.
    auto* ok = addControl<dz::forms::CommandButton>("cmdOK");
    ok->setText("OK");
    ok->setDefault(true);
    auto* cancel = addControl<dz::forms::CommandButton>("cmdCancel");
    cancel->setText("Cancel");
    cancel->setCancel(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

QRadioButton* OptionsDialog::radio(int id) const {
    if (id >= 1007 && id <= 1014)
        return radios_[id - 1007];
    return nullptr;
}

int OptionsDialog::Show() {
    // Reset on every showing, so an OK from an earlier one cannot be returned again.
    result_ = 2;
    ToDialog();
    dz::forms::Form::Show(dz::forms::vbModal);
    return result_;
}

void OptionsDialog::ToDialog() {
    SetRadioChoice(1007, options_.StartMenuChoice);
    SetRadioChoice(1011, options_.DesktopChoice);
    verbose_->setChecked(options_.Verbose != 0);
}

// Verbose is reduced to 0 or 1 here: a record holding 5 comes back from OK as 1.
void OptionsDialog::FromDialog() {
    options_.StartMenuChoice = GetRadioChoice(1007);
    options_.DesktopChoice = GetRadioChoice(1011);
    options_.Verbose = verbose_->isChecked() ? 1 : 0;
}

void OptionsDialog::SetRadioChoice(int firstId, int choice) {
    // An out-of-range choice falls back to 0, which also keeps radio() from returning null below:
    // 7 would otherwise ask for 1014 or 1018.
    if (choice < 1 || choice > 3)
        choice = 0;
    radio(firstId + choice)->setChecked(true);
}

// Choice 0 is never tested; it is the answer when none of the other three is checked.
int OptionsDialog::GetRadioChoice(int firstId) const {
    for (int k = 1; k <= 3; ++k)
        if (radio(firstId + k)->isChecked())
            return k;
    return 0;
}

void OptionsDialog::cmdOK_Click() {
    FromDialog();
    result_ = 1;
    Hide();
}

void OptionsDialog::cmdCancel_Click() {
    result_ = 2;
    Hide();
}

} // namespace kitterby::ui
