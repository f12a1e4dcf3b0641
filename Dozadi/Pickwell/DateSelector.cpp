/*
 * Runs a date picker made of a text box, two month buttons, a month caption and a grid of one
 * header row and six weeks. The buttons, a click on a day and most date-changing members end in
 * setValue, which stores a whole day in value_, updates the grid and then the text, and raises
 * Change. FillCalendarGrid repaints just the old and the new day while the month stays the same,
 * and rebuilds all cells otherwise. It relies on shownMonthStart_, firstCol_ and the selected cell
 * describing what the grid shows, so whatever shifts the columns must reset shownMonthStart_ or
 * force a refill.
 */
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

#include <QEvent>
#include <QPalette>
#include <QWidget>

#include <cmath>

using dz::com::Date;
using dz::com::Variant;
namespace rt = dz::rt;
namespace fm = dz::forms;

namespace pickwell {

namespace {

// The control's surface: it lays the constituents out again when resized.
class Surface final : public QWidget {
public:
    // Holds a plain pointer to its owner, which works because the DateSelector deletes this
    // surface in its destructor.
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
        // Starts as false, so an event goes on to its control unless preview claims it.
        bool eaten = false;
        guarded([&] { eaten = owner_->preview(o, e); });
        return eaten;
    }

private:
    DateSelector* owner_;
};

// Compares the year too, or the same month of two different years would count as one page of the
// calendar.
bool sameMonth(double a, double b) { return rt::Year(a) == rt::Year(b) && rt::Month(a) == rt::Month(b); }

// A value read from a bag: a missing or mistyped one takes the default.
template <class F>
auto bagValue(const fm::PropertyBag& bag, const char* name, const Variant& def, F convert) {
    try {
        return convert(bag.ReadProperty(name, def));
    } catch (...) {
        // The default goes through the same conversion, so both paths return one type. A default
        // that cannot be converted still throws to the caller.
        return convert(def);
    }
}

// Reads the one optional argument of the Advance methods: AdvanceMonth without an argument gives
// def, here 1, while -3 gives three months back. More than one argument is an error.
int optionalInt16(std::vector<Variant>& a, int def) {
    if (a.size() > 1) dz::com::detail::raiseWrongArgumentCount();
    if (a.empty() || a[0].isMissing()) return def;
    return a[0].toInt16();
}

// Each value is the index of a text colour in colours_, with its background one place further on:
// Unselected uses colours_[2] for the text and colours_[3] behind it.
enum ColourPair { Selected = 0, Unselected = 2, OtherMonth = 4 };

} // namespace

// ---- creation

DateSelector::DateSelector() : ControlObject(&liveObjects()) {
    // Makes FillCalendarGrid return at once, so the setValue call below stores today's date
    // without filling a half-prepared grid.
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
    // Stands in until the first ShowMonthCaption, as the grid fill that would set the caption is
    // held back during start-up.
    caption_->setCaption("September 2014");
    grid_->setRows(7);
    grid_->setCols(7);
    grid_->setFixedRows(1);
    grid_->setFixedCols(0);
    QWidget::setTabOrder(text_, back_);
    QWidget::setTabOrder(back_, on_);
    QWidget::setTabOrder(on_, grid_);

    monthFontSize_ = 14;
    // The literal is larger than a signed 32-bit number can hold, hence the cast; it is stored as
    // a negative value.
    backColour_ = static_cast<std::int32_t>(0x8000000F);
    // Place 0 of the names is skipped, so column 0 reads "Sun" and column 6 "Sat".
    for (int c = 0; c < 7; ++c) grid_->setTextMatrix(0, c, dayNames_[c + 1].substr(0, 3));
    surface->resize(fm::twipsToPixels(4050), fm::twipsToPixels(2880));
    // Called by hand because Qt sends no resize event to a widget that has not been shown yet.
    layout();
    setValue(Date{rt::Today()});
    fm::setTag(text_, "0");
    // Zero means that no month is in the grid, which forces a full fill next time. It cannot be
    // mistaken for a real month, as day 0 of OLE dates is 30 December 1899 and not the first of a
    // month.
    shownMonthStart_ = 0;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            // Alignment applies to the grid's current cell, so each cell, headers included, is
            // made current in turn.
            grid_->setRow(r);
            grid_->setCol(c);
            grid_->setCellAlignment(fm::flexAlignCenterCenter);
        }
    selRow_ = -1;
    startingUp_ = false;

    // Filter and signals are attached last, so that the text and cell changes made above do not
    // come back as user input. The surface is the parent or context of them all, which ends them
    // together with it.
    auto* filter = new Preview(this, surface);
    for (QObject* o : {static_cast<QObject*>(text_), static_cast<QObject*>(back_), static_cast<QObject*>(on_),
                       static_cast<QObject*>(grid_)})
        o->installEventFilter(filter);
    QObject::connect(text_, &fm::TextBox::Change, surface, [this] { onTextChange(); });
    QObject::connect(back_, &fm::CommandButton::Click, surface, [this] { AdvanceMonth(-1); });
    QObject::connect(on_, &fm::CommandButton::Click, surface, [this] { AdvanceMonth(1); });
    QObject::connect(grid_, &fm::FlexGrid::Click, surface, [this] { gridClick(); });
}

