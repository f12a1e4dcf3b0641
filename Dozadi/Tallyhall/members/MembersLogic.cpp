/*
 * Does the work behind start-up, database recovery and creation, the club details, the display
 * options and the member list's menu. Much of it acts on the shared g_cDatabase and on registry
 * values, so a change of folder or club name is felt by later calls. New database files are copied
 * from a pro-forma by PrimeDatabaseToEmpty, in a work folder for a recovery and in the chosen
 * folder for a new club. The menu and colour-matching functions depend on their arguments alone
 * and touch neither database nor registry.
 */
#include "Tallyhall/members/MembersLogic.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/globals/Globals.h"
#include "platform/ado/Ado.h"
#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <system_error>

using namespace dz::forms;
using BridgeShares::AppendToPath;
using BridgeShares::LogDiagnostic;

namespace {
constexpr const char* kCrLf = "\r\n";
}

// ---- start-up ------------------------------------------------------------------

void LogStartBanner() {
    const std::string rule(28, '=');
    LogDiagnostic("");
    LogDiagnostic(rule);
    LogDiagnostic("Starting Tallyhall");
    LogDiagnostic(rule);
}

namespace {
// Handing out a reference to one static string lets the setter and ProgramFolder share it, and it
// is constructed on first use, whatever the order in which other globals start.
std::string& programFolderOverride() {
    static std::string folder;
    return folder;
}
} // namespace

std::string ProgramFolder() {
    // An empty override means the real folder, so setting an empty string undoes an earlier
    // override.
    return programFolderOverride().empty() ? dz::fs::programFolder() : programFolderOverride();
}

void setProgramFolderForTesting(std::string folder) { programFolderOverride() = std::move(folder); }

// Rebuilds into a separate folder and replaces the live file only at the end, so a recovery that
// fails while rebuilding leaves the live file as it was. An error is shown here; a RecoverData
// that merely answers false is passed on without a message.
bool RecoverFromUpgradeFile(std::string_view OldDatabaseFile) {
    // The rebuild goes to a folder of its own inside the data folder: the
    // data layer always names its file "ClubMembers.mdb".
    const std::string dataFolder = g_cDatabase->DatabaseFolder();
    const std::string workFolder = AppendToPath(dataFolder, "Recovery in progress");
    const std::string target = g_cDatabase->DatabaseFilePath();
    bool recovered = false;
    try {
        // Clears what an interrupted recovery may have left, so that the rebuild starts in an
        // empty folder.
        dz::fs::removeFolderTree(workFolder);
        BridgeShares::CreateHierarchy(workFolder);
        {
            // A database object of its own keeps g_cDatabase on the live folder during the
            // rebuild. The inner block ends its life before the file is moved.
            cDatabase rebuild;
            rebuild.setDatabaseFolder(workFolder);
            PrimeDatabaseToEmpty(rebuild.DatabaseFilePath());
            recovered = rebuild.RecoverData(OldDatabaseFile);
        } // closed here: the file can be moved
        if (recovered) {
            // The file is moved without what lies beside it: a log left
            // beside the old file would be played into the new one, and
            // the rebuild's own rows must all be in its file.
            const std::string rebuilt = AppendToPath(workFolder, cDatabase::DatabaseFileName);
            // Raising here, before the move, sends control to the handler below with the live file
            // still in place.
            if (!dz::ado::checkpointDatabase(rebuilt))
                dz::com::raise("Recovery", "The recovered database could not be written in full.");
            dz::ado::checkpointDatabase(target);
            std::error_code ec;
            if (!dz::fs::moveFileReplace(rebuilt, target, &ec))
                dz::fs::raiseFileError(ec, "Recovery");
        }
        dz::fs::removeFolderTree(workFolder);
        // Comes after the move, so that the shared object turns to the recovered file and not to
        // the one it replaced.
        if (recovered) g_cDatabase->NewDatabase();
        return recovered;
    } catch (const dz::com::Error& e) {
        // The work folder is removed on this path too, before the message box waits for the user.
        dz::fs::removeFolderTree(workFolder);
        MsgBox(std::string("The error described below occured whilst attempting to recover ") + "data from " +
                   std::string(OldDatabaseFile) + "." + kCrLf + kCrLf + e.description() + kCrLf + kCrLf +
                   "When you click OK, Tallyhall will close.",
               vbExclamation, "Database Recovery Failed");
        return false;
    }
}

