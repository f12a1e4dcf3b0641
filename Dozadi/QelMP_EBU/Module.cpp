// The four entry points of the in-process library.
#include "QelMP_EBU/Calculator.h"
#include "platform/com/Server.h"

DZ_COM_EXPORT_SERVER(qelmp_ebu::serverModule())
