// Windows paths to host paths and back; drive letters.
#include "platform/fs/Paths.h"

#include "platform/fs/Internal.h"
#include "platform/fs/Network.h"
#include "platform/fs/Prefix.h"
#include "platform/runtime/Text.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace dz::fs {

namespace sfs = std::filesystem;

namespace {

// Guards g_currentFolder. It is not recursive, and fullPath() and hostPath() can reach
// currentFolder(), which takes it, so neither may be called while it is held.
std::mutex g_pathMutex;
// Taken through DriveTypesLock by the functions that change the drive types. Plain readers go
// without it, because the file is replaced whole by a rename and they see either the old or the
// new text.
std::mutex g_driveTypesMutex;
std::string g_currentFolder; // empty until first asked: then the program folder

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// By example: "C:\x" is DriveAbsolute, "C:x" and "C:" are DriveRelative, "\x" is RootRelative,
// "\\server\share\x" is Unc and "x" is Relative.
enum class Kind { Empty, DriveAbsolute, DriveRelative, RootRelative, Unc, Relative };

// What parse() leaves in parts is already clean: no empty names and no ".". A ".." can stand only
// at the front, and only for DriveRelative and Relative, where the folder it climbs from is not
// known yet.
struct Parsed {
    Kind kind = Kind::Empty;
    char drive = 0;               // upper case, for the drive kinds
    std::string uncRoot;          // "\\server\share" for Unc
    std::vector<std::string> parts;
};

// A name made only of dots and blanks comes back empty, and parse() drops it. "." and ".." must
// therefore be handled before this call, or they would vanish without effect.
std::string trimComponent(std::string s) {
    // Windows drops trailing dots and blanks of a component.
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    return s;
}

// Works on the text alone and never looks at the disk or the current folder. "c:/a/./b/../d. "
// becomes DriveAbsolute, drive 'C', parts {"a", "d"}: the "." is skipped, ".." takes "b" away
// again, and "d. " loses its dot and blank.
Parsed parse(std::string_view in) {
    std::string s(in);
    std::replace(s.begin(), s.end(), '/', '\\');
    // Device prefixes: "\\?\C:\x", "\\.\C:\x", "\\?\UNC\server\share".
    if (s.size() >= 4 && s[0] == '\\' && s[1] == '\\' && (s[2] == '?' || s[2] == '.') && s[3] == '\\') {
        s.erase(0, 4);
        // "\\?\UNC\server\share" is "UNC\server\share" by now. Putting two backslashes in place of
        // "UNC\" turns it into an ordinary share path for the Unc branch below.
        if (s.size() >= 4 && (s.compare(0, 4, "UNC\\") == 0 || s.compare(0, 4, "unc\\") == 0))
            s = "\\\\" + s.substr(4);
    }
    Parsed p;
    std::string_view rest;
    // Also reached when the input was nothing but a device prefix. The tests of s[0] below rely on
    // s not being empty.
    if (s.empty()) return p;
    if (s.size() >= 2 && isLetter(s[0]) && s[1] == ':') {
        p.drive = upper(s[0]);
        p.kind = (s.size() >= 3 && s[2] == '\\') ? Kind::DriveAbsolute : Kind::DriveRelative;
        rest = std::string_view(s).substr(2);
    } else if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
        p.kind = Kind::Unc;
        std::string_view r = std::string_view(s).substr(2);
        std::vector<std::string> head;
        size_t pos = 0;
        // Takes the server and the share, passing over empty pieces between doubled separators.
        // When the text ends with the share, pos finishes one past the end of r, so it has to be
        // checked before the substr() below.
        while (head.size() < 2 && pos < r.size()) {
            size_t e = r.find('\\', pos);
            if (e == std::string_view::npos) e = r.size();
            if (e > pos) head.emplace_back(r.substr(pos, e - pos));
            pos = e + 1;
        }
        // With only a server given this becomes "\\server". The missing separator after the name
        // is how hostPath() sees that there is no share to look up.
        p.uncRoot = "\\\\";
        for (size_t i = 0; i < head.size(); ++i) p.uncRoot += (i ? "\\" : "") + head[i];
        rest = pos < r.size() ? r.substr(pos) : std::string_view();
        // rest must outlive s: copy into parts below before s goes.
        std::vector<std::string> parts;
        size_t q = 0;
        // The <= lets an empty rest through once. It yields one empty name, which the next loop
        // skips.
        while (q <= rest.size()) {
            size_t e = rest.find('\\', q);
            if (e == std::string_view::npos) e = rest.size();
            parts.emplace_back(rest.substr(q, e - q));
            q = e + 1;
        }
        for (auto& c : parts) {
            if (c.empty() || c == ".") continue;
            // A ".." at the top of the share is dropped, so a path cannot climb out of it:
            // "\\s\h\..\x" gives "\\s\h\x".
            if (c == "..") { if (!p.parts.empty()) p.parts.pop_back(); continue; }
            c = trimComponent(c);
            if (!c.empty()) p.parts.push_back(c);
        }
        return p;
    } else if (s[0] == '\\') {
        p.kind = Kind::RootRelative;
        rest = s;
    } else {
        p.kind = Kind::Relative;
        rest = s;
    }
    // Anchored paths start at a root, where a surplus ".." means nothing: "C:\..\a" is "C:\a". The
    // other kinds keep it, "..\a" staying as it is, until fullPath() sets a base before it.
    const bool anchored = p.kind == Kind::DriveAbsolute || p.kind == Kind::RootRelative;
    size_t q = 0;
    while (q <= rest.size()) {
        size_t e = rest.find('\\', q);
        if (e == std::string_view::npos) e = rest.size();
        std::string c(rest.substr(q, e - q));
        q = e + 1;
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            // A ".." that was kept must not be cancelled by the next one: "..\..\a" climbs two
            // folders and keeps both.
            if (!p.parts.empty() && p.parts.back() != "..") p.parts.pop_back();
            else if (!anchored) p.parts.push_back("..");
            continue;
        }
        c = trimComponent(c);
        if (!c.empty()) p.parts.push_back(c);
    }
    return p;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '\\';
        out += parts[i];
    }
    return out;
}

