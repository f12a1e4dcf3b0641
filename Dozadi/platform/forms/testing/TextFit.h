// The check that every text of a window can be read whole: each caption,
// label, button text, column heading, grid or list-view cell and text box
// text fits the control that shows it, as the window is laid out now and in
// the fonts it has; no control on top hides a text; and scroll bars are long
// enough to show both arrows. saveScreenshot runs it on every picture a test
// writes.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace dz::forms::testing {

struct CutText {
    std::string control; // the control's path of names in the window ("frmMain/Frame1/lblName")
    std::string text;    // the text as it shows
    std::string why;     // what cuts it
    int needed = 0;      // pixels the text needs
    int room = 0;        // pixels the control gives it
};

// The texts of the visible controls of window that do not fit.
std::vector<CutText> cutTexts(QWidget* window);

// Fails the running test once for each text cut in window; name says which
// picture it was.
void expectTextsFit(QWidget* window, const std::string& name);

} // namespace dz::forms::testing
