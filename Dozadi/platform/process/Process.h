// Starting programs from Windows command lines, waiting on them, and the
// list of files to delete or move at the next restart.
//
// A command line names its program as Windows does: the first item (quoted
// when it holds blanks) is a Windows path, or a bare name looked up in the
// working folder, the System folder and the Windows folder (".exe" added
// when the name has no extension). The program is the host file behind that
// path; the remaining items are handed to it as its arguments, unchanged.
// A Windows program carries no execute bit: a file that begins as an ELF
// image or a "#!" script is made executable for its owner before it starts.
//
// Delete-at-restart is kept where Windows keeps it: the REG_MULTI_SZ value
// "PendingFileRenameOperations" of
//   HKLM\System\CurrentControlSet\Control\Session Manager
// as pairs of "\??\<path>" and the new name (empty: delete).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace dz::process {

inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_BAD_EXE_FORMAT = 193;
inline constexpr std::uint32_t ERROR_DIRECTORY = 267;

// The program and arguments a command line names: argv[0] is the host path
// of the program. Nothing (with *error set) when the program is not found.
std::optional<std::vector<std::string>> resolveCommandLine(std::string_view commandLine,
                                                           std::string_view workingFolder,
                                                           std::uint32_t* error = nullptr);

class Process {
public:
    // Starts the program of a command line in a working folder (a Windows
    // path; empty: the current folder). Nothing, with *error set to a
    // Windows error code, when it cannot start.
    static std::optional<Process> start(std::string_view commandLine, std::string_view workingFolder,
                                        std::uint32_t* error = nullptr);

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // A process not waited for to its end keeps running.
    ~Process();

    // Waits up to the given time for the process to end; true when it has.
    bool wait(int milliseconds);
    bool finished() const { return finished_; }
    // Ends the process by its id: asks it to stop, and stops it outright when
    // it has not ended within the given time. True once it has ended.
    bool terminate(int milliseconds = 5000);
    // The exit code once finished (a signal gives 128 + its number).
    std::optional<std::uint32_t> exitCode() const;
    pid_t pid() const { return pid_; }

private:
    explicit Process(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    bool finished_ = false;
    std::uint32_t exitCode_ = 0;
};

// Marks a file or an empty folder for deletion at the next restart.
// False (with *error) when it does not exist or the list cannot be written.
bool deleteAtRestart(std::string_view winPath, std::uint32_t* error = nullptr);
// Marks a file to be moved to a new name at the next restart.
bool moveAtRestart(std::string_view fromWinPath, std::string_view toWinPath, std::uint32_t* error = nullptr);
// The pending operations in order: (path, new path or "" for delete), the
// paths without their "\??\" prefix.
std::vector<std::pair<std::string, std::string>> pendingOperations();
// Carries out the pending operations as a restart does and clears the list;
// answers how many succeeded.
int performPendingOperations();

} // namespace dz::process
