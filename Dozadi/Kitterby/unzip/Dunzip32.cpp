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
#include "platform/zip/Zip.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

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
    auto zip = dz::zip::Archive::open(archive);
    if (!zip)
        return ArchiveUnreadable;
    for (const auto& entry : zip->entries())
        if (dz::zip::unsafeEntryName(entry.name))
            return UnsafeEntry;
    const auto& entries = zip->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (!entry.folder && !pattern.empty() && !dz::fs::matchesPattern(pattern, baseName(entry.name)))
            continue;
        switch (zip->extract(i, dz::zip::targetPath(dest, entry.name))) {
        case dz::zip::ExtractResult::Ok:
            break;
        case dz::zip::ExtractResult::WriteFailed:
            return WriteFailed;
        default:
            return ArchiveUnreadable;
        }
    }
    return Ok;
}

} // extern "C"
