/*
 * Checks the timer's logic without a window: time parsing and formatting, the table of round
 * starts, the tick that yields lines and sounds, the stored settings and the path helpers. Times
 * are doubles counting days, built on one fixed date and mostly compared as text. The tick tests
 * build a RoundSchedule with makeSchedule and hand it to a Session, which feeds the lines of one
 * tick into the next, as a change of line is what sets off a sound. Tests that touch the registry
 * or files first create a TempPrefix, so that they start from an empty state.
 */
#include "Clockwend/core/Globals.h"
#include "Clockwend/core/Schedule.h"
#include "Clockwend/core/Settings.h"

#include "platform/registry/Registry.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/shell/Shell.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

using namespace clockwend;
using dz::rt::DateSerial;
using dz::rt::TimeSerial;

namespace {

const double Day = DateSerial(2026, 12, 17);

double at(int h, int m, int s = 0) { return Day + TimeSerial(h, m, s); }

// Comparing text to the second hides the tiny rounding errors of fractions of a day. In this
// format n stands for minutes.
std::string hms(double t) { return dz::rt::FormatDate(t, "hh:nn:ss"); }

TEST(Times, NextQuarterHour) {
    EXPECT_EQ(hms(NextQuarterHour(at(19, 7, 42))), "19:15:00");
    EXPECT_EQ(hms(NextQuarterHour(at(19, 15, 10))), "19:30:00");
    // The result is later than the input even on an exact quarter: 19:00:00 gives 19:15:00.
    EXPECT_EQ(hms(NextQuarterHour(at(19, 0, 0))), "19:15:00");
    const double late = NextQuarterHour(at(23, 50));
    EXPECT_EQ(hms(late), "00:00:00");
    // The value carries its date, so passing midnight moves it to the next day and not back to
    // 00:00 of the same one.
    EXPECT_EQ(dz::rt::DateValue(late), Day + 1);
}

struct EntryCase {
    const char* text;
    bool number;
    int minutes;
    int seconds;
};

TEST(Times, TimingEntries) {
    // Seconds are rounded and carried: 7.996 minutes is 7:59.76 and becomes 8:00, and 59.999
    // becomes 60 minutes without turning into an hour. Huge input stops at 100000 minutes. 75
    // passes here as a number; the limit on a hand time is applied when the settings are read.
    const EntryCase cases[] = {
        {"7", true, 7, 0},      {"7.5", true, 7, 30},  {" 2.25 ", true, 2, 15}, {"7.996", true, 8, 0},
        {"59.999", true, 60, 0}, {"75", true, 75, 0},  {"0", true, 0, 0},       {"-3", false, 0, 0},
        {"-0.5", false, 0, 0},  {"seven", false, 0, 0}, {"", false, 0, 0},      {"1e300", true, 100000, 0},
    };
    for (const EntryCase& c : cases) {
        const std::optional<TimingEntry> e = ParseTimingEntry(c.text);
        // A mismatch has to end the test here, before e is dereferenced below.
        ASSERT_EQ(e.has_value(), c.number) << c.text;
        if (!e) continue;
        EXPECT_EQ(e->minutes, c.minutes) << c.text;
        EXPECT_EQ(e->seconds, c.seconds) << c.text;
    }
    EXPECT_EQ(dz::rt::FormatDate(ParseTimingEntry("7.5")->duration(), "n:ss"), "7:30");
}

TEST(Times, MinutesRoundTrip) {
    EXPECT_DOUBLE_EQ(DateToMinutes(Duration(7, 30)), 7.5);
    EXPECT_DOUBLE_EQ(DateToMinutes(Duration(0, 0)), 0);
    EXPECT_EQ(MinutesText(Duration(7, 30)), "7.5");
    EXPECT_EQ(MinutesText(Duration(2, 0)), "2");
    // the hours of a value are not counted
    EXPECT_DOUBLE_EQ(DateToMinutes(at(19, 7, 30)), 7.5);
}

TEST(Times, StartEntries) {
    // An entry needs one or two hour digits, a colon and exactly two minute digits within range;
    // spaces around it are ignored. The time of a rejected row is a filler and is not compared.
    const struct {
        const char* text;
        bool ok;
        const char* time;
    } cases[] = {
        {"7:30", true, "07:30:00"}, {" 7:30", true, "07:30:00"}, {"19:05 ", true, "19:05:00"},
        {"12:15", true, "12:15:00"}, {"7:3", false, ""},          {"7.30", false, ""},
        {"730", false, ""},          {"123:30", false, ""},       {"7:60", false, ""},
        {"25:00", false, ""},        {"", false, ""},             {"a7:30", false, ""},
        {":30", false, ""},
    };
    for (const auto& c : cases) {
        const std::optional<double> t = ParseStartText(c.text);
        ASSERT_EQ(t.has_value(), c.ok) << c.text;
        if (t) {
            EXPECT_EQ(hms(*t), c.time) << c.text;
        }
    }
}

TEST(Times, DigitsAndFormats) {
    // Exactly the given number of characters is read from the front, and -1 reports a character
    // that is no digit or a text that is too short.
    EXPECT_EQ(ParseDigits("0730", 2), 7);
    EXPECT_EQ(ParseDigits("7:", 2), -1);
    EXPECT_EQ(ParseDigits("7", 2), -1);
    EXPECT_EQ(FormatTime(at(19, 30), false), "19:30");
    EXPECT_EQ(FormatTime(at(19, 30), true), "7:30");
    EXPECT_EQ(FormatTime(at(7, 30), true), "7:30");
    // Twelve-hour text has no 0 o'clock: five past midnight reads 12:05.
    EXPECT_EQ(FormatTime(at(0, 5), true), "12:05");
    EXPECT_EQ(StartEntryText(at(19, 31), false), "19:31");
    // Unlike FormatTime, the entry text pads the hour to two digits, 07:31 and not 7:31.
    EXPECT_EQ(StartEntryText(at(19, 31), true), "07:31");
    EXPECT_EQ(StartEntryText(at(0, 1), true), "12:01");
    // Whole hours are dropped: of 3725 seconds, 125 remain, which is 2:05.
    EXPECT_EQ(MinutesSecondsText(3600 + 125), "2:05");
    // The first argument gives the time of day and the second the date, so a value five days old
    // moves to Day and still reads 07:30.
    EXPECT_EQ(hms(KeepTimeSetDate(at(7, 30) - 5, at(1, 0))), "07:30:00");
    EXPECT_EQ(dz::rt::DateValue(KeepTimeSetDate(at(7, 30) - 5, at(1, 0))), Day);
}

// 8:00 is eleven and a half hours from 19:30 but 20:00 only half an hour, so twelve hours are
// added.
TEST(Times, TwelveHourStartsFollowThePreviousRound) {
    // a typed 8:00 after a round at 19:30 is the evening's 20:00
    EXPECT_EQ(hms(NearestHalfOfDay(at(8, 0), at(19, 30))), "20:00:00");
    // in a morning session 11:00 after 10:30 stays in the morning
    EXPECT_EQ(hms(NearestHalfOfDay(at(11, 0), at(10, 30))), "11:00:00");
    // 12 and 0 o'clock are left alone
    EXPECT_EQ(hms(NearestHalfOfDay(at(12, 15), at(19, 30))), "12:15:00");
}

RoundSchedule makeSchedule(int boards, int rounds, int hand, int changeover, int warning, double start) {
    RoundSchedule s;
    s.HandTime = Duration(hand, 0);
    s.ChangeoverTime = Duration(changeover, 0);
    s.FinalWarningTime = Duration(warning, 0);
    s.BoardsPerRound = boards;
    s.SetRoundCount(rounds);
    s.SessionStart = start;
    // The durations and the board count must be in place before this call, since it works out the
    // later starts from them.
    s.SetRoundStart(0, start);
    s.UpdateFinalWarningText();
    return s;
}

TEST(Schedule, StartsFlowIntoEveryLaterRow) {
    RoundSchedule s = makeSchedule(2, 3, 7, 2, 0, at(19, 15));
    // A round takes 2 boards of 7 minutes plus 2 for the changeover, 16 in all, so 19:15 leads to
    // 19:31. The end of a round leaves out the changeover: 19:31 plus 14 is 19:45.
    EXPECT_EQ(hms(s.RoundStarts[1]), "19:31:00");
    EXPECT_EQ(hms(s.RoundEndTime(1)), "19:45:00");
    // The starts run on to the last row, index 24, although the session has 3 rounds.
    EXPECT_EQ(hms(s.RoundStarts[24]), hms(at(19, 15) + 24 * Duration(16, 0)));
    // a start typed earlier than the previous round is taken, later rows follow it
    s.SetRoundStart(2, at(19, 20));
    EXPECT_EQ(hms(s.RoundStarts[2]), "19:20:00");
    EXPECT_EQ(hms(s.RoundStarts[3]), "19:36:00");
    EXPECT_EQ(hms(s.RoundStarts[1]), "19:31:00");
}

TEST(Schedule, RecalculatingResetsTheFirstOpenRound) {
    RoundSchedule s = makeSchedule(2, 9, 7, 2, 0, at(19, 15));
    s.SetRoundStart(1, at(19, 40));  // typed for round 2
    // One flag per row; a completed round keeps its start when the others are worked out again.
    std::array<bool, MaxRounds> completed{};
    completed[0] = true;
    s.HandTime = Duration(8, 0);
    s.Recalculate(completed);
    EXPECT_EQ(hms(s.RoundStarts[0]), "19:15:00");  // completed: kept
    // The start typed as 19:40 is overwritten: 19:15 plus 2 boards of 8 minutes is 19:31, and 2
    // more give 19:33.
    EXPECT_EQ(hms(s.RoundStarts[1]), "19:33:00");  // end of round 1 (19:31) plus the changeover
}

// One sound as the tick asked for it, with the lines that were on display just before. The kind is
// "fw" for the final warning and "ev" for the other sounds.
struct Played {
    std::string kind;
    SoundCall call;
    std::string roundShown;
    std::string boardShown;
};

// Runs the tick second by second from..to and collects the sounds.
struct Session {
    RoundSchedule schedule;
    // Plain words take the place of paths, so the output of files() reads as a list of events.
    SoundSet sounds{"start", "next", "move", "", "", "warning"};
    TickInput input;
    std::vector<Played> played;
    std::vector<SwitchTo> switches;
    TickResult lastResult;

