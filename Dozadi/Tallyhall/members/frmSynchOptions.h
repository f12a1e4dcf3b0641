// "Select synchronisation options": whether a synchronisation also updates
// the details of existing members and partnerships, and whether it retires
// those the archive does not hold as active. The choices stay for the run;
// the close box counts as Cancel.
#pragma once

#include "platform/forms/Form.h"

class frmSynchOptions : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmSynchOptions(QWidget* parent = nullptr);

    bool Cancelled = true;
    bool UpdateExisting() const;
    bool RetireMissing() const;

    void OK_Click();
    void Cancel_Click();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;
};
