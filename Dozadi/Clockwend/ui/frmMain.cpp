/*
 * Runs the clock's main window and ties its controls to the timing data in schedule_. The
 * constructor builds and connects the controls; Form_Load then fills them from the registry and
 * the command line and starts Timer1 last. Edits go from a control's handler into schedule_, and
 * showRows writes the computed times back with SuppressChange set, so that the program's own
 * writes are not taken for typing. On a tick, Timer1_Timer packs the control states into a
 * TickInput, lets Tick decide and carries out the result. Times are fractions of a day, and round
 * indexes count from zero.
 */
#include "Clockwend/ui/frmMain.h"

#include "Clockwend/core/CommandLine.h"
#include "Clockwend/core/Globals.h"
#include "Clockwend/core/Settings.h"
#include "Clockwend/core/Sounds.h"
#include "Clockwend/ui/frmSettings.h"
#include "platform/desktop/ScreenSaver.h"
#include "platform/forms/App.h"
#include "platform/forms/Help.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Units.h"
#include "platform/outside/windows/FindWindow.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"
#include "platform/sound/Sound.h"
#include "shared/LegacySettingsStore.h"
#include "shared/forms/frmAbout.h"

using namespace dz::forms;
using namespace clockwend;
namespace LS = LegacySettingsStore;

namespace {

constexpr std::int32_t LightRed = RGB(255, 128, 128);
constexpr int StripHeight = 960;
constexpr int ColumnWidth = 3375;
constexpr int DisplayLeft = 3480;
// A window wider than this shows the schedule all the time; otherwise the user can hide the
// schedule to give the four lines the full width.
constexpr int WideTwips = 13900;

Label* addLabel(Form& f, const std::string& name, const std::string& caption, QWidget* parent, int left, int top,
                int width, int height = 255) {
    auto* l = f.addControl<Label>(name, parent);
    l->setUseMnemonic(false);
    l->setCaption(caption);
    Move(l, left, top, width, height);
    return l;
}

std::string indexed(const char* name, int i) { return std::string(name) + "(" + std::to_string(i) + ")"; }

bool ticked(const CheckBox* box) { return box->Value() == vbChecked; }

} // namespace

frmMain::frmMain(std::string commandLine, std::string programFolder)
    : Form("frmMain"), commandLine_(std::move(commandLine)) {
    helpFile_ = JoinPath(programFolder, "Clockwend.hlp", "\\");
    // The dialog must exist before the first UpdateSoundModeCaption, which asks it for the schema
    // name. It is kept for the life of this form and not made anew for each opening.
    settings_ = std::make_unique<frmSettings>(*this);
    buildControls();
    // The clock is read from every table of the room: it opens over the
    // whole screen.
    setWindowState(vbMaximized);
}

// Defined here, where frmSettings and frmAbout are complete types, as their unique_ptr members
// need to destroy them.
frmMain::~frmMain() = default;

