// The text selector hosted by ProgID: matching the typed text, the text
// check and its causes, the list's indexes and item data, and its events.
#include "Pickwell/tests/Helpers.h"

#include "platform/forms/CommonControls.h"
#include "platform/forms/Controls.h"

#include <QApplication>
#include <QTreeWidget>

using namespace pickwell::testing;
using dz::com::Variant;
using dz::forms::HostedControl;
using dz::forms::ListView;
using dz::forms::TextBox;

namespace {

// Hosts the text control by ProgID and turns its events into short strings, recorded in the order
// they arrive. Most cases follow one pattern: bring the box and the list into a state, call take()
// to drop the events that caused, do one thing, and compare what take() returns next. A missing
// first take() would mix events of the preparation into the result.
class TextSelectorTest : public ControlTest {
protected:
    HostedControl* sel = nullptr;
    TextBox* text = nullptr;
    ListView* list = nullptr;
    std::vector<std::string> fired; // "Name(arg,arg)"

    void SetUp() override {
        // Registration has to be done before the control can be created by its ProgID.
        ControlTest::SetUp();
        sel = host("tsTypes", "Pickwell.TextSelector");
        text = part<TextBox>(sel, "TextBox");
        list = part<ListView>(sel, "ItemList");
        for (const char* e : {"Click", "DblClick", "RightClick", "NoText", "Abbreviated", "Unrecognised",
                              "EmptyOnArrival", "DeleteRequest", "Change"}) {
            // The handler runs long after the loop has moved on, so it captures a string of its
            // own.
            std::string name = e;
            sel->onEvent(name, [this, name](std::vector<Variant>& args) {
                std::string s = name + "(";
                // The comma goes before each argument but the first, and an event without
                // arguments is recorded as "Change()".
                for (std::size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + args[i].toString();
                fired.push_back(s + ")");
            });
        }
    }
    // The item data counts up from 100 in each call, so after one call the item at index 1 carries
    // 101.
    void add(std::initializer_list<const char*> items) {
        std::int32_t data = 100;
        for (const char* i : items) sel->call("AddItem", {Variant(i), Variant(data++)});
    }
    // Returns what was recorded and leaves the list empty for the next step.
    std::vector<std::string> take() { return std::exchange(fired, {}); }
    // Works on a copy. The bracket is part of the comparison, so a name does not also remove
    // events whose longer name merely begins with it.
    std::vector<std::string> without(std::vector<std::string> v, const std::string& name) {
        std::erase_if(v, [&](const std::string& s) { return s.starts_with(name + "("); });
        return v;
    }
};

} // namespace

TEST_F(TextSelectorTest, EveryMemberByItsDispatchId) {
    const struct {
        const char* name;
        dz::com::DispId id;
    } members[] = {
        {"Validate", 0x60030033}, {"AddItem", 0x60030043}, {"ListIndex", 0x68030031}, {"ListCount", 0x68030030},
        {"Text", 0x6803002F}, {"AutoExtend", 0x6803002E}, {"List", 0x6803002D}, {"Clear", 0x60030045},
        {"TextMatchesSelection", 0x60030046}, {"SelectCurrentItem", 0x60030048}, {"SelectAll", 0x6003004A},
        {"ItemData", 0x6803002C}, {"NewIndex", 0x6803002B}, {"RemoveItem", 0x6003004B},
        {"AutoSelectAll", 0x6803002A}, {"FindByItemData", 0x6003004C}, {"Enabled", 0x68030029},
        {"InsertKeyEnabled", 0x68030028}, {"DeleteKeyEnabled", 0x68030027}, {"ValidateOnEnter", 0x68030026},
        {"SelectFromTextBox", 0x60030053},
    };
    for (const auto& m : members) {
        EXPECT_EQ(sel->idOf(m.name), m.id) << m.name;
        EXPECT_EQ(sel->idOf(dz::rt::UCase(m.name)), m.id) << m.name;
    }
}

// The first item that begins with the typed text wins, even when a later one equals it: "Country"
// selects "Country member" at index 0. The order of the items therefore decides the match.
TEST_F(TextSelectorTest, TypingSelectsTheFirstMatchAndTheCheckExtendsIt) {
    add({"Country member", "Country"});
    QTest::keyClicks(text, "cou");
    EXPECT_EQ(sel->get("ListIndex").toInt32(), 0);
    EXPECT_EQ(sel->get("Text").toString(), "cou");
    // Typing the second item's text in full still selects the first.
    text->setText("Country");
    EXPECT_EQ(sel->get("ListIndex").toInt32(), 0);
    take();
    sel->call("Validate");
    // AutoExtend is on by default, so the check completes the text from the selected item and has
    // no cause to report.
    EXPECT_EQ(sel->get("Text").toString(), "Country member");
    EXPECT_EQ(without(take(), "Change"), std::vector<std::string>{});

    sel->let("AutoExtend", Variant(false));
    text->setText("coun");
    take();
    sel->call("Validate");
    // With AutoExtend off the text stays as typed and is reported along with the index of the item
    // it matched, 0, and the cause.
    EXPECT_EQ(take(), std::vector<std::string>{"Abbreviated(coun,0,-1)"});
    EXPECT_EQ(sel->get("Text").toString(), "coun");
    // AddItem with the second item's text adds it again: its match is only an abbreviation.
    EXPECT_TRUE(sel->call("AddItem", {Variant("Country")}).toBool());
    // Three items now, the newest last.
    EXPECT_EQ(sel->get("NewIndex").toInt32(), 2);
}

// The last argument tells what set off the check: -1 for a call of Validate, 13 for Enter, 45 for
// Insert (the Windows key codes) and 0 for leaving the box.
TEST_F(TextSelectorTest, TheCheckReportsItsCause) {
    showActive();
    auto* other = form.addControl<TextBox>("txtOther");
    other->move(0, 200);
    other->show();
    add({"Standard", "Junior"});

    sel->let("Text", Variant("Zebra"));
    take();
    sel->call("Validate");
    EXPECT_EQ(take(), std::vector<std::string>{"Unrecognised(Zebra,-1)"});
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(take(), std::vector<std::string>{"Unrecognised(Zebra,13)"});
    QTest::keyClick(text, Qt::Key_Insert);
    EXPECT_EQ(take(), std::vector<std::string>{"Unrecognised(Zebra,45)"});
    text->setFocus();
    ASSERT_TRUE(text->hasFocus());
    // Drops whatever the arrival raised, so that the next record holds the leaving alone.
    take();
    other->setFocus();
    EXPECT_EQ(take(), std::vector<std::string>{"Unrecognised(Zebra,0)"});

    // An exact text raises nothing on Insert; an empty one nothing on Enter
    // but NoText on Validate.
    sel->let("Text", Variant("junior"));
    take();
    QTest::keyClick(text, Qt::Key_Insert);
    EXPECT_EQ(take(), std::vector<std::string>{});
    // Blanks alone count as an empty text.
    sel->let("Text", Variant("  "));
    take();
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(without(take(), "Change"), std::vector<std::string>{});
    sel->call("Validate");
    EXPECT_EQ(take(), std::vector<std::string>{"NoText(-1)"});
}

TEST_F(TextSelectorTest, IndexesAndItemData) {
    add({"Standard", "Junior", "Life"});
    EXPECT_EQ(sel->get("ListCount").toInt32(), 3);
    sel->let("ListIndex", i16(1));
    EXPECT_EQ(sel->get("Text").toString(), "Junior");
    EXPECT_EQ(sel->get("ItemData").toInt32(), 101);
    EXPECT_EQ(sel->object().get("List", {i16(2)}).toString(), "Life");
    // An index past the last item clears the selection and the text instead of raising an error.
    sel->let("ListIndex", i16(5));
    EXPECT_EQ(sel->get("ListIndex").toInt32(), -1);
    EXPECT_EQ(sel->get("Text").toString(), "");

    dz::com::Error e(0, "", "");
    // Index -1 stands for the current selection. There is none at this point, so the let fails
    // with the control's own error, whose source and description are read from e.
    EXPECT_EQ(dz::testing::errorOf([&] { sel->object().let("ItemData", i16(7), {i16(-1)}); }, &e),
              static_cast<std::int32_t>(0x80040000));
    EXPECT_EQ(e.source(), "TextSelector");
    EXPECT_EQ(e.description(), "Attempt to set ItemData for current selection when no item currently selected.");
    // Reading is more lenient than setting: an index outside the list gives 0.
    EXPECT_EQ(sel->object().get("ItemData", {i16(9)}).toInt32(), 0);
    sel->object().let("ItemData", Variant(std::int32_t(77)), {i16(2)});
    // The search also selects the item it finds, which is why the text changes on the next line.
    EXPECT_EQ(sel->call("FindByItemData", {Variant(std::int32_t(77))}).toInt32(), 2);
    EXPECT_EQ(sel->get("Text").toString(), "Life");
    EXPECT_EQ(sel->call("FindByItemData", {Variant(std::int32_t(5))}).toInt32(), -1);

    // Blanks round a text that another case of an item has: that item, no new one.
    EXPECT_FALSE(sel->call("AddItem", {Variant("  junior ")}).toBool());
    // The item found is selected, while NewIndex still names the last one really added.
    EXPECT_EQ(sel->get("ListIndex").toInt32(), 1);
    EXPECT_EQ(sel->get("NewIndex").toInt32(), 2);
    // A text of blanks matches no item and is added as an empty one, the fourth.
    EXPECT_TRUE(sel->call("AddItem", {Variant("   ")}).toBool());
    EXPECT_EQ(sel->object().get("List", {i16(3)}).toString(), "");

    sel->call("RemoveItem", {i16(0)});
    EXPECT_EQ(sel->object().get("List", {i16(0)}).toString(), "Junior");
    // ListCount is one past the last valid index.
    EXPECT_NE(dz::testing::errorOf([&] { sel->call("RemoveItem", {sel->get("ListCount")}); }), 0);
    EXPECT_EQ(dz::testing::errorOf([&] { sel->call("RemoveItem", {Variant("first")}); }), 13);
    // Four items less the one removed; the two failed calls took nothing away.
    EXPECT_EQ(sel->get("ListCount").toInt32(), 3);
}

// Change comes before Click, so a Click handler already finds the new text in the box.
TEST_F(TextSelectorTest, ClickingAnItemTakesItsTextThenRaisesClick) {
    showActive();
    add({"Standard", "Junior", "Life"});
    text->setFocus();
    text->setText("zz");
    take();
    // The rectangle is in the viewport's coordinates, so the click is sent there.
    const QRect r = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(take(), (std::vector<std::string>{"Change()", "Click()"}));
    EXPECT_EQ(sel->get("Text").toString(), "Junior");
    // The box keeps the focus with the cursor after the six letters of "Junior", so typing can go
    // on at once.
    EXPECT_TRUE(text->hasFocus());
    EXPECT_EQ(text->cursorPosition(), 6);
    dz::forms::testing::saveScreenshot(sel->widget(), "Pickwell/TextSelector-list");

    // A right click on the empty part of the list leaves the selection.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(10, list->viewport()->height() - 3));
    auto events = take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].starts_with("RightClick(0,")) << events[0];
    EXPECT_TRUE(events[0].ends_with(",-1)")) << events[0];
    EXPECT_EQ(sel->get("ListIndex").toInt32(), 1);
}

