/*
 * Runs the loaded main form from outside: a test writes settings, loads the form at a chosen time,
 * works its controls and calls ticks, then compares labels, boxes, registry values and recorded
 * sounds. Settings must be written before start(), and an answer to a dialog must be scripted
 * before the step that opens it. Play begins paused, so a test that wants sounds from the ticks
 * unticks Pause first. Many expected times rest on the defaults of 2 boards of 7 minutes and 2
 * minutes to move: a round lasts 14 minutes and the next begins 16 minutes after it.
 */
#include "ClockFixture.h"

#include "Clockwend/core/Globals.h"
#include "platform/forms/Units.h"
#include "platform/registry/Registry.h"
#include "shared/LegacySettingsStore.h"

using namespace clocktest;
using namespace dz::forms;
using dz::reg::HKEY_CURRENT_USER;

namespace {

const std::string Key(clockwend::TimerSettings);

// Durations, names and paths are stored as strings and go through this one; counts and option bits
// are DWORDs and go through setNumber.
void setSetting(const char* name, const char* value) { dz::reg::setString(HKEY_CURRENT_USER, Key, name, value); }
void setNumber(const char* name, std::uint32_t value) { dz::reg::setDword(HKEY_CURRENT_USER, Key, name, value); }

TEST_F(ClockTest, StartsPausedFromTheNextQuarterHour) {
    frmMain& f = start(at(19, 7, 42));
    // From 19:07:42 the next quarter is 19:15. Two hands of 7 minutes end at 19:29, and 2 minutes
    // to move give 19:31.
    EXPECT_EQ(startText(0), "19:15");
    EXPECT_EQ(label("RoundEnd(0)"), "19:29");
    EXPECT_EQ(startText(1), "19:31");
    EXPECT_EQ(label("lbCurrentRound"), "Round 1");
    EXPECT_EQ(label("lbCurrentBoard"), "Not Yet Started");
    EXPECT_EQ(checked("Pause"), vbChecked);
    EXPECT_EQ(text("tbPerHand"), "7");
    EXPECT_EQ(text("tbChangeover"), "2");
    EXPECT_EQ(text("tbFinal"), "0");
    EXPECT_EQ(label("lBoardsPerRound"), "2");
    EXPECT_EQ(label("lRounds"), "9");
    // The form is loaded but not shown, so the test asks whether the row would be visible within
    // it; isVisible() would be false for both. Nine rounds fill the rows 0 to 8.
    EXPECT_TRUE(ctl("RoundPrompt", 8)->isVisibleTo(&f));
    EXPECT_FALSE(ctl("RoundPrompt", 9)->isVisibleTo(&f));
    EXPECT_EQ(f.Caption(), "Clockwend.  Sound Schema: Normal");
    EXPECT_TRUE(menu("mnuFileSounds")->Checked());
    // paused: only the time of day runs, the other lines go grey
    tickAt(at(19, 20, 5));
    // At 19:20:05 round 1 would be under way, so an unchanged board line and no sound show that
    // the pause holds.
    EXPECT_EQ(label("lbTimeNow"), "19:20:05");
    EXPECT_EQ(label("lbCurrentBoard"), "Not Yet Started");
    EXPECT_EQ(foreColor(ctl("lbCurrentRound")), vbGrayText);
    EXPECT_TRUE(heard.empty());
    // the settings were written in their kinds, with no settings file
    EXPECT_EQ(dz::reg::getValue(HKEY_CURRENT_USER, Key, "Hand Time")->type, dz::reg::REG_SZ);
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Hand Time"), "7");
    EXPECT_EQ(dz::reg::getValue(HKEY_CURRENT_USER, Key, "Rounds")->type, dz::reg::REG_DWORD);
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, Key, "Rounds"), 9u);
    EXPECT_FALSE(dz::fs::exists("C:\\ProgramData\\Quillmere\\Settings.xml"));
}

// Ten seconds into the quarter 19:15 is no longer ahead, so the first round starts at 19:30.
TEST_F(ClockTest, StartedOnAQuarterTakesTheNextOne) {
    start(at(19, 15, 10));
    EXPECT_EQ(startText(0), "19:30");
}

