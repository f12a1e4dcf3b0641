// Small helpers shared by the deal model's sources; not part of its interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardlowe::detail {

// ASCII case only, not dz::rt::UCase / LCase / textEqual (which also fold the
// Latin-1 letters): tag, attribute and key names of the hand files are matched
// as the files' readers elsewhere match them. trim also takes tabs, unlike
// dz::rt::Trim.
std::string upper(std::string_view s);
std::string lower(std::string_view s);
std::string trim(std::string_view s);           // blanks and tabs at both ends
bool iequals(std::string_view a, std::string_view b);
std::vector<std::string> split(std::string_view s, char sep);  // "" gives no parts
// Calls f for each line of the text (CR LF, LF or CR), without copying.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            f(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) f(text.substr(start));
}

// A decimal number converted to a 16-bit integer as the runtime converts a
// text: blanks around, a sign, digits with an optional fraction and exponent;
// fractions rounded half to even. Nothing when it is no number or out of range.
std::optional<std::int16_t> toInt16(std::string_view text);

// Writes the whole file through a temporary file renamed over the target,
// raising the file's error (source given) when it cannot.
void writeWholeFile(std::string_view winPath, std::string_view bytes, const char* source);

} // namespace cardlowe::detail
