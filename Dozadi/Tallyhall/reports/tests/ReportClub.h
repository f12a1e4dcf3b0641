// The club the page tests report on, and the pages they write from it.
//
// Members current, retired and private, with and without BBO names, one
// named <b>Ann</b> & "Co"; partnerships active and retired; competitions of
// master-point type 0 and above, of two governing bodies; awards of members
// and of non-members (one name in two spellings), in several colours and of
// every status; a stored footer of two lines with mark-up.
#pragma once

#include "platform/forms/testing/ScriptedResponder.h"

#include <functional>
#include <string>
#include <vector>

class frmReport;

namespace reportstest {

// The day the pages are written (the runtime's clock is set to it).
double reportDay();

// Lays down the club through the given statement runner.
void fillReportClub(const std::function<void(const std::string&)>& sql);

// Adds a second governing body's calculator ("SBU") to g_cMPCalculators.
void addSecondBody();

struct WrittenPage {
    std::string name;   // the golden file's name without ".htm"
    std::string path;   // the page written (Windows path)
    std::vector<std::string> headings;
    // A query on the club database counting the rows the table must have.
    std::string countSql;
};

// Writes every page into folder: the five kinds through the report builder
// with their defaults, every member column at once, the awards one per row
// and per person, and the issue run's two calls.
std::vector<WrittenPage> writePages(frmReport& dialog, dz::forms::testing::ScriptedResponder& script,
                                    const std::string& folder);

} // namespace reportstest
