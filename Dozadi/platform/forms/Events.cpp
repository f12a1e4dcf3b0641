/*
 * Turns Qt input events into handler calls: one filter on the application sees an event before its
 * target does, looks the target up in a table keyed by object address, and calls the handler set
 * there. Focus and mouse events then go on to the widget, while a key can be swallowed or retyped.
 * For keys the filter keeps state between events, the delivery in progress and the window that
 * took each press, so that a keystroke is handled once and in one window. The rest translates key
 * codes and synthesises keystrokes, which pass through the same filter.
 */
#include "platform/forms/Events.h"

#include "platform/forms/RuntimeError.h"
#include "platform/runtime/Text.h"

#include "platform/base/Error.h"
#include "platform/forms/Form.h"
#include "platform/forms/Units.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

namespace dz::forms {
namespace {

// The handlers sit behind unique_ptr, so a reference given out by on() stays valid while other
// controls are added or removed.
std::map<const QObject*, std::unique_ptr<ControlEvents>>& table() {
    static std::map<const QObject*, std::unique_ptr<ControlEvents>> t;
    return t;
}

// Looks up without creating, so events of objects that on() was not called for leave the table as
// it is.
ControlEvents* eventsOf(const QObject* o) {
    auto& t = table();
    auto it = t.find(o);
    return it == t.end() ? nullptr : it->second.get();
}

// The form whose window holds the widget (pop-up menus and other windows
// are no part of it).
Form* formOf(QWidget* w) { return qobject_cast<Form*>(w->window()); }

int buttonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
    }
}

// A move reports all held buttons as a mask: left and right together give 1 | 2 = 3. buttonOf()
// names the single button that changed.
int buttonsOf(Qt::MouseButtons b) {
    int r = 0;
    if (b & Qt::LeftButton) r |= vbLeftButton;
    if (b & Qt::RightButton) r |= vbRightButton;
    if (b & Qt::MiddleButton) r |= vbMiddleButton;
    return r;
}

// The ANSI-style code a typed key gives, 0 when it types nothing.
int asciiOf(const QKeyEvent* e) {
    // These keys are decided before the text is looked at. Tab gives 0, so it causes no KeyPress
    // and goes on to move the focus.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 0;
    default: break;
    }
    const QString t = e->text();
    if (t.isEmpty()) return 0;
    // This is the first UTF-16 unit, not a byte: "a" gives 97 and the euro sign 8364.
    return t.at(0).unicode();
}

class Dispatch : public QObject {
public:
    using QObject::QObject;
    // True while key() sends a changed character to the control. The filter then lets the key
    // pass; otherwise the handlers would run again on their own result.
    bool replaying = false;

    // Handlers run inside Qt's event delivery, which exceptions must not cross. One that escapes
    // is reported here and its event goes no further.
    bool eventFilter(QObject* target, QEvent* event) override {
        try {
            return dispatch(target, event);
        } catch (...) {
            reportUnhandledError();
            return true;
        }
    }

