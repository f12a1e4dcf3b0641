#include "platform/com/LoadedLibraries.h"

#include <utility>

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

namespace {
std::optional<CreationError>& creationError() {
    thread_local std::optional<CreationError> e;
    return e;
}
} // namespace

void setCreationError(std::optional<CreationError> e) { creationError() = std::move(e); }

std::optional<CreationError> takeCreationError() { return std::exchange(creationError(), std::nullopt); }

} // namespace dz::com::detail
