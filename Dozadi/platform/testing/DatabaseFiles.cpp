#include "platform/testing/DatabaseFiles.h"

#include "platform/testing/Processes.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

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
    // A line reads "3: POSIX  ADVISORY  READ 4711 fd:01:123456 1073741826 1073741826"
    // (device major and minor in hex, then the inode); one with "->" after
    // the number is a request still waiting. Inode numbers repeat across
    // file systems, so the device must match too, except on an overlay,
    // whose files' locks the kernel lists under the device beneath it: there
    // the inode alone decides.
    struct statfs where {};
    const bool overlay = ::statfs(file.c_str(), &where) == 0 && static_cast<unsigned long>(where.f_type) == 0x794c7630UL;
    char device[32];
    std::snprintf(device, sizeof device, "%02x:%02x:", major(st.st_dev), minor(st.st_dev));
    const std::string self = std::to_string(::getpid());
    const std::string inode = ":" + std::to_string(static_cast<unsigned long long>(st.st_ino));
    const std::string exact = device + std::to_string(static_cast<unsigned long long>(st.st_ino));
    std::ifstream in("/proc/locks");
    int byInode = 0, byDeviceAndInode = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, pid, at;
        words >> number >> kind;
        if (kind != "POSIX") continue;
        words >> mode >> access >> pid >> at;
        if (pid != self || at.size() <= inode.size()) continue;
        if (at.compare(at.size() - inode.size(), inode.size(), inode) != 0) continue;
        ++byInode;
        if (at == exact) ++byDeviceAndInode;
    }
    return overlay ? byInode : byDeviceAndInode;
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

std::filesystem::path sqlitePeerProgram() { return buildDir() / "bin" / "dz-sqlite-peer"; }

namespace {

// Runs the peer program with the arguments and answers its exit code.
int runPeer(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{sqlitePeerProgram().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess child = ChildProcess::start(command, {});
    if (!child.started()) return -1;
    return child.wait();
}

} // namespace

int runSqlitePeer(const std::string& command, const std::filesystem::path& file) {
    return runPeer({command, file.string()});
}

int runSqlitePeerCountingRows(const std::filesystem::path& file, const std::string& table, long long count) {
    return runPeer({"rows", file.string(), table, std::to_string(count)});
}

} // namespace dz::testing
