// File operations on Windows paths.
#include "platform/fs/Files.h"

#include "platform/base/Error.h"
#include "platform/fs/Internal.h"
#include "platform/fs/Names.h"
#include "platform/fs/Paths.h"
#include "platform/fs/Prefix.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/RuntimeError.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>

namespace dz::fs {

namespace sfs = std::filesystem;

namespace {

// The return value is false in both overloads, so a caller can end with "return fail(ec, reason)"
// whether or not it was given somewhere to put the reason; with a null out the reason is dropped.
bool fail(std::error_code* out, std::errc e) {
    if (out) *out = std::make_error_code(e);
    return false;
}
bool fail(std::error_code* out, const std::error_code& e) {
    if (out) *out = e;
    return false;
}
// Clears the caller's code as well as returning true, so an error left there by an earlier call is
// not taken for this one's.
bool ok(std::error_code* out) {
    if (out) out->clear();
    return true;
}
// Reads errno as it stands, so it must be called before close() or another host call can change
// it.
std::error_code lastErrno() { return std::error_code(errno, std::generic_category()); }

// The host path of an existing entry, or empty with the reason in *why: a
// name Windows cannot hold, a missing folder or a missing entry.
sfs::path existing(std::string_view winPath, sfs::file_status* st = nullptr, std::error_code* why = nullptr) {
    std::error_code ec;
    sfs::path h = hostPathToUse(winPath, ec);
    if (h.empty()) {
        if (why) *why = ec;
        return {};
    }
    // status() follows links, so a link whose target is gone counts as missing here. Functions
    // that must see the link itself (makeFolder, removeFolderTree, deleteFile, the target in
    // moveImpl) use symlink_status instead.
    sfs::file_status s = sfs::status(h, ec);
    if (ec || !sfs::exists(s)) {
        // The reason is worked out from the path by missingError, not taken from ec.
        if (why) *why = missingError(h);
        return {};
    }
    if (st) *st = s;
    return h;
}

// The host path of an entry about to be made, or empty with the reason in
// why: a name Windows cannot hold, or a folder on the way missing.
sfs::path toCreate(std::string_view winPath, std::error_code& why) {
    // Only the name and the parent folder are checked. The entry itself may already exist, so
    // copyFile, moveImpl and writeFile look at it themselves afterwards.
    sfs::path h = hostPathToUse(winPath, why);
    if (h.empty()) return {};
    std::error_code ec;
    if (!sfs::is_directory(h.parent_path(), ec)) {
        why = win32Error(ERROR_PATH_NOT_FOUND);
        return {};
    }
    return h;
}

// Split a Windows path into its folder part and its last name, keeping
// the root's separator ("C:\x" -> "C:\", "x").
std::pair<std::string, std::string> splitLast(std::string_view winPath) {
    // Accepts either slash and answers with backslashes. "C:x" gives "C:" and "x", a bare "x"
    // gives an empty folder and "x", and "a\b\" gives "a\b" and an empty name.
    std::string s(winPath);
    std::replace(s.begin(), s.end(), '/', '\\');
    size_t pos = s.find_last_of('\\');
    size_t colon = (s.size() >= 2 && s[1] == ':') ? 1 : std::string::npos;
    if (pos == std::string::npos) {
        if (colon != std::string::npos) return {s.substr(0, 2), s.substr(2)};
        return {std::string(), s};
    }
    std::string folder = s.substr(0, pos);
    // Without its separator "C:" would mean the drive's current folder, and an empty string would
    // lose the root. For "C:\x" the cut is at position 2, leaving "C:", which becomes "C:\".
    if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder += '\\';
    return {folder, s.substr(pos + 1)};
}

// Makes the path full before splitting it, so a relative name is judged by the folder it would
// really land in. raiseMissing relies on this to choose between a missing file and a missing
// folder.
bool parentExists(std::string_view winPath) {
    std::string full = fullPath(winPath);
    auto [folder, name] = splitLast(full);
    if (folder.empty()) folder = currentFolder();
    sfs::path h = hostPath(folder);
    std::error_code ec;
    return !h.empty() && sfs::is_directory(h, ec);
}

// The owner's write bit alone decides, whoever is asking. setAttributes keeps to the same bit, so
// what it sets is what attributesOf reports.
bool isReadOnly(const sfs::file_status& s) {
    return (s.permissions() & sfs::perms::owner_write) == sfs::perms::none;
}

// Builds Windows attributes from what the host has: the type, the owner's write bit and a leading
// dot for hidden. A file ".cfg" with mode 0444 gives ARCHIVE, READONLY and HIDDEN. Whatever is not
// a folder gets ARCHIVE, so the result is not zero.
std::uint32_t attributesOf(const sfs::path& host, const sfs::file_status& s) {
    std::uint32_t a = 0;
    if (sfs::is_directory(s)) a |= FILE_ATTRIBUTE_DIRECTORY;
    else a |= FILE_ATTRIBUTE_ARCHIVE;
    if (isReadOnly(s)) a |= FILE_ATTRIBUTE_READONLY;
    std::string name = host.filename().string();
    if (!name.empty() && name[0] == '.') a |= FILE_ATTRIBUTE_HIDDEN;
    return a;
}

// Temporaries beside a target are ".<name>.XXXXXX" (mkstemp's six letters
// and digits). A save holds its own locked (flock) from creation to rename,
// so one that is not locked was left by a save killed midway.
bool isTemporaryOf(const std::string& entry, const std::string& prefix) {
    // The exact length is tested first, which also makes end() - 6 below valid. For the target
    // "a.txt" the prefix is ".a.txt." (7 bytes), so ".a.txt.Ab3xY9" (13 bytes) matches and
    // ".a.txt.Ab3" does not.
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(entry.end() - 6, entry.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Both the sweep and tempBeside build names from this, so they must keep sharing it. The longest
// result is 1 + 200 + 1 bytes, 208 with the six random ones. Long names with the same first 200
// bytes share a prefix; the locks still keep their live temporaries apart.
std::string temporaryPrefix(const sfs::path& target) {
    // The temporary name must fit where the target's name fits (255 bytes).
    return "." + target.filename().string().substr(0, 200) + ".";
}

// Removes the temporaries of the target that no live save holds: each as
// large as the file, they would otherwise stay for ever.
void removeStaleTemporaries(const sfs::path& target) {
    // The sweep is best effort: an entry that cannot be opened or locked is left alone, and no
    // error reaches the save that asked for it.
    const std::string prefix = temporaryPrefix(target);
    std::error_code ec;
    sfs::directory_iterator it(target.parent_path(), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isTemporaryOf(name, prefix)) continue;
        // O_NOFOLLOW refuses a link under the name, and O_NONBLOCK keeps the open from hanging on
        // a pipe that has no writer.
        int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Between the open and the lock the name may have come to stand for another file.
        // Comparing inode and device shows whether the locked file is still the one under the
        // name, and the unlink happens while the lock is held.
        struct stat held {}, named {};
        // Locked here, it is no live save's; still the entry that was opened.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(it->path().c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            ::unlink(it->path().c_str());
        ::close(fd); // drops the lock
    }
}

// A unique name beside the target for writing before the rename, created
// and locked for this save; the stale ones of earlier saves go first.
sfs::path tempBeside(const sfs::path& target, int& fd) {
    // On success the caller owns fd and must keep it open until the temporary is renamed or
    // removed, since closing it drops the lock that marks the save as live. On failure the path is
    // empty, fd is -1 and errno holds the reason.
    removeStaleTemporaries(target);
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The template is built anew for each attempt because mkstemp writes the chosen letters
        // over the X's; afterwards templ is the real name. The file starts with mode 0600, so
        // callers set the final permissions themselves.
        std::string templ = (target.parent_path() / (temporaryPrefix(target) + "XXXXXX")).string();
        fd = mkstemp(templ.data());
        if (fd < 0) return sfs::path();
        struct stat st {};
        // Another save clearing stale ones may have removed it before the
        // lock was had: then a new one is made.
        int r;
        // Waits rather than giving up: a sweep may hold the lock for a moment while it decides. An
        // interrupted wait is repeated.
        do {
            r = ::flock(fd, LOCK_EX);
        } while (r != 0 && errno == EINTR);
        // A link count of 0 means a sweep unlinked the file between mkstemp and the lock. Bytes
        // written to it would have no name to rename, so the loop closes it and tries again.
        if (r == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return sfs::path(templ);
        ::close(fd);
    }
    // The last descriptor is already closed, so it must not be handed out. errno is set by hand
    // because the callers build their error from it.
    fd = -1;
    errno = EAGAIN;
    return sfs::path();
}

// A write may take fewer bytes than asked, so it goes on from where the last one stopped. Empty
// input succeeds without a host call. On failure errno is left for the caller, and bytes already
// written stay in the file.
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// rename() that refuses to replace an existing target.
bool renameNoReplace(const sfs::path& from, const sfs::path& to, std::error_code& ec) {
    // The kernel checks for the target and renames in one step, so two processes moving to the
    // same name cannot both succeed. A taken name comes back as EEXIST, which compares equal to
    // file_exists, the same answer as the fallback gives.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        ec.clear();
        return true;
    }
    if (errno == EINVAL || errno == ENOSYS) { // file system without the flag
        std::error_code e2;
        // symlink_status makes a link count as existing even when its target is gone; rename would
        // otherwise replace it.
        if (sfs::exists(sfs::symlink_status(to, e2))) {
            ec = std::make_error_code(std::errc::file_exists);
            return false;
        }
        sfs::rename(from, to, ec);
        return !ec;
    }
    ec = lastErrno();
    return false;
}

// Copies a regular file's bytes, permissions and time to a temporary file
// beside `to`, then renames it into place.
bool copyInto(const sfs::path& from, const sfs::path& to, bool failIfExists, std::error_code& ec) {
    int fd = -1;
    sfs::path tmp = tempBeside(to, fd);
    if (tmp.empty()) {
        ec = lastErrno();
        return false;
    }
    // mkstemp has already made the temporary, so without overwrite_existing the copy would fail on
    // its own file.
    sfs::copy_file(from, tmp, sfs::copy_options::overwrite_existing, ec);
    if (!ec) {
        // A separate code, because a file time that cannot be carried over does not fail the copy.
        // The time is set before the rename, so the target does not appear with a wrong one.
        std::error_code e2;
        auto t = sfs::last_write_time(from, e2);
        if (!e2) sfs::last_write_time(tmp, t, e2);
    }
    if (!ec) {
        if (failIfExists) renameNoReplace(tmp, to, ec);
        else sfs::rename(tmp, to, ec);
    }
    if (ec) {
        // Cleaning up uses its own code so that ec still tells why the copy failed.
        std::error_code e2;
        sfs::remove(tmp, e2);
    }
    ::close(fd); // held (locked) until renamed or removed
    return !ec;
}

} // namespace

// floor rounds towards the past even before 1970, so the fraction lies between 0 and 1 second. For
// 06:00:00.864 on 29 December 1899, whole is -1.25 and frac is 0.864 / 86400 = 0.00001, giving
// -1.25001; adding it instead would move the time back.
double oleDateFromTime(sfs::file_time_type t) {
    const auto sys = std::chrono::file_clock::to_sys(t);
    const auto secs = std::chrono::floor<std::chrono::seconds>(sys);
    const double frac = std::chrono::duration<double>(sys - secs).count() / 86400.0;
    const double whole = dz::rt::fromUnixSecondsLocal(static_cast<double>(secs.time_since_epoch().count()));
    // Before the OLE epoch the fraction counts the time of day away from zero.
    return whole >= 0 ? whole + frac : whole - frac;
}

std::optional<sfs::file_time_type> timeFromOleDate(double oleDate) {
    try {
        // Rejects infinities and NaN before the comparisons. The upper bound is one day past
        // oleMaxDate and excluded, so every time of day on the last date is still accepted.
        if (!std::isfinite(oleDate) || oleDate < dz::rt::oleMinDate || oleDate >= dz::rt::oleMaxDate + 1)
            return std::nullopt;
        // Whole seconds go through the local calendar; milliseconds are kept.
        const double day = std::trunc(oleDate);
        // The fraction is the time of day on either side of zero, hence fabs. For -1.25 the day is
        // -1 and 0.25 * 86400000 gives 21600000 ms, which is 06:00.
        const auto ms = static_cast<std::int64_t>(std::llround(std::fabs(oleDate - day) * 86400000.0));
        // The integer division drops the milliseconds here; ms % 1000 puts them back after the
        // calendar conversion. With ms = 6500, 6 seconds go through the calendar and 500 ms are
        // added later.
        const double wholeSeconds = dz::rt::combineDateTime(day, static_cast<double>(ms / 1000) / 86400.0);
        const auto unix = static_cast<std::int64_t>(dz::rt::toUnixSecondsLocal(wholeSeconds));
        // The host's file clock spans about 1882 - 2262; outside it there is
        // no file time to give.
        using std::chrono::seconds;
        // The range is compared in whole seconds, before the conversion to the clock's finer unit
        // could overflow. The second of margin at each end leaves room for the milliseconds.
        const std::int64_t earliest =
            std::chrono::duration_cast<seconds>(std::chrono::file_clock::to_sys(sfs::file_time_type::min()).time_since_epoch())
                .count() + 1;
        const std::int64_t latest =
            std::chrono::duration_cast<seconds>(std::chrono::system_clock::time_point::max().time_since_epoch()).count() - 1;
        if (unix < earliest || unix > latest) return std::nullopt;
        const std::chrono::system_clock::time_point sys{std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::milliseconds(unix * 1000 + ms % 1000))};
        return std::chrono::file_clock::from_sys(sys);
    } catch (const dz::com::Error&) {
        // A date the runtime refuses with an error gets the same answer as one out of range, so
        // callers have a single case to handle.
        return std::nullopt;
    }
}

