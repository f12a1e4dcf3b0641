// The gallery: one window with one of each control and adaptor of the
// forms layer, wired together so that each is seen working with the
// others. Used by the gallery test and by the forms_gallery program.
#pragma once

#include "platform/forms/CommonControls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"

namespace dz::forms::gallery {

class frmGallery : public Form {
public:
    frmGallery();

    Label* lblChoice;
    TextBox* txtName;
    TextArea* txtNotes;
    CommandButton* cmdOK;
    CommandButton* cmdCancel;
    CheckBox* chkRetired;
    OptionButton* optGender[2];
    Frame* fraGender;
    ListBox* lstMembers;
    ComboBox* cboPolicy;
    ScrollBar* vsbSession;
    Label* lblSession;
    TextBox* txtTables;
    UpDown* udTables;
    PictureBox* picSuits;
    Label* lblSuits[4];
    FlexGrid* grdAwards;
    ListView* lvwClubs;
    TabStrip* tabPages;
    StatusBar* sbStatus;
    Timer* tmrClock;
    int ticks = 0;
    std::vector<std::string> log;

protected:
    void Form_Load() override;
};

} // namespace dz::forms::gallery
