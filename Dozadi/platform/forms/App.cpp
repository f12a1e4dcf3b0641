/*
 * Holds the title, help file, beep count and forced Ctrl state shared by the whole process. The
 * two strings share one mutex and are returned as copies, while the counter and the forced state
 * are atomics. Qt is asked for events, sound or the keyboard only when a fitting application
 * object exists, so the rest works without one.
 */
#include "platform/forms/App.h"

#include "platform/fs/Paths.h"

#include <QApplication>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace dz::forms {
namespace {
std::mutex gMutex;
std::string gTitle;
bool gTitleSet = false;
std::string gHelpFile;

std::string executableName() {
    const auto exe = dz::fs::currentExecutablePath();
    if (exe.empty()) return "Dozadi";
    return exe.stem().string();
}
} // namespace

std::string appTitle() {
    std::lock_guard lock(gMutex);
    // The flag decides, not an empty string: after setAppTitle("") the title stays empty instead
    // of falling back to the executable's name.
    if (!gTitleSet) {
        gTitle = executableName();
        gTitleSet = true;
    }
    return gTitle;
}

void setAppTitle(std::string_view title) {
    std::lock_guard lock(gMutex);
    gTitle = std::string(title);
    gTitleSet = true;
}

std::string appHelpFile() {
    std::lock_guard lock(gMutex);
    return gHelpFile;
}

void setAppHelpFile(std::string_view path) {
    std::lock_guard lock(gMutex);
    gHelpFile = std::string(path);
}

namespace {
std::atomic<int> gBeeps{0};
}

void DoEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void Beep() {
    ++gBeeps;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        QApplication::beep();
}

int beepCount() { return gBeeps.load(); }

} // namespace dz::forms

namespace dz::forms {

namespace {
std::atomic<int> gCtrlForTesting{-1};
} // namespace

bool CtrlKeyDown() {
    const int forced = gCtrlForTesting.load();
    if (forced >= 0) return forced != 0;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

// Stores -1, 0 or 1 whatever comes in: 5 becomes 1 and -7 becomes -1.
void setCtrlKeyDownForTesting(int state) { gCtrlForTesting = state < 0 ? -1 : (state ? 1 : 0); }

} // namespace dz::forms
