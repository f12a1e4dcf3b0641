// The emulated service manager. Services live in the registry as Windows
// keeps them, one key per service under
//   HKLM\System\CurrentControlSet\Services\<name>
// with "DisplayName", "ImagePath", "Start" and "Type"; the state the manager
// reports is kept beside them in the value "CurrentState" (a REG_DWORD), so
// every process of the prefix sees the same state.
//
// Nothing runs behind a service: a control changes the stored state at once
// (start: running, stop: stopped, pause: paused, continue: running). A test
// scripts other behaviour with a controller: it decides what a control does
// (refuse it, or leave the service pending) and can change a service's state
// at any moment with setState().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz::svc {

// Service states as the service control manager reports them.
inline constexpr std::uint32_t SERVICE_STOPPED = 1;
inline constexpr std::uint32_t SERVICE_START_PENDING = 2;
inline constexpr std::uint32_t SERVICE_STOP_PENDING = 3;
inline constexpr std::uint32_t SERVICE_RUNNING = 4;
inline constexpr std::uint32_t SERVICE_CONTINUE_PENDING = 5;
inline constexpr std::uint32_t SERVICE_PAUSE_PENDING = 6;
inline constexpr std::uint32_t SERVICE_PAUSED = 7;

// Controls.
inline constexpr std::uint32_t SERVICE_CONTROL_START = 0; // StartService
inline constexpr std::uint32_t SERVICE_CONTROL_STOP = 1;
inline constexpr std::uint32_t SERVICE_CONTROL_PAUSE = 2;
inline constexpr std::uint32_t SERVICE_CONTROL_CONTINUE = 3;
inline constexpr std::uint32_t SERVICE_CONTROL_INTERROGATE = 4;

// Start types.
inline constexpr std::uint32_t SERVICE_AUTO_START = 2;
inline constexpr std::uint32_t SERVICE_DEMAND_START = 3;
inline constexpr std::uint32_t SERVICE_DISABLED = 4;

// Error codes as the manager answers them.
inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERROR_DEPENDENT_SERVICES_RUNNING = 1051;
inline constexpr std::uint32_t ERROR_INVALID_SERVICE_CONTROL = 1052;
inline constexpr std::uint32_t ERROR_SERVICE_REQUEST_TIMEOUT = 1053;
inline constexpr std::uint32_t ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr std::uint32_t ERROR_SERVICE_DISABLED = 1058;
inline constexpr std::uint32_t ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr std::uint32_t ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
inline constexpr std::uint32_t ERROR_SERVICE_NOT_ACTIVE = 1062;
inline constexpr std::uint32_t ERROR_SERVICE_EXISTS = 1073;
inline constexpr std::uint32_t ERROR_REGISTRY_IO_FAILED = 1016;

// The key that holds the services.
inline constexpr const char* kServicesKey = "System\\CurrentControlSet\\Services";

struct ServiceConfig {
    std::string displayName;
    std::string imagePath;            // a Windows command line
    std::uint32_t startType = SERVICE_DEMAND_START;
    std::uint32_t type = 0x10;        // SERVICE_WIN32_OWN_PROCESS
};

// The manager is reachable when the registry of the prefix can be written.
bool managerAvailable();

// Registers a service (stopped). ERROR_SERVICE_EXISTS when it exists.
std::uint32_t createService(std::string_view name, const ServiceConfig& config);
// Removes a service's key. ERROR_SERVICE_DOES_NOT_EXIST when missing.
std::uint32_t deleteService(std::string_view name);
bool serviceExists(std::string_view name);
std::optional<ServiceConfig> serviceConfig(std::string_view name);
// Every service name, in the registry's order.
std::vector<std::string> serviceNames();

// The state the manager reports; nothing when the service does not exist.
std::optional<std::uint32_t> queryState(std::string_view name);
// StartService: ERROR_SERVICE_ALREADY_RUNNING unless stopped (or stop pending
// finished), ERROR_SERVICE_DISABLED for a disabled one.
std::uint32_t startService(std::string_view name);
// ControlService with STOP, PAUSE, CONTINUE or INTERROGATE.
std::uint32_t controlService(std::string_view name, std::uint32_t control);

// Sets the stored state (a test playing the service's part).
bool setState(std::string_view name, std::uint32_t state);

// What a scripted control does: the error to answer (0 = accepted) and, when
// accepted, the state the service is left in.
struct ControlOutcome {
    std::uint32_t error = ERROR_SUCCESS;
    std::uint32_t newState = 0;
};
// Decides a control: (service name, control, current state) -> outcome.
// Nothing installed (or an empty function): the default behaviour.
using Controller = std::function<ControlOutcome(const std::string&, std::uint32_t, std::uint32_t)>;
// Installs a controller for this process; returns the one before.
Controller setController(Controller controller);

// The default outcome of a control in a state.
ControlOutcome defaultOutcome(std::uint32_t control, std::uint32_t state);

// Every control sent, in order, for tests (name, control).
std::vector<std::pair<std::string, std::uint32_t>> controlLog();
void clearControlLog();

} // namespace dz::svc
