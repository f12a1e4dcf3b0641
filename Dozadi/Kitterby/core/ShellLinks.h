// Start-menu links and desktop shortcuts to installed programs.
#pragma once

#include "Kitterby/core/QelString.h"

namespace kitterby {

inline constexpr int kCsidlCommonDesktop = 25;
inline constexpr int kCsidlDesktop = 16;
inline constexpr int kCsidlCommonStartMenu = 22;
inline constexpr int kCsidlStartMenu = 11;

QelString ShellFolderPath(int csidl);
// An empty text on success, else the failure.
QelString CreateShellLink(const QelString& linkName, const QelString& target, const QelString& group,
                          const QelString& startIn, bool desktop);
QelString LinkTarget(const QelString& linkFile);
void DeleteLinksTo(const QelString& programName, int csidl, bool withSubFolders);
bool DeleteLinksInFolder(const QelString& folder, const QelString& programName, bool withSubFolders, bool topLevel);

int& DeletedLinkCount();

} // namespace kitterby
