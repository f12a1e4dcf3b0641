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

#include <cstdint>
#include <memory>
#include <optional>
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

    // ---- names of members ----
    std::string GetMemberName(std::int32_t memberNo, std::int16_t nameFormat, const std::string& defaultName);

    // ---- enumerations ----
    bool Retired() const { return retired_; }
    bool GetFirstMember(std::int32_t& number, std::string& name, double& parScore, std::int16_t nameFormat);
    bool GetNextMember(std::int32_t& number, std::string& name, double& parScore, std::int16_t nameFormat);
    void EndGet();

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
    std::shared_ptr<cPlayerDetails> PlayerFromMemberRecord(dz::ado::Recordset& rs);
    std::shared_ptr<cPlayerDetails> PlayerFromEBURecord(dz::ado::Recordset& rs);
    // Forgets an enumeration or scoring left on a replaced layer, and says so.
    void checkLayer();
    void holdLayer();

    Walk walk_ = Walk::None;
    RecordsetPtr rs_;
    bool retired_ = false;
    int scoringLevels_ = 0;              // levels SetCompetitionEx holds open
    std::uint64_t heldGeneration_ = 0;   // the layer the walk or scoring belongs to
    dz::com::Ref<ParwellSettings> settings_;
};

} // namespace qelmembership
