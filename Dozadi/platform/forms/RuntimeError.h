// Raising the runtime's own error numbers from the forms layer, with the
// runtime's standard descriptions.
#pragma once

#include <string>
#include <string_view>

namespace dz::forms {

// Runtime error numbers the layer raises.
inline constexpr int errInvalidProcedureCall = 5;
inline constexpr int errSubscriptOutOfRange = 9;
inline constexpr int errTypeMismatch = 13;
inline constexpr int errFileNotFound = 53;
inline constexpr int errInvalidPropertyValue = 380;
inline constexpr int errControlArrayElement = 340;
inline constexpr int errObjectDoesNotSupport = 438;
inline constexpr int errCantCreateObject = 429;
inline constexpr int errPrinterError = 482;
inline constexpr int errControlNotFound = 730;
inline constexpr int errCancelSelected = 32755;   // the common dialog's cdlCancel
inline constexpr int errInvalidFilter = 20477;    // cdlInvalidFilter (out of range index)


// The runtime's standard text for a number ("" when unknown).
std::string runtimeErrorText(int number);

// Raises dz::com::Error(number, source, description); an empty
// description takes the standard text.
[[noreturn]] void raiseRuntimeError(int number, std::string_view source,
                                    std::string_view description = "");

// For a catch block where an event from the window system (a key, a click,
// a timer tick, a window closed) ran a handler that failed: nothing may
// unwind into the toolkit's event dispatch, so the error is shown as the
// runtime shows an error no handler caught ("Run-time error '13':" and its
// description) and the program ends, as it did there.
void reportUnhandledError() noexcept;

} // namespace dz::forms