TEST_F(ClockTest, SettingsOutOfRangeTakeTheirDefaults) {
    // 75 lies above 59 and "a word" is no number, so both give their defaults. 0.5 passes the
    // range check but is under a minute, which means no warning.
    setSetting("Hand Time", "75");
    setSetting("Changeover", "a word");
    setSetting("Warning", "0.5");
    // The counts are read as stored and limited by the up-down controls: 0 becomes 1 and 40
    // becomes 25. The limited values are what gets written back.
    setNumber("Boards per Round", 0);
    setNumber("Rounds", 40);
    start(at(19, 0));
    EXPECT_EQ(text("tbPerHand"), "7");
    EXPECT_EQ(text("tbChangeover"), "2");
    EXPECT_EQ(text("tbFinal"), "0");
    EXPECT_EQ(label("lBoardsPerRound"), "1");
    EXPECT_EQ(label("lRounds"), "25");
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, Key, "Boards per Round"), 1u);
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Hand Time"), "7");
}

// A stored warning longer than the hand is dropped to 0, whereas one typed into the box is cut to
// the hand time, as TimingBoxes shows.
TEST_F(ClockTest, WarningAboveTheHandTimeGivesNone) {
    setSetting("Hand Time", "6");
    setSetting("Warning", "6.5");
    start(at(19, 0));
    EXPECT_EQ(text("tbFinal"), "0");
}

// Loading writes the settings as well as reading them. Both counts must therefore reach the
// schedule before a write, or its own 2 and 9 would replace the 4 and 12.
TEST_F(ClockTest, StoredCountsSurviveAStart) {
    setNumber("Boards per Round", 4);
    setNumber("Rounds", 12);
    start(at(19, 0));
    EXPECT_EQ(label("lRounds"), "12");
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, Key, "Rounds"), 12u);
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, Key, "Boards per Round"), 4u);
}

TEST_F(ClockTest, CommandLineSetsUpTheSession) {
    // The second spelling mixes in capitals, blanks around the "&" and words before and after the
    // switches; it has to give the same session.
    for (const char* line : {"/r12 /b3 /s4&8 /a5", "club /R12 /B3 /S4 & 8 /A5 trailing"}) {
        frmMain& f = start(at(19, 0), line);
        EXPECT_EQ(label("lRounds"), "12") << line;
        EXPECT_EQ(label("lBoardsPerRound"), "3") << line;
        EXPECT_TRUE(ctl("RoundPrompt", 11)->isVisibleTo(&f));
        EXPECT_FALSE(ctl("RoundPrompt", 12)->isVisibleTo(&f));
        for (int i = 0; i < 12; ++i) {
            // The command line counts rounds from 1 and the boxes from 0, so /s4&8 ticks boxes 3
            // and 7, and /a5 ticks box 4.
            EXPECT_EQ(checked("cbSkip", i), i == 3 || i == 7 ? vbChecked : vbUnchecked) << line << " " << i;
            EXPECT_EQ(checked("cbArrow", i), i == 4 ? vbChecked : vbUnchecked) << line << " " << i;
        }
        EXPECT_EQ(label("RoundEnd(0)"), "19:36");  // 3 boards of 7 minutes
        // Each pass unloads its own form before the next start() puts another in its place, in the
        // order TearDown uses.
        form->Unload();
        form.reset();
    }
}

TEST_F(ClockTest, CommandLineNumbersTooLargeAreBroughtIntoRange) {
    // Command-line counts meet the same limits as stored ones: 99999 gives 25 rounds and 40 gives
    // 10 boards.
    start(at(19, 0), "/r99999 /b40");
    EXPECT_EQ(label("lRounds"), "25");
    EXPECT_EQ(label("lBoardsPerRound"), "10");
}

// A session with a distinct, numbered file for each sound, so that every
// call shows which sound it was and for which round and board.
void numberedSchema() {
    // The two arrays are paired by index, file name with registry value name, in the order of the
    // sound slots. A change to one needs the same change to the other.
    const char* kinds[] = {"start", "next", "move", "arrow", "skip", "warning"};
    const char* values[] = {"Round", "Hand", "Move", "Arrow", "Skip", "Final Warning"};
    dz::fs::makeFolders("C:\\Sounds");
    // Three numbers each are enough for the session below: rounds 0 to 2, and 0 to 2 boards
    // finished, are files 1 to 3. No lookup has to wrap, so each file name shows the exact round
    // and board of its call.
    for (int k = 0; k < 6; ++k) {
        for (int r = 1; r <= 3; ++r)
            for (int b = 1; b <= 3; ++b)
                dz::fs::writeFile("C:\\Sounds\\" + std::string(kinds[k]) + "-" + std::to_string(r) + "-" +
                                      std::to_string(b) + ".wav",
                                  "RIFF");
        dz::reg::setString(HKEY_CURRENT_USER, Key + "\\Schemas\\Session", values[k],
                           "C:\\Sounds\\" + std::string(kinds[k]) + "-?r?-?b?");
    }
    setSetting("Schema", "Session");
}

