// The list of problems a PBN file gave while it was read.
#pragma once

#include "platform/forms/Form.h"

#include <string_view>

class frmErrors : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmErrors(QWidget* parent = nullptr);
    void Initialise(std::string_view errors);
    void OK_Click();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;
};
