// The connection: opening the file, commands, transactions and the lists of
// tables and columns.
#include "platform/ado/Sqlite.h"

#include "platform/fs/Names.h"
#include "platform/fs/Network.h"
#include "platform/fs/Paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace dz::ado {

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

std::string quoteConnectionValue(std::string_view value) {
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

namespace detail {

std::filesystem::path hostOf(std::string_view source) {
    bool windowsForm = (source.size() >= 2 && std::isalpha(static_cast<unsigned char>(source[0])) && source[1] == ':') ||
                       source.rfind("\\\\", 0) == 0;
    return windowsForm ? dz::fs::hostPath(source) : std::filesystem::path(source);
}

std::filesystem::path databaseFile(std::string_view source) {
    // A name Windows cannot hold is no file a club could have made or can pass
    // on, even where the host has one under it.
    if (!dz::fs::validName(source))
        fail(E_FAIL, "'" + std::string(source) +
                         "' is not a valid path. Make sure that the path name is spelled correctly and that you are "
                         "connected to the server on which the file resides.");
    std::filesystem::path host = hostOf(source);
    // Only a look at the folder entry: opening the file here, even to read
    // and close it, would drop every lock this process's connections hold on
    // it (locks belong to a process and a file, and any close lets them go).
    std::error_code ec;
    if (host.empty() || !std::filesystem::is_regular_file(host, ec))
        fail(E_FAIL, "Could not find file '" + std::string(source) + "'.");
    return host;
}

sqlite3* openDatabaseHandle(const std::filesystem::path& host, std::string_view source, int flags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(host.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        registerCollations(db);
        return db;
    }
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (db) sqlite3_close_v2(db);
    if ((rc & 0xff) == SQLITE_CANTOPEN)
        fail(E_FAIL, "The database engine cannot open the file '" + std::string(source) +
                         "'. It is already opened exclusively by another user, or you need permission to view its data.");
    fail(E_FAIL, "The database engine cannot open the file '" + std::string(source) + "' (" + msg + ").");
}

namespace {

// The first bytes of the open file, read through the descriptor SQLite holds
// for it (so no second descriptor is opened and closed). A short file gives
// fewer bytes.
std::string headerBytes(sqlite3* db, int count) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return {};
    std::string bytes(static_cast<size_t>(count), '\0');
    const int rc = file->pMethods->xRead(file, bytes.data(), count, 0);
    if (rc == SQLITE_OK) return bytes;
    if (rc == SQLITE_IOERR_SHORT_READ) {
        sqlite3_int64 size = 0;
        if (file->pMethods->xFileSize(file, &size) == SQLITE_OK && size >= 0 && size < count)
            bytes.resize(static_cast<size_t>(size));
        else bytes.clear();
        return bytes;
    }
    return {};
}

} // namespace

bool hasDatabaseHeader(sqlite3* db) {
    const std::string header = headerBytes(db, 16);
    return header.size() == 16 && std::memcmp(header.data(), "SQLite format 3", 16) == 0;
}

void checkDatabaseHeader(sqlite3* db, std::string_view source) {
    if (!hasDatabaseHeader(db)) fail(E_FAIL, "Unrecognized database format '" + std::string(source) + "'.");
}

bool headerSaysWal(sqlite3* db) {
    const std::string header = headerBytes(db, 20);
    return header.size() == 20 && (header[18] == 2 || header[19] == 2);
}

} // namespace detail

Connection::Connection() : state_(std::make_shared<ConnectionState>()) {}
Connection::~Connection() { Close(); }

bool Connection::isOpen() const { return state_->open(); }
std::string Connection::hostFile() const { return state_->host; }

namespace {

// Switches the file's journal mode. Changing the mode takes the file for
// itself, and SQLite answers busy at once there instead of calling the busy
// handler, so several programs opening one new file together would fail
// within a millisecond: the switch is tried again until the busy timeout,
// as any other statement waits.
void setJournalMode(sqlite3* db, std::string_view mode) {
    const std::string sql = "PRAGMA journal_mode=" + std::string(mode);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_busyTimeout.load());
    for (int attempt = 0;; ++attempt) {
        int r;
        {
            Stmt st;
            prepare(db, sql, st);
            r = sqlite3_step(st.s);
        }
        if (r == SQLITE_ROW || r == SQLITE_DONE) return;
        int primary = r & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= deadline)
            failFrom(db, r);
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt % 10));
    }
}