// The reverse of parse(). A bare drive root keeps its separator ("C:\"), since "C:" would read
// back as DriveRelative, while a share's root has none. A relative path that cancels itself out,
// such as "a\..", becomes ".".
std::string format(const Parsed& p) {
    switch (p.kind) {
    case Kind::Empty: return {};
    case Kind::DriveAbsolute: return std::string(1, p.drive) + ":\\" + join(p.parts);
    case Kind::DriveRelative: return std::string(1, p.drive) + ":" + join(p.parts);
    case Kind::RootRelative: return "\\" + join(p.parts);
    case Kind::Unc: return p.parts.empty() ? p.uncRoot : p.uncRoot + "\\" + join(p.parts);
    case Kind::Relative: return p.parts.empty() ? std::string(".") : join(p.parts);
    }
    return {};
}

// Case folding for name comparison, as the runtime's text compare folds
// (ASCII, Latin-1 and the Windows-1252 extras). A byte that is not well-formed
// UTF-8 stays a character of its own that equals only itself.
std::u32string foldedCodePoints(std::string_view s) {
    std::u32string out = dz::rt::toCodePoints(s);
    for (char32_t& c : out) c = dz::rt::lowerChar(c);
    return out;
}

// Both texts must be folded already. Only the last '*' is remembered: on a mismatch it takes one
// more character and matching resumes behind it. "*ab" against "aab" first takes "a" for its 'a',
// fails on 'b', lets the star swallow the first "a", and then matches.
bool globMatch(const std::u32string& p, const std::u32string& n) {
    size_t pi = 0, ni = 0, starP = std::u32string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == U'*') {
            // The star starts out matching nothing. starN marks where its share of the name ends,
            // and each retry moves it on by one.
            starP = pi++;
            starN = ni;
        } else if (starP != std::u32string::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    return pi == p.size();
}

sfs::path dosdevices() { return prefixRoot() / "dosdevices"; }

// A missing file gives an empty map. A line such as "d=4" sets 'd' to 4, lines whose value is no
// number or too large are passed over, and the later of two lines for one letter wins.
std::map<char, int> readDriveTypes() {
    std::map<char, int> types;
    std::ifstream in(dosdevices() / "drivetypes");
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() >= 3 && isLetter(line[0]) && line[1] == '=') {
            try {
                types[lower(line[0])] = std::stoi(line.substr(2));
            } catch (...) {
            }
        }
    }
    return types;
}

