// The four entry points of the in-process library.
#include "QelMembership/Server.h"

DZ_COM_EXPORT_SERVER(qelmembership::serverModule())
