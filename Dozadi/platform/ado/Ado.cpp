// SQLite behind the connection and record set of Ado.h.
#include "platform/ado/Ado.h"

#include "platform/fs/Paths.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>

namespace dz::ado {

using dz::com::Error;
namespace com = dz::com;

namespace {

// Milliseconds. Connection::Open hands the value to sqlite3_busy_timeout once, so a later change
// reaches only connections opened after it. It is atomic because the setter and an Open may run on
// different threads.
std::atomic<int> g_busyTimeout{5000};

// ASCII case folding, as SQLite folds table, column and keyword names; the
// runtime's textEqual would also fold the Latin-1 letters, which SQLite keeps
// apart.
std::string lower(std::string_view s) {
    std::string r(s);
    // The cast to unsigned char is needed: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool iequals(std::string_view a, std::string_view b) {
    // Folding works byte for byte, so texts of different length cannot match, and the loop may
    // index both with the same i.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool contains(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

// Errors leave with one of two sources: fail names the provider, for connection and SQL trouble,
// while adoFail names the record set, for wrong use of its position or state.
[[noreturn]] void fail(std::int32_t number, std::string description) {
    throw Error(number, providerSource, std::move(description));
}

[[noreturn]] void adoFail(std::int32_t number, std::string description) {
    throw Error(number, "ADODB.Recordset", std::move(description));
}

// The error number the data code expects for an SQLite failure.
std::int32_t numberOf(int code, std::string_view message) {
    // Extended result codes are switched on in Open and keep the basic code in the low byte:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff gives 5, SQLITE_BUSY.
    int primary = code & 0xff;
    std::string m = lower(message);
    // SQLite reports many different mistakes with the one code SQLITE_ERROR, so only the message
    // text tells them apart. The first match decides.
    if (primary == SQLITE_ERROR) {
        if (contains(m, "duplicate column name")) return DB_E_ERRORSOCCURRED;
        if (contains(m, "no such table")) return DB_E_NOTABLE;
        // An unknown column gets the number of a missing parameter, because this is how the
        // calling code sees a name that the engine cannot resolve.
        if (contains(m, "no such column")) return DB_E_PARAMNOTOPTIONAL;
        if (contains(m, "syntax error") || contains(m, "incomplete input") || contains(m, "unrecognized token"))
            return DB_E_ERRORSINCOMMAND;
        if (contains(m, "too many columns")) return E_FAIL;
        return E_FAIL;
    }
    if (primary == SQLITE_MISMATCH) return DB_E_CANTCONVERTVALUE;
    return E_FAIL;
}

[[noreturn]] void failFrom(sqlite3* db, int code) {
    // The message is copied at once. SQLite owns the buffer and may overwrite it with the next
    // call on this connection, and the Stmt destructors that run while the exception travels make
    // such calls.
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        msg = "Could not update; currently locked (" + msg + ").";
    fail(numberOf(code, msg), msg);
}

// Table and column names cannot be bound as parameters, so they go into the SQL text through here.
// A quote inside is doubled: a"b becomes "a""b".
std::string quoteIdent(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    r += '"';
    return r;
}

// The first word of a declared type, lower case ("text (20) collate nocase" -> "text").
std::string typeWord(std::string_view declared) {
    size_t i = 0;
    while (i < declared.size() && std::isspace(static_cast<unsigned char>(declared[i]))) ++i;
    // The word ends at the first character that is no letter, digit or underscore, so "double
    // precision" gives "double" and "text(20)" gives "text". An empty declaration gives an empty
    // word.
    size_t j = i;
    while (j < declared.size() && (std::isalnum(static_cast<unsigned char>(declared[j])) || declared[j] == '_')) ++j;
    return lower(declared.substr(i, j - i));
}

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
        // Removing the entry keeps two users from stepping the same statement. If a second query
        // with the same text starts meanwhile, it finds nothing here and prepares its own.
        it->second.erase(jt);
        return s;
    }
    void give(sqlite3* db, std::string sql, sqlite3_stmt* s) {
        // The reset ends the statement's read or write, so that an idle cached statement holds no
        // lock on the database. Its return value only repeats the error of the last step, which
        // the caller has already seen.
        sqlite3_reset(s);
        // A reset keeps bound values. Clearing them frees their memory and lets the next user
        // start with nulls.
        sqlite3_clear_bindings(s);
        std::lock_guard<std::mutex> lock(mutex_);
        auto& m = byDb_[db];
        // At most 64 idle statements are kept per connection. The text can already be present when
        // two statements with the same SQL were in use at once: the first one returned is kept,
        // the second finalized.
        if (m.size() >= 64 || m.count(sql)) {
            sqlite3_finalize(s);
            return;
        }
        m.emplace(std::move(sql), s);
    }
    // Must run before the handle is closed. Statements left over would keep the closed connection
    // alive inside SQLite, and a later connection given the same address would find them under its
    // own key.
    void forget(sqlite3* db) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = byDb_.find(db);
        if (it == byDb_.end()) return;
        for (auto& [sql, s] : it->second) sqlite3_finalize(s);
        byDb_.erase(it);
    }

private:
    std::mutex mutex_;
    // The outer key is the connection handle, the inner one the exact SQL text, so a difference of
    // one blank or one letter's case makes a separate entry.
    std::unordered_map<sqlite3*, std::unordered_map<std::string, sqlite3_stmt*>> byDb_;
};

// Owns one prepared statement for the length of a scope, also when an exception leaves it. Copying
// is forbidden because two owners would give back or finalize the same statement twice.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    sqlite3* db = nullptr;
    std::string sql; // set when the statement may go back to the cache
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    ~Stmt() {
        if (!s) return;
        // An empty sql means that the statement must not be kept. This also holds when prepare
        // throws halfway, since it sets sql last.
        if (!sql.empty()) StatementCache::instance().give(db, std::move(sql), s);
        else sqlite3_finalize(s);
    }
};

// Decides whether the text behind the first statement may be ignored. In "DELETE FROM a; ;" the
// rest passes; a second statement, or a comment after the semicolon, does not.
bool onlyBlanksOrSemicolons(const char* tail) {
    if (!tail) return true;
    for (; *tail; ++tail) {
        unsigned char c = static_cast<unsigned char>(*tail);
        if (!std::isspace(c) && c != ';') return false;
    }
    return true;
}

