// Per-apartment module state. Every thread that uses a library's objects is
// its own apartment: module-level values of an apartment-threaded library are
// kept once per thread, created on the thread's first use and destroyed when
// the thread ends.
//
//   struct EngineState { ... };
//   EngineState& engine() { return dz::com::apartmentState<EngineState>(); }
#pragma once

#include <thread>

namespace dz::com {

// The calling thread's instance of T (one per type and thread).
template <class T>
T& apartmentState() {
    thread_local T state{};
    return state;
}

// An identity of the calling apartment, for diagnostics and tests.
inline std::thread::id apartmentId() { return std::this_thread::get_id(); }

} // namespace dz::com
