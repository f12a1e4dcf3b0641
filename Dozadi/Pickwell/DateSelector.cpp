#include "Pickwell/DateSelector.h"

#include "Pickwell/Library.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QWidget>

#include <cmath>

using dz::com::Date;
using dz::com::Variant;
namespace rt = dz::rt;
namespace fm = dz::forms;

namespace pickwell {

// ---- the parser's tools

namespace datetext {

std::string monthLetters(int month) {
    if (month < 1 || month > 12) return {};
    return std::string(kMonthAbbreviations + (month - 1) * 4, 3);
}

namespace {
// Characters of UTF-8 text.
std::size_t charLen(std::string_view s) {
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return std::min(n, s.size());
}
std::size_t countChars(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += charLen(s.substr(i))) ++n;
    return n;
}
} // namespace

std::string leftChars(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    while (n-- > 0 && i < s.size()) i += charLen(s.substr(i));
    return std::string(s.substr(0, i));
}
std::string withoutFirstChar(std::string_view s) { return std::string(s.substr(charLen(s))); }

int MonthFromAbbreviation(std::string_view prefix) {
    if (prefix.empty()) return 0;
    if (countChars(prefix) > 3) return -1;
    int found = -1;
    for (int m = 1; m <= 12; ++m) {
        std::string letters = monthLetters(m).substr(0, prefix.size());
        if (letters.size() == prefix.size() && rt::LCase(letters) == rt::LCase(prefix)) {
            if (found > 0) return 0;
            found = m;
        }
    }
    return found;
}

bool IsSeparator(std::string_view text) {
    return !text.empty() && (text[0] == ' ' || text[0] == '/' || text[0] == '\\');
}

int readNumber(std::string_view text) {
    double v;
    try {
        v = rt::roundHalfEven(rt::Val(text));
    } catch (const dz::com::Error&) {
        return 32767; // a number past what a double holds: too large
    }
    if (!(v <= 32767)) return 32767; // too large (or no number a 16-bit value can hold)
    if (v < -32768) return -32768;
    return static_cast<int>(v);
}

} // namespace datetext

using namespace datetext;

bool FirstCharIsDigit(std::string_view text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

namespace {

bool isDigitChar(std::string_view s) { return FirstCharIsDigit(s); }

// The control's surface: it lays the constituents out again when resized.
class Surface final : public QWidget {
public:
    explicit Surface(DateSelector* owner) : owner_(owner) {}
    DateSelector* owner_;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        guarded([&] { owner_->layout(); });
    }
};

// Sees every key and focus change of the constituents before they do.
class Preview final : public QObject {
public:
    Preview(DateSelector* owner, QObject* parent) : QObject(parent), owner_(owner) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        bool eaten = false;
        guarded([&] { eaten = owner_->preview(o, e); });
        return eaten;
    }

private:
    DateSelector* owner_;
};

bool sameMonth(double a, double b) { return rt::Year(a) == rt::Year(b) && rt::Month(a) == rt::Month(b); }

// A value read from a bag: a missing or mistyped one takes the default.
template <class F>
auto bagValue(const fm::PropertyBag& bag, const char* name, const Variant& def, F convert) {
    try {
        return convert(bag.ReadProperty(name, def));
    } catch (...) {
        return convert(def);
    }
}

int optionalInt16(std::vector<Variant>& a, int def) {
    if (a.size() > 1) dz::com::detail::raiseWrongArgumentCount();
    if (a.empty() || a[0].isMissing()) return def;
    return a[0].toInt16();
}

enum ColourPair { Selected = 0, Unselected = 2, OtherMonth = 4 };

} // namespace

// ---- creation

