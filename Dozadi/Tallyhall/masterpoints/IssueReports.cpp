/*
 * Commits the statuses of an issue run and then builds an HTML report from the rows just written.
 * UpdateAwardStatuses flags this run's awards with RecordUpdated and the report selects rows by
 * that flag, so the update has to come first. The method decides the title, file name, columns and
 * introduction, while the joined tables and the sort by points are common to both.
 */
#include "Tallyhall/masterpoints/IssueReports.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/reports/GenerateReport.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "shared/BridgeShares.h"

void DropFirstColumn(std::string& list) {
    const auto comma = list.find(',');
    if (comma != std::string::npos) list.erase(0, comma + 1);
}

void ProduceIssueReports(IssueRun& run, int method, std::string_view Folder,
                         const std::vector<std::string>& UploadFiles) {
    const double reportDate = run.UpdateAwardStatuses();
    try {
        BridgeShares::CreateHierarchy(BridgeShares::AppendToPath(Folder, ""));
    } catch (const dz::com::Error& e) {
        // The statuses are already committed at this point, so a folder failure costs the report
        // alone and the awards stay marked.
        run.ReportPath.clear();
        dz::forms::MsgBox("The folder for the report could not be made:\r\n" + e.description(),
                          dz::forms::vbExclamation, "Report Error");
        return;
    }
    // Awards is read in date order, so the front one has the earliest date. A run without awards
    // falls back to 1 January 2000, and a date no later than that makes the preamble say "up to"
    // instead of "from".
    const double firstDate = run.Awards.empty() ? dz::rt::DateSerial(2000, 1, 1) : run.Awards.front().CompetitionDate;
    std::string fields = ">CompetitionDate,>MasterPoints.MembershipNumber,EBUNumber,#name,>MasterPoints";
    std::string headings = "Date,Club No.,EBU No.,Name,MPs";
    std::string selection, preamble, title;
    if (method == imDirect) {
        // RecordUpdated alone would also take in awards to which this run gave another status.
        selection = "status = 2 and RecordUpdated <> 0";
        run.ReportPath = BridgeShares::AppendToPath(Folder, "MasterPointCredits.htm");
        preamble = "<p>The following Master Points awards, which are for the period ";
        preamble += firstDate > dz::rt::DateSerial(2000, 1, 1) ? "from " + OrdinalDateHtml(firstDate) : "up";
        preamble += " to " + OrdinalDateHtml(reportDate) + ", have been directly credited.</p>\r\n\r\n";
        if (UploadFiles.size() == 1) {
            preamble += "<p>The upload file is " + UploadFiles.front() + "</p>";
        } else if (UploadFiles.size() > 1) {
            preamble += "<p>The upload files are in folder " + BridgeShares::ParentFolder(UploadFiles.front()) +
                        " and are: ";
            // Three files come out as "a, b & c", with the ampersand escaped because the preamble
            // is HTML.
            for (std::size_t i = 0; i < UploadFiles.size(); ++i) {
                if (i > 0) preamble += i + 1 == UploadFiles.size() ? " &amp; " : ", ";
                preamble += UploadFiles[i];
            }
            preamble += "</p>";
        }
        // Fields and headings pair up by position, so the date has to leave both lists.
        DropFirstColumn(fields);
        DropFirstColumn(headings);
        title = "Master Points Directly Credited";
    } else {
        selection = "RecordUpdated <>  0";
        run.ReportPath = BridgeShares::AppendToPath(Folder, "MasterPointAwards.htm");
        preamble = "<p>The following Master Points awards have been marked as \"Certificate Issued\" on " +
                   dz::rt::FormatDate(reportDate, "d mmm yyyy") +
                   ".</p><p>You need to issue appropriate Master Points certificates to the players listed.</p>";
        title = "Master Point Certificates Required";
    }
    // The left join keeps awards whose membership number has no Members row, such as those of
    // non-members.
    GenerateReport(run.ReportPath, title,
                   "Competitions Inner Join (MasterPoints Left Join Members  On MasterPoints.MembershipNumber = "
                   "Members.MembershipNumber) On Competitions.ID = MasterPoints.CompetitionID",
                   headings, fields, true, "MasterPoints desc", selection, preamble, true, true, nullptr, false,
                   false);
}
