/*
 * Turns the awards of an issue run into upload files through a calculator plug-in, then marks,
 * reports and mails them. BuildDirectCreditExport drives the work: it has the files named, streams
 * the awards to the plug-in competition by competition, saves the new statuses and hands over to
 * EmailSubmission or to a message box. The state shared with the caller is the run itself: its
 * Awards are read and given a NewStatus, and its UploadFiles are filled. InstallDirectCredit has
 * to come first, since it hooks this object's two steps into the run.
 */
#include "Tallyhall/masterpoints/DirectCredit.h"

#include "Tallyhall/globals/Globals.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"

#include <cmath>

using dz::com::Variant;
using dz::forms::MsgBox;

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kErrorTitle = "Direct Credit Error";

// Cuts the plug-in's "|"-joined list into separate paths: "a|b" gives two entries, a name without
// a bar gives one, and an empty string gives an empty list rather than one blank entry. Blank
// parts between bars are kept, so "a||b" gives three.
std::vector<std::string> splitNames(const std::string& names) {
    std::vector<std::string> files;
    if (names.empty()) return files;
    std::size_t at = 0;
    for (;;) {
        const auto bar = names.find('|', at);
        files.push_back(names.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
        if (bar == std::string::npos) return files;
        at = bar + 1;
    }
}

// "a", "a and b", "a, b and c".
std::string joinedWithAnd(const std::vector<std::string>& files) {
    std::string out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The last of several names is joined by " and ", the earlier ones by a comma; a single
        // name gets no joiner because i is 0.
        if (i > 0) out += i + 1 == files.size() ? " and " : ", ";
        out += files[i];
    }
    return out;
}

// The counts cross to the plug-in as 16-bit numbers.
std::int16_t count16(int n) {
    // Raising here stops the export; a plain cast would turn 32768 into -32768 and the plug-in
    // would be given a negative count. Negative input is not checked, as the callers only count
    // upwards from 0.
    if (n > 32767) dz::rt::raiseRuntime(dz::rt::errOverflow);
    return static_cast<std::int16_t>(n);
}

} // namespace

// The run is held by reference, so it has to outlive this object; the setup is owned here.
DirectCredit::DirectCredit(IssueRun& run, DirectCreditSetup setup) : run_(run), setup_(std::move(setup)) {}

std::vector<std::string> DirectCredit::UploadFiles() const { return splitNames(UploadNames); }

// Reads when the numbers were last checked and asks the user only if that was never or too long
// ago. The same Yes answers 1 in both questions, but No differs: 2 for a first-time user, who may
// not go on, and 5 for one whose check is merely overdue.
int DirectCredit::CheckEBUNumbersDue() {
    double last;
    {
        // The inner block ends the database level before a question is shown, so it isn't held
        // while the user makes up their mind.
        DatabaseLevel level(*g_cDatabase);
        last = g_cDatabase->LastGotEBUNumbers();
    }
    status("");
    // 1 January 2000 is the stored date that is treated as "never checked".
    if (last == dz::rt::DateSerial(2000, 1, 1)) {
        return MsgBox("Before crediting Master Points for the first time you must check your club members' EBU "
                      "numbers against the EBU's own membership database." +
                          std::string(kCrLf) + kCrLf + "Do you want to do this now?",
                      dz::forms::vbYesNo | dz::forms::vbQuestion, "Check EBU Numbers?") == dz::forms::vbYes
                   ? 1
                   : 2;
    }
    // DateValue drops the time of day, so whole days are counted whatever the hour of the last
    // check.
    const double days = dz::rt::Today() - dz::rt::DateValue(last);
    // Only full weeks count: 48 days give 6 and pass silently, 49 days give 7 and bring up the
    // question.
    if (std::floor(days / 7) > 6) {
        return MsgBox("EBU regulations for direct crediting of Master Points require you to run regular checks of "
                      "your club members' EBU numbers against the EBU's own records.  You do not appear to have done "
                      "this for over 6 weeks." +
                          std::string(kCrLf) + kCrLf + "Would you like to run this check now?",
                      dz::forms::vbYesNo | dz::forms::vbQuestion, "Check EBU Numbers?") == dz::forms::vbYes
                   ? 1
                   : 5;
    }
    return 5;
}