DateSelector::DateSelector() : ControlObject(&liveObjects()) {
    startingUp_ = true;
    // "D0" holds place 0 so that 1 is Sunday, as the weekday numbers count.
    const char* names[] = {"D0", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 8; ++i) dayNames_[i] = names[i];

    auto* surface = new Surface(this);
    widget_ = surface;
    text_ = new fm::TextBox(surface);
    back_ = new fm::CommandButton(surface);
    on_ = new fm::CommandButton(surface);
    caption_ = new fm::Label(surface);
    grid_ = new fm::FlexGrid(surface);
    text_->setObjectName("TextBox");
    back_->setObjectName("MonthBackButton");
    on_->setObjectName("MonthOnButton");
    caption_->setObjectName("MonthAndYear");
    grid_->setObjectName("CalendarGrid");

    fm::Move(text_, 0, 0, 3975, 285);
    fm::Move(back_, 120, 360, 255, 315);
    fm::Move(on_, 3600, 360, 255, 315);
    fm::Move(caption_, 360, 360, 3255, 375);
    fm::Move(grid_, 120, 840, 3855, 1935);
    back_->setCaption("<");
    on_->setCaption(">");
    fm::setControlFont(back_, "MS Sans Serif", 9.75, true);
    fm::setControlFont(on_, "MS Sans Serif", 9.75, true);
    fm::setControlFont(caption_, "Arial", 12, true);
    fm::setControlFont(grid_, "MS Sans Serif", 8.25);
    caption_->setAlignment(2);
    caption_->setCaption("September 2014");
    grid_->setRows(7);
    grid_->setCols(7);
    grid_->setFixedRows(1);
    grid_->setFixedCols(0);
    QWidget::setTabOrder(text_, back_);
    QWidget::setTabOrder(back_, on_);
    QWidget::setTabOrder(on_, grid_);

    monthFontSize_ = 14;
    backColour_ = static_cast<std::int32_t>(0x8000000F);
    for (int c = 0; c < 7; ++c) grid_->setTextMatrix(0, c, dayNames_[c + 1].substr(0, 3));
    surface->resize(fm::twipsToPixels(4050), fm::twipsToPixels(2880));
    layout();
    setValue(Date{rt::Today()});
    fm::setTag(text_, "0");
    shownMonthStart_ = 0;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            grid_->setRow(r);
            grid_->setCol(c);
            grid_->setCellAlignment(fm::flexAlignCenterCenter);
        }
    selRow_ = -1;
    startingUp_ = false;

    auto* filter = new Preview(this, surface);
    for (QObject* o : {static_cast<QObject*>(text_), static_cast<QObject*>(back_), static_cast<QObject*>(on_),
                       static_cast<QObject*>(grid_)})
        o->installEventFilter(filter);
    QObject::connect(text_, &fm::TextBox::Change, surface, [this] { onTextChange(); });
    QObject::connect(back_, &fm::CommandButton::Click, surface, [this] { AdvanceMonth(-1); });
    QObject::connect(on_, &fm::CommandButton::Click, surface, [this] { AdvanceMonth(1); });
    QObject::connect(grid_, &fm::FlexGrid::Click, surface, [this] { gridClick(); });
}

DateSelector::~DateSelector() { delete widget_.data(); }

QWidget* DateSelector::CreateWidget(QWidget* parent) noexcept {
    if (!widget_) return nullptr;
    widget_->setParent(parent);
    widget_->show();
    return widget_;
}

void DateSelector::InitProperties() noexcept {
    longMonths_ = false;
    longDays_ = true;
    autoSelectAll_ = false;
    monthOnly_ = false;
    noDateString_.clear();
    anyDayString_.clear();
    weekStartDay_ = 1;
    const double defaults[6] = {0, 14737663, 0, 16777215, 0, 14737632};
    for (int i = 0; i < 6; ++i) colours_[i] = defaults[i];
}

// Bag keys of the six grid colours, in the order they are read and written.
namespace {
struct ColourKey {
    const char* key;
    int which;
    double def;
};
constexpr ColourKey kColourKeys[] = {
    {"OtherMonthCol", 4, 0},     {"OtherMonthBackCol", 5, 14737632}, {"UnselectedCol", 2, 0},
    {"UnselectedBackCol", 3, 16777215}, {"SelectedCol", 0, 0},      {"SelectedBackCol", 1, 14737663},
};
} // namespace

