/*
 * Takes the pending awards (Status 0) of one governing body from the database through to their new
 * status. ReadPendingAwards fills Awards with the player, colour and abilities of the body's
 * plug-in for each award; IssuePendingAwards then settles the method and hands over to the
 * callbacks that export, print and report. Those steps share the Awards list, where NewStatus
 * carries the outcome of each award. UpdateAwardStatuses writes these outcomes back in one
 * transaction, so it has to run after NewStatus has been set.
 */
#include "Tallyhall/masterpoints/IssueRun.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/globals/Globals.h"
#include "data/RecordColumn.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/IntegerList.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

using dz::forms::MsgBox;

namespace {

constexpr const char* kCrLf = "\r\n";
// A competition read without a date: the run stops rather than guess.
constexpr double kNoDate = -1e9;

// Asks a plug-in a yes/no question; a failure answers False.
bool askFlag(const dz::com::Object& calculator, std::string_view member) {
    try {
        return calculator.get(member).toBool();
    } catch (const dz::com::Error&) {
        return false;
    }
}

} // namespace

// Gives one entry for each NatCode with pending awards, whatever the date of the competition, so a
// body may appear here although ReadPendingAwards leaves all its awards out. Without a plug-in the
// abilities keep their defaults. A plug-in that fails to answer merely counts as lacking the
// ability, whereas in ReadPendingAwards the same failure ends the read.
std::vector<cNatInfo> PendingGoverningBodies() {
    std::vector<cNatInfo> bodies;
    DatabaseLevel level(*g_cDatabase);
    auto rs = g_cDatabase->OpenRecordset(
        "Select Distinct NatCode From MasterPoints Inner Join Competitions On MasterPoints.CompetitionID = "
        "Competitions.ID Where Status = 0");
    for (; !rs->Eof(); rs->MoveNext()) {
        cNatInfo info;
        info.Code = cDatabase::GetTextField(rs, "NatCode", true, "");
        if (g_cMPCalculators) info.Calculator = g_cMPCalculators->Find(info.Code, true);
        if (!info.Calculator.isNothing()) {
            info.Printable = askFlag(info.Calculator, "CanPrint");
            info.Exportable = askFlag(info.Calculator, "CanExport");
            // A blank address means no submission by email; a failing plug-in leaves Emailable at
            // its default.
            try {
                info.Emailable = !dz::rt::Trim(info.Calculator.get("EmailSubmissionAddress").toString()).empty();
            } catch (const dz::com::Error&) {
            }
        }
        bodies.push_back(std::move(info));
    }
    rs->Close();
    return bodies;
}

// Reduces a club name to ASCII letters, digits and single spaces, without the words that most
// clubs share. "St. John's Bridge Club" becomes "St Johns": the full stop and apostrophe are
// dropped, then " Bridge" and " Club" are skipped one after the other in the same pass. The result
// is empty when nothing else is in the name.
std::string ClubShortName(std::string_view ClubName) {
    // The words are matched together with the space before them, so a space is put in front to let
    // the first word of the name match too.
    const std::string text = " " + std::string(ClubName);
    std::string kept;
    std::size_t i = 0;
    auto startsWith = [&](std::string_view word) {
        return i + word.size() <= text.size() && dz::rt::textEqual(std::string_view(text).substr(i, word.size()), word);
    };
    while (i < text.size()) {
        // The suite's own name stands in for "Bridge" in some clubs' names.
        if (startsWith(" Bridge") || startsWith(" Dozadi")) i += 7;
        if (startsWith(" Club")) i += 5;
        if (i >= text.size()) break;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The test for c < 128 keeps accented and multi-byte characters out whatever the C locale
        // says, and the unsigned type keeps isalnum within the range it accepts.
        if ((c < 128 && std::isalnum(c)) || c == ' ') kept += static_cast<char>(c);
        ++i;
    }
    kept = dz::rt::Trim(kept);
    // Dropped characters can leave spaces side by side: "Smith & Jones" has two after the
    // ampersand goes. Each pass removes one space until no pair is left.
    for (auto at = kept.find("  "); at != std::string::npos; at = kept.find("  ")) kept.erase(at, 1);
    return kept;
}