// The text goes to a temporary file in the same folder, so that the rename stays within one file
// system and replaces the old file in one step. On failure the old file stays as it was.
bool writeDriveTypes(const std::map<char, int>& types) {
    const sfs::path target = dosdevices() / "drivetypes";
    std::string text;
    for (auto [l, t] : types) text += std::string(1, l) + '=' + std::to_string(t) + '\n';
    std::string templ = (dosdevices() / ".drivetypes.XXXXXX").string();
    // mkstemp() writes the name it chose back into templ, which the rename and the removal below
    // then use.
    const int fd = mkstemp(templ.data());
    if (fd < 0) return false;
    // A short write, as on a full disk, counts as a failure, so a cut-off list never replaces the
    // whole one.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    std::error_code ec;
    if (written) sfs::rename(templ, target, ec);
    if (!written || ec) {
        sfs::remove(templ, ec);
        return false;
    }
    return true;
}

// The drive types are read, changed and written back whole: one change at a
// time, among the threads of this process (the mutex) and among processes
// (a lock on a file beside them).
class DriveTypesLock {
public:
    DriveTypesLock() : lock_(g_driveTypesMutex) {
        // The lock sits on a file of its own because writeDriveTypes() replaces drivetypes by a
        // rename. A lock on drivetypes itself would stay with the replaced file, and the next
        // process would lock the new one without waiting.
        fd_ = ::open((dosdevices() / ".drivetypes.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~DriveTypesLock() {
        if (fd_ >= 0) ::close(fd_); // closing lets the lock go
    }
    // A copy would close the same descriptor a second time.
    DriveTypesLock(const DriveTypesLock&) = delete;
    DriveTypesLock& operator=(const DriveTypesLock&) = delete;

private:
    // Declared before fd_ and destroyed after the destructor's body, so the file lock is taken
    // inside the mutex and let go before it.
    std::lock_guard<std::mutex> lock_;
    int fd_ = -1;
};

} // namespace

// Tidies the text only. A relative path stays relative: "a\..\b/" becomes "b".
std::string normalize(std::string_view winPath) { return format(parse(winPath)); }

// "\x" and "C:x" do not count, since what they name still depends on the current folder.
bool isAbsolute(std::string_view winPath) {
    Kind k = parse(winPath).kind;
    return k == Kind::DriveAbsolute || k == Kind::Unc;
}

std::string currentFolder() {
    {
        std::lock_guard lock(g_pathMutex);
        if (!g_currentFolder.empty()) return g_currentFolder;
    }
    // Worked out with the mutex free, because it reads links and folders on disk.
    std::string f = programFolder();
    if (f.empty()) f = "C:\\";
    std::lock_guard lock(g_pathMutex);
    // Another thread may have set the folder in the meantime. Its value stands, and every caller
    // gets the same one.
    if (g_currentFolder.empty()) g_currentFolder = f;
    return g_currentFolder;
}

// Puts the current folder before whatever the path leaves open. With "C:\app" current, "..\x"
// becomes "C:\app\..\x" and then "C:\x". Only an empty path gives an empty result.
std::string fullPath(std::string_view winPath) {
    Parsed p = parse(winPath);
    switch (p.kind) {
    case Kind::Empty: return {};
    case Kind::DriveAbsolute:
    case Kind::Unc: return format(p);
    default: break;
    }
    const std::string cur = currentFolder();
    const Parsed c = parse(cur);
    std::string base;
    if (p.kind == Kind::RootRelative) {
        // "\x" goes to the root of wherever the current folder lies: with "\\s\h\d" current it is
        // "\\s\h\x", with "D:\a" current it is "D:\x".
        base = c.kind == Kind::Unc ? c.uncRoot + "\\" : std::string(1, c.kind == Kind::Empty ? 'C' : c.drive) + ":\\";
    } else if (p.kind == Kind::DriveRelative) {
        // There is one current folder, not one for each drive. "D:x" is taken against it when it
        // lies on D:, and otherwise against the root of D:.
        base = (c.kind == Kind::DriveAbsolute && c.drive == p.drive) ? cur + "\\" : std::string(1, p.drive) + ":\\";
    } else {
        base = cur + "\\";
    }
    // The parts may still begin with "..", which normalize() resolves now that a root stands
    // before them. It also drops the doubled separator that a current folder of "C:\" brings in.
    return normalize(base + join(p.parts));
}

// Changes nothing and returns false when the path is empty, has no host form or does not name an
// existing folder.
bool setCurrentFolder(std::string_view winPath) {
    std::string full = fullPath(winPath);
    if (full.empty()) return false;
    std::error_code ec;
    sfs::path host = hostPath(full);
    if (host.empty() || !sfs::is_directory(host, ec)) return false;
    // Take the case of the folders as they are on disk.
    std::string onDisk = windowsPath(host);
    std::lock_guard lock(g_pathMutex);
    // windowsPath() always answers with a drive letter and may choose another drive than the
    // caller named. The path as given is then kept; this always holds for a share, whose parsed
    // drive is 0.
    g_currentFolder = (parse(onDisk).drive == parse(full).drive) ? onDisk : full;
    return true;
}

namespace {
bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
} // namespace

bool namesEqual(std::string_view a, std::string_view b) {
    // lower() leaves bytes above 0x7F alone, so this first look also settles names with other
    // letters when they differ only in the case of ASCII ones.
    if (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); }))
        return true;
    // Two ASCII names differ here; only names with other letters need folding.
    if (isAscii(a) && isAscii(b)) return false;
    return foldedCodePoints(a) == foldedCodePoints(b);
}

