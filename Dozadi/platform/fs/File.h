// Open files on Windows paths, and locks on files and folders.
//
// A File is one open handle: read and write at the current position or at a
// given offset, the size, and the last-write time in Windows file-time units
// (100-nanosecond steps since 1 January 1601, universal time). Every call
// answers its failure (never throws); interrupted host calls are repeated.
//
// A FileLock holds an exclusive lock on a file or folder among processes
// (and among threads that take their own locks) from the moment it is taken
// until it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace dz::fs {

enum class OpenMode {
    Read,         // an existing file (or folder), for reading
    CreateAlways, // created, or an existing file emptied; a link standing under
                  // the name is replaced, never written through
    CreateNew,    // created; fails (file_exists) when anything, a link
                  // included, stands under the name
    Append,       // an existing file, written at its end
};

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens the file a Windows path names. A closed File (with *ec set) when
    // it cannot be opened: ERROR_INVALID_NAME for a name Windows cannot hold,
    // ERROR_PATH_NOT_FOUND for a missing folder on the way (Names.h), the
    // host's error otherwise (ENOENT for a missing file).
    static File open(std::string_view winPath, OpenMode mode, std::error_code* ec = nullptr);

    // A file written under a temporary name beside its target (the target's
    // name on disk with `suffix` added) that takes the target's place only
    // when commit() is called, so that a reader never sees it half written;
    // closed or destroyed without commit() the temporary file goes. Whatever
    // stands under the temporary name is removed first and never written
    // through. Fails with ERROR_INVALID_NAME for a name Windows cannot hold,
    // ERROR_PATH_NOT_FOUND (equal to no_such_file_or_directory) when the
    // target's folder is missing, is_a_directory when the target is a folder,
    // and permission_denied when it is read-only.
    static File openReplacement(std::string_view winPath, std::string_view suffix, std::error_code* ec = nullptr);
    // Closes a replacement and renames it over its target.
    bool commit(std::error_code* ec = nullptr);

    bool isOpen() const { return fd_ >= 0; }
    // True when the open entry is a folder (only Read opens one).
    bool isFolder() const;
    // Closes the handle; false when the host reported a failure on closing.
    bool close(std::error_code* ec = nullptr);

    // Reads up to n bytes at the current position; the count read (short at
    // the end of the file), or -1 on an error.
    long long read(void* buffer, std::uint64_t n);
    // The same at an offset, leaving the current position alone.
    long long readAt(std::uint64_t offset, void* buffer, std::uint64_t n) const;
    // Writes every byte; false (with *ec) when any could not be written.
    bool write(const void* data, std::uint64_t n, std::error_code* ec = nullptr);
    bool write(std::string_view bytes, std::error_code* ec = nullptr) { return write(bytes.data(), bytes.size(), ec); }

    // The size in bytes; nothing when it cannot be read.
    std::optional<std::uint64_t> size() const;
    // The current position; nothing on an error.
    std::optional<std::uint64_t> position() const;
    // Moves to an offset from the start (past the end is allowed) / by a
    // count from here / to the end.
    bool seek(std::uint64_t offset);
    bool skip(std::uint64_t count);
    bool seekToEnd();

    // Sets the last-write time (file-time units); the last-access time
    // becomes now.
    bool setLastWriteFileTime(std::uint64_t fileTime, std::error_code* ec = nullptr);

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
    std::string replacing_; // host paths of a replacement's target and
    std::string temporary_; // temporary file, until committed
};

// The last-write time of a file or folder in file-time units: 0 for a time
// before 1601. Nothing when the path does not exist.
std::optional<std::uint64_t> lastWriteFileTime(std::string_view winPath);
// Sets it (the last-access time is left as it is).
bool setLastWriteFileTime(std::string_view winPath, std::uint64_t fileTime, std::error_code* ec = nullptr);

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits for an exclusive lock on an existing file or folder. A FileLock
    // that holds nothing when the path does not exist or cannot be locked.
    static FileLock acquire(std::string_view winPath);
    // The same without waiting: holds nothing when another holds the lock.
    static FileLock tryAcquire(std::string_view winPath);

    bool held() const { return fd_ >= 0; }
    void release();

private:
    static FileLock take(std::string_view winPath, bool wait);
    int fd_ = -1;
};

} // namespace dz::fs