    Session(RoundSchedule s) : schedule(std::move(s)) {
        // These lines differ from what a running tick returns, so the first one that is not idle
        // counts as a change.
        input.shownRoundLine = "Round 1";
        input.shownBoardLine = "Not Yet Started";
    }
    void tick(double now) {
        input.now = now;
        TickResult r = Tick(schedule, sounds, input);
        // Sounds are recorded before the shown lines are replaced below, so each entry keeps the
        // lines of the moment before the change.
        if (r.finalWarning) played.push_back({"fw", *r.finalWarning, input.shownRoundLine, input.shownBoardLine});
        for (const SoundCall& c : r.sounds) played.push_back({"ev", c, input.shownRoundLine, input.shownBoardLine});
        if (r.bringToFront != SwitchTo::None) switches.push_back(r.bringToFront);
        // An idle tick leaves the shown lines alone. After a pause the next tick is therefore
        // compared with what was on display before it.
        if (!r.idle) {
            input.shownRoundLine = r.roundLine;
            input.shownBoardLine = r.boardLine;
        }
        lastResult = r;
    }
    void run(double from, double to) {
        // Both ends are included, and stepping in whole seconds lets a tick fall exactly on a
        // start or an end.
        for (std::int64_t s = ToSeconds(from); s <= ToSeconds(to); ++s) tick(s / 86400.0);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        // r is the round index from 0 and b the number of boards already over: "next r0 b1" opens
        // the second board of round 1, and "move r0 b2" ends a round of two.
        for (const Played& p : played) out.push_back(p.call.file + " r" + std::to_string(p.call.round) + " b" +
                                                     std::to_string(p.call.board));
        return out;
    }
};

TEST(Tick, BeforeTheFirstRound) {
    Session s(makeSchedule(2, 3, 7, 2, 0, at(19, 15)));
    s.tick(at(19, 7, 42));
    EXPECT_EQ(s.lastResult.roundLine, "Round 1");
    EXPECT_EQ(s.lastResult.boardLine, "First Board");
    // The first board ends at 19:22, which is 14:18 after 19:07:42.
    EXPECT_EQ(s.lastResult.timeLeft, "14:18");  // to the end of the first board, beyond a hand time
    EXPECT_EQ(s.lastResult.timeNow, "19:07:42");
    // The start sound comes with the first tick, although the round is still ahead, because the
    // board line changes from "Not Yet Started" to "First Board".
    EXPECT_EQ(s.files(), (std::vector<std::string>{"start r0 b0"}));
    // more than an hour ahead: the minutes within the hour
    Session early(makeSchedule(2, 3, 7, 2, 0, at(19, 15)));
    early.tick(at(17, 50));
    // From 17:50 to 19:22 is 1:32:00, and the hour is left out.
    EXPECT_EQ(early.lastResult.timeLeft, "32:00");
}

TEST(Tick, IdleShowsOnlyTheTime) {
    Session s(makeSchedule(2, 3, 7, 2, 0, at(19, 15)));
    s.input.idle = true;
    s.input.twelveHour = true;
    s.tick(at(19, 20, 5));
    EXPECT_TRUE(s.lastResult.idle);
    EXPECT_EQ(s.lastResult.timeNow, "7:20:05");
    EXPECT_TRUE(s.played.empty());
    // An idle tick leaves the schedule untouched as well: no round is marked as shown.
    EXPECT_EQ(s.schedule.ShownRoundIndex, -1);
}

TEST(Tick, OneBoardARound) {
    Session s(makeSchedule(1, 3, 7, 2, 0, at(19, 15)));
    s.run(at(19, 15), at(19, 34));
    EXPECT_EQ(s.files(), (std::vector<std::string>{"start r0 b0", "move r0 b1", "start r1 b0", "move r1 b1",
                                                   "start r2 b0"}));
    // The sole board of a round is named as the last one, not as the first.
    EXPECT_EQ(s.lastResult.boardLine, "Last Board");
}

TEST(Tick, TenBoardsNameSixAndTheLast) {
    Session s(makeSchedule(10, 2, 1, 1, 0, at(19, 15)));
    std::vector<std::string> boardLines;
    for (int m = 0; m < 10; ++m) {
        // Boards last one minute, so a tick at the half minute falls in the middle of each.
        s.tick(at(19, 15 + m, 30));
        boardLines.push_back(s.lastResult.boardLine);
    }
    EXPECT_EQ(boardLines, (std::vector<std::string>{"First Board", "Second Board", "Third Board", "Fourth Board",
                                                    "Fifth Board", "Sixth Board", "", "", "", "Last Board"}));
    // boards 8 and 9 change no line: no sound
    EXPECT_EQ(s.files(), (std::vector<std::string>{"start r0 b0", "next r0 b1", "next r0 b2", "next r0 b3",
                                                   "next r0 b4", "next r0 b5", "next r0 b6", "next r0 b9"}));
}

TEST(Tick, TwentyFiveRoundsEndTheCompetition) {
    Session s(makeSchedule(1, 25, 1, 1, 0, at(19, 0)));
    // Rounds are 2 minutes apart, so the 25th starts 48 minutes after 19:00 and its one board ends
    // at 19:49.
    s.tick(at(19, 48, 30));
    EXPECT_EQ(s.lastResult.roundLine, "Last Round");
    s.tick(at(19, 49, 0));
    EXPECT_EQ(s.lastResult.roundLine, "End of");
    EXPECT_EQ(s.lastResult.boardLine, "Competition");
    EXPECT_EQ(s.lastResult.timeLeft, "");
    EXPECT_EQ(s.files().back(), "move r24 b1");
    const std::size_t count = s.played.size();
    // The lines already show the end, so there is no change left to sound for.
    s.tick(at(19, 55, 0));  // nothing more
    EXPECT_EQ(s.played.size(), count);
}

TEST(Tick, FinalWarningOncePerRoundAndNeverAtZero) {
    Session s(makeSchedule(2, 2, 7, 2, 1, at(19, 15)));
    // Round 1 ends at 19:29 and round 2 at 19:45. The one-minute warning belongs to the round and
    // not to the board, so it sounds in the last board alone.
    s.run(at(19, 15), at(19, 47));
    EXPECT_EQ(s.files(), (std::vector<std::string>{"start r0 b0", "next r0 b1", "warning r0 b1", "move r0 b2",
                                                   "start r1 b0", "next r1 b1", "warning r1 b1", "move r1 b2"}));
    // the warning comes while the lines still show the board
    EXPECT_EQ(s.played[2].boardShown, "Last Board");
    // A warning time of 0 turns the warning off; it does not move it to the end of the round.
    Session none(makeSchedule(2, 2, 7, 2, 0, at(19, 15)));
    none.run(at(19, 15), at(19, 47));
    for (const Played& p : none.played) EXPECT_NE(p.call.file, "warning");
}

TEST(Tick, ArrowAndSkipMoves) {
    Session s(makeSchedule(1, 4, 1, 1, 0, at(19, 0)));
    s.sounds.TimeForArrow = "arrow";
    s.sounds.TimeForSkip = "skip";
    // A mark on a round sounds at the move into it, so the arrow for round 2 is heard at the end
    // of round 1, as "arrow r0 b1".
    s.input.arrow[1] = true;                     // round 2
    s.input.skip[2] = true;                      // round 3
    s.input.arrow[3] = s.input.skip[3] = true;   // round 4
    s.input.autoSwitch = true;
    s.run(at(19, 0), at(19, 8));
    // Arrow and skip sounds take the place of the ordinary move sound. When both apply, skip comes
    // before arrow, and the last round falls back to "move" because no round follows.
    EXPECT_EQ(s.files(), (std::vector<std::string>{"start r0 b0", "arrow r0 b1", "start r1 b0", "skip r1 b1",
                                                   "start r2 b0", "skip r2 b1", "arrow r2 b1", "start r3 b0",
                                                   "move r3 b1"}));
    // from the third round on: back at its start, away at its move, back at the next start, away at the end
    EXPECT_EQ(s.switches, (std::vector<SwitchTo>{SwitchTo::OwnWindow, SwitchTo::MainApplication,
                                                 SwitchTo::OwnWindow, SwitchTo::MainApplication}));
}

TEST(Tick, SameArrowAndSkipSoundPlaysOnce) {
    Session s(makeSchedule(1, 2, 1, 1, 0, at(19, 0)));
    s.sounds.TimeForArrow = "C:\\X.wav";
    // The same path in other letter case: paths are compared without regard to case, and the
    // arrow's spelling is the one that plays.
    s.sounds.TimeForSkip = "c:\\x.WAV";
    s.input.arrow[1] = s.input.skip[1] = true;
    s.run(at(19, 0), at(19, 1, 30));
    EXPECT_EQ(s.files(), (std::vector<std::string>{"start r0 b0", "C:\\X.wav r0 b1"}));
}

TEST(Tick, ResumedInALaterBoardPlaysThatMomentOnce) {
    Session s(makeSchedule(3, 2, 7, 2, 0, at(19, 15)));
    s.input.idle = true;
    s.run(at(19, 10), at(19, 25));
    EXPECT_TRUE(s.played.empty());
    s.input.idle = false;
    s.run(at(19, 25, 1), at(19, 25, 10));
    // At 19:25:01 the second board, from 19:22 to 19:29, is running. The first tick after the
    // pause plays its sound, the missed start is not made up for, and later ticks find the lines
    // unchanged.
    EXPECT_EQ(s.files(), (std::vector<std::string>{"next r0 b1"}));
}

// ---- settings ----

TEST(Settings, DefaultsAndRanges) {
    dz::testing::TempPrefix prefix;
    using dz::reg::HKEY_CURRENT_USER;
    const std::string key(TimerSettings);
    // Nothing is stored in the fresh prefix yet, so these values are the defaults.
    TimerValues v = ReadTimerSettings();
    EXPECT_EQ(v.handMinutes, 7);
    EXPECT_EQ(v.changeoverMinutes, 2);
    EXPECT_EQ(v.warningMinutes, 0);
    EXPECT_EQ(v.boardsPerRound, 2);
    EXPECT_EQ(v.rounds, 9);

    // A hand time out of range or not a number falls back to 7. A warning may equal the hand time
    // but not exceed it: 6 with 6 stays, 6.5 with 6 becomes 0.
    const struct {
        const char* hand;
        const char* warning;
        double handExpected;
        double warningExpected;
    } cases[] = {
        {"75", "3", 7, 3},    {"a word", "3", 7, 3}, {"8.5", "0.5", 8.5, 0},
        {"6", "6.5", 6, 0},   {"6", "6", 6, 6},      {"-4", "-1", 7, 0},
    };
    for (const auto& c : cases) {
        dz::reg::setString(HKEY_CURRENT_USER, key, "Hand Time", c.hand);
        dz::reg::setString(HKEY_CURRENT_USER, key, "Warning", c.warning);
        v = ReadTimerSettings();
        EXPECT_EQ(v.handMinutes, c.handExpected) << c.hand;
        EXPECT_EQ(v.warningMinutes, c.warningExpected) << c.warning;
    }
    // of the wrong kind: the defaults
    dz::reg::setDword(HKEY_CURRENT_USER, key, "Hand Time", 9);
    dz::reg::setString(HKEY_CURRENT_USER, key, "Rounds", "12");
    // The length is given because the zero byte would otherwise end the string after one
    // character.
    dz::reg::setBinary(HKEY_CURRENT_USER, key, "Changeover", std::string("\x01\x00\xff", 3));
    v = ReadTimerSettings();
    EXPECT_EQ(v.handMinutes, 7);
    EXPECT_EQ(v.rounds, 9);
    EXPECT_EQ(v.changeoverMinutes, 2);
}

TEST(Settings, WrittenInTheirKindsWithoutASettingsFile) {
    dz::testing::TempPrefix prefix;
    RoundSchedule s = makeSchedule(3, 12, 7, 2, 1, at(19, 15));
    s.HandTime = Duration(7, 30);
    WriteTimerSettings(s);
    using dz::reg::HKEY_CURRENT_USER;
    const std::string key(TimerSettings);
    const auto hand = dz::reg::getValue(HKEY_CURRENT_USER, key, "Hand Time");
    ASSERT_TRUE(hand);
    // Durations are stored as text, since 7.5 minutes would not fit a whole-number value; the
    // counts of boards and rounds are stored as numbers.
    EXPECT_EQ(hand->type, dz::reg::REG_SZ);
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, key, "Hand Time"), "7.5");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, key, "Changeover"), "2");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, key, "Warning"), "1");
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, key, "Boards per Round"), 3u);
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, key, "Rounds"), 12u);
    EXPECT_FALSE(dz::fs::exists("C:\\ProgramData\\Quillmere\\Settings.xml"));
}

