// "Matching EBU records": the candidates of the EBU membership list for a
// name typed in the member editor; a double click picks one.
#pragma once

#include "Tallyhall/ebu/EBUSuggestions.h"
#include "platform/forms/Form.h"

#include <string>

class frmEBUMatches : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmEBUMatches(QWidget* parent = nullptr);

    // The number chosen, as text; empty when none was.
    std::string ChosenEBUNumber;

    void Initialise(const cEBUSuggestions& EBUSuggestions);
    void ListOfSuggestions_DblClick();
    void CancelButton_Click();

private:
    cEBUSuggestions suggestions_;
};