    bool dispatch(QObject* target, QEvent* event) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return replaying ? false : key(target, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
            if (auto* ev = eventsOf(target); ev && ev->GotFocus) ev->GotFocus();
            return false;
        case QEvent::FocusOut:
            if (auto* ev = eventsOf(target); ev && ev->LostFocus) ev->LostFocus();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::MouseButtonDblClick:
            mouse(target, static_cast<QMouseEvent*>(event));
            return false;
        default: return false;
        }
    }

    void mouse(QObject* target, QMouseEvent* e) {
        auto* ev = eventsOf(target);
        if (!ev) return;
        float x = static_cast<float>(pixelsToTwips(0) + e->position().x() * TwipsPerPixel);
        float y = static_cast<float>(e->position().y() * TwipsPerPixel);
        int shift = shiftOf(e->modifiers());
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (ev->MouseDown) ev->MouseDown(buttonOf(e->button()), shift, x, y);
            break;
        case QEvent::MouseButtonRelease:
            if (ev->MouseUp) ev->MouseUp(buttonOf(e->button()), shift, x, y);
            break;
        case QEvent::MouseMove:
            if (ev->MouseMove) ev->MouseMove(buttonsOf(e->buttons()), shift, x, y);
            break;
        // Qt sends this in place of the second press, so a double click gives MouseDown, MouseUp,
        // DblClick, MouseUp.
        case QEvent::MouseButtonDblClick:
            if (ev->DblClick) ev->DblClick();
            break;
        default: break;
        }
    }

    // A key event that a control ignored travels on to its parents; the
    // handlers run once, for the control it was meant for. The event being
    // delivered is remembered; a handler that opens a modal window lets the
    // events of that window through meanwhile, so what was remembered
    // before the handlers ran is put back when they return.
    struct Delivery {
        const QKeyEvent* event = nullptr;
        QPointer<QObject> target;
        QEvent::Type type = QEvent::None;
        quint64 stamp = 0;
        int key = 0;
    };
    Delivery current;

    // True when this event has already been handled for a descendant of target. The address alone
    // can't identify an event, since a later one may be built in the same place, so type, time and
    // key must match too. Example: a text box ignores a key and Qt offers it to the form; the form
    // is a parent of the remembered target, so the handlers are skipped. Anything else is
    // remembered as a new delivery.
    bool propagating(QObject* target, QKeyEvent* e) {
        if (e == current.event && e->type() == current.type && e->timestamp() == current.stamp &&
            e->key() == current.key && current.target) {
            for (QObject* p = current.target->parent(); p; p = p->parent())
                if (p == target) return true;
        }
        current = {e, target, e->type(), e->timestamp(), e->key()};
        return false;
    }

    // The destructor also runs when a handler throws. saved is initialised from d, so d must stay
    // declared before it.
    struct KeepDelivery {
        Dispatch& d;
        Delivery saved = d.current;
        ~KeepDelivery() { d.current = saved; }
    };

    // The window that took each key's press: the key's repeats and its
    // release go to the key handlers of that window only, so that a key
    // whose press opened (or closed) a window does not act again in the
    // next one.
    std::map<int, QPointer<QWidget>> pressedIn;

    // Whether the handlers take this press or release.
    bool pairs(QWidget* w, QKeyEvent* e) {
        auto it = pressedIn.find(e->key());
        // A key with no recorded press counts as belonging here. If the window that took the press
        // has been destroyed, its pointer is null and differs from the present window, so the key
        // counts as elsewhere.
        const bool elsewhere = it != pressedIn.end() && it->second != w->window();
        if (e->type() == QEvent::KeyPress) {
            // A fresh press is taken wherever it lands and replaces an older record. Example:
            // Enter pressed in A opens B; its repeats and release in B are refused, and the next
            // Enter pressed in B is accepted.
            if (!e->isAutoRepeat()) {
                pressedIn[e->key()] = w->window();
                return true;
            }
            return !elsewhere;
        }
        // A held key repeats its press only: the one release comes when it
        // is let go.
        if (e->isAutoRepeat()) return false;
        // elsewhere was worked out above, because the iterator is no longer usable after the
        // erase.
        if (it != pressedIn.end()) pressedIn.erase(it);
        return !elsewhere;
    }

    // Returns true to swallow the key, false to let the widget have it. The form's handler runs
    // first, then the control's, and a code set to 0 by either stops the rest.
    bool key(QObject* target, QKeyEvent* e) {
        auto* w = qobject_cast<QWidget*>(target);
        // An application filter also sees the key on its way to the QWindow. Just the delivery to
        // a widget counts.
        if (!w || !w->isWidgetType()) return false;
        // This check must come before pairs(), which changes its record and so may be asked once
        // per event.
        if (propagating(target, e)) return false;
        if (!pairs(w, e)) return false;
        KeepDelivery keep{*this};
        Form* form = formOf(w);
        ControlEvents* ev = eventsOf(target);
        // A form that has the focus itself gets its key handlers whatever KeyPreview says; for a
        // control inside it, KeyPreview decides.
        bool preview = form && form->KeyPreview() && form != target;
        bool formItself = form && form == target;
        if (!ev && !preview && !formItself) return false;
        // A handler may close the window and destroy the control, so the guard is tested after
        // handler calls, before the control is used again.
        QPointer<QWidget> guard(w);
        int shift = shiftOf(e->modifiers());
        int code = keyCodeOf(e->key());
        if (e->type() == QEvent::KeyRelease) {
            if (code == 0) return false;
            if (preview || formItself) form->Form_KeyUp(code, shift);
            if (code && guard && ev && ev->KeyUp) ev->KeyUp(code, shift);
            return code == 0;
        }
        if (code != 0) {
            if (preview || formItself) form->Form_KeyDown(code, shift);
            // With the control gone there is nothing left to deliver to, so the event is swallowed
            // just as if the code were 0.
            if (code == 0 || !guard) return true;
            // Looked up again because the form's handler may have called on() for this control and
            // so given it its first handlers.
            if ((ev = eventsOf(target)) && ev->KeyDown) ev->KeyDown(code, shift);
            if (code == 0 || !guard) return true;
        }
        int ascii = asciiOf(e);
        // Arrow keys, Tab and Alt combinations stop here: they get KeyDown but no KeyPress, and go
        // on to the widget.
        if (ascii == 0 || (e->modifiers() & Qt::AltModifier)) return false;
        const int typed = ascii;
        if (preview || formItself) form->Form_KeyPress(ascii);
        if (ascii == 0 || !guard) return true;
        if ((ev = eventsOf(target)) && ev->KeyPress) ev->KeyPress(ascii);
        if (ascii == 0 || !guard) return true;
        if (ascii != typed) {
            // The handler changed the character: type the new one instead.
            QString text(QChar(static_cast<char16_t>(ascii)));
            // Example: "a" (97) changed to 98 is sent as Key_B (66) with the text "b". From 128 up
            // the key stays unknown and the text alone carries the character.
            int qtKey = Qt::Key_unknown;
            if (ascii == 13) qtKey = Qt::Key_Return;
            else if (ascii == 8) qtKey = Qt::Key_Backspace;
            else if (ascii == 27) qtKey = Qt::Key_Escape;
            else if (ascii < 128) qtKey = QChar(ascii).toUpper().unicode();
            // Shift is dropped because the handler's character is already final. The original
            // event is swallowed below, so one character is typed.
            QKeyEvent replacement(QEvent::KeyPress, qtKey, e->modifiers() & ~Qt::ShiftModifier, text);
            replaying = true;
            QCoreApplication::sendEvent(target, &replacement);
            replaying = false;
            return true;
        }
        return false;
    }
};

