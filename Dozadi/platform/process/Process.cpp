/*
 * Starts programs from Windows-style command lines as child processes, and keeps the registry list
 * of files to delete or move at a restart. Process::start resolves the line to a host file, forks,
 * and learns through a pipe whether the exec worked; wait then polls the child, and is the one
 * place that records its end and exit code. The pending list has no copy in memory: readPending
 * and writePending convert the whole registry value on each use, and the public functions work on
 * the pairs between them.
 */
#include "platform/process/Process.h"

#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dz::process {

namespace {

const char* kSessionManager = "System\\CurrentControlSet\\Control\\Session Manager";
const char* kPendingValue = "PendingFileRenameOperations";

// A colon counts as well, so "C:tool" is taken as a path and is not searched for in the system
// folders.
bool hasFolderPart(std::string_view name) {
    return name.find('\\') != std::string_view::npos || name.find('/') != std::string_view::npos ||
           name.find(':') != std::string_view::npos;
}

// The dot must come after the last separator: in "C:\my.app\tool" the dot is at 5 and the last
// backslash at 9, so there is no extension.
bool hasExtension(std::string_view name) {
    std::size_t slash = name.find_last_of("\\/:");
    std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

std::string join(const std::string& folder, std::string_view name) {
    if (folder.empty())
        return std::string(name);
    return folder + (folder.back() == '\\' ? "" : "\\") + std::string(name);
}

// Makes a program file runnable; false when it is no program this host runs.
bool makeRunnable(const std::filesystem::path& host) {
    // A file that can already be executed is accepted without a look at its contents; the exec
    // will tell if it is no program.
    if (::access(host.c_str(), X_OK) == 0)
        return true;
    std::ifstream in(host, std::ios::binary);
    char head[4] = {};
    in.read(head, 4);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    bool elf = in.gcount() == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0;
    // Two bytes are enough here, so a very short script is still recognised when fewer than four
    // could be read.
    bool script = in.gcount() >= 2 && head[0] == '#' && head[1] == '!';
    if (!elf && !script)
        return false;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0)
        return false;
    // Only the owner's execute bit is added; the other mode bits stay as they were.
    return ::chmod(host.c_str(), st.st_mode | S_IXUSR) == 0;
}

} // namespace

std::optional<std::vector<std::string>> resolveCommandLine(std::string_view commandLine,
                                                           std::string_view workingFolder,
                                                           std::uint32_t* error) {
    auto fail = [&](std::uint32_t e) -> std::optional<std::vector<std::string>> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    std::vector<std::string> items = dz::shell::splitCommandLine(commandLine);
    if (items.empty() || items.front().empty())
        return fail(ERROR_INVALID_PARAMETER);
    std::string program = items.front();
    std::vector<std::string> candidates;
    // The name as given is tried before the one with ".exe", in each folder.
    std::vector<std::string> names{program};
    if (!hasExtension(program))
        names.push_back(program + ".exe");
    if (hasFolderPart(program)) {
        // A relative path is taken from the working folder; with no working folder it is left as
        // it is.
        std::string base = dz::fs::isAbsolute(program) ? std::string() : std::string(workingFolder);
        for (const auto& n : names)
            candidates.push_back(base.empty() ? n : join(base, n));
    } else {
        // A bare name has up to six candidates: "regtool" is tried as "regtool" and "regtool.exe"
        // in the working folder, then the System folder, then the Windows folder.
        std::vector<std::string> folders;
        folders.push_back(workingFolder.empty() ? dz::fs::currentFolder() : std::string(workingFolder));
        folders.push_back(dz::shell::systemFolder());
        folders.push_back(dz::shell::windowsFolder());
        for (const auto& f : folders)
            for (const auto& n : names)
                candidates.push_back(join(f, n));
    }
    for (const auto& c : candidates) {
        if (!dz::fs::fileExists(c))
            continue;
        std::filesystem::path host = dz::fs::hostPath(c);
        if (host.empty())
            continue;
        // The first existing candidate decides. If it is no program the search ends with an error,
        // even when a later folder holds a good one.
        if (!makeRunnable(host))
            return fail(ERROR_BAD_EXE_FORMAT);
        items.front() = host.string();
        if (error)
            *error = ERROR_SUCCESS;
        return items;
    }
    // A missing folder and a missing file give different codes. For "C:\nowhere\missing.exe" the
    // folder checked is "C:\nowhere"; for "C:\x.exe" the backslash is at 2, and 3 characters are
    // kept so that the root stays "C:\" and not "C:".
    return fail(hasFolderPart(program) && !dz::fs::folderExists([&] {
                    std::string p = candidates.front();
                    std::size_t s = p.find_last_of('\\');
                    return s == std::string::npos ? std::string(".") : p.substr(0, s == 2 ? 3 : s);
                }())
                    ? ERROR_PATH_NOT_FOUND
                    : ERROR_FILE_NOT_FOUND);
}

