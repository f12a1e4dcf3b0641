// The prefix: one emulated Windows machine kept in one host folder.
//
//   $DOZADI_PREFIX (default ${XDG_DATA_HOME:-$HOME/.local/share}/dozadi)
//     drive_c/            drive C: (Program Files, ProgramData, users, windows)
//     dosdevices/x:       one symbolic link per drive letter (c: -> ../drive_c, z: -> /)
//     registry/           the registry stores (machine.db, user.db); the user's
//                         alone (0700), as is user.db (0600)
//
// The folder is laid out on first use. The environment variable is read again
// on every call, so a process (a test) that points it elsewhere gets the new
// prefix from the next call on.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace dz::fs {

// The host folder of the prefix, created and laid out when missing.
// Never throws; when the folder cannot be created the path is still returned
// and the file operations below fail on it as they would on a missing drive.
std::filesystem::path prefixRoot();

// The host folder of the prefix without creating anything.
std::filesystem::path prefixRootPath();

// Drops the group's and others' permissions of a host file or folder (0644
// becomes 0600, 0755 becomes 0700), following a symbolic link; nothing else
// changes. The parts of the prefix that are the user's alone (the user's
// registry store, its folder) are kept so. False when it does not exist or
// may not be changed.
bool keepHostPathToOwner(const std::filesystem::path& host, std::error_code* ec = nullptr);

// The user name the prefix uses for C:\users\<name> ($USER, else the
// account's name, else "user"; never empty, never holds a separator).
std::string userName();

// Forgets every cached state of this module (the prefix last laid out, the
// current folder). The test prefix calls it; nothing else needs it.
void resetForTesting();

} // namespace dz::fs
