// Application-wide values the windows read: the title that message boxes
// take when the caller gives none, and the help file of the program.
// Free of Qt so that logic code may include it.
#pragma once

#include <string>
#include <string_view>

namespace dz::forms {

// The application's title (the default title of message and input boxes).
// Until a program sets it, it is the name of the running executable.
std::string appTitle();
void setAppTitle(std::string_view title);

// The program's help file (a Windows path such as "C:\...\Tallyhall.hlp").
std::string appHelpFile();
void setAppHelpFile(std::string_view path);

// Lets the windows handle what is waiting (paint, input) during a long
// operation; nothing without a running application.
void DoEvents();

// Whether the Ctrl key is held down now (as a menu handler asks while it
// runs). Tests set the answer with setCtrlKeyDownForTesting (1 down, 0 up,
// -1 the keyboard's own state again).
bool CtrlKeyDown();
void setCtrlKeyDownForTesting(int state);

// The system beep. Counted, so that tests can see it.
void Beep();
int beepCount();

} // namespace dz::forms
