/*
 * Fills the set-up form from the settings and writes the user's choices back. SetupOK first checks
 * the folder, then works out whether the connection changed, then asks, and writes only after
 * that, so every refusal leaves the settings as they were.
 */
#include "Padwick/core/Setup.h"

#include "Padwick/core/Settings.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "platform/runtime/Text.h"

namespace padwick {

using namespace dz::forms;

SetupState SetupInitialise(bool directLinkPossible) {
    SetupState s;
    s.ShowAll = ShowResultsSetting();
    s.Folder = CommsFolderSetting();
    s.DirectOptionsEnabled = directLinkPossible;
    const std::int32_t type = LinkType();
    // With a direct link possible, a type that is not set (0) shows as option 1; without one, only
    // option 3 is offered, whatever is stored.
    if (directLinkPossible) s.Option = type == 2 ? 2 : type == 3 ? 3 : 1;
    else s.Option = 3;
    return s;
}

std::optional<bool> SetupOK(int option, const std::string& folder, bool showAll, bool warnBeforeChanging) {
    // Results are written into the folder after every board: a folder that
    // is not there is refused now, not reported at each result.
    if (SetupFolderEnabled(option) && !dz::fs::folderExists(folder)) {
        MsgBox("The folder " + folder + " does not exist.  Please choose the folder where Brannock keeps its " +
                   "Bridgemate communications files.",
               vbExclamation, "Folder not found");
        return std::nullopt;
    }
    // Compared with the stored type, not with the option first shown: accepting option 1 while the
    // type is still 0 counts as a change.
    bool anyChanges = option != LinkType();
    // A new folder matters only to option 3, the one that uses it. The all-results switch is saved
    // but never counts as a change.
    if (option == 3 && !dz::rt::textEqual(folder, CommsFolderSetting())) anyChanges = true;
    if (anyChanges && warnBeforeChanging) {
        const std::string text = std::string("You have changed the connection mechanism between ") +
                                 "Padwick and the scoring computer.  For this " +
                                 "change to be effective, Padwick must be shut " +
                                 "down and restarted.  Do you wish to shut down " + "Padwick?";
        if (MsgBox(text, vbQuestion | vbYesNo, "Connection method changed") == vbNo) return std::nullopt;
    }
    SetCommsFolderSetting(folder);
    SetLinkType(option);
    SetShowResultsSetting(showAll);
    return anyChanges;
}

} // namespace padwick
