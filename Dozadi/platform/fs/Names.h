// Names Windows cannot hold, and the Windows error numbers of file operations.
//
// Every file operation of this module that creates, opens or renames an entry
// first checks its path with validName(): a name with ? * " < > |, a control
// character or a ":" past the drive is refused with ERROR_INVALID_NAME (the
// runtime's 52 "Bad file name or number"), so the suite never makes a file a
// Windows user could not open, copy or send on. Paths with a device prefix
// ("\\?\C:\x", "\\.\C:\x") are checked after the prefix: Windows takes them
// past its own path rules, but no file system holds those characters.
//
// The failures Windows tells apart and the host does not travel as
// std::error_code values of win32Category(), whose numbers are Windows'
// (ERROR_INVALID_NAME; ERROR_PATH_NOT_FOUND for a folder missing on the way,
// as against a missing file, which stays the host's ENOENT). They still
// compare equal to the std::errc conditions callers test:
// ERROR_PATH_NOT_FOUND == std::errc::no_such_file_or_directory (and
// not_a_directory), ERROR_INVALID_NAME == std::errc::invalid_argument.
#pragma once

#include <cstdint>
#include <string_view>
#include <system_error>

namespace dz::fs {

// Windows error numbers (GetLastError) of file operations.
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
inline constexpr std::uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_DISK_FULL = 112;
inline constexpr std::uint32_t ERROR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr std::uint32_t ERROR_FILENAME_EXCED_RANGE = 206;

// The category of the Windows numbers above; message() gives Windows' text.
const std::error_category& win32Category();
std::error_code win32Error(std::uint32_t number);

// The Windows number of a file operation's failure: a win32Category() code
// as it is, a host error (errno) as Windows would have reported it, 0 for
// no error.
std::uint32_t win32ErrorNumber(const std::error_code& ec);

// True when every name of the path is one Windows can hold: no ? * " < > |,
// no character below 32, no ":" but the drive's. Separators, "." and ".."
// are no concern here. An empty path passes (it names nothing).
bool validName(std::string_view winPath);

// win32Error(ERROR_INVALID_NAME) when validName() refuses the path, else no
// error.
std::error_code nameError(std::string_view winPath);

} // namespace dz::fs
