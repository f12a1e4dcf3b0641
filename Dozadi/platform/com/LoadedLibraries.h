// The process's one table of loaded in-process libraries (canonical host
// path to handle) and its lock. It lives in a shared library of its own, so
// that a program and every library it loads that also links the object
// layer (a control library creating another library's control) share one
// table instead of keeping one each.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace dz::com::detail {

std::mutex& libraryMutex();
std::map<std::string, void*>& loadedLibraries();

} // namespace dz::com::detail
