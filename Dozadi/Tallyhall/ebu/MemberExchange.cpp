/*
 * Moves member data between the club database and files: comma-separated records and names files
 * come in, an address list and a membership XML document go out. CsvFile reads blocks and feeds
 * one line at a time to a CsvLineSplitter, which fills a CsvRecord; CsvMemberImport checks that
 * record, then updates or adds a member according to the CsvMapping. ImportNamesFile takes a text
 * file line by line and ends in FindOrAddMember. Both imports give a record or line its own
 * transaction, so what was stored before an error stays. The exports read the active members and
 * return text to the caller.
 */
#include "Tallyhall/ebu/MemberExchange.h"

#include "Tallyhall/globals/Globals.h"
#include "data/VezivoZEDadizaDezore.h"
#include "platform/base/Error.h"
#include "platform/fs/File.h"
#include "platform/fs/Files.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Win1252.h"

#include <algorithm>
#include <cmath>

using BridgeShares::NameParts;

namespace exchange {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr double kNewMemberHandicap = 50;

bool isBlank(char c) { return c == ' '; }

// Runs one record's changes in a transaction of its own: all of it is kept,
// or none of it.
template <class Work>
auto inTransaction(cDatabase& db, Work&& work) {
    // Declared ahead of the transaction, so it is released after the commit or the rollback, on
    // the way out of the function.
    DatabaseLevel level(db);
    auto& conn = db.connection();
    conn.BeginTrans();
    try {
        // Work without a result needs its own branch, since a void value cannot be held. In the
        // other branch the result is held in a variable so that the commit comes before the
        // return.
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            conn.CommitTrans();
        } else {
            auto result = work();
            conn.CommitTrans();
            return result;
        }
    } catch (...) {
        // A commit that fails lands here too, because it stands inside the try. The error goes on
        // to the caller after the rollback.
        conn.RollbackTrans();
        throw;
    }
}

// The next line of text from pos (the line end taken off): CR, CR LF or LF.
// False at the end of the text.
bool nextLine(const std::string& text, std::size_t& pos, std::string_view& line) {
    // The line handed out is a view into text, so text must outlive it and stay unchanged.
    if (pos >= text.size()) return false;
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
        line = std::string_view(text).substr(pos);
        pos = text.size();
        return true;
    }
    line = std::string_view(text).substr(pos, end - pos);
    pos = end + 1;
    // CR LF counts as one line end. In "a\r\nb" the CR is at 1, pos becomes 2, finds the LF there
    // and moves to 3, so the next line is "b" and not an empty one.
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    return true;
}

// The highest membership number there can be.
constexpr double kHighestMemberNumber = 2147483647.0;

// The club number a field gives: 0 when it is empty, not a number or below 1;
// -1 when it is past the highest membership number.
std::int32_t clubNumberOf(std::string_view text) {
    // Fractions are cut off: "12.7" gives 12 and "0.5" gives 0. The text "2147483648" is one past
    // the limit and gives -1, which refusalOf turns into a refusal before Store uses the number.
    if (!dz::rt::IsNumeric(text)) return 0;
    const double value = std::floor(dz::rt::CDbl(text));
    if (!(value >= 1)) return 0;
    if (value > kHighestMemberNumber) return -1;
    return static_cast<std::int32_t>(value);
}

void appendAssignment(std::string& list, std::string_view column, std::string_view value) {
    // The value goes into the SQL as it stands, so the caller must pass a finished literal: a text
    // through SQLString or a number.
    if (!list.empty()) list += ", ";
    list.append(column).append(" = ").append(value);
}

