// Helpers shared by the data layer's sources.
#pragma once

#include <string>
#include <string_view>

namespace dataimpl {

// The diagnostics log in the form of this build (the server writes the text alone).
void logLine(std::string_view text);
std::string trimBlanks(std::string_view s);
std::string upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);
std::string replaceAll(std::string s, std::string_view from, std::string_view to);
[[noreturn]] void raiseDb(std::string description);

} // namespace dataimpl
