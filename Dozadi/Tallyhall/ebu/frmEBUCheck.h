// "Check EBU Database": the wizard that downloads the EBU membership list
// and checks the club's members' EBU numbers against it. Four steps in one
// place: 0 the Internet connection (with optional dial-up), 1 the counties,
// 2 the mismatch grid, 3 the download alone. The work is in EBUCheck.h and
// EBUDownload.h; the window reads its controls, calls it and shows results.
#pragma once

#include "Tallyhall/ebu/EBUCheck.h"
#include "Tallyhall/ebu/EBUDownload.h"
#include "Tallyhall/ebu/Unzip.h"
#include "platform/forms/Form.h"
#include "platform/outside/dialer/Dialer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class cDatabase;

class frmEBUCheck : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmEBUCheck(cDatabase& db, QWidget* parent = nullptr);
    ~frmEBUCheck() override;

    // Every opening starts here: download only (steps 0, 3) or the check
    // (steps 0, 1, 2).
    void Initialise(bool FullDownload);
    bool GoToStep(std::int16_t n);
    std::int16_t CurrentStep() const { return currentStep_; }

    void OK_Click();
    void Cancel_Click();
    void HangUpAndClose();
    std::string ConnectionKeyPath() const;
    void PhoneConnections_Click();
    void SelectCurrentLocation();

    void Include_Click();
    void Remove_Click();
    void Counties_Click();

    void MisMatches_MouseUp(int button, int shift, float x, float y);
    void BuildSuggestionMenu();
    void mnuAccept_Click();
    void mnuKeepAsIs_Click();
    void mnuNonMember_Click();
    void mnuSeeOthers_Click();
    void mnuSuggestion_Click(int index);

    // The club database the wizard works on.
    cDatabase& database() const { return db_; }
    // The mismatch rows' candidates, for tests.
    const std::vector<cEBUSuggestions>& RowSuggestions() const { return rowSuggestions_; }

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void build();
    void LoadCountyList();
    bool ConfirmCounties();
    ebucheck::Connection connection() const;
    ebucheck::TransferHooks hooks();
    void setStatus(const std::string& text);
    void showProgress(std::uint64_t received, std::uint64_t total);
    void hideProgress();
    bool runDownload();
    std::string chosenConnection() const;

    cDatabase& db_;
    std::int16_t currentStep_ = 0;
    bool fullDownload_ = false;
    bool hasDialled_ = false;
    bool cancelRequested_ = false;
    bool lanChosen_ = true;
    bool downloaded_ = false;
    // A transfer or the check is running: the window repaints and takes
    // clicks meanwhile, but Cancel (or Back, or the close box) only asks the
    // work to stop, and OK waits.
    bool busy_ = false;
    std::unique_ptr<dz::outside::Dialer> m_Dialer;
    cUnzip m_cUnzip;
    ebucheck::CountyList countyList_;
    std::vector<cEBUSuggestions> rowSuggestions_;
    int menuRow_ = 0;
    float menuX_ = 0, menuY_ = 0;
};
