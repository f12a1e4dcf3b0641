// The clock's main window: four large lines (time of day, round, board, time
// left), the schedule column with one row per round, the timing controls
// along the top, and the menus. The schedule and the tick are worked out by
// clockwend_core; this window reads its controls, calls it and shows the result.
#pragma once

#include "Clockwend/core/Schedule.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class frmSettings;
class frmAbout;

class frmMain : public dz::forms::Form {
    Q_OBJECT
public:
    // commandLine: the program's arguments joined by blanks; helpFolder: the
    // program's folder (Windows form), where "Clockwend.hlp" is looked for.
    frmMain(std::string commandLine, std::string programFolder);
    ~frmMain() override;

    // The six sounds of the schema in use.
    std::string StartOfRoundSound, NextBoardSound, TimeToMoveSound, TimeForArrowSound, TimeForSkipSound,
        FinalWarningSound;

    // Plays one sound and returns when it has finished; no tick runs meanwhile.
    void PlaySound(const std::string& soundFileName, int round, int boardNo, bool errIfNotFound);
    std::string FormatTime(double timeVal) const;

    bool PlayListMode = false;
    std::string PlayListPath;
    std::vector<std::string> PlayListFiles;
    bool SettingsOpen = false;
    bool WideWindow = false;
    bool ScreenSaverWasActive = false;

    clockwend::RoundSchedule& Schedule() { return schedule_; }
    frmSettings& Settings() { return *settings_; }
    std::string HelpFile() const { return helpFile_; }

    // Events and procedures, named as designed.
    void Timer1_Timer();
    void RoundStart_Change(int index);
    void Completed_Click(int index);
    void tbPerHand_Change();
    void tbChangeover_Change();
    void tbFinal_Change();
    void ChangeBoards_Change();
    void ChangeRounds_Change();
    void Use12HourClock_Click();
    void Plus1_Click(int index);
    void Minus1_Click(int index);
    void Pause_Click();
    void AutoSwitch_Click();
    void ShowSchedule_Click();
    void mnuViewSchedule_Click();
    void mnuFileSounds_Click();
    void mnuFilePlayList_Click();
    void mnuFileExit_Click();
    void mnuAddMinute_Click();
    void mnuSubtractMinute_Click();
    void mnuHelpContents_Click();
    void mnuHelpIndex_Click();
    void mnuHelpAbout_Click();
    void HideSchedule();
    void ShowScheduleFrame();
    void BringWindowToFront(bool own);
    bool LoadPlayList(const std::string& path);
    void UpdateSoundModeCaption();
    void RecalculateSchedule();
    void ShiftFirstOpenRound(int minutes);
    void ShowRoundRows(int count);
    void SetRoundStart(int index, double start);

    dz::forms::CommonDialog cDlg;

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload(int& cancel) override;

private:
    void buildControls();
    void layoutDisplay();
    void showRows();
    void tickViewSchedule();
    void putUpDown(dz::forms::UpDown* control, int value, void (frmMain::*handler)());
    std::array<bool, clockwend::MaxRounds> completedMarks() const;

    std::string commandLine_;
    std::string helpFile_;
    clockwend::RoundSchedule schedule_;
    bool SuppressChange = false;
    std::unique_ptr<frmSettings> settings_;
    std::unique_ptr<frmAbout> about_;

    dz::forms::TextBox *tbPerHand = nullptr, *tbChangeover = nullptr, *tbFinal = nullptr;
    dz::forms::UpDown *ChangeBoards = nullptr, *ChangeRounds = nullptr;
    dz::forms::Label *lBoardsPerRound = nullptr, *lRounds = nullptr;
    dz::forms::CheckBox *Pause = nullptr, *Use12HourClock = nullptr, *MorningStart = nullptr, *AutoSwitch = nullptr;
    dz::forms::Frame *ScheduleFrame = nullptr, *Shower = nullptr, *MainDisplay = nullptr;
    dz::forms::Label *lbTimeNow = nullptr, *lbCurrentRound = nullptr, *lbCurrentBoard = nullptr, *lbTimeLeft = nullptr;
    std::array<dz::forms::Label*, clockwend::MaxRounds> RoundPrompt{}, RoundEnd{};
    std::array<dz::forms::TextBox*, clockwend::MaxRounds> RoundStart{};
    std::array<dz::forms::CheckBox*, clockwend::MaxRounds> Completed{}, cbArrow{}, cbSkip{};
    dz::forms::Timer* Timer1 = nullptr;
    dz::forms::MenuItem *mnuFileSounds = nullptr, *mnuFilePlayList = nullptr, *mnuViewSchedule = nullptr;
};