// The round number stands between the first and the last hyphen, so the names in kinds must not
// hold one themselves. The files count from 1 and the calls from 0: "arrow-1-3.wav" gives "arrow
// r0 b2".
std::string call(const Heard& h) {
    // "C:\Sounds\start-1-1.wav" -> "start r0 b0"
    std::string name = h.file.substr(h.file.rfind('\\') + 1);
    name = name.substr(0, name.size() - 4);
    const std::size_t d1 = name.find('-'), d2 = name.rfind('-');
    return name.substr(0, d1) + " r" + std::to_string(std::stoi(name.substr(d1 + 1, d2 - d1 - 1)) - 1) + " b" +
           std::to_string(std::stoi(name.substr(d2 + 1)) - 1);
}

// With these settings the rounds run from 19:15 to 19:29, 19:31 to 19:45 and 19:47 to 20:01. The
// warning time of 1 minute puts a warning into the last board of each round, at 19:28 in the
// first.
TEST_F(ClockTest, AWholeSessionSecondBySecond) {
    numberedSchema();
    setSetting("Hand Time", "7");
    setSetting("Changeover", "2");
    setSetting("Warning", "1");
    setNumber("Boards per Round", 2);
    setNumber("Rounds", 3);
    setNumber("Options", clockwend::OptionAutoSwitch);
    frmMain& f = start(at(19, 7, 42));
    EXPECT_EQ(checked("AutoSwitch"), vbChecked);
    EXPECT_EQ(f.Caption(), "Clockwend.  Sound Schema: Session");
    // Indexes 1 and 2 are the second and third rounds. The end of round 1 thus meets an arrow
    // alone, and the end of round 2 an arrow and a skip together.
    setChecked("cbArrow", 1, true);
    setChecked("cbArrow", 2, true);
    setChecked("cbSkip", 2, true);
    setChecked("Pause", -1, false);
    // Counts whole seconds and divides by 86400 to get days, so that no rounding error builds up
    // over the 3301 ticks. The range begins before round 1 and goes on past the end of round 3.
    for (std::int64_t s = clockwend::ToSeconds(at(19, 10)); s <= clockwend::ToSeconds(at(20, 5)); ++s)
        tickAt(static_cast<double>(s) / 86400.0);

    std::vector<std::string> calls;
    std::vector<std::string> shown;
    for (const Heard& h : heard) {
        calls.push_back(call(h));
        shown.push_back(h.roundShown + " / " + h.boardShown);
    }
    // The arrow and skip sounds take the place of the move sound and belong to the round that
    // follows, though they carry the number of the round just ended. When both apply, the skip
    // comes first. After the last round no round follows, so the plain move sound plays.
    EXPECT_EQ(calls, (std::vector<std::string>{"start r0 b0", "next r0 b1", "warning r0 b1", "arrow r0 b2",
                                               "start r1 b0", "next r1 b1", "warning r1 b1", "skip r1 b2",
                                               "arrow r1 b2", "start r2 b0", "next r2 b1", "warning r2 b1",
                                               "move r2 b2"}));
    // each sound comes while the lines still show what went before
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Round 1 / Not Yet Started", "Round 1 / First Board", "Round 1 / Last Board",
                         "Round 1 / Last Board", "Move For / Round 2", "Round 2 / First Board",
                         "Round 2 / Last Board", "Round 2 / Last Board", "Round 2 / Last Board",
                         "Move For / Last Round", "Last Round / First Board", "Last Round / Last Board",
                         "Last Round / Last Board"}));
    EXPECT_EQ(label("lbCurrentRound"), "End of");
    EXPECT_EQ(label("lbCurrentBoard"), "Competition");
    EXPECT_EQ(label("lbTimeLeft"), "");
    EXPECT_EQ(foreColor(ctl("lbCurrentRound")), vbButtonText);
    // A round is ticked as completed once play has gone on to a later one, so the last round stays
    // open even at the end.
    EXPECT_EQ(checked("Completed", 0), vbChecked);
    EXPECT_EQ(checked("Completed", 1), vbChecked);
    EXPECT_EQ(checked("Completed", 2), vbUnchecked);
    EXPECT_FALSE(ctl("RoundStart", 0)->isEnabled());
    // the clock's own window came forward at the start of round 3; at the end
    // no main application was there, so Auto Switch went off
    EXPECT_EQ(raised, (std::vector<QWidget*>{&f}));
    EXPECT_EQ(checked("AutoSwitch"), vbUnchecked);
    // Auto Switch is cleared in the stored options too, not only in the box.
    EXPECT_EQ(clockwend::GetOptions() & clockwend::OptionAutoSwitch, 0);
}

