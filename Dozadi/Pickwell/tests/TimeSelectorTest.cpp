// The time selector over the Dialwick clock, both registered into a fresh
// prefix: typed times, keys, twelve-hour mode, the embedded clock's design
// stream, and the clock's drag heard through the control's own site.
#include "Pickwell/tests/Helpers.h"

#include "Dialwick/ClockModel.h"
#include "Pickwell/TimeSelector.h"
#include "platform/forms/Controls.h"

using namespace pickwell::testing;
using dz::com::Variant;
using dz::forms::HostedControl;
using dz::forms::TextBox;

namespace {

// Hosts a new control for each test, so no value, mode or registration carries over from one test
// to the next.
class TimeSelectorTest : public ControlTest {
protected:
    HostedControl* tim = nullptr;
    TextBox* text = nullptr;

    void SetUp() override {
        ControlTest::SetUp();
        // The clock library has to be registered before the control is hosted: creating the
        // control also creates its clock, and fails if the clock class is unknown.
        ASSERT_EQ(regsvr32("Dialwick.so"), 0);
        tim = host("timStart", "Pickwell.TimeSelector");
        text = part<TextBox>(tim, "TextBox");
    }
    // A time is a fraction of a day: 14:45 is 885 of 1440 minutes, or 0.6145833. The Date wrapper
    // makes it a date Variant.
    void setTime(int h, int m) { tim->let("Value", Variant(dz::com::Date{dz::rt::TimeSerial(h, m, 0)})); }
    // Formats Value, not the box's text, so a test can check the two separately. The hour is on
    // the 24-hour scale and unpadded, the minute always has two digits: 9:05.
    std::string time() {
        const double v = tim->get("Value").toDate().value;
        return std::to_string(dz::rt::Hour(v)) + ":" + (dz::rt::Minute(v) < 10 ? "0" : "") +
               std::to_string(dz::rt::Minute(v));
    }
};

} // namespace

TEST_F(TimeSelectorTest, TypedTimesAreReadIntoTheClock) {
    // Minutes may be empty or have a fraction, which rounds with halves going to the even number:
    // 4.5 gives 4 and 5.5 gives 6. Hour 24 wraps to 0, but 25 is refused. Text without a colon or
    // without an hour is refused too.
    const struct {
        const char* typed;
        const char* clock;
        const char* shown; // the box afterwards
    } cases[] = {
        {"9:5", "9:05", "9:5"},      {"09 : 30", "9:30", "09 : 30"}, {"24:00", "0:00", "24:00"},
        {"10:", "10:00", "10:"},     {"10:4.5", "10:04", "10:4.5"},  {"10:5.5", "10:06", "10:5.5"},
        {"25:00", "7:15", "7:15"},   {"9:60", "7:15", "7:15"},       {"930", "7:15", "7:15"},
        {":30", "7:15", "7:15"},     {"123:00", "7:15", "7:15"},     {"ab:10", "7:15", "7:15"},
        {"1:99999999999999999999999", "7:15", "7:15"},
    };
    // Each round starts from 7:15, so a refused text shows up as 7:15 in both Value and box. An
    // accepted text stays in the box as typed, even where Value reads differently.
    for (const auto& c : cases) {
        setTime(7, 15);
        tim->let("Text", Variant(c.typed));
        EXPECT_EQ(time(), c.clock) << c.typed;
        EXPECT_EQ(text->Text(), c.shown) << c.typed;
    }
    // A mistyped late-bound argument is a type mismatch.
    EXPECT_EQ(dz::testing::errorOf([&] { tim->let("Value", Variant("teatime")); }), 13);
}

TEST_F(TimeSelectorTest, TwelveHourModeAndValue) {
    setTime(14, 45);
    EXPECT_EQ(text->Text(), "14:45");
    EXPECT_NEAR(tim->get("Value").toDate().value, 0.6145833333, 1e-9);
    tim->let("TwelveHourClock", Variant(true));
    setTime(15, 0);
    EXPECT_EQ(text->Text(), "3:00");
    // Validate reads the box back into the clock. The text 3:00 does not say which half of the day
    // it means, so the 15:00 set above becomes 3:00.
    tim->call("Validate");
    EXPECT_EQ(time(), "3:00");
    setTime(0, 0);
    EXPECT_EQ(text->Text(), "12:00");
}