// ---- choose-database dialog --------------------------------------------------------

bool PrimeDatabaseToEmpty(std::string_view path) {
    // The source is checked first, so that a missing pro-forma gets a message naming the file and
    // the target is not touched.
    const std::string source = AppendToPath(ProgramFolder(), kProFormaFileName);
    if (!dz::fs::fileExists(source)) {
        MsgBox("Cannot find database pro-forma file: " + source, vbExclamation, "Cannot generate empty database");
        return false;
    }
    // A log left beside an earlier file of that name (by a program killed
    // while it wrote) would be played into the new one: it goes into the
    // old file before the file is replaced.
    dz::ado::checkpointDatabase(path);
    std::error_code ec;
    if (!dz::fs::copyFile(source, path, false, &ec)) {
        std::string description;
        try {
            // The error is raised and caught on the spot just to obtain its description for the
            // message; it does not leave this function.
            dz::fs::raiseFileError(ec, "PrimeDatabaseToEmpty");
        } catch (const dz::com::Error& e) {
            description = e.description();
        }
        MsgBox(description, vbExclamation, "Failed to generate empty database.");
        return false;
    }
    return true;
}

bool IsAbsoluteFolder(std::string_view f) {
    // The length is tested first so that the characters read below exist. "C:" is refused for
    // being too short, "C:\" and "C:/Club" pass by their third character, and a network path
    // passes by its two leading backslashes.
    if (dz::rt::Len(f) < 3) return false;
    if (f.substr(0, 2) == "\\\\") return true;
    return f[1] == ':' && (f[2] == '\\' || f[2] == '/');
}

FolderState CheckDatabaseFolder(std::string_view folder) {
    // A relative path is answered before the file is looked for, since it would be resolved
    // against whatever the current folder happens to be.
    if (!IsAbsoluteFolder(folder)) return FolderState::NotAbsolute;
    return BridgeShares::FileExists(AppendToPath(folder, cDatabase::DatabaseFileName)) ? FolderState::HasDatabase
                                                                                       : FolderState::NoDatabase;
}

std::string ExistCaptionText(FolderState state) {
    switch (state) {
    case FolderState::NotAbsolute:
        return std::string("Database folder must be an absolute full ") + "path commencing with drive letter colon " +
               "backslash.";
    case FolderState::HasDatabase: return std::string("Club Membership Database detected in ") + "the above folder.";
    case FolderState::NoDatabase: return std::string("No Membership Database detected in the ") + "above folder.";
    }
    // Reached only by a value outside the enumeration, as the cases above return for each state.
    return {};
}

namespace {
// The row with the highest ClubID is the current club. StoreClubDetails adds a row when the name
// changes, so earlier names can remain below it.
constexpr const char* kLatestClubQuery = "Select ClubName, ClubEBUNumber From ClubNames Order by ClubID Desc Limit 1";

ClubIdentity readIdentity(dz::ado::Recordset& rs) {
    // A table without rows gives an identity with empty fields, so callers need no separate test
    // for a club not yet entered.
    if (rs.Eof()) return {};
    return {cDatabase::GetTextField(rs, "ClubName", false, ""), cDatabase::GetTextField(rs, "ClubEBUNumber", false, "")};
}
} // namespace

ClubIdentity LoadClubDetails(cDatabase& database) {
    DatabaseLevel level(database);
    auto rs = database.OpenRecordset(kLatestClubQuery);
    ClubIdentity club = readIdentity(*rs);
    rs->Close();
    return club;
}

ClubIdentity ReadClubDetailsReadOnly(std::string_view databaseFile) {
    // Uses a connection of its own, so a database can be looked at without moving g_cDatabase to
    // it. An error gives the same empty identity as a file without a club, and no message; callers
    // cannot tell the two apart.
    try {
        dz::ado::Connection conn;
        conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dz::ado::quoteConnectionValue(databaseFile) +
                      ";Mode=Read",
                  "", "", -1);
        auto rs = conn.OpenRecordset(kLatestClubQuery);
        ClubIdentity club = readIdentity(*rs);
        rs->Close();
        conn.Close();
        return club;
    } catch (const dz::com::Error&) {
        return {};
    }
}

