// The regular partnerships: "Member chooser" (frmChooseMember) picks one
// active member; "Regular Partnership" (frmPartnerDetails) creates a pair or
// changes a pair's name, handicap and Parwell seed; "Regular Partnerships"
// (frmPartnerships) lists the active pairs, with View / Change, Delete
// (which retires the pair) and New on its pop-up menus.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class NamePicker;
class frmCalendar;

class frmChooseMember : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmChooseMember(QWidget* parent = nullptr);
    // The chosen member; -1 until OK accepts one, and after Cancel.
    std::int32_t SelectedMember = -1;
    // Fills the list with the active members; the chosen name also goes to
    // target when one is given.
    void Initialise(dz::forms::Label* target, std::string_view caption);
    void OK_Click();
    void Cancel_Click();
    NamePicker* memberList() const { return list_; }

private:
    NamePicker* list_ = nullptr;
    QPointer<dz::forms::Label> target_;
    std::int32_t pending_ = -1;
};

class frmPartnerDetails : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmPartnerDetails(QWidget* parent = nullptr);
    ~frmPartnerDetails() override;
    bool Cancelled = true;
    // -1 in either number: a new pair. False (after its warning) when an
    // existing pair is not found.
    bool Initialise(std::int32_t first, std::int32_t second);
    void OK_Click();
    void Cancel_Click();
    void Delete_Click();
    frmChooseMember& chooser();
    frmCalendar& calendar();

private:
    void ValidatePartners();
    void choose(int which);
    std::int32_t first_ = -1, second_ = -1;
    bool isNew_ = true;
    bool busy_ = false;
    std::unique_ptr<frmChooseMember> chooser_;
    std::unique_ptr<frmCalendar> calendar_;
};

class frmPartnerships : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmPartnerships(QWidget* parent = nullptr);
    ~frmPartnerships() override;
    // Refills the list with the active pairs.
    void RefreshList();
    void mnuChange_Click();
    void mnuDeletePair_Click();
    void mnuNewPair_Click();
    NamePicker* partners() const { return list_; }
    frmPartnerDetails& details();

private:
    NamePicker* list_ = nullptr;
    std::int32_t first_ = -1, second_ = -1;
    std::unique_ptr<frmPartnerDetails> details_;
};
