// Shared between the files of the file-system module; not for other modules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace dz::fs {

// Grows each time the prefix changes or is reset; caches compare it.
std::uint64_t prefixGeneration();

// Forgets the current folder and other per-prefix path state.
void resetPathState();

// The key under which names equal without regard to case meet: ASCII names
// lower-cased, others folded as namesEqual() folds them.
std::string nameKey(std::string_view name);

// The entry of a host folder whose name equals `name` without regard to case
// (the first in name order when several do); nothing when none does or the
// folder cannot be read. Kept per folder, so that a look-up costs the same
// whatever the folder holds.
// folderStatus, when given, is the folder's status as just read (struct stat).
std::optional<std::string> findNameInFolder(const std::string& hostFolder, std::string_view name,
                                            const void* folderStatus = nullptr);
// Forgets every folder's names.
void forgetFolderIndexes();

// The host path of a Windows path about to be created, opened or renamed.
// Empty, with ec set, for a name Windows cannot hold (ERROR_INVALID_NAME) or
// a path with no host form (ERROR_PATH_NOT_FOUND).
std::filesystem::path hostPathToUse(std::string_view winPath, std::error_code& ec);

// validName() for one name of a folder as the host holds it (no drive).
bool validEntryName(std::string_view name);

// The failure for an entry that is not there: ERROR_PATH_NOT_FOUND when its
// folder is missing too (or is no folder), else the host's ENOENT.
std::error_code missingError(const std::filesystem::path& host);

// The failure of a host call on this path that has just set errno: a missing
// entry as missingError() tells it, any other as the host's own error.
std::error_code hostCallError(const std::filesystem::path& host);

// The host folder a link (a drive's in dosdevices, a share's) points at, a
// relative target taken against the link's folder; the entry itself when a
// folder stands in the link's place; empty when there is neither.
std::filesystem::path linkedFolder(const std::filesystem::path& link);

// OLE date (local time) from a host file time and back; nothing for a number
// that is no date.
double oleDateFromTime(std::filesystem::file_time_type t);
std::optional<std::filesystem::file_time_type> timeFromOleDate(double oleDate);

} // namespace dz::fs
