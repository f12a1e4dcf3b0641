// The date selector hosted by ProgID on a form and reached late-bound only:
// its members by dispatch id, type-ahead, the month grid, keys, events and
// its property bag.
#include "Pickwell/tests/Helpers.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Grid.h"

#include <QApplication>
#include <QLineEdit>

using namespace pickwell::testing;
using dz::com::Variant;
using dz::forms::FlexGrid;
using dz::forms::HostedControl;
using dz::forms::TextBox;
namespace rt = dz::rt;

namespace {

// Drives the date control as a host does, by ProgID, member name, dispatch id and simulated keys
// and clicks, and reads the outcome from two sides: the stored Value and the child widgets that
// show it. The two sides may differ while a date is half typed, so many cases check both. The base
// fixture registers the library and stops the clock at noon on 16 December 2026; expected days,
// months and years follow from that date. The control and its parts are looked up anew for each
// test, so no date or colour carries over.
class DateSelectorTest : public ControlTest {
protected:
    HostedControl* dte = nullptr;
    TextBox* text = nullptr;
    FlexGrid* grid = nullptr;

    // The base comes first: it registers the library, without which the ProgID leads nowhere, and
    // stops the clock before the control takes today's date from it.
    void SetUp() override {
        ControlTest::SetUp();
        dte = host("dteDate", "Pickwell.DateSelector");
        text = part<TextBox>(dte, "TextBox");
        grid = part<FlexGrid>(dte, "CalendarGrid");
    }
    // The number counts whole days, so it compares directly with the result of DateSerial.
    double value() { return dte->get("Value").toDate().value; }
    std::string shown() { return text->Text(); }
    // Counts the log entries named exactly "Change". The log keeps growing, so a caller that wants
    // the events of one step takes the count before it and compares afterwards.
    int changes() {
        int n = 0;
        for (const auto& e : dte->eventLog()) n += e == "Change";
        return n;
    }
    // The grid tells the colour of its current cell alone, so the cell is made current first and
    // stays so. Checks of Row and Col must therefore come before the first call of this.
    std::int32_t back(int row, int col) {
        grid->setRow(row);
        grid->setCol(col);
        return grid->CellBackColor();
    }
};

} // namespace

TEST_F(DateSelectorTest, EveryMemberByItsDispatchIdFromItsNameInAnyCase) {
    const struct {
        const char* name;
        dz::com::DispId id;
    } members[] = {
        {"LONGMONTHS", 0x68030032}, {"LongDays", 0x68030031}, {"DaysInMonth", 0x60030047},
        {"MonthFontSize", 0x68030030}, {"Value", 0x6803002F}, {"SetToString", 0x6003004B},
        {"DateSet", 0x6803002E}, {"SelectAll", 0x6003004C}, {"AutoSelectAll", 0x6803002D},
        {"MonthOnly", 0x6803002C}, {"NoDateString", 0x6803002B}, {"AnyDayString", 0x6803002A},
        {"AdvanceMonth", 0x6003004D}, {"AdvanceYear", 0x6003004E}, {"AdvanceDate", 0x6003004F},
        {"DateAsString", 0x68030029}, {"Today", 0x60030050}, {"BackColour", 0x68030028},
        {"WeekStartDay", 0x68030057}, {"SelectedDateTextColour", 0x68030056},
        {"SelectedDateBackColour", 0x68030055}, {"UnselectedDateTextColour", 0x68030054},
        {"UnselectedDateBackColour", 0x68030053}, {"OtherMonthsTextColour", 0x68030052},
        {"OtherMonthsBackColour", 0x68030051},
    };
    // The lookup ignores case, as late-bound callers expect, so the spelling in the table, all
    // lower case and all upper case must give the same id.
    for (const auto& m : members) {
        EXPECT_EQ(dte->idOf(m.name), m.id) << m.name;
        EXPECT_EQ(dte->idOf(rt::LCase(m.name)), m.id) << m.name;
        EXPECT_EQ(dte->idOf(rt::UCase(m.name)), m.id) << m.name;
    }
    // The current and the previous interface identities are both answered.
    for (const char* iid : {"{66450063-1C58-45FE-8E1C-176E9BA16AD0}", "{850DEE1B-53D1-47C3-A73C-C4239759F172}"}) {
        void* p = nullptr;
        ASSERT_EQ(dte->object().get()->QueryInterface(dz::com::Guid::fromString(iid), &p), dz::com::S_OK) << iid;
        // A successful QueryInterface hands out a reference of its own, which is given back here.
        static_cast<dz::com::IUnknown*>(p)->Release();
    }
}

