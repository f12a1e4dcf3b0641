// Pictures of windows written by tests, so that a person can look at what
// the tests built: $DOZADI_BUILD_DIR/screenshots/<name>.png.
#pragma once

#include <filesystem>
#include <string_view>

class QWidget;

namespace dz::forms::testing {

// Lays out and grabs the widget (shown or not) and writes it as
// $DOZADI_BUILD_DIR/screenshots/<name>.png; name may hold folders
// ("Pickwell/DateSelector" makes a subfolder). Returns the file written, or
// an empty path when DOZADI_BUILD_DIR is not set or the file cannot be
// written. Every text the widget cuts fails the running test
// (expectTextsFit, TextFit.h), picture or not.
std::filesystem::path saveScreenshot(QWidget* widget, std::string_view name);
inline std::filesystem::path saveScreenshot(QWidget& widget, std::string_view name) {
    return saveScreenshot(&widget, name);
}

} // namespace dz::forms::testing
