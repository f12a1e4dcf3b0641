/*
 * Starts, stops or queries a service by name and waits until it settles. ControlServiceByName
 * first sends at most one kind of control, chosen from the current state, and repeats it while the
 * user picks Retry. It then polls the state until the action is fulfilled or the time-out brings
 * up another box. Abort leaves by a thrown text, while Ignore returns false and lets the caller go
 * on.
 */
#include "Kitterby/core/ServiceControl.h"

#include "Kitterby/core/Appendix.h"
#include "Kitterby/core/InstallUi.h"
#include "platform/services/Services.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kitterby {

namespace {
// Atomic, so the timing can be changed while another thread is waiting; the loop loads both values
// afresh on each pass.
std::atomic<int> g_pollMs{100};
std::atomic<int> g_timeoutMs{ServiceTimeoutSeconds * 1000};

std::string nameOf(const QelString& s) { return ToUtf8(s); }
} // namespace

void SetServiceTiming(int pollMilliseconds, int timeoutMilliseconds) {
    g_pollMs = pollMilliseconds;
    g_timeoutMs = timeoutMilliseconds;
}

bool ControlServiceByName(int action, const QelString& serviceName) {
    using namespace dz::svc;
    const std::string name = nameOf(serviceName);
    if (!managerAvailable())
        ThrowText("Unable to connect to service control manager");
    // A missing service is an error just for a start. For a stop there is nothing to do, and a
    // query answers false.
    if (!serviceExists(name)) {
        if (action == DRT_START_SERVICE)
            ThrowText(QelString::Formatted("Unable to start %s service.", serviceName.Text()));
        return false;
    }
    auto status = [&]() -> std::uint32_t {
        auto s = queryState(name);
        if (!s)
            ThrowText(QelString::Formatted("Unable to ascertain status of %s service.", serviceName.Text()));
        return *s;
    };
    std::uint32_t state = status();

    // The control to send, if any.
    enum { None, Start, Continue, Stop } control = None;
    if (action == DRT_START_SERVICE) {
        // A service that is still stopping is sent a start too. States outside 1 to 7, the range
        // Windows defines, are treated as stopped.
        if (state == SERVICE_STOPPED || state == SERVICE_STOP_PENDING || state < 1 || state > 7)
            control = Start;
        else if (state == SERVICE_PAUSE_PENDING || state == SERVICE_PAUSED)
            control = Continue;
    } else if (action == DRT_STOP_SERVICE) {
        // Already stopped or stopping needs no control, but the wait below still runs until the
        // stop is complete.
        if (!(state == SERVICE_STOPPED || state == SERVICE_STOP_PENDING))
            control = Stop;
    }
    if (control != None) {
        for (;;) {
            std::uint32_t err = control == Start      ? startService(name)
                                : control == Continue ? controlService(name, SERVICE_CONTROL_CONTINUE)
                                                      : controlService(name, SERVICE_CONTROL_STOP);
            if (err == ERROR_SUCCESS)
                break;
            QelString text, title;
            if (control == Stop) {
                text.Format("Unable to stop %s service", serviceName.Text());
                title = "Failed to stop service";
            } else {
                text.Format("Unable to start %s service", serviceName.Text());
                title = "Failed to start service";
            }
            int answer = ShowMessageBox(text, title, MB_ABORTRETRYIGNORE);
            if (answer == IDABORT)
                ThrowText(text);
            // An answer of 0 means that no button was chosen. It counts as Ignore, so the loop
            // cannot repeat without a user.
            if (answer == IDIGNORE || answer == 0)
                return false; // Ignore ends this operation; the run goes on
        }
    }

    auto begin = std::chrono::steady_clock::now();
    for (;;) {
        // Sleeps before the first look, so even a query takes at least one poll interval.
        std::this_thread::sleep_for(std::chrono::milliseconds(g_pollMs.load()));
        state = status();
        const char* direction = nullptr;
        if (action == DRT_STOP_SERVICE) {
            if (state == SERVICE_STOPPED)
                return false;
            direction = "stop";
        } else if (action == DRT_START_SERVICE) {
            if (state == SERVICE_RUNNING)
                return false;
            direction = "start";
        } else {
            // A query waits just while the service is starting or stopping. Running or paused
            // gives true at once, and stopped gives false.
            if (state == SERVICE_STOPPED)
                return false;
            if (state == SERVICE_START_PENDING)
                direction = "start";
            else if (state == SERVICE_STOP_PENDING)
                direction = "stop";
            else
                return true;
        }
        // The steady clock keeps a change of the system time from shortening or stretching the
        // wait.
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
        if (waited.count() > g_timeoutMs.load()) {
            QelString title = QelString::Formatted("Timeout waiting for service to %s.", direction);
            QelString text = QelString::Formatted(
                "Timeout waiting for %s service to %s.  If you choose Retry, installation will wait for up to %i "
                "seconds before displaying this message again.",
                serviceName.Text(), direction, ServiceTimeoutSeconds);
            int answer = ShowMessageBox(text, title, MB_ABORTRETRYIGNORE);
            if (answer == IDABORT)
                ThrowText(title);
            if (answer == IDIGNORE || answer == 0)
                return false; // Ignore ends this operation; the run goes on
            // Retry grants a full new waiting period. The control is not sent again.
            begin = std::chrono::steady_clock::now();
        }
    }
}

} // namespace kitterby
