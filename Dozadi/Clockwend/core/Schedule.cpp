/*
 * Works out when each round starts and, for a given moment, what the clock shows and which sounds
 * are due. Times are doubles counted in days. RoundSchedule holds the round starts, derived one
 * from another by boards, hand time and changeover. Tick reads them but also changes the schedule,
 * which remembers the round last shown and the warning text still to be matched. The caller passes
 * back the lines it is showing, because Tick reports an event only when they differ from the new
 * ones. The other functions convert durations and typed text.
 */
#include "Clockwend/core/Schedule.h"

#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"

#include <cmath>
#include <cstdio>

namespace clockwend {

namespace {

constexpr double SecondsPerDay = 86400.0;

// Seconds of the time of day of a duration, rounded to the nearest.
std::int64_t durationSeconds(double duration) {
    // A time just under midnight can round up to 86400, and the remainder below brings that back
    // to 0.
    const std::int64_t s = std::llround(dz::rt::TimeValue(duration) * SecondsPerDay);
    return s % 86400;
}

std::string twoDigits(std::int64_t n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(n % 100));
    return buf;
}

bool startsWithWord(std::string_view text, std::string_view word) {
    return dz::rt::textEqual(dz::rt::Left(text, word.size()), word);
}

} // namespace

double DateToMinutes(double duration) {
    // Whole hours are dropped: 450 seconds gives 7.5 minutes, while a duration of 75 minutes gives
    // 15.
    const std::int64_t s = durationSeconds(duration) % 3600;
    return static_cast<double>(s / 60) + static_cast<double>(s % 60) / 60.0;
}

double Duration(int minutes, int seconds) { return (minutes * 60.0 + seconds) / SecondsPerDay; }

std::string MinutesText(double duration) { return dz::rt::CStr(DateToMinutes(duration)); }

double KeepTimeSetDate(double t, double d) {
    return dz::rt::combineDateTime(dz::rt::DateValue(d), dz::rt::TimeValue(t));
}

std::int16_t ParseDigits(std::string_view text, int n) {
    // Exactly n characters are read, so "0930" with n = 2 gives 9. Since -1 stands for failure,
    // callers test for a negative result.
    if (n <= 0 || static_cast<std::size_t>(n) > text.size()) return -1;
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const char c = text[static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        if (value > 32767) return -1;
    }
    return static_cast<std::int16_t>(value);
}

std::string FormatTime(double time, bool twelveHour) {
    if (!twelveHour) return dz::rt::FormatDate(time, "h:nn");
    // The a/p in the format selects the twelve-hour clock but also adds a letter, which is cut off
    // again: 19:30 becomes 7:30.
    std::string text = dz::rt::FormatDate(time, "h:nna/p");
    if (!text.empty()) text.pop_back();
    return text;
}

std::string MinutesSecondsText(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    return std::to_string((seconds / 60) % 60) + ":" + twoDigits(seconds % 60);
}

std::int64_t ToSeconds(double date) { return std::llround(date * SecondsPerDay); }

double NextQuarterHour(double now) {
    const std::int64_t s = ToSeconds(dz::rt::TimeValue(now));
    const int hour = static_cast<int>(s / 3600 % 24);
    const int minute = static_cast<int>(s / 60 % 60);
    // The step is always forward: 10:07 gives 10:15, and 10:15 gives 10:30. From 10:45 the minute
    // is 60, which TimeSerial carries into the next hour.
    return dz::rt::DateValue(now) + dz::rt::TimeSerial(hour, minute + 15 - minute % 15, 0);
}

std::optional<TimingEntry> ParseTimingEntry(std::string_view text) {
    const std::optional<double> x = dz::rt::tryParseNumber(text);
    // A negative number of minutes means nothing here: treated as no number.
    if (!x || !std::isfinite(*x) || *x < 0) return std::nullopt;
    TimingEntry entry;
    const double whole = std::trunc(*x);
    // This test has to come before the cast, as converting a double outside the range of int is
    // undefined.
    if (whole >= 100000) {  // far beyond any duration; kept as "60 or more"
        entry.minutes = 100000;
        return entry;
    }
    entry.minutes = static_cast<int>(whole);
    // The fraction is a part of a minute, not a count of seconds: 7.25 gives 7 minutes and 15
    // seconds.
    entry.seconds = static_cast<int>(dz::rt::roundHalfEven((*x - whole) * 60));
    if (entry.seconds >= 60) {  // 7.996 is 8 minutes, not 7 minutes and 60 seconds
        entry.minutes += 1;
        entry.seconds -= 60;
    }
    return entry;
}

