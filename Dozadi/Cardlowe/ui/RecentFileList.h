// The ten most recent hand files of the run, kept in the program's settings
// key under "RecentFiles" as F1 to F10 (current user).
#pragma once

#include <string>
#include <string_view>

namespace cardlowe::RecentFileList {

inline constexpr int kMaxRecentFiles = 10;

// Reads F1..F10; empty values are skipped, so entries fill from 1.
void LoadRecentFiles(std::string_view key);
void SaveRecentFiles(std::string_view key);
// Puts the path first (a path already listed, in any case, moves up);
// nothing is written when it is entry 1 already.
void AddRecentFile(std::string_view key, std::string_view path);
// Entry n (1..10); empty outside that range or when unused.
std::string RecentFile(int n);

} // namespace cardlowe::RecentFileList
