// The runtime's Format function for numbers and dates.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace dz::rt {

// Formats a number with a pattern of digit placeholders: "0" (digit or 0),
// "#" (digit or nothing), "." (decimal point), "," between digits (thousands
// separator), "%" (percent: value x 100), "E+0"/"E-0" (exponent), literal
// text ("\x", quoted "..."), and up to three ';'-separated sections
// (positive;negative;zero). Named formats: "General Number", "Fixed",
// "Standard", "Percent", "Scientific", "Currency", "Yes/No", "True/False",
// "On/Off". An empty pattern gives the number as CStr prints it.
// Rounds half away from zero as the runtime's Format does. A pattern with
// date or time parts (d m y h n s) and no digit places is taken as a date
// pattern: Format(Now(), "hh:nn") is FormatDate(Now(), "hh:nn").
std::string Format(double value, std::string_view pattern);

// Formats an OLE date: d dd ddd dddd (day, 2-digit day, short and full day
// name), m mm mmm mmmm (month, or minute right after h/hh), yy yyyy, h hh
// (hour), n nn (minute), s ss (second), AM/PM am/pm A/P a/p (12-hour clock),
// w (weekday), q (quarter), y (day of the year), "/" ":" and other literal
// characters, "\x" and "..." literals. Named formats: "General Date",
// "Long Date", "Medium Date", "Short Date", "Long Time", "Medium Time",
// "Short Time". An empty pattern gives the general date.
std::string FormatDate(double oleDate, std::string_view pattern);

// A pattern read once for formatting many values alike (a report's column):
// each call gives the text Format(value, pattern) gives.
class NumberPattern {
public:
    explicit NumberPattern(std::string_view pattern);
    std::string operator()(double value) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

// The same for FormatDate(oleDate, pattern).
class DatePattern {
public:
    explicit DatePattern(std::string_view pattern);
    std::string operator()(double oleDate) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

// The runtime's general date text: "dd/mm/yyyy", "hh:nn:ss", or both; the
// time alone for day 0 (30 December 1899), so 0 is "00:00:00".
std::string generalDate(double oleDate);

} // namespace dz::rt
