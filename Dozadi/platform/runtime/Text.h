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

// ---- Code points ----

// The code points of a UTF-8 text. A byte that is not part of well-formed
// UTF-8 becomes U+DC00 plus the byte (U+DC80 .. U+DCFF), which well-formed
// text never yields: such a byte equals only itself, and fromCodePoints
// writes it back unchanged.
std::u32string toCodePoints(std::string_view text);
// UTF-8 of code points; U+DC80 .. U+DCFF go back to their single bytes, other
// surrogates and values past U+10FFFF become U+FFFD.
std::string fromCodePoints(std::u32string_view codePoints);

// One character's case as LCase and UCase map it.
char32_t lowerChar(char32_t c);
char32_t upperChar(char32_t c);

// UTF-16 for formats that keep wide text. Malformed UTF-8 bytes and unpaired
// surrogates become U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);

// The text with what is not well-formed UTF-8 left out a byte at a time, and
// every code point keep refuses left out whole.
std::string keepCodePoints(std::string_view utf8, bool (*keep)(char32_t));

} // namespace dz::rt
