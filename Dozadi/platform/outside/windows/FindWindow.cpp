/*
 * Finds this program's own Qt windows by title and raises them. A handle is the widget's address
 * as a number; windowOf turns it back by comparing it with the live top-level widgets, so the
 * handle of a deleted window is compared and not followed. bringToTop goes through that lookup,
 * then raises the window or hands it to the recorder.
 */
#include "platform/outside/windows/FindWindow.h"

#include <QApplication>
#include <QWidget>

#include <string>

namespace dz::outside {

namespace {

RaiseRecorder recorder;

bool titleMatches(const std::string& title, std::string_view pattern) {
    // For "Brannock*" the first 8 characters are compared; a lone "*" leaves an empty head, which
    // fits any title.
    if (!pattern.empty() && pattern.back() == '*') {
        const std::string_view head = pattern.substr(0, pattern.size() - 1);
        return title.compare(0, head.size(), head) == 0 && title.size() >= head.size();
    }
    return title == pattern;
}

bool isOwnWindow(const QWidget* w) {
    // Qt lists popups, tooltips and splash screens among the top-level widgets too. Visibility is
    // not asked, so a hidden window counts.
    if (!w || !w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

} // namespace

WindowHandle find_window(std::string_view pattern, int kind) {
    if (kind != 1 || pattern.empty() || !qApp) return 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!isOwnWindow(w)) continue;
        if (titleMatches(w->windowTitle().toStdString(), pattern)) return handleOf(w);
    }
    return 0;
}

WindowHandle handleOf(const QWidget* window) { return reinterpret_cast<WindowHandle>(window); }

QWidget* windowOf(WindowHandle handle) {
    if (handle == 0 || !qApp) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (handleOf(w) == handle && isOwnWindow(w)) return w;
    return nullptr;
}

bool bringToTop(WindowHandle handle) {
    QWidget* w = windowOf(handle);
    if (!w) return false;
    if (recorder) {
        recorder(w);
        return true;
    }
    w->raise();
    w->activateWindow();
    return true;
}

RaiseRecorder setRaiseRecorder(RaiseRecorder r) {
    // The old recorder goes back to the caller, who can put it in place again later.
    RaiseRecorder previous = std::move(recorder);
    recorder = std::move(r);
    return previous;
}

} // namespace dz::outside
