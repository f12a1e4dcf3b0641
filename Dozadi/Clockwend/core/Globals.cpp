/*
 * Helpers for the clock that split and join Windows paths, keep option bits in the registry and
 * find numbered sound files. The path functions work on text alone; only CanOpenFile and its
 * caller NumberedSoundFileExists touch the disk.
 */
#include "Clockwend/core/Globals.h"

#include "platform/fs/FileSystem.h"
#include "platform/runtime/Text.h"
#include "platform/shell/Shell.h"
#include "shared/LegacySettingsStore.h"

#include <fstream>

namespace clockwend {

namespace {

// The colon counts as a separator, so "C:bell.wav" splits into "C:" and "bell.wav".
std::size_t lastSeparator(std::string_view path) { return path.find_last_of(":\\/"); }

} // namespace

std::string FolderPart(std::string_view path) {
    const std::size_t at = lastSeparator(path);
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string FilePart(std::string_view path) {
    const std::size_t at = lastSeparator(path);
    return at == std::string_view::npos ? std::string(path) : std::string(path.substr(at + 1));
}

std::string AddDefaultExtension(std::string_view name, std::string_view extension) {
    // Only the file part is searched, so a dot in a folder name does not count: "C:\a.b\bell"
    // still gets the extension.
    const std::string file = FilePart(name);
    if (file.find('.') == std::string::npos) return std::string(name) + "." + std::string(extension);
    if (!file.empty() && file.back() == '.') return std::string(name) + std::string(extension);
    return std::string(name);
}

bool CanOpenFile(std::string_view path) {
    if (path.empty()) return false;
    try {
        if (!dz::fs::fileExists(path)) return false;
        std::ifstream in(dz::fs::hostPath(path), std::ios::binary);
        return in.good();
    } catch (...) {
        // An error from the file functions counts as a file that cannot be opened, so callers need
        // no handler.
        return false;
    }
}

std::string ResolveRelativePath(std::string_view name, std::string_view folder) {
    std::string base(folder);
    if (base.empty() || base.back() != '\\') base += '\\';
    // The drive is the first character of the folder: "\bell.wav" with "D:\sounds" gives
    // "D:\bell.wav".
    if (!name.empty() && name.front() == '\\') return base.substr(0, 1) + ":" + std::string(name);
    if (name.size() >= 2 && name[1] == ':') return std::string(name);
    return base + std::string(name);
}

std::string JoinPath(std::string_view folder, std::string_view name, std::string_view separator) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return std::string(folder) + std::string(name);
    return std::string(folder) + std::string(separator) + std::string(name);
}

std::int32_t GetOptions() {
    return LegacySettingsStore::GetRegNumber(LegacySettingsStore::HKEY_CURRENT_USER, TimerSettings, "Options", 0);
}

void SetOption(std::int32_t bits, bool on) {
    // The stored value is read again each time, so bits outside the argument survive: clearing 2
    // from 3 leaves 1.
    std::int32_t options = GetOptions();
    options = on ? (options | bits) : (options & ~bits);
    LegacySettingsStore::SetRegNumber(LegacySettingsStore::HKEY_CURRENT_USER, TimerSettings, "Options", options);
}

bool NumberedSoundFileExists(std::string_view name, int round, int board, std::string& resolved) {
    // The order matters when two marks share a question mark: for board 2, "?b?r?" becomes "2r?".
    std::string text = dz::rt::Replace(name, "?b?", std::to_string(board), true);
    text = dz::rt::Replace(text, "?r?", std::to_string(round), true);
    // The caller gets this name even when the result is false.
    resolved = AddDefaultExtension(text, "wav");
    return CanOpenFile(resolved);
}

std::string WindowsFolder() { return dz::shell::windowsFolder(); }

} // namespace clockwend