dz::com::HRESULT DateSelector::ReadProperties(const fm::PropertyBag& bag, dz::com::ExcepInfo* excep) noexcept {
    try {
        auto asBool = [](const Variant& v) { return v.toBool(); };
        auto asInt16 = [](const Variant& v) { return v.toInt16(); };
        auto asText = [](const Variant& v) { return v.toString(); };
        longMonths_ = bagValue(bag, "LongMonths", Variant(true), asBool);
        longDays_ = bagValue(bag, "LongDays", Variant(true), asBool);
        monthFontSize_ = bagValue(bag, "MonthFontSize", Variant(std::int16_t(14)), asInt16);
        autoSelectAll_ = bagValue(bag, "AutoSelectAll", Variant(false), asBool);
        monthOnly_ = bagValue(bag, "MonthOnly", Variant(false), asBool);
        noDateString_ = bagValue(bag, "NotADate", Variant(""), asText);
        anyDayString_ = bagValue(bag, "AnyDayText", Variant(""), asText);
        backColour_ = bagValue(bag, "BackColour", Variant(std::int32_t(0x8000000F)),
                               [](const Variant& v) { return v.toInt32(); });
        weekStartDay_ = bagValue(bag, "WeekStartDay", Variant(std::int16_t(1)), asInt16);
        for (const ColourKey& k : kColourKeys)
            colours_[k.which] = bagValue(bag, k.key, Variant(k.def), [](const Variant& v) { return v.toDouble(); });
        FillCalendarGrid(true);
        return dz::com::S_OK;
    } catch (const dz::com::Error& e) {
        if (excep) *excep = {e.number(), e.source().empty() ? "DateSelector" : e.source(), e.description()};
        return dz::com::DISP_E_EXCEPTION;
    } catch (...) {
        return dz::com::E_FAIL;
    }
}

dz::com::HRESULT DateSelector::WriteProperties(fm::PropertyBag& bag) noexcept {
    try {
        bag.WriteProperty("LongMonths", Variant(longMonths_), Variant(true));
        bag.WriteProperty("LongDays", Variant(longDays_), Variant(true));
        bag.WriteProperty("MonthFontSize", Variant(monthFontSize_), Variant(std::int16_t(14)));
        bag.WriteProperty("AutoSelectAll", Variant(autoSelectAll_), Variant(false));
        bag.WriteProperty("MonthOnly", Variant(monthOnly_), Variant(false));
        bag.WriteProperty("NotADate", Variant(noDateString_), Variant(""));
        bag.WriteProperty("AnyDayText", Variant(anyDayString_), Variant(""));
        bag.WriteProperty("BackColour", Variant(backColour_), Variant(std::int32_t(0x8000000F)));
        bag.WriteProperty("WeekStartDay", Variant(weekStartDay_), Variant(std::int16_t(1)));
        for (const ColourKey& k : kColourKeys) bag.WriteProperty(k.key, Variant(colours_[k.which]), Variant(k.def));
        return dz::com::S_OK;
    } catch (...) {
        return dz::com::E_FAIL;
    }
}

// ---- members

void DateSelector::setLongMonths(bool on) {
    longMonths_ = on;
    ShowMonthCaption();
}

void DateSelector::setLongDays(bool on) {
    longDays_ = on;
    FillDayHeaders();
}

std::int16_t DateSelector::DaysInMonth(Variant& monthNo, Variant& year) {
    const int m = monthNo.toInt16();
    int y = year.toInt16();
    if (m == 4 || m == 6 || m == 9 || m == 11) return 30;
    if (m != 2) return 31;
    if (y < 0) return 29;
    // A two-digit year is placed by the runtime's window; the caller's variable stays as it was.
    y = rt::expandYear(y);
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return leap ? 29 : 28;
}

void DateSelector::setMonthFontSize(Variant size) {
    monthFontSize_ = size.toInt16();
    ShowMonthCaption();
}

Date DateSelector::Value() const {
    if (text_ && IsNoDateText(text_->Text())) return Date{0};
    return Date{value_};
}

void DateSelector::setValue(Date d) {
    if (noDateString_.empty() || d.value != 0) {
        double v = std::trunc(d.value);
        if (v < rt::oleMinDate || v > rt::oleMaxDate) rt::raiseRuntime(rt::errInvalidProcedureCall, kLibraryName);
        value_ = v;
        FillCalendarGrid(false);
        ShowDateText(false);
        RaiseEvent(1, "Change");
    } else if (text_) {
        text_->setText(noDateString_);
    }
}

void DateSelector::SetToString(std::string text) {
    if (text != noDateString_ || noDateString_.empty()) {
        const double d = std::trunc(rt::CDate(text)); // 13 when it is no date
        value_ = d;
        FillCalendarGrid(false);
        ShowDateText(false);
    } else if (text_) {
        text_->setText(noDateString_);
    }
}

bool DateSelector::DateSet() const { return !(text_ && IsNoDateText(text_->Text())); }

