/*
 * Computes with OLE dates, doubles whose whole part counts days from 30 December 1899 and whose
 * fraction is the time of day. Most calculations turn the double into whole seconds on a
 * continuous line with toLinearSeconds, work there in 64-bit integers and return through
 * fromLinearSeconds, because the double itself runs backwards within days before the epoch. Typed
 * dates are cut into tokens by parseDate, which takes out the time first and then reads day, month
 * and year. Now serves either the host's local time or a fixed clock guarded by a mutex, and the
 * host time conversions use the same line of seconds.
 */
#include "platform/runtime/DateTime.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Utf8.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <vector>

namespace dz::rt {

using detail::lowerAscii;

namespace {

// Days from 1 January 1970 to a civil date (proleptic Gregorian).
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that the leap day falls at the end of a year and month
    // lengths follow one formula. January and February therefore belong to the year before.
    y -= m <= 2;
    // The calendar repeats every 400 years, or 146097 days. The adjustment for negative years
    // makes the division round down.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 1 March of year 0 to 1 January 1970, so that date gives 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, using the same eras and the same years that begin in March.
void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of the day count before dividing by 365, so that the last day of a
    // leap year does not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February move back to the following calendar year.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// 30 December 1899 counted from 1 January 1970. Computed at compile time, so
// that dates made while other files' constants are initialised are right.
constexpr std::int64_t kOleEpoch = daysFromCivil(1899, 12, 30);

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12, since it indexes the table directly; callers ensure this first.
    return m == 2 && isLeap(y) ? 29 : n[m - 1];
}

// C++ division cuts toward zero, which would put moments before the epoch into the wrong day.
// Second -1 must belong to day -1, not day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

// An OLE date as whole seconds on a continuous line (0 = 30 Dec 1899 00:00).
std::int64_t toLinearSeconds(double date) {
    // Outside 1 January 100 - 31 December 9999 a number is no date.
    if (!std::isfinite(date) || date < -657435.0 || date > 2958466.0) raiseRuntime(errOverflow);
    const double dayPart = std::trunc(date);
    // The fraction counts forward from midnight even when the day is negative: -1.25 is 06:00 on
    // 29 December 1899, which gives -86400 + 21600 = -64800. On day 0 both 0.25 and -0.25 mean
    // 06:00.
    const double frac = std::fabs(date - dayPart);
    // Rounds to the nearest second, as most times have no exact binary fraction. A result of 86400
    // simply carries into the next day.
    std::int64_t secs = std::llround(frac * 86400.0);
    return static_cast<std::int64_t>(dayPart) * 86400 + secs;
}

// The inverse of toLinearSeconds: -64800 splits into day -1 and 21600 seconds, which combine to
// -1.25. The range is left to the caller.
double fromLinearSeconds(std::int64_t s) {
    const std::int64_t day = floorDiv(s, 86400);
    const std::int64_t secs = s - day * 86400;
    return combineDateTime(static_cast<double>(day), secs / 86400.0);
}

double checkRange(double d) {
    // The slack above oleMaxDate is a little under one second. The condition is negated as a whole
    // so that NaN is refused too.
    if (!(d >= oleMinDate && d < oleMaxDate + 1e-5)) raiseRuntime(errInvalidProcedureCall);
    return d;
}

const char* const kMonths[] = {"January", "February", "March", "April", "May", "June",
                               "July", "August", "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};

// Guards fixedClock, which Now reads and setClockForTesting writes, possibly from different
// threads.
std::mutex clockMutex;
std::optional<double> fixedClock;

double realNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0. Parts of a second are dropped, so the clock
    // moves in whole seconds.
    DateParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return dateFromParts(p);
}

} // namespace

