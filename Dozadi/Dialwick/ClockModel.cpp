/*
 * Works out clock times, hand angles and the bytes of a saved stream. A day counts 1440 minutes
 * and a turn 2048 angle steps, with 0 at twelve. plus goes through make, and make through
 * normalise, so times wrap round midnight; dragTo turns a pointer position back into a hand value,
 * the reverse of angle. The stream half writes integers and length-prefixed UTF-16 text low byte
 * first, and the reader takes the same layout back, refusing what does not fit in the remaining
 * bytes.
 */
#include "Dialwick/ClockModel.h"

#include "Trigwell/Trigwell.h"

#include <cmath>

namespace dialwick {

void TimeOfDay::normalise() {
    int h = hour, m = minute;
    if (m < 0) {
        // The borrow rounds up to whole hours: 0:-1 borrows one and leaves minute 59, so it wraps
        // to 23:59, while 1:-60 borrows one and leaves minute 0 rather than 60.
        const int n = -m;
        h -= (n + 59) / 60;
        m = n % 60 == 0 ? 0 : 60 - n % 60;
    } else if (m > 59) {
        h += m / 60;
        m %= 60;
    }
    h %= 24;
    if (h < 0) h += 24;
    hour = static_cast<std::int16_t>(h);
    minute = static_cast<std::int16_t>(m);
}

TimeOfDay TimeOfDay::make(int h, int m) {
    // Wide enough for any 16-bit parts before normalising.
    int mm = m % 1440;
    // Dropping whole days leaves the time of day unchanged and keeps both parts small enough for
    // their 16-bit casts.
    TimeOfDay t{static_cast<std::int16_t>((h % 24 + 24) % 24), static_cast<std::int16_t>(mm)};
    t.normalise();
    return t;
}

TimeOfDay TimeOfDay::plus(int n) const {
    int h = hour, m = minute;
    if (n >= 0) {
        h += n / 60;
        m += n % 60;
    } else {
        h -= (-n) / 60;
        m -= (-n) % 60;
    }
    return make(h, m);
}

double TimeOfDay::toDate() const { return (hour * 60 + minute) * (1.0 / 1440); }

TimeOfDay TimeOfDay::fromDate(double x) {
    // NaN and infinity give midnight, since converting them to int below would be undefined.
    if (!std::isfinite(x)) return {};
    const double frac = x - std::trunc(x);
    const double product = frac * 1440;
    double m = std::trunc(product);
    // A whole minute made by the conversion above (or the system's time
    // functions) gives back exactly that minute despite rounding.
    if (std::fabs(product - std::round(product)) < 1e-6) m = std::round(product);
    const int mi = static_cast<int>(m);
    return TimeOfDay{static_cast<std::int16_t>(mi / 60), static_cast<std::int16_t>(mi % 60)};
}

Point pointAt(Point c, int d, int a) { return {c.x + trigwell::asinb(d, a), c.y - trigwell::acosb(d, a)}; }

int ClockHand::angle(int minutes) const {
    // p counts 3600 to the turn, so the hour hand moves 5 for each minute. At 3:30 it is 60 * 17 +
    // 30 = 1050, and adding half the divisor below rounds that to step 597.
    const int p = isHour ? 60 * (5 * (value % 12) + minutes / 12) + 5 * (minutes % 12) : 60 * value;
    return (p * 2048 + 1800) / 3600;
}

int ClockHand::dragTo(Point c, Point pt, int minutes, bool* changed) {
    if (changed) *changed = false;
    const int dx = pt.x - c.x;
    const int dy = c.y - pt.y;
    if (trigwell::hypotenuse(dx, dy) < 4) return 0;
    // Taking the angle from a quarter turn changes anticlockwise from three o'clock into clockwise
    // from twelve, and the mask wraps negative results.
    const int theta = (512 - trigwell::get_angle(dx, dy)) & 2047;
    if (isHour) {
        // The minutes have already carried the hour hand part of the way to the next mark, 85
        // steps at half past, so that share comes off before rounding to an hour.
        const int share = (minutes * 170 + 30) / 60;
        const int h12 = (((theta - share) * 12 + 1024) / 2048) % 12;
        int now = h12 + 12 * (value / 12);
        if (now == value) return 0;
        // The half of the day changes only where the hand passes twelve
        // between 11 and 12.
        if (value == 11 && now == 0) now = 12;
        if (value == 12 && now == 23) now = 11;
        value = static_cast<std::int16_t>(now);
        if (changed) *changed = true;
        return 0;
    }
    const int now = ((theta * 60 + 1024) / 2048) % 60;
    if (now == value) return 0;
    int carry = 0;
    // Only a jump between the last and first quarters passes twelve: 50 to 5 carries +1, 5 to 50
    // carries -1, and 40 to 10 carries nothing. The caller has to apply the carry to the hour.
    if (now > 45 && value < 15) carry = -1;
    else if (now < 15 && value > 45) carry = 1;
    value = static_cast<std::int16_t>(now);
    if (changed) *changed = true;
    return carry;
}

Face faceIn(int left, int top, int right, int bottom, int borderWidth) {
    Face f;
    f.left = std::min(left, right);
    f.right = std::max(left, right);
    f.top = std::min(top, bottom);
    f.bottom = std::max(top, bottom);
    const int w = f.right - f.left, h = f.bottom - f.top;
    if (w > h) {
        // One side rounds down and the other up, so exactly w - h comes off and an odd pixel is
        // lost on the right.
        f.left += (w - h) / 2;
        f.right -= (w - h + 1) / 2;
        f.half = h / 2;
    } else {
        f.top += (h - w) / 2;
        f.bottom -= (h - w + 1) / 2;
        f.half = w / 2;
    }
    f.radius = f.half - borderWidth + 1;
    f.centre = {(f.left + f.right) / 2, (f.top + f.bottom) / 2};
    return f;
}

std::string amPmText(const std::string& am, const std::string& pm, int style, int hour) {
    std::string s = hour > 11 ? pm : am;
    // Changing ASCII letters only leaves the bytes of multi-byte UTF-8 characters intact, whatever
    // the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    switch (style) {
    case 1:
        for (char& c : s) c = lower(c);
        break;
    case 2:
        for (char& c : s) c = lower(c);
        if (!s.empty()) s[0] = upper(s[0]);
        break;
    case 3:
        for (char& c : s) c = upper(c);
        break;
    default: break;
    }
    return s;
}

