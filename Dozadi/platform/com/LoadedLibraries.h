// The process's one table of libraries loaded for their objects (by the
// path the registry names) and its lock. It lives in a shared library of
// its own, so that a program and every library it loads that also links the
// object layer (a control library creating another library's control)
// share one table instead of keeping one each.
#pragma once

#include "platform/com/Library.h"

#include <cstdint>
#include <map>
#include <optional>
#include <mutex>
#include <string>

namespace dz::com::detail {

std::mutex& libraryMutex();
// Every library loaded for its objects, kept loaded for the life of the process.
std::map<std::string, Library>& serverLibraries();

// The error a class factory's creation raised, kept for the calling thread
// so that CreateObject can raise it to its caller (whichever library the
// factory lives in).
struct CreationError {
    std::int32_t number = 0;
    std::string source;
    std::string description;
};
void setCreationError(std::optional<CreationError> e);
std::optional<CreationError> takeCreationError();

} // namespace dz::com::detail