void prepare(sqlite3* db, std::string_view sql, Stmt& st) {
    std::string key(sql);
    // A hit skips the checks below, because a text gets into the cache only after it has passed
    // them.
    if (sqlite3_stmt* cached = StatementCache::instance().take(db, key)) {
        st.s = cached;
        st.db = db;
        st.sql = std::move(key);
        return;
    }
    const char* tail = nullptr;
    // The length is passed because a string_view need not end in a zero byte.
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st.s, &tail);
    if (rc != SQLITE_OK) failFrom(db, rc);
    // For blank text or a lone comment SQLite reports success but gives no statement, and stepping
    // a null one would fail with a less helpful error.
    if (!st.s) fail(DB_E_ERRORSINCOMMAND, "Invalid SQL statement; the command text is empty.");
    const char* end = sql.data() + sql.size();
    // SQLite compiles only the first statement of a text. Refusing the rest keeps "DELETE FROM a;
    // DELETE FROM b" from being carried out by half without notice. The copy gives the tail the
    // ending zero byte that the helper looks for.
    if (tail && tail < end && !onlyBlanksOrSemicolons(std::string(tail, end).c_str()))
        fail(DB_E_ERRORSINCOMMAND, "Characters found after end of SQL statement.");
    st.db = db;
    // Pragmas answer from the layout as it was when they were prepared: never kept.
    if (!(key.size() >= 6 && iequals(std::string_view(key).substr(0, 6), "pragma"))) st.sql = std::move(key);
}

// SQLite counts parameters from 1, and so does index here. A variant that refers to another value
// is followed first, so the type tested is that of the value itself.
void bindValue(sqlite3* db, sqlite3_stmt* s, int index, const Variant& raw) {
    const Variant& v = raw.deref();
    int rc = SQLITE_OK;
    switch (v.valueType()) {
    case com::VT_EMPTY:
    case com::VT_NULL: rc = sqlite3_bind_null(s, index); break;
    case com::VT_I2:
    case com::VT_I4:
    case com::VT_UI1:
    case com::VT_BOOL: rc = sqlite3_bind_int64(s, index, v.toInt32()); break;
    case com::VT_R4:
    case com::VT_R8:
    case com::VT_CY: rc = sqlite3_bind_double(s, index, v.toDouble()); break;
    // Dates are stored as their plain number, which lets SQL compare and sort them; readColumn
    // turns the number back into a date when the column is declared as one.
    case com::VT_DATE: rc = sqlite3_bind_double(s, index, v.toDate().value); break;
    case com::VT_BSTR: {
        std::string t = v.toString();
        // SQLITE_TRANSIENT makes SQLite copy the text during the call. The string t is gone at the
        // end of this case, long before the statement is stepped.
        rc = sqlite3_bind_text(s, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        break;
    }
    default: fail(DB_E_ERRORSOCCURRED, "Multiple-step operation generated errors. Check each status value.");
    }
    if (rc != SQLITE_OK) failFrom(db, rc);
}

// A column value as its declared type reads.
Variant readColumn(sqlite3_stmt* s, int i, std::uint16_t vt) {
    // SQLite keeps a type with each value, not with the column, so a column declared as a number
    // can still hold text. The stored type picks the branch here and the declared type vt picks
    // the result.
    int type = sqlite3_column_type(s, i);
    if (type == SQLITE_NULL) return Variant::null();
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        // The byte count is asked after the text, because the text call may convert the value and
        // so change its length. Passing the count keeps zero bytes inside the text.
        std::string text(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i)));
        if (vt == com::VT_EMPTY || vt == com::VT_BSTR) return Variant(std::move(text));
        // Text in a typed column: converted where it reads as the type.
        try {
            return Variant(text).changeType(vt);
        } catch (const Error&) {
            // One odd value must not stop the whole record set from opening, so text that does not
            // convert is handed out as text.
            return Variant(std::move(text));
        }
    }
    if (type == SQLITE_INTEGER) {
        std::int64_t n = sqlite3_column_int64(s, i);
        switch (vt) {
        case com::VT_I2:
            // A number too large for the declared type is given as a double and not cut off: 40000
            // in a smallint column reads as 40000.0, since the type ends at 32767.
            if (n >= INT16_MIN && n <= INT16_MAX) return Variant(static_cast<std::int16_t>(n));
            return Variant(static_cast<double>(n));
        case com::VT_UI1:
            if (n >= 0 && n <= 255) return Variant(static_cast<std::uint8_t>(n));
            return Variant(static_cast<double>(n));
        case com::VT_R4: return Variant(static_cast<float>(n));
        case com::VT_R8: return Variant(static_cast<double>(n));
        case com::VT_CY: return Variant(com::Currency::fromDouble(static_cast<double>(n)));
        case com::VT_DATE: return Variant(com::Date(static_cast<double>(n)));
        case com::VT_BOOL: return Variant(n != 0);
        case com::VT_BSTR: return Variant(std::to_string(n));
        // Serves long columns and those with no declared type, such as count(*). Values beyond 32
        // bits become doubles here too.
        default:
            if (n >= INT32_MIN && n <= INT32_MAX) return Variant(static_cast<std::int32_t>(n));
            return Variant(static_cast<double>(n));
        }
    }
    double d = sqlite3_column_double(s, i);
    switch (vt) {
    case com::VT_I2:
    case com::VT_I4:
    case com::VT_UI1:
    case com::VT_CY:
        // A fraction or a large value may not fit the integer or currency type. When changeType
        // refuses it, the double is returned unchanged.
        try {
            return Variant(d).changeType(vt);
        } catch (const Error&) {
            return Variant(d);
        }
    case com::VT_R4: return Variant(static_cast<float>(d));
    case com::VT_DATE: return Variant(com::Date(d));
    case com::VT_BOOL: return Variant(d != 0);
    // Goes through the variant's own conversion so that the text looks as it does elsewhere in the
    // runtime; std::to_string would turn 1.5 into 1.500000.
    case com::VT_BSTR: return Variant(Variant(d).toString());
    default: return Variant(d);
    }
}

// What identify needs to find a row again. The key columns stand in the order of the key, which
// can differ from their order in the table.
struct TableMeta {
    std::vector<std::string> columns;    // in order
    std::vector<std::string> keyColumns; // primary key columns
};

} // namespace

