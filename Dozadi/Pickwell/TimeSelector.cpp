/*
 * Shows a time as text above a clock-face control that is created at run time. The clock holds the
 * time: Value reads hour and minute from it, and typed text reaches it only through Validate,
 * which parses the text or puts the clock's time back. A change made on the clock arrives as an
 * event in FireEvent, which rewrites the box. Keys caught by filter move the clock first and then
 * refresh the text. The constructor throws if there is no clock, so the other methods can count on
 * having one.
 */
#include "Pickwell/TimeSelector.h"

#include "Pickwell/Library.h"
#include "platform/com/Creation.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <cmath>

using dz::com::Variant;
namespace fm = dz::forms;
namespace rt = dz::rt;

namespace pickwell {

namespace {

// The clock's members are called by number, so these must equal the ids the clock control itself
// uses.
constexpr dz::com::DispId kHour = 17, kMinute = 18, kAdjustTime = 27;
constexpr int kTextHeight = 285, kClockTop = 360;

class Surface final : public QWidget {
public:
    explicit Surface(TimeSelector* owner) : owner_(owner) {}

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        guarded([&] { owner_->layout(); });
    }

private:
    TimeSelector* owner_;
};

class Filter final : public QObject {
public:
    Filter(TimeSelector* owner, QObject* parent) : QObject(parent), owner_(owner) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // Stays false unless filter returns, so an event whose handling is cut short still reaches
        // its widget.
        bool eaten = false;
        guarded([&] { eaten = owner_->filter(o, e); });
        return eaten;
    }

private:
    TimeSelector* owner_;
};

// The stream's pieces, little-endian.
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    // The low byte goes first: 0x0300 is written as 00 03 00 00.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putText(std::vector<std::uint8_t>& b, const char* ascii) {
    const std::size_t n = std::char_traits<char>::length(ascii);
    // The length is in bytes and includes the closing zero. "AM" gives (2 + 1) * 2 = 6, followed
    // by 41 00 4D 00 00 00.
    put32(b, static_cast<std::uint32_t>((n + 1) * 2));
    for (std::size_t i = 0; i < n; ++i) put16(b, static_cast<std::uint8_t>(ascii[i]));
    put16(b, 0);
}

} // namespace

// Writes the saved state that the constructor loads into the clock. Values have no names, only
// their order, so leaving one out or swapping two shifts the meaning of what follows. The number
// before each value goes with its form: 2 before 16 bits, 3 and 19 before 32 bits, 8 before a
// text.
std::vector<std::uint8_t> timeSelectorClockStream() {
    std::vector<std::uint8_t> b;
    put32(b, 0x0300);
    // The clock's designed extent, 1125 x 1180 twips in hundredths of a millimetre.
    put32(b, 1125 * 2540 / 1440);
    // An inch is 1440 twips or 2540 hundredths of a millimetre. Multiplying first keeps the
    // integer division accurate: 2997200 / 1440 is cut to 2081, whereas 1180 / 1440 alone would be
    // 0.
    put32(b, 1180 * 2540 / 1440);
    for (std::uint32_t v : {1u, 0u, 1u, 1u}) put16(b, 3), put32(b, v); // border, roman, transparent, drag
    for (std::uint16_t v : {2, 1, 2, 2, 1, 1}) put16(b, 2), put16(b, v); // marks, AM/PM style 2, hours, box, indent
    put16(b, 8), putText(b, "AM");
    put16(b, 8), putText(b, "PM");
    for (std::uint16_t v : {50, 5, 80, 3}) put16(b, 2), put16(b, v); // the hands
    for (std::uint32_t v : {0xFFFFFFu, 0u, 0u, 0xFFFFFFu, 0xC0C0C0u}) put16(b, 19), put32(b, v);
    for (int font = 0; font < 2; ++font) {
        put16(b, 9);
        for (int i = 0; i < 16; ++i) b.push_back(0); // no font
    }
    return b;
}

