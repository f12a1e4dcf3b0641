/*
 * Pins down date arithmetic on OLE dates, where a double holds whole days counted from 30 December
 * 1899 and the fraction is the time of day. The tests build expected values with DateSerial and
 * TimeSerial, whose own results are first checked against literal day numbers, and then cover
 * parts, intervals, parsing, the clock and conversions to Unix and file times. The replaceable
 * clock is shared by the whole process, so a test that sets it must put the real one back before
 * it ends. Dates before day 0 get their own cases throughout, because their fraction still counts
 * forward.
 */
#include "platform/testing/ErrorOf.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/RuntimeError.h"

#include <gtest/gtest.h>

#include <thread>

using namespace dz::rt;

namespace {

using dz::testing::errorOf;

// Fixes the clock for one scope. The destructor restores the real clock even when a failed ASSERT
// returns early, so later tests don't inherit the fixed time.
struct ClockGuard {
    explicit ClockGuard(double d) { setClockForTesting(d); }
    ~ClockGuard() { setClockForTesting(std::nullopt); }
};

} // namespace

// A date made while this file's constants are set up, before main: the
// runtime's own constants must already hold then.
const double kDateMadeBeforeMain = DateSerial(2026, 12, 25);

// The literal catches a wrong value computed during static initialisation; the second check shows
// that the same call made now gives the same day.
TEST(DateSerialTest, DatesMadeBeforeMainAreRight) {
    EXPECT_DOUBLE_EQ(kDateMadeBeforeMain, 46381.0);
    EXPECT_DOUBLE_EQ(kDateMadeBeforeMain, DateSerial(2026, 12, 25));
}

