/*
 * Turns stored competitions into the display texts of a list, and carries out that list's deletes
 * and handicap switch. The full list comes from a single query that also delivers each row's award
 * state, while the plug-in calculators are asked once per distinct body, level and colour through
 * caches that live for one call. The single-record functions share the same text helpers, so a
 * competition reads the same whichever way it is fetched.
 */
#include "Tallyhall/masterpoints/CompetitionsList.h"

#include "Tallyhall/masterpoints/MPCalculators.h"
#include "data/RecordColumn.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"

#include <algorithm>
#include <map>
#include <tuple>

using dz::com::Variant;

namespace {

std::int32_t numberField(dz::ado::Recordset& rs, std::string_view name) {
    return cDatabase::GetNumericField(rs, name, 0);
}

// Expects a query whose first column is a count; no row or a Null counts as 0.
bool countAbove0(cDatabase& db, const std::string& sql) {
    DatabaseLevel level(db);
    auto rs = db.OpenRecordset(sql);
    bool any = false;
    if (!rs->Eof()) {
        const Variant v = rs->value(0);
        any = !v.isNull() && v.toInt32() > 0;
    }
    rs->Close();
    return any;
}

// Ends inside the Where clause, so a caller can narrow the count by appending " And ...", as
// HasUncreditedAwards does.
std::string awardCountSql(std::int32_t id) {
    return "Select count(*) from MasterPoints Where CompetitionID = " + std::to_string(id);
}

// The kind of a competition ("IMP Teams", "Butler pairs", ...) with its
// name in front when it has one.
std::string competitionKind(bool teams, bool individual, std::int32_t method, const std::string& name) {
    std::string kind;
    // Teams is tested before individual, so a record with both flags is named as teams. A teams
    // record with method 1 and the name "Spring Cup" gives "Spring Cup: IMP Teams"; methods other
    // than 1 and 2 get the plain kind.
    switch (method) {
    case 1:
        kind = teams ? "IMP Teams" : individual ? "Individual Butler" : "Butler pairs";
        break;
    case 2:
        kind = teams ? "Aggregate teams" : individual ? "Individual aggregate" : "Aggregate pairs";
        break;
    default:
        kind = teams ? "Teams" : individual ? "Individual" : "Pairs";
        break;
    }
    return name.empty() ? kind : name + ": " + kind;
}

} // namespace

std::string CompetitionTypeText(dz::ado::Recordset& Record) {
    return competitionKind(numberField(Record, "IsTeams") != 0, numberField(Record, "Individual") != 0,
                           numberField(Record, "ScoringMethod"),
                           cDatabase::GetTextField(Record, "CompetitionName", true, ""));
}

std::string LevelText(const dz::com::Object& Calculator, std::int16_t MasterPointsType,
                      std::int16_t MasterPointsColour) {
    // Tested before the calculator, so a competition without master points stays blank even when
    // its plug-in is absent, instead of showing "?".
    if (MasterPointsType == 0) return "";
    if (Calculator.isNothing()) return "?";
    const Variant type(MasterPointsType);
    const Variant colour(MasterPointsColour);
    const std::string level = Calculator.call("GetMPLevelAbbreviation", {type}).toString();
    // The colour matters only for levels that have variants. Level "L" with colour abbreviation
    // "G" gives "L/G", with no colour abbreviation just "L", and an empty level gives the colour's
    // full description.
    if (!Calculator.call("HasColourVariants", {type}).toBool()) return level;
    if (level.empty()) return Calculator.call("ColourDescription", {colour}).toString();
    const std::string abbreviation = Calculator.call("ColourAbbreviation", {colour}).toString();
    return abbreviation.empty() ? level : level + "/" + abbreviation;
}

bool HasAwards(cDatabase& Db, std::int32_t ID) { return countAbove0(Db, awardCountSql(ID)); }

bool HasUncreditedAwards(cDatabase& Db, std::int32_t ID) {
    return countAbove0(Db, awardCountSql(ID) + " And Status = 0");
}

void DeleteCompetitions(cDatabase& Db, const std::vector<std::int32_t>& IDs) {
    // One transaction spans the whole list of IDs, so a failure on the last competition also keeps
    // the earlier ones. An empty list commits without deleting anything.
    DatabaseTransaction transaction(Db);
    for (std::int32_t id : IDs) {
        const std::string key = std::to_string(id);
        // Awards and results go before the competition they refer to, so no statement leaves rows
        // pointing at a deleted competition.
        Db.Execute("Delete from MasterPoints Where CompetitionID = " + key);
        Db.Execute("Delete from Results Where Competition = " + key);
        Db.Execute("Delete from Competitions Where ID = " + key);
    }
    transaction.Commit();
}

void SetIncludeInHandicaps(cDatabase& Db, std::int32_t ID, bool Include) {
    // A single statement, so it needs no transaction of its own; an unknown ID changes nothing and
    // raises nothing here.
    Db.Execute("Update Competitions Set IncludeInHandicapCalculations = " + std::string(Include ? "1" : "0") +
               " Where ID = " + std::to_string(ID));
}