bool exists(std::string_view winPath) { return !existing(winPath).empty(); }

// The order of the test matters: s is filled only when existing() succeeds. Whatever is not a
// folder counts as a file here, while fileSize accepts regular files alone.
bool fileExists(std::string_view winPath) {
    sfs::file_status s;
    return !existing(winPath, &s).empty() && !sfs::is_directory(s);
}

bool folderExists(std::string_view winPath) {
    sfs::file_status s;
    return !existing(winPath, &s).empty() && sfs::is_directory(s);
}

std::uint32_t attributes(std::string_view winPath) {
    sfs::file_status s;
    sfs::path h = existing(winPath, &s);
    return h.empty() ? INVALID_FILE_ATTRIBUTES : attributesOf(h, s);
}

// Only the read-only bit has an effect; the others are accepted and ignored. Setting it takes
// write permission from everyone, clearing it gives it back to the owner alone, so 0664 becomes
// 0444 and then 0644.
bool setAttributes(std::string_view winPath, std::uint32_t attrs, std::error_code* ec) {
    sfs::file_status s;
    std::error_code why;
    sfs::path h = existing(winPath, &s, &why);
    if (h.empty()) return fail(ec, why);
    std::error_code e;
    if (attrs & FILE_ATTRIBUTE_READONLY)
        sfs::permissions(h, sfs::perms::owner_write | sfs::perms::group_write | sfs::perms::others_write,
                         sfs::perm_options::remove, e);
    else
        sfs::permissions(h, sfs::perms::owner_write, sfs::perm_options::add, e);
    return e ? fail(ec, e) : ok(ec);
}