void frmMain::buildControls() {
    setCaption("Clockwend");

    // the menus
    MenuItem* file = addMenu(*this, "mnuFile", "&File");
    mnuFileSounds = file->add("mnuFileSounds", "&Sounds");
    mnuFilePlayList = file->add("mnuFilePlayList", "&Play List");
    file->addSeparator("mnuFileSep");
    MenuItem* exitItem = file->add("mnuFileExit", "E&xit");
    MenuItem* view = addMenu(*this, "mnuView", "&View");
    mnuViewSchedule = view->add("mnuViewSchedule", "&Schedule");
    mnuViewSchedule->setChecked(true);
    MenuItem* time = addMenu(*this, "mnuTime", "&Time");
    MenuItem* addMinute = time->add("mnuAddMinute", "&Add 1 minute");
    MenuItem* subtractMinute = time->add("mnuSubtractMinute", "&Subtract 1 minute");
    MenuItem* help = addMenu(*this, "mnuHelp", "&Help");
    MenuItem* contents = help->add("mnuHelpContents", "&Contents");
    MenuItem* index = help->add("mnuHelpIndex", "&Index");
    MenuItem* about = help->add("mnuHelpAbout", "&About");
    connect(mnuFileSounds, &MenuItem::Click, this, [this] { mnuFileSounds_Click(); });
    connect(mnuFilePlayList, &MenuItem::Click, this, [this] { mnuFilePlayList_Click(); });
    connect(exitItem, &MenuItem::Click, this, [this] { mnuFileExit_Click(); });
    connect(mnuViewSchedule, &MenuItem::Click, this, [this] { mnuViewSchedule_Click(); });
    connect(addMinute, &MenuItem::Click, this, [this] { mnuAddMinute_Click(); });
    connect(subtractMinute, &MenuItem::Click, this, [this] { mnuSubtractMinute_Click(); });
    connect(contents, &MenuItem::Click, this, [this] { mnuHelpContents_Click(); });
    connect(index, &MenuItem::Click, this, [this] { mnuHelpIndex_Click(); });
    connect(about, &MenuItem::Click, this, [this] { mnuHelpAbout_Click(); });

    // the timing controls along the top
    addLabel(*this, "lPerHand", "Minutes per hand:", nullptr, 120, 150, 1860);
    tbPerHand = addControl<TextBox>("tbPerHand");
    Move(tbPerHand, 1980, 105, 660, 330);
    addLabel(*this, "lChangeover", "Time taken to move:", nullptr, 2880, 150, 2100);
    tbChangeover = addControl<TextBox>("tbChangeover");
    Move(tbChangeover, 4980, 105, 660, 330);
    addLabel(*this, "lFinal", "Final Warning:", nullptr, 5880, 150, 1560);
    tbFinal = addControl<TextBox>("tbFinal");
    Move(tbFinal, 7440, 105, 660, 330);
    addLabel(*this, "lFinalNote", "minutes before end of round (zero for no final warning).", nullptr, 8220, 150,
             6000);

    addLabel(*this, "lBoards", "Boards/round:", nullptr, 120, 570, 1500);
    lBoardsPerRound = addLabel(*this, "lBoardsPerRound", "", nullptr, 1620, 570, 360);
    ChangeBoards = addControl<UpDown>("ChangeBoards");
    Move(ChangeBoards, 1980, 510, 300, 390);
    ChangeBoards->setMin(1);
    ChangeBoards->setMax(MaxBoards);
    addLabel(*this, "lRoundsCaption", "Rounds:", nullptr, 2640, 570, 900);
    lRounds = addLabel(*this, "lRounds", "", nullptr, 3540, 570, 360);
    ChangeRounds = addControl<UpDown>("ChangeRounds");
    Move(ChangeRounds, 3900, 510, 300, 390);
    ChangeRounds->setMin(2);
    ChangeRounds->setMax(MaxRounds);
    Pause = addControl<CheckBox>("Pause");
    Pause->setCaption("Pause");
    Pause->setStyleSheet("QCheckBox { border: 1px solid palette(mid); border-radius: 3px; padding: 2px 6px; }"
                         "QCheckBox:checked { background: palette(midlight); }");
    Move(Pause, 4560, 510, 1200, 390);
    Use12HourClock = addControl<CheckBox>("Use12HourClock");
    Use12HourClock->setCaption("Use 12 hour clock");
    Move(Use12HourClock, 6000, 540, 2400, 300);
    MorningStart = addControl<CheckBox>("MorningStart");
    MorningStart->setCaption("Competition starts before 1pm");
    Move(MorningStart, 8460, 540, 3600, 300);
    MorningStart->setVisible(false);
    AutoSwitch = addControl<CheckBox>("AutoSwitch");
    AutoSwitch->setCaption("Auto Switch");
    Move(AutoSwitch, 12120, 540, 1800, 300);

    // the schedule column
    ScheduleFrame = addControl<Frame>("Schedule");
    Move(ScheduleFrame, 60, StripHeight, ColumnWidth, 960 + MaxRounds * 360 + 120);
    auto* plus = addControl<CommandButton>("Plus1(0)", ScheduleFrame);
    plus->setCaption("+1");
    Move(plus, 120, 180, 720, 360);
    auto* minus = addControl<CommandButton>("Minus1(0)", ScheduleFrame);
    minus->setCaption("-1");
    Move(minus, 900, 180, 720, 360);
    connect(plus, &CommandButton::Click, this, [this] { Plus1_Click(0); });
    connect(minus, &CommandButton::Click, this, [this] { Minus1_Click(0); });
    addLabel(*this, "lStart", "Start", ScheduleFrame, 1020, 660, 720);
    addLabel(*this, "lEnd", "End", ScheduleFrame, 1800, 660, 660);
    // All MaxRounds rows are built once and later only shown or hidden by ShowRoundRows, so code
    // may loop over every row whatever the round count is. Rows are 360 apart: row 2 has its top
    // at 960 + 2 * 360 = 1680.
    for (int i = 0; i < MaxRounds; ++i) {
        const int top = 960 + i * 360;
        RoundPrompt[i] = addLabel(*this, indexed("RoundPrompt", i), "Round " + std::to_string(i + 1), ScheduleFrame,
                                  60, top + 45, 900);
        RoundStart[i] = addControl<TextBox>(indexed("RoundStart", i), ScheduleFrame);
        Move(RoundStart[i], 960, top, 780, 315);
        RoundEnd[i] = addLabel(*this, indexed("RoundEnd", i), "", ScheduleFrame, 1800, top + 45, 600);
        Completed[i] = addControl<CheckBox>(indexed("Completed", i), ScheduleFrame);
        Completed[i]->setToolTip("Round over");
        Move(Completed[i], 2400, top + 30, 300, 270);
        cbArrow[i] = addControl<CheckBox>(indexed("cbArrow", i), ScheduleFrame);
        cbArrow[i]->setToolTip("Arrow switch round");
        Move(cbArrow[i], 2700, top + 30, 300, 270);
        cbSkip[i] = addControl<CheckBox>(indexed("cbSkip", i), ScheduleFrame);
        cbSkip[i]->setToolTip("Skip round");
        Move(cbSkip[i], 3000, top + 30, 300, 270);
        connect(RoundStart[i], &TextBox::Change, this, [this, i] { RoundStart_Change(i); });
        connect(Completed[i], &CheckBox::Click, this, [this, i] { Completed_Click(i); });
    }

    // the small frame shown instead of the schedule
    Shower = addControl<Frame>("Shower");
    Move(Shower, 60, StripHeight, ColumnWidth, 2400);
    auto* plus1 = addControl<CommandButton>("Plus1(1)", Shower);
    plus1->setCaption("+1");
    Move(plus1, 120, 240, 720, 360);
    auto* minus1 = addControl<CommandButton>("Minus1(1)", Shower);
    minus1->setCaption("-1");
    Move(minus1, 900, 240, 720, 360);
    auto* showSchedule = addControl<CommandButton>("ShowSchedule", Shower);
    showSchedule->setCaption("Show Schedule");
    Move(showSchedule, 120, 780, 1800, 390);
    auto* hint = addLabel(*this, "lShowerNote",
                          "To subsequently hide the schedule, click on any of the large text displays.", Shower, 120,
                          1320, 3100, 900);
    hint->setWordWrap(true);
    connect(plus1, &CommandButton::Click, this, [this] { Plus1_Click(1); });
    connect(minus1, &CommandButton::Click, this, [this] { Minus1_Click(1); });
    connect(showSchedule, &CommandButton::Click, this, [this] { ShowSchedule_Click(); });
    Shower->setVisible(false);

    // the four lines
    MainDisplay = addControl<Frame>("MainDisplay");
    MainDisplay->setFlat(true);
    MainDisplay->setStyleSheet("QGroupBox#MainDisplay { border: none; margin: 0; padding: 0; }");
    const char* const names[] = {"lbTimeNow", "lbCurrentRound", "lbCurrentBoard", "lbTimeLeft"};
    std::array<Label*, 4> lines{};
    for (int i = 0; i < 4; ++i) {
        // The lines sit 1680 apart, at 0, 1680, 3360 and 5040; layoutDisplay relies on this step
        // for the frame's height of 4 * 1680.
        lines[i] = addLabel(*this, names[i], "", MainDisplay, 0, i * 1680, 9000, 1455);
        setControlFont(lines[i], "Arial", 72, true);
        lines[i]->setAlignment(2);
        connect(lines[i], &Label::Click, this, [this] { HideSchedule(); });
    }
    lbTimeNow = lines[0];
    lbCurrentRound = lines[1];
    lbCurrentBoard = lines[2];
    lbTimeLeft = lines[3];
    // These texts are also data: each tick hands the shown captions to Tick, so the first one
    // after Pause is lifted starts from them.
    lbCurrentRound->setCaption("Round 1");
    lbCurrentBoard->setCaption("Not Yet Started");

    Timer1 = new Timer("Timer1", this);
    Timer1->setInterval(1000);
    Timer1->setEnabled(false);  // runs from the end of the load
    connect(Timer1, &Timer::Tick, this, [this] { Timer1_Timer(); });

    connect(tbPerHand, &TextBox::Change, this, [this] { tbPerHand_Change(); });
    connect(tbChangeover, &TextBox::Change, this, [this] { tbChangeover_Change(); });
    connect(tbFinal, &TextBox::Change, this, [this] { tbFinal_Change(); });
    connect(ChangeBoards, &UpDown::Change, this, [this] { ChangeBoards_Change(); });
    connect(ChangeRounds, &UpDown::Change, this, [this] { ChangeRounds_Change(); });
    connect(Use12HourClock, &CheckBox::Click, this, [this] { Use12HourClock_Click(); });
    connect(Pause, &CheckBox::Click, this, [this] { Pause_Click(); });
    connect(AutoSwitch, &CheckBox::Click, this, [this] { AutoSwitch_Click(); });

    setClientSize(13800, StripHeight + 960 + MaxRounds * 360 + 240);
}

