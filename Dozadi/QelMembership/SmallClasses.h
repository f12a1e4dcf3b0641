// The three small public classes of the library: the handicap calculation's
// settings (ParwellSettings), its answer (Handicaps) and one entry of the EBU
// membership list (EBUMembershipDetails).
#pragma once

#include "QelMembership/Identities.h"
#include "platform/com/Automation.h"

#include <cstdint>
#include <string>

namespace qelmembership {

dz::com::LiveCounter& liveObjects();

class ParwellSettings : public dz::com::Automation<ParwellSettings> {
public:
    ParwellSettings() : Automation(&liveObjects()) { SetDefaults(); }

    std::int16_t MaxWeeks = 0;      // below 1: no window
    std::int16_t MaxResults = 0;    // 0: no limit
    double RegularPairMultiplier = 1;
    double RegularPairAdd = 0;
    double UnknownPlayerHandicap = 50;
    bool Disabled = false;

    std::int16_t SamePartnerWeighting() const { return samePartnerWeighting_; }
    // Held between 50 (results with the same partner count as any other)
    // and 100 (only they count).
    void setSamePartnerWeighting(std::int16_t weighting);
    bool IncludesRegularPairAdjustment() const;
    double AdjustRegularPair(double grossHandicap) const {
        return grossHandicap * RegularPairMultiplier + RegularPairAdd;
    }
    dz::com::Ref<ParwellSettings> Clone() const;
    void SetDefaults();

    static const dz::com::ClassMembers<ParwellSettings>& members();

private:
    std::int16_t samePartnerWeighting_ = 50;
};

class Handicaps : public dz::com::Automation<Handicaps> {
public:
    Handicaps() : Automation(&liveObjects()) {}
    double PartnershipHandicap = 0;
    double Player1Handicap = 0;
    double Player2Handicap = 0;
    static const dz::com::ClassMembers<Handicaps>& members();
};

class EBUMembershipDetails : public dz::com::Automation<EBUMembershipDetails> {
public:
    EBUMembershipDetails() : Automation(&liveObjects()) {}
    std::string EBUNumber;
    std::string FirstName;
    std::string LastName;
    std::string CountyCode;
    std::string Location;
    static const dz::com::ClassMembers<EBUMembershipDetails>& members();
};

// The seven settings of any object that has them: ours directly, another
// (a copy of this library loaded elsewhere, a caller's own object) through
// its members by name.
dz::com::Ref<ParwellSettings> settingsFrom(const dz::com::DispatchRef& object);

} // namespace qelmembership
