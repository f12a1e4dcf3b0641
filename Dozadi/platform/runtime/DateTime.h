// OLE dates: days since 30 December 1899 with the time of day as the fraction.
// Before that day the whole part is the (negative) day and the fraction's
// absolute value the time, so -1.25 is 29 December 1899, 06:00.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dz::rt {

enum : int {
    vbSunday = 1, vbMonday = 2, vbTuesday = 3, vbWednesday = 4,
    vbThursday = 5, vbFriday = 6, vbSaturday = 7,
    vbUseSystemDayOfWeek = 0,
};

// The suite's "no date": 1 January 1800.
inline constexpr double oleNoDate = -36522.0;
// The range of dates the runtime accepts: 1 January 100 to 31 December 9999.
inline constexpr double oleMinDate = -657434.0;
inline constexpr double oleMaxDate = 2958465.99999;

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// Splits a date into its calendar parts (seconds rounded to the nearest).
DateParts splitDate(double date);

// A two-digit year in the window 1930 - 2029 (0-29 -> 2000-2029,
// 30-99 -> 1930-1999); other years are returned unchanged.
int expandYear(int year);

// The date of year, month and day, rolling over as the runtime does: month 13
// is January of the next year, day 0 the last day of the previous month,
// negative values count back. Years 0-99 go through the two-digit window.
// Raises 5 (invalid procedure call) outside 1 January 100 - 31 December 9999.
double DateSerial(int year, int month, int day);

// The time of day as a fraction; hours, minutes and seconds roll over
// (TimeSerial(25, 0, 0) is 1.0 + 1/24).
double TimeSerial(int hour, int minute, int second);

// A date and time from its parts (no two-digit window, no roll-over checks
// beyond DateSerial's).
double dateFromParts(const DateParts& parts);

// Combines a day number and a time fraction the OLE way (negative days keep
// the time as a positive fraction of their magnitude).
double combineDateTime(double dayPart, double timeFraction);

double DateValue(double date); // the date part only
double TimeValue(double date); // the time fraction only, 0 <= t < 1

int Year(double date);
int Month(double date);
int Day(double date);
int Hour(double date);
int Minute(double date);
int Second(double date);
// 1 (the first day of the week) to 7; with vbSunday, Sunday is 1.
int Weekday(double date, int firstDayOfWeek = vbSunday);

// Adds a number of intervals: "yyyy" years, "q" quarters, "m" months (these
// three clamp to the month's end: 31 Jan + 1 month = 28/29 Feb), "y", "d",
// "w" days, "ww" weeks, "h" hours, "n" minutes, "s" seconds. Raises 5 for an
// unknown interval or a result out of range.
double DateAdd(std::string_view interval, double number, double date);

// The number of interval boundaries crossed from date1 to date2 (positive when
// date2 is later): "yyyy", "q", "m", "y"/"d", "w" (whole weeks), "ww" (week
// starts), "h", "n", "s". Raises 5 for an unknown interval.
std::int64_t DateDiff(std::string_view interval, double date1, double date2,
                      int firstDayOfWeek = vbSunday);

// The English month name of 1-12 ("January" or "Jan"); raises 5 outside.
std::string MonthName(int month, bool abbreviate = false);
// The English day name of 1-7 counted from firstDayOfWeek; raises 5 outside.
std::string WeekdayName(int weekday, bool abbreviate = false, int firstDayOfWeek = vbSunday);

// Reads a typed date and/or time: day-month-year order ("5/3/2009",
// "5-3-09", "5.3.2009"), English month names full or three letters
// ("5 March 2009", "5 Mar 09", "March 5, 2009", "5-Mar-2009"), a day and month
// alone take the current year ("5 Mar"), ISO "2009-03-05", and a time
// ("09:07", "9:07:33", "9:07 pm") alone or after the date.
// Two-digit years use the 1930-2029 window. nullopt when not a date.
std::optional<double> parseDate(std::string_view text);
bool IsDate(std::string_view text);
// parseDate, raising 13 (type mismatch) when the text is not a date.
double CDate(std::string_view text);

// The clock. Now() is the local date and time, Today() its date part (the
// runtime's Date function), Timer() the seconds since midnight.
// setClockForTesting fixes Now() at the given OLE date (nullopt: the real
// clock again); safe to call from any thread.
double Now();
double Today();
double Timer();
void setClockForTesting(std::optional<double> oleDate);

// Conversions to and from seconds since 1 January 1970 (no time zone shift).
// Seconds that are not a number or lie beyond the calendar raise 6 (overflow).
double fromUnixSeconds(double seconds);
double toUnixSeconds(double oleDate);
// The same, converting between universal and local time.
double fromUnixSecondsLocal(double seconds);
double toUnixSecondsLocal(double oleDate);

// Windows file times (100-nanosecond units since 1 January 1601, universal
// time) as OLE dates in universal time, whole seconds, and back. A date before
// 1601 has no file time, a file time after 9999 no date: both raise 6.
double fromFileTime(std::uint64_t fileTime);
std::uint64_t toFileTime(double oleDate);

} // namespace dz::rt