TEST_F(TimeSelectorTest, KeysStepByQuartersMinutesAndHours) {
    // Up goes to the earlier quarter and Down to the later one. From 9:07 they stop at 9:00 and
    // 9:15; from a time already on a quarter they move a full fifteen minutes. The other keys keep
    // the minute offset, and steps wrap at midnight in both directions.
    const struct {
        int h, m;
        Qt::Key key;
        const char* after;
    } cases[] = {
        {9, 7, Qt::Key_Up, "9:00"},     {9, 0, Qt::Key_Up, "8:45"},       {9, 7, Qt::Key_Down, "9:15"},
        {9, 0, Qt::Key_Down, "9:15"},   {0, 0, Qt::Key_Up, "23:45"},      {23, 30, Qt::Key_PageDown, "0:30"},
        {0, 0, Qt::Key_Left, "23:59"},  {10, 59, Qt::Key_Right, "11:00"}, {5, 10, Qt::Key_PageUp, "4:10"},
    };
    for (const auto& c : cases) {
        setTime(c.h, c.m);
        QTest::keyClick(text, c.key);
        EXPECT_EQ(time(), c.after) << c.h << ":" << c.m << " key " << c.key;
        EXPECT_EQ(text->Text(), c.after);
    }
    setTime(9, 0);
    QTest::keyClick(text, Qt::Key_Up, Qt::ShiftModifier); // left alone
    EXPECT_EQ(time(), "9:00");
    // The property setter raises zero and negative intervals to 1. A stored interval does not get
    // this treatment, as the PropertyBag test shows.
    tim->let("Interval", i16(0));
    EXPECT_EQ(tim->get("Interval").toInt32(), 1);
    tim->let("Interval", i16(-5));
    EXPECT_EQ(tim->get("Interval").toInt32(), 1);
}

TEST_F(TimeSelectorTest, TheClockCarriesItsDesignValues) {
    // The clock is created on its own here, without the control, so only the stream can have given
    // it the values checked below.
    dz::com::Object clock = dz::com::CreateObject("Dialwick.Clockface");
    void* p = nullptr;
    ASSERT_EQ(clock.get()->QueryInterface(dz::forms::IID_IPersistStreamInit, &p), dz::com::S_OK);
    auto* stream = static_cast<dz::forms::IPersistStreamInit*>(p);
    ASSERT_EQ(stream->Load(pickwell::timeSelectorClockStream()), dz::com::S_OK);
    EXPECT_EQ(clock.get("AmPmStyle").toInt32(), 2);
    EXPECT_EQ(clock.get("HourHandWidth").toInt32(), 5);
    EXPECT_EQ(clock.get("MinuteHandWidth").toInt32(), 3);
    EXPECT_EQ(clock.get("AmString").toString(), "AM");
    EXPECT_EQ(clock.get("FillColour").toInt32(), 0xC0C0C0);
    EXPECT_TRUE(clock.get("Font").toObject() == nullptr);
    std::vector<std::uint8_t> again;
    ASSERT_EQ(stream->Save(again), dz::com::S_OK);
    // The round trip must match byte for byte, which also covers stored values that have no check
    // of their own above.
    EXPECT_EQ(again, pickwell::timeSelectorClockStream());
    // Gives back the reference that QueryInterface added.
    clock.get()->Release();
}

