// The clock's arithmetic and its members, without a window.
#include "Dialwick/Clock.h"
#include "Dialwick/ClockModel.h"
#include "Dialwick/AppearancePage.h"

#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"

#include <gtest/gtest.h>

using namespace dialwick;
using dz::com::Variant;

namespace {

// Tests the clock's arithmetic by direct calls and its members by name, as a script would reach
// them. The plain tests check times, hand angles, drags and the face's square with worked values.
// The fixture tests make a Clock without a widget and put, get and call through late binding,
// where i16 and at wrap the arguments in the variant types the members take. One of them also
// attaches a site that logs events, so it can tell which changes are announced.
Variant i16(int v) { return Variant(static_cast<std::int16_t>(v)); }
Variant at(int h, int m) { return Variant(dz::com::Date{dz::rt::TimeSerial(h, m, 0)}); }

// Holds one clock twice: ref gives the typed calls such as SetSite, and clock the late-bound ones.
// ref must stay declared first, because clock is initialised from it. Each test gets a new
// fixture, so puts do not leak from one test into another.
class ClockMembers : public ::testing::Test {
protected:
    dz::com::Ref<Clock> ref = dz::com::makeObject<Clock>();
    dz::com::Object clock{dz::com::DispatchRef(ref.get())};
    int hour() { return clock.get("Hour").toInt32(); }
    int minute() { return clock.get("Minute").toInt32(); }
};

} // namespace

TEST(TimeOfDay, NormalisesAddsAndConverts) {
    EXPECT_EQ(TimeOfDay::make(0, -1), (TimeOfDay{23, 59}));
    EXPECT_EQ(TimeOfDay::make(1, -60), (TimeOfDay{0, 0}));
    EXPECT_EQ(TimeOfDay::make(0, 125), (TimeOfDay{2, 5}));
    EXPECT_EQ(TimeOfDay::make(24, 0), (TimeOfDay{0, 0}));
    EXPECT_EQ(TimeOfDay::make(-1, 0), (TimeOfDay{23, 0}));
    EXPECT_EQ((TimeOfDay{0, 0}).plus(-1), (TimeOfDay{23, 59}));
    // 1500 minutes are 25 hours, which takes 23:00 to hour 48 and so to midnight.
    EXPECT_EQ((TimeOfDay{23, 0}).plus(1500), (TimeOfDay{0, 0}));
    // Steps back by the lowest 16-bit value: 546 hours and 8 minutes before 10:30 is 16:22, and
    // both routes have to agree on it.
    EXPECT_EQ((TimeOfDay{10, 30}).plus(-32768), TimeOfDay::make(10, 30 - 32768));
    EXPECT_EQ(TimeOfDay::fromDate(0.75), (TimeOfDay{18, 0}));
    EXPECT_EQ(TimeOfDay::fromDate(1.5), (TimeOfDay{12, 0}));
    // Seconds are cut off, not rounded, so 8:29:50 stays at 8:29.
    EXPECT_EQ(TimeOfDay::fromDate(dz::rt::TimeSerial(8, 29, 50)), (TimeOfDay{8, 29}));
    EXPECT_DOUBLE_EQ((TimeOfDay{18, 0}).toDate(), 0.75);
    // Every whole minute comes back, from our dates and the runtime's.
    for (int m = 0; m < 1440; ++m) {
        const TimeOfDay t{static_cast<std::int16_t>(m / 60), static_cast<std::int16_t>(m % 60)};
        EXPECT_EQ(TimeOfDay::fromDate(t.toDate()), t) << m;
        EXPECT_EQ(TimeOfDay::fromDate(dz::rt::TimeSerial(m / 60, m % 60, 0)), t) << m;
    }
}