bool makeFolder(std::string_view winPath, std::error_code* ec) {
    std::error_code e;
    sfs::path h = hostPathToUse(winPath, e);
    if (h.empty()) return fail(ec, e);
    // A link counts as an entry here even when its target is missing, so the name is reported as
    // taken.
    if (sfs::exists(sfs::symlink_status(h, e))) return fail(ec, std::errc::file_exists);
    if (::mkdir(h.c_str(), 0777) != 0) return fail(ec, hostCallError(h));
    return ok(ec);
}

bool makeFolders(std::string_view winPath, std::error_code* ec) {
    std::error_code e;
    sfs::path h = hostPathToUse(winPath, e);
    if (h.empty()) return fail(ec, e);
    sfs::create_directories(h, e);
    // Success is judged by what stands there afterwards, so folders that already existed are fine.
    // The call also overwrites e; when a file stands under the name e may be clear, and
    // not_a_directory is given instead.
    if (sfs::is_directory(h, e)) return ok(ec);
    return fail(ec, e ? e : std::make_error_code(std::errc::not_a_directory));
}

bool removeFolder(std::string_view winPath, std::error_code* ec) {
    sfs::file_status s;
    std::error_code why;
    sfs::path h = existing(winPath, &s, &why);
    if (h.empty()) return fail(ec, why);
    if (!sfs::is_directory(s)) return fail(ec, std::errc::not_a_directory);
    // rmdir removes an empty folder and fails on one with entries. It does not follow links, so a
    // link to a folder passes the test above and is refused here.
    if (::rmdir(h.c_str()) != 0) return fail(ec, lastErrno());
    return ok(ec);
}

