/*
 * Reads, writes, lists and deletes registry values through the shared registry steps, turning
 * failures into plain return values. Except in ReadRegString, exceptions are caught here, so a
 * caller sees a default or false rather than an error.
 */
#include "shared/LegacySettingsStore.h"

#include "shared/src/RegistrySteps.h"

using namespace dz_shared_detail;

namespace LegacySettingsStore {

std::string GetRegString(Hive hive, std::string_view key, std::string_view valueName, std::string_view defaultValue) {
    try {
        auto value = regReadString(hive, key, valueName, ReadOpen::CreateOrOpen);
        // A missing value and a failed read both end in the default, so the caller cannot tell
        // them apart.
        return value ? *value : std::string(defaultValue);
    } catch (...) {
        return std::string(defaultValue);
    }
}

// Works on a key the caller has already opened and has no catch, so an exception from the read
// reaches the caller.
std::optional<std::string> ReadRegString(dz::reg::HKEY openKey, std::string_view valueName, dz::reg::LONG* result) {
    return regReadStringValue(openKey, std::string(valueName), result);
}

std::int32_t GetRegNumber(Hive hive, std::string_view key, std::string_view valueName, std::int32_t defaultValue) {
    try {
        auto value = regReadNumber(hive, key, valueName, ReadOpen::CreateOrOpen);
        return value ? *value : defaultValue;
    } catch (...) {
        return defaultValue;
    }
}

bool SetRegString(Hive hive, std::string_view key, std::string_view valueName, std::string_view value) {
    try {
        return regWriteString(hive, key, valueName, value);
    } catch (...) {
        return false;
    }
}

bool SetRegNumber(Hive hive, std::string_view key, std::string_view valueName, std::int32_t value) {
    try {
        return regWriteNumber(hive, key, valueName, value);
    } catch (...) {
        return false;
    }
}

std::vector<std::string> EnumRegSubkeys(Hive hive, std::string_view key, std::string_view prefix) {
    try {
        return regEnumSubkeys(hive, key, prefix, ReadOpen::CreateOrOpen);
    } catch (...) {
        // Failure gives a list holding one empty string, not an empty list, so its size alone does
        // not show that subkeys were found.
        return std::vector<std::string>(1);
    }
}

bool DeleteRegValue(Hive hive, std::string_view key, std::string_view valueName) {
    try {
        return regDeleteValue(hive, key, valueName);
    } catch (...) {
        return false;
    }
}

} // namespace LegacySettingsStore
