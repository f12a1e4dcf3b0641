// Issuing pending master-point awards: the governing bodies with pending
// awards, the club's short name for direct crediting, and the issue run of
// one body (reading and classifying its awards, lowering the method when
// the computer cannot issue them, the manual issue and the single writer of
// the run's award statuses). The printed and direct-credit methods and the
// reports are steps the issue dialog plugs in.
//
// Works on the program-wide data layer, membership server and calculator
// collection; no window of its own (messages go through the forms layer's
// message box).
#pragma once

#include "data/cPlayerDetails.h"
#include "platform/com/Dispatch.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Values of MasterPoints.Status.
enum AwardStatus : std::int32_t { asNotCredited = 0, asPrinted = 1, asDirectlyCredited = 2 };

// Issue methods, as stored in the settings row.
enum IssueMethod : int { imManual = 0, imPrinted = 1, imDirect = 2 };

// One governing body with pending awards and what its plug-in can do.
class cNatInfo {
public:
    bool Printable = false;
    bool Exportable = false;
    bool Emailable = false;
    std::string Code;
    dz::com::Object Calculator;
};

// One pending award of a run.
struct IssueAward {
    std::int32_t ID = 0;
    std::int32_t CompetitionID = 0;
    std::string CompetitionName;
    double CompetitionDate = 0;
    cPlayerDetails Player;
    double MasterPoints = 0;
    std::int32_t NewStatus = asNotCredited;
    bool Exportable = false;
    std::string NatCode;
    dz::com::Object Calculator;
    std::int32_t Colour = 0;
    bool Printable = false;
};

// The governing bodies that have awards with Status 0, in the order the
// database gives their codes, each with its plug-in's answers (a failing
// answer leaves its flag False).
std::vector<cNatInfo> PendingGoverningBodies();

// The club's name for direct crediting: " Bridge" (or " Dozadi") and " Club" dropped
// wherever they begin (any case), only letters, digits and blanks kept,
// trimmed, double blanks made single. Empty when nothing is left.
std::string ClubShortName(std::string_view ClubName);

// EBU competitions from 1 April 2010 fall under Universal Membership.
bool IsUniversalMembershipCompetition(std::string_view NatCode, double CompetitionDate);

// The issue run of one governing body.
class IssueRun {
public:
    // The steps of the other methods, plugged in by the issue dialog.
    std::function<void(int Method)> PrintCertificateRun;
    // 1: check the EBU numbers first; 2: stop; anything else: go on.
    std::function<int()> CheckEBUNumbersDue;
    // False when the export failed; Sent is the number of awards sent.
    std::function<bool(std::string_view ClubShortName, int& Sent)> BuildDirectCreditExport;
    std::function<void(int Method)> ProduceIssueReports;
    // The status bar's text.
    std::function<void(std::string_view)> StatusText;

    std::string NatCode;
    // What the issue dialog holds for the steps: the club's name and its
    // number with the governing body, and the folder for output files.
    std::string ClubName;
    std::string ClubNumber;
    std::string OutputFolder;
    // The upload files a direct credit wrote, for its report.
    std::vector<std::string> UploadFiles;
    bool CallerCheckEBUNos = false;
    std::vector<IssueAward> Awards;
    // First and last competition dates of the exportable awards.
    double FirstCompetitionDate = 0;
    double LastCompetitionDate = 0;
    std::string ReportPath;

    // The run; it may lower Method to manual.
    void IssuePendingAwards(int& Method, std::string_view ClubShortName);
    // Writes the statuses of the run in one transaction, with today as the
    // last upload date when recordUpload is set, so that the date moves only
    // when the statuses are written; answers today.
    double UpdateAwardStatuses(bool recordUpload = false);

    // Reads and classifies the body's pending awards into Awards. Answers
    // whether an award was left out for Universal Membership. Raises on a
    // database or plug-in failure, leaving nothing written.
    bool ReadPendingAwards();

private:
    void status(std::string_view text) {
        if (StatusText) StatusText(text);
    }
};
