/*
 * Works out master-point awards in two stages. Initialise checks the event against the fields of
 * the thread's attached calculator and leaves the top award, the steps between places, the stratum
 * weights and the level multiplier in the thread's state. GetAward and GetAwardStrat then read
 * that state, both taking the plain award of a place from PlaceAward, so a scale has to be set
 * before awards are asked for. SetFieldInStratum must likewise store the field sizes before
 * QuorumInStratum or GetAwardStrat is called. An event of an unsupported kind or size is refused
 * by raising an error.
 */
#include "QelMP_EBU/EBUMasterPoints.h"

#include "QelMP_EBU/Calculator.h"
#include "platform/base/Error.h"
#include "platform/com/Apartment.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/RuntimeError.h"

#include <cmath>
#include <limits>

namespace qelmp_ebu {

namespace {

// The two parts are independent: attaching another calculator leaves the scale of the last event
// in place, while fields read through calc() come from the new object at once.
struct Engine {
    dz::com::Ref<Calculator> attached;
    AwardState state;
};

Engine& engine() { return dz::com::apartmentState<Engine>(); }

[[noreturn]] void refuse(const char* message) { dz::com::raise(kLibraryName, message); }
[[noreturn]] void subscriptOutOfRange() { dz::rt::raiseRuntime(dz::rt::errSubscriptOutOfRange); }

using dz::rt::add16;
using dz::rt::checked16;
using dz::rt::div16;
using dz::rt::mul16;
using dz::rt::sub16;

// The attached calculator; every object attaches itself on creation, so one
// exists whenever a member runs.
Calculator& calc() {
    Calculator* c = engine().attached.get();
    // Detach can leave the thread without a calculator until another is attached; a call in
    // between gets this runtime error instead of a null reference.
    if (!c) dz::rt::raiseRuntime(dz::rt::errObjectVariableNotSet);
    return *c;
}

// Turns strata 1 to 4 into array places 0 to 3. Other numbers fail here because the callers index
// the arrays without a check of their own.
std::size_t stratumIndex(std::int16_t stratum) {
    if (stratum < 1 || stratum > 4) subscriptOutOfRange();
    return static_cast<std::size_t>(stratum - 1);
}

// An element of a one-dimensional array of integers passed by the caller.
std::int16_t element(const dz::com::Variant& arr, std::int16_t index) {
    const dz::com::SafeArray& a = arr.array();
    if (a.dimensions() != 1) subscriptOutOfRange();
    return a.at(index).toInt16();
}

} // namespace

namespace MPCalcShares {

bool IsIndividualType(std::int16_t competitionType) { return competitionType == 5 || competitionType == 6; }

std::int16_t RoundUp(double x) {
    // NaN would pass both range comparisons below, since each is false for it, and the cast would
    // then be undefined.
    if (std::isnan(x)) dz::rt::raiseRuntime(dz::rt::errOverflow);
    double whole = std::trunc(x);
    double r = x > whole ? whole + 1 : whole;
    if (r < std::numeric_limits<std::int16_t>::min() || r > std::numeric_limits<std::int16_t>::max())
        dz::rt::raiseRuntime(dz::rt::errOverflow);
    return static_cast<std::int16_t>(r);
}

std::int16_t CeilingQuotient(double a, double b) {
    // 0 / 0 is reported as overflow and any other division by zero under its own error, so no
    // infinity or NaN reaches RoundUp from a zero divisor.
    if (b == 0) dz::rt::raiseRuntime(a == 0 ? dz::rt::errOverflow : dz::rt::errDivisionByZero);
    return RoundUp(a / b);
}

} // namespace MPCalcShares

namespace EBUMasterPoints {

AwardState& State() { return engine().state; }

Calculator* Attached() { return engine().attached.get(); }

void Attach(Calculator* c) {
    Engine& e = engine();
    if (e.attached.get() == c) return;
    e.attached = dz::com::Ref<Calculator>(c);
}

// An object that has already been replaced must not drop the reference to its successor, hence the
// comparison.
void Detach(Calculator* c) {
    Engine& e = engine();
    // Releases the reference (detaching the pointer without releasing it
    // would keep the object alive for ever).
    if (e.attached.get() == c) e.attached.reset();
}

// A duration of 72 or more moves every level but 6 to the higher multiplier; a level not listed
// counts as the lowest, 1.0 or 1.5.
double LevelMultiplierFor(std::int16_t level, std::int16_t totalDuration) {
    const bool longEvent = totalDuration >= 72;
    switch (level) {
    case 2: return longEvent ? 2.0 : 1.5;
    case 3: return longEvent ? 3.0 : 2.0;
    case 4: return longEvent ? 4.0 : 3.0;
    case 5: return longEvent ? 6.0 : 4.0;
    case 6: return 6.0;
    default: return longEvent ? 1.5 : 1.0;
    }
}

bool Initialise(std::int16_t competitionType, std::int16_t sessionNo, std::int16_t numberOfSessions,
                std::int16_t masterPointsType, std::int16_t defaultMPColour) {
    AwardState& s = State();
    // Scale C below sets no weights of its own, so it keeps these: strata of a type 5 event all
    // count in full.
    s.StratumWeight.fill(1.0);
    // For a session number above 0 the top award, steps and multiplier stay as an earlier call
    // left them.
    if (sessionNo > 0) return false;

    // Kept beyond this call: GetAward prints the colour, and the stratum members decide by colour
    // and type.
    s.DefaultMPColour = defaultMPColour;
    s.CompetitionType = competitionType;
    Calculator& c = calc();
    c.MinBoardsToGetMPs = 12;

    if (defaultMPColour == 1) refuse("EBU Green points not yet supported.  Please calculate by hand.");
    if (competitionType < 1 || competitionType > 11) refuse("Unrecognised competition type for EBU Master Points.");

    switch (competitionType) {
    case 1: case 2:
        if (c.FullTables < 3)
            refuse("You need at least three tables to award EBU Master Points in a single winner pairs competition");
        break;
    case 3: case 4:
        if (c.FullTables < 5)
            refuse("You need at least five tables to award EBU Master Points in a two-winner competition");
        break;
    case 5: case 6:
        if (c.FullTables < 2)
            refuse("You need at least two tables to award EBU Master Points in an individual competition");
        break;
    case 7: case 11:
        if (c.TotalDuration > 35)
            refuse("EBU Master Points not currently supported for Swiss Pairs or Swiss Teams competitions of more "
                   "than 35 boards");
        if (c.FullTables < 4)
            refuse("You need at least four tables to award EBU Master Points in Swiss Pairs or Teams competition");
        break;
    case 8: case 9:
        if (c.TotalDuration > 35)
            refuse("EBU Master Points not currently supported for round robin teams competitions of more than 35 "
                   "boards");
        if (c.FullTables < 3)
            refuse("You need at least three tables to award EBU Master Points in a round robin or Swiss teams "
                   "competition");
        break;
    default: // 10
        // Does not fall through to the scale, because refuse never returns.
        refuse("EBU Master Points not yet supported for Team Matches");
    }

    s.LevelMultiplier = LevelMultiplierFor(masterPointsType, c.TotalDuration);

    // A third of the longest board count, rounded up, but at least 12: 36 boards give 12, 40 give
    // 14.
    c.MinBoardsToGetMPs = MPCalcShares::CeilingQuotient(c.MaxBoardCount, 3);
    if (c.MinBoardsToGetMPs < 12) c.MinBoardsToGetMPs = 12;

    // Effective tables, in 16-bit whole-number arithmetic.
    const bool individual = MPCalcShares::IsIndividualType(competitionType);
    const std::int16_t ft = c.FullTables;
    std::int16_t o;
    // Short events count half their tables, middling ones two thirds and those from 36 boards all
    // of them; individual events count double that before rounding. The added 1 or 2 makes the
    // whole-number division round up: 7 tables at 24 boards give 16 / 3 = 5, or 30 / 3 = 10 for an
    // individual.
    if (c.MinBoardCount < 18) {
        o = individual ? ft : div16(add16(ft, 1), 2);
    } else if (c.MinBoardCount <= 35) {
        o = individual ? div16(add16(mul16(4, ft), 2), 3) : div16(add16(mul16(2, ft), 2), 3);
    } else {
        o = individual ? mul16(2, ft) : ft;
    }

    char scale = 'A';
    switch (competitionType) {
    case 1: case 2: case 7: case 11: scale = 'A'; break;
    case 5: scale = 'C'; break;
    default: scale = 'B'; break; // 3, 4, 6, 8, 9
    }
    switch (scale) {
    case 'A':
        s.TopAward = mul16(6, o);
        s.StepToOddPlace = 6;
        s.StepToEvenPlace = 6;
        s.StratumWeight = {5.0 / 6.0, 4.0 / 6.0, 3.0 / 6.0, 2.0 / 6.0};
        break;
    case 'B':
        // The half is rounded up before the multiplication, so the top award is a multiple of 10:
        // 5 effective tables give 3 * 10 = 30.
        s.TopAward = mul16(10, MPCalcShares::RoundUp(o * 0.5));
        s.StepToOddPlace = 10;
        s.StepToEvenPlace = 10;
        s.StratumWeight = {9.0 / 10.0, 7.0 / 10.0, 5.0 / 10.0, 3.0 / 10.0};
        break;
    default:
        s.TopAward = mul16(3, o);
        s.StepToOddPlace = 3;
        s.StepToEvenPlace = 3;
        break;
    }

    NextPole("N");
    return c.MinBoardCount >= c.MinBoardsToGetMPs;
}

// The two steps are taken in turn on the way down, the even one on reaching places 2, 4, 6 and the
// odd one on reaching 3, 5, 7. With a top award of 30 and steps of 6, places 1 to 6 give 30, 24,
// 18, 12, 6 and 0; later places go negative.
std::int16_t PlaceAward(std::int16_t place) {
    const AwardState& s = State();
    std::int16_t odd = mul16(s.StepToOddPlace, div16(sub16(place, 1), 2));
    std::int16_t even = mul16(s.StepToEvenPlace, div16(place, 2));
    return sub16(sub16(s.TopAward, odd), even);
}

std::string GetAward(std::int16_t position, std::int16_t tieCount, std::int16_t field) {
    const AwardState& s = State();
    // Places count from 1; the scale's formula would give a place before the
    // first more than the winner, so such a position is refused.
    if (position < 1) dz::rt::raiseRuntime(dz::rt::errInvalidProcedureCall);
    double sum = 0;
    // Tied competitors share the awards of the places they fill. Two tied for second on the scale
    // above get (24 + 18) / 2 = 21 each.
    for (std::int16_t i = 0; i < tieCount; ++i) {
        std::int16_t award = PlaceAward(add16(position, i));
        // Awards only fall from here on, so the rest of the tie adds nothing, though it still
        // counts in the division.
        if (award < 1) break;
        sum += award;
    }
    // Also catches a tie count of zero or less, which would otherwise reach the division.
    if (sum < 1) return "";
    double share = sum / tieCount;
    // The minimum of 6 applies before the level and team factors, so the result can be lower: 6 at
    // multiplier 1 in a team of seven pairs becomes 3.
    if (share < 6) share = 6;
    share *= s.LevelMultiplier;
    const std::int16_t pairsPerTeam = calc().PairsPerTeam;
    if (pairsPerTeam >= 7) share /= 2;
    else if (pairsPerTeam == 5 || pairsPerTeam == 6) share = share * 3 / 4;
    std::int16_t points = MPCalcShares::RoundUp(share);
    return std::to_string(points) + ":" + std::to_string(s.DefaultMPColour);
}

dz::com::Variant NextPole(const std::string&) { return dz::com::Variant(true); }

std::string GetMatchAwards(const std::string&, const std::string&) { return ""; }

// Changes nothing, only refuses. It judges the colour and type stored by Initialise, so before the
// first event, with type 0, it refuses as well.
void SetStratified() {
    const AwardState& s = State();
    if (s.DefaultMPColour != 0)
        refuse("Stratification currently only supported for Club Level (or non Masterpointed) competitions.");
    if (s.CompetitionType < 1 || s.CompetitionType > 6)
        refuse("Stratification currently only supported for pairs and individual competitions.");
    if (calc().QualiFinal) refuse("Stratification not supported for Qualifinals.");
}

void SetFieldInStratum(std::int16_t stratum, std::int16_t nsField, std::int16_t ewField) {
    AwardState& s = State();
    std::size_t k = stratumIndex(stratum);
    s.StratumField[k] = nsField;
    // For types 3 and 4 the smaller of the two fields counts; for the others ewField is ignored.
    if ((s.CompetitionType == 3 || s.CompetitionType == 4) && ewField < nsField) s.StratumField[k] = ewField;
}

// Three is the smallest field whose first place passes the top-third test in GetAwardStrat.
bool QuorumInStratum(std::int16_t stratum) { return State().StratumField[stratumIndex(stratum)] >= 3; }

std::string GetAwardStrat(std::int16_t competitorStratum, const dz::com::Variant& positionInStratum,
                          const dz::com::Variant& tieCountInStratum) {
    const AwardState& s = State();
    std::int16_t best = 0;
    // Tries each stratum from 1 up to the competitor's own and keeps the best award. The first tie
    // count below 1 ends the search, and with no award found the answer is "0".
    for (std::int16_t st = 1; st <= competitorStratum; ++st) {
        std::int16_t t = element(tieCountInStratum, st);
        if (t < 1) break;
        std::int16_t p = element(positionInStratum, st);
        std::size_t k = stratumIndex(st);
        // Only the top third of a stratum's field scores; the division is not rounded, so a field
        // of 10 rewards places 1 to 3.
        if (s.StratumField[k] / 3.0 >= p) {
            double raw = std::trunc(PlaceAward(p) * s.StratumWeight[k] / t);
            std::int16_t award = checked16(static_cast<std::int64_t>(raw));
            // The least award is 5 in stratum 1, falling to 2 in stratum 4. It also replaces the
            // zero or negative value of a place beyond the end of the scale.
            if (award < 6 - st) award = static_cast<std::int16_t>(6 - st);
            if (award > best) best = award;
        }
    }
    return std::to_string(best);
}

} // namespace EBUMasterPoints

} // namespace qelmp_ebu
