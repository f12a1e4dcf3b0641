// The competition editor: a competition's name, date, tables, winners,
// handicap inclusion, governing body, type, scoring, master-point level and
// colour, and its awards in a grid with pop-up menus. Modeless, owned by the
// competitions list; everything stays in the window until OK writes the
// competition and all its awards in one go (or nothing, on a failure, with
// the window left open). Cancel drops the changes.
#pragma once

#include "Tallyhall/masterpoints/CompetitionDetails.h"
#include "Tallyhall/masterpoints/GridStretch.h"
#include "platform/com/Dispatch.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dz::forms {
class FlexGrid;
class Label;
}
class frmMPDetails;

class frmCompetitionDetails : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmCompetitionDetails(QWidget* parent = nullptr);
    ~frmCompetitionDetails() override;

    // A new competition (below 1) or a stored one; raises "Competition no
    // longer in database" when the stored one has gone.
    void Initialise(std::int32_t CompetitionID);

    bool Cancelled = true;
    // Runs after a save (the list refreshes itself).
    std::function<void()> Saved;
    // Opens the calendar on the date label (the main window's dialog).
    std::function<void(dz::forms::Label*, Form&)> PickDate;
    // The award dialog, made on first use.
    frmMPDetails& awardDialog();

    std::int32_t EditedID = 0;
    std::string StoredName;
    double StoredDate = 0;
    std::vector<CompetitionAward> CompetitionAwards;
    std::int16_t MouseRow = 0;
    std::string GovAcronym;
    std::int32_t CurrentLevel = 0;
    std::int32_t CurrentColour = 0;

    dz::forms::FlexGrid* grid() const { return grid_; }
    void MasterPointsList_MouseUp(int button, int shift, float x, float y);
    void OK_Click();
    void ShowAwards();

protected:
    void Form_Load() override;
    void Form_KeyUp(int& keyCode, int shift) override;
    void Form_Resize() override;

private:
    void buildControls();
    void buildMenus();
    void FillLevelList();
    void FillColourList();
    std::vector<std::int32_t> AllowedColours() const;
    void cbGov_Click();
    void mpType_Click();
    void mpColour_Click();
    void CompType_Click();
    void NumTables_Change();
    void Calendar_Click();
    void mnuAmend_Click();
    void mnuDelete_Click();
    void mnuMark_Click(std::int32_t status);
    void mnuNew_Click();
    bool awardRow() const;
    std::int32_t colourText(std::int32_t colour) const;

    dz::forms::FlexGrid* grid_ = nullptr;
    dz::com::Object CurrentCalculator;
    bool Initialising = false;
    bool NoHandicapResults = false;
    bool tablesBusy_ = false;
    std::unique_ptr<frmMPDetails> awardDialog_;
    GridStretch stretch_; // taken at load
};
