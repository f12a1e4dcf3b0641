#include "platform/runtime/CaseFold.h"
#include "platform/runtime/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace dz::rt {

namespace {

// Characters from first to last, every step-th one, fold to the character
// distance further on.
struct FoldRun {
    char32_t first, last;
    std::int32_t distance;
    std::int32_t step;
};

constexpr FoldRun kRuns[] = {
#include "platform/runtime/CaseFoldTable.inc"
};

static_assert(std::size(kRuns) > 0);

char32_t foldBeyondAscii(char32_t c) {
    // The last run that begins at or before c.
    const FoldRun* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), c,
                                          [](char32_t x, const FoldRun& r) { return x < r.first; });
    if (run == std::begin(kRuns)) return c;
    --run;
    if (c > run->last || (c - run->first) % static_cast<char32_t>(run->step) != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->distance);
}

// A byte that is not part of well-formed UTF-8 stands for itself as U+DC00
// plus the byte, a value no well-formed character has.
constexpr char32_t kRawBase = 0xDC00;

// The next character of a text, folded; moves pos past it.
char32_t nextFolded(std::string_view s, std::size_t& pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
        ++pos;
        return b >= 'A' && b <= 'Z' ? b + 32 : b;
    }
    const std::size_t start = pos;
    bool ok = true;
    const char32_t c = detail::decodeUtf8(s, pos, &ok);
    if (!ok) return kRawBase + static_cast<unsigned char>(s[start]);
    return foldBeyondAscii(c);
}

} // namespace

char32_t foldCase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return foldBeyondAscii(c);
}

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = nextFolded(text, pos);
        if (c >= kRawBase + 0x80 && c <= kRawBase + 0xFF) out += static_cast<char>(c - kRawBase);
        else detail::appendUtf8(out, c);
    }
    return out;
}

int compareFolded(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = nextFolded(a, i), y = nextFolded(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool equalFolded(std::string_view a, std::string_view b) { return compareFolded(a, b) == 0; }

char32_t firstFolded(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t pos = 0;
    return nextFolded(text, pos);
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace dz::rt
