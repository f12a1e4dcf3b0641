/*
 * Parses the kernel release from uname; sscanf stops at the first mismatch, so "6.8-rc1" gives 6,
 * 8 and 0.
 */
#include "platform/process/SystemInfo.h"

#include <sys/utsname.h>

#include <cstdio>

namespace dz::process {

SystemVersion systemVersion() {
    SystemVersion v;
    struct utsname u {};
    if (::uname(&u) == 0) std::sscanf(u.release, "%u.%u.%u", &v.major, &v.minor, &v.build);
    return v;
}

} // namespace dz::process
