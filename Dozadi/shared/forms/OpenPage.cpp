/*
 * Hands the target to the shell's "open" verb and reports a refusal before answering false.
 */
#include "shared/forms/OpenPage.h"

#include "platform/forms/Help.h"
#include "platform/shell/Shell.h"

bool OpenPage(std::string_view fileOrUrl) {
    if (dz::shell::shellExecute("open", fileOrUrl, "", "", dz::shell::SW_SHOWNORMAL)) return true;
    dz::forms::sayCannotOpen(fileOrUrl, dz::shell::shellExecuteError());
    return false;
}
