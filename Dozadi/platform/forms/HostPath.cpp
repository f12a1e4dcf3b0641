#include "platform/forms/HostPath.h"

#include "platform/fs/Paths.h"

#include <cctype>

namespace dz::forms {

std::string hostPathOf(std::string_view win) {
    const bool drive = win.size() >= 2 && std::isalpha(static_cast<unsigned char>(win[0])) && win[1] == ':';
    const bool network = win.size() >= 2 && (win[0] == '\\' || win[0] == '/') && (win[1] == '\\' || win[1] == '/');
    if (drive || network) return dz::fs::hostPath(win).string();
    // A relative name stays relative to whatever folder the caller joins it to.
    std::string rest(win);
    for (char& c : rest)
        if (c == '\\') c = '/';
    return rest;
}

std::string windowsPathOf(std::string_view host) { return dz::fs::windowsPath(std::filesystem::path(std::string(host))); }

} // namespace dz::forms
