// List view, tab strip and status bar adaptors.
#include "platform/base/Error.h"
#include "platform/forms/CommonControls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QHeaderView>
#include <QLabel>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

using namespace dz::forms;

namespace {

// Drives the list view, tab strip, status bar and progress bar through their own methods and, for
// user clicks, through Qt mouse events, then checks what they store and which signals they raise.
// Rows, columns, tabs and panels are counted from 1. The signal counters are connected after the
// controls are filled, so they count just what follows. SetUp makes the Qt application exist
// before each test, because Qt cannot construct a widget without one.
class CommonControlsTest : public ::testing::Test {
protected:
    void SetUp() override { dz::forms::testing::ensureApplication(); }
};

TEST_F(CommonControlsTest, ListViewReportRows) {
    ListView lv;
    lv.addColumn("Name", 2400);
    lv.addColumn("Number", 900, lvwColumnRight);
    lv.addColumn("County", 1200);
    EXPECT_EQ(lv.ColumnWidth(1), 2400);
    const struct {
        const char* name;
        const char* number;
        const char* key;
    } rows[] = {{"Smith", "123", "m7"}, {"Adams", "45", "m2"}, {"Jones", "9", "m3"}};
    for (const auto& r : rows) {
        int i = lv.addItem(r.name, r.key);
        // Sub-item 1 is the second column, "Number", since the item text itself fills the first.
        // Sub-item 2, "County", is left unset on purpose and must read as an empty text below.
        lv.setSubItem(i, 1, r.number);
        lv.setTag(i, std::string("tag-") + r.key);
    }
    ASSERT_EQ(lv.ListCount(), 3);
    EXPECT_EQ(lv.itemText(2), "Adams");
    EXPECT_EQ(lv.SubItem(2, 1), "45");
    EXPECT_EQ(lv.SubItem(2, 2), "");
    EXPECT_EQ(lv.findKey("m3"), 3);
    EXPECT_EQ(lv.findKey("none"), 0);
    EXPECT_EQ(lv.Tag(1), "tag-m7");
    try {
        // Key m2 already belongs to Adams, so the row must be refused and the list keeps its three
        // rows. That makes 4 the first index past the end in the next check.
        lv.addItem("Dup", "m2");
        FAIL();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 35602);
    }
    try {
        lv.itemText(4);
        FAIL();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 35600);
    }
    // Sorted by name, the keys follow their rows.
    lv.setSorted(true);
    // The rows went in as Smith, Adams, Jones. Sorting puts Adams first, and its key and number
    // must move along with the name.
    EXPECT_EQ(lv.itemText(1), "Adams");
    EXPECT_EQ(lv.Key(1), "m2");
    EXPECT_EQ(lv.SubItem(1, 1), "45");
    lv.setSortOrder(lvwDescending);
    EXPECT_EQ(lv.itemText(1), "Smith");
    std::vector<int> clicked;
    QObject::connect(&lv, &ListView::ItemClick, [&](int i) { clicked.push_back(i); });
    // In descending order row 2 is Jones. Selecting it by code raises ItemClick once, and removing
    // the selected row must raise no second one, as the final check of clicked shows.
    lv.setSelectedIndex(2);
    EXPECT_EQ(lv.SelectedIndex(), 2);
    EXPECT_TRUE(lv.Selected(2));
    lv.Remove(2);
    EXPECT_EQ(lv.ListCount(), 2);
    EXPECT_EQ(clicked, (std::vector<int>{2}));
}

