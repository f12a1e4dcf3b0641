// The prefix folder and its first-use layout.
#include "platform/fs/Prefix.h"

#include "platform/fs/Internal.h"
#include "platform/fs/Network.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace dz::fs {

namespace {

// Guards g_laidOut and g_generation together. layOut() runs while it is held and the mutex is not
// recursive, so nothing layOut() calls may go back through prefixRoot() or prefixGeneration().
std::mutex g_mutex;
std::filesystem::path g_laidOut; // the prefix last checked and laid out
// Goes up with each new layout and each reset, so a caller that remembers the number can tell that
// the prefix has changed since.
std::uint64_t g_generation = 1;

std::string sanitizeUser(std::string name) {
    std::string out;
    for (char c : name) {
        // The name becomes one folder under users, so separators, colons and control bytes are
        // dropped: "a/b" gives "ab". Without the cast, the bytes of a UTF-8 letter would be
        // negative where char is signed and would be dropped as control bytes.
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    // "." and ".." would name the users folder itself or its parent.
    if (out.empty() || out == "." || out == "..") out = "user";
    return out;
}

void makeLink(const std::filesystem::path& link, const std::filesystem::path& target) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // present and is left as it is.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(link, ec))) return;
    std::filesystem::create_directory_symlink(target, link, ec);
}

void layOut(const std::filesystem::path& root) {
    namespace sfs = std::filesystem;
    std::error_code ec;
    const sfs::path c = root / "drive_c";
    const std::string user = userName();
    const sfs::path home = c / "users" / user;
    const sfs::path roaming = home / "AppData" / "Roaming";
    const sfs::path userMenu = roaming / "Microsoft" / "Windows" / "Start Menu";
    const sfs::path commonMenu = c / "ProgramData" / "Microsoft" / "Windows" / "Start Menu";
    const sfs::path folders[] = {
        c / "Program Files" / "Common Files",
        c / "windows" / "system32",
        c / "windows" / "Fonts",
        c / "windows" / "temp",
        home / "Documents",
        home / "Desktop",
        home / "Music",
        home / "Pictures",
        home / "Videos",
        home / "Favorites",
        roaming / "Microsoft" / "Windows" / "SendTo",
        roaming / "Microsoft" / "Windows" / "Recent",
        roaming / "Microsoft" / "Windows" / "Templates",
        userMenu / "Programs" / "Startup",
        home / "AppData" / "Local" / "Temp",
        c / "users" / "Public" / "Documents",
        c / "users" / "Public" / "Desktop",
        c / "users" / "Public" / "Music",
        c / "users" / "Public" / "Pictures",
        c / "users" / "Public" / "Videos",
        commonMenu / "Programs" / "Startup",
        c / "ProgramData" / "Microsoft" / "Windows" / "Templates",
        root / "dosdevices",
        root / "registry",
        root / "unc",
    };
    // Parents are made too and an existing folder is no error. Failures go to ec and are not
    // looked at, so one folder that cannot be made does not stop the others.
    for (const auto& f : folders) sfs::create_directories(f, ec);
    // The registry's folder holds the user's store: the user's alone.
    keepHostPathToOwner(root / "registry");
    // A relative target is resolved from dosdevices, so c: still works after the whole prefix
    // folder has been moved.
    makeLink(root / "dosdevices" / "c:", "../drive_c");
    makeLink(root / "dosdevices" / "z:", "/");
}

} // namespace

// An absolute path without "." or ".." and without a trailing separator, so
// that the prefix compares equal however the variable spells it.
static std::filesystem::path tidy(std::filesystem::path p) {
    std::error_code ec;
    if (p.is_relative()) p = std::filesystem::current_path(ec) / p;
    p = p.lexically_normal();
    // "/a/b/" has an empty last component after normalizing, and its parent path is "/a/b". The
    // root has no file name either and stays.
    if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
    return p;
}

std::filesystem::path prefixRootPath() {
    if (const char* p = std::getenv("DOZADI_PREFIX"); p && *p) return tidy(p);
    std::filesystem::path base;
    // A relative XDG_DATA_HOME is ignored, as if it were not set.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x && x[0] == '/') {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
        }
        base = std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share";
    }
    return tidy(base / "dozadi");
}

std::filesystem::path prefixRoot() {
    std::filesystem::path root = prefixRootPath();
    std::lock_guard lock(g_mutex);
    // Only the last prefix is remembered, so going from one to another and back lays the first out
    // again, which keeps its existing folders and links. The root is recorded even when making it
    // failed; it is tried again only after a change of prefix or a reset.
    if (root != g_laidOut) {
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
        layOut(root);
        g_laidOut = root;
        ++g_generation;
    }
    return root;
}

bool keepHostPathToOwner(const std::filesystem::path& host, std::error_code* ec) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        if (ec) *ec = std::error_code(errno, std::generic_category());
        return false;
    }
    const mode_t mode = st.st_mode & 07777;
    // chmod is called only when a group or other bit is set: 0755 & 077 is 055, so the mode
    // becomes 0700. A file already at 0600 succeeds without a change.
    if ((mode & 077) != 0 && ::chmod(host.c_str(), mode & ~static_cast<mode_t>(077)) != 0) {
        if (ec) *ec = std::error_code(errno, std::generic_category());
        return false;
    }
    if (ec) ec->clear();
    return true;
}

std::string userName() {
    if (const char* u = std::getenv("USER"); u && *u) return sanitizeUser(u);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return sanitizeUser(pw->pw_name);
    return "user";
}

std::uint64_t prefixGeneration() {
    // Called before the lock is taken, since it takes the same mutex. It also notices a changed
    // environment variable, so the number returned belongs to the prefix in force now.
    prefixRoot();
    std::lock_guard lock(g_mutex);
    return g_generation;
}

void resetForTesting() {
    {
        std::lock_guard lock(g_mutex);
        // No root equals the empty path, so the next prefixRoot() lays out again even for the same
        // folder.
        g_laidOut.clear();
        ++g_generation;
    }
    resetPathState();
    treatAsNetworkFolderForTesting({});
}

} // namespace dz::fs