// Only the first word counts, without regard to case or length: "TEXT(50)" maps to VT_BSTR.
// VT_EMPTY stands for an unknown type; readColumn then follows the stored type and coerce leaves
// values as they are.
std::uint16_t varTypeOfDeclared(std::string_view declaredType) {
    static const std::unordered_map<std::string, std::uint16_t> map = {
        {"long", com::VT_I4},      {"integer", com::VT_I4},  {"int", com::VT_I4},
        {"counter", com::VT_I4},   {"autoincrement", com::VT_I4},
        {"short", com::VT_I2},     {"smallint", com::VT_I2}, {"byte", com::VT_UI1},
        {"tinyint", com::VT_UI1},  {"double", com::VT_R8},   {"float", com::VT_R8},
        {"real", com::VT_R8},      {"number", com::VT_R8},   {"single", com::VT_R4},
        {"currency", com::VT_CY},  {"money", com::VT_CY},    {"date", com::VT_DATE},
        {"datetime", com::VT_DATE}, {"time", com::VT_DATE},  {"bit", com::VT_BOOL},
        {"yesno", com::VT_BOOL},   {"logical", com::VT_BOOL}, {"boolean", com::VT_BOOL},
        {"text", com::VT_BSTR},    {"memo", com::VT_BSTR},   {"varchar", com::VT_BSTR},
        {"char", com::VT_BSTR},    {"string", com::VT_BSTR}, {"longtext", com::VT_BSTR},
    };
    auto it = map.find(typeWord(declaredType));
    return it == map.end() ? static_cast<std::uint16_t>(com::VT_EMPTY) : it->second;
}

int adTypeOfDeclared(std::string_view declaredType) {
    std::string w = typeWord(declaredType);
    // The long text types are settled before the switch, because varTypeOfDeclared gives VT_BSTR
    // for long and short text alike. "Text(50)" thus becomes adWChar, "Text" and "Memo" become
    // adLongVarWChar.
    if (w == "memo" || w == "longtext") return adLongVarWChar;
    if (w == "text") {
        // "Text" without a length is the long-text (memo) column.
        return contains(declaredType, "(") ? adWChar : adLongVarWChar;
    }
    switch (varTypeOfDeclared(declaredType)) {
    case com::VT_I2: return adSmallInt;
    case com::VT_I4: return adInteger;
    case com::VT_UI1: return adUnsignedTinyInt;
    case com::VT_R4: return adSingle;
    case com::VT_R8: return adDouble;
    case com::VT_CY: return adCurrency;
    case com::VT_DATE: return adDate;
    case com::VT_BOOL: return adBoolean;
    case com::VT_BSTR: return adWChar;
    default: return adVariant;
    }
}

void setDefaultBusyTimeout(int milliseconds) { g_busyTimeout = milliseconds; }
int defaultBusyTimeout() { return g_busyTimeout; }

// The counterpart of the parser in Connection::Open, which reads the result back as the same
// value: a;b"c becomes "a;b""c". An equals sign needs no quotes, since the parser splits an item
// at its first one only.
std::string quoteConnectionValue(std::string_view value) {
    // Outer blanks force quotes because Open trims unquoted values. The test for empty comes
    // first, as front and back need at least one character.
    bool plain = !value.empty() && value.find_first_of(";\"'") == std::string_view::npos &&
                 value.front() != ' ' && value.front() != '\t' && value.back() != ' ' && value.back() != '\t';
    if (plain) return std::string(value);
    std::string r = "\"";
    for (char c : value) {
        if (c == '"') r += '"';
        r += c;
    }
    r += '"';
    return r;
}

// ---------------------------------------------------------------------------

struct ConnectionState {
    // This state is shared between a Connection and the record sets opened from it, so a record
    // set can still ask whether its connection is open after the Connection object has gone. A
    // null db means closed.
    sqlite3* db = nullptr;
    std::string host;
    // 0 means no transaction, 1 a real one, and higher numbers are savepoints inside it, named
    // after their level.
    int txLevel = 0;
    std::uint64_t generation = 0; // changes at every close, so that record sets know
    // The key is the table name in lower case. The cache is emptied after a writing Execute, a
    // rollback and a close, since each can leave a different layout behind.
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
    // The reference stays good while further tables are added, because a std::map does not move
    // its entries, but not past a clear of metaCache.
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
            // The fifth field is the column's place in the primary key, counted from 1, or 0
            // outside it. For a table (a, b) with PRIMARY KEY (b, a), a has 2 and b has 1, and the
            // sort below yields b, a.
            int pk = sqlite3_column_int(st.s, 5);
            if (pk > 0) keys.emplace_back(pk, name);
        }
        std::sort(keys.begin(), keys.end());
        for (auto& k : keys) m.keyColumns.push_back(k.second);
        return metaCache.emplace(key, std::move(m)).first->second;
    }
    void close() {
        if (!db) return;
        // Cached statements go first, so that the handle is really released by the close that
        // follows.
        StatementCache::instance().forget(db);
        sqlite3_close_v2(db);
        db = nullptr;
        host.clear();
        txLevel = 0;
        metaCache.clear();
        // A connection opened again has a live handle, but record sets from before the close hold
        // the old number and stay closed.
        ++generation;
    }
};

Connection::Connection() : state_(std::make_shared<ConnectionState>()) {}
// Closes even when record sets still share the state; from then on they report themselves closed.
Connection::~Connection() { Close(); }

bool Connection::isOpen() const { return state_->open(); }
std::string Connection::hostFile() const { return state_->host; }