// ---- start-up and end ----

void frmMain::Form_Load() {
    // Remembered so that Form_Unload turns the screen saver back on only if it was on before.
    ScreenSaverWasActive = dz::desktop::screenSaverActive();
    if (ScreenSaverWasActive) dz::desktop::setScreenSaverActive(false);

    SettingsOpen = false;
    settings_->Load();
    setAppHelpFile(helpFile_);

    // While this is set, filling the timing boxes does not run their handlers' work; the handlers
    // are called by hand below, once all values are in place.
    SuppressChange = true;
    const std::int32_t options = GetOptions();
    AutoSwitch->setValue((options & OptionAutoSwitch) ? vbChecked : vbUnchecked);
    PlayListMode = (options & OptionPlayList) != 0;
    if (PlayListMode) {
        PlayListPath = LS::GetRegString(LS::HKEY_CURRENT_USER, TimerSettings, "PlayList", "");
        // A list that no longer loads turns the mode off, and UpdateSoundModeCaption below then
        // stores that, so the next start goes straight to the schema.
        if (!LoadPlayList(PlayListPath)) PlayListMode = false;
    }
    UpdateSoundModeCaption();

    schedule_.SessionStart = NextQuarterHour(dz::rt::Now());
    schedule_.RoundStarts[0] = schedule_.SessionStart;
    MorningStart->setValue(dz::rt::Hour(schedule_.SessionStart) <= 12 ? vbChecked : vbUnchecked);
    Use12HourClock_Click();

    ChangeRounds->setMax(MaxRounds);
    ChangeBoards->setMax(MaxBoards);

    const TimerValues values = ReadTimerSettings();
    // Every save during start-up writes the stored counts until the up-downs
    // take them, so that starting the clock never loses them.
    schedule_.BoardsPerRound = std::clamp(values.boardsPerRound, 1, MaxBoards);
    schedule_.SetRoundCount(values.rounds);
    tbPerHand->setText(dz::rt::CStr(values.handMinutes));
    tbChangeover->setText(dz::rt::CStr(values.changeoverMinutes));
    tbFinal->setText(dz::rt::CStr(values.warningMinutes));
    SuppressChange = false;
    // The hand time goes first because tbFinal_Change limits the warning to HandTime; called
    // earlier, it would cut the warning against a value not yet taken from the settings.
    tbPerHand_Change();
    tbChangeover_Change();
    tbFinal_Change();

    const CommandLine line = ParseCommandLine(commandLine_);
    const int boards = line.boards ? *line.boards : values.boardsPerRound;
    const int rounds = line.rounds ? *line.rounds : values.rounds;
    putUpDown(ChangeBoards, boards, &frmMain::ChangeBoards_Change);
    putUpDown(ChangeRounds, rounds, &frmMain::ChangeRounds_Change);
    // This has to follow the change of rounds, which sets RoundCount. The lists count rounds from
    // one, hence i + 1.
    for (int i = 0; i < schedule_.RoundCount; ++i) {
        cbArrow[i]->setValue(IsRoundInList(line.arrow, i + 1) ? vbChecked : vbUnchecked);
        cbSkip[i]->setValue(IsRoundInList(line.skip, i + 1) ? vbChecked : vbUnchecked);
    }
    SetRoundStart(0, schedule_.SessionStart);
    // The clock starts paused and the timer is enabled last, so the first tick finds a complete
    // schedule and no sound plays until Pause is lifted.
    Pause->setValue(vbChecked);
    Timer1->setEnabled(true);
}

