/*
 * Lets the toolkit-free shared procedures work on real form widgets: each overload wraps its
 * widget in an adapter and passes that to the version written for the abstract control. Text and
 * check box adapters last for one call only; those of a size monitor have to outlive the call.
 */
#include "shared/forms/FormControls.h"

#include "platform/forms/Units.h"

namespace BridgeShares {

int FormControl::Left() const { return dz::forms::Left(widget_); }
int FormControl::Top() const { return dz::forms::Top(widget_); }
int FormControl::Width() const { return dz::forms::Width(widget_); }
int FormControl::Height() const { return dz::forms::Height(widget_); }
void FormControl::SetLeft(int v) { dz::forms::setLeft(widget_, v); }
void FormControl::SetTop(int v) { dz::forms::setTop(widget_, v); }
void FormControl::SetWidth(int v) { dz::forms::setWidth(widget_, v); }
void FormControl::SetHeight(int v) { dz::forms::setHeight(widget_, v); }
// Asked relative to the parent, so a control on a hidden form still counts as visible unless it
// was hidden itself. A widget without a parent is asked about itself.
bool FormControl::Visible() const { return widget_->isVisibleTo(widget_->parentWidget() ? widget_->parentWidget() : widget_); }
void FormControl::SetVisible(bool v) { widget_->setVisible(v); }

double NumericBoxValue(dz::forms::TextBox* box, bool& busy, std::int16_t flags, double maxValue,
                       std::int16_t sections, std::int16_t defaultSection, std::int16_t* sectionIndex) {
    FormTextBox adapter(box);
    return NumericBoxValue(static_cast<TextBox&>(adapter), busy, flags, maxValue, sections, defaultSection,
                           sectionIndex);
}

void TidyNameBox(dz::forms::TextBox* box) {
    FormTextBox adapter(box);
    TidyNameBox(static_cast<TextBox&>(adapter));
}

void CheckBoxFromBoolean(dz::forms::CheckBox* box, bool value) {
    FormCheckBox adapter(box);
    CheckBoxFromBoolean(static_cast<CheckBox&>(adapter), value);
}

} // namespace BridgeShares

namespace ControlSizeMonitor {

void AddSizeMonitor(Monitors& monitors, QWidget* target, QWidget* parent, std::int16_t action,
                    double horizontalShare, double verticalShare, int minResizeWidth, int minResizeHeight) {
    auto t = std::make_shared<BridgeShares::FormControl>(target);
    auto p = std::make_shared<BridgeShares::FormControl>(parent);
    AddSizeMonitor(monitors, t.get(), p.get(), action, horizontalShare, verticalShare, minResizeWidth,
                   minResizeHeight);
    // The monitor just added stands last. It holds plain pointers to both adapters, so without
    // shared ownership they would be destroyed on return and the next ParentResize would use freed
    // memory.
    monitors->back()->Own(t);
    monitors->back()->Own(p);
}

} // namespace ControlSizeMonitor
