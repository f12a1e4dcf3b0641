// The clock drawn, dragged with the pointer and saved, on a window.
#include "Dialwick/AppearancePage.h"
#include "Dialwick/Clock.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Font.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/runtime/DateTime.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace dialwick;
using dz::com::Variant;

namespace {

Variant i16(int v) { return Variant(static_cast<std::int16_t>(v)); }
Variant at(int h, int m) { return Variant(dz::com::Date{dz::rt::TimeSerial(h, m, 0)}); }

// Each event becomes one string of id, name and, when there are arguments, "+args", so a match
// with "1TimeIsChanging" also proves that it came without arguments.
struct Site : dz::forms::IControlSite {
    std::vector<std::string> events;
    void FireEvent(dz::com::DispId id, std::string_view name, std::vector<Variant>& args) override {
        events.push_back(std::to_string(id) + std::string(name) + (args.empty() ? "" : "+args"));
    }
    Variant Ambient(std::string_view) override { return {}; }
};

// ref and clock are two views of one object: ref reaches C++ members such as draw, clock works on
// properties by name. clock is built from ref, so ref must stay declared before it.
class ClockTest : public ::testing::Test {
protected:
    dz::forms::testing::ScriptedResponder script;
    dz::com::Ref<Clock> ref = dz::com::makeObject<Clock>();
    dz::com::Object clock{dz::com::DispatchRef(ref.get())};
    Site site;

    void SetUp() override { ref->SetSite(&site); }
    void TearDown() override { ref->SetSite(nullptr); }

    // Draws straight onto a green image, without a widget. The clock is expected to use no green,
    // so a green pixel afterwards is one that draw left untouched.
    QImage drawn(int w, int h) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(Qt::green);
        QPainter p(&img);
        ref->draw(p, QRect(0, 0, w, h));
        return img;
    }
};

// A window holding the clock's widget, shown, with its face drawn once.
class DragTest : public ClockTest {
protected:
    QWidget window;
    QWidget* face = nullptr;

    // The order matters: tipOf and on read positions that a drawing computes, so the widget needs
    // its size before grab paints it. The tests grab again after setting Time for the same reason.
    void SetUp() override {
        ClockTest::SetUp();
        face = ref->CreateWidget(&window);
        face->setGeometry(0, 0, 200, 200);
        window.resize(200, 200);
        window.show();
        face->grab(); // a drawing: the centre and the tips
    }
    QPoint tipOf(const ClockHand& h) { return {h.tip.x, h.tip.y}; }
    QPoint on(int distance, int angle) {
        Point p = pointAt(ref->centre(), distance, angle);
        return {p.x, p.y};
    }
    // A full turn is 2048 units, clockwise from twelve. The added 1800, half the divisor, rounds
    // to nearest: for m = 5, (614400 + 1800) / 3600 = 171, where plain division would give 170.
    int minuteAngle(int m) { return (m * 60 * 2048 + 1800) / 3600; }
    // Leaves the button down, so that a test can look at the clock in mid-drag; the caller ends it
    // with its own mouseRelease.
    void drag(const QPoint& from, std::initializer_list<QPoint> moves) {
        QTest::mousePress(face, Qt::LeftButton, {}, from);
        for (const QPoint& m : moves) QTest::mouseMove(face, m);
    }
    std::string time() { return std::to_string(clock.get("Hour").toInt32()) + ":" + std::to_string(clock.get("Minute").toInt32()); }
};

} // namespace