// Value is first moved to another day, so that the effect of Today shows. The clock stands at
// 46372.5, yet the value read back is the whole day 46372.
TEST_F(DateSelectorTest, TodayThenValueByDispatchIdAsTheManagerCallsThem) {
    dte->letById(0x6803002F, date(2001, 5, 5));
    std::vector<Variant> none;
    dte->object().invoke(0x60030050, dz::com::DISPATCH_METHOD, none);
    EXPECT_EQ(dte->getById(0x6803002F).toDate().value, rt::DateSerial(2026, 12, 16));
    EXPECT_EQ(shown(), "16 Dec 2026");
    EXPECT_EQ(dte->get("DateAsString").toString(), "16 December 2026");
    // The same property takes a format as an optional argument; without one, as above, the month
    // is written in full.
    EXPECT_EQ(dte->object().get("DateAsString", {Variant("d mmm")}).toString(), "16 Dec");
}

// The fraction is dropped, not rounded down: 46000.75 gives 46000, and -1.5 gives -1 where
// rounding down would give -2. Day 0 is 30 December 1899, and as no NoDateString is set in this
// test it counts as a real date.
TEST_F(DateSelectorTest, ValueDropsTheTimeAndCutsTowardsZero) {
    dte->let("Value", Variant(dz::com::Date{46000.75}));
    EXPECT_EQ(value(), 46000);
    dte->let("Value", Variant(dz::com::Date{-1.5}));
    EXPECT_EQ(value(), -1);
    EXPECT_EQ(shown(), "29 Dec 1899");
    dte->let("Value", Variant(dz::com::Date{0}));
    EXPECT_EQ(shown(), "30 Dec 1899");
    EXPECT_TRUE(dte->get("DateSet").toBool());
}

// A day alone keeps the current month and year. "J" fits several months and changes nothing; "Ja"
// leaves January, which is completed with its blank and taken in 2027, since January 2026 is past.
// The year is read anew at each digit: 2 is 2002, 20 is 2020, 201 is the year 201, and a fifth
// digit is refused.
TEST_F(DateSelectorTest, TypedKeyByKeyFollowsTheWorkedExample) {
    text->clear();
    const struct {
        const char* keys;
        const char* shown;
        int y, m, d;
    } steps[] = {
        {"1", "1", 2026, 12, 1},          {"2", "12", 2026, 12, 12},
        {" ", "12 ", 2026, 12, 12},       {"j", "12 J", 2026, 12, 12},
        {"a", "12 Jan ", 2027, 1, 12},    {"2", "12 Jan 2", 2002, 1, 12},
        {"0", "12 Jan 20", 2020, 1, 12},  {"1", "12 Jan 201", 201, 1, 12},
        {"6", "12 Jan 2016", 2016, 1, 12}, {"5", "12 Jan 2016", 2016, 1, 12},
    };
    // The rows build on one another: each adds its key to the text the row before left, so their
    // order matters.
    for (const auto& s : steps) {
        QTest::keyClicks(text, s.keys);
        EXPECT_EQ(shown(), s.shown) << "after " << s.keys;
        EXPECT_EQ(value(), rt::DateSerial(s.y, s.m, s.d)) << "after " << s.shown;
    }
}

// A paste brings the whole text at once, and what does not fit is cut off: 45 is no day, so "4"
// remains. A day too large for its month stays in the box while the value is held to the month's
// end, as with 31 February 2024, stored as the 29th. Text with no usable start empties the box and
// leaves the value alone.
TEST_F(DateSelectorTest, PastedTextsAreBroughtIntoTheirCanonicalForm) {
    const struct {
        const char* pasted;
        const char* shown;
        int y, m, d; // the value afterwards
    } cases[] = {
        {"123", "12", 2026, 12, 12},
        {"456", "4", 2026, 12, 4},
        {"45", "4", 2026, 12, 4},
        {"05", "5", 2026, 12, 5},
        {"12/", "12/", 2026, 12, 12},
        {"12/Jan/2016", "12 Jan 2016", 2016, 1, 12},
        {"12-1-16", "12 ", 2026, 12, 12},
        {"12 Jx", "12 J", 2026, 12, 12},
        {"3 Jx", "3 J", 2026, 12, 3},
        {"31 Q", "31 ", 2026, 12, 31},
        {"9 jy 2020", "9 J", 2026, 12, 9},
        {"30 Ap", "30 Apr ", 2027, 4, 30},
        {"31 feb 2024", "31 Feb 2024", 2024, 2, 29},
        {"x12", "", 2026, 12, 16},
        {"99999999999999999999", "9", 2026, 12, 9},
        {"12 Jan 99999999999999999999", "12 Jan 9999", 2026, 1, 12},
    };
    for (const auto& c : cases) {
        // Parts missing from the pasted text are filled from the current date, so each case starts
        // from the same one.
        dte->let("Value", date(2026, 12, 16));
        text->setText(c.pasted);
        EXPECT_EQ(shown(), c.shown) << c.pasted;
        EXPECT_EQ(value(), rt::DateSerial(c.y, c.m, c.d)) << c.pasted;
    }
    // "30 Ap" typed on 31 December lands on 30 April, not in May.
    dte->let("Value", date(2026, 12, 31));
    // Day and month have to be applied together: putting April on the old day 31 first would run
    // over into 1 May.
    text->setText("30 Ap");
    EXPECT_EQ(value(), rt::DateSerial(2027, 4, 30));
}

