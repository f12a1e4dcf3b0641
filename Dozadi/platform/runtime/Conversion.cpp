/*
 * Turns text into numbers and numbers into text under the runtime's rules, and does rounding and
 * integer arithmetic that raise an error instead of wrapping. Val reads as much of the front of a
 * text as makes sense, while tryParseNumber demands that the whole text be a number and feeds
 * IsNumeric, CDbl and the text forms of CInt and CLng. Both share radixValue for prefixed
 * integers. Narrowing goes through checkedRound for doubles and through checked16 or checked32 for
 * integers already computed in 64 bits. The functions keep no state between calls.
 */
#include "platform/runtime/Conversion.h"
#include "platform/runtime/RuntimeError.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>

namespace dz::rt {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads a decimal number (locale-independent) from the front of s; returns
// the number of characters used (0 when there is no number).
double parseDecimal(const std::string& s) {
    double v = 0;
    if (s.empty()) return 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow is zero; overflow is the runtime's overflow error.
        bool tiny = false;
        // from_chars reports the same error code for too large and too small, so the sign of the
        // exponent tells them apart: "1e-999" gives 0, "1e999" raises overflow.
        for (std::size_t i = 0; i < s.size(); ++i)
            if (s[i] == 'e' || s[i] == 'E') tiny = s.size() > i + 1 && s[i + 1] == '-';
        if (tiny) return 0;
        raiseRuntime(errOverflow);
    }
    if (res.ec != std::errc()) return 0;
    return v;
}

// &H / &O integers: 16-bit when they fit in 16 bits, else 32-bit, as the
// runtime types such literals; more than 32 bits overflows.
double radixValue(std::string_view digits, int base) {
    std::uint64_t v = 0;
    bool any = false;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        // A digit outside the base ends the number without an error, so "18" in base 8 gives 1.
        if (d >= base) break;
        v = v * base + d;
        any = true;
        // Checking after each digit keeps v at 32 bits or less before the next multiplication, so
        // the 64-bit accumulator cannot wrap however long the text is.
        if (v > 0xFFFFFFFFull) raiseRuntime(errOverflow);
    }
    if (!any) return 0;
    // The size is chosen by value, not by the count of digits: 8000 in base 16 gives -32768, 10000
    // gives 65536 and FFFFFFFF gives -1.
    if (v <= 0xFFFF) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

} // namespace

double Val(std::string_view text) {
    // Blanks, tabs and line feeds are ignored wherever they stand.
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (!isBlank(c)) s += c;
    if (s.size() >= 2 && s[0] == '&') {
        const char k = s[1];
        if (k == 'h' || k == 'H') return radixValue(std::string_view(s).substr(2), 16);
        if (k == 'o' || k == 'O') return radixValue(std::string_view(s).substr(2), 8);
        // A bare "&" followed by an octal digit is octal too. Only the "&" is cut off, since there
        // is no letter to skip: "&17" gives 15.
        if (k >= '0' && k <= '7') return radixValue(std::string_view(s).substr(1), 8);
        return 0;
    }
    // num collects the digits without the sign, which is applied to the finished value at the end.
    std::string num;
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { num += s[i++]; digits = true; }
    if (i < s.size() && s[i] == '.') {
        num += s[i++];
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { num += s[i++]; digits = true; }
    }
    if (!digits) return 0;
    // The exponent is read ahead with j and joined to num only when it has digits, so "12e" and
    // "12e+" still give 12. A "d" is rewritten as "e", the only form from_chars knows: "1d3" gives
    // 1000.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        bool expDigits = false;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') { exp += s[j++]; expDigits = true; }
        if (expDigits) num += exp;
    }
    // num holds at least one digit here, so it has a front and a back. ".5" becomes "0.5" and "5."
    // becomes "5".
    if (num.front() == '.') num.insert(num.begin(), '0');
    if (num.back() == '.') num.pop_back();
    const double v = parseDecimal(num);
    return negative ? -v : v;
}

std::string CStr(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero compares equal to 0 as well, so it prints without a sign.
    if (value == 0) return "0";
    char buf[64];
    // Works like printf's %.15g: trailing zeros go, 0.1 + 0.2 prints as 0.3, and the exponent form
    // starts at 1E+15 and below 0.0001. Sign, 15 digits, point and exponent fit easily in buf.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    // The runtime writes the exponent as E+16 / E-07.
    for (auto& c : s)
        if (c == 'e') c = 'E';
    return s;
}

std::string Str(double value) {
    std::string s = CStr(value);
    // Written as "not below zero" so that NaN also gets the leading blank.
    if (!(value < 0)) s.insert(s.begin(), ' ');
    return s;
}

