/*
 * Maps the runtime's error numbers to their standard texts and throws them as dz::com::Error.
 * raiseRuntimeError consults the table only when the caller gives no description, so a caller's
 * own wording wins.
 */
#include "platform/forms/RuntimeError.h"

#include "platform/base/Error.h"

namespace dz::forms {

std::string runtimeErrorText(int number) {
    switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 9: return "Subscript out of range";
    case 13: return "Type mismatch";
    case 53: return "File not found";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 340: return "Control array element does not exist";
    case 380: return "Invalid property value";
    case 381: return "Invalid property array index";
    case 383: return "'Text' property is read-only";
    case 429: return "ActiveX component can't create object";
    case 438: return "Object doesn't support this property or method";
    case 481: return "Invalid picture";
    case 482: return "Printer error";
    case 484: return "Problem getting printer information from the system. Make sure the printer is set up correctly";
    case 730: return "Control not found";
    case 20477: return "Invalid filename";
    case 32755: return "Cancel was selected.";
    // The empty string marks an unknown number, and raiseRuntimeError tests for it.
    default: return {};
    }
}

// Number 13 without a description throws "Type mismatch"; a number absent from the table, such as
// 1000, gets the general text, so the error never carries an empty one.
void raiseRuntimeError(int number, std::string_view source, std::string_view description) {
    std::string text = description.empty() ? runtimeErrorText(number) : std::string(description);
    if (text.empty()) text = "Application-defined or object-defined error";
    throw dz::com::Error(number, std::string(source), text);
}

} // namespace dz::forms