// Months and days outside their usual range carry into the neighbouring month or year instead of
// failing. Day 0 is 30 December 1899, which is why 1 January 1900 is 2 and the day before the
// epoch is -1.
TEST(DateSerialTest, KnownDaysAndRollOver) {
    struct Case { int y, m, d; double expected; } cases[] = {
        {1899, 12, 30, 0},
        {2009, 3, 5, 39877},
        {1800, 1, 1, -36522},
        {2000, 2, 29, 36585},
        {1900, 1, 1, 2},
        {1899, 12, 29, -1},
        {2008, 15, 5, 39877},  // month 15 of 2008 is March 2009
        {2009, 3, 0, 39872},   // day 0: the last day of February
        {2009, 4, -26, 39877}, // back from 1 April
        {2010, -9, 5, 39877},  // month -9 of 2010 is March 2009
        {9, 3, 5, 39877},      // two-digit year 09 -> 2009
        {29, 1, 1, 47119},     // 2029
        {30, 1, 1, 10959},     // 1930
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DateSerial(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(oleNoDate, DateSerial(1800, 1, 1));
    // Arguments that lead past the supported years raise 5, here once through the year and once
    // through a day count that rolls over too far. A date number that is itself out of range
    // raises 6 when its parts are read.
    EXPECT_EQ(errorOf([] { DateSerial(10000, 1, 1); }), 5);
    EXPECT_EQ(errorOf([] { DateSerial(2009, 1, 4000000); }), 5);
    EXPECT_EQ(errorOf([] { Year(1e308); }), 6);
    EXPECT_EQ(errorOf([] { Day(-1e7); }), 6);
    // The last day counts up to its end, so a fraction on 31 December 9999 must not trip the upper
    // limit.
    EXPECT_EQ(Year(DateSerial(9999, 12, 31) + 0.99), 9999);
    EXPECT_EQ(Year(DateSerial(100, 1, 1)), 100);
}

// Two-digit years split at 30: 0 to 29 fall in the 2000s, 30 to 99 in the 1900s. Full years pass
// through unchanged.
TEST(DateSerialTest, TwoDigitYearWindow) {
    EXPECT_EQ(expandYear(0), 2000);
    EXPECT_EQ(expandYear(29), 2029);
    EXPECT_EQ(expandYear(30), 1930);
    EXPECT_EQ(expandYear(99), 1999);
    EXPECT_EQ(expandYear(2005), 2005);
}

TEST(DatePartsTest, PartsOfPositiveAndNegativeDates) {
    const double d = DateSerial(2009, 3, 5) + TimeSerial(9, 7, 33);
    EXPECT_EQ(Year(d), 2009);
    EXPECT_EQ(Month(d), 3);
    EXPECT_EQ(Day(d), 5);
    EXPECT_EQ(Hour(d), 9);
    EXPECT_EQ(Minute(d), 7);
    EXPECT_EQ(Second(d), 33);
    EXPECT_EQ(Weekday(d), vbThursday);
    // Weekdays are numbered from 1 at the given first day, so with Monday first a Thursday is 4.
    EXPECT_EQ(Weekday(d, vbMonday), 4);
    // Before 30 Dec 1899 the fraction is the time, counted forward.
    const double e = -1.25; // 29 December 1899, 06:00
    EXPECT_EQ(Year(e), 1899);
    EXPECT_EQ(Month(e), 12);
    EXPECT_EQ(Day(e), 29);
    EXPECT_EQ(Hour(e), 6);
    EXPECT_EQ(Weekday(e), vbFriday);
    // The two halves of -1.25 are -1 and +0.25, not -1 and -0.25. Adding them as plain numbers
    // gives -0.75, which is a different moment, 18:00 on the same day.
    EXPECT_DOUBLE_EQ(DateValue(e), -1);
    EXPECT_DOUBLE_EQ(TimeValue(e), 0.25);
    EXPECT_EQ(Weekday(oleNoDate), vbWednesday);
    EXPECT_EQ(Day(oleNoDate), 1);
    // A time a hair below midnight rounds to the next day, not to 24:00.
    const double late = DateSerial(2009, 3, 5) + 0.9999999999;
    // The value lies about 9 microseconds before midnight. Day and hour must both see the rounded
    // moment, or the result would be 00:00 on the wrong day.
    EXPECT_EQ(Day(late), 6);
    EXPECT_EQ(Hour(late), 0);
}

// Hours past 24 carry into whole days, so 25 hours is 1 + 1/24, and 90 minutes is an hour and a
// half.
TEST(DatePartsTest, TimeSerialRollsOver) {
    EXPECT_DOUBLE_EQ(TimeSerial(12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(TimeSerial(25, 0, 0), 1 + 1.0 / 24);
    EXPECT_DOUBLE_EQ(TimeSerial(0, 90, 0), 1.5 / 24);
    const double t = TimeSerial(9, 7, 33);
    EXPECT_EQ(Hour(t), 9);
    EXPECT_EQ(Minute(t), 7);
    EXPECT_EQ(Second(t), 33);
}

// Month, quarter and year steps keep the day of the month but cut it to the length of the target
// month, so 31 January plus one month is 28 or 29 February. Interval names ignore case. In the row
// with -18 hours, 06:00 on day 0 goes back to noon on 29 December, which is written -1.5 and not
// -0.5.
TEST(DateAddTest, Table) {
    const double jan31 = DateSerial(2009, 1, 31);
    struct Case { const char* iv; double n; double from; double expected; } cases[] = {
        {"m", 1, jan31, DateSerial(2009, 2, 28)},
        {"m", 1, DateSerial(2008, 1, 31), DateSerial(2008, 2, 29)},
        {"m", -1, DateSerial(2009, 3, 31), DateSerial(2009, 2, 28)},
        {"m", 13, jan31, DateSerial(2010, 2, 28)},
        {"yyyy", 1, DateSerial(2008, 2, 29), DateSerial(2009, 2, 28)},
        {"q", 1, DateSerial(2009, 11, 30), DateSerial(2010, 2, 28)},
        {"d", 1, jan31, DateSerial(2009, 2, 1)},
        {"D", -31, jan31, DateSerial(2008, 12, 31)},
        {"ww", 2, jan31, DateSerial(2009, 2, 14)},
        {"h", 25, jan31, DateSerial(2009, 2, 1) + TimeSerial(1, 0, 0)},
        {"n", 90, jan31, jan31 + TimeSerial(1, 30, 0)},
        {"s", -1, jan31, DateSerial(2009, 1, 30) + TimeSerial(23, 59, 59)},
        // Across 30 December 1899: the time stays the time of day.
        {"h", -18, 0.25, -1.5},
        {"d", 1, -1.25, 0.25},
    };
    // The tolerance of 1e-9 days is under a tenth of a millisecond, enough for the rounding of
    // time fractions and far too small to hide a wrong second.
    for (const auto& c : cases)
        EXPECT_NEAR(DateAdd(c.iv, c.n, c.from), c.expected, 1e-9) << c.iv << " " << c.n;
    // The time of day is kept by month arithmetic.
    const double t = DateSerial(2009, 1, 31) + TimeSerial(10, 30, 0);
    EXPECT_NEAR(DateAdd("m", 1, t), DateSerial(2009, 2, 28) + TimeSerial(10, 30, 0), 1e-9);
    EXPECT_EQ(errorOf([] { DateAdd("x", 1, 0); }), 5);
    // Day 0 lies in 1899, so 9000 years on is past 9999.
    EXPECT_EQ(errorOf([] { DateAdd("yyyy", 9000, 0); }), 5);
}

// Most intervals count the boundaries crossed, not the time elapsed: 31 December to 1 January is
// one year. "w" counts full weeks instead, so 13 days give 1, while "ww" counts the week starts
// passed. The seconds row runs from 06:00 on 29 December to 06:00 the next day, 86400 seconds,
// though the two numbers differ by 1.5.
TEST(DateDiffTest, Table) {
    struct Case { const char* iv; double a; double b; std::int64_t expected; } cases[] = {
        {"yyyy", DateSerial(2008, 12, 31), DateSerial(2009, 1, 1), 1},
        {"m", DateSerial(2009, 1, 31), DateSerial(2009, 2, 1), 1},
        {"m", DateSerial(2009, 3, 1), DateSerial(2008, 3, 31), -12},
        {"q", DateSerial(2009, 3, 31), DateSerial(2009, 4, 1), 1},
        {"d", DateSerial(2009, 3, 5) + 0.9, DateSerial(2009, 3, 6) + 0.1, 1},
        {"d", oleNoDate, 0, 36522},
        {"w", DateSerial(2009, 3, 5), DateSerial(2009, 3, 18), 1},
        {"ww", DateSerial(2009, 3, 7), DateSerial(2009, 3, 8), 1}, // Saturday to Sunday
        {"ww", DateSerial(2009, 3, 8), DateSerial(2009, 3, 14), 0},
        {"h", DateSerial(2009, 3, 5) + TimeSerial(9, 59, 0), DateSerial(2009, 3, 5) + TimeSerial(10, 0, 0), 1},
        {"n", 0, TimeSerial(1, 0, 0), 60},
        {"s", -1.25, 0.25, 86400},
    };
    for (const auto& c : cases) EXPECT_EQ(DateDiff(c.iv, c.a, c.b), c.expected) << c.iv;
    // Sunday to Monday crosses a week start only because the week is told to begin on Monday.
    EXPECT_EQ(DateDiff("ww", DateSerial(2009, 3, 8), DateSerial(2009, 3, 9), vbMonday), 1);
    EXPECT_EQ(errorOf([] { DateDiff("z", 0, 1); }), 5);
}

TEST(DateNamesTest, MonthsAndDays) {
    EXPECT_EQ(MonthName(3), "March");
    EXPECT_EQ(MonthName(9, true), "Sep");
    EXPECT_EQ(WeekdayName(1), "Sunday");
    // The index counts from the given first day, so 1 is Monday here and Sunday in the line
    // before.
    EXPECT_EQ(WeekdayName(1, true, vbMonday), "Mon");
    EXPECT_EQ(errorOf([] { MonthName(13); }), 5);
}

TEST(ParseDateTest, AcceptedForms) {
    // Texts without a year, such as "5 Mar", take it from the clock, so it is fixed to 2026 for
    // the table to hold in any year.
    ClockGuard clock(DateSerial(2026, 12, 17) + TimeSerial(10, 0, 0));
    const double mar5 = DateSerial(2009, 3, 5);
    struct Case { const char* text; double expected; } cases[] = {
        {"5/3/2009", mar5},
        {"05/03/09", mar5},
        {"5-3-2009", mar5},
        {"5.3.2009", mar5},
        {"5 Mar 2009", mar5},
        {"5 mar 09", mar5},
        {"5 March 2009", mar5},
        {"5-Mar-2009", mar5},
        {"March 5, 2009", mar5},
        {"Thursday, 5 March 2009", mar5},
        {"2009-03-05", mar5},
        {" 5 MARCH 2009 ", mar5},
        {"5 Mar", DateSerial(2026, 3, 5)},
        {"5/3", DateSerial(2026, 3, 5)},
        {"3/13/2009", DateSerial(2009, 3, 13)}, // no 13th month: read month first
        {"1/1/30", DateSerial(1930, 1, 1)},
        {"1/1/29", DateSerial(2029, 1, 1)},
        {"1 Jan 1800", oleNoDate},
        {"March 2009", DateSerial(2009, 3, 1)},
        {"5/3/2009 09:07", mar5 + TimeSerial(9, 7, 0)},
        {"5 Mar 2009 9:07:33 pm", mar5 + TimeSerial(21, 7, 33)},
        {"12:00 am", 0},
        {"09:07", TimeSerial(9, 7, 0)},
        {"29/2/2008", DateSerial(2008, 2, 29)},
        {"5th March 2009", mar5},
        {"1st Jan 2009", DateSerial(2009, 1, 1)},
    };
    for (const auto& c : cases) {
        auto d = parseDate(c.text);
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_NEAR(*d, c.expected, 1e-9) << c.text;
        EXPECT_TRUE(IsDate(c.text)) << c.text;
    }
}

// Impossible days are refused, not rolled over as DateSerial does: 31/2/2009 is no date. Swapping
// day and month is no help to 13/13/2009. Words or numbers left over after a complete date also
// make the text invalid, and so does a lone "th" without its number.
TEST(ParseDateTest, RejectedForms) {
    const char* bad[] = {"", "   ", "hello", "31/2/2009", "29/2/2009", "5 Foo 2009", "5/3/2009/7",
                         "25:00", "10:61", "13/13/2009", "5 Mar 2009 Mar", "5/3/2009 x", "99999999999",
                         "\xC3\xA9t\xC3\xA9", "0/3/2009", "13 pm", "th March 2009", "5 March th"};
    for (const char* t : bad) {
        EXPECT_FALSE(parseDate(t).has_value()) << t;
        EXPECT_FALSE(IsDate(t)) << t;
    }
    // CDate raises 13 for text that parseDate answers with an empty result.
    EXPECT_EQ(errorOf([] { CDate("not a date"); }), 13);
    EXPECT_DOUBLE_EQ(CDate("5 Mar 2009"), DateSerial(2009, 3, 5));
}

TEST(ClockTest, SetForTestingAndBack) {
    const double fixed = DateSerial(2009, 3, 5) + TimeSerial(9, 7, 33);
    // Set by hand instead of through ClockGuard, since going back to the real clock is part of
    // what is tested.
    setClockForTesting(fixed);
    EXPECT_DOUBLE_EQ(Now(), fixed);
    EXPECT_DOUBLE_EQ(Today(), DateSerial(2009, 3, 5));
    EXPECT_NEAR(Timer(), 9 * 3600 + 7 * 60 + 33, 1e-6);
    // Visible from another thread too.
    double seen = 0;
    // The join comes before seen is read, so the two threads never touch it at the same time.
    std::thread([&] { seen = Now(); }).join();
    EXPECT_DOUBLE_EQ(seen, fixed);
    setClockForTesting(std::nullopt);
    // The real time can't be known here; the wide bounds only show that the fixed 2009 value is
    // gone.
    EXPECT_GT(Now(), DateSerial(2020, 1, 1));
    EXPECT_LT(Now(), DateSerial(2200, 1, 1));
}

TEST(ClockTest, UnixSeconds) {
    // 25569 is the number of days from 30 December 1899 to 1 January 1970.
    EXPECT_DOUBLE_EQ(fromUnixSeconds(0), 25569);
    const double t = fromUnixSeconds(1236244053); // 2009-03-05 09:07:33 UTC
    EXPECT_EQ(Year(t), 2009);
    EXPECT_EQ(Hour(t), 9);
    EXPECT_EQ(Minute(t), 7);
    EXPECT_EQ(Second(t), 33);
    EXPECT_DOUBLE_EQ(toUnixSeconds(t), 1236244053);
    // From -36522 to 25569 is 62091 days, and times 86400 that gives the 5364662400 seconds before
    // 1970.
    EXPECT_DOUBLE_EQ(toUnixSeconds(oleNoDate), -5364662400.0);
    // The local value depends on the machine's time zone, so only the round trip is checked.
    EXPECT_DOUBLE_EQ(toUnixSecondsLocal(fromUnixSecondsLocal(1236244053)), 1236244053);
}

TEST(ClockTest, FileTimes) {
    // 5 March 2009, 09:07:33 universal time.
    const std::uint64_t ft = (1236244053ull + 11644473600ull) * 10000000ull;
    const double d = DateSerial(2009, 3, 5) + TimeSerial(9, 7, 33);
    EXPECT_NEAR(fromFileTime(ft), d, 1e-9);
    EXPECT_NEAR(fromFileTime(ft + 9999999), d, 1e-9); // parts of a second are dropped
    EXPECT_EQ(toFileTime(d), ft);
    EXPECT_DOUBLE_EQ(fromFileTime(0), DateSerial(1601, 1, 1));
    // File times are unsigned and start at 1601, so this is the earliest date that converts; the
    // day before it must raise 6 instead of wrapping round to a huge value.
    EXPECT_EQ(toFileTime(DateSerial(1601, 1, 1)), 0u);
    // Before 30 December 1899 the OLE rule holds both ways.
    EXPECT_NEAR(fromFileTime(toFileTime(-1.25)), -1.25, 1e-9);
    // -1.25 is the smaller number but the later moment, 06:00 against midnight of the same day, so
    // its file time is six hours greater.
    EXPECT_EQ(toFileTime(-1.25), toFileTime(-1.0) + 6ull * 3600 * 10000000ull);
    int number = 0;
    try {
        (void)toFileTime(DateSerial(1600, 12, 31));
    } catch (const dz::com::Error& e) {
        number = e.number();
    }
    EXPECT_EQ(number, 6);
    // The largest 64-bit count lies far beyond the year 9999 and raises 6; the last second of that
    // year, checked next, still converts both ways.
    EXPECT_EQ(errorOf([] { (void)fromFileTime(~std::uint64_t{0}); }), 6);
    EXPECT_NEAR(fromFileTime(toFileTime(DateSerial(9999, 12, 31) + TimeSerial(23, 59, 59))),
                DateSerial(9999, 12, 31) + TimeSerial(23, 59, 59), 1e-9);
}
