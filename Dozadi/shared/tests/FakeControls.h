// Plain stand-ins for a text box, a check box and a sized control, with the
// change event a real box raises when its text is set.
#pragma once

#include <functional>
#include <string>

#include "shared/Controls.h"

class FakeTextBox : public BridgeShares::TextBox {
public:
    std::string text;
    int selStart = 0;
    int selLength = 0;
    int changeEvents = 0;
    std::function<void()> onChange;

    // As if the user typed: the text and the caret after the last character typed.
    void type(const std::string& t, int caret) {
        text = t;
        selStart = caret;
        selLength = 0;
    }

    std::string Text() const override { return text; }
    void SetText(const std::string& t) override {
        if (t == text) return;
        text = t;
        selStart = 0;
        selLength = 0;
        ++changeEvents;
        if (onChange) onChange();
    }
    int SelStart() const override { return selStart; }
    void SetSelStart(int s) override { selStart = s; selLength = 0; }
    int SelLength() const override { return selLength; }
    void SetSelLength(int l) override { selLength = l; }
};

class FakeCheckBox : public BridgeShares::CheckBox {
public:
    int value = 2;
    int clicks = 0;
    int Value() const override { return value; }
    void SetValue(int v) override {
        if (v != value) ++clicks;
        value = v;
    }
};

class FakeControl : public BridgeShares::SizedControl {
public:
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    FakeControl(int l = 0, int t = 0, int w = 0, int h = 0) : left(l), top(t), width(w), height(h) {}
    int Left() const override { return left; }
    int Top() const override { return top; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void SetLeft(int v) override { left = v; }
    void SetTop(int v) override { top = v; }
    void SetWidth(int v) override { width = v; }
    void SetHeight(int v) override { height = v; }
    bool Visible() const override { return visible; }
    void SetVisible(bool v) override { visible = v; }
};
