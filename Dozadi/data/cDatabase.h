// The club database object: one club database file ("ClubMembers.mdb" in
// the data folder), opened and closed around each use with a counted open so
// that nested users share one connection; SQL text built with SQLString and
// SQLDate; fields read through the typed readers, which never fail. The
// first open of a file brings it to the current layout (the schema upgrade)
// and recomputes the members' name-uniqueness flags.
//
// Two builds: the manager's (Tallyhall) and the membership server's
// (QelMembership, compiled with DOZADI_MEMBERSHIP_SERVER), which neither adds
// nor writes the bboname column and whose AddMember has no BBOName argument.
//
// Errors raised here carry the number 0x80040000 and the source "cDatabase"
// (recovery: "Recovery", "Recover"); provider errors pass on with their own
// number, source and description (see platform/ado/Ado.h).
//
// Every member that opens a level of the connection gives it back on every
// way out, errors included.
#pragma once

#include "platform/ado/Ado.h"
#include "shared/Controls.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using RecordsetPtr = std::shared_ptr<dz::ado::Recordset>;

// One queued column change of the schema upgrade.
class cDbFieldDef {
public:
    std::string TableName;
    std::string FieldName;
    int Action = 0;                  // 0 add the column, 1 remove it
    std::string FieldType;           // Long, Short, Integer, Double, Date, Bit, bit, Text, Memo
    std::int16_t TextFieldLength = 10;
    bool SetDefault = false;         // give existing rows DefaultValue after the add
    std::string DefaultValue;        // an SQL literal
};

// A key map of the recovery: NumberKey(old key) -> new key.
using KeyMap = std::map<std::string, std::int32_t>;

// "N" followed by the number in decimal (17 gives "N17"): a collection key
// for a number.
std::string NumberKey(std::int32_t number);

class cDatabase {
public:
    // The name of the club database file in the data folder.
    static constexpr const char* DatabaseFileName = "ClubMembers.mdb";

    cDatabase();
    ~cDatabase(); // closes the connection whatever the open count
    cDatabase(const cDatabase&) = delete;
    cDatabase& operator=(const cDatabase&) = delete;

    // ---- connection ---------------------------------------------------------
    std::string DatabaseFilePath() const;
    void OpenDB();
    std::string DatabaseFolder() const;
    // A folder other than the current one (compared without regard to case)
    // makes the next open upgrade the file.
    void setDatabaseFolder(std::string_view NewPath);
    void NewDatabase();
    std::string EBUMembersTable() const { return "EBUMembershipList"; }
    // Rebuilds the current file (a fresh copy of the pro-forma) from an old
    // database file; false after a failure, already shown to the user under
    // "Database Recovery Error".
    bool RecoverData(std::string_view OldDatabaseFile);
    // Opens a level on the given file (any name); its folder becomes the data
    // folder. Keep the level while working on the file.
    void OpenExternal(std::string_view PathToDBFile);
    // Recomputes the name-uniqueness flags of active members (of one first
    // name, or all for an empty text). Among the active members in the order
    // of first name, surname and initials (case ignored), each pair of
    // neighbours gives both the flag 4 (other first names), 3 (same first
    // name), 2 (also surnames of one initial) or 1 (same surname, or both
    // without one); a member's flag is the lower of the two it is given, 4
    // with no neighbours. Writes only the flags that change.
    void SetNameUniquenessFlags(std::string_view OnlyForFirstName = "");
    // Recomputes only the flags a name's place in that order decides: those
    // of the members of that first name and surname and of the nearest
    // surname on either side. Call it with a new member's name; for a changed
    // member (renamed, retired, reinstated or deleted) with the old name and
    // with the new. Writes only the flags that change.
    void SetNameUniquenessFlagsAround(std::string_view FirstName, std::string_view LastName);

    // ---- numbering and the settings row -------------------------------------
    std::string MPCertificatePrefix();
    std::string FullCertificateNumber(std::int32_t NumericPart);
    std::string NextMPCertificateNumber();
    std::int32_t GetLastMPCertificateNo();
    void ResetLastMPCertificateNo(std::int32_t LastCertNo);
    // Raises when the new number could not be stored, so that no upload
    // number is handed out twice.
    std::string NextMPUploadNumber();
    std::string DefaultMPPrefix(std::string_view DefaultIfNone);

