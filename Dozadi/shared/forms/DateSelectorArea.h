// The date selector control (Pickwell.DateSelector) as the suite's dialogs
// host it: in an area of its own on the form ("DateSelectorArea", 3600 by
// 3300 twips) that it fills, with short month names and a 12-point month
// caption.
#pragma once

class QWidget;

namespace dz::forms {
class Form;
class HostedControl;
} // namespace dz::forms

struct DateSelectorArea {
    QWidget* area = nullptr;                     // for the form's layout
    dz::forms::HostedControl* selector = nullptr; // named "DateSelector"
};

// Raises the hosting error (429) when the control is not registered.
DateSelectorArea AddDateSelector(dz::forms::Form& form);
