// Special folders and ShellExecute.
//
// Special folders are named by the shell's CSIDL numbers and live in the
// prefix's drive C: (C:\users\<user>\Documents, C:\ProgramData, ...). Asked
// without the create flag, a folder that does not exist gives "" (as
// SHGetFolderPath fails); with it (CSIDL_FLAG_CREATE added to the number, or
// create = true) every missing level is created first.
//
// ShellExecute hands files and addresses to the desktop (xdg-open), spawned
// detached with its arguments as an argument vector (no shell between); an
// opener that fails at once makes it fail with the opener's own message. A
// recorder installed by a test takes the requests instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dz::shell {

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PROGRAMS = 0x0002;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_MYDOCUMENTS = 0x0005;
inline constexpr int CSIDL_FAVORITES = 0x0006;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_RECENT = 0x0008;
inline constexpr int CSIDL_SENDTO = 0x0009;
inline constexpr int CSIDL_STARTMENU = 0x000B;
inline constexpr int CSIDL_MYMUSIC = 0x000D;
inline constexpr int CSIDL_MYVIDEO = 0x000E;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_NETHOOD = 0x0013;
inline constexpr int CSIDL_FONTS = 0x0014;
inline constexpr int CSIDL_TEMPLATES = 0x0015;
inline constexpr int CSIDL_COMMON_STARTMENU = 0x0016;
inline constexpr int CSIDL_COMMON_PROGRAMS = 0x0017;
inline constexpr int CSIDL_COMMON_STARTUP = 0x0018;
inline constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x0019;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_PRINTHOOD = 0x001B;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_FAVORITES = 0x001F;
inline constexpr int CSIDL_INTERNET_CACHE = 0x0020;
inline constexpr int CSIDL_COOKIES = 0x0021;
inline constexpr int CSIDL_HISTORY = 0x0022;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_WINDOWS = 0x0024;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
inline constexpr int CSIDL_PROFILE = 0x0028;
inline constexpr int CSIDL_SYSTEMX86 = 0x0029;
inline constexpr int CSIDL_PROGRAM_FILESX86 = 0x002A;
inline constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x002B;
inline constexpr int CSIDL_PROGRAM_FILES_COMMONX86 = 0x002C;
inline constexpr int CSIDL_COMMON_TEMPLATES = 0x002D;
inline constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E;
inline constexpr int CSIDL_COMMON_ADMINTOOLS = 0x002F;
inline constexpr int CSIDL_ADMINTOOLS = 0x0030;
inline constexpr int CSIDL_COMMON_MUSIC = 0x0035;
inline constexpr int CSIDL_COMMON_PICTURES = 0x0036;
inline constexpr int CSIDL_COMMON_VIDEO = 0x0037;
inline constexpr int CSIDL_RESOURCES = 0x0038;

inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr int CSIDL_FLAG_DONT_VERIFY = 0x4000; // answer the path even when missing
inline constexpr int CSIDL_FLAG_MASK = 0xFF00;

// HRESULT-style answers of shGetFolderPath.
inline constexpr long S_OK = 0;
inline constexpr long E_FAIL = static_cast<long>(static_cast<std::int32_t>(0x80004005u));
inline constexpr long E_INVALIDARG = static_cast<long>(static_cast<std::int32_t>(0x80070057u));

// The Windows path of a special folder, without a trailing separator; "" when
// the number is unknown, or the folder is missing and neither the create flag
// nor create asks for it, or it cannot be created.
std::string specialFolder(int csidl, bool create = false);

// SHGetFolderPath's shape: S_OK with the path, E_FAIL for a missing folder
// asked without the create flag, E_INVALIDARG for an unknown number.
long shGetFolderPath(int csidlWithFlags, std::string& path);

// True for the CSIDL numbers this layer knows.
bool isKnownFolder(int csidl);

// GetWindowsDirectory and GetSystemDirectory: "C:\windows" and
// "C:\windows\system32".
std::string windowsFolder();
std::string systemFolder();

// ---- ShellExecute ----

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;

struct ShellExecuteRequest {
    std::string verb;                 // as given ("" means "open")
    std::string file;                 // as given: a Windows path, an address or "mailto:..."
    std::string parameters;           // as given
    std::string directory;            // as given
    int showCommand = SW_SHOWNORMAL;
    std::vector<std::string> argv;    // what would be started (argv[0] is the program)
};

// A recorder takes the request instead of starting anything and answers
// whether it "succeeded".
using ShellExecuteRecorder = std::function<bool(const ShellExecuteRequest&)>;

// Installs a recorder (an empty one restores the real desktop); answers the
// one installed before.
ShellExecuteRecorder setShellExecuteRecorder(ShellExecuteRecorder recorder);

// Opens a file, a folder or an address:
//  - verb "", "open", "edit" or "explore"; anything else (e.g. "print") fails;
//  - an address (http:, https:, ftp:, file:, mailto:) goes to xdg-open as is;
//  - a Windows path is mapped to its host path and must exist; an executable
//    file is started itself with the parameters split as a Windows command
//    line, anything else goes to xdg-open;
//  - directory (when given) is the started program's working folder.
// False when the request is refused, the program cannot be started, or the
// desktop's opener ends with an error within a short wait (it is never
// waited for longer: it may stay while the browser it started runs).
bool shellExecute(std::string_view verb, std::string_view fileOrUrl, std::string_view parameters = {},
                  std::string_view directory = {}, int showCommand = SW_SHOWNORMAL);

// Why the last shellExecute of this thread failed, in the system's words
// (the desktop opener's own message when it gave one); "" when it did not
// fail or a recorder answered.
std::string shellExecuteError();

// What shellExecute would start for a request (argv), empty when refused.
// Exposed so that tests can check the mapping without starting anything.
std::vector<std::string> shellExecuteCommand(std::string_view verb, std::string_view fileOrUrl,
                                             std::string_view parameters = {});

// Splits a Windows command line into arguments (quotes and backslashes as
// the C runtime splits them).
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// Forgets the recorder; the test prefix calls it.
void resetForTesting();

} // namespace dz::shell
