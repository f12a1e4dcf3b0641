// Open files and locks on Windows paths.
#include "platform/fs/File.h"

#include "platform/fs/Internal.h"
#include "platform/fs/Names.h"
#include "platform/fs/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>

namespace dz::fs {

namespace {

// 1 January 1970 in file-time units.
constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ull;
// A file-time unit is 100 nanoseconds.
constexpr std::uint64_t kUnitsPerSecond = 10000000ull;

// To be called straight after the failed host call, before another one can overwrite errno.
std::error_code lastErrno() { return std::error_code(errno, std::generic_category()); }

// Callers may pass null when they do not want the reason.
void setError(std::error_code* ec, const std::error_code& e) {
    if (ec) *ec = e;
}

// One host read or write moves at most this much, so that a count never
// overflows the host's signed answer.
constexpr std::uint64_t kMaxPiece = 1u << 30;

timespec timespecOf(std::uint64_t fileTime) {
    timespec t{};
    if (fileTime >= kUnixEpochFileTime) {
        const std::uint64_t units = fileTime - kUnixEpochFileTime;
        t.tv_sec = static_cast<time_t>(units / kUnitsPerSecond);
        t.tv_nsec = static_cast<long>((units % kUnitsPerSecond) * 100);
    } else {
        // Before 1970: whole seconds below the epoch, the remainder forward.
        const std::uint64_t units = kUnixEpochFileTime - fileTime;
        // Rounding up keeps the nanoseconds from going negative, which the host would refuse. One
        // unit before 1970 gives 1 second, so tv_sec is -1 and tv_nsec is (10000000 - 1) * 100 =
        // 999999900.
        const std::uint64_t secs = (units + kUnitsPerSecond - 1) / kUnitsPerSecond;
        t.tv_sec = -static_cast<time_t>(secs);
        t.tv_nsec = static_cast<long>((secs * kUnitsPerSecond - units) * 100);
    }
    return t;
}

// The range is judged in floating point first, because seconds times ten million can overflow 64
// bits. Nanoseconds that do not fill a unit are dropped. A time of -1 s and 999999900 ns gives the
// epoch less one unit, the reverse of timespecOf.
std::uint64_t fileTimeOf(const timespec& t) {
    // A time before 1601 has no file time and reads as the earliest; one past
    // the last the units can hold reads as the latest.
    const long double units = static_cast<long double>(kUnixEpochFileTime) +
                              static_cast<long double>(t.tv_sec) * 1e7L + static_cast<long double>(t.tv_nsec / 100);
    if (units <= 0) return 0;
    if (units >= 18446744073709551615.0L) return UINT64_MAX;
    // In range: the wrapping unsigned sum is the exact value.
    return kUnixEpochFileTime + static_cast<std::uint64_t>(t.tv_sec) * kUnitsPerSecond +
           static_cast<std::uint64_t>(t.tv_nsec / 100);
}

} // namespace

// close also deletes the temporary file of an uncommitted replacement, so leaving a scope early
// keeps the old file.
File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(other.fd_), replacing_(std::move(other.replacing_)), temporary_(std::move(other.temporary_)) {
    // The source must end up empty, or its destructor would close the descriptor and delete the
    // temporary file now owned here. The strings are cleared explicitly because a moved-from
    // string has no guaranteed content.
    other.fd_ = -1;
    other.replacing_.clear();
    other.temporary_.clear();
}

File& File::operator=(File&& other) noexcept {
    // Without this test a self-assignment would close the file and discard its pending
    // replacement.
    if (this != &other) {
        close();
        fd_ = other.fd_;
        replacing_ = std::move(other.replacing_);
        temporary_ = std::move(other.temporary_);
        other.fd_ = -1;
        other.replacing_.clear();
        other.temporary_.clear();
    }
    return *this;
}

// The new content goes into a temporary file beside the target, named by the host path plus the
// suffix, and commit renames it over the target. Until then the old file stays as it was, and
// closing without a commit drops the new one.
File File::openReplacement(std::string_view winPath, std::string_view suffix, std::error_code* ec) {
    std::error_code e;
    const std::filesystem::path host = hostPathToUse(winPath, e);
    if (host.empty()) {
        setError(ec, e);
        return File();
    }
    struct stat st {};
    // Checked ahead so that a missing folder is reported as the Windows path error and not as
    // whatever the later open would give.
    if (::stat(host.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        setError(ec, win32Error(ERROR_PATH_NOT_FOUND));
        return File();
    }
    if (::stat(host.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            setError(ec, std::make_error_code(std::errc::is_a_directory));
            return File();
        }
        // A rename needs write permission on the folder, not on the file it replaces, so without
        // this check a read-only file would be overwritten.
        if ((st.st_mode & S_IWUSR) == 0) {
            setError(ec, std::make_error_code(std::errc::permission_denied));
            return File();
        }
    }
    std::string temporary = host.native();
    temporary += suffix;
    int fd = -1;
    for (bool cleared = false;;) {
        // O_EXCL makes sure that the file is newly created here. An interrupted call is simply
        // repeated; a name that exists again after the one removal ends the loop with that error.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno == EINTR) {
            if (fd >= 0) break;
            continue;
        }
        // A leftover (or a link) under the temporary name: removed once.
        if (errno != EEXIST || cleared) break;
        ::unlink(temporary.c_str());
        cleared = true;
    }
    if (fd < 0) {
        setError(ec, lastErrno());
        return File();
    }
    if (ec) ec->clear();
    File f(fd);
    // Set only once the temporary file is open: a non-empty temporary_ is what marks this object
    // as an uncommitted replacement for commit and close.
    f.replacing_ = host.native();
    f.temporary_ = std::move(temporary);
    return f;
}

// The file is closed before the rename because close can still report a write error, and then the
// old file has to stay. A failure in either step deletes the temporary file, so a commit cannot be
// tried again. Earlier failed writes are not remembered, so the caller must check those before
// committing.
bool File::commit(std::error_code* ec) {
    // True for a file from open, and after an earlier commit or close.
    if (temporary_.empty()) {
        setError(ec, std::make_error_code(std::errc::bad_file_descriptor));
        return false;
    }
    const int r = fd_ < 0 ? 0 : ::close(fd_);
    fd_ = -1;
    std::error_code e;
    if (r != 0) e = lastErrno();
    else if (::rename(temporary_.c_str(), replacing_.c_str()) != 0) e = lastErrno();
    if (e) ::unlink(temporary_.c_str());
    temporary_.clear();
    replacing_.clear();
    if (e) {
        setError(ec, e);
        return false;
    }
    if (ec) ec->clear();
    return true;
}

File File::open(std::string_view winPath, OpenMode mode, std::error_code* ec) {
    std::error_code e;
    const std::filesystem::path host = hostPathToUse(winPath, e);
    if (host.empty()) {
        setError(ec, e);
        return File();
    }
    int flags = O_CLOEXEC;
    switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::CreateAlways: {
        struct stat st {};
        // A link under this name is itself removed, so the new file takes its place and the file
        // it led to is not emptied.
        if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(host.c_str());
        flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    }
    // Fails if the name exists already, even as a link.
    case OpenMode::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    // Without O_CREAT the file must exist already. O_APPEND sends each write to the end, whatever
    // position a seek has set.
    case OpenMode::Append: flags |= O_WRONLY | O_APPEND; break;
    }
    int fd;
    do {
        fd = ::open(host.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        setError(ec, hostCallError(host));
        return File();
    }
    if (ec) ec->clear();
    return File(fd);
}

// Opening for reading succeeds on a folder too, so a caller that needs a file can ask here.
bool File::isFolder() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode);
}

