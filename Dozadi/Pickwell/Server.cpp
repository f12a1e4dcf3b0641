// The library's description: its classes, their registration as controls
// and the type library.
#include "Pickwell/DateSelector.h"
#include "Pickwell/Library.h"
#include "Pickwell/TextSelector.h"
#include "Pickwell/TimeSelector.h"

namespace pickwell {

namespace {

dz::com::DispatchRef createDateSelector() { return dz::com::makeObject<DateSelector>(); }
dz::com::DispatchRef createTextSelector() { return dz::com::makeObject<TextSelector>(); }
dz::com::DispatchRef createTimeSelector() { return dz::com::makeObject<TimeSelector>(); }

// Builds one class entry from plain strings. The second field is a dotted name, so "TextSelector"
// becomes kLibraryName, a full stop and "TextSelector". The clsid text must be one that
// Guid::fromString can read.
dz::com::ServerClass controlClass(const char* clsid, const char* name, dz::com::CreateFn create, int bitmap) {
    dz::com::ServerClass c{dz::com::Guid::fromString(clsid), std::string(kLibraryName) + "." + name, name, create};
    c.control = true;
    c.miscStatus = kMiscStatus;
    c.toolboxBitmap = bitmap;
    return c;
}

} // namespace

dz::com::ServerModule& serverModule() {
    // Built on the first call and kept for the life of the process. The entry points and
    // liveObjects() all reach this one instance, so the classes are added once.
    static dz::com::ServerModule m = [] {
        using dz::com::Guid;
        dz::com::ServerModule s(kLibraryName, reinterpret_cast<const void*>(&createDateSelector));
        s.addClass(controlClass(kTextSelectorClsid, "TextSelector", &createTextSelector, 30000));
        s.addClass(controlClass(kDateSelectorClsid, "DateSelector", &createDateSelector, 30001));
        s.addClass(controlClass(kTimeSelectorClsid, "TimeSelector", &createTimeSelector, 30002));
        // The date selector's two names each appear twice with different identifiers, so an entry
        // here is told apart by its identifier and not by its name.
        s.setTypeLib({Guid::fromString(kTypeLibId), kLibraryName, 2, 2, 1033,
                      {{Guid::fromString(kDateSelectorIid), "_DateSelector"},
                       {Guid::fromString(kDateSelectorEventsIid), "__DateSelector"},
                       {Guid::fromString(kDateSelectorIidV1), "_DateSelector"},
                       {Guid::fromString(kDateSelectorEventsIidV1), "__DateSelector"},
                       {Guid::fromString(kTextSelectorIid), "_TextSelector"},
                       {Guid::fromString(kTextSelectorEventsIid), "__TextSelector"},
                       {Guid::fromString(kTimeSelectorIid), "_TimeSelector"},
                       {Guid::fromString(kTimeSelectorEventsIid), "__TimeSelector"}}});
        return s;
    }();
    return m;
}

// The controls hand this counter to their base class when constructed, so creating one also builds
// the module if nothing has asked for it yet.
dz::com::LiveCounter& liveObjects() { return serverModule().liveObjects(); }

} // namespace pickwell