TEST(Settings, OptionBits) {
    dz::testing::TempPrefix prefix;
    EXPECT_EQ(GetOptions(), 0);
    // Each option is one bit of a single number. Auto switch is worth 2 and the play list 1, so
    // both give 3, and clearing one must leave the other as it was.
    SetOption(OptionAutoSwitch, true);
    SetOption(OptionPlayList, true);
    EXPECT_EQ(GetOptions(), 3);
    SetOption(OptionAutoSwitch, false);
    EXPECT_EQ(GetOptions(), 1);
    EXPECT_EQ(dz::reg::getValue(dz::reg::HKEY_CURRENT_USER, std::string(TimerSettings), "Options")->type,
              dz::reg::REG_DWORD);
}

TEST(Paths, Pieces) {
    // The folder keeps its closing backslash, so folder and file part can be put together again
    // without adding one.
    EXPECT_EQ(FolderPart("C:\\Media\\a.wav"), "C:\\Media\\");
    EXPECT_EQ(FolderPart("a.wav"), "");
    EXPECT_EQ(FilePart("C:/Media/a.wav"), "a.wav");
    EXPECT_EQ(FilePart("C:a.wav"), "a.wav");
    // The dot in the folder name "x.y" does not count as an extension; a name that ends in a dot
    // gets the letters without a second dot.
    EXPECT_EQ(AddDefaultExtension("C:\\x.y\\round1", "wav"), "C:\\x.y\\round1.wav");
    EXPECT_EQ(AddDefaultExtension("round1.", "wav"), "round1.wav");
    EXPECT_EQ(AddDefaultExtension("round1.mid", "wav"), "round1.mid");
    // A path that starts with a backslash takes just the drive of the base folder, one with its
    // own drive stays as it is, and a bare name goes below the base folder.
    EXPECT_EQ(ResolveRelativePath("\\Media\\a.wav", "D:\\Lists"), "D:\\Media\\a.wav");
    EXPECT_EQ(ResolveRelativePath("E:\\a.wav", "D:\\Lists\\"), "E:\\a.wav");
    EXPECT_EQ(ResolveRelativePath("a.wav", "D:\\Lists"), "D:\\Lists\\a.wav");
    EXPECT_EQ(JoinPath("C:\\windows", "Media"), "C:\\windows\\Media");
    EXPECT_EQ(JoinPath("C:\\windows\\", "Media"), "C:\\windows\\Media");
    EXPECT_EQ(JoinPath("", "Media"), "Media");
}

TEST(Paths, CanOpenFileOnlyForFiles) {
    dz::testing::TempPrefix prefix;
    // A folder with a sound file's name shows that existing is not enough to count as a file that
    // can be opened.
    dz::fs::makeFolders("C:\\Sounds\\folder.wav");
    dz::fs::writeFile("C:\\Sounds\\a.wav", "RIFF");
    EXPECT_TRUE(CanOpenFile("C:\\Sounds\\a.wav"));
    EXPECT_FALSE(CanOpenFile("C:\\Sounds\\folder.wav"));
    EXPECT_FALSE(CanOpenFile("C:\\Sounds\\missing.wav"));
    EXPECT_FALSE(CanOpenFile(""));
}

} // namespace
