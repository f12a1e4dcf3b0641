// The library's description: its classes, their creation and its type library.
#include "QelMembership/DatabaseObject.h"
#include "QelMembership/Server.h"

namespace qelmembership {

namespace {

// makeObject returns a Ref typed by class; returning it as a DispatchRef gives the four factories
// one signature, so that each can be stored in a class entry below.
dz::com::DispatchRef createMembershipDatabase() { return dz::com::makeObject<MembershipDatabase>(); }
dz::com::DispatchRef createParwellSettings() { return dz::com::makeObject<ParwellSettings>(); }
dz::com::DispatchRef createHandicaps() { return dz::com::makeObject<Handicaps>(); }
dz::com::DispatchRef createEBUMembershipDetails() { return dz::com::makeObject<EBUMembershipDetails>(); }

} // namespace

dz::com::ServerModule& serverModule() {
    // The static is filled once, on the first call. The lambda stores the factories' addresses and
    // must not run one: the constructor of ParwellSettings, for example, calls liveObjects(),
    // which would enter this function again while the static is still being initialised.
    static dz::com::ServerModule m = [] {
        using dz::com::Guid;
        namespace Q = QelMembership;
        // The anchor is an address in the library, by which it finds its own file.
        dz::com::ServerModule s(Q::kLibraryName, reinterpret_cast<const void*>(&createMembershipDatabase));
        s.addClass({Guid::fromString(Q::kMembershipDatabaseClsid), Q::kMembershipDatabaseProgId,
                    "MembershipDatabase", &createMembershipDatabase});
        s.addClass({Guid::fromString(Q::kParwellSettingsClsid), Q::kParwellSettingsProgId, "ParwellSettings",
                    &createParwellSettings});
        s.addClass({Guid::fromString(Q::kHandicapsClsid), Q::kHandicapsProgId, "Handicaps", &createHandicaps});
        s.addClass({Guid::fromString(Q::kEBUMembershipDetailsClsid), Q::kEBUMembershipDetailsProgId,
                    "EBUMembershipDetails", &createEBUMembershipDetails});
        // The interface ids are the same constants that the small classes give to interfaces() in
        // their members() tables. A change to one must reach both places.
        s.setTypeLib({Guid::fromString(Q::kTypeLibId), Q::kLibraryName, Q::kTypeLibMajor, Q::kTypeLibMinor,
                      Q::kTypeLibLcid,
                      {{Guid::fromString(Q::kMembershipDatabaseIid), "_MembershipDatabase"},
                       {Guid::fromString(Q::kParwellSettingsIid), "_ParwellSettings"},
                       {Guid::fromString(Q::kHandicapsIid), "_Handicaps"},
                       {Guid::fromString(Q::kEBUMembershipDetailsIid), "_EBUMembershipDetails"}}});
        return s;
    }();
    return m;
}

// The small classes' constructors pass this counter's address to Automation, so making the first
// object also builds the module.
dz::com::LiveCounter& liveObjects() { return serverModule().liveObjects(); }

} // namespace qelmembership