// Setting an up-down to the value it already has raises no Change, so the handler is called
// directly in that case; otherwise setValue raises it. Either way the handler runs with a value in
// range: a board count of 0 becomes 1, and if the control already stands at 1, ChangeBoards_Change
// is still run.
void frmMain::putUpDown(UpDown* control, int value, void (frmMain::*handler)()) {
    const int clamped = std::clamp(value, control->Min(), control->Max());
    if (control->Value() == clamped)
        (this->*handler)();
    else
        control->setValue(clamped);
}

void frmMain::Form_Unload(int& cancel) {
    Timer1->setEnabled(false);
    if (ScreenSaverWasActive) dz::desktop::setScreenSaverActive(true);
    for (Form* f : dz::forms::forms())
        if (f != this) f->Unload();
}

// ---- schedule ----

std::string frmMain::FormatTime(double timeVal) const { return clockwend::FormatTime(timeVal, ticked(Use12HourClock)); }

std::array<bool, MaxRounds> frmMain::completedMarks() const {
    std::array<bool, MaxRounds> marks{};
    for (int i = 0; i < MaxRounds; ++i) marks[i] = ticked(Completed[i]);
    return marks;
}

// Refreshes all rows from schedule_, hidden ones too. The old flag is put back and not simply
// cleared, because Form_Load reaches this through Use12HourClock_Click while it holds the flag
// itself.
void frmMain::showRows() {
    const bool was = SuppressChange;
    SuppressChange = true;
    for (int i = 0; i < MaxRounds; ++i) {
        RoundStart[i]->setText(FormatTime(schedule_.RoundStarts[i]));
        RoundEnd[i]->setCaption(FormatTime(schedule_.RoundEndTime(i)));
    }
    SuppressChange = was;
}

