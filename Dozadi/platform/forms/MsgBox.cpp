/*
 * Shows message and input boxes and returns the answer, asking an installed responder first and
 * opening real windows only when there is none. The buttons value packs several bit fields, which
 * small functions split into button set, icon, default button and Escape answer. Real boxes need a
 * QApplication and run on its thread through onGuiThread, whichever thread asks.
 */
#include "platform/forms/MsgBox.h"

#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/Help.h"
#include "platform/forms/MsgBoxWindow.h"
#include "platform/forms/Responder.h"

#include <QApplication>
#include <QInputDialog>
#include <QThread>

#include <vector>

namespace dz::forms {
namespace {

// The order is the button order that msgBoxDefaultIndex indexes into, so changing it changes which
// button is the default.
std::vector<int> answersOf(int set) {
    switch (set) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

// False both without an application object and with one that is a plain QCoreApplication, which
// cannot show widgets.
bool haveWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

[[noreturn]] void noWindows(std::string_view what, std::string_view title, std::string_view prompt) {
    throw dz::com::Error(dz::com::vbObjectError, std::string(what),
                         std::string(what) + " cannot be shown without a running application: \"" +
                             std::string(title) + "\": " + std::string(prompt));
}

} // namespace

// The set is in the low four bits; values beyond vbRetryCancel fall back to a single OK button.
int msgBoxButtonSet(int buttons) {
    int set = buttons & 0x0F;
    return set <= vbRetryCancel ? set : vbOKOnly;
}

std::vector<int> msgBoxAnswers(int buttons) { return answersOf(msgBoxButtonSet(buttons)); }

int msgBoxIcon(int buttons) { return buttons & 0x70; }

// For vbYesNo with 0x100 added, the two bits give index 1, so No is the default. An index past the
// last button, such as 2 in that box, falls back to 0.
int msgBoxDefaultIndex(int buttons) {
    int n = static_cast<int>(answersOf(msgBoxButtonSet(buttons)).size());
    int index = (buttons & 0x300) >> 8;
    return index < n ? index : 0;
}

int msgBoxEscapeAnswer(int buttons) {
    switch (msgBoxButtonSet(buttons)) {
    case vbOKOnly: return vbOK;
    case vbYesNo: return vbNo; // this box has no Cancel; Escape does nothing on Windows
    case vbAbortRetryIgnore: return vbAbort;
    default: return vbCancel;
    }
}

std::string_view msgBoxAnswerName(int answer) {
    switch (answer) {
    case vbOK: return "vbOK";
    case vbCancel: return "vbCancel";
    case vbAbort: return "vbAbort";
    case vbRetry: return "vbRetry";
    case vbIgnore: return "vbIgnore";
    case vbYes: return "vbYes";
    case vbNo: return "vbNo";
    default: return "(no answer)";
    }
}

namespace {
int showMessageBox(const BoxRequest& box, int buttons);

// Windows live on the program's main thread; a box asked for by another
// thread is shown there while the asking thread waits for the answer.
template <class F>
auto onGuiThread(F f) -> decltype(f()) {
    // A blocking queued call to the caller's own thread would deadlock, so the main thread runs f
    // directly. From another thread the main thread's event loop must be running, or the wait
    // never ends. Capturing f and result by reference works because the caller stays blocked; the
    // result type must be default-constructible.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return f();
    decltype(f()) result{};
    QMetaObject::invokeMethod(app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}
} // namespace

int MsgBox(std::string_view prompt, int buttons, std::string_view title) {
    return MsgBox(prompt, buttons, title, "", 0);
}

int MsgBox(std::string_view prompt, int buttons, std::string_view title, std::string_view helpFile,
           long context) {
    BoxRequest box{title.empty() ? appTitle() : std::string(title), std::string(prompt), buttons,
                   std::string(helpFile), context};
    const bool hasHelp = (buttons & vbMsgBoxHelpButton) != 0;
    // Repeats only after Help was pressed in a box that has a Help button. The responder is looked
    // up afresh on each round.
    for (;;) {
        int answer = 0;
        if (Responder* r = responder()) {
            answer = r->messageBox(box);
        } else {
            if (!haveWindows()) noWindows("MsgBox", box.title, box.prompt);
            answer = onGuiThread([&] { return showMessageBox(box, buttons); });
        }
        if (answer != msgBoxHelpPressed) return answer;
        // Help leaves the box up: open the page, then ask again.
        if (hasHelp) showHelp(box.helpFile, cdlHelpContext, box.helpContext);
        else return msgBoxEscapeAnswer(buttons);
    }
}

// Cancel gives an empty string, just like OK on an empty field, so callers cannot tell them apart.
// A responder that returns no value is treated the same way.
std::string InputBox(std::string_view prompt, std::string_view title, std::string_view defaultText) {
    InputRequest box{title.empty() ? appTitle() : std::string(title), std::string(prompt),
                     std::string(defaultText)};
    if (Responder* r = responder()) return r->inputBox(box).value_or(std::string());
    if (!haveWindows()) noWindows("InputBox", box.title, box.prompt);
    return onGuiThread([&] {
        bool ok = false;
        QString text = QInputDialog::getText(QApplication::activeWindow(), q(box.title), q(box.prompt),
                                             QLineEdit::Normal, q(box.defaultText), &ok);
        return ok ? text.toStdString() : std::string();
    });
}

namespace {
int showMessageBox(const BoxRequest& box, int buttons) {
    MessageBoxWindow window(q(box.title), q(box.prompt), buttons, QApplication::activeWindow());
    window.exec();
    return window.answer();
}
} // namespace

} // namespace dz::forms