// The first day is included: an EBU competition on 31 March 2010 is still issued, one on 1 April
// 2010 is not.
bool IsUniversalMembershipCompetition(std::string_view NatCode, double CompetitionDate) {
    return IsEBU(NatCode) && CompetitionDate >= dz::rt::DateSerial(2010, 4, 1);
}

// Rebuilds Awards from the database and answers whether awards were left out as Universal
// Membership ones. The date range covers exportable awards only and stays at today when there are
// none. An error from the database, a plug-in or an undated competition passes to the caller and
// can leave Awards partly filled, which is why IssuePendingAwards clears it.
bool IssueRun::ReadPendingAwards() {
    const double today = dz::rt::Today();
    Awards.clear();
    FirstCompetitionDate = LastCompetitionDate = today;
    bool leftOut = false;
    // The first exportable award has to replace both dates outright. Compared with the starting
    // value of today, a past date would never become LastCompetitionDate.
    bool firstExportable = true;
    struct PlayerNames {
        std::string ebuNumber, first, initials, last;
    };
    std::unordered_map<std::int32_t, PlayerNames> players;
    // What a body's plug-in answers does not change during a read: each
    // question is asked at the first award that needs its answer (so that a
    // failing plug-in stops the read where it always did) and not again.
    struct BodyAnswers {
        dz::com::Object calculator;
        std::optional<bool> canPrint, canExport;
        std::unordered_map<std::int16_t, cIntegerList> colours; // by type
    };
    std::unordered_map<std::string, BodyAnswers> bodies;
    // A line per award is built only while the log writes.
    const bool logging = BridgeShares::DiagnosticsLogWrites();

    DatabaseLevel level(*g_cDatabase);
    MembershipDatabaseOpen membership;
    // An active member's names and EBU number come with the award (as the
    // membership server finds them: the active member of that number); the
    // server is asked only for the others.
    auto rs = g_cDatabase->OpenRecordset(
        "Select MasterPoints.ID, MasterPointsType, CompetitionID, CompetitionName, CompetitionDate, NatCode, Colour, "
        "MasterPoints, MasterPoints.MembershipNumber As MembershipNumber, NonMemberName, Members.MembershipNumber As "
        "ActiveMember, "
        "Members.FirstName As MemberFirstName, Members.MiddleInitials As MemberInitials, Members.LastName As "
        "MemberLastName, Members.EBUNumber As MemberEBUNumber From (MasterPoints Inner Join Competitions On "
        "Competitions.ID = MasterPoints.CompetitionID) Left Join Members On Members.MembershipNumber = "
        "MasterPoints.MembershipNumber And Members.Active <> 0 Where NatCode = ? And Status = 0 Order by "
        "CompetitionDate, CompetitionID",
        {dz::com::Variant(cDatabase::SQLText(NatCode))});
    const RecordColumn idColumn(*rs, "ID"), typeColumn(*rs, "MasterPointsType"),
        competitionColumn(*rs, "CompetitionID"), nameColumn(*rs, "CompetitionName"),
        dateColumn(*rs, "CompetitionDate"), natCodeColumn(*rs, "NatCode"), colourColumn(*rs, "Colour"),
        pointsColumn(*rs, "MasterPoints"), memberColumn(*rs, "MembershipNumber"),
        nonMemberColumn(*rs, "NonMemberName"), activeColumn(*rs, "ActiveMember"),
        firstColumn(*rs, "MemberFirstName"), initialsColumn(*rs, "MemberInitials"),
        lastColumn(*rs, "MemberLastName"), ebuColumn(*rs, "MemberEBUNumber");
    // ADO answers -1 when it cannot tell the count; cast to size_t unchecked, that would ask for
    // an impossible amount of memory.
    Awards.reserve(static_cast<std::size_t>(std::max(0L, rs->RecordCount())));
    for (; !rs->Eof(); rs->MoveNext()) {
        IssueAward award;
        award.CompetitionDate = dateColumn.date(kNoDate);
        award.CompetitionID = competitionColumn.number(0);
        award.CompetitionName = nameColumn.text(false);
        if (award.CompetitionDate == kNoDate)
            dz::com::raise("IssuePendingAwards", "The competition \"" + award.CompetitionName + "\" has no date.");
        award.NatCode = natCodeColumn.text(true, "EBU");
        // A left-out award never enters Awards, so no later step touches it and its row stays
        // pending.
        if (IsUniversalMembershipCompetition(award.NatCode, award.CompetitionDate)) {
            leftOut = true;
            continue;
        }
        award.ID = idColumn.number(0);
        award.MasterPoints = pointsColumn.real(0);
        award.Colour = colourColumn.number(0);
        // The plug-in is looked up once for each body, and a body without one is remembered too,
        // as an empty calculator.
        auto body = bodies.find(award.NatCode);
        if (body == bodies.end()) {
            BodyAnswers answers;
            if (g_cMPCalculators) answers.calculator = g_cMPCalculators->Find(award.NatCode, true);
            body = bodies.emplace(award.NatCode, std::move(answers)).first;
        }
        BodyAnswers& answers = body->second;
        award.Calculator = answers.calculator;
        const std::int32_t mpType = typeColumn.number(0);

        if (!award.Calculator.isNothing()) {
            const auto type = static_cast<std::int16_t>(mpType);
            auto known = answers.colours.find(type);
            if (known == answers.colours.end()) {
                cIntegerList list;
                list.SetTo(award.Calculator.call("GetColoursForType", {dz::com::Variant(type)}).toString());
                known = answers.colours.emplace(type, std::move(list)).first;
            }
            const cIntegerList& colours = known->second;
            // A colour the plug-in does not list for this type is replaced by 0 if that is listed,
            // else by the first listed, else by 0. With 2 and 3 listed, an award of colour 1
            // becomes whichever of them is Item(1). Only the award in memory changes:
            // UpdateAwardStatuses does not write the colour.
            if (!colours.Contains(static_cast<std::int16_t>(award.Colour)))
                award.Colour = colours.Contains(0) ? 0 : (colours.Count() > 0 ? colours.Item(1) : 0);
            if (!answers.canPrint) answers.canPrint = award.Calculator.get("CanPrint").toBool();
            award.Printable = *answers.canPrint;
        }

        award.Player.MembershipNumber = memberColumn.number(-1);
        // A non-member has only the one name text, which is split into its parts, and is given no
        // EBU number. Without that number the award cannot become exportable further down.
        if (award.Player.MembershipNumber == -1) {
            const auto parts = BridgeShares::SplitName(nonMemberColumn.text(false));
            award.Player.SetNameComponents(parts.FirstName, parts.MiddleInitials, parts.LastName);
        } else if (g_Membership) {
            // A member's details are asked of the server once per read: most
            // members hold several pending awards.
            auto known = players.find(award.Player.MembershipNumber);
            if (known == players.end()) {
                PlayerNames p;
                // The left join gives no ActiveMember for a retired or unknown member, which reads
                // as -1. That cannot equal the number here, since -1 was dealt with above, so the
                // membership server is asked instead.
                if (activeColumn.number(-1) == award.Player.MembershipNumber) {
                    p.ebuNumber = ebuColumn.text(false);
                    p.first = firstColumn.text(false);
                    p.initials = initialsColumn.text(false);
                    p.last = lastColumn.text(false);
                } else {
                    p.ebuNumber =
                        g_Membership->GetEBUNoAndNames(award.Player.MembershipNumber, p.first, p.initials, p.last)
                            .toString();
                }
                known = players.emplace(award.Player.MembershipNumber, std::move(p)).first;
            }
            award.Player.EBUNumber = known->second.ebuNumber;
            award.Player.SetNameComponents(known->second.first, known->second.initials, known->second.last);
        }
        // UpdateAwardStatuses skips this status, so an award that no issuing step takes up stays
        // pending for a later run.
        award.NewStatus = asNotCredited;
        if (logging)
            BridgeShares::LogDiagnostic("MP record: " + dz::rt::FormatDate(award.CompetitionDate, "Short Date") +
                                        "(" + std::to_string(award.CompetitionID) + ") " + award.Player.Name(5) +
                                        " " + dz::rt::CStr(award.MasterPoints));

        // Exporting needs both an EBU number for the player and a plug-in that can export;
        // printing does not depend on the number.
        if (!award.Player.EBUNumber.empty() && !award.Calculator.isNothing()) {
            if (!answers.canExport) answers.canExport = award.Calculator.get("CanExport").toBool();
            award.Exportable = *answers.canExport;
        }
        if (award.Exportable) {
            // DateValue drops the time of day, so the range is held in whole days.
            const double day = dz::rt::DateValue(award.CompetitionDate);
            if (firstExportable || day < FirstCompetitionDate) FirstCompetitionDate = day;
            if (firstExportable || day > LastCompetitionDate) LastCompetitionDate = day;
            firstExportable = false;
        }
        Awards.push_back(std::move(award));
    }
    rs->Close();
    return leftOut;
}