// The surface is the parent of the constituents and of the event filter, so deleting it removes
// them as well. If it is already gone the pointer is null, and deleting null does nothing.
DateSelector::~DateSelector() { delete widget_.data(); }

QWidget* DateSelector::CreateWidget(QWidget* parent) noexcept {
    if (!widget_) return nullptr;
    widget_->setParent(parent);
    // Qt hides a widget when it gets a new parent, so it has to be shown again.
    widget_->show();
    return widget_;
}

// Sets the starting values of a new control and touches fields only, without refilling the grid.
// The month font size and back colour keep what the constructor gave them.
void DateSelector::InitProperties() noexcept {
    longMonths_ = false;
    longDays_ = true;
    autoSelectAll_ = false;
    monthOnly_ = false;
    noDateString_.clear();
    anyDayString_.clear();
    weekStartDay_ = 1;
    // In the index order of colours_: text and background for the selected day, the other days of
    // the month, and the days of neighbouring months.
    const double defaults[6] = {0, 14737663, 0, 16777215, 0, 14737632};
    for (int i = 0; i < 6; ++i) colours_[i] = defaults[i];
}

// Bag keys of the six grid colours, in the order they are read and written.
namespace {
// Ties a bag key to its place in colours_. Reading and writing both loop over this one table, so
// they cannot drift apart; its defaults equal those in InitProperties and have to be changed
// together with them.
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

// No exception may leave this method, so each ends as a result code, and a known error also fills
// excep when the caller passed one. Properties are read one by one into the fields, and the grid
// is filled once at the end.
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
        // The bag key differs from the member's public name, NoDateString; stored controls are
        // found by this key, so it has to match WriteProperties.
        noDateString_ = bagValue(bag, "NotADate", Variant(""), asText);
        anyDayString_ = bagValue(bag, "AnyDayText", Variant(""), asText);
        backColour_ = bagValue(bag, "BackColour", Variant(std::int32_t(0x8000000F)),
                               [](const Variant& v) { return v.toInt32(); });
        weekStartDay_ = bagValue(bag, "WeekStartDay", Variant(std::int16_t(1)), asInt16);
        for (const ColourKey& k : kColourKeys)
            colours_[k.which] = bagValue(bag, k.key, Variant(k.def), [](const Variant& v) { return v.toDouble(); });
        // Forced, because colours or the first day of the week may have changed while the month
        // did not. A WeekStartDay outside 0 to 7 makes FillDayHeaders raise an error, which is
        // reported by the handler below.
        FillCalendarGrid(true);
        return dz::com::S_OK;
    } catch (const dz::com::Error& e) {
        if (excep) *excep = {e.number(), e.source().empty() ? "DateSelector" : e.source(), e.description()};
        return dz::com::DISP_E_EXCEPTION;
    } catch (...) {
        return dz::com::E_FAIL;
    }
}

