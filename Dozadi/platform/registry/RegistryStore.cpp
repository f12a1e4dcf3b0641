// The registry store: one SQLite database per store in the prefix.
//
// keys(id, parent, name, lname, mtime): a tree; parent 0 marks a store's
//   top-level roots ("HKLM" in the machine store, "HKCU" and ".DEFAULT" in the
//   user store). lname is the case-folded name, unique per parent.
// vals(id, key, name, lname, type, data): values; id keeps the order in which
//   values were first set, which is the order they enumerate in.
#include "platform/registry/RegistryStore.h"

#include "platform/fs/Prefix.h"
#include "platform/runtime/Text.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace dz::reg {

namespace detail {

namespace {

std::int64_t nowFileTime() {
    using namespace std::chrono;
    const auto since1970 = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return since1970 * 10 + 116444736000000000LL;
}

} // namespace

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

State& state() {
    static State s;
    return s;
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

namespace {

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

} // namespace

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

namespace {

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

} // namespace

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

namespace {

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

} // namespace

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

} // namespace detail

using namespace detail;

std::string currentUserSid() { return "S-1-5-21-0-0-0-" + std::to_string(1000 + getuid()); }

void resetForTesting() {
    std::lock_guard lock(state().mutex);
    state().closeAll();
    state().prefix.clear();
}

} // namespace dz::reg
