// Network folders: shares reached by "\\server\share\..." paths, and whether
// a host folder lies on a file system that other machines share.
//
// A share has no host form of its own: the user mounts it on the host (an
// NFS or SMB mount, a FUSE file system) and points a link in the prefix at
// the mount point, one link per server and share, as drive letters are
// links in dosdevices:
//   <prefix>/unc/<server>/<share>  ->  the folder where the share is mounted
// Server and share names are found without regard to case, as Windows finds
// them. A path through a share with no link maps to nothing, so every file
// operation on it fails with "path not found", as on a machine that cannot
// reach the server.
#pragma once

#include <filesystem>
#include <string_view>

namespace dz::fs {

// The host folder of a share's root: the target of its link (or the folder
// standing in the link's place). Empty when there is no link for the server
// and share, or the names cannot be a server's or a share's.
std::filesystem::path shareRoot(std::string_view server, std::string_view share);

// Adds (or replaces) the link for a share, pointing at the host folder where
// it is mounted (a relative folder is taken against the working folder).
// False when the names cannot be a server's or a share's, or the link cannot
// be made.
bool addShare(std::string_view server, std::string_view share, const std::filesystem::path& hostFolder);
// Removes a share's link (found without regard to case). False when there is none.
bool removeShare(std::string_view server, std::string_view share);

// True when the host path (or, for a path not made yet, the nearest folder
// above it that exists) lies on a file system other machines may write at the
// same time: NFS, SMB/CIFS, FUSE mounts (sshfs and the like), 9P, AFS, Coda,
// Ceph. Locks there reach the other machines, but memory shared through a
// mapped file does not.
bool isOnNetworkFileSystem(const std::filesystem::path& host);

// For tests: host paths at or below this folder count as being on a network
// file system, whatever the host says, until the prefix is reset
// (resetForTesting, which every test prefix calls) or the list is cleared
// with an empty path. The programs the test starts, and the libraries it
// loads, see the same folders (through the environment).
void treatAsNetworkFolderForTesting(const std::filesystem::path& hostFolder);

} // namespace dz::fs
