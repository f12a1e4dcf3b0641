// The outside angle and length library: integer trigonometry on binary
// angles (2048 to a full turn, 0 along the first axis), every result
// rounded to the nearest whole number.
#pragma once

#include <cstdint>

namespace trigwell {

// length * sin(angle * 2pi / 2048) and length * cos(angle * 2pi / 2048).
std::int32_t asinb(std::int32_t length, std::int32_t angle);
std::int32_t acosb(std::int32_t length, std::int32_t angle);
// The length of the vector (dx, dy).
std::int32_t hypotenuse(std::int32_t dx, std::int32_t dy);
// The binary angle of (dx, dy), y counted upwards, counter-clockwise from
// the positive x axis: 0 to 2047 (0 for the null vector).
std::int32_t get_angle(std::int32_t dx, std::int32_t dy);

} // namespace trigwell
