// Special folders in the prefix, and ShellExecute through the desktop.
#include "platform/shell/Shell.h"

#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "platform/fs/Prefix.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

// Handed to posix_spawnp so that started programs inherit this process's environment.
extern char** environ;

namespace dz::shell {

namespace {

// Guards g_recorder. It is not recursive, so a recorder must not be called while it is held.
std::mutex g_mutex;
ShellExecuteRecorder g_recorder;
// Per thread, so a failure on one thread cannot replace the message another thread is about to
// read.
thread_local std::string t_error;

// How long the desktop's opener is given to say it cannot open a page. It
// answers at once when nothing can show the page; when it stays (it may
// wait for the browser it started) the page is taken as opened.
constexpr auto kOpenerAnswerTime = std::chrono::milliseconds(1500);
// Limits what is kept of an opener's message, in bytes. Output beyond it is still read, then
// dropped, so the pipe keeps emptying.
constexpr size_t kMaxMessage = 4096;

// The folder of a CSIDL number below C:\, or nothing.
const char* relativeFolder(int csidl, bool& perUser) {
    perUser = true;
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return "Desktop";
    case CSIDL_PERSONAL: return "Documents";
    case CSIDL_FAVORITES: return "Favorites";
    case CSIDL_MYMUSIC: return "Music";
    case CSIDL_MYVIDEO: return "Videos";
    case CSIDL_MYPICTURES: return "Pictures";
    case CSIDL_PROFILE: return "";
    case CSIDL_APPDATA: return "AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA: return "AppData\\Local";
    case CSIDL_INTERNET_CACHE: return "AppData\\Local\\Microsoft\\Windows\\INetCache";
    case CSIDL_COOKIES: return "AppData\\Local\\Microsoft\\Windows\\INetCookies";
    case CSIDL_HISTORY: return "AppData\\Local\\Microsoft\\Windows\\History";
    case CSIDL_STARTMENU: return "AppData\\Roaming\\Microsoft\\Windows\\Start Menu";
    case CSIDL_PROGRAMS: return "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
    case CSIDL_STARTUP: return "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    case CSIDL_ADMINTOOLS: return "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools";
    case CSIDL_RECENT: return "AppData\\Roaming\\Microsoft\\Windows\\Recent";
    case CSIDL_SENDTO: return "AppData\\Roaming\\Microsoft\\Windows\\SendTo";
    case CSIDL_TEMPLATES: return "AppData\\Roaming\\Microsoft\\Windows\\Templates";
    case CSIDL_NETHOOD: return "AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts";
    case CSIDL_PRINTHOOD: return "AppData\\Roaming\\Microsoft\\Windows\\Printer Shortcuts";
    default: break;
    }
    perUser = false;
    switch (csidl) {
    case CSIDL_COMMON_DOCUMENTS: return "users\\Public\\Documents";
    case CSIDL_COMMON_DESKTOPDIRECTORY: return "users\\Public\\Desktop";
    case CSIDL_COMMON_MUSIC: return "users\\Public\\Music";
    case CSIDL_COMMON_PICTURES: return "users\\Public\\Pictures";
    case CSIDL_COMMON_VIDEO: return "users\\Public\\Videos";
    case CSIDL_COMMON_APPDATA: return "ProgramData";
    case CSIDL_COMMON_STARTMENU: return "ProgramData\\Microsoft\\Windows\\Start Menu";
    case CSIDL_COMMON_PROGRAMS: return "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    case CSIDL_COMMON_STARTUP: return "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    case CSIDL_COMMON_ADMINTOOLS: return "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools";
    case CSIDL_COMMON_TEMPLATES: return "ProgramData\\Microsoft\\Windows\\Templates";
    case CSIDL_COMMON_FAVORITES: return "users\\Public\\Favorites";
    case CSIDL_WINDOWS: return "windows";
    case CSIDL_SYSTEM:
    case CSIDL_SYSTEMX86: return "windows\\system32";
    case CSIDL_FONTS: return "windows\\Fonts";
    case CSIDL_RESOURCES: return "windows\\Resources";
    case CSIDL_PROGRAM_FILES:
    case CSIDL_PROGRAM_FILESX86: return "Program Files";
    case CSIDL_PROGRAM_FILES_COMMON:
    case CSIDL_PROGRAM_FILES_COMMONX86: return "Program Files\\Common Files";
    default: return nullptr;
    }
}

std::string folderPath(int csidl) {
    bool perUser = false;
    const char* rel = relativeFolder(csidl & ~CSIDL_FLAG_MASK, perUser);
    if (!rel) return {};
    std::string p = perUser ? "C:\\users\\" + dz::fs::userName() : std::string("C:");
    // Skipped for the profile folder, whose path would otherwise end in a separator.
    if (*rel) p += std::string("\\") + rel;
    return p;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    // The casts to unsigned char matter: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Matches known prefixes rather than any text before a colon, so a drive path such as C:\a.txt is
// not taken for an address.
bool isAddress(std::string_view s) {
    static const char* schemes[] = {"http://", "https://", "ftp://", "file://", "mailto:"};
    for (const char* sch : schemes)
        if (startsWithNoCase(s, sch)) return true;
    return false;
}

std::string lowerCopy(std::string_view s) {
    std::string o(s);
    for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return o;
}

// Reads what is waiting on fd into text (up to kMaxMessage); false at its end.
bool readSome(int fd, std::string& text) {
    char buf[512];
    // Reads until the pipe is empty, so fd must be non-blocking; otherwise the last read would
    // wait for more output.
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            if (text.size() < kMaxMessage) text.append(buf, std::min<size_t>(static_cast<size_t>(n), kMaxMessage - text.size()));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // True means the pipe is merely empty for now. End of file (0) and other read errors give
        // false, which tells the caller to stop polling.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Starts argv detached. When watch is set (the desktop's opener) its error
// output is read and its end awaited for a short while: an opener that
// ends with an error within that time makes the start fail, with its own
// message in why.
bool spawnDetached(const std::vector<std::string>& argv, const std::string& workDir, bool watch, std::string& why) {
    if (argv.empty()) return false;
    // These pointers refer to the strings in argv, which must stay unchanged until the spawn
    // returns. The closing nullptr marks the end of the list.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int errPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe's own descriptors out of started programs; the copy made on
    // descriptor 2 below does not carry the flag and survives. Without a pipe the program is still
    // started, only unwatched.
    if (watch && ::pipe2(errPipe, O_CLOEXEC) != 0) watch = false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (watch) posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, workDir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own detaches the program from this process's terminal and process group.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // Looks argv[0] up in PATH when it has no slash, as with xdg-open. The error comes back as the
    // result, not in errno, hence strerror(rc) below.
    int rc = posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // The parent's copy of the write end has to go, or the read end would never report end of
    // file.
    if (watch) ::close(errPipe[1]);
    if (rc != 0) {
        if (watch) ::close(errPipe[0]);
        why = (watch ? "The desktop's opener (" + argv[0] + ") could not be started: " : std::string()) +
              std::strerror(rc);
        return false;
    }
    // Unwatched programs count as started once the spawn succeeds; their exit code is not
    // reported.
    if (!watch) {
        // Reap the child whenever it ends, so it never lingers as a zombie.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }
    const int fd = errPipe[0];
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    std::string message;
    // Tracks the pipe separately from the process: an opener can close its error output and run
    // on, or end while a program it started still holds the pipe.
    bool open = true;
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + kOpenerAnswerTime;
    // Each pass waits up to about 20 ms, on the pipe or asleep, then checks for the opener's end,
    // so both are noticed well before the 1500 ms run out.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (open) {
            if (::poll(&p, 1, 20) > 0) open = readSome(fd, message);
        } else {
            // A pipe at its end makes poll return at once, so the loop would spin without this
            // sleep.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // With WNOHANG the result is 0 while the opener runs. Once it equals pid the child is
        // reaped, and pid must not be waited for again.
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        // Still running (a browser it started may hold it): taken as opened.
        // Its output is drained and it is reaped whenever it ends.
        std::thread([pid, fd, open] {
            // The thread now owns fd and the duty to reap pid. Reading on matters because the
            // opener could block on a full pipe, or get SIGPIPE if the read end were closed.
            bool more = open;
            std::string ignored;
            while (more) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, -1) < 0 && errno != EINTR) break;
                // Emptied on each round so the text does not build up.
                ignored.clear();
                more = readSome(fd, ignored);
            }
            ::close(fd);
            int st = 0;
            while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }
    // What it wrote before it ended; programs it started may keep the pipe.
    if (open) readSome(fd, message);
    ::close(fd);
    // A normal end with code 0 is success even if something was written to the error output.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // The opener's own words come first; the general sentences below serve when it wrote nothing
    // but blanks.
    why = trimmed(message);
    if (why.empty())
        why = WIFEXITED(status) ? "The desktop's opener ended with code " + std::to_string(WEXITSTATUS(status)) + "."
                                : std::string("The desktop's opener stopped.");
    return false;
}

} // namespace

bool isKnownFolder(int csidl) {
    bool perUser;
    return relativeFolder(csidl & ~CSIDL_FLAG_MASK, perUser) != nullptr;
}

// On failure path is left empty, never with an old value. CSIDL_FLAG_CREATE is tested first and so
// wins over CSIDL_FLAG_DONT_VERIFY when both are set.
long shGetFolderPath(int csidlWithFlags, std::string& path) {
    path.clear();
    const std::string p = folderPath(csidlWithFlags);
    if (p.empty()) return E_INVALIDARG;
    if (csidlWithFlags & CSIDL_FLAG_CREATE) {
        if (!dz::fs::makeFolders(p)) return E_FAIL;
    } else if (!(csidlWithFlags & CSIDL_FLAG_DONT_VERIFY) && !dz::fs::folderExists(p)) {
        return E_FAIL;
    }
    // The case of folders that exist is the case on disk.
    std::filesystem::path host = dz::fs::hostPath(p);
    std::error_code ec;
    // With CSIDL_FLAG_DONT_VERIFY the folder may be missing; the path is then answered as built.
    path = std::filesystem::is_directory(host, ec) ? dz::fs::windowsPath(host) : p;
    return S_OK;
}

std::string specialFolder(int csidl, bool create) {
    std::string path;
    if (shGetFolderPath(create ? (csidl | CSIDL_FLAG_CREATE) : csidl, path) != S_OK) return {};
    return path;
}

std::string windowsFolder() { return "C:\\windows"; }
std::string systemFolder() { return "C:\\windows\\system32"; }

// Backslashes are special only in front of a quote. Text such as a\\"b c" gives one argument, a\b
// c: the two backslashes become one and the quote opens a quoted part that keeps the blank.
std::vector<std::string> splitCommandLine(std::string_view cmd) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = cmd.size();
    while (i < n) {
        while (i < n && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
        // Reached after trailing blanks, which must not add an empty argument. A pair of quotes
        // alone does add one.
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        // Blanks end the argument only outside quotes; an unclosed quote runs to the end of the
        // text.
        while (i < n && (quoted || (cmd[i] != ' ' && cmd[i] != '\t'))) {
            if (cmd[i] == '\\') {
                size_t slashes = 0;
                while (i < n && cmd[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && cmd[i] == '"') {
                    // Half the backslashes are kept. An odd one left over makes the quote literal:
                    // three and a quote give \". With an even count the quote is left for the next
                    // pass to open or close quoting.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (cmd[i] == '"') {
                // For example "a""b" gives a"b, and the quoted part goes on.
                if (quoted && i + 1 < n && cmd[i + 1] == '"') { // "" inside quotes is a quote
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += cmd[i++];
            }
        }
        out.push_back(std::move(arg));
    }
    return out;
}

// Decides without starting anything; an empty vector means refused. The parameters are used only
// when an executable is started itself, and are dropped when xdg-open gets the target.
std::vector<std::string> shellExecuteCommand(std::string_view verb, std::string_view fileOrUrl,
                                             std::string_view parameters) {
    const std::string v = lowerCopy(verb);
    if (!(v.empty() || v == "open" || v == "edit" || v == "explore")) return {};
    if (fileOrUrl.empty()) return {};
    // Tested before the path mapping, since an address is not a Windows path.
    if (isAddress(fileOrUrl)) return {"xdg-open", std::string(fileOrUrl)};
    const std::filesystem::path host = dz::fs::hostPath(fileOrUrl);
    std::error_code ec;
    if (host.empty()) return {};
    const auto st = std::filesystem::status(host, ec);
    if (ec || !std::filesystem::exists(st)) return {};
    // Folders usually carry the execute bit too, so the regular file test comes first. With "edit"
    // or "explore" even an executable goes to xdg-open instead of being run.
    if (std::filesystem::is_regular_file(st) && v != "edit" && v != "explore" && ::access(host.c_str(), X_OK) == 0) {
        std::vector<std::string> argv{host.string()};
        for (auto& a : splitCommandLine(parameters)) argv.push_back(std::move(a));
        return argv;
    }
    return {"xdg-open", host.string()};
}

// Answering the old recorder lets a caller put it back afterwards.
ShellExecuteRecorder setShellExecuteRecorder(ShellExecuteRecorder recorder) {
    std::lock_guard lock(g_mutex);
    ShellExecuteRecorder old = std::move(g_recorder);
    g_recorder = std::move(recorder);
    return old;
}

bool shellExecute(std::string_view verb, std::string_view fileOrUrl, std::string_view parameters,
                  std::string_view directory, int showCommand) {
    ShellExecuteRequest r;
    r.verb = std::string(verb);
    r.file = std::string(fileOrUrl);
    r.parameters = std::string(parameters);
    r.directory = std::string(directory);
    r.showCommand = showCommand;
    // Worked out before the recorder is asked, so it also sees refused requests, with an empty
    // argv.
    r.argv = shellExecuteCommand(verb, fileOrUrl, parameters);
    t_error.clear();
    ShellExecuteRecorder recorder;
    {
        // Copied under the lock and called after it is released, so a recorder may itself call
        // setShellExecuteRecorder without a deadlock.
        std::lock_guard lock(g_mutex);
        recorder = g_recorder;
    }
    if (recorder) return recorder(r);
    if (r.argv.empty()) {
        const std::string v = lowerCopy(verb);
        // An accepted verb means the file was the problem, an empty name included; otherwise the
        // verb was refused.
        t_error = v.empty() || v == "open" || v == "edit" || v == "explore"
                      ? "The system cannot find the file specified."
                      : "No application is associated with the specified file for this operation.";
        return false;
    }
    std::string workDir;
    // A directory that is not an existing folder is ignored, and the program starts in this
    // process's working folder.
    if (!directory.empty()) {
        std::error_code ec;
        std::filesystem::path d = dz::fs::hostPath(directory);
        if (!d.empty() && std::filesystem::is_directory(d, ec)) workDir = d.string();
    }
    // Only xdg-open is watched. t_error is passed as why, so the failure text is ready for
    // shellExecuteError().
    return spawnDetached(r.argv, workDir, r.argv[0] == "xdg-open", t_error);
}

std::string shellExecuteError() { return t_error; }

void resetForTesting() {
    std::lock_guard lock(g_mutex);
    g_recorder = {};
}

} // namespace dz::shell
