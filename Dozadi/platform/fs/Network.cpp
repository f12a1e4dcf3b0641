// Shares through links in the prefix; the host's file-system type.
#include "platform/fs/Network.h"

#include "platform/fs/Internal.h"
#include "platform/fs/Prefix.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dz::fs {

namespace sfs = std::filesystem;

namespace {

sfs::path uncFolder() { return prefixRoot() / "unc"; }

// A server or share name must stay one entry of its folder.
bool isShareName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The entry of a host folder with this name, the exact name first, else one
// equal without regard to case; nothing when there is none.
std::optional<sfs::path> entryIn(const sfs::path& folder, std::string_view name) {
    std::error_code ec;
    sfs::path exact = folder / std::string(name);
    if (sfs::exists(sfs::symlink_status(exact, ec))) return exact;
    if (std::optional<std::string> found = findNameInFolder(folder.native(), name)) return folder / *found;
    return std::nullopt;
}

// File-system types (statfs's f_type) of file systems that several machines
// use at once.
constexpr std::uint32_t kNetworkTypes[] = {
    0x00006969, // NFS
    0x0000517B, // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x65735546, // FUSE (sshfs, rclone and other mounts served by a program)
    0x01021997, // 9P
    0x5346414F, // AFS
    0x6B414653, // kAFS
    0x73757245, // Coda
    0x00C36400, // Ceph
    0x0000564C, // NCP
    0x01161970, // GFS2, a disk shared by a cluster
    0x7461636F, // OCFS2, the same
};

std::mutex g_testMutex;
std::vector<sfs::path> g_testNetworkFolders;
std::atomic<bool> g_anyTestNetworkFolder{false};

// The path with every link resolved as far as it exists, so that a folder
// reached through a share's or a drive's link compares with the folder itself.
sfs::path resolved(const sfs::path& p) {
    std::error_code ec;
    sfs::path abs = p.is_absolute() ? p : sfs::absolute(p, ec);
    sfs::path r = sfs::weakly_canonical(abs, ec);
    return ec ? abs.lexically_normal() : r;
}

bool isAtOrBelow(const sfs::path& p, const sfs::path& folder) {
    auto f = folder.begin(), fe = folder.end();
    auto q = p.begin(), qe = p.end();
    for (; f != fe; ++f, ++q) {
        if (f->empty() && std::next(f) == fe) return true; // a trailing separator
        if (q == qe || *f != *q) return false;
    }
    return true;
}

// The folders a test marked reach the programs it starts and the copies of
// this layer inside the libraries it loads through this variable (folders
// separated by newlines).
constexpr const char* kTestNetworkFoldersVariable = "DOZADI_NETWORK_FOLDERS_FOR_TESTING";

bool markedForTesting(const sfs::path& host) {
    const char* inherited = std::getenv(kTestNetworkFoldersVariable);
    if (!g_anyTestNetworkFolder.load() && !(inherited && *inherited)) return false;
    const sfs::path p = resolved(host);
    if (inherited) {
        const std::string folders = inherited;
        for (std::size_t at = 0; at < folders.size();) {
            std::size_t end = folders.find('\n', at);
            if (end == std::string::npos) end = folders.size();
            if (end > at && isAtOrBelow(p, sfs::path(folders.substr(at, end - at)))) return true;
            at = end + 1;
        }
    }
    std::lock_guard lock(g_testMutex);
    for (const sfs::path& folder : g_testNetworkFolders)
        if (isAtOrBelow(p, folder)) return true;
    return false;
}

} // namespace

sfs::path linkedFolder(const sfs::path& link) {
    char buffer[4096];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n >= 0) {
        if (static_cast<size_t>(n) == sizeof buffer) return {};
        sfs::path target(std::string(buffer, static_cast<size_t>(n)));
        if (target.is_relative()) target = link.parent_path() / target;
        target = target.lexically_normal();
        if (!target.has_filename() && target != target.root_path()) target = target.parent_path();
        return target;
    }
    struct stat st {};
    if (errno == EINVAL && ::stat(link.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return link; // a folder, not a link
    return {};
}

sfs::path shareRoot(std::string_view server, std::string_view share) {
    if (!isShareName(server) || !isShareName(share)) return {};
    const std::optional<sfs::path> serverFolder = entryIn(uncFolder(), server);
    if (!serverFolder) return {};
    const std::optional<sfs::path> link = entryIn(*serverFolder, share);
    return link ? linkedFolder(*link) : sfs::path();
}

bool addShare(std::string_view server, std::string_view share, const sfs::path& hostFolder) {
    if (!isShareName(server) || !isShareName(share)) return false;
    std::error_code ec;
    const sfs::path target = hostFolder.is_absolute() ? hostFolder : sfs::absolute(hostFolder, ec);
    if (ec || target.empty()) return false;
    const sfs::path unc = uncFolder();
    sfs::create_directories(unc, ec);
    sfs::path serverFolder = entryIn(unc, server).value_or(unc / std::string(server));
    sfs::create_directories(serverFolder, ec);
    if (ec) return false;
    // An existing link keeps the case it was made with. The new link is made
    // beside it and renamed over it, so that no other program finds the share
    // missing in between.
    const sfs::path link = entryIn(serverFolder, share).value_or(serverFolder / std::string(share));
    static std::atomic<unsigned> counter{0};
    const sfs::path temp = serverFolder / (".link." + std::to_string(::getpid()) + "." + std::to_string(counter++));
    sfs::create_directory_symlink(target, temp, ec);
    if (ec) return false;
    sfs::rename(temp, link, ec);
    if (ec) {
        std::error_code ignored;
        sfs::remove(temp, ignored);
        return false;
    }
    return true;
}

bool removeShare(std::string_view server, std::string_view share) {
    if (!isShareName(server) || !isShareName(share)) return false;
    const std::optional<sfs::path> serverFolder = entryIn(uncFolder(), server);
    if (!serverFolder) return false;
    const std::optional<sfs::path> link = entryIn(*serverFolder, share);
    if (!link) return false;
    std::error_code ec;
    // Only the link goes: a folder standing in its place is the user's.
    if (!sfs::is_symlink(sfs::symlink_status(*link, ec))) return false;
    if (!sfs::remove(*link, ec) || ec) return false;
    sfs::remove(*serverFolder, ec); // once its last share has gone; kept otherwise
    return true;
}

bool isOnNetworkFileSystem(const sfs::path& host) {
    if (host.empty()) return false;
    if (markedForTesting(host)) return true;
    sfs::path p = host;
    struct statfs st {};
    while (::statfs(p.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return false;
        if (!p.has_relative_path()) return false;
        p = p.parent_path();
    }
    const auto type = static_cast<std::uint32_t>(st.f_type);
    for (std::uint32_t t : kNetworkTypes)
        if (type == t) return true;
    return false;
}

void treatAsNetworkFolderForTesting(const sfs::path& hostFolder) {
    std::lock_guard lock(g_testMutex);
    if (hostFolder.empty()) {
        g_testNetworkFolders.clear();
    } else {
        g_testNetworkFolders.push_back(resolved(hostFolder));
    }
    g_anyTestNetworkFolder = !g_testNetworkFolders.empty();
    std::string folders;
    for (const sfs::path& folder : g_testNetworkFolders) folders += folder.string() + "\n";
    if (folders.empty()) ::unsetenv(kTestNetworkFoldersVariable);
    else ::setenv(kTestNetworkFoldersVariable, folders.c_str(), 1);
}

} // namespace dz::fs
