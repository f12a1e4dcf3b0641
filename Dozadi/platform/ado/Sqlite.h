// SQLite beneath the connection and the record set: shared by the files of
// the database module; not for other modules.
#pragma once

#include "platform/ado/Ado.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dz::ado {

using dz::com::Error;
namespace com = dz::com;

namespace detail {

// Case folding and comparison of names as SQLite folds them (ASCII only,
// whatever the process's locale: SQLite keeps other letters apart).
inline char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
std::string lower(std::string_view s);
inline bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}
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
// Teaches a handle the comparisons the data code names besides SQLite's own:
// FoldCase, names without regard to case in every script (dz::rt::compareFolded).
// Only queries name it, never the layout of a file: other programs open the
// same files with plain SQLite.
void registerCollations(sqlite3* db);
// Opens an SQLite handle on the file with the flags given (its collations
// registered); raises E_FAIL
// with the message of a file that cannot be opened otherwise.
sqlite3* openDatabaseHandle(const std::filesystem::path& host, std::string_view source, int flags);
// Raises "Unrecognized database format '<source>'." (E_FAIL) unless the
// file open on the handle begins as an SQLite database does; read through
// the descriptor SQLite holds.
void checkDatabaseHeader(sqlite3* db, std::string_view source);
// The same as an answer: whether the file begins as an SQLite database does.
bool hasDatabaseHeader(sqlite3* db);
// Whether the header of the file open on the handle says it is in WAL mode
// (its read or write version is 2).
bool headerSaysWal(sqlite3* db);
// Copies the log beside a database file into the file through SQLite and
// removes it, unless another connection still holds the file; true when no
// log is left beside it (also for a file without one, or a missing file).
bool checkpointLogOf(const std::filesystem::path& host);

// The busy timeout new connections take.
extern std::atomic<int> g_busyTimeout;

// Field names as SQLite matches them: without regard to ASCII case. The map
// of names hashes and compares the names as asked, so that finding a field
// by its name for every value of every row copies nothing.
struct FoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        std::size_t h = 14695981039346656037ull;
        for (char c : s) h = (h ^ static_cast<unsigned char>(foldAscii(c))) * 1099511628211ull;
        return h;
    }
};

struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return iequals(a, b); }
};

// One column of a query's result as a record set describes it.
struct Column {
    std::string name;
    std::uint16_t vt = com::VT_EMPTY;
    int adType = adVariant;
    std::string table;  // origin table, empty for expressions
    std::string origin; // origin column
};

// The columns of a statement's result and their names.
struct ColumnLayout {
    std::vector<Column> columns;
    std::unordered_map<std::string, int, FoldedHash, FoldedEqual> byName;
};

// Prepared statements are kept per connection and used again for the same
// text: the data code runs the same few statements (the update of one
// column, the look-up of a member by number) over and over, with their
// values bound, and parsing them each time costs more than running them.
// A statement is lent out while in use; a text already lent out (a statement
// run inside another of the same text) is prepared afresh. A kept query also
// keeps the description of its columns, which a record set otherwise reads
// from SQLite at every open; SQLite counts the times it made a statement
// again (another connection, or this one, changed the layout), and a
// description made before the last of them is made afresh.
class StatementCache {
public:
    struct Entry {
        sqlite3_stmt* statement;
        bool lent;
        std::shared_ptr<const ColumnLayout> layout; // none until a record set asks
        int layoutMadeAt = 0;                       // the statement's count of being made again then
        bool layoutByTable = false;                 // made for a table opened by name
    };

    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    // The kept statement of the text, lent out; null when there is none free.
    Entry* take(std::string_view sql) {
        auto it = entries_.find(sql);
        if (it == entries_.end() || it->second.lent) return nullptr;
        it->second.lent = true;
        return &it->second;
    }
    // Takes back a statement: a lent one is reset for its next use, a new one
    // kept (room is made by dropping the free ones when the cache is full).
    // Answers the entry that keeps it (null when it was finalized).
    Entry* give(const std::string& sql, sqlite3_stmt* s, Entry* lentAs = nullptr) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (lentAs && lentAs->statement == s) {
            lentAs->lent = false;
            return lentAs;
        }
        if (entries_.find(sql) != entries_.end()) {
            sqlite3_finalize(s); // a second statement of a text in use
            return nullptr;
        }
        if (entries_.size() >= kLimit) dropFree();
        return &entries_.emplace(sql, Entry{s, false, nullptr, 0, false}).first->second;
    }
    void clear() {
        for (auto& [sql, e] : entries_) sqlite3_finalize(e.statement);
        entries_.clear();
    }

