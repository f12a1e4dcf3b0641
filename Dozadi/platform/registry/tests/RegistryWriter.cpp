// Helper for the two-process test: writes <count> values named
// "<tag>-<n>" under HKCU\Software\Concurrent and HKLM\Software\Concurrent,
// one transaction each, as fast as it can.
#include "platform/registry/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <tag> <count>\n", argv[0]);
        return 2;
    }
    const std::string tag = argv[1];
    const int count = std::atoi(argv[2]);
    using namespace dz::reg;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const std::string name = tag + "-" + std::to_string(i);
        if (!setString(HKEY_CURRENT_USER, "Software\\Concurrent", name, tag + " value " + std::to_string(i)))
            ++failures;
        if (!setDword(HKEY_LOCAL_MACHINE, "Software\\Concurrent", name, static_cast<std::uint32_t>(i))) ++failures;
    }
    if (failures) std::fprintf(stderr, "%s: %d writes failed\n", tag.c_str(), failures);
    return failures ? 1 : 0;
}
