/*
 * Compares the club's members with a national membership list and turns the differences into rows
 * that can be accepted. LoadMembershipCsv fills the list table from a file, the county functions
 * fill WantedCounties, CheckAllMembers reads both to build suggestions for each doubtful member,
 * and ApplyActions writes the chosen ones back to Members. The steps meet in the database, so the
 * list and WantedCounties must be in place before the check runs. Beside this stand the download
 * settings, kept in the registry, and the connection passwords, kept in the keyring.
 */
#include "Tallyhall/ebu/EBUCheck.h"

#include "data/VezivoZEDadizaDezore.h"
#include "data/cDatabase.h"
#include "platform/base/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Prefix.h"
#include "platform/outside/NameFuzzer.h"
#include "platform/runtime/CaseFold.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Win1252.h"
#include "shared/BridgeShares.h"
#include "shared/QelEncryption.h"
#include "shared/Registry.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

namespace ebucheck {

namespace {

// The archive's and the CSV file's names when the machine keeps none.
constexpr const char* kDefaultArchiveBase = "qz_m4trwk7ne";

std::string machineSetting(std::string_view name, std::string_view fallback) {
    return Registry::GetRegString(Registry::HKEY_LOCAL_MACHINE, kMachineKey, name, fallback);
}

// Only a stored value is unscrambled; the fallback is plain text and is returned as it is. An
// error from DecryptText goes on to the caller.
std::string scrambledSetting(std::string_view name, const std::string& fallback) {
    std::string stored = machineSetting(name, "");
    return stored.empty() ? fallback : QelEncryption::DecryptText(stored);
}

// Empty parts are kept, so positions stay meaningful: "a,,b" gives three parts, a trailing
// separator gives an empty last part, and an empty text gives one empty part.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Leaves by exception so that a cancel takes the same way out of LoadMembershipCsv as an error,
// through the handler that ends the transaction.
[[noreturn]] void cancelled() {
    throw dz::com::Error(dz::com::vbObjectError, "GetEBUMembershipList", "Cancelled by user");
}

// Lines of a file ended by CR LF, LF or CR, read a piece at a time. A line
// longer than any record keeps its first kMaxLine bytes; the rest is skipped,
// so an endless line cannot fill the memory. Inside a long line keepGoing
// runs after every kMaxLine bytes, so a cancel need not wait for a line
// ending that may be gigabytes away.
class LineReader {
public:
    static constexpr std::size_t kMaxLine = 64 * 1024;
    LineReader(std::istream& in, const std::function<bool()>& keepGoing) : in_(in), keepGoing_(keepGoing) {}
    // Answers false only when the end is reached with nothing read. An empty line therefore still
    // counts as a line, and a last line without an ending is delivered too.
    bool next(std::string& line) {
        line.clear();
        bool any = false;
        std::size_t read = 0;
        for (;;) {
            int c = in_.get();
            if (c == std::char_traits<char>::eof())
                return any;
            any = true;
            if (c == '\n')
                return true;
            // CR LF is one ending: without the peek, the LF would be read as an extra empty line.
            if (c == '\r') {
                if (in_.peek() == '\n')
                    in_.get();
                return true;
            }
            if (line.size() < kMaxLine)
                line.push_back(static_cast<char>(c));
            // Counts the skipped bytes as well, because line.size() stops growing at kMaxLine and
            // could not pace the calls.
            if (++read % kMaxLine == 0 && keepGoing_ && !keepGoing_())
                cancelled();
        }
    }

private:
    // Both are held by reference and must outlive the reader. A lambda given straight to the
    // constructor would become a temporary std::function that is gone before the first call of
    // next.
    std::istream& in_;
    const std::function<bool()>& keepGoing_;
};

} // namespace

std::string EBUBaseURL() { return machineSetting("EBU URL", ""); }
std::string EBUCountiesFile() { return machineSetting("EBU Counties", "ebucountynames.csv"); }
std::string EBUMembershipZipFile() { return scrambledSetting("EBU Membership Zip", std::string(kDefaultArchiveBase) + ".exe"); }
std::string EBUMembershipCsvFile() { return scrambledSetting("EBU CSV File", std::string(kDefaultArchiveBase) + ".csv"); }

std::string EBUFileAddress(std::string_view fileName) {
    return BridgeShares::AppendToPath(EBUBaseURL(), fileName, "/");
}

// The quotes go first, then the blanks inside them, then the excess length, so leading blanks do
// not use up the maximum. With a maximum of 3, the field "  Anna " in quotes becomes Ann. A
// maximum of 0 means no limit. The second emptiness test matters for a field that is a single
// quote mark.
std::string CleanCsvField(std::string_view text, int maximum) {
    std::string s(text);
    if (!s.empty() && s.front() == '"')
        s.erase(0, 1);
    if (!s.empty() && s.back() == '"')
        s.pop_back();
    s = dz::rt::Trim(s);
    if (maximum > 0)
        s = dz::rt::Left(s, static_cast<std::size_t>(maximum));
    return s;
}

// ---- connection settings ----

std::string ConnectionKeyPath(const std::string& connection) {
    // An empty path tells the callers that no connection is named, and they then leave the
    // per-connection settings alone.
    if (connection.empty())
        return {};
    return std::string(kUserKey) + "\\Connections\\" + connection;
}

// The key belongs to the current user of one emulated machine, as the
// registry key it stands in for does: the prefix is part of it.
dz::secrets::Key ConnectionPasswordKey(const std::string& connection) {
    return {"org.hobbleton.Dozadi.Tallyhall",
            {{"prefix", dz::fs::prefixRoot().string()},
             {"key", ConnectionKeyPath(connection)},
             {"value", "FTP Password"}}};
}

namespace {

constexpr const char* kOldPassword = "FTP Password";

std::string passwordLabel(const std::string& connection) {
    return "Tallyhall EBU download password (" + connection + ")";
}

std::string cannotRememberText(const dz::secrets::Answer& why) {
    return "No keyring is available to remember the password, so it is asked each time. " + why.reason;
}

// A password that an earlier version scrambled into the registry: moved into
// the keyring once it can be (and then removed from the registry); one that
// cannot be unscrambled is removed at once and reported.
void takeOverOldPassword(const std::string& connection, const std::string& key, ConnectionSettings& s,
                         bool keyringHasOne) {
    using Registry::HKEY_CURRENT_USER;
    std::string stored = Registry::GetRegString(HKEY_CURRENT_USER, key, kOldPassword, "");
    if (stored.empty())
        return;
    std::string old;
    try {
        old = QelEncryption::DecryptText(stored);
    } catch (const dz::com::Error&) {
        Registry::DeleteRegValue(HKEY_CURRENT_USER, key, kOldPassword);
        s.notice = "The password remembered for the connection \"" + connection +
                   "\" by an earlier version could not be read, so it has been forgotten.  Please type it again.";
        return;
    }
    if (keyringHasOne) {
        // Moved before: the keyring's is the one in use.
        Registry::DeleteRegValue(HKEY_CURRENT_USER, key, kOldPassword);
        return;
    }
    // Without a keyring s.password stays empty here, in line with the text that says it is asked
    // each time.
    if (!s.canRemember)
        return;   // kept where it is until a keyring can take it
    // The registry value is deleted only after the keyring has confirmed the store, so the
    // password is never lost between the two places. If the store fails, the old password is still
    // used for this load, and the next load tries the move again.
    dz::secrets::Answer moved = dz::secrets::store(ConnectionPasswordKey(connection), passwordLabel(connection), old);
    if (moved.done())
        Registry::DeleteRegValue(HKEY_CURRENT_USER, key, kOldPassword);
    else
        s.notice = "The remembered password could not be moved into the keyring.  " + moved.reason;
    s.password = old;
}

} // namespace

// Answers what is remembered for a connection, with defaults where the registry has nothing.
// Problems with the keyring are not thrown but put into notice or cannotRemember, so the caller
// gets usable settings in every outcome.
ConnectionSettings LoadConnectionSettings(const std::string& connection, const std::string& defaultUserName) {
    ConnectionSettings s;
    std::string key = ConnectionKeyPath(connection);
    // With no connection named there is nothing to look up, but the caller still needs to know
    // whether a new password could be remembered.
    if (key.empty()) {
        dz::secrets::Answer service = dz::secrets::available();
        s.canRemember = service.done();
        if (!s.canRemember)
            s.cannotRemember = cannotRememberText(service);
        return s;
    }
    using Registry::HKEY_CURRENT_USER;
    s.userName = Registry::GetRegString(HKEY_CURRENT_USER, key, "FTP User Name", defaultUserName);
    s.proxy = Registry::GetRegString(HKEY_CURRENT_USER, key, "Proxy", "");
    s.dialBeforePosting = Registry::GetRegNumber(HKEY_CURRENT_USER, key, "Dial before posting", 1);
    dz::secrets::Answer found = dz::secrets::lookup(ConnectionPasswordKey(connection));
    // Done, NotFound and NoService go on to the old registry password. Locked and Refused return
    // early, because it is then unknown whether the keyring already holds a password that an old
    // one would overwrite.
    switch (found.outcome) {
    case dz::secrets::Outcome::Done:
        s.password = found.secret;
        break;
    case dz::secrets::Outcome::NotFound:
        break;
    case dz::secrets::Outcome::NoService:
        s.canRemember = false;
        s.cannotRemember = cannotRememberText(found);
        break;
    case dz::secrets::Outcome::Locked:
    case dz::secrets::Outcome::Refused:
        // An old password stays where it is until the keyring answers.
        s.notice = "The remembered password could not be read from the keyring.  " + found.reason;
        return s;
    }
    takeOverOldPassword(connection, key, s, found.outcome == dz::secrets::Outcome::Done);
    return s;
}

// Answers an empty text when all went well, otherwise a message for the user. A keyring failure
// does not undo the registry values, which are written before it.
std::string SaveConnectionSettings(const std::string& connection, const std::string& userName,
                                   const std::string& password, bool rememberPassword, bool lanChosen,
                                   const std::string& proxy) {
    using Registry::HKEY_CURRENT_USER;
    // Written even for an empty name, so that having no connection is remembered as the last
    // choice too.
    Registry::SetRegString(HKEY_CURRENT_USER, kUserKey, "Last Connection", connection);
    std::string key = ConnectionKeyPath(connection);
    if (key.empty())
        return {};
    Registry::SetRegString(HKEY_CURRENT_USER, key, "FTP User Name", userName);
    // The registry keeps no password, also none left by an earlier version.
    Registry::DeleteRegValue(HKEY_CURRENT_USER, key, kOldPassword);
    // Without the LAN choice the stored proxy is left untouched and is there again when LAN is
    // chosen later.
    if (lanChosen)
        Registry::SetRegString(HKEY_CURRENT_USER, key, "Proxy", proxy);
    const dz::secrets::Key secret = ConnectionPasswordKey(connection);
    // An empty password is treated like one not to be remembered: any password already in the
    // keyring for this connection is cleared.
    if (rememberPassword && !password.empty()) {
        dz::secrets::Answer stored = dz::secrets::store(secret, passwordLabel(connection), password);
        if (!stored.done())
            return "Your password could not be remembered, so it will be asked again next time.  " + stored.reason;
        return {};
    }
    dz::secrets::Answer cleared = dz::secrets::clear(secret);
    // A missing keyring is no failure here, since there is nothing to clear the password from.
    if (!cleared.done() && cleared.outcome != dz::secrets::Outcome::NoService)
        return "The remembered password could not be forgotten.  " + cleared.reason;
    return {};
}

// ---- counties ----

int CountyList::lineOfCode(std::string_view code) const {
    // Searches only the offered lines, so a code that was blanked out while parsing cannot be
    // found. Line numbers start at 1, which leaves 0 free to mean not found.
    for (const auto& o : offered)
        if (dz::rt::textEqual(codes[static_cast<std::size_t>(o.line)], code))
            return o.line;
    return 0;
}

// Nothing is answered for a reply that starts with '<' and so is not a list, while an empty reply
// gives an empty list. Callers can thus tell a wrong answer from one without counties.
std::optional<CountyList> ParseCountyList(std::string_view reply) {
    if (!reply.empty() && reply.front() == '<')
        return std::nullopt;
    CountyList list;
    std::string text;
    text.reserve(reply.size());
    // Dropping the LFs turns CR LF into a bare CR, on which the text is then split. Otherwise
    // every code after the first would begin with an LF and match nothing.
    for (char c : reply)
        if (c != '\n')
            text.push_back(c);
    if (text.empty())
        return list;
    auto lines = split(text, '\r');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::size_t comma = line.find(',');
        if (comma == std::string::npos) {
            list.codes.emplace_back();
            continue;
        }
        std::string code = line.substr(0, comma);
        std::string upper = dz::rt::UCase(code);
        // These two are not offered for choice. DIU is put into WantedCounties by
        // RebuildWantedCounties in any case.
        if (upper == "DIO" || upper == "DIU") {
            list.codes.emplace_back();
            continue;
        }
        list.codes.push_back(code);
        // Only the first comma separates, so a county name may contain further commas.
        list.offered.push_back({line.substr(comma + 1), static_cast<int>(i + 1)});
    }
    return list;
}