TEST_F(ClockTest, AutoSwitchFindsTheMainApplication) {
    // A visible window with this title is what the switch looks for. As it is found here, Auto
    // Switch stays ticked, unlike at the end of the session above.
    QWidget brannock;
    brannock.setWindowTitle("Brannock - Club Night");
    brannock.show();
    setNumber("Boards per Round", 1);
    setNumber("Rounds", 4);
    setSetting("Hand Time", "1");
    setSetting("Changeover", "1");
    setNumber("Options", clockwend::OptionAutoSwitch);
    frmMain& f = start(at(18, 59));
    setChecked("Pause", -1, false);
    // rounds start 19:00, 19:02, 19:04, 19:06; each ends a minute later
    for (int m = 0; m <= 8; ++m) tickAt(at(19, m, 30));
    // The ticks at half past each minute fall by turns into a round and into the time after it:
    // 19:00:30 is in round 1 and 19:01:30 after it. The last tick, at 19:08:30, comes when the
    // session is already over and raises nothing more.
    EXPECT_EQ(raised, (std::vector<QWidget*>{&f, &brannock, &f, &brannock}));
    EXPECT_EQ(checked("AutoSwitch"), vbChecked);
}

TEST_F(ClockTest, BeforeTheFirstRoundThenPausedAndResumedInALaterBoard) {
    setNumber("Boards per Round", 3);
    start(at(19, 7, 42));
    setChecked("Pause", -1, false);
    // The start sound comes with the first tick that is not paused, even 7 minutes before the
    // round. The time left runs to the end of the first board: 19:15 plus 7 minutes is 19:22,
    // which is 14:00 away.
    tickAt(at(19, 8, 0));
    EXPECT_EQ(label("lbCurrentRound"), "Round 1");
    EXPECT_EQ(label("lbCurrentBoard"), "First Board");
    EXPECT_EQ(label("lbTimeLeft"), "14:00");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].file, "C:\\windows\\Media\\Chimes.wav");
    setChecked("Pause", -1, true);
    // These ticks pass both the round's start at 19:15 and the change of board at 19:22, and
    // neither makes a sound during the pause.
    for (int m = 9; m < 26; ++m) tickAt(at(19, m, 0));
    EXPECT_EQ(heard.size(), 1u);
    setChecked("Pause", -1, false);
    // The second board runs from 19:22 to 19:29, so the first tick after the pause finds the board
    // changed and plays one sound. The tick a second later finds nothing new.
    tickAt(at(19, 26, 1));
    tickAt(at(19, 26, 2));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].file, "C:\\windows\\Media\\Ding.wav");
    EXPECT_EQ(label("lbCurrentBoard"), "Second Board");
}

TEST_F(ClockTest, NoTickRunsWhileASoundPlays) {
    start(at(19, 14));
    setChecked("Pause", -1, false);
    // Begins as true, so that the test also fails if no sound is played at all.
    bool timerRanDuringSound = true;
    // Takes the place of the recording player for the rest of this test; TearDown puts back the
    // one saved in SetUp.
    dz::sound::setPlayer([&](const std::string&) {
        timerRanDuringSound = form->findChild<dz::forms::Timer*>("Timer1")->isRunning();
    });
    tickAt(at(19, 15));
    EXPECT_FALSE(timerRanDuringSound);
    EXPECT_TRUE(form->findChild<dz::forms::Timer*>("Timer1")->isRunning());
}

