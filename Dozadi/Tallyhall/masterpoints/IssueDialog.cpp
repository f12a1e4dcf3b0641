/*
 * Judges whether the typed values suffice for an issuing method, builds the wording about
 * crediting and printing, and reads and stores the club's details and output folder. The details
 * come from the ClubNames table, the default governing body and the folder from the registry.
 * LoadClubDetails gives the copy that StoreClubDetails compares with the edited values, so a
 * caller has to keep it unchanged in between.
 */
#include "Tallyhall/masterpoints/IssueDialog.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/members/MembersLogic.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"

namespace {
constexpr const char* kCrLf = "\r\n";
constexpr const char* kMPFolderValue = "MP Folder";
} // namespace

// The checks run in the order club name, club number, folder, and the first failure is the reason
// given. With method 2 and both number and folder blank, the answer is the club number message and
// FolderFrame stays unset; once a number is typed, FolderFrame becomes true and the folder message
// takes over. A method outside 0 to 2 requires nothing and is accepted.
IssueOkState IssueOkStateFor(int method, std::string_view clubName, std::string_view clubNumber,
                             std::string_view folder) {
    IssueOkState state;
    bool folderRequired = false;
    if (method == 1 || method == 2) {
        state.DirectCreditFrame = true;
        if (IsBlank(clubName)) {
            state.WhyNot = "Club name is mandatory for direct crediting or printing Master Points";
            return state;
        }
        if (IsBlank(clubNumber)) {
            state.WhyNot = "Club number is mandatory for direct crediting or printing Master Points";
            return state;
        }
        folderRequired = true;
    } else {
        folderRequired = method == 0;
    }
    state.FolderFrame = folderRequired;
    if (folderRequired && IsBlank(folder)) {
        state.WhyNot = "No folder specified for output files.";
        return state;
    }
    state.OK = true;
    return state;
}

std::string DirectCreditPara1(std::string_view code, bool emailable) {
    const std::string c(code);
    std::string text = "Awards for players who are members of your club and also " + c;
    if (emailable)
        text += " members will be sent directly to the " + c +
                " Master Points processing department by email.  The process is entirely automated.  ";
    else
        text += " members will be written to a file which you can send to the " + c +
                " Master Points processing department.  ";
    return text + "No certificates will be printed for these players but you will get a report listing the awards "
                  "credited.";
}

std::string DirectCreditPara2(std::string_view code) {
    const std::string c(code);
    return "Note that certificates will still be printed for players who are not " + c +
           " members or who are not members of your club (whether or not they are " + c + " members)";
}

std::string PrintInfoText(std::string_view code) {
    const std::string c(code);
    return "Paper certificates will be printed for all " + c + " Master Point awards using an " + c +
           " approved format.";
}

std::string NotApprovedQuestion() {
    return std::string("The EBU prefer clubs to use Direct Crediting and are reluctant to accept computer-printed "
                       "certificates from clubs which could use Direct Crediting.") +
           kCrLf + kCrLf +
           "Please check that the EBU are prepared to accept paper certificates from your club for awards which "
           "could be directly credited." +
           kCrLf + kCrLf +
           "If you are sure you wish to use this method then click on the Yes button.  To use Direct Crediting, "
           "click on the No button.";
}

// The row with the highest ClubID counts as the latest. An empty table leaves both fields empty; a
// code that is not the default governing body leaves just Number empty, and the name is still
// offered.
ClubDetails LoadClubDetails(std::string_view code) {
    ClubDetails details;
    const std::string governingBody =
        Registry::GetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "EBU");
    DatabaseLevel level(*g_cDatabase);
    auto rs = g_cDatabase->OpenRecordset("Select ClubName, ClubEBUNumber From ClubNames Order by ClubID Desc Limit 1");
    if (!rs->Eof()) {
        details.Name = cDatabase::GetTextField(rs, "ClubName", false, "");
        if (dz::rt::textEqual(code, governingBody))
            details.Number = cDatabase::GetTextField(rs, "ClubEBUNumber", false, "");
    }
    rs->Close();
    return details;
}

// The comparison is exact, so a change of case or spacing counts as an edit. An unchanged value
// causes no write. No DatabaseLevel is opened here, unlike in LoadClubDetails.
void StoreClubDetails(const ClubDetails& loaded, std::string_view name, std::string_view number) {
    if (name != loaded.Name) g_cDatabase->setLatestClubName(name);
    if (number != loaded.Number)
        g_cDatabase->Execute("Update ClubNames Set ClubEBUNumber = " + cDatabase::SQLString(number));
}

std::string MPFolderSetting() {
    return Registry::GetRegString(Registry::HKEY_LOCAL_MACHINE, kTallyhallKey, kMPFolderValue, "");
}

// HKEY_LOCAL_MACHINE is shared by the Windows users of the computer, and writing to it normally
// needs administrator rights.
void SetMPFolderSetting(std::string_view folder) {
    Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kTallyhallKey, kMPFolderValue, folder);
}

std::string DefaultUploadFolder() { return BridgeShares::AppendToPath(ProgramFolder(), "MasterPointsUpload"); }