void DateSelector::SelectAll() {
    if (!text_) return;
    text_->setSelection(0, static_cast<int>(text_->text().size()));
}

void DateSelector::setMonthOnly(bool on) {
    monthOnly_ = on;
    ShowDateText(false);
}

void DateSelector::setAnyDayString(std::string s) {
    anyDayString_ = std::move(s);
    ShowDateText(false);
}

void DateSelector::step(const char* interval, int n) {
    double d;
    try {
        d = rt::DateAdd(interval, n, Value().value);
    } catch (const dz::com::Error&) {
        return; // past the ends of the calendar: nothing to step to
    }
    if (d < rt::oleMinDate || d > rt::oleMaxDate) return;
    setValue(Date{d});
}

void DateSelector::AdvanceMonth(int n) {
    step("m", n);
    ShowDateText(false);
}

void DateSelector::AdvanceYear(int n) {
    step("yyyy", n);
    ShowDateText(false);
}

void DateSelector::AdvanceDate(int n) {
    step("d", n);
    ShowDateText(false);
}

std::string DateSelector::DateAsString(std::string format) const {
    if (format.empty()) format = monthOnly_ ? "mmmm yyyy" : "d mmmm yyyy";
    return rt::FormatDate(Value().value, format);
}

void DateSelector::Today() {
    setValue(Date{rt::Today()});
    ShowDateText(false);
}

void DateSelector::setBackColour(std::int32_t c) {
    backColour_ = c;
    FillCalendarGrid(false);
}

void DateSelector::setWeekStartDay(std::int16_t d) {
    weekStartDay_ = d;
    shownMonthStart_ = 0;
    FillCalendarGrid(false);
}

void DateSelector::setColour(int which, double value) {
    colours_[which] = value;
    FillCalendarGrid(true);
}

// ---- text state

int DateSelector::tagState() const { return text_ ? static_cast<int>(rt::Val(fm::Tag(text_))) : 0; }
void DateSelector::setTagFlag(int flag) {
    if (text_) fm::setTag(text_, std::to_string(tagState() | flag));
}
void DateSelector::clearTagFlag(int flag) {
    if (text_) fm::setTag(text_, std::to_string(tagState() & ~flag));
}

bool DateSelector::IsNoDateText(std::string_view text) const {
    return !noDateString_.empty() && rt::UCase(text) == rt::UCase(noDateString_);
}

void DateSelector::ShowDateText(bool takeFocus) {
    if (!text_ || (tagState() & SyncingFlag)) return;
    setTagFlag(SyncingFlag);
    const rt::DateParts p = rt::splitDate(value_);
    std::string s = monthOnly_ ? anyDayString_ + monthLetters(p.month) + " " + std::to_string(p.year)
                               : std::to_string(p.day) + " " + monthLetters(p.month) + " " + std::to_string(p.year);
    try {
        text_->setText(s);
    } catch (...) {
        clearTagFlag(SyncingFlag);
        throw;
    }
    clearTagFlag(SyncingFlag);
    text_->setCursorPosition(static_cast<int>(text_->text().size()));
    if (takeFocus) text_->setFocus(Qt::OtherFocusReason);
}

void DateSelector::setParts(int year, int month, int day) {
    double d;
    try {
        d = rt::DateSerial(year, month, day);
    } catch (const dz::com::Error&) {
        return; // no valid date: the value stays, and no error reaches the user
    }
    if (d < rt::oleMinDate || d > rt::oleMaxDate) return;
    setValue(Date{d});
}

void DateSelector::SetDay(int day) {
    const rt::DateParts p = rt::splitDate(value_);
    setParts(p.year, p.month, day);
}
void DateSelector::SetMonth(int month) {
    const rt::DateParts p = rt::splitDate(value_);
    setParts(p.year, month, p.day);
}
void DateSelector::SetYear(int year) {
    const rt::DateParts p = rt::splitDate(value_);
    setParts(year, p.month, p.day);
}
// Month and day in one step, so that "30 Ap" typed on the 31st of a month
// lands on 30 April instead of rolling through 31 April into May.
void DateSelector::SetMonthAndDay(int month, int day) {
    const rt::DateParts p = rt::splitDate(value_);
    setParts(p.year, month, day);
}

// ---- typing