void StreamWriter::u16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

void StreamWriter::u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

namespace {
std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
        else if ((c >> 3) == 30) cp = c & 0x07, n = 4;
        else cp = 0xFFFD, n = 1;
        for (int k = 1; k < n; ++k) {
            // A sequence cut off by the end of the string becomes one U+FFFD, and n shrinks so
            // that i stops exactly at the end.
            if (i + k >= s.size()) {
                cp = 0xFFFD;
                n = k;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        i += n;
        if (cp >= 0x10000) {
            // Above the 16-bit range a character takes a surrogate pair: U+1F600 becomes D83D
            // DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Joins surrogate pairs, consuming the second half through ++i, and turns a lone half into U+FFFD.
std::string toUtf8(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        if (cp < 0x80) out += static_cast<char>(cp);
        else if (cp < 0x800) out += static_cast<char>(0xC0 | (cp >> 6)), out += static_cast<char>(0x80 | (cp & 0x3F));
        else if (cp < 0x10000)
            out += static_cast<char>(0xE0 | (cp >> 12)), out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (cp & 0x3F));
        else
            out += static_cast<char>(0xF0 | (cp >> 18)), out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}
} // namespace

void StreamWriter::text(const std::string& utf8) {
    const std::u16string w = toUtf16(utf8);
    // The count is in bytes and includes the terminator, so "AM" is stored as 6 followed by three
    // units.
    u32(static_cast<std::uint32_t>((w.size() + 1) * 2));
    for (char16_t c : w) u16(c);
    u16(0);
}

bool StreamReader::u16(std::uint16_t& v) {
    // skip may have moved at_ past the end; the subtraction then wraps to a huge number, and the
    // second test is what refuses the read.
    if (b_.size() - at_ < 2 || at_ > b_.size()) return false;
    v = static_cast<std::uint16_t>(b_[at_] | (b_[at_ + 1] << 8));
    at_ += 2;
    return true;
}

bool StreamReader::u32(std::uint32_t& v) {
    if (at_ > b_.size() || b_.size() - at_ < 4) return false;
    v = b_[at_] | (b_[at_ + 1] << 8) | (b_[at_ + 2] << 16) | (std::uint32_t(b_[at_ + 3]) << 24);
    at_ += 4;
    return true;
}

bool StreamReader::text(std::string& utf8) {
    std::uint32_t count;
    const std::size_t start = at_;
    if (!u32(count)) return false;
    if (count == 0) {
        utf8.clear();
        return true;
    }
    // A refused count puts the position back before the count itself, so a failed read consumes
    // nothing.
    if (count % 2 != 0 || count > b_.size() - at_) {
        at_ = start;
        return false;
    }
    std::u16string w;
    for (std::uint32_t i = 0; i < count / 2; ++i) w.push_back(static_cast<char16_t>(b_[at_ + 2 * i] | (b_[at_ + 2 * i + 1] << 8)));
    at_ += count;
    if (!w.empty() && w.back() == 0) w.pop_back();
    utf8 = toUtf8(w);
    return true;
}

bool StreamReader::raw(std::size_t n, std::vector<std::uint8_t>& out) {
    // Comparing n with what remains, rather than adding it to at_, keeps a huge n from overflowing
    // past the check.
    if (at_ > b_.size() || b_.size() - at_ < n) return false;
    out.assign(b_.begin() + static_cast<std::ptrdiff_t>(at_), b_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
    at_ += n;
    return true;
}

} // namespace dialwick