std::string asciiLower(std::string_view text) {
    // Changes the letters A to Z byte by byte and keeps the length, so a position found in the
    // result is also valid in the original text. ImportNamesFile relies on that when it replaces "
    // and ".
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

// ---- comma-separated records ---------------------------------------------------

CsvLineSplitter::CsvLineSplitter(CsvRecord& record) : record_(record) {
    // Clearing here lets the caller use one record for line after line. The splitter keeps a
    // reference to it, so the record must outlive the splitter.
    record_.fields.clear();
    record_.cut.clear();
    kept_.reserve(kCsvFieldMost);
}

void CsvLineSplitter::keep(char c, std::uint64_t count) {
    // length_ counts the whole field while kept_ stops growing at kCsvFieldMost. An enormous field
    // therefore takes little memory, and closeField can still tell that it was cut.
    length_ += count;
    const std::size_t room = kCsvFieldMost - kept_.size();
    kept_.append(static_cast<std::size_t>(std::min<std::uint64_t>(count, room)), c);
}

void CsvLineSplitter::keep(std::string_view run) {
    length_ += run.size();
    kept_.append(run.substr(0, kCsvFieldMost - kept_.size()));
}

void CsvLineSplitter::closeField() {
    // Columns past kCsvMostColumns are dropped, but the counters below are reset for them as well.
    // fields and cut grow together, so an index into one fits the other.
    if (record_.fields.size() < kCsvMostColumns) {
        // Decoding waits until the field is complete. Windows-1252 has one byte per character, so
        // the cut at kCsvFieldMost cannot split a character.
        record_.fields.push_back(dz::rt::fromWin1252(kept_));
        record_.cut.push_back(length_ > kCsvFieldMost);
    }
    kept_.clear();
    length_ = 0;
    blanks_ = 0;
}

void CsvLineSplitter::feed(std::string_view piece) {
    // The state outlives the call, so a line may arrive in pieces broken at arbitrary places. The
    // line ab , "c""d",e gives three fields: ab without its trailing blank, c"d with the doubled
    // quote made single, and e, which finish closes.
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        switch (state_) {
        case State::BeforeField:
            if (isBlank(c)) break;
            if (c == '"') {
                state_ = State::Quoted;
            } else if (c == ',') {
                // A comma where a field should start means an empty field: "a,,b" gives "a", ""
                // and "b".
                closeField();
            } else {
                keep(c);
                state_ = State::Unquoted;
            }
            break;
        case State::Unquoted: {
            // The text up to the next comma at once; blanks at the field's end
            // are no part of it, blanks followed by text are.
            const std::size_t comma = std::min(piece.find(',', i), piece.size());
            const std::string_view run = piece.substr(i, comma - i);
            const std::size_t last = run.find_last_not_of(' ');
            if (last == std::string_view::npos) {
                blanks_ += run.size();
            } else {
                // Blanks are held back until text follows them, even across pieces. With "Ann "
                // and then "Lee", the first piece leaves blanks_ at 1; the second writes that
                // blank and then "Lee", giving "Ann Lee".
                keep(' ', blanks_);
                keep(run.substr(0, last + 1));
                blanks_ = run.size() - last - 1;
            }
            // The loop's own step then passes the comma. Without a comma this is the end of the
            // piece, and the loop stops.
            i = comma;
            if (comma < piece.size()) {
                closeField();
                state_ = State::BeforeField;
            }
            break;
        }
        case State::Quoted: {
            const std::size_t quote = std::min(piece.find('"', i), piece.size());
            keep(piece.substr(i, quote - i));
            i = quote;
            // This quote may close the field or be the first of a doubled pair. The next character
            // decides, and it may come with the next piece.
            if (quote < piece.size()) state_ = State::QuoteSeen;
            break;
        }
        case State::QuoteSeen:
            if (c == '"') {
                keep('"');
                state_ = State::Quoted;
                break;
            }
            // The quote did close the field. The character after it still has to be judged, hence
            // the fall through to the next case.
            closeField();
            state_ = State::AfterQuoted;
            [[fallthrough]];
        case State::AfterQuoted:
            if (c == ',') state_ = State::BeforeField;
            else if (!isBlank(c)) state_ = State::Bad;
            break;
        case State::Bad:
            return;
        }
    }
}

bool CsvLineSplitter::finish() {
    switch (state_) {
    case State::BeforeField:
        // A line of blanks is one empty field; after a last comma, none.
        if (record_.fields.empty()) closeField();
        break;
    case State::Unquoted:
    case State::Quoted:
    case State::QuoteSeen:
        // A quoted field still open at the end of the line is closed with the text it has, so a
        // quoted field cannot run on into the next line.
        closeField();
        break;
    case State::AfterQuoted:
        break;
    case State::Bad:
        return false;
    }
    state_ = State::BeforeField;
    return true;
}

bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields) {
    CsvRecord record;
    CsvLineSplitter split(record);
    split.feed(line);
    const bool ok = split.finish();
    // Handed over for a bad line too: fields then holds what was closed before the bad place, so
    // the result must be checked first.
    fields = std::move(record.fields);
    return ok;
}

