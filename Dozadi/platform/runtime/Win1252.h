// Windows-1252 at the boundary: files, registry values and byte-level formats
// keep the ANSI code page, text in memory is UTF-8. The conversion is lossless
// for all 256 byte values: the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) travel as the C1 controls U+0081 .. U+009D.
#pragma once

#include <string>
#include <string_view>

namespace dz::rt {

// Bytes in Windows-1252 to UTF-8. Never fails.
std::string fromWin1252(std::string_view bytes);

// UTF-8 to Windows-1252 bytes. A character with no byte in the code page, and
// every byte of malformed UTF-8, becomes '?' and clears *lossless (when given).
std::string toWin1252(std::string_view utf8, bool* lossless = nullptr);

// True when every character of the UTF-8 text has a Windows-1252 byte.
bool isWin1252(std::string_view utf8);

// The Windows-1252 byte of one code point, or -1 when there is none.
int win1252Byte(char32_t codePoint);

// The code point of one Windows-1252 byte.
char32_t win1252CodePoint(unsigned char byte);

// Line ends as written to files: every LF, CR LF or lone CR becomes CR LF.
std::string toCrLf(std::string_view text);

// Line ends as kept in memory: every CR LF or lone CR becomes LF.
std::string fromCrLf(std::string_view text);

} // namespace dz::rt