TimeSelector::TimeSelector() : ControlObject(&liveObjects()) {
    auto* surface = new Surface(this);
    widget_ = surface;
    text_ = new fm::TextBox(surface);
    text_->setObjectName("TextBox");
    fm::Move(text_, 0, 0, 1125, kTextHeight);
    try {
        clock_ = dz::com::CreateObject("Dialwick.Clockface");
        void* p = nullptr;
        // A successful query adds a reference. It is given back at once, so clockControl_ is a
        // borrowed pointer that lasts only as long as clock_ holds the object. The thrown 0 merely
        // leads to the handler below, which reports every failure with the same error.
        if (dz::com::FAILED(clock_.get()->QueryInterface(fm::IID_IControl, &p)) || !p) throw 0;
        clock_.get()->Release();
        clockControl_ = static_cast<fm::IControl*>(p);
        // The clock takes its site before its saved state.
        clockControl_->SetSite(this);
        clockWidget_ = clockControl_->CreateWidget(surface);
        if (!clockWidget_) throw 0;
        clockWidget_->setObjectName("ClockFace");
        void* ps = nullptr;
        // Loading the state is optional: a clock without this interface keeps its own settings.
        if (dz::com::SUCCEEDED(clock_.get()->QueryInterface(fm::IID_IPersistStreamInit, &ps)) && ps) {
            clock_.get()->Release();
            static_cast<fm::IPersistStreamInit*>(ps)->Load(timeSelectorClockStream());
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, so its work is done here. The
        // clock must drop its pointer to this object first; deleting the surface then takes the
        // box with it.
        if (clockControl_) clockControl_->SetSite(nullptr);
        delete surface;
        throw dz::com::Error(static_cast<std::int32_t>(0x80040000), "TimeSelector",
                             "Cannot create the clock control Dialwick.Clockface.");
    }
    QWidget::setTabOrder(text_, clockWidget_);
    surface->resize(fm::twipsToPixels(1125), fm::twipsToPixels(1590));
    layout();
    auto* f = new Filter(this, surface);
    // Both widgets get the filter, so the keys work whichever of the two has the focus.
    text_->installEventFilter(f);
    clockWidget_->installEventFilter(f);
}

TimeSelector::~TimeSelector() {
    // Ends the clock's link to this object before anything is torn down, so no event can arrive in
    // a half-destroyed control.
    if (clockControl_) clockControl_->SetSite(nullptr);
    delete widget_.data();
}

QWidget* TimeSelector::CreateWidget(QWidget* parent) noexcept {
    if (!widget_) return nullptr;
    // The widget already exists and only changes its parent, which hides it until show() is
    // called.
    widget_->setParent(parent);
    widget_->show();
    return widget_;
}

// The twelve-hour setting and the interval keep the values they had after construction.
void TimeSelector::InitProperties() noexcept { autoSelectAll_ = false; }

dz::com::HRESULT TimeSelector::ReadProperties(const fm::PropertyBag& bag, dz::com::ExcepInfo*) noexcept {
    // Reading and converting share the try, so a failure in either gives the default. The default
    // itself must convert without throwing, since this method is noexcept.
    auto read = [&](const char* key, const Variant& def, auto convert) {
        try {
            return convert(bag.ReadProperty(key, def));
        } catch (...) {
            return convert(def); // a mistyped value takes the default
        }
    };
    auto asBool = [](const Variant& v) { return v.toBool(); };
    // Saved as "TwelveHour" although the property is called TwelveHourClock. The key must be the
    // same here and in WriteProperties, or the setting is lost on loading.
    twelveHourClock_ = read("TwelveHour", Variant(false), asBool);
    interval_ = read("Interval", Variant(std::int16_t(1)), [](const Variant& v) { return v.toInt16(); });
    autoSelectAll_ = read("AutoSelectAll", Variant(false), asBool);
    return dz::com::S_OK;
}

dz::com::HRESULT TimeSelector::WriteProperties(fm::PropertyBag& bag) noexcept {
    try {
        bag.WriteProperty("TwelveHour", Variant(twelveHourClock_), Variant(false));
        bag.WriteProperty("Interval", Variant(interval_), Variant(std::int16_t(1)));
        bag.WriteProperty("AutoSelectAll", Variant(autoSelectAll_), Variant(false));
        return dz::com::S_OK;
    } catch (...) {
        return dz::com::E_FAIL;
    }
}

// ---- the clock, by dispatch id

int TimeSelector::clockGet(dz::com::DispId id) {
    std::vector<Variant> none;
    return clock_.invoke(id, dz::com::DISPATCH_PROPERTYGET, none).toInt16();
}

void TimeSelector::clockLet(dz::com::DispId id, int value) {
    std::vector<Variant> args{Variant(static_cast<std::int16_t>(value))};
    clock_.invoke(id, dz::com::DISPATCH_PROPERTYPUT, args);
}

// A negative number moves the time back. The text is not refreshed here, so the callers follow up
// with ShowClockTime.
void TimeSelector::AdjustTime(int minutes) {
    std::vector<Variant> args{Variant(static_cast<std::int16_t>(minutes))};
    clock_.invoke(kAdjustTime, dz::com::DISPATCH_METHOD, args);
}

// Called by the clock through the site set in the constructor. It goes by the event's name, and
// other events are ignored.
void TimeSelector::FireEvent(dz::com::DispId, std::string_view name, std::vector<Variant>&) {
    if (name == "TimeIsChanging") ShowClockTime();
}

// ---- the text

void TimeSelector::ShowClockTime() {
    int h = clockGet(kHour);
    const int m = clockGet(kMinute);
    if (twelveHourClock_) {
        // Hour 0 is shown as 12, 12 stays 12 and 13 becomes 1.
        h %= 12;
        if (h == 0) h = 12;
    }
    // Only the minute is padded: hour 9 and minute 5 give "9:05".
    text_->setText(std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m));
}

