// One file association in the classes root of the suite's registry: the
// extension's class (its description unless one is set already), the
// class's icon and the command of one verb.
#pragma once

#include <string>
#include <string_view>

namespace cardlowe {

// True when the verb's command was written (always with overwrite, else only
// when none of two characters or more was there).
bool RegisterFileType(std::string_view extension, std::string_view program, std::string_view description,
                      std::string_view verb, std::string_view switches, bool overwrite, int iconIndex);

} // namespace cardlowe