DateParts splitDate(double date) {
    // Rounding to the second happens before the split, so a time a hair before midnight becomes
    // 00:00:00 of the next day and no part can show 60.
    const std::int64_t s = toLinearSeconds(date);
    const std::int64_t day = floorDiv(s, 86400);
    std::int64_t secs = s - day * 86400;
    DateParts p;
    civilFromDays(day + kOleEpoch, p.year, p.month, p.day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    return p;
}

int expandYear(int year) {
    // The window runs from 1930 to 2029: 29 becomes 2029 and 30 becomes 1930. Negative years and
    // those from 100 up stay as they are.
    if (year >= 0 && year < 30) return 2000 + year;
    if (year >= 30 && year < 100) return 1900 + year;
    return year;
}

double combineDateTime(double dayPart, double timeFraction) {
    // Before the epoch the time is subtracted, since the fraction grows away from zero.
    // timeFraction itself must be non-negative.
    return dayPart >= 0 ? dayPart + timeFraction : dayPart - timeFraction;
}

double DateSerial(int year, int month, int day) {
    const std::int64_t y0 = expandYear(year);
    // Months are counted from zero on one line, so those outside 1 to 12 carry into the year. For
    // 2009, 14, 0 this gives February 2010, and day 0 then steps back to 31 January 2010.
    const std::int64_t months = y0 * 12 + (static_cast<std::int64_t>(month) - 1);
    const std::int64_t y = floorDiv(months, 12);
    const int m = static_cast<int>(floorMod(months, 12)) + 1;
    // One year of leeway on each side, because the day may still lead back into the range: 10000,
    // 1, 0 is 31 December 9999. checkRange decides at the end.
    if (y < 100 - 1 || y > 9999 + 1) raiseRuntime(errInvalidProcedureCall);
    const std::int64_t days = daysFromCivil(y, static_cast<unsigned>(m), 1) - kOleEpoch + (static_cast<std::int64_t>(day) - 1);
    return checkRange(static_cast<double>(days));
}

double TimeSerial(int hour, int minute, int second) {
    // The parts are summed before dividing, so any of them may exceed its usual range: 90 minutes
    // gives 0.0625, or 01:30. Whole days are not removed.
    const std::int64_t total = static_cast<std::int64_t>(hour) * 3600 + static_cast<std::int64_t>(minute) * 60 + second;
    return static_cast<double>(total) / 86400.0;
}

double dateFromParts(const DateParts& p) {
    // Every part rolls over in 64 bits, so no part can wrap another round.
    const std::int64_t months = std::int64_t{p.year} * 12 + (std::int64_t{p.month} - 1);
    // The day is added as a plain count to the first of the month, so day 32 of January is 1
    // February. Unlike DateSerial, the year is taken literally and the range is not checked.
    const std::int64_t day = daysFromCivil(floorDiv(months, 12), static_cast<unsigned>(floorMod(months, 12) + 1), 1) -
                             kOleEpoch + (std::int64_t{p.day} - 1);
    const std::int64_t secs = std::int64_t{p.hour} * 3600 + std::int64_t{p.minute} * 60 + std::int64_t{p.second};
    return fromLinearSeconds(day * 86400 + secs);
}

double DateValue(double date) {
    const std::int64_t s = toLinearSeconds(date);
    return static_cast<double>(floorDiv(s, 86400));
}

double TimeValue(double date) {
    const std::int64_t s = toLinearSeconds(date);
    // floorMod keeps the time non-negative before the epoch: -1.25 gives 0.25, and DateValue gives
    // -1 for it.
    return static_cast<double>(floorMod(s, 86400)) / 86400.0;
}

int Year(double date) { return splitDate(date).year; }
int Month(double date) { return splitDate(date).month; }
int Day(double date) { return splitDate(date).day; }
int Hour(double date) { return splitDate(date).hour; }
int Minute(double date) { return splitDate(date).minute; }
int Second(double date) { return splitDate(date).second; }

int Weekday(double date, int firstDayOfWeek) {
    if (firstDayOfWeek == vbUseSystemDayOfWeek) firstDayOfWeek = vbSunday;
    if (firstDayOfWeek < 1 || firstDayOfWeek > 7) raiseRuntime(errInvalidProcedureCall);
    const std::int64_t day = floorDiv(toLinearSeconds(date), 86400);
    const int sundayBased = static_cast<int>(floorMod(day - 1, 7)) + 1; // day 1 was a Sunday
    // Shifts the numbering so that firstDayOfWeek becomes 1. Day 2, a Monday, is 2 counted from
    // Sunday and 1 when firstDayOfWeek is 2.
    return static_cast<int>(floorMod(sundayBased - firstDayOfWeek, 7)) + 1;
}

namespace {

double addMonths(double date, std::int64_t months) {
    DateParts p = splitDate(date);
    const std::int64_t total = static_cast<std::int64_t>(p.year) * 12 + (p.month - 1) + months;
    const std::int64_t y = floorDiv(total, 12);
    if (y < 100 || y > 9999) raiseRuntime(errInvalidProcedureCall);
    p.year = static_cast<int>(y);
    p.month = static_cast<int>(floorMod(total, 12)) + 1;
    // A day the new month lacks becomes its last day: 31 January 2009 plus one month is 28
    // February. Year and month must be set first, as they decide the length.
    p.day = std::min(p.day, daysInMonth(p.year, p.month));
    return checkRange(dateFromParts(p));
}

std::int64_t wholeNumber(double number) {
    // The limit also keeps the later multiplication in range: 1e12 weeks are about 6e17 seconds,
    // well inside 64 bits.
    if (!std::isfinite(number) || std::fabs(number) > 1e12) raiseRuntime(errInvalidProcedureCall);
    const double fl = std::floor(number);
    const double diff = number - fl;
    // Halves go to the even neighbour, so adding 2.5 days adds 2.
    double r = diff > 0.5 ? fl + 1 : diff < 0.5 ? fl : (std::fmod(fl, 2.0) == 0 ? fl : fl + 1);
    return static_cast<std::int64_t>(r);
}

} // namespace

double DateAdd(std::string_view interval, double number, double date) {
    const std::string iv = lowerAscii(interval);
    const std::int64_t n = wholeNumber(number);
    // Years, quarters and months vary in length, so they go through the calendar. The other
    // intervals are fixed numbers of seconds.
    if (iv == "yyyy") return addMonths(date, n * 12);
    if (iv == "q") return addMonths(date, n * 3);
    if (iv == "m") return addMonths(date, n);
    std::int64_t step;
    // All three names add single days, "w" included; a whole week is "ww". Likewise "n" is
    // minutes, since "m" is months.
    if (iv == "d" || iv == "y" || iv == "w") step = 86400;
    else if (iv == "ww") step = 7 * 86400;
    else if (iv == "h") step = 3600;
    else if (iv == "n") step = 60;
    else if (iv == "s") step = 1;
    else raiseRuntime(errInvalidProcedureCall);
    return checkRange(fromLinearSeconds(toLinearSeconds(date) + n * step));
}

std::int64_t DateDiff(std::string_view interval, double date1, double date2, int firstDayOfWeek) {
    const std::string iv = lowerAscii(interval);
    const std::int64_t s1 = toLinearSeconds(date1), s2 = toLinearSeconds(date2);
    // These count calendar boundaries crossed and not time elapsed: from 31 December to 1 January
    // is one year, one quarter and one month.
    if (iv == "yyyy" || iv == "q" || iv == "m") {
        const DateParts a = splitDate(date1), b = splitDate(date2);
        if (iv == "yyyy") return b.year - a.year;
        if (iv == "q") return (b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3);
        return (static_cast<std::int64_t>(b.year) * 12 + b.month) - (static_cast<std::int64_t>(a.year) * 12 + a.month);
    }
    const std::int64_t d1 = floorDiv(s1, 86400), d2 = floorDiv(s2, 86400);
    if (iv == "d" || iv == "y") return d2 - d1;
    // Whole weeks elapsed, cut toward zero: 13 days give 1. "ww" instead counts how many week
    // starts are crossed.
    if (iv == "w") return (d2 - d1) / 7;
    if (iv == "ww") {
        if (firstDayOfWeek == vbUseSystemDayOfWeek) firstDayOfWeek = vbSunday;
        if (firstDayOfWeek < 1 || firstDayOfWeek > 7) raiseRuntime(errInvalidProcedureCall);
        // Day 1 was a Sunday; the week containing a day starts on or before it.
        const std::int64_t first = firstDayOfWeek; // the day number of such a weekday
        // From Saturday, day 7, to Sunday, day 8, with weeks starting on Sunday: 7 / 7 - 6 / 7
        // gives 1, although only one day has passed.
        return floorDiv(d2 - first, 7) - floorDiv(d1 - first, 7);
    }
    // Floors both ends first, so 10:59 to 11:01 counts as one hour.
    if (iv == "h") return floorDiv(s2, 3600) - floorDiv(s1, 3600);
    if (iv == "n") return floorDiv(s2, 60) - floorDiv(s1, 60);
    if (iv == "s") return s2 - s1;
    raiseRuntime(errInvalidProcedureCall);
}

std::string MonthName(int month, bool abbreviate) {
    if (month < 1 || month > 12) raiseRuntime(errInvalidProcedureCall);
    std::string s = kMonths[month - 1];
    return abbreviate ? s.substr(0, 3) : s;
}

std::string WeekdayName(int weekday, bool abbreviate, int firstDayOfWeek) {
    if (firstDayOfWeek == vbUseSystemDayOfWeek) firstDayOfWeek = vbSunday;
    if (weekday < 1 || weekday > 7 || firstDayOfWeek < 1 || firstDayOfWeek > 7)
        raiseRuntime(errInvalidProcedureCall);
    // weekday is a position in a week that begins on firstDayOfWeek: 1 with a first day of 2 gives
    // index 1, Monday.
    std::string s = kDays[(weekday - 1 + firstDayOfWeek - 1) % 7];
    return abbreviate ? s.substr(0, 3) : s;
}

// ---- reading typed dates ----

namespace {

// One piece of a typed date. Words are held in lower case; value and digits are set for numbers
// only.
struct Token {
    enum Kind { Number, Word, Sep } kind;
    std::string text;
    int value = 0;
    // The length as typed, leading zeros included, so that a short year such as "09" can be told
    // from one written out.
    int digits = 0;
};

// Expects lower case and returns 0 for no match. Only the full name, its first three letters or
// "sept" count, so "janu" is refused.
int monthFromWord(const std::string& w) {
    if (w.size() < 3) return 0;
    for (int i = 0; i < 12; ++i) {
        const std::string full = lowerAscii(kMonths[i]);
        if (w == full || w == full.substr(0, 3) || (w == "sept" && i == 8)) return i + 1;
    }
    return 0;
}

bool isWeekdayWord(const std::string& w) {
    if (w.size() < 3) return false;
    for (auto d : kDays) {
        const std::string full = lowerAscii(d);
        if (w == full || w == full.substr(0, 3)) return true;
    }
    return false;
}

bool tokenize(std::string_view text, std::vector<Token>& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c)) {
            Token t{Token::Number};
            long long v = 0;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
                v = v * 10 + (text[i] - '0');
                t.text += text[i++];
                // Stops long runs of digits before v can overflow and keeps the value within an
                // int.
                if (v > 100000) return false;
            }
            t.value = static_cast<int>(v);
            t.digits = static_cast<int>(t.text.size());
            out.push_back(t);
        } else if (std::isalpha(c)) {
            Token t{Token::Word};
            while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
                t.text += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
            // a trailing full stop of an abbreviation ("Mar.") belongs to it
            out.push_back(t);
        } else if (c == '/' || c == '-' || c == '.' || c == ',' || c == ':') {
            // Separators are kept because the time is recognised by its ":". The date scan passes
            // over them, so "5/3/2009", "5-3-2009" and "5.3.2009" read alike.
            out.push_back(Token{Token::Sep, std::string(1, static_cast<char>(c))});
            ++i;
        } else if (c == ' ' || c == '\t') {
            ++i;
        } else {
            // Any other character rejects the whole text.
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<double> parseDate(std::string_view text) {
    std::vector<Token> toks;
    if (!tokenize(text, toks) || toks.empty()) return std::nullopt;

    // The time: number ':' number [':' number] [am|pm|a|p].
    bool haveTime = false;
    // These stay 0 when no time is typed, which makes the result midnight.
    int hh = 0, mi = 0, ss = 0;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].kind != Token::Number || i + 2 >= toks.size() || toks[i + 1].text != ":" ||
            toks[i + 2].kind != Token::Number)
            continue;
        std::size_t end = i + 3;
        hh = toks[i].value;
        mi = toks[i + 2].value;
        // Seconds are taken only when a number follows the second colon. end marks the first token
        // after the time.
        if (end + 1 < toks.size() && toks[end].text == ":" && toks[end + 1].kind == Token::Number) {
            ss = toks[end + 1].value;
            end += 2;
        }
        int ampm = 0;
        if (end < toks.size() && toks[end].kind == Token::Word) {
            const auto& w = toks[end].text;
            if (w == "am" || w == "a") ampm = 1;
            else if (w == "pm" || w == "p") ampm = 2;
            if (ampm) ++end;
        }
        if (ampm) {
            // With a marker the hour must be on the 12-hour clock: 12 am becomes 0, 12 pm stays 12
            // and 3 pm becomes 15. "15:00 pm" is refused.
            if (hh < 1 || hh > 12) return std::nullopt;
            if (ampm == 1 && hh == 12) hh = 0;
            if (ampm == 2 && hh != 12) hh += 12;
        }
        if (hh > 23 || mi > 59 || ss > 59) return std::nullopt;
        // The time's tokens are removed so that every number left belongs to the date. The loop
        // ends here because the positions have shifted.
        toks.erase(toks.begin() + static_cast<std::ptrdiff_t>(i), toks.begin() + static_cast<std::ptrdiff_t>(end));
        haveTime = true;
        break;
    }
    if (!haveTime) {
        // "9 pm": an hour with a 12-hour marker.
        for (std::size_t i = 0; i + 1 < toks.size(); ++i) {
            if (toks[i].kind == Token::Number && toks[i + 1].kind == Token::Word &&
                (toks[i + 1].text == "am" || toks[i + 1].text == "pm")) {
                hh = toks[i].value;
                if (hh < 1 || hh > 12) return std::nullopt;
                if (toks[i + 1].text == "am" && hh == 12) hh = 0;
                if (toks[i + 1].text == "pm" && hh != 12) hh += 12;
                toks.erase(toks.begin() + static_cast<std::ptrdiff_t>(i), toks.begin() + static_cast<std::ptrdiff_t>(i) + 2);
                haveTime = true;
                break;
            }
        }
    }

    // The date: numbers and at most one month name; separators anywhere.
    std::vector<Token> nums;
    int monthWord = 0;
    std::size_t monthPos = 0;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kind == Token::Number) {
            nums.push_back(t);
        } else if (t.kind == Token::Word && i > 0 && toks[i - 1].kind == Token::Number &&
                   (t.text == "st" || t.text == "nd" || t.text == "rd" || t.text == "th")) {
            // an ordinal day ("5th March 2009")
        } else if (t.kind == Token::Word) {
            const int m = monthFromWord(t.text);
            if (m) {
                // Two month names are ambiguous, so the text is no date.
                if (monthWord) return std::nullopt;
                monthWord = m;
                monthPos = nums.size();
            } else if (!isWeekdayWord(t.text) && t.text != "of") {
                return std::nullopt;
            }
        }
    }
    if (nums.empty() && !monthWord) {
        if (!haveTime) return std::nullopt;
        // A time alone is a bare fraction on day 0: "9 pm" gives 0.875.
        return TimeSerial(hh, mi, ss);
    }

    int y = 0, m = 0, d = 0;
    bool yearGiven = true;
    // The typed length decides, not the value: "09" becomes 2009, while "0009" stays 9 and fails
    // the range check below.
    auto yearOf = [](const Token& t) { return t.digits <= 2 ? expandYear(t.value) : t.value; };
    if (monthWord) {
        m = monthWord;
        if (nums.size() == 1) {
            // One number beside a month name is a year if it cannot be a day: "March 2009" and
            // "March 45" give the first of the month in 2009 and 1945, while "March 09" is the
            // ninth of the current year.
            if (nums[0].value > 31 || nums[0].digits > 2) {
                y = yearOf(nums[0]);
                d = 1;
            } else {
                d = nums[0].value;
                yearGiven = false;
            }
        } else if (nums.size() == 2) {
            // "2009 March 5" puts the year first; otherwise the day comes first, as in "5 March
            // 09".
            if (nums[0].digits > 2 || nums[0].value > 31) {
                y = yearOf(nums[0]);
                d = nums[1].value;
            } else {
                d = nums[0].value;
                y = yearOf(nums[1]);
            }
        } else {
            // Reached by a month name with no number at all or with more than two.
            return std::nullopt;
        }
        (void)monthPos;
    } else if (nums.size() == 3) {
        if (nums[0].digits > 2) { // year first: 2009-03-05
            y = nums[0].value;
            m = nums[1].value;
            d = nums[2].value;
        } else {
            // Day first is the normal reading: "5/3/2009" is 5 March. "5/13/2009" has no month 13,
            // so the swap makes it 13 May.
            d = nums[0].value;
            m = nums[1].value;
            y = yearOf(nums[2]);
            // A month above 12 with a day that could be a month: month first.
            if (m > 12 && d <= 12) std::swap(d, m);
        }
    } else if (nums.size() == 2) {
        if (nums[1].digits > 2 || nums[1].value > 31) { // month and year: 3/2009
            m = nums[0].value;
            y = yearOf(nums[1]);
            d = 1;
        } else {
            // Two short numbers are day and month of the current year: "5/3" is 5 March.
            d = nums[0].value;
            m = nums[1].value;
            yearGiven = false;
            if (m > 12 && d <= 12) std::swap(d, m);
        }
    } else {
        return std::nullopt;
    }
    // Now is used so that a clock fixed for testing also supplies the missing year.
    if (!yearGiven) y = Year(Now());
    // The month is checked before daysInMonth uses it as an index. The day must be checked here
    // because dateFromParts would roll 30 February into March instead of refusing it.
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
    DateParts p{y, m, d, hh, mi, ss};
    return dateFromParts(p);
}

