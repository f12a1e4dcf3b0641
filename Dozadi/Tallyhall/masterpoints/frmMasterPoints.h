// The master-point awards browser ("Master Points"): the awards of
// master-pointed competitions, for every member or one, in a grid of name,
// points, status, date and competition. The user narrows the list by a date
// range, hides credited awards, sorts newest or oldest first, re-marks one
// award or all of them and gives a non-member's award to a member. Nothing
// reaches the database until OK, which writes every change or none; Cancel
// and the close box drop them. Modal; loaded once and hidden between uses.
#pragma once

#include "Tallyhall/masterpoints/GridStretch.h"
#include "Tallyhall/masterpoints/MasterPointAwards.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dz::forms {
class FlexGrid;
class Label;
}

class frmMasterPoints : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmMasterPoints(QWidget* parent = nullptr);
    ~frmMasterPoints() override;

    // Prepares the dialog for one member's awards (-1: every member's), the
    // credited ones hidden when OnlyUncredited.
    void Initialise(std::int32_t MemberID, bool OnlyUncredited);

    // The main window's calendar: writes the chosen date into the label.
    std::function<void(dz::forms::Label*, std::string_view Caption, dz::forms::Form& Owner)> PickDate;
    // The main window's member chooser: answers the chosen member's number
    // (below 0 when none was chosen).
    std::function<std::int32_t(std::string_view Caption, dz::forms::Form& Owner)> ChooseMember;
    // A member's names; the membership server's unless a caller sets it.
    MemberNamesFn MemberNames;

    dz::forms::FlexGrid* grid() const { return grid_; }
    const std::vector<AwardRow>& awards() const { return Awards; }
    // The member the dialog shows (-1: all).
    std::int32_t filterMember() const { return FilterMember.MembershipNumber; }

    // The grid's mouse release (button as vbLeftButton/vbRightButton, twips).
    void MasterPoints_MouseUp(int button, int shift, float x, float y);

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void buildControls();
    void buildMenus();
    void LoadAwards();
    void FillGrid(bool KeepTop);
    std::int16_t NameColumnWidth() const;
    void SetStatus(std::int32_t Status);
    void MarkAllAs(std::int32_t Status);
    void mnuMakeMember_Click();
    void pickDate(const char* label, const char* caption);
    void clearDate(const char* label);
    void OK_Click();
    void Cancel_Click();
    // Reloads from the database and refills; a failure says "Database Error".
    void reload();

    cPlayerDetails FilterMember;
    std::vector<AwardRow> Awards;
    std::size_t SelectedIndex = 0; // 1-based; 0 for none
    bool Loading = false;
    std::string Marker;

    dz::forms::FlexGrid* grid_ = nullptr;
    GridStretch stretch_; // taken at load
};
