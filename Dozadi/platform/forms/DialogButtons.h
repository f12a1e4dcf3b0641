// The pieces every small dialog of the suite builds the same way: a fixed-size
// frame, the OK and Cancel buttons at the foot, and a close box that stands
// for Cancel.
#pragma once

#include "platform/forms/Form.h"

#include <utility>

class QHBoxLayout;

namespace dz::forms {

class CommandButton;

// Gives the form the frame of a fixed-size dialog: a title and a close box,
// no minimise or maximise buttons, no resizing border.
void fixedDialog(Form& form);

struct OkCancelButtons {
    CommandButton* ok = nullptr;
    CommandButton* cancel = nullptr;
    QHBoxLayout* row = nullptr; // for the caller's layout to take
};

// Creates "OK" (the default button: Enter) and then "Cancel" (the cancel
// button: Escape) on the form, named and captioned so, side by side at the
// right end of a new row. OK comes first in the tab order.
OkCancelButtons addOkCancelButtons(Form& form);

// For Form_QueryUnload of a dialog that stays loaded between uses: when the
// user closes the window, the unload is cancelled and onClose runs instead
// (what the dialog's Cancel button does). Unloads by code pass. True when
// it was the close box.
template <class F>
bool closeBoxActsAsCancel(int& cancel, int unloadMode, F&& onClose) {
    if (unloadMode != vbFormControlMenu) return false;
    cancel = 1;
    std::forward<F>(onClose)();
    return true;
}

} // namespace dz::forms