// With nothing open this succeeds and leaves ec as it was. The descriptor is given up even when
// the host's close fails, since its number may already belong to another file and must not be
// closed twice.
bool File::close(std::error_code* ec) {
    if (!temporary_.empty()) { // a replacement never committed
        ::unlink(temporary_.c_str());
        temporary_.clear();
        replacing_.clear();
    }
    if (fd_ < 0) return true;
    const int r = ::close(fd_);
    fd_ = -1;
    if (r != 0) {
        setError(ec, lastErrno());
        return false;
    }
    if (ec) ec->clear();
    return true;
}

// Collects pieces until n bytes are there, so a smaller count means the end of the file. An error
// gives -1 even if earlier pieces arrived, and the position has then moved past them.
long long File::read(void* buffer, std::uint64_t n) {
    auto* p = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd_, p + done, static_cast<std::size_t>(std::min(n - done, kMaxPiece)));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<std::uint64_t>(r);
    }
    return static_cast<long long>(done);
}

// pread takes its own offset and leaves the file position alone, so this can be mixed with read.
long long File::readAt(std::uint64_t offset, void* buffer, std::uint64_t n) const {
    auto* p = static_cast<unsigned char*>(buffer);
    std::uint64_t done = 0;
    while (done < n) {
        const std::uint64_t at = offset + done;
        // The first test catches a sum that wrapped round, the second an offset the host's signed
        // type cannot hold. Both count as the end of the file: an offset of 2^63 gives 0 bytes.
        if (at < offset || at > static_cast<std::uint64_t>(INT64_MAX)) break;
        const ssize_t r =
            ::pread(fd_, p + done, static_cast<std::size_t>(std::min(n - done, kMaxPiece)), static_cast<off_t>(at));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<std::uint64_t>(r);
    }
    return static_cast<long long>(done);
}

