// SQLite helpers of the database module: failures, names, statements and values.
#include "platform/ado/Sqlite.h"

#include "platform/runtime/CaseFold.h"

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

namespace dz::ado::detail {

std::atomic<int> g_busyTimeout{5000};

// ASCII case folding, as SQLite folds table, column and keyword names; the
// runtime's textEqual would also fold the Latin-1 letters, which SQLite keeps
// apart.
std::string lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = foldAscii(c);
    return r;
}

namespace {

// SQLite hands over pointers with lengths in bytes and no terminating null, so the views are built
// from both. The sign of the result orders the two texts.
int foldCaseCollation(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return dz::rt::compareFolded(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lengthA)),
                                 std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lengthB)));
}

} // namespace

// A collation belongs to the one handle it is registered on, so each new handle needs this call
// before a query on it names FoldCase. SQLITE_UTF8 has SQLite pass the texts as UTF-8 whatever
// encoding the file uses. When the registration fails the handle is closed here, and the caller
// must neither use nor close it again.
void registerCollations(sqlite3* db) {
    const int rc = sqlite3_create_collation_v2(db, dz::rt::FoldCaseCollation, SQLITE_UTF8, nullptr,
                                               foldCaseCollation, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        // sqlite3_errstr needs only the code, so the message can still be made with the handle
        // closed.
        fail(E_FAIL, std::string("Cannot register a collation (") + sqlite3_errstr(rc) + ").");
    }
}

bool contains(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

[[noreturn]] void fail(std::int32_t number, std::string description) {
    throw Error(number, providerSource, std::move(description));
}

[[noreturn]] void adoFail(std::int32_t number, std::string description) {
    throw Error(number, "ADODB.Recordset", std::move(description));
}

// The error number the data code expects for an SQLite failure.
std::int32_t numberOf(int code, std::string_view message) {
    // Extended result codes keep the primary code in their low byte: SQLITE_CONSTRAINT_UNIQUE is
    // 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    int primary = code & 0xff;
    std::string m = lower(message);
    // SQLITE_ERROR covers many kinds of failure, and only the message tells them apart. The match
    // therefore depends on SQLite's English wording; a message that fits none of these becomes
    // E_FAIL.
    if (primary == SQLITE_ERROR) {
        if (contains(m, "duplicate column name")) return DB_E_ERRORSOCCURRED;
        if (contains(m, "no such table")) return DB_E_NOTABLE;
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
    // sqlite3_errmsg describes the latest call on the handle, so this must run before anything
    // else uses it. Without a handle the general text of the code has to do.
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        msg = "Could not update; currently locked (" + msg + ").";
    fail(numberOf(code, msg), msg);
}

// Names cannot be bound as parameters, so they go into the SQL text quoted. A quote inside is
// doubled: a"b becomes "a""b", which SQLite reads back as the one name.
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
    // The word ends at the first character that is no letter, digit or underscore. A column
    // declared without a type gives an empty string.
    size_t j = i;
    while (j < declared.size() && (std::isalnum(static_cast<unsigned char>(declared[j])) || declared[j] == '_')) ++j;
    return lower(declared.substr(i, j - i));
}

// A comment after the semicolon counts as further text: the tail of "select 1; -- done" gives
// false at the first dash.
bool onlyBlanksOrSemicolons(const char* tail) {
    if (!tail) return true;
    for (; *tail; ++tail) {
        unsigned char c = static_cast<unsigned char>(*tail);
        if (!std::isspace(c) && c != ';') return false;
    }
    return true;
}

// The Stmt passed in must be empty, since its pointer is overwritten without being finalized.
// Whatever it receives here, its destructor gives back to the cache or finalizes.
void prepare(sqlite3* db, std::string_view sql, Stmt& st, StatementCache* cache) {
    // Pragmas answer from the layout as it was when they were prepared: never kept.
    if (cache && sql.size() >= 6 && iequals(sql.substr(0, 6), "pragma")) cache = nullptr;
    if (cache) {
        // A kept statement goes back to its entry: its text is not needed.
        if (StatementCache::Entry* kept = cache->take(sql)) {
            st.s = kept->statement;
            st.cache = cache;
            st.entry = kept;
            st.layout = kept->layout;
            st.layoutMadeAt = kept->layoutMadeAt;
            st.layoutByTable = kept->layoutByTable;
            return;
        }
    }
    const char* tail = nullptr;
    // The length is passed because a string_view need not end in a null. On an error SQLite leaves
    // st.s null, so the destructor has nothing to release.
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st.s, &tail);
    if (rc != SQLITE_OK) failFrom(db, rc);
    // SQLite reports success with a null statement for text that holds only blanks or comments.
    if (!st.s) fail(DB_E_ERRORSINCOMMAND, "Invalid SQL statement; the command text is empty.");
    const char* end = sql.data() + sql.size();
    // SQLite compiles the first statement alone and points tail at the rest. The rest is copied
    // into a string so that the scan finds a terminating null.
    if (tail && tail < end && !onlyBlanksOrSemicolons(std::string(tail, end).c_str()))
        fail(DB_E_ERRORSINCOMMAND, "Characters found after end of SQL statement.");
    // The cache is set only after the checks have passed. A statement refused for its tail still
    // has none, so the destructor finalizes it and it is never kept.
    if (cache) {
        st.cache = cache;
        st.sql.assign(sql);
    }
}

