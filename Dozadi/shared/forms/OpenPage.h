// Opening a page, a file or an address on the desktop from a window: when
// the desktop cannot open it the user is told so, with the system's own
// message, instead of the program carrying on as if it had opened.
#pragma once

#include <string_view>

// ShellExecute's "open" of fileOrUrl (a Windows path, an address or
// "mailto:..."); a box says when it fails. Answers whether it opened.
bool OpenPage(std::string_view fileOrUrl);
