// SQLite beneath the connection and the record set: shared by the files of
// the database module; not for other modules.
#pragma once

#include "platform/ado/Ado.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dz::ado {

using dz::com::Error;
namespace com = dz::com;

namespace detail {

// Case folding and comparison of names as SQLite folds them (ASCII only).
std::string lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
bool contains(std::string_view hay, std::string_view needle);

// Failures: the provider's (fail, failFrom for an SQLite result code) and the
// record set's own.
[[noreturn]] void fail(std::int32_t number, std::string description);
[[noreturn]] void adoFail(std::int32_t number, std::string description);
std::int32_t numberOf(int code, std::string_view message);
[[noreturn]] void failFrom(sqlite3* db, int code);

// A quoted identifier; the type word of a declared column type.
std::string quoteIdent(std::string_view name);
std::string typeWord(std::string_view declared);

// The host file of a data source: a Windows path mapped into the prefix,
// any other taken as a host path.
std::filesystem::path hostOf(std::string_view source);
// The same, checked to name an existing file (by its folder entry alone:
// nothing here opens a database file but SQLite, since closing any other
// descriptor of it drops the locks of this process's connections): raises
// "Could not find file '<source>'." (E_FAIL) otherwise.
std::filesystem::path databaseFile(std::string_view source);
// Opens an SQLite handle on the file with the flags given; raises E_FAIL
// with the message of a file that cannot be opened otherwise.
sqlite3* openDatabaseHandle(const std::filesystem::path& host, std::string_view source, int flags);
// Raises "Unrecognized database format '<source>'." (E_FAIL) unless the
// file open on the handle begins as an SQLite database does; read through
// the descriptor SQLite holds.
void checkDatabaseHeader(sqlite3* db, std::string_view source);
// Whether the header of the file open on the handle says it is in WAL mode
// (its read or write version is 2).
bool headerSaysWal(sqlite3* db);

// The busy timeout new connections take.
extern std::atomic<int> g_busyTimeout;

// Prepared statements are kept per connection and used again for the same
// text: the data code runs the same few statements (the update of one
// column, the next member number) over and over, and parsing them each time
// costs more than running them.
class StatementCache {
public:
    static StatementCache& instance() {
        static StatementCache c;
        return c;
    }
    // A cached statement for the text (taken out of the cache while in use), or null.
    sqlite3_stmt* take(sqlite3* db, const std::string& sql) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = byDb_.find(db);
        if (it == byDb_.end()) return nullptr;
        auto jt = it->second.find(sql);
        if (jt == it->second.end()) return nullptr;
        sqlite3_stmt* s = jt->second;
        it->second.erase(jt);
        return s;
    }
    void give(sqlite3* db, std::string sql, sqlite3_stmt* s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        std::lock_guard<std::mutex> lock(mutex_);
        auto& m = byDb_[db];
        if (m.size() >= 64 || m.count(sql)) {
            sqlite3_finalize(s);
            return;
        }
        m.emplace(std::move(sql), s);
    }
    void forget(sqlite3* db) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = byDb_.find(db);
        if (it == byDb_.end()) return;
        for (auto& [sql, s] : it->second) sqlite3_finalize(s);
        byDb_.erase(it);
    }

private:
    std::mutex mutex_;
    std::unordered_map<sqlite3*, std::unordered_map<std::string, sqlite3_stmt*>> byDb_;
};

struct Stmt {
    sqlite3_stmt* s = nullptr;
    sqlite3* db = nullptr;
    std::string sql; // set when the statement may go back to the cache
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    ~Stmt() {
        if (!s) return;
        if (!sql.empty()) StatementCache::instance().give(db, std::move(sql), s);
        else sqlite3_finalize(s);
    }
};

bool onlyBlanksOrSemicolons(const char* tail);
// Prepares one statement (from the cache when it was prepared before).
void prepare(sqlite3* db, std::string_view sql, Stmt& st);
void bindValue(sqlite3* db, sqlite3_stmt* s, int index, const Variant& raw);
Variant readColumn(sqlite3_stmt* s, int i, std::uint16_t vt);

struct TableMeta {
    std::vector<std::string> columns;    // in order
    std::vector<std::string> keyColumns; // primary key columns
};

} // namespace detail

using namespace detail;

struct ConnectionState {
    sqlite3* db = nullptr;
    std::string host;
    int txLevel = 0;
    std::uint64_t generation = 0; // changes at every close, so that record sets know
    std::map<std::string, TableMeta> metaCache;

    bool open() const { return db != nullptr; }
    sqlite3* handle() const {
        if (!db) fail(adErrObjectClosed, "Operation is not allowed when the object is closed.");
        return db;
    }
    void exec(std::string_view sql) {
        Stmt st;
        prepare(handle(), sql, st);
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) failFrom(db, rc);
    }
    const TableMeta& meta(const std::string& table) {
        std::string key = lower(table);
        auto it = metaCache.find(key);
        if (it != metaCache.end()) return it->second;
        TableMeta m;
        Stmt st;
        prepare(handle(), "PRAGMA table_info(" + quoteIdent(table) + ")", st);
        std::vector<std::pair<int, std::string>> keys;
        while (sqlite3_step(st.s) == SQLITE_ROW) {
            std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
            m.columns.push_back(name);
            int pk = sqlite3_column_int(st.s, 5);
            if (pk > 0) keys.emplace_back(pk, name);
        }
        std::sort(keys.begin(), keys.end());
        for (auto& k : keys) m.keyColumns.push_back(k.second);
        return metaCache.emplace(key, std::move(m)).first->second;
    }
    void close() {
        if (!db) return;
        StatementCache::instance().forget(db);
        sqlite3_close_v2(db);
        db = nullptr;
        host.clear();
        txLevel = 0;
        metaCache.clear();
        ++generation;
    }
};

} // namespace dz::ado
