// Starting, stopping and querying services for the installer, with the
// Abort/Retry/Ignore boxes and the wait for the wanted state.
#pragma once

#include "Kitterby/core/QelString.h"

namespace kitterby {

inline constexpr int ServiceQuery = -2;
inline constexpr int ServiceTimeoutSeconds = 5;

// action: DRT_START_SERVICE (36), DRT_STOP_SERVICE (37) or ServiceQuery.
// True only for a query of a service that is neither stopped, starting nor
// stopping. Failures are thrown as texts.
bool ControlServiceByName(int action, const QelString& serviceName);

// The wait's poll interval and time-out, shortened by tests.
void SetServiceTiming(int pollMilliseconds, int timeoutMilliseconds);

} // namespace kitterby
