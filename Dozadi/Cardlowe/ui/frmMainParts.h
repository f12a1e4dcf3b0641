// What the main window's parts share: the seat and suit names its suit
// boxes are filed under and the program's own settings. Only the files of
// frmMain include it.
#pragma once

#include "Cardlowe/ui/frmMain.h"
#include "shared/Registry.h"

#include <string>

namespace cardlowe::mainwindow {

inline constexpr const char* kCrLf = "\r\n";
// Suit box i holds seat kSeatNames[i / 4], suit kSuitNames[i % 4].
inline constexpr const char* kSuitNames[] = {"Spades", "Hearts", "Diamonds", "Clubs"};
inline constexpr const char* kSeatNames[] = {"North", "South", "Last"};
// Card button k carries rank kRanks[k].
inline constexpr const char* kRanks = "23456789TJQKA";

inline std::string regString(const char* name, const std::string& def) {
    return Registry::GetRegString(Registry::HKEY_CURRENT_USER, kProgramKey, name, def);
}

} // namespace cardlowe::mainwindow