double ParseNumberInRange(std::string_view text, double low, double high, double defaultValue) {
    const std::optional<double> x = dz::rt::tryParseNumber(text);
    // Both limits are allowed. NaN needs the finite test, because its comparisons are false and
    // would let it through.
    if (!x || !std::isfinite(*x) || *x < low || *x > high) return defaultValue;
    return *x;
}

std::optional<double> ParseStartText(std::string_view text) {
    const std::string t = dz::rt::Trim(text);
    const std::size_t colon = t.find(':');
    if (colon == std::string::npos || colon < 1 || colon > 2) return std::nullopt;
    const int hours = ParseDigits(t, static_cast<int>(colon));
    // The minutes are the last two characters, so "9:5" fails here on its colon, while "9:05"
    // passes.
    const int minutes = ParseDigits(dz::rt::Right(t, 2), 2);
    if (hours < 0 || hours > 24 || minutes < 0 || minutes > 59) return std::nullopt;
    const std::optional<double> parsed = dz::rt::parseDate(t);
    if (!parsed) return std::nullopt;
    return dz::rt::TimeValue(*parsed);
}

double NearestHalfOfDay(double typed, double previousStart) {
    const int hour = dz::rt::Hour(typed);
    // Hours 0 and 12 and above can be meant in one way only and stay as typed. With a previous
    // start of 19:00, a typed 7:30 becomes 19:30, half an hour away instead of eleven and a half.
    // Both values must lie on the same day for this comparison to work.
    if (hour < 1 || hour > 11) return typed;
    const double afternoon = typed + 0.5;
    // Rounds follow one another: on a tie the later half wins.
    return std::fabs(afternoon - previousStart) <= std::fabs(typed - previousStart) ? afternoon : typed;
}

std::string StartEntryText(double start, bool twelveHour) {
    const std::int64_t s = ToSeconds(dz::rt::TimeValue(start)) % 86400;
    int hour = static_cast<int>(s / 3600);
    const int minute = static_cast<int>(s / 60 % 60);
    if (twelveHour) {
        // Hours 13 to 23 become 1 to 11, and midnight becomes 12.
        if (hour > 12) hour -= 12;
        if (hour == 0) hour = 12;
    }
    return twoDigits(hour) + ":" + twoDigits(minute);
}

// ---- RoundSchedule ----

RoundSchedule::RoundSchedule() { RoundStarts.fill(0); }

double RoundSchedule::RoundEndTime(int index) const {
    return RoundStarts[static_cast<std::size_t>(index)] + BoardsPerRound * HandTime;
}

double RoundSchedule::NextRoundStartTime(int index) const { return RoundEndTime(index) + ChangeoverTime; }

void RoundSchedule::SetRoundStart(int index, double start) {
    if (index < 0 || index >= MaxRounds) return;
    RoundStarts[static_cast<std::size_t>(index)] = start;
    // Every later start is derived again, even past the last round in use, so that raising the
    // round count finds starts already filled in. From 19:00, three boards of 8 minutes and a
    // changeover of 2 put the next round at 19:26.
    for (int i = index + 1; i < MaxRounds; ++i) RoundStarts[static_cast<std::size_t>(i)] = NextRoundStartTime(i - 1);
}

void RoundSchedule::Recalculate(const std::array<bool, MaxRounds>& completed) {
    // Going upwards lets each round build on the start just set before it. Completed rounds ahead
    // of the first unfinished one keep their times, and round 0 keeps its own start in any case.
    for (int i = 0; i <= LastRoundIndex; ++i) {
        if (completed[static_cast<std::size_t>(i)]) continue;
        SetRoundStart(i, i == 0 ? RoundStarts[0] : NextRoundStartTime(i - 1));
    }
    UpdateFinalWarningText();
}

void RoundSchedule::UpdateFinalWarningText() {
    const std::int64_t s = durationSeconds(FinalWarningTime);
    // The same formatter makes the time left in Tick, and the two texts are compared there. An
    // empty text never matches, so a duration of zero turns the warning off.
    FinalWarningText = s == 0 ? std::string() : MinutesSecondsText(s);
}

void RoundSchedule::SetRoundCount(int count) {
    if (count < 2) count = 2;
    if (count > MaxRounds) count = MaxRounds;
    RoundCount = count;
    // LastRoundIndex must follow the count; Tick takes its last round from it. The starts
    // themselves are not recalculated here.
    LastRoundIndex = count - 1;
}

// ---- The tick ----

std::string BoardName(int b) {
    static const char* const names[] = {"First Board", "Second Board", "Third Board",
                                        "Fourth Board", "Fifth Board", "Sixth Board"};
    return b >= 0 && b < 6 ? names[b] : "";
}

