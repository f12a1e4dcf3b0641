// The shell's special folders, by CSIDL number.
#pragma once

#include <cstdint>
#include <string>

namespace ShellInterfaces {

inline constexpr std::int32_t CSIDL_PERSONAL = 5;         // the user's documents
inline constexpr std::int32_t CSIDL_COMMON_APPDATA = 35;  // common application data
inline constexpr std::int32_t CSIDL_PROGRAM_FILES = 38;
inline constexpr std::int32_t CSIDL_COMMON_DOCUMENTS = 46; // the shared documents
inline constexpr std::int32_t CSIDL_FLAG_CREATE = 0x8000;

// The folder's Windows path, or "". With createIfMissing the folder is made
// when missing. The shared documents folder asked without the create flag
// falls back to the user's documents; asked with it, a missing one gives "".
std::string GetSpecialFolder(std::int32_t csidl, bool createIfMissing);

} // namespace ShellInterfaces
