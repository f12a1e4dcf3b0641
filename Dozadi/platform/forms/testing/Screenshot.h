// A picture of a window for people to look at: tests save one PNG of each
// window they drive under the build folder's "screenshots" folder.
#pragma once

#include <filesystem>
#include <string_view>

class QWidget;

namespace dz::forms::testing {

// Renders the widget (shown or not) into $DOZADI_BUILD_DIR/screenshots/<name>.png
// ("Cardlowe/frmMain" makes a subfolder); returns the file written, or an
// empty path when DOZADI_BUILD_DIR is not set or the file cannot be written.
std::filesystem::path saveScreenshot(QWidget& widget, std::string_view name);

} // namespace dz::forms::testing
