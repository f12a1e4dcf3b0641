// The issue dialog: one governing body's pending awards, the method of
// issuing them (by hand, printed certificates, direct credit), the folder
// for output files and, for the computer methods, the club's name and
// number. OK stores what was typed and runs the issue; when the run leaves
// a report, the dialog's timer hides the dialog and then opens the report.
// The dialog is loaded once and only hidden; Initialise prepares each body.
#pragma once

#include "Tallyhall/masterpoints/IssueDialog.h"
#include "Tallyhall/masterpoints/IssueRun.h"
#include "platform/forms/Form.h"

#include <functional>
#include <memory>
#include <string>

namespace dz::forms {
class Timer;
}
class frmGetCertificateNo;

class frmIssueMasterPoints : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmIssueMasterPoints(QWidget* parent = nullptr);
    ~frmIssueMasterPoints() override;

    // Set by the run when the user agreed to check the members' EBU numbers
    // first; read after the dialog hides.
    bool CallerCheckEBUNos = false;

    void Initialise(const cNatInfo& NatInfo);

    // The run of the last OK (its awards and report path).
    IssueRun& run() { return run_; }
    dz::forms::Timer& timer1() const { return *timer1_; }
    frmGetCertificateNo& getCertificateNo();

    // Handlers, named as designed.
    void Browse_Click();
    void mpFolder_Change();
    void oManual_Click();
    void oPrint_Click();
    void oDirect_Click();
    void tbClubName_Change();
    void tbClubNumber_Change();
    void OK_Click();
    void Cancel_Click();
    void Timer1_Timer();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void UpdateIssueOkState();
    int chosenMethod() const;
    void setStatus(const std::string& text);
    // OK after the hourglass and the data layer: false when OK must stop
    // with the dialog left open.
    bool runIssue();

    bool initialising_ = false;
    std::string code_;
    ClubDetails loaded_;
    IssueRun run_;
    dz::forms::Timer* timer1_ = nullptr;
    std::unique_ptr<frmGetCertificateNo> getCertificateNo_;
};

// The Issue Master Points command: a dialog for each governing body with
// pending awards, in the order the database gives them; a body whose dialog
// asked for the EBU-number check runs checkEBUNumbers and gets its dialog
// again. Without pending awards only the "No Pending Awards" message.
void IssueMasterPointsCommand(frmIssueMasterPoints& dialog, QWidget* owner,
                              const std::function<void()>& checkEBUNumbers);