// Parses the string, checks the file, opens it and then proves it readable. The second to fourth
// arguments are not used. When a step fails, the object is left closed and Open may be called
// again.
void Connection::Open(std::string_view connectionString, std::string_view, std::string_view, int) {
    if (state_->open()) fail(E_FAIL, "Operation is not allowed when the object is open.");
    // Parse "key=value;" pairs. A value may be quoted ("..." or '...', the
    // quote doubled inside), so that a path holding ";" or "=" stays whole.
    std::string source;
    bool readOnly = false;
    std::string cs(connectionString);
    // The npos test must come before substr: text of blanks alone has no first character to keep
    // and gives an empty string.
    auto trim = [](std::string s) {
        size_t a = s.find_first_not_of(" \t");
        size_t b = s.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    size_t pos = 0;
    while (pos < cs.size()) {
        size_t eq = cs.find('=', pos);
        size_t semi = cs.find(';', pos);
        // In "Shared;Mode=Read" the semicolon at 6 comes before the equals sign at 11, so the item
        // ends without a value and parsing goes on at 7.
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
            // An item without "=": skipped.
            if (semi == std::string::npos) break;
            pos = semi + 1;
            continue;
        }
        std::string key = lower(trim(cs.substr(pos, eq - pos)));
        size_t v = cs.find_first_not_of(" \t", eq + 1);
        std::string value;
        // For Data Source="a;b";Mode=Read the value is a;b. The semicolon found above lay inside
        // the quotes, so it is looked for again behind the closing quote.
        if (v != std::string::npos && (cs[v] == '"' || cs[v] == '\'')) {
            char q = cs[v];
            size_t i = v + 1;
            for (; i < cs.size(); ++i) {
                if (cs[i] == q) {
                    // Two quotes in a row stand for one inside the value; the extra step passes
                    // over the second so that it is not taken for the end.
                    if (i + 1 < cs.size() && cs[i + 1] == q) {
                        value += q;
                        ++i;
                        continue;
                    }
                    break;
                }
                value += cs[i];
            }
            // The loop leaves by break at a closing quote, so reaching the end of the string means
            // there was none.
            if (i >= cs.size()) fail(E_FAIL, "The connection string has a quoted value without its closing quote.");
            semi = cs.find(';', i + 1);
            pos = semi == std::string::npos ? cs.size() : semi + 1;
        } else {
            if (semi == std::string::npos) semi = cs.size();
            value = trim(cs.substr(eq + 1, semi - eq - 1));
            // For the last item this is one past the end of the string, which ends the loop.
            pos = semi + 1;
        }
        // Other keys are read and ignored. When a key appears twice, the last one counts.
        if (key == "data source") source = value;
        else if (key == "mode") readOnly = iequals(value, "read") || iequals(value, "1");
    }
    if (source.empty()) fail(E_FAIL, "The connection string names no data source.");

    std::filesystem::path host;
    // A drive letter with a colon, or two leading backslashes, marks a Windows path that has to be
    // mapped to the host. Other paths are used as they stand.
    bool windowsForm = (source.size() >= 2 && std::isalpha(static_cast<unsigned char>(source[0])) && source[1] == ':') ||
                       source.rfind("\\\\", 0) == 0;
    if (windowsForm)
        host = dz::fs::hostPath(source);
    else
        host = std::filesystem::path(source);

    std::error_code ec;
    // With the error code argument the test returns false where it would otherwise throw a
    // filesystem exception, so callers see this provider's error for a folder, a missing file and
    // an unreachable path alike.
    if (host.empty() || !std::filesystem::is_regular_file(host, ec))
        fail(E_FAIL, "Could not find file '" + source + "'.");
    {
        std::ifstream in(host, std::ios::binary);
        if (!in)
            fail(E_FAIL, "The database engine cannot open the file '" + source +
                             "'. It is already opened exclusively by another user, or you need permission to view its data.");
        char header[16] = {};
        in.read(header, 16);
        // A database file starts with these 15 characters and a zero byte, and the literal's own
        // ending zero is the sixteenth byte compared. The count refuses shorter files, among them
        // an empty one, which SQLite itself would accept as a new database.
        if (in.gcount() != 16 || std::memcmp(header, "SQLite format 3", 16) != 0)
            fail(E_FAIL, "Unrecognized database format '" + source + "'.");
    }

    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error and not a new database.
    // SQLITE_OPEN_NOMUTEX drops SQLite's own locking of the handle, so one connection may be used
    // by only one thread at a time.
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(host.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // SQLite usually returns a handle even when opening fails, and it must be closed. The
        // message was copied before, since it belongs to that handle.
        if (db) sqlite3_close_v2(db);
        fail(E_FAIL, "The database engine cannot open the file '" + source + "' (" + msg + ").");
    }
    // Set before the first statement, so that even the schema read below waits for another process
    // to release its lock.
    sqlite3_busy_timeout(db, g_busyTimeout.load());
    sqlite3_extended_result_codes(db, 1);
    // The state takes over the handle before the try block: exec works through it, and the catch
    // can then release everything with close.
    state_->db = db;
    state_->host = host.string();
    try {
        // Reads the schema: a damaged file fails here, before anything is written.
        state_->exec("SELECT count(*) FROM sqlite_master");
        // A read-only connection leaves the journal mode alone, because switching it writes to the
        // file.
        if (!readOnly) {
            Stmt st;
            prepare(db, "PRAGMA journal_mode=WAL", st);
            int r = sqlite3_step(st.s);
            if (r != SQLITE_ROW && r != SQLITE_DONE) failFrom(db, r);
            // In WAL mode a crash still never leaves a half-written change;
            // only the last commits before a power cut may be lost.
            state_->exec("PRAGMA synchronous=NORMAL");
        }
    } catch (const Error& e) {
        // Closing before the new error is thrown leaves the object as it was before the call. A
        // damage message is given the same wording as a wrong header; other errors keep their
        // number and text.
        state_->close();
        std::string m = e.description();
        if (contains(lower(m), "not a database") || contains(lower(m), "malformed"))
            fail(E_FAIL, "Unrecognized database format '" + source + "'.");
        fail(e.number(), m);
    }
}

