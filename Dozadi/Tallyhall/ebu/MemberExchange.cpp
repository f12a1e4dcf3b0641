#include "Tallyhall/ebu/MemberExchange.h"

#include "Tallyhall/globals/Globals.h"
#include "data/VezivoZEDadizaDezore.h"
#include "platform/base/Error.h"
#include "platform/fs/Files.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Win1252.h"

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
    DatabaseLevel level(db);
    auto& conn = db.connection();
    conn.BeginTrans();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            conn.CommitTrans();
        } else {
            auto result = work();
            conn.CommitTrans();
            return result;
        }
    } catch (...) {
        conn.RollbackTrans();
        throw;
    }
}

// The next line of text from pos (the line end taken off): CR, CR LF or LF.
// False at the end of the text.
bool nextLine(const std::string& text, std::size_t& pos, std::string_view& line) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
        line = std::string_view(text).substr(pos);
        pos = text.size();
        return true;
    }
    line = std::string_view(text).substr(pos, end - pos);
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    return true;
}

std::int32_t clubNumberOf(std::string_view text) {
    if (!dz::rt::IsNumeric(text)) return 0;
    const double value = std::floor(dz::rt::CDbl(text));
    if (!(value >= 1) || value > 2147483647.0) return 0;
    return static_cast<std::int32_t>(value);
}

