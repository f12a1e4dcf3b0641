// The library's four entry points.
#include "platform/outside/bridgemate/Objects.h"

DZ_COM_EXPORT_SERVER(dz::outside::bridgemate::serverModule())
