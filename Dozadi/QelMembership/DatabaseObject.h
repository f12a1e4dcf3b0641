// The server object MembershipDatabase: every operation of the library on
// the club database. Each member opens a level of its thread's data-layer
// connection and gives it back before it returns, unless the caller holds the
// file open with OpenDatabase; an enumeration holds one level from its first
// call to its end, a scoring one from SetCompetitionEx to EndResultUpdate.
//
// The data layer is kept once per thread and replaced by every new object of
// that thread, so objects made earlier use the newest one from then on. An
// object whose enumeration or scoring still belongs to a replaced layer fails
// its next call with a clear error instead of reading a closed connection.
#pragma once

#include "QelMembership/SmallClasses.h"
#include "data/cDatabase.h"
#include "data/cPlayerDetails.h"

#include "platform/com/Collection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qelmembership {

// This thread's data layer and how many times it has been replaced.
struct ApartmentLayer {
    std::shared_ptr<cDatabase> db;
    std::uint64_t generation = 0;
};
ApartmentLayer& apartmentLayer();

class MembershipDatabase : public dz::com::Automation<MembershipDatabase> {
public:
    MembershipDatabase();
    ~MembershipDatabase() override;

    bool IncludeInactiveMembers = false;

    // ---- database folder, open and close ----
    bool DatabaseExists();
    std::string DatabaseFolder();
    void setDatabaseFolder(const std::string& folder);
    std::string DatabaseFileName();
    void OpenDatabase();
    void CloseDatabase();

    // ---- club ----
    std::string ClubName();
    void setClubName(const std::string& name);
    std::string ClubID();

    bool WasClubEverCalled(const std::string& clubName);

    // ---- finding members ----
    std::int32_t FindMember(const std::string& name, bool exactMatchRequired);
    dz::com::SafeArray FindNearestMatches(const std::string& name);
    bool IsValidMemberID(std::int32_t memberId);
    std::int32_t EnteredNumberToClubNumber(std::int32_t enteredNumber);

    // ---- names and numbers of one member ----
    std::string GetMemberName(std::int32_t memberNo, std::int16_t nameFormat, const std::string& defaultName);
    std::string GetNameAndEBUNumber(std::int32_t memberNo, std::int16_t nameFormat, std::string& ebuNumber,
                                    const std::string& defaultName);
    std::int32_t findMemberByNumber(std::int32_t numberAsPassed, std::int16_t nameFormat, std::string& ebuNumber,
                                    std::string& nameString, const std::string& defaultName);
    std::string GetEBUNoAndNames(std::int32_t memberNo, std::string& firstName, std::string& initials,
                                 std::string& lastName);
    void SetEBUNumber(std::int32_t memberNo, const std::string& ebuNo);
    std::string MembersEmailAddress(std::int32_t memberNo);
    dz::com::Ref<dz::com::Collection> AllEmailAddresses();
    std::int16_t PlayersStratum(std::int32_t playerId);
    void setPlayersStratum(std::int32_t playerId, std::int16_t stratum);

    // ---- adding, retiring, handicaps ----
    std::int32_t AddNewMember(const std::string& firstName, const std::string& initials, const std::string& lastName,
                              double handicap);
    // retired is written only when the number is a member's.
    std::int32_t CheckMembershipID(std::int32_t membershipId, const std::string& name, double par,
                                   std::optional<bool>& retired);
    void DeleteMember(std::int32_t membershipNumber);
    double GetHandicap(std::int32_t memberId);
    void SetHandicap(std::int32_t memberId, double newHandicap);
    void SetPairHandicap(std::int32_t memberId1, std::int32_t memberId2, double newHandicap);

    // ---- regular pairs ----
    bool AddRegularPair(std::int32_t player1, std::int32_t player2);
    bool IsRegularPair(std::int32_t player1, std::int32_t player2, std::string& pairAlias, double& parScore);
    void DeletePair(std::int32_t memberId1, std::int32_t memberId2);
    std::string GetPairName(std::int32_t player1Id, const std::string& player1Name, std::int32_t player2Id,
                            const std::string& player2Name, std::int16_t nameFormat, bool transferSurname,
                            bool alternateName);

    // ---- enumerations ----
    bool Retired() const { return retired_; }
    bool GetFirstMember(std::int32_t& number, std::string& name, double& parScore, std::int16_t nameFormat);
    bool GetNextMember(std::int32_t& number, std::string& name, double& parScore, std::int16_t nameFormat);
    void EndGet();
    struct PairRow {
        std::int32_t p1Number = 0, p2Number = 0;
        std::string p1Name, p2Name, partnershipName, alternateName;
        double parScore = 0;
    };
    bool GetFirstPartnership(PairRow& row, std::int16_t nameFormat);
    bool GetNextPartnership(PairRow& row, std::int16_t nameFormat);
    bool GetFirstEBURecord(std::string& ebuNumber, std::string& name, std::int16_t nameFormat);
    bool GetNextEBURecord(std::string& ebuNumber, std::string& name, const std::string& nameFormat);
    dz::com::Ref<dz::com::Collection> SearchEBUList(const std::string& givenName, const std::string& surname);