// Makes the folder and the file, then moves g_cDatabase there to store the club's row. On success
// the shared database stays on the new folder; the registry is not written here but in
// UseDatabaseFolder.
bool CreateEmptyDatabase(std::string_view folder, std::string_view clubName, std::string_view clubNo) {
    const std::string withSeparator = AppendToPath(folder, "");
    const std::string file = AppendToPath(withSeparator, cDatabase::DatabaseFileName);
    try {
        BridgeShares::CreateHierarchy(withSeparator);
        PrimeDatabaseToEmpty(file);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Failed to create folder for database.");
        return false;
    }
    // A database that cannot be made leaves the program on the one it had.
    const std::string previousFolder = g_cDatabase->DatabaseFolder();
    try {
        // The switch has to precede the insert, because Execute works on whichever folder the
        // shared object has at that moment.
        g_cDatabase->setDatabaseFolder(withSeparator);
        DatabaseLevel level(*g_cDatabase);
        g_cDatabase->Execute(std::string("Insert Into ClubNames (ClubName, ClubEBUNumber) ") + "Values (" +
                             cDatabase::SQLString(clubName) + ", " + cDatabase::SQLString(clubNo) + ")");
        level.release();
        MsgBox("Successfuly created new (empty) club membership database in " + file, vbInformation,
               "Club Membership Database");
        return true;
    } catch (const dz::com::Error& e) {
        // A failure to close is swallowed so that the return to the previous folder and the
        // message about the original error still follow.
        try {
            g_cDatabase->CloseDB(true);
        } catch (const dz::com::Error&) {
        }
        g_cDatabase->setDatabaseFolder(previousFolder);
        MsgBox(e.description() + kCrLf + kCrLf + "One possible reason for database access problems is " +
                   "that you may have an old version of the Microsoft " +
                   "Data Access Components (MDAC).  Click the Help " + "button for further details.",
               vbExclamation + vbMsgBoxHelpButton, "Error initialising club information.", appHelpFile(), HelpTopics::DatabaseErrors);
        return false;
    }
}

void UseDatabaseFolder(std::string_view folder) {
    // Both database objects must move together, or club and membership data would come from
    // different folders. The folder is then recorded for the user and for the machine.
    g_cDatabase->setDatabaseFolder(folder);
    g_Membership->setDatabaseFolder(folder);
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "DB Folder", folder);
    Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kRosteryKey, "DB Folder", folder);
}

// ---- club details ----------------------------------------------------------------

std::string LatestClubNumber(cDatabase& database) {
    DatabaseLevel level(database);
    auto rs = database.OpenRecordset("Select ClubEBUNumber from ClubNames Order by ClubID Desc Limit 1");
    std::string number = rs->Eof() ? std::string() : cDatabase::GetTextField(rs, "ClubEBUNumber", true, "");
    rs->Close();
    return number;
}

namespace {
// The first occurrence of find in text, found without regard to case,
// replaced by repl.
std::string replaceFirstIgnoringCase(const std::string& text, std::string_view find, std::string_view repl) {
    if (find.empty()) return text;
    // Positions start at 1, with 0 for not found. In "Oak Club results" the text "oak club" is
    // found at 1: nothing stands before it, the replacement follows, and the rest is taken from
    // position 1 + 8 = 9, which is " results".
    const std::size_t at = dz::rt::InStr(text, find, true);
    if (at == 0) return text;
    // Positions count characters, not bytes.
    return dz::rt::Left(text, at - 1) + std::string(repl) + dz::rt::Mid(text, at + dz::rt::Len(find));
}
} // namespace

