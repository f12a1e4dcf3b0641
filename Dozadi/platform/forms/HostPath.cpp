#include "platform/forms/HostPath.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace dz::forms {
namespace {
std::filesystem::path prefix() {
    if (const char* p = std::getenv("DOZADI_PREFIX"); p && *p) return p;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "dozadi";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/tmp") / ".local/share/dozadi";
}

std::filesystem::path driveFolder(char letter) {
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (letter == 'z') return "/";
    if (letter == 'c') return prefix() / "drive_c";
    std::error_code ec;
    auto link = prefix() / "dosdevices" / (std::string(1, letter) + ":");
    auto target = std::filesystem::canonical(link, ec);
    return ec ? link : target;
}
} // namespace

std::string hostPathOf(std::string_view win) {
    std::string rest;
    std::filesystem::path root;
    if (win.size() >= 2 && std::isalpha(static_cast<unsigned char>(win[0])) && win[1] == ':') {
        root = driveFolder(win[0]);
        rest = std::string(win.substr(2));
    } else {
        rest = std::string(win);
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    if (root.empty()) return rest;
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return (root / rest).lexically_normal().string();
}

std::string windowsPathOf(std::string_view host) {
    std::filesystem::path p = std::filesystem::path(std::string(host)).lexically_normal();
    auto c = (prefix() / "drive_c").lexically_normal();
    std::string ps = p.string(), cs = c.string();
    std::string out;
    if (ps.rfind(cs, 0) == 0 && (ps.size() == cs.size() || ps[cs.size()] == '/'))
        out = "C:" + (ps.size() == cs.size() ? std::string("/") : ps.substr(cs.size()));
    else
        out = "Z:" + ps;
    for (char& ch : out)
        if (ch == '/') ch = '\\';
    return out;
}

} // namespace dz::forms