std::string BadCsvFormatMessage(std::int16_t lineNumber) {
    return "Bad CSV format on line " + std::to_string(lineNumber) + "of input file - comma missing after quoted field";
}

namespace {
// The size of the blocks a file is read in.
constexpr std::size_t kBlockSize = 64 * 1024;
} // namespace

CsvFile::CsvFile(Reader reader) : read_(std::move(reader)) {}

CsvFile::CsvFile(std::string_view bytes)
    : read_([text = std::make_shared<std::string>(bytes), at = std::size_t{0}](char* buffer,
                                                                              std::size_t size) mutable {
          // The reader works on its own copy of the bytes, so the caller's buffer may go away.
          // Once at reaches the size, n is 0, which fill takes as the end of the file.
          const std::size_t n = std::min(size, text->size() - at);
          std::copy_n(text->data() + at, n, buffer);
          at += n;
          return static_cast<long long>(n);
      }) {}

std::unique_ptr<CsvFile> CsvFile::Open(std::string_view path) {
    auto file = std::make_shared<dz::fs::File>(dz::fs::File::open(path, dz::fs::OpenMode::Read));
    // A null pointer tells the caller that there is no file to read, be it missing, not to be
    // opened or a folder.
    if (!file->isOpen() || file->isFolder()) return nullptr;
    // The reader shares ownership of the file and so keeps it open for as long as the reader
    // exists.
    return std::make_unique<CsvFile>(
        Reader([file](char* buffer, std::size_t size) { return file->read(buffer, size); }));
}

// True when another block is in; false at the end of the file or when it
// cannot be read (failed_).
bool CsvFile::fill() {
    // A read error is final: later calls do not try the file again, and Next keeps answering
    // Failed.
    if (failed_) return false;
    if (block_.size() != kBlockSize) block_.resize(kBlockSize);
    const long long n = read_(block_.data(), block_.size());
    // The reader answers with the number of bytes read, 0 at the end and a negative number for an
    // error. The last two both return false, and failed_ tells them apart.
    if (n < 0) failed_ = true;
    pos_ = 0;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n > 0;
}

// True when another line begins here (after the LF of a CR LF).
bool CsvFile::atLineStart() {
    if (pos_ == end_ && !fill()) return false;
    // The CR and LF of one line end may fall into different blocks. The LF is therefore skipped
    // when the next line is asked for, not when the CR is found. If it was the file's last byte,
    // no further line begins.
    if (afterCr_) {
        afterCr_ = false;
        if (block_[pos_] == '\n' && ++pos_ == end_ && !fill()) return false;
    }
    return true;
}

CsvFile::Result CsvFile::Next(CsvRecord& record, std::string& error) {
    for (;;) {
        if (!atLineStart()) {
            if (!failed_) return Result::End;
            error = kReadErrorMessage;
            return Result::Failed;
        }
        bool counted = true;
        try {
            // Lines are counted in 16 bits. An overflow is caught and noted, the line is still
            // read to its end, and the call then answers Failed.
            line_ = dz::rt::add16(line_, 1);
        } catch (const dz::com::Error&) {
            counted = false;
        }
        CsvLineSplitter split(record);
        bool empty = true;
        for (;;) {
            // One pass for each block the line touches. The part up to the line end, or the whole
            // rest of the block, goes to the splitter.
            const std::string_view rest(block_.data() + pos_, end_ - pos_);
            const std::size_t lineEnd = rest.find_first_of("\r\n");
            split.feed(rest.substr(0, lineEnd));
            // A line end at position 0 of a later block does not make the line empty: the flag was
            // already cleared by the earlier part.
            if (lineEnd != 0) empty = false;
            if (lineEnd != std::string_view::npos) {
                afterCr_ = rest[lineEnd] == '\r';
                pos_ += lineEnd + 1;
                break;
            }
            pos_ = end_;
            // No more data ends a last line that has no line end. A read error ends the loop in
            // the same way and is sorted out just below.
            if (!fill()) break;
        }
        if (failed_ || !counted) {
            error = kReadErrorMessage;
            return Result::Failed;
        }
        // Empty lines are skipped but have been counted, so the line numbers in messages match the
        // file. A line of blanks is not empty in this sense; it becomes a record with one empty
        // field.
        if (empty) continue;
        if (!split.finish()) {
            error = BadCsvFormatMessage(line_);
            return Result::Failed;
        }
        record.line = line_;
        return Result::Record;
    }
}

