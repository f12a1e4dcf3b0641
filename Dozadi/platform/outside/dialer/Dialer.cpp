/*
 * Hands out dialers from a replaceable factory guarded by a mutex, or else a plain Dialer, whose
 * Dial raises an error.
 */
#include "platform/outside/dialer/Dialer.h"

#include "platform/base/Error.h"

#include <mutex>

namespace dz::outside {

namespace {
std::mutex g_mutex;
std::function<std::unique_ptr<Dialer>()> g_factory;
} // namespace

void Dialer::Dial() {
    dz::com::raise("Dialer", "There is no dial-up connection \"" + Entry() + "\" on this computer.");
}

std::unique_ptr<Dialer> createDialer() {
    std::function<std::unique_ptr<Dialer>()> factory;
    {
        // Copied under the lock but run after its release, so a factory may call setDialerFactory
        // without deadlocking.
        std::lock_guard<std::mutex> lock(g_mutex);
        factory = g_factory;
    }
    if (factory)
        return factory();
    return std::make_unique<Dialer>();
}

void setDialerFactory(std::function<std::unique_ptr<Dialer>()> factory) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_factory = std::move(factory);
}

} // namespace dz::outside
