// The error number a call raises (0 when it raises none), for every folder's
// tests; out, when given, receives the whole error.
#pragma once

#include "platform/base/Error.h"

#include <functional>

namespace dz::testing {

inline int errorOf(const std::function<void()>& f, dz::com::Error* out = nullptr) {
    try {
        f();
    } catch (const dz::com::Error& e) {
        if (out) *out = e;
        return e.number();
    }
    return 0;
}

} // namespace dz::testing
