// The reports of an issue run: after a manual issue the club's list of
// certificates to write by hand ("MasterPointAwards.htm"), after a direct
// credit that sent awards the record of what was sent and where the upload
// files lie ("MasterPointCredits.htm"), both in the output folder.
#pragma once

#include "Tallyhall/masterpoints/IssueRun.h"

#include <string>
#include <string_view>
#include <vector>

// Writes the run's statuses, then the report of the method (0 manual, 2
// direct) into Folder, and sets run.ReportPath. A folder that cannot be made
// is reported under "Report Error" and leaves no report path.
void ProduceIssueReports(IssueRun& run, int method, std::string_view Folder,
                         const std::vector<std::string>& UploadFiles = {});

// The list without its first comma-separated item (unchanged without a comma).
void DropFirstColumn(std::string& list);