CsvFile::Result CsvFile::Next(std::vector<std::string>& fields, std::string& error) {
    CsvRecord record;
    const Result result = Next(record, error);
    // Replaces the caller's fields whatever the result; at the end of the file they become empty.
    fields = std::move(record.fields);
    return result;
}

std::string CsvMapping::value(const std::vector<std::string>& fields, int field) const {
    const int col = column[static_cast<std::size_t>(field)];
    // A negative column means the field is not mapped. A record shorter than the mapped column is
    // no error; the field simply counts as empty.
    if (col < 0 || static_cast<std::size_t>(col) >= fields.size()) return {};
    return dz::rt::Trim(fields[static_cast<std::size_t>(col)]);
}

std::int16_t GenderCode(std::string_view text) {
    const std::string t = dz::rt::Trim(text);
    if (t.empty()) return 0;
    // The first letter decides: "Male" gives 1, "f" gives 2 and anything else 0. EBUMembershipXml
    // turns the same codes back into M and F.
    const char c = t[0];
    if (c == 'M' || c == 'm') return 1;
    if (c == 'F' || c == 'f') return 2;
    return 0;
}

// 1 January 1800 stands for an unknown date of birth, both for new members and when the XML export
// finds no date.
double NoDate() { return dz::rt::DateSerial(1800, 1, 1); }

namespace {
// The label used in messages and the greatest length in characters, measured after trimming.
struct CsvFieldInfo {
    const char* name;
    std::size_t limit;
};
// In selector order. The limits are the sizes of the Members columns; the
// address, a long text column, takes a few lines; a full name is split into
// a first name, initials and a last name.
constexpr CsvFieldInfo kCsvFields[kCsvFieldCount] = {
    {"Title", 20},          {"Club number", kCsvFieldMost}, {"Nat. Assoc. No", 20},
    {"First Name", 50},     {"Middle Initials", 20},        {"Last Name", 50},
    {"Full Name", 120},     {"Gender", kCsvFieldMost},      {"Date of Birth", kCsvFieldMost},
    {"House no./name", 100}, {"Address", kCsvFieldMost},    {"Postcode", 20},
    {"Home phone", 50},     {"Work phone", 50},             {"Mobile", 50},
    {"Email address", 100}};
} // namespace

// The index is not checked here or in CsvFieldLimit; it must lie from 0 to kCsvFieldCount - 1.
const char* CsvFieldName(int field) { return kCsvFields[field].name; }
std::size_t CsvFieldLimit(int field) { return kCsvFields[field].limit; }

CsvMemberImport::CsvMemberImport(cDatabase& db, const cPolicies& policies, const CsvMapping& mapping)
    : db_(db), map_(mapping), today_(dz::rt::Today()) {
    // The due date and amount are worked out once, so members added by one import share them. If
    // the "Standard" policy is not found, the first policy is used.
    std::int16_t standard = policies.Find("Standard");
    if (standard < 1) standard = 1;
    nextDue_ = policies.NextDueDate(standard, today_);
    amount_ = policies.Amount(standard);
}

std::string CsvMemberImport::refusalOf(const CsvRecord& record) const {
    for (int f = 0; f < kCsvFieldCount; ++f) {
        if (!map_.selected(f)) continue;
        const std::size_t column = static_cast<std::size_t>(map_.column[static_cast<std::size_t>(f)]);
        // A column the record does not have reads as empty and cannot break a limit; this also
        // keeps isCut from being asked about it.
        if (column >= record.fields.size()) continue;
        // The place is spelt out only for a record that is refused: every
        // record of an import passes through here.
        const auto where = [&] {
            return "on line " + std::to_string(record.line) + ", column " + std::to_string(column + 1) +
                   " of input file - ";
        };
        const std::string value = map_.value(record.fields, f);
        // The length alone is not enough where the limit is kCsvFieldMost: the splitter has
        // already cut such a field to that size, so only isCut shows that there was more.
        if (record.isCut(column) || dz::rt::Len(value) > kCsvFields[f].limit)
            return "Field too long " + where() + std::string(kCsvFields[f].name) + " takes at most " +
                   std::to_string(kCsvFields[f].limit) + " characters";
        if (f == csvClubNumber && clubNumberOf(value) < 0)
            return "Club number too large " + where() + "the highest is " +
                   std::to_string(static_cast<std::int32_t>(kHighestMemberNumber));
    }
    return {};
}

