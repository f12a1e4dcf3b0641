// Folder designations of install-file paths and the installer's path helpers.
// Paths are Windows paths; the platform layer maps them to the prefix.
#pragma once

#include "Kitterby/core/QelString.h"

namespace kitterby {

inline constexpr int kCsidlPersonal = 5;
inline constexpr int kCsidlCommonDocuments = 46;
inline constexpr int kCsidlProgramFiles = 38;

// The drive letter chosen in the start-up dialog, given to paths without one.
char InstallDrive();
void SetInstallDrive(char letter);

QelString SpecialFolder(int csidl);
bool SpecialFoldersKnown();
void ResolveSpecialFolder();
// Forgets the cached special folders (a new prefix in tests).
void ResetSpecialFolderCache();

QelString ResolveFolderPath(const QelString& path, bool keepDrive);
bool IsDesignation(const QelString& path, const char* designation);
QelString SpecialFolderPath(int csidl, const QelString& path);
void DropFirstSegment(QelString& path);
QelString FirstSegment(const QelString& path);
QelString WindowsFolder();
QelString SystemFolder();
bool IsUsableDrive(char letter);
QelString CombinePath(const QelString& folder, const QelString& name);
QelString FindFolder(const QelString& folder, const QelString& name);
void SplitPath(const QelString& path, QelString* folder, QelString* name);
bool IsExistingFile(const QelString& path);
bool IsExistingFolder(const QelString& path);
std::size_t ExtensionPosition(const QelString& path, bool withDot);
QelString GetExtension(const QelString& path);
void ChangeExtension(QelString& path, const char* newExtension);
void CreateFolderLevels(const QelString& path);
bool HasWildcards(const QelString& path);
// True when a name put after a folder and a backslash would leave that
// folder: it names a drive or stream (any ":"), or holds a ".." component
// (Windows also drops trailing dots and blanks, so ". ." counts). A leading
// separator only doubles the one after the folder and stays inside.
bool LeavesItsFolder(const QelString& name);

} // namespace kitterby