// With nothing selected Down takes the first item. Four presses on three items stop at the last
// one and do not wrap round.
TEST_F(TextSelectorTest, KeysInTheBox) {
    add({"Standard", "Junior", "Life"});
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_EQ(sel->get("Text").toString(), "Standard");
    QTest::keyClick(text, Qt::Key_Down);
    QTest::keyClick(text, Qt::Key_Down);
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_EQ(sel->get("Text").toString(), "Life");
    QTest::keyClick(text, Qt::Key_Up);
    EXPECT_EQ(sel->get("Text").toString(), "Junior");
    take();
    QTest::keyClick(text, Qt::Key_Delete); // an exact text: a delete request for it
    // The argument is the index of the item to delete; the control itself just asks.
    EXPECT_EQ(without(take(), "Change"), std::vector<std::string>{"DeleteRequest(1)"});
    sel->let("Text", Variant("Jun"));
    take();
    QTest::keyClick(text, Qt::Key_Delete);
    // "Jun" is merely an abbreviation of an item, so Delete stays an ordinary editing key and
    // requests nothing.
    EXPECT_EQ(without(take(), "Change"), std::vector<std::string>{});
}

// Uses a site of its own because the hosted control's handlers are given the arguments but not the
// ids.
TEST_F(TextSelectorTest, EventsCarryTheirIds) {
    SitedControl s;
    ASSERT_NO_FATAL_FAILURE(siteControl(s, "Pickwell.TextSelector"));
    s.control->CreateWidget(&s.parent);
    s.obj.let("Text", Variant("x"));
    s.obj.call("Validate");
    s.obj.let("Text", Variant(""));
    s.obj.call("Validate");
    // Setting the text raises one event and checking it another, twice over. The list is empty, so
    // "x" is unrecognised, and the empty text then gives the no-text event.
    ASSERT_EQ(s.site.events.size(), 4u);
    EXPECT_EQ(s.site.events[0].id, 8);
    EXPECT_EQ(s.site.events[1].id, 5);
    EXPECT_EQ(s.site.events[1].args.at(0).toString(), "x");
    // The cause travels as a 16-bit integer; handlers that read its type depend on that.
    EXPECT_EQ(s.site.events[1].args.at(1).vt(), dz::com::VT_I2);
    EXPECT_EQ(s.site.events[3].id, 3);
    EXPECT_EQ(s.site.events[3].args.at(0).toInt32(), -1);
    unsiteControl(s);
}

