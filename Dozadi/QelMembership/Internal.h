// Helpers shared by the server's sources.
#pragma once

#include "platform/ado/Ado.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/RuntimeError.h"

#include <cmath>
#include <string>

namespace qelmembership {

// The member columns every member record is read from.
inline constexpr const char* kMemberColumns =
    "MembershipNumber, FirstName, MiddleInitials, LastName, KnownAs, Handicap, EBUNumber, UniquenessFlag";

// A number as SQL text. A value that is not a finite number has no SQL form:
// the runtime's overflow error, rather than text the statement would misread.
inline std::string sqlNumber(double value) {
    if (!std::isfinite(value)) dz::rt::raiseRuntime(dz::rt::errOverflow);
    return dz::rt::Str(value);
}

// A transaction of its own for a scope, unless the caller already runs one.
using Transaction = dz::ado::OwnTransaction;

} // namespace qelmembership
