/*
 * Keeps the pointer number and the status text in file-level variables, so both can be read
 * without a window system. setMousePointer records the number first and passes it to Qt's override
 * cursor only under a QGuiApplication. Nothing here locks, so calls belong on one thread.
 */
#include "platform/forms/Screen.h"

#include <QApplication>
#include <QCursor>

#include <map>

namespace dz::forms {
namespace {
int gPointer = vbDefault;
// True while an override cursor pushed by setMousePointer should still be on Qt's stack.
bool gOverride = false;
std::string gStatus;
std::map<int, StatusListener> gListeners;
int gNextListener = 1;

Qt::CursorShape shapeOf(int pointer) {
    switch (pointer) {
    case vbArrow: return Qt::ArrowCursor;
    case vbCrosshair: return Qt::CrossCursor;
    case vbIbeam: return Qt::IBeamCursor;
    case vbSizePointer:
    case vbSizeAll: return Qt::SizeAllCursor;
    case vbSizeNESW: return Qt::SizeBDiagCursor;
    case vbSizeNS: return Qt::SizeVerCursor;
    case vbSizeNWSE: return Qt::SizeFDiagCursor;
    case vbSizeWE: return Qt::SizeHorCursor;
    case vbUpArrow: return Qt::UpArrowCursor;
    case vbHourglass: return Qt::WaitCursor;
    case vbNoDrop: return Qt::ForbiddenCursor;
    case vbArrowHourglass: return Qt::BusyCursor;
    case vbArrowQuestion: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

bool haveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
} // namespace

namespace Screen {
int MousePointer() { return gPointer; }

void setMousePointer(int pointer) {
    gPointer = pointer;
    if (!haveGui()) {
        gOverride = false;
        return;
    }
    // The default pointer empties the whole stack, including overrides pushed elsewhere.
    if (pointer == vbDefault) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        gOverride = false;
    } else if (gOverride && QGuiApplication::overrideCursor()) {
        // Replacing the top entry instead of pushing another keeps repeated changes from piling
        // up.
        QGuiApplication::changeOverrideCursor(QCursor(shapeOf(pointer)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shapeOf(pointer)));
        gOverride = true;
    }
}
} // namespace Screen

// Nested from pointer 0, the outer object saves 0 and the inner 11, so the hourglass stays until
// the outer one ends.
Hourglass::Hourglass() : previous_(Screen::MousePointer()) { Screen::setMousePointer(vbHourglass); }
Hourglass::~Hourglass() { Screen::setMousePointer(previous_); }

void setStatusText(std::string_view text) {
    gStatus = std::string(text);
    auto listeners = gListeners; // a listener may remove itself
    for (auto& [id, l] : listeners) l(gStatus);
}

std::string statusText() { return gStatus; }

// Ids count up and are not reused, so removing an old id cannot hit a newer listener.
int addStatusListener(StatusListener listener) {
    int id = gNextListener++;
    gListeners[id] = std::move(listener);
    return id;
}

void removeStatusListener(int id) { gListeners.erase(id); }

} // namespace dz::forms
