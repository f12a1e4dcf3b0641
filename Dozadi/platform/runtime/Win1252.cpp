/*
 * Converts between Windows-1252 bytes and UTF-8, normalises line ends, and holds the UTF-8 decoder
 * and encoder declared in Utf8.h. Towards UTF-8 each byte is mapped to a code point, through a
 * 32-entry table for 0x80 to 0x9F, and then encoded. The way back decodes a character at a time
 * and searches the same table in reverse, so both directions rest on one set of values. No mutable
 * state is shared between calls.
 */
#include "platform/runtime/Win1252.h"
#include "platform/runtime/Utf8.h"

namespace dz::rt {

namespace detail {

// pos must be below s.size() on entry, because the first byte is read unchecked. *ok is cleared on
// failure but never set to true, so the caller initialises it.
char32_t decodeUtf8(std::string_view s, std::size_t& pos, bool* ok) {
    auto fail = [&]() -> char32_t {
        ++pos;
        if (ok) *ok = false;
        return 0xFFFD;
    };
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    std::size_t n;
    char32_t cp;
    // C0 and C1 could only begin overlong forms, and F5 upwards only values past U+10FFFF, so they
    // fail here together with stray continuation bytes. For E2 82 AC, n is 2 and cp goes 0x2,
    // 0x82, 0x20AC.
    if (b0 >= 0xC2 && b0 <= 0xDF) { n = 1; cp = b0 & 0x1F; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 2; cp = b0 & 0x0F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 3; cp = b0 & 0x07; }
    else return fail();
    // pos + n is the index of the last continuation byte. A sequence cut off by the end of the
    // text fails at its lead byte, and the bytes left over then fail one by one.
    if (pos + n >= s.size()) return fail();
    for (std::size_t i = 1; i <= n; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return fail();
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return fail();
    pos += n + 1;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace detail

namespace {

// 0x80-0x9F of Windows-1252; the undefined five are their C1 controls.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char32_t win1252CodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
    return byte;
}

// U+0080 to U+009F must go through the table: U+0081 is found at index 1 and gives 0x81, but
// U+0080 gives -1 because byte 0x80 belongs to U+20AC.
int win1252Byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

std::string fromWin1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) detail::appendUtf8(out, win1252CodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string toWin1252(std::string_view utf8, bool* lossless) {
    std::string out;
    out.reserve(utf8.size());
    bool all = true;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // ASCII is the same in both: a run of it is copied whole, and only
        // the characters past it are decoded one by one.
        std::size_t ascii = pos;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
        if (ascii > pos) {
            out.append(utf8.data() + pos, ascii - pos);
            pos = ascii;
            // Back to the loop test first: the run may have reached the end of the text, and
            // decodeUtf8 needs a byte at pos.
            continue;
        }
        bool ok = true;
        const char32_t cp = detail::decodeUtf8(utf8, pos, &ok);
        const int b = ok ? win1252Byte(cp) : -1;
        if (b < 0) {
            out += '?';
            all = false;
        } else {
            out += static_cast<char>(b);
        }
    }
    if (lossless) *lossless = all;
    return out;
}

bool isWin1252(std::string_view utf8) {
    bool all = true;
    toWin1252(utf8, &all);
    return all;
}

std::string toCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Taking the LF together with its CR keeps an existing CR LF from being doubled, so
            // converting a text twice changes nothing more.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string fromCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace dz::rt
