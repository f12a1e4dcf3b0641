/*
 * Text functions over UTF-8 strings, with positions and lengths counted in code points. Most of
 * them decode to a u32string, work on indexes there and encode the result; malformed bytes travel
 * through as private markers and come out unchanged. Case-insensitive work passes both sides
 * through the same one-to-one lower-case map, so indexes in folded and original text agree. Like
 * first compiles its pattern into items and then matches them. Trimming, binaryCompare and the
 * ASCII path of textEqual stay on bytes, while the UTF-16 conversions and keepCodePoints call the
 * UTF-8 decoder directly.
 */
#include "platform/runtime/Text.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Utf8.h"

#include <vector>

namespace dz::rt {

namespace {

// Letters from U+00C0 to U+00DE lie 32 below their lower case, as 0xC9 becomes 0xE9; 0xD7 is the
// multiplication sign and must stay. One code point always gives one code point, which Replace
// relies on.
char32_t lowerOf(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    switch (c) {
    case 0x0160: return 0x0161; // S caron
    case 0x0152: return 0x0153; // OE
    case 0x017D: return 0x017E; // Z caron
    case 0x0178: return 0x00FF; // Y diaeresis
    default: return c;
    }
}

// The reverse of lowerOf. 0xF7 is the division sign, and 0xFF is kept out of the range because
// subtracting 32 would turn it into 0xDF, the sharp s.
char32_t upperOf(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    switch (c) {
    case 0x0161: return 0x0160;
    case 0x0153: return 0x0152;
    case 0x017E: return 0x017D;
    case 0x00FF: return 0x0178;
    default: return c;
    }
}

// A malformed byte stands for itself as U+DC00 + byte (always U+DC80 ..
// U+DCFF, as ASCII bytes are never malformed); the case maps leave it alone.
constexpr char32_t kRawBase = 0xDC00;
bool isRaw(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        bool ok = true;
        const char32_t cp = detail::decodeUtf8(s, pos, &ok);
        // Byte 0xFF is stored as 0xDCFF, and encode subtracts kRawBase to get 0xFF back.
        out.push_back(ok ? cp : (kRawBase + static_cast<unsigned char>(s[start])));
    }
    return out;
}

// Encodes the half-open range from..to. The end is clamped, so npos means the end of the text, and
// a from at or past the end gives an empty string.
std::string encode(std::u32string_view cps, std::size_t from = 0, std::size_t to = std::string::npos) {
    std::string out;
    if (to > cps.size()) to = cps.size();
    out.reserve(to > from ? to - from : 0);
    for (std::size_t i = from; i < to; ++i) {
        const char32_t c = cps[i];
        // Must come before the surrogate test: the markers lie inside that range and would
        // otherwise be written as U+FFFD.
        if (isRaw(c)) out += static_cast<char>(c - kRawBase);
        else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) detail::appendUtf8(out, 0xFFFD);
        else detail::appendUtf8(out, c);
    }
    return out;
}

char32_t fold(char32_t c, bool text) { return text ? lowerOf(c) : c; }

} // namespace

// Orders by lower-cased code point, not by locale. Lowering matters for the order too: "a_" sorts
// before "aB" because '_' (0x5F) is below 'b' (0x62), though above 'B' (0x42). A text that is a
// prefix of the other sorts first.
int textCompare(std::string_view a, std::string_view b) {
    const auto x = decode(a), y = decode(b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t p = lowerOf(x[i]), q = lowerOf(y[i]);
        if (p != q) return p < q ? -1 : 1;
    }
    if (x.size() == y.size()) return 0;
    return x.size() < y.size() ? -1 : 1;
}

bool textEqual(std::string_view a, std::string_view b) {
    // Two ASCII texts compare byte by byte (member and column names are
    // matched through here on every late-bound call).
    auto ascii = [](std::string_view s) {
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    };
    if (ascii(a) && ascii(b)) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
            if (x != y) return false;
        }
        return true;
    }
    return textCompare(a, b) == 0;
}

