/*
 * Reads, writes and deletes single registry values and lists subkeys for the settings store. Names
 * are first checked against Windows-1252, then the key is opened or created, used and closed when
 * its Key object leaves scope, so no handle outlives the call that opened it. Failures come back
 * as an empty optional, false or a list with just its placeholder; the string read on an already
 * open key can also hand out the registry's own code.
 */
#include "shared/src/RegistrySteps.h"

#include <cstring>

#include "platform/runtime/Text.h"
#include "platform/runtime/Win1252.h"

using namespace dz::reg;

namespace dz_shared_detail {

namespace {

// An open key, closed when it goes.
class Key {
public:
    Key() = default;
    ~Key() {
        if (open_) RegCloseKey(handle_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Meant for one successful open per object: a second would overwrite handle_, and the
    // destructor closes just the last one.
    bool open(HKEY hive, const std::string& path, REGSAM access) {
        open_ = RegOpenKeyEx(hive, path.c_str(), 0, access, &handle_) == ERROR_SUCCESS;
        return open_;
    }
    bool create(HKEY hive, const std::string& path, REGSAM access) {
        DWORD disposition = 0;
        // Missing keys along the path are made too, and they outlast a restart. Whether the key is
        // new lands in disposition, which goes no further.
        open_ = RegCreateKeyEx(hive, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &handle_,
                               &disposition) == ERROR_SUCCESS;
        return open_;
    }
    bool openForRead(HKEY hive, const std::string& path, ReadOpen how) {
        return how == ReadOpen::CreateOrOpen ? create(hive, path, KEY_READ) : open(hive, path, KEY_READ);
    }
    HKEY handle() const { return handle_; }

private:
    HKEY handle_{};
    bool open_ = false;
};

} // namespace

std::optional<std::string> toRegistryText(std::string_view utf8) {
    bool lossless = true;
    std::string bytes = dz::rt::toWin1252(utf8, &lossless);
    // An inexact conversion is refused, since with substituted characters two different names
    // could end up as one registry entry.
    if (!lossless) return std::nullopt;
    return bytes;
}

namespace {

// A key path and value name as the registry holds them; none when either has
// a character that Windows-1252 cannot hold.
struct KeyAndName {
    std::string path, name;
};

std::optional<KeyAndName> registryNames(std::string_view key, std::string_view valueName) {
    auto path = toRegistryText(key);
    auto name = toRegistryText(valueName);
    if (!path || !name) return std::nullopt;
    // Names go to the registry calls converted back to text, whereas string data is passed as the
    // Windows-1252 bytes themselves.
    return KeyAndName{dz::rt::fromWin1252(*path), dz::rt::fromWin1252(*name)};
}

} // namespace

bool hasPrefix(std::string_view name, std::string_view prefix) {
    if (prefix.empty()) return true;
    // Length and cut both count with the runtime's text functions. For "Printer2" and "PRINT", n
    // is 5 and "Print" matches.
    const std::size_t n = dz::rt::Len(prefix);
    if (dz::rt::Len(name) < n) return false;
    return dz::rt::textEqual(dz::rt::Left(name, n), prefix);
}

std::optional<std::string> regReadString(HKEY hive, std::string_view key, std::string_view valueName, ReadOpen how) {
    auto names = registryNames(key, valueName);
    if (!names) return std::nullopt;
    Key k;
    if (!k.openForRead(hive, names->path, how)) return std::nullopt;
    return regReadStringValue(k.handle(), names->name);
}

std::optional<std::string> regReadStringValue(HKEY openKey, const std::string& nameText, LONG* result) {
    // A buffer of 256 characters, offering 255; a longer value is read again
    // into a buffer of the size the registry reports.
    std::vector<BYTE> buffer(256, 0);
    DWORD type = REG_NONE;
    DWORD size = 255;
    LONG rc = RegQueryValueEx(openKey, nameText.c_str(), nullptr, &type, buffer.data(), &size);
    // A 300-byte value fails the first call with size 300; the buffer grows to 301 and the second
    // call offers 300. If that fails too, the result is empty.
    if (rc == ERROR_MORE_DATA && size >= buffer.size()) {
        buffer.assign(static_cast<std::size_t>(size) + 1, 0);
        rc = RegQueryValueEx(openKey, nameText.c_str(), nullptr, &type, buffer.data(), &size);
    }
    // Set before the type test, so a value of another type gives ERROR_SUCCESS here together with
    // an empty result.
    if (result) *result = rc;
    if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    std::string bytes(reinterpret_cast<const char*>(buffer.data()), std::min<std::size_t>(size, buffer.size()));
    // The stored size normally counts the terminator: "abc" arrives as 4 bytes and is cut to 3.
    // Data without a NUL is kept whole.
    std::size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    return dz::rt::fromWin1252(bytes);
}

std::optional<std::int32_t> regReadNumber(HKEY hive, std::string_view key, std::string_view valueName, ReadOpen how) {
    auto names = registryNames(key, valueName);
    if (!names) return std::nullopt;
    Key k;
    if (!k.openForRead(hive, names->path, how)) return std::nullopt;
    BYTE data[4] = {0, 0, 0, 0};
    DWORD type = REG_NONE;
    DWORD size = 4;
    LONG rc = RegQueryValueEx(k.handle(), names->name.c_str(), nullptr, &type, data, &size);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != 4) return std::nullopt;
    // Lowest byte first: 2C 01 00 00 gives 44 + 256 = 300, and FF FF FF FF becomes -1.
    std::uint32_t v = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                      (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
    return static_cast<std::int32_t>(v);
}

bool regWriteString(HKEY hive, std::string_view key, std::string_view valueName, std::string_view value) {
    auto names = registryNames(key, valueName);
    auto bytes = toRegistryText(value);
    if (!names || !bytes) return false;
    Key k;
    if (!k.create(hive, names->path, KEY_ALL_ACCESS)) return false;
    std::string data = *bytes;
    // The terminator belongs to the stored size, so an empty value is written as one byte.
    data.push_back('\0');
    return RegSetValueEx(k.handle(), names->name.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

bool regWriteNumber(HKEY hive, std::string_view key, std::string_view valueName, std::int32_t value) {
    auto names = registryNames(key, valueName);
    if (!names) return false;
    Key k;
    if (!k.create(hive, names->path, KEY_ALL_ACCESS)) return false;
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    // Same byte order as regReadNumber: -2 is stored as FE FF FF FF.
    const BYTE data[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                          static_cast<BYTE>(v >> 24)};
    return RegSetValueEx(k.handle(), names->name.c_str(), 0, REG_DWORD, data, 4) == ERROR_SUCCESS;
}

std::vector<std::string> regEnumSubkeys(HKEY hive, std::string_view key, std::string_view prefix, ReadOpen how) {
    // Entry 0 is an empty placeholder, present even on failure; matches start at index 1, where
    // callers begin their search.
    std::vector<std::string> names(1);
    auto path = toRegistryText(key);
    if (!path) return names;
    Key k;
    if (!k.openForRead(hive, dz::rt::fromWin1252(*path), how)) return names;
    // The index counts all subkeys, not matches. An error midway ends the loop and keeps the names
    // found so far.
    for (DWORD index = 0;; ++index) {
        char buffer[256];
        DWORD length = sizeof buffer;
        LONG rc = RegEnumKeyEx(k.handle(), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) continue;  // no key name is that long on the system
        if (rc != ERROR_SUCCESS) break;
        std::string name(buffer, std::min<std::size_t>(length, sizeof buffer - 1));
        if (hasPrefix(name, prefix)) names.push_back(std::move(name));
    }
    return names;
}

bool regDeleteValue(HKEY hive, std::string_view key, std::string_view valueName) {
    auto names = registryNames(key, valueName);
    if (!names) return false;
    Key k;
    // Opened, not created, so deleting from a missing key returns false and leaves no empty key
    // behind.
    if (!k.open(hive, names->path, KEY_ALL_ACCESS)) return false;
    return RegDeleteValue(k.handle(), names->name.c_str()) == ERROR_SUCCESS;
}

} // namespace dz_shared_detail