void frmMain::SetRoundStart(int index, double start) {
    schedule_.SetRoundStart(index, start);
    showRows();
}

// Saves the settings from schedule_, not from the controls, so callers must have stored the new
// value there first. The completed marks go along so that Recalculate knows which rounds are over.
void frmMain::RecalculateSchedule() {
    WriteTimerSettings(schedule_);
    schedule_.Recalculate(completedMarks());
    showRows();
}

void frmMain::ShowRoundRows(int count) {
    schedule_.SetRoundCount(count);
    for (int i = 0; i < MaxRounds; ++i) {
        const bool shown = i < schedule_.RoundCount;
        for (QWidget* w : std::initializer_list<QWidget*>{RoundPrompt[i], RoundStart[i], RoundEnd[i], Completed[i],
                                                          cbArrow[i], cbSkip[i]})
            w->setVisible(shown);
    }
}

void frmMain::tickViewSchedule() {
    mnuViewSchedule->setChecked(true);
    ShowScheduleFrame();
}

void frmMain::tbPerHand_Change() {
    if (SuppressChange) return;
    const std::optional<TimingEntry> e = ParseTimingEntry(tbPerHand->Text());
    if (!e) return;
    if (e->minutes < 60) {
        schedule_.HandTime = e->duration();
        RecalculateSchedule();
        // A warning longer than the hand is cut to the hand time. Lowering the hand from 8 minutes
        // to 2 with a warning of 3 sets the box to 2; SuppressChange is off here, so
        // tbFinal_Change stores the new warning.
        if (ToSeconds(schedule_.HandTime) < ToSeconds(schedule_.FinalWarningTime))
            tbFinal->setText(dz::rt::CStr(DateToMinutes(schedule_.HandTime)));
    }
    tickViewSchedule();
}

void frmMain::tbChangeover_Change() {
    if (SuppressChange) return;
    const std::optional<TimingEntry> e = ParseTimingEntry(tbChangeover->Text());
    if (!e) return;
    if (e->minutes < 60) {
        schedule_.ChangeoverTime = e->duration();
        RecalculateSchedule();
    }
    tickViewSchedule();
}

void frmMain::tbFinal_Change() {
    if (SuppressChange) return;
    const std::optional<TimingEntry> e = ParseTimingEntry(tbFinal->Text());
    if (!e || e->minutes >= 60) return;
    schedule_.FinalWarningTime = e->duration();
    // With 7 minutes per hand, a typed 10 becomes 7. The box gets the hand text under
    // SuppressChange, or this handler would call itself; the flag can be set to false afterwards
    // because it was false on entry.
    if (ToSeconds(schedule_.FinalWarningTime) > ToSeconds(schedule_.HandTime)) {
        schedule_.FinalWarningTime = schedule_.HandTime;
        SuppressChange = true;
        tbFinal->setText(tbPerHand->Text());
        SuppressChange = false;
    }
    // Only this value is saved, without RecalculateSchedule, because the handler leaves all round
    // times alone.
    LS::SetRegString(LS::HKEY_CURRENT_USER, TimerSettings, "Warning", MinutesText(schedule_.FinalWarningTime));
    schedule_.UpdateFinalWarningText();
}

