/*
 * Keeps a bridge session in an SQLite file: the sections and their tables, the movement, the
 * players' numbers and the results. Create writes a fresh file with the movement in it; a
 * SessionStore object then opens an existing file, holds that one connection for its life, and
 * answers each call with a prepared statement of its own. Sections, tables and rounds are numbered
 * from 1. Errors from SQLite or from opening the file become COM errors that carry the text, while
 * most look-ups that find nothing return an empty value instead.
 */
#include "platform/outside/bridgemate/SessionStore.h"

#include "platform/base/Error.h"
#include "platform/fs/Files.h"
#include "platform/fs/Names.h"
#include "platform/fs/Paths.h"
#include "platform/registry/Registry.h"

#include <sqlite3.h>

#include <functional>

namespace dz::outside::bridgemate {

namespace {

constexpr const char* kSource = "QelBridgeMateInterface";

[[noreturn]] void fail(const std::string& what) { throw dz::com::Error(dz::com::vbObjectError, kSource, what); }

// Owns one prepared statement and finalizes it at the end of its scope, which must come before the
// connection is closed. If preparing fails the constructor throws and no destructor runs, but
// SQLite then leaves no statement behind to free.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            fail(std::string("Session database error: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(st_); }
    // Parameters are counted from 1, while the columns read by integer and text are counted from
    // 0.
    Statement& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may go away before the
        // step.
        sqlite3_bind_text(st_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(std::string("Session database error: ") + sqlite3_errmsg(db_));
    }
    std::int64_t integer(int col) { return sqlite3_column_int64(st_, col); }
    std::string text(int col) {
        // A NULL column gives a null pointer, read here as an empty text. The copy is needed
        // because SQLite's pointer lasts only until the next step.
        const unsigned char* t = sqlite3_column_text(st_, col);
        return t ? reinterpret_cast<const char*>(t) : "";
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message belongs to SQLite's allocator: it is copied and freed before fail throws.
        std::string m = message ? message : "";
        sqlite3_free(message);
        fail("Session database error: " + m);
    }
}

sqlite3* openDb(const std::string& winPath, int flags) {
    // A name that is not valid never reaches hostPath; it leaves host empty and ends in the same
    // error as a file that will not open.
    const std::string host = dz::fs::validName(winPath) ? dz::fs::hostPath(winPath).string() : std::string();
    if (host.empty()) fail("Cannot open session database " + winPath);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(host.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and it still has to be
        // closed.
        sqlite3_close(db);
        fail("Cannot open session database " + winPath);
    }
    // Another connection may hold a lock for a moment; SQLite keeps trying for up to 5 seconds
    // before it reports busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// The boards of a boards text ("5-6", "7,9", "1-3 & 5"); nothing for a text
// that names none or is no such list.
std::vector<int> boardsOf(const std::string& text) {
    std::vector<int> out;
    std::string part;
    // Ends one part of the list and reports whether it was readable. For "1-3 & 5" the & ends "1-3
    // ", which adds 1, 2 and 3, and the call after the loop adds 5. An empty part is accepted and
    // adds nothing.
    auto flush = [&]() -> bool {
        std::string p;
        for (char c : part)
            if (c != ' ') p += c;
        part.clear();
        if (p.empty()) return true;
        // The search starts at the second character, so a leading minus is read as a sign: "-3"
        // becomes -3 and is refused by the range test below.
        auto dash = p.find('-', 1);
        try {
            int a = std::stoi(p.substr(0, dash));
            int b = dash == std::string::npos ? a : std::stoi(p.substr(dash + 1));
            if (a > b) std::swap(a, b);
            // The upper limit keeps each board within the 16 bits FirstUnscoredRound casts it to,
            // and bounds the loop.
            if (a < 1 || b > 32767) return false;
            for (int i = a; i <= b; ++i) out.push_back(i);
        } catch (...) {
            return false;
        }
        return true;
    };
    for (char c : text) {
        if (c == ',' || c == '&') {
            // One unreadable part discards the whole list, including boards already collected.
            if (!flush()) return {};
        } else {
            part += c;
        }
    }
    if (!flush()) return {};
    return out;
}

// readResult picks the columns by position, so this order and its indexes 0 to 10 must change
// together.
constexpr const char* kResultColumns =
    "section, round, tbl, board, ns, ew, declarer_pair, declarer, contract, result, lead";

StoredResult readResult(Statement& s) {
    StoredResult r;
    r.Section = static_cast<std::int16_t>(s.integer(0));
    r.Round = static_cast<std::int16_t>(s.integer(1));
    r.Table = static_cast<std::int16_t>(s.integer(2));
    r.Board = static_cast<std::int16_t>(s.integer(3));
    r.NSPair = static_cast<std::int16_t>(s.integer(4));
    r.EWPair = static_cast<std::int16_t>(s.integer(5));
    r.DeclarerPair = static_cast<std::int16_t>(s.integer(6));
    r.Declarer = s.text(7);
    r.Contract = s.text(8);
    r.Result = s.text(9);
    r.LeadCard = s.text(10);
    return r;
}

} // namespace

std::string SessionFolder() {
    std::string folder = dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, kSettingsKey, "Folder").value_or("");
    return folder.empty() ? std::string(kDefaultFolder) : folder;
}

