// The four entry points of the clock library.
#include "platform/com/Server.h"

namespace dialwick {
dz::com::ServerModule& serverModule();
}

DZ_COM_EXPORT_SERVER(dialwick::serverModule())
