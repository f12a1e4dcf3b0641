// The clock's arithmetic, free of windows: times of day, the hands'
// angles and drag steps, and the reading and writing of the saved stream's
// values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dialwick {

struct TimeOfDay {
    std::int16_t hour = 0;
    std::int16_t minute = 0;

    // Normalised: minutes borrow and carry whole hours, hours wrap to 0..23.
    static TimeOfDay make(int hour, int minute);
    void normalise();
    // n minutes later (earlier when negative), round midnight either way.
    TimeOfDay plus(int n) const;
    // A fraction of a day, and the time of day of a date in whole minutes
    // (not normalised: a negative date gives negative parts).
    double toDate() const;
    static TimeOfDay fromDate(double date);

    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
    friend bool operator<(const TimeOfDay& a, const TimeOfDay& b) {
        return a.hour != b.hour ? a.hour < b.hour : a.minute < b.minute;
    }
};

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The point at distance d and binary angle a (0 at twelve, clockwise) from c.
Point pointAt(Point c, int d, int a);

struct ClockHand {
    std::int16_t value = 0;       // hour 0..23, or minute 0..59
    std::int16_t length = 50;     // percent of the face radius
    std::int16_t width = 1;       // pixels
    std::int16_t halfWidth = 0;
    bool isHour = false;
    int drawnLength = 0;          // left by the last drawing
    Point tip;                    // left by the last drawing

    void setWidth(std::int16_t w) {
        width = w;
        halfWidth = static_cast<std::int16_t>(w <= 2 ? 0 : (w - 1) / 2);
    }
    // The binary angle of the hand; minutes is the minute hand's value for
    // the hour hand.
    int angle(int minutes) const;
    // Turns the hand towards pt (seen from c); minutes is the minute
    // hand's value (for the hour hand's share). The minute hand's carry
    // into the hour is -1, 0 or +1. changed tells whether the value moved.
    int dragTo(Point c, Point pt, int minutes, bool* changed = nullptr);
};

// The largest square centred in a rectangle and the face's radius.
struct Face {
    int left = 0, top = 0, right = 0, bottom = 0; // the square
    int half = 0;
    int radius = 0;
    Point centre;
};
Face faceIn(int left, int top, int right, int bottom, int borderWidth);

// AM/PM texts by style: 1 lower case, 2 capitalised, 3 upper case, else as given.
std::string amPmText(const std::string& am, const std::string& pm, int style, int hour);

// The saved stream's pieces, little-endian.
class StreamWriter {
public:
    std::vector<std::uint8_t> bytes;
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void text(const std::string& utf8); // byte count with the terminator, UTF-16
    void raw(const std::vector<std::uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

class StreamReader {
public:
    explicit StreamReader(const std::vector<std::uint8_t>& b) : b_(b) {}
    bool u16(std::uint16_t& v);
    bool u32(std::uint32_t& v);
    bool text(std::string& utf8); // fails on a count past the end or odd
    bool raw(std::size_t n, std::vector<std::uint8_t>& out);
    std::size_t at() const { return at_; }
    void skip(std::size_t n) { at_ += n; }
    const std::vector<std::uint8_t>& data() const { return b_; }

private:
    const std::vector<std::uint8_t>& b_;
    std::size_t at_ = 0;
};

} // namespace dialwick
