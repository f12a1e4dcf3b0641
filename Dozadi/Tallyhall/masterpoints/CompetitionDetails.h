// A competition with its awards, as the competition editor reads and writes
// them, without a window. Saving is one transaction: the competition row and
// every award row are written, or nothing is.
//
// Database failures pass on as dz::com::Error; a competition that is no
// longer in the database raises "Competition no longer in database" (source
// "CompetitionDetails").
#pragma once

#include "data/cDatabase.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

// One award of the edited competition.
struct CompetitionAward {
    std::int32_t AwardID = -1;          // MasterPoints.ID; -1 until stored
    std::int32_t MembershipNumber = -1; // -1 for a non-member
    std::string PlayerName;
    double Points = 0;
    std::int32_t Colour = 0;
    std::int32_t Status = 0;            // 0 not credited, 1 certificate printed, 2 directly credited
    std::int16_t SessionNo = 1;
    double DateCredited = 0;            // day number; 0 for none
};

// The competition's own values.
struct CompetitionFields {
    std::string Name;
    double Date = 0;                // day number; 0 for none
    std::int16_t Winners = 1;       // 1 or 2
    std::int32_t Tables = 10;
    std::int32_t TypeCode = 0;      // 0 Pairs, 1 Individual, 2 Teams, 3 Swiss Teams, 4 Swiss Pairs
    std::int32_t ScoringItem = 0;   // ScoringMethod + 100 * ButlerType
    std::int32_t Level = 0;         // MasterPointsType; 0 not master-pointed
    std::int32_t Colour = 0;        // MasterPointsColour
    bool Parwell = false;           // IncludeInHandicapCalculations
    bool IsExternal = false;        // read only
    bool QualiFinal = false;
    std::string NatCode;            // the governing body's acronym
};

// The type code of the stored flags.
std::int32_t TypeCodeFromFlags(bool Individual, bool IsTeams, bool IsSwiss);

// Points as plain decimal text ("3", "2.5"), as the grids, the award dialog
// and the award rows' SQL show them.
std::string PointsText(double Points);

inline constexpr const char* kCompetitionGone = "Competition no longer in database";

// Reads a stored competition and its awards (most points first); member
// names come from MemberName. Raises kCompetitionGone when there is no row.
void ReadCompetition(cDatabase& Db, std::int32_t ID, CompetitionFields& Fields, std::vector<CompetitionAward>& Awards,
                     const std::function<std::string(std::int32_t)>& MemberName);

// Whether another competition (not EditedID) has this name and date.
bool CompetitionNameTaken(cDatabase& Db, std::string_view Name, double Date, std::int32_t EditedID);

// Writes the competition (a new one when EditedID is below 1) and brings its
// award rows in line with Awards; when Allowed is given, awards whose colour
// it lacks are dropped. Answers the competition's ID. Raises
// kCompetitionGone, with nothing written, when a stored competition has gone.
std::int32_t SaveCompetition(cDatabase& Db, std::int32_t EditedID, const CompetitionFields& Fields,
                             const std::vector<CompetitionAward>& Awards, const std::set<std::int32_t>* Allowed);