bool IsDate(std::string_view text) { return parseDate(text).has_value(); }

double CDate(std::string_view text) {
    auto d = parseDate(text);
    if (!d) raiseRuntime(errTypeMismatch);
    return *d;
}

// ---- the clock ----

double Now() {
    {
        // The lock covers only the look at fixedClock and is released before the host's clock is
        // read.
        std::lock_guard<std::mutex> lock(clockMutex);
        if (fixedClock) return *fixedClock;
    }
    return realNow();
}

double Today() { return DateValue(Now()); }

double Timer() {
    const double now = Now();
    // TimeValue rounds to the second, so the seconds since midnight advance in whole steps.
    return TimeValue(now) * 86400.0;
}

void setClockForTesting(std::optional<double> oleDate) {
    std::lock_guard<std::mutex> lock(clockMutex);
    // An empty value returns to the host's clock. The date is stored unchecked, and Now hands it
    // out as it is.
    fixedClock = oleDate;
}

namespace {

// Host times are whole seconds within the calendar's range; anything else
// (not a number, or beyond the year 9999 either way) is the overflow error.
double checkedHostSeconds(double seconds) {
    constexpr double kLimit = 400000000000.0; // about 12,700 years from 1970
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimit) raiseRuntime(errOverflow);
    // Rounds down, so half a second before 1970 becomes -1 and not 0.
    return std::floor(seconds);
}

} // namespace

