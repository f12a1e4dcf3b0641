// Paths, files and folders, the diagnostics log and the "User Knowledge"
// answers of the shared utility module.
#include "shared/BridgeShares.h"

#include "platform/base/Error.h"
#include "platform/fs/File.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "platform/fs/Prefix.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Win1252.h"
#include "shared/Registry.h"

#include <chrono>
#include <filesystem>
#include <mutex>

namespace BridgeShares {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

constexpr const char* kBrannockKey = "Software\\Hobbleton\\Brannock";
constexpr const char* kUserKnowledge = "User Knowledge";

// The diagnostics log's file. Whether the log writes is decided once (its
// folder exists) and the file then stays open, so that a line costs one
// write: programs log a line per record in their long loops. While it does
// not write, a line looks only at the change time of the drive's root, which
// moves when the folder is made there; the decision is taken again then, and
// for a new prefix (each test has its own). A change time read within the
// clock's granularity of the change itself could equal the next one's, so
// the decision is not trusted until that time has passed.
class DiagnosticsFile {
public:
    void append(std::string_view line) {
        std::lock_guard lock(mutex_);
        if (!check()) return;
        // The log may hold anything the programs note: the user's alone, also
        // when something made it wider since it was opened.
        dz::fs::keepHostPathToOwner(logHost_);
        std::string bytes = dz::rt::toWin1252(line);
        bytes += "\r\n";
        // A write that fails closes the file: the next line decides again.
        if (!file_.write(bytes)) file_.close();
    }

    bool writes() {
        std::lock_guard lock(mutex_);
        return check();
    }

private:
    // Whether a line is written now, deciding again when the prefix or the
    // drive's root changed.
    bool check() {
        const std::filesystem::path root = dz::fs::prefixRootPath();
        if (root != root_) {
            root_ = root;
            decide();
        } else if (!file_.isOpen()) {
            std::error_code ec;
            const auto changed = std::filesystem::last_write_time(driveRoot_, ec);
            if (ec || changed != driveChanged_ || !settled_) decide();
        }
        return file_.isOpen();
    }

    void decide() {
        file_.close();
        driveRoot_ = dz::fs::hostPath("C:\\");
        std::error_code ec;
        driveChanged_ = std::filesystem::last_write_time(driveRoot_, ec);
        settled_ = !ec && std::filesystem::file_time_type::clock::now() - driveChanged_ > std::chrono::milliseconds(100);
        const std::string folder = ParentFolder(DiagnosticsLog);
        if (!dz::fs::folderExists(folder)) return;
        // Made when missing (the user's alone, as its folder), then held open
        // for appending.
        if (!dz::fs::appendOwnerFile(DiagnosticsLog, "")) return;
        logHost_ = dz::fs::hostPath(DiagnosticsLog);
        file_ = dz::fs::File::open(DiagnosticsLog, dz::fs::OpenMode::Append);
    }

    std::mutex mutex_;
    std::filesystem::path root_;
    std::filesystem::path driveRoot_;
    std::filesystem::path logHost_;
    std::filesystem::file_time_type driveChanged_{};
    bool settled_ = false;
    dz::fs::File file_;
};

DiagnosticsFile& diagnosticsFile() {
    // Never destroyed: lines may still come while the program ends.
    static DiagnosticsFile* log = new DiagnosticsFile;
    return *log;
}

void appendLine(std::string_view line) {
    try {
        diagnosticsFile().append(line);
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

bool DiagnosticsLogWrites() {
    try {
        return diagnosticsFile().writes();
    } catch (...) {
        return false;
    }
}

bool UserKnows(std::int16_t bit) {
    const std::int32_t known = Registry::GetRegNumber(Registry::HKEY_CURRENT_USER, kBrannockKey, kUserKnowledge, 0);
    return (known & bit) != 0;
}

bool SetUserKnows(std::int16_t bit) {
    const std::int32_t known = Registry::GetRegNumber(Registry::HKEY_CURRENT_USER, kBrannockKey, kUserKnowledge, 0);
    return Registry::SetRegNumber(Registry::HKEY_CURRENT_USER, kBrannockKey, kUserKnowledge, known | bit);
}

} // namespace BridgeShares
