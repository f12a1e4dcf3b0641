// The date selector control: a type-ahead date box above a month caption
// with back and on buttons and a six-week month grid.
#pragma once

#include "platform/forms/Control.h"

#include <QPointer>

#include <cstdint>
#include <string>

class QWidget;
class QObject;
class QEvent;

namespace dz::forms {
class TextBox;
class CommandButton;
class Label;
class FlexGrid;
} // namespace dz::forms

namespace pickwell {

// The type-ahead parser's working tools, free of windows so that it can be
// checked alone: month abbreviations and the reading of a leading number.
namespace datetext {
// "Jan Feb ... Dec ": month m is the four characters from 4m - 4.
inline constexpr const char* kMonthAbbreviations = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec ";
// The three letters of month 1..12.
std::string monthLetters(int month);
// -1 no month begins so, 0 several (or an empty prefix), else the month.
int MonthFromAbbreviation(std::string_view prefix);
// True when the first character is a blank, "/" or "\".
bool IsSeparator(std::string_view text);
// The leading number of a text as the runtime's Val reads it, rounded half
// to even; a number past 16 bits counts as too large (32767 or -32768).
int readNumber(std::string_view text);
} // namespace datetext

class DateSelector final : public dz::forms::ControlObject<DateSelector> {
public:
    DateSelector();
    ~DateSelector() override;

    QWidget* CreateWidget(QWidget* parent) noexcept override;
    void InitProperties() noexcept override;
    dz::com::HRESULT ReadProperties(const dz::forms::PropertyBag& bag, dz::com::ExcepInfo* excep) noexcept override;
    dz::com::HRESULT WriteProperties(dz::forms::PropertyBag& bag) noexcept override;

    static const dz::com::ClassMembers<DateSelector>& members();

    // Members, late-bound.
    bool LongMonths() const { return longMonths_; }
    void setLongMonths(bool on);
    bool LongDays() const { return longDays_; }
    void setLongDays(bool on);
    std::int16_t DaysInMonth(dz::com::Variant& monthNo, dz::com::Variant& year);
    dz::com::Variant MonthFontSize() const { return dz::com::Variant(monthFontSize_); }
    void setMonthFontSize(dz::com::Variant size);
    dz::com::Date Value() const;
    void setValue(dz::com::Date d);
    void SetToString(std::string text);
    bool DateSet() const;
    void SelectAll();
    bool AutoSelectAll() const { return autoSelectAll_; }
    void setAutoSelectAll(bool on) { autoSelectAll_ = on; }
    bool MonthOnly() const { return monthOnly_; }
    void setMonthOnly(bool on);
    std::string NoDateString() const { return noDateString_; }
    void setNoDateString(std::string s) { noDateString_ = std::move(s); }
    std::string AnyDayString() const { return anyDayString_; }
    void setAnyDayString(std::string s);
    void AdvanceMonth(int n);
    void AdvanceYear(int n);
    void AdvanceDate(int n);
    std::string DateAsString(std::string format) const;
    void Today();
    std::int32_t BackColour() const { return backColour_; }
    void setBackColour(std::int32_t c);
    std::int16_t WeekStartDay() const { return weekStartDay_; }
    void setWeekStartDay(std::int16_t d);

    // The grid colours, by their place (0 selected text .. 5 other months' back).
    double colour(int which) const { return colours_[which]; }
    void setColour(int which, double value);

    // The widget's handlers (run from the window system's events).
    void layout();
    bool preview(QObject* target, QEvent* e);

private:
    enum Flags { DeletingFlag = 1, RewritingFlag = 2, SyncingFlag = 4 };
    int tagState() const;
    void setTagFlag(int flag);
    void clearTagFlag(int flag);

    bool IsNoDateText(std::string_view text) const;
    void ShowDateText(bool takeFocus);
    // A date made from the stored value with some parts replaced; an
    // invalid result changes nothing.
    void setParts(int year, int month, int day);
    void SetDay(int day);
    void SetMonth(int month);
    void SetYear(int year);
    void SetMonthAndDay(int month, int day);
    void step(const char* interval, int n);

    void onTextChange();
    bool ParseTypedDate(std::string& s);

    void FillCalendarGrid(bool force);
    void ShowMonthCaption();
    void FillDayHeaders();
    void paintCell(int row, int col, int pair);
    void restoreCurrentCell();
    double CellToDate(int row, int col) const;
    void gridClick();

    QPointer<QWidget> widget_;
    dz::forms::TextBox* text_ = nullptr;
    dz::forms::CommandButton* back_ = nullptr;
    dz::forms::CommandButton* on_ = nullptr;
    dz::forms::Label* caption_ = nullptr;
    dz::forms::FlexGrid* grid_ = nullptr;

    double value_ = 0;
    bool longMonths_ = true;
    bool longDays_ = true;
    bool autoSelectAll_ = false;
    bool monthOnly_ = false;
    std::int16_t monthFontSize_ = 14;
    std::int32_t backColour_ = static_cast<std::int32_t>(0x8000000F);
    std::int16_t weekStartDay_ = 1;
    std::string noDateString_;
    std::string anyDayString_;
    double colours_[6] = {0, 14737663, 0, 16777215, 0, 14737632};
    std::string dayNames_[8];

    double shownMonthStart_ = 0;
    int firstRow_ = 1, firstCol_ = 0;
    int lastRow_ = 6, lastCol_ = 6;
    int selRow_ = -1, selCol_ = 0;
    bool startingUp_ = false;
};

} // namespace pickwell