TEST_F(CommonControlsTest, ListViewUserClickAndColumnClick) {
    ListView lv;
    lv.addColumn("Name");
    lv.addItem("a");
    lv.addItem("b");
    lv.resize(300, 200);
    lv.show();
    std::vector<int> items, columns;
    QObject::connect(&lv, &ListView::ItemClick, [&](int i) { items.push_back(i); });
    QObject::connect(&lv, &ListView::ColumnClick, [&](int c) { columns.push_back(c); });
    // Qt counts top-level items from 0, so item 1 is the row that ItemClick reports as 2. The
    // click goes to the viewport, the child widget that receives mouse events in a Qt scroll area.
    QTest::mouseClick(lv.viewport(), Qt::LeftButton, {}, lv.visualItemRect(lv.topLevelItem(1)).center());
    QTest::mouseClick(lv.header()->viewport(), Qt::LeftButton, {}, QPoint(10, lv.header()->height() / 2));
    EXPECT_EQ(items, (std::vector<int>{2}));
    EXPECT_EQ(columns, (std::vector<int>{1}));
}

TEST_F(CommonControlsTest, TabStripSelectionRaisesClick) {
    TabStrip ts;
    EXPECT_EQ(ts.addTab("&General", "gen"), 1);
    EXPECT_EQ(ts.addTab("&Awards", "awd"), 2);
    ts.addTab("&Reports");
    int clicks = 0;
    QObject::connect(&ts, &TabStrip::Click, [&] { ++clicks; });
    EXPECT_EQ(ts.SelectedIndex(), 1);
    ts.setSelectedIndex(2);
    // Selecting the tab that is already current raises no Click, so the count stays at 1.
    ts.setSelectedIndex(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ts.Key(2), "awd");
    EXPECT_EQ(ts.Caption(3), "&Reports");
    EXPECT_THROW(ts.setSelectedIndex(4), dz::com::Error);
    ts.Remove(1);
    EXPECT_EQ(ts.TabCount(), 2);
}

TEST_F(CommonControlsTest, StatusBarPanelsAndTheStatusText) {
    Form f("frmStatus");
    auto* sb = new StatusBar;
    sb->setObjectName("sbStatus");
    f.addBottomBar(sb);
    EXPECT_EQ(sb->addPanel("Ready", 0), 1);
    EXPECT_EQ(sb->addPanel("", 1200, sbrDate), 2);
    sb->setPanelText(1, "Members: 120");
    EXPECT_EQ(sb->PanelText(1), "Members: 120");
    EXPECT_FALSE(sb->PanelText(2).empty());
    sb->followStatusText(1);
    setStatusText("Reading members...");
    EXPECT_EQ(sb->PanelText(1), "Reading members...");
    sb->setStyle(sbrSimple);
    // Target 0 sends the status text to the simple text instead of a panel. Panel 1 then keeps the
    // last text it received.
    sb->followStatusText(0);
    setStatusText("Done");
    EXPECT_EQ(sb->SimpleText(), "Done");
    EXPECT_EQ(sb->PanelText(1), "Reading members...");
    EXPECT_THROW(sb->PanelText(3), dz::com::Error);
    EXPECT_EQ(f.findControl<StatusBar>("sbStatus"), sb);
    // Deleting the bar before the form is allowed because a QObject takes itself off its parent.
    // The status text set afterwards must not reach the deleted bar.
    delete sb; // its listener goes with it
    setStatusText("after");
}

TEST_F(CommonControlsTest, ProgressBarKeepsItsValueInRangeAndIsBusyWhileTheLengthIsUnknown) {
    auto* bar = new ProgressBar;
    std::unique_ptr<ProgressBar> owner(bar);
    bar->setMax(200);
    bar->setValue(50);
    EXPECT_EQ(bar->Value(), 50);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(bar->maximum(), 200);
    bar->setValue(500);
    EXPECT_EQ(bar->Value(), 200);
    // Lowering the maximum below the current value pulls the value down with it, here from 200 to
    // 100.
    bar->setMax(100);
    EXPECT_EQ(bar->Value(), 100);
    bar->setValue(-3);
    EXPECT_EQ(bar->Value(), 0);

    bar->setBusy(true);
    EXPECT_TRUE(bar->Busy());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 0);   // Qt's busy bar
    // Busy sets Qt's own maximum to 0, so the real maximum of 100 has to be remembered apart from
    // it and put back here.
    bar->setValue(40);              // a known length ends the busy state
    EXPECT_FALSE(bar->Busy());
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 40);
}

} // namespace