void appendAssignment(std::string& list, std::string_view column, std::string_view value) {
    if (!list.empty()) list += ", ";
    list.append(column).append(" = ").append(value);
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

// ---- comma-separated records ---------------------------------------------------

bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t pos = 0;
    const std::size_t n = line.size();
    for (;;) {
        while (pos < n && isBlank(line[pos])) ++pos;
        if (pos >= n) {
            // A line of blanks is one empty field; after a last comma, none.
            if (fields.empty()) fields.emplace_back();
            return true;
        }
        if (line[pos] == '"') {
            std::string field;
            ++pos;
            while (pos < n) {
                if (line[pos] == '"') {
                    if (pos + 1 < n && line[pos + 1] == '"') {
                        field += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                field += line[pos++];
            }
            fields.push_back(std::move(field));
            while (pos < n && isBlank(line[pos])) ++pos;
            if (pos >= n) return true;
            if (line[pos] != ',') return false;
            ++pos;
            if (pos >= n) return true;
            continue;
        }
        const std::size_t comma = line.find(',', pos);
        const std::string_view raw = line.substr(pos, comma == std::string_view::npos ? n - pos : comma - pos);
        fields.push_back(dz::rt::Trim(raw));
        if (comma == std::string_view::npos) return true;
        pos = comma + 1;
        if (pos >= n) return true;
    }
}

std::string BadCsvFormatMessage(std::int16_t lineNumber) {
    return "Bad CSV format on line " + std::to_string(lineNumber) + "of input file - comma missing after quoted field";
}

CsvFile::CsvFile(std::string_view bytes) : text_(dz::rt::fromWin1252(bytes)) {}

CsvFile::Result CsvFile::Next(std::vector<std::string>& fields, std::string& error) {
    std::string_view line;
    for (;;) {
        if (!nextLine(text_, pos_, line)) return Result::End;
        try {
            line_ = dz::rt::add16(line_, 1);
        } catch (const dz::com::Error&) {
            error = kReadErrorMessage;
            return Result::Failed;
        }
        if (!line.empty()) break;
    }
    if (!SplitCsvLine(line, fields)) {
        error = BadCsvFormatMessage(line_);
        return Result::Failed;
    }
    return Result::Record;
}

std::string CsvMapping::value(const std::vector<std::string>& fields, int field) const {
    const int col = column[static_cast<std::size_t>(field)];
    if (col < 0 || static_cast<std::size_t>(col) >= fields.size()) return {};
    return dz::rt::Trim(fields[static_cast<std::size_t>(col)]);
}

std::int16_t GenderCode(std::string_view text) {
    const std::string t = dz::rt::Trim(text);
    if (t.empty()) return 0;
    const char c = t[0];
    if (c == 'M' || c == 'm') return 1;
    if (c == 'F' || c == 'f') return 2;
    return 0;
}

double NoDate() { return dz::rt::DateSerial(1800, 1, 1); }

CsvMemberImport::CsvMemberImport(cDatabase& db, const cPolicies& policies, const CsvMapping& mapping)
    : db_(db), map_(mapping), today_(dz::rt::Today()) {
    std::int16_t standard = policies.Find("Standard");
    if (standard < 1) standard = 1;
    nextDue_ = policies.NextDueDate(standard, today_);
    amount_ = policies.Amount(standard);
}

CsvMemberImport::Outcome CsvMemberImport::Store(const std::vector<std::string>& fields) {
    auto v = [&](int field) { return map_.value(fields, field); };
    const std::int32_t clubNumber = clubNumberOf(v(csvClubNumber));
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
    VezivoZEDadizaDezore::GetFuzzedNames(fuzzedFirst, fuzzedLast, names);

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
    if (auto date = dz::rt::parseDate(v(csvDateOfBirth))) dob = std::floor(*date);

    // The member the record matches is looked up in the record's transaction,
    // so that no other program can add or change that member in between.
    return inTransaction(db_, [&] {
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
    if (list.empty()) return;
    // A member whose name changes leaves one group of namesakes and may join
    // another: the flags of both are worked out again, as the member dialog
    // does when it renames.
    const bool setsFirst = map_.selected(csvFirstName) || fullNameMode;
    const bool setsLast = map_.selected(csvLastName) || fullNameMode;
    std::string oldFirst, oldInitials, oldLast;
    bool retired = false;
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
    first = BridgeShares::SplitName(names.substr(0, amp));
    second = amp == std::string::npos ? NameParts{} : BridgeShares::SplitName(names.substr(amp + 1));
    if (first.LastName.empty() && !second.LastName.empty()) first.LastName = second.LastName;
}

std::int32_t FindOrAddMember(cDatabase& db, const cPolicies& policies, const NameParts& names, double /*handicap*/) {
    DatabaseLevel level(db);
    bool retired = false;
    std::int32_t id = db.GetMembershipID(names.FirstName, names.MiddleInitials, names.LastName, retired);
    if (id < 1) {
        const double today = dz::rt::Today();
        id = db.AddMember("", names.FirstName, names.MiddleInitials, names.LastName, kNewMemberHandicap, "Standard",
                          today, today, policies.NextDueDate(1, today), policies.Amount(1), 0, "", 0, NoDate(), "",
                          "", "", "", "", "", "", "", "", false, "");
    } else if (retired) {
        db.Execute("Update Members set Active = 1 Where MembershipNumber = " + std::to_string(id));
        db.SetNameUniquenessFlagsAround(names.FirstName, names.LastName);
    }
    return id;
}

namespace {
// A side of a pair line that names no one: nothing, or only the pair's "&"
// again ("& &").
bool isNameless(const NameParts& n) {
    return (n.FirstName + n.MiddleInitials + n.LastName).find_first_not_of('&') == std::string::npos;
}
} // namespace

void ImportNamesFile(cDatabase& db, const cPolicies& policies, std::string_view path) {
    try {
        auto bytes = dz::fs::readFile(path);
        if (!bytes) throw dz::com::Error(53, "Tallyhall", "File not found");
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
        dz::com::raise("Tallyhall", e.description());
    }
}

// ---- exports -----------------------------------------------------------------------

std::string DistributionList(cDatabase& db) {
    DatabaseLevel level(db);
    auto rs = db.OpenRecordset("Select email from Members where Active <> 0");
    std::string list;
    while (!rs->Eof()) {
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

std::string xmlText(std::string_view text) { return BridgeShares::HtmlEscape(xmlCharactersOnly(text)); }

} // namespace

std::string EBUMembershipXml(cDatabase& db) {
    DatabaseLevel level(db);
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
        auto element = [&](const char* name, const std::string& value) {
            xml += std::string("  <") + name + ">" + value + "</" + name + ">" + kCrLf;
        };
        std::string phone = cDatabase::GetTextField(*rs, "HomePhone", true);
        if (phone.empty()) phone = cDatabase::GetTextField(*rs, "MobilePhone", true);
        if (phone.empty()) phone = cDatabase::GetTextField(*rs, "WorkPhone", true);
        const std::int32_t sex = cDatabase::GetNumericField(*rs, "Sex", 0);
        xml += std::string("<member>") + kCrLf;
        element("forename", text("FirstName"));
        element("surname", text("LastName"));
        element("title", text("Title"));
        element("gender", sex == 1 ? "M" : sex == 2 ? "F" : "");
        element("postcode", text("PostCode"));
        element("house", text("HouseID"));
        element("ebu_number", text("EBUNumber"));
        element("telephone", xmlText(phone));
        element("email", text("email"));
        const double dob = cDatabase::GetDateField(*rs, "DOB", NoDate());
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
