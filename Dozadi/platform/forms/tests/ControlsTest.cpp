// The standard controls: Click raised by code, item data and sorting, text
// selection, scroll bars, up-down, timers, key preview, twips and colours.
#include "platform/base/Error.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/App.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Form.h"
#include "platform/forms/Units.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace dz::forms;

namespace {

// Exercises the standard controls as code would, through their setters, and as a user would,
// through mouse and key events sent by QTest or SendKeys, and compares the two. Click rules come
// first, then lists, combos, text, captions, scroll bars, timers, key events, units, colours,
// focus order and fonts. Handlers write into local counters and logs, so that both the number and
// the order of events can be checked. Tests about focus show their form and make it the active
// window before they send keys. SetUp creates the Qt application that the widgets need.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { dz::forms::testing::ensureApplication(); }
};

// Each control type: an action in code and whether it must raise Click.
struct ClickCase {
    const char* what;
    std::function<void(QWidget* parent, int& clicks)> run;
    int expectedClicks;
};

// Builds a control under parent, which owns and deletes it, and connects the counter before the
// caller can act on the control. The counter is held by reference, so several controls can add to
// the same one, as UserClicksRaiseClickOnce does.
template <class T>
T* counted(QWidget* parent, int& clicks) {
    auto* c = new T(parent);
    QObject::connect(c, &T::Click, [&clicks] { ++clicks; });
    return c;
}

