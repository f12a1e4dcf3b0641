// Everything of the COM-like object layer in one include.
#pragma once

#include "platform/base/Error.h"
#include "platform/com/Apartment.h"
#include "platform/com/Automation.h"
#include "platform/com/Collection.h"
#include "platform/com/Creation.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Server.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
