// Windows paths mapped to host paths.
//
// The suite keeps Windows paths (drive letters, "\" separators). They are
// turned into host paths only at the moment of I/O:
//   C:\a\b        -> <prefix>/drive_c/a/b
//   D:\x          -> through the link <prefix>/dosdevices/d:
//   Z:\home\u\x   -> /home/u/x            (z: is the host's root)
//   \\srv\sh\x    -> through the link <prefix>/unc/srv/sh (see Network.h)
// Existing components are found without regard to case; a component that does
// not exist yet keeps the case it is given.
//
// A network path whose server and share have no link has no host form:
// hostPath() gives an empty path for it and every file operation fails on it
// with "path not found". The prefixes \\?\ and \\.\ before a drive letter are
// dropped, and \\?\UNC\server\share is \\server\share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dz::fs {

// Drive types as GetDriveType answers them.
inline constexpr int DRIVE_UNKNOWN = 0;
inline constexpr int DRIVE_NO_ROOT_DIR = 1;
inline constexpr int DRIVE_REMOVABLE = 2;
inline constexpr int DRIVE_FIXED = 3;
inline constexpr int DRIVE_REMOTE = 4;
inline constexpr int DRIVE_CDROM = 5;
inline constexpr int DRIVE_RAMDISK = 6;

// Cleans a Windows path without touching the disk: "/" becomes "\",
// repeated separators collapse, "." goes, ".." drops the component before it
// but never climbs above the root ("C:\..\x" is "C:\x"; "\\srv\share\.." is
// "\\srv\share"), trailing dots and blanks of a component go (as Windows drops
// them), and a trailing separator goes except after a root ("C:\").
// The drive letter becomes upper case. Relative paths stay relative (leading
// ".." kept); "C:x" (relative to the current folder of C:) stays as it is.
std::string normalize(std::string_view winPath);

// The absolute Windows form: a relative path is taken against the current
// folder, "\x" against the current drive, "C:x" against the current folder
// when that is on C: and against C:\ otherwise. Then normalize().
std::string fullPath(std::string_view winPath);

// True for "X:\..." (after "/" became "\"), and for "\\server\share" paths.
bool isAbsolute(std::string_view winPath);

// The host path of a Windows path (see the top of this file). Empty for an
// empty text, a drive letter or a network share that has no link, and for a
// network path that names no share.
std::filesystem::path hostPath(std::string_view winPath);

// The Windows form of a host path: the drive whose folder holds it (the
// deepest such drive, C: for the prefix's drive_c), else Z:. A relative host
// path is taken against the process's host working folder.
std::string windowsPath(const std::filesystem::path& host);

// The process's current folder in Windows form (ChDir/CurDir). It starts as
// the program folder.
std::string currentFolder();
// Changes the current folder; false (and no change) when it is no folder.
bool setCurrentFolder(std::string_view winPath);

// The running executable: its host path, and the same in Windows form.
// Empty when the host does not say.
std::filesystem::path currentExecutablePath();
std::string currentExecutableWindowsPath();

// The folder of the running executable, in Windows form, without a trailing
// separator (App.Path).
std::string programFolder();
// The folder of the executable or shared library that holds the given
// address (a function or object of that library), in Windows form.
std::string programFolderOf(const void* addressInLibrary);
// The full Windows path of that executable or library file.
std::string moduleFileOf(const void* addressInLibrary);

// Drive letters present in dosdevices, upper case, in order.
std::vector<char> drives();
// The same as a bit mask (bit 0 = A:), as GetLogicalDrives answers.
std::uint32_t logicalDrives();
// The type of a drive (letter in either case); DRIVE_NO_ROOT_DIR for a letter
// without a drive or a link whose target is missing. C: and Z: are fixed.
int driveType(char letter);
// Adds (or replaces) a drive letter pointing at a host folder, with the type
// GetDriveType will answer for it. False when the link cannot be made.
bool addDrive(char letter, const std::filesystem::path& hostFolder, int type = DRIVE_FIXED);
// Removes a drive letter's link (C: and Z: stay). False when there is none.
bool removeDrive(char letter);

// The host folder of a drive's root; empty when the drive does not exist.
std::filesystem::path driveRoot(char letter);
// True when a drive's root is the host's own root ("/", Z: as the prefix is
// made): a window on the whole machine rather than a disc of its own.
bool isHostRootDrive(char letter);

// Compares two names as Windows compares file names: without regard to case
// for ASCII, the Latin-1 letters and the Windows-1252 extras in UTF-8. Bytes
// that are not well-formed UTF-8 match only the same bytes.
bool namesEqual(std::string_view a, std::string_view b);

// True when the name matches a pattern with "*" and "?" as Windows matches
// them: without regard to case, "*.*" matches every name (with or without a
// dot), "x.*" also matches "x", and "*." matches names without a dot.
bool matchesPattern(std::string_view pattern, std::string_view name);

} // namespace dz::fs
