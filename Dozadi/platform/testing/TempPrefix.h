// A fresh prefix for one test: made in the temporary folder, pointed at by
// DOZADI_PREFIX, every cached state of the platform layer reset (open registry
// stores and handles, the current folder, the ShellExecute recorder), and
// removed again (with the variable and the ShellExecute recorder of before
// restored) when the object goes.
//
// While it lives, ShellExecute requests are recorded (shellRequests()) and
// never reach the desktop; a request answers true when it would have started
// something (a known verb, an existing file or an address). A test that wants
// its own answers installs a ShellRecorder.
//
//   TEST(Foo, Bar) {
//       dz::testing::TempPrefix prefix;
//       dz::fs::writeFile("C:\\x.txt", "abc");   // lands in prefix.path()/drive_c
//   }
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/Shell.h"

namespace dz::testing {

class TempPrefix {
public:
    TempPrefix();
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    // The prefix's host folder.
    const std::filesystem::path& path() const { return path_; }
    // The host folder of drive C: in it.
    std::filesystem::path driveC() const { return path_ / "drive_c"; }
    // The host path of a Windows path in this prefix.
    std::filesystem::path host(const std::string& winPath) const;

    // ShellExecute requests made while this prefix lives (unless a test
    // installed its own recorder).
    const std::vector<dz::shell::ShellExecuteRequest>& shellRequests() const;

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
    struct State;
    State* state_;
};

// Records ShellExecute requests while it lives and answers `answer`.
class ShellRecorder {
public:
    explicit ShellRecorder(bool answer = true);
    ~ShellRecorder();
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    const std::vector<dz::shell::ShellExecuteRequest>& requests() const { return requests_; }

private:
    std::vector<dz::shell::ShellExecuteRequest> requests_;
    dz::shell::ShellExecuteRecorder previous_;
};

// Stands in for the desktop's opener while it lives: ShellExecute starts
// things again instead of recording them, and the search path holds only a
// folder of the prefix with an "xdg-open" script running `script` (a shell
// script's body; the page is $1). Without a script there is no opener.
class DesktopOpener {
public:
    DesktopOpener(const TempPrefix& prefix, const char* script);
    ~DesktopOpener();
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;

private:
    std::optional<std::string> previousPath_;
    dz::shell::ShellExecuteRecorder previous_;
};

} // namespace dz::testing
