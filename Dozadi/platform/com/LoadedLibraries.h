// The process's one table of libraries loaded for their objects (by the
// path the registry names) and its lock. It lives in a shared library of
// its own, so that a program and every library it loads that also links the
// object layer (a control library creating another library's control)
// share one table instead of keeping one each.
#pragma once

#include "platform/com/Library.h"

#include <map>
#include <mutex>
#include <string>

namespace dz::com::detail {

std::mutex& libraryMutex();
// Every library loaded for its objects, kept loaded for the life of the process.
std::map<std::string, Library>& serverLibraries();

} // namespace dz::com::detail