void bindAll(sqlite3* db, sqlite3_stmt* s, const std::vector<Variant>& values) {
    // SQLite would take a parameter left unbound as NULL without complaint, so a wrong count is
    // refused before any value is bound.
    if (sqlite3_bind_parameter_count(s) != static_cast<int>(values.size()))
        fail(DB_E_PARAMNOTOPTIONAL, "The statement has " + std::to_string(sqlite3_bind_parameter_count(s)) +
                                        " parameters but " + std::to_string(values.size()) + " values were given.");
    for (std::size_t i = 0; i < values.size(); ++i) bindValue(db, s, static_cast<int>(i) + 1, values[i]);
}

bool changesLayout(std::string_view sql) {
    std::size_t i = 0;
    // Blanks and comments before the first word.
    for (;;) {
        while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == ';')) ++i;
        if (sql.substr(i, 2) == "--") {
            // This stops on the line break itself, which the next pass skips as a blank. A comment
            // that never ends leaves no first word, so the answer is false.
            i = sql.find('\n', i);
            if (i == std::string_view::npos) return false;
        } else if (sql.substr(i, 2) == "/*") {
            i = sql.find("*/", i + 2);
            if (i == std::string_view::npos) return false;
            i += 2;
        } else {
            break;
        }
    }
    std::size_t j = i;
    while (j < sql.size() && std::isalpha(static_cast<unsigned char>(sql[j]))) ++j;
    const std::string word = lower(sql.substr(i, j - i));
    return word == "create" || word == "drop" || word == "alter";
}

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
    // A date is stored as its plain number, the form from which readColumn builds a Date again.
    case com::VT_DATE: rc = sqlite3_bind_double(s, index, v.toDate().value); break;
    case com::VT_BSTR: {
        std::string t = v.toString();
        // SQLITE_TRANSIENT makes SQLite copy the text at once; t is gone at the end of this case,
        // before the statement runs.
        rc = sqlite3_bind_text(s, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        break;
    }
    default: fail(DB_E_ERRORSOCCURRED, "Multiple-step operation generated errors. Check each status value.");
    }
    if (rc != SQLITE_OK) failFrom(db, rc);
}

// A column value as its declared type reads.
Variant readColumn(sqlite3_stmt* s, int i, std::uint16_t vt) {
    // SQLite stores a type with each value, whatever the column declares, so the value's own type
    // is asked first. It must be read before sqlite3_column_text, which may convert the value and
    // leave its type undefined.
    int type = sqlite3_column_type(s, i);
    if (type == SQLITE_NULL) return Variant::null();
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        // The size is asked after the text, so that it counts the converted UTF-8 bytes. Taking it
        // explicitly keeps nulls within the value.
        std::string text(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i)));
        if (vt == com::VT_EMPTY || vt == com::VT_BSTR) return Variant(std::move(text));
        // Text in a typed column: converted where it reads as the type, kept
        // as text (not copied again) where it does not.
        Variant asText(std::move(text));
        try {
            return asText.changeType(vt);
        } catch (const Error&) {
            return asText;
        }
    }
    if (type == SQLITE_INTEGER) {
        std::int64_t n = sqlite3_column_int64(s, i);
        switch (vt) {
        case com::VT_I2:
            // A number outside the declared range is widened, not cut off: 40000 in a VT_I2 column
            // exceeds 32767 and comes back as the double 40000.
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
        default:
            // Columns with no type of their own also come here. 3000000000 does not fit 32 bits
            // and becomes a double, which holds whole numbers exactly up to 2^53.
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
        // A real that changeType refuses for the declared type is handed on as the double it is,
        // so one odd value does not stop the reading of a row.
        try {
            return Variant(d).changeType(vt);
        } catch (const Error&) {
            return Variant(d);
        }
    case com::VT_R4: return Variant(static_cast<float>(d));
    case com::VT_DATE: return Variant(com::Date(d));
    case com::VT_BOOL: return Variant(d != 0);
    // The text comes from Variant's own conversion; std::to_string would write 0.5 as "0.500000".
    case com::VT_BSTR: return Variant(Variant(d).toString());
    default: return Variant(d);
    }
}

} // namespace dz::ado::detail
