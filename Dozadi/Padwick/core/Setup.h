// The set-up form's logic: the connection type, the communications folder
// and the all-results switch.
#pragma once

#include <optional>
#include <string>

namespace padwick {

struct SetupState {
    bool ShowAll = true;
    std::string Folder;
    int Option = 3;            // 1 scoring computer, 2 network, 3 no direct connection
    bool DirectOptionsEnabled = false;
};

SetupState SetupInitialise(bool directLinkPossible);
inline bool SetupFolderEnabled(int option) { return option == 3; }
inline bool SetupOKEnabled(int option, const std::string& folder) {
    return !folder.empty() || !SetupFolderEnabled(option);
}
// OK: nothing when the user chose to stay on the form (or the chosen
// communications folder does not exist, which is said); otherwise the
// settings are written and the answer is whether anything changed.
std::optional<bool> SetupOK(int option, const std::string& folder, bool showAll, bool warnBeforeChanging);

} // namespace padwick
