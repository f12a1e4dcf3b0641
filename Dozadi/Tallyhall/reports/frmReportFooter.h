// "Standard Report Footer": the text every HTML report ends with, kept as
// "Footer" under the manager's key. Initialise loads the stored text; OK
// stores the box's text as it stands; Cancel keeps nothing.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Units.h"

class frmReportFooter : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmReportFooter(QWidget* parent = nullptr);

    void Initialise();
    void OK_Click();
    void Cancel_Click();
};