bool removeFolderTree(std::string_view winPath, std::error_code* ec) {
    std::error_code e;
    sfs::path h = hostPathToUse(winPath, e);
    if (h.empty()) return fail(ec, e);
    // A link to a folder is not a directory to symlink_status, so it is refused and its target
    // stays untouched.
    if (!sfs::is_directory(sfs::symlink_status(h, e))) return fail(ec, missingError(h));
    // Unlike deleteFile, this does not look at read-only marks inside the tree. A failure midway
    // can leave part of the tree already removed.
    sfs::remove_all(h, e);
    return e ? fail(ec, e) : ok(ec);
}

bool copyFile(std::string_view from, std::string_view to, bool failIfExists, std::error_code* ec) {
    sfs::file_status s;
    std::error_code e;
    sfs::path src = existing(from, &s, &e);
    if (src.empty()) return fail(ec, e);
    if (sfs::is_directory(s)) return fail(ec, std::errc::is_a_directory);
    sfs::path dst = toCreate(to, e);
    if (dst.empty()) return fail(ec, e);
    sfs::file_status ds = sfs::status(dst, e);
    if (sfs::exists(ds)) {
        if (failIfExists) return fail(ec, std::errc::file_exists);
        if (sfs::is_directory(ds)) return fail(ec, std::errc::is_a_directory);
        // The copy ends in a rename, which needs write permission on the folder and not on the
        // file. Without this test a read-only target would be replaced.
        if (isReadOnly(ds)) return fail(ec, std::errc::permission_denied);
        // Refuses to copy a file onto itself, also when the two paths differ but lead to the same
        // file.
        if (sfs::equivalent(src, dst, e)) return fail(ec, std::errc::device_or_resource_busy);
    }
    if (!copyInto(src, dst, failIfExists, e)) return fail(ec, e);
    return ok(ec);
}

