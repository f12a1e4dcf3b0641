// The clock's timing settings as they are read at start-up and written
// whenever the schedule is recalculated.
#pragma once

#include "Clockwend/core/Schedule.h"

namespace clockwend {

struct TimerValues {
    double handMinutes = 7;        // 1 to 59, else 7
    double changeoverMinutes = 2;  // 1 to 59, else 2
    double warningMinutes = 0;     // 1 to the hand time, else 0
    int boardsPerRound = 2;        // as stored; the up-down brings it into 1 to 10
    int rounds = 9;                // as stored; the up-down brings it into 2 to 25
};

TimerValues ReadTimerSettings();

// "Hand Time", "Warning" and "Changeover" as texts of decimal minutes,
// "Boards per Round" and "Rounds" as numbers.
void WriteTimerSettings(const RoundSchedule& schedule);

} // namespace clockwend