// At 3:30 the hour hand stands at (3 + 30/60) / 12 of 2048 units, 597.3 cut to 597, and the minute
// hand at half a turn, 1024. Its length of 40 puts the tip at y = 50 + 40, because y grows
// downwards.
TEST_F(ClockTest, DrawingOnAHundredPixelSquare) {
    clock.let("Time", at(3, 30));
    clock.let("Transparent", Variant(std::int32_t(0)));
    const QImage img = drawn(100, 100);
    EXPECT_EQ(ref->radius(), 50);
    EXPECT_EQ(ref->centre(), (Point{50, 50}));
    EXPECT_EQ(ref->hourHand().angle(30), 597);
    EXPECT_EQ(ref->minuteHand().angle(0), 1024);
    EXPECT_EQ(ref->minuteHand().drawnLength, 40);
    EXPECT_EQ(ref->minuteHand().tip, (Point{50, 90}));
    EXPECT_EQ(ref->hourHand().drawnLength, 25);
    // Hit-tests: the hands in the fore colour, the rim, the corners filled.
    EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(50, 88), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(0xC0, 0xC0, 0xC0));
    // The leftmost point of the rim. The dark red is BorderColor 0x7F, whose low byte is the red
    // part.
    EXPECT_EQ(img.pixelColor(0, 50), QColor(0x7F, 0, 0));
    EXPECT_EQ(img.pixelColor(50, 2), QColor(Qt::black)); // the twelve o'clock mark, 49 to 47 out
    EXPECT_EQ(img.pixelColor(30, 30), QColor(Qt::white));
    // Transparent: the corners keep what the target showed.
    clock.let("Transparent", Variant(std::int32_t(1)));
    EXPECT_EQ(drawn(100, 100).pixelColor(1, 1), QColor(Qt::green));
    // 200 x 100: the face is the square from x = 50 to 150.
    drawn(200, 100);
    EXPECT_EQ(ref->centre(), (Point{100, 50}));

    // A hand of width 3 is a kite; width 0 or length 0 hides the hand.
    clock.let("MinuteHandWidth", i16(3));
    const QImage kite = drawn(100, 100);
    EXPECT_EQ(kite.pixelColor(49, 86), QColor(Qt::black));
    EXPECT_EQ(kite.pixelColor(51, 86), QColor(Qt::black));
    clock.let("MinuteHandLength", i16(0));
    EXPECT_NE(drawn(100, 100).pixelColor(50, 70), QColor(Qt::black));
}

// The time is after noon, so PmString is the text in play: "Afternoon" is longer than the first
// text, yet the width stays. Style 0 empties the box, and style 3 then gets a wider one.
TEST_F(ClockTest, TheAmPmBoxIsMeasuredOnce) {
    clock.let("Time", at(15, 0));
    drawn(200, 200);
    const QRect box = ref->amPmBox();
    ASSERT_GT(box.width(), 0);
    EXPECT_EQ(box.left() + box.width() / 2, 100);
    EXPECT_GT(box.top() + box.height() / 2, 100);
    clock.let("PmString", Variant("Afternoon"));
    drawn(200, 200);
    EXPECT_EQ(ref->amPmBox().width(), box.width());
    clock.let("AmPmStyle", i16(0));
    drawn(200, 200);
    EXPECT_TRUE(ref->amPmBox().isEmpty());
    clock.let("AmPmStyle", i16(3));
    drawn(200, 200);
    EXPECT_GT(ref->amPmBox().width(), box.width());
    // A face too small for numerals still draws.
    EXPECT_NO_THROW(drawn(6, 6));
    EXPECT_NO_THROW(drawn(1, 1));
}

TEST_F(ClockTest, AClockAtHalfPastThreeForALook) {
    clock.let("Time", at(3, 30));
    clock.let("HourHandWidth", i16(5));
    clock.let("MinuteHandWidth", i16(3));
    clock.let("AmPmStyle", i16(2));
    QWidget window;
    QWidget* face = ref->CreateWidget(&window);
    face->setGeometry(0, 0, 300, 300);
    window.resize(300, 300);
    EXPECT_FALSE(dz::forms::testing::saveScreenshot(&window, "Dialwick/Clock-0330").empty());
}

// The shorter way round decides the hour. From 50 to 5 counts as 15 minutes forward rather than 45
// back, giving 11:05, and the way back from 5 to 50 returns to 10:50.
TEST_F(DragTest, TheMinuteHandCarriesIntoTheHour) {
    clock.let("Time", at(10, 50));
    face->grab();
    drag(tipOf(ref->minuteHand()), {on(80, minuteAngle(5))});
    EXPECT_EQ(time(), "11:5");
    QTest::mouseMove(face, on(80, minuteAngle(50)));
    EXPECT_EQ(time(), "10:50");
    site.events.clear();
    QTest::mouseRelease(face, Qt::LeftButton, {}, on(80, minuteAngle(50)));
    // The release handles the pointer once more before the drag ends, hence a TimeIsChanging ahead
    // of TimeHasChanged although the pointer has not moved since.
    EXPECT_EQ(site.events, (std::vector<std::string>{"1TimeIsChanging", "2TimeHasChanged"}));
    EXPECT_FALSE(ref->dragging());

    clock.let("Time", at(23, 55));
    face->grab();
    drag(tipOf(ref->minuteHand()), {on(80, minuteAngle(2))});
    EXPECT_EQ(time(), "0:2");
    QTest::mouseRelease(face, Qt::LeftButton, {}, on(80, minuteAngle(2)));

    // From 40 to 10 is exactly half a turn, which does not count as passing twelve, so the hour
    // stays 7.
    clock.let("Time", at(7, 40));
    face->grab();
    drag(tipOf(ref->minuteHand()), {on(80, minuteAngle(10))});
    EXPECT_EQ(time(), "7:10");
    QTest::mouseRelease(face, Qt::LeftButton, {}, on(80, minuteAngle(10)));
}

