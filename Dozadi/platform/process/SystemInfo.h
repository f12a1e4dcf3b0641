// What the running system says of itself.
#pragma once

namespace dz::process {

// The system's version as major, minor and build numbers (GetVersionEx):
// here the host kernel's release, each part 0 when it does not say.
struct SystemVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
};
SystemVersion systemVersion();

} // namespace dz::process
