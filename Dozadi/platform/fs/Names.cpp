// Names Windows cannot hold; Windows' error numbers for file operations.
#include "platform/fs/Names.h"

#include "platform/fs/Internal.h"
#include "platform/fs/Paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace dz::fs {

namespace {

// Gives Windows' error numbers a std::error_category, translates host errors into those numbers
// and turns away names Windows cannot hold. hostPathToUse() checks a path through nameError() and
// validName() before it asks for the host path, so a bad name fails before any host call is made
// with it. After a failed host call, hostCallError() reads errno and lets missingError() tell a
// missing entry from a missing folder. The resulting codes may belong to this category or to the
// generic one; win32ErrorNumber() takes both and gives one Windows number.
class Win32Category : public std::error_category {
public:
    const char* name() const noexcept override { return "win32"; }

    std::string message(int number) const override {
        switch (static_cast<std::uint32_t>(number)) {
        case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
        case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
        case ERROR_ACCESS_DENIED: return "Access is denied.";
        case ERROR_GEN_FAILURE: return "A device attached to the system is not functioning.";
        case ERROR_SHARING_VIOLATION:
            return "The process cannot access the file because it is being used by another process.";
        case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
        case ERROR_DISK_FULL: return "There is not enough space on the disk.";
        case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect.";
        case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
        case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
        case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
        default: return "Windows error " + std::to_string(number);
        }
    }

    // Callers written against the host's conditions keep working: a missing
    // folder is still "no such file or directory", a bad name an invalid
    // argument.
    std::error_condition default_error_condition(int number) const noexcept override {
        switch (static_cast<std::uint32_t>(number)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return std::errc::no_such_file_or_directory;
        case ERROR_ACCESS_DENIED: return std::errc::permission_denied;
        case ERROR_SHARING_VIOLATION: return std::errc::device_or_resource_busy;
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME: return std::errc::invalid_argument;
        case ERROR_DISK_FULL: return std::errc::no_space_on_device;
        case ERROR_DIR_NOT_EMPTY: return std::errc::directory_not_empty;
        case ERROR_ALREADY_EXISTS: return std::errc::file_exists;
        case ERROR_FILENAME_EXCED_RANGE: return std::errc::filename_too_long;
        // A number without a counterpart keeps its own category, so it equals no std::errc value.
        default: return std::error_condition(number, *this);
        }
    }

    // Overridden because a number has just one default condition, while ERROR_PATH_NOT_FOUND must
    // equal two: not_a_directory here and no_such_file_or_directory through the default.
    bool equivalent(int number, const std::error_condition& condition) const noexcept override {
        // The host says "not a directory" where a file stands on the way.
        if (static_cast<std::uint32_t>(number) == ERROR_PATH_NOT_FOUND && condition == std::errc::not_a_directory)
            return true;
        return default_error_condition(number) == condition;
    }
};

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

// Categories compare by address, so every code must refer to this one static object.
const std::error_category& win32Category() {
    static const Win32Category category;
    return category;
}

std::error_code win32Error(std::uint32_t number) { return {static_cast<int>(number), win32Category()}; }

// Zero means success. A code already in the Win32 category passes through unchanged; only host
// codes go through the errno table.
std::uint32_t win32ErrorNumber(const std::error_code& ec) {
    if (!ec) return 0;
    if (ec.category() == win32Category()) return static_cast<std::uint32_t>(ec.value());
    // Values of other categories are not errno numbers, so looking them up below would give an
    // unrelated error.
    if (ec.category() != std::generic_category() && ec.category() != std::system_category()) return ERROR_GEN_FAILURE;
    switch (ec.value()) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
    }
}

// Only the leading drive colon is exempt: "\\?\C:\a" is cut to "C:\a" and then "\a", which passes,
// while "C:\a:b" leaves "\a:b" and fails on the second colon.
bool validName(std::string_view path) {
    // A device prefix ("\\?\", "\\.\") is no part of any name.
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
        isSeparator(path[3]))
        path.remove_prefix(4);
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') path.remove_prefix(2);
    return validEntryName(path);
}

// Separators are let through, which is why validName() can hand over a whole path at once. An
// empty name passes too.
bool validEntryName(std::string_view name) {
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast, every non-ASCII
        // name would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20) return false;
        switch (c) {
        case '?': case '*': case '"': case '<': case '>': case '|': case ':': return false;
        default: break;
        }
    }
    return true;
}

std::error_code nameError(std::string_view winPath) {
    return validName(winPath) ? std::error_code() : win32Error(ERROR_INVALID_NAME);
}

std::filesystem::path hostPathToUse(std::string_view winPath, std::error_code& ec) {
    // Assigned on success too, so an error left in ec by an earlier call is cleared.
    ec = nameError(winPath);
    if (ec) return {};
    std::filesystem::path host = hostPath(winPath);
    // No host form: a drive without its link, a network path.
    if (host.empty()) ec = win32Error(ERROR_PATH_NOT_FOUND);
    return host;
}

std::error_code missingError(const std::filesystem::path& host) {
    struct stat st {};
    const std::filesystem::path folder = host.parent_path();
    // For a missing "/d/a/x", an existing folder "/d/a" gives ENOENT; if "a" is missing or a plain
    // file, the answer is ERROR_PATH_NOT_FOUND. A path without a parent part also gets the latter.
    if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return std::make_error_code(std::errc::no_such_file_or_directory);
    return win32Error(ERROR_PATH_NOT_FOUND);
}

std::error_code hostCallError(const std::filesystem::path& host) {
    const int failure = errno; // before missingError's own look at the disk
    // ENOTDIR is included because the host reports it when a file stands where a folder is needed;
    // the parent check then settles which error applies.
    if (failure == ENOENT || failure == ENOTDIR) return missingError(host);
    return {failure, std::generic_category()};
}

} // namespace dz::fs
