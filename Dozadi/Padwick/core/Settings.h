// The console's settings under "Software\Hobbleton\Padwick", kept in the
// registry alone, and the lead-entry switch shared with the main scoring
// application's own settings.
#pragma once

#include <cstdint>
#include <string>

namespace padwick {

inline constexpr const char* kSettingsKey = "Software\\Hobbleton\\Padwick";

// 1 this is the scoring computer, 2 direct network connection, 3 no direct
// connection; any other stored value reads as 0 (not set).
std::int32_t LinkType();
void SetLinkType(std::int32_t type);
std::string CommsFolderSetting();
void SetCommsFolderSetting(const std::string& folder);
bool ShowResultsSetting();
void SetShowResultsSetting(bool on);

// "LeadCardEntry" of the current user (default "No"): on when its first
// character is "Y", "T" or "1".
bool LeadCardEntrySetting();

} // namespace padwick