TickResult Tick(RoundSchedule& schedule, const SoundSet& sounds, const TickInput& in) {
    TickResult res;
    if (in.twelveHour) {
        res.timeNow = dz::rt::FormatDate(in.now, "h:nn:ssa/p");
        if (!res.timeNow.empty()) res.timeNow.pop_back();
    } else {
        res.timeNow = dz::rt::FormatDate(in.now, "h:nn:ss");
    }
    if (in.idle) {
        res.idle = true;
        return res;
    }

    // Whole seconds are compared from here on, so that tiny errors in the fractions of a day
    // cannot move a boundary.
    const std::int64_t now = ToSeconds(in.now);
    const int last = schedule.LastRoundIndex;
    // The current round is the one before the first start still to come. If no later start lies
    // ahead it is the last round, and before the first start it is round 0.
    int r = last;
    for (int i = 1; i <= last; ++i) {
        if (ToSeconds(schedule.RoundStarts[static_cast<std::size_t>(i)]) > now) {
            r = i - 1;
            break;
        }
    }
    if (r != schedule.ShownRoundIndex) {
        // A new round arms the final warning again, which the round before may have cleared.
        schedule.UpdateFinalWarningText();
        schedule.ShownRoundIndex = r;
    }

    const std::int64_t hand = durationSeconds(schedule.HandTime);
    std::int64_t end = ToSeconds(schedule.RoundStarts[static_cast<std::size_t>(r)]);
    std::int64_t left = 0;
    int b = 0;
    // Walks through the ends of the boards until one lies ahead. From 19:00 with boards of 480
    // seconds, at 19:10 the first end has passed and the second is 19:16, so b is 1 and 360
    // seconds are left. At the exact end of a board the next one begins. If no end lies ahead, b
    // equals BoardsPerRound and play is over.
    while (b < schedule.BoardsPerRound) {
        end += hand;
        left = end - now;
        if (now < end) break;
        ++b;
    }
    res.round = r;
    res.boards = b;
    res.roundLine = r == last ? "Last Round" : "Round " + std::to_string(r + 1);
    std::string toPlay = b == 0 ? sounds.StartOfRound : sounds.NextBoard;
    res.timeLeft = MinutesSecondsText(left);
    bool move = false;
    if (b == schedule.BoardsPerRound - 1) {
        res.boardLine = "Last Board";
        if (res.timeLeft == schedule.FinalWarningText) {
            // Clearing the text makes the warning sound once, even when several ticks fall within
            // the same second.
            schedule.FinalWarningText.clear();
            res.finalWarning = SoundCall{sounds.FinalWarning, r, b};
        }
    } else if (b < schedule.BoardsPerRound) {
        res.boardLine = BoardName(b);
    } else {
        toPlay = sounds.TimeToMove;
        if (r < last) {
            move = true;
            res.roundLine = "Move For";
            res.boardLine = r + 1 == last ? "Last Round" : "Round " + std::to_string(r + 2);
            // During the changeover the time counts down to the start of the next round, not to
            // the end of a board.
            res.timeLeft =
                MinutesSecondsText(ToSeconds(schedule.RoundStarts[static_cast<std::size_t>(r + 1)]) - now);
        } else {
            res.roundLine = "End of";
            res.boardLine = "Competition";
            res.timeLeft.clear();
        }
    }

    // The time left is not compared, so an ordinary second passes without an event. A final
    // warning is already in the result by now and does not depend on one.
    res.event = res.roundLine != in.shownRoundLine || res.boardLine != in.shownBoardLine;
    if (!res.event) return res;
    if (move) {
        const auto next = static_cast<std::size_t>(r + 1);
        // The arrow sound takes the place of the move sound. If the next round is a skip round
        // too, its sound is queued first, unless both names are the same, which would play one
        // sound twice.
        if (in.arrow[next] && !sounds.TimeForArrow.empty()) {
            toPlay = sounds.TimeForArrow;
            if (in.skip[next] && !sounds.TimeForSkip.empty() &&
                !dz::rt::textEqual(sounds.TimeForSkip, sounds.TimeForArrow))
                res.sounds.push_back(SoundCall{sounds.TimeForSkip, r, b});
        } else if (in.skip[next] && !sounds.TimeForSkip.empty()) {
            toPlay = sounds.TimeForSkip;
        }
    }
    res.sounds.push_back(SoundCall{toPlay, r, b});
    if (in.autoSwitch && r > 1) {
        // The main application comes forward when a round ends, and the clock's own window returns
        // once the line shown before was the move.
        if (startsWithWord(res.roundLine, "move") || startsWithWord(res.roundLine, "end"))
            res.bringToFront = SwitchTo::MainApplication;
        else if (startsWithWord(in.shownRoundLine, "move"))
            res.bringToFront = SwitchTo::OwnWindow;
    }
    return res;
}

} // namespace clockwend
