// Direct crediting: the governing body's plug-in writes the upload file (or
// files) for the exportable awards of an issue run, the awards sent are
// marked as credited, and the files are mailed to the body's submission
// address (or the user is told where they lie). Also the reminder to check
// the members' EBU numbers before a direct credit.
//
// No window of its own: questions and warnings go through the forms layer's
// message box, the mail through the sender the caller hands in (the "Send
// Email" window in the program).
#pragma once

#include "Tallyhall/masterpoints/IssueRun.h"
#include "platform/mail/Mail.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the issue dialog supplies (the club number comes with the run).
struct DirectCreditSetup {
    // Sends one message with the user watching (dz::mail::sendThroughWindow).
    std::function<dz::mail::Outcome(const dz::mail::Message&)> SendMail;
};

class DirectCredit {
public:
    DirectCredit(IssueRun& run, DirectCreditSetup setup);

    // 1: run the EBU-number check now; 2: stop the run; 5: go on.
    int CheckEBUNumbersDue();
    // The export, the statuses and the mail. False after a failure (already
    // shown to the user); Sent is the number of awards sent.
    bool BuildDirectCreditExport(std::string_view ClubShortName, int& Sent);

    // The competition type code the plug-in expects; the other values out.
    static std::int16_t CompetitionExportDetails(std::int32_t CompetitionID, const dz::com::Object& Calculator,
                                                 std::int16_t& MPType, std::int16_t& DefaultColour,
                                                 std::int16_t& NumberOfTables, std::int16_t& NumberOfWinners);
    // Both names trimmed; empty when the member cannot be read.
    static void MemberExportNames(std::int32_t MembershipNumber, std::string& FirstName, std::string& LastName);
    static bool CompetitionIsQualiFinal(std::int32_t CompetitionID);
    // Mails the upload files ("|"-joined full paths) to the address; a
    // failure is told to the user with the files to send by hand.
    void EmailSubmission(const std::string& Names, const std::string& Address);

    // The upload files of the latest run, as the plug-in named them ("|"
    // between several); empty before the first.
    std::string UploadNames;
    std::vector<std::string> UploadFiles() const;

private:
    void status(std::string_view text) {
        if (run_.StatusText) run_.StatusText(text);
    }
    IssueRun& run_;
    DirectCreditSetup setup_;
};

// Plugs direct crediting into an issue run (its CheckEBUNumbersDue and
// BuildDirectCreditExport steps) and answers the object behind them, which
// lives as long as the run keeps the steps. The files named for an export
// also go to the run's UploadFiles, for its report.
std::shared_ptr<DirectCredit> InstallDirectCredit(IssueRun& run, DirectCreditSetup setup);
