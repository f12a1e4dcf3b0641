/*
 * Starts processes by fork, by posix_spawn or through the shell, and turns the way they end into
 * one exit code, with -1 for an end by signal or a failed start. Forked copies and ChildProcess
 * share waitFor, which collects a child's status once; ChildProcess then forgets the id so that it
 * is not waited for again. The limit functions change the calling process itself and so belong
 * inside a forked copy.
 */
#include "platform/testing/Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

extern char** environ;

namespace dz::testing {

namespace {
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

int waitFor(int pid) {
    int status = 0;
    int r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid ? exitCodeOf(status) : -1;
}
} // namespace

// The copy leaves through _exit, which skips exit handlers and does not write out stdio buffers
// inherited from the parent, so the parent's pending output does not appear twice. Catching
// everything keeps an exception from unwinding into the copied test runner.
int runInChild(const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int code = 3;
        try {
            code = fn();
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    return waitFor(pid);
}

void limitFileSizes(unsigned long long bytes) {
    // Past the limit a write fails (EFBIG) instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit{};
    // The hard limit is lowered too, so an ordinary process cannot raise it again.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

bool limitMemoryGrowth(unsigned long long bytes) {
    // The first figure of statm is the address space's size in pages.
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages)) return false;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return false;
    struct rlimit limit{};
    // With 50000 pages of 4096 bytes in use and 1000000 asked for, the limit is 204800000 +
    // 1000000 bytes. It counts address space, so mappings use it up as well as the heap.
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages * static_cast<unsigned long long>(pageSize) + bytes);
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

int runShell(const std::string& commandLine) {
    // system answers a wait status, not an exit code: on Linux an exit with 3 arrives as 768 and
    // must be decoded.
    const int status = std::system(commandLine.c_str());
    return status < 0 ? -1 : exitCodeOf(status);
}

// The program is started by path without a search of the PATH, so argv[0] must lead to the file.
// An empty argv or a failed spawn gives an object whose started() is false. Standard error is
// still shared with the test.
ChildProcess ChildProcess::start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment) {
    if (argv.empty()) return ChildProcess(-1);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& e : extraEnvironment) env.push_back(e);
    // Pointers are taken only once env has its final size, since growing it could move the
    // strings.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args.front().c_str(), &quiet, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    return ChildProcess(rc == 0 ? pid : -1);
}

// The source gives up the id, so only one of the two objects waits for the child.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

// Does not end the child: it blocks until the child ends by itself, which keeps it from staying
// behind as a zombie.
ChildProcess::~ChildProcess() {
    if (pid_ > 0) waitFor(pid_);
}

int ChildProcess::wait() {
    if (pid_ <= 0) return -1;
    const int code = waitFor(pid_);
    // After this started() is false, a second wait() answers -1, and the destructor has nothing to
    // do.
    pid_ = -1;
    return code;
}

// Signal 0 delivers nothing and only checks that the process can be signalled. Ids of 0 and below
// are refused because kill takes them to mean groups of processes.
bool processIsRunning(int pid) { return pid > 0 && ::kill(pid, 0) == 0; }

void terminateProcess(int pid) {
    if (pid > 0) ::kill(pid, SIGTERM);
}

} // namespace dz::testing
