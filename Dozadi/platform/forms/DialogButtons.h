// The pieces every small dialog of the suite builds the same way: the OK and
// Cancel buttons at the foot.
#pragma once

#include "platform/forms/Form.h"

class QHBoxLayout;

namespace dz::forms {

class CommandButton;

struct OkCancelButtons {
    CommandButton* ok = nullptr;
    CommandButton* cancel = nullptr;
    QHBoxLayout* row = nullptr; // for the caller's layout to take
};

// Creates "OK" (the default button: Enter) and then "Cancel" (the cancel
// button: Escape) on the form, named and captioned so, side by side at the
// right end of a new row. OK comes first in the tab order.
OkCancelButtons addOkCancelButtons(Form& form);

} // namespace dz::forms
