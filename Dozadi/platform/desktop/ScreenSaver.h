// The desktop's screen saver, as the round clock switches it off for a run.
// Free of Qt.
//
// "Active" means the desktop's screen-saver service (org.freedesktop.ScreenSaver)
// answers on the session bus. Switching it off holds an inhibition for the
// run; switching it on again releases it (the desktop also drops it when the
// program ends). Without a session bus or the service: not active, and
// nothing is touched. Tests install a backend that records the calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace dz::desktop {

class ScreenSaverBackend {
public:
    virtual ~ScreenSaverBackend() = default;
    // The service answers.
    virtual bool available() = 0;
    // Inhibit(application, reason): the cookie, or nullopt when it failed.
    virtual std::optional<std::uint32_t> inhibit(const std::string& application, const std::string& reason) = 0;
    virtual void uninhibit(std::uint32_t cookie) = 0;
};

// Installs a backend (null: the session bus again); answers the one before.
std::shared_ptr<ScreenSaverBackend> setScreenSaverBackend(std::shared_ptr<ScreenSaverBackend> backend);

// Whether the screen saver is active; a failed query answers false. While
// this program holds it off, it still counts as active.
bool screenSaverActive();

// Off: one inhibition held until it is switched on again; on: the held
// inhibition released. Repeated calls change nothing.
void setScreenSaverActive(bool on);

} // namespace dz::desktop