// Runs the whole issue for the method chosen. Method can come back changed to manual, when no
// award can be credited or printed; the stored setting keeps the method that was passed in,
// because it is saved before that decision.
void IssueRun::IssuePendingAwards(int& Method, std::string_view ShortName) {
    {
        DatabaseLevel level(*g_cDatabase);
        g_cDatabase->setMasterPointIssueMethod(static_cast<std::int16_t>(Method));
    }
    status("Getting list of pending awards");
    bool leftOut = false;
    try {
        leftOut = ReadPendingAwards();
    } catch (const dz::com::Error& e) {
        // The read may have stopped halfway, and a partial list must not be taken for the full set
        // of pending awards.
        Awards.clear();
        status("");
        MsgBox("The pending Master Point awards could not be read:" + std::string(kCrLf) + e.description(),
               dz::forms::vbExclamation, "Issue Master Points Failed");
        return;
    }
    // Forgets the files of an earlier run, so that a run that ends early does not leave them
    // standing as its own.
    ReportPath.clear();
    UploadFiles.clear();

    if (Awards.empty()) {
        if (leftOut)
            MsgBox("Under Universal Membership, Master Points are no longer issued by Tallyhall." + std::string(kCrLf) +
                       kCrLf +
                       "Instead you should use Brannock to generate a Universal Membership (also known as "
                       "Pay-To-Play or P2P) report for each competition separately",
                   dz::forms::vbOKOnly, "Universal Membership");
        else
            MsgBox("There are no Master Points waiting to be issued", dz::forms::vbOKOnly, "No Master Points pending");
        return;
    }
    if (leftOut)
        MsgBox("Please note, Master Points for competitions held after the start of Universal Membership (1st April "
               "2010 within the EBU) are no longer issued by Tallyhall." +
                   std::string(kCrLf) + kCrLf +
                   "Instead you should use Brannock to generate a Universal Membership (also known as Pay-To-Play or "
                   "P2P) report for each competition separately." +
                   kCrLf + kCrLf +
                   "Master Points for competitions held prior to the start of Universal Membership will be issued "
                   "now.",
               dz::forms::vbOKOnly, "Universal Membership");

    // Under direct crediting an award the plug-in can export is issuable
    // even when it cannot be printed; printing counts printable ones only.
    std::size_t notIssuable = 0;
    for (const auto& award : Awards)
        if (!award.Printable && !(Method == imDirect && award.Exportable)) ++notIssuable;
    // A manual run can take any award, so the count matters to the other two methods only. With 5
    // awards, 5 not issuable turns the run manual, while 4 leaves the method alone and announces
    // that the rest need a manual run afterwards.
    if (Method != imManual && notIssuable > 0) {
        const std::string lead =
            "Direct crediting and printing may not be supported for all nationalities." + std::string(kCrLf) + kCrLf;
        if (notIssuable == Awards.size()) {
            MsgBox(lead + "None of the awards in your database are directly creditable or printable.  The Master "
                          "Point awards issuing method has therefore been changed to manual.",
                   dz::forms::vbInformation, "Only Manual method allowed");
            // The switch below reads Method after this change, so the same call goes on to mark
            // the awards as a manual issue.
            Method = imManual;
        } else {
            MsgBox(lead +
                       "Some of the awards in your database are neither directly creditable nor printable.  These "
                       "awards must be issued manually." +
                       kCrLf + kCrLf +
                       "You can issue the manual awards after the directly creditable and printable awards have been "
                       "dealt with, by selecting the \"Issue Master Points\" menu item again and choosing the manual "
                       "issue method.",
                   dz::forms::vbInformation, "Not all awards will be issued");
        }
    }

    switch (Method) {
    case imPrinted:
        if (PrintCertificateRun) PrintCertificateRun(imPrinted);
        break;
    case imDirect: {
        // The check of EBU numbers concerns the EBU alone. Answer 1 sets CallerCheckEBUNos to tell
        // the caller that the check is wanted and stops, 2 just stops, and any other answer
        // carries on. Stopping here leaves the awards pending, as no status has been written yet.
        if (!IsEBU(NatCode)) {
            CallerCheckEBUNos = false;
        } else if (CheckEBUNumbersDue) {
            const int answer = CheckEBUNumbersDue();
            if (answer == 1) {
                CallerCheckEBUNos = true;
                return;
            }
            if (answer == 2) return;
        }
        int sent = 0;
        // A BuildDirectCreditExport that is not set counts as a failed export, which leads to the
        // question about printing certificates alone.
        const bool exported = BuildDirectCreditExport && BuildDirectCreditExport(ShortName, sent);
        if (!exported &&
            MsgBox("Even though Direct Crediting failed, you may still print certificates for those players not "
                   "eligible for direct crediting." +
                       std::string(kCrLf) + kCrLf +
                       "To proceed with certificate printing, click OK, otherwise click Cancel.",
                   dz::forms::vbOKCancel | dz::forms::vbQuestion, "Direct Crediting Failed") == dz::forms::vbCancel)
            return;
        if (PrintCertificateRun) PrintCertificateRun(imDirect);
        // The export's success and the number sent are separate answers: a run that sent nothing
        // gets no report of credited awards, even if the export succeeded.
        if (sent > 0 && ProduceIssueReports) ProduceIssueReports(imDirect);
        break;
    }
    case imManual: {
        // A manual issue takes in the whole list, including awards that could have been printed or
        // credited. They are marked as printed before the update, which would otherwise skip them.
        for (auto& award : Awards) award.NewStatus = asPrinted;
        {
            DatabaseLevel level(*g_cDatabase);
            UpdateAwardStatuses(true);
        }
        if (ProduceIssueReports) ProduceIssueReports(imManual);
        break;
    }
    default: break;
    }
}