Dispatch* gDispatch = nullptr;

} // namespace

void installEventDispatch() {
    // Repeated calls do nothing. Called before the application exists it also does nothing, and a
    // later call installs the filter. The application owns it.
    if (gDispatch || !QCoreApplication::instance()) return;
    gDispatch = new Dispatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(gDispatch);
}

ControlEvents& on(QWidget* control) {
    installEventDispatch();
    auto& t = table();
    auto it = t.find(control);
    if (it != t.end()) return *it->second;
    auto& slot = t[control];
    slot = std::make_unique<ControlEvents>();
    // Without this a new widget at the same address would inherit the old handlers. When destroyed
    // is emitted the QWidget part is already gone, so the pointer serves as a key and is not
    // followed.
    QObject::connect(control, &QObject::destroyed, [control] { table().erase(control); });
    return *slot;
}

namespace {
// Expects the name in capitals and returns 0 for an unknown one. "F5" gives Key_F1 + 4; "F0" and
// "F17" are out of range and give 0.
int namedKey(const std::string& name) {
    static const std::pair<const char*, int> keys[] = {
        {"TAB", Qt::Key_Tab},        {"ENTER", Qt::Key_Return},  {"ESC", Qt::Key_Escape},
        {"ESCAPE", Qt::Key_Escape},  {"BACKSPACE", Qt::Key_Backspace}, {"BS", Qt::Key_Backspace},
        {"BKSP", Qt::Key_Backspace}, {"DEL", Qt::Key_Delete},   {"DELETE", Qt::Key_Delete},
        {"HOME", Qt::Key_Home},      {"END", Qt::Key_End},      {"LEFT", Qt::Key_Left},
        {"RIGHT", Qt::Key_Right},    {"UP", Qt::Key_Up},        {"DOWN", Qt::Key_Down},
        {"PGUP", Qt::Key_PageUp},    {"PGDN", Qt::Key_PageDown}, {"INSERT", Qt::Key_Insert},
        {"INS", Qt::Key_Insert},
    };
    for (auto [n, k] : keys)
        if (name == n) return k;
    if (name.size() >= 2 && name[0] == 'F') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 16) return Qt::Key_F1 + n - 1;
    }
    return 0;
}

void sendKey(int key, Qt::KeyboardModifiers mods, const QString& text) {
    QWidget* target = QApplication::focusWidget();
    // Without a focused widget the active window gets the key; without either, the key is dropped.
    if (!target) target = QApplication::activeWindow();
    if (!target) return;
    // Qt's own name for Shift+Tab is Backtab, and its focus handling looks for that.
    if (key == Qt::Key_Tab && (mods & Qt::ShiftModifier)) {
        key = Qt::Key_Backtab;
    }
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    // sendEvent runs the handlers before it returns, so the press may have moved the focus. The
    // release goes where a real one would go now; if that is another window, pairs() keeps it from
    // the handlers.
    QWidget* after = QApplication::focusWidget() ? QApplication::focusWidget() : target;
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(after, &release);
}
} // namespace