TEST_F(ClockTest, TypedStarts) {
    start(at(19, 0));
    // Minutes need two digits and the separator is a colon. A text that breaks either rule turns
    // the box pink and leaves the schedule alone.
    typeStart(0, "7:3");
    EXPECT_EQ(backColor(ctl("RoundStart", 0)), dz::forms::RGB(255, 128, 128));
    typeStart(0, "7.30");
    EXPECT_EQ(backColor(ctl("RoundStart", 0)), dz::forms::RGB(255, 128, 128));
    EXPECT_EQ(startText(1), "19:31");  // the schedule stayed
    // The leading blank is accepted, and the box is rewritten without it. The round then ends at
    // 7:30 + 14 = 7:44, and the next starts at 7:46.
    typeStart(0, " 7:30");
    EXPECT_EQ(backColor(ctl("RoundStart", 0)), vbWindowBackground);
    EXPECT_EQ(startText(0), "7:30");
    EXPECT_EQ(label("RoundEnd(0)"), "7:44");
    EXPECT_EQ(startText(1), "7:46");
    // earlier than the previous round: taken, and later rows follow it
    typeStart(2, "7:20");
    EXPECT_EQ(startText(2), "7:20");
    // 7:20 plus 16 minutes is 7:36. A start changes only its own row and later ones, which is why
    // row 1 keeps 7:46.
    EXPECT_EQ(startText(3), "7:36");
    EXPECT_EQ(startText(1), "7:46");
}

TEST_F(ClockTest, TwelveHourStarts) {
    start(at(18, 0));  // an evening session: "before 1pm" unticked
    setChecked("Use12HourClock", -1, true);
    EXPECT_TRUE(ctl("MorningStart")->isVisibleTo(form.get()));
    EXPECT_EQ(checked("MorningStart"), vbUnchecked);
    // 18:00 is itself a quarter, so the first start is 18:15, shown without its half of the day.
    EXPECT_EQ(startText(0), "6:15");
    // The first round has no earlier start to go by, so the MorningStart box decides: unticked
    // makes 7:30 into 19:30, ticked makes 7:31 into 07:31.
    typeStart(0, "7:30");
    EXPECT_EQ(dz::rt::FormatDate(form->Schedule().RoundStarts[0], "hh:nn"), "19:30");
    EXPECT_EQ(startText(1), "7:46");
    typeStart(1, "8:00");  // the evening half, near the previous round
    // 20:00 is half an hour from the previous start at 19:30, while 08:00 is eleven and a half
    // hours away.
    EXPECT_EQ(dz::rt::FormatDate(form->Schedule().RoundStarts[1], "hh:nn"), "20:00");
    setChecked("MorningStart", -1, true);
    typeStart(0, "7:31");
    EXPECT_EQ(dz::rt::FormatDate(form->Schedule().RoundStarts[0], "hh:nn"), "07:31");
    // An hour of 12 is noon whichever way the box is set, so both of these entries keep their
    // hour.
    typeStart(0, "12:15");
    EXPECT_EQ(dz::rt::FormatDate(form->Schedule().RoundStarts[0], "hh:nn"), "12:15");
    setChecked("MorningStart", -1, false);
    typeStart(0, "12:16");
    EXPECT_EQ(dz::rt::FormatDate(form->Schedule().RoundStarts[0], "hh:nn"), "12:16");
    // a minute later in 12-hour form stays in its half of the day
    typeStart(0, "7:30");
    form->Plus1_Click(0);
    EXPECT_EQ(dz::rt::FormatDate(form->Schedule().RoundStarts[0], "hh:nn"), "19:31");
    EXPECT_EQ(startText(0), "7:31");
    // The stored start holds the full time of day, so going back to the 24-hour clock only changes
    // how it is shown.
    setChecked("Use12HourClock", -1, false);
    EXPECT_EQ(startText(0), "19:31");
    EXPECT_FALSE(ctl("MorningStart")->isVisibleTo(form.get()));
}

TEST_F(ClockTest, MinuteButtonsMoveTheFirstOpenRound) {
    start(at(19, 0));
    form->Plus1_Click(0);
    EXPECT_EQ(startText(0), "19:16");
    EXPECT_EQ(startText(1), "19:32");
    setChecked("Completed", 0, true);
    EXPECT_FALSE(ctl("RoundStart", 0)->isEnabled());
    // With the first round completed, the menu command acts on the second: 19:32 goes back to
    // 19:31 and the completed row keeps 19:16.
    menu("mnuSubtractMinute")->click();
    EXPECT_EQ(startText(0), "19:16");
    EXPECT_EQ(startText(1), "19:31");
    // The button in a row moves that row, whereas the menu has to find the first open one.
    form->Minus1_Click(1);
    EXPECT_EQ(startText(1), "19:30");
}

TEST_F(ClockTest, AChangedHandTimeResetsATypedStartAfterACompletedRound) {
    start(at(19, 0));
    setChecked("Completed", 0, true);
    typeStart(1, "19:40");
    EXPECT_EQ(startText(1), "19:40");
    // The open rounds are worked out afresh, each from the one before it. Two hands of 8 minutes
    // end round 1 at 19:31, and 2 minutes more give 19:33, so the typed 19:40 is lost.
    type("tbPerHand", "8");
    EXPECT_EQ(startText(0), "19:15");
    EXPECT_EQ(label("RoundEnd(0)"), "19:31");
    EXPECT_EQ(startText(1), "19:33");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Hand Time"), "8");
}

