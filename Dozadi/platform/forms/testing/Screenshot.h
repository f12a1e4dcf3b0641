// Pictures of windows from tests, to look at what was built: a window is
// drawn as it stands into $DOZADI_BUILD_DIR/screenshots/<name>.png (name may
// hold folders: "Clockwend/frmMain").
#pragma once

#include <string>

class QWidget;

namespace dz::forms::testing {

// The file written, or "" when DOZADI_BUILD_DIR is not set or writing failed.
std::string saveScreenshot(QWidget* window, const std::string& name);

} // namespace dz::forms::testing