// A key for lookups that follows the same folding as namesEqual(), so that names can be found by
// it instead of being compared one by one.
std::string nameKey(std::string_view name) {
    std::string key;
    if (isAscii(name)) {
        key.resize(name.size());
        std::transform(name.begin(), name.end(), key.begin(), lower);
        return key;
    }
    // Folded characters as their 32-bit values after a byte no ASCII key
    // holds, so that the two kinds never meet (an ASCII name never equals
    // one with other characters).
    const std::u32string folded = foldedCodePoints(name);
    key.reserve(1 + 4 * folded.size());
    key.push_back('\xff');
    // Four bytes for each character, the low one first: U+00E9 is stored as E9 00 00 00. The fixed
    // width keeps different names from running together into one key.
    for (char32_t c : folded)
        for (int i = 0; i < 4; ++i) key.push_back(static_cast<char>((c >> (8 * i)) & 0xFF));
    return key;
}

bool matchesPattern(std::string_view pattern, std::string_view name) {
    if (name.empty()) return false;
    if (pattern == "*" || pattern == "*.*") return true;
    // Matching by code points makes '?' stand for one character, not for one byte of its UTF-8
    // form. The folded name serves all the attempts below.
    const std::u32string n = foldedCodePoints(name);
    if (globMatch(foldedCodePoints(pattern), n)) return true;
    // "x.*" also matches "x"; "x." matches "x" when the name has no dot.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        globMatch(foldedCodePoints(pattern.substr(0, pattern.size() - 2)), n))
        return true;
    // "read*." is tried as "read*": it finds "readme", but not "readme.txt", whose dot rules this
    // branch out.
    if (pattern.size() >= 2 && pattern.back() == '.' && name.find('.') == std::string_view::npos &&
        globMatch(foldedCodePoints(pattern.substr(0, pattern.size() - 1)), n))
        return true;
    return false;
}

sfs::path driveRoot(char letter) {
    if (!isLetter(letter)) return {};
    const char l = lower(letter);
    sfs::path root = linkedFolder(dosdevices() / std::string{l, ':'});
    // Drive C: has a root even without a link. For other letters an empty path means there is no
    // such drive.
    if (root.empty() && l == 'c') return prefixRoot() / "drive_c";
    return root;
}

// Gives the host path even when the entry does not exist yet, so callers can create it there. The
// result is empty when the path is empty or its drive or share leads nowhere. Names are matched
// exactly first and then without regard to case.
sfs::path hostPath(std::string_view winPath) {
    const std::string full = fullPath(winPath);
    const Parsed p = parse(full);
    sfs::path cur;
    if (p.kind == Kind::DriveAbsolute) {
        cur = driveRoot(p.drive);
    } else if (p.kind == Kind::Unc) {
        // "\\server\share": the share's link in the prefix.
        const std::string_view names = std::string_view(p.uncRoot).substr(2);
        const size_t sep = names.find('\\');
        if (sep != std::string_view::npos) cur = shareRoot(names.substr(0, sep), names.substr(sep + 1));
    }
    if (cur.empty()) return {};
    if (p.parts.empty()) return cur;
    // Most paths name entries whose names are on disk as given, or a new
    // entry in such a folder: one look at the whole path, then one at its
    // folder, settle them before the walk below.
    std::string exact = cur.native();
    for (const std::string& part : p.parts) {
        if (exact.back() != '/') exact += '/';
        exact += part;
    }
    struct stat st {};
    // lstat() does not follow a link at the end of the path, so a link whose target is gone still
    // counts as the entry itself.
    if (::lstat(exact.c_str(), &st) == 0) return sfs::path(std::move(exact));
    const std::string& last = p.parts.back();
    std::string folder = exact.substr(0, exact.size() - last.size());
    if (folder.size() > 1) folder.pop_back(); // the separator, unless the folder is the host's root
    // The folder's status, read once here, also tells its index whether it
    // changed.
    if (::stat(folder.c_str(), &st) == 0) {
        if (std::optional<std::string> found = findNameInFolder(folder, last, &st)) {
            if (folder.back() != '/') folder += '/';
            return sfs::path(folder + *found);
        }
        // The folder is there but holds no such name in any case: this is a new entry, spelled as
        // the caller gave it.
        return sfs::path(std::move(exact));
    }
    // Reached when the folder itself is not on disk as spelled. If the disk has "docs" and the
    // path is "C:\Docs\New\a.txt", the walk finds "docs", misses "New", and appends "New" and
    // "a.txt" as given.
    bool missing = false;
    std::error_code ec;
    for (const std::string& part : p.parts) {
        if (!missing) {
            sfs::path exact = cur / part;
            if (sfs::exists(sfs::symlink_status(exact, ec))) {
                cur = std::move(exact);
                continue;
            }
            // Find the name on disk without regard to case; the first in name
            // order when several differ only by case.
            if (std::optional<std::string> found = findNameInFolder(cur.native(), part)) {
                cur /= *found;
                continue;
            }
            // Nothing can exist below a missing folder, so the remaining names are added without
            // looking.
            missing = true;
        }
        cur /= part;
    }
    return cur;
}