// The last argument of each call is the property's default. As a property bag may leave out a
// value equal to its default, these must agree with ReadProperties, or such a value would come
// back changed.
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
    // Century years count only when divisible by 400: 2000 and 2024 give 29 days, 1900 gives 28.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return leap ? 29 : 28;
}

void DateSelector::setMonthFontSize(Variant size) {
    monthFontSize_ = size.toInt16();
    ShowMonthCaption();
}

// While the text box shows the no-date text the answer is 0, although value_ still holds the last
// real date.
Date DateSelector::Value() const {
    if (text_ && IsNoDateText(text_->Text())) return Date{0};
    return Date{value_};
}

// With a no-date text configured, a value of 0 means no date: the text changes, but value_ and the
// grid stay and this method raises no event. Any other value is stored as a day, and the event
// comes last so that its handler finds value, grid and text in step.
void DateSelector::setValue(Date d) {
    if (noDateString_.empty() || d.value != 0) {
        // Drops the time of day, so 45000.75 becomes 45000. Truncating towards zero is right for
        // negative dates too, because OLE keeps the time as a positive fraction there: -1.25 is
        // 6:00 on day -1.
        double v = std::trunc(d.value);
        // Checked before value_ is assigned, so a date out of range leaves the control as it was.
        if (v < rt::oleMinDate || v > rt::oleMaxDate) rt::raiseRuntime(rt::errInvalidProcedureCall, kLibraryName);
        value_ = v;
        FillCalendarGrid(false);
        ShowDateText(false);
        RaiseEvent(1, "Change");
    } else if (text_) {
        text_->setText(noDateString_);
    }
}

// Accepts either the configured no-date text or something CDate can read. A text it cannot read
// raises the error before value_ is touched. Unlike setValue, this method does not raise Change
// itself.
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

// Moves by n units of a DateAdd interval and stores the result through setValue. Months end where
// they must: 31 January plus one month gives the last day of February. A step beyond the
// calendar's range leaves the date unchanged and reports nothing.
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
    // Rewrites the text even when step found nowhere to go, so it shows the value in force.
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
    // An empty format picks the control's own one, without the day when monthOnly_ is set; a
    // format from the caller is used as given.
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
    // Another first day moves all the columns, so the shown month is forgotten to get past the
    // same-month shortcut in FillCalendarGrid.
    shownMonthStart_ = 0;
    FillCalendarGrid(false);
}

void DateSelector::setColour(int which, double value) {
    colours_[which] = value;
    // Forced, since the shortcut for an unchanged month would leave most cells in their old
    // colours.
    FillCalendarGrid(true);
}

// ---- the month grid

void DateSelector::ShowMonthCaption() {
    if (caption_) caption_->setCaption(rt::FormatDate(shownMonthStart_, "mmmm yyyy"));
}

void DateSelector::FillDayHeaders() {
    if (!grid_) return;
    int k = weekStartDay_;
    for (int c = 0; c < 7; ++c) {
        // Can fail on the first pass at most, because k stays within 1 to 7 afterwards; a bad
        // start day is therefore raised before any heading has changed.
        if (k < 0 || k > 7) rt::raiseRuntime(9, kLibraryName); // no such day name
        grid_->setTextMatrix(0, c, dayNames_[k].substr(0, 3));
        // Wraps from Saturday to Sunday: a start of 2 gives 2, 3, 4, 5, 6, 7, 1, that is Mon to
        // Sun.
        k = k >= 7 ? 1 : k + 1;
    }
}

