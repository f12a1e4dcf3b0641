// The runtime's numbered errors (overflow, subscript, type mismatch, file
// errors, ...), raised as dz::com::Error with the number and the standard text.
#pragma once

#include "platform/base/Error.h"

#include <string>

namespace dz::rt {

enum RuntimeErrorNumber : int {
    errInvalidProcedureCall = 5,
    errOverflow = 6,
    errOutOfMemory = 7,
    errSubscriptOutOfRange = 9,
    errDivisionByZero = 11,
    errTypeMismatch = 13,
    errBadFileNameOrNumber = 52,
    errFileNotFound = 53,
    errFileAlreadyOpen = 55,
    errDeviceIO = 57,
    errFileAlreadyExists = 58,
    errDiskFull = 61,
    errInputPastEndOfFile = 62,
    errPermissionDenied = 70,
    errPathFileAccess = 75,
    errPathNotFound = 76,
    errObjectVariableNotSet = 91,
    errInvalidUseOfNull = 94,
    errInvalidPropertyValue = 380,
    errObjectRequired = 424,
    errObjectDoesNotSupport = 438,
    errNamedArgumentNotFound = 448,
    errArgumentNotOptional = 449,
    errWrongNumberOfArguments = 450,
    errPrinter = 482,
    errCancel = 32755, // a common dialog's Cancel button when cancelling raises
};

// The standard description of a runtime error number; for an unknown number
// "Application-defined or object-defined error".
std::string errorDescription(int number);

// The error object of a runtime error, not raised.
dz::com::Error runtimeError(int number, std::string source = "");

// Raises the runtime error with its standard description.
[[noreturn]] void raiseRuntime(int number, std::string source = "");

} // namespace dz::rt
