// The installer's last-error value, kept per thread as the system keeps it,
// and the system's message texts for the error codes the installer meets.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace kitterby {

enum : std::uint32_t {
    ERROR_SUCCESS_CODE = 0,
    ERROR_FILE_NOT_FOUND_CODE = 2,
    ERROR_PATH_NOT_FOUND_CODE = 3,
    ERROR_ACCESS_DENIED_CODE = 5,
    ERROR_INVALID_HANDLE_CODE = 6,
    ERROR_NOT_ENOUGH_MEMORY_CODE = 8,
    ERROR_WRITE_FAULT_CODE = 29,
    ERROR_SHARING_VIOLATION_CODE = 32,
    ERROR_HANDLE_DISK_FULL_CODE = 39,
    ERROR_FILE_EXISTS_CODE = 80,
    ERROR_INVALID_PARAMETER_CODE = 87,
    ERROR_DISK_FULL_CODE = 112,
    ERROR_DIR_NOT_EMPTY_CODE = 145,
    ERROR_ALREADY_EXISTS_CODE = 183,
    ERROR_NO_MORE_ITEMS_CODE = 259,
    ERROR_DIRECTORY_CODE = 267,
};

void SetLastError(std::uint32_t code);
std::uint32_t LastError();
// The Windows error code nearest to a host error.
std::uint32_t Win32FromErrno(int err);
std::uint32_t Win32FromError(const std::error_code& ec);
// The message text the system gives for an error code ("" when it has none).
std::string SystemMessage(std::uint32_t code);

} // namespace kitterby