// Runs in a fixed order: find the plug-in, make the folder, name the files, write them, save the
// statuses, then mail. The naming stages return false before any award has been touched; the
// writing stage undoes its marks on failure. A failed mail does not change the result, because the
// awards are already credited by then.
bool DirectCredit::BuildDirectCreditExport(std::string_view ClubShortName, int& Sent) {
    // The results of an earlier run are cleared before the first early return, so a failure can't
    // leave the caller with old file names or an old count.
    Sent = 0;
    UploadNames.clear();
    run_.UploadFiles.clear();
    const dz::com::Object calculator =
        g_cMPCalculators ? g_cMPCalculators->Find(run_.NatCode, true) : dz::com::Object();
    if (calculator.isNothing()) {
        MsgBox("Direct credit failed - unable to find Master Point calculator for nationality code " + run_.NatCode,
               dz::forms::vbExclamation, kErrorTitle);
        return false;
    }
    status("Building direct credit file");
    std::int16_t version = 1;
    // A plug-in that does not answer InterfaceVersion counts as version 1, which decides below how
    // the file names are asked for.
    try {
        version = calculator.get("InterfaceVersion").toInt16();
    } catch (const dz::com::Error&) {
        version = 1;
    }
    const std::string& clubNumber = run_.ClubNumber;
    const std::string shortName(ClubShortName);

    // The folder and the names come first: a failure here stops the run
    // before anything is written or any status changes.
    const std::string folder =
        Registry::GetRegString(Registry::HKEY_LOCAL_MACHINE, kTallyhallKey, "MP Folder", "C:\\Temp");
    // Made before the upload number is drawn, so a folder that can't be created does not reach
    // NextMPUploadNumber.
    try {
        BridgeShares::CreateHierarchy(folder + "\\");
    } catch (const dz::com::Error& e) {
        status("");
        MsgBox("The folder for the upload file could not be created:" + std::string(kCrLf) + folder + kCrLf + kCrLf +
                   e.description(),
               dz::forms::vbExclamation, kErrorTitle);
        return false;
    }
    // Catches std::exception and not only the COM error, because std::stol throws a standard
    // exception when the upload number is not numeric or is too large.
    try {
        std::string next;
        {
            DatabaseLevel level(*g_cDatabase);
            next = g_cDatabase->NextMPUploadNumber();
        }
        const Variant uploadNo(static_cast<std::int32_t>(std::stol(next)));
        // From version 2 on the plug-in also gets the first and last competition dates and may
        // answer several paths joined by "|"; older ones have only the call without dates. Either
        // answer goes into UploadNames as it comes.
        if (version < 2)
            UploadNames = calculator
                              .call("GetExportFilename", {Variant(folder), Variant(clubNumber), uploadNo,
                                                          Variant(shortName)})
                              .toString();
        else
            UploadNames = calculator
                              .call("GetExportFilenames",
                                    {Variant(folder), Variant(clubNumber), uploadNo, Variant(shortName),
                                     Variant(dz::com::Date(run_.FirstCompetitionDate)),
                                     Variant(dz::com::Date(run_.LastCompetitionDate))})
                              .toString();
    } catch (const std::exception& e) {
        const auto* com = dynamic_cast<const dz::com::Error*>(&e);
        status("");
        MsgBox("The upload file could not be named:" + std::string(kCrLf) + kCrLf +
                   (com ? com->description() : std::string(e.what())),
               dz::forms::vbExclamation, kErrorTitle);
        UploadNames.clear();
        return false;
    }
    // Set before writing starts, so the run knows the intended files even when the export fails
    // further on.
    run_.UploadFiles = UploadFiles();

    // The handle, the open flag and the totals are declared outside the try block because the
    // failure branch needs them to close a half-written file.
    std::int32_t handle = 0;
    bool fileOpen = false;
    int totalSent = 0, totalPrinted = 0;
    try {
        handle = calculator.call("StartExportFile", {Variant(UploadNames), Variant(shortName), Variant(clubNumber)})
                     .toInt32();
        fileOpen = true;
        // No award has been met yet; with -1 the first award opens its competition through the
        // same test as later changes of competition.
        std::int32_t current = -1;
        int compSent = 0, compNotSent = 0;
        // Closes the competition being written and adds its unsent awards to the printed total: 3
        // sent and 2 not sent passes 3 and 2 and adds 2. On the first change of competition
        // compSent is still 0, so nothing is closed that was never opened.
        auto endCompetition = [&] {
            if (compSent > 0) {
                calculator.call("EndExportCompetition",
                                {Variant(handle), Variant(count16(compSent)), Variant(count16(compNotSent))});
                totalPrinted += compNotSent;
            }
        };
        // A change of CompetitionID is the only sign that a new competition begins, so awards of
        // one competition must stand next to each other. In the order 7, 7, 9, 7 competition 7
        // would be started twice.
        for (auto& award : run_.Awards) {
            if (award.CompetitionID != current) {
                endCompetition();
                compSent = compNotSent = 0;
                current = award.CompetitionID;
                std::int16_t mpType = 0, colour = 0, tables = 0, winners = 0;
                // The type and defaults come from the award's own Calculator, while the file is
                // written by the one found for the run's NatCode. A competition missing from the
                // database raises an error here and ends the whole export.
                const std::int16_t type =
                    CompetitionExportDetails(current, award.Calculator, mpType, colour, tables, winners);
                const bool quali = CompetitionIsQualiFinal(current);
                calculator.call("StartExportCompetition",
                                {Variant(handle), Variant(award.CompetitionName),
                                 Variant(dz::com::Date(award.CompetitionDate)), Variant(type), Variant(mpType),
                                 Variant(colour), Variant(tables), Variant(winners), Variant(quali)});
            }
            if (award.Exportable) {
                std::string first, last;
                MemberExportNames(award.Player.MembershipNumber, first, last);
                calculator.call("AddToExport",
                                {Variant(handle), Variant(award.Player.EBUNumber),
                                 Variant(static_cast<std::int32_t>(award.Player.MembershipNumber)), Variant(first),
                                 Variant(last), Variant(award.MasterPoints),
                                 Variant(static_cast<std::int16_t>(award.Colour))});
                ++compSent;
                // Called for its overflow check alone: the total travels as a 32-bit number, but
                // the 32768th award still stops the export.
                count16(++totalSent);
                // Marked in memory only, after the plug-in has accepted the award;
                // UpdateAwardStatuses writes it to the database once the file is closed.
                award.NewStatus = asDirectlyCredited;
            } else {
                ++compNotSent;
            }
        }
        // The loop closes a competition only when the next one begins, so the last one is closed
        // here.
        endCompetition();
        count16(totalPrinted);
        calculator.call("CloseExportFile", {Variant(handle), Variant(static_cast<std::int32_t>(totalSent)),
                                            Variant(static_cast<std::int32_t>(totalPrinted))});
        // Cleared straight after the close, so that a later failure, such as in saving the
        // statuses, does not close the same handle again.
        fileOpen = false;
        Sent = totalSent;

        // Asked only when nothing was sent. No returns true, as a finished run with Sent at 0, but
        // skips both the status update and the mail.
        if (totalSent == 0 &&
            MsgBox("There are no outstanding awards which can be directly credited.  You should still choose to send "
                   "the email so that any printed awards will be accounted for.  The only valid reason for not "
                   "sending is if this is a repeat print run for certificates previously accounted for but lost, "
                   "damaged etc." +
                       std::string(kCrLf) + kCrLf + "Do you still want to send a  direct credit email?",
                   dz::forms::vbYesNo | dz::forms::vbQuestion, "No Direct Credits") == dz::forms::vbNo)
            return true;

        {
            // Kept inside the try block, so a failed update is handled like a failed export: the
            // marks are taken back and the caller gets false.
            DatabaseLevel level(*g_cDatabase);
            run_.UpdateAwardStatuses(true);
        }
    } catch (const std::exception& e) {
        const auto* com = dynamic_cast<const dz::com::Error*>(&e);
        const std::string description = com ? com->description() : std::string(e.what());
        status("");
        // Takes back the marks set in the loop, so the run does not treat awards as credited when
        // the export or the status update failed. Awards with another NewStatus are left alone.
        for (auto& award : run_.Awards)
            if (award.NewStatus == asDirectlyCredited) award.NewStatus = asNotCredited;
        const auto files = UploadFiles();
        MsgBox("Error creating export " +
                   (files.size() > 1 ? "files: " + joinedWithAnd(files) : "file " + UploadNames) + kCrLf + kCrLf +
                   description,
               dz::forms::vbExclamation, kErrorTitle);
        // Releases the plug-in's file if the failure came while it was open. A second error is
        // swallowed, since the user has already been told of the first.
        if (fileOpen) {
            try {
                calculator.call("CloseExportFile", {Variant(handle), Variant(static_cast<std::int32_t>(totalSent)),
                                                    Variant(static_cast<std::int32_t>(totalPrinted))});
            } catch (const std::exception&) {
            }
        }
        Sent = 0;
        return false;
    }

    // The awards are credited by now: a plug-in that cannot name its mailbox
    // leaves the files for the user to send, as an empty mailbox does.
    std::string address;
    try {
        address = dz::rt::Trim(calculator.get("EmailSubmissionAddress").toString());
    } catch (const dz::com::Error&) {
    }
    // EmailSubmission reports its own failures and returns nothing, so true is returned below
    // whether or not the message went out.
    if (!address.empty()) {
        EmailSubmission(UploadNames, address);
    } else {
        const auto files = UploadFiles();
        std::string text;
        if (files.size() == 1) {
            text = "Your Master Points export data has been saved in file " + files[0];
        } else {
            std::string names;
            // With several files the folder is taken from the first and the list shows bare names,
            // which relies on the plug-in putting them all in one folder. A single file is shown
            // with its full path instead.
            for (const auto& f : files) names += (names.empty() ? "" : ", ") + BridgeShares::FileNameOfPath(f);
            text = "Your Master Points export data has been saved in the following files in folder " +
                   BridgeShares::ParentFolder(files.empty() ? std::string() : files[0]) + kCrLf + kCrLf + names;
        }
        MsgBox(text, dz::forms::vbInformation, "Master Points Exported OK");
    }
    return true;
}

