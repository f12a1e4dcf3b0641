// The older form of the settings store, carried by the round clock, the table
// scoring console and the master-point calculator plug-in: the registry alone
// (HKEY_LOCAL_MACHINE like any other hive, no settings file), and reads open
// the key with create-or-open, so that reading any value under a missing key
// leaves that key behind, empty. Otherwise as Registry.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace LegacySettingsStore {

using Hive = dz::reg::HKEY;
using dz::reg::HKEY_CLASSES_ROOT;
using dz::reg::HKEY_CURRENT_USER;
using dz::reg::HKEY_LOCAL_MACHINE;

std::string GetRegString(Hive hive, std::string_view key, std::string_view valueName,
                         std::string_view defaultValue = "");
std::int32_t GetRegNumber(Hive hive, std::string_view key, std::string_view valueName,
                          std::int32_t defaultValue = 0);
bool SetRegString(Hive hive, std::string_view key, std::string_view valueName, std::string_view value);
bool SetRegNumber(Hive hive, std::string_view key, std::string_view valueName, std::int32_t value);
std::vector<std::string> EnumRegSubkeys(Hive hive, std::string_view key, std::string_view prefix = "");
bool DeleteRegValue(Hive hive, std::string_view key, std::string_view valueName);

// GetRegString's read of a value from a key the caller holds open: nothing
// for a missing value or another type. The registry's answer goes to result
// when asked for (a key deleted since it was opened says so there).
std::optional<std::string> ReadRegString(dz::reg::HKEY openKey, std::string_view valueName,
                                         dz::reg::LONG* result = nullptr);

} // namespace LegacySettingsStore