// Long runs of digits, letters, blanks and separators go through the same parsing as a short
// paste. None may raise an error, even where the digits are far beyond the range of an integer.
TEST_F(DateSelectorTest, PastedTextOfAnyLengthNeverFails) {
    for (std::string s : {std::string(5000, '7'), std::string(5000, 'z'), "1" + std::string(4000, ' ') + "Jan",
                          std::string("31 ") + std::string(3000, '/') + "Dec" + std::string(3000, '9')}) {
        EXPECT_NO_THROW(text->setText(s));
        // A full date such as "31 Dec 2026" has 11 characters, so whatever was pasted must have
        // been cut to about that length.
        EXPECT_LE(shown().size(), 12u);
    }
}

// In this mode the box shows the prefix, the month and the year, and the value is the first of the
// month. A prefix that comes back with a paste is still understood.
TEST_F(DateSelectorTest, MonthOnlyEntryDropsThePrefixWhileTyping) {
    dte->let("AnyDayString", Variant("Any day in "));
    dte->let("MonthOnly", Variant(true));
    EXPECT_EQ(shown(), "Any day in Dec 2026");
    // With everything selected, the typed letter replaces the prefix too instead of being added at
    // the end.
    text->selectAll();
    QTest::keyClicks(text, "d");
    // One letter is enough here, as no other month begins with D.
    EXPECT_EQ(shown(), "Dec ");
    EXPECT_EQ(value(), rt::DateSerial(2026, 12, 1));
    EXPECT_EQ(dte->get("DateAsString").toString(), "December 2026");
    text->setText("Any day in Mar 2027");
    EXPECT_EQ(value(), rt::DateSerial(2027, 3, 1));
}

// After two deletions the box reads "16 Dec 20", which would be the year 2020 if it were parsed.
// The value staying in 2026 shows that it was not.
TEST_F(DateSelectorTest, DeletingRaisesNoChangeAndIsNotParsed) {
    const int before = changes();
    // The cursor goes to the end so that Backspace takes the last digits of the year.
    text->setCursorPosition(static_cast<int>(text->text().size()));
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(shown(), "16 Dec 20");
    EXPECT_EQ(changes(), before);
    EXPECT_EQ(value(), rt::DateSerial(2026, 12, 16));
    // The next typed character is parsed with what is left.
    QTest::keyClicks(text, "1");
    EXPECT_EQ(shown(), "16 Dec 201");
    EXPECT_GT(changes(), before);
}

// Once NoDateString is set, day 0 means that there is no date: the text replaces "30 Dec 1899" and
// DateSet turns false.
TEST_F(DateSelectorTest, TheNoDateText) {
    dte->let("NoDateString", Variant("None"));
    dte->let("Value", Variant(dz::com::Date{0}));
    EXPECT_EQ(shown(), "None");
    EXPECT_FALSE(dte->get("DateSet").toBool());
    EXPECT_EQ(value(), 0);
    text->setText("NONE"); // pasted
    // Text put into the box matches the no-date text in any case; SetToString, further down,
    // insists on the exact spelling.
    EXPECT_FALSE(dte->get("DateSet").toBool());
    dte->call("SetToString", {Variant("15 Mar 2026")});
    EXPECT_EQ(shown(), "15 Mar 2026");
    dte->call("SetToString", {Variant("None")});
    EXPECT_EQ(shown(), "None");
    // Error 13 is a type mismatch: "NONE" is neither the exact no-date text nor a date. The box
    // keeps what it showed.
    EXPECT_EQ(dz::testing::errorOf([&] { dte->call("SetToString", {Variant("NONE")}); }), 13);
    EXPECT_EQ(shown(), "None");
    // AdvanceDate(-1) without a date starts from day 0.
    dte->call("AdvanceDate", {i16(-1)});
    EXPECT_EQ(value(), -1);
}