// Reads one competition and derives the type code from its flags, tested in order of precedence:
// Individual wins over IsTeams, which wins over ButlerType. The out values are set only when the
// competition is found; otherwise an error is raised.
std::int16_t DirectCredit::CompetitionExportDetails(std::int32_t CompetitionID, const dz::com::Object& Calculator,
                                                    std::int16_t& MPType, std::int16_t& DefaultColour,
                                                    std::int16_t& NumberOfTables, std::int16_t& NumberOfWinners) {
    DatabaseLevel level(*g_cDatabase);
    auto rs = g_cDatabase->OpenRecordset("Select * from Competitions Where ID = " + std::to_string(CompetitionID));
    // The plug-in supplies the fallbacks for the type and the colour, the second depending on the
    // first; they serve where the competition has no value of its own.
    const std::int16_t defaultType = Calculator.call("DefaultType").toInt16();
    const std::int16_t defaultColour = Calculator.call("DefaultColourForType", {Variant(defaultType)}).toInt16();
    if (rs->Eof()) {
        rs->Close();
        dz::com::raise("frmIssueMasterPoints", "Unable to locate competition details");
    }
    MPType = static_cast<std::int16_t>(cDatabase::GetNumericField(rs, "MasterPointsType", defaultType));
    NumberOfWinners = static_cast<std::int16_t>(cDatabase::GetNumericField(rs, "NumberOfWinners", 1));
    NumberOfTables = static_cast<std::int16_t>(cDatabase::GetNumericField(rs, "NumberOfTables", 4));
    DefaultColour = static_cast<std::int16_t>(cDatabase::GetNumericField(rs, "MasterPointsColour", defaultColour));
    // One winner or more splits the last two kinds: with ButlerType 0, one winner gives 1 and two
    // give 3; with a ButlerType set, the same counts give 2 and 4. Individual and team events
    // ignore it.
    const bool oneWinner = NumberOfWinners == 1;
    std::int16_t type;
    if (cDatabase::GetBooleanField(rs, "Individual", false))
        type = 5;
    else if (cDatabase::GetBooleanField(rs, "IsTeams", false))
        type = cDatabase::GetBooleanField(rs, "IsSwiss", false) ? 8 : 9;
    else if (cDatabase::GetNumericField(rs, "ButlerType", 0) != 0)
        type = oneWinner ? 2 : 4;
    else
        type = oneWinner ? 1 : 3;
    rs->Close();
    return type;
}