// Just the properties that differ from their defaults are written, so an untouched control saves
// nothing.
TEST_F(TextSelectorTest, PropertyBag) {
    EXPECT_TRUE(sel->saveProperties().empty());
    sel->let("AutoExtend", Variant(false));
    sel->let("Enabled", Variant(false));
    auto bag = sel->saveProperties();
    EXPECT_EQ(bag.names().size(), 2u);
    // Enabled is passed on to the box inside the control.
    EXPECT_FALSE(text->isEnabled());
    dz::forms::PropertyBag saved;
    saved.WriteProperty("ValidateOnEnter", Variant("sometimes"));
    saved.WriteProperty("InsertKeyEnabled", Variant(false));
    auto* loaded = host("tsLoaded", "Pickwell.TextSelector", &saved);
    // "sometimes" is no truth value, so the default, true, is used and the load goes on.
    EXPECT_TRUE(loaded->get("ValidateOnEnter").toBool());
    EXPECT_FALSE(loaded->get("InsertKeyEnabled").toBool());
    EXPECT_TRUE(loaded->get("Enabled").toBool());
}

// The control tells arriving in the empty box from getting the focus back after a click in its own
// list; just the first raises EmptyOnArrival.
TEST_F(TextSelectorTest, ArrivingInAnEmptyBoxAndPastingAnyLength) {
    auto* before = form.addControl<TextBox>("txtBefore");
    before->move(0, 200);
    showActive();
    add({"Standard"});
    before->setFocus();
    take();
    text->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(take(), std::vector<std::string>{"EmptyOnArrival()"});
    before->setFocus();
    take();
    // A click in the list brings the focus back without EmptyOnArrival.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    auto events = take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "EmptyOnArrival()"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Click()"), 1);

    // A box holds 32767 characters at most; a longer paste is cut there.
    const std::string huge(200000, 'S');
    text->setText(huge);
    // The rest of the 200000 characters is dropped without an error.
    EXPECT_EQ(sel->get("Text").toString().size(), 32767u);
    take();
    sel->call("Validate");
    events = take();
    ASSERT_EQ(events.size(), 1u);
    // The event carries the whole remaining text, so its start and its end are compared instead of
    // all 32767 characters.
    EXPECT_TRUE(events[0].starts_with("Unrecognised(SSS") && events[0].ends_with(",-1)"));
}
