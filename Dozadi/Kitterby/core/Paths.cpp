/*
 * Turns the folder names used in install paths into real Windows paths and supplies helpers for
 * cutting, joining and testing paths. ResolveFolderPath swaps a leading designation for the folder
 * from SpecialFolder or the platform shell, and otherwise gives the path a drive and a root. The
 * three special folders are looked up on first use and cached, with the lookup run under
 * g_cacheMutex. The shell is asked first, then the usable drives are searched, and at last default
 * folders are named and created.
 */
#include "Kitterby/core/Paths.h"

#include "platform/fs/FileSystem.h"
#include "platform/shell/Shell.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace kitterby {

namespace {
std::atomic<char> g_installDrive{'C'};
struct FolderCache {
    QelString personal, shared, programFiles;
};
FolderCache& cache() {
    static FolderCache c;
    return c;
}
std::mutex g_cacheMutex;
} // namespace

char InstallDrive() { return g_installDrive.load(); }
void SetInstallDrive(char letter) { g_installDrive.store(letter); }

bool SpecialFoldersKnown() {
    auto& c = cache();
    return !c.personal.IsEmpty() && !c.shared.IsEmpty() && !c.programFiles.IsEmpty();
}

void ResetSpecialFolderCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    cache() = FolderCache();
}

// Takes no lock itself, because SpecialFolder calls it with g_cacheMutex held and one thread must
// not lock a std::mutex twice. Whichever way it returns, all three folders are set.
void ResolveSpecialFolder() {
    if (SpecialFoldersKnown())
        return;
    auto& c = cache();
    // The shell of the prefix knows the three folders and creates them on request.
    if (c.personal.IsEmpty())
        c.personal = FromUtf8(dz::shell::specialFolder(dz::shell::CSIDL_PERSONAL, true));
    if (c.shared.IsEmpty()) {
        c.shared = FromUtf8(dz::shell::specialFolder(dz::shell::CSIDL_COMMON_DOCUMENTS, true));
        if (c.shared.IsEmpty())
            c.shared = c.personal;
    }
    if (c.programFiles.IsEmpty())
        c.programFiles = FromUtf8(dz::shell::specialFolder(dz::shell::CSIDL_PROGRAM_FILES, true));
    if (SpecialFoldersKnown())
        return;
    // Drive scan, then defaults on the first usable drive after C.
    char defaultLetter = 'C';
    bool picked = false;
    for (char l = 'C'; l <= 'Z'; ++l) {
        if (!IsUsableDrive(l))
            continue;
        // The default drive is the first usable one after C: with C, D and E usable it is D, and
        // with C alone it stays C.
        if (l != 'C' && !picked) {
            defaultLetter = l;
            picked = true;
        }
        QelString root = QelString::Formatted("%c:\\", l);
        if (c.personal.IsEmpty()) {
            c.personal = FindFolder(root, "My Documents");
            if (!c.personal.IsEmpty()) {
                c.shared = CombinePath(c.personal, "Shared");
                CreateFolderLevels(c.shared);
            }
        }
        if (c.programFiles.IsEmpty()) {
            c.programFiles = FindFolder(root, "Program Files");
            if (!c.programFiles.IsEmpty())
                CreateFolderLevels(c.programFiles);
        }
        if (SpecialFoldersKnown())
            return;
    }
    c.personal = QelString::Formatted("%c:\\My Documents", defaultLetter);
    c.programFiles = QelString::Formatted("%c:\\Program Files", defaultLetter);
    // Creating Shared also creates My Documents above it, so the personal folder needs no call of
    // its own.
    c.shared = CombinePath(c.personal, "Shared");
    CreateFolderLevels(c.shared);
    CreateFolderLevels(c.programFiles);
}

QelString SpecialFolder(int csidl) {
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        // Testing personal alone is enough, since ResolveSpecialFolder returns only with all three
        // folders filled.
        if (cache().personal.IsEmpty())
            ResolveSpecialFolder();
    }
    auto& c = cache();
    if (csidl == kCsidlProgramFiles)
        return c.programFiles;
    if (csidl == kCsidlCommonDocuments)
        return c.shared;
    return c.personal;
}

// The designation must be the whole first segment, in any letter case: "windows\Fonts" matches
// "Windows", "WindowsOld" does not.
bool IsDesignation(const QelString& path, const char* designation) {
    if (!path.StartsWith(designation, false))
        return false;
    std::size_t n = std::strlen(designation);
    return path.Length() == n || path.Text()[n] == '\\';
}

