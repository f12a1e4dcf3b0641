// Member data exchange without a window: the comma-separated member import
// (the record reader and the storing of one record), the names files of the
// scoring program ("Pair Names.txt", "Individuals.txt"), the e-mail
// distribution list and the governing body's membership XML file.
//
// Every stored record is one transaction of its own: a failure or a stop
// keeps the records stored before it and leaves nothing of the failing one.
#pragma once

#include "data/cDatabase.h"
#include "data/cPolicies.h"
#include "shared/BridgeShares.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// ---- comma-separated records ---------------------------------------------------

// The most characters a record keeps of one field: a longer field keeps its
// first ones and is marked cut, so that no line, however long, is ever held
// whole. No member column holds more.
inline constexpr std::size_t kCsvFieldMost = 500;
// The most fields a record keeps, and so the most columns the import dialog
// offers for each member field (sixteen lists of them); the fields after them
// are read past.
inline constexpr std::size_t kCsvMostColumns = 1024;

// One record of the file: its fields (UTF-8), which of them were cut, and
// the number of its line.
class CsvRecord {
public:
    CsvRecord() = default;
    std::vector<std::string> fields;
    std::vector<bool> cut;
    std::int16_t line = 0;
    bool isCut(std::size_t column) const { return column < cut.size() && cut[column]; }
};

// Splits one line (Windows-1252, without its line end) into fields: blanks
// before a field skipped; an unquoted field trimmed; a quoted field runs to
// its lone closing quote, "" standing for one quote, untrimmed, and ends with
// the line when left open. A comma at the very end adds no field; a line of
// blanks is one empty field. False when something other than blanks follows
// a closing quote before the next comma. The line may come in pieces.
class CsvLineSplitter {
public:
    explicit CsvLineSplitter(CsvRecord& record);
    void feed(std::string_view piece);
    bool finish();

private:
    enum class State { BeforeField, Unquoted, Quoted, QuoteSeen, AfterQuoted, Bad };
    void keep(char c, std::uint64_t count = 1);
    void keep(std::string_view run);
    void closeField();

    CsvRecord& record_;
    State state_ = State::BeforeField;
    std::string kept_;          // the field's first characters (Windows-1252)
    std::uint64_t length_ = 0;  // the field's characters so far
    std::uint64_t blanks_ = 0;  // blanks of an unquoted field not yet followed by text
};

// The same for a whole line at once: the fields alone.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields);

// The failure of a line whose closing quote is followed by other text.
std::string BadCsvFormatMessage(std::int16_t lineNumber);
inline constexpr const char* kReadErrorMessage = "Read error on input file";

// The records of a file (Windows-1252, lines ending at CR, CR LF or LF), read
// a block at a time: however long the file or its lines, it holds one block
// and one record. Lines are counted in 16 bits, empty lines included and
// skipped.
class CsvFile {
public:
    // Fills buffer with up to size bytes: the count, 0 at the end, -1 when the
    // file cannot be read.
    using Reader = std::function<long long(char* buffer, std::size_t size)>;
    explicit CsvFile(Reader reader);
    // A whole file already in memory.
    explicit CsvFile(std::string_view bytes);
    // The file at a path, read as the records are; nothing when it cannot be
    // opened.
    static std::unique_ptr<CsvFile> Open(std::string_view path);

    enum class Result { Record, End, Failed };
    // The next record; Failed sets error to the message.
    Result Next(CsvRecord& record, std::string& error);
    // The same, the fields alone.
    Result Next(std::vector<std::string>& fields, std::string& error);
    std::int16_t LineNumber() const { return line_; }

private:
    bool fill();
    bool atLineStart();

    Reader read_;
    std::string block_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool afterCr_ = false;
    bool failed_ = false;
    std::int16_t line_ = 0;
};

// The member fields a column can be chosen for, in the order of the import
// dialog's selectors.
enum CsvField : int {
    csvTitle, csvClubNumber, csvEBUNumber, csvFirstName, csvMiddleInitials, csvLastName, csvFullName, csvGender,
    csvDateOfBirth, csvHouse, csvAddress, csvPostcode, csvHomePhone, csvWorkPhone, csvMobile, csvEmail,
    kCsvFieldCount
};

// A member field's name, as the import dialog shows it ("Club number").
const char* CsvFieldName(int field);
// The most characters a member field takes from its column: the size of the
// Members column it is stored in; a field read as a number, code or date
// takes what a record keeps.
std::size_t CsvFieldLimit(int field);

// Which column (from 0; -1 none) holds each member field.
struct CsvMapping {
    std::array<int, kCsvFieldCount> column;
    bool splitAddresses = false;
    CsvMapping() { column.fill(-1); }
    bool selected(int field) const { return column[static_cast<std::size_t>(field)] >= 0; }
    // The record's field chosen for a member field, trimmed; empty when none.
    std::string value(const std::vector<std::string>& fields, int field) const;
};

// 1 for a trimmed text beginning with M or m, 2 for F or f, else 0.
std::int16_t GenderCode(std::string_view text);

// The date given to a member without one: 1 January 1800.
double NoDate();

// Stores the records of one import run. The caller holds the database open
// for the run.
class CsvMemberImport {
public:
    // Takes today's date and the "Standard" policy's due date and amount.
    CsvMemberImport(cDatabase& db, const cPolicies& policies, const CsvMapping& mapping);
    enum class Outcome { Imported, Clash, Refused };
    // Updates the matching member or adds a new one, in one transaction.
    // Refused, with nothing stored, when a chosen field is longer than its
    // member field takes, or the club number is past the highest a member
    // can have: Refusal() then names the line, the column and the reason.
    Outcome Store(const CsvRecord& record);
    // The same for fields read whole (not from a numbered line).
    Outcome Store(const std::vector<std::string>& fields);
    const std::string& Refusal() const { return refusal_; }

private:
    // Why the record cannot be stored; empty when it can.
    std::string refusalOf(const CsvRecord& record) const;

    // Writes the chosen fields of the record to the matching member.
    void updateMember(std::int32_t match, const std::vector<std::string>& fields, const BridgeShares::NameParts& names,
                      const std::string& fuzzedFirst, const std::string& fuzzedLast, std::int16_t gender,
                      const std::string& address, const std::string& house, const std::string& postcode);

    cDatabase& db_;
    CsvMapping map_;
    double today_ = 0;
    double nextDue_ = 0;
    double amount_ = 0;
    std::string refusal_;
};

// ---- names files -----------------------------------------------------------------

// The names of a names-file line; the number after "@" is the handicap (50
// when missing or not between 0 and 100); a suffix that is not a number stays
// part of the names with its "@".
std::string SplitNameAndHandicap(std::string_view line, double& handicap);
// The two names of a pair line; a first name without surname takes the
// second's ("John & Mary Smith").
void SplitPairNames(std::string_view text, BridgeShares::NameParts& first, BridgeShares::NameParts& second);
// The member of those names: found (re-activated when retired) or added with
// the next free number. The handicap is read from the file but not used.
std::int32_t FindOrAddMember(cDatabase& db, const cPolicies& policies, const BridgeShares::NameParts& names,
                             double handicap);
// Reads a names file into the database, each line in one transaction. A
// failure stops at its line (number 0x80040000, source "Tallyhall").
void ImportNamesFile(cDatabase& db, const cPolicies& policies, std::string_view path);

// ---- exports -----------------------------------------------------------------------

// The current members' non-empty e-mail addresses joined by "; ".
std::string DistributionList(cDatabase& db);
// The membership XML file of the governing body, CR LF lines, UTF-8.
std::string EBUMembershipXml(cDatabase& db);

} // namespace exchange
