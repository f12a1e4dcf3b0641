/*
 * Holds the working parts of the settings object and the tables through which late-bound callers
 * reach the three small classes by name. Each members() builds its table on the first call and
 * returns that same table afterwards. Settings start from SetDefaults, and a weighting from
 * outside passes through a setter that limits it, whether it is set in C++, late-bound or read
 * from a foreign object. Clone gives a separate object, while settingsFrom gives back the caller's
 * own object when that is a ParwellSettings, so later changes to it are shared.
 */
#include "QelMembership/SmallClasses.h"

#include "QelMembership/Args.h"
#include "platform/runtime/RuntimeError.h"

#include <cmath>

namespace qelmembership {

using dz::com::ClassMembers;
using dz::com::Guid;
using dz::com::Ref;

// A value out of range is moved to the nearer limit and raises no error: 30 becomes 50, 120
// becomes 100 and 75 stays.
void ParwellSettings::setSamePartnerWeighting(std::int16_t weighting) {
    samePartnerWeighting_ = weighting < 50 ? std::int16_t{50} : weighting > 100 ? std::int16_t{100} : weighting;
}

bool ParwellSettings::IncludesRegularPairAdjustment() const {
    // Differences below a hundred-thousandth are left from decimal text and
    // change no handicap.
    bool multiplier = std::fabs(RegularPairMultiplier - 1.0) > 0.00001;
    // The absolute value lets a deduction count as well: -0.5 is an adjustment, 0.000001 is not.
    bool add = std::fabs(RegularPairAdd) > 0.00001;
    return multiplier || add;
}

// The copy is made member by member into a new object. A setting added to the class has to be
// added here too, and to SetDefaults, members() and settingsFrom, or it is silently lost on the
// way.
Ref<ParwellSettings> ParwellSettings::Clone() const {
    auto c = dz::com::makeObject<ParwellSettings>();
    c->MaxWeeks = MaxWeeks;
    c->MaxResults = MaxResults;
    c->setSamePartnerWeighting(samePartnerWeighting_);
    c->RegularPairMultiplier = RegularPairMultiplier;
    c->RegularPairAdd = RegularPairAdd;
    c->UnknownPlayerHandicap = UnknownPlayerHandicap;
    c->Disabled = Disabled;
    return c;
}

// The constructor calls this as well, so these values and not the header's initialisers are what a
// new object ends up with.
void ParwellSettings::SetDefaults() {
    MaxWeeks = 0;
    MaxResults = 0;
    samePartnerWeighting_ = 50;
    RegularPairMultiplier = 1;
    RegularPairAdd = 0;
    UnknownPlayerHandicap = 50;
    Disabled = false;
}

const ClassMembers<ParwellSettings>& ParwellSettings::members() {
    static const auto m = [] {
        ClassMembers<ParwellSettings> t("ParwellSettings", QelMembership::kLibraryName);
        t.interfaces({Guid::fromString(QelMembership::kParwellSettingsIid)});
        t.field("MaxWeeks", 0x40030000, &ParwellSettings::MaxWeeks);
        t.field("MaxResults", 0x40030001, &ParwellSettings::MaxResults);
        t.field("RegularPairMultiplier", 0x40030003, &ParwellSettings::RegularPairMultiplier);
        t.field("RegularPairAdd", 0x40030004, &ParwellSettings::RegularPairAdd);
        t.field("UnknownPlayerHandicap", 0x40030005, &ParwellSettings::UnknownPlayerHandicap);
        t.field("Disabled", 0x40030006, &ParwellSettings::Disabled);
        // Clone returns a typed Ref, so the raw form is used to wrap it by hand as a DispatchRef
        // in a Variant.
        t.rawMethod("Clone", 0x60030003, [](ParwellSettings& s, std::vector<Variant>& a) {
            Args(a, 0, 0);
            return Variant(dz::com::DispatchRef(s.Clone()));
        });
        t.method("SetDefaults", 0x60030004, &ParwellSettings::SetDefaults);
        // The getter and the letter are two halves of one property and share one number. The
        // letter is the limiting setter, so a late-bound caller cannot store 30 either.
        t.getter("SamePartnerWeighting", 0x68030001, &ParwellSettings::SamePartnerWeighting);
        t.letter("SamePartnerWeighting", 0x68030001, &ParwellSettings::setSamePartnerWeighting);
        t.getter("IncludesRegularPairAdjustment", 0x68030000, &ParwellSettings::IncludesRegularPairAdjustment);
        t.method("AdjustRegularPair", 0x60030007, &ParwellSettings::AdjustRegularPair);
        return t;
    }();
    return m;
}

const ClassMembers<Handicaps>& Handicaps::members() {
    static const auto m = [] {
        ClassMembers<Handicaps> t("Handicaps", QelMembership::kLibraryName);
        t.interfaces({Guid::fromString(QelMembership::kHandicapsIid)});
        t.field("PartnershipHandicap", 0x40030000, &Handicaps::PartnershipHandicap);
        t.field("Player1Handicap", 0x40030001, &Handicaps::Player1Handicap);
        t.field("Player2Handicap", 0x40030002, &Handicaps::Player2Handicap);
        return t;
    }();
    return m;
}

const ClassMembers<EBUMembershipDetails>& EBUMembershipDetails::members() {
    static const auto m = [] {
        ClassMembers<EBUMembershipDetails> t("EBUMembershipDetails", QelMembership::kLibraryName);
        t.interfaces({Guid::fromString(QelMembership::kEBUMembershipDetailsIid)});
        t.field("EBUNumber", 0x40030000, &EBUMembershipDetails::EBUNumber);
        t.field("FirstName", 0x40030001, &EBUMembershipDetails::FirstName);
        t.field("LastName", 0x40030002, &EBUMembershipDetails::LastName);
        t.field("CountyCode", 0x40030003, &EBUMembershipDetails::CountyCode);
        t.field("Location", 0x40030004, &EBUMembershipDetails::Location);
        return t;
    }();
    return m;
}

// A null reference raises run-time error 91 before any member is read.
Ref<ParwellSettings> settingsFrom(const dz::com::DispatchRef& object) {
    if (!object) dz::rt::raiseRuntime(91);
    // This is another reference to the caller's object and not a copy: what the caller changes
    // later is seen by whoever keeps the result.
    if (auto* ours = dynamic_cast<ParwellSettings*>(object.get())) return Ref<ParwellSettings>(ours);
    dz::com::Object o(object);
    auto s = dz::com::makeObject<ParwellSettings>();
    // A foreign object is read once, by name, into a new object, so its later changes are not
    // followed. Its weighting goes through the setter and is limited like any other.
    s->MaxWeeks = o.get("MaxWeeks").toInt16();
    s->MaxResults = o.get("MaxResults").toInt16();
    s->setSamePartnerWeighting(o.get("SamePartnerWeighting").toInt16());
    s->RegularPairMultiplier = o.get("RegularPairMultiplier").toDouble();
    s->RegularPairAdd = o.get("RegularPairAdd").toDouble();
    s->UnknownPlayerHandicap = o.get("UnknownPlayerHandicap").toDouble();
    s->Disabled = o.get("Disabled").toBool();
    return s;
}

} // namespace qelmembership