namespace {
// Serves both moveFile and moveFileReplace; replace decides whether an existing file may be
// overwritten. Folders neither replace an entry nor are replaced, whichever is asked.
bool moveImpl(std::string_view from, std::string_view to, bool replace, std::error_code* ec) {
    sfs::file_status s;
    std::error_code e;
    sfs::path src = existing(from, &s, &e);
    if (src.empty()) return fail(ec, e);
    sfs::path dst = toCreate(to, e);
    if (dst.empty()) return fail(ec, e);
    sfs::file_status ds = sfs::symlink_status(dst, e);
    // A rename that changes only the case of the name is the same entry.
    const bool sameEntry = sfs::exists(ds) && sfs::equivalent(src, dst, e);
    if (sfs::exists(ds) && !sameEntry) {
        if (!replace || sfs::is_directory(ds) || sfs::is_directory(s)) return fail(ec, std::errc::file_exists);
        if (isReadOnly(ds)) return fail(ec, std::errc::permission_denied);
    }
    if (sameEntry) {
        // hostPath found the existing entry; rename to the name as given.
        dst = dst.parent_path() / splitLast(fullPath(to)).second;
        // Source and target are the same down to the case of the name, so there is nothing to do
        // and the move succeeds.
        if (dst == src) return ok(ec);
        sfs::rename(src, dst, e);
        return e ? fail(ec, e) : ok(ec);
    }
    if (replace) sfs::rename(src, dst, e);
    else renameNoReplace(src, dst, e);
    // A rename cannot cross file systems, so the entry is copied and the source removed only once
    // the copy has succeeded. A folder's target cannot have existed here, since that was refused
    // above. A file goes through copyInto, so its target still appears whole.
    if (e == std::errc::cross_device_link) {
        e.clear();
        if (sfs::is_directory(s)) {
            sfs::copy(src, dst, sfs::copy_options::recursive | sfs::copy_options::copy_symlinks, e);
            if (!e) sfs::remove_all(src, e);
        } else if (copyInto(src, dst, !replace, e)) {
            sfs::remove(src, e);
        }
    }
    return e ? fail(ec, e) : ok(ec);
}
} // namespace

bool moveFile(std::string_view from, std::string_view to, std::error_code* ec) { return moveImpl(from, to, false, ec); }
bool moveFileReplace(std::string_view from, std::string_view to, std::error_code* ec) {
    return moveImpl(from, to, true, ec);
}

bool deleteFile(std::string_view winPath, std::error_code* ec) {
    std::error_code e;
    sfs::path h = hostPathToUse(winPath, e);
    if (h.empty()) return fail(ec, e);
    // Looks at the link itself, so a link with a missing target can still be deleted; existing()
    // would call it missing.
    sfs::file_status s = sfs::symlink_status(h, e);
    if (!sfs::exists(s)) return fail(ec, missingError(h));
    if (sfs::is_directory(s)) return fail(ec, std::errc::is_a_directory);
    // unlink asks for write permission on the folder, not the file, so the read-only rule has to
    // be enforced here. A link's own mode bits say nothing about it and are skipped.
    if (!sfs::is_symlink(s) && isReadOnly(s)) return fail(ec, std::errc::permission_denied);
    if (::unlink(h.c_str()) != 0) return fail(ec, lastErrno());
    return ok(ec);
}

// Failures give an empty list, not an error: a bad name, a missing folder and a pattern without
// matches look the same to the caller.
std::vector<DirEntry> list(std::string_view pattern) {
    std::vector<DirEntry> out;
    if (pattern.empty() || pattern.back() == '\\' || pattern.back() == '/') return out;
    auto [folder, name] = splitLast(pattern);
    // "." and ".." name the folder or its parent, never an entry of it.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) return out;
    if (!validName(folder)) return out;
    if (folder.empty()) folder = currentFolder();
    sfs::path dir = hostPath(folder);
    std::error_code ec;
    if (dir.empty() || !sfs::is_directory(dir, ec)) return out;
    const bool wild = name.find_first_of("*?") != std::string::npos;
    auto add = [&](const sfs::path& p) {
        std::error_code e;
        // A link with a missing target gives an error here and is left out. The size is filled in
        // for regular files alone.
        sfs::file_status st = sfs::status(p, e);
        if (e) return;
        DirEntry d;
        // The name is taken from the host path that was found, not from the name asked for.
        d.name = p.filename().string();
        d.attributes = attributesOf(p, st);
        if (sfs::is_regular_file(st)) d.size = sfs::file_size(p, e);
        auto t = sfs::last_write_time(p, e);
        if (!e) d.modified = oleDateFromTime(t);
        out.push_back(std::move(d));
    };
    if (!wild) {
        if (!validEntryName(name)) return out;
        // A root such as "C:\" already ends in a separator, while "C:\a" needs one added.
        sfs::path p = hostPath(folder + (folder.back() == '\\' ? "" : "\\") + name);
        if (!p.empty() && sfs::exists(sfs::status(p, ec))) add(p);
        return out;
    }
    sfs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        // An entry Windows could not hold is as good as absent: it could
        // be neither opened nor renamed.
        if (n == "." || n == ".." || !validEntryName(n)) continue;
        if (matchesPattern(name, n)) add(it->path());
    }
    // The host gives entries in no fixed order. Names are compared without case, and two that
    // differ only in case fall back to their exact bytes, so "b", "a", "A" come out as "A", "a",
    // "b".
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) {
        std::string x = a.name, y = b.name;
        std::transform(x.begin(), x.end(), x.begin(), [](unsigned char c) { return std::tolower(c); });
        std::transform(y.begin(), y.end(), y.begin(), [](unsigned char c) { return std::tolower(c); });
        return x != y ? x < y : a.name < b.name;
    });
    return out;
}

