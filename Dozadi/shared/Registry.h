// The settings store: named string and number values in the registry,
// addressed by a hive, a key path and a value name, read with a default.
//
// Values of the whole machine (HKEY_LOCAL_MACHINE) are also kept in the file
// "Quillmere\Settings.xml" under the common application data folder: a read
// looks in the file first (and copies a value found only in the registry into
// it), a write goes to the file and to the registry. Other hives use the
// registry alone. Nothing here ever raises: a read gives its default, a write
// answers False when no store took the value.
//
// Texts are UTF-8; the registry holds them as Windows-1252 (its 8-bit form).
// A key path, value name or string value with a character that Windows-1252
// cannot hold is refused: reads give the default, writes answer False.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace Registry {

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

// Subkey names beginning with prefix (without regard to case; "" for all):
// element 0 is always empty, the names stand in elements 1 to n in the
// registry's order; for HKEY_LOCAL_MACHINE the child names of the key's
// element in the settings file not yet listed follow.
std::vector<std::string> EnumRegSubkeys(Hive hive, std::string_view key, std::string_view prefix = "");

// Removes the value from the registry (the settings file keeps its copy).
bool DeleteRegValue(Hive hive, std::string_view key, std::string_view valueName);

// The settings file's Windows path ("...\Quillmere\Settings.xml"); "" when the
// common application data folder cannot be had.
std::string SettingsFilePath();

// The text escaping of value elements.
std::string EncodeXmlText(std::string_view text);
std::string DecodeXmlText(std::string_view text);

} // namespace Registry
