/*
 * Builds a hidden strip of tabs "A" to "Z" and joins it to a name list by two signals, one in each
 * direction.
 */
#include "Tallyhall/members/LetterTabs.h"

#include "platform/forms/CommonControls.h"
#include "platform/forms/Form.h"
#include "platform/outside/NamePicker/NamePicker.h"

#include <string>

using namespace dz::forms;

TabStrip* addLetterTabs(Form& form) {
    auto* letters = form.addControl<TabStrip>("Letter");
    for (char c = 'A'; c <= 'Z'; ++c) letters->addTab(std::string(1, c));
    letters->setExpanding(false);
    letters->setUsesScrollButtons(true);
    letters->setVisible(false);
    return letters;
}

void followLetterTabs(TabStrip& letters, NamePicker& list) {
    // Both objects are captured by reference; Qt drops the connection when either is destroyed, so
    // the lambda does not outlive them.
    QObject::connect(&letters, &TabStrip::Click, &list,
                     [&letters, &list] { list.GoToLetter(letters.Caption(letters.SelectedIndex())); });
    QObject::connect(&list, &NamePicker::LetterTabsWanted, &letters, [&letters](bool show) { letters.setVisible(show); });
}
