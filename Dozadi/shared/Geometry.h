// Rectangle and size arithmetic for laying out printed pages, a control's
// remembered visibility, and controls that keep in step with a resizable
// parent window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/Controls.h"

// What cSize needs of the printer: the extent of a text in the printer's
// units with its current font.
class TextExtentSource {
public:
    virtual ~TextExtentSource() = default;
    virtual double TextWidth(std::string_view sample) = 0;
    virtual double TextHeight(std::string_view sample) = 0;
};

class cSize {
public:
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    // Width and height of the sample on the printer, rounded to whole units.
    void SetFrom(TextExtentSource& printer, std::string_view sample);
    void EnsureBigEnoughFor(TextExtentSource& printer, std::string_view sample);
    void MinWidth(std::int32_t minimum);
    void MinHeight(std::int32_t minimum);
    // Grows to other's size where that is larger; with mutual, other grows too.
    void AsBigAs(cSize& other, bool mutual = false);
    void AsHighAs(cSize& other, bool mutual = false);
    void AsWideAs(cSize& other, bool mutual = false);
    std::int64_t Area() const { return static_cast<std::int64_t>(Width) * Height; }
    void Inflate(std::int32_t extraWidth, std::int32_t extraHeight);
    void InflateSize(const cSize& extra);
};

class cRect {
public:
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Bottom = 0;
    std::int32_t Right = 0;

    void SetRect(std::int32_t newTop, std::int32_t newLeft, std::int32_t newBottom, std::int32_t newRight);
    void SetRectFromSize(std::int32_t newTop, std::int32_t newLeft, const cSize& newSize);
    void Normalise();
    bool IsEmpty() const { return Top >= Bottom || Left >= Right; }
    std::int32_t Width() const { return Right - Left; }
    void SetWidth(std::int32_t newValue) { Right = Left + newValue; }
    std::int32_t Height() const { return Bottom - Top; }
    void SetHeight(std::int32_t newValue) { Bottom = Top + newValue; }
    cSize Size() const;
    void SetSize(const cSize& size);
    void Rotate();
    std::unique_ptr<cRect> Clone() const;
    void MoveTo(std::int32_t newLeft, std::int32_t newTop);
    // Grows about the centre: the width grows by exactly widthChange, the left
    // edge taking half of it rounded half to even.
    void Expand(std::int32_t widthChange, std::int32_t heightChange);
};

// Keeps a control's visibility in a variable of its own, so that it can be
// read while the form is hidden.
class cControlWrapper {
public:
    BridgeShares::SizedControl* Target = nullptr;
    bool Visible() const { return visible_; }
    void SetVisible(bool value);

private:
    bool visible_ = true;
};

// Action bits of a size monitor.
enum SizeMonitorAction : std::int16_t {
    smWidth = 1,
    smLeft = 2,
    smHeight = 4,
    smTop = 8,
};

class cControlSizeMonitor {
public:
    // Takes the snapshot; a negative minimum stands for the parent's present
    // width or height.
    void Initialise(BridgeShares::SizedControl* target, BridgeShares::SizedControl* parent,
                    std::int16_t action, double horizontalShare, double verticalShare,
                    int minResizeWidth, int minResizeHeight);
    // Brings the control in step with the parent's present size.
    void ParentResize();
    // Keeps an adapter alive as long as the monitor.
    void Own(std::shared_ptr<BridgeShares::SizedControl> control) { owned_.push_back(std::move(control)); }

private:
    std::vector<std::shared_ptr<BridgeShares::SizedControl>> owned_;
    BridgeShares::SizedControl* target_ = nullptr;
    BridgeShares::SizedControl* parent_ = nullptr;
    std::int16_t action_ = 0;
    int firstParentWidth_ = 0, firstParentHeight_ = 0;
    int minWidth_ = 0, minHeight_ = 0;
    double horizontalShare_ = 0, verticalShare_ = 0;
    int widthMargin_ = 0, heightMargin_ = 0;
    int rightDistance_ = 0, bottomDistance_ = 0;
};

namespace ControlSizeMonitor {

using Monitors = std::unique_ptr<std::vector<std::unique_ptr<cControlSizeMonitor>>>;

// Adds a monitor for the control to the form's collection (made when empty).
void AddSizeMonitor(Monitors& monitors, BridgeShares::SizedControl* target,
                    BridgeShares::SizedControl* parent, std::int16_t action, double horizontalShare,
                    double verticalShare, int minResizeWidth, int minResizeHeight);
// ParentResize of every monitor, in the order they were added.
void ResizeMonitoredControls(const Monitors& monitors);

} // namespace ControlSizeMonitor
