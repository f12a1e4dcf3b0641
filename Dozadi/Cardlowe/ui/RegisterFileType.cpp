/*
 * Links an extension to a class name in the registry and writes the command that a verb of that
 * class runs. The class found or created in the first step decides where the command goes.
 */
#include "Cardlowe/ui/RegisterFileType.h"

#include "shared/Registry.h"

namespace cardlowe {

bool RegisterFileType(std::string_view extension, std::string_view program, std::string_view description,
                      std::string_view verb, std::string_view switches, bool overwrite, int iconIndex) {
    using Registry::HKEY_CLASSES_ROOT;
    std::string ext(extension);
    if (ext.empty() || ext[0] != '.') ext.insert(ext.begin(), '.');
    std::string className = Registry::GetRegString(HKEY_CLASSES_ROOT, ext, "", "");
    // A class already set is kept, and the command goes under it; otherwise the description
    // doubles as the class name.
    if (className.empty()) {
        Registry::SetRegString(HKEY_CLASSES_ROOT, ext, "", description);
        className = std::string(description);
    }
    // A negative index writes no icon, 0 gives the program's path alone, and 3 adds ",3" to it.
    if (iconIndex >= 0) {
        std::string icon(program);
        if (iconIndex >= 1) icon += "," + std::to_string(iconIndex);
        Registry::SetRegString(HKEY_CLASSES_ROOT, ext + "\\DefaultIcon", "", icon);
    }
    const std::string commandKey = className + "\\shell\\" + std::string(verb) + "\\command";
    if (overwrite || Registry::GetRegString(HKEY_CLASSES_ROOT, commandKey, "", "").size() < 2) {
        // The quotes keep paths with spaces in one piece; the shell puts the chosen file in place
        // of %1.
        std::string command = "\"" + std::string(program) + "\"";
        if (!switches.empty()) command += " " + std::string(switches);
        command += " \"%1\"";
        Registry::SetRegString(HKEY_CLASSES_ROOT, commandKey, "", command);
        return true;
    }
    return false;
}

} // namespace cardlowe