// A database error is not passed on: the award is still exported under its numbers, with blank
// names.
void DirectCredit::MemberExportNames(std::int32_t MembershipNumber, std::string& FirstName, std::string& LastName) {
    FirstName.clear();
    LastName.clear();
    try {
        DatabaseLevel level(*g_cDatabase);
        auto rs = g_cDatabase->OpenRecordset("Select FirstName, LastName from Members Where MembershipNumber = " +
                                             std::to_string(MembershipNumber));
        if (!rs->Eof()) {
            FirstName = cDatabase::GetTextField(rs, "FirstName", true, "");
            LastName = cDatabase::GetTextField(rs, "LastName", true, "");
        }
        rs->Close();
    } catch (const dz::com::Error&) {
        // Cleared again because the first name may have been read before the last name failed; a
        // half-filled pair is not returned.
        FirstName.clear();
        LastName.clear();
    }
}

// A missing competition answers false instead of raising; in the export CompetitionExportDetails
// has already raised for that case.
bool DirectCredit::CompetitionIsQualiFinal(std::int32_t CompetitionID) {
    DatabaseLevel level(*g_cDatabase);
    auto rs = g_cDatabase->OpenRecordset("Select QualiFinal from Competitions Where ID = " +
                                         std::to_string(CompetitionID));
    const bool quali = !rs->Eof() && cDatabase::GetNumericField(rs, "QualiFinal", 0) != 0;
    rs->Close();
    return quali;
}

