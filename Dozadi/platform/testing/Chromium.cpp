/*
 * Finds a Chromium on the PATH, starts it once for the DOM and once for the screenshot, and
 * gathers the outcome in one result. Both runs share a temporary work folder that holds their
 * profiles and captured output. A failed first run skips the second, so the error text tells of
 * the first failure. The work folder goes last, because error texts and the DOM are read from
 * files inside it.
 */
#include "platform/testing/Chromium.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

extern char** environ;

namespace dz::testing {

namespace sfs = std::filesystem;

namespace {

// Goes through the PATH folder by folder and tries both names in each, so an earlier folder wins
// over a preferred name in a later one. Empty when neither is found as an executable.
std::string findBrowser() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const sfs::path candidate = sfs::path(dir) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
    }
    return {};
}

std::string readAll(const sfs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One browser run; its standard output goes to outFile, errors to errFile.
int runOnce(const std::string& browser, const std::vector<std::string>& extra, const sfs::path& profile,
            const sfs::path& outFile, const sfs::path& errFile, std::string& error) {
    std::vector<std::string> args{browser,
                                  "--headless",
                                  "--no-sandbox",
                                  "--disable-dev-shm-usage",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--user-data-dir=" + profile.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // The pointers lead into the strings of args, so args must be complete before they are taken
    // and must stay unchanged until the spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, browser.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn answers the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) {
        error = "cannot start " + browser + ": " + std::generic_category().message(rc);
        return -1;
    }
    int status = 0;
    // A signal that arrives in this process can interrupt the wait; only then is it tried again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An end by signal becomes 128 plus its number, as shells report it: signal 9 gives 137. No
    // such end can pass for success.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code != 0) error = browser + " exited with " + std::to_string(code) + ": " + readAll(errFile);
    return code;
}

} // namespace

ChromiumResult runHeadlessChromium(const ChromiumRequest& request) {
    ChromiumResult result;
    const std::string browser = findBrowser();
    if (browser.empty()) {
        result.error = "chromium is not installed (scripts/setup installs it)";
        return result;
    }
    std::error_code ec;
    const sfs::path page = sfs::absolute(request.page, ec);
    const std::string url = "file://" + page.string();
    // mkdtemp replaces the X's in place and answers a pointer into this same string, so it must be
    // writable and outlive work.
    std::string pattern = (sfs::temp_directory_path(ec) / "dz-chromium-XXXXXX").string();
    const char* work = ::mkdtemp(pattern.data());
    if (!work) {
        result.error = "cannot make a profile folder";
        return result;
    }
    const sfs::path root(work);
    const std::string size = "--window-size=" + std::to_string(request.width) + "," + std::to_string(request.height);
    bool ok = true;
    if (request.dumpDom) {
        // With --dump-dom the browser prints the DOM on its standard output, which runOnce sends
        // to dom.html.
        ok = runOnce(browser, {size, "--dump-dom", url}, root / "profile-dom", root / "dom.html", root / "dom.err",
                     result.error) == 0;
        if (ok) result.dom = readAll(root / "dom.html");
    }
    // Also runs when no DOM was asked for, as ok starts out true. With neither output asked for,
    // the result is ok although no browser was started.
    if (ok && !request.screenshot.empty()) {
        const sfs::path shot = sfs::absolute(request.screenshot, ec);
        sfs::create_directories(shot.parent_path(), ec);
        ok = runOnce(browser, {size, "--hide-scrollbars", "--screenshot=" + shot.string(), url}, root / "profile-png",
                     root / "png.out", root / "png.err", result.error) == 0;
        // An exit code of 0 alone does not prove that the picture was written, for example when
        // its folder could not be made above.
        if (ok && !sfs::exists(shot, ec)) {
            ok = false;
            result.error = "chromium wrote no screenshot: " + readAll(root / "png.err");
        }
    }
    // Errors go to ec, so a failed clean-up does not change the outcome of the runs.
    sfs::remove_all(root, ec);
    result.ok = ok;
    return result;
}

} // namespace dz::testing
