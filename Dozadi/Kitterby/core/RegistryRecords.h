// Registry records of the install information, the Windows uninstall entry
// and the removal of file types.
#pragma once

#include "Kitterby/core/AppendixReader.h"
#include "Kitterby/core/QelString.h"
#include "Kitterby/core/QelStringList.h"

#include <cstdint>

namespace kitterby {

// Relative to the local machine root. An entry's key is this path, a backslash and the entry name,
// so the path itself must not end in a backslash.
inline constexpr const char* UninstallKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// These are the numbers of Windows' predefined root keys. They are kept as plain 32-bit values
// because records store the root that way, and turned into handles when a call is made.
inline constexpr std::uint32_t kHkeyClassesRoot = 0x80000000u;
inline constexpr std::uint32_t kHkeyCurrentUser = 0x80000001u;
inline constexpr std::uint32_t kHkeyLocalMachine = 0x80000002u;

// Names a key without holding it open: there is no handle to release, and the key need not exist.
// Each method goes to the registry anew.
class RegistryKey {
public:
    RegistryKey(std::uint32_t root, const QelString& path) : Path(path), Root(root) {}
    QelString Path;
    std::uint32_t Root;
    QelString ReadValue(const char* name, const char* defaultText) const;
    void DeleteSubkeyTree(const char* name) const;
};

QelString RootKeyName(std::uint32_t root);
// Deletes a key with everything below it; answers the system's error code.
std::uint32_t DeleteKeyTree(std::uint32_t root, const QelString& path);
std::uint32_t DeleteRegistryValue(std::uint32_t root, const QelString& path, const QelString& name);
// The list is emptied first, so results of several calls do not add up.
void EnumSubkeys(std::uint32_t root, const QelString& path, QelStringList& list);
bool WriteStringValue(std::uint32_t root, const QelString& path, const char* name, const QelString& text,
                      std::uint32_t type);
bool WriteDwordValue(std::uint32_t root, const QelString& path, const char* name, std::uint32_t value);

bool ApplyRegistryRecord(AppendixReader& reader, QelString& logText, const QelStringList& variables);
bool DeleteRegistryValueRecord(AppendixReader& reader, QelString& logText);
// Answers false, with the reason in logText, when the record names no key path.
bool DeleteRegistrySectionRecord(AppendixReader& reader, QelString& logText);
void DescribeRegistryRecord(AppendixReader& reader, QelString& text);
bool WriteUninstallEntry(AppendixReader& reader, const QelString& entryName, const QelString& publisher,
                         const QelString& displayName);
void DeleteUninstallEntry(const QelString& entryName);
// The extension may be given with or without its leading dot.
void DeregisterFileType(const QelString& extension, const QelStringList& programs);

} // namespace kitterby
