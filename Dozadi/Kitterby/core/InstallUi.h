// What the installer's logic needs of its window: progress lines in the text
// box, message boxes without an owner, and the completion message. The Qt
// dialog implements it; tests implement it headless.
#pragma once

#include "Kitterby/core/QelString.h"

namespace kitterby {

// Buttons, icons and answers as the system's message boxes number them.
enum : int {
    MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4,
    MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class InstallUi {
public:
    virtual ~InstallUi() = default;
    // Adds a line to the text box.
    virtual void LogLine(const QelString& text) = 0;
    // Empties the text box.
    virtual void ClearLog() = 0;
    // Shows a message box without owner window and waits for its answer;
    // 0 when the box cannot be shown.
    virtual int MessageBox(const QelString& text, const QelString& caption, int type) = 0;
    // The worker's completion message (posted once per run).
    virtual void PostDone() = 0;
};

// The window the installer's logic talks to (set by the program's entry or
// a test); calls without one go nowhere.
InstallUi* Ui();
void SetUi(InstallUi* ui);

// LogLine through the installed window.
void LogLine(const QelString& text);
void ClearLog();
int ShowMessageBox(const QelString& text, const QelString& caption, int type);

} // namespace kitterby