void frmMain::ChangeBoards_Change() {
    int value = ChangeBoards->Value();
    if (value <= 0 || value > MaxBoards) {
        ChangeBoards->setValue(std::clamp(value, 1, MaxBoards));
        return;  // the change this raises does the rest
    }
    lBoardsPerRound->setCaption(std::to_string(value));
    schedule_.BoardsPerRound = value;
    RecalculateSchedule();
    tickViewSchedule();
}

void frmMain::ChangeRounds_Change() {
    int value = ChangeRounds->Value();
    if (value < 2 || value > MaxRounds) {
        ChangeRounds->setValue(std::clamp(value, 2, MaxRounds));
        return;
    }
    lRounds->setCaption(std::to_string(value));
    ShowRoundRows(value);
    tickViewSchedule();
}

void frmMain::Completed_Click(int index) { RoundStart[index]->setEnabled(!ticked(Completed[index])); }

void frmMain::RoundStart_Change(int index) {
    // Done before the SuppressChange test, so that a valid time written by showRows also clears an
    // earlier red mark.
    setBackColor(RoundStart[index], vbWindowBackground);
    if (SuppressChange) return;
    const std::optional<double> typed = ParseStartText(RoundStart[index]->Text());
    if (!typed) {
        setBackColor(RoundStart[index], LightRed);
        return;
    }
    // The user types a time only, so the date comes from the session start or, for later rounds,
    // from the round before.
    double start = KeepTimeSetDate(*typed, index == 0 ? schedule_.SessionStart : schedule_.RoundStarts[index - 1]);
    if (ticked(Use12HourClock)) {
        const int hour = dz::rt::Hour(start);
        if (index == 0) {
            // With the morning box unticked, 7:15 gets half a day added and becomes 19:15. Hour 12
            // is left alone as it already lies after noon, and hours from 13 on need no shift.
            if (hour >= 1 && hour <= 11 && !ticked(MorningStart)) start += 0.5;
        } else {
            // Later rounds need no morning box: the half of the day nearer to the previous start
            // is taken, so after 20:30 a typed 9:05 means 21:05.
            start = NearestHalfOfDay(start, schedule_.RoundStarts[index - 1]);
        }
    }
    SetRoundStart(index, start);
}

// Moves the first round not marked completed and stops there; with all rounds completed nothing
// happens. The new time goes through the text box and RoundStart_Change, so it is treated just
// like a typed one, including the 12 hour rules. SuppressChange keeps setText from starting the
// handler's work a first time, and the direct call then does it once.
void frmMain::ShiftFirstOpenRound(int minutes) {
    for (int i = 0; i <= schedule_.LastRoundIndex; ++i) {
        if (ticked(Completed[i])) continue;
        const double t = schedule_.RoundStarts[i] + minutes / 1440.0;
        SuppressChange = true;
        RoundStart[i]->setText(StartEntryText(t, ticked(Use12HourClock)));
        SuppressChange = false;
        RoundStart_Change(i);
        return;
    }
}

void frmMain::Plus1_Click(int) { ShiftFirstOpenRound(1); }
void frmMain::Minus1_Click(int) { ShiftFirstOpenRound(-1); }
void frmMain::mnuAddMinute_Click() { Plus1_Click(0); }
void frmMain::mnuSubtractMinute_Click() { Minus1_Click(0); }

void frmMain::Use12HourClock_Click() {
    const bool twelve = ticked(Use12HourClock);
    MorningStart->setVisible(twelve);
    const bool was = SuppressChange;
    SuppressChange = true;
    showRows();
    SuppressChange = was;
    // The box is set from the first round whenever the 12 hour clock is switched on: a 19:00 start
    // unticks it, so a start typed as 7:15 is read as evening.
    if (twelve) MorningStart->setValue(dz::rt::Hour(schedule_.RoundStarts[0]) <= 12 ? vbChecked : vbUnchecked);
}

// ---- the tick ----

