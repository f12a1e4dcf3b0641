// The mouse pointer of the whole screen (the hourglass during long
// operations) and the status text. Free of Qt so that logic may use them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dz::forms {

inline constexpr int vbDefault = 0;
inline constexpr int vbArrow = 1;
inline constexpr int vbCrosshair = 2;
inline constexpr int vbIbeam = 3;
inline constexpr int vbSizePointer = 5;
inline constexpr int vbSizeNESW = 6;
inline constexpr int vbSizeNS = 7;
inline constexpr int vbSizeNWSE = 8;
inline constexpr int vbSizeWE = 9;
inline constexpr int vbUpArrow = 10;
inline constexpr int vbHourglass = 11;
inline constexpr int vbNoDrop = 12;
inline constexpr int vbArrowHourglass = 13;
inline constexpr int vbArrowQuestion = 14;
inline constexpr int vbSizeAll = 15;

namespace Screen {
// Screen.MousePointer: readable in tests; when a window system runs, the
// cursor of every window of the program follows it.
int MousePointer();
void setMousePointer(int pointer);
} // namespace Screen

// Shows the hourglass for its lifetime and then restores the pointer that
// was set before, so nested long operations and early returns are safe.
class Hourglass {
public:
    Hourglass();
    ~Hourglass();
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    int previous_;
};

// The program's status text. Windows with a status line listen to it.
void setStatusText(std::string_view text);
std::string statusText();
using StatusListener = std::function<void(const std::string&)>;
// Returns an id for removeStatusListener.
int addStatusListener(StatusListener listener);
void removeStatusListener(int id);

} // namespace dz::forms
