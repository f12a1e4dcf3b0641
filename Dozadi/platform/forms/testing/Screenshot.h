// A picture of a window for a person to look at: tests save one of each
// window they build under $DOZADI_BUILD_DIR/screenshots/<name>.png (the name
// may hold folders, "Padwick/frmBridgemate").
#pragma once

#include <string>

class QWidget;

namespace dz::forms::testing {

// Renders the widget (shown or not) and writes the PNG; returns its path, or
// "" when DOZADI_BUILD_DIR is not set or the file cannot be written.
std::string saveScreenshot(QWidget& widget, const std::string& name);

} // namespace dz::forms::testing
