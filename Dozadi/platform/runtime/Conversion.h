// Numeric conversions as the runtime does them: Val, Str, CStr, rounding half
// to even, and 16/32-bit integers that raise the overflow error (6).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dz::rt {

// The runtime's Val: skips blanks, tabs and line feeds anywhere, takes a sign,
// digits, one decimal point and an exponent (E or D), or a &H / &O prefixed
// integer, and stops at the first character that does not fit. "" -> 0,
// "12abc" -> 12, " 1 2 3" -> 123, "&HFF" -> 255, "&HFFFF" -> -1.
double Val(std::string_view text);

// The number as the runtime prints it: up to 15 significant digits, no
// trailing zeros, "0.5" as "0.5" (CStr) and " 0.5" (Str, a leading blank for
// non-negative numbers); exponent form "1E+16", "1.5E-07" outside the range.
std::string CStr(double value);
std::string Str(double value);
std::string CStr(std::int64_t value);

// A text that the runtime would accept as a number (CDbl would succeed).
bool IsNumeric(std::string_view text);
// Converts a whole text to a number, raising 13 (type mismatch) when it is
// not one. Accepts blanks around, a sign, thousands separators, a decimal
// point, an exponent, &H/&O and a trailing or leading currency sign.
double CDbl(std::string_view text);
std::optional<double> tryParseNumber(std::string_view text);

// Round half to even to a whole number (the runtime's CInt/CLng rounding).
double roundHalfEven(double value);
// The runtime's Round: half to even at the given number of decimals (0-22);
// raises 5 for negative digits.
double Round(double value, int digits = 0);
// Int: the largest whole number not above; Fix: the whole part toward zero.
double Int(double value);
double Fix(double value);

// Conversions raising 6 (overflow) outside the range.
std::int16_t CInt(double value);
std::int32_t CLng(double value);
std::uint8_t CByte(double value);
std::int16_t CInt(std::string_view text); // CDbl then CInt
std::int32_t CLng(std::string_view text);

// Checked integer arithmetic raising 6 on overflow; division raises 11.
std::int16_t add16(std::int16_t a, std::int16_t b);
std::int16_t sub16(std::int16_t a, std::int16_t b);
std::int16_t mul16(std::int16_t a, std::int16_t b);
std::int16_t div16(std::int16_t a, std::int16_t b); // the runtime's '\'
std::int16_t mod16(std::int16_t a, std::int16_t b); // Mod
std::int16_t neg16(std::int16_t a);
std::int16_t checked16(std::int64_t value); // raises 6 outside -32768..32767
std::int32_t add32(std::int32_t a, std::int32_t b);
std::int32_t sub32(std::int32_t a, std::int32_t b);
std::int32_t mul32(std::int32_t a, std::int32_t b);
std::int32_t div32(std::int32_t a, std::int32_t b);
std::int32_t mod32(std::int32_t a, std::int32_t b);
std::int32_t checked32(std::int64_t value);

// Hex and Oct of a whole number (negative 16-bit values as 4 hex digits,
// other negatives as 8), upper-case, no prefix.
std::string Hex(std::int64_t value);
std::string Oct(std::int64_t value);

} // namespace dz::rt
