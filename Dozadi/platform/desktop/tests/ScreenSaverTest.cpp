/*
 * Checks which backend calls the screen-saver functions make, and that a missing bus is harmless.
 * Two tests install a recorder and compare its call list exactly; the last one uses the real
 * backend with an address nobody answers.
 */
#include "platform/desktop/ScreenSaver.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

struct Recorder : dz::desktop::ScreenSaverBackend {
    bool serviceAnswers = true;
    std::vector<std::string> calls;
    bool available() override {
        calls.push_back("available");
        return serviceAnswers;
    }
    std::optional<std::uint32_t> inhibit(const std::string& app, const std::string&) override {
        calls.push_back("Inhibit");
        return 42;
    }
    void uninhibit(std::uint32_t cookie) override { calls.push_back("UnInhibit " + std::to_string(cookie)); }
};

struct Installed {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Members are initialised in order of declaration, so recorder must stay above this one, whose
    // initialiser installs it.
    std::shared_ptr<dz::desktop::ScreenSaverBackend> previous = dz::desktop::setScreenSaverBackend(recorder);
    ~Installed() { dz::desktop::setScreenSaverBackend(previous); }
};

TEST(ScreenSaver, OneInhibitionForTheRun) {
    Installed i;
    EXPECT_TRUE(dz::desktop::screenSaverActive());
    dz::desktop::setScreenSaverActive(false);
    dz::desktop::setScreenSaverActive(false);  // held already
    dz::desktop::setScreenSaverActive(true);
    dz::desktop::setScreenSaverActive(true);   // nothing held any more
    // The query and the first switch-off each ask for availability; the repeated calls add
    // nothing. 42 is the cookie that inhibit returned.
    EXPECT_EQ(i.recorder->calls,
              (std::vector<std::string>{"available", "available", "Inhibit", "UnInhibit 42"}));
}

TEST(ScreenSaver, NoServiceNothingTouched) {
    Installed i;
    i.recorder->serviceAnswers = false;
    EXPECT_FALSE(dz::desktop::screenSaverActive());
    dz::desktop::setScreenSaverActive(false);
    dz::desktop::setScreenSaverActive(true);
    // Switching on with no cookie held returns before asking, so there is no third entry.
    EXPECT_EQ(i.recorder->calls, (std::vector<std::string>{"available", "available"}));
}

TEST(ScreenSaver, NoSessionBusIsNotActive) {
    // the real backend with no bus to talk to
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied, because setenv may invalidate the text that getenv points to.
    const std::string saved = old ? old : "";
    // Set before the real backend is used, since Qt keeps its session bus connection once opened.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dozadi-no-bus", 1);
    dz::desktop::setScreenSaverBackend(nullptr);
    EXPECT_FALSE(dz::desktop::screenSaverActive());
    dz::desktop::setScreenSaverActive(false);  // nothing to hold, no error
    dz::desktop::setScreenSaverActive(true);
    if (old) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1); else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
