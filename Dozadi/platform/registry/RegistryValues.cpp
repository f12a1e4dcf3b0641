// The convenient layer over the Win32-shaped calls: typed values read and
// written in one call, never throwing, and the names of the roots.
#include "platform/registry/Registry.h"

#include "platform/registry/RegistryStore.h"

namespace dz::reg {

using namespace detail;

// ---- The convenient layer ----

namespace {

// Opens root\keyPath for the duration of a call.
class OpenKey {
public:
    // The path is copied into a std::string because a string_view need not end in a NUL, while the
    // Reg calls take a C string. With create set, missing levels are made on the way; without it a
    // missing key leaves an error in rc_ and the object tests false.
    OpenKey(HKEY root, std::string_view path, REGSAM sam, bool create = false) {
        std::string p(path);
        if (create) rc_ = RegCreateKeyEx(root, p.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &hk_, nullptr);
        else rc_ = RegOpenKeyEx(root, p.c_str(), 0, sam, &hk_);
    }
    // After a failed open hk_ holds no handle of ours, so there is nothing to close.
    ~OpenKey() {
        if (rc_ == ERROR_SUCCESS) RegCloseKey(hk_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    explicit operator bool() const { return rc_ == ERROR_SUCCESS; }
    HKEY get() const { return hk_; }

private:
    HKEY hk_{};
    LONG rc_ = ERROR_INVALID_HANDLE;
};

} // namespace

// Asks for the size first, then reads into a buffer of that size. A missing key, a missing value
// and a store error all come back as nullopt.
std::optional<Value> getValue(HKEY root, std::string_view keyPath, std::string_view name) {
    OpenKey k(root, keyPath, KEY_QUERY_VALUE);
    if (!k) return std::nullopt;
    const std::string nm(name);
    // The value can grow between the two calls, which shows as ERROR_MORE_DATA; the size is then
    // asked for again. Four rounds bound the wait on a busy writer.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        if (RegQueryValueEx(k.get(), nm.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
        Value v;
        v.data.resize(size);
        DWORD got = size;
        LONG rc = RegQueryValueEx(k.get(), nm.c_str(), nullptr, &v.type, reinterpret_cast<BYTE*>(v.data.data()), &got);
        if (rc == ERROR_MORE_DATA) continue; // changed by another process meanwhile
        if (rc != ERROR_SUCCESS) return std::nullopt;
        // The value may also have shrunk since the size was taken, so the buffer is cut to the
        // bytes really delivered.
        v.data.resize(got);
        return v;
    }
    return std::nullopt;
}

// The size is checked before the key is opened, so a refused value leaves no new key behind. It
// also keeps the cast to DWORD below lossless.
bool setValue(HKEY root, std::string_view keyPath, std::string_view name, DWORD type, std::string_view data) {
    if (data.size() > kMaxValueBytes) return false;
    OpenKey k(root, keyPath, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, true);
    if (!k) return false;
    const std::string nm(name);
    return RegSetValueEx(k.get(), nm.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

// Returns the text up to the first NUL, or all of it when none was stored: the 8 bytes of
// "default" and its NUL give 7 characters. REG_EXPAND_SZ text comes back with its %names%
// unexpanded.
std::optional<std::string> getString(HKEY root, std::string_view keyPath, std::string_view name) {
    auto v = getValue(root, keyPath, name);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
    auto nul = v->data.find('\0');
    if (nul != std::string::npos) v->data.resize(nul);
    return std::move(v->data);
}

// The closing NUL is stored as part of the data, so "1" takes two bytes.
bool setString(HKEY root, std::string_view keyPath, std::string_view name, std::string_view value, DWORD type) {
    std::string bytes(value);
    bytes.push_back('\0');
    return setValue(root, keyPath, name, type, bytes);
}

// The four bytes are little-endian whatever the host: 78 56 34 12 gives 0x12345678. They are read
// as unsigned char, since a signed byte of 0x80 or more would spread its sign over the higher
// bits.
std::optional<std::uint32_t> getDword(HKEY root, std::string_view keyPath, std::string_view name) {
    auto v = getValue(root, keyPath, name);
    if (!v || v->type != REG_DWORD || v->data.size() != 4) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(v->data.data());
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

bool setDword(HKEY root, std::string_view keyPath, std::string_view name, std::uint32_t value) {
    const char b[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                       static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    return setValue(root, keyPath, name, REG_DWORD, std::string_view(b, 4));
}

// Splits at the NULs. For "one\0two\0\0", pos goes 0, 4, 8; at 8 the next NUL is at pos itself, so
// the loop stops with two strings.
std::optional<std::vector<std::string>> getMultiString(HKEY root, std::string_view keyPath, std::string_view name) {
    auto v = getValue(root, keyPath, name);
    if (!v || v->type != REG_MULTI_SZ) return std::nullopt;
    std::vector<std::string> out;
    size_t pos = 0;
    const std::string& d = v->data;
    while (pos < d.size()) {
        size_t e = d.find('\0', pos);
        // Data without a final NUL still yields its last string.
        if (e == std::string::npos) e = d.size();
        if (e == pos) break; // the empty string that ends the list
        out.emplace_back(d.substr(pos, e - pos));
        pos = e + 1;
    }
    return out;
}

// Each string gets its NUL and one more ends the list: {"a", "bc"} becomes the 6 bytes a\0bc\0\0,
// and an empty list a single NUL.
bool setMultiString(HKEY root, std::string_view keyPath, std::string_view name, const std::vector<std::string>& values) {
    std::string bytes;
    for (const auto& s : values) {
        bytes += s;
        bytes.push_back('\0');
    }
    bytes.push_back('\0');
    return setValue(root, keyPath, name, REG_MULTI_SZ, bytes);
}

// No type is checked, so this reads the raw bytes of a value of any type, terminators included.
std::optional<std::string> getBinary(HKEY root, std::string_view keyPath, std::string_view name) {
    auto v = getValue(root, keyPath, name);
    if (!v) return std::nullopt;
    return std::move(v->data);
}

bool setBinary(HKEY root, std::string_view keyPath, std::string_view name, std::string_view bytes) {
    return setValue(root, keyPath, name, REG_BINARY, bytes);
}

// An empty result can mean no subkeys, no such key or a failed store; callers that must tell these
// apart need the Reg calls.
std::vector<std::string> subKeys(HKEY root, std::string_view keyPath) {
    std::vector<std::string> out;
    OpenKey k(root, keyPath, KEY_ENUMERATE_SUB_KEYS);
    if (!k) return out;
    char name[260];
    for (DWORD i = 0;; ++i) {
        // The call takes the buffer size in cch and puts the name's length there, so it has to be
        // set anew for each index.
        DWORD cch = sizeof name;
        if (RegEnumKeyEx(k.get(), i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out.emplace_back(name, cch);
    }
    return out;
}

std::vector<std::string> valueNames(HKEY root, std::string_view keyPath) {
    std::vector<std::string> out;
    OpenKey k(root, keyPath, KEY_QUERY_VALUE);
    if (!k) return out;
    std::vector<char> name(16385);
    for (DWORD i = 0;; ++i) {
        DWORD cch = static_cast<DWORD>(name.size());
        if (RegEnumValue(k.get(), i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out.emplace_back(name.data(), cch);
    }
    return out;
}

// False also when the store cannot be opened, not just when the key is missing.
bool keyExists(HKEY root, std::string_view keyPath) {
    OpenKey k(root, keyPath, KEY_QUERY_VALUE);
    return static_cast<bool>(k);
}

bool valueExists(HKEY root, std::string_view keyPath, std::string_view name) {
    return getValue(root, keyPath, name).has_value();
}

// True for a key that was there already as well as for a new one.
bool createKey(HKEY root, std::string_view keyPath) {
    OpenKey k(root, keyPath, KEY_READ, true);
    return static_cast<bool>(k);
}

bool deleteValue(HKEY root, std::string_view keyPath, std::string_view name) {
    OpenKey k(root, keyPath, KEY_SET_VALUE);
    if (!k) return false;
    const std::string nm(name);
    return RegDeleteValue(k.get(), nm.c_str()) == ERROR_SUCCESS;
}

// A path without any name in it would mean the root itself, which is refused before the call. A
// key that still has subkeys is not deleted either; deleteKeyTree is for that.
bool deleteKey(HKEY root, std::string_view keyPath) {
    if (splitKeyPath(keyPath).empty()) return false;
    const std::string p(keyPath);
    return RegDeleteKey(root, p.c_str()) == ERROR_SUCCESS;
}

// Works on the tables directly, so the whole subtree goes in one transaction or not at all.
bool deleteKeyTree(HKEY root, std::string_view keyPath) {
    if (splitKeyPath(keyPath).empty()) return false;
    // Held to the end, because the handle table and the connections are shared by all threads.
    std::lock_guard lock(state().mutex);
    Node base;
    if (resolve(root, base) != ERROR_SUCCESS) return false;
    const std::string p(keyPath);
    Node target;
    // The HKEY_USERS level is no stored key, so there is no row to delete.
    if (walk(base, p.c_str(), false, target, nullptr) != ERROR_SUCCESS || target.users) return false;
    sqlite3* db = storeDb(target.store);
    // Each return before commit() rolls back through the destructor.
    WriteTxn t(db);
    if (!t.ok()) return false;
    Stmt k(db, "SELECT parent FROM keys WHERE id=?1");
    k.bind(1, target.id);
    // Looked up again inside the transaction, as another process may have deleted the key since
    // the walk. A parent of 0 marks a top key of the store, which must stay.
    if (k.step() != SQLITE_ROW || k.i64(0) == 0) return false;
    // The values go before the keys: both statements find the subtree through the keys table, and
    // with its rows gone the values of the subkeys could no longer be found.
    Stmt dv(db,
            "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
            " DELETE FROM vals WHERE key IN (SELECT id FROM t)");
    dv.bind(1, target.id);
    Stmt dk(db,
            "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id)"
            " DELETE FROM keys WHERE id IN (SELECT id FROM t)");
    dk.bind(1, target.id);
    if (dv.step() != SQLITE_DONE || dk.step() != SQLITE_DONE) return false;
    return t.commit();
}

std::string rootName(HKEY root) {
    switch (hkeyValue(root)) {
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
    case 0x80000004u: return "HKEY_PERFORMANCE_DATA";
    case 0x80000005u: return "HKEY_CURRENT_CONFIG";
    case 0x80000006u: return "HKEY_DYN_DATA";
    default: return "?";
    }
}

// Takes long and short names in any ASCII case, so "HKLM" and "hklm" both match. The table must
// stay in lower case, since just the input is folded.
std::optional<HKEY> rootFromName(std::string_view name) {
    static const std::pair<const char*, std::uint32_t> names[] = {
        {"hkey_classes_root", 0x80000000u},  {"hkcr", 0x80000000u}, {"hkey_current_user", 0x80000001u},
        {"hkcu", 0x80000001u},               {"hkey_local_machine", 0x80000002u}, {"hklm", 0x80000002u},
        {"hkey_users", 0x80000003u},         {"hku", 0x80000003u}, {"hkey_performance_data", 0x80000004u},
        {"hkey_current_config", 0x80000005u}, {"hkcc", 0x80000005u}, {"hkey_dyn_data", 0x80000006u},
    };
    const std::string l = lowerAscii(name);
    for (const auto& [n, v] : names)
        if (l == n) return HKEY{v};
    return std::nullopt;
}

} // namespace dz::reg