void DateSelector::onTextChange() {
    const int state = tagState();
    if (state & (DeletingFlag | RewritingFlag)) return;
    if (!(state & SyncingFlag) && !IsNoDateText(text_->Text())) {
        std::string s = text_->Text();
        setTagFlag(SyncingFlag);
        bool ok = false;
        try {
            ok = ParseTypedDate(s);
            if (!s.empty() && ok) {
                if (auto d = rt::parseDate(s); d && *d >= rt::oleMinDate && *d <= rt::oleMaxDate)
                    setValue(Date{*d});
            }
        } catch (...) {
            clearTagFlag(SyncingFlag);
            throw;
        }
        clearTagFlag(SyncingFlag);
        if (s.empty() || !ok) {
            setTagFlag(RewritingFlag);
            text_->setText(s);
            text_->setCursorPosition(static_cast<int>(text_->text().size()));
            clearTagFlag(RewritingFlag);
        }
    }
    RaiseEvent(1, "Change");
}

bool DateSelector::ParseTypedDate(std::string& s) {
    if (s.empty()) return true;
    int d = 1;
    std::string p, r;
    if (monthOnly_) {
        r = s;
        if (!anyDayString_.empty() && s.starts_with(anyDayString_)) r = s.substr(anyDayString_.size());
    } else {
        if (!FirstCharIsDigit(s)) {
            s.clear();
            return false;
        }
        if (s.size() == 1) {
            SetDay(s[0] - '0');
            return true;
        }
        d = readNumber(s);
        if (d > 100) {
            d = readNumber(s.substr(0, 2));
            if (d > 31) d = readNumber(s.substr(0, 1));
            s = std::to_string(d);
            SetDay(d);
            return false;
        }
        if (d >= 32) {
            s = s.substr(0, 1);
            SetDay(readNumber(s));
            return false;
        }
        r = s.substr(1);
        while (!r.empty() && (IsSeparator(r) || isDigitChar(r))) r.erase(0, 1);
        if (r.empty()) {
            const std::string t = s;
            s = std::to_string(d);
            if (IsSeparator(std::string_view(t).substr(t.size() - 1))) s += t.back();
            SetDay(d);
            return s == t;
        }
        p = std::to_string(d) + " ";
    }

    const std::string first = leftChars(r, 1);
    const std::string second = leftChars(withoutFirstChar(r), 1);
    int m = MonthFromAbbreviation(leftChars(r, 3));
    if (m == -1) {
        m = MonthFromAbbreviation(leftChars(r, 2));
        if (m > 0) s = p + monthLetters(m);
        else if (m == 0) s = p + rt::UCase(first) + rt::LCase(second);
        if (m == -1) {
            m = MonthFromAbbreviation(first);
            if (m > 0) s = p + monthLetters(m);
            else if (m == 0) s = p + rt::UCase(first);
            else s = p;
        }
        if (m > 0 && monthOnly_) SetMonth(m);
        else if (m > 0) SetMonthAndDay(m, d);
        else if (!monthOnly_) SetDay(d); // the typed day stays though no month begins so
        return false;
    }
    if (m == 0) {
        const std::string t = s;
        s = p + rt::UCase(first) + rt::LCase(second);
        SetDay(d);
        return s == t;
    }

    // One month: a day past the month's length (February counted as 29)
    // becomes its last day; the text keeps the day as typed.
    if (d > 28) {
        Variant mv(static_cast<std::int16_t>(m)), yv(static_cast<std::int16_t>(-1));
        d = std::min<int>(d, DaysInMonth(mv, yv));
    }
    while (!r.empty() && !isDigitChar(r)) r.erase(0, charLen(r));
    const std::string t = s;
    s = p + monthLetters(m) + " ";
    const int y = readNumber(r);
    int n = 0;
    while (n < 4 && !r.empty() && isDigitChar(r)) {
        s += r[0];
        r.erase(0, 1);
        ++n;
    }
    const rt::DateParts stored = rt::splitDate(value_);
    if (m < stored.month && n == 0) SetYear(stored.year + 1); // a day typed without a year lies ahead
    if (n == 4) SetYear(y);
    if (n == 2) {
        if (y == 19 || y == 20) {
            SetYear(2000 + y);
        } else {
            int full = 1900 + y;
            if (full < rt::Year(rt::Today())) full += 100;
            SetYear(full);
        }
    }
    SetMonthAndDay(m, d);
    return s == t;
}

