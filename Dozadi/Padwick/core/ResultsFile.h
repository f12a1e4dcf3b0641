// The results file of one table (version 2), which the main scoring
// application reads: the table, round 1's pairs, the four player numbers and
// every stored result with its lead.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Padwick/core/cContractDetails.h"

namespace padwick {

// The stored results in the order they were stored, each under its key.
using ResultList = std::vector<std::pair<std::string, std::shared_ptr<cContractDetails>>>;

struct ResultsFileHeader {
    std::int16_t Section = 0;
    std::int16_t Table = 0;
    std::int16_t FirstRoundNSPair = 0;
    std::int16_t FirstRoundEWPair = 0;
    std::array<std::int32_t, 4> Players{}; // North, South, East, West; 0 = none
};

// The file's bytes.
std::string BuildResultsFile(const ResultsFileHeader& header, const ResultList& results);

} // namespace padwick
