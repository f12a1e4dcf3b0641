#include "Tallyhall/masterpoints/CompetitionsList.h"

#include "Tallyhall/masterpoints/MPCalculators.h"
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

std::string awardCountSql(std::int32_t id) {
    return "Select count(*) from MasterPoints Where CompetitionID = " + std::to_string(id);
}

// The award state of every competition that has awards, read in one pass
// over the awards for the whole list rather than one query per competition.
struct AwardCounts {
    std::int32_t awards = 0;
    std::int32_t uncredited = 0; // Status 0
};

std::map<std::int32_t, AwardCounts> awardCountsByCompetition(cDatabase& db) {
    std::map<std::int32_t, AwardCounts> counts;
    auto rs = db.OpenRecordset("Select CompetitionID, count(*), "
                               "sum(Case When Status = 0 Then 1 Else 0 End) From MasterPoints "
                               "Group By CompetitionID");
    for (; !rs->Eof(); rs->MoveNext()) {
        const Variant id = rs->value(0);
        if (id.isNull()) continue;
        const Variant n = rs->value(1);
        const Variant open = rs->value(2);
        AwardCounts& c = counts[id.toInt32()];
        c.awards = n.isNull() ? 0 : n.toInt32();
        c.uncredited = open.isNull() ? 0 : open.toInt32();
    }
    rs->Close();
    return counts;
}

} // namespace

std::string CompetitionTypeText(dz::ado::Recordset& Record) {
    const bool teams = numberField(Record, "IsTeams") != 0;
    const bool individual = numberField(Record, "Individual") != 0;
    const std::int32_t method = numberField(Record, "ScoringMethod");
    std::string kind;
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
    const std::string name = cDatabase::GetTextField(Record, "CompetitionName", true, "");
    return name.empty() ? kind : name + ": " + kind;
}

std::string LevelText(const dz::com::Object& Calculator, std::int16_t MasterPointsType,
                      std::int16_t MasterPointsColour) {
    if (MasterPointsType == 0) return "";
    if (Calculator.isNothing()) return "?";
    const Variant type(MasterPointsType);
    const Variant colour(MasterPointsColour);
    const std::string level = Calculator.call("GetMPLevelAbbreviation", {type}).toString();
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
    DatabaseTransaction transaction(Db);
    for (std::int32_t id : IDs) {
        const std::string key = std::to_string(id);
        Db.Execute("Delete from MasterPoints Where CompetitionID = " + key);
        Db.Execute("Delete from Results Where Competition = " + key);
        Db.Execute("Delete from Competitions Where ID = " + key);
    }
    transaction.Commit();
}

void SetIncludeInHandicaps(cDatabase& Db, std::int32_t ID, bool Include) {
    Db.Execute("Update Competitions Set IncludeInHandicapCalculations = " + std::string(Include ? "1" : "0") +
               " Where ID = " + std::to_string(ID));
}

std::string LastUploadText(cDatabase& Db) {
    DatabaseLevel level(Db);
    if (Db.MasterPointIssueMethod() == 2) {
        const double upload = Db.LastUploadDate();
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
    const std::map<std::int32_t, AwardCounts> awards = awardCountsByCompetition(Db);
    using LevelKey = std::tuple<std::string, std::int16_t, std::int16_t>;
    struct Level {
        std::string text;
        std::int32_t colour = 0;
    };
    std::map<std::string, dz::com::Object> calculators;
    std::map<LevelKey, Level> levels;
    auto rs = Db.OpenRecordset(std::string("Select * ") + "From Competitions " + " Order By CompetitionDate Desc");
    rows.reserve(static_cast<std::size_t>(std::max(0L, rs->RecordCount())));
    for (; !rs->Eof(); rs->MoveNext()) {
        CompetitionRow row;
        row.ID = numberField(*rs, "ID");
        const Variant date = rs->value("CompetitionDate");
        if (!date.isNull() && !date.isEmpty()) row.Date = dz::rt::FormatDate(date.toDate().value, "mmm d, yyyy");
        const std::string natCode = cDatabase::GetTextField(*rs, "NatCode", false, "");
        const auto type = static_cast<std::int16_t>(numberField(*rs, "MasterPointsType"));
        const auto colour = static_cast<std::int16_t>(numberField(*rs, "MasterPointsColour"));
        // Competitions repeat bodies, levels and colours many times over:
        // each is asked of the plug-in once per list.
        const LevelKey key{natCode, type, colour};
        auto known = levels.find(key);
        if (known == levels.end()) {
            auto calc = calculators.find(natCode);
            if (calc == calculators.end())
                calc = calculators.emplace(natCode, Calculators ? Calculators->Find(natCode, true) : dz::com::Object())
                           .first;
            Level level;
            level.text = LevelText(calc->second, type, colour);
            if (!calc->second.isNothing() && type != 0)
                level.colour = calc->second.call("GetMPTextColour", {Variant(colour)}).toInt32();
            known = levels.emplace(key, std::move(level)).first;
        }
        row.Level = known->second.text;
        row.LevelColour = known->second.colour;
        row.Competition = CompetitionTypeText(*rs);
        row.Parwell = numberField(*rs, "IncludeInHandicapCalculations") != 0 ? "Yes" : "";
        if (type != 0) {
            const auto counts = awards.find(row.ID);
            if (counts == awards.end() || counts->second.awards <= 0) row.MPs = "None";
            else if (counts->second.uncredited > 0) row.MPs = "Pending";
            else row.MPs = "Credited";
        }
        rows.push_back(std::move(row));
    }
    rs->Close();
    return rows;
}
