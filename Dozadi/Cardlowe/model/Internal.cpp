/*
 * Compares, trims and splits text, turns it into 16-bit numbers and saves finished files for the
 * deal model. No function keeps state between calls. A text that is no number comes back as an
 * empty result for the caller to judge, whereas a failed save raises an error.
 */
#include "Cardlowe/model/Internal.h"

#include "platform/base/Error.h"
#include "platform/fs/Files.h"
#include "platform/runtime/RuntimeError.h"

#include <cmath>
#include <cstdlib>

namespace cardlowe::detail {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string_view trimView(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool iequalsAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool iequals(std::string_view a, std::string_view b) {
    // Lowering changes no length, so texts of different sizes can be refused before any copy is
    // made.
    if (a.size() != b.size()) return false;
    return lower(a) == lower(b);
}

// Empty parts are kept, so positions stay meaningful: "a,,b" gives three parts and "a," gives two,
// the last one empty.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    if (s.empty()) return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<std::int16_t> toInt16(std::string_view text) {
    const std::string t = trim(text);
    if (t.empty()) return std::nullopt;
    std::size_t i = 0;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') {
        negative = t[i] == '-';
        ++i;
    }
    // Only checked characters are collected for strtod, which would otherwise also take forms such
    // as "inf", "nan" or hexadecimal.
    std::string digits;
    bool any = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        digits += t[i++];
        any = true;
    }
    if (i < t.size() && t[i] == '.') {
        digits += t[i++];
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            digits += t[i++];
            any = true;
        }
    }
    if (!any) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::string exp = "e";
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) exp += t[j++];
        bool expDigits = false;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') {
            exp += t[j++];
            expDigits = true;
        }
        if (!expDigits) return std::nullopt;
        digits += exp;
        i = j;
    }
    // Anything left over refuses the whole text, so "12x" is no number rather than 12.
    if (i != t.size()) return std::nullopt;
    const double value = std::strtod(digits.c_str(), nullptr) * (negative ? -1.0 : 1.0);
    // A huge exponent such as 1e999 overflows to infinity and is refused here.
    if (!std::isfinite(value)) return std::nullopt;
    // Half to even, as the runtime rounds.
    double whole = std::nearbyint(value); // default rounding mode is to nearest even
    // The range is checked after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768
    // and is refused. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    if (whole < -32768.0 || whole > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(whole);
}

void writeWholeFile(std::string_view winPath, std::string_view bytes, const char* source) {
    std::error_code ec;
    if (!dz::fs::writeFile(winPath, bytes, &ec)) {
        // A failure that came without a code is reported as a general input/output error, so that
        // the message does not describe success.
        if (!ec) ec = std::make_error_code(std::errc::io_error);
        dz::com::raise(source, dz::rt::errorDescription(dz::fs::vbErrorNumber(ec)));
    }
}

} // namespace cardlowe::detail
