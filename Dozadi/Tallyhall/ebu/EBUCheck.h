// The EBU membership check without its window: the EBU's addresses, the
// county list and the chosen counties, loading the membership list into the
// club database, comparing the club's members with it and writing the
// accepted choices back.
#pragma once

#include "Tallyhall/ebu/EBUSuggestions.h"
#include "platform/secrets/Secrets.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class cDatabase;

namespace ebucheck {

// The machine's settings of the EBU's web folder and file names.
inline constexpr const char* kMachineKey = "Software\\Hobbleton\\Dozadi\\Tallyhall";

// The web folder holding both files ("EBU URL"; empty when not set).
std::string EBUBaseURL();
// The county list's name ("EBU Counties").
std::string EBUCountiesFile();
// The archive's and the CSV file's names, kept scrambled ("EBU Membership
// Zip", "EBU CSV File"); a stored value that cannot be unscrambled raises.
std::string EBUMembershipZipFile();
std::string EBUMembershipCsvFile();
// The address of a file in the web folder.
std::string EBUFileAddress(std::string_view fileName);

// Working files.
inline constexpr const char* kWorkFolder = "C:\\Temp";
inline constexpr const char* kArchivePath = "C:\\Temp\\EBUnumbers.exe";
inline constexpr const char* kCsvPath = "C:\\Temp\\ClubNumbers.csv";

// A field of the membership CSV: a leading and then a trailing double quote
// dropped, blanks trimmed, cut to `maximum` characters when that is above 0.
std::string CleanCsvField(std::string_view text, int maximum);

// ---- the connection step's remembered settings (HKEY_CURRENT_USER) ------------------

// The wizard's own key and a connection's key under it ("" for no connection).
inline constexpr const char* kUserKey = "Software\\Hobbleton\\Dozadi\\Tallyhall";
std::string ConnectionKeyPath(const std::string& connection);

// A connection's password is remembered in the desktop's keyring, never in
// the registry; where no keyring answers it is typed at each opening.
struct ConnectionSettings {
    std::string userName;
    std::string password;          // the remembered password; empty when none or unreadable
    std::string proxy;
    std::int32_t dialBeforePosting = 1;
    // Whether a keyring can remember the password; when not, why.
    bool canRemember = true;
    std::string cannotRemember;
    // What the user should be told on opening (a remembered password that
    // could not be read), else empty.
    std::string notice;
};
// The stored settings of a connection; defaultUserName stands in for a
// missing user name. A password scrambled into the registry by an earlier
// version is moved into the keyring (and out of the registry) once; one that
// cannot be unscrambled is removed and reported.
ConnectionSettings LoadConnectionSettings(const std::string& connection, const std::string& defaultUserName);
// OK on the connection step: "Last Connection", and for a chosen connection
// its user name, its password in the keyring when it is to be remembered
// (else forgotten there), and for the LAN its proxy. The registry keeps no
// password. Answers what the user should be told when the keyring could not
// do as asked, else empty.
std::string SaveConnectionSettings(const std::string& connection, const std::string& userName,
                                   const std::string& password, bool rememberPassword, bool lanChosen,
                                   const std::string& proxy);
// Where a connection's password is kept in the keyring: the program's
// attribute set with the connection's key.
dz::secrets::Key ConnectionPasswordKey(const std::string& connection);

// ---- counties ------------------------------------------------------------------

struct CountyList {
    // codes[i] is the code of line i (from 1; element 0 unused); empty for a
    // DIO or DIU line and for a line without a comma.
    std::vector<std::string> codes{std::string()};
    // The counties offered for choice, in line order.
    struct Offered {
        std::string name;
        int line;
    };
    std::vector<Offered> offered;
    int lineCount() const { return static_cast<int>(codes.size()) - 1; }
    // The line whose code equals `code` without regard to case; 0 when none.
    int lineOfCode(std::string_view code) const;
};

// Reads the EBU's county list; nothing when the reply is an HTML page (its
// first character is "<").
std::optional<CountyList> ParseCountyList(std::string_view reply);

// Drops and creates WantedCounties and fills it with "DIU" and the codes.
void RebuildWantedCounties(cDatabase& db, const std::vector<std::string>& codes);

// The club's stored choice matched against the current list: the lines of
// the stored codes that the list knows (in stored order), WantedCounties
// rebuilt from them, and whether every stored code was found.
struct StoredChoice {
    std::vector<int> lines;
    bool allFound = true;
};
StoredChoice ApplyStoredCounties(cDatabase& db, const CountyList& list);

// The chosen codes joined by ","; nothing when that is longer than 100
// characters (the settings row's limit).
std::optional<std::string> JoinCountyCodes(const std::vector<std::string>& codes);

// Stores the choice and rebuilds WantedCounties from it; false (nothing
// stored) when it is too long.
bool StoreCountyChoice(cDatabase& db, const std::vector<std::string>& codes);

// ---- the membership list ---------------------------------------------------------

// Empties EBUMembershipList and fills it from a CSV file (Windows-1252), a
// line at a time. Before each line keepGoing() runs (the window repaints in
// it); when it answers false the load stops with "Cancelled by user". The
// load runs in one transaction that is committed at the end and also at a
// cancel or failure, so the rows read so far stay. Answers the rows stored.
long LoadMembershipCsv(cDatabase& db, std::string_view csvPath, const std::function<bool()>& keepGoing);

// ---- the check -------------------------------------------------------------------

// One row of the mismatch grid.
struct MismatchRow {
    std::string name;        // "Name"
    std::string weThink;     // "We Think"
    std::string suggestion;  // "EBU Suggestion"
    std::string location;    // "Location"
    std::string action;      // "Action": "Accept", "Non member" or empty
    int suggestions = 0;     // index (from 1) into the suggestions
};

struct CheckResult {
    std::vector<MismatchRow> rows;
    std::vector<cEBUSuggestions> suggestions;   // suggestions[i - 1] for index i
};

// Compares every member (retired ones too) with the membership list,
// within the wanted counties for look-ups by name.
CheckResult CheckAllMembers(cDatabase& db);

// The present EBU number of a stored text: 0 when empty or not a number.
std::int32_t EBUNumberOfText(std::string_view text);

// The member's name as the grid shows it: first name, initials and last
// name joined by single blanks.
std::string FullNameFromFields(std::string_view first, std::string_view initials, std::string_view last);
// The present number as text, "Non member" for 0.
std::string MemberNoText(std::int32_t number);

// Writes the rows' actions: "Accept" sets the chosen candidate's number and
// names (the member's first name kept when the list's is an initial of it or
// sounds alike) with their sound-alike forms, "Non member" clears the
// number, anything else changes nothing.
struct RowAction {
    std::string action;
    const cEBUSuggestions* suggestions = nullptr;
};
void ApplyActions(cDatabase& db, const std::vector<RowAction>& rows);

} // namespace ebucheck
