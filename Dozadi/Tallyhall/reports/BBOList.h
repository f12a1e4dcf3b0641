// The list of current members' BBO names: one line per active member with a
// BBO name, "bboname,FirstName,LastName,EBUNumber" (values unquoted, escapes
// undone, trimmed), CR LF, in Windows-1252, in the order the database gives
// them. The file is written beside its place and renamed over it only when
// complete, so a failure never leaves a half list. The outcome is reported
// in a message box; nothing is raised.
#pragma once

#include <string_view>

// Writes the list of the club database of g_cDatabase to path (a Windows path).
void WriteBBOList(std::string_view path);
