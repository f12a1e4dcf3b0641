/*
 * Computes sines, cosines, lengths and directions in floating point and brings each result back to
 * a whole number through one rounding helper; the cosine is the sine a quarter turn, 512 units,
 * further on.
 */
#include "Trigwell.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace trigwell {

namespace {

constexpr double kRadiansPerUnit = 2 * std::numbers::pi / 2048;

std::int32_t nearest(double v) {
    const double r = std::round(v);
    // Converting a double outside the int32 range is undefined, so the result stops at the limits.
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// sin and cos of a binary angle, exact at the quarter turns.
double sinb(std::int32_t angle) {
    const std::int32_t a = angle & 2047;
    if (a == 0 || a == 1024) return 0;
    if (a == 512) return 1;
    if (a == 1536) return -1;
    return std::sin(a * kRadiansPerUnit);
}

} // namespace

std::int32_t asinb(std::int32_t length, std::int32_t angle) { return nearest(length * sinb(angle)); }

std::int32_t acosb(std::int32_t length, std::int32_t angle) { return nearest(length * sinb(angle + 512)); }

std::int32_t hypotenuse(std::int32_t dx, std::int32_t dy) { return nearest(std::hypot(double(dx), double(dy))); }

std::int32_t get_angle(std::int32_t dx, std::int32_t dy) {
    if (dx == 0 && dy == 0) return 0;
    // atan2 gives negative angles below the x axis; the mask turns -512 into 1536.
    return nearest(std::atan2(double(dy), double(dx)) / kRadiansPerUnit) & 2047;
}

} // namespace trigwell
