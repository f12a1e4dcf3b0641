// The registry side of the settings store, shared by its two forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace dz_shared_detail {

// How a read opens its key: the current form opens it (a missing key stays
// missing), the older form creates or opens it.
enum class ReadOpen { OpenOnly, CreateOrOpen };

// A name or text held in the registry's 8-bit form; nothing when a character
// has no Windows-1252 byte.
std::optional<std::string> toRegistryText(std::string_view utf8);

std::optional<std::string> regReadString(dz::reg::HKEY hive, std::string_view key, std::string_view valueName,
                                         ReadOpen how);
// The string read of a key already open: REG_SZ text up to its first NUL, in
// Windows-1252; nothing for a missing value or another type. The registry's
// answer goes to result when asked for.
std::optional<std::string> regReadStringValue(dz::reg::HKEY openKey, const std::string& valueName,
                                              dz::reg::LONG* result = nullptr);
std::optional<std::int32_t> regReadNumber(dz::reg::HKEY hive, std::string_view key, std::string_view valueName,
                                          ReadOpen how);
bool regWriteString(dz::reg::HKEY hive, std::string_view key, std::string_view valueName, std::string_view value);
bool regWriteNumber(dz::reg::HKEY hive, std::string_view key, std::string_view valueName, std::int32_t value);
std::vector<std::string> regEnumSubkeys(dz::reg::HKEY hive, std::string_view key, std::string_view prefix,
                                        ReadOpen how);
bool regDeleteValue(dz::reg::HKEY hive, std::string_view key, std::string_view valueName);

// Prefix test of the subkey listing: at least as long, and beginning with it
// without regard to case.
bool hasPrefix(std::string_view name, std::string_view prefix);

} // namespace dz_shared_detail