void frmMain::Timer1_Timer() {
    TickInput in;
    in.now = dz::rt::Now();
    in.twelveHour = ticked(Use12HourClock);
    // An open settings dialog holds the clock just as Pause does, so no round sound starts while
    // sounds are being chosen.
    in.idle = SettingsOpen || ticked(Pause);
    in.autoSwitch = ticked(AutoSwitch);
    for (int i = 0; i < MaxRounds; ++i) {
        in.arrow[i] = ticked(cbArrow[i]);
        in.skip[i] = ticked(cbSkip[i]);
    }
    in.shownRoundLine = lbCurrentRound->Caption();
    in.shownBoardLine = lbCurrentBoard->Caption();
    // The values are matched by position, so this order must be that of the fields in SoundSet.
    const SoundSet sounds{StartOfRoundSound, NextBoardSound,    TimeToMoveSound,
                          TimeForArrowSound, TimeForSkipSound, FinalWarningSound};
    const TickResult r = Tick(schedule_, sounds, in);

    lbTimeNow->setCaption(r.timeNow);
    const std::int32_t colour = r.idle ? vbGrayText : vbButtonText;
    for (Label* l : {lbCurrentRound, lbCurrentBoard, lbTimeLeft}) setForeColor(l, colour);
    // While idle, the time of day still moves on and the other lines turn grey, but they keep
    // their text and no round is marked.
    if (r.idle) return;

    if (r.finalWarning) PlaySound(r.finalWarning->file, r.finalWarning->round, r.finalWarning->board, false);
    lbTimeLeft->setCaption(r.timeLeft);
    // The marks follow the round in play: with r.round at 2, rounds 0 and 1 are ticked and the
    // rest unticked, so a mark set by hand holds only until the next tick that is not idle.
    for (int k = 0; k <= schedule_.LastRoundIndex; ++k) Completed[k]->setValue(k < r.round ? vbChecked : vbUnchecked);
    if (r.event) {
        for (const SoundCall& call : r.sounds) PlaySound(call.file, call.round, call.board, false);
        if (r.bringToFront == SwitchTo::MainApplication) BringWindowToFront(false);
        if (r.bringToFront == SwitchTo::OwnWindow) BringWindowToFront(true);
    }
    lbCurrentRound->setCaption(r.roundLine);
    lbCurrentBoard->setCaption(r.boardLine);
}

// ---- sounds ----

void frmMain::PlaySound(const std::string& soundFileName, int round, int boardNo, bool errIfNotFound) {
    std::string f = soundFileName;
    if (PlayListMode) {
        const int n = static_cast<int>(PlayListFiles.size());
        if (n > 0) {
            // Play-list entries count from one: two boards a round, round 1, board 1 and three
            // files give entry 2, which is index 1. The list replaces the passed file altogether.
            f = PlayListFiles[static_cast<std::size_t>(PlayListEntry(schedule_.BoardsPerRound, round, boardNo, n) - 1)];
        } else {
            // With an empty list the mode ends and the schema's sound, still in f, is played.
            PlayListMode = false;
            UpdateSoundModeCaption();
        }
    }
    // Must come before the empty test: a pattern with no matching file gives an empty name and
    // ends in silence even when errIfNotFound is set.
    if (f.find('?') != std::string::npos) f = ResolveNumberedSoundFile(f, round, boardNo);
    if (f.empty()) return;
    if (errIfNotFound && !CanOpenFile(f)) {
        MsgBox("Sound file " + f + " not found.", vbExclamation, "Sound file not found");
        return;
    }
    // No tick may start while the sound plays: the timer is held meanwhile.
    const bool running = Timer1->Enabled();
    Timer1->setEnabled(false);
    dz::sound::playWaveFile(f);
    // Back to its earlier state, not simply on, so a timer that was not running stays off.
    Timer1->setEnabled(running);
}

bool frmMain::LoadPlayList(const std::string& path) {
    const PlayListResult result = ReadPlayList(path);
    // An opened list replaces the old names even when it yields none. If play-list mode was
    // already on, PlaySound then meets an empty list and falls back to the schema.
    if (result.opened) PlayListFiles = result.files;
    if (result.warning) MsgBox(result.warning->text, vbExclamation, result.warning->title);
    if (!result.ok) return false;
    PlayListPath = path;
    LS::SetRegString(LS::HKEY_CURRENT_USER, TimerSettings, "PlayList", path);
    LS::SetRegString(LS::HKEY_CURRENT_USER, TimerSettings, "Sounds", FolderPart(path));
    PlayListMode = true;
    UpdateSoundModeCaption();
    return true;
}

void frmMain::UpdateSoundModeCaption() {
    mnuFileSounds->setChecked(!PlayListMode);
    mnuFilePlayList->setChecked(PlayListMode);
    if (PlayListMode)
        setCaption("Clockwend.  Play List: " + PlayListPath);
    else
        setCaption("Clockwend.  Sound Schema: " + settings_->GetSchemaName());
    SetOption(OptionPlayList, PlayListMode);
}