TEST_F(ControlsTest, ClickRaisedByCode) {
    const ClickCase cases[] = {
        {"list index set", [](QWidget* p, int& n) {
             auto* l = counted<ListBox>(p, n);
             l->AddItem("a"); l->AddItem("b");
             l->setListIndex(1);
         }, 1},
        {"list index set twice to the same item", [](QWidget* p, int& n) {
             auto* l = counted<ListBox>(p, n);
             l->AddItem("a");
             // A list raises Click each time its index is set, even to the row already selected.
             // The check box and option button cases below differ: setting them to what they are
             // raises nothing.
             l->setListIndex(0); l->setListIndex(0);
         }, 2},
        {"list index cleared from a selection", [](QWidget* p, int& n) {
             auto* l = counted<ListBox>(p, n);
             l->AddItem("a");
             // Index -1 clears the selection, and that counts as a Click too: one for row 0, one
             // for clearing.
             l->setListIndex(0); l->setListIndex(-1);
         }, 2},
        {"list add, remove and clear raise nothing", [](QWidget* p, int& n) {
             auto* l = counted<ListBox>(p, n);
             // The single expected Click comes from setListIndex(1). Removing that selected row,
             // inserting at the front and clearing the list must add none.
             l->AddItem("a"); l->AddItem("b"); l->setListIndex(1);
             l->RemoveItem(1); l->AddItem("c", 0); l->Clear();
         }, 1},
        {"combo index set", [](QWidget* p, int& n) {
             auto* c = counted<ComboBox>(p, n);
             c->AddItem("x"); c->AddItem("y");
             c->setListIndex(1);
         }, 1},
        {"combo list-style text selects and clicks", [](QWidget* p, int& n) {
             // Built by hand because counted passes just the parent, while the list style has to
             // go to the constructor.
             auto* c = new ComboBox(vbComboDropdownList, p);
             QObject::connect(c, &ComboBox::Click, [&n] { ++n; });
             c->AddItem("x"); c->AddItem("y");
             // The capital "Y" finds the item "y", so matching a text to an item ignores case.
             c->setText("Y");
         }, 1},
        {"combo add raises nothing", [](QWidget* p, int& n) {
             auto* c = counted<ComboBox>(p, n);
             c->AddItem("x"); c->AddItem("y"); c->RemoveItem(0); c->Clear();
         }, 0},
        {"check value changed", [](QWidget* p, int& n) {
             auto* c = counted<CheckBox>(p, n);
             c->setValue(vbChecked);
         }, 1},
        {"check value set to what it is", [](QWidget* p, int& n) {
             auto* c = counted<CheckBox>(p, n);
             c->setValue(vbUnchecked);
         }, 0},
        {"check value to grayed and back", [](QWidget* p, int& n) {
             auto* c = counted<CheckBox>(p, n);
             // Grayed is a state of its own, so both steps are changes and both raise Click.
             c->setValue(vbGrayed); c->setValue(vbUnchecked);
         }, 2},
        {"option set true", [](QWidget* p, int& n) {
             auto* o = counted<OptionButton>(p, n);
             o->setValue(true);
         }, 1},
        {"option set true when already true", [](QWidget* p, int& n) {
             auto* o = counted<OptionButton>(p, n);
             o->setValue(true); o->setValue(true);
         }, 1},
        {"option set false", [](QWidget* p, int& n) {
             auto* o = counted<OptionButton>(p, n);
             // Only the change to true raises Click. Turning the option off again is silent.
             o->setValue(true); o->setValue(false);
         }, 1},
        {"command button value true", [](QWidget* p, int& n) {
             auto* b = counted<CommandButton>(p, n);
             b->setValue(true);
         }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own parent, which deletes the control at the end of the pass and
        // keeps option buttons of different cases from forming one group.
        QWidget parent;
        int clicks = 0;
        c.run(&parent, clicks);
        EXPECT_EQ(clicks, c.expectedClicks);
    }
}

TEST_F(ControlsTest, OptionButtonsOfOneContainerExcludeEachOther) {
    QWidget parent;
    std::vector<int> clicked;
    OptionButton* opt[3];
    for (int i = 0; i < 3; ++i) {
        opt[i] = new OptionButton(QString("Option %1").arg(i), &parent);
        // The buttons are set 30 pixels apart and are 25 high, so they do not overlap and the
        // mouse click below lands on the intended one.
        opt[i]->setGeometry(0, 30 * i, 100, 25);
        QObject::connect(opt[i], &OptionButton::Click, [&clicked, i] { clicked.push_back(i); });
    }
    parent.show();
    opt[0]->setValue(true);
    opt[2]->setValue(true);
    EXPECT_FALSE(opt[0]->Value());
    EXPECT_TRUE(opt[2]->Value());
    // Button 0 was switched off by button 2 but reports no second Click. Only the button that
    // becomes selected raises one.
    EXPECT_EQ(clicked, (std::vector<int>{0, 2}));
    QTest::mouseClick(opt[1], Qt::LeftButton);
    EXPECT_TRUE(opt[1]->Value());
    EXPECT_EQ(clicked, (std::vector<int>{0, 2, 1}));
}

TEST_F(ControlsTest, UserClicksRaiseClickOnce) {
    QWidget parent;
    int n = 0;
    auto* chk = counted<CheckBox>(&parent, n);
    chk->setText("Retired");
    chk->setGeometry(0, 0, 100, 25);
    parent.show();
    QTest::mouseClick(chk, Qt::LeftButton);
    EXPECT_EQ(chk->Value(), vbChecked);
    EXPECT_EQ(n, 1);
    auto* cmd = counted<CommandButton>(&parent, n);
    cmd->setGeometry(0, 30, 100, 25);
    // A child created after its parent was shown stays hidden until it is shown itself.
    cmd->show();
    QTest::mouseClick(cmd, Qt::LeftButton);
    // Both controls share n, so 2 means one Click from the check box and one from the button.
    EXPECT_EQ(n, 2);
}

TEST_F(ControlsTest, ListItemDataSortingAndErrors) {
    ListBox l;
    l.setSorted(true);
    const std::pair<const char*, int> items[] = {{"smith", 3}, {"Adams", 1}, {"jones", 2}, {"Brown", 4}};
    for (auto [name, id] : items) {
        l.AddItem(name);
        // In a sorted list the new row may land anywhere, so NewIndex is the way to find it. Here
        // the rows land at 0, 0, 1 and 1, and the data set earlier has to move when later rows are
        // put in front.
        l.setItemData(l.NewIndex(), id);
    }
    const char* order[] = {"Adams", "Brown", "jones", "smith"};
    const int ids[] = {1, 4, 2, 3};
    ASSERT_EQ(l.ListCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l.List(i), order[i]);
        EXPECT_EQ(l.ItemData(i), ids[i]);
    }
    EXPECT_EQ(l.List(9), ""); // past the end answers an empty text
    EXPECT_EQ(l.ListIndex(), -1);
    EXPECT_EQ(l.Text(), "");
    l.setListIndex(2);
    EXPECT_EQ(l.Text(), "jones");
    try {
        // Four rows make 4 the first index past the end. Reading item data there is error 381 and
        // selecting it is error 380, whereas List answers such an index with an empty text.
        l.ItemData(4);
        FAIL();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 381);
    }
    try {
        l.setListIndex(4);
        FAIL();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 380);
    }
    ListBox plain;
    plain.AddItem("b");
    plain.AddItem("a");
    // Inserting at index 1 of "b", "a" gives "b", "c", "a", and NewIndex reports the place used,
    // not the last row.
    plain.AddItem("c", 1);
    EXPECT_EQ(plain.NewIndex(), 1);
    EXPECT_EQ(plain.List(0) + plain.List(1) + plain.List(2), "bca");
}

TEST_F(ControlsTest, ListMultiSelect) {
    ListBox l;
    l.setMultiSelect(vbMultiSelectExtended);
    for (auto s : {"a", "b", "c"}) l.AddItem(s);
    l.setSelected(0, true);
    l.setSelected(2, true);
    EXPECT_EQ(l.SelCount(), 2);
    EXPECT_TRUE(l.Selected(2));
    EXPECT_FALSE(l.Selected(1));
}

TEST_F(ControlsTest, ListGettingFocusSelectsNothing) {
    Form f("frmList");
    auto* l = f.addControl<ListBox>("lstMembers");
    int n = 0;
    QObject::connect(l, &ListBox::Click, [&n] { ++n; });
    l->AddItem("a");
    f.Show();
    QApplication::setActiveWindow(&f);
    l->setFocus();
    // Lets any waiting focus events run first, so that the checks see the list after it has
    // received the focus.
    QApplication::processEvents();
    EXPECT_EQ(l->ListIndex(), -1);
    EXPECT_EQ(n, 0);
    f.Unload();
}

