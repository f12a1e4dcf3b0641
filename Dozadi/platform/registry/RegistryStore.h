// Shared between the files of the registry module; not for other modules:
// the SQLite store, its cached connections and the key handles, and the
// walk from a handle to a stored key.
#pragma once

#include "platform/registry/Registry.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dz::reg::detail {

enum StoreId { Machine = 0, User = 1 };

constexpr REGSAM kAllRights = KEY_ALL_ACCESS;
// The largest value the store takes (SQLite's own limit on one blob).
constexpr DWORD kMaxValueBytes = 1000000000u;

std::string lowerAscii(std::string_view s);

// The form a key or value name is looked up by: case folded as the runtime's
// text compare folds it (ASCII, Latin-1 and the Windows-1252 extras in UTF-8;
// other bytes as they are).
std::string foldName(std::string_view s);

std::vector<std::string> splitKeyPath(std::string_view path);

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

State& state();

bool exec(sqlite3* db, const char* sql);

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

// The store's connection, opened (and the prefix checked) on demand.
sqlite3* storeDb(StoreId which);

bool isPredefined(HKEY key);
LONG resolve(HKEY key, Node& out);
// ERROR_SUCCESS when the node's key still exists.
LONG alive(const Node& n);
std::uint32_t addHandle(const Node& n);
// Walks (and with create, makes) subKey below base. `created` tells whether
// the last key was new.
LONG walk(Node base, const char* subKey, bool create, Node& out, bool* created);
void touch(sqlite3* db, std::int64_t id);
FILETIME toFileTime(std::int64_t v);
// Names under the HKEY_USERS level.
std::vector<std::string> usersChildren();

} // namespace dz::reg::detail
