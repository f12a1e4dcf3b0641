// The few control properties the shared procedures read and write. The logic
// of the number and name boxes, the check boxes and the size monitors is kept
// free of any window toolkit; each form hands it an adapter over its real
// control (see shared/forms/QtControls.h).
#pragma once

#include <string>

namespace BridgeShares {

// A one-line text box: its text and its selection, counted in characters
// (0 = before the first character). Setting the text raises the box's change
// event again, exactly as typing does.
class TextBox {
public:
    virtual ~TextBox() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual int SelStart() const = 0;
    virtual void SetSelStart(int start) = 0;
    virtual int SelLength() const = 0;
    virtual void SetSelLength(int length) = 0;
};

// A check box: its value is 0 (unchecked), 1 (checked) or 2 (grey); setting it
// runs the box's click event.
class CheckBox {
public:
    virtual ~CheckBox() = default;
    virtual int Value() const = 0;
    virtual void SetValue(int value) = 0;
};

// A control or window that has a place and a size in its container's units.
class SizedControl {
public:
    virtual ~SizedControl() = default;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetLeft(int v) = 0;
    virtual void SetTop(int v) = 0;
    virtual void SetWidth(int v) = 0;
    virtual void SetHeight(int v) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool v) = 0;
};

} // namespace BridgeShares
