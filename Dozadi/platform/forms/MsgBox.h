// Message and input boxes as the suite's code calls them, with the
// constants and answer codes of the original language. Free of Qt: the data
// layer's logic shows boxes through this header.
//
// A box goes to the installed responder first (tests install a scripted
// one); otherwise it is shown as a window, which needs a running
// application. Without either the call raises a dz::com::Error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dz::forms {

// Buttons.
inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbAbortRetryIgnore = 2;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbRetryCancel = 5;
// Icons.
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
// Default button.
inline constexpr int vbDefaultButton1 = 0;
inline constexpr int vbDefaultButton2 = 256;
inline constexpr int vbDefaultButton3 = 512;
// Modality (accepted, a box is always application-modal here).
inline constexpr int vbApplicationModal = 0;
inline constexpr int vbSystemModal = 4096;
// A Help button beside the others: it opens the box's help page and leaves
// the box up.
inline constexpr int vbMsgBoxHelpButton = 16384;

// Answers.
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbAbort = 3;
inline constexpr int vbRetry = 4;
inline constexpr int vbIgnore = 5;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;
// Not an answer the caller ever sees: a responder gives it for the Help
// button of a box that has one; the box then opens its help page and asks
// again.
inline constexpr int msgBoxHelpPressed = 9;

// Shows a message box; an empty title stands for the application's title.
// Returns the answer code of the button pressed (closing the box answers
// as its Cancel button, or OK when it has one button).
int MsgBox(std::string_view prompt, int buttons = vbOKOnly, std::string_view title = "");
// The same with a help file ("" for the program's) and a help context: with
// vbMsgBoxHelpButton in buttons, Help opens that topic's page (showHelp)
// while the box stays up.
int MsgBox(std::string_view prompt, int buttons, std::string_view title, std::string_view helpFile,
           long context);

// Shows an input box; returns the text typed, or "" when cancelled.
std::string InputBox(std::string_view prompt, std::string_view title = "",
                     std::string_view defaultText = "");

// Helpers on the button value, used by the layer and its tests.
int msgBoxButtonSet(int buttons);   // 0..5
// The answers of the box's buttons, first to last (Help not included).
std::vector<int> msgBoxAnswers(int buttons);
int msgBoxIcon(int buttons);        // 0, 16, 32, 48 or 64
int msgBoxDefaultIndex(int buttons); // 0, 1 or 2 (the n-th button)
// The answer that closing the box (Escape) gives for a button set.
int msgBoxEscapeAnswer(int buttons);
// "vbYes", "vbNo", ... for messages about answers.
std::string_view msgBoxAnswerName(int answer);

} // namespace dz::forms