CsvMemberImport::Outcome CsvMemberImport::Store(const std::vector<std::string>& fields) {
    CsvRecord record;
    record.fields = fields;
    return Store(record);
}

CsvMemberImport::Outcome CsvMemberImport::Store(const CsvRecord& record) {
    // Checked before anything is written, so a refused record leaves the database alone. The text
    // is replaced on each call and must be read before the next Store.
    refusal_ = refusalOf(record);
    if (!refusal_.empty()) return Outcome::Refused;
    const std::vector<std::string>& fields = record.fields;
    auto v = [&](int field) { return map_.value(fields, field); };
    const std::int32_t clubNumber = clubNumberOf(v(csvClubNumber));
    // A mapped full name takes precedence; the separate first name, initials and last name columns
    // are then not read.
    const bool fullNameMode = map_.selected(csvFullName);
    NameParts names;
    if (fullNameMode) {
        names = BridgeShares::SplitName(v(csvFullName));
    } else {
        names.FirstName = v(csvFirstName);
        names.MiddleInitials = v(csvMiddleInitials);
        names.LastName = v(csvLastName);
    }
    std::string fuzzedFirst, fuzzedLast;
    // The fuzzed forms are needed when an existing member is updated; AddMember is given the plain
    // names.
    VezivoZEDadizaDezore::GetFuzzedNames(fuzzedFirst, fuzzedLast, names);

    // Commas become line ends, so "1 High St,Ashby" is stored as two lines. This comes before the
    // split, which therefore works on the address in lines.
    std::string address = dz::rt::Replace(v(csvAddress), ",", kCrLf);
    std::string house, postcode;
    if (map_.splitAddresses) {
        SplitHouseAndPostcode(address, house, postcode);
    } else {
        house = v(csvHouse);
        postcode = v(csvPostcode);
    }
    const std::int16_t gender = GenderCode(v(csvGender));
    double dob = NoDate();
    // Rounding down drops a time of day. A date that cannot be read leaves the NoDate value.
    if (auto date = dz::rt::parseDate(v(csvDateOfBirth))) dob = std::floor(*date);

    // The member the record matches is looked up in the record's transaction,
    // so that no other program can add or change that member in between.
    return inTransaction(db_, [&] {
        // The club number is tried first, then the name. With number 7 in the record: if member 7
        // exists, that member is updated whatever the name; if not, but the name belongs to member
        // 3, it is a clash and nothing changes; if neither is found, a member is added with number
        // 7. Without a number, the name alone finds member 3 and updates it.
        std::int32_t match = clubNumber > 0 && db_.MemberExists(clubNumber) ? clubNumber : 0;
        if (match == 0) match = db_.GetMembershipID(names.FirstName, names.MiddleInitials, names.LastName);
        if (match > 0 && clubNumber > 0 && match != clubNumber) return Outcome::Clash;
        if (match > 0) {
            updateMember(match, fields, names, fuzzedFirst, fuzzedLast, gender, address, house, postcode);
            return Outcome::Imported;
        }
        db_.AddMember(v(csvTitle), names.FirstName, names.MiddleInitials, names.LastName, kNewMemberHandicap,
                      "Standard", today_, today_, nextDue_, amount_, clubNumber, "", gender, dob, v(csvEBUNumber),
                      house, address, postcode, v(csvEmail), v(csvHomePhone), v(csvWorkPhone), v(csvMobile), "",
                      false, "");
        return Outcome::Imported;
    });
}