TEST(ClockHands, AnglesAndDragSteps) {
    ClockHand hour, minute;
    hour.isHour = true;
    hour.value = 3;
    minute.value = 30;
    EXPECT_EQ(hour.angle(30), 597);
    EXPECT_EQ(minute.angle(0), 1024);
    const Point c{100, 100};
    // 10:50, the minute hand forward past twelve to minute 5, and back.
    minute.value = 50;
    // A minute is about 34.13 steps, so 171 is minute 5, 1707 is minute 50 and 341 is minute 10.
    EXPECT_EQ(minute.dragTo(c, pointAt(c, 80, 171), 0), 1);
    EXPECT_EQ(minute.value, 5);
    EXPECT_EQ(minute.dragTo(c, pointAt(c, 80, 1707), 0), -1);
    EXPECT_EQ(minute.value, 50);
    minute.value = 40;
    // From 40 to 10 also crosses twelve on the shorter way round, but 40 lies outside the last
    // quarter, so no carry is expected.
    EXPECT_EQ(minute.dragTo(c, pointAt(c, 80, 341), 0), 0);
    EXPECT_EQ(minute.value, 10);
    bool changed = true;
    EXPECT_EQ(minute.dragTo(c, {102, 101}, 0, &changed), 0); // within 3 pixels of the centre
    EXPECT_FALSE(changed);
    // The hour hand at 3:30 towards four o'clock.
    hour.value = 3;
    // 683 is the four o'clock mark. Less the 85 steps of half past it leaves 598, just beyond the
    // midpoint between three and four at about 597.3, so the hand goes to 4.
    hour.dragTo(c, pointAt(c, 50, 683), 30);
    EXPECT_EQ(hour.value, 4);
    // Past twelve: 11 <-> 12; 23 -> 12; 0 -> 11.
    const struct {
        // 1877 is the eleven o'clock mark and 512 the three o'clock mark. The last row shows that
        // a drag away from twelve keeps the half of the day: 13 goes to 15, not 3.
        int from, angle, to;
    } twelve[] = {{11, 0, 12}, {12, 1877, 11}, {23, 0, 12}, {0, 1877, 11}, {13, 512, 15}};
    for (const auto& t : twelve) {
        hour.value = static_cast<std::int16_t>(t.from);
        hour.dragTo(c, pointAt(c, 40, t.angle), 0);
        EXPECT_EQ(hour.value, t.to) << t.from;
    }
}

TEST(ClockFace, SquareRadiusAndCentre) {
    Face f = faceIn(0, 0, 100, 100, 1);
    EXPECT_EQ(f.radius, 50);
    EXPECT_EQ(f.centre, (Point{50, 50}));
    // The width is one pixel more than the height, and that pixel must come off the right edge.
    f = faceIn(0, 0, 101, 100, 1);
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.right, 100);
    f = faceIn(0, 0, 200, 100, 1);
    EXPECT_EQ(f.left, 50);
    EXPECT_EQ(f.right, 150);
    EXPECT_EQ(amPmText("AM", "PM", 2, 15), "Pm");
    EXPECT_EQ(amPmText("AM", "PM", 1, 11), "am");
    EXPECT_EQ(amPmText("am", "pm", 3, 0), "AM");
    EXPECT_EQ(amPmText("", "PM", 2, 1), "");
    // Text without a number reads as 0, blanks around a number are ignored, and the result is cut
    // to a signed 16-bit value.
    EXPECT_EQ(dialogItemNumber("3"), 3);
    EXPECT_EQ(dialogItemNumber("abc"), 0);
    EXPECT_EQ(dialogItemNumber(""), 0);
    EXPECT_EQ(dialogItemNumber("70000"), 4464);
    EXPECT_EQ(dialogItemNumber("-1"), -1);
    EXPECT_EQ(dialogItemNumber(" 12 "), 12);
}

TEST_F(ClockMembers, PutsOutsideTheirRangesChangeNothing) {
    // Lies outside the 16-bit range, so it cannot be mistaken for a value that a row really
    // expects.
    constexpr int kUnchanged = 99999;
    const struct {
        const char* name;
        int value;
        int expected; // kUnchanged: the put is ignored
    } puts[] = {
        {"Hour", 24, kUnchanged},   {"Minute", 60, kUnchanged},  {"AmPmStyle", 5, 3},
        {"HoursToShow", -1, 2},     {"HourHandLength", 101, 50}, {"TickMarkLength", -1, 2},
        {"HourHandWidth", 201, 1},  {"HourHandWidth", -3, -3},   {"MinuteHandLength", 100, 100},
        {"NumberIndent", -2, 1},    {"TickMarkWidth", 0, 0},     {"AmPmStyle", 0, 0},
        {"MaximumHour", 24, 23},    {"MinimumMinute", 60, 0},    {"AmPmBoxThickness", -4, -4},
    };
    for (const auto& p : puts) {
        // Hour and Minute have no fixed starting value to write in the table, so their rows
        // compare with what was read just before the put.
        const int before = clock.get(p.name).toInt32();
        clock.let(p.name, i16(p.value));
        EXPECT_EQ(clock.get(p.name).toInt32(), p.expected == kUnchanged ? before : p.expected)
            << p.name << " = " << p.value;
    }
    EXPECT_EQ(clock.idOf("backcolor"), -501);
    EXPECT_EQ(clock.idOf("DRAGHANDSENABLED"), 30);
    EXPECT_EQ(clock.get("BorderColor").toInt32(), 0x7F);
    EXPECT_EQ(clock.get("FillColour").toInt32(), 0xC0C0C0);
    EXPECT_EQ(clock.get("AmString").toString(), "AM");
}