// What a Click handler reads of a list: it must already be the state the
// user's click or key has left.
struct ListState {
    int index;
    int selCount;
    bool currentSelected;
    std::string text;
    // EXPECT_EQ needs this comparison to match a recorded state against the expected one, field by
    // field.
    bool operator==(const ListState&) const = default;
};
// Google Test uses this operator to print a state when a comparison fails. It must stay in the
// same namespace as ListState to be found.
std::ostream& operator<<(std::ostream& os, const ListState& s) {
    return os << "{ListIndex " << s.index << ", SelCount " << s.selCount << ", current selected "
              << s.currentSelected << ", Text \"" << s.text << "\"}";
}
// Reads the list in the way a Click handler would. The test i >= 0 comes first so that Selected is
// not called with -1 when no row is current.
ListState stateOf(ListBox* l) {
    const int i = l->ListIndex();
    return {i, l->SelCount(), i >= 0 && l->Selected(i), l->Text()};
}

TEST_F(ControlsTest, UserClickOrKeyRaisesClickAfterTheSelectionMoved) {
    struct Step {
        const char* what;
        std::function<void(ListBox*)> act;
        int clicks;           // Click raised by the step
        // The step must leave this state, and the last Click raised by the step must already have
        // seen the same state.
        ListState after;      // the state the step leaves
    };
    // Returns a function and does not act at once. The row's rectangle is looked up when the step
    // runs, because the list does not exist yet when the table is built.
    const auto clickRow = [](int row, Qt::KeyboardModifiers mods = {}) {
        return [row, mods](ListBox* l) {
            QTest::mouseClick(l->viewport(), Qt::LeftButton, mods, l->visualItemRect(l->item(row)).center());
        };
    };
    const auto key = [](Qt::Key k) { return [k](ListBox* l) { QTest::keyClick(l, k); }; };
    struct ModeCase {
        int mode;
        std::vector<Step> steps;
    };
    // Steps of one mode build on each other. In extended mode b is selected, shift extends to c
    // for a count of 2, and ctrl takes c out again: c stays current, so ListIndex is 2 and Text
    // "c" while SelCount is 1. Clicking the selected row again by mouse raises nothing in single
    // mode, unlike setting the index by code.
    const ModeCase modes[] = {
        {vbMultiSelectNone,
         {{"click on b", clickRow(1), 1, {1, 1, true, "b"}},
          {"click on b again", clickRow(1), 0, {1, 1, true, "b"}},
          {"down arrow", key(Qt::Key_Down), 1, {2, 1, true, "c"}},
          {"letter a", key(Qt::Key_A), 1, {0, 1, true, "a"}}}},
        {vbMultiSelectExtended,
         {{"click on b", clickRow(1), 1, {1, 1, true, "b"}},
          {"shift-click on c", clickRow(2, Qt::ShiftModifier), 1, {2, 2, true, "c"}},
          {"ctrl-click clears c", clickRow(2, Qt::ControlModifier), 1, {2, 1, false, "c"}},
          {"up arrow from c", key(Qt::Key_Up), 1, {1, 1, true, "b"}}}},
        {vbMultiSelectSimple,
         {{"click on a", clickRow(0), 1, {0, 1, true, "a"}},
          {"click on c adds it", clickRow(2), 1, {2, 2, true, "c"}},
          {"click on a takes it away", clickRow(0), 1, {0, 1, false, "a"}}}},
    };
    for (const auto& m : modes) {
        // Each mode starts with a new form and list, so no selection carries over from the mode
        // before.
        Form f("frmList");
        auto* l = f.addControl<ListBox>("lstItems");
        l->setGeometry(0, 0, 120, 90);
        l->setMultiSelect(m.mode);
        for (auto s : {"a", "b", "c"}) l->AddItem(s);
        std::vector<ListState> seen;
        QObject::connect(l, &ListBox::Click, [&seen, l] { seen.push_back(stateOf(l)); });
        f.Show();
        QApplication::setActiveWindow(&f);
        l->setFocus();
        for (const auto& s : m.steps) {
            SCOPED_TRACE(std::string("MultiSelect ") + std::to_string(m.mode) + ": " + s.what);
            // Forgets the Clicks of the step before, so that the count belongs to this step alone.
            seen.clear();
            s.act(l);
            EXPECT_EQ(stateOf(l), s.after);
            // Stops the test on a wrong count. A step that expects no Click leaves seen empty,
            // which is why back() is guarded below.
            ASSERT_EQ(static_cast<int>(seen.size()), s.clicks);
            if (!seen.empty()) EXPECT_EQ(seen.back(), s.after) << "Click saw the state before the step";
        }
        f.Unload();
    }
}