    // ---- recording scored competitions ----
    std::int32_t SetCompetitionEx(const std::string& compName, double compDate, bool individual,
                                  std::int16_t scoringMethod, std::int16_t butlerType, bool isSwiss, bool qualiFinal,
                                  std::int16_t masterPointsLevel, std::int16_t numberOfTables,
                                  std::int16_t numberOfWinners, const std::string& gov,
                                  std::int16_t masterPointsColour, bool includeInHandicaps,
                                  std::int16_t numberOfTeams);
    void NoteCompetitorResult(std::int32_t competitionId, std::int32_t player1Id, const std::string& p1Name,
                              std::int32_t player2Id, const std::string& p2Name, double actualPercent,
                              double netPercent, double appliedHandicap);
    void AddMasterPoints(std::int32_t competitionId, std::int16_t sessionNo, std::int32_t player1Id,
                         const std::string& p1Name, std::int32_t player2Id, const std::string& p2Name,
                         double masterPoints, std::int32_t masterPointsColour);
    void UpdateResult(std::int32_t competitionId, std::int32_t player1Id, const std::string& p1Name,
                      std::int32_t player2Id, const std::string& p2Name, double actualPercent, double netPercent,
                      std::int16_t masterPoints, double appliedHandicap);
    void EndResultUpdate(std::int32_t competitionId);

    // ---- handicaps ----
    dz::com::Ref<Handicaps> CalculateHandicaps(std::int32_t playerId, std::int32_t partnerId,
                                               const std::string& competitionName, double competitionDate,
                                               bool individual);
    void RecalculateAllHandicaps();
    dz::com::Ref<ParwellSettings> ParwellOptions();
    void setParwellOptions(const dz::com::Ref<ParwellSettings>& options);
    bool ParwellDisabled();
    void setParwellDisabled(bool disabled);

    // ---- handicap settings ----
    // The current settings, read from the club file on first need.
    ParwellSettings& settings();

    static const dz::com::ClassMembers<MembershipDatabase>& members();

    // The data layer this object works on now (raises when an enumeration or
    // scoring of this object belonged to a replaced one).
    cDatabase& db();

private:
    enum class Walk { None, Members, Partnerships, EBUList };

    // A member's record: active members by number, then by EBU number, then
    // the EBU list, else a player named by defaultName.
    std::shared_ptr<cPlayerDetails> FindMemberRecord(std::int32_t number, const std::string& defaultName);
    // Where a record set keeps the member columns (found once per record set,
    // so that a walk reads each row's fields by position).
    struct MemberFields {
        int number = -1, first = -1, initials = -1, last = -1, knownAs = -1, handicap = -1, ebu = -1, active = -1;
        explicit MemberFields(const dz::ado::Recordset& rs);
    };
    std::shared_ptr<cPlayerDetails> PlayerFromMemberRecord(dz::ado::Recordset& rs);
    std::shared_ptr<cPlayerDetails> PlayerFromMemberRecord(dz::ado::Recordset& rs, const MemberFields& f);
    void fillFromMemberRecord(cPlayerDetails& p, dz::ado::Recordset& rs, const MemberFields& f);
    std::shared_ptr<cPlayerDetails> PlayerFromEBURecord(dz::ado::Recordset& rs);
    // Forgets an enumeration or scoring left on a replaced layer, and says so.
    void checkLayer();
    void holdLayer();
    bool competitionIsIndividual(std::int32_t competitionId);
    void DeleteCompetitorMasterPoints(std::int32_t competitionId, std::int32_t memberNumber, const std::string& name);
    void InsertMasterPointsRow(std::int32_t competitionId, std::int16_t sessionNo, std::int32_t memberNumber,
                               const std::string& name, double masterPoints, std::int32_t colour);

    Walk walk_ = Walk::None;
    RecordsetPtr rs_;
    std::optional<MemberFields> fields_; // of the member walk
    cPlayerDetails walkRecord_;          // the member walk's current record, filled row by row
    bool retired_ = false;
    int scoringLevels_ = 0;              // levels SetCompetitionEx holds open
    // Per competition being scored, the highest award number when its scoring
    // began: the awards after it are that scoring's own.
    std::map<std::int32_t, std::int64_t> awardsBeforeScoring_;
    std::uint64_t heldGeneration_ = 0;   // the layer the walk or scoring belongs to
    dz::com::Ref<ParwellSettings> settings_;
    std::optional<std::set<std::int32_t>> orphans_; // players of pairs without a member
    bool includeInHandicaps_ = false;               // of the competition last set
};

} // namespace qelmembership