void SendKeys(std::string_view keys) {
    // Prefixes add up until a key uses them, then the set is cleared: "+^a" sends A with Shift and
    // Ctrl, and a key after it is plain.
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    for (size_t i = 0; i < keys.size(); ++i) {
        char c = keys[i];
        if (c == '+') { mods |= Qt::ShiftModifier; continue; }
        if (c == '^') { mods |= Qt::ControlModifier; continue; }
        if (c == '%') { mods |= Qt::AltModifier; continue; }
        if (c == '~') {
            sendKey(Qt::Key_Return, mods, "\r");
        } else if (c == '{') {
            // The search starts two places on, so that a brace can itself be the name: in "{}}"
            // the close is found at 2 and the name is "}".
            size_t close = keys.find('}', i + 2);
            // Keys before the faulty part have already been sent when this is raised.
            if (close == std::string_view::npos) throw dz::com::Error(5, "SendKeys", "Invalid procedure call or argument");
            std::string name(keys.substr(i + 1, close - i - 1));
            i = close;
            if (name.size() == 1 && std::string("+^%~{}()").find(name[0]) != std::string::npos) {
                // The character travels as text with no key code, so it gives KeyPress but no
                // KeyDown or KeyUp.
                sendKey(Qt::Key_unknown, mods, QString(QChar(name[0])));
            } else {
                int key = namedKey(dz::rt::UCase(name));
                if (!key) throw dz::com::Error(5, "SendKeys", "Invalid procedure call or argument");
                QString text = key == Qt::Key_Return ? "\r" : key == Qt::Key_Escape ? QString(QChar(27))
                             : key == Qt::Key_Backspace ? QString(QChar(8)) : QString();
                sendKey(key, mods, text);
            }
        } else {
            // Each byte is read as one Latin-1 character. "a" sends Key_A with the text "a", "+a"
            // sends it with "A".
            QChar ch = QChar::fromLatin1(c);
            int key = ch.isLetter() ? ch.toUpper().unicode() : ch.unicode();
            QString text(ch);
            if (mods & Qt::ShiftModifier) text = text.toUpper();
            // With Ctrl or Alt the text is left empty, so asciiOf() finds nothing to type and no
            // KeyPress follows.
            sendKey(key, mods, (mods & (Qt::ControlModifier | Qt::AltModifier)) ? QString() : text);
        }
        mods = Qt::NoModifier;
    }
}

int shiftOf(Qt::KeyboardModifiers m) {
    int s = 0;
    if (m & Qt::ShiftModifier) s |= vbShiftMask;
    if (m & Qt::ControlModifier) s |= vbCtrlMask;
    if (m & Qt::AltModifier) s |= vbAltMask;
    return s;
}

// Letters, digits and function keys are runs in both numberings, so an offset is enough: Key_C
// gives 65 + 2 = 67. A result of 0 makes key() skip KeyDown and KeyUp, though KeyPress can still
// run.
int keyCodeOf(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return vbKeyA + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return vbKey0 + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return vbKeyF1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return vbKeyBack;
    case Qt::Key_Tab:
    // Shift+Tab thus arrives as Tab with the Shift bit set in the mask.
    case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    case Qt::Key_Asterisk: return vbKeyMultiply;
    // Plus and Equal share this code; a handler that must tell them apart can use KeyPress, which
    // gets 43 or 61.
    case Qt::Key_Plus: return 187;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Equal: return 187;
    default: return 0;
    }
}

// Not a full inverse of keyCodeOf(): the codes of Shift, Ctrl, Alt and punctuation give
// Key_unknown, and the keypad's Enter comes back as Key_Return.
int qtKeyOf(int c) {
    if (c >= vbKeyA && c <= vbKeyA + 25) return Qt::Key_A + (c - vbKeyA);
    if (c >= vbKey0 && c <= vbKey0 + 9) return Qt::Key_0 + (c - vbKey0);
    if (c >= vbKeyF1 && c <= vbKeyF1 + 23) return Qt::Key_F1 + (c - vbKeyF1);
    switch (c) {
    case vbKeyBack: return Qt::Key_Backspace;
    case vbKeyTab: return Qt::Key_Tab;
    case vbKeyReturn: return Qt::Key_Return;
    case vbKeyEscape: return Qt::Key_Escape;
    case vbKeySpace: return Qt::Key_Space;
    case vbKeyPageUp: return Qt::Key_PageUp;
    case vbKeyPageDown: return Qt::Key_PageDown;
    case vbKeyEnd: return Qt::Key_End;
    case vbKeyHome: return Qt::Key_Home;
    case vbKeyLeft: return Qt::Key_Left;
    case vbKeyUp: return Qt::Key_Up;
    case vbKeyRight: return Qt::Key_Right;
    case vbKeyDown: return Qt::Key_Down;
    case vbKeyInsert: return Qt::Key_Insert;
    case vbKeyDelete: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
    }
}

namespace {
// Empty until setPointerPosition() is first called, then holds the latest point.
std::optional<QPoint>& pointerRequest() {
    static std::optional<QPoint> last;
    return last;
}
} // namespace

void setPointerPosition(const QPoint& global) {
    pointerRequest() = global;
    QCursor::setPos(global);
}

std::optional<QPoint> lastPointerRequest() { return pointerRequest(); }

} // namespace dz::forms
