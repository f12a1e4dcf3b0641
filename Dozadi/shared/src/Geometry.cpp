/*
 * Holds whole-unit sizes and rectangles, and keeps controls in proportion when their container is
 * resized. Sizes are measured from sample text and then grown or matched against one another;
 * rectangles are stored as four edges, from which width and height follow. A size monitor records
 * the layout of a control and its parent once, and later works out places and sizes from that
 * record rather than from the previous resize, so rounding does not build up. Monitors must
 * therefore be added while the layout still has its starting sizes.
 */
#include "shared/Geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>


namespace {

// Whole units, a half to the even neighbour (the default rounding mode).
std::int32_t wholeUnits(double v) {
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// Control places and sizes are 16-bit in the container's units; a result
// outside that range is held at its end rather than wrapped.
int clamp16(double v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int>(v);
}

} // namespace

void cSize::SetFrom(TextExtentSource& printer, std::string_view sample) {
    Width = wholeUnits(printer.TextWidth(sample));
    Height = wholeUnits(printer.TextHeight(sample));
}

// Measures into a temporary and takes the larger of each dimension, so calling it for several
// samples leaves room for the largest of them.
void cSize::EnsureBigEnoughFor(TextExtentSource& printer, std::string_view sample) {
    cSize s;
    s.SetFrom(printer, sample);
    AsBigAs(s);
}

// Raises the width to the minimum and keeps a greater one; MinHeight does the same for the height.
void cSize::MinWidth(std::int32_t minimum) { Width = std::max(Width, minimum); }
void cSize::MinHeight(std::int32_t minimum) { Height = std::max(Height, minimum); }

void cSize::AsBigAs(cSize& other, bool mutual) {
    AsWideAs(other, mutual);
    AsHighAs(other, mutual);
}

void cSize::AsHighAs(cSize& other, bool mutual) {
    if (other.Height > Height) Height = other.Height;
    // This height has already been raised to the larger of the two, so both sizes end equal: 10
    // and 25 become 25 and 25. Without mutual the other size is left as it was.
    if (mutual) other.Height = Height;
}

void cSize::AsWideAs(cSize& other, bool mutual) {
    if (other.Width > Width) Width = other.Width;
    if (mutual) other.Width = Width;
}

void cSize::Inflate(std::int32_t extraWidth, std::int32_t extraHeight) {
    Width += extraWidth;
    Height += extraHeight;
}

void cSize::InflateSize(const cSize& extra) { Inflate(extra.Width, extra.Height); }

// The edges come in the order top, left, bottom, right, whereas MoveTo takes left before top.
void cRect::SetRect(std::int32_t newTop, std::int32_t newLeft, std::int32_t newBottom, std::int32_t newRight) {
    Top = newTop;
    Left = newLeft;
    Bottom = newBottom;
    Right = newRight;
}

void cRect::SetRectFromSize(std::int32_t newTop, std::int32_t newLeft, const cSize& newSize) {
    Top = newTop;
    Left = newLeft;
    Bottom = Top + newSize.Height;
    Right = Left + newSize.Width;
}

// Puts the edges in order, so a rectangle given from its lower right corner covers the same area
// with Top not above Bottom in value and Left not above Right.
void cRect::Normalise() {
    if (Bottom < Top) std::swap(Top, Bottom);
    if (Right < Left) std::swap(Left, Right);
}

cSize cRect::Size() const {
    cSize s;
    s.Width = Width();
    s.Height = Height();
    return s;
}

void cRect::SetSize(const cSize& size) {
    SetWidth(size.Width);
    SetHeight(size.Height);
}

// Exchanges the two axes, so the position is mirrored as well as the shape: top 1, left 2, bottom
// 5, right 10 become 2, 1, 10, 5.
void cRect::Rotate() {
    std::swap(Top, Left);
    std::swap(Bottom, Right);
}

std::unique_ptr<cRect> cRect::Clone() const { return std::make_unique<cRect>(*this); }

void cRect::MoveTo(std::int32_t newLeft, std::int32_t newTop) {
    // Both measures are taken before an edge changes, since they follow from the edges.
    const std::int32_t w = Width(), h = Height();
    Left = newLeft;
    Top = newTop;
    Right = Left + w;
    Bottom = Top + h;
}

void cRect::Expand(std::int32_t widthChange, std::int32_t heightChange) {
    // Half goes to the left and the exact remainder to the right, so the width changes by just the
    // amount asked for. A change of 5 rounds 2.5 to 2 and moves the edges by 2 and 3; a negative
    // change shrinks the rectangle.
    const std::int32_t a = wholeUnits(widthChange / 2.0);
    Left -= a;
    Right += widthChange - a;
    const std::int32_t b = wholeUnits(heightChange / 2.0);
    Top -= b;
    Bottom += heightChange - b;
}

void cControlWrapper::SetVisible(bool value) {
    // The value is remembered even while there is no target to pass it to.
    visible_ = value;
    if (Target) Target->SetVisible(value);
}

// Takes the starting measurements that ParentResize works from. Both controls are read at once, so
// neither may be null, and both must outlive the monitor's use because just their pointers are
// kept.
void cControlSizeMonitor::Initialise(BridgeShares::SizedControl* target, BridgeShares::SizedControl* parent,
                                     std::int16_t action, double horizontalShare, double verticalShare,
                                     int minResizeWidth, int minResizeHeight) {
    target_ = target;
    parent_ = parent;
    action_ = action;
    horizontalShare_ = horizontalShare;
    verticalShare_ = verticalShare;
    firstParentWidth_ = parent->Width();
    firstParentHeight_ = parent->Height();
    // A negative minimum stands for the parent's starting width, below which the target is then
    // left alone.
    minWidth_ = minResizeWidth < 0 ? firstParentWidth_ : minResizeWidth;
    minHeight_ = minResizeHeight < 0 ? firstParentHeight_ : minResizeHeight;
    widthMargin_ = firstParentWidth_ - target->Width();
    heightMargin_ = firstParentHeight_ - target->Height();
    // Measured from the target's left edge, not its right, to the parent's right edge; the
    // vertical distance likewise starts at the top.
    rightDistance_ = firstParentWidth_ - target->Left();
    bottomDistance_ = firstParentHeight_ - target->Top();
}

// Handles the two axes separately, each skipped while the parent is below its minimum. Take a
// parent 400 wide and a target at 300, 80 wide. At 500, smLeft alone moves the target to 400. With
// smWidth too and a share of 0.5, the width becomes 130 and the left 350, keeping the gap of 20 on
// the right.
void cControlSizeMonitor::ParentResize() {
    if (!target_ || !parent_) return;
    const int parentWidth = parent_->Width();
    if (parentWidth >= minWidth_) {
        if (action_ & smWidth) {
            // Growth does not go below zero, so a smaller parent leaves the target at its starting
            // width.
            const double growth = std::max(0, parentWidth - firstParentWidth_);
            const double firstWidth = firstParentWidth_ - widthMargin_;
            target_->SetWidth(clamp16(std::floor(firstWidth + horizontalShare_ * growth)));
            if (action_ & smLeft) {
                // The width is read back from the control after it was set, so this must follow
                // SetWidth.
                target_->SetLeft(clamp16(static_cast<double>(parentWidth) - target_->Width() - rightDistance_ +
                                         firstParentWidth_ - widthMargin_));
            }
        } else if (action_ & smLeft) {
            target_->SetLeft(clamp16(static_cast<double>(parentWidth) - rightDistance_));
        }
    }
    const int parentHeight = parent_->Height();
    if (parentHeight >= minHeight_) {
        if (action_ & smHeight) {
            const double growth = std::max(0, parentHeight - firstParentHeight_);
            const double firstHeight = firstParentHeight_ - heightMargin_;
            target_->SetHeight(clamp16(std::floor(firstHeight + verticalShare_ * growth)));
            if (action_ & smTop) {
                target_->SetTop(clamp16(static_cast<double>(parentHeight) - target_->Height() - bottomDistance_ +
                                        firstParentHeight_ - heightMargin_));
            }
        } else if (action_ & smTop) {
            target_->SetTop(clamp16(static_cast<double>(parentHeight) - bottomDistance_));
        }
    }
}

namespace ControlSizeMonitor {

// Creates the list on first use and measures the controls immediately. Nothing checks for a target
// that is already monitored.
void AddSizeMonitor(Monitors& monitors, BridgeShares::SizedControl* target,
                    BridgeShares::SizedControl* parent, std::int16_t action, double horizontalShare,
                    double verticalShare, int minResizeWidth, int minResizeHeight) {
    if (!monitors) monitors = std::make_unique<std::vector<std::unique_ptr<cControlSizeMonitor>>>();
    auto m = std::make_unique<cControlSizeMonitor>();
    m->Initialise(target, parent, action, horizontalShare, verticalShare, minResizeWidth, minResizeHeight);
    monitors->push_back(std::move(m));
}

void ResizeMonitoredControls(const Monitors& monitors) {
    if (!monitors) return;
    // Monitors run in the order they were added. Where one target is the parent of another, add
    // the outer one first so that the inner one reads its new size.
    for (auto& m : *monitors) m->ParentResize();
}

} // namespace ControlSizeMonitor
