// The row of letter tabs "A" to "Z" above a member list, as the main window
// and the member chooser show it: the control "Letter" of its form, hidden
// until the list asks for it (a list longer than it can show), a tab clicked
// bringing the first name of that letter into view.
#pragma once

class NamePicker;

namespace dz::forms {
class Form;
class TabStrip;
} // namespace dz::forms

// Adds the row, hidden, to form; the caller places it above the list.
dz::forms::TabStrip* addLetterTabs(dz::forms::Form& form);
// Ties the row to list: shown while the list wants it, a click goes to the
// letter.
void followLetterTabs(dz::forms::TabStrip& letters, NamePicker& list);