void CsvMemberImport::updateMember(std::int32_t match, const std::vector<std::string>& fields, const NameParts& names,
                                   const std::string& fuzzedFirst, const std::string& fuzzedLast,
                                   std::int16_t gender, const std::string& address, const std::string& house,
                                   const std::string& postcode) {
    auto v = [&](int field) { return map_.value(fields, field); };
    const bool fullNameMode = map_.selected(csvFullName);
    const auto S = [](std::string_view text) { return cDatabase::SQLString(text); };
    // Only mapped columns enter the list, so the others keep their values. A mapped column that is
    // empty in the record does overwrite the stored value with an empty one.
    std::string list;
    if (map_.selected(csvTitle)) appendAssignment(list, "Title", S(v(csvTitle)));
    if (map_.selected(csvFirstName) || fullNameMode) {
        appendAssignment(list, "FirstName", S(names.FirstName));
        appendAssignment(list, "FuzzedFirstName", S(fuzzedFirst));
    }
    if (map_.selected(csvMiddleInitials) || fullNameMode)
        appendAssignment(list, "MiddleInitials", S(names.MiddleInitials));
    if (map_.selected(csvLastName) || fullNameMode) {
        appendAssignment(list, "LastName", S(names.LastName));
        appendAssignment(list, "FuzzedLastName", S(fuzzedLast));
    }
    if (map_.selected(csvGender)) appendAssignment(list, "Sex", std::to_string(gender));
    if (map_.selected(csvEBUNumber)) appendAssignment(list, "EBUNumber", S(v(csvEBUNumber)));
    if (map_.selected(csvAddress)) {
        appendAssignment(list, "Address", S(address));
        // With split addresses the house and postcode come out of the address, so they are set
        // along with it and their own columns, handled below, are passed over.
        if (map_.splitAddresses) {
            appendAssignment(list, "HouseID", S(house));
            appendAssignment(list, "PostCode", S(postcode));
        }
    }
    if (!map_.splitAddresses) {
        if (map_.selected(csvHouse)) appendAssignment(list, "HouseID", S(house));
        if (map_.selected(csvPostcode)) appendAssignment(list, "PostCode", S(postcode));
    }
    if (map_.selected(csvHomePhone)) appendAssignment(list, "HomePhone", S(v(csvHomePhone)));
    if (map_.selected(csvWorkPhone)) appendAssignment(list, "WorkPhone", S(v(csvWorkPhone)));
    if (map_.selected(csvMobile)) appendAssignment(list, "MobilePhone", S(v(csvMobile)));
    if (map_.selected(csvEmail)) appendAssignment(list, "email", S(v(csvEmail)));
    // Without an assignment the Update statement would have no Set part and could not run.
    if (list.empty()) return;
    // A member whose name changes leaves one group of namesakes and may join
    // another: the flags of both are worked out again, as the member dialog
    // does when it renames.
    const bool setsFirst = map_.selected(csvFirstName) || fullNameMode;
    const bool setsLast = map_.selected(csvLastName) || fullNameMode;
    std::string oldFirst, oldInitials, oldLast;
    bool retired = false;
    // The old names must be read before the Update, which overwrites them. They are not asked for
    // when the import sets neither first nor last name.
    const bool known = (setsFirst || setsLast) && db_.GetMembersNames(match, oldFirst, oldInitials, oldLast, retired);
    db_.Execute("Update Members Set " + list + " Where MembershipNumber = " + std::to_string(match));
    if (!known) return;
    // The names as they now read back: a name the update writes is stored
    // trimmed (SQLString), one it leaves keeps what it had.
    const std::string newFirst = setsFirst ? dz::rt::Trim(names.FirstName) : oldFirst;
    const std::string newLast = setsLast ? dz::rt::Trim(names.LastName) : oldLast;
    if (newFirst != oldFirst || newLast != oldLast) {
        db_.SetNameUniquenessFlagsAround(oldFirst, oldLast);
        db_.SetNameUniquenessFlagsAround(newFirst, newLast);
    }
}

// ---- names files -----------------------------------------------------------------

std::string SplitNameAndHandicap(std::string_view line, double& handicap) {
    const std::string text = BridgeShares::CollapseWhitespace(line, true);
    // The default stands unless a usable number follows the "@". "Ann Lee@45" gives "Ann Lee" and
    // 45; "Ann Lee@120" gives the same name and leaves 50; "Ann@Lee" has no number and keeps its
    // whole text.
    handicap = kNewMemberHandicap;
    const std::size_t at = text.find('@');
    if (at == std::string::npos) return text;
    std::string names = text.substr(0, at);
    const std::string suffix = text.substr(at + 1);
    if (suffix.empty()) return names;
    if (dz::rt::IsNumeric(suffix)) {
        const double value = dz::rt::CDbl(suffix);
        if (value > 0 && value < 100) handicap = value;
        return names;
    }
    return names + "@" + suffix;
}

