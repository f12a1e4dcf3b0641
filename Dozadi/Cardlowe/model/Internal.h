// Small helpers shared by the deal model's sources; not part of its interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardlowe::detail {

std::string upper(std::string_view s);
std::string lower(std::string_view s);
std::string trim(std::string_view s);           // blanks and tabs at both ends
bool iequals(std::string_view a, std::string_view b);
std::vector<std::string> split(std::string_view s, char sep);  // "" gives no parts
std::vector<std::string> splitLines(std::string_view text);    // CR LF, LF or CR

// A decimal number converted to a 16-bit integer as the runtime converts a
// text: blanks around, a sign, digits with an optional fraction and exponent;
// fractions rounded half to even. Nothing when it is no number or out of range.
std::optional<std::int16_t> toInt16(std::string_view text);

// "st", "nd", "rd", "th" (11th, 12th, 13th, 111th).
std::string ordinalSuffix(long n);
// Ascending distinct numbers as runs: "1-3, 5, 7-8".
std::string prettyRanges(std::vector<int> numbers);

// Windows paths: the folder before the last ":", "\" or "/" (empty when none),
// the name after it, and the two joined with "\" unless the folder ends in one.
std::string parentFolder(std::string_view path);
std::string fileNameOfPath(std::string_view path);
std::string appendToPath(std::string_view folder, std::string_view name);

// Whole file as bytes, raising the file's error (source given) when it cannot
// be read; and written through a temporary file renamed over the target.
std::string readWholeFile(std::string_view winPath, const char* source);
void writeWholeFile(std::string_view winPath, std::string_view bytes, const char* source);

} // namespace cardlowe::detail
