#include "platform/com/LoadedLibraries.h"

namespace dz::com::detail {

std::mutex& libraryMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, void*>& loadedLibraries() {
    // Never destroyed: libraries stay loaded for the life of the process.
    static auto* libs = new std::map<std::string, void*>();
    return *libs;
}

} // namespace dz::com::detail
