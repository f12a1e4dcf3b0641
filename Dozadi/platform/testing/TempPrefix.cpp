/*
 * Gives a test its own prefix folder by pointing DOZADI_PREFIX at a new temporary one, and records
 * shell requests instead of carrying them out. ShellRecorder and DesktopOpener put another
 * recorder in place for a while. These objects change state of the whole process (environment
 * variables and the one current recorder) and put back what they found, so they must be destroyed
 * in the reverse order of their creation.
 */
#include "platform/testing/TempPrefix.h"

#include "platform/fs/Paths.h"
#include "platform/fs/Prefix.h"
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace dz::testing {

namespace sfs = std::filesystem;

namespace {

// The ShellExecute recorder is not part of this: each prefix installs its own
// and gives back the one before it, so that prefixes (and recorders) nest.
void resetLayer() {
    dz::reg::resetForTesting();
    dz::fs::resetForTesting();
}

// Takes TMPDIR when set and not empty, then the system's temporary folder, then /tmp. mkdtemp
// makes the name unique, so tests running side by side do not share a prefix.
sfs::path makeTempFolder() {
    std::error_code ec;
    sfs::path base;
    if (const char* t = std::getenv("TMPDIR"); t && *t) base = t;
    else base = sfs::temp_directory_path(ec);
    if (base.empty()) base = "/tmp";
    std::string templ = (base / "dozadi-prefix-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary prefix under " + base.string());
    return sfs::path(templ);
}

} // namespace

struct TempPrefix::State {
    std::vector<dz::shell::ShellExecuteRequest> requests;
    dz::shell::ShellExecuteRecorder previousRecorder;
};

TempPrefix::TempPrefix() : state_(new State) {
    path_ = makeTempFolder();
    // previous_ stays empty when the variable was unset, so the destructor can tell "unset" from
    // "set to nothing".
    if (const char* old = std::getenv("DOZADI_PREFIX")) previous_ = std::string(old);
    setenv("DOZADI_PREFIX", path_.c_str(), 1);
    // Comes after setenv, so that whatever the layers work out afresh is based on the new folder.
    resetLayer();
    // The recorder captures the heap-allocated State and not this object, and answers true unless
    // the request has an empty argv.
    State* state = state_;
    state_->previousRecorder = dz::shell::setShellExecuteRecorder([state](const dz::shell::ShellExecuteRequest& r) {
        state->requests.push_back(r);
        return !r.argv.empty();
    });
    dz::fs::prefixRoot(); // lay the prefix out now, so path() holds drive_c at once
}

TempPrefix::~TempPrefix() {
    // Must come before state_ is deleted, since the recorder being replaced writes through that
    // pointer.
    dz::shell::setShellExecuteRecorder(std::move(state_->previousRecorder));
    resetLayer();
    if (previous_) setenv("DOZADI_PREFIX", previous_->c_str(), 1);
    else unsetenv("DOZADI_PREFIX");
    // Reset once more now that the variable has its former value, so nothing worked out while it
    // named this folder carries over.
    resetLayer();
    std::error_code ec;
    // Read-only files and folders must not keep the folder alive.
    for (auto it = sfs::recursive_directory_iterator(path_, sfs::directory_options::skip_permission_denied, ec);
         !ec && it != sfs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        // Changing permissions follows a link to its target, which may lie outside the prefix, so
        // links are left alone.
        if (!it->is_symlink(e2))
            sfs::permissions(it->path(), sfs::perms::owner_all, sfs::perm_options::add, e2);
    }
    ec.clear();
    sfs::remove_all(path_, ec);
    delete state_;
}

sfs::path TempPrefix::host(const std::string& winPath) const { return dz::fs::hostPath(winPath); }

const std::vector<dz::shell::ShellExecuteRequest>& TempPrefix::shellRequests() const { return state_->requests; }

// The recorder captures this object's address, so the object must stay where it is until its
// destructor has put the former recorder back.
ShellRecorder::ShellRecorder(bool answer) {
    previous_ = dz::shell::setShellExecuteRecorder([this, answer](const dz::shell::ShellExecuteRequest& r) {
        requests_.push_back(r);
        return answer;
    });
}

ShellRecorder::~ShellRecorder() { dz::shell::setShellExecuteRecorder(std::move(previous_)); }

// The PATH becomes this one folder, so a null script leaves no xdg-open to be found at all. A
// script must name outside programs by full path, as a search by name no longer reaches them.
DesktopOpener::DesktopOpener(const TempPrefix& prefix, const char* script) {
    const sfs::path bin = prefix.path() / "opener-bin";
    sfs::create_directories(bin);
    const sfs::path opener = bin / "xdg-open";
    std::error_code ec;
    // An earlier DesktopOpener on the same prefix leaves its script behind; without this, a null
    // script would still find it.
    sfs::remove(opener, ec);
    if (script) {
        std::ofstream(opener) << "#!/bin/sh\n" << script << "\n";
        sfs::permissions(opener, sfs::perms::owner_all);
    }
    if (const char* old = std::getenv("PATH")) previousPath_ = std::string(old);
    setenv("PATH", bin.c_str(), 1);
    // An empty recorder takes the place of the prefix's own, so requests made from here on are not
    // added to shellRequests().
    previous_ = dz::shell::setShellExecuteRecorder({});
}

DesktopOpener::~DesktopOpener() {
    dz::shell::setShellExecuteRecorder(std::move(previous_));
    if (previousPath_) setenv("PATH", previousPath_->c_str(), 1);
    else unsetenv("PATH");
}

} // namespace dz::testing
