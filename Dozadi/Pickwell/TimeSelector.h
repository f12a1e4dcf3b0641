// The time selector control: a time box above the clock of Dialwick, which
// it creates by ProgID, embeds and reaches late-bound by dispatch id.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/forms/Control.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

class QEvent;
class QObject;
class QWidget;

namespace dz::forms {
class TextBox;
}

namespace pickwell {

// The clock's saved design values inside the time selector (the clock's
// stream of version 0x0300).
std::vector<std::uint8_t> timeSelectorClockStream();

class TimeSelector final : public dz::forms::ControlObject<TimeSelector>, private dz::forms::IControlSite {
public:
    TimeSelector();
    ~TimeSelector() override;

    QWidget* CreateWidget(QWidget* parent) noexcept override;
    void InitProperties() noexcept override;
    dz::com::HRESULT ReadProperties(const dz::forms::PropertyBag& bag, dz::com::ExcepInfo* excep) noexcept override;
    dz::com::HRESULT WriteProperties(dz::forms::PropertyBag& bag) noexcept override;

    static const dz::com::ClassMembers<TimeSelector>& members();

    bool twelveHourClock_ = false;
    bool autoSelectAll_ = false;
    std::int16_t Interval() const { return interval_; }
    void setInterval(std::int16_t n) { interval_ = n <= 0 ? 1 : n; }
    void Validate();
    dz::com::Date Value();
    void setValue(dz::com::Date d);
    std::string Text() const;
    void setText(const std::string& text);
    void SelectAll();

    void layout();
    bool filter(QObject* target, QEvent* e);

private:
    // The clock's site.
    void FireEvent(dz::com::DispId id, std::string_view name, std::vector<dz::com::Variant>& args) override;
    dz::com::Variant Ambient(std::string_view name) override { return {}; }

    int clockGet(dz::com::DispId id);
    void clockLet(dz::com::DispId id, int value);
    void AdjustTime(int minutes);
    void ShowClockTime();
    void StepToQuarter(int step);

    QPointer<QWidget> widget_;
    dz::forms::TextBox* text_ = nullptr;
    dz::com::Object clock_;
    dz::forms::IControl* clockControl_ = nullptr;
    QPointer<QWidget> clockWidget_;
    std::int16_t interval_ = 0;
};

} // namespace pickwell
