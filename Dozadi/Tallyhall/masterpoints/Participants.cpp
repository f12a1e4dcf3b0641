/*
 * Builds the participants page of a competition and offers to open it. WriteParticipantsPage reads
 * the competition, opens the report file, then walks the results and lets countPlayer sort the
 * players into members, which become table rows, and guests, which are just counted. The page is
 * put together in memory and committed in one piece at the end. An empty path means that the user
 * has already been told why there is no page.
 */
#include "Tallyhall/masterpoints/Participants.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/CompetitionsList.h"
#include "Tallyhall/reports/ReportFile.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "shared/forms/OpenPage.h"
#include "shared/BridgeShares.h"

using namespace dz::forms;
using BridgeShares::HtmlEscape;

namespace {

constexpr const char* kCrLf = "\r\n";

// Members and guests among the players of a competition.
struct Participants {
    std::string lines; // one table row per member, CR LF each
    std::int16_t members = 0;
    std::int16_t guests = 0;
};

// A negative number is a guest without a query. Other numbers are looked up, and one with no row
// in Members counts as a guest too.
void countPlayer(cDatabase& db, std::int32_t number, Participants& p) {
    if (number < 0) {
        ++p.guests;
        return;
    }
    auto rs = db.OpenRecordset("Select FirstName,LastName from Members where MembershipNumber = " +
                               std::to_string(number));
    if (rs->Eof()) {
        ++p.guests;
    } else {
        ++p.members;
        // The row number is the member count just raised, so the rows run from 1 without gaps
        // whatever guests come between.
        p.lines += "<tr><td>" + std::to_string(p.members) + "</td><td>" +
                   HtmlEscape(cDatabase::GetTextField(*rs, "FirstName", false, "") + " " +
                              cDatabase::GetTextField(*rs, "LastName", false, "")) +
                   "</td></tr>" + kCrLf;
    }
    rs->Close();
}

std::string guestLine(const Participants& p) {
    const std::string guests = PluralText(p.guests, "guest", "guests", true);
    // The order of the tests matters: no players at all must be caught before the test for no
    // members. With 0 members and 3 guests the second line applies, with 5 and 3 the third, and
    // with 5 and 0 nothing is added.
    if (p.members + p.guests == 0) return std::string("<p>No participants found in database</p>") + kCrLf;
    if (p.members == 0) return "<p>No club members found, only " + guests + "</p>" + kCrLf;
    if (p.guests > 0) return "<p>Plus " + guests + "</p>" + kCrLf;
    return "";
}

} // namespace

std::string ParticipantsFileName(std::string_view Name, double Date) {
    std::string name(Name);
    // These characters would be read as parts of a path, so "Pairs A/B" becomes "Pairs A_B".
    for (char& c : name)
        if (c == '\\' || c == '/' || c == ':') c = '_';
    if (!name.empty()) name += ' ';
    return name + dz::rt::FormatDate(Date, "d mmm yyyy") + ".htm";
}

std::string WriteParticipantsPage(cDatabase& Db, std::int32_t CompetitionID, std::string_view Title,
                                  std::string_view Folder) {
    DatabaseLevel level(Db);
    const std::string id = std::to_string(CompetitionID);
    auto comp = Db.OpenRecordset(std::string("Select * from Competitions ") + "where ID=" + id);
    if (comp->Eof()) {
        comp->Close();
        MsgBox("Competition not found in database", vbExclamation, "Competition not found");
        return "";
    }
    // The fields needed later are copied out here, because the record set is closed before the
    // page is written.
    const bool individual = cDatabase::GetNumericField(*comp, "Individual", 0) != 0;
    const std::string name = cDatabase::GetTextField(*comp, "CompetitionName", false, "");
    const double date = cDatabase::GetDateField(*comp, "CompetitionDate", dz::rt::DateSerial(2000, 1, 1));
    const std::string path = BridgeShares::AppendToPath(Folder, ParticipantsFileName(name, date), "\\");
    const std::string heading = CompetitionTypeText(*comp) + " " + dz::rt::FormatDate(date, "d mmm yyyy");
    comp->Close();

    // Opened before the results are read, so a file that cannot be created is reported without
    // going through the players.
    ReportFile file(path);
    std::error_code ec;
    if (!file.Open(ec)) {
        MsgBox("Failed to open " + path + kCrLf + kCrLf + ReportFile::Describe(ec), vbExclamation,
               "Failed to create report file");
        return "";
    }

    Participants players;
    auto results = Db.OpenRecordset("Select * from Results where competition=" + id);
    for (; !results->Eof(); results->MoveNext()) {
        countPlayer(Db, cDatabase::GetNumericField(*results, "Player", 0), players);
        // The partner of an individual competition's row is not read.
        if (!individual) countPlayer(Db, cDatabase::GetNumericField(*results, "Partner", 0), players);
    }
    results->Close();

    std::string page = ReportPageHead(Title);
    page += "<h1>" + HtmlEscape(heading) + " Participants</h1>" + kCrLf;
    page += std::string("<table>") + kCrLf;
    page += std::string("<tr><th colspan=2>Club members participating</th></tr>") + kCrLf;
    page += players.lines;
    page += std::string("</table>") + kCrLf;
    page += guestLine(players);
    page += std::string("</body>") + kCrLf + "</html>" + kCrLf;
    if (!file.Commit(page, ec)) {
        MsgBox("Write fail on file " + path + kCrLf + kCrLf + ReportFile::Describe(ec), vbExclamation,
               "Failed to create report file");
        return "";
    }
    return path;
}

void ListParticipantsCommand(cDatabase& Db, std::int32_t CompetitionID, std::string_view Title) {
    std::string path;
    try {
        path = WriteParticipantsPage(Db, CompetitionID, Title, ReportFolder);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Database Error");
        return;
    }
    // WriteParticipantsPage has already shown its own message in this case, so a second one would
    // be noise.
    if (path.empty()) return;
    if (MsgBox("Participants list created in " + path + kCrLf + kCrLf + "Would you like to view it?",
               vbYesNo + vbQuestion, "Participants list created OK") == vbYes)
        OpenPage(path);
}