// The grid draws its current cell highlighted: it is kept on the selected
// day and highlighted in the selected colours, so that what the user sees
// is the day the control holds.
void DateSelector::restoreCurrentCell() {
    // Row 0 holds the headings and -1 means no day is selected, so neither has a cell to go back
    // to.
    if (selRow_ <= 0) return;
    QPalette p = grid_->palette();
    p.setColor(QPalette::Highlight, fm::qColor(rt::CLng(colours_[Selected + 1])));
    p.setColor(QPalette::HighlightedText, fm::qColor(rt::CLng(colours_[Selected])));
    grid_->setPalette(p);
    grid_->setRow(selRow_);
    grid_->setCol(selCol_);
}

// Colours apply to the current cell, so painting moves it. Callers finish with restoreCurrentCell,
// or the highlight would stay on the cell painted last.
void DateSelector::paintCell(int row, int col, int pair) {
    grid_->setRow(row);
    grid_->setCol(col);
    grid_->setCellForeColor(rt::CLng(colours_[pair]));
    grid_->setCellBackColor(rt::CLng(colours_[pair + 1]));
}

void DateSelector::FillCalendarGrid(bool force) {
    if (startingUp_ || !grid_) return;
    if (!force && shownMonthStart_ != 0 && sameMonth(value_, shownMonthStart_)) {
        // Finds the day's cell by counting from the top left. With the 1st in column 3, day 15
        // gives n = 3 + 15 - 1 = 17, so row 17 / 7 + 1 = 3 and column 17 % 7 = 3.
        const int n = firstCol_ + rt::Day(value_) - 1;
        const int row = n / 7 + 1, col = n % 7;
        if (selRow_ > 0) {
            if (selRow_ == row && selCol_ == col) return;
            // The old cell belongs to the shown month, since only its days get selected, so the
            // plain colours are the right ones to put back.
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
    // The 1st's distance from the first day of the week. A Wednesday (4) with weeks starting on
    // Monday (2) gives column 2; a Sunday (1) gives -1, which the next line turns into column 6.
    firstCol_ = w - weekStartDay_;
    if (firstCol_ < 0) firstCol_ += 7;
    // Day numbers are counted rather than read from dates, so that the
    // months around the calendar's first and last ones need no date.
    const int length = static_cast<int>(last - shownMonthStart_) + 1;
    int prevMonth = rt::Month(value_) - 1, prevYear = rt::Year(value_);
    // January is preceded by December of the year before.
    if (prevMonth == 0) prevMonth = 12, --prevYear;
    Variant pm(static_cast<std::int16_t>(prevMonth)), py(static_cast<std::int16_t>(prevYear));
    int day = DaysInMonth(pm, py);
    // Fills the cells before the 1st from right to left, counting down from the previous month's
    // length: with firstCol_ 2 and 31 days, column 1 gets 31 and column 0 gets 30.
    for (int c = firstCol_ - 1; c >= 0; --c, --day) {
        grid_->setTextMatrix(1, c, std::to_string(day));
        paintCell(1, c, OtherMonth);
    }
    selRow_ = -1;
    int pair = Unselected;
    const int selectedDay = static_cast<int>(value_ - shownMonthStart_) + 1;
    int n = 1; // days from the shown month's first
    // Six weeks give 42 cells. Even 31 days starting in column 6 take just 37, so the loop reaches
    // the month's last day and the rest goes to the following month.
    for (int row = 1; row <= 6; ++row) {
        for (int col = row == 1 ? firstCol_ : 0; col <= 6; ++col, ++n) {
            // Past the end the count starts again: in a month of 30 days, n = 31 is written as 1.
            grid_->setTextMatrix(row, col, std::to_string(n <= length ? n : n - length));
            if (n == selectedDay) {
                paintCell(row, col, Selected);
                selRow_ = row;
                selCol_ = col;
            } else {
                paintCell(row, col, pair);
            }
            if (n == length) {
                // Remembered for CellToDate, which has to tell this month's cells from the next
                // month's. The colours change from the following cell on.
                lastRow_ = row;
                lastCol_ = col;
                pair = OtherMonth;
            }
        }
    }
    restoreCurrentCell();
}

// A cell holds no more than a day number, so its month follows from where it lies: ahead of the
// 1st it is the previous month, after the last day the next. DateSerial carries the year over:
// with January shown, a leading 30 becomes month 0, day 30, which is 30 December of the year
// before.
double DateSelector::CellToDate(int row, int col) const {
    const int day = static_cast<int>(rt::Val(grid_->TextMatrix(row, col)));
    int month = rt::Month(shownMonthStart_);
    // Compares two cells in reading order, by row first and by column within a row.
    auto before = [](int r1, int c1, int r2, int c2) { return r1 < r2 || (r1 == r2 && c1 < c2); };
    if (before(row, col, firstRow_, firstCol_)) --month;
    else if (before(lastRow_, lastCol_, row, col)) ++month;
    return rt::DateSerial(rt::Year(shownMonthStart_), month, day);
}

void DateSelector::gridClick() {
    // The row of day names holds no dates.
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
    // A control lower than the grid's top edge would give a negative height, so it stops at 0; the
    // other limits below do the same for narrow or flat sizes.
    fm::setHeight(grid_, std::max(0, h - fm::Top(grid_)));
    const int t = fm::Width(grid_) - 195;
    const int hh = fm::Height(grid_) - 65;
    const int r = std::max(0, hh / 7);
    for (int i = 0; i < 7; ++i) grid_->setRowHeight(i, r);
    // The header row takes what whole-number division leaves over: for hh = 1975 the days get 282
    // each and the header 283.
    grid_->setRowHeight(0, std::max(0, hh - 6 * r));
    const int c = std::max(0, t / 7);
    for (int i = 0; i < 7; ++i) grid_->setColWidth(i, c);
    // The last column takes the rest in the same way: 3855 gives six columns of 550 and one of
    // 555.
    grid_->setColWidth(6, std::max(0, t - 6 * c));
    // Keeps the forward button 120 twips inside the text box's right end and stretches the caption
    // between the two buttons. At a width of 4050 the button goes to 3675 and the caption becomes
    // 3675 - 120 - 255 = 3300 wide.
    const int onLeft = fm::Left(text_) + fm::Width(text_) - fm::Width(on_) - 120;
    fm::setLeft(on_, onLeft);
    fm::setWidth(caption_, std::max(0, onLeft - fm::Left(back_) - fm::Width(back_)));
}

// ---- the member table

const dz::com::ClassMembers<DateSelector>& DateSelector::members() {
    using D = DateSelector;
    using dz::com::Guid;
    // Built once, on the first call, and shared by all DateSelector objects. A property's getter
    // and letter carry the same dispatch number, and clients compiled against these numbers call
    // by them, so existing ones must keep their value. The raw entries handle their argument list
    // themselves, which lets them take an optional argument.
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
                        // A left-out format becomes an empty one, for which DateAsString picks its
                        // own.
                        std::string f = (a.empty() || a[0].isMissing()) ? std::string() : a[0].toString();
                        return Variant(s.DateAsString(f));
                    })
            .method("Today", 0x60030050, &D::Today)
            .getter("BackColour", 0x68030028, &D::BackColour)
            .letter("BackColour", 0x68030028, &D::setBackColour)
            .getter("WeekStartDay", 0x68030057, &D::WeekStartDay)
            .letter("WeekStartDay", 0x68030057, &D::setWeekStartDay);
        // Gives the six colours their public names; the last number is the index into colours_,
        // text before background in each pair.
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
            // Copied into both handlers, because the loop variable and the array are gone by the
            // time a client calls them.
            const int which = c.which;
            t.rawGet(c.name, c.id, [which](D& s, std::vector<Variant>& a) {
                dz::com::detail::checkCount(a, 0);
                return Variant(s.colour(which));
            });
            t.rawPut(c.name, c.id, [which](D& s, std::vector<Variant>& a) {
                // Writing takes exactly one argument, the new colour, while reading takes none.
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
