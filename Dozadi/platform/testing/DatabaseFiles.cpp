#include "platform/testing/DatabaseFiles.h"

#include "platform/testing/Processes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dz::testing {

namespace {

bool identify(const std::filesystem::path& file, struct stat& st) { return ::stat(file.c_str(), &st) == 0; }

std::filesystem::path buildDir() {
    const char* dir = std::getenv("DOZADI_BUILD_DIR");
    if (dir && *dir) return dir;
    // Beside the running test: build/bin/<test> or build/<folder>/<test>.
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    for (std::filesystem::path p = self.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (std::filesystem::exists(p / "CMakeCache.txt", ec)) return p;
    return {};
}

} // namespace

int posixLocksHeld(const std::filesystem::path& file) {
    struct stat st {};
    if (!identify(file, st)) return 0;
    // A line reads "3: POSIX  ADVISORY  READ 4711 fd:01:123456 1073741826 1073741826";
    // one with "->" after the number is a request still waiting. The device
    // numbers are left out of the match: on some file systems they differ
    // from the ones stat gives, the inode number does not.
    std::ifstream in("/proc/locks");
    const std::string self = std::to_string(::getpid());
    const std::string inode = ":" + std::to_string(static_cast<unsigned long long>(st.st_ino));
    int count = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, pid, where;
        words >> number >> kind;
        if (kind != "POSIX") continue;
        words >> mode >> access >> pid >> where;
        if (pid != self || where.size() <= inode.size()) continue;
        if (where.compare(where.size() - inode.size(), inode.size(), inode) == 0) ++count;
    }
    return count;
}

int descriptorsOpenOn(const std::filesystem::path& file) {
    struct stat target {};
    if (!identify(file, target)) return 0;
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_ino == target.st_ino && st.st_dev == target.st_dev)
            ++count;
    }
    return count;
}

int runSqlitePeer(const std::string& command, const std::filesystem::path& file) {
    const std::filesystem::path peer = buildDir() / "bin" / "dz-sqlite-peer";
    ChildProcess child = ChildProcess::start({peer.string(), command, file.string()}, {});
    if (!child.started()) return -1;
    return child.wait();
}

} // namespace dz::testing