std::string StoredResult::ContractText() const {
    // These three contracts stand alone. Others are joined with blanks, so contract 3NT, declarer
    // N and result = give "3NT N =".
    if (Contract == "P" || Contract == "N" || Contract == "A") return Contract;
    return Contract + " " + Declarer + " " + Result;
}

SessionStore::SessionStore(const std::string& winPath) {
    // A missing file gets its own message here, and the open below does not ask SQLite to create
    // one.
    if (!dz::fs::fileExists(winPath)) fail("Session database not found: " + winPath);
    db_ = openDb(winPath, SQLITE_OPEN_READWRITE);
}

SessionStore::~SessionStore() { sqlite3_close(db_); }

void SessionStore::Create(const std::string& winPath,
                          const std::vector<std::vector<std::vector<StoredRound>>>& movement) {
    // An existing file at this path is replaced. In movement the indexes are section, table and
    // round, each stored one higher.
    dz::fs::deleteFile(winPath);
    sqlite3* db = openDb(winPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Closes the connection on a throw as well; rows inserted since BEGIN are then rolled back.
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close(db); }
    } closer{db};
    // The journal mode cannot be switched to WAL inside a transaction, so it is set before BEGIN.
    // From BEGIN on, the rows below form one transaction. The UNIQUE rule on results is what lets
    // StoreResult replace an earlier entry.
    exec(db, "PRAGMA journal_mode=WAL;"
             "CREATE TABLE sections (section INTEGER PRIMARY KEY, tables INTEGER NOT NULL);"
             "CREATE TABLE movement (section INTEGER, tbl INTEGER, round INTEGER, ns INTEGER, ew INTEGER,"
             " boards TEXT, PRIMARY KEY (section, tbl, round));"
             "CREATE TABLE players (section INTEGER, tbl INTEGER, seat TEXT, player INTEGER,"
             " PRIMARY KEY (section, tbl, seat));"
             "CREATE TABLE results (id INTEGER PRIMARY KEY, section INTEGER, round INTEGER, tbl INTEGER,"
             " board INTEGER, ns INTEGER, ew INTEGER, declarer_pair INTEGER, declarer TEXT, contract TEXT,"
             " result TEXT, lead TEXT, UNIQUE (section, tbl, round, board));"
             "BEGIN;");
    for (std::size_t s = 0; s < movement.size(); ++s) {
        Statement(db, "INSERT INTO sections VALUES (?, ?)")
            .bind(1, static_cast<std::int64_t>(s + 1))
            .bind(2, static_cast<std::int64_t>(movement[s].size()))
            .step();
        for (std::size_t t = 0; t < movement[s].size(); ++t)
            for (std::size_t r = 0; r < movement[s][t].size(); ++r) {
                const StoredRound& rec = movement[s][t][r];
                Statement(db, "INSERT INTO movement VALUES (?, ?, ?, ?, ?, ?)")
                    .bind(1, static_cast<std::int64_t>(s + 1))
                    .bind(2, static_cast<std::int64_t>(t + 1))
                    .bind(3, static_cast<std::int64_t>(r + 1))
                    .bind(4, rec.NSPair)
                    .bind(5, rec.EWPair)
                    .bind(6, rec.Boards)
                    .step();
            }
    }
    exec(db, "COMMIT;");
}

std::int16_t SessionStore::SectionCount() {
    // A COUNT query gives a row even for an empty table, so the answer of step needs no test.
    Statement s(db_, "SELECT COUNT(*) FROM sections");
    s.step();
    return static_cast<std::int16_t>(s.integer(0));
}

std::int16_t SessionStore::SectionTableCount(std::int16_t section) {
    Statement s(db_, "SELECT tables FROM sections WHERE section = ?");
    s.bind(1, section);
    // An unknown section is an error here, whereas TableMovement answers it with an empty list.
    if (!s.step()) fail("No section " + std::to_string(section) + " in this session");
    return static_cast<std::int16_t>(s.integer(0));
}

std::vector<StoredRound> SessionStore::TableMovement(std::int16_t section, std::int16_t table) {
    Statement s(db_, "SELECT ns, ew, boards FROM movement WHERE section = ? AND tbl = ? ORDER BY round");
    s.bind(1, section).bind(2, table);
    std::vector<StoredRound> out;
    while (s.step())
        out.push_back(StoredRound{static_cast<std::int16_t>(s.integer(0)), static_cast<std::int16_t>(s.integer(1)),
                                  s.text(2)});
    return out;
}

