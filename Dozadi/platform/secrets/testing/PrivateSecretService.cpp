/*
 * Runs dbus-daemon and gnome-keyring-daemon as child processes inside a temporary folder and talks
 * to them over D-Bus to learn when they are ready. The constructor makes the folder, starts the
 * bus, points the process environment at it and then starts the keyring; the destructor goes the
 * other way. A start step that fails leaves its words in problem_, which running() reads, and the
 * process ids stay in the object so that whatever did start can still be stopped. Readiness is
 * polled over short-lived private connections, since a started process may not answer yet.
 */
#include "platform/secrets/testing/PrivateSecretService.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace dz::secrets::testing {

namespace {

// The keyring's own unlock password: the test's throw-away keyring only.
constexpr const char* kKeyringPassword = "private-test-keyring";
// Each wait gets this limit afresh: for the bus, for the service name and for the default keyring.
// An unlocked start that fails at the last of them can thus take about a minute.
constexpr auto kStartTimeout = std::chrono::seconds(20);

// This process's environment with some variables replaced or dropped.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& set,
                                         const std::vector<std::string>& drop) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        // An entry without '=' makes find answer npos, and the whole entry then counts as the
        // name.
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [n, v] : set) replaced = replaced || n == name;
        for (const auto& n : drop) replaced = replaced || n == name;
        if (!replaced) out.push_back(entry);
    }
    // Replaced variables were left out above and are added once here, so a HOME inherited from the
    // user cannot stand beside the new one. A name in both lists ends up set.
    for (const auto& [n, v] : set) out.push_back(n + "=" + v);
    return out;
}

// Starts a program; stdinFd (when not -1) becomes its standard input, its
// output goes to logFile. Answers the process id, -1 when it could not start.
int spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdinFd,
          const std::string& logFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 in the child does not carry close-on-exec, so it survives the exec
    // even when stdinFd itself is closed by it.
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order they were added: standard output must be the log already when
    // standard error is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> args;
    // The pointers lead into the strings of argv and env, which must stay unchanged until
    // posix_spawnp returns. The casts only satisfy its char* signature.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

// Ends a child of ours: politely, then at once when it lingers.
void stop(int& pid) {
    // An id of 0 or -1 must not reach kill, where it would mean the whole process group or every
    // process we may signal.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // With WNOHANG, 0 means still running. The child's id (now reaped) or -1 (no such child) ends
    // the loop.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The id may be given to another process once the child is reaped; forgetting it makes a
    // second stop do nothing.
    pid = -1;
}

// A connection of our own to the bus, apart from GLib's shared one that the
// code under test uses.
GDBusConnection* connect(const std::string& address) {
    // The message bus flag makes GLib send the Hello that a bus demands before other calls. The
    // result is null on failure, otherwise the caller must unref it.
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

// One blocking call of at most 5000 ms. Null stands for an error, a timeout or a reply of another
// type than replyType; a reply belongs to the caller. A floating parameters value is consumed.
GVariant* call(GDBusConnection* bus, const char* destination, const char* path, const char* interface,
               const char* method, GVariant* parameters, const char* replyType) {
    return g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters,
                                       replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                       nullptr, nullptr);
}

} // namespace

PrivateSecretService::PrivateSecretService(Keyring keyring) : keyring_(keyring) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/dozadi-keyring-XXXXXX";
    if (!::mkdtemp(pattern)) {
        problem_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    // These must exist before startBus, whose socket goes into /run.
    for (const char* sub : {"/run", "/data", "/config", "/cache"}) ::mkdir((folder_ + sub).c_str(), 0700);
    // Read before setenv below overwrites it. It stays empty when the variable was not set, so
    // that the destructor removes the variable instead of setting it to an empty text.
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previousAddress_ = old;
    // The environment is changed only once the bus accepts connections.
    if (!startBus()) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    if (keyring != Keyring::Absent) startKeyring(keyring == Keyring::Unlocked);
}