void SplitPairNames(std::string_view text, NameParts& first, NameParts& second) {
    const std::string names = BridgeShares::CollapseWhitespace(text, true);
    const std::size_t amp = names.find('&');
    // Without an "&" the whole text is the first name and the second stays empty.
    first = BridgeShares::SplitName(names.substr(0, amp));
    second = amp == std::string::npos ? NameParts{} : BridgeShares::SplitName(names.substr(amp + 1));
    // Lets a couple share the last name written once: if the first side has none, it takes the
    // second's. It does not work the other way round.
    if (first.LastName.empty() && !second.LastName.empty()) first.LastName = second.LastName;
}

std::int32_t FindOrAddMember(cDatabase& db, const cPolicies& policies, const NameParts& names, double /*handicap*/) {
    DatabaseLevel level(db);
    bool retired = false;
    // Finds retired members as well, so someone who returns gets the old record back instead of a
    // second one.
    std::int32_t id = db.GetMembershipID(names.FirstName, names.MiddleInitials, names.LastName, retired);
    if (id < 1) {
        const double today = dz::rt::Today();
        id = db.AddMember("", names.FirstName, names.MiddleInitials, names.LastName, kNewMemberHandicap, "Standard",
                          today, today, policies.NextDueDate(1, today), policies.Amount(1), 0, "", 0, NoDate(), "",
                          "", "", "", "", "", "", "", "", false, "");
    } else if (retired) {
        // The member is made active before the namesake flags are worked out, so that the flags
        // are set from the new state.
        db.Execute("Update Members set Active = 1 Where MembershipNumber = " + std::to_string(id));
        db.SetNameUniquenessFlagsAround(names.FirstName, names.LastName);
    }
    return id;
}

namespace {
// A side of a pair line that names no one: nothing, or only the pair's "&"
// again ("& &").
bool isNameless(const NameParts& n) {
    // An empty text has no character other than "&" either, so it also counts as nameless.
    return (n.FirstName + n.MiddleInitials + n.LastName).find_first_not_of('&') == std::string::npos;
}
} // namespace

void ImportNamesFile(cDatabase& db, const cPolicies& policies, std::string_view path) {
    try {
        auto bytes = dz::fs::readFile(path);
        if (!bytes) throw dz::com::Error(53, "Tallyhall", "File not found");
        // raw points into this text in the loop below, so it has to live as long as the loop.
        const std::string text = dz::rt::fromWin1252(*bytes);
        DatabaseLevel level(db);
        std::size_t pos = 0;
        std::string_view raw;
        while (nextLine(text, pos, raw)) {
            double handicap = kNewMemberHandicap;
            std::string names = SplitNameAndHandicap(raw, handicap);
            names = BridgeShares::CollapseWhitespace(names, true);
            if (names.empty()) continue;
            if (names.find('&') == std::string::npos) {
                // The blanks around the word keep names such as "Sandy" whole. "John Lee and Ann
                // Lee" becomes "John Lee & Ann Lee"; a line that already has an "&" is left alone.
                const std::size_t andAt = asciiLower(names).find(" and ");
                if (andAt != std::string::npos) names.replace(andAt, 5, " & ");
            }
            if (names.find('&', 1) != std::string::npos) {
                NameParts first, second;
                SplitPairNames(names, first, second);
                // A side of the "&" without a name ("John &", "& &") adds no
                // nameless member: the other name alone is imported.
                const bool hasFirst = !isNameless(first), hasSecond = !isNameless(second);
                if (hasFirst && hasSecond) {
                    // Both members and their partnership are stored together: if the second member
                    // or the partnership fails, the first is not left behind alone.
                    inTransaction(db, [&] {
                        const std::int32_t a = FindOrAddMember(db, policies, first, handicap);
                        const std::int32_t b = FindOrAddMember(db, policies, second, handicap);
                        db.MakeRegularPartnership(a, b, -1, false, "");
                    });
                } else if (hasFirst || hasSecond) {
                    inTransaction(db, [&] { FindOrAddMember(db, policies, hasFirst ? first : second, handicap); });
                }
            } else {
                const NameParts single = BridgeShares::SplitName(names);
                inTransaction(db, [&] { FindOrAddMember(db, policies, single, handicap); });
            }
        }
    } catch (const dz::com::Error& e) {
        // The error is raised again under one source name with its description kept. It ends the
        // import, but lines before the failing one are already committed.
        dz::com::raise("Tallyhall", e.description());
    }
}

// ---- exports -----------------------------------------------------------------------

