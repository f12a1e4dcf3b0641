// File operations on Windows paths.
//
// Two styles, chosen per function and said on each:
//  - Win32 style: a bool (or an optional) answer; when a std::error_code* is
//    given it receives the reason (std::errc values). Never throws.
//  - Runtime-statement style (the functions named like the statements of the
//    original runtime: fileCopy, kill, mkDir, rmDir, nameAs, fileLen,
//    fileDateTime, getAttr, setAttr): raise dz::com::Error with the runtime's
//    numbers: 52 Bad file name or number (a name Windows cannot hold, see
//    Names.h), 53 File not found, 76 Path not found, 58 File already exists,
//    70 Permission denied, 75 Path/File access error, 71 Disk not ready.
//
// A path that names something missing fails with the host's ENOENT when its
// folder is there (Windows' "file not found") and with ERROR_PATH_NOT_FOUND
// (Names.h) when a folder on the way is missing; both compare equal to
// std::errc::no_such_file_or_directory. A name Windows cannot hold fails with
// ERROR_INVALID_NAME at every create, open and rename, and is never found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace dz::fs {

// File attributes, as Windows numbers them (the runtime's vbReadOnly,
// vbHidden, vbSystem, vbDirectory, vbArchive have the same values).
inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Runtime error numbers raised by the statement-style functions.
inline constexpr std::int32_t vbErrBadFileName = 52;
inline constexpr std::int32_t vbErrFileNotFound = 53;
inline constexpr std::int32_t vbErrFileAlreadyExists = 58;
inline constexpr std::int32_t vbErrPermissionDenied = 70;
inline constexpr std::int32_t vbErrDiskNotReady = 71;
inline constexpr std::int32_t vbErrPathFileAccess = 75;
inline constexpr std::int32_t vbErrPathNotFound = 76;

// ---- Win32 style: never throw ----

// True when the path names an existing file or folder / file / folder.
bool exists(std::string_view winPath);
bool fileExists(std::string_view winPath);
bool folderExists(std::string_view winPath);

// Attributes (READONLY when the owner may not write, HIDDEN for a name that
// starts with ".", DIRECTORY, ARCHIVE for a plain file); INVALID_FILE_ATTRIBUTES
// when the path does not exist.
std::uint32_t attributes(std::string_view winPath);
// Sets READONLY (clears the owner's write permission) or clears it; the other
// bits are accepted and ignored. False when the path does not exist.
bool setAttributes(std::string_view winPath, std::uint32_t attributes, std::error_code* ec = nullptr);

// Creates one folder; false when it exists already or its parent is missing
// (CreateDirectory).
bool makeFolder(std::string_view winPath, std::error_code* ec = nullptr);
// Creates every missing level; true when the folder exists afterwards.
bool makeFolders(std::string_view winPath, std::error_code* ec = nullptr);
// Removes an empty folder (RemoveDirectory).
bool removeFolder(std::string_view winPath, std::error_code* ec = nullptr);
// Removes a folder and everything below it.
bool removeFolderTree(std::string_view winPath, std::error_code* ec = nullptr);

// Copies a file (CopyFile). With failIfExists an existing target is kept and
// the copy fails (std::errc::file_exists); otherwise it is replaced. The copy
// is written beside the target and renamed over it, so a reader never sees a
// half-written target.
bool copyFile(std::string_view from, std::string_view to, bool failIfExists, std::error_code* ec = nullptr);
// Moves or renames a file or folder (MoveFile); fails when the target exists.
bool moveFile(std::string_view from, std::string_view to, std::error_code* ec = nullptr);
// Moves, replacing an existing target file (MoveFileEx with REPLACE_EXISTING).
bool moveFileReplace(std::string_view from, std::string_view to, std::error_code* ec = nullptr);
// Deletes a file (DeleteFile); fails for a folder or a read-only file.
bool deleteFile(std::string_view winPath, std::error_code* ec = nullptr);

