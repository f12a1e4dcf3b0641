/*
 * Reads one competition with its awards into plain structs and writes them back as SQL text. Both
 * directions must stay inverse: TypeCode packs three flag columns, ScoringItem packs two number
 * columns, and a date of 0 stands for Null. A save runs in one transaction and in a fixed order:
 * the competition row first, because award rows need its ID, then the stored award rows are
 * updated or deleted, and last the new awards are inserted.
 */
#include "Tallyhall/masterpoints/CompetitionDetails.h"

#include "platform/base/Error.h"
#include "platform/runtime/DateTime.h"

#include <cmath>
#include <cstdio>
#include <map>

using dz::com::Variant;

namespace {

[[noreturn]] void raiseGone() { dz::com::raise("CompetitionDetails", kCompetitionGone); }

// Day number 0 is written as Null, which dateField turns back into 0, so day 0 itself cannot be
// stored as a date.
std::string dateSql(double date) { return date == 0 ? std::string("Null") : cDatabase::SQLDate(date); }

// Drops the time of day, so 45000.75 becomes 45000; a Null or empty field gives 0.
double dateField(dz::ado::Recordset& rs, std::string_view name) {
    const Variant v = rs.value(name);
    if (v.isNull() || v.isEmpty()) return 0;
    return std::floor(v.toDate().value);
}

} // namespace

// Fifteen significant digits hide binary rounding and trailing zeros: 0.1 + 0.2 gives "0.3" and
// 2.50 gives "2.5". From 1e15 upwards the text turns to exponent form. SaveCompetition puts this
// text straight into SQL, so the C locale must use a point as decimal sign.
std::string PointsText(double Points) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", Points);
    return buf;
}

// Individual outranks the other two flags, so a row with Individual and IsTeams both set reads as
// 1, and a later save stores it with Individual alone.
std::int32_t TypeCodeFromFlags(bool Individual, bool IsTeams, bool IsSwiss) {
    if (Individual) return 1;
    if (IsSwiss) return IsTeams ? 3 : 4;
    return IsTeams ? 2 : 0;
}

void ReadCompetition(cDatabase& Db, std::int32_t ID, CompetitionFields& Fields, std::vector<CompetitionAward>& Awards,
                     const std::function<std::string(std::int32_t)>& MemberName) {
    DatabaseLevel level(Db);
    auto rs = Db.OpenRecordset("Select * From Competitions Where ID = " + std::to_string(ID));
    // Raised before the caller's Fields or Awards are touched.
    if (rs->Eof()) raiseGone();
    // Filled as a local copy, so a failure further down leaves the caller's values as they were.
    CompetitionFields f;
    f.Name = cDatabase::GetTextField(*rs, "CompetitionName", false, "");
    f.Date = dateField(*rs, "CompetitionDate");
    f.Parwell = cDatabase::GetNumericField(*rs, "IncludeInHandicapCalculations", 0) != 0;
    f.IsExternal = cDatabase::GetBooleanField(*rs, "IsExternal", false);
    // Any stored number other than 2 is read as 1, which keeps Winners to its two values.
    f.Winners = cDatabase::GetNumericField(*rs, "NumberOfWinners", 1) == 2 ? 2 : 1;
    f.Tables = cDatabase::GetNumericField(*rs, "NumberOfTables", 10);
    f.QualiFinal = cDatabase::GetBooleanField(*rs, "QualiFinal", false);
    f.TypeCode = TypeCodeFromFlags(cDatabase::GetBooleanField(*rs, "Individual", false),
                                   cDatabase::GetBooleanField(*rs, "IsTeams", false),
                                   cDatabase::GetBooleanField(*rs, "IsSwiss", false));
    // Method 2 with Butler type 1 becomes 102. SaveCompetition splits it again with 102 % 100 = 2
    // and 102 / 100 = 1, which works only while the method stays within 0 to 99.
    f.ScoringItem = cDatabase::GetNumericField(*rs, "ScoringMethod", 0) +
                    100 * cDatabase::GetNumericField(*rs, "ButlerType", 0);
    f.Level = cDatabase::GetNumericField(*rs, "MasterPointsType", 0);
    f.Colour = cDatabase::GetNumericField(*rs, "MasterPointsColour", 0);
    f.NatCode = cDatabase::GetTextField(*rs, "NatCode", false, "");
    rs->Close();

    std::vector<CompetitionAward> awards;
    auto ar = Db.OpenRecordset("Select * From MasterPoints Where CompetitionID = " + std::to_string(ID) +
                               " Order By MasterPoints Desc");
    for (; !ar->Eof(); ar->MoveNext()) {
        CompetitionAward a;
        a.AwardID = cDatabase::GetNumericField(*ar, "ID", -1);
        a.MembershipNumber = cDatabase::GetNumericField(*ar, "MembershipNumber", -1);
        // A non-member's name is stored in the award row itself; a member's name is asked of the
        // callback, which runs while this recordset is still open.
        a.PlayerName = a.MembershipNumber == -1 ? cDatabase::GetTextField(*ar, "NonMemberName", false, "")
                                                : MemberName(a.MembershipNumber);
        a.Points = cDatabase::GetNonIntegerField(*ar, "MasterPoints", 0);
        a.Colour = cDatabase::GetNumericField(*ar, "Colour", 0);
        a.SessionNo = static_cast<std::int16_t>(cDatabase::GetNumericField(*ar, "SessionNo", 1));
        a.Status = cDatabase::GetNumericField(*ar, "Status", 0);
        a.DateCredited = dateField(*ar, "DateCredited");
        // An award without a credit date takes today's, so saving the awards afterwards stores
        // that date in place of the Null.
        if (a.DateCredited == 0) a.DateCredited = dz::rt::Today();
        awards.push_back(std::move(a));
    }
    ar->Close();
    // Handed over together, once both queries and every name lookup have succeeded.
    Fields = std::move(f);
    Awards = std::move(awards);
}