// Makes the table hold exactly DIU and the given codes. DIU goes in even when codes is empty, so
// the surname search in checkMember always has at least that county.
void RebuildWantedCounties(cDatabase& db, const std::vector<std::string>& codes) {
    DatabaseLevel level(db);
    auto& conn = db.connection();
    // The table may not exist yet, so a failed drop is ignored. A failed create is ignored as
    // well; if there is really no table, the first insert throws and the caller learns of it.
    try {
        conn.Execute("Drop Table WantedCounties");
    } catch (const dz::com::Error&) {
    }
    try {
        conn.Execute("Create Table WantedCounties (CountyCode Text (4) PRIMARY KEY)");
    } catch (const dz::com::Error&) {
    }
    // A code chosen twice is kept once.
    conn.Execute("Insert Or Ignore Into WantedCounties (CountyCode) Values ('DIU')");
    for (const auto& code : codes)
        conn.Execute("Insert Or Ignore Into WantedCounties (CountyCode) Values (" + cDatabase::SQLString(code) + ")");
}

// Matches the counties stored in the database with the list just received. If "AAA,BBB" is stored
// and only AAA is offered, lines gets AAA's number, allFound becomes false and WantedCounties
// holds DIU and AAA. The stored text itself is not changed, so a code missing from this list is
// not forgotten.
StoredChoice ApplyStoredCounties(cDatabase& db, const CountyList& list) {
    StoredChoice choice;
    std::string stored = db.CountyList();
    std::vector<std::string> found;
    if (!stored.empty()) {
        for (const auto& code : split(stored, ',')) {
            int line = list.lineOfCode(code);
            if (line > 0) {
                choice.lines.push_back(line);
                found.push_back(code);
            } else {
                choice.allFound = false;
            }
        }
    }
    RebuildWantedCounties(db, found);
    return choice;
}