std::string DistributionList(cDatabase& db) {
    DatabaseLevel level(db);
    auto rs = db.OpenRecordset("Select email from Members where Active <> 0");
    std::string list;
    while (!rs->Eof()) {
        // Members without an address are passed over, so no empty entries or doubled separators
        // appear: two addresses give "a; b".
        const std::string email = cDatabase::GetTextField(*rs, "email", true);
        if (!email.empty()) {
            if (!list.empty()) list += "; ";
            list += email;
        }
        rs->MoveNext();
    }
    rs->Close();
    return list;
}

namespace {

// What XML 1.0 can hold: tab, line ends and everything from space up but
// U+FFFE and U+FFFF (surrogates are never well-formed UTF-8).
bool xmlCanHold(char32_t c) { return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : c == '\t' || c == '\n' || c == '\r'; }

// The text with what XML 1.0 cannot hold left out, and bytes that are no
// UTF-8 (overlong forms included). A name pasted or imported with such a
// character would otherwise make the file unreadable.
std::string xmlCharactersOnly(std::string_view text) { return dz::rt::keepCodePoints(text, xmlCanHold); }

// Characters XML cannot hold go first, then the rest is escaped, so the escapes are added to text
// that is already filtered.
std::string xmlText(std::string_view text) { return BridgeShares::HtmlEscape(xmlCharactersOnly(text)); }

} // namespace

std::string EBUMembershipXml(cDatabase& db) {
    DatabaseLevel level(db);
    // Stays "?" when ClubNames has no row; otherwise the row with the highest ClubID gives the
    // number.
    std::string clubNumber = "?";
    {
        auto rs = db.OpenRecordset("Select ClubEBUNumber from ClubNames Order by ClubID Desc");
        if (!rs->Eof()) clubNumber = cDatabase::GetTextField(*rs, "ClubEBUNumber", true);
        rs->Close();
    }
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kCrLf;
    xml += "<memberlist club=\"" + xmlText(clubNumber) + "\" name=\"" + xmlText(db.LatestClubName()) + "\">" +
           kCrLf;
    // Members born in 1989 or later are young members: fewer than 22 year
    // boundaries lie between their birth and 1 April 2010.
    const double youngReference = dz::rt::DateSerial(2010, 4, 1);
    auto rs = db.OpenRecordset("Select * from Members Where Active <> 0");
    while (!rs->Eof()) {
        auto text = [&](const char* field) { return xmlText(cDatabase::GetTextField(*rs, field, false)); };
        // Writes the value unchanged, so the caller must have escaped it, as the text helper and
        // xmlText do.
        auto element = [&](const char* name, const std::string& value) {
            xml += std::string("  <") + name + ">" + value + "</" + name + ">" + kCrLf;
        };
        std::string phone = cDatabase::GetTextField(*rs, "HomePhone", true);
        // The first number that is not empty is used: home, then mobile, then work.
        if (phone.empty()) phone = cDatabase::GetTextField(*rs, "MobilePhone", true);
        if (phone.empty()) phone = cDatabase::GetTextField(*rs, "WorkPhone", true);
        const std::int32_t sex = cDatabase::GetNumericField(*rs, "Sex", 0);
        xml += std::string("<member>") + kCrLf;
        element("forename", text("FirstName"));
        element("surname", text("LastName"));
        element("title", text("Title"));
        // A code other than 1 or 2 gives an empty element rather than none.
        element("gender", sex == 1 ? "M" : sex == 2 ? "F" : "");
        element("postcode", text("PostCode"));
        element("house", text("HouseID"));
        element("ebu_number", text("EBUNumber"));
        element("telephone", xmlText(phone));
        element("email", text("email"));
        const double dob = cDatabase::GetDateField(*rs, "DOB", NoDate());
        // Counted in calendar years: a birth on 31 December 1989 gives 21 and is written, one in
        // 1988 gives 22 and is not. An unknown date reads as 1800, gives 210 and is left out as
        // well.
        if (dz::rt::DateDiff("yyyy", dob, youngReference) < 22) {
            xml += "  <dob day=\"" + dz::rt::FormatDate(dob, "dd") + "\" month=\"" + dz::rt::FormatDate(dob, "mm") +
                   "\" year =\"" + dz::rt::FormatDate(dob, "yyyy") + "\" />" + kCrLf;
        }
        xml += std::string("</member>") + kCrLf;
        rs->MoveNext();
    }
    rs->Close();
    xml += std::string("</memberlist>") + kCrLf;
    return xml;
}

} // namespace exchange
