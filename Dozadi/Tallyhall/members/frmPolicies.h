// "Club Payment Policies": one policy per membership type (a fixed day and
// month each year, or the anniversary of joining, and the annual amount).
// The dialog works on a copy of the program's policies and writes the copy
// back, and into the database, only on OK. A new type is made by typing its
// name in the type selector and pressing Insert.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <memory>

class cPolicies;
class frmCalendar;
namespace dz::forms {
class HostedControl;
}

class frmPolicies : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmPolicies(QWidget* parent = nullptr);
    ~frmPolicies() override;

    void Initialise();
    void OK_Click();
    void Cancel_Click();
    void Calendar_Click();
    void oSameDate_Click();
    void oVariable_Click();

    dz::forms::HostedControl* membershipTypes() const { return types_; }
    // The calendar dialog it opens (created on first use).
    frmCalendar& calendar();
    // The working copy (for tests).
    const cPolicies* workingCopy() const { return copy_.get(); }

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void MembershipTypes_Change();
    void MembershipTypes_Unrecognised(const std::string& text, int cause);
    void showPolicy(std::int16_t index);
    void StoreDueDate();
    void Amount_Change();

    dz::forms::HostedControl* types_ = nullptr;
    std::shared_ptr<cPolicies> copy_;
    std::int16_t current_ = 1;
    bool busy_ = false;
    std::unique_ptr<frmCalendar> calendar_;
};