// Refuses a text of more than 100 characters instead of cutting it, which could leave half a code.
// With three-letter codes 25 fit, as 75 letters and 24 commas make 99; a 26th would make 103.
std::optional<std::string> JoinCountyCodes(const std::vector<std::string>& codes) {
    std::string text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0)
            text += ",";
        text += codes[i];
        if (dz::rt::Len(text) > 100)
            return std::nullopt;
    }
    return text;
}

bool StoreCountyChoice(cDatabase& db, const std::vector<std::string>& codes) {
    auto text = JoinCountyCodes(codes);
    // Tested before anything is written, so a choice that is too long leaves both the stored text
    // and WantedCounties as they were.
    if (!text)
        return false;
    db.setCountyList(*text);
    RebuildWantedCounties(db, codes);
    return true;
}

// ---- the membership list ----

std::int32_t EBUNumberOfText(std::string_view text) {
    // 0 stands for no number throughout the check, so text that is not a number ends up there too.
    // Halves round to the even neighbour: 12.5 gives 12 and 13.5 gives 14.
    auto value = dz::rt::tryParseNumber(dz::rt::Trim(text));
    if (!value || !std::isfinite(*value))
        return 0;
    double rounded = dz::rt::roundHalfEven(*value);
    // The range is tested on the double, because converting a value that does not fit into the
    // integer is undefined.
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(rounded);
}