TEST_F(TimeSelectorTest, DraggingTheClockUpdatesTheText) {
    form.resize(200, 300);
    tim->widget()->setGeometry(0, 0, 150, 230);
    form.Show();
    auto* face = tim->widget()->findChild<QWidget*>("ClockFace");
    ASSERT_TRUE(face);
    setTime(3, 30);
    face->grab(); // a drawing: the hands' tips
    const dialwick::Face f = dialwick::faceIn(0, 0, face->width(), face->height(), 1);
    dialwick::ClockHand minute;
    minute.value = 30;
    // Aims the press at 80 percent of the radius along the angle for minute 30, where the minute
    // hand of 3:30 can be picked up.
    const dialwick::Point tip = dialwick::pointAt(f.centre, (80 * f.radius + 50) / 100, minute.angle(0));
    const dialwick::Point to = dialwick::pointAt(f.centre, (80 * f.radius + 50) / 100, 341);
    QTest::mousePress(face, Qt::LeftButton, {}, QPoint(tip.x, tip.y));
    QTest::mouseMove(face, QPoint(to.x, to.y));
    // The button is still down, so this shows that the text follows the hand during the drag and
    // does not wait for the release.
    EXPECT_EQ(text->Text(), "3:10");
    QTest::mouseRelease(face, Qt::LeftButton, {}, QPoint(to.x, to.y));
    EXPECT_EQ(time(), "3:10");
    dz::forms::testing::saveScreenshot(tim->widget(), "Pickwell/TimeSelector");

    // Too short for its clock: the clock gets no height.
    tim->widget()->resize(150, 10);
    EXPECT_EQ(face->height(), 0);
}

TEST_F(TimeSelectorTest, WithoutTheClockTheControlCannotBeCreated) {
    // The second argument undoes the registration made in SetUp. The control hosted there already
    // has its clock, so only the new one below is affected.
    ASSERT_EQ(regsvr32("Dialwick.so", true), 0);
    dz::com::Error e(0, "", "");
    EXPECT_EQ(dz::testing::errorOf([&] { host("timNoClock", "Pickwell.TimeSelector"); }, &e),
              static_cast<std::int32_t>(0x80040000));
    EXPECT_EQ(e.source(), "TimeSelector");
    EXPECT_EQ(e.description(), "Cannot create the clock control Dialwick.Clockface.");
}

TEST_F(TimeSelectorTest, PropertyBag) {
    // Only values that differ from their defaults are saved. Interval 0 is written and 1 is not,
    // so 1 is the default it is compared with. TwelveHourClock is stored under the shorter name
    // TwelveHour.
    EXPECT_EQ(tim->saveProperties().names(), std::vector<std::string>{"Interval"}); // a new control's Interval is 0
    tim->let("Interval", i16(1));
    tim->let("TwelveHourClock", Variant(true));
    EXPECT_EQ(tim->saveProperties().names(), std::vector<std::string>{"TwelveHour"});
    dz::forms::PropertyBag saved;
    saved.WriteProperty("Interval", Variant(std::int16_t(-3)));
    // Text that is no boolean must not stop the control from loading; the property then reads
    // False.
    saved.WriteProperty("AutoSelectAll", Variant("x"));
    auto* loaded = host("timLoaded", "Pickwell.TimeSelector", &saved);
    EXPECT_EQ(loaded->get("Interval").toInt32(), -3); // read as stored
    EXPECT_FALSE(loaded->get("AutoSelectAll").toBool());
}

TEST_F(TimeSelectorTest, PastedTextOfAnyLength) {
    setTime(7, 15);
    for (std::string s : {std::string(100000, '9'), "1:" + std::string(100000, '5'), std::string(100000, ':'),
                          "12" + std::string(20000, ' ') + ":30"}) {
        EXPECT_NO_THROW(tim->let("Text", Variant(s)));
    }
    // The time comes from the last string: blanks before the colon are skipped however many there
    // are, just as in "09 : 30".
    EXPECT_EQ(time(), "12:30");
}

TEST_F(TimeSelectorTest, EveryMemberByItsDispatchId) {
    const struct {
        const char* name;
        dz::com::DispId id;
    } members[] = {
        {"TwelveHourClock", 0x68030019}, {"Validate", 0x60030024}, {"Interval", 0x68030018}, {"Value", 0x68030017},
        {"Text", 0x68030016},            {"SelectAll", 0x60030029}, {"AutoSelectAll", 0x68030015},
    };
    // Names are looked up without regard to case. The numbers must stay fixed, because clients
    // bound early call by number and never look up the name.
    for (const auto& m : members) {
        EXPECT_EQ(tim->idOf(m.name), m.id) << m.name;
        EXPECT_EQ(tim->idOf(dz::rt::LCase(m.name)), m.id) << m.name;
    }
}
