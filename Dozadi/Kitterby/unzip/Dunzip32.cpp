// "Dunzip32.dll": the installer's unzip library, loaded at run time from the
// output folder of an install and called through its entry "dunzip" with one
// 142-byte command record. The record's three text fields hold 32-bit
// handles (a pointer does not fit in them) that the caller got from
// dunzip_handle() for each text and gives back with dunzip_release().
//
// Only extraction (function 8) is offered. An archive holding an entry with
// an absolute path, a drive letter or a ".." component is refused whole, so
// that no file lands outside the destination folder.
#include "platform/fs/FileSystem.h"

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex g_mutex;
std::map<std::uint32_t, std::string> g_texts;
std::uint32_t g_next = 1;

enum Result : std::uint32_t {
    Ok = 0,
    BadCommand = 1,
    ArchiveUnreadable = 9,
    UnsafeEntry = 11,
    WriteFailed = 50,
};

std::uint32_t get32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

bool textOf(std::uint32_t handle, std::string& out) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_texts.find(handle);
    if (it == g_texts.end())
        return false;
    out = it->second;
    return true;
}

bool unsafeName(const std::string& name) {
    if (name.empty())
        return true;
    if (name[0] == '/' || name[0] == '\\')
        return true;
    if (name.size() >= 2 && name[1] == ':')
        return true;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

std::string baseName(const std::string& name) {
    std::size_t s = name.find_last_of("/\\", name.size() > 1 ? name.size() - 2 : 0);
    std::string b = s == std::string::npos ? name : name.substr(s + 1);
    if (!b.empty() && (b.back() == '/' || b.back() == '\\'))
        b.pop_back();
    return b;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint32_t dunzip_handle(const char* text) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::uint32_t h = g_next++;
    if (g_next == 0)
        g_next = 1;
    g_texts[h] = text ? text : "";
    return h;
}

__attribute__((visibility("default"))) void dunzip_release(std::uint32_t handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_texts.erase(handle);
}

__attribute__((visibility("default"))) std::uint32_t dunzip(void* commandRecord) {
    if (!commandRecord)
        return BadCommand;
    const auto* c = static_cast<const unsigned char*>(commandRecord);
    if (get32(c) != 142 || get32(c + 4) != 8)
        return BadCommand;
    std::string archive, pattern, dest;
    if (!textOf(get32(c + 8), archive) || !textOf(get32(c + 16), pattern) || !textOf(get32(c + 24), dest))
        return BadCommand;
    // Texts arrive in the ANSI code page; plain ASCII paths pass unchanged.
    std::filesystem::path host = dz::fs::hostPath(archive);
    if (host.empty())
        return ArchiveUnreadable;
    int err = 0;
    zip_t* z = zip_open(host.c_str(), ZIP_RDONLY, &err);
    if (!z)
        return ArchiveUnreadable;
    zip_int64_t n = zip_get_num_entries(z, 0);
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* nm = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        std::string name = nm ? nm : "";
        if (unsafeName(name)) {
            zip_close(z);
            return UnsafeEntry;
        }
        names.push_back(name);
    }
    std::uint32_t result = Ok;
    for (zip_int64_t i = 0; i < n && result == Ok; ++i) {
        std::string name = names[static_cast<std::size_t>(i)];
        std::string win = name;
        for (auto& ch : win)
            if (ch == '/')
                ch = '\\';
        bool folder = !win.empty() && win.back() == '\\';
        std::string target = dest + (dest.empty() || dest.back() == '\\' ? "" : "\\") + win;
        if (folder) {
            dz::fs::makeFolders(target.substr(0, target.size() - 1));
            continue;
        }
        if (!pattern.empty() && !dz::fs::matchesPattern(pattern, baseName(name)))
            continue;
        std::size_t slash = target.find_last_of('\\');
        if (slash != std::string::npos && slash > 2)
            dz::fs::makeFolders(target.substr(0, slash));
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            result = ArchiveUnreadable;
            break;
        }
        // Streamed to the file a piece at a time: an entry that inflates to
        // far more than its archive never has to fit in memory.
        dz::fs::File out = dz::fs::File::open(target, dz::fs::OpenMode::CreateAlways);
        if (!out.isOpen()) {
            zip_fclose(f);
            result = WriteFailed;
            break;
        }
        char buf[65536];
        zip_int64_t got = 0;
        bool writeFailed = false;
        while (!writeFailed && (got = zip_fread(f, buf, sizeof buf)) > 0)
            writeFailed = !out.write(buf, static_cast<std::uint64_t>(got));
        zip_fclose(f);
        if (!out.close())
            writeFailed = true;
        if (writeFailed) {
            result = WriteFailed;
            break;
        }
        if (got < 0) {
            result = ArchiveUnreadable;
            break;
        }
    }
    zip_close(z);
    return result;
}

} // extern "C"
