// cDatabase: connection and counted open, statements, quoting, field readers,
// members and partnerships, numbering and the settings row.
#include "data/cDatabase.h"

#include "data/RecordColumn.h"
#include "data/src/DataInternal.h"
#include "data/VezivoZEDadizaDezore.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/RuntimeError.h"
#include "shared/BridgeShares.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

using dz::com::Variant;
namespace ado = dz::ado;

namespace dataimpl {

void logLine(std::string_view text) {
#ifdef DOZADI_MEMBERSHIP_SERVER
    BridgeShares::LogDiagnosticText(text);
#else
    BridgeShares::LogDiagnostic(text);
#endif
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

[[noreturn]] void raiseDb(std::string description) { dz::com::raise("cDatabase", std::move(description)); }

} // namespace dataimpl

using namespace dataimpl;

std::string NumberKey(std::int32_t number) { return "N" + std::to_string(number); }

// ---------------------------------------------------------------------------
// Connection

cDatabase::cDatabase() { logLine("QelMembership Initialising"); }

cDatabase::~cDatabase() {
    try {
        CloseDB(true);
    } catch (...) {
    }
}

std::string cDatabase::DatabaseFilePath() const {
    return BridgeShares::AppendToPath(folder_, DatabaseFileName, "\\");
}

std::string cDatabase::DatabaseFolder() const { return folder_; }

void cDatabase::setDatabaseFolder(std::string_view NewPath) {
    if (!iequals(NewPath, folder_)) NewDatabase();
    folder_ = std::string(NewPath);
}

void cDatabase::NewDatabase() { needsCheck_ = true; }

dz::ado::Connection& cDatabase::connection() {
    if (!conn_ || !conn_->isOpen()) raiseDb("The membership database is not open.");
    return *conn_;
}

void cDatabase::OpenDB() {
    if (folder_.empty()) raiseDb("Attempt to use database before path set.");
    openLevel(DatabaseFilePath(), true);
}

void cDatabase::OpenExternal(std::string_view PathToDBFile) {
    setDatabaseFolder(BridgeShares::ParentFolder(PathToDBFile));
    openLevel(std::string(PathToDBFile), false);
}

void cDatabase::openLevel(const std::string& file, bool logFailure) {
    bool openedHere = false;
    auto failWith = [&](const std::string& description) {
        std::string text = "Failed to open membership database " + file + ":\r\n\r\n" + description;
        if (logFailure) logLine(text);
        raiseDb(text);
    };
    if (openCount_ == 0) {
        auto conn = std::make_unique<ado::Connection>();
        try {
            conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + ado::quoteConnectionValue(file), "", "", -1);
        } catch (const dz::com::Error& e) {
            failWith(e.description());
        }
        conn_ = std::move(conn);
        openedHere = true;
    }
    ++openCount_;
    if (needsCheck_) {
        needsCheck_ = false;
        try {
            UpgradeSchema();
            SetNameUniquenessFlags("");
        } catch (const dz::com::Error& e) {
            // The level taken by this call goes back before the error leaves.
            releaseLevel();
            if (openedHere) failWith(e.description());
            throw;
        }
    }
}

void cDatabase::releaseLevel() { CloseDB(false); }

void cDatabase::CloseDB(bool ForceClose) {
    if (openCount_ == 0) return;
    openCount_ = ForceClose ? 0 : static_cast<std::int16_t>(openCount_ - 1);
    if (openCount_ == 0 && conn_) {
        conn_->Close();
        conn_.reset();
    }
}

void cDatabase::Execute(std::string_view CommandString) {
    DatabaseLevel level(*this);
    conn_->Execute(CommandString);
}

RecordsetPtr cDatabase::OpenRecordset(std::string_view SQL, int CursorType, bool IsTable) {
    return connection().OpenRecordset(SQL, CursorType, ado::adLockPessimistic,
                                      IsTable ? ado::adCmdTableDirect : ado::adCmdText);
}

void cDatabase::Execute(std::string_view CommandString, const std::vector<Variant>& Parameters) {
    DatabaseLevel level(*this);
    conn_->Execute(CommandString, Parameters);
}

RecordsetPtr cDatabase::OpenRecordset(std::string_view SQL, const std::vector<Variant>& Parameters, int CursorType) {
    return connection().OpenRecordset(SQL, Parameters, CursorType, ado::adLockPessimistic, ado::adCmdText);
}

