// Copying competitions from another club database file (or an archive copy
// of one) into the current club database: each competition the current file
// lacks is offered with one question, and an accepted one is copied with its
// awards and results, membership numbers translated from the other file's
// members to the current file's.
//
// Each copied competition is one transaction: the competition row, its
// awards and its results are all kept, or none of them is. A failure stops
// the import and is shown as "Import Failed" with its description; the
// competitions copied before it stay.
//
// No window: the questions and results are message boxes and the file choice
// the common dialog, both through the forms layer.
#pragma once

#include "data/cDatabase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The number in the current database of a member numbered Number in the
// other one: the same number when the current file has a member of it
// (retired ones too; names are not compared), else the current member with
// exactly the other member's first name, initials and last name; -1 for a
// non-member (-1) and when neither finds one.
std::int32_t MapMemberNumber(cDatabase& Current, std::int32_t Number, cDatabase& Other);

// Copies the competition at OtherRecord's current row of the other file,
// with its awards and results, into the current database in one
// transaction; answers the new competition's ID. Raises what the databases
// raise, with nothing written.
std::int32_t ImportCompetition(cDatabase& Current, cDatabase& Other, dz::ado::Recordset& OtherRecord);

// The two paths name the same file: compared without regard to case, "/"
// read as "\".
bool SameDatabaseFile(std::string_view A, std::string_view B);

// The import from a chosen file: refuses the current file, offers each new
// competition, copies the accepted ones, calls Refresh (the competitions
// list's Populate) and reports the outcome.
void ImportCompetitionsFrom(cDatabase& Current, std::string_view Path, const std::function<void()>& Refresh);

// The whole command: the file dialog (starting in the current database's
// folder), then ImportCompetitionsFrom. Cancelling the dialog ends it
// silently.
void ImportCompetitionsCommand(cDatabase& Current, const std::function<void()>& Refresh);