void frmMain::mnuFileSounds_Click() {
    SettingsOpen = true;
    // The dialog object is kept between openings, so the answer from last time has to be cleared.
    settings_->Cancelled = false;
    settings_->Show(vbModal, this);
    SettingsOpen = false;
    if (!settings_->Cancelled) {
        // OK means the schema's sounds are wanted, so it ends play-list mode; Cancel leaves the
        // mode alone.
        PlayListMode = false;
        UpdateSoundModeCaption();
    }
}

void frmMain::mnuFilePlayList_Click() {
    // With CancelError off, a cancelled dialog is found through Cancelled() below. cDlg also
    // serves the help menu, so each use sets the fields it needs.
    cDlg.CancelError = false;
    cDlg.InitDir =
        LS::GetRegString(LS::HKEY_CURRENT_USER, TimerSettings, "Sounds", WindowsFolder() + "\\Media");
    cDlg.DialogTitle = "Select play list file";
    cDlg.Filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
    cDlg.FilterIndex = 1;
    cDlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    cDlg.FileName = "";
    cDlg.ShowOpen();
    if (cDlg.Cancelled() || cDlg.FileName.empty()) return;
    LoadPlayList(cDlg.FileName);
}

// ---- window behaviour ----

void frmMain::Form_Resize() {
    WideWindow = dz::forms::Width(this) > WideTwips;
    mnuViewSchedule->setChecked(true);
    ShowScheduleFrame();
}

void frmMain::layoutDisplay() {
    if (!MainDisplay) return;
    // isVisibleTo also gives the right answer before the window itself is shown, when isVisible
    // would still be false. With the schedule in view and a client width of 13800, the display
    // gets 13800 - 3480 = 10320.
    const int left = ScheduleFrame->isVisibleTo(this) ? DisplayLeft : 0;
    const int width = std::max(1500, ScaleWidth() - left);
    Move(MainDisplay, left, StripHeight, width, 4 * 1680);
    for (Label* l : {lbTimeNow, lbCurrentRound, lbCurrentBoard, lbTimeLeft}) setWidth(l, width);
}

void frmMain::ShowScheduleFrame() {
    // A wide window overrides the menu mark, and one of the two frames is always shown while the
    // other is hidden, so the +1 and -1 buttons stay within reach.
    const bool scheduleShown = mnuViewSchedule->Checked() || WideWindow;
    ScheduleFrame->setVisible(scheduleShown);
    Shower->setVisible(!scheduleShown);
    // the display then starts at the left edge: the small frame stays above it
    Shower->raise();
    layoutDisplay();
}

void frmMain::mnuViewSchedule_Click() {
    if (!WideWindow) mnuViewSchedule->setChecked(!mnuViewSchedule->Checked());
    ShowScheduleFrame();
}

void frmMain::ShowSchedule_Click() {
    mnuViewSchedule->setChecked(true);
    ShowScheduleFrame();
}

void frmMain::HideSchedule() {
    if (WideWindow) return;
    mnuViewSchedule->setChecked(false);
    ShowScheduleFrame();
}

void frmMain::Pause_Click() {
    if (WideWindow) return;
    // In a narrow window pausing brings up the schedule, and going on hides it again.
    mnuViewSchedule->setChecked(ticked(Pause));
    ShowScheduleFrame();
}

void frmMain::AutoSwitch_Click() { SetOption(OptionAutoSwitch, ticked(AutoSwitch)); }

void frmMain::BringWindowToFront(bool own) {
    // Without a handle the auto switch is turned off, so later ticks stop looking for the window.
    const dz::outside::WindowHandle handle =
        own ? dz::outside::handleOf(this) : dz::outside::find_window("Brannock*", 1);
    if (handle != 0)
        dz::outside::bringToTop(handle);
    else
        AutoSwitch->setValue(vbUnchecked);
}

// ---- menus ----

void frmMain::mnuFileExit_Click() { Unload(); }

void frmMain::mnuHelpContents_Click() {
    cDlg.HelpFile = helpFile_;
    cDlg.HelpCommand = cdlHelpContents;
    cDlg.ShowHelp();
}

void frmMain::mnuHelpIndex_Click() {
    cDlg.HelpFile = helpFile_;
    cDlg.HelpCommand = cdlHelpFinder;
    cDlg.ShowHelp();
}

void frmMain::mnuHelpAbout_Click() {
    // Created on first use and kept, so later openings reuse the same window.
    if (!about_) about_ = std::make_unique<frmAbout>(AboutTexts::Clockwend());
    about_->Show(vbModal, this);
}
