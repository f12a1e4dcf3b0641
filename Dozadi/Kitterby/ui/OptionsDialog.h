// Dialog 102, "Install Options": where the links go and whether the log is
// verbose. It edits the process's InstallOptions record.
#pragma once

#include "Kitterby/core/InstallOptions.h"
#include "platform/forms/Form.h"

class QRadioButton;
class QCheckBox;
class QPushButton;

namespace kitterby::ui {

class OptionsDialog : public dz::forms::Form {
    Q_OBJECT
public:
    explicit OptionsDialog(InstallOptions& options);

    // Runs the dialog modally on the record; 1 after OK, 2 after Cancel.
    int Show();
    void ToDialog();
    void FromDialog();
    void SetRadioChoice(int firstId, int choice);
    int GetRadioChoice(int firstId) const;

    void cmdOK_Click();
    void cmdCancel_Click();

    // The controls by their dialog identifiers (1007..1015).
    QRadioButton* radio(int id) const;
    QCheckBox* chkVerbose() const { return verbose_; }

private:
    InstallOptions& options_;
    QRadioButton* radios_[8] = {};
    QCheckBox* verbose_ = nullptr;
    int result_ = 2;
};

} // namespace kitterby::ui
