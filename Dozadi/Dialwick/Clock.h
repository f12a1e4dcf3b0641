// The clock-face control: a time of day on an analogue face whose hands
// the user drags, kept between a minimum and a maximum time.
#pragma once

#include "Dialwick/ClockModel.h"
#include "platform/forms/Control.h"

#include <QPointer>
#include <QRect>

#include <cstdint>
#include <string>

class QPainter;
class QWidget;

namespace dialwick {

inline const char* const kClockClsid = "{6B80F641-189C-4453-8EBB-4CA1F1A607CC}";
inline const char* const kClockIid = "{8F3FBB27-4299-45F9-97A8-D3654D42F288}";
inline const char* const kClockEventsIid = "{6C85AF61-3710-4B43-BB88-98695F050B79}";
inline const char* const kTypeLibId = "{645E3680-C9A7-4A53-B6E8-A5BBC04D2C62}";
inline const char* const kPageClsid = "{EED9AAC4-EADB-4902-8D97-22B0716ADBCD}";
inline constexpr std::uint32_t kStreamVersion = 0x0300;

dz::com::LiveCounter& liveObjects();

class Clock final : public dz::forms::ControlObject<Clock>, public dz::forms::IPersistStreamInit {
public:
    Clock();
    ~Clock() override;

    dz::com::HRESULT QueryInterface(const dz::com::Guid& iid, void** out) noexcept override;
    QWidget* CreateWidget(QWidget* parent) noexcept override;
    void SetSite(dz::forms::IControlSite* site) noexcept override;

    dz::com::HRESULT InitNew() noexcept override { return dz::com::S_OK; }
    dz::com::HRESULT Load(const std::vector<std::uint8_t>& bytes) noexcept override;
    dz::com::HRESULT Save(std::vector<std::uint8_t>& bytes) noexcept override;

    static const dz::com::ClassMembers<Clock>& members();

    // Drawing into any painter (the widget, a printer, a picture), within bounds.
    void draw(QPainter& target, const QRect& bounds);
    // What the last drawing left, in the bounds' own coordinates.
    Point centre() const { return centre_; }
    int radius() const { return radius_; }
    const ClockHand& hourHand() const { return hour_; }
    const ClockHand& minuteHand() const { return minute_; }
    QRect amPmBox() const { return box_; }
    // The cursor the pointer shows over the control: 203 the AM/PM box's, 0 the arrow.
    int cursorShown() const { return cursor_; }
    bool dragging() const { return dragged_ != nullptr; }

    // The pointer's handlers, in the control's coordinates.
    void mouseDown(Point pt);
    void mouseMove(Point pt);
    void mouseUp(Point pt);

    // Members, late-bound.
    std::int32_t borderWidth_ = 1;
    std::int32_t romanNumerals_ = 0;
    std::int32_t transparent_ = 1;
    std::int32_t dragHandsEnabled_ = 1;
    std::int32_t backColor_ = 0x00FFFFFF;
    std::int32_t borderColor_ = 0x0000007F;
    std::int32_t foreColor_ = 0;
    std::int32_t activeBackColour_ = 0;
    std::int32_t amPmBackColour_ = 0x00FFFFFF;
    std::int32_t fillColour_ = 0x00C0C0C0;
    std::int16_t tickMarkLength_ = 2;
    std::int16_t tickMarkWidth_ = 1;
    std::int16_t amPmStyle_ = 3;
    std::int16_t hoursToShow_ = 2;
    std::int16_t amPmBoxThickness_ = 1;
    std::int16_t numberIndent_ = 1;
    std::string amString_ = "AM";
    std::string pmString_ = "PM";
    std::uint32_t extentWidth_ = 2646;  // hundredths of a millimetre
    std::uint32_t extentHeight_ = 2646;

    dz::com::Variant Font() const;
    void setFont(const dz::com::Variant& font);
    dz::com::Variant AmPmFont() const;
    void setAmPmFont(const dz::com::Variant& font);
    void setHour(std::int16_t h);
    void setMinute(std::int16_t m);
    dz::com::Date Time() const;
    void setTime(dz::com::Date d);
    dz::com::Date MinimumTime() const { return dz::com::Date{min_.toDate()}; }
    void setMinimumTime(dz::com::Date d);
    dz::com::Date MaximumTime() const { return dz::com::Date{max_.toDate()}; }
    void setMaximumTime(dz::com::Date d);
    void SetCurrentTime();
    void AdjustTime(std::int16_t minutes);
    void setDragHandsEnabled(std::int32_t on);
    void redraw();

    ClockHand hour_;
    ClockHand minute_;
    TimeOfDay min_{0, 0};
    TimeOfDay max_{23, 59};

private:
    void clamp();
    void fire(dz::com::DispId id, const char* name) { RaiseEvent(id, name); }
    void replaceFont(dz::com::DispatchRef font);

    QPointer<QWidget> widget_;
    dz::com::DispatchRef font_;
    int fontCookie_ = 0;
    dz::com::DispatchRef amPmFont_;
    QRect box_;                 // empty until a drawing measures it
    Point centre_;
    int radius_ = 0;
    ClockHand* dragged_ = nullptr;
    int cursor_ = 0;
};

} // namespace dialwick