// Stores the governing body, then the club's row, and last carries a new name into the titles kept
// in the registry. Answers the trimmed name, although the row receives the name as typed.
std::string StoreClubDetails(std::string_view previousName, std::string_view typedName, std::string_view clubNo,
                             std::string_view governingBody) {
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", governingBody);
    if (g_cMPCalculators) g_cMPCalculators->SetDefaultGovAcronym(governingBody);

    {
        DatabaseLevel level(*g_cDatabase);
        auto rs = g_cDatabase->OpenRecordset("Select * from ClubNames Order by ClubID Desc Limit 1",
                                             dz::ado::adOpenDynamic);
        // The names are compared exactly, so a change of case or spacing also adds a row;
        // otherwise the latest row is overwritten. An empty table has no row to overwrite and gets
        // its first.
        if (typedName != previousName || rs->Eof()) rs->AddNew();
        rs->setValue("ClubName", dz::com::Variant(cDatabase::EncodeText(typedName)));
        rs->setValue("ClubEBUNumber", dz::com::Variant(cDatabase::EncodeText(clubNo)));
        rs->setValue("Affiliation", dz::com::Variant(std::string(governingBody)));
        rs->Update();
        rs->Close();
    }

    const std::string oldName = dz::rt::Trim(previousName);
    const std::string newName = dz::rt::Trim(typedName);
    // Here the trimmed names count: going from "Oak " to "Oak" added a row above but leaves the
    // titles alone. An empty old name would give nothing to search for.
    if (newName != oldName && !oldName.empty()) {
        const auto subkeys = Registry::EnumRegSubkeys(Registry::HKEY_CURRENT_USER, kTallyhallKey);
        // Starts at 1, so the element at 0 is not used as a subkey, and a list of one element or
        // none changes nothing.
        for (std::size_t i = 1; i < subkeys.size(); ++i) {
            const std::string key = std::string(kTallyhallKey) + "\\" + subkeys[i];
            const std::string title = Registry::GetRegString(Registry::HKEY_CURRENT_USER, key, "Title", "");
            Registry::SetRegString(Registry::HKEY_CURRENT_USER, key, "Title",
                                   replaceFirstIgnoringCase(title, oldName, newName));
        }
    }
    return newName;
}

// ---- display options --------------------------------------------------------------

int MatchRetiredColour(std::int32_t colour, std::string_view colourName) {
    const std::pair<const char*, std::int32_t> fixed[] = {{"Blue", kBlue}, {"Green", kGreen}, {"Red", kRed}};
    // Name and number must both match, so a colour called "Blue" whose number is not kBlue answers
    // -1. The index follows the order of the list above, from 0 for blue to 2 for red.
    for (int i = 0; i < 3; ++i)
        if (dz::rt::textEqual(fixed[i].first, colourName) && fixed[i].second == colour) return i;
    return -1;
}

std::string StoredUncreditedMarker() {
    // Trimmed on reading, since the marker is stored just as it was given.
    return dz::rt::Trim(Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Uncredited Marker", ""));
}

void StoreUncreditedMarker(std::string_view marker) {
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Uncredited Marker", marker);
}

std::int32_t StoredRetiredColour() {
    // The default agrees with the "Blue" of StoredRetiredColourName, so that with nothing stored
    // MatchRetiredColour finds index 0.
    return Registry::GetRegNumber(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Retired Colour", kBlue);
}

std::string StoredRetiredColourName() {
    return Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Retired Colour Name", "Blue");
}

void StoreRetiredColour(std::int32_t colour, std::string_view colourName) {
    // Number and name are written as a pair, because MatchRetiredColour recognises a colour only
    // when both agree.
    Registry::SetRegNumber(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Retired Colour", colour);
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Retired Colour Name", colourName);
}

// ---- member list --------------------------------------------------------------------

MemberMenuState MemberMenuFor(int contextIndex, bool contextRetired, std::string_view contextText,
                              std::string_view eventName, std::string_view email, int selectedIndex,
                              bool selectedRetired, std::string_view selectedText) {
    MemberMenuState m;
    // Settled before the early returns below, so a retired member with an address can still be
    // written to.
    if (!email.empty()) {
        m.emailCaption = "&Email " + std::string(contextText);
        m.emailEnabled = true;
    }
    // A retired member is offered recovery in place of retirement, and the return leaves out
    // partnering and copying.
    if (contextRetired) {
        m.retireVisible = false;
        m.recoverVisible = true;
        return m;
    }
    // Pairing and copying need a second member: with nothing selected (below 0), or the same row
    // selected as the menu was opened on, the menu ends here.
    if (selectedIndex < 0 || selectedIndex == contextIndex) return m;
    // Only an active member can be offered as partner, while the address of a retired one can
    // still be copied.
    if (!selectedRetired) {
        m.partnerVisible = true;
        m.partnerCaption = "&Partner " + std::string(selectedText) + " with " + std::string(eventName);
    }
    m.copyVisible = true;
    m.copyCaption = "&Copy address etc. from " + std::string(selectedText);
    return m;
}

std::string MemberEmail(std::int32_t number) {
    DatabaseLevel level(*g_cDatabase);
    auto rs = g_cDatabase->OpenRecordset(std::string("Select email from Members ") +
                                         "Where MembershipNumber = " + std::to_string(number));
    // An unknown number gives an empty string, which MemberMenuFor takes as no address.
    std::string email = rs->Eof() ? std::string() : cDatabase::GetTextField(rs, "email", true, "");
    rs->Close();
    return email;
}