// Replaces the list table with the rows of the file and answers how many were stored. An empty
// keepGoing means that the load cannot be cancelled. The file is opened before the table is
// touched, so a missing file leaves the old list intact.
long LoadMembershipCsv(cDatabase& db, std::string_view csvPath, const std::function<bool()>& keepGoing) {
    std::ifstream in;
    std::filesystem::path host = dz::fs::hostPath(csvPath);
    if (!host.empty() && dz::fs::fileExists(csvPath))
        in.open(host, std::ios::binary);
    if (!in.is_open())
        throw dz::com::Error(53, "LoadMembershipCsv", "File not found");

    DatabaseLevel level(db);
    auto& conn = db.connection();
    // One transaction spans the deletion and all inserts, which also spares a commit for each row.
    // Both ways out commit it, so after a cancel the table holds the new rows read so far and none
    // of the old ones.
    conn.BeginTrans();
    long stored = 0;
    try {
        conn.Execute("Delete From " + db.EBUMembersTable());
        // One statement for every row, its values bound: stored as given.
        const std::string insert = "Insert Into " + db.EBUMembersTable() +
                                   " (EBUNumber, FirstName, LastName, CountyCode, Location) Values (?, ?, ?, ?, ?)";
        LineReader lines(in, keepGoing);
        std::string raw;
        while (lines.next(raw)) {
            if (keepGoing && !keepGoing())
                cancelled();
            std::string line = dz::rt::fromWin1252(raw);
            auto fields = split(line, ',');
            // The fifth field, the location, may be missing and is then stored as Null. Shorter
            // lines are skipped, and so is a heading line, as its first field gives no number.
            if (fields.size() < 4)
                continue;
            std::int32_t number = EBUNumberOfText(CleanCsvField(fields[0], 0));
            if (number < 1)
                continue;
            try {
                // Each insert has its own handler so that one refused row does not end the load.
                // Of two rows with the same number the first stays, and only stored rows are
                // counted.
                conn.Execute(insert, {dz::com::Variant(number), dz::com::Variant(CleanCsvField(fields[1], 50)),
                                      dz::com::Variant(CleanCsvField(fields[2], 50)),
                                      dz::com::Variant(CleanCsvField(fields[3], 4)),
                                      fields.size() >= 5 ? dz::com::Variant(CleanCsvField(fields[4], 50))
                                                         : dz::com::Variant::null()});
                ++stored;
            } catch (const dz::com::Error&) {
                // A number already in the table, or a row the provider refuses.
            }
        }
    } catch (...) {
        // The rows stored so far stay.
        conn.CommitTrans();
        throw;
    }
    conn.CommitTrans();
    return stored;
}

