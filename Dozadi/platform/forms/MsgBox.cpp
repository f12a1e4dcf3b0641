#include "platform/forms/MsgBox.h"

#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/Help.h"
#include "platform/forms/Responder.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QThread>

#include <vector>

namespace dz::forms {
namespace {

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

QMessageBox::StandardButton qtButton(int answer) {
    switch (answer) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

bool haveWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

[[noreturn]] void noWindows(std::string_view what, std::string_view title, std::string_view prompt) {
    throw dz::com::Error(dz::com::vbObjectError, std::string(what),
                         std::string(what) + " cannot be shown without a running application: \"" +
                             std::string(title) + "\": " + std::string(prompt));
}

} // namespace

int msgBoxButtonSet(int buttons) {
    int set = buttons & 0x0F;
    return set <= vbRetryCancel ? set : vbOKOnly;
}

int msgBoxIcon(int buttons) { return buttons & 0x70; }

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
// Qt wraps a box's text wherever Unicode allows a line break, which
// includes after the ":" and each "\" of a path; the system's boxes wrap
// at spaces only. A word joiner at every other break opportunity keeps the
// words whole (a word wider than the box is still broken by Qt).
QString wrappedAtSpacesOnly(const QString& text) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString out;
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < text.size(); at = breaks.toNextBoundary()) {
        out += text.mid(from, at - from);
        from = at;
        if (!text[at - 1].isSpace()) out += QChar(0x2060);
    }
    out += text.mid(from);
    return out;
}

int showMessageBox(const BoxRequest& box, int buttons) {
    QMessageBox mb(QApplication::activeWindow());
    mb.setWindowTitle(q(box.title));
    QString text = q(box.prompt);
    text.replace("\r\n", "\n");
    mb.setText(wrappedAtSpacesOnly(text));
    mb.setTextFormat(Qt::PlainText);
    switch (msgBoxIcon(buttons)) {
    case vbCritical: mb.setIcon(QMessageBox::Critical); break;
    case vbQuestion: mb.setIcon(QMessageBox::Question); break;
    case vbExclamation: mb.setIcon(QMessageBox::Warning); break;
    case vbInformation: mb.setIcon(QMessageBox::Information); break;
    default: mb.setIcon(QMessageBox::NoIcon); break;
    }
    const auto answers = answersOf(msgBoxButtonSet(buttons));
    std::vector<QAbstractButton*> made;
    for (int a : answers) made.push_back(mb.addButton(qtButton(a)));
    mb.setDefaultButton(static_cast<QPushButton*>(made[msgBoxDefaultIndex(buttons)]));
    int escape = msgBoxEscapeAnswer(buttons);
    for (size_t i = 0; i < answers.size(); ++i)
        if (answers[i] == escape) mb.setEscapeButton(made[i]);
    QAbstractButton* help = nullptr;
    if (buttons & vbMsgBoxHelpButton) help = mb.addButton(QMessageBox::Help);
    mb.exec();
    QAbstractButton* clicked = mb.clickedButton();
    if (help && clicked == help) return msgBoxHelpPressed;
    for (size_t i = 0; i < answers.size(); ++i)
        if (made[i] == clicked) return answers[i];
    return escape;
}
} // namespace

} // namespace dz::forms