// Sets the clock from text such as "9:30". Whatever cannot be read as a time is replaced by the
// clock's present time. After a success the text is not rewritten here; that happens only if the
// clock answers with TimeIsChanging.
void TimeSelector::Validate() {
    const std::string t = Text();
    const std::size_t colon = t.find(':');
    if (colon == std::string::npos || colon == 0) return ShowClockTime();
    const std::string hourText = rt::Trim(t.substr(0, colon));
    const std::string minuteText = rt::Trim(t.substr(colon + 1));
    // The hour must be one or two digits, which rules out signs and "007:30". The minute has no
    // such test and goes straight through Val, so "9:" means 9:00.
    const bool digits = (hourText.size() == 1 && FirstCharIsDigit(hourText)) ||
                        (hourText.size() == 2 && FirstCharIsDigit(hourText) && FirstCharIsDigit(hourText.substr(1)));
    if (!digits) return ShowClockTime();
    double h, m;
    try {
        h = rt::roundHalfEven(rt::Val(hourText));
        m = rt::roundHalfEven(rt::Val(minuteText));
    } catch (const dz::com::Error&) {
        return ShowClockTime(); // a number too large for any time
    }
    // Rounding comes before this test, so a minute of 59.5 has become 60 and is refused. Hour 24
    // is let in and turned into 0 below, making "24:15" a quarter past midnight.
    if (!(h >= 0 && h <= 24 && m >= 0 && m <= 59)) return ShowClockTime();
    clockLet(kHour, static_cast<int>(h) % 24);
    clockLet(kMinute, static_cast<int>(m));
}

dz::com::Date TimeSelector::Value() { return dz::com::Date{rt::TimeSerial(clockGet(kHour), clockGet(kMinute), 0)}; }

void TimeSelector::setValue(dz::com::Date d) {
    // Only hour and minute are taken over; the date and the seconds are dropped, and Value returns
    // 0 seconds.
    clockLet(kHour, rt::Hour(d.value));
    clockLet(kMinute, rt::Minute(d.value));
    ShowClockTime();
}

std::string TimeSelector::Text() const { return text_ ? text_->Text() : std::string(); }

void TimeSelector::setText(const std::string& text) {
    text_->setText(text);
    // Checked at once, so a text that is no time does not stay in the box.
    Validate();
}

void TimeSelector::SelectAll() { text_->setSelection(0, static_cast<int>(text_->text().size())); }

