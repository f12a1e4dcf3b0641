// The competitions list without a window: the text of each row (date, name
// and kind, master-point level, award state, handicap inclusion), the
// caption, and the changes the list makes (deletes, handicap inclusion).
// Each change that touches several rows runs in one transaction: all of it
// is kept, or none of it.
//
// Database and plug-in failures pass on as dz::com::Error.
#pragma once

#include "data/cDatabase.h"
#include "platform/com/Dispatch.h"

#include <cstdint>
#include <string>
#include <vector>

class cMPCalculators;

// The kind of the record's competition ("IMP Teams", "Butler pairs", ...),
// with its trimmed name and ": " in front when it has one.
std::string CompetitionTypeText(dz::ado::Recordset& Record);

// The "Level" cell: empty for type 0, "?" without a calculator, else the
// calculator's level abbreviation, with the colour's abbreviation after a
// "/" for levels that come in colours (the colour's description when the
// level has no abbreviation).
std::string LevelText(const dz::com::Object& Calculator, std::int16_t MasterPointsType,
                      std::int16_t MasterPointsColour);

bool HasAwards(cDatabase& Db, std::int32_t ID);
// Awards of the competition not yet credited (Status 0).
bool HasUncreditedAwards(cDatabase& Db, std::int32_t ID);

// Deletes the competitions with their awards and results, all or none.
void DeleteCompetitions(cDatabase& Db, const std::vector<std::int32_t>& IDs);

// Sets whether the competition counts in the handicap calculation.
void SetIncludeInHandicaps(cDatabase& Db, std::int32_t ID, bool Include);

// "Last MP Upload: dd mmm yyyy" with direct crediting and an upload after
// 1 January 2000; else empty.
std::string LastUploadText(cDatabase& Db);

// "Competitions", or with direct crediting and an upload after 1 January
// 2000 "Competitions (Last MP Upload: dd mmm yyyy)".
std::string CompetitionsCaption(cDatabase& Db);

// One row of the list.
struct CompetitionRow {
    std::int32_t ID = 0;
    std::string Date;        // "mmm d, yyyy"; empty for no date
    std::string Competition; // CompetitionTypeText
    std::string Level;       // LevelText
    std::int32_t LevelColour = 0; // text colour of the level cell
    std::string MPs;         // "", "None", "Pending" or "Credited"
    std::string Parwell;     // "Yes" or ""
};

// Every competition, newest first. Calculators may be null (no plug-ins).
std::vector<CompetitionRow> ReadCompetitionList(cDatabase& Db, const cMPCalculators* Calculators);