QelString SpecialFolderPath(int csidl, const QelString& path) {
    QelString folder = SpecialFolder(csidl);
    std::size_t b = path.FindChar('\\', true);
    if (b >= path.Length())
        return folder;
    return CombinePath(folder, path.Mid(b + 1, -1));
}

void DropFirstSegment(QelString& path) {
    std::size_t b = path.FindChar('\\', true);
    if (b >= path.Length())
        path.Clear();
    else
        path.RemoveFromStart(static_cast<long>(b + 1), false);
}

QelString FirstSegment(const QelString& path) {
    std::size_t n = path.Length();
    for (std::size_t i = 0; i < n; ++i)
        if (path.Text()[i] == '\\' || path.Text()[i] == '/')
            return path.Left(i);
    return path;
}

QelString WindowsFolder() { return FromUtf8(dz::shell::windowsFolder()); }
QelString SystemFolder() { return FromUtf8(dz::shell::systemFolder()); }

bool IsUsableDrive(char letter) {
    int t = dz::fs::driveType(letter);
    // The host's root counts as a fixed disc, but it is the whole machine:
    // no place to install to, and no folder tree to search.
    return (t == dz::fs::DRIVE_FIXED || t == dz::fs::DRIVE_REMOTE) && !dz::fs::isHostRootDrive(letter);
}

QelString CombinePath(const QelString& folder, const QelString& name) {
    QelString out = folder;
    if (!out.EndsWithChar('\\', true) && !out.EndsWithChar('/', true))
        out.Append('\\');
    out.Append(name);
    return out;
}

QelString FindFolder(const QelString& folder, const QelString& name) {
    QelString direct = CombinePath(folder, name);
    if (IsExistingFolder(direct))
        return direct;
    for (const auto& e : dz::fs::list(ToUtf8(CombinePath(folder, "*.*")))) {
        // Names that start with a dot are skipped, which keeps the search out of "." and "..";
        // following those would recurse without end.
        if (!(e.attributes & dz::fs::FILE_ATTRIBUTE_DIRECTORY) || e.name.empty() || e.name[0] == '.')
            continue;
        QelString found = FindFolder(CombinePath(folder, FromUtf8(e.name)), name);
        if (!found.IsEmpty())
            return found;
    }
    return QelString("");
}

void SplitPath(const QelString& path, QelString* folder, QelString* name) {
    std::size_t n = path.Length();
    const char* t = path.Text();
    // Searches from the end and stops before index 0, so a lone leading separator is not a split.
    // "D:\Games\a.txt" gives "D:\Games" and "a.txt"; "D:a.txt" keeps the colon and gives "D:". The
    // name is written first, so it must not be the path object itself when the folder is wanted
    // too.
    for (std::size_t i = n; i-- > 1;) {
        char c = t[i];
        if (c == '\\' || c == '/' || c == ':') {
            if (name)
                *name = path.Mid(i + 1, -1);
            if (folder)
                *folder = path.Left(c == ':' ? i + 1 : i);
            return;
        }
    }
    if (name)
        *name = path;
    if (folder)
        folder->Clear();
}

bool HasWildcards(const QelString& path) {
    return path.FindChar('*', true) < path.Length() || path.FindChar('?', true) < path.Length();
}