TEST_F(DragTest, ThePressPutsThePointerOnTheTip) {
    clock.let("Time", at(3, 30));
    face->grab();
    const QPoint hourTip = tipOf(ref->hourHand());
    QTest::mousePress(face, Qt::LeftButton, {}, hourTip + QPoint(2, 1));
    ASSERT_TRUE(dz::forms::lastPointerRequest());
    EXPECT_EQ(*dz::forms::lastPointerRequest(), face->mapToGlobal(hourTip));
    site.events.clear();
    // 683 is four twelfths of 2048, 682.7 rounded. Dragging the hour hand changes the hour alone:
    // the minutes stay at 30.
    QTest::mouseMove(face, on(50, 683));
    EXPECT_EQ(time(), "4:30");
    // About 2.2 pixels from the centre, 1 right and 2 down. The time holds, yet the move still
    // fires TimeIsChanging, so two are expected below.
    QTest::mouseMove(face, ref->centre().x == 100 ? QPoint(101, 102) : QPoint());
    EXPECT_EQ(time(), "4:30"); // within 3 pixels of the centre
    EXPECT_EQ(site.events, (std::vector<std::string>{"1TimeIsChanging", "1TimeIsChanging"}));
    QTest::mouseRelease(face, Qt::LeftButton, {}, QPoint(101, 102));
}

TEST_F(DragTest, TheHourHandPastTwelve) {
    // 1877 is eleven twelfths of 2048, and 0 is twelve o'clock. The hour hand crosses noon both
    // ways but not midnight: from 23 the twelve gives 12, not 0, and from 0 the eleven gives 11,
    // not 23.
    const struct {
        int from, angle;
        const char* to;
    } cases[] = {{11, 0, "12:0"}, {12, 1877, "11:0"}, {23, 0, "12:0"}, {0, 1877, "11:0"}};
    for (const auto& c : cases) {
        clock.let("Time", at(c.from, 0));
        face->grab();
        drag(tipOf(ref->hourHand()), {on(40, c.angle)});
        EXPECT_EQ(time(), c.to) << c.from;
        QTest::mouseRelease(face, Qt::LeftButton, {}, on(40, c.angle));
    }
}

// From 9:05 to minute 58 is 7 minutes back over twelve, to 8:58, which is below MinimumTime and is
// held at 9:00. TimeHasChanged then comes ahead of the move's own TimeIsChanging.
TEST_F(DragTest, LimitsClampTheDrag) {
    clock.let("MinimumTime", at(9, 0));
    clock.let("MaximumTime", at(17, 0));
    clock.let("Time", at(9, 5));
    face->grab();
    drag(tipOf(ref->minuteHand()), {});
    site.events.clear();
    QTest::mouseMove(face, on(80, minuteAngle(58)));
    EXPECT_EQ(time(), "9:0");
    EXPECT_EQ(site.events, (std::vector<std::string>{"2TimeHasChanged", "1TimeIsChanging"}));
    QTest::mouseRelease(face, Qt::LeftButton, {}, on(80, minuteAngle(58)));
}

TEST_F(DragTest, TheAmPmBoxAndTurningDraggingOff) {
    clock.let("Time", at(3, 30));
    face->grab();
    const QRect box = ref->amPmBox();
    ASSERT_FALSE(box.isEmpty());
    QTest::mouseMove(face, box.center());
    EXPECT_EQ(ref->cursorShown(), 203);
    QTest::mousePress(face, Qt::LeftButton, {}, box.center());
    EXPECT_FALSE(ref->dragging());
    QTest::mouseRelease(face, Qt::LeftButton, {}, box.center());
    QTest::mouseMove(face, QPoint(20, 20));
    EXPECT_EQ(ref->cursorShown(), 0);

    // Turned off mid-drag: the drag ends as a release would.
    drag(tipOf(ref->minuteHand()), {on(80, minuteAngle(40))});
    ASSERT_TRUE(ref->dragging());
    // Ending the drag this way fires TimeHasChanged alone, without the TimeIsChanging that a
    // release adds. The hand stays at 3:40, and the later move to minute 10 must be ignored.
    site.events.clear();
    clock.let("DragHandsEnabled", Variant(std::int32_t(0)));
    EXPECT_FALSE(ref->dragging());
    EXPECT_EQ(site.events, std::vector<std::string>{"2TimeHasChanged"});
    site.events.clear();
    QTest::mouseMove(face, on(80, minuteAngle(10)));
    QTest::mouseRelease(face, Qt::LeftButton, {}, on(80, minuteAngle(10)));
    EXPECT_EQ(time(), "3:40");
    EXPECT_TRUE(site.events.empty());
}

