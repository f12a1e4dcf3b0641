#include "platform/shell/Shell.h"
namespace dz::shell {
namespace { ShellExecuteRecorder g_recorder; }
std::string specialFolder(int, bool) { return {}; }
long shGetFolderPath(int, std::string&) { return E_FAIL; }
bool isKnownFolder(int) { return false; }
std::string windowsFolder() { return "C:\\windows"; }
std::string systemFolder() { return "C:\\windows\\system32"; }
ShellExecuteRecorder setShellExecuteRecorder(ShellExecuteRecorder r) { auto old = std::move(g_recorder); g_recorder = std::move(r); return old; }
bool shellExecute(std::string_view, std::string_view, std::string_view, std::string_view, int) { return false; }
std::vector<std::string> shellExecuteCommand(std::string_view, std::string_view, std::string_view) { return {}; }
std::vector<std::string> splitCommandLine(std::string_view) { return {}; }
void resetForTesting() { g_recorder = {}; }
}