// Does nothing when already closed, so the destructor may follow an explicit call. Edits that a
// record set has not saved are lost here, because it can no longer write them afterwards.
void Connection::Close() {
    if (!state_->open()) return;
    if (state_->txLevel > 0) {
        // The result is not looked at: the handle is closed next in either case. An exception
        // would be harmful here, as the destructor comes this way too.
        sqlite3_exec(state_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    state_->close();
}

// Returns the number of changed rows for a writing statement and 0 for a query. Transactions
// belong to BeginTrans and its partners, because text run here does not touch txLevel.
long Connection::Execute(std::string_view sql) {
    sqlite3* db = state_->handle();
    Stmt st;
    prepare(db, sql, st);
    bool readOnly = sqlite3_stmt_readonly(st.s) != 0;
    int rc;
    // A writing statement is stepped to its end even if it yields rows, as one with RETURNING
    // does; stopping early would leave it unfinished.
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        if (readOnly) break; // a query run as a command: its first row proves it ran
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) failFrom(db, rc);
    // Table layouts may have changed.
    if (!readOnly) state_->metaCache.clear();
    return readOnly ? 0 : static_cast<long>(sqlite3_changes(db));
}

int Connection::BeginTrans() {
    sqlite3* db = state_->handle();
    int next = state_->txLevel + 1;
    // IMMEDIATE takes the write lock now, so waiting for another writer or failing happens here
    // and not at some later update. SQLite does not nest BEGIN, so a second call sets the
    // savepoint dz_level_2.
    state_->exec(next == 1 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT dz_level_" + std::to_string(next));
    (void)db;
    // Raised only after the statement has succeeded; a failed start leaves the level as it was.
    state_->txLevel = next;
    return next;
}

void Connection::CommitTrans() {
    state_->handle();
    if (state_->txLevel == 0) fail(E_FAIL, "No transaction is active.");
    int level = state_->txLevel;
    // Releasing a savepoint merges its changes into the level around it. They become lasting only
    // when level 1 commits, and a rollback there still undoes them.
    state_->exec(level == 1 ? std::string("COMMIT") : "RELEASE dz_level_" + std::to_string(level));
    // If COMMIT fails, for example on a lock, the exception passes this line by and the
    // transaction still counts as open, so it can be committed again or rolled back.
    state_->txLevel = level - 1;
}

void Connection::RollbackTrans() {
    state_->handle();
    if (state_->txLevel == 0) fail(E_FAIL, "No transaction is active.");
    int level = state_->txLevel;
    if (level == 1) {
        state_->exec("ROLLBACK");
    } else {
        // ROLLBACK TO undoes the changes but leaves the savepoint standing; the RELEASE after it
        // removes it. Without that, SQLite would stay one level deeper than txLevel says.
        state_->exec("ROLLBACK TO dz_level_" + std::to_string(level));
        state_->exec("RELEASE dz_level_" + std::to_string(level));
    }
    // SQLite undoes CREATE and ALTER TABLE as well, so layouts read during the transaction may no
    // longer be true.
    state_->metaCache.clear();
    state_->txLevel = level - 1;
}

int Connection::transactionLevel() const { return state_->txLevel; }

std::vector<std::string> Connection::tables() {
    Stmt st;
    // The underscore matches any character in LIKE, so it is escaped: only names that start with
    // sqlite_ are left out, and a table named sqliteX stays in the list. Views are not listed.
    prepare(state_->handle(),
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
            "ORDER BY name COLLATE NOCASE",
            st);
    std::vector<std::string> r;
    while (sqlite3_step(st.s) == SQLITE_ROW) r.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
    return r;
}

std::vector<ColumnInfo> Connection::columns(std::string_view table) {
    Stmt st;
    prepare(state_->handle(), "PRAGMA table_info(" + quoteIdent(table) + ")", st);
    std::vector<ColumnInfo> r;
    while (sqlite3_step(st.s) == SQLITE_ROW) {
        ColumnInfo c;
        // SQLite numbers columns from 0, the ordinal here from 1.
        c.ordinal = sqlite3_column_int(st.s, 0) + 1;
        c.name = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
        const unsigned char* t = sqlite3_column_text(st.s, 2);
        c.declaredType = t ? reinterpret_cast<const char*>(t) : "";
        c.dataType = adTypeOfDeclared(c.declaredType);
        // Only a NOT NULL in the declaration counts, so a key column without it still reads as
        // nullable.
        c.nullable = sqlite3_column_int(st.s, 3) == 0;
        // The default comes as its SQL text: a text default keeps its quotes, as in 'abc'. A
        // column without a default gives an empty string.
        const unsigned char* d = sqlite3_column_text(st.s, 4);
        c.defaultValue = d ? reinterpret_cast<const char*>(d) : "";
        c.primaryKey = sqlite3_column_int(st.s, 5) > 0;
        r.push_back(std::move(c));
    }
    return r;
}

// The value belongs to this connection alone; inserts by others do not change it. It is 0 before
// the first insert.
std::int64_t Connection::lastInsertId() const { return sqlite3_last_insert_rowid(state_->handle()); }

// ---------------------------------------------------------------------------

struct Column {
    std::string name;
    std::uint16_t vt = com::VT_EMPTY;
    int adType = adVariant;
    std::string table;  // origin table, empty for expressions
    std::string origin; // origin column
};

// One row held in memory. Its values stand in the order of Impl::columns.
struct Row {
    std::vector<Variant> values;
    // The values as read, kept from the first change of the row until it is
    // saved (they say which row of the table to change); empty otherwise.
    std::vector<Variant> original;
    // A row has to be found by what the table still holds. If key 5 was changed to 7 and not yet
    // saved, the WHERE must ask for 5.
    const std::vector<Variant>& asRead() const { return original.empty() ? values : original; }
    std::int64_t rowid = 0;        // table opened by name
    // Deleted rows are marked and not removed, so that the indexes of the other rows, and with
    // them pos, stay valid.
    bool deleted = false;
};

// The whole result lies in memory, with one position and at most one unsaved edit: either a new
// row in pending (adding) or changes to the current row (changed). The two flags are not set
// together, because AddNew saves an open change first.
struct Recordset::Impl {
    std::shared_ptr<ConnectionState> conn;
    std::uint64_t generation = 0;
    bool open = true;
    int cursorType = adOpenForwardOnly;
    int lockType = adLockReadOnly;
    bool byTable = false;
    std::string table; // when opened by name
    std::vector<Column> columns;
    // Keys are in lower case. When two columns share a name, the first keeps it and the other is
    // reached by number only.
    std::unordered_map<std::string, int> byName;
    std::vector<Row> rows;
    // The start at 0 is the first row, or at once EOF when there are no rows.
    long pos = 0;          // index into rows; rows.size() = EOF; -1 = BOF
    bool adding = false;
    Row pending;           // the new row while adding
    bool changed = false;  // the current row has unsaved changes
    // One flag per column, used for the new row and for a changed one. It limits the INSERT or
    // UPDATE to fields that were set.
    std::vector<bool> dirty;

    void checkOpen() const {
        if (!open || !conn->open() || conn->generation != generation)
            adoFail(adErrObjectClosed, "Operation is not allowed when the object is closed.");
    }
    bool updatable() const { return lockType != adLockReadOnly; }
    int indexOf(std::string_view name) const {
        auto it = byName.find(lower(name));
        return it == byName.end() ? -1 : it->second;
    }
    bool atRow() const { return pos >= 0 && pos < static_cast<long>(rows.size()) && !rows[pos].deleted; }
    Row& current() {
        // A new row comes before the position, so fields are read and written there while pos
        // still points at the row that was current before AddNew.
        if (adding) return pending;
        if (!atRow())
            adoFail(adErrNoCurrentRecord,
                    "Either BOF or EOF is True, or the current record has been deleted. "
                    "Requested operation requires a current record.");
        return rows[pos];
    }
    // Stops at rows.size() when only deleted rows follow, which is EOF. The backward twin below
    // stops at -1 in the same way, which is BOF.
    void skipDeletedForward() {
        while (pos >= 0 && pos < static_cast<long>(rows.size()) && rows[pos].deleted) ++pos;
    }
    void skipDeletedBackward() {
        while (pos >= 0 && pos < static_cast<long>(rows.size()) && rows[pos].deleted) --pos;
    }

    // Which row of `table` a read row is: a WHERE text and its values.
    std::string identify(const std::string& table, const Row& row, std::vector<Variant>& binds) {
        if (byTable) {
            // The rowid travels as a double, which is exact up to 2^53 and compares equal to
            // SQLite's integer.
            binds.push_back(Variant(static_cast<double>(row.rowid)));
            return "rowid = ?";
        }
        const TableMeta& m = conn->meta(table);
        // Looks for the column by its origin and not its shown name, so a key selected under an
        // alias is still found.
        auto find = [&](const std::string& col) {
            for (size_t i = 0; i < columns.size(); ++i)
                if (iequals(columns[i].table, table) && iequals(columns[i].origin, col)) return static_cast<int>(i);
            return -1;
        };
        std::vector<std::string> keys = m.keyColumns;
        // Without a primary key all columns together have to identify the row. Each of them must
        // then be among the selected ones, or the error below follows.
        if (keys.empty()) keys = m.columns;
        std::string where;
        for (const auto& k : keys) {
            int i = find(k);
            if (i < 0)
                fail(E_FAIL, "Insufficient key column information for updating or refreshing.");
            if (!where.empty()) where += " AND ";
            where += quoteIdent(k) + " IS ?";
            // The test uses IS because a null key value would match nothing with an equals sign.
            const Variant& was = row.asRead()[i];
            // A column declared NOCASE would otherwise take 'ab' for 'Ab' and could pick another
            // row.
            if (was.valueType() == com::VT_BSTR) where += " COLLATE BINARY";
            binds.push_back(was);
        }
        // LIMIT 1 keeps the change to a single row when several are alike in all compared columns,
        // as can happen in a table without a key.
        return "rowid = (SELECT rowid FROM " + quoteIdent(table) + " WHERE " + where + " LIMIT 1)";
    }

    // Converts a value to its field's type as the database would hold it.
    Variant coerce(int index, const Variant& v) {
        // Converting when the field is set, and not when it is saved, makes it read back with its
        // column's type: "12" set in a long column reads as the number 12.
        const Variant& d = v.deref();
        if (d.isNull() || d.isEmpty()) return Variant::null();
        std::uint16_t vt = columns[index].vt;
        if (vt == com::VT_EMPTY || d.valueType() == vt) return d;
        try {
            return d.changeType(vt);
        } catch (const Error&) {
            fail(DB_E_ERRORSOCCURRED, "Multiple-step operation generated errors. Check each status value.");
        }
    }

    // Reads a row just inserted back from the table, to pick up what the database filled in:
    // defaults, the automatic number, changes by triggers.
    void refetch(Row& row, const std::string& tbl, std::int64_t rowid) {
        std::string sql = "SELECT ";
        std::vector<int> idx;
        for (size_t i = 0; i < columns.size(); ++i) {
            // Columns of another table and expressions keep the value they have, since this rowid
            // says nothing about them.
            if (!iequals(columns[i].table, tbl)) continue;
            if (!idx.empty()) sql += ", ";
            sql += quoteIdent(columns[i].origin);
            idx.push_back(static_cast<int>(i));
        }
        if (idx.empty()) return;
        sql += " FROM " + quoteIdent(tbl) + " WHERE rowid = ?";
        Stmt st;
        prepare(conn->handle(), sql, st);
        sqlite3_bind_int64(st.s, 1, rowid);
        if (sqlite3_step(st.s) == SQLITE_ROW) {
            // k counts the columns of this SELECT, idx[k] is the matching column of the record
            // set.
            for (size_t k = 0; k < idx.size(); ++k) row.values[idx[k]] = readColumn(st.s, static_cast<int>(k), columns[idx[k]].vt);
        }
    }

    // Until the INSERT has succeeded, adding, pending and dirty are left alone, so after an error
    // the caller can correct the fields and call Update again, or cancel.
    void saveNew() {
        sqlite3* db = conn->handle();
        std::string tbl = byTable ? table : std::string();
        std::vector<int> set;
        for (size_t i = 0; i < columns.size(); ++i) {
            // Fields never set are left out of the INSERT, which gives them the table's default;
            // sending their null would override it.
            if (!dirty[i]) continue;
            if (columns[i].table.empty())
                fail(E_FAIL, "Cannot update '" + columns[i].name + "'; field not updateable.");
            // For a query the first field that was set decides the table, and a field from a
            // second table is refused, as one INSERT fills only one.
            if (tbl.empty()) tbl = columns[i].table;
            else if (!iequals(tbl, columns[i].table))
                fail(E_FAIL, "Insufficient key column information for updating or refreshing.");
            set.push_back(static_cast<int>(i));
        }
        // Reached when AddNew was followed by Update with no field set. The first column that
        // comes from a table then decides.
        if (tbl.empty()) {
            for (auto& c : columns) if (!c.table.empty()) { tbl = c.table; break; }
        }
        if (tbl.empty()) fail(E_FAIL, "Cannot add a row to a record set without a table.");
        std::string sql = "INSERT INTO " + quoteIdent(tbl);
        // SQLite accepts no empty column list, so a row without set fields needs this form.
        if (set.empty()) {
            sql += " DEFAULT VALUES";
        } else {
            sql += " (";
            std::string vals;
            for (size_t k = 0; k < set.size(); ++k) {
                if (k) { sql += ", "; vals += ", "; }
                sql += quoteIdent(columns[set[k]].origin);
                vals += "?";
            }
            sql += ") VALUES (" + vals + ")";
        }
        Stmt st;
        prepare(db, sql, st);
        for (size_t k = 0; k < set.size(); ++k) bindValue(db, st.s, static_cast<int>(k) + 1, pending.values[set[k]]);
        int rc = sqlite3_step(st.s);
        if (rc != SQLITE_DONE) failFrom(db, rc);
        std::int64_t rowid = sqlite3_last_insert_rowid(db);
        Row row = pending;
        row.rowid = rowid;
        refetch(row, tbl, rowid);
        row.original.clear();
        // The new row goes to the end and becomes the current one, even if the query's ORDER BY or
        // WHERE would place it elsewhere or leave it out.
        rows.push_back(std::move(row));
        pos = static_cast<long>(rows.size()) - 1;
        adding = false;
        changed = false;
        std::fill(dirty.begin(), dirty.end(), false);
    }

    void saveChange() {
        sqlite3* db = conn->handle();
        Row& row = rows[pos];
        // Group the changed fields by their table.
        std::map<std::string, std::vector<int>> byTbl;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!dirty[i]) continue;
            if (columns[i].table.empty())
                fail(E_FAIL, "Cannot update '" + columns[i].name + "'; field not updateable.");
            byTbl[byTable ? table : columns[i].table].push_back(static_cast<int>(i));
        }
        // Each table gets its own UPDATE. For key id = 5 and a new name 'x' in T it reads UPDATE
        // "T" SET "name" = ? WHERE rowid = (SELECT rowid FROM "T" WHERE "id" IS ? LIMIT 1), with
        // 'x' and 5 bound.
        for (auto& [tbl, idx] : byTbl) {
            std::vector<Variant> binds;
            std::string sql = "UPDATE " + quoteIdent(tbl) + " SET ";
            for (size_t k = 0; k < idx.size(); ++k) {
                if (k) sql += ", ";
                sql += quoteIdent(columns[idx[k]].origin) + " = ?";
                binds.push_back(row.values[idx[k]]);
            }
            // identify appends its values to binds, so it must come after the loop that adds the
            // new ones: the question marks are numbered from left to right, SET before WHERE.
            sql += " WHERE " + identify(tbl, row, binds);
            Stmt st;
            prepare(db, sql, st);
            for (size_t k = 0; k < binds.size(); ++k) bindValue(db, st.s, static_cast<int>(k) + 1, binds[k]);
            int rc = sqlite3_step(st.s);
            if (rc != SQLITE_DONE) failFrom(db, rc);
            // SQLite counts a matched row even when the new value equals the old. Zero therefore
            // means that the row is gone or that its key values were changed elsewhere.
            if (sqlite3_changes(db) == 0)
                fail(E_FAIL, "Row cannot be located for updating. Some values may have been changed since it was last read.");
        }
        // Forgotten only after all the updates have succeeded; an error leaves the edit open.
        row.original.clear();
        changed = false;
        std::fill(dirty.begin(), dirty.end(), false);
    }

    void update() {
        checkOpen();
        if (!updatable()) adoFail(adErrFeatureNotAvailable, "Current Recordset does not support updating. "
                                                            "This may be a limitation of the provider, or of the selected locktype.");
        // Without an open edit the call does nothing.
        if (adding) saveNew();
        else if (changed) saveChange();
    }

    // Moving, adding and closing save an open edit first. If that fails, the exception leaves
    // before the position changes, so the edit is still there.
    void endPending() {
        if (adding || changed) update();
    }
};

Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::~Recordset() = default;

