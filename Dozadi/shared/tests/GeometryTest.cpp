/*
 * Checks the arithmetic of rectangles and sizes, a wrapper that remembers a control's visibility,
 * and monitors that resize or move a control with its parent. Expected rectangles are written top,
 * left, bottom, right and compared edge by edge. The monitor tests register a fake control and its
 * parent at their starting sizes, then change the parent's fields directly. Nothing reaches the
 * control until ResizeMonitoredControls runs, so each expectation follows such a call.
 */
#include <gtest/gtest.h>

#include "shared/Geometry.h"
#include "shared/tests/FakeControls.h"

namespace {

// The vertical edge comes first in each pair, whereas MoveTo below takes the left edge before the
// top.
cRect rectOf(int top, int left, int bottom, int right) {
    cRect r;
    r.SetRect(top, left, bottom, right);
    return r;
}

void expectRect(const cRect& r, int top, int left, int bottom, int right) {
    EXPECT_EQ(r.Top, top);
    EXPECT_EQ(r.Left, left);
    EXPECT_EQ(r.Bottom, bottom);
    EXPECT_EQ(r.Right, right);
}

// Extents with fractions, so that the size tests can tell rounding from cutting off.
class FixedExtent : public TextExtentSource {
public:
    double TextWidth(std::string_view s) override { return s.size() * 100.4; }
    double TextHeight(std::string_view) override { return 240.5; }
};

} // namespace