// ---------------------------------------------------------------------------
// Quoting

std::string cDatabase::SQLDate(double date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", SQLDateValue(date));
    return buf;
}

std::string cDatabase::SQLDay(double date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", SQLDayValue(date));
    return buf;
}

std::string cDatabase::SQLString(std::string_view StringValue, bool EnsureNotEmpty) {
    std::string s = dz::rt::Trim(StringValue);
    if (s.empty() && EnsureNotEmpty) s = " ";
    std::string r = "'";
    for (char c : s) {
        switch (c) {
        case '%': r += "%p"; break;
        case '\r': r += "%c"; break;
        case '\n': r += "%l"; break;
        case '\'': r += "''"; break;
        default: r += c;
        }
    }
    r += "'";
    return r;
}

std::string cDatabase::SQLText(std::string_view StringValue) { return EncodeText(dz::rt::Trim(StringValue)); }

double cDatabase::SQLDateValue(double date) {
    double n = dz::rt::roundHalfEven(date);
    return n == 0 ? 0.0 : n;
}

double cDatabase::SQLDayValue(double date) { return dz::rt::DateValue(date); }

double cDatabase::SQLNumberValue(double value) {
    // A value that is not a finite number has no SQL form.
    if (!std::isfinite(value)) dz::rt::raiseRuntime(dz::rt::errOverflow);
    const std::string text = dz::rt::Str(value);
    return std::strtod(text.c_str(), nullptr);
}

std::string cDatabase::EncodeText(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '%': r += "%p"; break;
        case '\r': r += "%c"; break;
        case '\n': r += "%l"; break;
        default: r += c;
        }
    }
    return r;
}

std::string cDatabase::DecodeText(std::string_view stored) {
    if (stored.find('%') == std::string_view::npos) return std::string(stored);
    std::string r;
    r.reserve(stored.size());
    // One left-to-right pass gives what "%l", then "%c", then "%p" replaced in
    // turn give for every text the encoder writes.
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '%' && i + 1 < stored.size()) {
            char n = stored[i + 1];
            if (n == 'l') { r += '\n'; ++i; continue; }
            if (n == 'c') { r += '\r'; ++i; continue; }
            if (n == 'p') { r += '%'; ++i; continue; }
        }
        r += stored[i];
    }
    return r;
}

// ---------------------------------------------------------------------------
// Field readers

std::string cDatabase::GetTextField(ado::Recordset& rs, std::string_view FieldName, bool Trimmed,
                                    std::string_view DefaultValue) {
    return fieldvalue::text(fieldvalue::byName(rs, FieldName), Trimmed, DefaultValue);
}

bool cDatabase::GetBooleanField(ado::Recordset& rs, std::string_view FieldName, bool DefaultValue) {
    return fieldvalue::boolean(fieldvalue::byName(rs, FieldName), DefaultValue);
}

std::int32_t cDatabase::GetNumericField(ado::Recordset& rs, std::string_view FieldName, std::int32_t DefaultValue) {
    return fieldvalue::number(fieldvalue::byName(rs, FieldName), DefaultValue);
}

double cDatabase::GetNonIntegerField(ado::Recordset& rs, std::string_view FieldName, double DefaultValue) {
    return fieldvalue::real(fieldvalue::byName(rs, FieldName), DefaultValue);
}

double cDatabase::GetDateField(ado::Recordset& rs, std::string_view FieldName, double DefaultDate) {
    return fieldvalue::date(fieldvalue::byName(rs, FieldName), DefaultDate);
}

double cDatabase::GetDateField(const RecordsetPtr& rs, std::string_view FieldName, double DefaultDate) {
    return rs ? GetDateField(*rs, FieldName, DefaultDate) : 36526.0;
}

std::int16_t cDatabase::CheckBoxValue(const BridgeShares::CheckBox& cb) { return cb.Value() == 1 ? 1 : 0; }

// ---------------------------------------------------------------------------
// Members and partnerships

