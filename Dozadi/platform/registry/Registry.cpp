// The registry store: one SQLite database per store in the prefix.
//
// keys(id, parent, name, lname, mtime): a tree; parent 0 marks a store's
//   top-level roots ("HKLM" in the machine store, "HKCU" and ".DEFAULT" in the
//   user store). lname is the case-folded name, unique per parent.
// vals(id, key, name, lname, type, data): values; id keeps the order in which
//   values were first set, which is the order they enumerate in.
#include "platform/registry/Registry.h"

#include "platform/fs/Prefix.h"
#include "platform/runtime/Text.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace dz::reg {

namespace {

enum StoreId { Machine = 0, User = 1 };

constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;
constexpr REGSAM kAllRights = KEY_ALL_ACCESS;
// The largest value the store takes (SQLite's own limit on one blob).
constexpr DWORD kMaxValueBytes = 1000000000u;

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The form a key or value name is looked up by: case folded as the runtime's
// text compare folds it (ASCII, Latin-1 and the Windows-1252 extras in UTF-8;
// other bytes as they are).
std::string foldName(std::string_view s) { return dz::rt::LCase(s); }

std::vector<std::string> splitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t e = path.find('\\', pos);
        if (e == std::string_view::npos) e = path.size();
        if (e > pos) parts.emplace_back(path.substr(pos, e - pos));
        pos = e + 1;
    }
    return parts;
}

std::int64_t nowFileTime() {
    using namespace std::chrono;
    const auto since1970 = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return since1970 * 10 + 116444736000000000LL;
}

REGSAM grantedAccess(REGSAM sam) {
    REGSAM g = sam & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    if (g & (kMaximumAllowed | kGenericAll)) g |= kAllRights;
    if (g & kGenericRead) g |= KEY_READ;
    if (g & kGenericWrite) g |= KEY_WRITE;
    return g & kAllRights;
}

