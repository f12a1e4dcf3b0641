// MembershipDatabase: recording a scored competition, its results and its
// master-point awards. A competition scored again keeps its identity; its
// results are replaced and its pending awards renewed, while awards already
// issued (printed or credited, Status 1 or 2) are never touched.
#include "QelMembership/DatabaseObject.h"

#include "QelMembership/Internal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"

namespace qelmembership {

using dz::com::Variant;

namespace {

std::string num(std::int64_t n) { return std::to_string(n); }
const char* bit(bool b) { return b ? "1" : "0"; }

// Awards not yet issued: printed or credited ones (Status 1 or 2) stay as
// they are whatever a new scoring says.
constexpr const char* kPending = "IfNull(Status, 0) = 0";

} // namespace

bool MembershipDatabase::competitionIsIndividual(std::int32_t competitionId) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    auto rs = d.OpenRecordset("Select Individual From Competitions Where ID = " + num(competitionId));
    return !rs->Eof() && cDatabase::GetBooleanField(rs, "Individual", false);
}

std::int32_t MembershipDatabase::SetCompetitionEx(const std::string& compName, double compDate, bool individual,
                                                  std::int16_t scoringMethod, std::int16_t butlerType, bool isSwiss,
                                                  bool qualiFinal, std::int16_t masterPointsLevel,
                                                  std::int16_t numberOfTables, std::int16_t numberOfWinners,
                                                  const std::string& gov, std::int16_t masterPointsColour,
                                                  bool includeInHandicaps, std::int16_t numberOfTeams) {
    (void)masterPointsColour; // the competition's colour is chosen when its awards are issued
    includeInHandicaps_ = includeInHandicaps;
    settings();
    cDatabase& d = db();
    // This level stays open until EndResultUpdate, so that the competitors'
    // calls share one connection.
    d.OpenDB();
    ++scoringLevels_;
    holdLayer();
    auto& conn = d.connection();
    Transaction transaction(conn);
    // The name is stored in the form it is looked up by, and the date as its
    // day, so that the next scoring of the same event finds the row again.
    // An evening event stays on its own day.
    const std::string name = cDatabase::SQLString(compName);
    const std::string day = cDatabase::SQLDay(compDate);
    auto rs = d.OpenRecordset("Select ID From Competitions Where CompetitionName = " + name +
                              " And CompetitionDate = " + day);
    std::int64_t id = 0;
    if (rs->Eof()) {
        rs.reset();
        conn.Execute("Insert into Competitions (CompetitionName, CompetitionDate) Values (" + name + ", " + day + ")");
        id = conn.lastInsertId();
    } else {
        id = cDatabase::GetNumericField(rs, "ID", 0);
        rs.reset();
        conn.Execute("Delete from Results where Competition = " + num(id));
        conn.Execute("Update MasterPoints Set RecordUpdated = 0 Where CompetitionID = " + num(id) + " And " +
                     kPending);
    }
    // Awards are numbered upwards and never reuse a number: every award this
    // scoring writes comes after the highest one now. EndResultUpdate removes
    // only unmarked awards up to it, so an award of this scoring survives
    // another program clearing the marks meanwhile (an issue run sets
    // RecordUpdated back on every award of the file).
    {
        auto highest = d.OpenRecordset("Select IfNull(Max(ID), 0) As Highest From MasterPoints");
        awardsBeforeScoring_[static_cast<std::int32_t>(id)] =
            static_cast<std::int64_t>(cDatabase::GetNonIntegerField(highest, "Highest", 0));
    }
    conn.Execute("Update Competitions Set Individual = " + std::string(bit(individual)) +
                 ", ScoringMethod = " + num(scoringMethod) + ", ButlerType = " + num(butlerType) +
                 ", MasterPointsType = " + num(masterPointsLevel) +
                 ", IncludeInHandicapCalculations = " + bit(includeInHandicaps) +
                 ", NumberOfWinners = " + num(numberOfWinners) + ", NumberOfTables = " + num(numberOfTables) +
                 ", MasterPointsColour = 0, IsTeams = " + bit(numberOfTeams > 0) + ", IsSwiss = " + bit(isSwiss) +
                 ", IsExternal = 0, QualiFinal = " + bit(qualiFinal) + ", NatCode = " + cDatabase::SQLString(gov) +
                 " Where ID = " + num(id));
    transaction.commit();
    return static_cast<std::int32_t>(id);
}

void MembershipDatabase::DeleteCompetitorMasterPoints(std::int32_t competitionId, std::int32_t memberNumber,
                                                      const std::string& name) {
    std::string sql = "Delete From MasterPoints Where CompetitionID = " + num(competitionId) + " And " + kPending;
    if (memberNumber == -1) {
        std::string trimmed = dz::rt::Trim(name);
        if (trimmed.empty()) return;
        sql += " And MembershipNumber < 0 And NonMemberName = " + cDatabase::SQLString(trimmed);
    } else {
        sql += " And MembershipNumber = " + num(memberNumber);
    }
    db().connection().Execute(sql);
}

