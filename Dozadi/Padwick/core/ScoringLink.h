// The console's view of the Bridgemate interface component: the operations
// it calls on the component's link object. Every operation raises
// dz::com::Error when the component fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Padwick/core/Movement.h"
#include "Padwick/core/cContractDetails.h"

namespace padwick {

// Separates the console from the component that holds movements, player numbers and results, so
// that callers depend on these operations alone. Movements come back as the same RoundRecord that
// ReadInfoFileTable gives, and results as BridgeMateResultData, which
// cContractDetails::FromResultData turns into a contract.
class IScoringLink {
public:
    virtual ~IScoringLink() = default;
    virtual std::string Folder() = 0;
    virtual void SetDatabasePath(const std::string& path) = 0;
    virtual std::int16_t SectionCount() = 0;
    virtual std::int16_t SectionTableCount(std::int16_t section) = 0;
    virtual std::vector<RoundRecord> GetTableMovement(std::int16_t section, std::int16_t table) = 0;
    virtual std::int32_t GetPlayerNumber(std::int16_t section, std::int16_t table, const std::string& seat) = 0;
    virtual void SetPlayerNumber(std::int16_t section, std::int16_t table, const std::string& seat,
                                 std::int32_t player) = 0;
    // The contract, the declarer's seat and the result are separate arguments here, whereas
    // FromResultData expects them joined in one Contract text. The round comes before the table,
    // the other way round from BoardHasResult; all these numbers share one type, so the compiler
    // does not notice a swap.
    virtual void StoreResult(std::int16_t section, std::int16_t round, std::int16_t table, std::int16_t board,
                             std::int16_t nsPair, std::int16_t ewPair, std::int16_t declarerPair,
                             const std::string& declarerSeat, const std::string& contract,
                             const std::string& result, const std::string& leadCard) = 0;
    // Here the board comes before the round, and the pairs take the place of a table number.
    virtual std::optional<BridgeMateResultData> GetResult(std::int16_t section, std::int16_t board,
                                                          std::int16_t round, std::int16_t nsPair,
                                                          std::int16_t ewPair) = 0;
    virtual bool BoardHasResult(std::int16_t section, std::int16_t table, std::int16_t round,
                                std::int16_t board) = 0;
    virtual std::vector<BridgeMateResultData> GetBoardResults(std::int16_t section, std::int16_t board,
                                                              std::int16_t nsPair, std::int16_t ewPair) = 0;
    virtual std::int16_t FirstUnscoredRound(std::int16_t section, std::int16_t table, std::int16_t flags) = 0;
};

// Creates a new link object; null when the component cannot be created.
using ScoringLinkFactory = std::function<std::shared_ptr<IScoringLink>()>;

} // namespace padwick