std::string CStr(std::int64_t value) { return std::to_string(value); }

// Reads sign, currency, digits, exponent and trailing sign in that order with i as the cursor.
// Whatever is left over makes the text no number, where Val would simply stop.
std::optional<double> tryParseNumber(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    std::string_view t = text.substr(b, e - b);
    if (t.empty()) return std::nullopt;
    if (t.size() >= 2 && t[0] == '&') {
        const char k = t[1];
        const int base = (k == 'h' || k == 'H') ? 16 : (k == 'o' || k == 'O') ? 8 : 0;
        // The prefix alone is no number, and neither is the bare "&17" that Val accepts.
        if (base == 0 || t.size() == 2) return std::nullopt;
        for (char c : t.substr(2)) {
            const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                                       : (c >= '0' && c <= '7');
            if (!ok) return std::nullopt;
        }
        // The digits are known to be valid by now, but there may be too many. A dz::com::Error
        // raised for them becomes an empty result, because callers such as IsNumeric expect an
        // answer and not an exception.
        try {
            return radixValue(t.substr(2), base);
        } catch (const dz::com::Error&) {
            return std::nullopt;
        }
    }
    bool negative = false;
    std::size_t i = 0;
    auto skipCurrency = [&] {
        // The pound, dollar and euro signs in UTF-8.
        if (t.substr(i, 2) == "\xC2\xA3") i += 2;
        else if (t.substr(i, 1) == "$") i += 1;
        else if (t.substr(i, 3) == "\xE2\x82\xAC") i += 3;
        while (i < t.size() && t[i] == ' ') ++i;
    };
    // Currency is skipped both before and after the sign, so "$-5" and "-$5" both give -5.
    skipCurrency();
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
        while (i < t.size() && t[i] == ' ') ++i;
    }
    skipCurrency();
    std::string num;
    bool digits = false, point = false;
    // Commas count only after a digit and before the point, and the group sizes are not checked:
    // "1,234.5" gives 1234.5 and "1,2,3" gives 123, but "1.2,3" stops at the comma and is rejected
    // below.
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            num += c;
            digits = true;
        } else if (c == ',' && !point && digits) {
            // thousands separators are accepted and dropped
        } else if (c == '.' && !point) {
            num += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        std::string exp = "e";
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) exp += t[j++];
        bool expDigits = false;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') { exp += t[j++]; expDigits = true; }
        // Stricter than Val: an exponent letter without digits rejects the whole text.
        if (!expDigits) return std::nullopt;
        num += exp;
        i = j;
    }
    // A sign may follow the number as its last character: "5-" gives -5. A minus in num can only
    // come from the exponent, and then no trailing sign is taken.
    if (i < t.size() && (t[i] == '-' || t[i] == '+') && i + 1 == t.size() && num.find('-') == std::string::npos) {
        negative = negative != (t[i] == '-');
        ++i;
    }
    if (i != t.size()) return std::nullopt;
    if (num.front() == '.') num.insert(num.begin(), '0');
    if (num.back() == '.') num.pop_back();
    double v = 0;
    auto res = std::from_chars(num.data(), num.data() + num.size(), v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small a number counts as 0, while too large a one is no number at all.
        if (num.find("e-") != std::string::npos) v = 0;
        else return std::nullopt;
    } else if (res.ec != std::errc() || res.ptr != num.data() + num.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

bool IsNumeric(std::string_view text) { return tryParseNumber(text).has_value(); }

double CDbl(std::string_view text) {
    auto v = tryParseNumber(text);
    if (!v) raiseRuntime(errTypeMismatch);
    return *v;
}

double roundHalfEven(double value) {
    // Infinity minus its own floor would be NaN, so such values leave early.
    if (!std::isfinite(value)) return value;
    const double fl = std::floor(value);
    const double diff = value - fl;
    if (diff > 0.5) return fl + 1;
    if (diff < 0.5) return fl;
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 has the floor
    // -3, which is odd, so it gives -2.
    return std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
}

double Round(double value, int digits) {
    if (digits < 0) raiseRuntime(errInvalidProcedureCall);
    // 10 to the 22nd is the largest power of ten a double holds exactly. Beyond that the value is
    // returned unchanged, as it is below when scaling overflows.
    if (!std::isfinite(value) || digits > 22) return value;
    const double scale = std::pow(10.0, digits);
    const double y = value * scale;
    if (!std::isfinite(y)) return value;
    const double fl = std::floor(y);
    const double diff = y - fl;
    double r;
    // Values that are a half in decimal but not quite in binary (2.675)
    // count as halves, as the runtime's decimal rounding sees them.
    if (std::fabs(diff - 0.5) <= 8 * DBL_EPSILON * std::max(1.0, std::fabs(y)))
        r = std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
    else
        r = diff > 0.5 ? fl + 1 : fl;
    return r / scale;
}

// The two differ only for negative fractions: -2.5 gives -3 with Int and -2 with Fix.
double Int(double value) { return std::floor(value); }
double Fix(double value) { return std::trunc(value); }

namespace {

template <typename T>
T checkedRound(double value) {
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    // Infinity is caught by the range check.
    if (std::isnan(value)) raiseRuntime(errOverflow);
    // Rounding comes before the range check, so the rounded value decides: for a byte 255.5
    // becomes 256 and overflows, while -0.5 becomes 0 and passes.
    const double r = roundHalfEven(value);
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        raiseRuntime(errOverflow);
    return static_cast<T>(r);
}

} // namespace

std::int16_t CInt(double value) { return checkedRound<std::int16_t>(value); }
std::int32_t CLng(double value) { return checkedRound<std::int32_t>(value); }
std::uint8_t CByte(double value) { return checkedRound<std::uint8_t>(value); }
std::int16_t CInt(std::string_view text) { return CInt(CDbl(text)); }
std::int32_t CLng(std::string_view text) { return CLng(CDbl(text)); }

std::int16_t checked16(std::int64_t v) {
    if (v < -32768 || v > 32767) raiseRuntime(errOverflow);
    return static_cast<std::int16_t>(v);
}

std::int32_t checked32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        raiseRuntime(errOverflow);
    return static_cast<std::int32_t>(v);
}

