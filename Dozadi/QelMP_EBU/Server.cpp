// The library's identities and its class factory's creation function.
#include "QelMP_EBU/Calculator.h"
#include "platform/com/Server.h"

namespace qelmp_ebu {

namespace {

dz::com::DispatchRef createCalculator() { return dz::com::makeObject<Calculator>(); }

} // namespace

dz::com::ServerModule& serverModule() {
    static dz::com::ServerModule m = [] {
        using dz::com::Guid;
        // The anchor is an address in the library, by which it finds its own file.
        dz::com::ServerModule s(kLibraryName, reinterpret_cast<const void*>(&createCalculator));
        s.addClass({Guid::fromString(kCalculatorClsid), kCalculatorProgId, "Calculator", &createCalculator});
        s.setTypeLib({Guid::fromString(kTypeLibId), kLibraryName, 1, 1, 1033,
                      {{Guid::fromString(kCalculatorIid), "_Calculator"},
                       {Guid::fromString(kCalculatorIidV0), "Calculator___v0"}}});
        return s;
    }();
    return m;
}

dz::com::LiveCounter& liveObjects() { return serverModule().liveObjects(); }

} // namespace qelmp_ebu