// ---- keys and focus

bool DateSelector::preview(QObject* target, QEvent* e) {
    if (!text_) return false;
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        const int code = fm::keyCodeOf(k->key() == Qt::Key_Backtab ? Qt::Key_Tab : k->key());
        const int shift = fm::shiftOf(k->modifiers());
        if ((code == fm::vbKeyDelete || code == fm::vbKeyBack) && shift == 0) {
            if (text_->text().isEmpty()) fm::SendKeys("+{tab}");
            setTagFlag(DeletingFlag);
        } else {
            clearTagFlag(DeletingFlag);
        }
        const char* interval = nullptr;
        int n = 0;
        if (shift == 0) {
            switch (code) {
            case fm::vbKeyUp: interval = "d", n = -7; break;
            case fm::vbKeyDown: interval = "d", n = 7; break;
            case fm::vbKeyLeft: interval = "d", n = -1; break;
            case fm::vbKeyRight: interval = "d", n = 1; break;
            case fm::vbKeyPageUp: interval = "m", n = -1; break;
            case fm::vbKeyPageDown: interval = "m", n = 1; break;
            default: break;
            }
        } else if (shift & fm::vbCtrlMask) {
            if (code == fm::vbKeyPageUp) interval = "yyyy", n = -1;
            if (code == fm::vbKeyPageDown) interval = "yyyy", n = 1;
        }
        if (interval) {
            step(interval, n);
            ShowDateText(true);
        }
        // A digit typed on the grid starts a date in the text box.
        if (target == grid_ && k->text().size() == 1 && k->text()[0] >= QChar('1') && k->text()[0] <= QChar('9')) {
            text_->setText(fm::ss(k->text()));
            text_->setFocus(Qt::OtherFocusReason);
            text_->setCursorPosition(static_cast<int>(text_->text().size()));
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        const int code = fm::keyCodeOf(k->key());
        if (fm::shiftOf(k->modifiers()) == 0 &&
            (code == fm::vbKeyPageUp || code == fm::vbKeyPageDown || (code >= fm::vbKeyLeft && code <= fm::vbKeyDown)))
            text_->setCursorPosition(static_cast<int>(text_->text().size()));
        return false;
    }
    case QEvent::FocusIn:
        if (target == text_ && autoSelectAll_) SelectAll();
        return false;
    case QEvent::FocusOut: {
        auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Another window taking over leaves the box as it is; the box is
        // left only for another control.
        if (target == text_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !IsNoDateText(text_->Text()))
            ShowDateText(false);
        return false;
    }
    default: return false;
    }
}

// ---- the month grid

void DateSelector::ShowMonthCaption() {
    if (caption_) caption_->setCaption(rt::FormatDate(shownMonthStart_, "mmmm yyyy"));
}

void DateSelector::FillDayHeaders() {
    if (!grid_) return;
    int k = weekStartDay_;
    for (int c = 0; c < 7; ++c) {
        if (k < 0 || k > 7) rt::raiseRuntime(9, kLibraryName); // no such day name
        grid_->setTextMatrix(0, c, dayNames_[k].substr(0, 3));
        k = k >= 7 ? 1 : k + 1;
    }
}

// The grid draws its current cell highlighted: it is kept on the selected
// day and highlighted in the selected colours, so that what the user sees
// is the day the control holds.
void DateSelector::restoreCurrentCell() {
    if (selRow_ <= 0) return;
    QPalette p = grid_->palette();
    p.setColor(QPalette::Highlight, fm::qColor(rt::CLng(colours_[Selected + 1])));
    p.setColor(QPalette::HighlightedText, fm::qColor(rt::CLng(colours_[Selected])));
    grid_->setPalette(p);
    grid_->setRow(selRow_);
    grid_->setCol(selCol_);
}

void DateSelector::paintCell(int row, int col, int pair) {
    grid_->setRow(row);
    grid_->setCol(col);
    grid_->setCellForeColor(rt::CLng(colours_[pair]));
    grid_->setCellBackColor(rt::CLng(colours_[pair + 1]));
}

