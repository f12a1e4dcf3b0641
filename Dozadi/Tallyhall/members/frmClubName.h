// "Club Name and settings": the club's name, its reference number with the
// national association and the governing body it is affiliated to (one entry
// per calculator plug-in). OK stores them (see StoreClubDetails); "Payment
// Policies" closes the dialog with ShowPolicies set, and the opener shows the
// policies and then this dialog again, the typing kept.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <string>

class frmClubName : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmClubName(QWidget* parent = nullptr);

    // True when the dialog was left through "Payment Policies".
    bool ShowPolicies = false;

    void Initialise();
    void OK_Click();
    void Cancel_Click();
    void Policies_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void checkName();
    std::string previousName_;
};
