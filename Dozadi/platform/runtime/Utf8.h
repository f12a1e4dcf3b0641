// Internal text helpers of the runtime helpers (not part of the public API).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dz::rt::detail {

// Decodes one code point at pos and advances pos. Malformed sequences yield
// U+FFFD and advance by one byte; ok (when given) is cleared.
char32_t decodeUtf8(std::string_view s, std::size_t& pos, bool* ok = nullptr);
void appendUtf8(std::string& out, char32_t cp);

// ASCII letters in lower case, other bytes unchanged (pattern and interval
// names are ASCII).
inline std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

} // namespace dz::rt::detail