TEST_F(ClockTest, TheSavedStream) {
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(ref->Save(bytes), dz::com::S_OK);
    // AmString: type 8, count 6, "AM" in UTF-16 and the terminator.
    const std::vector<std::uint8_t> am{8, 0, 6, 0, 0, 0, 'A', 0, 'M', 0, 0, 0};
    // The string takes a 2-byte type, a 4-byte count of bytes with the terminator included, and
    // the text: 2 + 4 + 6 = 12 bytes, at offsets 60 to 71.
    ASSERT_GT(bytes.size(), 72u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 60, bytes.begin() + 72), am);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x03);

    // A round trip through a second clock, fonts included.
    clock.let("BorderWidth", Variant(std::int32_t(4)));
    clock.let("PmString", Variant("après"));
    clock.let("HourHandWidth", i16(-3));
    clock.let("FillColour", Variant(std::int32_t(0x123456)));
    dz::forms::FontDesc d;
    d.name = "Arial";
    d.size = 11.5;
    d.italic = true;
    clock.let("AmPmFont", Variant(dz::forms::createFont(d)));
    ASSERT_EQ(ref->Save(bytes), dz::com::S_OK);
    auto other = dz::com::makeObject<Clock>();
    ASSERT_EQ(other->Load(bytes), dz::com::S_OK);
    std::vector<std::uint8_t> again;
    ASSERT_EQ(other->Save(again), dz::com::S_OK);
    EXPECT_EQ(again, bytes);
    dz::com::Object o{dz::com::DispatchRef(other.get())};
    EXPECT_EQ(o.get("PmString").toString(), "après");
    EXPECT_EQ(dz::forms::fontOf(o.get("AmPmFont").toObject())->Description(), d);
    EXPECT_EQ(o.get("BorderColor").toInt32(), 0x7F); // not saved

    // A saved -1 TickMarkLength (offset 38) is ignored by its put.
    std::vector<std::uint8_t> minus = bytes;
    // Confirms that offset 36 holds the type of a 16-bit integer, so that the two bytes at 38 are
    // its value and 0xFFFF there means -1.
    ASSERT_EQ(minus[36], 2);
    minus[38] = minus[39] = 0xFF;
    auto third = dz::com::makeObject<Clock>();
    EXPECT_EQ(third->Load(minus), dz::com::S_OK);
    EXPECT_EQ(third->tickMarkLength_, 2);

    // A later version is refused before anything is applied.
    std::vector<std::uint8_t> later = bytes;
    // The version word 0x0300, low byte first, becomes 0x0301. The stream carries a BorderWidth of
    // 4, so finding the default 1 afterwards shows it was not applied.
    later[0] = 0x01;
    auto fourth = dz::com::makeObject<Clock>();
    EXPECT_NE(fourth->Load(later), dz::com::S_OK);
    EXPECT_EQ(fourth->borderWidth_, 1);
}

// A failed Load is not rolled back: what was read before the break stays in the clock. BorderWidth
// is in place once the stream reaches offset 40; for shorter cuts just the failure is checked.
TEST_F(ClockTest, BrokenStreamsFailKeepingWhatCameBefore) {
    clock.let("BorderWidth", Variant(std::int32_t(6)));
    clock.let("NumberIndent", i16(4));
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(ref->Save(bytes), dz::com::S_OK);
    // Cut inside the strings: the numbers before them are applied.
    for (std::size_t cut : {std::size_t(0), std::size_t(7), std::size_t(40), std::size_t(64), bytes.size() - 1}) {
        auto c = dz::com::makeObject<Clock>();
        EXPECT_NE(c->Load(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut)), dz::com::S_OK) << cut;
        if (cut >= 40) {
            EXPECT_EQ(c->borderWidth_, 6) << cut;
        }
    }
    // A string count past the end, an odd one, an unknown type.
    for (auto [at, value] : {std::pair{62, 0xFF}, std::pair{62, 5}, std::pair{60, 77}}) {
        std::vector<std::uint8_t> b = bytes;
        b[at] = static_cast<std::uint8_t>(value);
        // The count becomes FF FF FF 00, or 16777215 bytes, far more than the stream holds. The
        // odd count 5 fails because UTF-16 characters take two bytes.
        if (at == 62 && value == 0xFF) b[63] = b[64] = 0xFF;
        auto c = dz::com::makeObject<Clock>();
        EXPECT_NE(c->Load(b), dz::com::S_OK) << at << "=" << value;
        EXPECT_EQ(c->numberIndent_, 4);
        EXPECT_EQ(c->amString_, "AM");
    }
}