std::optional<Process> Process::start(std::string_view commandLine, std::string_view workingFolder,
                                      std::uint32_t* error) {
    auto argv = resolveCommandLine(commandLine, workingFolder, error);
    if (!argv)
        return std::nullopt;
    std::string folderHost;
    if (!workingFolder.empty()) {
        if (!dz::fs::folderExists(workingFolder)) {
            if (error)
                *error = ERROR_DIRECTORY;
            return std::nullopt;
        }
        folderHost = dz::fs::hostPath(workingFolder).string();
    }
    // Everything the child needs is prepared before the fork.
    std::vector<char*> args;
    // The pointers lead into the strings of argv, which must stay unchanged until the exec. The
    // null pointer after them marks the end of the list for execv.
    for (auto& a : *argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    // The pipe reports a failed exec. Both ends close on exec, so a successful start makes the
    // parent read 0 bytes, while a failure sends the child's errno as one int.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (error)
            *error = ERROR_NOT_ENOUGH_MEMORY;
        return std::nullopt;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (error)
            *error = ERROR_NOT_ENOUGH_MEMORY;
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (!folderHost.empty() && ::chdir(folderHost.c_str()) != 0) {
            // errno is saved first because write may change it. _exit is used so that the child
            // does not run the parent's exit handlers or flush its buffered output a second time.
            int e = errno;
            (void)::write(pipeFds[1], &e, sizeof e);
            ::_exit(127);
        }
        ::execv(args[0], args.data());
        int e = errno;
        (void)::write(pipeFds[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent's own write end had to be closed first, or this read would never see the end of
    // the pipe. It blocks until the child has executed the program or failed.
    int childErrno = 0;
    ssize_t n;
    do {
        n = ::read(pipeFds[0], &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    if (n == sizeof childErrno) {
        // The failed child is waited for here, so that it does not stay behind as a zombie.
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (error)
            *error = childErrno == ENOENT ? ERROR_FILE_NOT_FOUND
                     : childErrno == EACCES ? ERROR_ACCESS_DENIED
                     : childErrno == ENOEXEC ? ERROR_BAD_EXE_FORMAT
                                             : ERROR_DIRECTORY;
        return std::nullopt;
    }
    if (error)
        *error = ERROR_SUCCESS;
    return Process(pid);
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), finished_(other.finished_), exitCode_(other.exitCode_) {
    // The negative pid marks the object as empty: wait and terminate return before any system
    // call, which matters because kill with -1 signals every process it may reach.
    other.pid_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    // Without this check a self-assignment would lose the pid. The process held before is simply
    // let go; it is neither waited for nor ended.
    if (this != &other) {
        pid_ = other.pid_;
        finished_ = other.finished_;
        exitCode_ = other.exitCode_;
        other.pid_ = -1;
    }
    return *this;
}

Process::~Process() = default;

// Polls every 5 ms. The child is checked before the deadline, so a time of 0 still makes one
// check. After the end was seen the stored result is returned, since the system may give the
// reaped pid to another process.
bool Process::wait(int milliseconds) {
    if (finished_ || pid_ < 0)
        return finished_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            finished_ = true;
            // A normal exit with 3 gives 3; an end by SIGTERM, signal 15, gives 143.
            if (WIFEXITED(status))
                exitCode_ = static_cast<std::uint32_t>(WEXITSTATUS(status));
            else if (WIFSIGNALED(status))
                exitCode_ = 128u + static_cast<std::uint32_t>(WTERMSIG(status));
            return true;
        }
        if (r < 0 && errno != EINTR) {
            finished_ = true; // not our child any more
            exitCode_ = 0;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Can take up to twice the given time: once after SIGTERM and once after SIGKILL. A process
// already seen to have ended gets no signal.
bool Process::terminate(int milliseconds) {
    if (finished_ || pid_ < 0)
        return finished_;
    ::kill(pid_, SIGTERM);
    if (wait(milliseconds))
        return true;
    ::kill(pid_, SIGKILL);
    return wait(milliseconds);
}

std::optional<std::uint32_t> Process::exitCode() const {
    // Stays empty until a wait or terminate has noticed the end, even if the program is already
    // gone.
    if (!finished_)
        return std::nullopt;
    return exitCode_;
}

namespace {

std::vector<std::pair<std::string, std::string>> readPending() {
    std::vector<std::pair<std::string, std::string>> out;
    auto v = dz::reg::getValue(dz::reg::HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue);
    if (!v)
        return out;
    std::string data = v->data;
    std::vector<std::string> tokens;
    std::size_t pos = 0;
    // Splits by the size of the data and does not stop at an empty string, since an empty second
    // name is what marks a deletion. One deletion is stored as path, null, null, null and gives
    // the tokens path, "" and ""; the third is the list's end and is dropped below.
    while (pos < data.size()) {
        std::size_t z = data.find('\0', pos);
        if (z == std::string::npos) {
            tokens.push_back(data.substr(pos));
            break;
        }
        tokens.push_back(data.substr(pos, z - pos));
        pos = z + 1;
    }
    // The list ends with one more terminator: an odd empty token at the end.
    if (tokens.size() % 2 == 1 && tokens.back().empty())
        tokens.pop_back();
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2)
        out.emplace_back(tokens[i], tokens[i + 1]);
    return out;
}

bool writePending(const std::vector<std::pair<std::string, std::string>>& ops) {
    // An empty list is kept as no value at all, which readPending reads back as an empty list.
    if (ops.empty()) {
        dz::reg::deleteValue(dz::reg::HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue);
        return true;
    }
    std::string data;
    for (const auto& [from, to] : ops) {
        data += from;
        data.push_back('\0');
        data += to;
        data.push_back('\0');
    }
    data.push_back('\0');
    return dz::reg::setValue(dz::reg::HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue, dz::reg::REG_MULTI_SZ, data);
}

// An empty name stays empty, so a deletion is still recognised after stripping.
std::string stripPrefix(const std::string& p) { return p.rfind("\\??\\", 0) == 0 ? p.substr(4) : p; }

// Appends one operation by reading the whole list and writing it back. The source must exist now,
// and full paths are stored so that a later change of the current folder does not matter. An empty
// target is recorded as a deletion.
bool addPending(std::string_view from, std::string to, std::uint32_t* error) {
    std::string full = dz::fs::fullPath(from);
    if (!dz::fs::exists(full)) {
        if (error)
            *error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    auto ops = readPending();
    ops.emplace_back("\\??\\" + full, to.empty() ? std::string() : "\\??\\" + dz::fs::fullPath(to));
    if (!writePending(ops)) {
        if (error)
            *error = ERROR_ACCESS_DENIED;
        return false;
    }
    if (error)
        *error = ERROR_SUCCESS;
    return true;
}

} // namespace

bool deleteAtRestart(std::string_view winPath, std::uint32_t* error) { return addPending(winPath, "", error); }

bool moveAtRestart(std::string_view fromWinPath, std::string_view toWinPath, std::uint32_t* error) {
    return addPending(fromWinPath, std::string(toWinPath), error);
}

std::vector<std::pair<std::string, std::string>> pendingOperations() {
    auto ops = readPending();
    for (auto& [from, to] : ops) {
        from = stripPrefix(from);
        to = stripPrefix(to);
    }
    return ops;
}

int performPendingOperations() {
    int done = 0;
    // The order of the list counts: files marked before their folder are gone by the time the
    // folder is removed.
    for (const auto& [from, to] : pendingOperations()) {
        bool ok;
        if (to.empty()) {
            if (dz::fs::folderExists(from))
                ok = dz::fs::removeFolder(from);
            else {
                // Clears the attributes first, as Windows refuses to delete a file marked
                // read-only.
                dz::fs::setAttributes(from, 0);
                ok = dz::fs::deleteFile(from);
            }
        } else {
            ok = dz::fs::moveFileReplace(from, to);
        }
        if (ok)
            ++done;
    }
    // The whole list is cleared, failed operations included, so nothing is tried again at the next
    // call.
    writePending({});
    return done;
}

} // namespace dz::process
