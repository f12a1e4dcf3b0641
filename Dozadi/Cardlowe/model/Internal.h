// Small helpers shared by the deal model's sources; not part of its interface.
#pragma once

#include "platform/runtime/Win1252.h"

#include <cstdint>
#include <cstring>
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
// trim without a copy; ASCII case-insensitive comparison without one.
std::string_view trimView(std::string_view s);
bool iequalsAscii(std::string_view a, std::string_view b);
std::vector<std::string> split(std::string_view s, char sep);  // "" gives no parts
// Calls f for each line of the text (CR LF, LF or CR), without copying; a
// last line without its line end counts, an empty one after the last line
// end does not. Line ends are found with memchr: large files pass through.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    const char* const base = text.data();
    const std::size_t n = text.size();
    std::size_t start = 0;
    while (start < n) {
        const void* lf = std::memchr(base + start, '\n', n - start);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : n;
        // Carriage returns inside the line: a lone one ends a line, one
        // right before the line feed belongs to it.
        bool crlf = false;
        while (start < end) {
            const void* cr = std::memchr(base + start, '\r', end - start);
            if (!cr) break;
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - base);
            f(text.substr(start, at - start));
            start = at + 1;
            if (at + 1 == end && end < n) {
                crlf = true;
                break;
            }
        }
        if (end < n) {
            if (!crlf) f(text.substr(start, end - start));
            start = end + 1;
        } else {
            if (start < n) f(text.substr(start));
            start = n;
        }
    }
}

// Calls f with each line of a file in the system's code page, as text:
// line ends are the same bytes in the code page and in UTF-8, so each line
// is converted on its own (only one with bytes beyond ASCII is copied), and
// a large file is never held twice.
template <class F>
void forEachTextLine(std::string_view fileBytes, F&& f) {
    std::string converted;
    forEachLine(fileBytes, [&](std::string_view bytes) {
        unsigned char high = 0;
        for (char c : bytes) high |= static_cast<unsigned char>(c);
        if (!(high & 0x80)) return f(bytes);
        converted = dz::rt::fromWin1252(bytes);
        f(std::string_view(converted));
    });
}

// A decimal number converted to a 16-bit integer as the runtime converts a
// text: blanks around, a sign, digits with an optional fraction and exponent;
// fractions rounded half to even. Nothing when it is no number or out of range.
std::optional<std::int16_t> toInt16(std::string_view text);

// Writes the whole file through a temporary file renamed over the target,
// raising the file's error (source given) when it cannot.
void writeWholeFile(std::string_view winPath, std::string_view bytes, const char* source);

} // namespace cardlowe::detail
