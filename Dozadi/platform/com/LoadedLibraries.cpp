#include "platform/com/LoadedLibraries.h"

namespace dz::com::detail {

std::mutex& libraryMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, Library>& serverLibraries() {
    // Never destroyed: libraries stay loaded for the life of the process.
    static auto* libs = new std::map<std::string, Library>();
    return *libs;
}

} // namespace dz::com::detail
