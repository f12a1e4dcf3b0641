// The competitions list: every competition of the club database, newest
// first, with its date, name and kind, master-point level, the state of its
// awards and whether it counts in the handicap calculation. Modeless; Done
// hides it and it stays loaded. Its pop-up menus open, delete and toggle the
// clicked competition, write its participants page, open the competition
// editor or import competitions from another club file.
#pragma once

#include "Tallyhall/masterpoints/GridStretch.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace dz::forms {
class FlexGrid;
class Label;
}
class frmCompetitionDetails;

class frmCompetitions : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmCompetitions(QWidget* parent = nullptr);
    ~frmCompetitions() override;

    // Refills the grid and the caption from the database.
    void Populate();

    // The main window's calendar, for the editor's date.
    std::function<void(dz::forms::Label*, dz::forms::Form&)> PickDate;
    // The main window's member chooser, for the award dialog: writes the
    // member's name into the label and answers the number (below 0: none).
    std::function<std::int32_t(dz::forms::Label*, dz::forms::Form&)> ChooseMemberInto;
    // Imports competitions from another club file (the file dialog, then
    // the import; set to the suite's import at construction).
    std::function<void(frmCompetitions&)> Import;
    // Writes the participants page of a competition (set to the suite's
    // page at construction).
    std::function<void(frmCompetitions&, std::int32_t)> ListParticipants;

    // The clicked row, as the menu commands use it.
    std::int32_t SelectedCompetitionID = 0;
    std::int16_t SelectedRow = 0;
    bool SelectedIncluded = false;

    dz::forms::FlexGrid* grid() const { return grid_; }
    // The competition editor, made on first use.
    frmCompetitionDetails& editor();
    // Opens the editor on a competition (-1: a new one), modeless, owned by
    // this window.
    void OpenEditor(std::int32_t ID);
    // The grid's mouse release (button as vbLeftButton/vbRightButton, twips).
    void CompList_MouseUp(int button, int shift, float x, float y);
    // Names a grid row in questions and captions ("Club Pairs: Pairs on Jan 5, 2005").
    std::string RowDescription(int row) const;

protected:
    void Form_Load() override;
    void Form_Resize() override;

private:
    void buildMenus();
    void buildControls();
    void enableHostedCommands();
    void mnuViewComp_Click();
    void mnuNew_Click();
    void mnuImport_Click();
    void mnuListParticipants_Click();
    void mnuDeleteComp_Click();
    void mnuDeleteUpto_Click();
    void mnuParwell_Click();
    void popupAt(const char* menu, float x, float y);

    dz::forms::FlexGrid* grid_ = nullptr;
    GridStretch stretch_; // taken at load
    std::unique_ptr<frmCompetitionDetails> editor_;
};
