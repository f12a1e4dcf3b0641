/*
 * Translates C++ and errno failures into Windows error numbers and those numbers into English
 * texts. Win32FromError sorts an error by its category and hands errno values to Win32FromErrno;
 * SystemMessage can then supply the wording. The last error is kept by hand: the translators do
 * not set it, so a caller has to store the code through SetLastError.
 */
#include "Kitterby/core/SystemError.h"

#include "platform/fs/Names.h"

#include <cerrno>

namespace kitterby {

namespace {
// One value per thread, so a failure in one thread does not overwrite another's.
thread_local std::uint32_t g_lastError = 0;
}

void SetLastError(std::uint32_t code) { g_lastError = code; }
std::uint32_t LastError() { return g_lastError; }

std::uint32_t Win32FromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case ENOENT: return ERROR_FILE_NOT_FOUND_CODE;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND_CODE;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED_CODE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION_CODE;
    case ENOSPC: return ERROR_DISK_FULL_CODE;
    case EEXIST: return ERROR_ALREADY_EXISTS_CODE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY_CODE;
    case EISDIR: return ERROR_ACCESS_DENIED_CODE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY_CODE;
    case EINVAL: return ERROR_INVALID_PARAMETER_CODE;
    // An errno without a counterpart still counts as a failure, never as 0.
    default: return ERROR_WRITE_FAULT_CODE;
    }
}

// The category must be looked at before the number, since the same value means different things: 5
// in the Windows category is returned as 5, while an errno of 5 goes through the table.
std::uint32_t Win32FromError(const std::error_code& ec) {
    if (!ec)
        return 0;
    // The file layer answers some failures with Windows' own numbers.
    if (ec.category() == dz::fs::win32Category())
        return static_cast<std::uint32_t>(ec.value());
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return Win32FromErrno(ec.value());
    return ERROR_WRITE_FAULT_CODE;
}

// The texts end in a line break, as Windows' own do, so a caller that embeds one has to trim it.
// An unlisted code gives an empty text, and the %1 of code 193 is left unfilled.
std::string SystemMessage(std::uint32_t code) {
    switch (code) {
    case 0: return "The operation completed successfully.\r\n";
    case 2: return "The system cannot find the file specified.\r\n";
    case 3: return "The system cannot find the path specified.\r\n";
    case 5: return "Access is denied.\r\n";
    case 6: return "The handle is invalid.\r\n";
    case 8: return "Not enough storage is available to process this command.\r\n";
    case 29: return "The system cannot write to the specified device.\r\n";
    case 32: return "The process cannot access the file because it is being used by another process.\r\n";
    case 39: return "The disk is full.\r\n";
    case 80: return "The file exists.\r\n";
    case 87: return "The parameter is incorrect.\r\n";
    case 112: return "There is not enough space on the disk.\r\n";
    case 123: return "The filename, directory name, or volume label syntax is incorrect.\r\n";
    case 145: return "The directory is not empty.\r\n";
    case 183: return "Cannot create a file when that file already exists.\r\n";
    case 193: return "%1 is not a valid Win32 application.\r\n";
    case 267: return "The directory name is invalid.\r\n";
    case 1060: return "The specified service does not exist as an installed service.\r\n";
    default: return "";
    }
}

} // namespace kitterby
