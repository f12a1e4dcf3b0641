/*
 * Remembers the level and colour chosen for a group of competition types in the registry and reads
 * them back as values the calculator accepts. Saving writes both numbers under one key as they
 * come; the checks happen on loading, against the calculator's own levels and colours. The colour
 * depends on the level, so a caller loads the level first and passes it on.
 */
#include "QelMP_EBU/Selections.h"

#include "QelMP_EBU/Calculator.h"
#include "shared/IntegerList.h"
#include "shared/LegacySettingsStore.h"

namespace qelmp_ebu::Selections {

namespace {

using LegacySettingsStore::HKEY_LOCAL_MACHINE;

std::int16_t to16(std::int32_t v) { return Variant(v).toInt16(); } // overflow (6) outside 16 bits

} // namespace

// Types in one case share a key: a choice saved for type 1 is what type 3 reads back. An unlisted
// type uses the base key itself.
std::string SelectionKeyForType(const Calculator& calc, std::int16_t competitionType) {
    const std::string base = calc.RegPath();
    switch (competitionType) {
    case 1: case 3: return base + "\\Pairs";
    case 2: case 4: return base + "\\Butler";
    case 5: case 6: return base + "\\Individual";
    case 7: case 11: return base + "\\Swiss";
    case 8: return base + "\\SwissTeams";
    case 9: return base + "\\Teams";
    case 10: return base + "\\MatchPlay";
    default: return base;
    }
}

void SaveSelection(Calculator& calc, std::int16_t competitionType, std::int16_t level, std::int16_t colour) {
    const std::string key = SelectionKeyForType(calc, competitionType);
    LegacySettingsStore::SetRegNumber(HKEY_LOCAL_MACHINE, key, "Masterpoints", level);
    LegacySettingsStore::SetRegNumber(HKEY_LOCAL_MACHINE, key, "Master Point Colour", colour);
}

std::int16_t LoadSavedLevel(Calculator& calc, std::int16_t competitionType) {
    const std::string key = SelectionKeyForType(calc, competitionType);
    std::int16_t level = to16(LegacySettingsStore::GetRegNumber(HKEY_LOCAL_MACHINE, key, "Masterpoints", 0));
    return calc.IsValidMPType(level).toBool() ? level : 0;
}

std::int16_t LoadSavedColour(Calculator& calc, std::int16_t competitionType, std::int16_t level) {
    cIntegerList allowed;
    allowed.SetTo(calc.GetColoursForType(level));
    if (allowed.Count() == 1) return allowed.Item(1);
    const std::string key = SelectionKeyForType(calc, competitionType);
    // The -1 means nothing stored; with colours 0 and 1 allowed it is not in the list, so the
    // default is taken.
    std::int16_t colour = to16(LegacySettingsStore::GetRegNumber(HKEY_LOCAL_MACHINE, key, "Master Point Colour", -1));
    return allowed.Contains(colour) ? colour : calc.DefaultColourForType(level);
}

} // namespace qelmp_ebu::Selections