// compare promises only a sign, so the result is reduced to -1, 0 or 1.
int binaryCompare(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string LCase(std::string_view text) {
    auto cps = decode(text);
    for (auto& c : cps) c = lowerOf(c);
    return encode(cps);
}

std::string UCase(std::string_view text) {
    auto cps = decode(text);
    for (auto& c : cps) c = upperOf(c);
    return encode(cps);
}

namespace {

// ch is used by Char alone, negate and ranges by List alone. Range ends are inclusive and already
// folded.
struct LikeItem {
    enum Kind { Char, Any, Star, Digit, List } kind;
    char32_t ch = 0;
    bool negate = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

std::vector<LikeItem> compileLike(const std::u32string& p, bool text) {
    std::vector<LikeItem> items;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        LikeItem it{LikeItem::Char};
        if (c == '*') {
            // Adjacent stars match the same as one.
            if (!items.empty() && items.back().kind == LikeItem::Star) continue;
            it.kind = LikeItem::Star;
        } else if (c == '?') {
            it.kind = LikeItem::Any;
        } else if (c == '#') {
            it.kind = LikeItem::Digit;
        } else if (c == '[') {
            std::size_t j = i + 1;
            it.kind = LikeItem::List;
            if (j < p.size() && p[j] == '!') {
                it.negate = true;
                ++j;
            }
            bool closed = false;
            while (j < p.size()) {
                if (p[j] == ']') {
                    closed = true;
                    break;
                }
                char32_t lo = fold(p[j], text), hi = lo;
                // A hyphen makes a range only with an end character after it: "[a-]" lists 'a' and
                // '-'.
                if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
                    hi = fold(p[j + 2], text);
                    j += 2;
                    // Checked after folding, so "[a-Z]" is a..z in text mode but raises 93 in
                    // binary mode, where 'Z' is below 'a'.
                    if (hi < lo) raiseRuntime(93);
                }
                it.ranges.emplace_back(lo, hi);
                ++j;
            }
            if (!closed) raiseRuntime(93);
            i = j;
            // "[]" stands for no character at all: it matches the empty text.
            if (it.ranges.empty() && !it.negate) continue;
        } else {
            it.ch = fold(c, text);
        }
        items.push_back(std::move(it));
    }
    return items;
}

// Expects c folded in the same mode as the items.
bool matchOne(const LikeItem& it, char32_t c) {
    switch (it.kind) {
    case LikeItem::Any: return true;
    case LikeItem::Digit: return c >= '0' && c <= '9';
    case LikeItem::Char: return it.ch == c;
    case LikeItem::List: {
        bool in = false;
        for (auto [lo, hi] : it.ranges)
            if (c >= lo && c <= hi) in = true;
        // "[!]" has no ranges, so in stays false and any one character matches.
        return in != it.negate;
    }
    case LikeItem::Star: return false;
    }
    return false;
}

} // namespace

bool Like(std::string_view text, std::string_view pattern, bool textCompareMode) {
    const auto items = compileLike(decode(pattern), textCompareMode);
    auto s = decode(text);
    for (auto& c : s) c = fold(c, textCompareMode);
    // Greedy matching with one back-tracking point: the last star.
    std::size_t si = 0, pi = 0, starP = std::string::npos, starS = 0;
    while (si < s.size()) {
        if (pi < items.size() && items[pi].kind == LikeItem::Star) {
            // The star first takes nothing; each later mismatch makes it take one more character.
            // With "*ab" on "aab", 'b' fails against the second 'a', so matching restarts at index
            // 1 and succeeds.
            starP = pi++;
            starS = si;
        } else if (pi < items.size() && matchOne(items[pi], s[si])) {
            ++pi;
            ++si;
        } else if (starP != std::string::npos) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < items.size() && items[pi].kind == LikeItem::Star) ++pi;
    return pi == items.size();
}

std::string LTrim(std::string_view text) {
    std::size_t b = 0;
    while (b < text.size() && text[b] == ' ') ++b;
    return std::string(text.substr(b));
}