    void CloseDB(bool ForceClose = false);
    // Runs one statement in a level of its own.
    void Execute(std::string_view CommandString);
    // The same with values for its parameters ("?"), as the connection takes
    // them: the data layer's repeated statements bind their values, so that
    // each is parsed once per connection.
    void Execute(std::string_view CommandString, const std::vector<dz::com::Variant>& Parameters);
    // A record set on the open connection (the caller holds a level):
    // CursorType 0 forward-only or 2 dynamic; pessimistic locking; IsTable
    // takes SQL as a table name.
    RecordsetPtr OpenRecordset(std::string_view SQL, int CursorType = dz::ado::adOpenForwardOnly,
                               bool IsTable = false);
    // A query with values for its parameters.
    RecordsetPtr OpenRecordset(std::string_view SQL, const std::vector<dz::com::Variant>& Parameters,
                               int CursorType = dz::ado::adOpenForwardOnly);

    // ---- quoting --------------------------------------------------------------
    // The day number of a date, rounded half to even: 1 January 2000 -> "36526".
    // Right only for a date that carries no time: 18:00 rounds to the next day.
    static std::string SQLDate(double date);
    // The day number of the day a date and time falls on: its whole part, so
    // that an evening stays on its own day (1 January 2000 at 18:00 ->
    // "36526"). Every date that arrives from a caller with a time of day is
    // turned into a day through this, never through SQLDate's rounding.
    static std::string SQLDay(double date);
    // The SQL literal of a text: trimmed, "%" -> "%p", CR -> "%c", LF -> "%l",
    // apostrophes doubled, in single quotes; an empty text is ' ' with
    // EnsureNotEmpty, else ''.
    static std::string SQLString(std::string_view StringValue, bool EnsureNotEmpty = false);
    // The value a literal of SQLString stands for (trimmed, the three escapes
    // made), to bind where SQLString's literal would have been written.
    static std::string SQLText(std::string_view StringValue);
    // The condition that a name column holds Name (as SQLText stores it)
    // without regard to case in any script (Collate FoldCase); its values are
    // appended to Parameters. The file's name index keeps SQLite's NOCASE
    // order, which folds ASCII alone; every name equal to Name in the fold
    // shares Name's ASCII beginning up to ASCII case, so the condition also
    // bounds the column by that beginning in NOCASE order, and the index
    // finds the few rows that the fold then decides.
    static std::string NameIs(std::string_view Column, std::string_view Name,
                              std::vector<dz::com::Variant>& Parameters);
    // The values SQLDate's text and the runtime's Str of a number stand for,
    // to bind in their place (a number that is not finite raises overflow).
    static double SQLDateValue(double date);
    static double SQLDayValue(double date);
    static double SQLNumberValue(double value);
    // Undoes the three escapes of stored text.
    static std::string DecodeText(std::string_view stored);
    // The three escapes alone ("%" -> "%p", CR -> "%c", LF -> "%l"), for text
    // stored through a record set's fields: DecodeText gives the text back.
    static std::string EncodeText(std::string_view text);

