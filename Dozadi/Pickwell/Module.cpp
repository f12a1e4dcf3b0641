// The four entry points of the in-process control library.
#include "Pickwell/Library.h"

DZ_COM_EXPORT_SERVER(pickwell::serverModule())
