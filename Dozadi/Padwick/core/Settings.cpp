/*
 * Reads and writes the console's settings straight from and to the registry, with no copy kept in
 * memory, so each call sees the current value. The link type and folder belong to the machine, the
 * display switches to the user.
 */
#include "Padwick/core/Settings.h"

#include "platform/runtime/Text.h"
#include "shared/LegacySettingsStore.h"

namespace padwick {

using namespace LegacySettingsStore;

std::int32_t LinkType() {
    std::int32_t t = GetRegNumber(HKEY_LOCAL_MACHINE, kSettingsKey, "Link Type", 0);
    return (t >= 1 && t <= 3) ? t : 0;
}

void SetLinkType(std::int32_t type) { SetRegNumber(HKEY_LOCAL_MACHINE, kSettingsKey, "Link Type", type); }

std::string CommsFolderSetting() { return GetRegString(HKEY_LOCAL_MACHINE, kSettingsKey, "Folder", ""); }

void SetCommsFolderSetting(const std::string& folder) {
    SetRegString(HKEY_LOCAL_MACHINE, kSettingsKey, "Folder", folder);
}

bool ShowResultsSetting() { return GetRegNumber(HKEY_CURRENT_USER, kSettingsKey, "Show Results", 1) != 0; }

void SetShowResultsSetting(bool on) {
    // On is stored as -1, and the reader takes any number but 0 as on.
    SetRegNumber(HKEY_CURRENT_USER, kSettingsKey, "Show Results", on ? -1 : 0);
}

bool LeadCardEntrySetting() {
    std::string v = dz::rt::Trim(GetRegString(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\Gorp\\Settings",
                                              "LeadCardEntry", "No"));
    // Must precede the look at v[0]; a value of blanks is empty after trimming and counts as off.
    if (v.empty()) return false;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
    return c == 'Y' || c == 'T' || c == '1';
}

} // namespace padwick