std::vector<std::string> listNames(std::string_view pattern) {
    std::vector<std::string> names;
    for (auto& d : list(pattern)) names.push_back(std::move(d.name));
    return names;
}

std::optional<std::uint64_t> fileSize(std::string_view winPath) {
    sfs::file_status s;
    sfs::path h = existing(winPath, &s);
    // Folders and special files have no size here; fileLen relies on that and answers for folders
    // itself.
    if (h.empty() || !sfs::is_regular_file(s)) return std::nullopt;
    std::error_code e;
    auto n = sfs::file_size(h, e);
    if (e) return std::nullopt;
    return n;
}

std::optional<double> modifiedTime(std::string_view winPath) {
    sfs::path h = existing(winPath);
    if (h.empty()) return std::nullopt;
    std::error_code e;
    auto t = sfs::last_write_time(h, e);
    if (e) return std::nullopt;
    return oleDateFromTime(t);
}

bool setModifiedTime(std::string_view winPath, double oleDate, std::error_code* ec) {
    std::error_code why;
    sfs::path h = existing(winPath, nullptr, &why);
    if (h.empty()) return fail(ec, why);
    // The path is checked before the date, so a missing entry with a bad date is reported as
    // missing.
    const auto t = timeFromOleDate(oleDate);
    if (!t) return fail(ec, std::errc::invalid_argument);
    std::error_code e;
    sfs::last_write_time(h, *t, e);
    return e ? fail(ec, e) : ok(ec);
}

std::optional<std::uint64_t> freeSpace(std::string_view winPath) {
    std::error_code e;
    // Climbs from the path to its nearest existing ancestor, so the space can be asked for before
    // a folder is made. The climb stops at the root, whose parent is itself.
    sfs::path h = hostPathToUse(winPath, e);
    while (!h.empty() && !sfs::exists(h, e) && h != h.parent_path()) h = h.parent_path();
    if (h.empty()) return std::nullopt;
    auto info = sfs::space(h, e);
    if (e) return std::nullopt;
    // The space an ordinary user may fill, which can be less than what is free.
    return info.available;
}