std::string RTrim(std::string_view text) {
    std::size_t e = text.size();
    while (e > 0 && text[e - 1] == ' ') --e;
    return std::string(text.substr(0, e));
}

std::string Trim(std::string_view text) { return LTrim(RTrim(text)); }

std::size_t Len(std::string_view text) { return decode(text).size(); }

// start counts from 1: Mid("hello", 2, 3) encodes indexes 1 to 4, "ell".
std::string Mid(std::string_view text, std::size_t start, std::size_t length) {
    if (start < 1) raiseRuntime(errInvalidProcedureCall);
    const auto cps = decode(text);
    if (start > cps.size()) return {};
    const std::size_t from = start - 1;
    // Comparing with the remaining count first keeps a huge length from overflowing the sum.
    const std::size_t to = length >= cps.size() - from ? cps.size() : from + length;
    return encode(cps, from, to);
}

std::string Left(std::string_view text, std::size_t length) {
    return encode(decode(text), 0, length);
}

std::string Right(std::string_view text, std::size_t length) {
    const auto cps = decode(text);
    // Also keeps the subtraction below from wrapping.
    if (length >= cps.size()) return std::string(text);
    return encode(cps, cps.size() - length);
}

std::size_t InStr(std::size_t start, std::string_view text, std::string_view find,
                  bool textCompareMode) {
    if (start < 1) raiseRuntime(errInvalidProcedureCall);
    auto s = decode(text), f = decode(find);
    // Tested before the empty find, so a start past the end gives 0 even then.
    if (start > s.size()) return 0;
    if (f.empty()) return start;
    for (auto& c : s) c = fold(c, textCompareMode);
    for (auto& c : f) c = fold(c, textCompareMode);
    for (std::size_t i = start - 1; i + f.size() <= s.size(); ++i) {
        bool eq = true;
        for (std::size_t k = 0; k < f.size() && eq; ++k) eq = s[i + k] == f[k];
        if (eq) return i + 1;
    }
    return 0;
}

std::size_t InStr(std::string_view text, std::string_view find, bool textCompareMode) {
    if (text.empty()) return 0;
    return InStr(1, text, find, textCompareMode);
}

std::string Replace(std::string_view text, std::string_view find, std::string_view repl,
                    bool textCompareMode) {
    // An empty find would match without moving i, and the loop would never end.
    if (find.empty()) return std::string(text);
    auto s = decode(text), f = decode(find);
    std::u32string folded = s;
    for (auto& c : folded) c = fold(c, textCompareMode);
    for (auto& c : f) c = fold(c, textCompareMode);
    std::string out;
    std::size_t i = 0, last = 0;
    while (i + f.size() <= s.size()) {
        bool eq = true;
        for (std::size_t k = 0; k < f.size() && eq; ++k) eq = folded[i + k] == f[k];
        if (eq) {
            out += encode(s, last, i);
            out += repl;
            // Steps over the match, so matches never overlap: replacing "aa" by "b" in "aaa" gives
            // "ba".
            i += f.size();
            last = i;
        } else {
            ++i;
        }
    }
    out += encode(s, last);
    return out;
}

std::u32string toCodePoints(std::string_view text) { return decode(text); }

std::string fromCodePoints(std::u32string_view codePoints) { return encode(codePoints); }

char32_t lowerChar(char32_t c) { return lowerOf(c); }
char32_t upperChar(char32_t c) { return upperOf(c); }

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = detail::decodeUtf8(utf8, pos);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which gives the pair 0xD83D, 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string fromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate without its partner becomes the replacement character.
            u = 0xFFFD;
        }
        detail::appendUtf8(out, u);
    }
    return out;
}

std::string keepCodePoints(std::string_view utf8, bool (*keep)(char32_t)) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        bool ok = true;
        const char32_t cp = detail::decodeUtf8(utf8, pos, &ok);
        // Malformed bytes are dropped without asking keep; accepted characters are copied as their
        // original bytes.
        if (ok && keep(cp)) out.append(utf8.substr(start, pos - start));
    }
    return out;
}

} // namespace dz::rt