    // ---- typed field readers (never raise) -----------------------------------
    static std::string GetTextField(dz::ado::Recordset& rs, std::string_view FieldName, bool Trimmed,
                                    std::string_view DefaultValue = "");
    static bool GetBooleanField(dz::ado::Recordset& rs, std::string_view FieldName, bool DefaultValue);
    static std::int32_t GetNumericField(dz::ado::Recordset& rs, std::string_view FieldName,
                                        std::int32_t DefaultValue);
    static double GetNonIntegerField(dz::ado::Recordset& rs, std::string_view FieldName, double DefaultValue);
    // Null gives DefaultDate without its time; a failure 1 January 2000.
    static double GetDateField(dz::ado::Recordset& rs, std::string_view FieldName, double DefaultDate);
    static std::string GetTextField(const RecordsetPtr& rs, std::string_view FieldName, bool Trimmed,
                                    std::string_view DefaultValue = "") {
        return rs ? GetTextField(*rs, FieldName, Trimmed, DefaultValue) : std::string(DefaultValue);
    }
    static bool GetBooleanField(const RecordsetPtr& rs, std::string_view FieldName, bool DefaultValue) {
        return rs ? GetBooleanField(*rs, FieldName, DefaultValue) : DefaultValue;
    }
    static std::int32_t GetNumericField(const RecordsetPtr& rs, std::string_view FieldName,
                                        std::int32_t DefaultValue) {
        return rs ? GetNumericField(*rs, FieldName, DefaultValue) : DefaultValue;
    }
    static double GetNonIntegerField(const RecordsetPtr& rs, std::string_view FieldName, double DefaultValue) {
        return rs ? GetNonIntegerField(*rs, FieldName, DefaultValue) : DefaultValue;
    }
    static double GetDateField(const RecordsetPtr& rs, std::string_view FieldName, double DefaultDate);

    static std::int16_t CheckBoxValue(const BridgeShares::CheckBox& cb);
    static std::int16_t BoolValue(bool bValue) { return bValue ? 1 : 0; }

    // ---- members and partnerships --------------------------------------------
    std::int32_t NextAvailableMemberNo();
#ifdef DOZADI_MEMBERSHIP_SERVER
    std::int32_t AddMember(std::string_view Title, std::string_view FirstName, std::string_view Initials,
                           std::string_view LastName, double Handicap, std::string_view MemberType, double JoinDate,
                           double LastPaid, double NextDue, double Subs, std::int32_t RequiredID,
                           std::string_view KnownAs, std::int32_t Gender, double DOB, std::string_view EBUNo,
                           std::string_view HouseID, std::string_view Address, std::string_view PostCode,
                           std::string_view email, std::string_view HomePhone, std::string_view WorkPhone,
                           std::string_view MobilePhone, std::string_view Notes, bool Privacy);
#else
    std::int32_t AddMember(std::string_view Title, std::string_view FirstName, std::string_view Initials,
                           std::string_view LastName, double Handicap, std::string_view MemberType, double JoinDate,
                           double LastPaid, double NextDue, double Subs, std::int32_t RequiredID,
                           std::string_view KnownAs, std::int32_t Gender, double DOB, std::string_view EBUNo,
                           std::string_view HouseID, std::string_view Address, std::string_view PostCode,
                           std::string_view email, std::string_view HomePhone, std::string_view WorkPhone,
                           std::string_view MobilePhone, std::string_view Notes, bool Privacy,
                           std::string_view BBOName);
#endif
    bool MemberExists(std::int32_t ID);
    bool GetMembersNames(std::int32_t ID, std::string& FirstName, std::string& Initials, std::string& LastName,
                         bool& Retired);
    std::string GetFullName(std::int32_t ID);
    std::int32_t GetMembershipID(std::string_view FirstName, std::string_view Initials, std::string_view LastName,
                                 bool& Retired);
    std::int32_t GetMembershipID(std::string_view FirstName, std::string_view Initials, std::string_view LastName) {
        bool retired = false;
        return GetMembershipID(FirstName, Initials, LastName, retired);
    }
    double GetHandicap(std::int32_t ID);
    std::int16_t GetPlayerStratum(std::int32_t ID);
    void SetPlayerStratum(std::int32_t ID, std::int16_t NewStratum);
    static std::string PairWhereClause(std::int32_t MemberID1, std::int32_t MemberID2);
    bool IsRegularPartnership(std::int32_t ID1, std::int32_t ID2, std::string& Alias, double& Handicap,
                              bool& Retired);
    bool IsRegularPartnership(std::int32_t ID1, std::int32_t ID2) {
        std::string a;
        double h = 0;
        bool r = false;
        return IsRegularPartnership(ID1, ID2, a, h, r);
    }
    void MakeRegularPartnership(std::int32_t ID1, std::int32_t ID2, double Handicap, bool ErrorIfAlreadyExists,
                                std::string_view KnownAs);