std::optional<std::string> readFile(std::string_view winPath, std::error_code* ec) {
    sfs::file_status s;
    std::error_code why;
    sfs::path h = existing(winPath, &s, &why);
    if (h.empty()) {
        fail(ec, why);
        return std::nullopt;
    }
    if (sfs::is_directory(s)) {
        fail(ec, std::errc::is_a_directory);
        return std::nullopt;
    }
    int fd = ::open(h.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(ec, lastErrno());
        return std::nullopt;
    }
    // Read straight into the result, sized from the file's length (a file
    // that grows meanwhile is read to its end all the same).
    std::string out;
    struct stat st {};
    // Used when the length is unknown or reported as 0, as some special files do although they
    // have content. For the rest the extra byte lets the end be seen without growing: a 100-byte
    // file gets 101, the first read takes 100 and the second, with one byte of room, returns 0.
    std::size_t capacity = 65536;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        capacity = static_cast<std::size_t>(st.st_size) + 1;
    std::size_t used = 0;
    out.resize(capacity);
    for (;;) {
        // A read with no room left would return 0 and look like the end of the file, so the buffer
        // is doubled first.
        if (used == out.size()) out.resize(out.size() * 2);
        ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Taken before close(), which may change errno.
            std::error_code e = lastErrno();
            ::close(fd);
            fail(ec, e);
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    ::close(fd);
    ok(ec);
    return out;
}

bool writeFile(std::string_view winPath, std::string_view bytes, std::error_code* ec) {
    std::error_code e;
    sfs::path h = toCreate(winPath, e);
    if (h.empty()) return fail(ec, e);
    sfs::file_status ds = sfs::status(h, e);
    mode_t mode = 0666;
    if (sfs::exists(ds)) {
        if (sfs::is_directory(ds)) return fail(ec, std::errc::is_a_directory);
        if (isReadOnly(ds)) return fail(ec, std::errc::permission_denied);
        // The new file takes the old one's place, so it has to be given the old permissions to
        // keep them.
        mode = static_cast<mode_t>(ds.permissions()) & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. It must be applied
        // by hand because mkstemp ignores the usual 0666: with a mask of 022 the file gets 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    int fd = -1;
    sfs::path tmp = tempBeside(h, fd);
    if (tmp.empty()) return fail(ec, lastErrno());
    // The bytes and the mode are in place, and the data flushed, before the rename gives the file
    // its name. The chain stops at the first failure, so errno belongs to that step.
    bool good = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fdatasync(fd) == 0;
    std::error_code werr = good ? std::error_code() : lastErrno();
    if (good) {
        sfs::rename(tmp, h, e);
        if (!e) {
            ::close(fd);
            return ok(ec);
        }
        werr = e;
    }
    // e is reused for the removal; the reason to report is already kept in werr.
    sfs::remove(tmp, e);
    ::close(fd); // held (locked) until renamed or removed
    return fail(ec, werr);
}

namespace {
// Appends bytes to a file, creating it (never its folder) when missing; with
// ownerOnly the file is made (or narrowed to) the user's alone, its folder too.
bool appendTo(std::string_view winPath, std::string_view bytes, std::error_code* ec, bool ownerOnly) {
    std::error_code e;
    sfs::path h = hostPathToUse(winPath, e);
    if (h.empty()) return fail(ec, e);
    // O_APPEND makes every write go to the current end, also when others append to the same file.
    // The mode counts only when the file is created.
    int fd = ::open(h.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, ownerOnly ? 0600 : 0666);
    if (fd < 0) return fail(ec, hostCallError(h));
    if (ownerOnly) {
        struct stat st {};
        // An existing file keeps its mode on open, so it is narrowed here, before the new bytes
        // are written: 0644 & ~077 gives 0600. Devices and pipes are left as they are.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
            ::fchmod(fd, st.st_mode & 07777 & ~static_cast<mode_t>(077));
        keepHostPathToOwner(h.parent_path());
    }
    bool good = writeAll(fd, bytes);
    // The reason is read before close() can change errno. Bytes written before a failure stay in
    // the file.
    e = good ? std::error_code() : lastErrno();
    ::close(fd);
    return good ? ok(ec) : fail(ec, e);
}
} // namespace

bool appendFile(std::string_view winPath, std::string_view bytes, std::error_code* ec) {
    return appendTo(winPath, bytes, ec, false);
}

bool keepToOwner(std::string_view winPath, std::error_code* ec) {
    std::error_code why;
    sfs::path h = existing(winPath, nullptr, &why);
    if (h.empty()) return fail(ec, why);
    return keepHostPathToOwner(h, ec);
}

bool appendOwnerFile(std::string_view winPath, std::string_view bytes, std::error_code* ec) {
    return appendTo(winPath, bytes, ec, true);
}

std::string tempFolder() {
    // The folder is made when missing, but the path is returned whether or not that worked; a
    // failure shows when the folder is used.
    std::string t = "C:\\users\\" + userName() + "\\AppData\\Local\\Temp";
    makeFolders(t);
    return t;
}

// ---- Runtime-statement style ----

std::int32_t vbErrorNumber(const std::error_code& ec, bool pathIsFolder) {
    // Windows' two answers the host does not tell apart come first: both also
    // compare equal to the host's conditions below.
    const std::uint32_t win32 = win32ErrorNumber(ec);
    if (win32 == ERROR_INVALID_NAME) return vbErrBadFileName;
    if (win32 == ERROR_PATH_NOT_FOUND) return vbErrPathNotFound;
    if (ec == std::errc::no_such_file_or_directory) return pathIsFolder ? vbErrPathNotFound : vbErrFileNotFound;
    if (ec == std::errc::file_exists) return vbErrFileAlreadyExists;
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
        ec == std::errc::read_only_file_system)
        return vbErrPermissionDenied;
    if (ec == std::errc::no_space_on_device) return 61;
    // Whatever has no number of its own ends here, such as a folder given where a file was
    // expected or a file copied onto itself.
    return vbErrPathFileAccess;
}

namespace {
[[noreturn]] void raiseNumber(std::int32_t n, std::string_view source) {
    throw dz::com::Error(n, std::string(source), dz::rt::errorDescription(n));
}
// 52 for a name Windows cannot hold; the statements check every path they
// are given before they look at the disk.
void checkName(std::string_view winPath, std::string_view source) {
    if (!validName(winPath)) raiseNumber(vbErrBadFileName, source);
}
// 53 when the folder of the path exists, 76 when it does not.
[[noreturn]] void raiseMissing(std::string_view winPath, std::string_view source) {
    raiseNumber(parentExists(winPath) ? vbErrFileNotFound : vbErrPathNotFound, source);
}
} // namespace

void raiseFileError(const std::error_code& ec, std::string_view source, bool pathIsFolder) {
    raiseNumber(vbErrorNumber(ec, pathIsFolder), source);
}

void fileCopy(std::string_view from, std::string_view to) {
    checkName(from, "FileCopy");
    checkName(to, "FileCopy");
    // A folder as the source is also answered as a missing file. The checks run in this order
    // because the first one to fail decides the error number.
    if (!fileExists(from)) raiseMissing(from, "FileCopy");
    if (!parentExists(to)) raiseNumber(vbErrPathNotFound, "FileCopy");
    std::error_code ec;
    if (!copyFile(from, to, false, &ec)) raiseFileError(ec, "FileCopy");
}

void kill(std::string_view pattern) {
    auto [folder, name] = splitLast(pattern);
    // The wildcards of the last name are its pattern, not its characters.
    std::string asName = name;
    std::replace(asName.begin(), asName.end(), '*', '_');
    std::replace(asName.begin(), asName.end(), '?', '_');
    checkName(folder, "Kill");
    if (!validEntryName(asName)) raiseNumber(vbErrBadFileName, "Kill");
    // The matches are collected before the first deletion, so removing files does not disturb the
    // listing.
    std::vector<DirEntry> entries = list(pattern);
    bool any = false;
    for (const DirEntry& d : entries) {
        // Folders are passed over without an error, but a pattern that matches nothing else ends
        // as a missing file.
        if (d.attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        any = true;
        std::string path = folder.empty() ? d.name : folder + (folder.back() == '\\' ? "" : "\\") + d.name;
        std::error_code ec;
        // Stops at the first file that cannot be deleted; those before it are already gone.
        if (!deleteFile(path, &ec)) raiseNumber(ec == std::errc::no_such_file_or_directory ? vbErrFileNotFound : vbErrPathFileAccess, "Kill");
    }
    if (!any) raiseMissing(pattern, "Kill");
}

void mkDir(std::string_view winPath) {
    checkName(winPath, "MkDir");
    std::error_code ec;
    if (makeFolder(winPath, &ec)) return;
    // A missing parent may come as ERROR_PATH_NOT_FOUND or the host's own error; both compare
    // equal to this condition.
    if (ec == std::errc::no_such_file_or_directory) raiseNumber(vbErrPathNotFound, "MkDir");
    // MkDir answers an existing entry with its own number, not the "already exists" one
    // vbErrorNumber would choose, so this must come before raiseFileError.
    if (ec == std::errc::file_exists) raiseNumber(vbErrPathFileAccess, "MkDir");
    raiseFileError(ec, "MkDir", true);
}

void rmDir(std::string_view winPath) {
    checkName(winPath, "RmDir");
    std::error_code ec;
    if (removeFolder(winPath, &ec)) return;
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
        raiseNumber(vbErrPathNotFound, "RmDir");
    // A folder that still has entries gets the path/file access number.
    raiseNumber(ec == std::errc::permission_denied ? vbErrPermissionDenied : vbErrPathFileAccess, "RmDir");
}

void nameAs(std::string_view from, std::string_view to) {
    checkName(from, "Name");
    checkName(to, "Name");
    if (!exists(from)) raiseMissing(from, "Name");
    if (!parentExists(to)) raiseNumber(vbErrPathNotFound, "Name");
    std::error_code ec;
    // moveFile does not replace, so an existing target is raised as vbErrFileAlreadyExists.
    if (!moveFile(from, to, &ec)) raiseFileError(ec, "Name");
}

std::uint64_t fileLen(std::string_view winPath) {
    checkName(winPath, "FileLen");
    if (auto n = fileSize(winPath)) return *n;
    // A folder has no fileSize but does exist, so its length is 0 and not an error.
    if (folderExists(winPath)) return 0;
    raiseMissing(winPath, "FileLen");
}

double fileDateTime(std::string_view winPath) {
    checkName(winPath, "FileDateTime");
    if (auto t = modifiedTime(winPath)) return *t;
    raiseMissing(winPath, "FileDateTime");
}

std::uint32_t getAttr(std::string_view winPath) {
    checkName(winPath, "GetAttr");
    std::uint32_t a = attributes(winPath);
    if (a == INVALID_FILE_ATTRIBUTES) raiseMissing(winPath, "GetAttr");
    return a & ~FILE_ATTRIBUTE_NORMAL;
}

void setAttr(std::string_view winPath, std::uint32_t attrs) {
    checkName(winPath, "SetAttr");
    std::error_code ec;
    if (setAttributes(winPath, attrs, &ec)) return;
    // The code alone does not settle which number is due, so raiseMissing looks whether the parent
    // folder exists.
    if (ec == std::errc::no_such_file_or_directory) raiseMissing(winPath, "SetAttr");
    raiseFileError(ec, "SetAttr");
}

} // namespace dz::fs
