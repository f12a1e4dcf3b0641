// The logic behind the manager's start-up, its choose-database dialog, the
// club details and the display options: everything those windows do that
// needs no window. Message boxes go through the forms layer's Qt-free
// MsgBox, so tests answer them with the scripted responder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class cDatabase;

// ---- start-up ------------------------------------------------------------------

// The recovery file a schema upgrade leaves in the data folder.
inline constexpr const char* kRecoveryFileName = "SaveClubMembers.mdb";
// The empty club database beside the program.
inline constexpr const char* kProFormaFileName = "EmptyMembershipDatabase.mdb";

// The four lines that open a run in the diagnostics log.
void LogStartBanner();

// The program's folder (where the pro-forma and the help pages lie).
std::string ProgramFolder();
// Tests point it elsewhere ("" restores the program's own).
void setProgramFolderForTesting(std::string folder);

// Rebuilds the club database (g_cDatabase's file) from an old database file.
// The rebuild goes into a file of its own in the data folder, which becomes
// "ClubMembers.mdb" only when every table was recovered; after a failure it
// is deleted, so the next start finds no half-built database and offers the
// recovery again. Failures are reported (recovery errors by the data layer,
// other errors under "Database Recovery Failed"); answers whether it worked.
bool RecoverFromUpgradeFile(std::string_view OldDatabaseFile);

// ---- choose-database dialog --------------------------------------------------------

// Copies the pro-forma to path, replacing any file there; reports its own
// failures ("Cannot generate empty database", "Failed to generate empty
// database.") and answers whether the copy was made. Never raises.
bool PrimeDatabaseToEmpty(std::string_view path);

// What a folder typed into the dialog holds.
enum class FolderState { NotAbsolute, HasDatabase, NoDatabase };
// Absolute: at least 3 characters, and either "\\" first or a drive letter
// with ":" and then "\" or "/".
bool IsAbsoluteFolder(std::string_view folder);
FolderState CheckDatabaseFolder(std::string_view folder);
// The dialog's line on the folder.
std::string ExistCaptionText(FolderState state);

struct ClubIdentity {
    std::string Name;
    std::string Number;
};
// The latest ClubNames row of the data layer's database (both empty when
// there is none). Opens and closes the object.
ClubIdentity LoadClubDetails(cDatabase& database);
// The same read of a database file looked at but not chosen: opened read
// only, so the file is neither upgraded nor changed; both empty when the file
// is no database or cannot be read.
ClubIdentity ReadClubDetailsReadOnly(std::string_view databaseFile);

// Creates an empty club database in folder with its first ClubNames row.
// Reports every failure itself (the folder, the pro-forma, and database
// errors in a box with a Help button on topic 100) and answers whether the
// database was made; the success box has been shown then. A failure leaves
// g_cDatabase on the folder it had.
bool CreateEmptyDatabase(std::string_view folder, std::string_view clubName, std::string_view clubNo);

// Makes folder the database folder of g_cDatabase and g_Membership and
// stores it as "DB Folder" for the user and for the machine.
void UseDatabaseFolder(std::string_view folder);

// ---- club details ----------------------------------------------------------------

// The club's reference number in the latest ClubNames row ("" when none).
std::string LatestClubNumber(cDatabase& database);

// Stores the club's details as the OK button of the club details dialog does:
// the governing body as "Governing Body" and the calculators' default; a new
// ClubNames row when the name differs from previousName exactly (or the
// table is empty), else the latest row updated; and, for a renamed club, the
// old name replaced by the new one in every stored report title. Texts are
// stored with the data layer's escapes so that its readers give them back as
// typed. Answers the trimmed new name.
std::string StoreClubDetails(std::string_view previousName, std::string_view typedName, std::string_view clubNo,
                             std::string_view governingBody);

// ---- display options --------------------------------------------------------------

// The colour of each fixed choice of the retired colour (0x00BBGGRR).
inline constexpr std::int32_t kBlue = 0xFF0000;
inline constexpr std::int32_t kGreen = 0x008000;
inline constexpr std::int32_t kRed = 0x0000C0;
// The fixed choice (0 Blue, 1 Green, 2 Red) whose name equals colourName
// without regard to case and whose colour is colour; -1 for a colour of the
// user's own.
int MatchRetiredColour(std::int32_t colour, std::string_view colourName);
// The stored marker of uncredited master points, trimmed ("" when none).
std::string StoredUncreditedMarker();
void StoreUncreditedMarker(std::string_view marker);
// The stored retired colour and its name (0xFF0000 and "Blue" by default).
std::int32_t StoredRetiredColour();
std::string StoredRetiredColourName();
void StoreRetiredColour(std::int32_t colour, std::string_view colourName);

// ---- member list --------------------------------------------------------------------

// What the member pop-up menu shows for a right click.
struct MemberMenuState {
    std::string emailCaption = "&Email";
    bool emailEnabled = false;
    bool retireVisible = true;
    bool recoverVisible = false;
    bool partnerVisible = false;
    std::string partnerCaption;
    bool copyVisible = false;
    std::string copyCaption;
};
// contextRetired / selectedRetired: the ItemRetired marks; selectedIndex -1
// when nothing is selected. A retired member takes neither Partner nor Copy.
MemberMenuState MemberMenuFor(int contextIndex, bool contextRetired, std::string_view contextText,
                              std::string_view eventName, std::string_view email, int selectedIndex,
                              bool selectedRetired, std::string_view selectedText);

// The e-mail address of a member, trimmed ("" when none).
std::string MemberEmail(std::int32_t number);
