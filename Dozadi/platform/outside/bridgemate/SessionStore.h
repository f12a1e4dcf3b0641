// Our stand-in for the Bridgemate interface component keeps each session in
// one SQLite file (".bws") in its folder: the sections and their table
// counts, each table's movement, the player numbers entered at the tables
// and the results they sent. The main scoring application's side (making a
// session, reading what the tables stored) uses the same store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace dz::outside::bridgemate {

inline constexpr const char* kSettingsKey = "Software\\Hobbleton\\QelBridgeMateInterface";
inline constexpr const char* kDefaultFolder = "C:\\Bridgemate";

// The folder of the session databases: HKLM kSettingsKey "Folder", else
// kDefaultFolder.
std::string SessionFolder();

struct StoredRound {
    std::int16_t NSPair = -1;
    std::int16_t EWPair = -1;
    std::string Boards;
};

struct StoredResult {
    std::int16_t Section = 0, Round = 0, Table = 0, Board = 0;
    std::int16_t NSPair = 0, EWPair = 0, DeclarerPair = 0;
    std::string Declarer, Contract, Result, LeadCard;
    // The result as one text: level, denomination, "x"/"xx", the seat and
    // "=", "+n" or "-n" ("4 S x N -1"); "P", "N" or "A" alone.
    std::string ContractText() const;
};

struct StoredPlayer {
    std::int16_t Section = 0, Table = 0;
    std::string Seat;
    std::int32_t Player = 0;
};

// Every failure raises dz::com::Error (source "QelBridgeMateInterface").
class SessionStore {
public:
    // Opens an existing session database (Windows path).
    explicit SessionStore(const std::string& winPath);
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    // Makes a new session database with one movement per section:
    // movement[section - 1][table - 1][round - 1]. An existing file is replaced.
    static void Create(const std::string& winPath,
                       const std::vector<std::vector<std::vector<StoredRound>>>& movement);

    std::int16_t SectionCount();
    std::int16_t SectionTableCount(std::int16_t section);
    std::vector<StoredRound> TableMovement(std::int16_t section, std::int16_t table);
    std::int32_t PlayerNumber(std::int16_t section, std::int16_t table, const std::string& seat);
    void SetPlayerNumber(std::int16_t section, std::int16_t table, const std::string& seat, std::int32_t player);
    // A result replaces one stored for the same section, table, round and board.
    void StoreResult(const StoredResult& r);
    std::optional<StoredResult> Result(std::int16_t section, std::int16_t board, std::int16_t round,
                                       std::int16_t nsPair, std::int16_t ewPair);
    bool BoardHasResult(std::int16_t section, std::int16_t table, std::int16_t round, std::int16_t board);
    // The board's results of every other pairing.
    std::vector<StoredResult> BoardResults(std::int16_t section, std::int16_t board, std::int16_t nsPair,
                                           std::int16_t ewPair);
    // n: the first n - 1 rounds of the table have all their boards' results.
    std::int16_t FirstUnscoredRound(std::int16_t section, std::int16_t table);
    std::vector<StoredResult> AllResults();
    std::vector<StoredPlayer> AllPlayers();

private:
    sqlite3* db_ = nullptr;
};

} // namespace dz::outside::bridgemate
