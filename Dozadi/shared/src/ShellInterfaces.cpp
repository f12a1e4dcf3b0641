/*
 * Looks up a special folder's path by its number, optionally asking the shell to create it.
 * Failures and exceptions give an empty string.
 */
#include "shared/ShellInterfaces.h"

#include "platform/shell/Shell.h"
#include "shared/BridgeShares.h"

namespace ShellInterfaces {

std::string GetSpecialFolder(std::int32_t csidl, bool createIfMissing) {
    try {
        std::int32_t number = csidl;
        if (createIfMissing) number |= CSIDL_FLAG_CREATE;
        std::string path;
        long rc = dz::shell::shGetFolderPath(number, path);
        // The path ends at its first NUL; without one, find returns npos and substr keeps
        // everything.
        if (rc == 0 || rc == 1) return path.substr(0, path.find('\0'));
        if (number == CSIDL_COMMON_DOCUMENTS) return GetSpecialFolder(CSIDL_PERSONAL, createIfMissing);
        return {};
    } catch (const std::exception& e) {
        BridgeShares::LogDiagnostic(std::string("SHGetFolderPath error: ") + e.what());
        return {};
    }
}

} // namespace ShellInterfaces