// Reads all rows before it returns, so later changes by other statements do not show up in the
// record set.
std::shared_ptr<Recordset> Connection::OpenRecordset(std::string_view source, int cursorType, int lockType,
                                                     int options) {
    sqlite3* db = state_->handle();
    auto impl = std::make_unique<Recordset::Impl>();
    impl->conn = state_;
    impl->generation = state_->generation;
    impl->cursorType = cursorType;
    // Zero and negative values, which name no lock type, fall back to read-only.
    impl->lockType = lockType <= 0 ? adLockReadOnly : lockType;
    // A text flag wins over the table flags when both are given.
    impl->byTable = (options & (adCmdTable | adCmdTableDirect)) != 0 && (options & adCmdText) == 0;
    std::string sql;
    if (impl->byTable) {
        impl->table = std::string(source);
        // The table must exist (the error names it as the provider would).
        bool found = false;
        // The spelling stored in the database replaces the caller's, because the comparison
        // ignores case.
        for (const auto& t : tables())
            if (iequals(t, source)) { impl->table = t; found = true; break; }
        if (!found)
            fail(DB_E_NOTABLE, "The table '" + std::string(source) + "' does not exist.");
        // The rowid is read as an extra first column. It stays hidden from the fields but lets
        // identify find the row without key columns.
        sql = "SELECT rowid, * FROM " + quoteIdent(impl->table);
    } else {
        sql = std::string(source);
    }
    Stmt st;
    prepare(db, sql, st);
    // The first step comes before the columns are read: a statement kept from
    // earlier is made again by SQLite when another connection has changed
    // the table's layout since, and only then do its columns say what the
    // rows hold.
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failFrom(db, rc);
    int n = sqlite3_column_count(st.s);
    int first = impl->byTable ? 1 : 0;
    for (int i = first; i < n; ++i) {
        Column c;
        c.name = sqlite3_column_name(st.s, i);
        // Null for an expression such as count(*), which has no declared type.
        const char* decl = sqlite3_column_decltype(st.s, i);
        c.vt = decl ? varTypeOfDeclared(decl) : static_cast<std::uint16_t>(com::VT_EMPTY);
        c.adType = decl ? adTypeOfDeclared(decl) : adVariant;
        // The table and column behind an alias, or null for an expression. SQLite offers these two
        // calls only when built with SQLITE_ENABLE_COLUMN_METADATA.
        const char* t = sqlite3_column_table_name(st.s, i);
        const char* o = sqlite3_column_origin_name(st.s, i);
        if (t) c.table = t;
        if (o) c.origin = o;
        if (impl->byTable) c.table = impl->table;
        // emplace does not replace an entry: for SELECT a.id, b.id the name "id" stays with column
        // 0.
        impl->byName.emplace(lower(c.name), static_cast<int>(impl->columns.size()));
        impl->columns.push_back(std::move(c));
    }
    impl->dirty.assign(impl->columns.size(), false);
    // The loop starts with the row that the first step already fetched; stepping before reading it
    // would lose that row.
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st.s)) {
        Row row;
        row.values.reserve(impl->columns.size());
        if (impl->byTable) row.rowid = sqlite3_column_int64(st.s, 0);
        for (size_t i = 0; i < impl->columns.size(); ++i)
            row.values.push_back(readColumn(st.s, static_cast<int>(i) + first, impl->columns[i].vt));
        impl->rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) failFrom(db, rc);
    return std::shared_ptr<Recordset>(new Recordset(std::move(impl)));
}