std::int16_t add16(std::int16_t a, std::int16_t b) { return checked16(std::int64_t{a} + b); }
std::int16_t sub16(std::int16_t a, std::int16_t b) { return checked16(std::int64_t{a} - b); }
std::int16_t mul16(std::int16_t a, std::int16_t b) { return checked16(std::int64_t{a} * b); }
std::int16_t neg16(std::int16_t a) { return checked16(-std::int64_t{a}); }
std::int16_t div16(std::int16_t a, std::int16_t b) {
    if (b == 0) raiseRuntime(errDivisionByZero);
    // The quotient is cut toward zero (-7 by 2 gives -3). The one overflowing case, -32768 by -1,
    // gives 32768 and is caught by checked16.
    return checked16(std::int64_t{a} / b);
}
std::int16_t mod16(std::int16_t a, std::int16_t b) {
    if (b == 0) raiseRuntime(errDivisionByZero);
    // The remainder takes the sign of a (-7 by 3 gives -1) and is smaller in size than b, so it
    // needs no range check.
    return static_cast<std::int16_t>(std::int64_t{a} % b);
}
std::int32_t add32(std::int32_t a, std::int32_t b) { return checked32(std::int64_t{a} + b); }
std::int32_t sub32(std::int32_t a, std::int32_t b) { return checked32(std::int64_t{a} - b); }
std::int32_t mul32(std::int32_t a, std::int32_t b) { return checked32(std::int64_t{a} * b); }
std::int32_t div32(std::int32_t a, std::int32_t b) {
    if (b == 0) raiseRuntime(errDivisionByZero);
    return checked32(std::int64_t{a} / b);
}
std::int32_t mod32(std::int32_t a, std::int32_t b) {
    if (b == 0) raiseRuntime(errDivisionByZero);
    // Widening matters here: the lowest 32-bit value modulo -1 is undefined in 32 bits but gives 0
    // in 64.
    return static_cast<std::int32_t>(std::int64_t{a} % b);
}

namespace {

std::string radixText(std::int64_t value, int bitsPerDigit) {
    std::uint64_t v;
    if (value >= 0) v = static_cast<std::uint64_t>(value);
    else if (value >= -32768) v = static_cast<std::uint16_t>(value);
    else v = static_cast<std::uint32_t>(value);
    if (v == 0) return "0";
    static const char digits[] = "0123456789ABCDEF";
    const unsigned mask = (1u << bitsPerDigit) - 1;
    std::string s;
    while (v) {
        // Digits come out lowest first, so each goes in at the front. The mask is 15 for Hex and 7
        // for Oct.
        s.insert(s.begin(), digits[v & mask]);
        v >>= bitsPerDigit;
    }
    return s;
}

} // namespace

std::string Hex(std::int64_t value) { return radixText(value, 4); }
std::string Oct(std::int64_t value) { return radixText(value, 3); }

} // namespace dz::rt