void DateSelector::FillCalendarGrid(bool force) {
    if (startingUp_ || !grid_) return;
    if (!force && shownMonthStart_ != 0 && sameMonth(value_, shownMonthStart_)) {
        const int n = firstCol_ + rt::Day(value_) - 1;
        const int row = n / 7 + 1, col = n % 7;
        if (selRow_ > 0) {
            if (selRow_ == row && selCol_ == col) return;
            paintCell(selRow_, selCol_, Unselected);
        }
        selRow_ = row;
        selCol_ = col;
        paintCell(row, col, Selected);
        restoreCurrentCell();
        return;
    }
    shownMonthStart_ = rt::DateSerial(rt::Year(value_), rt::Month(value_), 1);
    // The month's last day counted from its length, so that December 9999
    // needs no date past the calendar's end.
    Variant mv(static_cast<std::int16_t>(rt::Month(value_))), yv(static_cast<std::int16_t>(rt::Year(value_)));
    const double last = shownMonthStart_ + DaysInMonth(mv, yv) - 1;
    ShowMonthCaption();
    FillDayHeaders();
    const int w = rt::Weekday(shownMonthStart_);
    firstRow_ = 1;
    firstCol_ = w - weekStartDay_;
    if (firstCol_ < 0) firstCol_ += 7;
    // Day numbers are counted rather than read from dates, so that the
    // months around the calendar's first and last ones need no date.
    const int length = static_cast<int>(last - shownMonthStart_) + 1;
    int prevMonth = rt::Month(value_) - 1, prevYear = rt::Year(value_);
    if (prevMonth == 0) prevMonth = 12, --prevYear;
    Variant pm(static_cast<std::int16_t>(prevMonth)), py(static_cast<std::int16_t>(prevYear));
    int day = DaysInMonth(pm, py);
    for (int c = firstCol_ - 1; c >= 0; --c, --day) {
        grid_->setTextMatrix(1, c, std::to_string(day));
        paintCell(1, c, OtherMonth);
    }
    selRow_ = -1;
    int pair = Unselected;
    const int selectedDay = static_cast<int>(value_ - shownMonthStart_) + 1;
    int n = 1; // days from the shown month's first
    for (int row = 1; row <= 6; ++row) {
        for (int col = row == 1 ? firstCol_ : 0; col <= 6; ++col, ++n) {
            grid_->setTextMatrix(row, col, std::to_string(n <= length ? n : n - length));
            if (n == selectedDay) {
                paintCell(row, col, Selected);
                selRow_ = row;
                selCol_ = col;
            } else {
                paintCell(row, col, pair);
            }
            if (n == length) {
                lastRow_ = row;
                lastCol_ = col;
                pair = OtherMonth;
            }
        }
    }
    restoreCurrentCell();
}

double DateSelector::CellToDate(int row, int col) const {
    const int day = static_cast<int>(rt::Val(grid_->TextMatrix(row, col)));
    int month = rt::Month(shownMonthStart_);
    auto before = [](int r1, int c1, int r2, int c2) { return r1 < r2 || (r1 == r2 && c1 < c2); };
    if (before(row, col, firstRow_, firstCol_)) --month;
    else if (before(lastRow_, lastCol_, row, col)) ++month;
    return rt::DateSerial(rt::Year(shownMonthStart_), month, day);
}

void DateSelector::gridClick() {
    if (grid_->Row() <= 0) return;
    setValue(Date{CellToDate(grid_->Row(), grid_->Col())});
    ShowDateText(true);
}

// ---- layout

void DateSelector::layout() {
    if (!widget_ || !grid_) return;
    const int w = fm::Width(widget_);
    const int h = fm::Height(widget_);
    fm::setWidth(text_, w);
    fm::setWidth(grid_, w); // the grid keeps its left offset and so runs past the right edge
    fm::setHeight(grid_, std::max(0, h - fm::Top(grid_)));
    const int t = fm::Width(grid_) - 195;
    const int hh = fm::Height(grid_) - 65;
    const int r = std::max(0, hh / 7);
    for (int i = 0; i < 7; ++i) grid_->setRowHeight(i, r);
    grid_->setRowHeight(0, std::max(0, hh - 6 * r));
    const int c = std::max(0, t / 7);
    for (int i = 0; i < 7; ++i) grid_->setColWidth(i, c);
    grid_->setColWidth(6, std::max(0, t - 6 * c));
    const int onLeft = fm::Left(text_) + fm::Width(text_) - fm::Width(on_) - 120;
    fm::setLeft(on_, onLeft);
    fm::setWidth(caption_, std::max(0, onLeft - fm::Left(back_) - fm::Width(back_)));
}

