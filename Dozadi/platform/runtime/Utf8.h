// Internal UTF-8 helpers of the runtime helpers (not part of the public API).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dz::rt::detail {

// Decodes one code point at pos and advances pos. Malformed sequences yield
// U+FFFD and advance by one byte; ok (when given) is cleared.
char32_t decodeUtf8(std::string_view s, std::size_t& pos, bool* ok = nullptr);
void appendUtf8(std::string& out, char32_t cp);

} // namespace dz::rt::detail