// On failure some of the data may already be in the file.
bool File::write(const void* data, std::uint64_t n, std::error_code* ec) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd_, p + done, static_cast<std::size_t>(std::min(n - done, kMaxPiece)));
        if (w < 0 && errno == EINTR) continue;
        // A write that moves nothing is treated as a full disk; going on would loop without end.
        if (w <= 0) {
            setError(ec, w < 0 ? lastErrno() : std::make_error_code(std::errc::no_space_on_device));
            return false;
        }
        done += static_cast<std::uint64_t>(w);
    }
    if (ec) ec->clear();
    return true;
}

std::optional<std::uint64_t> File::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::uint64_t> File::position() const {
    const off_t p = fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR);
    if (p < 0) return std::nullopt;
    return static_cast<std::uint64_t>(p);
}

bool File::seek(std::uint64_t offset) {
    // A larger offset would turn negative in the host's signed type.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

// Moves forward from the current position. Going past the end is no error here; a read from there
// returns 0.
bool File::skip(std::uint64_t count) {
    if (count > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return ::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) >= 0;
}

bool File::seekToEnd() { return ::lseek(fd_, 0, SEEK_END) >= 0; }

bool File::setLastWriteFileTime(std::uint64_t fileTime, std::error_code* ec) {
    timespec times[2];
    times[0].tv_sec = 0;
    // The first entry is the access time, set to now; the function that takes a path leaves it
    // unchanged instead.
    times[0].tv_nsec = UTIME_NOW;
    times[1] = timespecOf(fileTime);
    if (::futimens(fd_, times) != 0) {
        setError(ec, lastErrno());
        return false;
    }
    if (ec) ec->clear();
    return true;
}

// A path that cannot be mapped and a file that cannot be examined both give no value.
std::optional<std::uint64_t> lastWriteFileTime(std::string_view winPath) {
    std::error_code e;
    const std::filesystem::path host = hostPathToUse(winPath, e);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0) return std::nullopt;
    return fileTimeOf(st.st_mtim);
}

bool setLastWriteFileTime(std::string_view winPath, std::uint64_t fileTime, std::error_code* ec) {
    std::error_code e;
    const std::filesystem::path host = hostPathToUse(winPath, e);
    if (host.empty()) {
        setError(ec, e);
        return false;
    }
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = timespecOf(fileTime);
    if (::utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) {
        setError(ec, hostCallError(host));
        return false;
    }
    if (ec) ec->clear();
    return true;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // The lock held so far is given up before the other is taken over.
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// Waits until the lock is free, but can still return an empty lock if the path cannot be opened,
// so the result has to be checked.
FileLock FileLock::acquire(std::string_view winPath) { return take(winPath, true); }

FileLock FileLock::tryAcquire(std::string_view winPath) { return take(winPath, false); }

// Every failure gives an empty lock: an unusable path, a file that does not open, or, without
// waiting, a lock held elsewhere. The file must exist, as it is not created here.
FileLock FileLock::take(std::string_view winPath, bool wait) {
    FileLock lock;
    std::error_code e;
    const std::filesystem::path host = hostPathToUse(winPath, e);
    if (host.empty()) return lock;
    // Read-only opens both files and folders; the lock belongs to this open
    // handle, so two locks in one process exclude each other too.
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lock;
    int r;
    do {
        // The lock is advisory and holds off only those who also call flock. A wait broken by a
        // signal starts again.
        r = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return lock;
    }
    // The handle is stored only once locked, so a non-negative fd_ means that the lock is held.
    lock.fd_ = fd;
    return lock;
}

void FileLock::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        // Marks the lock as given up, so a second release does nothing.
        fd_ = -1;
    }
}

} // namespace dz::fs
