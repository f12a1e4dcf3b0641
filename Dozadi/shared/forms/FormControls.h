// The shared procedures on the forms layer's controls: adapters that hand a
// text box, a check box or any control to the toolkit-free logic, and the
// procedures as the forms call them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QWidget>

#include "platform/forms/Controls.h"
#include "shared/BridgeShares.h"
#include "shared/Geometry.h"

namespace BridgeShares {

// A text box of the forms layer as the logic sees it (selection in
// characters).
class FormTextBox : public TextBox {
public:
    explicit FormTextBox(dz::forms::TextBox* box) : box_(box) {}
    std::string Text() const override { return box_->Text(); }
    void SetText(const std::string& text) override { box_->setText(text); }
    int SelStart() const override { return box_->SelStart(); }
    void SetSelStart(int start) override { box_->setSelStart(start); }
    int SelLength() const override { return box_->SelLength(); }
    void SetSelLength(int length) override { box_->setSelLength(length); }

private:
    dz::forms::TextBox* box_;
};

class FormCheckBox : public CheckBox {
public:
    explicit FormCheckBox(dz::forms::CheckBox* box) : box_(box) {}
    int Value() const override { return box_->Value(); }
    void SetValue(int value) override { box_->setValue(value); }

private:
    dz::forms::CheckBox* box_;
};

// Any control or window, placed and sized in twips within its container.
class FormControl : public SizedControl {
public:
    explicit FormControl(QWidget* widget) : widget_(widget) {}
    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    void SetLeft(int v) override;
    void SetTop(int v) override;
    void SetWidth(int v) override;
    void SetHeight(int v) override;
    bool Visible() const override;
    void SetVisible(bool v) override;

private:
    QWidget* widget_;
};

// Called from a number box's Change event.
double NumericBoxValue(dz::forms::TextBox* box, bool& busy, std::int16_t flags, double maxValue = 0,
                       std::int16_t sections = 0, std::int16_t defaultSection = 0,
                       std::int16_t* sectionIndex = nullptr);
// Called from a name box's Change event.
void TidyNameBox(dz::forms::TextBox* box);
// Sets the box to 1 for True, 0 for False (its Click runs).
void CheckBoxFromBoolean(dz::forms::CheckBox* box, bool value);

} // namespace BridgeShares

namespace ControlSizeMonitor {

// Adds a monitor for a control of a form (sizes in twips); called for each
// control in the form's load.
void AddSizeMonitor(Monitors& monitors, QWidget* target, QWidget* parent, std::int16_t action,
                    double horizontalShare, double verticalShare, int minResizeWidth, int minResizeHeight);

} // namespace ControlSizeMonitor