TEST_F(ControlsTest, ComboKeysRaiseClickAfterTheNewItemIsChosen) {
    for (int style : {vbComboDropdownList, vbComboDropdown}) {
        SCOPED_TRACE(style);
        Form f("frmCombo");
        auto* c = f.addControl<ComboBox>("cboKind");
        c->setStyle(style);
        for (auto s : {"Pairs", "Teams", "Individual"}) c->AddItem(s);
        // Done before the handler is connected, so this Click is not recorded and the first entry
        // comes from the key.
        c->setListIndex(0);
        std::vector<std::pair<int, std::string>> seen;
        // Reads index and text inside the handler. Had Click come before the change, the first
        // entry would be 0 and "Pairs" instead of 1 and "Teams".
        QObject::connect(c, &ComboBox::Click, [&seen, c] { seen.emplace_back(c->ListIndex(), c->Text()); });
        f.Show();
        QApplication::setActiveWindow(&f);
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Down);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], (std::pair<int, std::string>{1, "Teams"}));
        QTest::keyClick(c, Qt::Key_Down);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1], (std::pair<int, std::string>{2, "Individual"}));
        f.Unload();
    }
}

TEST_F(ControlsTest, ComboTextChangeAndItemData) {
    ComboBox c;
    int changes = 0;
    QObject::connect(&c, &ComboBox::Change, [&changes] { ++changes; });
    c.AddItem("Standard");
    c.setItemData(c.NewIndex(), 7);
    // Adding an item selects nothing, so the index stays at -1 and the text stays empty until one
    // of them is set.
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.Text(), "");
    // "Junior" is not in the list. A combo of the default style takes it as free text, raises
    // Change and keeps ListIndex at -1.
    c.setText("Junior");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c.Text(), "Junior");
    EXPECT_EQ(c.ListIndex(), -1);
    c.setListIndex(0);
    EXPECT_EQ(c.Text(), "Standard");
    EXPECT_EQ(c.ItemData(0), 7);
    ComboBox list(vbComboDropdownList, nullptr);
    list.AddItem("a");
    // The list style has no free text, so a text that matches no item is an error.
    EXPECT_THROW(list.setText("zz"), dz::com::Error);
}

TEST_F(ControlsTest, TextBoxSelection) {
    TextBox t;
    int changes = 0;
    QObject::connect(&t, &TextBox::Change, [&changes] { ++changes; });
    t.setText("Hello world");
    EXPECT_EQ(changes, 1);
    // Positions count from 0. "Hello " takes up 0 to 5, so start 6 and length 5 cover "world".
    t.setSelStart(6);
    t.setSelLength(5);
    EXPECT_EQ(t.SelStart(), 6);
    EXPECT_EQ(t.SelLength(), 5);
    EXPECT_EQ(t.SelText(), "world");
    t.setSelText("there");
    EXPECT_EQ(t.Text(), "Hello there");
    // Moving the start also drops the selection, so a caller must set SelStart before SelLength
    // and not after it.
    t.setSelStart(0);
    EXPECT_EQ(t.SelLength(), 0);
    t.setSelLength(100); // clipped to the text
    EXPECT_EQ(t.SelLength(), 11);
    // The text has 11 characters, so a start of 50 is brought back to 11, the place after the last
    // one.
    t.setSelStart(50);
    EXPECT_EQ(t.SelStart(), 11);
}

TEST_F(ControlsTest, MultiLineTextUsesCrLf) {
    TextArea t;
    t.setText("one\r\ntwo\r\nthree");
    EXPECT_EQ(t.Text(), "one\r\ntwo\r\nthree");
    t.setSelStart(5); // "two" starts after "one" CR LF
    t.setSelLength(3);
    EXPECT_EQ(t.SelText(), "two");
    EXPECT_EQ(t.SelStart(), 5);
    // Start 3 and length 5 take in the line break: CR and LF count as two characters, and "two"
    // makes up the other three. Qt's own text documents hold a break as one character, so
    // positions must be converted both ways.
    t.setSelStart(3);
    t.setSelLength(5);
    EXPECT_EQ(t.SelText(), "\r\ntwo");
}

TEST_F(ControlsTest, LabelCaptionAccessKey) {
    Label l;
    l.setCaption("&Name && address");
    EXPECT_EQ(l.Caption(), "&Name && address");
    // The label gives Qt the finished text: the access mark is dropped and the doubled mark
    // becomes one. Caption() still returns what was set.
    EXPECT_EQ(l.text().toStdString(), "Name & address");
    // Switching the mnemonic off must build the shown text again from the stored caption, as the
    // marks are already gone from the displayed one.
    l.setUseMnemonic(false);
    EXPECT_EQ(l.text().toStdString(), "&Name && address");
}

