// Remembered selections: the master-point level and colour last chosen for
// each group of competition types, kept under the main scoring application's
// key in HKEY_LOCAL_MACHINE (registry only, the older settings procedures).
#pragma once

#include <cstdint>
#include <string>

namespace qelmp_ebu {

class Calculator;

namespace Selections {

inline constexpr const char* kRegPath = "Software\\Hobbleton\\Brannock\\MP Plugins\\EBU";

// The key of a competition type's remembered choice.
std::string SelectionKeyForType(const Calculator& calc, std::int16_t competitionType);
void SaveSelection(Calculator& calc, std::int16_t competitionType, std::int16_t level, std::int16_t colour);
std::int16_t LoadSavedLevel(Calculator& calc, std::int16_t competitionType);
std::int16_t LoadSavedColour(Calculator& calc, std::int16_t competitionType, std::int16_t level);

} // namespace Selections

} // namespace qelmp_ebu
