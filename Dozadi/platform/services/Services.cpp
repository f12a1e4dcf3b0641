/*
 * Keeps a table of services in the registry, one key per service under kServicesKey, and plays the
 * part of a service manager on it. No process is started here: a control request reads the stored
 * state, lets the installed Controller or else defaultOutcome decide, and writes the new state
 * back. Requests are also recorded in a log held in memory. The mutex guards that log and the
 * controller, not the registry.
 */
#include "platform/services/Services.h"

#include "platform/registry/Registry.h"

#include <mutex>

namespace dz::svc {

namespace {
std::mutex g_mutex;
Controller g_controller;
std::vector<std::pair<std::string, std::uint32_t>> g_log;

std::string keyOf(std::string_view name) { return std::string(kServicesKey) + "\\" + std::string(name); }

// A backslash would make the name a path to a deeper key, and an empty name would leave the path
// without a service part. The limit counts bytes: 256 pass, 257 do not.
bool validName(std::string_view name) {
    return !name.empty() && name.size() <= 256 && name.find('\\') == std::string_view::npos &&
           name.find('/') == std::string_view::npos;
}
} // namespace

// Answers by creating the services key, so asking can write to the registry.
bool managerAvailable() { return reg::createKey(reg::HKEY_LOCAL_MACHINE, kServicesKey); }

std::uint32_t createService(std::string_view name, const ServiceConfig& config) {
    if (!validName(name))
        return ERROR_INVALID_NAME;
    if (serviceExists(name))
        return ERROR_SERVICE_EXISTS;
    std::string key = keyOf(name);
    // The key comes first, as the values go into it. The chain stops at the first step that fails,
    // and a new service begins as stopped.
    bool ok = reg::createKey(reg::HKEY_LOCAL_MACHINE, key) &&
              reg::setString(reg::HKEY_LOCAL_MACHINE, key, "DisplayName", config.displayName) &&
              reg::setString(reg::HKEY_LOCAL_MACHINE, key, "ImagePath", config.imagePath, reg::REG_EXPAND_SZ) &&
              reg::setDword(reg::HKEY_LOCAL_MACHINE, key, "Start", config.startType) &&
              reg::setDword(reg::HKEY_LOCAL_MACHINE, key, "Type", config.type) &&
              reg::setDword(reg::HKEY_LOCAL_MACHINE, key, "CurrentState", SERVICE_STOPPED);
    return ok ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

std::uint32_t deleteService(std::string_view name) {
    // A malformed name gets the same answer as an unknown one. The check matters here because the
    // whole key tree below the name is deleted.
    if (!validName(name) || !serviceExists(name))
        return ERROR_SERVICE_DOES_NOT_EXIST;
    return reg::deleteKeyTree(reg::HKEY_LOCAL_MACHINE, keyOf(name)) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

bool serviceExists(std::string_view name) {
    return validName(name) && reg::keyExists(reg::HKEY_LOCAL_MACHINE, keyOf(name));
}

std::optional<ServiceConfig> serviceConfig(std::string_view name) {
    if (!serviceExists(name))
        return std::nullopt;
    std::string key = keyOf(name);
    ServiceConfig c;
    // A value that is missing does not fail the call: texts become empty and numbers take the
    // fallback given here.
    c.displayName = reg::getString(reg::HKEY_LOCAL_MACHINE, key, "DisplayName").value_or("");
    c.imagePath = reg::getString(reg::HKEY_LOCAL_MACHINE, key, "ImagePath").value_or("");
    c.startType = reg::getDword(reg::HKEY_LOCAL_MACHINE, key, "Start").value_or(SERVICE_DEMAND_START);
    c.type = reg::getDword(reg::HKEY_LOCAL_MACHINE, key, "Type").value_or(0x10);
    return c;
}

std::vector<std::string> serviceNames() { return reg::subKeys(reg::HKEY_LOCAL_MACHINE, kServicesKey); }

std::optional<std::uint32_t> queryState(std::string_view name) {
    if (!serviceExists(name))
        return std::nullopt;
    // A service key without a CurrentState counts as stopped, so nullopt is left to mean that
    // there is no such service.
    auto s = reg::getDword(reg::HKEY_LOCAL_MACHINE, keyOf(name), "CurrentState").value_or(SERVICE_STOPPED);
    return s;
}

bool setState(std::string_view name, std::uint32_t state) {
    if (!serviceExists(name))
        return false;
    return reg::setDword(reg::HKEY_LOCAL_MACHINE, keyOf(name), "CurrentState", state);
}

// The rules used when no controller is installed. Only a stopped service can start, so a paused
// one answers ERROR_SERVICE_ALREADY_RUNNING. Pausing a paused service or continuing a running one
// succeeds with its state unchanged.
ControlOutcome defaultOutcome(std::uint32_t control, std::uint32_t state) {
    switch (control) {
    case SERVICE_CONTROL_START:
        if (state != SERVICE_STOPPED)
            return {ERROR_SERVICE_ALREADY_RUNNING, state};
        return {ERROR_SUCCESS, SERVICE_RUNNING};
    case SERVICE_CONTROL_STOP:
        if (state == SERVICE_STOPPED)
            return {ERROR_SERVICE_NOT_ACTIVE, state};
        return {ERROR_SUCCESS, SERVICE_STOPPED};
    case SERVICE_CONTROL_PAUSE:
        if (state == SERVICE_STOPPED)
            return {ERROR_SERVICE_NOT_ACTIVE, state};
        return {ERROR_SUCCESS, SERVICE_PAUSED};
    case SERVICE_CONTROL_CONTINUE:
        if (state == SERVICE_STOPPED)
            return {ERROR_SERVICE_NOT_ACTIVE, state};
        return {ERROR_SUCCESS, SERVICE_RUNNING};
    case SERVICE_CONTROL_INTERROGATE:
        return {ERROR_SUCCESS, state};
    default:
        return {ERROR_INVALID_SERVICE_CONTROL, state};
    }
}

namespace {
std::uint32_t sendControl(std::string_view name, std::uint32_t control) {
    auto state = queryState(name);
    if (!state)
        return ERROR_SERVICE_DOES_NOT_EXIST;
    Controller controller;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Logged before the request is judged, so refused requests appear too, such as starting a
        // disabled service. Requests for unknown services returned earlier and do not.
        g_log.emplace_back(std::string(name), control);
        // The copy lets the controller run without the lock. It may then call setController or
        // controlLog itself, which would otherwise lock g_mutex twice.
        controller = g_controller;
    }
    if (control == SERVICE_CONTROL_START) {
        // Checked before the controller is asked, so a controller cannot start a disabled service.
        auto cfg = serviceConfig(name);
        if (cfg && cfg->startType == SERVICE_DISABLED)
            return ERROR_SERVICE_DISABLED;
    }
    ControlOutcome o = controller ? controller(std::string(name), control, *state) : defaultOutcome(control, *state);
    if (o.error != ERROR_SUCCESS)
        return o.error;
    // A newState of 0 means "leave the state alone", and an unchanged state is not written. From
    // running, a successful stop writes SERVICE_STOPPED, while an interrogate writes nothing.
    if (o.newState != 0 && o.newState != *state && !setState(name, o.newState))
        return ERROR_REGISTRY_IO_FAILED;
    return ERROR_SUCCESS;
}
} // namespace

std::uint32_t startService(std::string_view name) { return sendControl(name, SERVICE_CONTROL_START); }

std::uint32_t controlService(std::string_view name, std::uint32_t control) {
    // Starting has its own entry point, startService. These codes are turned away before
    // sendControl, so they leave no trace in the log.
    if (control == SERVICE_CONTROL_START || control > SERVICE_CONTROL_INTERROGATE)
        return ERROR_INVALID_SERVICE_CONTROL;
    return sendControl(name, control);
}

Controller setController(Controller controller) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Returns the controller that was installed, so a caller can put it back later. An empty
    // Controller brings defaultOutcome back; a request already under way keeps the copy it took.
    Controller before = std::move(g_controller);
    g_controller = std::move(controller);
    return before;
}

std::vector<std::pair<std::string, std::uint32_t>> controlLog() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The copy is made under the lock, so later requests do not change what the caller holds.
    return g_log;
}

void clearControlLog() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log.clear();
}

} // namespace dz::svc
