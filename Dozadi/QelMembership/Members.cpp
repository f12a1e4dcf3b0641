// MembershipDatabase: finding members, their names and numbers, adding and
// retiring them, handicaps, regular pairs, e-mail addresses and strata.
#include "QelMembership/DatabaseObject.h"

#include "QelMembership/Internal.h"
#include "data/VezivoZEDadizaDezore.h"
#include "data/cPartnership.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"

#include <vector>

namespace qelmembership {

using dz::com::Variant;

namespace {

std::string num(std::int32_t n) { return std::to_string(n); }

// Due date and amount of a new member's subscription, from the "Standard"
// policy.
void newMemberSubsDueDate(cDatabase& d, double& dueDate, double& amount) {
    const double today = dz::rt::Today();
    // A calendar year rather than 365 days: 10 March 2024 leads to 10 March 2025, and 29 February
    // to 28 February.
    const double nextYear = dz::rt::DateAdd("yyyy", 1, today);
    DatabaseLevel level(d);
    auto rs = d.OpenRecordset("Select Subs, SpecificDate, SubsDueDate From ClubPolicies Where MemberType = " +
                              cDatabase::SQLString("Standard"));
    // Without a "Standard" policy the member owes nothing and falls due a year from today. Both
    // out parameters are set on every path, so callers can pass them straight on to AddMember.
    if (rs->Eof()) {
        amount = 0;
        dueDate = nextYear;
        return;
    }
    amount = cDatabase::GetNonIntegerField(rs, "Subs", 0);
    if (cDatabase::GetNumericField(rs, "SpecificDate", 0) == 0) {
        dueDate = nextYear;
        return;
    }
    // Only the month and day of this date are used. If the fallback nextYear comes back, the steps
    // below arrive at nextYear again, because its day in the current year is not later than today.
    double fixed = cDatabase::GetDateField(rs, "SubsDueDate", nextYear);
    int year = dz::rt::Year(today);
    // A fixed date of 29 February rolls over to 1 March in the years without one.
    dueDate = dz::rt::DateSerial(year, dz::rt::Month(fixed), dz::rt::Day(fixed));
    // The due date must lie strictly after today. With 1 April stored, 10 March 2024 gives 1 April
    // 2024, while 1 April 2024 itself already gives 1 April 2025.
    if (!(dueDate > today)) dueDate = dz::rt::DateSerial(year + 1, dz::rt::Month(fixed), dz::rt::Day(fixed));
}

} // namespace

// ---------------------------------------------------------------------------
// Finding members

std::int32_t MembershipDatabase::FindMember(const std::string& name, bool exactMatchRequired) {
    // The search runs in two stages: first the full name as split, then, unless an exact match is
    // required, the active members with the same first and last name whose initials are
    // compatible. The answer is -1 when nobody fits or more than one does.
    BridgeShares::NameParts parts = BridgeShares::SplitName(name);
    cDatabase& d = db();
    DatabaseLevel level(d);
    bool retired = false;
    std::int32_t id = d.GetMembershipID(parts.FirstName, parts.MiddleInitials, parts.LastName, retired);
    // A retired member is no answer here, but does not end the search: an active namesake may
    // still turn up in the looser query below.
    if (id != -1 && !retired) return id;
    if (exactMatchRequired) return -1;
    std::vector<Variant> names;
    std::string sql = "Select MembershipNumber, MiddleInitials From Members Where Active <> 0 And " +
                      cDatabase::NameIs("FirstName", parts.FirstName, names);
    // The same vector passes through both NameIs calls in the order their conditions stand in the
    // text, and then goes to OpenRecordset with it. Keep the order of the conditions and of the
    // calls in step.
    sql += " And " + cDatabase::NameIs("LastName", parts.LastName, names);
    auto rs = d.OpenRecordset(sql, names);
    std::int32_t found = -1;
    for (; !rs->Eof(); rs->MoveNext()) {
        std::string initials = cDatabase::GetTextField(rs, "MiddleInitials", false, "");
        if (VezivoZEDadizaDezore::InitialsMatchCode(initials, parts.MiddleInitials) > 1) {
            // Two members the initials could both mean: no answer.
            if (found != -1) return -1;
            found = cDatabase::GetNumericField(rs, "MembershipNumber", -1);
        }
    }
    return found;
}

dz::com::SafeArray MembershipDatabase::FindNearestMatches(const std::string& name) {
    // "No match" is an array with the single number 0, not an empty array, so a caller has to
    // check for 0 before taking the first element as a member.
    auto none = [] { return dz::com::SafeArray::of(dz::com::VT_I4, 0, {Variant(std::int32_t{0})}); };
    if (name.empty()) return none();
    cPlayerDetails wanted;
    // The fuzzed names only narrow the rows; MatchWeight then decides who is kept and in what
    // order. A name part that is empty adds no condition, so a surname alone is compared with
    // every active member whose fuzzed surname agrees.
    wanted.SetName(name);
    std::string where = "Active <> 0";
    if (!wanted.FirstName().empty())
        where += " And FuzzedFirstName = " + cDatabase::SQLString(wanted.FuzzedFirstName());
    if (!wanted.Surname().empty()) where += " And FuzzedLastName = " + cDatabase::SQLString(wanted.FuzzedSurname());
    cDatabase& d = db();
    DatabaseLevel level(d);
    auto rs = d.OpenRecordset(std::string("Select ") + kMemberColumns + " From Members Where " + where);
    struct Match {
        std::int16_t weight;
        std::int32_t number;
    };
    // Kept sorted by falling weight while the rows are read. With weights 5 and 3 in the list, a
    // new 4 goes between them and a new 3 goes after the old one.
    std::vector<Match> list;
    for (; !rs->Eof(); rs->MoveNext()) {
        auto candidate = PlayerFromMemberRecord(*rs);
        std::int16_t w = wanted.MatchWeight(*candidate);
        if (w <= 0) continue;
        // In front of the first lower weight: equal weights keep the rows' order.
        auto at = list.begin();
        while (at != list.end() && at->weight >= w) ++at;
        list.insert(at, Match{w, candidate->MembershipNumber});
    }
    rs->Close();
    if (list.empty()) return none();
    // The answer's elements are numbered from 1, hence i + 1 below, with the best match first.
    auto answer = dz::com::SafeArray::vector(dz::com::VT_I4, 1, static_cast<std::int32_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        answer.set(static_cast<std::int32_t>(i + 1), Variant(list[i].number));
    return answer;
}

bool MembershipDatabase::IsValidMemberID(std::int32_t memberId) { return db().MemberExists(memberId); }

// The club's own numbers win: if 1234 is a membership number, it is returned even when another
// member has 1234 as EBU number. Only a number no member holds is looked up as an EBU number,
// which is compared as text. The answer is -1 when neither fits.
std::int32_t MembershipDatabase::EnteredNumberToClubNumber(std::int32_t enteredNumber) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    if (d.MemberExists(enteredNumber)) return enteredNumber;
    auto rs = d.OpenRecordset("Select MembershipNumber From Members Where EBUNumber = " +
                              cDatabase::SQLString(num(enteredNumber)));
    return rs->Eof() ? -1 : cDatabase::GetNumericField(rs, "MembershipNumber", -1);
}

// ---------------------------------------------------------------------------
// Names and numbers of one member

std::string MembershipDatabase::GetNameAndEBUNumber(std::int32_t memberNo, std::int16_t nameFormat,
                                                    std::string& ebuNumber, const std::string& defaultName) {
    auto p = FindMemberRecord(memberNo, defaultName);
    ebuNumber = p->EBUNumber;
    return p->Name(nameFormat);
}

std::int32_t MembershipDatabase::findMemberByNumber(std::int32_t numberAsPassed, std::int16_t nameFormat,
                                                    std::string& ebuNumber, std::string& nameString,
                                                    const std::string& defaultName) {
    auto p = FindMemberRecord(numberAsPassed, defaultName);
    ebuNumber = p->EBUNumber;
    nameString = p->Name(nameFormat);
    // The number comes from the record found, not from the argument, so the caller learns which
    // member the name and EBU number belong to.
    return p->MembershipNumber;
}

std::string MembershipDatabase::GetEBUNoAndNames(std::int32_t memberNo, std::string& firstName, std::string& initials,
                                                 std::string& lastName) {
    auto p = FindMemberRecord(memberNo, "");
    firstName = p->FirstName();
    initials = p->Initials();
    lastName = p->Surname();
    return p->EBUNumber;
}

void MembershipDatabase::SetEBUNumber(std::int32_t memberNo, const std::string& ebuNo) {
    // -1 stands for "no member" throughout these methods, so there is no row to update.
    if (memberNo == -1) return;
    db().Execute("Update Members Set EBUNumber = " + cDatabase::SQLString(ebuNo) +
                 " Where MembershipNumber = " + num(memberNo));
}

// Retired members are included here, unlike in AllEmailAddresses. An unknown number gives an empty
// string, the same as a member without an address.
std::string MembershipDatabase::MembersEmailAddress(std::int32_t memberNo) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    auto rs = d.OpenRecordset("Select email From Members Where MembershipNumber = " + num(memberNo));
    return rs->Eof() ? std::string() : cDatabase::GetTextField(rs, "email", true, "");
}