// ---- the check ----

std::string FullNameFromFields(std::string_view first, std::string_view initials, std::string_view last) {
    // Blank parts leave no gap: Ann, no initials and Lee give "Ann Lee".
    std::string name;
    for (std::string_view part : {first, initials, last}) {
        std::string p = dz::rt::Trim(part);
        if (p.empty())
            continue;
        if (!name.empty())
            name += " ";
        name += p;
    }
    return name;
}

std::string MemberNoText(std::int32_t number) {
    return number == 0 ? std::string("Non member") : std::to_string(number);
}

namespace {

// The fuzzer is shared and keeps the text last set, so the result is fetched at once. The caller
// must have set the first-name mode before.
std::string fuzzedFirst(dz::outside::NameFuzzer& fuzzer, std::string_view name) {
    fuzzer.setText(name);
    return fuzzer.result();
}

// Adds a row to the result when a member's number is in doubt. A current number listed under the
// same surname ends the check without a row. Otherwise that listed person, if there is one,
// becomes the first suggestion, followed by people with the member's surname in the wanted
// counties whose first name is similar.
void checkMember(cDatabase& db, dz::outside::NameFuzzer& fuzzer, CheckResult& result, std::int32_t membershipNumber,
                 std::int32_t current, const std::string& first, const std::string& last, const std::string& fullName) {
    cEBUSuggestions s;
    s.setClubMembershipID(membershipNumber);
    s.setCurrentEBUNumber(current);
    const std::string table = db.EBUMembersTable();
    if (current != 0) {
        auto rs = db.OpenRecordset("Select EBUNumber, FirstName, LastName, Location From " + table +
                                       " Where EBUNumber = ?",
                                   {dz::com::Variant(current)});
        if (!rs->Eof()) {
            std::string listed = cDatabase::GetTextField(rs, "LastName", false);
            // Only the surname has to agree; a different first name under the right number raises
            // no row.
            if (dz::rt::equalFolded(listed, last))
                return;
            s.Add(cDatabase::GetNumericField(rs, "EBUNumber", 0), cDatabase::GetTextField(rs, "FirstName", false),
                  listed, cDatabase::GetTextField(rs, "Location", false), "");
        }
    }
    // Apostrophes are dropped so that a name such as 'Bill is compared by its B and not by the
    // mark.
    std::string bare;
    for (char c : first)
        if (c != '\'')
            bare.push_back(c);
    // Names are alike without regard to case in every script, as everywhere
    // else names are compared: the initials and the surnames in their folded
    // forms.
    const char32_t initial = dz::rt::firstFolded(bare);
    std::string memberFuzzed = fuzzedFirst(fuzzer, first);

    std::vector<dz::com::Variant> parameters;
    // NameIs adds its values to parameters as it builds the condition, so it has to run before the
    // query is opened with them.
    const std::string sameSurname = cDatabase::NameIs("LastName", last, parameters);
    auto rs = db.OpenRecordset("Select EBUNumber, FirstName, LastName, Location From " + table + " Where " +
                                   sameSurname + " And CountyCode In (Select CountyCode From WantedCounties)",
                               parameters);
    int exact = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        std::string listedFirst = cDatabase::GetTextField(rs, "FirstName", false);
        // A candidate stays if the initial agrees or the fuzzed first names do. The fuzzer is
        // asked only when the initials differ. A member without a first name keeps every
        // candidate.
        if (initial != 0 && dz::rt::firstFolded(listedFirst) != initial &&
            fuzzedFirst(fuzzer, listedFirst) != memberFuzzed)
            continue;
        std::string listedLast = cDatabase::GetTextField(rs, "LastName", false);
        s.Add(cDatabase::GetNumericField(rs, "EBUNumber", 0), listedFirst, listedLast,
              cDatabase::GetTextField(rs, "Location", false), "");
        if (dz::rt::equalFolded(listedFirst, first) && dz::rt::equalFolded(listedLast, last)) {
            // The count right after Add is the 1-based position of this candidate. The first exact
            // match is selected, and later ones only raise the count.
            if (exact == 0)
                s.setSelected(s.count());
            ++exact;
        }
    }
    // A member without a number and without candidates needs no row. One whose number is not in
    // the list still gets a row, even if nothing can be suggested.
    if (s.count() == 0 && current == 0)
        return;
    if (s.Selected() < 1)
        s.setSelected(1);
    MismatchRow row;
    row.name = fullName;
    row.weThink = MemberNoText(current);
    row.suggestion = s.Suggestion(s.Selected());
    row.location = s.Location(s.Selected());
    // Accept is preset only for a single exact match. With two people called Ann Lee the action
    // stays empty and the choice is left to the user.
    row.action = exact == 1 ? "Accept" : "";
    result.suggestions.push_back(std::move(s));
    // Taken after the push, so it is the 1-based position of this row's suggestions: the first row
    // gets 1.
    row.suggestions = static_cast<int>(result.suggestions.size());
    result.rows.push_back(std::move(row));
}

} // namespace