// A prepared statement that finalizes itself.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return rc_ == SQLITE_OK && s_; }
    Stmt& bind(int i, std::int64_t v) {
        if (ok()) sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    Stmt& bind(int i, std::string_view v) {
        if (ok()) sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& bindBlob(int i, const void* p, size_t n) {
        if (ok()) sqlite3_bind_blob(s_, i, n ? p : "", static_cast<int>(n), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return ok() ? sqlite3_step(s_) : SQLITE_ERROR; }
    std::int64_t i64(int c) const { return sqlite3_column_int64(s_, c); }
    std::string text(int c) const {
        const void* p = sqlite3_column_blob(s_, c);
        int n = sqlite3_column_bytes(s_, c);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* s_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

struct Store {
    sqlite3* db = nullptr;
    bool failed = false;
};

struct Node {
    StoreId store = Machine;
    std::int64_t id = 0;
    bool users = false; // the HKEY_USERS level itself
    REGSAM access = kAllRights;
};

struct State {
    std::recursive_mutex mutex;
    std::filesystem::path prefix;
    Store stores[2];
    std::map<std::uint32_t, Node> handles;
    std::uint32_t nextHandle = 0x100;

    ~State() { closeAll(); }
    void closeAll() {
        for (Store& s : stores) {
            if (s.db) sqlite3_close_v2(s.db);
            s = Store{};
        }
        handles.clear();
    }
};

State& state() {
    static State s;
    return s;
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A write transaction taken at once, so two writers queue on the busy
// timeout instead of failing on a lock upgrade.
class WriteTxn {
public:
    explicit WriteTxn(sqlite3* db) : db_(db) { ok_ = exec(db, "BEGIN IMMEDIATE"); }
    ~WriteTxn() {
        if (ok_ && !done_) exec(db_, "ROLLBACK");
    }
    bool ok() const { return ok_; }
    bool commit() {
        done_ = true;
        if (exec(db_, "COMMIT")) return true;
        exec(db_, "ROLLBACK");
        return false;
    }

private:
    sqlite3* db_;
    bool ok_ = false;
    bool done_ = false;
};

std::int64_t findChild(sqlite3* db, std::int64_t parent, std::string_view name, int* rcOut = nullptr) {
    Stmt q(db, "SELECT id FROM keys WHERE parent=?1 AND lname=?2");
    q.bind(1, parent).bind(2, foldName(name));
    int rc = q.step();
    if (rcOut) *rcOut = rc;
    return rc == SQLITE_ROW ? q.i64(0) : 0;
}

std::int64_t insertChild(sqlite3* db, std::int64_t parent, std::string_view name) {
    Stmt q(db, "INSERT INTO keys(parent, name, lname, mtime) VALUES(?1, ?2, ?3, ?4)");
    q.bind(1, parent).bind(2, name).bind(3, foldName(name)).bind(4, nowFileTime());
    if (q.step() != SQLITE_DONE) return 0;
    return sqlite3_last_insert_rowid(db);
}

std::int64_t ensurePath(sqlite3* db, std::int64_t from, const std::vector<std::string>& parts, int* made = nullptr) {
    std::int64_t cur = from;
    for (const auto& p : parts) {
        int rc = 0;
        std::int64_t next = findChild(db, cur, p, &rc);
        if (!next) {
            if (rc != SQLITE_DONE) return 0;
            next = insertChild(db, cur, p);
            if (!next) return 0;
            if (made) ++*made;
        }
        cur = next;
    }
    return cur;
}

bool initSchema(sqlite3* db, StoreId which) {
    if (!exec(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=NORMAL")) return false;
    WriteTxn t(db);
    if (!t.ok()) return false;
    if (!exec(db,
              "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
              " name TEXT NOT NULL, lname TEXT NOT NULL, mtime INTEGER NOT NULL DEFAULT 0);"
              "CREATE UNIQUE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, lname);"
              "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY AUTOINCREMENT, key INTEGER NOT NULL,"
              " name TEXT NOT NULL, lname TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL);"
              "CREATE UNIQUE INDEX IF NOT EXISTS vals_by_key ON vals(key, lname);"))
        return false;
    if (which == Machine) {
        std::int64_t hklm = ensurePath(db, 0, {"HKLM"});
        if (!hklm || !ensurePath(db, hklm, {"Software", "Classes"}) ||
            !ensurePath(db, hklm, {"System", "CurrentControlSet", "Hardware Profiles", "Current"}))
            return false;
    } else {
        std::int64_t hkcu = ensurePath(db, 0, {"HKCU"});
        std::int64_t def = ensurePath(db, 0, {".DEFAULT"});
        if (!hkcu || !def || !ensurePath(db, hkcu, {"Software"}) || !ensurePath(db, def, {"Software"})) return false;
    }
    return t.commit();
}

// The store's connection, opened (and the prefix checked) on demand.
sqlite3* storeDb(StoreId which) {
    State& st = state();
    std::filesystem::path prefix = dz::fs::prefixRoot();
    if (prefix != st.prefix) {
        st.closeAll();
        st.prefix = prefix;
    }
    Store& s = st.stores[which];
    if (s.db) return s.db;
    if (s.failed) return nullptr;
    std::error_code ec;
    std::filesystem::create_directories(prefix / "registry", ec);
    dz::fs::keepHostPathToOwner(prefix / "registry");
    const std::filesystem::path file = prefix / "registry" / (which == Machine ? "machine.db" : "user.db");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    if (which == User) {
        // The user's store is the user's alone. SQLite gives its WAL and
        // shared-memory files the store's own mode when it makes them, so the
        // store is narrowed before the switch to WAL below; ones left wider by
        // an earlier version are narrowed too (by path: no descriptor of
        // ours is opened on them).
        for (const char* suffix : {"", "-wal", "-shm"})
            dz::fs::keepHostPathToOwner(std::filesystem::path(file.string() + suffix));
    }
    sqlite3_busy_timeout(db, 30000);
    // Two processes laying down a new store at once may meet a lock that the
    // busy handler does not wait for (the switch to WAL); the set-up is
    // idempotent, so it is simply tried again.
    bool ready = false;
    for (int attempt = 0; attempt < 200 && !ready; ++attempt) {
        ready = initSchema(db, which);
        if (ready) break;
        const int rc = sqlite3_errcode(db) & 0xFF;
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + attempt % 20));
    }
    if (!ready) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    s.db = db;
    return db;
}

// The top-level or mapped key of a predefined root.
LONG predefined(HKEY root, Node& out) {
    switch (hkeyValue(root)) {
    case 0x80000004u: return ERROR_BADKEY;          // HKEY_PERFORMANCE_DATA
    case 0x80000006u: return ERROR_INVALID_HANDLE;  // HKEY_DYN_DATA
    case 0x80000003u:                               // HKEY_USERS
        out = Node{User, 0, true, kAllRights};
        return ERROR_SUCCESS;
    default: break;
    }
    StoreId which;
    std::vector<std::string> path;
    switch (hkeyValue(root)) {
    case 0x80000000u: which = Machine; path = {"HKLM", "Software", "Classes"}; break;
    case 0x80000001u: which = User; path = {"HKCU"}; break;
    case 0x80000002u: which = Machine; path = {"HKLM"}; break;
    case 0x80000005u:
        which = Machine;
        path = {"HKLM", "System", "CurrentControlSet", "Hardware Profiles", "Current"};
        break;
    default: return ERROR_INVALID_HANDLE;
    }
    sqlite3* db = storeDb(which);
    if (!db) return ERROR_REGISTRY_IO_FAILED;
    std::int64_t id = 0;
    int rc = SQLITE_DONE;
    for (const auto& p : path) {
        id = findChild(db, id, p, &rc);
        if (!id) break;
    }
    if (!id) {
        if (rc != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
        WriteTxn t(db); // a mapped root deleted by hand: lay it down again
        if (!t.ok() || !(id = ensurePath(db, 0, path)) || !t.commit()) return ERROR_REGISTRY_IO_FAILED;
    }
    out = Node{which, id, false, kAllRights};
    return ERROR_SUCCESS;
}

bool isPredefined(HKEY key) { return hkeyValue(key) >= 0x80000000u && hkeyValue(key) <= 0x80000006u; }

LONG resolve(HKEY key, Node& out) {
    if (isPredefined(key)) return predefined(key, out);
    State& st = state();
    // Handles of an earlier prefix are gone with it.
    if (dz::fs::prefixRoot() != st.prefix) {
        st.closeAll();
        st.prefix = dz::fs::prefixRoot();
    }
    auto it = st.handles.find(hkeyValue(key));
    if (it == st.handles.end()) return ERROR_INVALID_HANDLE;
    out = it->second;
    if (!out.users && !storeDb(out.store)) return ERROR_REGISTRY_IO_FAILED;
    return ERROR_SUCCESS;
}

// ERROR_SUCCESS when the node's key still exists.
LONG alive(const Node& n) {
    if (n.users) return ERROR_SUCCESS;
    sqlite3* db = storeDb(n.store);
    if (!db) return ERROR_REGISTRY_IO_FAILED;
    Stmt q(db, "SELECT 1 FROM keys WHERE id=?1");
    q.bind(1, n.id);
    int rc = q.step();
    if (rc == SQLITE_ROW) return ERROR_SUCCESS;
    return rc == SQLITE_DONE ? ERROR_KEY_DELETED : ERROR_REGISTRY_IO_FAILED;
}

// Steps from HKEY_USERS into the tree a name stands for.
LONG enterUsers(const std::string& first, Node& out) {
    sqlite3* db = storeDb(User);
    if (!db) return ERROR_REGISTRY_IO_FAILED;
    const char* top = nullptr;
    if (lowerAscii(first) == ".default") top = ".DEFAULT";
    else if (lowerAscii(first) == lowerAscii(currentUserSid())) top = "HKCU";
    else return ERROR_FILE_NOT_FOUND;
    int rc = 0;
    std::int64_t id = findChild(db, 0, top, &rc);
    if (!id) return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ERROR_REGISTRY_IO_FAILED;
    out = Node{User, id, false, out.access};
    return ERROR_SUCCESS;
}

std::uint32_t addHandle(const Node& n) {
    State& st = state();
    std::uint32_t h;
    do {
        h = st.nextHandle;
        st.nextHandle = (st.nextHandle >= 0x7FFFFFF0u) ? 0x100 : st.nextHandle + 4;
    } while (st.handles.count(h));
    st.handles[h] = n;
    return h;
}

// Walks (and with create, makes) subKey below base. `created` tells whether
// the last key was new.
LONG walk(Node base, const char* subKey, bool create, Node& out, bool* created) {
    std::vector<std::string> parts = splitKeyPath(subKey ? subKey : "");
    if (created) *created = false;
    if (base.users) {
        if (parts.empty()) {
            out = base;
            return ERROR_SUCCESS;
        }
        LONG rc = enterUsers(parts.front(), base);
        if (rc != ERROR_SUCCESS) return create && rc == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : rc;
        parts.erase(parts.begin());
    }
    sqlite3* db = storeDb(base.store);
    if (!db) return ERROR_REGISTRY_IO_FAILED;
    if (LONG rc = alive(base); rc != ERROR_SUCCESS) return rc;
    std::int64_t cur = base.id;
    size_t i = 0;
    for (; i < parts.size(); ++i) {
        if (parts[i].size() > 255) return ERROR_INVALID_PARAMETER;
        int rc = 0;
        std::int64_t next = findChild(db, cur, parts[i], &rc);
        if (!next) {
            if (rc != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
            break;
        }
        cur = next;
    }
    if (i < parts.size()) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        for (size_t j = i; j < parts.size(); ++j)
            if (parts[j].size() > 255) return ERROR_INVALID_PARAMETER;
        WriteTxn t(db);
        if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
        // Another process may have made part of the path meanwhile.
        Stmt chk(db, "SELECT 1 FROM keys WHERE id=?1");
        chk.bind(1, cur);
        if (chk.step() != SQLITE_ROW) return ERROR_KEY_DELETED;
        std::vector<std::string> rest(parts.begin() + static_cast<long>(i), parts.end());
        int made = 0;
        cur = ensurePath(db, cur, rest, &made);
        if (!cur || !t.commit()) return ERROR_REGISTRY_IO_FAILED;
        if (created) *created = made > 0;
    }
    out = Node{base.store, cur, false, base.access};
    return ERROR_SUCCESS;
}

void touch(sqlite3* db, std::int64_t id) {
    Stmt q(db, "UPDATE keys SET mtime=?1 WHERE id=?2");
    q.bind(1, nowFileTime()).bind(2, id);
    q.step();
}

FILETIME toFileTime(std::int64_t v) {
    FILETIME f;
    f.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFF);
    f.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(v) >> 32);
    return f;
}

// Names under the HKEY_USERS level.
std::vector<std::string> usersChildren() { return {".DEFAULT", currentUserSid()}; }

} // namespace

// ---- Win32-shaped calls ----

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM samDesired, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node base;
    if (LONG rc = resolve(key, base); rc != ERROR_SUCCESS) return rc;
    Node n;
    if (LONG rc = walk(base, subKey, false, n, nullptr); rc != ERROR_SUCCESS) return rc;
    n.access = grantedAccess(samDesired);
    *result = HKEY{addHandle(n)};
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, const char* className, DWORD options,
                    REGSAM samDesired, const void* securityAttributes, HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node base;
    if (LONG rc = resolve(key, base); rc != ERROR_SUCCESS) return rc;
    Node probe;
    LONG rc = walk(base, subKey, false, probe, nullptr);
    bool created = false;
    if (rc == ERROR_FILE_NOT_FOUND) {
        if (!(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        rc = walk(base, subKey, true, probe, &created);
    }
    if (rc != ERROR_SUCCESS) return rc;
    probe.access = grantedAccess(samDesired);
    *result = HKEY{addHandle(probe)};
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (isPredefined(key)) return ERROR_SUCCESS;
    std::lock_guard lock(state().mutex);
    return state().handles.erase(hkeyValue(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Hands a value's bytes to a Win32-style caller: the size alone when no buffer
// is given, ERROR_MORE_DATA with the size needed when the buffer is too small.
static LONG copyValueData(const std::string& bytes, BYTE* data, DWORD* cbData) {
    const DWORD size = static_cast<DWORD>(bytes.size());
    if (!data) {
        if (cbData) *cbData = size;
        return ERROR_SUCCESS;
    }
    if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, bytes.data(), size);
    *cbData = size;
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData) {
    if (data && !cbData) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (n.users) return ERROR_FILE_NOT_FOUND;
    sqlite3* db = storeDb(n.store);
    Stmt q(db, "SELECT type, data FROM vals WHERE key=?1 AND lname=?2");
    q.bind(1, n.id).bind(2, foldName(valueName ? valueName : ""));
    int rc = q.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
        LONG a = alive(n);
        return a == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : a;
    }
    const std::string bytes = q.text(1);
    if (type) *type = static_cast<DWORD>(q.i64(0));
    return copyValueData(bytes, data, cbData);
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData) {
    if (!data && cbData) return ERROR_INVALID_PARAMETER;
    if (cbData > kMaxValueBytes) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (n.users) return ERROR_ACCESS_DENIED;
    sqlite3* db = storeDb(n.store);
    const std::string name = valueName ? valueName : "";
    if (name.size() > 16383) return ERROR_INVALID_PARAMETER;
    WriteTxn t(db);
    if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
    {
        Stmt chk(db, "SELECT 1 FROM keys WHERE id=?1");
        chk.bind(1, n.id);
        int rc = chk.step();
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : ERROR_REGISTRY_IO_FAILED;
    }
    Stmt q(db,
           "INSERT INTO vals(key, name, lname, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
           " ON CONFLICT(key, lname) DO UPDATE SET type=excluded.type, data=excluded.data");
    q.bind(1, n.id).bind(2, name).bind(3, foldName(name)).bind(4, static_cast<std::int64_t>(type));
    q.bindBlob(5, data, cbData);
    if (q.step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
    touch(db, n.id);
    return t.commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (n.users) return ERROR_FILE_NOT_FOUND;
    sqlite3* db = storeDb(n.store);
    WriteTxn t(db);
    if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
    Stmt q(db, "DELETE FROM vals WHERE key=?1 AND lname=?2");
    q.bind(1, n.id).bind(2, foldName(valueName ? valueName : ""));
    if (q.step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
    if (sqlite3_changes(db) == 0) {
        LONG a = alive(n);
        return a == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : a;
    }
    touch(db, n.id);
    return t.commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

LONG RegDeleteKey(HKEY key, const char* subKey) {
    std::lock_guard lock(state().mutex);
    Node base;
    if (LONG rc = resolve(key, base); rc != ERROR_SUCCESS) return rc;
    Node target;
    if (LONG rc = walk(base, subKey, false, target, nullptr); rc != ERROR_SUCCESS) return rc;
    if (target.users) return ERROR_ACCESS_DENIED;
    sqlite3* db = storeDb(target.store);
    WriteTxn t(db);
    if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
    Stmt k(db, "SELECT parent FROM keys WHERE id=?1");
    k.bind(1, target.id);
    int rc = k.step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ERROR_REGISTRY_IO_FAILED;
    if (k.i64(0) == 0) return ERROR_ACCESS_DENIED; // a store's root
    // The keys that predefined roots stand for stay.
    if (target.id == base.id && isPredefined(key)) return ERROR_ACCESS_DENIED;
    Stmt sub(db, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
    sub.bind(1, target.id);
    rc = sub.step();
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
    Stmt dv(db, "DELETE FROM vals WHERE key=?1");
    dv.bind(1, target.id);
    Stmt dk(db, "DELETE FROM keys WHERE id=?1");
    dk.bind(1, target.id);
    if (dv.step() != SQLITE_DONE || dk.step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
    return t.commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved, char* className,
                  DWORD* cchClassName, FILETIME* lastWriteTime) {
    if (!name || !cchName) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    std::string found;
    std::int64_t mtime = 0;
    if (n.users) {
        auto names = usersChildren();
        if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
        found = names[index];
    } else {
        if (LONG a = alive(n); a != ERROR_SUCCESS) return a;
        Stmt q(storeDb(n.store), "SELECT name, mtime FROM keys WHERE parent=?1 ORDER BY lname, name LIMIT 1 OFFSET ?2");
        q.bind(1, n.id).bind(2, static_cast<std::int64_t>(index));
        int rc = q.step();
        if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
        if (rc != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
        found = q.text(0);
        mtime = q.i64(1);
    }
    if (*cchName <= found.size()) return ERROR_MORE_DATA;
    std::memcpy(name, found.c_str(), found.size() + 1);
    *cchName = static_cast<DWORD>(found.size());
    if (className && cchClassName && *cchClassName > 0) className[0] = '\0';
    if (cchClassName) *cchClassName = 0;
    if (lastWriteTime) *lastWriteTime = toFileTime(mtime);
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* cchValueName, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cbData) {
    if (!valueName || !cchValueName || (data && !cbData)) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (n.users) return ERROR_NO_MORE_ITEMS;
    if (LONG a = alive(n); a != ERROR_SUCCESS) return a;
    Stmt q(storeDb(n.store), "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2");
    q.bind(1, n.id).bind(2, static_cast<std::int64_t>(index));
    int rc = q.step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
    const std::string nm = q.text(0);
    const std::string bytes = q.text(2);
    if (*cchValueName <= nm.size()) return ERROR_MORE_DATA;
    std::memcpy(valueName, nm.c_str(), nm.size() + 1);
    *cchValueName = static_cast<DWORD>(nm.size());
    if (type) *type = static_cast<DWORD>(q.i64(1));
    return copyValueData(bytes, data, cbData);
}

LONG RegQueryInfoKey(HKEY key, char* className, DWORD* cchClassName, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* securityDescriptor, FILETIME* lastWriteTime) {
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    DWORD nk = 0, mk = 0, nv = 0, mvn = 0, mv = 0;
    std::int64_t mtime = 0;
    if (n.users) {
        for (const auto& s : usersChildren()) {
            ++nk;
            mk = std::max<DWORD>(mk, static_cast<DWORD>(s.size()));
        }
    } else {
        if (LONG a = alive(n); a != ERROR_SUCCESS) return a;
        sqlite3* db = storeDb(n.store);
        Stmt k(db, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent=?1");
        k.bind(1, n.id);
        if (k.step() != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
        nk = static_cast<DWORD>(k.i64(0));
        mk = static_cast<DWORD>(k.i64(1));
        Stmt v(db,
               "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), coalesce(max(length(data)), 0)"
               " FROM vals WHERE key=?1");
        v.bind(1, n.id);
        if (v.step() != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
        nv = static_cast<DWORD>(v.i64(0));
        mvn = static_cast<DWORD>(v.i64(1));
        mv = static_cast<DWORD>(v.i64(2));
        Stmt t(db, "SELECT mtime FROM keys WHERE id=?1");
        t.bind(1, n.id);
        if (t.step() == SQLITE_ROW) mtime = t.i64(0);
    }
    if (className && cchClassName && *cchClassName > 0) className[0] = '\0';
    if (cchClassName) *cchClassName = 0;
    if (subKeys) *subKeys = nk;
    if (maxSubKeyLen) *maxSubKeyLen = mk;
    if (maxClassLen) *maxClassLen = 0;
    if (values) *values = nv;
    if (maxValueNameLen) *maxValueNameLen = mvn;
    if (maxValueLen) *maxValueLen = mv;
    if (securityDescriptor) *securityDescriptor = 0;
    if (lastWriteTime) *lastWriteTime = toFileTime(mtime);
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (n.users) return ERROR_SUCCESS;
    // The store syncs its log only at checkpoints, so a committed value may
    // still be lost to a power cut; a flush promises it is on the disk.
    // A full checkpoint syncs the log, copies it into the store and syncs
    // the store; it waits (on the busy timeout) for other processes' writers
    // and readers of older states to finish.
    int rc = sqlite3_wal_checkpoint_v2(storeDb(n.store), nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    return rc == SQLITE_OK ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// ---- The convenient layer ----

namespace {

// Opens root\keyPath for the duration of a call.
class OpenKey {
public:
    OpenKey(HKEY root, std::string_view path, REGSAM sam, bool create = false) {
        std::string p(path);
        if (create) rc_ = RegCreateKeyEx(root, p.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &hk_, nullptr);
        else rc_ = RegOpenKeyEx(root, p.c_str(), 0, sam, &hk_);
    }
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

std::optional<Value> getValue(HKEY root, std::string_view keyPath, std::string_view name) {
    OpenKey k(root, keyPath, KEY_QUERY_VALUE);
    if (!k) return std::nullopt;
    const std::string nm(name);
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0, size = 0;
        if (RegQueryValueEx(k.get(), nm.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
        Value v;
        v.data.resize(size);
        DWORD got = size;
        LONG rc = RegQueryValueEx(k.get(), nm.c_str(), nullptr, &v.type, reinterpret_cast<BYTE*>(v.data.data()), &got);
        if (rc == ERROR_MORE_DATA) continue; // changed by another process meanwhile
        if (rc != ERROR_SUCCESS) return std::nullopt;
        v.data.resize(got);
        return v;
    }
    return std::nullopt;
}

bool setValue(HKEY root, std::string_view keyPath, std::string_view name, DWORD type, std::string_view data) {
    if (data.size() > kMaxValueBytes) return false;
    OpenKey k(root, keyPath, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, true);
    if (!k) return false;
    const std::string nm(name);
    return RegSetValueEx(k.get(), nm.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

std::optional<std::string> getString(HKEY root, std::string_view keyPath, std::string_view name) {
    auto v = getValue(root, keyPath, name);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ)) return std::nullopt;
    auto nul = v->data.find('\0');
    if (nul != std::string::npos) v->data.resize(nul);
    return std::move(v->data);
}

bool setString(HKEY root, std::string_view keyPath, std::string_view name, std::string_view value, DWORD type) {
    std::string bytes(value);
    bytes.push_back('\0');
    return setValue(root, keyPath, name, type, bytes);
}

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

std::optional<std::vector<std::string>> getMultiString(HKEY root, std::string_view keyPath, std::string_view name) {
    auto v = getValue(root, keyPath, name);
    if (!v || v->type != REG_MULTI_SZ) return std::nullopt;
    std::vector<std::string> out;
    size_t pos = 0;
    const std::string& d = v->data;
    while (pos < d.size()) {
        size_t e = d.find('\0', pos);
        if (e == std::string::npos) e = d.size();
        if (e == pos) break; // the empty string that ends the list
        out.emplace_back(d.substr(pos, e - pos));
        pos = e + 1;
    }
    return out;
}

bool setMultiString(HKEY root, std::string_view keyPath, std::string_view name, const std::vector<std::string>& values) {
    std::string bytes;
    for (const auto& s : values) {
        bytes += s;
        bytes.push_back('\0');
    }
    bytes.push_back('\0');
    return setValue(root, keyPath, name, REG_MULTI_SZ, bytes);
}

std::optional<std::string> getBinary(HKEY root, std::string_view keyPath, std::string_view name) {
    auto v = getValue(root, keyPath, name);
    if (!v) return std::nullopt;
    return std::move(v->data);
}

bool setBinary(HKEY root, std::string_view keyPath, std::string_view name, std::string_view bytes) {
    return setValue(root, keyPath, name, REG_BINARY, bytes);
}

std::vector<std::string> subKeys(HKEY root, std::string_view keyPath) {
    std::vector<std::string> out;
    OpenKey k(root, keyPath, KEY_ENUMERATE_SUB_KEYS);
    if (!k) return out;
    char name[260];
    for (DWORD i = 0;; ++i) {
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

bool keyExists(HKEY root, std::string_view keyPath) {
    OpenKey k(root, keyPath, KEY_QUERY_VALUE);
    return static_cast<bool>(k);
}

bool valueExists(HKEY root, std::string_view keyPath, std::string_view name) {
    return getValue(root, keyPath, name).has_value();
}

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

bool deleteKey(HKEY root, std::string_view keyPath) {
    if (splitKeyPath(keyPath).empty()) return false;
    const std::string p(keyPath);
    return RegDeleteKey(root, p.c_str()) == ERROR_SUCCESS;
}

bool deleteKeyTree(HKEY root, std::string_view keyPath) {
    if (splitKeyPath(keyPath).empty()) return false;
    std::lock_guard lock(state().mutex);
    Node base;
    if (resolve(root, base) != ERROR_SUCCESS) return false;
    const std::string p(keyPath);
    Node target;
    if (walk(base, p.c_str(), false, target, nullptr) != ERROR_SUCCESS || target.users) return false;
    sqlite3* db = storeDb(target.store);
    WriteTxn t(db);
    if (!t.ok()) return false;
    Stmt k(db, "SELECT parent FROM keys WHERE id=?1");
    k.bind(1, target.id);
    if (k.step() != SQLITE_ROW || k.i64(0) == 0) return false;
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

std::string currentUserSid() { return "S-1-5-21-0-0-0-" + std::to_string(1000 + getuid()); }

void resetForTesting() {
    std::lock_guard lock(state().mutex);
    state().closeAll();
    state().prefix.clear();
}

} // namespace dz::reg