bool Recordset::isOpen() const { return impl_->open && impl_->conn->open() && impl_->conn->generation == impl_->generation; }

void Recordset::Close() {
    // When the connection was closed first, an unsaved edit cannot be written any more and is
    // dropped without an error.
    if (!isOpen()) { impl_->open = false; return; }
    // If saving fails, the exception leaves the record set open with its edit, and the caller can
    // correct or cancel it.
    impl_->endPending();
    impl_->open = false;
    impl_->rows.clear();
}

bool Recordset::Eof() const {
    impl_->checkOpen();
    return impl_->pos >= static_cast<long>(impl_->rows.size());
}

bool Recordset::Bof() const {
    impl_->checkOpen();
    // An empty record set is at BOF and EOF together, which callers can use to test for no rows.
    return impl_->pos < 0 || impl_->rows.empty();
}

void Recordset::MoveNext() {
    impl_->checkOpen();
    // After AddNew this saves the new row and makes it current. With 3 rows before, it gets index
    // 3 and the step below leads to 4, which is EOF.
    impl_->endPending();
    if (impl_->pos >= static_cast<long>(impl_->rows.size()))
        adoFail(adErrNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. "
                                      "Requested operation requires a current record.");
    ++impl_->pos;
    impl_->skipDeletedForward();
}

void Recordset::MovePrevious() {
    impl_->checkOpen();
    if (impl_->cursorType == adOpenForwardOnly)
        adoFail(adErrFeatureNotAvailable, "Rowset does not support fetching backward.");
    impl_->endPending();
    // From EOF the step back is allowed and leads to the last row; only from BOF is there nothing
    // before it.
    if (impl_->pos < 0)
        adoFail(adErrNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. "
                                      "Requested operation requires a current record.");
    --impl_->pos;
    impl_->skipDeletedBackward();
}