bool CompetitionNameTaken(cDatabase& Db, std::string_view Name, double Date, std::int32_t EditedID) {
    DatabaseLevel level(Db);
    // SQL's "=" never matches Null, so a competition without a date needs "Is Null" to be compared
    // with other undated ones. Excluding EditedID lets a competition keep its own name and date.
    auto rs = Db.OpenRecordset("Select Count(*) from Competitions Where CompetitionName = " +
                               cDatabase::SQLString(Name, false) + " And CompetitionDate " +
                               (Date == 0 ? std::string("Is Null") : "= " + cDatabase::SQLDate(Date)) +
                               " And ID <> " + std::to_string(EditedID));
    const bool taken = !rs->Eof() && rs->value(0).toInt32() > 0;
    rs->Close();
    return taken;
}

std::int32_t SaveCompetition(cDatabase& Db, std::int32_t EditedID, const CompetitionFields& Fields,
                             const std::vector<CompetitionAward>& Awards, const std::set<std::int32_t>* Allowed) {
    // Reverses TypeCodeFromFlags: 3 sets both teams and swiss, 4 sets swiss alone. A code outside
    // 1 to 4 sets no flag and reads back as 0.
    const std::int32_t t = Fields.TypeCode;
    const int individual = t == 1 ? 1 : 0;
    const int teams = (t == 2 || t == 3) ? 1 : 0;
    const int swiss = (t == 3 || t == 4) ? 1 : 0;
    const int scoring = Fields.ScoringItem % 100;
    const int butler = Fields.ScoringItem / 100;
    // A null Allowed admits every colour, while an empty set admits none and so removes all the
    // awards.
    auto allowed = [&](const CompetitionAward& a) { return !Allowed || Allowed->count(a.Colour) > 0; };

    DatabaseTransaction transaction(Db);
    dz::ado::Connection& conn = Db.connection();
    std::int32_t id = EditedID;
    // Parwell is not used for a new competition: its row starts with handicap inclusion at 0.
    if (EditedID < 1) {
        // The name goes through the same escaping as every reader and the
        // uniqueness check expect; the date as a day number.
        conn.Execute("Insert Into Competitions (CompetitionName, CompetitionDate, NumberOfWinners, NumberOfTables, "
                     "Individual, ScoringMethod, ButlerType, MasterPointsType, MasterPointsColour, "
                     "IncludeInHandicapCalculations, IsTeams, IsSwiss, QualiFinal, NatCode) Values (" +
                     cDatabase::SQLString(Fields.Name, false) + ", " + dateSql(Fields.Date) + ", " +
                     std::to_string(Fields.Winners) + ", " + std::to_string(Fields.Tables) + ", " +
                     std::to_string(individual) + ", " + std::to_string(scoring) + ", " + std::to_string(butler) +
                     ", " + std::to_string(Fields.Level) + ", " + std::to_string(Fields.Colour) + ", 0, " +
                     std::to_string(teams) + ", " + std::to_string(swiss) + ", " + (Fields.QualiFinal ? "1" : "0") +
                     ", " + cDatabase::SQLString(Fields.NatCode, false) + ")");
        // Must be read before any award is inserted on this connection, since those inserts
        // produce IDs of their own.
        id = static_cast<std::int32_t>(conn.lastInsertId());
    } else {
        // An external competition is always stored with handicap inclusion 0, whatever Parwell
        // says.
        const long changed = conn.Execute(
            "Update Competitions Set CompetitionName = " + cDatabase::SQLString(Fields.Name, false) +
            ", CompetitionDate = " + dateSql(Fields.Date) + ", NumberOfWinners = " + std::to_string(Fields.Winners) +
            ", NumberOfTables = " + std::to_string(Fields.Tables) + ", Individual = " + std::to_string(individual) +
            ", ScoringMethod = " + std::to_string(scoring) + ", ButlerType = " + std::to_string(butler) +
            ", MasterPointsType = " + std::to_string(Fields.Level) +
            ", MasterPointsColour = " + std::to_string(Fields.Colour) +
            ", IncludeInHandicapCalculations = " + (Fields.Parwell && !Fields.IsExternal ? "1" : "0") +
            ", IsTeams = " + std::to_string(teams) + ", IsSwiss = " + std::to_string(swiss) +
            ", QualiFinal = " + (Fields.QualiFinal ? "1" : "0") +
            ", NatCode = " + cDatabase::SQLString(Fields.NatCode, false) + " Where ID = " + std::to_string(EditedID));
        // No row had this ID. The count has to be of matched rows, not of altered ones, or saving
        // without any edit would look like a vanished competition.
        if (changed == 0) raiseGone();
    }

    // Stored rows: kept and updated when their award is still listed (and
    // allowed), deleted otherwise; awards not yet stored are inserted.
    std::map<std::int32_t, const CompetitionAward*> listed;
    // If two awards carry the same stored ID, the later one wins here, and the insert loop skips
    // both once that row is written.
    for (const CompetitionAward& a : Awards)
        if (a.AwardID >= 0) listed[a.AwardID] = &a;
    std::set<std::int32_t> written;
    std::vector<std::int32_t> stored;
    {
        // The IDs are gathered and the recordset closed before any of these rows is changed, so
        // the loop below does not alter a table it is still reading.
        auto rs = Db.OpenRecordset("Select ID from MasterPoints Where CompetitionID = " + std::to_string(id));
        for (; !rs->Eof(); rs->MoveNext()) stored.push_back(cDatabase::GetNumericField(*rs, "ID", 0));
        rs->Close();
    }
    for (std::int32_t rowId : stored) {
        auto it = listed.find(rowId);
        // With stored rows 5 and 6 and a list holding award 5 and one with ID -1, row 5 is
        // updated, row 6 is deleted here, and the -1 award is inserted further down.
        if (it == listed.end() || !allowed(*it->second)) {
            conn.Execute("Delete From MasterPoints Where ID = " + std::to_string(rowId));
            continue;
        }
        const CompetitionAward& a = *it->second;
        // MembershipNumber is left as stored. The name is added only for a non-member, because a
        // member's row carries an empty one.
        std::string sql = "Update MasterPoints Set MasterPoints = " + PointsText(a.Points) +
                          ", Status = " + std::to_string(a.Status) + ", DateCredited = " + dateSql(a.DateCredited) +
                          ", Colour = " + std::to_string(a.Colour) + ", SessionNo = " + std::to_string(a.SessionNo);
        if (a.MembershipNumber == -1) sql += ", NonMemberName = " + cDatabase::SQLString(a.PlayerName, false);
        conn.Execute(sql + " Where ID = " + std::to_string(rowId));
        written.insert(rowId);
    }
    for (const CompetitionAward& a : Awards) {
        // Testing the written IDs, not just AwardID, means that an award whose stored row has
        // meanwhile gone is inserted again under a new ID. The colour test is repeated because new
        // awards have not passed through the loop above.
        if ((a.AwardID >= 0 && written.count(a.AwardID)) || !allowed(a)) continue;
        conn.Execute("Insert Into MasterPoints (MembershipNumber, NonMemberName, CompetitionID, MasterPoints, Colour, "
                     "SessionNo, Status, DateCredited) Values (" +
                     std::to_string(a.MembershipNumber) + ", " +
                     cDatabase::SQLString(a.MembershipNumber == -1 ? a.PlayerName : std::string(), false) + ", " +
                     std::to_string(id) + ", " + PointsText(a.Points) + ", " + std::to_string(a.Colour) + ", " +
                     std::to_string(a.SessionNo) + ", " + std::to_string(a.Status) + ", " + dateSql(a.DateCredited) +
                     ")");
    }
    // Any exception leaves the function before this point, so the changes are kept only when every
    // statement has succeeded.
    transaction.Commit();
    return id;
}
