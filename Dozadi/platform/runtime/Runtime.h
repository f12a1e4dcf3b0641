// Everything of the runtime helpers in one include.
#pragma once

#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Win1252.h"
