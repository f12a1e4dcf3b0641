// The registry, kept in SQLite files in the prefix.
//
//   registry/machine.db  HKEY_LOCAL_MACHINE
//                        HKEY_CLASSES_ROOT   = HKLM\Software\Classes
//                        HKEY_CURRENT_CONFIG = HKLM\System\CurrentControlSet\Hardware Profiles\Current
//   registry/user.db     HKEY_CURRENT_USER
//                        HKEY_USERS\.DEFAULT (its own tree) and
//                        HKEY_USERS\<currentUserSid()> (the same tree as HKCU)
//
// The calls have the shape and result codes of the Win32 registry calls.
// Key and value names are UTF-8, case-insensitive (ASCII, the Latin-1 letters
// and the Windows-1252 extras, as the runtime's text compare) and keep the
// case they were created with. Subkeys enumerate in name order (case-insensitive),
// values in the order they were first set. String data are stored as the
// caller's bytes: a REG_SZ set with its terminating NUL reads back with it.
//
// Every write is one SQLite transaction on a WAL-mode database with a busy
// timeout, so several processes may read and write at once and a crash never
// leaves a half-written value. Connections are cached per process and opened
// again when the prefix changes.
//
// Choices where Windows offers no single answer:
//  - RegDeleteKey of a key that has subkeys fails with ERROR_ACCESS_DENIED (5).
//  - HKEY_PERFORMANCE_DATA answers ERROR_BADKEY (1010) and HKEY_DYN_DATA
//    ERROR_INVALID_HANDLE (6) to every call (neither exists as a stored key).
//  - A handle whose key was deleted (by this or another process) answers
//    ERROR_KEY_DELETED (1018).
//  - A database that cannot be opened or written answers
//    ERROR_REGISTRY_IO_FAILED (1016).
//  - HKEY_CLASSES_ROOT is the machine's classes only (no per-user merge).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz::reg {

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BYTE = std::uint8_t;
using REGSAM = std::uint32_t;

// A key handle: the predefined roots below, or a handle from RegOpenKeyEx /
// RegCreateKeyEx. Its 32-bit value is what the suite's code passes around as
// a "hive" (static_cast<std::uint32_t>(HKEY_LOCAL_MACHINE) == 0x80000002).
enum class HKEY : std::uint32_t {};

inline constexpr HKEY HKEY_CLASSES_ROOT{0x80000000u};
inline constexpr HKEY HKEY_CURRENT_USER{0x80000001u};
inline constexpr HKEY HKEY_LOCAL_MACHINE{0x80000002u};
inline constexpr HKEY HKEY_USERS{0x80000003u};
inline constexpr HKEY HKEY_PERFORMANCE_DATA{0x80000004u};
inline constexpr HKEY HKEY_CURRENT_CONFIG{0x80000005u};
inline constexpr HKEY HKEY_DYN_DATA{0x80000006u};

// The handle for a 32-bit hive value (as stored in files and settings).
constexpr HKEY hkeyFromValue(std::uint32_t value) { return HKEY{value}; }
constexpr std::uint32_t hkeyValue(HKEY key) { return static_cast<std::uint32_t>(key); }

// Result codes.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADKEY = 1010;
inline constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights (checked: a value cannot be set through a key opened for
// reading, as on Windows).
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM DELETE_ACCESS = 0x00010000; // the standard DELETE right
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = 0x20019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Options and dispositions of RegCreateKeyEx.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1; // accepted, stored like non-volatile
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

// ---- Win32-shaped calls. A null name means the empty name (the key's
// default value); a null subKey means the key itself. ----

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM samDesired, HKEY* result);
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, const char* className, DWORD options,
                    REGSAM samDesired, const void* securityAttributes, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);

// With data == nullptr the size alone is reported in *cbData. A buffer too
// small gives ERROR_MORE_DATA with *cbData set to the size needed.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData);
// A value of more than 1,000,000,000 bytes is refused: ERROR_INVALID_PARAMETER.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);
LONG RegDeleteValue(HKEY key, const char* valueName);
// Deletes subKey (the key itself when subKey is empty). A key that has
// subkeys is not deleted: ERROR_ACCESS_DENIED.
LONG RegDeleteKey(HKEY key, const char* subKey);

// *cchName: in, the buffer's size in characters with room for the NUL; out,
// the name's length without it. ERROR_MORE_DATA when the buffer is too small.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved, char* className,
                  DWORD* cchClassName, FILETIME* lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* cchValueName, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cbData);
LONG RegQueryInfoKey(HKEY key, char* className, DWORD* cchClassName, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* securityDescriptor, FILETIME* lastWriteTime);
LONG RegFlushKey(HKEY key); // writes of the key's store reach the disk (checkpointed and synced)

// ---- The suite's convenient layer: never throws, a missing key or value is
// an empty optional / false / empty list. ----

struct Value {
    DWORD type = REG_NONE;
    std::string data; // raw bytes as stored
};

std::optional<Value> getValue(HKEY root, std::string_view keyPath, std::string_view name);
bool setValue(HKEY root, std::string_view keyPath, std::string_view name, DWORD type, std::string_view data);

// REG_SZ or REG_EXPAND_SZ, cut before the first NUL; other types give nothing.
std::optional<std::string> getString(HKEY root, std::string_view keyPath, std::string_view name);
// Creates the key when missing; stores the text with its terminating NUL.
bool setString(HKEY root, std::string_view keyPath, std::string_view name, std::string_view value,
               DWORD type = REG_SZ);
// REG_DWORD of 4 bytes only.
std::optional<std::uint32_t> getDword(HKEY root, std::string_view keyPath, std::string_view name);
bool setDword(HKEY root, std::string_view keyPath, std::string_view name, std::uint32_t value);
// REG_MULTI_SZ: each string NUL-terminated, the list ended by one more NUL.
std::optional<std::vector<std::string>> getMultiString(HKEY root, std::string_view keyPath, std::string_view name);
bool setMultiString(HKEY root, std::string_view keyPath, std::string_view name, const std::vector<std::string>& values);
// REG_BINARY (any type is returned as its bytes).
std::optional<std::string> getBinary(HKEY root, std::string_view keyPath, std::string_view name);
bool setBinary(HKEY root, std::string_view keyPath, std::string_view name, std::string_view bytes);

std::vector<std::string> subKeys(HKEY root, std::string_view keyPath);
std::vector<std::string> valueNames(HKEY root, std::string_view keyPath);
bool keyExists(HKEY root, std::string_view keyPath);
bool valueExists(HKEY root, std::string_view keyPath, std::string_view name);
bool createKey(HKEY root, std::string_view keyPath);
bool deleteValue(HKEY root, std::string_view keyPath, std::string_view name);
// Deletes a key without subkeys (false when it has some, or is missing).
bool deleteKey(HKEY root, std::string_view keyPath);
// Deletes a key with everything below it (false when it is missing).
bool deleteKeyTree(HKEY root, std::string_view keyPath);

// The name of a predefined root ("HKEY_LOCAL_MACHINE"), "?" for other values.
std::string rootName(HKEY root);
// The root for a name or its short form ("HKLM", "HKEY_CURRENT_USER"), any case.
std::optional<HKEY> rootFromName(std::string_view name);
// The name the current user's tree has under HKEY_USERS.
std::string currentUserSid();

// Closes the cached connections and forgets every open handle. The test
// prefix calls it; a prefix change is also noticed on its own.
void resetForTesting();

} // namespace dz::reg