// Chooses the drive whose root lies deepest above the path. With C: at /p/drive_c and D: at
// /p/drive_c/data, the file /p/drive_c/data/a.txt is "D:\a.txt", as four matching components beat
// three. A path under none of them is given on Z:.
std::string windowsPath(const sfs::path& host) {
    std::error_code ec;
    sfs::path abs = host.is_absolute() ? host : sfs::current_path(ec) / host;
    abs = abs.lexically_normal();
    if (!abs.has_filename() && abs != abs.root_path()) abs = abs.parent_path();
    // Links are resolved here and in each drive's root below, so that a folder reached through a
    // link still compares equal to the root it lies in.
    const sfs::path canon = sfs::weakly_canonical(abs, ec);
    const sfs::path real = ec ? abs : canon;

    char best = 0;
    size_t bestDepth = 0;
    sfs::path bestRel;
    for (char d : drives()) {
        // Z: is the fallback at the end, so it does not compete here.
        if (d == 'Z') continue;
        sfs::path root = driveRoot(d);
        if (root.empty()) continue;
        sfs::path r = sfs::weakly_canonical(root, ec);
        if (ec) continue;
        if (!r.has_filename() && r != r.root_path()) r = r.parent_path(); // no trailing separator
        auto rb = r.begin(), re = r.end();
        auto pb = real.begin(), pe = real.end();
        size_t depth = 0;
        bool under = true;
        // Compared name by name, not as text, so that /a/bc is not taken to lie under /a/b.
        for (; rb != re; ++rb, ++pb, ++depth) {
            if (pb == pe || *rb != *pb) {
                under = false;
                break;
            }
        }
        // Equal depth passes, and drives() is sorted, so of two drives with the same root the
        // later letter wins.
        if (!under || depth < bestDepth) continue;
        sfs::path rel;
        for (; pb != pe; ++pb)
            if (!pb->empty()) rel /= *pb;
        best = d;
        bestDepth = depth;
        bestRel = rel;
    }
    std::vector<std::string> parts;
    if (best) {
        for (const auto& c : bestRel) parts.push_back(c.string());
        return std::string(1, best) + ":\\" + join(parts);
    }
    // Built from abs, not from real, so names of links in the path stay as the caller had them.
    // The host's root itself becomes "Z:\".
    for (const auto& c : abs.relative_path()) if (!c.empty()) parts.push_back(c.string());
    return "Z:\\" + join(parts);
}

sfs::path currentExecutablePath() {
    std::error_code ec;
    sfs::path p = sfs::read_symlink("/proc/self/exe", ec);
    return ec ? sfs::path() : p;
}

std::string currentExecutableWindowsPath() {
    const sfs::path exe = currentExecutablePath();
    return exe.empty() ? std::string() : windowsPath(exe);
}

std::string programFolder() {
    sfs::path exe = currentExecutablePath();
    return exe.empty() ? std::string() : windowsPath(exe.parent_path());
}