PrivateSecretService::~PrivateSecretService() {
    // The keyring goes first because stopKeyring asks the bus whether the service name has been
    // released.
    stopKeyring();
    stopBus();
    if (previousAddress_) ::setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_->c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!folder_.empty()) {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

bool PrivateSecretService::startBus() {
    const std::string socket = folder_ + "/run/bus";
    address_ = "unix:path=" + socket;
    // A session bus that starts nothing on request: the keyring is the one
    // started here or none, and no prompt window is ever tried.
    const std::string config = folder_ + "/bus.conf";
    {
        // The inner block closes the stream, so the whole configuration is on disk before
        // dbus-daemon reads it.
        std::ofstream out(config);
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>"
            << address_
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
    }
    // With --nofork the spawned process is the bus itself, so busPid_ is the process that stopBus
    // has to end.
    busPid_ = spawn({"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + config},
                    environmentWith({}, {"DISPLAY", "WAYLAND_DISPLAY"}), -1, folder_ + "/bus.log");
    if (busPid_ <= 0) {
        problem_ = "dbus-daemon could not be started";
        return false;
    }
    auto until = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < until) {
        // A connection that succeeds proves the bus is listening and has authenticated us; it is
        // not needed further.
        if (GDBusConnection* bus = connect(address_)) {
            g_object_unref(bus);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    problem_ = "the private session bus did not come up";
    return false;
}

bool PrivateSecretService::startKeyring(bool unlock) {
    const auto env = environmentWith({{"HOME", folder_},
                                      {"XDG_DATA_HOME", folder_ + "/data"},
                                      {"XDG_CONFIG_HOME", folder_ + "/config"},
                                      {"XDG_CACHE_HOME", folder_ + "/cache"},
                                      {"XDG_RUNTIME_DIR", folder_ + "/run"},
                                      {"DBUS_SESSION_BUS_ADDRESS", address_}},
                                     {"DISPLAY", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK"});
    std::vector<std::string> argv = {"gnome-keyring-daemon", "--foreground", "--components=secrets"};
    // Without unlock fds[0] stays -1, which spawn turns into /dev/null as standard input.
    int fds[2] = {-1, -1};
    if (unlock) {
        // With --unlock the login keyring is made (or opened) with the
        // password read from standard input.
        argv.emplace_back("--unlock");
        if (::pipe2(fds, O_CLOEXEC) != 0) {  // the child sees the end of the password
            problem_ = "no pipe";
            return false;
        }
    }
    keyringPid_ = spawn(argv, env, fds[0], folder_ + "/keyring.log");
    if (unlock) {
        ::close(fds[0]);
        // The 20 bytes fit in the pipe's buffer, so this does not wait for the child to read. No
        // newline is sent; closing the write end marks the end of the password.
        ssize_t written = ::write(fds[1], kKeyringPassword, std::strlen(kKeyringPassword));
        (void)written;
        ::close(fds[1]);
    }
    // Checked only after both pipe ends are closed, so a failed start leaves no descriptor open.
    if (keyringPid_ <= 0) {
        problem_ = "gnome-keyring-daemon could not be started";
        return false;
    }
    if (!waitForName("org.freedesktop.secrets", true)) {
        problem_ = "the keyring did not appear on the private bus";
        return false;
    }
    if (unlock) {
        // The login keyring is ready once the service names it as the default.
        auto until = std::chrono::steady_clock::now() + kStartTimeout;
        GDBusConnection* bus = connect(address_);
        bool ready = false;
        while (bus && !ready && std::chrono::steady_clock::now() < until) {
            if (GVariant* r = call(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                   "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"),
                                   "(o)")) {
                const gchar* path = nullptr;
                g_variant_get(r, "(&o)", &path);
                // The service answers the path "/" when no collection has the alias. "&o" lends
                // path out of r, so it is compared before r is released.
                ready = path && std::strcmp(path, "/") != 0;
                g_variant_unref(r);
            }
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (bus) g_object_unref(bus);
        if (!ready) {
            problem_ = "the keyring made no default keyring";
            return false;
        }
    }
    return true;
}

// Polls until the name's ownership equals present: true waits for a service to appear, false for
// it to go. A call that fails counts as not reached in both cases.
bool PrivateSecretService::waitForName(const char* name, bool present) {
    GDBusConnection* bus = connect(address_);
    if (!bus) return false;
    auto until = std::chrono::steady_clock::now() + kStartTimeout;
    bool reached = false;
    while (!reached && std::chrono::steady_clock::now() < until) {
        if (GVariant* r = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", g_variant_new("(s)", name), "(b)")) {
            gboolean owned = FALSE;
            g_variant_get(r, "(b)", &owned);
            reached = (owned != FALSE) == present;
            g_variant_unref(r);
        }
        if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    g_object_unref(bus);
    return reached;
}

bool PrivateSecretService::lock() {
    GDBusConnection* bus = connect(address_);
    if (!bus) return false;
    bool done = false;
    if (GVariant* alias = call(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                               "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"), "(o)")) {
        const gchar* path = nullptr;
        g_variant_get(alias, "(&o)", &path);
        // "^ao" takes a null-terminated array of paths. The path belongs to alias, which is
        // therefore released only after the Lock call.
        const gchar* paths[] = {path, nullptr};
        if (GVariant* r = call(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                               "org.freedesktop.Secret.Service", "Lock", g_variant_new("(^ao)", paths), "(aoo)")) {
            done = true;
            g_variant_unref(r);
        }
        g_variant_unref(alias);
    }
    g_object_unref(bus);
    return done;
}

void PrivateSecretService::stopKeyring() {
    if (keyringPid_ > 0) {
        stop(keyringPid_);
        // Waiting for the name to be released means that calls made after this return no longer
        // find the old service. It is skipped when the bus has been stopped, as nobody could
        // answer.
        if (busPid_ > 0) waitForName("org.freedesktop.secrets", false);
    }
}

bool PrivateSecretService::restartKeyring() {
    // Refuses while a keyring still runs, after stopBus, and for an object built with Absent.
    if (keyringPid_ > 0 || busPid_ <= 0 || keyring_ == Keyring::Absent) return false;
    // running() judges by problem_ alone, so an earlier failure must not outlast a good restart.
    problem_.clear();
    return startKeyring(keyring_ == Keyring::Unlocked);
}

// stop sets busPid_ to -1, which stopKeyring and restartKeyring read as "no bus".
void PrivateSecretService::stopBus() { stop(busPid_); }

} // namespace dz::secrets::testing
