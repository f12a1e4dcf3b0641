// Shell links (".lnk" files) in the public shell-link file format: a
// ShellLinkHeader, a LinkInfo with the target's local base path, and the
// string data (description, working folder, arguments, icon location) in
// UTF-16. Links made here open on Windows, and links written by Windows with
// a LinkInfo read back here. Paths are Windows paths; texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace dz::lnk {

struct ShellLink {
    std::string target;        // the target's full Windows path
    std::string description;
    std::string workingFolder;
    std::string arguments;
    std::string iconLocation;
    std::int32_t iconIndex = 0;
    std::uint32_t showCommand = 1; // SW_SHOWNORMAL
    std::uint32_t targetAttributes = 0x20;
    std::uint32_t targetSize = 0;
};

// The bytes of a link file.
std::string encode(const ShellLink& link);
// Reads the bytes of a link file; nothing when they are not a link or are
// damaged. Every length is checked against the bytes there are.
std::optional<ShellLink> decode(std::string_view bytes);

// Writes a link file (replacing an existing one); the folder must exist.
bool save(const ShellLink& link, std::string_view winPath, std::error_code* ec = nullptr);
// Reads a link file; nothing when it is missing or no readable link.
std::optional<ShellLink> load(std::string_view winPath);

} // namespace dz::lnk