void Recordset::MoveFirst() {
    impl_->checkOpen();
    impl_->endPending();
    // A forward-only set may still be sent to the first row while it stands there, which makes a
    // call right after opening harmless.
    if (impl_->cursorType == adOpenForwardOnly && impl_->pos > 0)
        adoFail(adErrFeatureNotAvailable, "Rowset position cannot be restarted.");
    impl_->pos = 0;
    impl_->skipDeletedForward();
}

void Recordset::MoveLast() {
    impl_->checkOpen();
    if (impl_->cursorType == adOpenForwardOnly)
        adoFail(adErrFeatureNotAvailable, "Rowset does not support fetching backward.");
    impl_->endPending();
    impl_->pos = static_cast<long>(impl_->rows.size()) - 1;
    impl_->skipDeletedBackward();
    // With no row left the position goes to EOF and not to BOF, so a loop that tests Eof ends at
    // once.
    if (impl_->pos < 0) impl_->pos = static_cast<long>(impl_->rows.size());
}

long Recordset::RecordCount() const {
    impl_->checkOpen();
    // Rows marked as deleted are still in the vector and must not be counted.
    return static_cast<long>(std::count_if(impl_->rows.begin(), impl_->rows.end(), [](const Row& r) { return !r.deleted; }));
}

int Recordset::fieldCount() const {
    impl_->checkOpen();
    return static_cast<int>(impl_->columns.size());
}

Field Recordset::Fields(std::string_view name) {
    impl_->checkOpen();
    int i = impl_->indexOf(name);
    if (i < 0) adoFail(adErrItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    // A Field holds only this record set's pointer and the column number. It follows the position
    // as it moves, and must not be used after the record set is destroyed.
    return Field(this, i);
}

Field Recordset::Fields(int index) {
    impl_->checkOpen();
    if (index < 0 || index >= static_cast<int>(impl_->columns.size()))
        adoFail(adErrItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return Field(this, index);
}

// Fields is not const because a Field can also write; the cast is harmless here, as only the value
// is read.
Variant Recordset::value(std::string_view name) const { return const_cast<Recordset*>(this)->Fields(name).Value(); }
Variant Recordset::value(int index) const { return const_cast<Recordset*>(this)->Fields(index).Value(); }
void Recordset::setValue(std::string_view name, const Variant& v) { Fields(name).setValue(v); }
bool Recordset::hasField(std::string_view name) const {
    impl_->checkOpen();
    return impl_->indexOf(name) >= 0;
}
std::string Recordset::fieldName(int index) const { return const_cast<Recordset*>(this)->Fields(index).Name(); }

void Recordset::AddNew() {
    impl_->checkOpen();
    if (!impl_->updatable())
        adoFail(adErrFeatureNotAvailable, "Current Recordset does not support updating. "
                                          "This may be a limitation of the provider, or of the selected locktype.");
    impl_->endPending();
    // The position stays where it is. CancelUpdate thus returns to the old row simply by clearing
    // this flag.
    impl_->adding = true;
    impl_->pending = Row{};
    impl_->pending.values.assign(impl_->columns.size(), Variant::null());
    std::fill(impl_->dirty.begin(), impl_->dirty.end(), false);
}

void Recordset::Update() { impl_->update(); }

void Recordset::CancelUpdate() {
    impl_->checkOpen();
    if (impl_->adding) {
        impl_->adding = false;
    } else if (impl_->changed && impl_->atRow()) {
        Row& row = impl_->rows[impl_->pos];
        // Restores the whole row, also fields set more than once, since the copy was taken before
        // the first change.
        if (!row.original.empty()) row.values = row.original;
        row.original.clear();
    }
    impl_->changed = false;
    std::fill(impl_->dirty.begin(), impl_->dirty.end(), false);
}

void Recordset::Delete() {
    impl_->checkOpen();
    if (!impl_->updatable())
        adoFail(adErrFeatureNotAvailable, "Current Recordset does not support updating. "
                                          "This may be a limitation of the provider, or of the selected locktype.");
    // A new row is not in the table yet, so deleting it means giving it up.
    if (impl_->adding) { CancelUpdate(); return; }
    Row& row = impl_->current();
    std::string tbl = impl_->byTable ? impl_->table : std::string();
    if (tbl.empty()) {
        std::set<std::string> tabs;
        for (auto& c : impl_->columns) if (!c.table.empty()) tabs.insert(lower(c.table));
        // In a join it would be unclear which table's row to remove, so the fields must all come
        // from one table. Names are compared in lower case; the loop below then fetches the
        // spelling as it is.
        if (tabs.size() != 1) fail(E_FAIL, "Insufficient key column information for updating or refreshing.");
        for (auto& c : impl_->columns) if (!c.table.empty()) { tbl = c.table; break; }
    }
    sqlite3* db = impl_->conn->handle();
    std::vector<Variant> binds;
    std::string sql = "DELETE FROM " + quoteIdent(tbl) + " WHERE " + impl_->identify(tbl, row, binds);
    Stmt st;
    prepare(db, sql, st);
    for (size_t k = 0; k < binds.size(); ++k) bindValue(db, st.s, static_cast<int>(k) + 1, binds[k]);
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_DONE) failFrom(db, rc);
    // The position stays on the deleted row. Reading a field there raises the error for no current
    // record until the caller moves on.
    row.deleted = true;
    impl_->changed = false;
    std::fill(impl_->dirty.begin(), impl_->dirty.end(), false);
}

bool Recordset::editing() const { return impl_->adding || impl_->changed; }

// Works without an open check, also after Close, because closing clears the rows but keeps the
// columns.
const std::string& Field::Name() const { return rs_->impl_->columns[index_].name; }
int Field::Type() const { return rs_->impl_->columns[index_].adType; }

Variant Field::Value() const {
    auto& impl = *rs_->impl_;
    impl.checkOpen();
    return impl.current().values[index_];
}

void Field::setValue(const Variant& v) {
    auto& impl = *rs_->impl_;
    impl.checkOpen();
    if (!impl.updatable())
        adoFail(adErrFeatureNotAvailable, "Current Recordset does not support updating. "
                                          "This may be a limitation of the provider, or of the selected locktype.");
    Row& row = impl.current();
    // Converted before anything is stored, so a value that does not fit leaves the row and its
    // flags untouched.
    Variant converted = impl.coerce(index_, v);
    // Copied at the first change only: for 5, then 7, then 9 the copy stays 5, which identify
    // needs to find the row. A new row has no earlier values to keep.
    if (!impl.adding && row.original.empty()) row.original = row.values;
    row.values[index_] = std::move(converted);
    // Nothing is written to the database here; that waits for Update, a move, AddNew or Close.
    impl.dirty[index_] = true;
    if (!impl.adding) impl.changed = true;
}

} // namespace dz::ado
