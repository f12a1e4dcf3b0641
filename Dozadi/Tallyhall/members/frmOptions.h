// "Options": the colour the member list draws retired members in, and the
// marker of master points not yet credited. OK hands the colour to the main
// window (which applies and stores it) and stores the marker.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <functional>
#include <string>

class frmOptions : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmOptions(QWidget* parent = nullptr);

    // Where the chosen colour goes (the main window's SetRetiredColour).
    std::function<void(std::int32_t, const std::string&)> SetRetiredColour;

    void Initialise(std::int32_t Colour, std::string_view ColourName);
    void OK_Click();
    void Cancel_Click();

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override;
};
