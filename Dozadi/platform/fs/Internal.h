// Shared between the files of the file-system module; not for other modules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dz::fs {

// Grows each time the prefix changes or is reset; caches compare it.
std::uint64_t prefixGeneration();

// Forgets the current folder and other per-prefix path state.
void resetPathState();

// The host folder a link (a drive's in dosdevices, a share's) points at, a
// relative target taken against the link's folder; the entry itself when a
// folder stands in the link's place; empty when there is neither.
std::filesystem::path linkedFolder(const std::filesystem::path& link);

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

// OLE date (local time) from a host file time and back; nothing for a number
// that is no date.
double oleDateFromTime(std::filesystem::file_time_type t);
std::optional<std::filesystem::file_time_type> timeFromOleDate(double oleDate);

} // namespace dz::fs