// Puts the file in rollback-journal mode: SQLITE_OK once it is, else the
// busy answer. Leaving WAL mode needs the file alone, and SQLite answers busy
// at once while another connection (here or on another machine) holds it in
// WAL mode; a file in rollback mode answers busy only when it stayed locked
// beyond the busy timeout. Other failures are raised.
int useRollbackJournal(sqlite3* db) {
    Stmt st;
    prepare(db, "PRAGMA journal_mode=DELETE", st);
    const int r = sqlite3_step(st.s);
    if (r == SQLITE_ROW) {
        const unsigned char* mode = sqlite3_column_text(st.s, 0);
        return mode && iequals(reinterpret_cast<const char*>(mode), "wal") ? SQLITE_BUSY : SQLITE_OK;
    }
    if (r == SQLITE_DONE) return SQLITE_OK;
    const int primary = r & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return r;
    failFrom(db, r);
}

std::string heldInWalModeMessage(std::string_view source) {
    return "The database '" + std::string(source) +
           "' is in a network folder, and another program still has it open in a way that works only when "
           "every program using the file runs on one computer. Close the file in every other program, on this "
           "computer and on the others, then try again.";
}

} // namespace

void Connection::Open(std::string_view connectionString, std::string_view, std::string_view, int) {
    if (state_->open()) fail(E_FAIL, "Operation is not allowed when the object is open.");
    // Parse "key=value;" pairs. A value may be quoted ("..." or '...', the
    // quote doubled inside), so that a path holding ";" or "=" stays whole.
    std::string source;
    bool readOnly = false;
    std::string cs(connectionString);
    auto trim = [](std::string s) {
        size_t a = s.find_first_not_of(" \t");
        size_t b = s.find_last_not_of(" \t");
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    size_t pos = 0;
    while (pos < cs.size()) {
        size_t eq = cs.find('=', pos);
        size_t semi = cs.find(';', pos);
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
            // An item without "=": skipped.
            if (semi == std::string::npos) break;
            pos = semi + 1;
            continue;
        }
        std::string key = lower(trim(cs.substr(pos, eq - pos)));
        size_t v = cs.find_first_not_of(" \t", eq + 1);
        std::string value;
        if (v != std::string::npos && (cs[v] == '"' || cs[v] == '\'')) {
            char q = cs[v];
            size_t i = v + 1;
            for (; i < cs.size(); ++i) {
                if (cs[i] == q) {
                    if (i + 1 < cs.size() && cs[i + 1] == q) {
                        value += q;
                        ++i;
                        continue;
                    }
                    break;
                }
                value += cs[i];
            }
            if (i >= cs.size()) fail(E_FAIL, "The connection string has a quoted value without its closing quote.");
            semi = cs.find(';', i + 1);
            pos = semi == std::string::npos ? cs.size() : semi + 1;
        } else {
            if (semi == std::string::npos) semi = cs.size();
            value = trim(cs.substr(eq + 1, semi - eq - 1));
            pos = semi + 1;
        }
        if (key == "data source") source = value;
        else if (key == "mode") readOnly = iequals(value, "read") || iequals(value, "1");
    }
    if (source.empty()) fail(E_FAIL, "The connection string names no data source.");

    std::filesystem::path host = databaseFile(source);
    // WAL mode keeps its index in memory shared through a mapped file, which
    // reaches only the programs of one machine: a file that several computers
    // open from a network folder keeps the rollback journal, whose locks reach
    // them all.
    const bool onNetwork = dz::fs::isOnNetworkFileSystem(host);

    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    auto openFile = [&] {
        sqlite3* db = openDatabaseHandle(host, source, flags);
        sqlite3_busy_timeout(db, g_busyTimeout.load());
        sqlite3_extended_result_codes(db, 1);
        state_->db = db;
        state_->host = host.string();
    };
    openFile();
    try {
        // Nothing is written to a file that is no database.
        checkDatabaseHeader(state_->db, source);
        // Reads the schema: a damaged file fails here, before anything is written.
        state_->exec("SELECT count(*) FROM sqlite_master");
        if (!readOnly && onNetwork) {
            // A file left in WAL mode (a copy of the empty club file, or one
            // used from a local folder before) goes back to the rollback
            // journal when nobody holds it. Reading it took this connection
            // into WAL mode too, so it lets go between tries: two programs
            // opening the file at once would otherwise hold each other off
            // until both gave up.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_busyTimeout.load());
            std::minstd_rand jitter(static_cast<unsigned>(std::hash<const void*>{}(this) ^
                                                          std::chrono::steady_clock::now().time_since_epoch().count()));
            for (;;) {
                const int r = useRollbackJournal(state_->db);
                if (r == SQLITE_OK) break;
                const std::string why = sqlite3_errmsg(state_->db);
                const bool heldInWal = headerSaysWal(state_->db);
                state_->close();
                if (std::chrono::steady_clock::now() >= deadline) {
                    if (heldInWal) fail(E_FAIL, heldInWalModeMessage(source));
                    fail(numberOf(r, why), why);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2 + jitter() % 20));
                openFile();
                state_->exec("SELECT count(*) FROM sqlite_master");
            }
        } else if (!readOnly) {
            setJournalMode(state_->db, "WAL");
            // In WAL mode a crash still never leaves a half-written change;
            // only the last commits before a power cut may be lost.
            state_->exec("PRAGMA synchronous=NORMAL");
        }
    } catch (const Error& e) {
        state_->close();
        std::string m = e.description();
        if (contains(lower(m), "not a database") || contains(lower(m), "malformed"))
            fail(E_FAIL, "Unrecognized database format '" + source + "'.");
        fail(e.number(), m);
    }
}