// A step by month or year holds the day to the length of the month it reaches, and the shortened
// day is then kept: 31 January becomes 28 February, and two years back it is 28 February 2024, not
// the 29th.
TEST_F(DateSelectorTest, StepsAndDaysInMonth) {
    dte->let("Value", date(2026, 1, 31));
    dte->call("AdvanceMonth");
    EXPECT_EQ(value(), rt::DateSerial(2026, 2, 28));
    dte->call("AdvanceYear", {i16(-2)});
    EXPECT_EQ(value(), rt::DateSerial(2024, 2, 28));
    dte->let("Value", date(9999, 12, 31));
    dte->call("AdvanceDate");
    EXPECT_EQ(value(), rt::DateSerial(9999, 12, 31)); // nothing past the calendar's end
    dte->let("Value", date(100, 1, 1));
    dte->call("AdvanceMonth", {i16(-1)});
    // The calendar starts on 1 January 100; a step before it leaves the date as it is and raises
    // no error.
    EXPECT_EQ(value(), rt::DateSerial(100, 1, 1));

    Variant year(static_cast<std::int16_t>(24));
    const struct {
        int month, year, days;
    } cases[] = {{2, -1, 29}, {2, 2023, 28}, {2, 2024, 29}, {13, 2024, 31}, {4, 2024, 30}, {2, 1900, 28}, {2, 0, 29}};
    // Month 13 of 2024 runs on into January 2025 and has 31 days. 1900 is divisible by 100 but not
    // by 400, so its February has 28.
    for (const auto& c : cases) {
        // byRef points at these variables, so they must live until the call is over and can be
        // inspected after it.
        Variant m = i16(c.month), y = i16(c.year);
        EXPECT_EQ(dte->call("DaysInMonth", {Variant::byRef(m), Variant::byRef(y)}).toInt32(), c.days)
            << c.month << "/" << c.year;
        EXPECT_EQ(y.toInt16(), c.year); // the caller's variable stays as it was
    }
    // Neither text can be turned into a number or a date, which again gives the type mismatch.
    EXPECT_EQ(dz::testing::errorOf([&] { dte->call("DaysInMonth", {Variant("x"), Variant("y")}); }), 13);
    EXPECT_EQ(dz::testing::errorOf([&] { dte->let("Value", Variant("not a date")); }), 13);
}

// Row 0 holds the weekday names and rows 1 to 6 the days. 1 February 2026 is a Sunday, so with
// Sunday first the month fills rows 1 to 4 exactly and the two rows left show the first 14 days of
// March.
TEST_F(DateSelectorTest, MonthGridOfFebruary2026) {
    dte->let("Value", date(2026, 2, 10));
    // The grid's current cell stays on the selected day.
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(part<dz::forms::Label>(dte, "MonthAndYear")->Caption(), "February 2026");
    EXPECT_EQ(grid->TextMatrix(0, 0), "Sun");
    EXPECT_EQ(grid->TextMatrix(1, 0), "1");
    EXPECT_EQ(grid->TextMatrix(4, 6), "28");
    EXPECT_EQ(back(4, 6), 16777215);
    // Index 0 falls on row 5, column 0, and index 13 on row 6, column 6, the last cell of the
    // grid.
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(grid->TextMatrix(5 + i / 7, i % 7), std::to_string(i + 1));
        EXPECT_EQ(back(5 + i / 7, i % 7), 14737632) << "March " << i + 1;
    }
    EXPECT_EQ(back(2, 2), 14737663); // the 10th, selected
    form.resize(400, 300);
    dte->widget()->resize(280, 200);
    dte->let("Value", date(2026, 2, 11));
    dte->let("Value", date(2026, 2, 10));
    dz::forms::testing::saveScreenshot(dte->widget(), "Pickwell/DateSelector-February2026");

    // Monday first: the same month starts in column 6 after six January days.
    dte->let("WeekStartDay", i16(2));
    EXPECT_EQ(grid->TextMatrix(0, 0), "Mon");
    EXPECT_EQ(grid->TextMatrix(1, 6), "1");
    // The six cells before 1 February run from 26 to 31 January and have the same colour as the
    // March days above.
    EXPECT_EQ(grid->TextMatrix(1, 0), "26");
    EXPECT_EQ(back(1, 0), 14737632);
}

