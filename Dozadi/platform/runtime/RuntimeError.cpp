/*
 * Turns a runtime error number into its description and into a dz::com::Error that carries both.
 * Control runs one way: raiseRuntime throws what runtimeError builds, and runtimeError takes its
 * text from errorDescription. Nothing is stored between calls, so the number alone decides the
 * description, and the source string is passed along unchanged. Code that wants the error object
 * without a throw stops at runtimeError.
 */
#include "platform/runtime/RuntimeError.h"

namespace dz::rt {

// Each RuntimeErrorNumber constant has a case here, and so have numbers without a constant, such
// as the 93 that Like raises for a bad pattern. A constant added to the enum without a case would
// still compile and get the default text.
std::string errorDescription(int number) {
    switch (number) {
    case 3: return "Return without GoSub";
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 14: return "Out of string space";
    case 20: return "Resume without error";
    case 28: return "Out of stack space";
    case 35: return "Sub or Function not defined";
    case 48: return "Error in loading DLL";
    case 51: return "Internal error";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 59: return "Bad record length";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 63: return "Bad record number";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 74: return "Can't rename with different drive";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 92: return "For loop not initialized";
    case 93: return "Invalid pattern string";
    case 94: return "Invalid use of Null";
    case 321: return "Invalid file format";
    case 380: return "Invalid property value";
    case 381: return "Invalid property array index";
    case 382: return "Property cannot be set at run time";
    case 383: return "Property is read-only";
    case 384: return "A form can't be moved or sized while minimized or maximized";
    case 385: return "Need property array index";
    case 387: return "Property not settable";
    case 393: return "Property cannot be read at run time";
    case 394: return "Property is write-only";
    case 400: return "Form already displayed; can't show modally";
    case 401: return "Can't show non-modal form when modal form is displayed";
    case 402: return "Must close or hide topmost modal form first";
    case 422: return "Property not found";
    case 423: return "Property or method not found";
    case 424: return "Object required";
    case 429: return "ActiveX component can't create object";
    case 430: return "Class does not support Automation or does not support expected interface";
    case 438: return "Object doesn't support this property or method";
    case 440: return "Automation error";
    case 445: return "Object doesn't support this action";
    case 446: return "Object doesn't support named arguments";
    case 447: return "Object doesn't support current locale setting";
    case 448: return "Named argument not found";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 451: return "Property let procedure not defined and property get procedure did not return an object";
    case 453: return "Specified DLL function not found";
    case 457: return "This key is already associated with an element of this collection";
    case 458: return "Variable uses an Automation type not supported in Visual Basic";
    case 460: return "Invalid Clipboard format";
    case 481: return "Invalid picture";
    case 482: return "Printer error";
    case 483: return "Printer driver does not support specified property";
    case 484: return "Problem getting printer information from the system. Make sure the printer is set up correctly";
    case 485: return "Invalid picture type";
    case 486: return "Can't print form image to this type of printer";
    case 32755: return "Cancel was selected.";
    // Also taken by 0 and negative numbers, so each int yields a non-empty description; 12, for
    // example, has no case and ends here.
    default: return "Application-defined or object-defined error";
    }
}

dz::com::Error runtimeError(int number, std::string source) {
    // The move of source and the lookup by number touch different data, so the order in which the
    // arguments are evaluated does not matter.
    return dz::com::Error(number, std::move(source), errorDescription(number));
}

// The header declares this [[noreturn]], and the unconditional throw keeps that promise. Callers
// depend on it: Mid and compileLike go straight on after the call with no return of their own, so
// a path that came back here would let them work on input they had just rejected.
void raiseRuntime(int number, std::string source) {
    throw runtimeError(number, std::move(source));
}

} // namespace dz::rt