// Each stage runs only if the one before it worked, with description doubling as the failure flag.
// All failures end in the one message at the bottom, which lists the paths, the address and the
// step reached, so the user can finish by hand.
void DirectCredit::EmailSubmission(const std::string& Names, const std::string& Address) {
    status("Composing email");
    const auto files = splitNames(Names);
    // The step named to the user is where the failure stopped the message:
    // its text (the club's name is read for it), signing on or sending.
    std::string step = "setting text";
    std::string description;
    dz::mail::Message message;
    message.to = Address;
    message.subject = "Master Points";
    std::string club;
    try {
        DatabaseLevel level(*g_cDatabase);
        club = g_cDatabase->LatestClubName();
    } catch (const dz::com::Error& e) {
        description = e.description();
    }
    if (description.empty()) {
        message.text = "Please find attached the Master Points submission for " + club + "." + kCrLf + kCrLf +
                       "This email was created by Hobbleton's Brannock application.";
        message.attachments = files;
        // An empty sender is reported like a failed sign-on; calling an empty std::function would
        // throw instead.
        if (!setup_.SendMail) {
            step = "signing on";
            description = "No way to send mail is set up.";
        } else {
            const dz::mail::Outcome out = setup_.SendMail(message);
            if (out.sent) {
                status("");
                return;
            }
            step = out.stage == dz::mail::Stage::SigningOn ? "signing on" : "sending";
            description = out.error;
        }
    }
    status("");
    std::string paths;
    for (const auto& f : files) paths += (paths.empty() ? "" : kCrLf) + f;
    MsgBox("Failed to compose or send email." + std::string(kCrLf) + kCrLf +
               "Your Master Points submission was successfully created but could not be sent.  To complete Master "
               "Points submission, please email " +
               Address +
               (files.size() > 1 ? " and include the following files as attachments:"
                                 : " and include the following file as an attachment:") +
               kCrLf + kCrLf + paths + kCrLf + kCrLf + "Diagnostic information: " + description + kCrLf +
               "The failure occurred when " + step,
           dz::forms::vbOKOnly, "Failed to send email");
}

// Both steps hold a shared pointer to the object, so it stays alive even if the caller drops the
// returned one. The object refers back to the run without owning it, so there is no ownership
// cycle. Installing again replaces both steps.
std::shared_ptr<DirectCredit> InstallDirectCredit(IssueRun& run, DirectCreditSetup setup) {
    auto credit = std::make_shared<DirectCredit>(run, std::move(setup));
    run.CheckEBUNumbersDue = [credit] { return credit->CheckEBUNumbersDue(); };
    run.BuildDirectCreditExport = [credit](std::string_view shortName, int& sent) {
        return credit->BuildDirectCreditExport(shortName, sent);
    };
    return credit;
}