TEST_F(ControlsTest, OnlyTheFirstMarkOfACaptionIsTheAccessKey) {
    struct Case {
        const char* caption;
        const char* shown; // the text Qt is given: "&" before the one key
        int key;           // the access key, 0 for none
    };
    // In "C&lub &Name" the mark before "l" is the access key, and the second mark is taken out of
    // the text given to Qt. A doubled mark is a plain "&" and does not use up the key: "&&Fish &&
    // &chips &now" gets C. A mark at the very end has no letter after it and gives no key.
    const Case cases[] = {
        {"C&lub &Name", "C&lub Name", Qt::Key_L},
        {"&OK", "&OK", Qt::Key_O},
        {"Fish && chips", "Fish && chips", 0},
        {"&&Fish && &chips &now", "&&Fish && &chips now", Qt::Key_C},
        {"Delete &Up to && including", "Delete &Up to && including", Qt::Key_U},
        {"Plain", "Plain", 0},
        {"Trailing &", "Trailing &", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        QWidget parent;
        auto* button = new CommandButton(&parent);
        auto* check = new CheckBox(&parent);
        auto* option = new OptionButton(&parent);
        auto* frame = new Frame(&parent);
        button->setCaption(c.caption);
        check->setCaption(c.caption);
        option->setCaption(c.caption);
        frame->setCaption(c.caption);
        EXPECT_EQ(button->text().toStdString(), c.shown);
        EXPECT_EQ(check->text().toStdString(), c.shown);
        EXPECT_EQ(option->text().toStdString(), c.shown);
        EXPECT_EQ(frame->title().toStdString(), c.shown);
        // The caption must come back as it was set, including the marks removed from the shown
        // text.
        for (const std::string& caption : {button->Caption(), check->Caption(), option->Caption(), frame->Caption()})
            EXPECT_EQ(caption, c.caption);
        // Asks Qt itself which key it reads from the shown text. Without a key the result is an
        // empty sequence.
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        EXPECT_EQ(key, c.key ? QKeySequence(Qt::ALT | c.key) : QKeySequence());
    }
}

// Finds where the style draws an arrow, so that a test can click it under whatever style is in
// use. The option is filled by hand because the scroll bar's own initStyleOption is protected.
// upsideDown has to be passed on for the bar whose range is reversed.
QRect arrowRect(ScrollBar& s, QStyle::SubControl sc) {
    QStyleOptionSlider opt;
    opt.initFrom(&s);
    opt.orientation = s.orientation();
    opt.minimum = s.minimum();
    opt.maximum = s.maximum();
    opt.sliderPosition = s.sliderPosition();
    opt.sliderValue = s.value();
    opt.singleStep = s.singleStep();
    opt.pageStep = s.pageStep();
    opt.upsideDown = s.invertedAppearance();
    return s.style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, &s);
}

