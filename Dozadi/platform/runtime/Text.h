// Text comparison as the runtime's text compare mode does it: case is ignored
// for ASCII and the Latin-1 letters (and the Windows-1252 extras such as
// S-caron, OE and Y-diaeresis). Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace dz::rt {

// <0, 0 or >0 comparing without regard to case (by code point otherwise).
int textCompare(std::string_view a, std::string_view b);
bool textEqual(std::string_view a, std::string_view b);

// Binary compare, as StrComp with vbBinaryCompare: -1, 0 or 1.
int binaryCompare(std::string_view a, std::string_view b);

// Case mapping for ASCII, Latin-1 and the Windows-1252 extras; other
// characters are left as they are. Malformed UTF-8 is kept byte for byte.
std::string LCase(std::string_view text);
std::string UCase(std::string_view text);

// The runtime's Like: '*' any run, '?' one character, '#' one digit,
// "[abc]", "[a-z]", "[!a-z]" a character in (or not in) the list.
// textCompareMode ignores case as textCompare does. A malformed pattern
// (an unclosed '[') raises 93 "Invalid pattern string".
bool Like(std::string_view text, std::string_view pattern, bool textCompareMode = true);

// Blanks (U+0020 only) removed at the ends, as the runtime's Trim.
std::string Trim(std::string_view text);
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);

// The number of characters (code points) of a UTF-8 text.
std::size_t Len(std::string_view text);
// Mid/Left/Right by character, 1-based as in the runtime.
std::string Mid(std::string_view text, std::size_t start, std::size_t length = std::string::npos);
std::string Left(std::string_view text, std::size_t length);
std::string Right(std::string_view text, std::size_t length);

// InStr: the 1-based character position of find in text at or after start,
// 0 when absent; start beyond the end gives 0; an empty find gives start.
std::size_t InStr(std::size_t start, std::string_view text, std::string_view find,
                  bool textCompareMode = false);
std::size_t InStr(std::string_view text, std::string_view find, bool textCompareMode = false);

// Replace every occurrence of find (non-empty) with repl.
std::string Replace(std::string_view text, std::string_view find, std::string_view repl,
                    bool textCompareMode = false);

} // namespace dz::rt
