// The round schedule and the one-second tick of the round clock.
//
// Times are OLE dates (days since 30 December 1899, the fraction the time of
// day); a duration is held the same way as a time of day under one hour. The
// tick compares whole seconds, so that a start plus a number of hands lands
// on the very second the clock shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clockwend {

inline constexpr int MaxRounds = 25;
inline constexpr int MaxBoards = 10;

// ---- Small time helpers ----

// minutes + seconds / 60 of a duration (hours are not counted).
double DateToMinutes(double duration);
// A duration of m minutes and s seconds.
double Duration(int minutes, int seconds);
// The duration as the settings keep it: a decimal number of minutes.
std::string MinutesText(double duration);
// t with its time of day kept and the date of d.
double KeepTimeSetDate(double t, double d);
// The value of the first n characters when each is a digit, else -1.
std::int16_t ParseDigits(std::string_view text, int n);
// The time of day as the schedule shows it: "h:nn", or with the 12-hour
// clock the hour in 1 to 12 without a half-day mark.
std::string FormatTime(double time, bool twelveHour);
// "n:ss" of a number of seconds: minutes within the hour and two-digit seconds.
std::string MinutesSecondsText(std::int64_t seconds);
// Whole seconds since the epoch of OLE dates (rounded to the nearest).
std::int64_t ToSeconds(double date);
// The next quarter of an hour after now (a full quarter when now is on one),
// seconds 0.
double NextQuarterHour(double now);

// A timing entry ("Minutes per hand:", "Time taken to move:", "Final
// Warning:"): a decimal number of minutes. Not a number, or a negative one:
// nullopt. Otherwise the whole minutes and the seconds; seconds that round
// to 60 carry into the minutes.
struct TimingEntry {
    int minutes = 0;
    int seconds = 0;
    double duration() const { return Duration(minutes, seconds); }
};
std::optional<TimingEntry> ParseTimingEntry(std::string_view text);

// A number from the settings' text: the default when it is no number or lies
// outside low to high (both included).
double ParseNumberInRange(std::string_view text, double low, double high, double defaultValue);

// A typed round start: "h:nn" or "hh:nn" (blanks around allowed), hours 0 to
// 24 and minutes 0 to 59, convertible to a time of day. The time of day, or
// nullopt.
std::optional<double> ParseStartText(std::string_view text);

// With the 12-hour clock, a typed start of round 2 or later whose hour is 1
// to 11 is put in the half of the day nearest the previous round's start.
double NearestHalfOfDay(double typed, double previousStart);

// The two-digit hour and minutes written for a start moved by a minute:
// "HH:NN", or with the 12-hour clock the hour in 1 to 12.
std::string StartEntryText(double start, bool twelveHour);

// ---- The schedule ----

class RoundSchedule {
public:
    RoundSchedule();

    std::array<double, MaxRounds> RoundStarts{};
    double SessionStart = 0;
    double HandTime = 0;
    double ChangeoverTime = 0;
    double FinalWarningTime = 0;
    int BoardsPerRound = 2;
    int RoundCount = 9;
    int LastRoundIndex = 8;
    std::string FinalWarningText;
    int ShownRoundIndex = -1;

    double RoundEndTime(int index) const;
    double NextRoundStartTime(int index) const;
    // Stores the start and fills every later row from it.
    void SetRoundStart(int index, double start);
    // Recomputes the rounds not completed: round 1 keeps its start, every
    // other open round follows the previous one.
    void Recalculate(const std::array<bool, MaxRounds>& completed);
    // Arms the final warning ("n:ss" of the warning time, "" for none).
    void UpdateFinalWarningText();
    // Rounds in the session, brought into 2 to 25.
    void SetRoundCount(int count);
};

// ---- The tick ----

struct SoundCall {
    std::string file;
    int round = 0;   // round index from 0
    int board = 0;   // boards finished in the round
    bool operator==(const SoundCall&) const = default;
};

// The six sounds of an event.
struct SoundSet {
    std::string StartOfRound;
    std::string NextBoard;
    std::string TimeToMove;
    std::string TimeForArrow;
    std::string TimeForSkip;
    std::string FinalWarning;
};

enum class SwitchTo { None, MainApplication, OwnWindow };

struct TickInput {
    double now = 0;
    bool twelveHour = false;
    bool idle = false;  // paused, or the sound dialog is open
    bool autoSwitch = false;
    std::array<bool, MaxRounds> arrow{};
    std::array<bool, MaxRounds> skip{};
    std::string shownRoundLine;  // what the round and board lines show now
    std::string shownBoardLine;
};

struct TickResult {
    std::string timeNow;
    bool idle = false;           // the other lines go grey; nothing else below
    int round = 0;
    int boards = 0;
    std::string roundLine;
    std::string boardLine;
    std::string timeLeft;
    std::optional<SoundCall> finalWarning; // played before the lines change
    bool event = false;          // a line changed
    std::vector<SoundCall> sounds;         // the event's sounds, in order
    SwitchTo bringToFront = SwitchTo::None;
};

// One tick: what the four lines show at now and which sounds play. Re-arms
// and disarms the schedule's final warning and remembers the round shown.
TickResult Tick(RoundSchedule& schedule, const SoundSet& sounds, const TickInput& in);

// The board line of board b (0 to 5 named, later ones empty).
std::string BoardName(int b);

} // namespace clockwend