TEST_F(ControlsTest, VerticalScrollBarWhoseUpArrowRaisesTheValue) {
    ScrollBar s(Qt::Vertical);
    s.resize(17, 200);
    // A Min greater than Max turns the bar around: its upper end stands for the larger value.
    s.setRange(99, 1); // the session scroll bar: 1 to 99, up raises
    s.setValue(5);
    std::vector<int> seen;
    QObject::connect(&s, &ScrollBar::Change, [&] { seen.push_back(s.Value()); });
    s.show();
    // SubLine is the upper arrow of a vertical bar. It raises 5 to 6 here, and two clicks on the
    // lower arrow bring the value down to 4.
    QTest::mouseClick(&s, Qt::LeftButton, {}, arrowRect(s, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(s.Value(), 6);
    QTest::mouseClick(&s, Qt::LeftButton, {}, arrowRect(s, QStyle::SC_ScrollBarAddLine).center());
    QTest::mouseClick(&s, Qt::LeftButton, {}, arrowRect(s, QStyle::SC_ScrollBarAddLine).center());
    EXPECT_EQ(s.Value(), 4);
    EXPECT_EQ(seen, (std::vector<int>{6, 5, 4}));
    // Ordinary orientation: up lowers the value.
    ScrollBar n(Qt::Vertical);
    n.resize(17, 200);
    n.setRange(0, 26);
    n.setValue(3);
    n.show();
    // The same upper arrow lowers 3 to 2 once the range runs upwards, which shows that the order
    // of the range decides the direction.
    QTest::mouseClick(&n, Qt::LeftButton, {}, arrowRect(n, QStyle::SC_ScrollBarSubLine).center());
    EXPECT_EQ(n.Value(), 2);
}

TEST_F(ControlsTest, ScrollBarValueRules) {
    ScrollBar s(Qt::Horizontal);
    int changes = 0;
    QObject::connect(&s, &ScrollBar::Change, [&] { ++changes; });
    s.setRange(1, 99);
    EXPECT_EQ(s.Value(), 1);
    s.setValue(50);
    s.setValue(50);
    EXPECT_EQ(changes, 2); // the range change moved 0 to 1, then 50
    // A value outside the range is an error. Qt's own scroll bar would quietly move it to the
    // nearest limit.
    EXPECT_THROW(s.setValue(100), dz::com::Error);
    EXPECT_THROW(s.setValue(0), dz::com::Error);
    // Swapping the ends keeps the value, as 50 lies inside both ranges, and Min returns the end as
    // given, not the smaller number.
    s.setRange(99, 1);
    EXPECT_EQ(s.Value(), 50);
    EXPECT_EQ(s.Min(), 99);
}

TEST_F(ControlsTest, UpDownWithBuddy) {
    TextBox buddy;
    UpDown ud;
    ud.setMin(1);
    ud.setMax(3);
    ud.setValue(2);
    // Connecting the buddy writes the current value into it at once.
    ud.setBuddy(&buddy);
    EXPECT_EQ(buddy.Text(), "2");
    int changes = 0, ups = 0;
    QObject::connect(&ud, &UpDown::Change, [&] { ++changes; });
    QObject::connect(&ud, &UpDown::UpClick, [&] { ++ups; });
    QTest::mouseClick(ud.upButton(), Qt::LeftButton);
    EXPECT_EQ(ud.Value(), 3);
    EXPECT_EQ(buddy.Text(), "3");
    // UpClick reports the press and Change reports a new value. At the limit just the press
    // counts, so ups reaches 2 while changes stays at 1.
    ud.clickUp(); // at Max without wrap: stays
    EXPECT_EQ(ud.Value(), 3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ups, 2);
    buddy.setText("1"); // typed: the next click starts from it
    // The step starts from the buddy's text, 1, and not from the control's last value, 3, so the
    // result is 2.
    ud.clickUp();
    EXPECT_EQ(ud.Value(), 2);
    ud.setWrap(true);
    // With wrap on, two steps up from 2 go to 3 and then round to 1. The step down afterwards goes
    // from 1 back to 3.
    ud.clickUp();
    ud.clickUp();
    EXPECT_EQ(ud.Value(), 1);
    ud.clickDown();
    EXPECT_EQ(ud.Value(), 3);
    EXPECT_THROW(ud.setValue(4), dz::com::Error);
}

TEST_F(ControlsTest, TimerFiresWhileEnabledWithAnInterval) {
    Timer t;
    int ticks = 0;
    QObject::connect(&t, &Timer::Tick, [&] { ++ticks; });
    EXPECT_FALSE(t.isRunning()); // interval 0
    // The timer is enabled from the start but runs only once it has an interval above 0.
    t.setInterval(10);
    EXPECT_TRUE(t.isRunning());
    // Waits for the first tick, however busy the machine is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 1; }, 60000));
    t.setEnabled(false);
    // The count is taken after the timer is disabled, since more than one tick may have come by
    // then. The wait of 30 ms is three intervals long, enough for a running timer to show itself.
    int seen = ticks;
    EXPECT_GE(seen, 1);
    QTest::qWait(30);
    EXPECT_EQ(ticks, seen);
    // fire() raises Tick by itself, even while the timer is disabled, so a test can run the
    // handler without waiting.
    t.fire();
    EXPECT_EQ(ticks, seen + 1);
    EXPECT_THROW(t.setInterval(70000), dz::com::Error);
}

// A form with a text box, a default button and a cancel button that logs the keys it previews. The
// handlers take the key by reference, and setting it to 0 swallows the key: F1 when it goes down,
// "x" when it becomes a character.
class frmKeys : public Form {
public:
    frmKeys() : Form("frmKeys") {
        txt = addControl<TextBox>("txtEntry");
        ok = addControl<CommandButton>("cmdOK");
        ok->setDefault(true);
        cancel = addControl<CommandButton>("cmdCancel");
        cancel->setCancel(true);
    }
    TextBox* txt;
    CommandButton* ok;
    CommandButton* cancel;
    std::vector<std::string> log;
    void Form_KeyDown(int& code, int shift) override {
        log.push_back("form down " + std::to_string(code) + "/" + std::to_string(shift));
        if (code == vbKeyF1) code = 0;
    }
    void Form_KeyPress(int& ascii) override {
        log.push_back("form press " + std::to_string(ascii));
        if (ascii == 'x') ascii = 0;
    }
};

TEST_F(ControlsTest, KeyPreviewSeesKeysFirstAndMaySwallowOrChangeThem) {
    frmKeys f;
    f.setKeyPreview(true);
    on(f.txt).KeyDown = [&](int& code, int) { f.log.push_back("text down " + std::to_string(code)); };
    on(f.txt).KeyPress = [&](int& ascii) {
        f.log.push_back("text press " + std::to_string(ascii));
        // A changed value replaces the typed character: 97 for "a" becomes 65, so the box receives
        // "A".
        if (ascii >= 'a' && ascii <= 'z') ascii -= 32; // upper case as typed
    };
    f.Show();
    QTest::keyClick(f.txt, Qt::Key_A);
    QTest::keyClick(f.txt, Qt::Key_X);
    QTest::keyClick(f.txt, Qt::Key_F1);
    EXPECT_EQ(f.txt->Text(), "A");
    // "a" passes all four handlers, form before text box at each stage. "x" gets as far as the
    // form's press handler and goes no further. F1 stops at the form's down handler, so the text
    // box has no entry for it.
    EXPECT_EQ(f.log, (std::vector<std::string>{"form down 65/0", "text down 65", "form press 97", "text press 97",
                                               "form down 88/0", "text down 88", "form press 120",
                                               "form down 112/0"}));
    // Without preview the form's handlers are not called at all, while the text box's own handlers
    // still turn "b" into "B".
    f.setKeyPreview(false);
    f.log.clear();
    QTest::keyClick(f.txt, Qt::Key_B);
    EXPECT_EQ(f.txt->Text(), "AB");
    EXPECT_EQ(f.log, (std::vector<std::string>{"text down 66", "text press 98"}));
    f.Unload();
}

TEST_F(ControlsTest, EnterAndEscapeReachDefaultAndCancelButtons) {
    frmKeys f;
    int ok = 0, cancel = 0;
    QObject::connect(f.ok, &CommandButton::Click, [&] { ++ok; });
    QObject::connect(f.cancel, &CommandButton::Click, [&] { ++cancel; });
    f.Show();
    // The keys go to the text box, which has to let Return and Escape through to the form for the
    // two buttons to be clicked.
    QTest::keyClick(f.txt, Qt::Key_Return);
    QTest::keyClick(f.txt, Qt::Key_Escape);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 1);
    // A disabled default button must not be clicked through the Return key either.
    f.ok->setEnabled(false);
    QTest::keyClick(f.txt, Qt::Key_Return);
    EXPECT_EQ(ok, 1);
    f.Unload();
}

TEST_F(ControlsTest, FocusAndMouseEventsInTwips) {
    Form f("frmMouse");
    auto* pic = f.addControl<PictureBox>("picBoard");
    // At 15 twips a pixel this puts the picture at pixel 10,20 with a size of 100 by 100.
    Move(pic, 150, 300, 1500, 1500);
    std::vector<std::string> log;
    on(pic).MouseUp = [&](int button, int shift, float x, float y) {
        log.push_back("up " + std::to_string(button) + " " + std::to_string(shift) + " " +
                      std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    };
    f.Show();
    // The point is counted from the picture's own corner: 10 and 20 pixels give 150 and 300 twips.
    // Counted from the form it would be 300 and 600. The right button and the Ctrl key are both
    // reported as 2.
    QTest::mouseClick(pic, Qt::RightButton, Qt::ControlModifier, QPoint(10, 20));
    EXPECT_EQ(log, (std::vector<std::string>{"up 2 2 150,300"}));
    f.Unload();
}

TEST_F(ControlsTest, TwipsAndPlacement) {
    EXPECT_EQ(twipsToPixels(1440), 96);
    // One pixel is 15 twips and the result is rounded to the nearest pixel: 7/15 is below a half
    // and gives 0, 8/15 is above it and gives 1.
    EXPECT_EQ(twipsToPixels(7), 0);
    EXPECT_EQ(twipsToPixels(8), 1);
    EXPECT_EQ(pixelsToTwips(96), 1440);
    Form f("frmPlace");
    auto* t = f.addControl<TextBox>("txtA");
    // These figures are multiples of 15, for example 1455 = 97 x 15 and 285 = 19 x 15. They
    // survive the way to pixels and back; others could come back rounded.
    Move(t, 2160, 600, 1455, 285);
    EXPECT_EQ(Left(t), 2160);
    EXPECT_EQ(Top(t), 600);
    EXPECT_EQ(Width(t), 1455);
    EXPECT_EQ(Height(t), 285);
    setWidth(t, 3000);
    EXPECT_EQ(Width(t), 3000);
    f.setClientSize(6825, 5355);
    f.Show();
    // A shown window may be resized by later events, so these are handled before the size is read.
    QApplication::processEvents();
    EXPECT_EQ(f.ScaleWidth(), 6825);
    EXPECT_EQ(f.ScaleHeight(), 5355);
    f.Unload();
}

// A colour number and its parts. Red is in the lowest byte, then green, then blue, so 0x800000 is
// blue, the reverse of the usual RRGGBB way of writing.
struct ColorCase {
    std::int32_t vb;
    int r, g, b;
};

TEST_F(ControlsTest, ColoursBothWays) {
    const ColorCase cases[] = {
        {0x0000C0, 0xC0, 0, 0},        // dark red as the suit signs use
        {0x00C000, 0, 0xC0, 0},        // green
        {0x800000, 0, 0, 0x80},        // dark blue
        {RGB(1, 2, 3), 1, 2, 3},
        {QBColor(12), 0xFF, 0, 0},     // light red
        {static_cast<std::int32_t>(0x12345678), 0x78, 0x56, 0x34}, // high byte ignored
    };
    for (const auto& c : cases) {
        QColor q = qColor(c.vb);
        EXPECT_EQ(q.red(), c.r);
        EXPECT_EQ(q.green(), c.g);
        EXPECT_EQ(q.blue(), c.b);
        // The way back yields just the three colour bytes: 0x12345678 returns as 0x345678, hence
        // the mask.
        EXPECT_EQ(vbColor(q), c.vb & 0xFFFFFF);
    }
    // System colours follow the palette.
    EXPECT_EQ(qColor(vbButtonFace), QApplication::palette().color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(qColor(vbWindowBackground), QApplication::palette().color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(qColor(vbHighlight), QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    Label l;
    setBackColor(&l, vbButtonFace);
    setForeColor(&l, 0x0000C0);
    // A system colour is returned as the number that was set and not as the colour it stood for,
    // so code that copies it keeps the link to the palette.
    EXPECT_EQ(backColor(&l), vbButtonFace);
    EXPECT_EQ(foreColor(&l), 0x0000C0);
    EXPECT_EQ(l.palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
}

} // namespace

namespace {
TEST(ClipboardWithApp, TextRoundTrip) {
    dz::forms::testing::ensureApplication();
    dz::forms::Clipboard::SetText("Board 1\r\nBoard 2");
    EXPECT_EQ(dz::forms::Clipboard::GetText(), "Board 1\r\nBoard 2");
    dz::forms::Clipboard::SetText("second");
    EXPECT_EQ(dz::forms::Clipboard::GetText(), "second");
    auto h = dz::forms::Clipboard::history();
    // At least two, not exactly two, since the history is reached without an object and may hold
    // texts copied earlier in the same run.
    ASSERT_GE(h.size(), 2u);
    EXPECT_EQ(h.back(), "second");
}
} // namespace

namespace {
// Four text boxes named like a control array. The order in which they are added is their first tab
// order, 0 to 3, on which both focus tests rely.
class frmTabs : public Form {
public:
    frmTabs() : Form("frmTabs") {
        for (int i = 0; i < 4; ++i) box[i] = addControl<TextBox>("txtBox(" + std::to_string(i) + ")");
    }
    TextBox* box[4];
};

TEST(ControlsExtra, SendKeysTypesAndMovesTheFocus) {
    dz::forms::testing::ensureApplication();
    frmTabs f;
    f.Show();
    QApplication::setActiveWindow(&f);
    f.box[1]->setFocus();
    QApplication::processEvents();
    // SendKeys types into whatever has the focus, so the rest of the test makes no sense unless
    // box 1 has it.
    ASSERT_EQ(QApplication::focusWidget(), f.box[1]);
    // "+" holds Shift for the next key, so "ab+c" types "abC". The backspace removes the "C", Home
    // goes to the front, and "x" is put there: "xab".
    SendKeys("ab+c{BS}{HOME}x");
    EXPECT_EQ(f.box[1]->Text(), "xab");
    // "+" works on a named key in the same way, and Shift with Tab goes back one box.
    SendKeys("+{TAB}");
    EXPECT_EQ(QApplication::focusWidget(), f.box[0]);
    SendKeys("{TAB}{TAB}");
    EXPECT_EQ(QApplication::focusWidget(), f.box[2]);
    // An unknown key name is an error and is not typed as plain text.
    EXPECT_THROW(SendKeys("{NOSUCHKEY}"), dz::com::Error);
    f.Unload();
}

TEST(ControlsExtra, TabIndexReordersTheTabOrder) {
    dz::forms::testing::ensureApplication();
    frmTabs f;
    f.Show();
    QApplication::setActiveWindow(&f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TabIndex(f.box[i]), i);
    // The entry order that puts the fourth box second.
    setTabIndex(f.box[3], 1);
    EXPECT_EQ(TabIndex(f.box[3]), 1);
    // Moving box 3 to place 1 pushes the boxes behind it back by one. The order is now 0, 3, 1, 2,
    // which the two Tab presses below confirm.
    EXPECT_EQ(TabIndex(f.box[1]), 2);
    f.box[0]->setFocus();
    QApplication::processEvents();
    SendKeys("{TAB}");
    EXPECT_EQ(QApplication::focusWidget(), f.box[3]);
    SendKeys("{TAB}");
    EXPECT_EQ(QApplication::focusWidget(), f.box[1]);
    f.Unload();
}

TEST(ControlsExtra, TagBeepAndWindowState) {
    dz::forms::testing::ensureApplication();
    frmTabs f;
    EXPECT_EQ(Tag(f.box[0]), "");
    setTag(f.box[0], "0");
    EXPECT_EQ(Tag(f.box[0]), "0");
    // The beep counter is shared by the whole process, so the test compares it with its value just
    // before.
    int before = beepCount();
    Beep();
    EXPECT_EQ(beepCount(), before + 1);
    f.Show();
    f.setWindowState(vbMaximized);
    EXPECT_EQ(f.WindowState(), vbMaximized);
    f.setWindowState(vbNormal);
    EXPECT_EQ(f.WindowState(), vbNormal);
    EXPECT_GT(dz::forms::Screen::Width(), 0);
    f.Unload();
}
} // namespace

namespace {
TEST(ControlsExtra, ControlFontsMapAndSymbolLabelsShowSuits) {
    dz::forms::testing::ensureApplication();
    Label l;
    setControlFont(&l, "Times New Roman", 12, true);
    EXPECT_EQ(l.font().family().toStdString(), "Liberation Serif");
    EXPECT_TRUE(l.font().bold());
    EXPECT_EQ(controlFontName(&l), "Times New Roman");
    l.setCaption("\xC2\xAA");
    EXPECT_EQ(l.text().toStdString(), "\xC2\xAA"); // not the Symbol font: as written
    // Changing the font alone must redraw the caption already there: under "Symbol" the same
    // character is shown as a suit sign.
    setControlFont(&l, "Symbol", 9.75, true);
    EXPECT_EQ(l.text().toStdString(), "\xE2\x99\xA0");
    l.setCaption("\xC2\xA9");
    EXPECT_EQ(l.text().toStdString(), "\xE2\x99\xA5");
    // Only the displayed text is translated. Caption() gives back the character that was set, so
    // it can be copied or stored unchanged.
    EXPECT_EQ(l.Caption(), "\xC2\xA9");
}
} // namespace
