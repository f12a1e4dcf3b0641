// Pictures of windows under test, for a person to look at: a PNG of the
// widget as it is drawn now, at $DOZADI_BUILD_DIR/screenshots/<name>.png
// (name may hold folders, "Tallyhall/EBU check step 0").
#pragma once

#include <filesystem>
#include <string>

class QWidget;

namespace dz::forms::testing {

// The file written; empty when DOZADI_BUILD_DIR is not set or writing failed.
std::filesystem::path saveScreenshot(QWidget* widget, const std::string& name);

} // namespace dz::forms::testing
