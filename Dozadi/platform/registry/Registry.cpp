#include "platform/registry/Registry.h"
namespace dz::reg {
LONG RegOpenKeyEx(HKEY, const char*, DWORD, REGSAM, HKEY*) { return ERROR_FILE_NOT_FOUND; }
LONG RegCreateKeyEx(HKEY, const char*, DWORD, const char*, DWORD, REGSAM, const void*, HKEY*, DWORD*) { return ERROR_REGISTRY_IO_FAILED; }
LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }
LONG RegQueryValueEx(HKEY, const char*, DWORD*, DWORD*, BYTE*, DWORD*) { return ERROR_FILE_NOT_FOUND; }
LONG RegSetValueEx(HKEY, const char*, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_REGISTRY_IO_FAILED; }
LONG RegDeleteValue(HKEY, const char*) { return ERROR_FILE_NOT_FOUND; }
LONG RegDeleteKey(HKEY, const char*) { return ERROR_FILE_NOT_FOUND; }
LONG RegEnumKeyEx(HKEY, DWORD, char*, DWORD*, DWORD*, char*, DWORD*, FILETIME*) { return ERROR_NO_MORE_ITEMS; }
LONG RegEnumValue(HKEY, DWORD, char*, DWORD*, DWORD*, DWORD*, BYTE*, DWORD*) { return ERROR_NO_MORE_ITEMS; }
LONG RegQueryInfoKey(HKEY, char*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, FILETIME*) { return ERROR_FILE_NOT_FOUND; }
LONG RegFlushKey(HKEY) { return ERROR_SUCCESS; }
std::optional<Value> getValue(HKEY, std::string_view, std::string_view) { return {}; }
bool setValue(HKEY, std::string_view, std::string_view, DWORD, std::string_view) { return false; }
std::optional<std::string> getString(HKEY, std::string_view, std::string_view) { return {}; }
bool setString(HKEY, std::string_view, std::string_view, std::string_view, DWORD) { return false; }
std::optional<std::uint32_t> getDword(HKEY, std::string_view, std::string_view) { return {}; }
bool setDword(HKEY, std::string_view, std::string_view, std::uint32_t) { return false; }
std::optional<std::vector<std::string>> getMultiString(HKEY, std::string_view, std::string_view) { return {}; }
bool setMultiString(HKEY, std::string_view, std::string_view, const std::vector<std::string>&) { return false; }
std::optional<std::string> getBinary(HKEY, std::string_view, std::string_view) { return {}; }
bool setBinary(HKEY, std::string_view, std::string_view, std::string_view) { return false; }
std::vector<std::string> subKeys(HKEY, std::string_view) { return {}; }
std::vector<std::string> valueNames(HKEY, std::string_view) { return {}; }
bool keyExists(HKEY, std::string_view) { return false; }
bool valueExists(HKEY, std::string_view, std::string_view) { return false; }
bool createKey(HKEY, std::string_view) { return false; }
bool deleteValue(HKEY, std::string_view, std::string_view) { return false; }
bool deleteKey(HKEY, std::string_view) { return false; }
bool deleteKeyTree(HKEY, std::string_view) { return false; }
std::string rootName(HKEY) { return "?"; }
std::optional<HKEY> rootFromName(std::string_view) { return {}; }
std::string currentUserSid() { return "S-1-5-21-0-0-0-1000"; }
void resetForTesting() {}
}
