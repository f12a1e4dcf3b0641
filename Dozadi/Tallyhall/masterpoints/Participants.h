// The participants page of a competition: an HTML page in the report folder
// listing, numbered, the club members who played in it, with a line for the
// guests (players who are not members), in the head and colours of the
// manager's reports. Texts from the database are HTML-escaped.
//
// No window: the outcome and the offer to open the page are message boxes
// through the forms layer, and the page opens through the shell.
#pragma once

#include "data/cDatabase.h"

#include <cstdint>
#include <string>
#include <string_view>

// The page's file name: the competition's name and a blank (when it has a
// name), the date as "d mmm yyyy" and ".htm" ("Club Pairs 5 Jan 2005.htm").
// "\", "/" and ":" in the name become "_", so the page stays in its folder.
std::string ParticipantsFileName(std::string_view Name, double Date);

// Writes the page of the competition into Folder, with Title as the page's
// title; answers its path. A competition no longer in the database, or a
// page that cannot be written, is told to the user and answers "".
// Database failures pass on as dz::com::Error.
std::string WriteParticipantsPage(cDatabase& Db, std::int32_t CompetitionID, std::string_view Title,
                                  std::string_view Folder);

// The command: writes the page into ReportFolder and offers to open it. A
// database failure is shown as "Database Error".
void ListParticipantsCommand(cDatabase& Db, std::int32_t CompetitionID, std::string_view Title);
