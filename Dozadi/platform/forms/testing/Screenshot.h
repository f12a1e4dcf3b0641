// Pictures of windows written by tests, so that a person can look at what
// the tests built: $DOZADI_BUILD_DIR/screenshots/<name>.png.
#pragma once

#include <filesystem>
#include <string_view>

class QWidget;

namespace dz::forms::testing {

// Grabs the widget (shown or not) and writes it as
// $DOZADI_BUILD_DIR/screenshots/<name>.png; name may hold folders
// ("Pickwell/DateSelector"). Returns the file written, or an empty path
// when it could not be written.
std::filesystem::path saveScreenshot(QWidget* widget, std::string_view name);

} // namespace dz::forms::testing
