/*
 * Creates shortcuts on the desktop or in the start menu and later removes those whose program is
 * gone. Creation picks the folder from the user's choice, checks that the link stays inside it and
 * saves the link there. Removal walks a folder tree, reads each link's target and adds to the
 * shared count from DeletedLinkCount. It relies on the program file having been deleted first.
 */
#include "Kitterby/core/ShellLinks.h"

#include "Kitterby/core/InstallOptions.h"
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/QelStringList.h"
#include "platform/fs/FileSystem.h"
#include "platform/shell/Shell.h"
#include "platform/shelllink/ShellLink.h"

namespace kitterby {

// Answers a reference to one counter for the whole program, so callers can read it or set it back.
int& DeletedLinkCount() {
    static int count = 0;
    return count;
}

QelString ShellFolderPath(int csidl) { return FromUtf8(dz::shell::specialFolder(csidl, true)); }

QelString CreateShellLink(const QelString& linkName, const QelString& target, const QelString& group,
                          const QelString& startIn, bool desktop) {
    int choice = desktop ? Options().DesktopChoice : Options().StartMenuChoice;
    const char* kind = desktop ? "desktop icon" : "start menu link";
    QelString linkFile = linkName;
    // A desktop link keeps just the file name; any folder in linkName is dropped.
    if (desktop)
        SplitPath(linkName, nullptr, &linkFile);
    int allUsers = desktop ? kCsidlCommonDesktop : kCsidlCommonStartMenu;
    int currentUser = desktop ? kCsidlDesktop : kCsidlStartMenu;
    // No link is wanted, which counts as success.
    if (choice == 3)
        return QelString("");
    // The link stays inside the start-menu or desktop folder it is made for.
    if (LeavesItsFolder(linkFile))
        return QelString::Formatted("Illegal link name in install file: %s", linkName.Text());
    // The group is checked for the start menu alone, because a desktop link ignores it.
    if (!desktop && LeavesItsFolder(group))
        return QelString::Formatted("Illegal link group in install file: %s", group.Text());
    QelString workingFolder = startIn;
    // Without a start folder the program runs in its own folder.
    if (workingFolder.IsEmpty())
        SplitPath(target, &workingFolder, nullptr);
    QelString folder;
    // Choice 1 insists on the all users' folder. Choice 0 prefers it but falls back to the current
    // user's when it cannot be found, and other values go straight to the current user's.
    if (choice == 0 || choice == 1) {
        folder = ShellFolderPath(allUsers);
        if (folder.IsEmpty() && choice == 1)
            return QelString::Formatted("Failed to locate all users' %s.", kind);
    }
    if (folder.IsEmpty()) {
        folder = ShellFolderPath(currentUser);
        if (folder.IsEmpty())
            return QelString::Formatted("Failed to locate current user's %s.", kind);
    }
    if (!group.IsEmpty() && !desktop) {
        folder = CombinePath(folder, group);
        CreateFolderLevels(folder);
    }
    QelString linkPath = folder;
    linkPath.Append('\\');
    linkPath.Append(linkFile);
    // Tested after the group folder is made, so that folder may remain when the target is missing.
    if (!IsExistingFile(target))
        return QelString::Formatted("Failed to set target.  Does this file exist: %s", target.Text());
    dz::lnk::ShellLink link;
    link.target = ToUtf8(target);
    link.description = ToUtf8(Shared().LinkTitle);
    link.workingFolder = ToUtf8(workingFolder);
    if (!dz::lnk::save(link, ToUtf8(linkPath)))
        return QelString("Failed to save link.");
    return QelString("");
}

QelString LinkTarget(const QelString& linkFile) {
    auto link = dz::lnk::load(ToUtf8(linkFile));
    if (!link)
        return QelString("");
    return FromUtf8(link->target);
}

void DeleteLinksTo(const QelString& programName, int csidl, bool withSubFolders) {
    QelString folder = FromUtf8(dz::shell::specialFolder(csidl, false));
    if (!folder.IsEmpty())
        DeleteLinksInFolder(folder, programName, withSubFolders, true);
}

// Answers true when nothing was found that has to stay, which tells the calling level that it may
// remove this folder. Without withSubFolders any subfolder makes the answer false.
bool DeleteLinksInFolder(const QelString& folder, const QelString& programName, bool withSubFolders, bool topLevel) {
    if (!IsExistingFolder(folder))
        return false;
    auto entries = dz::fs::list(ToUtf8(QelString::Formatted("%s\\*.*", folder.Text())));
    bool onlyDeletedLinks = true;
    QelStringList subFolders;
    for (const auto& e : entries) {
        QelString name = FromUtf8(e.name);
        // Leaves out "." and "..", which would otherwise send the recursion round in circles or up
        // out of the tree.
        if (name.FirstCharIs('.', true))
            continue;
        if (e.attributes & dz::fs::FILE_ATTRIBUTE_DIRECTORY) {
            subFolders.Add(name);
            continue;
        }
        QelString ext = GetExtension(name);
        ext.CaseSensitive = 1;
        if (ext.Equals("lnk")) {
            QelString path = QelString::Formatted("%s\\%s", folder.Text(), name.Text());
            QelString target = LinkTarget(path);
            QelString targetName;
            SplitPath(target, nullptr, &targetName);
            targetName.CaseSensitive = 0;
            // A link goes when its target has the program's file name and no longer exists. A link
            // to another copy that is still installed stays.
            if (!target.IsEmpty() && targetName.Equals(programName) && !IsExistingFile(target) &&
                dz::fs::deleteFile(ToUtf8(path))) {
                ++DeletedLinkCount();
                continue;
            }
        }
        onlyDeletedLinks = false;
    }
    if (!withSubFolders)
        return onlyDeletedLinks && subFolders.Count() == 0;
    for (int i = 0; i < subFolders.Count(); ++i) {
        QelString sub = QelString::Formatted("%s\\%s", folder.Text(), subFolders.Get(i).Text());
        // Runs before the test for "Programs", so links inside that folder are cleaned up even
        // though the folder itself is kept.
        bool emptied = DeleteLinksInFolder(sub, programName, true, false);
        QelString n = subFolders.Get(i);
        n.CaseSensitive = 0;
        // This holds at the top level alone; a deeper folder of the same name may be removed once
        // it is empty.
        if (topLevel && n.Equals("Programs")) {
            onlyDeletedLinks = false;
            continue;
        }
        if (emptied)
            dz::fs::removeFolder(ToUtf8(sub));
        else
            onlyDeletedLinks = false;
    }
    return onlyDeletedLinks;
}

} // namespace kitterby
