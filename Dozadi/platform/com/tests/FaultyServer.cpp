// An in-process library for the tests of the object layer whose description
// cannot be built: every use of it throws inside the library.
#include "platform/com/Com.h"

#include <stdexcept>

using namespace dz::com;

namespace {

ServerModule& module() {
    static ServerModule m = []() -> ServerModule { throw std::runtime_error("the library cannot describe itself"); }();
    return m;
}

} // namespace

DZ_COM_EXPORT_SERVER(module())