void MembershipDatabase::NoteCompetitorResult(std::int32_t competitionId, std::int32_t player1Id,
                                              const std::string& p1Name, std::int32_t player2Id,
                                              const std::string& p2Name, double actualPercent, double netPercent,
                                              double appliedHandicap) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    const std::string actual = sqlNumber(actualPercent), net = sqlNumber(netPercent);
    auto& conn = d.connection();
    // One competitor's rows are written together or not at all.
    Transaction transaction(conn);
    bool individual = competitionIsIndividual(competitionId);
    std::string partnerName = p2Name;
    bool regular = false;
    if (individual) {
        player2Id = -1;
        partnerName.clear();
    } else {
        regular = d.IsRegularPartnership(player1Id, player2Id);
    }
    if (player1Id != -1 || player2Id != -1) {
        conn.Execute("Insert into Results (Competition, Player, Partner, ActualPercentage, NetPercentage) Values (" +
                     num(competitionId) + ", " + num(player1Id) + ", " + num(player2Id) + ", " + actual + ", " +
                     net + ")");
        if (includeInHandicaps_) {
            const std::string pair = cDatabase::PairWhereClause(player1Id, player2Id);
            if (appliedHandicap > 0) {
                const std::string h = sqlNumber(appliedHandicap);
                conn.Execute("Update Members Set Handicap = " + h + " Where MembershipNumber = " + num(player1Id) +
                             " Or MembershipNumber = " + num(player2Id));
                if (regular) conn.Execute("Update Partnerships Set Handicap = " + h + " Where " + pair);
            }
            if (!settings().Disabled) {
                auto h = CalculateHandicaps(player1Id, player2Id, "", 36526.0, individual);
                if (regular)
                    conn.Execute("Update Partnerships Set Handicap = " + sqlNumber(h->PartnershipHandicap) +
                                 " Where " + pair);
                if (player1Id != -1)
                    conn.Execute("Update Members Set Handicap = " + sqlNumber(h->Player1Handicap) +
                                 " Where MembershipNumber = " + num(player1Id));
                if (player2Id != -1)
                    conn.Execute("Update Members Set Handicap = " + sqlNumber(h->Player2Handicap) +
                                 " Where MembershipNumber = " + num(player2Id));
            }
        }
    }
    DeleteCompetitorMasterPoints(competitionId, player1Id, p1Name);
    if (!individual) DeleteCompetitorMasterPoints(competitionId, player2Id, partnerName);
    transaction.commit();
}

void MembershipDatabase::InsertMasterPointsRow(std::int32_t competitionId, std::int16_t sessionNo,
                                               std::int32_t memberNumber, const std::string& name,
                                               double masterPoints, std::int32_t colour) {
    auto& conn = db().connection();
    const std::string nonMember = memberNumber == -1 ? cDatabase::SQLString(name) : std::string("''");
    // An award already issued to this competitor for this session stands;
    // a second, pending one would be issued again. Only an award from before
    // the scoring under way counts: one this scoring wrote itself may have
    // been issued by another program meanwhile, and a further award of the
    // scoring is then a new one, not a repeat of it.
    std::string who = memberNumber == -1 ? "MembershipNumber < 0 And NonMemberName = " + nonMember
                                         : "MembershipNumber = " + num(memberNumber);
    const auto began = awardsBeforeScoring_.find(competitionId);
    if (began != awardsBeforeScoring_.end()) who += " And ID <= " + num(began->second);
    auto issued = conn.OpenRecordset("Select count(*) From MasterPoints Where CompetitionID = " +
                                     num(competitionId) + " And SessionNo = " + num(sessionNo) +
                                     " And IfNull(Status, 0) <> 0 And " + who);
    if (!issued->Eof() && cDatabase::GetNumericField(*issued, issued->fieldName(0), 0) > 0) return;
    issued.reset();
    conn.Execute("Insert into MasterPoints (MembershipNumber, NonMemberName, CompetitionID, SessionNo, MasterPoints, "
                 "Colour, Status, RecordUpdated) Values (" + num(memberNumber) + ", " + nonMember + ", " +
                 num(competitionId) + ", " + num(sessionNo) + ", " + sqlNumber(masterPoints) + ", " + num(colour) +
                 ", 0, 1)");
}

void MembershipDatabase::AddMasterPoints(std::int32_t competitionId, std::int16_t sessionNo, std::int32_t player1Id,
                                         const std::string& p1Name, std::int32_t player2Id, const std::string& p2Name,
                                         double masterPoints, std::int32_t masterPointsColour) {
    if (masterPoints == 0) return;
    sqlNumber(masterPoints);
    cDatabase& d = db();
    DatabaseLevel level(d);
    Transaction transaction(d.connection());
    bool individual = competitionIsIndividual(competitionId);
    InsertMasterPointsRow(competitionId, sessionNo, player1Id, p1Name, masterPoints, masterPointsColour);
    if (!individual)
        InsertMasterPointsRow(competitionId, sessionNo, player2Id, p2Name, masterPoints, masterPointsColour);
    transaction.commit();
}

void MembershipDatabase::UpdateResult(std::int32_t competitionId, std::int32_t player1Id, const std::string& p1Name,
                                      std::int32_t player2Id, const std::string& p2Name, double actualPercent,
                                      double netPercent, std::int16_t masterPoints, double appliedHandicap) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    NoteCompetitorResult(competitionId, player1Id, p1Name, player2Id, p2Name, actualPercent, netPercent,
                         appliedHandicap);
    if (masterPoints > 0)
        AddMasterPoints(competitionId, 1, player1Id, p1Name, player2Id, p2Name, masterPoints, 0);
}

void MembershipDatabase::EndResultUpdate(std::int32_t competitionId) {
    cDatabase& d = db();
    std::string sql = "Delete From MasterPoints Where CompetitionID = " + num(competitionId) +
                      " And RecordUpdated = 0 And " + kPending;
    auto began = awardsBeforeScoring_.find(competitionId);
    if (began != awardsBeforeScoring_.end()) {
        sql += " And ID <= " + num(began->second);
        awardsBeforeScoring_.erase(began);
    }
    d.Execute(sql);
    if (scoringLevels_ > 0) {
        --scoringLevels_;
        d.CloseDB(false);
    }
}

} // namespace qelmembership