// Half the growth goes to the left or top, rounded to the even number, and the rest to the other
// side. Growth 5 gives 2 and 3, growth 3 gives 2 and 1, so the total is exact.
TEST(Rect, ExpandTable) {
    struct Case { int dw, dh, top, left, bottom, right; };
    const Case cases[] = {
        {5, 5, -2, -2, 13, 13},
        {3, 3, -2, -2, 11, 11},
        {-4, 0, 0, 2, 10, 8},
        {1, 0, 0, 0, 10, 11},
        {0, 7, -4, 0, 13, 10},
    };
    for (const Case& c : cases) {
        cRect r = rectOf(0, 0, 10, 10);
        r.Expand(c.dw, c.dh);
        expectRect(r, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(r.Width(), 10 + c.dw);
    }
}

TEST(Rect, Members) {
    cRect r = rectOf(10, 5, 0, 1);
    r.Normalise();
    expectRect(r, 0, 1, 10, 5);
    // No width is enough to make it empty, even with a height of 10.
    EXPECT_TRUE(rectOf(0, 3, 10, 3).IsEmpty());
    EXPECT_FALSE(rectOf(0, 0, 1, 1).IsEmpty());

    cRect q = rectOf(1, 2, 3, 4);
    // Swaps the axes: top with left, and bottom with right.
    q.Rotate();
    expectRect(q, 2, 1, 4, 3);

    cRect m = rectOf(10, 20, 30, 60);
    m.MoveTo(0, 5);
    expectRect(m, 5, 0, 25, 40);
    // The left and top edges stay put: right becomes 0 + 7 and bottom 5 + 9.
    m.SetWidth(7);
    m.SetHeight(9);
    EXPECT_EQ(m.Right, 7);
    EXPECT_EQ(m.Bottom, 14);
    cSize s = m.Size();
    EXPECT_EQ(s.Width, 7);
    EXPECT_EQ(s.Height, 9);
    s.Inflate(3, 1);
    m.SetSize(s);
    expectRect(m, 5, 0, 15, 10);
    auto c = m.Clone();
    c->Top = 99;
    EXPECT_EQ(m.Top, 5);
    cRect f;
    f.SetRectFromSize(1, 2, s);
    expectRect(f, 1, 2, 11, 12);
}

TEST(Size, Members) {
    cSize a, b;
    a.Width = 10; a.Height = 5;
    b.Width = 6; b.Height = 8;
    // With true both sizes grow to the larger of each dimension.
    a.AsBigAs(b, true);
    EXPECT_EQ(a.Width, 10); EXPECT_EQ(a.Height, 8);
    EXPECT_EQ(b.Width, 10); EXPECT_EQ(b.Height, 8);

    cSize c, d;
    c.Width = 1; c.Height = 1;
    d.Width = 6; d.Height = 8;
    c.AsWideAs(d);
    EXPECT_EQ(c.Width, 6); EXPECT_EQ(c.Height, 1);
    c.AsHighAs(d);
    EXPECT_EQ(c.Height, 8);
    d.Width = 2;
    d.AsWideAs(c, false);
    EXPECT_EQ(d.Width, 6);
    EXPECT_EQ(c.Area(), 48);
    // A minimum only raises: 3 leaves the width at 6, and 9 lifts it.
    c.MinWidth(3); EXPECT_EQ(c.Width, 6);
    c.MinWidth(9); EXPECT_EQ(c.Width, 9);
    c.MinHeight(20); EXPECT_EQ(c.Height, 20);
    cSize extra; extra.Width = 1; extra.Height = 2;
    c.InflateSize(extra);
    EXPECT_EQ(c.Width, 10); EXPECT_EQ(c.Height, 22);

    FixedExtent printer;
    cSize t;
    t.SetFrom(printer, "abc");
    // 3 * 100.4 is 301.2, which gives 301. The height 240.5 is a tie and goes to the even 240.
    EXPECT_EQ(t.Width, 301);
    EXPECT_EQ(t.Height, 240);
    t.EnsureBigEnoughFor(printer, "abcd");
    // 401.6 rounds up, so the fraction is not simply cut off.
    EXPECT_EQ(t.Width, 402);
    t.EnsureBigEnoughFor(printer, "a");
    EXPECT_EQ(t.Width, 402);
}

TEST(ControlWrapper, RemembersVisibility) {
    FakeControl ctl;
    cControlWrapper w;
    EXPECT_TRUE(w.Visible());
    w.Target = &ctl;
    w.SetVisible(false);
    EXPECT_FALSE(ctl.visible);
    ctl.visible = true;  // the form shows its controls again
    // The answer is the value last set through the wrapper, not the control's present state.
    EXPECT_FALSE(w.Visible());
}

TEST(SizeMonitor, WidthAndHeightFollowTheParent) {
    FakeControl parent(0, 0, 1000, 800);
    FakeControl grid(10, 20, 900, 600);
    ControlSizeMonitor::Monitors monitors;
    ControlSizeMonitor::AddSizeMonitor(monitors, &grid, &parent, 5, 1.0, 1.0, 500, 400);
    parent.width = 1300;
    parent.height = 1000;
    ControlSizeMonitor::ResizeMonitoredControls(monitors);
    // The parent grew by 300 and 200, and the grid takes all of it: 900 + 300 and 600 + 200.
    EXPECT_EQ(grid.width, 1200);
    EXPECT_EQ(grid.height, 800);
    // shrinking between the minimum and the first size: back at the first size
    parent.width = 700;
    parent.height = 600;
    ControlSizeMonitor::ResizeMonitoredControls(monitors);
    EXPECT_EQ(grid.width, 900);
    EXPECT_EQ(grid.height, 600);
}

TEST(SizeMonitor, KeepsDistanceToTheRightEdge) {
    FakeControl parent(0, 0, 1000, 800);
    FakeControl button(850, 700, 100, 50);
    ControlSizeMonitor::Monitors monitors;
    ControlSizeMonitor::AddSizeMonitor(monitors, &button, &parent, 10, 1.0, 1.0, -1, -1);
    // The first width is the registered one, so that pass must leave the button where it is.
    for (int w : {1000, 1200, 1700}) {
        parent.width = w;
        parent.height = w - 200;
        ControlSizeMonitor::ResizeMonitoredControls(monitors);
        EXPECT_EQ(parent.width - button.left, 150);
        EXPECT_EQ(parent.height - button.top, 100);
        EXPECT_EQ(button.width, 100);
    }
}

TEST(SizeMonitor, HalfShareSplitsTheGrowth) {
    FakeControl parent(0, 0, 1000, 800);
    FakeControl box(500, 0, 400, 100);
    ControlSizeMonitor::Monitors monitors;
    ControlSizeMonitor::AddSizeMonitor(monitors, &box, &parent, 3, 0.5, 1.0, -1, -1);
    parent.width = 1200;
    ControlSizeMonitor::ResizeMonitoredControls(monitors);
    // Half of the 200 growth widens the box and the other half moves it, so its right edge stays
    // 100 from the parent's.
    EXPECT_EQ(box.width, 500);
    EXPECT_EQ(box.left, 600);
}

TEST(SizeMonitor, ParentBelowTheMinimumLeavesTheControl) {
    FakeControl parent(0, 0, 1000, 800);
    FakeControl box(10, 10, 400, 100);
    ControlSizeMonitor::Monitors monitors;
    ControlSizeMonitor::AddSizeMonitor(monitors, &box, &parent, 15, 1.0, 1.0, -1, -1);
    box.width = 123;  // moved by someone else
    parent.width = 900;
    parent.height = 700;
    ControlSizeMonitor::ResizeMonitoredControls(monitors);
    // The parent is below its registered size, so even a width changed elsewhere is left alone.
    EXPECT_EQ(box.width, 123);
    EXPECT_EQ(box.left, 10);
}

TEST(SizeMonitor, HugeParentIsHeldAtTheSixteenBitEnd) {
    FakeControl parent(0, 0, 1000, 800);
    FakeControl box(0, 0, 900, 100);
    ControlSizeMonitor::Monitors monitors;
    ControlSizeMonitor::AddSizeMonitor(monitors, &box, &parent, 1, 1.0, 1.0, -1, -1);
    parent.width = 100000;
    ControlSizeMonitor::ResizeMonitoredControls(monitors);
    // 900 + 99000 would be 99900, past the largest 16-bit signed value.
    EXPECT_EQ(box.width, 32767);
}
