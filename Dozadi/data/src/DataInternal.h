// Helpers shared by the data layer's sources.
#pragma once

#include "platform/ado/Ado.h"
#include "platform/runtime/Text.h"

#include <string>
#include <string_view>

namespace dataimpl {

// The diagnostics log in the form of this build (the server writes the text alone).
void logLine(std::string_view text);
// ASCII case folding, kept apart from dz::rt::UCase / textEqual (which also
// fold the Latin-1 letters): table and column names are matched as SQLite
// matches them, ASCII only, and the member-name checks keep their results.
// Blank trimming and replacing are dz::rt::Trim and dz::rt::Replace.
std::string upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
[[noreturn]] void raiseDb(std::string description);

// A write transaction of its own for a scope (the database layer's). Taken
// before a value is read that the change depends on (the next member or
// certificate number), so that another program cannot read the same value
// in between and hand it out a second time.
using OwnTransaction = dz::ado::OwnTransaction;

} // namespace dataimpl
