/*
 * Keeps a list of paths, newest first, in one array shared by the whole program and mirrored in
 * the registry. LoadRecentFiles has to come before AddRecentFile, which saves the whole array and
 * would otherwise replace the stored list with the new path alone.
 */
#include "Cardlowe/ui/RecentFileList.h"

#include "platform/runtime/Text.h"
#include "shared/Registry.h"

#include <array>

namespace cardlowe::RecentFileList {

namespace {
std::array<std::string, kMaxRecentFiles> entries;

std::string subkey(std::string_view key) { return std::string(key) + "\\RecentFiles"; }
std::string valueName(int n) { return "F" + std::to_string(n); }
} // namespace

void LoadRecentFiles(std::string_view key) {
    entries = {};
    int filled = 0;
    for (int n = 1; n <= kMaxRecentFiles; ++n) {
        std::string path = Registry::GetRegString(Registry::HKEY_CURRENT_USER, subkey(key), valueName(n), "");
        // filled advances only on a hit, so with F1 empty and F2 set, the path of F2 becomes entry
        // 1.
        if (!path.empty()) entries[static_cast<std::size_t>(filled++)] = std::move(path);
    }
}

void SaveRecentFiles(std::string_view key) {
    // Unused entries are written as empty text, which clears any older value under that name.
    for (int n = 1; n <= kMaxRecentFiles; ++n)
        Registry::SetRegString(Registry::HKEY_CURRENT_USER, subkey(key), valueName(n),
                               entries[static_cast<std::size_t>(n - 1)]);
}

void AddRecentFile(std::string_view key, std::string_view path) {
    int match = kMaxRecentFiles; // past the end: no match, every entry moves
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        if (dz::rt::textEqual(entries[static_cast<std::size_t>(i)], path)) {
            match = i;
            break;
        }
    }
    if (match == 0) return;
    const int last = match == kMaxRecentFiles ? kMaxRecentFiles - 1 : match;
    // Runs from the end so that no entry is overwritten before it is copied. A match at index 3
    // moves entries 0 to 2 down over the old copy; without a match the last entry falls off.
    for (int i = last; i > 0; --i) entries[static_cast<std::size_t>(i)] = entries[static_cast<std::size_t>(i - 1)];
    entries[0] = std::string(path);
    SaveRecentFiles(key);
}

std::string RecentFile(int n) {
    if (n < 1 || n > kMaxRecentFiles) return {};
    return entries[static_cast<std::size_t>(n - 1)];
}

} // namespace cardlowe::RecentFileList
