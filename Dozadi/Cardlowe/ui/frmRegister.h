// The program as the desktop's handler of the hand-file types it reads.
#pragma once

#include "platform/forms/Form.h"

class frmRegister : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmRegister(QWidget* parent = nullptr);
    void OK_Click();
    void Cancel_Click();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;
};