TEST_F(ClockMembers, TimeLimitsAndTheirClamp) {
    std::vector<std::string> events;
    struct Site : dz::forms::IControlSite {
        std::vector<std::string>* log;
        void FireEvent(dz::com::DispId id, std::string_view name, std::vector<Variant>&) override {
            // Joins the id and the name, so event 2 is logged as "2TimeHasChanged" and one
            // comparison checks both.
            log->push_back(std::to_string(id) + std::string(name));
        }
        Variant Ambient(std::string_view) override { return {}; }
    } site;
    site.log = &events;
    ref->SetSite(&site);
    // Drops anything logged while the site was being attached, so that the counts below start from
    // zero.
    events.clear();

    clock.let("Time", at(5, 0));
    EXPECT_EQ(events, std::vector<std::string>{"2TimeHasChanged"});
    events.clear();
    // 5:00 is now below the minimum, so the time must move up to 6:30 and announce it once.
    clock.let("MinimumTime", at(6, 30));
    EXPECT_EQ(hour(), 6);
    EXPECT_EQ(minute(), 30);
    EXPECT_EQ(events, std::vector<std::string>{"2TimeHasChanged"});
    // A maximum below the minimum is raised to the minimum, 6:30 here.
    clock.let("MaximumTime", at(6, 0));
    EXPECT_DOUBLE_EQ(clock.get("MaximumTime").toDouble(), dz::rt::TimeSerial(6, 30, 0));

    // Hour, Minute, Time, SetCurrentTime and AdjustTime do not clamp.
    clock.let("MaximumTime", at(18, 0));
    clock.let("MinimumTime", at(6, 0));
    clock.let("Hour", i16(3));
    EXPECT_EQ(hour(), 3);
    events.clear();
    clock.let("Time", at(0, 0));
    // One minute before midnight is 23:59, which stays although the maximum is 18:00.
    clock.call("AdjustTime", {i16(-1)});
    EXPECT_EQ(hour() * 60 + minute(), 23 * 60 + 59);
    clock.let("Time", at(23, 0));
    clock.call("AdjustTime", {i16(1500)});
    EXPECT_EQ(hour() * 60 + minute(), 0);
    EXPECT_EQ(events.size(), 2u); // the two Time puts only
    // Unlike a put to Hour, a put to a limit clamps: the time was 0:00, and the new minimum of
    // 7:00 pulls it up.
    clock.let("MinimumHour", i16(7));
    EXPECT_EQ(hour(), 7);
    EXPECT_EQ(minute(), 0);

    // Time round-trips every minute late-bound too.
    for (int m = 0; m < 1440; m += 1) {
        clock.let("Time", Variant(dz::com::Date{(m / 60 * 60 + m % 60) * (1.0 / 1440)}));
        ASSERT_EQ(hour() * 60 + minute(), m);
        // Putting back the value just read must not lose a minute to rounding.
        clock.let("Time", clock.get("Time"));
        ASSERT_EQ(hour() * 60 + minute(), m);
    }
    // A mistyped argument is a type mismatch, never a crash.
    try {
        clock.call("AdjustTime", {Variant("soon")});
        ADD_FAILURE() << "no error";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
    // The site is a local of this test while the clock belongs to the fixture and outlives it, so
    // it has to be detached here.
    ref->SetSite(nullptr);
}

TEST_F(ClockMembers, EveryMemberByItsDispatchId) {
    // The position in this list is the expected dispatch id, counted from 1, so the order matters:
    // RomanNumerals is 1 and DragHandsEnabled 30. Looking the names up in upper case also checks
    // that case is ignored.
    const char* own[] = {"RomanNumerals", "TickMarkLength", "ActiveBackColour", "AmPmBackColour", "TickMarkWidth",
                         "AmPmStyle", "AmPmFont", "HoursToShow", "AmPmBoxThickness", "NumberIndent", "AmString",
                         "PmString", "HourHandLength", "HourHandWidth", "MinuteHandLength", "MinuteHandWidth", "Hour",
                         "Minute", "Time", "MinimumTime", "MaximumTime", "MaximumHour", "MinimumHour",
                         "MaximumMinute", "MinimumMinute", "SetCurrentTime", "AdjustTime", "Transparent",
                         "FillColour", "DragHandsEnabled"};
    for (int i = 0; i < 30; ++i) EXPECT_EQ(clock.idOf(dz::rt::UCase(own[i])), i + 1) << own[i];
    const struct {
        const char* name;
        dz::com::DispId id;
    } stock[] = {{"BackColor", -501}, {"BorderColor", -503}, {"BorderWidth", -505}, {"Font", -512}, {"ForeColor", -513}};
    for (const auto& s : stock) EXPECT_EQ(clock.idOf(s.name), s.id) << s.name;
}
