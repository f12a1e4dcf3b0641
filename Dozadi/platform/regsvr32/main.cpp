// The suite's registration program, taking the switches of the Windows one:
//
//   regsvr32 [/s] [/u] "path"
//
// /s runs silently (no success message), /u unregisters instead of
// registering; switches may also be written with "-" and in either case. The
// path may be a Windows path (C:\..., Z:\...) or a host path. The library is
// loaded and its DllRegisterServer (or DllUnregisterServer) called.
//
// Exit codes: 0 success, 1 bad command line, 3 the library failed to load,
// 4 it lacks the entry point, 5 the entry point failed. A failure is always
// reported on standard error, even with /s, since no window can be shown.
//
// Every run also places this program in the prefix's System folder as
// "regsvr32.exe" (a symbolic link), so that a Windows command line naming
// C:\windows\system32\regsvr32.exe reaches it; `--install` does only that.
#include "platform/com/Creation.h"
#include "platform/fs/Paths.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool isSwitch(const std::string& a, char letter) {
    return a.size() == 2 && (a[0] == '/' || a[0] == '-') && (a[1] == letter || a[1] == letter - 'a' + 'A');
}

int usage() {
    std::fprintf(stderr, "Usage: regsvr32 [/s] [/u] \"path of the library\"\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    bool silent = false, unregister = false, installOnly = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (isSwitch(a, 's')) silent = true;
        else if (isSwitch(a, 'u')) unregister = true;
        else if (isSwitch(a, 'i') || isSwitch(a, 'n') || isSwitch(a, 'c')) continue; // accepted, not used
        else if (a.size() > 2 && (a[0] == '/' || a[0] == '-') && (a[1] == 'i' || a[1] == 'I') && a[2] == ':')
            continue; // "/i:command line", accepted, not used
        else if (a == "--install") installOnly = true;
        else if (!a.empty() && (a[0] == '/' || a[0] == '-') && a.size() == 2) return usage();
        else paths.push_back(a);
    }

    const std::filesystem::path self = dz::fs::currentExecutablePath();
    if (!self.empty()) dz::com::installRegistrationProgram(self);
    if (installOnly) return 0;

    if (paths.size() != 1) return usage();
    try {
        dz::com::RegistrationResult r = dz::com::registerLibrary(paths.front(), unregister);
        if (r.exitCode != 0) {
            std::fprintf(stderr, "regsvr32: %s\n", r.message.c_str());
            return r.exitCode;
        }
        if (!silent) std::printf("%s\n", r.message.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "regsvr32: %s\n", e.what());
        return 5;
    }
}
