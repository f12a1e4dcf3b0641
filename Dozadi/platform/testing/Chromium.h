// Pages in a real browser for tests: Debian's headless Chromium loads a
// local HTML file and hands back its DOM as the browser parsed it, a PNG of
// the page as drawn, or both. Each run gets a fresh profile folder, removed
// afterwards. Tests that call this take the CTest RESOURCE_LOCK "chromium"
// (one browser at a time keeps the shared machine usable).
#pragma once

#include <filesystem>
#include <string>

namespace dz::testing {

struct ChromiumRequest {
    std::filesystem::path page;        // a host path of an HTML file
    bool dumpDom = true;               // fill ChromiumResult::dom
    std::filesystem::path screenshot;  // a PNG to write; empty for none
    int width = 1024;                  // the window, in CSS pixels
    int height = 1400;
};

struct ChromiumResult {
    bool ok = false;       // the browser ran and exited with 0
    std::string dom;       // the serialised DOM (dumpDom)
    std::string error;     // why not ok: no browser found, failed start, exit code and its output
};

// Runs "chromium --headless --no-sandbox --disable-dev-shm-usage" with a
// fresh --user-data-dir once per output asked for, and waits for it.
ChromiumResult runHeadlessChromium(const ChromiumRequest& request);

} // namespace dz::testing
