// "Retrieve Master Points": marks as not credited again every award that
// was credited on the day chosen in the calendar. Loaded on first use and
// only hidden afterwards; Initialise resets the day to today.
#pragma once

#include "platform/forms/Form.h"

namespace dz::forms {
class HostedControl;
}

class frmRetrieveMP : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmRetrieveMP(QWidget* parent = nullptr);

    void Initialise();
    void OK_Click();
    void Cancel_Click();

    // The hosted date selector.
    dz::forms::HostedControl* dateSelector() const { return selector_; }

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    dz::forms::HostedControl* selector_ = nullptr;
};