// Writes the new statuses and answers the date it used, so that a report can show the same one.
// Either all the rows change or none does, and the error is raised again after the rollback.
// Calling it twice with unchanged awards on the same day is harmless: the flags are cleared and
// set again on the same rows.
double IssueRun::UpdateAwardStatuses(bool recordUpload) {
    status("Updating award statuses");
    // The date is taken once, so the upload date, each DateCredited and the date answered agree
    // even if midnight passes during the run.
    const double today = dz::rt::Today();
    const std::string day = cDatabase::SQLDate(today);
    {
        DatabaseLevel level(*g_cDatabase);
        auto& conn = g_cDatabase->connection();
        conn.BeginTrans();
        try {
            if (recordUpload) g_cDatabase->setLastUploadDate(today);
            // Clearing the flag on the whole table first leaves it set on this run's awards alone,
            // and the reports select by it. Inside the transaction, a failure brings the previous
            // run's flags back.
            g_cDatabase->Execute("Update MasterPoints set RecordUpdated = 0");
            for (const auto& award : Awards) {
                if (award.NewStatus == asNotCredited) continue;
                g_cDatabase->Execute("Update MasterPoints Set Status = " + std::to_string(award.NewStatus) +
                                     ", DateCredited = " + day + ", RecordUpdated = 1 Where ID = " +
                                     std::to_string(award.ID));
            }
            conn.CommitTrans();
        } catch (...) {
            // Catches errors of every type, so that none leaves the transaction open on the shared
            // connection.
            conn.RollbackTrans();
            status("");
            throw;
        }
    }
    status("");
    return today;
}