// Only the sign of step matters. From 10:20 the remainder is 5: back goes 5 minutes to 10:15,
// forward 15 - 5 = 10 to 10:30. On a quarter the remainder is 0 and both directions move a full 15
// minutes.
void TimeSelector::StepToQuarter(int step) {
    const int r = clockGet(kMinute) % 15;
    if (step < 0) AdjustTime(r != 0 ? -r : -15);
    else AdjustTime(15 - r);
    ShowClockTime();
}

// ---- keys, focus and layout

bool TimeSelector::filter(QObject* target, QEvent* e) {
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (fm::shiftOf(k->modifiers()) != 0) return false;
        switch (fm::keyCodeOf(k->key())) {
        case fm::vbKeyBack:
            // The box has not handled the key yet, so deleting the last character does not leave
            // it; the next Backspace does.
            if (text_->text().isEmpty()) fm::SendKeys("+{tab}");
            break;
        case fm::vbKeyUp: StepToQuarter(-15); break;
        case fm::vbKeyDown: StepToQuarter(15); break;
        case fm::vbKeyLeft: AdjustTime(-1), ShowClockTime(); break;
        case fm::vbKeyRight: AdjustTime(1), ShowClockTime(); break;
        case fm::vbKeyPageUp: AdjustTime(-60), ShowClockTime(); break;
        case fm::vbKeyPageDown: AdjustTime(60), ShowClockTime(); break;
        default: break;
        }
        // A key pressed while the clock has the focus brings the focus back to the box.
        if (!text_->hasFocus() && text_->isVisible()) text_->setFocus(Qt::OtherFocusReason);
        return false;
    }
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        const int code = fm::keyCodeOf(k->key());
        // The four arrow codes are consecutive, from Left to Down, so the range covers them all.
        // The caret goes to the end because the press has rewritten the text.
        if (fm::shiftOf(k->modifiers()) == 0 && code >= fm::vbKeyLeft && code <= fm::vbKeyDown)
            text_->setCursorPosition(static_cast<int>(text_->text().size()));
        return false;
    }
    case QEvent::FocusIn:
        if (target == text_ && autoSelectAll_) SelectAll();
        return false;
    case QEvent::FocusOut: {
        if (target != text_) return false;
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Another window or a popup takes the focus only for a time, so an unfinished entry is
        // left alone.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        QWidget* now = QApplication::focusWidget();
        // Moving to the clock counts as leaving the box, so a typed time reaches the clock before
        // the user works on it.
        if (now != text_ && now != widget_) Validate();
        return false;
    }
    default: return false;
    }
}

void TimeSelector::layout() {
    if (!widget_ || !clockWidget_) return;
    // At the starting height of 1590 twips the clock gets about 1590 - 285 - 125 = 1180, the
    // height named in its saved state.
    const int w = fm::Width(widget_);
    fm::setWidth(text_, w);
    // A control too short for its clock gives the clock no height.
    fm::Move(clockWidget_, 0, kClockTop, w, std::max(0, fm::Height(widget_) - fm::Height(text_) - 125));
}

const dz::com::ClassMembers<TimeSelector>& TimeSelector::members() {
    using T = TimeSelector;
    // Built once and shared by all instances; a property's getter and letter must carry the same
    // id.
    static const auto m = dz::com::ClassMembers<T>("TimeSelector", kLibraryName)
                              .interfaces({dz::com::Guid::fromString(kTimeSelectorIid)})
                              .field("TwelveHourClock", 0x68030019, &T::twelveHourClock_)
                              .method("Validate", 0x60030024, &T::Validate)
                              .getter("Interval", 0x68030018, &T::Interval)
                              .letter("Interval", 0x68030018, &T::setInterval)
                              .getter("Value", 0x68030017, &T::Value)
                              .letter("Value", 0x68030017, &T::setValue)
                              .getter("Text", 0x68030016, &T::Text)
                              .letter("Text", 0x68030016, &T::setText)
                              .method("SelectAll", 0x60030029, &T::SelectAll)
                              .field("AutoSelectAll", 0x68030015, &T::autoSelectAll_);
    return m;
}

} // namespace pickwell
