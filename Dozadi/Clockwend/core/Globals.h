// Small procedures of the round clock: path pieces, the option bits kept in
// the settings, and the numbered sound names ("?r?" round, "?b?" board).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace clockwend {

// The per-user key of every setting of the clock.
inline constexpr std::string_view TimerSettings = "Software\\Hobbleton\\Clockwend";
// One subkey per sound schema below it.
inline constexpr std::string_view SchemasKey = "Software\\Hobbleton\\Clockwend\\Schemas";

// Bits of "Options".
inline constexpr std::int32_t OptionPlayList = 1;
inline constexpr std::int32_t OptionAutoSwitch = 2;

// The text up to and including the last ":", "\" or "/"; "" when none.
std::string FolderPart(std::string_view path);
// The text after the last ":", "\" or "/"; the whole text when none.
std::string FilePart(std::string_view path);
// "name.ext" when the file part has no "."; "name" + ext when it ends in ".";
// otherwise the name unchanged.
std::string AddDefaultExtension(std::string_view name, std::string_view extension);
// True when the path names a file that opens for reading (folders do not).
bool CanOpenFile(std::string_view path);
// A name relative to folder: "\x" goes on the folder's drive, "d:x" stays,
// anything else is appended to the folder (which gets a "\" when it lacks one).
std::string ResolveRelativePath(std::string_view name, std::string_view folder);
// folder + name when the folder is empty or ends in "\" or "/", else
// folder + separator + name.
std::string JoinPath(std::string_view folder, std::string_view name, std::string_view separator = "\\");

// "Options" (default 0), and one or more bits of it set or cleared.
std::int32_t GetOptions();
void SetOption(std::int32_t bits, bool on);

// The name with every "?b?" replaced by board, then every "?r?" by round
// (ignoring case), with ".wav" added when it has no extension; true when
// that file opens.
bool NumberedSoundFileExists(std::string_view name, int round, int board, std::string& resolved);

// The host's Windows folder ("C:\windows").
std::string WindowsFolder();

} // namespace clockwend