    // ---- club name and settings row --------------------------------------------
    std::string LatestClubName();
    void setLatestClubName(std::string_view NewName);
    std::int16_t MasterPointIssueMethod();
    void setMasterPointIssueMethod(std::int16_t NewMethod);
    std::string CountyList();
    void setCountyList(std::string_view NewList);
    double LastGotEBUNumbers();
    void setLastGotEBUNumbers(double NewDate);
    double LastUploadDate();
    void setLastUploadDate(double NewDate);

    // ---- state, for callers and tests ------------------------------------------
    int openCount() const { return openCount_; }
    bool isOpen() const { return openCount_ > 0 && conn_ && conn_->isOpen(); }
    // The open connection (the caller holds a level).
    dz::ado::Connection& connection();

private:
    friend class DatabaseLevel;
    void openLevel(const std::string& file, bool logFailure);
    void releaseLevel();

    // Schema upgrade.
    void UpgradeSchema();
    bool ColumnExists(std::string_view TableName, std::string_view FieldName, std::string_view FieldType,
                      std::int16_t TextFieldLength, bool SetDefault, std::string_view DefaultValue, bool Wanted);
    void DropColumn(std::string_view TableName, std::string_view FieldName);
    bool AlterColumn(const cDbFieldDef& change, std::vector<std::pair<std::string, std::pair<std::string, int>>>& messages);
    void FixMasterPointColours();
    void ConvertExternalTypes();
    // Sets a competition row's flags from an old letter code (P, I, S, T).
    static void applyExternalType(dz::ado::Recordset& rs, std::string_view externalType);
    void FillAwardColours();
    void checkKnownLayout();

    // Recovery.
    std::optional<KeyMap> RecoverTable(std::string_view Spec, std::string_view Defaults, std::string_view RemapField,
                                       const KeyMap& IDMap);

    void writeUniquenessFlag(std::int32_t MembershipNumber, int Flag);

    // Settings row.
    RecordsetPtr OpenSettingsRow();
    // One field of the settings row stored, the row laid down first if missing.
    void storeSetting(std::string_view FieldName, const dz::com::Variant& Value);
    // A date of the settings row, 1 January 2000 when it has none.
    double dateSetting(std::string_view FieldName);

    std::string folder_;
    std::int16_t openCount_ = 0;
    std::unique_ptr<dz::ado::Connection> conn_;
    bool needsCheck_ = true;
    std::vector<cDbFieldDef> queue_;
    bool layoutLimitShown_ = false;
    std::unique_ptr<dz::ado::Connection> oldConn_;
    bool conversionsDue_ = false;
};

// Holds one level of a cDatabase for a scope and gives it back on every way
// out (an error included).
class DatabaseLevel {
public:
    explicit DatabaseLevel(cDatabase& db) : db_(db) { db_.OpenDB(); }
    ~DatabaseLevel() {
        if (held_) db_.releaseLevel();
    }
    // Gives the level back now.
    void release() {
        if (held_) {
            held_ = false;
            db_.releaseLevel();
        }
    }
    DatabaseLevel(const DatabaseLevel&) = delete;
    DatabaseLevel& operator=(const DatabaseLevel&) = delete;

private:
    cDatabase& db_;
    bool held_ = true;
};

// Holds a level of a cDatabase and a transaction on its connection for a
// scope: everything done through the object meanwhile is undone on the way
// out unless Commit() ran, so that a command failing halfway changes nothing.
// Other connections (the membership server's) wait for its end before they
// write, so keep it short and read what the work needs before opening it.
class DatabaseTransaction {
public:
    explicit DatabaseTransaction(cDatabase& db) : level_(db), db_(db) { db_.connection().BeginTrans(); }
    ~DatabaseTransaction() {
        if (done_) return;
        try {
            if (db_.isOpen()) db_.connection().RollbackTrans();
        } catch (...) {
            // the connection closes with the level; SQLite rolls back then
        }
    }
    // Makes the work lasting; a failing commit leaves it to the rollback.
    void Commit() {
        db_.connection().CommitTrans();
        done_ = true;
    }
    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

private:
    DatabaseLevel level_;
    cDatabase& db_;
    bool done_ = false;
};