dz::com::Ref<dz::com::Collection> MembershipDatabase::AllEmailAddresses() {
    auto all = dz::com::makeObject<dz::com::Collection>();
    cDatabase& d = db();
    DatabaseLevel level(d);
    auto rs = d.OpenRecordset("Select email From Members Where Active <> 0");
    for (; !rs->Eof(); rs->MoveNext()) {
        std::string address = cDatabase::GetTextField(rs, "email", true, "");
        // The address serves as its own key, so members sharing one address contribute it once.
        // The key must be tested before Add, since a collection key can be used only once.
        if (address.empty() || all->hasKey(address)) continue;
        all->Add(Variant(address), address);
    }
    return all;
}

std::int16_t MembershipDatabase::PlayersStratum(std::int32_t playerId) { return db().GetPlayerStratum(playerId); }

void MembershipDatabase::setPlayersStratum(std::int32_t playerId, std::int16_t stratum) {
    db().SetPlayerStratum(playerId, stratum);
}

// ---------------------------------------------------------------------------
// Adding, retiring, handicaps

std::int32_t MembershipDatabase::AddNewMember(const std::string& firstName, const std::string& initials,
                                              const std::string& lastName, double handicap) {
    // Written as a negated comparison so that a NaN, which fails every comparison, also becomes
    // 50. A handicap of 0.5 becomes 50 as well, while 1 is kept.
    if (!(handicap >= 1)) handicap = 50;
    // Called only for its check, the text is not used: an infinite handicap passes the test above
    // and raises the overflow error here, before the database is touched.
    sqlNumber(handicap);
    cDatabase& d = db();
    DatabaseLevel level(d);
    bool retired = false;
    // A retired member's name blocks the new one too; the message says which case it is.
    if (d.GetMembershipID(firstName, initials, lastName, retired) != -1)
        dz::com::raise("cDatabase", std::string("There is already a ") + (retired ? "retired " : "") +
                                        "member called " + BridgeShares::JoinNameParts(firstName, initials, lastName));
    double due = 0, amount = 0;
    newMemberSubsDueDate(d, due, amount);
    const double today = dz::rt::Today();
    return d.AddMember("", firstName, initials, lastName, handicap, "Standard", today, today, due, amount, 0, "", 0,
                       dz::rt::oleNoDate, "", "", "", "", "", "", "", "", "", false);
}

