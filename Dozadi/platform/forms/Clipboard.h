// The clipboard object (text). With a window system the desktop's
// clipboard holds the text; the layer also keeps the text it set, so that
// a headless platform without a clipboard of its own still gives it back,
// and tests can read every text the program put there. Free of Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dz::forms {

namespace Clipboard {
void Clear();
void SetText(std::string_view text);
std::string GetText();
// Texts set since the program started (or since clearHistory), oldest first.
std::vector<std::string> history();
void clearHistory();
} // namespace Clipboard

} // namespace dz::forms