TEST_F(ClockTest, TimingBoxes) {
    start(at(19, 0));
    type("tbFinal", "9");  // longer than the hand: cut to it
    EXPECT_EQ(text("tbFinal"), "7");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Warning"), "7");
    // The warning may not exceed the hand time, so lowering the hand to 6.5 takes the warning of 7
    // down with it. Two hands now make 13 minutes, and the round ends at 19:28.
    type("tbPerHand", "6.5");  // below the warning: the warning follows
    EXPECT_EQ(text("tbFinal"), "6.5");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Hand Time"), "6.5");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Warning"), "6.5");
    EXPECT_EQ(label("RoundEnd(0)"), "19:28");
    // No number, a negative one, one above the range and an empty box: none of them reaches the
    // schedule or the registry, where the last good 6.5 stays.
    for (const char* bad : {"abc", "-2", "75", ""}) {
        type("tbPerHand", bad);
        EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Hand Time"), "6.5") << bad;
        EXPECT_EQ(label("RoundEnd(0)"), "19:28") << bad;
    }
    // 0.996 of a minute is 59.76 seconds, which rounds to 60 and carries into the minutes. Counted
    // from the round's end at 19:28, that puts the next start at 19:36.
    type("tbChangeover", "7.996");  // rounds to 8 minutes
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Changeover"), "8");
    EXPECT_EQ(startText(1), "19:36");
}

TEST_F(ClockTest, BoardsAndRoundsStayInRange) {
    start(at(19, 0));
    auto* boards = ctl<UpDown>("ChangeBoards");
    // More clicks than the range has steps, so that the count has to stop at its limit; the loops
    // below do the same at the other ends.
    for (int i = 0; i < 15; ++i) boards->clickUp();
    EXPECT_EQ(label("lBoardsPerRound"), "10");
    for (int i = 0; i < 15; ++i) boards->clickDown();
    EXPECT_EQ(label("lBoardsPerRound"), "1");
    auto* rounds = ctl<UpDown>("ChangeRounds");
    for (int i = 0; i < 30; ++i) rounds->clickUp();
    EXPECT_EQ(label("lRounds"), "25");
    EXPECT_TRUE(ctl("RoundPrompt", 24)->isVisibleTo(form.get()));
    for (int i = 0; i < 30; ++i) rounds->clickDown();
    EXPECT_EQ(label("lRounds"), "2");
    type("tbPerHand", "8");  // the next save takes the rounds
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, Key, "Rounds"), 2u);
}

// The clock is read from every table: it opens over the whole screen.
TEST_F(ClockTest, OpensMaximised) {
    frmMain& f = start(at(19, 0));
    f.Show();
    EXPECT_EQ(f.WindowState(), vbMaximized);
}

TEST_F(ClockTest, TheScheduleHidesOnlyOnANarrowWindow) {
    frmMain& f = start(at(19, 0));
    f.Show();
    // 13890 still counts as narrow and 13905, further down, as wide, so the two sizes enclose the
    // limit.
    f.setClientSize(13890, 11000);
    EXPECT_FALSE(f.WideWindow);
    EXPECT_TRUE(ctl("Schedule")->isVisible());
    // On a narrow window a click on one of the large lines hides the schedule. The display then
    // moves to the left edge, and a button appears that brings the schedule back.
    ctl<Label>("lbCurrentBoard")->Click();
    EXPECT_FALSE(ctl("Schedule")->isVisible());
    EXPECT_TRUE(ctl("Shower")->isVisible());
    EXPECT_EQ(Left(ctl("MainDisplay")), 0);
    EXPECT_FALSE(menu("mnuViewSchedule")->Checked());
    dz::forms::testing::saveScreenshot(&f, "Clockwend/frmMain-schedule-hidden");
    f.setClientSize(13600, 11000);  // every resize shows it again
    EXPECT_TRUE(ctl("Schedule")->isVisible());
    EXPECT_EQ(Left(ctl("MainDisplay")), 3480);
    menu("mnuViewSchedule")->click();
    EXPECT_FALSE(ctl("Schedule")->isVisible());
    ctl<CommandButton>("ShowSchedule")->click();
    EXPECT_TRUE(ctl("Schedule")->isVisible());

    f.setClientSize(13905, 11000);
    EXPECT_TRUE(f.WideWindow);
    // A wide window has room for both, so neither the click nor the menu command hides the
    // schedule, and the menu item stays ticked.
    ctl<Label>("lbTimeNow")->Click();
    EXPECT_TRUE(ctl("Schedule")->isVisible());
    menu("mnuViewSchedule")->click();
    EXPECT_TRUE(menu("mnuViewSchedule")->Checked());
    EXPECT_TRUE(ctl("Schedule")->isVisible());
}