// ---- the member table

const dz::com::ClassMembers<DateSelector>& DateSelector::members() {
    using D = DateSelector;
    using dz::com::Guid;
    static const auto m = [] {
        dz::com::ClassMembers<D> t("DateSelector", kLibraryName);
        t.interfaces({Guid::fromString(kDateSelectorIid), Guid::fromString(kDateSelectorIidV1)})
            .getter("LONGMONTHS", 0x68030032, &D::LongMonths)
            .letter("LONGMONTHS", 0x68030032, &D::setLongMonths)
            .getter("LongDays", 0x68030031, &D::LongDays)
            .letter("LongDays", 0x68030031, &D::setLongDays)
            .method("DaysInMonth", 0x60030047, &D::DaysInMonth)
            .getter("MonthFontSize", 0x68030030, &D::MonthFontSize)
            .letter("MonthFontSize", 0x68030030, &D::setMonthFontSize)
            .getter("Value", 0x6803002F, &D::Value)
            .letter("Value", 0x6803002F, &D::setValue)
            .method("SetToString", 0x6003004B, &D::SetToString)
            .getter("DateSet", 0x6803002E, &D::DateSet)
            .method("SelectAll", 0x6003004C, &D::SelectAll)
            .getter("AutoSelectAll", 0x6803002D, &D::AutoSelectAll)
            .letter("AutoSelectAll", 0x6803002D, &D::setAutoSelectAll)
            .getter("MonthOnly", 0x6803002C, &D::MonthOnly)
            .letter("MonthOnly", 0x6803002C, &D::setMonthOnly)
            .getter("NoDateString", 0x6803002B, &D::NoDateString)
            .letter("NoDateString", 0x6803002B, &D::setNoDateString)
            .getter("AnyDayString", 0x6803002A, &D::AnyDayString)
            .letter("AnyDayString", 0x6803002A, &D::setAnyDayString)
            .rawMethod("AdvanceMonth", 0x6003004D,
                       [](D& s, std::vector<Variant>& a) { s.AdvanceMonth(optionalInt16(a, 1)); return Variant(); })
            .rawMethod("AdvanceYear", 0x6003004E,
                       [](D& s, std::vector<Variant>& a) { s.AdvanceYear(optionalInt16(a, 1)); return Variant(); })
            .rawMethod("AdvanceDate", 0x6003004F,
                       [](D& s, std::vector<Variant>& a) { s.AdvanceDate(optionalInt16(a, 1)); return Variant(); })
            .rawGet("DateAsString", 0x68030029,
                    [](D& s, std::vector<Variant>& a) {
                        if (a.size() > 1) dz::com::detail::raiseWrongArgumentCount();
                        std::string f = (a.empty() || a[0].isMissing()) ? std::string() : a[0].toString();
                        return Variant(s.DateAsString(f));
                    })
            .method("Today", 0x60030050, &D::Today)
            .getter("BackColour", 0x68030028, &D::BackColour)
            .letter("BackColour", 0x68030028, &D::setBackColour)
            .getter("WeekStartDay", 0x68030057, &D::WeekStartDay)
            .letter("WeekStartDay", 0x68030057, &D::setWeekStartDay);
        const struct {
            const char* name;
            dz::com::DispId id;
            int which;
        } colours[] = {
            {"SelectedDateTextColour", 0x68030056, 0},   {"SelectedDateBackColour", 0x68030055, 1},
            {"UnselectedDateTextColour", 0x68030054, 2}, {"UnselectedDateBackColour", 0x68030053, 3},
            {"OtherMonthsTextColour", 0x68030052, 4},    {"OtherMonthsBackColour", 0x68030051, 5},
        };
        for (const auto& c : colours) {
            const int which = c.which;
            t.rawGet(c.name, c.id, [which](D& s, std::vector<Variant>& a) {
                dz::com::detail::checkCount(a, 0);
                return Variant(s.colour(which));
            });
            t.rawPut(c.name, c.id, [which](D& s, std::vector<Variant>& a) {
                dz::com::detail::checkCount(a, 1);
                s.setColour(which, a[0].toDouble());
                return Variant();
            });
        }
        return t;
    }();
    return m;
}

} // namespace pickwell