double fromUnixSeconds(double seconds) {
    const double s = checkedHostSeconds(seconds);
    // kOleEpoch is negative (-25569 days), so subtracting it moves forward: Unix second 0 becomes
    // 25569.0. No time zone is applied here.
    return fromLinearSeconds(static_cast<std::int64_t>(s) - kOleEpoch * 86400);
}

double toUnixSeconds(double oleDate) {
    return static_cast<double>(toLinearSeconds(oleDate) + kOleEpoch * 86400);
}

namespace {

constexpr std::uint64_t kFileTicksPerSecond = 10000000;
// 1 January 1601 in seconds on the OLE line.
constexpr std::int64_t kFileTimeStart = (daysFromCivil(1601, 1, 1) - kOleEpoch) * 86400;

} // namespace

double fromFileTime(std::uint64_t fileTime) {
    // Dividing while still unsigned brings the largest 64-bit tick count down to about 1.8e12
    // seconds, which fits the signed type. Parts of a second are dropped.
    const double d = fromLinearSeconds(kFileTimeStart + static_cast<std::int64_t>(fileTime / kFileTicksPerSecond));
    if (d >= oleMaxDate + 1e-5) raiseRuntime(errOverflow); // past 31 December 9999
    return d;
}

std::uint64_t toFileTime(double oleDate) {
    const std::int64_t s = toLinearSeconds(oleDate) - kFileTimeStart;
    // An unsigned tick count cannot express dates before 1601. Without this check the cast would
    // turn them into huge values.
    if (s < 0) raiseRuntime(errOverflow);
    return static_cast<std::uint64_t>(s) * kFileTicksPerSecond;
}

double fromUnixSecondsLocal(double seconds) {
    // The range check comes before the cast, as converting a double too large for time_t is
    // undefined.
    const std::time_t t = static_cast<std::time_t>(checkedHostSeconds(seconds));
    std::tm tm{};
    if (!localtime_r(&t, &tm)) raiseRuntime(errOverflow);
    return dateFromParts(DateParts{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

double toUnixSecondsLocal(double oleDate) {
    const DateParts p = splitDate(oleDate);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    // -1 lets mktime work out from the host's time zone whether summer time applied on that date;
    // 0 would treat the time as standard time.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

} // namespace dz::rt
