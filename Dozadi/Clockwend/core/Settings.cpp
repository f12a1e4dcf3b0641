/*
 * Carries the timing settings between the current user's registry and the clock, the three
 * durations as texts of decimal minutes and the two counts as numbers.
 */
#include "Clockwend/core/Settings.h"

#include "Clockwend/core/Globals.h"
#include "shared/LegacySettingsStore.h"

namespace clockwend {

namespace LS = LegacySettingsStore;
using dz::reg::HKEY_CURRENT_USER;

TimerValues ReadTimerSettings() {
    TimerValues v;
    const std::string hand = LS::GetRegString(HKEY_CURRENT_USER, TimerSettings, "Hand Time", "");
    const std::string changeover = LS::GetRegString(HKEY_CURRENT_USER, TimerSettings, "Changeover", "");
    const std::string warning = LS::GetRegString(HKEY_CURRENT_USER, TimerSettings, "Warning", "");
    // The counts are passed on just as stored, so a 0 or a 40 gets through here; only the
    // durations below are checked against a range.
    v.boardsPerRound = LS::GetRegNumber(HKEY_CURRENT_USER, TimerSettings, "Boards per Round", 2);
    v.rounds = LS::GetRegNumber(HKEY_CURRENT_USER, TimerSettings, "Rounds", 9);
    v.handMinutes = ParseNumberInRange(hand, 1, 59, 7);
    v.changeoverMinutes = ParseNumberInRange(changeover, 1, 59, 2);
    // The hand time has to be settled first, since it is the upper limit of the warning: with a
    // hand of 6, a stored 6.5 gives 0, not 6.
    v.warningMinutes = ParseNumberInRange(warning, 0, v.handMinutes, 0);
    // The check above lets 0.5 through, as its lower limit is 0.
    if (v.warningMinutes < 1) v.warningMinutes = 0;
    return v;
}

void WriteTimerSettings(const RoundSchedule& s) {
    LS::SetRegString(HKEY_CURRENT_USER, TimerSettings, "Hand Time", MinutesText(s.HandTime));
    LS::SetRegString(HKEY_CURRENT_USER, TimerSettings, "Warning", MinutesText(s.FinalWarningTime));
    LS::SetRegString(HKEY_CURRENT_USER, TimerSettings, "Changeover", MinutesText(s.ChangeoverTime));
    LS::SetRegNumber(HKEY_CURRENT_USER, TimerSettings, "Boards per Round", s.BoardsPerRound);
    LS::SetRegNumber(HKEY_CURRENT_USER, TimerSettings, "Rounds", s.RoundCount);
}

} // namespace clockwend