bool LeavesItsFolder(const QelString& name) {
    std::string_view t = name.View();
    if (t.empty())
        return false;
    if (t.find(':') != std::string_view::npos)
        return true;
    std::size_t start = 0;
    while (start <= t.size()) {
        std::size_t end = t.find_first_of("\\/", start);
        std::string_view part = t.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Windows drops trailing dots and blanks of a component: "..", ". ." and
        // "... " all climb to the parent.
        std::size_t dots = 0;
        // An empty part, as between doubled separators, does not count as dots. One dot stays in
        // the folder, so two are needed: "a\..\b" leaves it, "a..\b" does not.
        bool onlyDotsAndBlanks = !part.empty();
        for (char c : part) {
            if (c == '.')
                ++dots;
            else if (c != ' ')
                onlyDotsAndBlanks = false;
        }
        if (onlyDotsAndBlanks && dots >= 2)
            return true;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return false;
}

bool IsExistingFile(const QelString& path) {
    if (path.IsEmpty())
        return false;
    if (HasWildcards(path)) {
        auto entries = dz::fs::list(ToUtf8(path));
        return !entries.empty() && !(entries.front().attributes & dz::fs::FILE_ATTRIBUTE_DIRECTORY);
    }
    return dz::fs::fileExists(ToUtf8(path));
}

bool IsExistingFolder(const QelString& path) { return !path.IsEmpty() && dz::fs::folderExists(ToUtf8(path)); }

// Answers the path's length when the last segment has no dot, so callers compare with Length(). In
// "setup.exe" the result is 5 with the dot and 6 without; in "C:\v1.2\setup" the search ends at
// the last backslash.
std::size_t ExtensionPosition(const QelString& path, bool withDot) {
    std::size_t n = path.Length();
    const char* t = path.Text();
    for (std::size_t i = n; i-- > 0;) {
        char c = t[i];
        if (c == '.')
            return withDot ? i : i + 1;
        if (c == '\\' || c == '/' || c == ':')
            break;
    }
    return n;
}

QelString GetExtension(const QelString& path) {
    std::size_t p = ExtensionPosition(path, false);
    if (p >= path.Length())
        return QelString("");
    return path.Mid(p, -1);
}

void ChangeExtension(QelString& path, const char* newExtension) {
    std::size_t p = ExtensionPosition(path, true);
    if (!newExtension || !*newExtension) {
        path.Truncate(p, false);
        return;
    }
    QelString ext(newExtension);
    if (!ext.FirstCharIs('.', true))
        ext.PrependChar('.');
    QelString current = path.Mid(p, -1);
    // Forces an exact comparison, so "a.TXT" given "txt" is rewritten as "a.txt", while an
    // extension that already matches leaves the path untouched.
    current.CaseSensitive = 1;
    if (!current.Equals(ext.Text())) {
        path.Truncate(p, false);
        path.Append(ext);
    }
}

void CreateFolderLevels(const QelString& path) {
    std::size_t n = path.Length();
    if (n < 3)
        return;
    const char* t = path.Text();
    // Starting at 3 passes over a root such as "C:\". "C:\A\B" creates "C:\A" here and "C:\A\B"
    // after the loop. Results are ignored, so one failed level does not stop the others. The last
    // segment becomes a folder too: pass no file path.
    for (std::size_t i = 3; i < n; ++i)
        if (t[i] == '\\')
            dz::fs::makeFolder(ToUtf8(path.Left(i)));
    dz::fs::makeFolder(ToUtf8(path));
}

QelString ResolveFolderPath(const QelString& pathIn, bool keepDrive) {
    QelString path = pathIn;
    path.ReplaceChar('/', '\\', true, -1);
    path.ReplaceChar('|', ':', true, -1);
    if (IsDesignation(path, "My Documents"))
        return SpecialFolderPath(kCsidlPersonal, path);
    if (IsDesignation(path, "Shared Documents"))
        return SpecialFolderPath(kCsidlCommonDocuments, path);
    if (IsDesignation(path, "Program Files"))
        return SpecialFolderPath(kCsidlProgramFiles, path);
    if (IsDesignation(path, "Windows")) {
        DropFirstSegment(path);
        // Both names lead to the system folder: "Windows\System\a.dll" and
        // "Windows\System32\a.dll" give the same result.
        if (IsDesignation(path, "System") || IsDesignation(path, "System32")) {
            DropFirstSegment(path);
            return CombinePath(SystemFolder(), path);
        }
        return CombinePath(WindowsFolder(), path);
    }
    if (path.Length() >= 2 && path.Text()[1] == ':') {
        // Only drive C is redirected: with D as install drive, "c:\Games" becomes "D:\Games",
        // while "E:\Games" keeps its drive.
        if (!keepDrive && (path.Text()[0] == 'C' || path.Text()[0] == 'c'))
            path.SetCharAt(0, InstallDrive(), false);
    } else {
        QelString d = QelString::Formatted("%c:", InstallDrive());
        path.Prepend(d);
    }
    // The path now starts with a drive and colon. Supplying the root backslash turns "D:Games"
    // into "D:\Games"; without it Windows would take the path as relative to the current folder of
    // D.
    if (path.Length() < 3)
        path.Append('\\');
    else if (path.Text()[2] != '\\') {
        QelString rest = path.Mid(2, -1);
        path = path.Left(2);
        path.Append('\\');
        path.Append(rest);
    }
    return path;
}

} // namespace kitterby
