// The library's description: the clock control and its property page, and
// the type library.
#include "Dialwick/AppearancePage.h"
#include "Dialwick/Clock.h"
#include "platform/com/Server.h"

namespace dialwick {

namespace {

// Describes the library to its host: which classes it offers, under which ids, and how each is
// made. Both class entries pair their ids with a factory, createClock or createPage, that makes a
// new object. serverModule fills in the description on its first call, and liveObjects reaches the
// counter through that same module.
dz::com::DispatchRef createClock() { return dz::com::makeObject<Clock>(); }
dz::com::DispatchRef createPage() { return dz::com::makeObject<AppearancePage>(); }

} // namespace

dz::com::ServerModule& serverModule() {
    // The static is initialised once, by the first caller, and later calls return the same module
    // by reference, so registration details and the live count stay in one place.
    static dz::com::ServerModule m = [] {
        using dz::com::Guid;
        dz::com::ServerModule s("Dialwick", reinterpret_cast<const void*>(&createClock));
        dz::com::ServerClass clock{Guid::fromString(kClockClsid), "Dialwick.Clockface.1", "Clock", &createClock};
        clock.description = "Dialwickface";
        clock.versionIndependentProgId = "Dialwick.Clockface";
        clock.control = true;
        clock.insertable = true;
        clock.miscStatus = 131473;
        clock.toolboxBitmap = 1;
        clock.version = "1.0";
        clock.replaceClassKey = true;
        s.addClass(clock);
        dz::com::ServerClass page{Guid::fromString(kPageClsid), "ClockPPAppear.ClockPPAppear.1", "ClockPPAppear",
                                  &createPage};
        page.description = "ClockPPAppear Class";
        page.versionIndependentProgId = "ClockPPAppear.ClockPPAppear";
        // Keeps the TypeLib key out of the page's registration; the clock's entry leaves this
        // setting alone and gets the key.
        page.typeLib = false;
        page.replaceClassKey = true;
        s.addClass(page);
        s.setTypeLib({Guid::fromString(kTypeLibId), "DialwickLib", 1, 0, 1033,
                      {{Guid::fromString(kClockIid), "IClock"}, {Guid::fromString(kClockEventsIid), "_ClockEvents"}}});
        // The type library stays registered: other libraries' hosts may describe the clock through it.
        s.keepTypeLibOnUnregister();
        return s;
    }();
    return m;
}

dz::com::LiveCounter& liveObjects() { return serverModule().liveObjects(); }

} // namespace dialwick
