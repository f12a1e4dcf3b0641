/*
 * Checks that numbers and dates turn into the expected text under a given pattern. The first two
 * tests walk tables of value, pattern and expected text through Format and FormatDate, which take
 * the pattern anew on each call. The last test builds NumberPattern and DatePattern objects once
 * and applies them to several values, comparing the number results with Format as well. Date
 * values are day numbers whose fraction is the time of day, so a number and a date can share one
 * table.
 */
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dz::rt;

TEST(FormatNumberTest, Table) {
    // Halves round away from zero on the decimal digits: 2.675 gives 2.68 although the nearest
    // double lies just below it, and -2.5 gives -3. A result that rounds to nothing loses its
    // minus, so -0.001 gives 0.00. A comma after the last digit place divides by a thousand:
    // 1234567 becomes 1234.567 and then 1,235. Semicolons part the positive, negative and zero
    // sections; an empty negative section falls back to the first with a minus, so -5 under "0;;"
    // gives -5.
    struct Case { double v; const char* pattern; const char* expected; } cases[] = {
        {42, "00000", "00042"},
        {123456, "00000", "123456"},
        {0, "00000", "00000"},
        {3.14159, "0.00", "3.14"},
        {2.675, "0.00", "2.68"},
        {0.125, "0.00", "0.13"},
        {-0.125, "0.00", "-0.13"},
        {-0.001, "0.00", "0.00"},
        {12, "0.00", "12.00"},
        {1234567.891, "#,##0", "1,234,568"},
        {999, "#,##0", "999"},
        {0, "#,##0", "0"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {1234.5, "#,##0.00", "1,234.50"},
        {2.25, "0.0", "2.3"},
        {7.5, "#0.00", "7.50"},
        {0.25, "0%", "25%"},
        {0.125, "0.0%", "12.5%"},
        {5, "0.", "5."},
        {1.5, "0.##", "1.5"},
        {1, "0.##", "1."},
        {0.5, "#.##", ".5"},
        {0, "#", ""},
        {2.5, "0", "3"},
        {3.5, "0", "4"},
        {-2.5, "0", "-3"},
        {5, "0;(0)", "5"},
        {-5, "0;(0)", "(5)"},
        {0, "0;(0);\"nil\"", "nil"},
        {-5, "0;;\"nil\"", "-5"},
        {1234567, "#,##0,", "1,235"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.000123, "0.0E-00", "1.2E-04"},
        {9.99, "0.0E+0", "1.0E+1"},
        {42, "\"No. \"000", "No. 042"},
        {42, "\\#0", "#42"},
        {5551234, "000-0000", "555-1234"},
        {12.5, "", "12.5"},
        {1234.5, "Standard", "1,234.50"},
        {0.5, "Percent", "50.00%"},
        {3, "Fixed", "3.00"},
        {1, "Yes/No", "Yes"},
        {0, "On/Off", "Off"},
        {39877.5, "d mmm yyyy", "5 Mar 2009"}, // a date pattern on a date's number
        {39877.5, "hh:nn", "12:00"},
        {7, "\"Total\"", "Total"},
        {-657434.5, "d mmm yyyy hh:nn", "1 Jan 0100 12:00"}, // the first day of the range, at noon
        {2958465.5, "d mmm yyyy", "31 Dec 9999"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.v, c.pattern), c.expected) << c.v << " / " << c.pattern;
}

TEST(FormatDateTest, Table) {
    // 5 March 2009 is a Thursday, and its one-digit day, month and hour show whether a pattern
    // pads with a zero.
    const double d = DateSerial(2009, 3, 5) + TimeSerial(9, 7, 33);
    const double pm = DateSerial(2026, 12, 16) + TimeSerial(19, 30, 5);
    // The letters mm mean the month, except after an hour, where they mean minutes: "dd/mm/yyyy"
    // gives 03 but "HH:mm:ss" gives 07. The letter y alone is the day of the year, 31 + 28 + 5 =
    // 64. Below day 0 the fraction still counts forward from midnight, so -1.25 is day -1, 29
    // December 1899, at 06:00.
    struct Case { double v; const char* pattern; const char* expected; } cases[] = {
        {d, "d mmm yyyy", "5 Mar 2009"},
        {d, "d mmmm yyyy", "5 March 2009"},
        {d, "dd mmm yyyy", "05 Mar 2009"},
        {d, "dd-mmm-yy", "05-Mar-09"},
        {d, "dd/mm/yyyy", "05/03/2009"},
        {d, "mmm d, yyyy", "Mar 5, 2009"},
        {d, "mmm yyyy", "Mar 2009"},
        {d, "mmmm yyyy", "March 2009"},
        {d, "d mmm", "5 Mar"},
        {d, "yyyymmdd", "20090305"},
        {d, "ddd", "Thu"},
        {d, "dddd", "Thursday"},
        {d, "mmm", "Mar"},
        {d, "h:nn:ss", "9:07:33"},
        {d, "hh:nn", "09:07"},
        {d, "HH:mm:ss", "09:07:33"},
        {d, "Hh:Nn", "09:07"},
        {d, "h:mm", "9:07"},
        {d, "m/d/yy", "3/5/09"},
        {pm, "h:nn AM/PM", "7:30 PM"},
        {pm, "h:nn am/pm", "7:30 pm"},
        {pm, "h:nna/p", "7:30p"},
        {d, "h:nna/p", "9:07a"},
        {pm, "h:nn:ssa/p", "7:30:05p"},
        {DateSerial(2009, 3, 5), "hh:nn", "00:00"},
        {DateSerial(2009, 3, 5) + TimeSerial(12, 0, 0), "h AM/PM", "12 PM"},
        {DateSerial(2009, 3, 5), "h AM/PM", "12 AM"},
        {TimeSerial(0, 4, 5), "n:ss", "4:05"},
        {TimeSerial(0, 12, 0), "n:ss", "12:00"},
        {d, "\"on\" dddd", "on Thursday"},
        {d, "q", "1"},
        {d, "y", "64"},
        {oleNoDate, "d mmm yyyy", "1 Jan 1800"},
        {-1.25, "dd/mm/yyyy hh:nn", "29/12/1899 06:00"},
        {d, "Long Date", "5 March 2009"},
        {d, "Short Date", "05/03/2009"},
        {d, "", "05/03/2009 09:07:33"},
        {DateSerial(2009, 3, 5), "General Date", "05/03/2009"},
        {TimeSerial(9, 7, 33), "General Date", "09:07:33"},
        {0, "General Date", "00:00:00"}, // day 0 shows its time only, midnight too
        {0, "", "00:00:00"},
        {-1, "", "29/12/1899"},
    };
    // Some patterns stand in several rows with different values, such as "hh:nn", so it is the
    // expected text that tells those rows apart in a failure.
    for (const auto& c : cases) EXPECT_EQ(FormatDate(c.v, c.pattern), c.expected) << c.pattern;
}

// A pattern read once serves any number of values, each formatted as Format
// and FormatDate format it on their own: nothing carries over between calls.
TEST(FormatPatternTest, OnePatternManyValues) {
    // The values change sign and size from one to the next, so a section, sign or digit left over
    // from the previous call would show in the following text.
    struct Case { const char* pattern; std::vector<std::pair<double, const char*>> values; } numbers[] = {
        {"0.00", {{2.675, "2.68"}, {-0.125, "-0.13"}, {0, "0.00"}, {12, "12.00"}, {-0.001, "0.00"}}},
        {"0.00;(0.00);\"nil\"", {{1.5, "1.50"}, {-1.5, "(1.50)"}, {0, "nil"}, {3, "3.00"}}},
        {"Standard", {{1234.5, "1,234.50"}, {-2, "-2.00"}}},
        {"", {{0.5, "0.5"}, {12, "12"}}},
        {"hh:nn", {{0.5, "12:00"}, {0.25, "06:00"}}},
    };
    for (const auto& c : numbers) {
        const NumberPattern pattern(c.pattern);
        for (const auto& [value, text] : c.values) {
            EXPECT_EQ(pattern(value), text) << c.pattern << " " << value;
            // The one-off call must give the same text as the reused pattern.
            EXPECT_EQ(Format(value, c.pattern), text) << c.pattern << " " << value;
        }
    }
    // The empty pattern picks its shape for each value: d falls on midnight and shows the date
    // alone, while e shows date and time. That choice must not be fixed when the pattern is built.
    const DatePattern day("d mmm yyyy"), named("Short Date"), general("");
    const double d = DateSerial(2009, 3, 5), e = DateSerial(2026, 12, 16) + TimeSerial(19, 30, 5);
    EXPECT_EQ(day(d), "5 Mar 2009");
    EXPECT_EQ(day(e), "16 Dec 2026");
    EXPECT_EQ(named(d), "05/03/2009");
    EXPECT_EQ(named(e), "16/12/2026");
    EXPECT_EQ(general(d), "05/03/2009");
    EXPECT_EQ(general(e), "16/12/2026 19:30:05");
}
