// "Member details": one member's record read and changed, or a new member
// typed in. The arrow buttons step through the members (each step saves the
// one on show first); "?" looks the EBU number up in the downloaded list.
// Add/Update stores the member through SaveMember.
#pragma once

#include "Tallyhall/members/MemberRecord.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class frmCalendar;
class frmEBUMatches;

class frmMember : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmMember(QWidget* parent = nullptr);
    ~frmMember() override;

    // True from Initialise on; False once Add/Update stored the member.
    bool Cancelled = true;
    // The main window's choices the arrows follow.
    bool SortByFirstName = false;
    bool IncludeRetired = false;

    // Prepares the dialog for a new member (-1) or the member with that
    // number; false (after "Member not found") when there is no such member.
    bool Initialise(std::int32_t MembershipID);
    std::int32_t membershipId() const { return membershipId_; }

    void AddOrUpdate_Click();
    void Cancel_Click();
    void NextID_Click();
    void PreviousID_Click();
    void Reset_Click();
    void LookUpEBUNo_Click();
    void Paid_Click();
    void CommasToLf_Click();
    void AutoSplit_Click();
    void SetDOBUnknown_Click();

    frmCalendar& calendar();
    frmEBUMatches& ebuMatches();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void buildControls();
    bool LoadMember(std::int32_t number);
    bool SaveMember();
    MemberEntry EntryOfControls() const;
    void NextInSequence();
    void UpdateButtons();
    void SelectMemberType(const std::string& type);
    void ShowStoredMemberType(const std::string& type);
    std::string CurrentMemberType() const;
    void SelectStratum(std::int32_t n);
    void SelectTitle(const std::string& title);
    std::int32_t TitleGender() const;
    void showCalendar(const char* label, const char* caption, double initialDefault);
    void memberTypeChosen();

    std::int32_t membershipId_ = -1;
    std::int32_t next_ = -1, previous_ = -1;
    bool strataShown_ = false;
    bool busy_ = false;
    std::string unlistedType_; // a stored type no policy has, added to the list
    std::optional<MemberEntry> shown_; // the stored member as the dialog showed it
    std::unique_ptr<frmCalendar> calendar_;
    std::unique_ptr<frmEBUMatches> ebuMatches_;
};