void Connection::Close() {
    if (!state_->open()) return;
    if (state_->txLevel > 0) {
        sqlite3_exec(state_->db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    state_->close();
}

long Connection::Execute(std::string_view sql) { return Execute(sql, {}); }

long Connection::Execute(std::string_view sql, const std::vector<Variant>& parameters) {
    sqlite3* db = state_->handle();
    Stmt st;
    state_->prepare(sql, st);
    bindAll(db, st.s, parameters);
    bool readOnly = sqlite3_stmt_readonly(st.s) != 0;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        if (readOnly) break; // a query run as a command: its first row proves it ran
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) failFrom(db, rc);
    if (!readOnly && changesLayout(sql)) state_->metaCache.clear();
    return readOnly ? 0 : static_cast<long>(sqlite3_changes(db));
}

int Connection::BeginTrans() {
    sqlite3* db = state_->handle();
    int next = state_->txLevel + 1;
    state_->exec(next == 1 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT dz_level_" + std::to_string(next));
    (void)db;
    state_->txLevel = next;
    return next;
}

void Connection::CommitTrans() {
    state_->handle();
    if (state_->txLevel == 0) fail(E_FAIL, "No transaction is active.");
    int level = state_->txLevel;
    if (level > 1) {
        state_->exec("RELEASE dz_level_" + std::to_string(level));
        state_->txLevel = level - 1;
        return;
    }
    try {
        state_->exec("COMMIT");
    } catch (const Error&) {
        // A commit that cannot be written (a full disk) must not leave the
        // transaction open: every later change on this connection would run
        // inside it, uncommitted, and callers that begin their own
        // transaction only at level 0 would skip it. The changes are rolled
        // back (SQLite may have done so already) and the level given back.
        if (!sqlite3_get_autocommit(state_->db)) sqlite3_exec(state_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        state_->metaCache.clear();
        state_->txLevel = 0;
        throw;
    }
    state_->txLevel = 0;
}

void Connection::RollbackTrans() {
    state_->handle();
    if (state_->txLevel == 0) fail(E_FAIL, "No transaction is active.");
    int level = state_->txLevel;
    if (level == 1) {
        state_->exec("ROLLBACK");
    } else {
        state_->exec("ROLLBACK TO dz_level_" + std::to_string(level));
        state_->exec("RELEASE dz_level_" + std::to_string(level));
    }
    state_->metaCache.clear();
    state_->txLevel = level - 1;
}

int Connection::transactionLevel() const { return state_->txLevel; }

std::vector<std::string> Connection::tables() {
    Stmt st;
    state_->prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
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
        c.ordinal = sqlite3_column_int(st.s, 0) + 1;
        c.name = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 1));
        const unsigned char* t = sqlite3_column_text(st.s, 2);
        c.declaredType = t ? reinterpret_cast<const char*>(t) : "";
        c.dataType = adTypeOfDeclared(c.declaredType);
        c.nullable = sqlite3_column_int(st.s, 3) == 0;
        const unsigned char* d = sqlite3_column_text(st.s, 4);
        c.defaultValue = d ? reinterpret_cast<const char*>(d) : "";
        c.primaryKey = sqlite3_column_int(st.s, 5) > 0;
        r.push_back(std::move(c));
    }
    return r;
}

std::int64_t Connection::lastInsertId() const { return sqlite3_last_insert_rowid(state_->handle()); }

} // namespace dz::ado