// Walks the members in order of surname and first name, which is also the order of the rows.
// Nothing is written to the database here; changes wait for ApplyActions.
CheckResult CheckAllMembers(cDatabase& db) {
    CheckResult result;
    dz::outside::NameFuzzer fuzzer;
    fuzzer.setMode(fuzzer.firstNameMode());
    DatabaseLevel level(db);
    auto rs = db.OpenRecordset(
        "Select MembershipNumber, EBUNumber, FirstName, MiddleInitials, LastName From Members Order By LastName, FirstName");
    for (; !rs->Eof(); rs->MoveNext()) {
        std::string first = cDatabase::GetTextField(rs, "FirstName", false);
        std::string initials = cDatabase::GetTextField(rs, "MiddleInitials", false);
        std::string last = cDatabase::GetTextField(rs, "LastName", false);
        // The members' EBUNumber is read as text, and whatever is not a number in it counts as 0,
        // a non member.
        checkMember(db, fuzzer, result, cDatabase::GetNumericField(rs, "MembershipNumber", 0),
                    EBUNumberOfText(cDatabase::GetTextField(rs, "EBUNumber", false)), first, last,
                    FullNameFromFields(first, initials, last));
    }
    return result;
}

// Carries out the action chosen for each row. Any action other than the two tested here, such as
// the empty one, leaves the member unchanged.
void ApplyActions(cDatabase& db, const std::vector<RowAction>& rows) {
    dz::outside::NameFuzzer fuzzer;
    fuzzer.setMode(fuzzer.firstNameMode());
    DatabaseLevel level(db);
    for (const auto& row : rows) {
        if (!row.suggestions)
            continue;
        const cEBUSuggestions& s = *row.suggestions;
        std::string id = std::to_string(s.ClubMembershipID());
        if (row.action == "Accept") {
            std::string listedFirst = s.FirstName(-1);
            std::string listedLast = s.LastName(-1);
            std::string memberFirst, memberLast;
            auto rs = db.OpenRecordset("Select FirstName, LastName from Members Where MembershipNumber = " + id);
            const bool known = !rs->Eof();
            // The old names are read before the Update overwrites them, as they are needed
            // afterwards for the uniqueness flags.
            if (known) {
                memberFirst = cDatabase::GetTextField(rs, "FirstName", false);
                memberLast = cDatabase::GetTextField(rs, "LastName", false);
            }
            // The recordset is released before the Update writes to the table it reads.
            rs.reset();
            std::string first = listedFirst;
            // The member's own first name is kept when the list has none, has only the matching
            // initial, or has a name that sounds the same to the fuzzer. A listed J therefore does
            // not replace John, while a really different name is taken over. The surname always
            // comes from the list.
            if (listedFirst.empty() ||
                (dz::rt::Len(listedFirst) == 1 &&
                 dz::rt::firstFolded(listedFirst) == dz::rt::firstFolded(memberFirst)) ||
                fuzzedFirst(fuzzer, listedFirst) == fuzzedFirst(fuzzer, memberFirst))
                first = memberFirst;
            std::string fuzzedF, fuzzedL;
            BridgeShares::NameParts parts;
            parts.FirstName = first;
            parts.LastName = listedLast;
            // Computed from the names about to be stored, so that the fuzzed columns stay in step
            // with them.
            VezivoZEDadizaDezore::GetFuzzedNames(fuzzedF, fuzzedL, parts);
            db.Execute("Update Members Set EBUNumber = " + cDatabase::SQLString(std::to_string(s.EBUNumber(-1))) +
                       ", FirstName = " + cDatabase::SQLString(first) + ", LastName = " +
                       cDatabase::SQLString(listedLast) + ", FuzzedFirstName = " + cDatabase::SQLString(fuzzedF) +
                       ", FuzzedLastName = " + cDatabase::SQLString(fuzzedL) + " Where MembershipNumber = " + id);
            // Run after the Update and for both names: the member has left one group of namesakes
            // and joined another, and the flags of either may change.
            if (known)
                db.SetNameUniquenessFlagsAround(memberFirst, memberLast);
            db.SetNameUniquenessFlagsAround(first, listedLast);
        } else if (row.action == "Non member") {
            // Only the number is cleared; the names stay, so neither fuzzed names nor uniqueness
            // flags need renewing.
            db.Execute("Update Members Set EBUNumber = '' Where MembershipNumber = " + id);
        }
    }
}

} // namespace ebucheck