// Finds the program or library that holds the address. Empty when the address is null or belongs
// to no loaded module.
std::string moduleFileOf(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return {};
    sfs::path file(info.dli_fname);
    // For the main program the loader may report just the name it was started with. Without a "/"
    // that says nothing about the folder, so the running program's own path is used.
    if (file.empty() || file.string().find('/') == std::string::npos) file = currentExecutablePath();
    std::error_code ec;
    sfs::path canon = sfs::canonical(file, ec);
    return windowsPath(ec ? file : canon);
}

std::string programFolderOf(const void* address) {
    std::string file = moduleFileOf(address);
    auto pos = file.rfind('\\');
    if (pos == std::string::npos) return {};
    // A separator at index 2 is the one of the drive's root. "C:\app.exe" must give "C:\", since
    // "C:" would mean a path relative to the drive.
    return pos == 2 ? file.substr(0, 3) : file.substr(0, pos);
}

std::vector<char> drives() {
    std::vector<char> out;
    std::error_code ec;
    sfs::directory_iterator it(dosdevices(), ec), end;
    // An error ends the listing with what was found so far, and a missing folder gives no drives.
    // The name test passes over other entries, such as the drivetypes file.
    for (; !ec && it != end; it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (n.size() == 2 && isLetter(n[0]) && n[1] == ':' && n[0] == lower(n[0])) out.push_back(upper(n[0]));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::uint32_t logicalDrives() {
    std::uint32_t mask = 0;
    // Bit 0 is A:, so C: and Z: together give 0x02000004.
    for (char d : drives()) mask |= 1u << (d - 'A');
    return mask;
}

int driveType(char letter) {
    if (!isLetter(letter)) return DRIVE_NO_ROOT_DIR;
    const char l = lower(letter);
    const auto present = drives();
    if (std::find(present.begin(), present.end(), upper(l)) == present.end()) return DRIVE_NO_ROOT_DIR;
    std::error_code ec;
    sfs::path root = driveRoot(l);
    // A link whose target has gone, such as a folder not mounted now, counts as no drive.
    if (root.empty() || !sfs::is_directory(root, ec)) return DRIVE_NO_ROOT_DIR;
    // These two never take a type from the file, just as addDrive() and removeDrive() refuse them.
    if (l == 'c' || l == 'z') return DRIVE_FIXED;
    auto types = readDriveTypes();
    auto it = types.find(l);
    return it == types.end() ? DRIVE_FIXED : it->second;
}

bool isHostRootDrive(char letter) {
    const sfs::path root = driveRoot(letter);
    std::error_code ec;
    // Compares the folders themselves, not their spelling, so a link that leads to the host's root
    // by a detour counts too. An error gives false.
    return !root.empty() && sfs::equivalent(root, "/", ec);
}

bool addDrive(char letter, const sfs::path& hostFolder, int type) {
    if (!isLetter(letter)) return false;
    const char l = lower(letter);
    if (l == 'c' || l == 'z') return false;
    const sfs::path link = dosdevices() / std::string{l, ':'};
    // Held over both the link and its type, so that two callers changing the same letter cannot
    // leave one's link with the other's type.
    DriveTypesLock lock;
    std::error_code ec;
    // The link's target is read from dosdevices: a relative folder is taken
    // against the working folder now, as the caller meant it.
    const sfs::path target = hostFolder.is_absolute() ? hostFolder : sfs::absolute(hostFolder, ec);
    // Checked before the old link is removed, so a folder that cannot be resolved leaves the drive
    // as it was.
    if (ec || target.empty()) return false;
    // A symlink cannot be made over an existing entry. The result is not looked at here: if
    // something stays in the way, making the link fails next.
    sfs::remove(link, ec);
    sfs::create_directory_symlink(target, link, ec);
    if (ec) return false;
    auto types = readDriveTypes();
    types[l] = type;
    return writeDriveTypes(types);
}

bool removeDrive(char letter) {
    if (!isLetter(letter)) return false;
    const char l = lower(letter);
    if (l == 'c' || l == 'z') return false;
    DriveTypesLock lock;
    std::error_code ec;
    bool removed = sfs::remove(dosdevices() / std::string{l, ':'}, ec);
    auto types = readDriveTypes();
    // The type goes even when there was no link, so that a drive added later does not inherit it.
    // The file is rewritten only if it held the letter.
    if (types.erase(l)) writeDriveTypes(types);
    return removed && !ec;
}

// The next currentFolder() works the program folder out again, against the drives as they are
// then. The mutex is given back before the folder indexes are dropped.
void resetPathState() {
    {
        std::lock_guard lock(g_pathMutex);
        g_currentFolder.clear();
    }
    forgetFolderIndexes();
}

} // namespace dz::fs