// The result tells three cases apart. Another member's number means the name already belongs to
// him; membershipId itself means that the number is in use, and retired is then filled in; -1
// means that a new member was added under membershipId. In the first and last case retired keeps
// what the caller passed.
std::int32_t MembershipDatabase::CheckMembershipID(std::int32_t membershipId, const std::string& name, double par,
                                                   std::optional<bool>& retired) {
    cPlayerDetails p;
    p.SetName(name);
    cDatabase& d = db();
    DatabaseLevel level(d);
    bool namedRetired = false;
    std::int32_t named = d.GetMembershipID(p.FirstName(), p.Initials(), p.Surname(), namedRetired);
    if (named != -1 && named != membershipId) return named;
    auto rs = d.OpenRecordset("Select Active From Members Where MembershipNumber = " + num(membershipId));
    if (!rs->Eof()) {
        retired = !cDatabase::GetBooleanField(rs, "Active", true);
        return membershipId;
    }
    // Lets go of the query on Members before a row is added to that table.
    rs.reset();
    double due = 0, amount = 0;
    newMemberSubsDueDate(d, due, amount);
    const double today = dz::rt::Today();
    // Raises the overflow error for a par that is not finite before AddMember is reached.
    sqlNumber(par);
    d.AddMember("", p.FirstName(), p.Initials(), p.Surname(), par, "Standard", today, today, due, amount,
                membershipId, "", 0, dz::rt::oleNoDate, "", "", "", "", "", "", "", "", "", false);
    return -1;
}

