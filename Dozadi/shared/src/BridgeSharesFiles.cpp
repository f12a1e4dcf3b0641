// Paths, files and folders, the diagnostics log and the "User Knowledge"
// answers of the shared utility module.
#include "shared/BridgeShares.h"

#include "platform/base/Error.h"
#include "platform/fs/Files.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Win1252.h"
#include "shared/Registry.h"

namespace BridgeShares {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

constexpr const char* kBrannockKey = "Software\\Hobbleton\\Brannock";
constexpr const char* kUserKnowledge = "User Knowledge";

void appendLine(std::string_view line) {
    try {
        // The log may hold anything the programs note: the user's alone.
        dz::fs::appendOwnerFile(DiagnosticsLog, dz::rt::toWin1252(line) + "\r\n");
    } catch (...) {
        // the log never reports anything to its caller
    }
}

} // namespace

std::string AppendToPath(std::string_view folder, std::string_view name, std::string_view separator) {
    std::string out(folder);
    if (!folder.empty() && !isSeparator(folder.back())) out += separator;
    else if (folder.empty() && name.empty()) return out;
    out += name;
    return out;
}

std::string ParentFolder(std::string_view path) {
    std::size_t at = path.find_last_of(":\\/");
    if (at == std::string_view::npos) return {};
    return std::string(path.substr(0, at));
}

std::string FileNameOfPath(std::string_view path) {
    std::size_t at = path.find_last_of(":\\/");
    if (at == std::string_view::npos) return std::string(path);
    return std::string(path.substr(at + 1));
}

bool FileExists(std::string_view path) {
    try {
        return !path.empty() && dz::fs::fileExists(path);
    } catch (...) {
        return false;
    }
}

bool FolderExists(std::string_view path) {
    try {
        return !path.empty() && dz::fs::folderExists(path);
    } catch (...) {
        return false;
    }
}

bool StartsWithSlash(std::string_view text) { return !text.empty() && isSeparator(text[0]); }

void CreateHierarchy(std::string_view path) {
    const std::string p = AppendToPath(path, "", "\\");
    if (p.size() < 2 || p[1] != ':') {
        dz::com::raise("CreateHierarchy", "Path " + p + " does not include a drive letter.");
    }
    if (!StartsWithSlash(std::string_view(p).substr(2))) {
        dz::com::raise("CreateHierarchy", "Path " + p +
                                              " is a relative path.  An absolute path (starting drive "
                                              "letter colon backslash) is required");
    }
    // positions are counted from 1, as the levels are found
    std::size_t start = 5;
    while (p.size() >= start) {
        std::size_t c = p.find_first_of("\\/", start - 1);
        if (c == std::string::npos) break;
        const std::string level = p.substr(0, c);  // the first c characters (c counted from 0)
        try {
            dz::fs::makeFolder(level);
        } catch (...) {
        }
        if (!FolderExists(level)) dz::com::raise("CreateHierarchy", "Failed to create folder " + level);
        start = c + 2;
    }
}

void LogDiagnostic(std::string_view text) {
    try {
        std::string line = dz::rt::FormatDate(dz::rt::Now(), "hh:nn:ss");
        line += ": ";
        line += text;
        appendLine(line);
    } catch (...) {
    }
}

void LogDiagnosticText(std::string_view text) { appendLine(text); }

bool UserKnows(std::int16_t bit) {
    const std::int32_t known = Registry::GetRegNumber(Registry::HKEY_CURRENT_USER, kBrannockKey, kUserKnowledge, 0);
    return (known & bit) != 0;
}

bool SetUserKnows(std::int16_t bit) {
    const std::int32_t known = Registry::GetRegNumber(Registry::HKEY_CURRENT_USER, kBrannockKey, kUserKnowledge, 0);
    return Registry::SetRegNumber(Registry::HKEY_CURRENT_USER, kBrannockKey, kUserKnowledge, known | bit);
}

} // namespace BridgeShares
