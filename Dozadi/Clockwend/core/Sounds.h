// Sound schemas (six file names per schema in the settings), play lists (a
// text file of sound names used in turn) and numbered sound names.
#pragma once

#include "Clockwend/core/Schedule.h"
#include "platform/registry/Registry.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clockwend {

// The six sounds: box on the dialog, its label, the schema's value name and
// the file name of the "Normal" schema's default (in the Windows folder's
// "Media").
struct SoundSlot {
    const char* box;
    const char* label;
    const char* value;
    const char* defaultFile;
};
const std::array<SoundSlot, 6>& SoundSlots();

// The six sounds of a set in the order of SoundSlots().
std::array<std::string, 6> ToArray(const SoundSet& set);
SoundSet FromArray(const std::array<std::string, 6>& values);

// The "Normal" schema's defaults: the Windows folder, "Media", the file.
SoundSet NormalDefaults();

// A schema name as typed, made fit to be a key: "/", "\", "*" and "?" go,
// tabs become blanks and runs of blanks one blank (blanks around stay).
std::string CleanSchemaName(std::string_view text);
// The key of a schema, or nullopt for a name that cannot be one (empty,
// blank, or holding "\", "/", "*" or "?"), so that no name reaches a key
// outside the schemas' key.
std::optional<std::string> SchemaKeyOf(std::string_view name);

// The schema's sounds: each value found replaces the one given.
SoundSet LoadSchemaSounds(std::string_view name, const SoundSet& current);
// Writes the six values; false when the name cannot be a key or a write failed.
bool SaveSchemaSounds(std::string_view name, const SoundSet& sounds);
// Writes the default into every value of "Normal" that is missing or empty.
void EnsureNormalDefaults();

// Value names of a key (opened with create-or-open), from index 1; element 0 is empty.
std::vector<std::string> EnumRegValueNames(dz::reg::HKEY hive, std::string_view key);
// Deletes a key with its values and every subkey below it.
bool DeleteRegKeyTree(dz::reg::HKEY hive, std::string_view key);

// A numbered name for round index r and boards finished b: the file of
// round r + 1 and board b + 1, else the rounds (and boards) that have files
// from 1 on are used in turn; "" when there is none.
std::string ResolveNumberedSoundFile(std::string_view name, int r, int b);

// The play-list entry (from 1) of an event: events of a session take their
// own places and the list is used in turn.
int PlayListEntry(int boardsPerRound, int round, int board, int count);

// A message box to show: title and text (OK only, a warning).
struct Warning {
    std::string title;
    std::string text;
};

struct PlayListResult {
    bool ok = false;
    bool opened = false;             // the file was read (its names, if any, were looked at)
    std::vector<std::string> files;  // the names that open, in file order
    std::optional<Warning> warning;
};
// Reads a play list file (Windows-1252 text, one name a line; blank lines and
// lines beginning with "'" skipped; names relative to the list's folder, ".wav"
// added when they have no extension).
PlayListResult ReadPlayList(std::string_view path);

// The question asked when OK finds missing sound files.
std::string NotAllFoundMessage(bool numbered);

} // namespace clockwend