TEST_F(ClockTest, ResumingPlayHidesTheScheduleOnANarrowWindow) {
    frmMain& f = start(at(19, 0));
    f.Show();
    f.setClientSize(13500, 11000);
    // Play puts the large lines first and hides the schedule; pausing brings it back for changes.
    setChecked("Pause", -1, false);
    EXPECT_FALSE(ctl("Schedule")->isVisible());
    setChecked("Pause", -1, true);
    EXPECT_TRUE(ctl("Schedule")->isVisible());
}

TEST_F(ClockTest, ScreenSaverHeldOffForTheRun) {
    // Has to be set before start(), since the form asks while loading and remembers the answer.
    saver->active = true;
    start(at(19, 0));
    EXPECT_TRUE(form->ScreenSaverWasActive);
    EXPECT_EQ(saver->calls, (std::vector<std::string>{"Inhibit"}));
    // Leaving through the menu unloads the form, and that releases the hold with the cookie it was
    // given. TearDown then finds the form unloaded and does not unload it again.
    menu("mnuFileExit")->click();
    EXPECT_FALSE(form->isLoaded());
    EXPECT_EQ(saver->calls, (std::vector<std::string>{"Inhibit", "UnInhibit 7"}));
}

TEST_F(ClockTest, ScreenSaverNotActiveIsLeftAlone) {
    start(at(19, 0));
    EXPECT_FALSE(form->ScreenSaverWasActive);
    form->Unload();
    // Without an active saver no hold is taken, so there is none to release at the end.
    EXPECT_TRUE(saver->calls.empty());
}

TEST_F(ClockTest, PlayListInTurn) {
    dz::fs::makeFolders("C:\\Lists");
    for (const char* n : {"one", "two", "three"}) dz::fs::writeFile(std::string("C:\\Lists\\") + n + ".wav", "RIFF");
    // Covers a name without an extension, a comment line and a name with one. The names are
    // relative, so they are looked up in the list's own folder.
    dz::fs::writeFile("C:\\Lists\\night.txt", "one\r\n' two comes next\r\ntwo.wav\r\nthree\r\n");
    start(at(19, 0));
    // Scripted before the click, because the click opens the dialog and does not return until it
    // is answered.
    script.expectOpen("C:\\Lists\\night.txt", "Select play list file");
    menu("mnuFilePlayList")->click();
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    EXPECT_EQ(script.dialogs()[0].initDir, "C:\\windows\\Media");
    EXPECT_EQ(form->Caption(), "Clockwend.  Play List: C:\\Lists\\night.txt");
    EXPECT_TRUE(menu("mnuFilePlayList")->Checked());
    EXPECT_FALSE(menu("mnuFileSounds")->Checked());
    EXPECT_EQ(clockwend::GetOptions() & clockwend::OptionPlayList, clockwend::OptionPlayList);
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "PlayList"), "C:\\Lists\\night.txt");
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, Key, "Sounds"), "C:\\Lists\\");
    setChecked("Pause", -1, false);
    for (int m = 15; m <= 31; ++m) tickAt(at(19, m, 0));
    std::vector<std::string> files;
    for (const Heard& h : heard) files.push_back(h.file);
    // The sounds come at 19:15, 19:22, 19:29 and 19:31. The fourth is the start of round 2, at
    // place 3 * 1 + 0 = 3, and in a list of three that leads back to the first file.
    EXPECT_EQ(files, (std::vector<std::string>{"C:\\Lists\\one.wav", "C:\\Lists\\two.wav", "C:\\Lists\\three.wav",
                                               "C:\\Lists\\one.wav"}));
}