std::int32_t cDatabase::NextAvailableMemberNo() {
    DatabaseLevel level(*this);
    auto rs = OpenRecordset("Select MembershipNumber from Members Order by MembershipNumber Desc Limit 1");
    // Read wider than a membership number, so that the highest one in use is
    // seen as it stands and the next one never wraps round to a negative.
    double highest = 0;
    if (!rs->Eof()) highest = GetNonIntegerField(rs, "MembershipNumber", 0);
    rs->Close();
    constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max();
    if (highest >= last) raiseDb("No membership number is left after " + std::to_string(last) + ".");
    return static_cast<std::int32_t>(highest) + 1;
}

#ifdef DOZADI_MEMBERSHIP_SERVER
std::int32_t cDatabase::AddMember(std::string_view Title, std::string_view FirstName, std::string_view Initials,
                                  std::string_view LastName, double Handicap, std::string_view MemberType,
                                  double JoinDate, double LastPaid, double NextDue, double Subs,
                                  std::int32_t RequiredID, std::string_view KnownAs, std::int32_t Gender, double DOB,
                                  std::string_view EBUNo, std::string_view HouseID, std::string_view Address,
                                  std::string_view PostCode, std::string_view email, std::string_view HomePhone,
                                  std::string_view WorkPhone, std::string_view MobilePhone, std::string_view Notes,
                                  bool Privacy) {
#else
std::int32_t cDatabase::AddMember(std::string_view Title, std::string_view FirstName, std::string_view Initials,
                                  std::string_view LastName, double Handicap, std::string_view MemberType,
                                  double JoinDate, double LastPaid, double NextDue, double Subs,
                                  std::int32_t RequiredID, std::string_view KnownAs, std::int32_t Gender, double DOB,
                                  std::string_view EBUNo, std::string_view HouseID, std::string_view Address,
                                  std::string_view PostCode, std::string_view email, std::string_view HomePhone,
                                  std::string_view WorkPhone, std::string_view MobilePhone, std::string_view Notes,
                                  bool Privacy, std::string_view BBOName) {
#endif
    std::string fuzzedFirst, fuzzedLast;
    BridgeShares::NameParts parts{std::string(FirstName), std::string(Initials), std::string(LastName)};
    VezivoZEDadizaDezore::GetFuzzedNames(fuzzedFirst, fuzzedLast, parts);
    const std::int16_t sex = dz::rt::checked16(Gender);

    DatabaseLevel level(*this);
    // The next free number is read inside the write transaction of the
    // insert: another program adding a member at the same moment waits, and
    // the two never take the same number.
    OwnTransaction transaction(connection());
    std::int32_t id = RequiredID < 1 ? NextAvailableMemberNo() : RequiredID;
    // Every value is bound, each as its literal of the quoting functions would
    // have stored it.
    std::vector<Variant> values = {
        Variant(id), Variant(SQLText(EBUNo)), Variant(SQLText(Title)), Variant(SQLText(FirstName)),
        Variant(SQLText(Initials)), Variant(SQLText(LastName)), Variant(SQLText(fuzzedFirst)),
        Variant(SQLText(fuzzedLast)), Variant(SQLText(KnownAs)), Variant(static_cast<std::int32_t>(sex)),
        Variant(SQLDayValue(DOB)), Variant(SQLText(email)), Variant(SQLText(HouseID)), Variant(SQLText(Address)),
        Variant(SQLText(PostCode)), Variant(SQLText(HomePhone)), Variant(SQLText(WorkPhone)),
        Variant(SQLText(MobilePhone)), Variant(SQLText(Notes)), Variant(SQLText(MemberType)),
        Variant(SQLDayValue(JoinDate)), Variant(SQLDayValue(LastPaid)), Variant(SQLDayValue(NextDue)),
        Variant(SQLNumberValue(Subs)), Variant(SQLNumberValue(Handicap)), Variant(std::int32_t{Privacy ? 1 : 0}),
#ifndef DOZADI_MEMBERSHIP_SERVER
        Variant(SQLText(BBOName)),
#endif
    };
    // The statement's text is the same for every member: made once.
    static const std::string insert = [count = values.size()] {
        std::string columns =
            "MembershipNumber, EBUNumber, Title, FirstName, MiddleInitials, LastName, FuzzedFirstName, "
            "FuzzedLastName, KnownAs, Sex, DOB, email, HouseID, Address, PostCode, HomePhone, WorkPhone, "
            "MobilePhone, Notes, MemberType, DateOfJoining, SubsPaid, SubsDue, AmountOwing, Handicap, Privacy";
#ifndef DOZADI_MEMBERSHIP_SERVER
        columns += ", bboname";
#endif
        std::string marks = "?";
        for (std::size_t i = 1; i < count; ++i) marks += ", ?";
        return "Insert into Members (" + columns + ") Values (" + marks + ")";
    }();
    // The new row and the flags it changes are written together.
    Execute(insert, values);
    SetNameUniquenessFlagsAround(FirstName, LastName);
    transaction.commit();
    return id;
}

bool cDatabase::MemberExists(std::int32_t ID) {
    DatabaseLevel level(*this);
    auto rs = OpenRecordset("Select count(*) From Members Where MembershipNumber = ?", {Variant(ID)});
    bool exists = !rs->Eof() && GetNumericField(*rs, rs->fieldName(0), 0) > 0;
    rs->Close();
    return exists;
}

bool cDatabase::GetMembersNames(std::int32_t ID, std::string& FirstName, std::string& Initials,
                                std::string& LastName, bool& Retired) {
    DatabaseLevel level(*this);
    auto rs = OpenRecordset(
        "Select FirstName, MiddleInitials, LastName, Active From Members Where MembershipNumber = ? Order by Active Desc",
        {Variant(ID)});
    if (rs->Eof()) return false;
    FirstName = GetTextField(rs, "FirstName", false, "");
    Initials = GetTextField(rs, "MiddleInitials", false, "");
    LastName = GetTextField(rs, "LastName", false, "");
    Retired = !GetBooleanField(rs, "Active", true);
    rs->Close();
    return true;
}

std::string cDatabase::GetFullName(std::int32_t ID) {
    std::string f, i, l;
    bool retired = false;
    if (!GetMembersNames(ID, f, i, l, retired)) return {};
    std::string joined = f + " " + i + " " + l;
    joined = dz::rt::Trim(joined);
    while (joined.find("  ") != std::string::npos) joined = dz::rt::Replace(joined, "  ", " ");
    return joined;
}

std::int32_t cDatabase::GetMembershipID(std::string_view FirstName, std::string_view Initials,
                                        std::string_view LastName, bool& Retired) {
    DatabaseLevel level(*this);
    // Names compare without regard to case in any script, whatever collation
    // the file's columns were made with.
    std::vector<Variant> parameters;
    std::string sql = "Select MembershipNumber, Active from Members Where " + NameIs("FirstName", FirstName, parameters);
    sql += " And " + NameIs("LastName", LastName, parameters);
    sql += " And " + NameIs("MiddleInitials", Initials, parameters);
    auto rs = OpenRecordset(sql, parameters);
    if (rs->Eof()) return -1;
    std::int32_t id = GetNumericField(rs, "MembershipNumber", -1);
    Retired = !GetBooleanField(rs, "Active", true);
    rs->Close();
    return id;
}

double cDatabase::GetHandicap(std::int32_t ID) {
    DatabaseLevel level(*this);
    auto rs = OpenRecordset("Select Handicap from Members where MembershipNumber = ?", {Variant(ID)});
    double h = rs->Eof() ? 50.0 : GetNonIntegerField(rs, "Handicap", 50.0);
    rs->Close();
    return h;
}

std::int16_t cDatabase::GetPlayerStratum(std::int32_t ID) {
    DatabaseLevel level(*this);
    auto rs = OpenRecordset("Select Stratum from Members where MembershipNumber = ?", {Variant(ID)});
    std::int32_t s = rs->Eof() ? 0 : GetNumericField(rs, "Stratum", 0);
    rs->Close();
    if (s < INT16_MIN || s > INT16_MAX) return 0;
    return static_cast<std::int16_t>(s);
}

void cDatabase::SetPlayerStratum(std::int32_t ID, std::int16_t NewStratum) {
    Execute("Update Members Set Stratum = ? Where MembershipNumber = ?",
            {Variant(static_cast<std::int32_t>(NewStratum)), Variant(ID)});
}

std::string cDatabase::PairWhereClause(std::int32_t MemberID1, std::int32_t MemberID2) {
    std::int32_t lo = std::min(MemberID1, MemberID2), hi = std::max(MemberID1, MemberID2);
    return "LowerPlayer = " + std::to_string(lo) + " And HigherPlayer = " + std::to_string(hi);
}

bool cDatabase::IsRegularPartnership(std::int32_t ID1, std::int32_t ID2, std::string& Alias, double& Handicap,
                                     bool& Retired) {
    DatabaseLevel level(*this);
    auto rs = OpenRecordset("Select * from Partnerships Where " + PairWhereClause(ID1, ID2));
    if (rs->Eof()) return false;
    Alias = GetTextField(rs, "KnownAs", false, "");
    Handicap = GetNonIntegerField(rs, "Handicap", Handicap);
    Retired = !GetBooleanField(rs, "Active", true);
    rs->Close();
    return true;
}

void cDatabase::MakeRegularPartnership(std::int32_t ID1, std::int32_t ID2, double Handicap,
                                       bool ErrorIfAlreadyExists, std::string_view KnownAs) {
    DatabaseLevel level(*this);
    if (Handicap < 0) Handicap = (GetHandicap(ID2) + GetHandicap(ID1)) / 2;
    if (ID1 == ID2) raiseDb("You cannot partner a player with themself.");
    // Looked up and written in one write transaction: a pair that another
    // program creates at the same moment is found, not inserted twice.
    OwnTransaction transaction(connection());
    std::int32_t lower = std::min(ID1, ID2), higher = std::max(ID1, ID2);
    std::string mark = ID1 > ID2 ? "1" : "0";
    std::string alias;
    double oldHandicap = 0;
    bool retired = false;
    if (!IsRegularPartnership(ID1, ID2, alias, oldHandicap, retired)) {
        Execute("Insert into Partnerships (LowerPlayer, HigherPlayer, HigherFirst, Handicap, KnownAs) Values (" +
                std::to_string(lower) + ", " + std::to_string(higher) + ", " + mark + ", " + dz::rt::Str(Handicap) +
                ", " + SQLString(KnownAs) + ")");
    } else if (retired) {
        Execute("Update Partnerships Set Active = 1, Handicap = " + dz::rt::Str(Handicap) +
                ", KnownAs = " + SQLString(KnownAs) + " Where LowerPlayer = " + std::to_string(lower) +
                " And HigherPlayer = " + std::to_string(higher));
    } else if (ErrorIfAlreadyExists) {
        raiseDb("Partnership already exists");
    }
    transaction.commit();
}

// ---------------------------------------------------------------------------
// Numbering, club name and the settings row

RecordsetPtr cDatabase::OpenSettingsRow() {
    auto rs = OpenRecordset("Settings", ado::adOpenDynamic, true);
    if (rs->Eof()) {
        rs->AddNew();
        rs->setValue("MasterPointMethod", std::int16_t{0});
        rs->setValue("LastMPCertificate", std::int32_t{0});
        rs->setValue("LastMPUploadNo", std::int32_t{0});
        rs->setValue("MPCertificatePrefix", "");
        rs->setValue("CountyList", "");
        rs->Update();
    }
    return rs;
}

void cDatabase::storeSetting(std::string_view FieldName, const dz::com::Variant& Value) {
    DatabaseLevel level(*this);
    auto rs = OpenSettingsRow();
    rs->setValue(FieldName, Value);
    rs->Update();
    rs->Close();
}

double cDatabase::dateSetting(std::string_view FieldName) {
    DatabaseLevel level(*this);
    auto rs = OpenSettingsRow();
    double d = GetDateField(rs, FieldName, 36526.0);
    rs->Close();
    return d;
}

std::string cDatabase::MPCertificatePrefix() {
    std::string prefix;
    try {
        DatabaseLevel level(*this);
        auto rs = OpenSettingsRow();
        prefix = GetTextField(rs, "MPCertificatePrefix", true, "");
        if (prefix.empty()) {
            prefix = DefaultMPPrefix("MP");
            rs->setValue("MPCertificatePrefix", prefix);
            rs->Update();
        }
        rs->Close();
    } catch (...) {
        // The prefix then comes back as far as it was had.
    }
    return prefix;
}

std::string cDatabase::FullCertificateNumber(std::int32_t NumericPart) {
    std::string digits = std::to_string(NumericPart < 0 ? -static_cast<std::int64_t>(NumericPart) : NumericPart);
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    return MPCertificatePrefix() + (NumericPart < 0 ? "-" : "") + digits;
}

std::string cDatabase::NextMPCertificateNumber() {
    std::int32_t n;
    {
        DatabaseLevel level(*this);
        // Read and stored in one write transaction: no other program can
        // take the same number in between.
        OwnTransaction transaction(connection());
        auto rs = OpenSettingsRow();
        n = GetNumericField(rs, "LastMPCertificate", 0) + 1;
        rs->setValue("LastMPCertificate", n);
        rs->Update();
        rs->Close();
        transaction.commit();
    }
    return FullCertificateNumber(n);
}

std::int32_t cDatabase::GetLastMPCertificateNo() {
    try {
        DatabaseLevel level(*this);
        auto rs = OpenSettingsRow();
        std::int32_t n = GetNumericField(rs, "LastMPCertificate", 0);
        rs->Close();
        return n;
    } catch (...) {
        return 0;
    }
}

void cDatabase::ResetLastMPCertificateNo(std::int32_t LastCertNo) { storeSetting("LastMPCertificate", LastCertNo); }

std::string cDatabase::NextMPUploadNumber() {
    DatabaseLevel level(*this);
    // Read and stored in one write transaction: no other program can take
    // the same number in between.
    OwnTransaction transaction(connection());
    auto rs = OpenSettingsRow();
    std::int32_t n = GetNumericField(rs, "LastMPUploadNo", 0) + 1;
    // A number that could not be stored would be handed out again: the
    // failure goes to the caller.
    rs->setValue("LastMPUploadNo", n);
    rs->Update();
    rs->Close();
    transaction.commit();
    return std::to_string(n);
}

std::string cDatabase::DefaultMPPrefix(std::string_view DefaultIfNone) {
    std::string name = upper(dz::rt::Trim(LatestClubName()));
    std::string letters;
    bool atWordStart = true;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            atWordStart = true;
        } else if (c >= 'A' && c <= 'Z' && atWordStart) {
            letters += c;
            atWordStart = false;
            if (letters.size() == 4) break;
        }
    }
    return letters.empty() ? std::string(DefaultIfNone) : letters;
}

