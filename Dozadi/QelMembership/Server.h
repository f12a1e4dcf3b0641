// The library's ServerModule (its classes, factories and registration).
#pragma once

#include "platform/com/Server.h"

namespace qelmembership {

dz::com::ServerModule& serverModule();

} // namespace qelmembership