TEST_F(ClockTest, PlayListThatNoLongerLoadsAtStart) {
    setNumber("Options", clockwend::OptionPlayList);
    setSetting("PlayList", "C:\\Lists\\gone.txt");
    // The list is loaded during start(), so the answer to its warning must be scripted before
    // that.
    script.expectBox("File not found", "Play list file:\r\n  C:\\Lists\\gone.txt\r\n not found.", vbOK);
    start(at(19, 0));
    EXPECT_FALSE(form->PlayListMode);
    EXPECT_EQ(form->Caption(), "Clockwend.  Sound Schema: Normal");
    // The option is cleared in the registry as well, so the next start does not try the missing
    // list again.
    EXPECT_EQ(clockwend::GetOptions() & clockwend::OptionPlayList, 0);
}

TEST_F(ClockTest, PlayListWithNoUsableNameInPlayListModeFallsBackOnTheNextSound) {
    dz::fs::makeFolders("C:\\Lists");
    dz::fs::writeFile("C:\\Lists\\a.wav", "RIFF");
    dz::fs::writeFile("C:\\Lists\\good.txt", "a\r\n");
    dz::fs::writeFile("C:\\Lists\\empty.txt", "' nothing\r\n");
    start(at(19, 0));
    ASSERT_TRUE(form->LoadPlayList("C:\\Lists\\good.txt"));
    script.expectBox("No sound files found", "No sound file names found in play list file C:\\Lists\\empty.txt",
                     vbOK);
    EXPECT_FALSE(form->LoadPlayList("C:\\Lists\\empty.txt"));
    // A list that fails to load leaves the mode on for the moment. The next sound finds no file to
    // take from the list, ends the mode and plays the name it was given.
    EXPECT_TRUE(form->PlayListMode);
    form->PlaySound("C:\\windows\\Media\\Ding.wav", 0, 1, false);
    EXPECT_FALSE(form->PlayListMode);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].file, "C:\\windows\\Media\\Ding.wav");
    EXPECT_EQ(form->Caption(), "Clockwend.  Sound Schema: Normal");
}

TEST_F(ClockTest, PlaySoundReportsOnlyWhenAsked) {
    start(at(19, 0));
    // the tick never asks: the player gets the name and passes over what it cannot play
    form->PlaySound("C:\\Sounds\\gone.wav", 0, 0, false);
    EXPECT_EQ(heard.size(), 1u);
    // An empty name and a numbered name without files stay silent even when a report is asked for,
    // so no box is scripted for either.
    form->PlaySound("", 0, 0, true);
    form->PlaySound("C:\\Sounds\\none?r?", 0, 0, true);  // no numbered file: nothing, silently
    EXPECT_EQ(heard.size(), 1u);
    script.expectBox("Sound file not found", "Sound file C:\\Sounds\\gone.wav not found.", vbOK);
    // When the report is asked for, a missing file gives the box and does not reach the player, so
    // the count stays at 1.
    form->PlaySound("C:\\Sounds\\gone.wav", 1, 1, true);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(ClockTest, HelpAndAbout) {
    start(at(19, 0));
    menu("mnuHelpContents")->click();
    menu("mnuHelpIndex")->click();
    ASSERT_EQ(script.helpRequests().size(), 2u);
    EXPECT_EQ(script.helpRequests()[0].command, cdlHelpContents);
    EXPECT_EQ(script.helpRequests()[0].helpFile, "C:\\Program Files\\Clockwend\\Clockwend.hlp");
    EXPECT_EQ(script.helpRequests()[0].page, "C:\\Program Files\\Clockwend\\Clockwend.help\\index.html");
    EXPECT_EQ(script.helpRequests()[1].command, cdlHelpFinder);
    std::string caption, line;
    // The texts are copied out while the dialog is up, and Hide() then ends the modal call so that
    // the click can return.
    script.onShowModal("frmAbout", [&](Form& about) {
        caption = about.Caption();
        line = about.control<Label>("Label1")->Caption();
        about.Hide();
    });
    menu("mnuHelpAbout")->click();
    EXPECT_EQ(caption, "Clockwend");
    EXPECT_EQ(line, "Clockwend Application.");
}

TEST_F(ClockTest, Screenshot) {
    setNumber("Rounds", 12);
    setNumber("Boards per Round", 3);
    frmMain& f = start(at(19, 7, 42), "/s4 /a6");
    f.Show();
    // Well above the narrow limit, so the schedule stays beside the display even though play is
    // resumed next.
    f.setClientSize(20000, 11400);
    setChecked("Pause", -1, false);
    // 19:23:12 is 72 seconds into the second of the three boards, so the picture shows a round in
    // progress.
    tickAt(at(19, 23, 12));
    ASSERT_FALSE(dz::forms::testing::saveScreenshot(&f, "Clockwend/frmMain").empty());
}

} // namespace