std::string LastUploadText(cDatabase& Db) {
    DatabaseLevel level(Db);
    if (Db.MasterPointIssueMethod() == 2) {
        const double upload = Db.LastUploadDate();
        // The comparison is strict: an upload dated exactly 1 January 2000, or any earlier day
        // number such as 0, gives no text.
        if (upload > dz::rt::DateSerial(2000, 1, 1))
            return "Last MP Upload: " + dz::rt::FormatDate(upload, "dd mmm yyyy");
    }
    return {};
}

std::string CompetitionsCaption(cDatabase& Db) {
    const std::string upload = LastUploadText(Db);
    return upload.empty() ? std::string("Competitions") : "Competitions (" + upload + ")";
}

std::vector<CompetitionRow> ReadCompetitionList(cDatabase& Db, const cMPCalculators* Calculators) {
    DatabaseLevel level(Db);
    std::vector<CompetitionRow> rows;
    using LevelKey = std::tuple<std::string, std::int16_t, std::int16_t>;
    struct Level {
        std::string text;
        std::int32_t colour = 0;
    };
    // Keyed by the body's acronym. A body without a calculator is remembered too, as an empty
    // object, so the search for it is not repeated on every row.
    std::map<std::string, dz::com::Object> calculators;
    // The body is part of the key because the same type and colour numbers can mean different
    // texts in another body's calculator.
    std::map<LevelKey, Level> levels;
    static const dz::rt::DatePattern dateText("mmm d, yyyy"); // read once, not for every row
    // The award state comes with each row, the last two columns: whether the
    // competition has awards, and whether one of them is not yet credited.
    // Each is answered from the awards' index on the competition, which a
    // count of every competition's awards would read whole.
    auto rs = Db.OpenRecordset(std::string("Select *, ") +
                               "Exists (Select 1 From MasterPoints " +
                               "Where MasterPoints.CompetitionID = Competitions.ID), " +
                               "Exists (Select 1 From MasterPoints " +
                               "Where MasterPoints.CompetitionID = Competitions.ID And MasterPoints.Status = 0) " +
                               "From Competitions " + " Order By CompetitionDate Desc");
    // A recordset may report a negative count when it does not know its size; cast unclamped, that
    // would become a huge reservation.
    rows.reserve(static_cast<std::size_t>(std::max(0L, rs->RecordCount())));
    // The two award columns have no names and are found by position, so they must stay last in the
    // Select. With 20 fields they are columns 18 and 19, however many columns "*" brings.
    const int hasAwards = rs->fieldCount() - 2, hasUncredited = rs->fieldCount() - 1;
    const RecordColumn id(*rs, "ID"), date(*rs, "CompetitionDate"), natCodeOf(*rs, "NatCode"),
        typeOf(*rs, "MasterPointsType"), colourOf(*rs, "MasterPointsColour"), teams(*rs, "IsTeams"),
        individual(*rs, "Individual"), method(*rs, "ScoringMethod"), name(*rs, "CompetitionName"),
        parwell(*rs, "IncludeInHandicapCalculations");
    for (; !rs->Eof(); rs->MoveNext()) {
        CompetitionRow row;
        row.ID = id.number(0);
        // An absent column, a Null or an empty value leaves the date text empty.
        if (const auto day = date.value(); day && !day->isNull() && !day->isEmpty())
            row.Date = dateText(day->toDate().value);
        const std::string natCode = natCodeOf.text(false);
        const auto type = static_cast<std::int16_t>(typeOf.number(0));
        const auto colour = static_cast<std::int16_t>(colourOf.number(0));
        // Competitions repeat bodies, levels and colours many times over:
        // each is asked of the plug-in once per list.
        const LevelKey key{natCode, type, colour};
        auto known = levels.find(key);
        if (known == levels.end()) {
            auto calc = calculators.find(natCode);
            // With no calculators at all, an empty object is stored, which LevelText shows as "?"
            // for every type but 0.
            if (calc == calculators.end())
                calc = calculators.emplace(natCode, Calculators ? Calculators->Find(natCode, true) : dz::com::Object())
                           .first;
            Level level;
            level.text = LevelText(calc->second, type, colour);
            // Without a calculator or a level there is nothing to ask, and the colour stays 0.
            if (!calc->second.isNothing() && type != 0)
                level.colour = calc->second.call("GetMPTextColour", {Variant(colour)}).toInt32();
            // Stored only once text and colour are both complete; a plug-in failure before this
            // passes on and ends the whole read.
            known = levels.emplace(key, std::move(level)).first;
        }
        row.Level = known->second.text;
        row.LevelColour = known->second.colour;
        row.Competition = competitionKind(teams.number(0) != 0, individual.number(0) != 0, method.number(0),
                                          name.text(true));
        row.Parwell = parwell.number(0) != 0 ? "Yes" : "";
        // A competition of type 0 keeps an empty award state even if award rows exist for it.
        if (type != 0) {
            const auto yes = [&](int column) {
                const Variant v = rs->value(column);
                return !v.isNull() && v.toInt32() != 0;
            };
            // The absence of awards must be tested first: such a competition has no uncredited
            // award either and would otherwise read "Credited". Three awards with one at Status 0
            // give "Pending".
            if (!yes(hasAwards)) row.MPs = "None";
            else if (yes(hasUncredited)) row.MPs = "Pending";
            else row.MPs = "Credited";
        }
        rows.push_back(std::move(row));
    }
    rs->Close();
    return rows;
}
