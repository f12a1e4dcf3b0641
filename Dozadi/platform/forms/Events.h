// Keyboard, focus and mouse events of any control, with the arguments the
// suite's handlers take: KeyDown(KeyCode, Shift), KeyPress(KeyAscii),
// KeyUp(KeyCode, Shift), GotFocus, LostFocus, MouseDown/MouseUp/MouseMove
// (Button, Shift, X, Y in twips), DblClick.
//
//   on(txtName).KeyPress = [this](int& keyAscii) { if (keyAscii == 13) keyAscii = 0; };
//
// A handler that sets KeyCode or KeyAscii to 0 swallows the key; a KeyPress
// handler that changes KeyAscii types that character instead. A form with
// KeyPreview sees every key of its controls first (Form_KeyDown, ...).
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>

namespace dz::forms {

// Key codes (the virtual key numbers of the original platform).
inline constexpr int vbKeyBack = 8;
inline constexpr int vbKeyTab = 9;
inline constexpr int vbKeyReturn = 13;
inline constexpr int vbKeyShift = 16;
inline constexpr int vbKeyControl = 17;
inline constexpr int vbKeyMenu = 18;
inline constexpr int vbKeyEscape = 27;
inline constexpr int vbKeySpace = 32;
inline constexpr int vbKeyPageUp = 33;
inline constexpr int vbKeyPageDown = 34;
inline constexpr int vbKeyEnd = 35;
inline constexpr int vbKeyHome = 36;
inline constexpr int vbKeyLeft = 37;
inline constexpr int vbKeyUp = 38;
inline constexpr int vbKeyRight = 39;
inline constexpr int vbKeyDown = 40;
inline constexpr int vbKeyInsert = 45;
inline constexpr int vbKeyDelete = 46;
inline constexpr int vbKey0 = 48; // to vbKey9 = 57
inline constexpr int vbKeyA = 65; // to vbKeyZ = 90
inline constexpr int vbKeyNumpad0 = 96;
inline constexpr int vbKeyMultiply = 106;
inline constexpr int vbKeyAdd = 107;
inline constexpr int vbKeySubtract = 109;
inline constexpr int vbKeyDecimal = 110;
inline constexpr int vbKeyDivide = 111;
inline constexpr int vbKeyF1 = 112; // to vbKeyF12 = 123

// Shift mask bits.
inline constexpr int vbShiftMask = 1;
inline constexpr int vbCtrlMask = 2;
inline constexpr int vbAltMask = 4;

// Mouse buttons.
inline constexpr int vbLeftButton = 1;
inline constexpr int vbRightButton = 2;
inline constexpr int vbMiddleButton = 4;

struct ControlEvents {
    std::function<void(int& keyCode, int shift)> KeyDown;
    std::function<void(int& keyAscii)> KeyPress;
    std::function<void(int& keyCode, int shift)> KeyUp;
    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
    std::function<void(int button, int shift, float x, float y)> MouseDown;
    std::function<void(int button, int shift, float x, float y)> MouseUp;
    std::function<void(int button, int shift, float x, float y)> MouseMove;
    std::function<void()> DblClick;
};

// The event handlers of a control (created on first use, freed with it).
ControlEvents& on(QWidget* control);

// The key code of a Qt key (0 when it has none) and the shift mask of
// Qt modifiers.
int keyCodeOf(int qtKey);
int shiftOf(Qt::KeyboardModifiers modifiers);
// The Qt key of a key code (for sending keys in code and tests).
int qtKeyOf(int keyCode);

// SendKeys: types keys into the control that has the focus, in the
// original notation: characters as themselves, "+" Shift, "^" Ctrl, "%" Alt
// for the next key, "~" Enter, and {TAB}, {ENTER}, {ESC}, {BACKSPACE} (or
// {BS}), {DEL}, {HOME}, {END}, {LEFT}, {RIGHT}, {UP}, {DOWN}, {PGUP},
// {PGDN}, {F1}..{F12}, {+}, {^}, {%}, {~}, {{}, {}}. "+{TAB}" moves the
// focus to the previous control. An unknown key name raises error 5.
void SendKeys(std::string_view keys);

// Puts the mouse pointer on a point of the screen (global coordinates),
// where the window system lets a program move it; the request is kept
// either way, and lastPointerRequest() gives the last one (tests read it,
// since a headless screen has no pointer to move).
void setPointerPosition(const QPoint& global);
std::optional<QPoint> lastPointerRequest();

// Installs the layer's event dispatch on the application (done by every
// form and by on(); needs a running application).
void installEventDispatch();

} // namespace dz::forms
