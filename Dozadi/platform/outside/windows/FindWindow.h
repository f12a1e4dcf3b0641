// The window finder the round clock calls to reach the main scoring
// application's window, and raising a window to the top of the window order.
//
// Only this program's own top-level windows can be reached here: a foreign
// program's windows are not, so a pattern naming another program answers 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

class QWidget;

namespace dz::outside {

using WindowHandle = std::intptr_t;

// The first top-level window of this program whose title matches the
// pattern ("Brannock*": the title begins with "Brannock"; without a "*" the
// whole title), or 0. The second argument selects top-level windows (1),
// the only kind there is here.
WindowHandle find_window(std::string_view pattern, int kind);

// The handle of one of this program's windows (0 for none).
WindowHandle handleOf(const QWidget* window);
// The window of a handle, or null when it is no top-level window of this
// program (any more).
QWidget* windowOf(WindowHandle handle);

// Puts the window at the top of the window order without moving or sizing
// it; false for a handle that names no window.
bool bringToTop(WindowHandle handle);

// Tests record the raised windows instead (an empty recorder raises again).
using RaiseRecorder = std::function<void(QWidget*)>;
RaiseRecorder setRaiseRecorder(RaiseRecorder recorder);

} // namespace dz::outside
