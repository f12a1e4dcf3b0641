// Times of day for every folder's tests of dates that arrive with a time:
// midnight, morning, either side of noon, evening and the last minute of the
// day. A day taken by rounding instead of by the date's whole part shows
// from noon on, never at 06:00.
#pragma once

#include <array>

namespace dz::testing {

struct TimeOfDay {
    const char* text;
    double fraction; // of a day, as an OLE date's time part
};

inline constexpr std::array<TimeOfDay, 7> kTimesOfDay{{
    {"00:00", 0.0},
    {"06:00", 6.0 / 24},
    {"11:59", (11 * 60 + 59) / 1440.0},
    {"12:00", 12.0 / 24},
    {"12:01", (12 * 60 + 1) / 1440.0},
    {"18:00", 18.0 / 24},
    {"23:59", (23 * 60 + 59) / 1440.0},
}};

} // namespace dz::testing
