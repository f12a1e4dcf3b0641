/*
 * Asks for and inhibits the desktop's screen saver over the D-Bus session bus, through a backend
 * that can be replaced. The public functions fetch the current backend, made on first use, and
 * swallow what its calls throw. The held cookie is the only record of an inhibition and decides
 * whether a switch has anything to do.
 */
#include "platform/desktop/ScreenSaver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

#include <mutex>

namespace dz::desktop {

namespace {

constexpr const char* Service = "org.freedesktop.ScreenSaver";
constexpr const char* Path = "/org/freedesktop/ScreenSaver";
constexpr const char* Interface = "org.freedesktop.ScreenSaver";

class SessionBusBackend : public ScreenSaverBackend {
public:
    bool available() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a connection there is no bus interface to ask, so both are checked before the
        // call.
        if (!bus.isConnected() || !bus.interface()) return false;
        const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(Service);
        return registered.isValid() && registered.value();
    }
    std::optional<std::uint32_t> inhibit(const std::string& application, const std::string& reason) override {
        QDBusInterface saver(Service, Path, Interface, QDBusConnection::sessionBus());
        if (!saver.isValid()) return std::nullopt;
        const QDBusReply<uint> cookie =
            saver.call("Inhibit", QString::fromStdString(application), QString::fromStdString(reason));
        if (!cookie.isValid()) return std::nullopt;
        return cookie.value();
    }
    void uninhibit(std::uint32_t cookie) override {
        QDBusInterface saver(Service, Path, Interface, QDBusConnection::sessionBus());
        if (saver.isValid()) saver.call("UnInhibit", static_cast<uint>(cookie));
    }
};

std::mutex mutex;
std::shared_ptr<ScreenSaverBackend> installed;
std::optional<std::uint32_t> heldCookie;

// Callers get shared ownership, so a backend replaced during a call lives until that call is done.
std::shared_ptr<ScreenSaverBackend> backend() {
    std::lock_guard lock(mutex);
    if (!installed) installed = std::make_shared<SessionBusBackend>();
    return installed;
}

std::string applicationName() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? std::string("Dozadi") : name.toStdString();
}

} // namespace

std::shared_ptr<ScreenSaverBackend> setScreenSaverBackend(std::shared_ptr<ScreenSaverBackend> b) {
    std::lock_guard lock(mutex);
    std::shared_ptr<ScreenSaverBackend> previous = std::move(installed);
    installed = std::move(b);
    // The cookie was issued by the previous backend and means nothing to the next one. It is
    // forgotten here without a call to uninhibit.
    heldCookie.reset();
    return previous;
}

bool screenSaverActive() {
    try {
        return backend()->available();
    } catch (...) {
        return false;
    }
}

void setScreenSaverActive(bool on) {
    std::shared_ptr<ScreenSaverBackend> b = backend();
    try {
        if (on) {
            if (!heldCookie) return;
            const std::uint32_t cookie = *heldCookie;
            // Cleared before the call, so a throwing uninhibit does not leave a used cookie
            // behind.
            heldCookie.reset();
            b->uninhibit(cookie);
        } else {
            // The cookie is tested first, so a repeated switch-off does not ask the bus again.
            if (heldCookie || !b->available()) return;
            // When inhibit fails, the cookie stays empty and the next switch-off tries again.
            heldCookie = b->inhibit(applicationName(), "Showing the clock");
        }
    } catch (...) {
    }
}

} // namespace dz::desktop
