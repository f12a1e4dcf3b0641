// The EBU award engine: eligibility and award scale of an event, awards of
// places with ties, strata. Its state is kept per thread (per apartment) and
// shared by every Calculator of that thread; the event's fields are read from
// the attached calculator, the object created last on the thread or the last
// one on which a remembered-selection member was called.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <array>
#include <cstdint>
#include <string>

namespace qelmp_ebu {

class Calculator;

struct AwardState {
    std::int32_t CompetitionType = 0;
    std::int32_t DefaultMPColour = 0;
    std::int16_t TopAward = 0;
    std::int16_t StepToOddPlace = 0;
    std::int16_t StepToEvenPlace = 0;
    double LevelMultiplier = 0;
    std::array<double, 4> StratumWeight{};       // strata 1 to 4
    std::array<std::int16_t, 4> StratumField{};  // strata 1 to 4
};

namespace EBUMasterPoints {

// This thread's award state.
AwardState& State();

// The attached calculator of this thread (null before any object exists).
Calculator* Attached();
// Makes calc the attached calculator (the engine keeps one reference to it).
void Attach(Calculator* calc);
// Drops the engine's reference when calc is attached, so that the object
// ends with its callers' last reference; the engine then has no attached
// calculator until the next object is created or attached.
void Detach(Calculator* calc);

bool Initialise(std::int16_t competitionType, std::int16_t sessionNo, std::int16_t numberOfSessions,
                std::int16_t masterPointsType, std::int16_t defaultMPColour);
std::string GetAward(std::int16_t position, std::int16_t tieCount, std::int16_t field);
dz::com::Variant NextPole(const std::string& pole);
std::string GetMatchAwards(const std::string& matchWins, const std::string& threesomeWins);

// The award of a place before ties, multiplier and team factor.
std::int16_t PlaceAward(std::int16_t place);

// Strata.
void SetStratified();
void SetFieldInStratum(std::int16_t stratum, std::int16_t nsField, std::int16_t ewField);
bool QuorumInStratum(std::int16_t stratum);
std::string GetAwardStrat(std::int16_t competitorStratum, const dz::com::Variant& positionInStratum,
                          const dz::com::Variant& tieCountInStratum);

// The level multiplier of a master-point level for an event of that length.
double LevelMultiplierFor(std::int16_t level, std::int16_t totalDuration);

} // namespace EBUMasterPoints

namespace MPCalcShares {

bool IsIndividualType(std::int16_t competitionType);
// The ceiling of x as a 16-bit number; overflow (6) when it does not fit.
std::int16_t RoundUp(double x);
std::int16_t CeilingQuotient(double a, double b);

} // namespace MPCalcShares

} // namespace qelmp_ebu