// The longest layout there is: the 31st has cell index 6 + 30 = 36, hence row 1 + 36 / 7 = 6 and
// column 36 % 7 = 1. The cell after it already belongs to September and has the other months'
// colour.
TEST_F(DateSelectorTest, AThirtyOneDayMonthFromColumnSixReachesRowSix) {
    dte->let("Value", date(2026, 8, 5)); // 1 August 2026 is a Saturday
    EXPECT_EQ(grid->TextMatrix(1, 6), "1");
    EXPECT_EQ(grid->TextMatrix(6, 1), "31");
    EXPECT_EQ(back(6, 1), 16777215);
    EXPECT_EQ(back(6, 2), 14737632);
}

// 1 March 2027 is a Monday, so the first cell of a grid that starts on Sunday holds 28 February.
TEST_F(DateSelectorTest, ClickingAGreyDayShowsItsMonth) {
    form.Show();
    dte->let("Value", date(2027, 3, 15));
    ASSERT_EQ(grid->TextMatrix(1, 0), "28");
    // visualRect answers in the viewport's coordinates, so the click has to go to the viewport and
    // not to the grid itself.
    const QRect r = grid->visualRect(grid->model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(value(), rt::DateSerial(2027, 2, 28));
    EXPECT_EQ(part<dz::forms::Label>(dte, "MonthAndYear")->Caption(), "February 2027");
    EXPECT_EQ(shown(), "28 Feb 2027");
}

// Moving the selection repaints the old day and the new one and leaves the other cells alone. The
// 3rd lies at row 1, column 3, the 20th at row 3, column 6.
TEST_F(DateSelectorTest, AMoveWithinTheMonthRecoloursTwoCells) {
    dte->let("Value", date(2027, 3, 3));
    std::vector<std::int32_t> before;
    for (int r = 1; r <= 6; ++r)
        for (int c = 0; c < 7; ++c) before.push_back(back(r, c));
    dte->let("Value", date(2027, 3, 20));
    int changed = 0;
    // The colours were stored row by row, so row 3, column 6 is found at (3 - 1) * 7 + 6 = 20.
    for (int r = 1; r <= 6; ++r)
        for (int c = 0; c < 7; ++c) changed += back(r, c) != before[(r - 1) * 7 + c];
    EXPECT_EQ(changed, 2);
    // A colour let repaints every cell at once.
    dte->let("UnselectedDateBackColour", Variant(255.4));
    // The cell holds 7 March, which is not selected, so it shows the new colour; the fraction of
    // 255.4 is lost on the way.
    EXPECT_EQ(back(2, 0), 255);
}

// Page keys step by a month, with Ctrl by a year and with Shift not at all; Up goes back a week
// and Right goes on a day. The day is held to the month's length, so 29 February 2024 goes back to
// 28 February 2023.
TEST_F(DateSelectorTest, KeysStepTheDate) {
    dte->let("Value", date(2026, 1, 31));
    QTest::keyClick(text, Qt::Key_PageDown);
    EXPECT_EQ(value(), rt::DateSerial(2026, 2, 28));
    dte->let("Value", date(2024, 2, 29));
    QTest::keyClick(text, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(value(), rt::DateSerial(2023, 2, 28));
    QTest::keyClick(text, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(value(), rt::DateSerial(2023, 2, 28));
    QTest::keyClick(text, Qt::Key_Up);
    EXPECT_EQ(value(), rt::DateSerial(2023, 2, 21));
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(value(), rt::DateSerial(2023, 2, 22));
    // A digit on the grid starts a date in the box.
    QTest::keyClicks(grid, "7");
    EXPECT_EQ(shown(), "7");
    // The new day is put into the month shown before, February 2023.
    EXPECT_EQ(value(), rt::DateSerial(2023, 2, 7));
}

TEST_F(DateSelectorTest, BackspaceInAnEmptyBoxMovesToThePreviousControl) {
    auto* before = form.addControl<TextBox>("txtBefore");
    before->move(0, 0);
    dte->widget()->move(0, 40);
    // "Previous" is meant in the tab order, so it is set explicitly.
    QWidget::setTabOrder(before, text);
    showActive();
    text->setFocus();
    ASSERT_TRUE(text->hasFocus());
    // In an empty box Backspace has nothing to delete, which is when it moves the focus.
    text->clear();
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_TRUE(before->hasFocus());
}

TEST_F(DateSelectorTest, EventsReachTheSiteWithTheirIds) {
    SitedControl s;
    // A failed assertion inside the helper leaves just the helper; the wrapper ends the test too,
    // before the null control is used.
    ASSERT_NO_FATAL_FAILURE(siteControl(s, "Pickwell.DateSelector"));
    ASSERT_NE(s.control->CreateWidget(&s.parent), nullptr);
    s.obj.let("Value", date(2026, 3, 1));
    // Without this check the loop below would pass even when no event had come.
    ASSERT_FALSE(s.site.events.empty());
    for (const auto& e : s.site.events) {
        EXPECT_EQ(e.id, 1);
        EXPECT_EQ(e.name, "Change");
        EXPECT_TRUE(e.args.empty());
    }
    // The control holds a plain pointer to the site, so it is detached before the site goes out of
    // scope.
    unsiteControl(s);
}

// Letting a property its default, as with LONGMONTHS here, leaves the bag empty.
TEST_F(DateSelectorTest, PropertyBagKeepsOnlyWhatDiffersFromTheDefaults) {
    dte->let("LONGMONTHS", Variant(true));
    EXPECT_TRUE(dte->saveProperties().empty());
    dte->let("MonthFontSize", i16(12));
    dte->let("WeekStartDay", i16(2));
    dte->let("NoDateString", Variant("None"));
    dte->let("OtherMonthsBackColour", Variant(123.0));
    dz::forms::PropertyBag bag = dte->saveProperties();
    EXPECT_EQ(bag.names().size(), 4u);
    EXPECT_EQ(bag.ReadProperty("MonthFontSize").toInt32(), 12);
    // The bag's keys are not all the members' names: NoDateString is kept under NotADate and
    // OtherMonthsBackColour under OtherMonthBackCol. Forms saved with these keys lose the values
    // if the keys change.
    EXPECT_EQ(bag.ReadProperty("NotADate").toString(), "None");
    EXPECT_EQ(bag.ReadProperty("OtherMonthBackCol").toDouble(), 123.0);

    // A missing key reads its default; a mistyped one too.
    dz::forms::PropertyBag saved;
    saved.WriteProperty("WeekStartDay", Variant("Monday"));
    saved.WriteProperty("LongDays", Variant(false));
    // "Monday" is no number, so WeekStartDay falls back to 1 without failing the load, and the
    // valid LongDays beside it is still taken.
    auto* loaded = host("dteLoaded", "Pickwell.DateSelector", &saved);
    EXPECT_EQ(loaded->get("MonthFontSize").toInt32(), 14);
    EXPECT_EQ(loaded->get("WeekStartDay").toInt32(), 1);
    EXPECT_FALSE(loaded->get("LongDays").toBool());
    EXPECT_TRUE(loaded->get("LONGMONTHS").toBool());
    // A loaded control fills its grid for today's month.
    EXPECT_EQ(part<dz::forms::Label>(loaded, "MonthAndYear")->Caption(), "December 2026");
}

TEST_F(DateSelectorTest, LeavingTheBoxShowsTheStoredDateAndArrivingSelectsAll) {
    auto* after = form.addControl<TextBox>("txtAfter");
    after->move(0, 250);
    showActive();
    dte->let("AutoSelectAll", Variant(true));
    // The focus goes elsewhere first, so that the box really receives it on the next line.
    after->setFocus();
    text->setFocus();
    ASSERT_TRUE(text->hasFocus());
    EXPECT_EQ(text->selectedText().toStdString(), "16 Dec 2026");
    text->setText("12 J");
    after->setFocus();
    // "12 J" has already set the day to 12; leaving replaces the unfinished text with the stored
    // date, whose month and year are still December 2026.
    EXPECT_EQ(shown(), "12 Dec 2026");
    // A pasted day whose letters begin no month keeps its day once left.
    const std::pair<const char*, const char*> left[] = {{"9 Jx", "9 Dec 2026"}, {"20-1-16", "20 Dec 2026"}};
    for (const auto& [pasted, afterwards] : left) {
        text->setFocus();
        text->setText(pasted);
        after->setFocus();
        EXPECT_EQ(shown(), afterwards) << pasted;
    }
    // The no-date text stays when the box is left.
    dte->let("NoDateString", Variant("None"));
    text->setFocus();
    text->setText("None");
    after->setFocus();
    EXPECT_EQ(shown(), "None");
}