std::int16_t cDatabase::MasterPointIssueMethod() {
    try {
        DatabaseLevel level(*this);
        auto rs = OpenRecordset("Select MasterPointMethod from Settings");
        std::int32_t m = rs->Eof() ? 0 : GetNumericField(rs, "MasterPointMethod", 0);
        rs->Close();
        return (m == 1 || m == 2) ? static_cast<std::int16_t>(m) : 0;
    } catch (...) {
        return 0;
    }
}

void cDatabase::setMasterPointIssueMethod(std::int16_t NewMethod) { storeSetting("MasterPointMethod", NewMethod); }

std::string cDatabase::CountyList() {
    DatabaseLevel level(*this);
    auto rs = OpenSettingsRow();
    std::string list = GetTextField(rs, "CountyList", false, "");
    rs->Close();
    return list;
}

void cDatabase::setCountyList(std::string_view NewList) { storeSetting("CountyList", std::string(NewList)); }

double cDatabase::LastGotEBUNumbers() { return dateSetting("LastGotEBUNos"); }

void cDatabase::setLastGotEBUNumbers(double NewDate) { storeSetting("LastGotEBUNos", dz::com::Date(NewDate)); }

double cDatabase::LastUploadDate() { return dateSetting("LastUploadDate"); }

void cDatabase::setLastUploadDate(double NewDate) { storeSetting("LastUploadDate", dz::com::Date(NewDate)); }

std::string cDatabase::LatestClubName() {
    DatabaseLevel level(*this);
    auto rs = OpenRecordset("Select ClubName from ClubNames Order by ClubID Desc Limit 1");
    std::string name = rs->Eof() ? std::string() : GetTextField(rs, "ClubName", false, "");
    rs->Close();
    return name;
}

void cDatabase::setLatestClubName(std::string_view NewName) {
    DatabaseLevel level(*this);
    Execute("Insert into ClubNames (ClubName) Values (" + SQLString(NewName) + ")");
    std::string prefix = DefaultMPPrefix("");
    if (!prefix.empty()) {
        auto rs = OpenSettingsRow();
        rs->setValue("MPCertificatePrefix", prefix);
        rs->Update();
        rs->Close();
    }
}