std::int32_t SessionStore::PlayerNumber(std::int16_t section, std::int16_t table, const std::string& seat) {
    Statement s(db_, "SELECT player FROM players WHERE section = ? AND tbl = ? AND seat = ?");
    s.bind(1, section).bind(2, table).bind(3, seat);
    return s.step() ? static_cast<std::int32_t>(s.integer(0)) : 0;
}

void SessionStore::SetPlayerNumber(std::int16_t section, std::int16_t table, const std::string& seat,
                                   std::int32_t player) {
    // Section, table and seat form the key, so a second number for a seat replaces the first.
    Statement(db_, "INSERT OR REPLACE INTO players VALUES (?, ?, ?, ?)")
        .bind(1, section)
        .bind(2, table)
        .bind(3, seat)
        .bind(4, player)
        .step();
}

void SessionStore::StoreResult(const StoredResult& r) {
    // A result for the same section, table, round and board replaces the earlier one. The
    // replacement is a new row with a new, higher id, so a corrected result moves to the end of
    // the order BoardResults gives.
    Statement(db_, "INSERT OR REPLACE INTO results (section, round, tbl, board, ns, ew, declarer_pair, declarer,"
                   " contract, result, lead) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, r.Section)
        .bind(2, r.Round)
        .bind(3, r.Table)
        .bind(4, r.Board)
        .bind(5, r.NSPair)
        .bind(6, r.EWPair)
        .bind(7, r.DeclarerPair)
        .bind(8, r.Declarer)
        .bind(9, r.Contract)
        .bind(10, r.Result)
        .bind(11, r.LeadCard)
        .step();
}

std::optional<StoredResult> SessionStore::Result(std::int16_t section, std::int16_t board, std::int16_t round,
                                                 std::int16_t nsPair, std::int16_t ewPair) {
    Statement s(db_, (std::string("SELECT ") + kResultColumns +
                      " FROM results WHERE section = ? AND board = ? AND round = ? AND ns = ? AND ew = ?")
                         .c_str());
    s.bind(1, section).bind(2, board).bind(3, round).bind(4, nsPair).bind(5, ewPair);
    if (!s.step()) return std::nullopt;
    return readResult(s);
}

bool SessionStore::BoardHasResult(std::int16_t section, std::int16_t table, std::int16_t round, std::int16_t board) {
    Statement s(db_, "SELECT 1 FROM results WHERE section = ? AND tbl = ? AND round = ? AND board = ?");
    s.bind(1, section).bind(2, table).bind(3, round).bind(4, board);
    return s.step();
}

std::vector<StoredResult> SessionStore::BoardResults(std::int16_t section, std::int16_t board, std::int16_t nsPair,
                                                     std::int16_t ewPair) {
    // Only the row where both pairs match is left out: asked with 1 and 2, a result of 1 against 4
    // stays in.
    Statement s(db_, (std::string("SELECT ") + kResultColumns +
                      " FROM results WHERE section = ? AND board = ? AND NOT (ns = ? AND ew = ?) ORDER BY id")
                         .c_str());
    s.bind(1, section).bind(2, board).bind(3, nsPair).bind(4, ewPair);
    std::vector<StoredResult> out;
    while (s.step()) out.push_back(readResult(s));
    return out;
}

// Goes through the rounds in order and returns the first with a board that has no result. If round
// 1 is complete and round 2 has "5-6" with only 5 scored, the answer is 2. With all rounds scored
// it is one more than their number, so a table without movement gives 1.
std::int16_t SessionStore::FirstUnscoredRound(std::int16_t section, std::int16_t table) {
    const auto rounds = TableMovement(section, table);
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        const std::vector<int> boards = boardsOf(rounds[r].Boards);
        // A round whose boards text names no boards cannot be checked off, so it counts as
        // unscored.
        if (boards.empty()) return static_cast<std::int16_t>(r + 1);
        for (int b : boards)
            if (!BoardHasResult(section, table, static_cast<std::int16_t>(r + 1), static_cast<std::int16_t>(b)))
                return static_cast<std::int16_t>(r + 1);
    }
    return static_cast<std::int16_t>(rounds.size() + 1);
}

std::vector<StoredResult> SessionStore::AllResults() {
    // Sorted by place in the session, not by id, so the list does not depend on the order of
    // entry.
    Statement s(db_, (std::string("SELECT ") + kResultColumns + " FROM results ORDER BY section, tbl, round, board")
                         .c_str());
    std::vector<StoredResult> out;
    while (s.step()) out.push_back(readResult(s));
    return out;
}

std::vector<StoredPlayer> SessionStore::AllPlayers() {
    Statement s(db_, "SELECT section, tbl, seat, player FROM players ORDER BY section, tbl, seat");
    std::vector<StoredPlayer> out;
    while (s.step())
        out.push_back(StoredPlayer{static_cast<std::int16_t>(s.integer(0)), static_cast<std::int16_t>(s.integer(1)),
                                   s.text(2), static_cast<std::int32_t>(s.integer(3))});
    return out;
}

} // namespace dz::outside::bridgemate