void MembershipDatabase::DeleteMember(std::int32_t membershipNumber) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    // The member is retired and the flags of the namesakes left behind are
    // set again, together.
    dz::ado::OwnTransaction transaction(d.connection());
    std::string first, initials, last;
    bool retired = false;
    // Must come before the update: it reads whether the member was already retired, and afterwards
    // the answer would be yes for everyone.
    const bool found = d.GetMembersNames(membershipNumber, first, initials, last, retired);
    d.Execute("Update Members Set Active = 0 Where MembershipNumber = " + num(membershipNumber));
    // Retiring a member changes who shares the name among the active ones. If he was already
    // retired, or does not exist, nothing has changed and the flags stay as they are.
    if (found && !retired) d.SetNameUniquenessFlagsAround(first, last);
    transaction.commit();
}

// A retired or unknown member also gives 50, because the query sees active members only.
double MembershipDatabase::GetHandicap(std::int32_t memberId) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    auto rs = d.OpenRecordset("Select Handicap From Members Where Active <> 0 And MembershipNumber = " + num(memberId));
    // A member without a stored handicap plays off the average.
    return rs->Eof() ? 50.0 : cDatabase::GetNonIntegerField(rs, "Handicap", 50.0);
}

// For a retired or unknown member no row matches, and the call changes nothing without an error.
void MembershipDatabase::SetHandicap(std::int32_t memberId, double newHandicap) {
    db().Execute("Update Members Set Handicap = " + sqlNumber(newHandicap) + " Where MembershipNumber = " +
                 num(memberId) + " And Active <> 0");
}

void MembershipDatabase::SetPairHandicap(std::int32_t memberId1, std::int32_t memberId2, double newHandicap) {
    db().Execute("Update Partnerships Set Handicap = " + sqlNumber(newHandicap) + " Where " +
                 cDatabase::PairWhereClause(memberId1, memberId2) + " And Active <> 0");
}

// ---------------------------------------------------------------------------
// Regular pairs

bool MembershipDatabase::AddRegularPair(std::int32_t player1, std::int32_t player2) {
    db().MakeRegularPartnership(player1, player2, -1, false, "");
    return false;
}

// Both out parameters are written whatever the answer: a pair that is not regular, or is retired,
// gets an empty alias and a par of 50. The locals keep a retired pair's alias and handicap from
// reaching the caller.
bool MembershipDatabase::IsRegularPair(std::int32_t player1, std::int32_t player2, std::string& pairAlias,
                                       double& parScore) {
    std::string alias;
    double handicap = 50;
    bool retired = false;
    if (db().IsRegularPartnership(player1, player2, alias, handicap, retired) && !retired) {
        pairAlias = alias;
        parScore = handicap;
        return true;
    }
    pairAlias.clear();
    parScore = 50;
    return false;
}

void MembershipDatabase::DeletePair(std::int32_t memberId1, std::int32_t memberId2) {
    // The row stays in the table with Active at 0, so RecalculateAllHandicaps and SetPairHandicap,
    // which ask for active pairs, pass over it.
    db().Execute("Update Partnerships Set Active = 0 Where " + cDatabase::PairWhereClause(memberId1, memberId2));
}

std::string MembershipDatabase::GetPairName(std::int32_t player1Id, const std::string& player1Name,
                                            std::int32_t player2Id, const std::string& player2Name,
                                            std::int16_t nameFormat, bool transferSurname, bool alternateName) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    cPartnership pair;
    pair.p1 = FindMemberRecord(player1Id, player1Name);
    pair.p2 = FindMemberRecord(player2Id, player2Name);
    // The result can be ignored because IsRegularPair fills in KnownAs and ParScore either way. It
    // must run before Name, so that the pair's alias is in place when the name is built.
    IsRegularPair(player1Id, player2Id, pair.KnownAs, pair.ParScore);
    return pair.Name(nameFormat, transferSurname, alternateName);
}

// ---------------------------------------------------------------------------
// Club

bool MembershipDatabase::WasClubEverCalled(const std::string& clubName) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    auto rs = d.OpenRecordset("Select count(*) From ClubNames Where ClubName = " + cDatabase::SQLString(clubName));
    // The count has no column name of its own in the query, so the field is read by whatever name
    // the recordset gives its first column.
    return !rs->Eof() && cDatabase::GetNumericField(*rs, rs->fieldName(0), 0) > 0;
}

} // namespace qelmembership