TEST_F(ClockTest, TheAmbientFontIsClonedAndFollowed) {
    struct FontSite : Site {
        dz::com::DispatchRef font = dz::forms::createFont(dz::forms::FontDesc{"Verdana", 9, 400, 0, false, false, false});
        Variant Ambient(std::string_view name) override { return name == "Font" ? Variant(font) : Variant(); }
    } fontSite;
    auto c = dz::com::makeObject<Clock>();
    c->SetSite(&fontSite);
    dz::com::Object o{dz::com::DispatchRef(c.get())};
    dz::com::DispatchRef f = o.get("Font").toObject();
    ASSERT_TRUE(f);
    EXPECT_NE(f.get(), fontSite.font.get()); // a clone
    EXPECT_EQ(dz::forms::fontOf(f)->Description().name, "Verdana");
    c->SetSite(nullptr);
    // Without an ambient font: times new roman, 14 points, bold italic.
    auto d = dz::com::makeObject<Clock>();
    // The plain Site answers any ambient question with an empty Variant, so the clock falls back
    // on its own font.
    d->SetSite(&site);
    dz::com::Object od{dz::com::DispatchRef(d.get())};
    auto desc = dz::forms::fontOf(od.get("Font").toObject())->Description();
    EXPECT_EQ(desc.name, "times new roman");
    EXPECT_EQ(desc.size, 14);
    EXPECT_EQ(desc.weight, 700);
    EXPECT_TRUE(desc.italic);
    d->SetSite(nullptr);
}

namespace {
// A clock whose border refuses every write.
class StubbornClock : public dz::com::Automation<StubbornClock> {
public:
    void setBorderWidth(std::int32_t) { throw dz::com::Error(380, "Stubborn", "Border thickness refused"); }
    // Carries the clock's interface id, so that the page takes this object for a clock, and offers
    // BorderWidth for writing only.
    static const dz::com::ClassMembers<StubbornClock>& members() {
        static const auto m = dz::com::ClassMembers<StubbornClock>("Clock", "Stubborn")
                                  .interfaces({dz::com::Guid::fromString(kClockIid)})
                                  .letter("BorderWidth", -505, &StubbornClock::setBorderWidth);
        return m;
    }
};
} // namespace

TEST_F(ClockTest, TheAppearancePageWritesEveryClockItIsGiven) {
    auto page = dz::com::makeObject<AppearancePage>();
    auto other = dz::com::makeObject<Clock>();
    dz::com::DispatchRef notAClock = dz::forms::createFont({});
    page->SetObjects({dz::com::DispatchRef(ref.get()), notAClock, dz::com::DispatchRef(other.get())});
    QWidget parent;
    QWidget* face = page->Activate(&parent);
    ASSERT_TRUE(face);
    auto* edit = face->findChild<dz::forms::TextBox*>("201");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(page->Title(), "Appearance");
    // Text that is no number counts as 0, and a number is cut to 16 bits: 70000 - 65536 = 4464.
    for (auto [typed, value] : {std::pair{"3", 3}, std::pair{"abc", 0}, std::pair{"70000", 4464}}) {
        edit->setText(typed);
        EXPECT_TRUE(page->IsDirty());
        EXPECT_EQ(page->Apply(), dz::com::S_OK);
        EXPECT_FALSE(page->IsDirty());
        EXPECT_EQ(ref->borderWidth_, value) << typed;
        EXPECT_EQ(other->borderWidth_, value) << typed;
    }
    // The refusing clock stands first, so Apply stops before it reaches ref, which keeps the 4464
    // from the loop above. The page stays dirty after the failure.
    page->SetObjects({dz::com::DispatchRef(dz::com::makeObject<StubbornClock>()), dz::com::DispatchRef(ref.get())});
    edit->setText("9");
    script.expectBox("Error", "Border thickness refused", dz::forms::vbOK);
    EXPECT_EQ(page->Apply(), dz::com::E_FAIL);
    EXPECT_TRUE(page->IsDirty());
    EXPECT_EQ(ref->borderWidth_, 4464); // not reached
}
