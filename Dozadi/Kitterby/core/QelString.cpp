/*
 * Implements a text of 8-bit characters held NUL-terminated in a growing block, and a byte buffer
 * whose block grows in fixed steps. The text's length is not stored: Length looks for the first
 * NUL, so characters written through Buffer count without further calls. Several editing methods
 * build the new text in a std::string and pass it to Assign, which reserves room, copies and lets
 * setLength terminate it. ParseNumber reports bad input by throwing a QelString through ThrowText.
 * ToUtf8 and FromUtf8 convert between this Windows-1252 text and the UTF-8 of the platform layer.
 */
#include "Kitterby/core/QelString.h"

#include "Kitterby/core/SystemError.h"
#include "platform/runtime/Win1252.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <exception>

namespace kitterby {

namespace {
const char kEmpty[1] = {0};

// The cast to unsigned char is needed because the C character functions are undefined for negative
// values, which characters above 127 have where char is signed.
char lowerOf(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upperOf(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool sameChars(const char* a, const char* b, std::size_t n, bool exact) {
    for (std::size_t i = 0; i < n; ++i) {
        if (exact ? a[i] != b[i] : lowerOf(a[i]) != lowerOf(b[i]))
            return false;
    }
    return true;
}
} // namespace

QelString::QelString(const char* text) { Assign(text ? std::string_view(text) : std::string_view("")); }
QelString::QelString(std::string_view text) { Assign(text); }

// Here n counts the terminator as well. The block never shrinks, and added bytes are zero, so
// growing it keeps the text intact and terminated. On false the old text is still there.
bool QelString::Reserve(std::size_t n) {
    if (n == 0)
        n = 1;
    if (storage_.empty()) {
        try {
            storage_.assign(n, 0);
        } catch (...) {
            return false;
        }
        return true;
    }
    if (n > storage_.size()) {
        try {
            storage_.resize(n, 0);
        } catch (...) {
            return false;
        }
    }
    return true;
}

// The caller may write up to n characters, terminator included; null means the room could not be
// had. A later call that grows the storage makes the pointer stale.
char* QelString::Buffer(std::size_t n) {
    if (n == 0)
        return const_cast<char*>(CStr());
    if (!Reserve(n))
        return nullptr;
    return storage_.data();
}

void QelString::EnsureTerminated() {
    if (storage_.empty()) {
        storage_.assign(1, 0);
        return;
    }
    if (std::memchr(storage_.data(), 0, storage_.size()) == nullptr)
        storage_.push_back(0);
}

// The block size bounds the search: four characters written into a four-byte block without a NUL
// count as length 4 instead of being read past the end.
std::size_t QelString::Length() const {
    if (storage_.empty())
        return 0;
    return strnlen(storage_.data(), storage_.size());
}

// Adding a missing terminator can move the block even though the method is const, so pointers
// taken earlier may go stale.
const char* QelString::Text() const {
    if (storage_.empty())
        return kEmpty;
    // A raw write may have left no terminator: the reserved size bounds the text.
    if (std::memchr(storage_.data(), 0, storage_.size()) == nullptr)
        const_cast<QelString*>(this)->storage_.push_back(0);
    return storage_.data();
}

const char* QelString::CStr() {
    if (storage_.empty())
        storage_.assign(1, 0);
    return Text();
}

char QelString::LastChar() const {
    std::size_t n = Length();
    return n ? storage_[n - 1] : 0;
}

// Ends the text at n by writing a NUL there. It does not fill in characters, so callers that
// lengthen the text copy them in first; shortening keeps the block's size.
void QelString::setLength(std::size_t n) {
    if (storage_.empty())
        storage_.assign(1, 0);
    if (n + 1 > storage_.size())
        storage_.resize(n + 1, 0);
    storage_[n] = 0;
}

void QelString::Assign(const char* text) {
    if (!text) {
        Clear();
        return;
    }
    Assign(std::string_view(text));
}

// A NUL inside the given text is copied too, but Length stops at it: "ab", NUL, "cd" reads back as
// "ab". If no room can be had, the old text stays.
void QelString::Assign(std::string_view text) {
    std::string copy(text);  // the text may live in our own storage
    if (!Reserve(copy.size() + 1))
        return;
    std::memcpy(storage_.data(), copy.data(), copy.size());
    setLength(copy.size());
}

void QelString::Assign(const QelString& other) {
    if (this == &other)
        return;
    CaseSensitive = other.CaseSensitive;
    if (!other.HasStorage()) {
        if (HasStorage())
            setLength(0);
        return;
    }
    Assign(other.View());
}

void QelString::Clear() { setLength(0); }

void QelString::FromWide(const char16_t* wide, int count) {
    if (!wide) {
        Clear();
        return;
    }
    std::size_t n = 0;
    if (count < 0) {
        while (wide[n])
            ++n;
    } else {
        n = static_cast<std::size_t>(count);
    }
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char16_t c = wide[i];
        // A character with no Windows-1252 byte becomes "?", so each wide unit yields exactly one
        // byte.
        int b = dz::rt::win1252Byte(static_cast<char32_t>(c));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    Assign(std::string_view(out));
}

void QelString::Append(const char* text) {
    if (text)
        Append(std::string_view(text));
}

void QelString::Append(std::string_view text) {
    // Copied first because the text may be part of this object, and Reserve may move the storage
    // it points into.
    std::string copy(text);
    std::size_t n = Length();
    if (!Reserve(n + copy.size() + 1))
        return;
    std::memcpy(storage_.data() + n, copy.data(), copy.size());
    setLength(n + copy.size());
}

void QelString::Append(char c) { Append(std::string_view(&c, 1)); }

void QelString::AppendUnsigned(std::uint32_t n) { Append(std::to_string(n)); }
void QelString::AppendInt(std::int32_t n) { Append(std::to_string(n)); }

void QelString::Prepend(const char* text) {
    if (!text || !*text)
        return;
    std::string joined = std::string(text) + Str();
    Assign(std::string_view(joined));
}

void QelString::Prepend(const QelString& other) {
    std::string t = other.Str();
    Prepend(t.c_str());
}

void QelString::PrependChar(char c) {
    std::string joined = std::string(1, c) + Str();
    Assign(std::string_view(joined));
}

void QelString::FormatV(const char* format, va_list args) {
    if (!format) {
        Clear();
        return;
    }
    va_list measure;
    // The first vsnprintf only measures and uses up its argument list, so it gets a copy. The
    // result is built apart from the storage, so an argument may point into this very text. A
    // format error leaves the text unchanged.
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0)
        return;
    std::vector<char> out(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    Assign(std::string_view(out.data(), static_cast<std::size_t>(needed)));
}

void QelString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

QelString QelString::Formatted(const char* format, ...) {
    QelString s;
    va_list args;
    va_start(args, format);
    s.FormatV(format, args);
    va_end(args);
    return s;
}

QelString QelString::ToHex(const void* bytes, std::size_t count, bool append) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    if (append)
        Append(std::string_view(out));
    else
        Assign(std::string_view(out));
    return *this;
}

QelString QelString::ToHex(std::uint32_t value, bool append) {
    // Split by shifts, highest byte first, so the result does not depend on the machine's byte
    // order: 0x1A2B gives "00001A2B".
    unsigned char b[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                          static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return ToHex(b, 4, append);
}

// Letter case counts according to this object's own CaseSensitive; a null text equals an empty
// one.
bool QelString::Equals(const char* text) const {
    if (!text)
        return Length() == 0;
    if (!HasStorage())
        return *text == 0;
    std::size_t n = Length();
    if (std::strlen(text) != n)
        return false;
    return sameChars(Text(), text, n, CaseSensitive != 0);
}

bool QelString::StartsWith(const char* text, bool exact) const {
    if (!text || !*text)
        return true;
    std::size_t t = std::strlen(text);
    if (!HasStorage() || Length() < t)
        return false;
    return sameChars(Text(), text, t, exact);
}

bool QelString::EndsWith(const char* text, bool exact) const {
    if (!text || !*text)
        return true;
    std::size_t t = std::strlen(text), n = Length();
    if (!HasStorage() || n < t)
        return false;
    return sameChars(Text() + n - t, text, t, exact);
}

bool QelString::FirstCharIs(char c, bool exact) const {
    if (!HasStorage())
        return false;
    char f = Text()[0];
    return exact ? f == c : upperOf(f) == upperOf(c);
}

bool QelString::EndsWithChar(char c, bool exact) const {
    if (!HasStorage() || Length() == 0)
        return false;
    char l = LastChar();
    return exact ? l == c : upperOf(l) == upperOf(c);
}

bool QelString::IsEmpty(bool whiteSpaceToo) const {
    std::size_t n = Length();
    if (n == 0)
        return true;
    if (!whiteSpaceToo)
        return false;
    const char* t = Text();
    for (std::size_t i = 0; i < n; ++i)
        if (!isSpace(t[i]))
            return false;
    return true;
}

// Not found is answered with the length, not with -1 or npos, so callers test the result against
// Length(). Find keeps the same rule, and for an empty text both give 0.
std::size_t QelString::FindChar(char c, bool exact) const {
    std::size_t n = Length();
    const char* t = Text();
    for (std::size_t i = 0; i < n; ++i)
        if (exact ? t[i] == c : lowerOf(t[i]) == lowerOf(c))
            return i;
    return n;
}

std::size_t QelString::Find(const char* text, bool exact) const {
    std::size_t n = Length();
    if (n == 0)
        return 0;
    if (!text)
        return n;
    std::size_t t = std::strlen(text);
    if (t == 0)
        return 0;
    if (t > n)
        return n;
    for (std::size_t i = 0; i + t <= n; ++i)
        if (sameChars(Text() + i, text, t, exact))
            return i;
    return n;
}

// A negative max means no limit. The change is made in place, so the length stays the same unless
// a NUL is put in, which ends the text there.
int QelString::ReplaceChar(char from, char to, bool exact, int max) {
    if (max == 0)
        return 0;
    int count = 0;
    std::size_t n = Length();
    for (std::size_t i = 0; i < n; ++i) {
        char c = storage_[i];
        bool hit = exact ? c == from : (c == from || c == lowerOf(from) || c == upperOf(from));
        if (hit) {
            storage_[i] = to;
            ++count;
            if (max > 0 && count >= max)
                break;
        }
    }
    return count;
}

int QelString::Replace(const char* find, const char* with, bool exact, int max) {
    if (!find || !*find || max == 0)
        return 0;
    std::string w = with ? with : "";
    std::string f = find;
    std::string text = Str();
    int count = 0;
    std::size_t pos = 0;
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the pattern. After a hit pos moves past the inserted text, so replacing "a" by "aa" in
    // "aba" ends with "aabaa" and count 2.
    while (text.size() >= f.size() && pos <= text.size() - f.size()) {
        if (sameChars(text.data() + pos, f.data(), f.size(), exact)) {
            text.replace(pos, f.size(), w);
            ++count;
            pos += w.size();
            if (max > 0 && count >= max)
                break;
        } else {
            ++pos;
        }
    }
    if (count)
        Assign(std::string_view(text));
    return count;
}

void QelString::RemoveWhiteSpace() {
    std::string t = Str();
    t.erase(std::remove_if(t.begin(), t.end(), isSpace), t.end());
    if (HasStorage())
        Assign(std::string_view(t));
}

void QelString::TrimLeft() {
    std::string t = Str();
    std::size_t i = 0;
    while (i < t.size() && isSpace(t[i]))
        ++i;
    if (i && HasStorage())
        Assign(std::string_view(t).substr(i));
}

void QelString::TrimRight() {
    std::size_t n = Length();
    while (n > 0 && isSpace(storage_[n - 1]))
        --n;
    if (HasStorage() && n != Length())
        setLength(n);
}

void QelString::Trim() {
    TrimRight();
    TrimLeft();
}

// A count that reaches the length empties the text; zero or a negative count removes nothing, but
// trimming is still done when asked for.
void QelString::RemoveFromStart(long n, bool trim) {
    long len = static_cast<long>(Length());
    if (n >= len && len > 0) {
        Clear();
        return;
    }
    if (n > 0 && n < len)
        Assign(View().substr(static_cast<std::size_t>(n)));
    if (trim)
        Trim();
}

void QelString::RemoveFromEnd(long n, bool trim) {
    long len = static_cast<long>(Length());
    if (n >= len && len > 0) {
        Clear();
        return;
    }
    if (n > 0 && n < len)
        setLength(static_cast<std::size_t>(len - n));
    if (trim)
        Trim();
}

// Trimming happens only when something is cut off. A position at or past the end leaves the text
// as it is and just makes sure of its terminator.
void QelString::Truncate(std::size_t pos, bool trim) {
    if (pos < Length()) {
        setLength(pos);
        if (trim)
            Trim();
    } else {
        EnsureTerminated();
    }
}

void QelString::SetCharAt(std::size_t pos, char c, bool extend) {
    std::size_t n = Length();
    if (pos < n) {
        storage_[pos] = c;
    } else if (extend) {
        std::string t = Str();
        // Fills the gap with blanks: "ab" with "x" put at 4 becomes "ab", two blanks and "x".
        t.append(pos - n, ' ');
        t.push_back(c);
        Assign(std::string_view(t));
    }
}

void QelString::MakeUpper() {
    std::size_t n = Length();
    for (std::size_t i = 0; i < n; ++i)
        storage_[i] = upperOf(storage_[i]);
}

void QelString::MakeLower() {
    std::size_t n = Length();
    for (std::size_t i = 0; i < n; ++i)
        storage_[i] = lowerOf(storage_[i]);
}

QelString QelString::Left(std::size_t n) const {
    QelString out;
    out.CaseSensitive = CaseSensitive;
    if (!HasStorage() || n == 0) {
        out.Clear();
        return out;
    }
    out.Assign(View().substr(0, std::min(n, Length())));
    return out;
}

// A negative count means up to the end, and a start at or past the end gives an empty text. The
// result takes over CaseSensitive, as in Left.
QelString QelString::Mid(std::size_t start, long count) const {
    QelString out;
    out.CaseSensitive = CaseSensitive;
    std::size_t n = Length();
    if (count == 0 || start >= n) {
        out.Clear();
        return out;
    }
    std::size_t c = count < 0 ? n - start : std::min(static_cast<std::size_t>(count), n - start);
    out.Assign(View().substr(start, c));
    return out;
}

// Cuts at the first delimiter outside quotes; the prefix keeps its quote marks. With comma, double
// quotes and DropDelimiter, the text "x,y",z in which x,y is quoted gives the quoted part as
// prefix and leaves z. A quote left open hides all later delimiters. On false neither this text
// nor the prefix is changed. The prefix must be another object, since it is written before the
// rest is read.
bool QelString::SplitAt(char delimiter, QelString* prefix, int flags, const char* quotes) {
    std::size_t n = Length();
    if (n == 0)
        return false;
    bool ignoreCase = (flags & IgnoreCase) ? true : (flags & ExactCase) ? false : CaseSensitive == 0;
    auto norm = [&](char c) { return ignoreCase ? lowerOf(c) : c; };
    std::string q;
    if (quotes)
        for (const char* p = quotes; *p; ++p)
            q.push_back(norm(*p));
    char d = norm(delimiter);
    char open = 0;
    std::size_t p = n;
    const char* t = Text();
    for (std::size_t i = 0; i < n; ++i) {
        char c = norm(t[i]);
        if (open) {
            if (c == open)
                open = 0;
            continue;
        }
        if (c == d) {
            p = i;
            break;
        }
        if (q.find(c) != std::string::npos)
            open = c;
    }
    if (p == n)
        return false;
    if (prefix) {
        *prefix = Left(p);
        if (p == 0)
            prefix->Clear();
        if (flags & TrimPrefix)
            prefix->Trim();
    }
    // Without DropDelimiter the rest still begins with the delimiter, so a second call for the
    // same one would find it at 0 and give an empty prefix.
    std::string rest = Str().substr(p + ((flags & DropDelimiter) ? 1 : 0));
    Assign(std::string_view(rest));
    if (flags & TrimRest)
        Trim();
    return true;
}

// Reads one decimal number from the start, after blanks and tabs, and stops at the first character
// that does not fit. With AllowSign and one decimal, "  -12.5kg" gives -12.5 and a count of 7,
// blanks and sign included. A negative maxDecimals refuses the point. The count is filled in only
// with WantCount.
double QelString::ParseNumber(int flags, double defaultValue, double maximum, int maxDecimals,
                              int* count) const {
    if (count)
        *count = 0;
    std::size_t n = Length();
    const char* t = Text();
    double value = 0;
    bool negative = false, started = false, pointSeen = false, digits = false, useDefault = false;
    int decimals = 0, read = 0;
    std::size_t pos = 0;
    for (; pos < n; ++pos) {
        char c = t[pos];
        if (c == ' ' || c == '\t') {
            if (started)
                break;
            ++read;
            continue;
        }
        if (c == '+' || c == '-') {
            if ((flags & AllowSign) && !started) {
                started = true;
                negative = c == '-';
                ++read;
                continue;
            }
            if (flags & Tolerant)
                break;
            if (flags & Strict)
                ThrowText("Illegal character in numeric value");
            break;
        }
        if (c == '.') {
            if (maxDecimals >= 0 && !pointSeen) {
                pointSeen = true;
                started = true;
                ++read;
                continue;
            }
            if (!started && (flags & Tolerant)) {
                useDefault = true;
                break;
            }
            if (flags & Strict)
                ThrowText("Illegal character in numeric value");
            break;
        }
        if (c >= '0' && c <= '9') {
            ++read;
            started = true;
            digits = true;
            int d = c - '0';
            if (!pointSeen) {
                value = value * 10 + d;
            } else {
                ++decimals;
                // Decimals beyond the limit are read and counted but dropped without rounding:
                // "1.239" with two decimals gives 1.23.
                if (decimals <= maxDecimals)
                    value += d / std::pow(10.0, decimals);
            }
            // Tested after each digit and before the sign is applied, so with a maximum of 100
            // "-500" throws as well. Tolerant does not prevent this.
            if ((flags & CheckMaximum) && value > maximum)
                ThrowText("Decimal value exceeds maximum");
            continue;
        }
        break;
    }
    // On the default the count stays 0, so ConsumeNumber removes nothing from the text, not even
    // leading blanks.
    if (!digits || useDefault) {
        if (flags & Tolerant)
            return defaultValue;
        ThrowText("No decimal value");
    }
    if (flags & Strict) {
        std::size_t k = pos;
        while (k < n && isSpace(t[k]))
            ++k;
        if (k < n)
            ThrowText("Illegal characters following decimal value");
    }
    if ((flags & WantCount) && count)
        *count = read;
    return negative ? -value : value;
}

// "12 files" gives 12 and leaves " files": the blank after the number is not counted and stays.
double QelString::ConsumeNumber(int flags, double defaultValue, double maximum, int maxDecimals) {
    int count = 0;
    double v = ParseNumber(flags | WantCount, defaultValue, maximum, maxDecimals, &count);
    if (count > 0)
        RemoveFromStart(count, false);
    return v;
}

QelString QelString::SystemErrorText(std::uint32_t code) { return QelString(SystemMessage(code)); }
QelString QelString::LastErrorText() { return SystemErrorText(LastError()); }

void ThrowText(const char* text) { throw QelString(text); }
void ThrowText(const QelString& text) { throw QelString(text); }

// QelBuffer

QelBuffer::QelBuffer(std::size_t initialSize, std::size_t growth) : growth_(growth ? growth : 1) {
    // The block is rounded up to whole growth steps, while size_ holds the size asked for. A
    // growth of 0 was made 1, as rounded divides by it.
    block_.assign(rounded(initialSize), 0);
    size_ = initialSize;
}

// With a growth of 16, sizes 0 to 16 give 16 and 17 gives 32. At least one step is always taken,
// which keeps 0 free as the sign of failure.
std::size_t QelBuffer::rounded(std::size_t n) const {
    // A size whose rounding would wrap answers 0: no block can hold it.
    if (n > SIZE_MAX - (growth_ - 1))
        return 0;
    std::size_t steps = std::max<std::size_t>(1, (n + growth_ - 1) / growth_);
    return growth_ * steps;
}

std::uint8_t* QelBuffer::SetSize(std::size_t n) {
    // The size changes only once the block holds it: a size that cannot be
    // had leaves the buffer as it was and answers null.
    std::size_t want = rounded(n);
    if (want == 0)
        return nullptr;
    if (want != block_.size()) {
        try {
            block_.resize(want, 0);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    size_ = n;
    // Null is also the answer for size 0, although that succeeded, so callers must look at n
    // before taking null as a failure. The block may have moved, which makes earlier pointers
    // stale.
    return n ? block_.data() : nullptr;
}

void QelBuffer::Grow(long delta) {
    // Worked out as a signed number so that taking away more than there is ends at 0 instead of
    // wrapping.
    long n = static_cast<long>(size_) + delta;
    SetSize(n < 0 ? 0 : static_cast<std::size_t>(n));
}

// Answers where the new bytes begin, or null with the buffer unchanged. The first test catches a
// sum that would wrap. The source must lie outside this buffer, because SetSize may move the block
// before the copy.
std::uint8_t* QelBuffer::AppendBytes(const void* bytes, std::size_t n) {
    std::size_t old = size_;
    if (n > SIZE_MAX - old || (n && SetSize(old + n) == nullptr))
        return nullptr;
    if (n)
        std::memcpy(block_.data() + old, bytes, n);
    return block_.data() + old;
}

void QelBuffer::AppendText(const char* text) {
    if (!text)
        text = "";
    // The terminator is stored too, so texts appended in turn stay apart; a null text adds a
    // single NUL byte.
    AppendBytes(text, std::strlen(text) + 1);
}

std::string ToUtf8(const QelString& text) { return dz::rt::fromWin1252(text.View()); }
QelString FromUtf8(std::string_view utf8) { return QelString(dz::rt::toWin1252(utf8)); }

} // namespace kitterby