// One entry of a folder listing.
struct DirEntry {
    std::string name;            // the name as stored on disk
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;      // 0 for folders
    double modified = 0;         // OLE date, local time
};
// Lists the entries matching the last component of a pattern such as
// "C:\Data\*.mdb" (FindFirstFile/FindNextFile): "*" and "?" wildcards as
// matchesPattern(), never "." or "..". A pattern whose last component has no
// wildcard finds that one entry when it exists. A folder path ending in "\"
// lists nothing (as Windows). Entries whose names Windows cannot hold are
// left out. Sorted by name without regard to case.
std::vector<DirEntry> list(std::string_view pattern);
// Names only, for the same pattern.
std::vector<std::string> listNames(std::string_view pattern);

// Size of a file in bytes; nothing for a missing path or a folder.
std::optional<std::uint64_t> fileSize(std::string_view winPath);
// Time of last change as an OLE date in local time; nothing when missing.
std::optional<double> modifiedTime(std::string_view winPath);
// Sets the time of last change (OLE date, local time).
bool setModifiedTime(std::string_view winPath, double oleDate, std::error_code* ec = nullptr);
// Free bytes available to the user on the volume that holds the path.
std::optional<std::uint64_t> freeSpace(std::string_view winPath);

// Whole file as bytes; nothing when it cannot be read.
std::optional<std::string> readFile(std::string_view winPath, std::error_code* ec = nullptr);
// Writes the whole file atomically: a temporary file in the same folder, then
// a rename over the target. The folder must exist.
bool writeFile(std::string_view winPath, std::string_view bytes, std::error_code* ec = nullptr);
// Appends bytes to a file, creating the file (never its folder) when missing.
bool appendFile(std::string_view winPath, std::string_view bytes, std::error_code* ec = nullptr);

// ---- The user's own files ----
// The user's settings and logs (the settings file, the diagnostics log) are
// for the user's eyes alone: files 0600 and their folders 0700.

// Drops the group's and others' permissions of an existing file or folder
// (a file made 0644 becomes 0600, a folder 0755 becomes 0700); nothing else
// changes. False when it does not exist or may not be changed.
bool keepToOwner(std::string_view winPath, std::error_code* ec = nullptr);
// Appends as appendFile, for the user alone: a new file is made 0600, and an
// existing one and its folder are narrowed when found wider.
bool appendOwnerFile(std::string_view winPath, std::string_view bytes, std::error_code* ec = nullptr);

// The temporary folder (C:\users\<user>\AppData\Local\Temp), created.
std::string tempFolder();

// ---- Runtime-statement style: raise dz::com::Error ----

// The runtime error number for an error code of a file operation: 52 for
// ERROR_INVALID_NAME, 76 for ERROR_PATH_NOT_FOUND (or a file standing where a
// folder should), 53 for a missing entry (76 with pathIsFolder).
std::int32_t vbErrorNumber(const std::error_code& ec, bool pathIsFolder = false);
// Raises dz::com::Error with vbErrorNumber(ec) and the runtime's text.
[[noreturn]] void raiseFileError(const std::error_code& ec, std::string_view source, bool pathIsFolder = false);

void fileCopy(std::string_view from, std::string_view to);   // replaces an existing target; 53, 76, 70, 75
void kill(std::string_view pattern);                           // deletes matching files; 53 when none
void mkDir(std::string_view winPath);                          // 75 when it exists, 76 when the parent is missing
void rmDir(std::string_view winPath);                          // 76 when missing, 75 when not empty
void nameAs(std::string_view from, std::string_view to);      // 53 when missing, 58 when the target exists
std::uint64_t fileLen(std::string_view winPath);               // 53 when missing
double fileDateTime(std::string_view winPath);                 // 53 when missing
std::uint32_t getAttr(std::string_view winPath);               // attributes() bits; 53 when missing
void setAttr(std::string_view winPath, std::uint32_t attributes); // 53 when missing

} // namespace dz::fs
