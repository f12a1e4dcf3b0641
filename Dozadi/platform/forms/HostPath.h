// Windows paths of the suite to paths of this machine, for the few places
// where the forms layer hands a file to the desktop or to a file dialog.
#pragma once

#include <string>
#include <string_view>

namespace dz::forms {

// "C:\a\b" -> "$PREFIX/drive_c/a/b", "Z:\x" -> "/x", other letters through
// the prefix's dosdevices; a path without a drive is only re-separated.
std::string hostPathOf(std::string_view windowsPath);
// The reverse: a host path to its Windows form (the drive whose folder
// holds it, else Z:).
std::string windowsPathOf(std::string_view hostPath);

} // namespace dz::forms
