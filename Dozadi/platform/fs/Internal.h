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

// OLE date (local time) from a host file time and back; nothing for a number
// that is no date.
double oleDateFromTime(std::filesystem::file_time_type t);
std::optional<std::filesystem::file_time_type> timeFromOleDate(double oleDate);

} // namespace dz::fs