private:
    static constexpr std::size_t kLimit = 200;
    void dropFree() {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.lent) {
                ++it;
            } else {
                sqlite3_finalize(it->second.statement);
                it = entries_.erase(it);
            }
        }
    }
    // Looked up by the text as given, without copying it first.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries_;
};

// One prepared statement for a scope: given back to its connection's cache,
// or finalized when it has none.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    StatementCache* cache = nullptr;
    StatementCache::Entry* entry = nullptr; // the cache's entry while lent from it
    std::string sql;                        // its text, while it may go to the cache
    // The description of its columns, as kept with it (see StatementCache).
    std::shared_ptr<const ColumnLayout> layout;
    int layoutMadeAt = 0;
    bool layoutByTable = false;
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    ~Stmt() {
        if (!s) return;
        if (!cache) {
            sqlite3_finalize(s);
            return;
        }
        if (StatementCache::Entry* kept = cache->give(sql, s, entry); kept && layout) {
            kept->layout = std::move(layout);
            kept->layoutMadeAt = layoutMadeAt;
            kept->layoutByTable = layoutByTable;
        }
    }
};

bool onlyBlanksOrSemicolons(const char* tail);
// Prepares one statement, taken from and given back to the cache when one
// is given (pragmas never are: they answer from the layout as it was when
// they were prepared).
void prepare(sqlite3* db, std::string_view sql, Stmt& st, StatementCache* cache = nullptr);
// Binds the values of the statement's parameters ("?") in order; raises when
// their number differs from the statement's.
void bindAll(sqlite3* db, sqlite3_stmt* s, const std::vector<Variant>& values);
// Whether a statement changes the layout of the database (CREATE, DROP,
// ALTER), from its first word.
bool changesLayout(std::string_view sql);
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
    // The tables' layouts as read; kept while the data changes, dropped when
    // a statement of this connection changes the layout or a rollback may
    // have undone such a change.
    std::map<std::string, TableMeta> metaCache;
    // The file's schema version when the layouts were read: another program
    // that changes a table's layout changes it, and the layouts go.
    std::int64_t metaSchemaVersion = -1;
    StatementCache statements;

    bool open() const { return db != nullptr; }
    sqlite3* handle() const {
        if (!db) fail(adErrObjectClosed, "Operation is not allowed when the object is closed.");
        return db;
    }
    // Prepares a statement through this connection's cache.
    void prepare(std::string_view sql, Stmt& st) { detail::prepare(handle(), sql, st, &statements); }
    void exec(std::string_view sql) {
        Stmt st;
        prepare(sql, st);
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) failFrom(db, rc);
    }
    const TableMeta& meta(const std::string& table) {
        {
            Stmt version;
            prepare("PRAGMA schema_version", version);
            const std::int64_t now =
                sqlite3_step(version.s) == SQLITE_ROW ? sqlite3_column_int64(version.s, 0) : -1;
            if (now != metaSchemaVersion) {
                metaCache.clear();
                metaSchemaVersion = now;
            }
        }
        std::string key = lower(table);
        auto it = metaCache.find(key);
        if (it != metaCache.end()) return it->second;
        TableMeta m;
        Stmt st;
        detail::prepare(handle(), "PRAGMA table_info(" + quoteIdent(table) + ")", st);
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
        statements.clear();
        sqlite3_close_v2(db);
        db = nullptr;
        host.clear();
        txLevel = 0;
        metaCache.clear();
        ++generation;
    }
};

} // namespace dz::ado
