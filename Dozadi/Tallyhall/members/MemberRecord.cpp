/*
 * Stores members and partnerships through SQL text and answers the lookups made around such a
 * save. An entry becomes groups of column names and SQL values; SaveMember compares the groups of
 * the new entry with those of the entry as shown and writes the ones that differ. A new member
 * takes an insert and an update, an existing one up to two updates and a recomputation of the name
 * flags, in either case inside one transaction. The checks that can refuse a save run before that
 * transaction opens.
 */
#include "Tallyhall/members/MemberRecord.h"

#include "data/VezivoZEDadizaDezore.h"
#include "Tallyhall/ebu/EBUSuggestions.h"
#include "data/cDatabase.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"

#include <limits>
#include <optional>
#include <utility>
#include <vector>
#include <sstream>

using namespace dz::forms;

namespace {

constexpr const char* kCrLf = "\r\n";

// Fifteen significant digits keep a typed decimal as it was: 0.1 gives "0.1" and 1234567.5 keeps
// its half, where the stream's default of six digits would give 1.23457e+06.
std::string decimal(double value) {
    std::ostringstream out;
    out.precision(15);
    out << value;
    return out.str();
}

std::string q(const std::string& text) { return cDatabase::SQLString(text); }

// True when a row of another table refers to the member by number: on this
// database nothing would refuse the renumbering, and those rows would lose
// their member.
bool IsReferredTo(cDatabase& db, std::int32_t number) {
    const std::string n = std::to_string(number);
    // The first row found ends the search. A partnership or a result counts whichever of its two
    // player columns holds the number.
    for (const std::string& sql :
         {"Select LowerPlayer from Partnerships Where LowerPlayer = " + n + " Or HigherPlayer = " + n,
          "Select Player from Results Where Player = " + n + " Or Partner = " + n,
          "Select MembershipNumber from MasterPoints Where MembershipNumber = " + n}) {
        if (!db.OpenRecordset(sql)->Eof()) return true;
    }
    return false;
}

// A column's name and the SQL text of its value.
using Column = std::pair<std::string, std::string>;
// Columns written together: a group is left out of a rewrite when none of
// its values differs from what the dialog showed of the stored row.
using ColumnGroup = std::vector<Column>;

std::string dateOrNull(const std::optional<double>& day) { return day ? cDatabase::SQLDate(*day) : "Null"; }

// The columns of the member's row in the order they are written: the name
// parts go with their sound-alike forms.
std::vector<ColumnGroup> rowColumns(const MemberEntry& e) {
    // Trimmed before quoting and fuzzing, so that spaces round a name neither reach the row nor
    // count as a change. SaveMember trims the same way for its uniqueness check, and the two must
    // stay alike.
    const BridgeShares::NameParts name{dz::rt::Trim(e.firstName), dz::rt::Trim(e.initials), dz::rt::Trim(e.surname)};
    std::string fuzzedFirst, fuzzedLast;
    VezivoZEDadizaDezore::GetFuzzedNames(fuzzedFirst, fuzzedLast, name);
    // Position matters here: kNameGroup is an index into this list and kSubscriptionDates counts
    // groups from its end, so a group added before the names or after SubsDue shifts what they
    // pick out. The fuzzed names share the group of the names they derive from, so a new surname
    // rewrites them too.
    return {
        {{"EBUNumber", q(e.ebuNumber)}},
        {{"Title", q(e.title)}},
        {{"FirstName", q(name.FirstName)},
         {"MiddleInitials", q(name.MiddleInitials)},
         {"LastName", q(name.LastName)},
         {"FuzzedFirstName", q(fuzzedFirst)},
         {"FuzzedLastName", q(fuzzedLast)}},
        {{"Sex", std::to_string(e.gender)}},
        {{"DOB", cDatabase::SQLDate(e.dateOfBirth)}},
        {{"KnownAs", q(e.knownAs)}},
        {{"email", q(e.email)}},
        {{"HouseID", q(e.houseId)}},
        {{"Address", q(e.address)}},
        {{"PostCode", q(e.postCode)}},
        {{"bboname", q(e.bboName)}},
        {{"HomePhone", q(e.homePhone)}},
        {{"WorkPhone", q(e.workPhone)}},
        {{"MobilePhone", q(e.mobilePhone)}},
        {{"Notes", q(e.notes)}},
        {{"Handicap", decimal(e.handicap)}},
        {{"MemberType", q(e.memberType)}},
        {{"AmountOwing", decimal(e.amount)}},
        {{"Privacy", e.privacy ? "1" : "0"}},
        {{"DateOfJoining", dateOrNull(e.joinDate)}},
        {{"SubsPaid", dateOrNull(e.paidDate)}},
        {{"SubsDue", dateOrNull(e.dueDate)}},
    };
}
constexpr std::size_t kNameGroup = 2;
// The subscription dates close the row: the insert, which dates every one of
// them, writes them again as the row holds them.
constexpr std::size_t kSubscriptionDates = 3;

// The seed with its date, the stratum and the active flag, stored after the
// member's row.
std::vector<ColumnGroup> followUpColumns(const MemberEntry& e, std::int32_t membershipId) {
    // A new member (-1) is stored as active even when the entry says retired.
    const bool active = !(e.retired && membershipId != -1);
    return {
        {{"ParwellSeed", decimal(e.seed)}, {"ParwellSeedDate", cDatabase::SQLDate(e.seedDate)}},
        {{"Stratum", std::to_string(e.stratum)}},
        {{"Active", active ? "1" : "0"}},
    };
}
// Index of the Active group above, after the seed pair at 0 and the stratum at 1.
constexpr std::size_t kActiveGroup = 2;

// Compares the SQL texts, so values that would be stored alike count as equal: the surnames "Hill"
// and "Hill " make the same group. Groups are matched by index alone, so both lists must come from
// the same builder.
bool groupChanged(const std::vector<ColumnGroup>& now, const std::vector<ColumnGroup>* before, std::size_t i) {
    return !before || (*before)[i] != now[i];
}

// "column = value" of every group that changed (all without a before),
// separated by ", ".
std::string assignments(const std::vector<ColumnGroup>& now, const std::vector<ColumnGroup>* before) {
    // Stays empty when nothing changed; the caller must then skip its statement, since an Update
    // with nothing after Set is not valid SQL.
    std::string out;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!groupChanged(now, before, i)) continue;
        for (const auto& [column, value] : now[i]) out += (out.empty() ? "" : ", ") + column + " = " + value;
    }
    return out;
}

std::string whereMember(std::int32_t number) { return " Where MembershipNumber = " + std::to_string(number); }

void refuseRenumbering() {
    MsgBox(std::string("You cannot change this player's membership number because ") +
               "there is information stored in the database which refers " + "to this player by number." + kCrLf +
               kCrLf + "You need to remove all related information before you " +
               "can change a player's membership number.",
           vbExclamation, "Cannot change membership number");
}

} // namespace

std::string DateLabelText(double day) { return dz::rt::FormatDate(day, "d mmm yyyy"); }

std::optional<double> DateOfLabelText(const std::string& caption) {
    const std::string text = dz::rt::Trim(caption);
    if (text.empty()) return std::nullopt;
    return dz::rt::parseDate(text);
}

NameFlagsAround::NameFlagsAround(cDatabase& db, std::int32_t number) : db_(db) {
    std::string initials;
    bool retired = false;
    // The names are kept as copies, so they remain the old ones after the row is rewritten or
    // deleted. The initials and the retired flag are not needed and are dropped.
    known_ = db.GetMembersNames(number, first_, initials, last_, retired);
}

void NameFlagsAround::recompute() {
    // Goes by name and not by number, so a renumbered or deleted member is no obstacle. Call it
    // after the change, or the flags are worked out from the old rows. A number that was not found
    // leaves nothing to do.
    if (known_) db_.SetNameUniquenessFlagsAround(first_, last_);
}

std::optional<std::int32_t> TypedMembershipNumber(const std::string& text) {
    // Read as a double so that the range test comes before the conversion: 2147483648 does not fit
    // 32 bits, and converting it would be undefined. A fraction is cut off, 12.7 giving 12, and a
    // negative number becomes 0 like a blank box.
    const double typed = dz::rt::Val(text);
    if (typed > std::numeric_limits<std::int32_t>::max()) {
        MsgBox("Membership number " + dz::rt::Trim(text) + " is too large: membership numbers go up to " +
                   std::to_string(std::numeric_limits<std::int32_t>::max()) + ".",
               vbExclamation, "Membership number too large");
        return std::nullopt;
    }
    return static_cast<std::int32_t>(typed < 0 ? 0 : typed);
}

// The checks run in the order gender, number, name, and the first that stops the save returns the
// outcome still unsaved. After them membershipId chooses between insert and rewrite. The saved
// flag is set only once the transaction has been committed.
SaveOutcome SaveMember(cDatabase& db, const MemberEntry& e, std::int32_t membershipId, const MemberEntry* shown) {
    SaveOutcome outcome;
    // Asks only when both sides are definite: a title of gender 1 with gender 2 raises the
    // question, a 0 on either side does not.
    if (e.gender != 0 && (e.titleGender == 1 || e.titleGender == 2) && e.titleGender != e.gender) {
        const std::string question = std::string("Member's title and gender are inconsistent.") + kCrLf + kCrLf +
                                     "To ignore this inconsistency and save your changes, click OK" + kCrLf + kCrLf +
                                     "To rectify the inconsistency, click Cancel";
        if (MsgBox(question, vbQuestion | vbOKCancel, "WARNING: Gender inconsistency") == vbCancel) return outcome;
    }
    const BridgeShares::NameParts name{dz::rt::Trim(e.firstName), dz::rt::Trim(e.initials), dz::rt::Trim(e.surname)};
    try {
        // Declared inside the try block, so an error has already destroyed the level when the
        // outer handler shows its message. The refusals below show theirs from within the block
        // and therefore release it by hand first.
        DatabaseLevel level(db);
        // A blank box (0) and the member's own number need no lookup. For a new member
        // membershipId is -1, so a positive number is looked up whatever it is. The renumbering
        // below relies on this having found the number free.
        if (e.typedNumber > 0 && e.typedNumber != membershipId) {
            std::string first, initials, last;
            bool retired = false;
            if (db.GetMembersNames(e.typedNumber, first, initials, last, retired)) {
                level.release();
                MsgBox(std::string("Membership number already in use by ") + (retired ? "retired " : "") +
                           " member " + BridgeShares::FullNameOfParts({first, initials, last}),
                       vbExclamation, "Membership number in use");
                return outcome;
            }
        }
        bool retired = false;
        const std::int32_t other = db.GetMembershipID(name.FirstName, name.MiddleInitials, name.LastName, retired);
        // An answer equal to membershipId is the member being saved, who may keep the name.
        // Retired members can hold a name too, hence the two wordings.
        if (other != -1 && other != membershipId) {
            level.release();
            MsgBox(std::string(retired ? "You have a retired" : "You already have a") + " member called " +
                       BridgeShares::FullNameOfParts(name),
                   vbExclamation, "Member name not unique");
            return outcome;
        }

        std::int32_t number;
        if (membershipId == -1) {
            try {
                DatabaseTransaction tx(db);
                // A missing date goes in as today and is put right by the update below. The row is
                // then found by the number returned here, not by typedNumber, which is 0 for a
                // blank box.
                number = db.AddMember(e.title, name.FirstName, name.MiddleInitials, name.LastName, e.handicap,
                                      e.memberType, e.joinDate.value_or(dz::rt::Today()),
                                      e.paidDate.value_or(dz::rt::Today()), e.dueDate.value_or(dz::rt::Today()),
                                      e.amount, e.typedNumber, e.knownAs, e.gender, e.dateOfBirth, e.ebuNumber,
                                      e.houseId, e.address, e.postCode, e.email, e.homePhone, e.workPhone,
                                      e.mobilePhone, e.notes, e.privacy, e.bboName);
                // The insert dates every subscription column; a date the
                // dialog does not hold is none.
                std::vector<ColumnGroup> set = followUpColumns(e, membershipId);
                const std::vector<ColumnGroup> row = rowColumns(e);
                // Takes DateOfJoining, SubsPaid and SubsDue from the end of the row. Without a
                // joining date the insert writes today and the update then sets Null; sharing one
                // transaction, they cannot leave today's date behind if the update fails.
                set.insert(set.end(), row.end() - kSubscriptionDates, row.end());
                db.Execute("Update Members Set " + assignments(set, nullptr) + whereMember(number));
                tx.Commit();
            } catch (const dz::com::Error& err) {
                level.release();
                MsgBox(err.description(), vbExclamation, "Database update error");
                return outcome;
            }
        } else {
            const bool renumber = e.typedNumber > 0 && e.typedNumber != membershipId;
            number = renumber ? e.typedNumber : membershipId;
            // Asked about the old number, since that is the one other tables hold. A refusal here
            // drops the whole save, including edits to other columns.
            if (renumber && IsReferredTo(db, membershipId)) {
                level.release();
                refuseRenumbering();
                outcome.resetNumberBox = true;
                return outcome;
            }
            // What the dialog showed of the stored row is left as stored: a
            // value it could not show as it is (an empty column, a date that
            // does not read, more decimals than shown) keeps it.
            const std::vector<ColumnGroup> row = rowColumns(e), after = followUpColumns(e, membershipId);
            std::vector<ColumnGroup> shownRow, shownAfter;
            if (shown) {
                // The shown entry goes through the same builders with the same membershipId, so a
                // difference can only come from the values. Without it the pointers stay null and
                // every group is written.
                shownRow = rowColumns(*shown);
                shownAfter = followUpColumns(*shown, membershipId);
            }
            const std::vector<ColumnGroup>* rowBefore = shown ? &shownRow : nullptr;
            const std::vector<ColumnGroup>* afterBefore = shown ? &shownAfter : nullptr;
            std::string set = assignments(row, rowBefore);
            // The comma is added only when other columns follow: going from 12 to 40 with nothing
            // else changed gives "MembershipNumber = 40".
            if (renumber) set = "MembershipNumber = " + std::to_string(e.typedNumber) + (set.empty() ? "" : ", ") + set;
            const std::string followUpSet = assignments(after, afterBefore);
            // The flags of a name follow who bears it among the active members.
            const bool flagsChange =
                groupChanged(row, rowBefore, kNameGroup) || groupChanged(after, afterBefore, kActiveGroup);
            try {
                DatabaseTransaction tx(db);
                // The flags the old name's place decides change as well as the new one's.
                NameFlagsAround oldName(db, membershipId);
                // Finds the row by its old number. Once this has run, a member moved from 12 to 40
                // is found only under 40, which is why the follow-up uses number and must come
                // second.
                if (!set.empty()) db.Execute("Update Members Set " + set + whereMember(membershipId));
                if (!followUpSet.empty()) db.Execute("Update Members Set " + followUpSet + whereMember(number));
                if (flagsChange) {
                    // The flags are worked out from the rewritten row, so both calls follow the
                    // updates; they precede the commit so that names and flags are stored
                    // together.
                    oldName.recompute();
                    db.SetNameUniquenessFlagsAround(name.FirstName, name.LastName);
                }
                tx.Commit();
            } catch (const dz::com::Error& err) {
                level.release();
                if (err.number() == static_cast<std::int32_t>(0x80004005u)) {
                    refuseRenumbering();
                    outcome.resetNumberBox = true;
                } else {
                    MsgBox(err.description(), vbExclamation, "Database update error");
                }
                return outcome;
            }
            outcome.saved = true;
            outcome.number = number;
            return outcome;
        }
        outcome.saved = true;
        outcome.number = number;
    } catch (const dz::com::Error& err) {
        MsgBox(err.description(), vbExclamation, "Database update error");
        // Errors of the checks and lookups end here, while those of the two transactions are
        // answered by the inner handlers.
        outcome = SaveOutcome{};
    }
    return outcome;
}

// Strict comparison keeps the rows on the wanted side, and the order, reversed for the previous
// member, puts the nearest first for Limit 1. With numbers 3, 5 and 9, going back from 9 leaves 3
// and 5, and the descending order yields 5. Database errors pass to the caller.
std::int32_t NeighbourMember(cDatabase& db, MemberSequence sequence, bool next, std::int32_t membershipId,
                             const std::string& firstName, const std::string& initials, const std::string& surname,
                             bool includeRetired) {
    const std::string cmp = next ? " > " : " < ";
    const std::string desc = next ? "" : " Desc";
    std::string condition, order;
    if (sequence == MemberSequence::ByNumber) {
        condition = "MembershipNumber" + cmp + std::to_string(membershipId);
        order = "MembershipNumber" + desc;
    } else {
        const bool byFirst = sequence == MemberSequence::ByFirstName;
        const std::string k1 = byFirst ? "FirstName" : "LastName", k2 = byFirst ? "LastName" : "FirstName";
        const std::string a = q(byFirst ? firstName : surname), b = q(byFirst ? surname : firstName), c = q(initials);
        // Treats the three name parts as one key, a later part counting only when the earlier ones
        // are equal. Going on from Ann B Hill by surname takes a LastName after Hill, or Hill with
        // a FirstName after Ann, or Ann Hill with MiddleInitials after B. The member on show is
        // excluded by number, because its stored name may differ from the typed one and could
        // otherwise be found as its own neighbour.
        condition = "MembershipNumber <> " + std::to_string(membershipId) + " And (" + k1 + cmp + a + " Or (" + k1 +
                    " = " + a + " And (" + k2 + cmp + b + " Or (" + k2 + " = " + b + " And MiddleInitials" + cmp +
                    c + " ))))";
        order = k1 + desc + ", " + k2 + desc + ", MiddleInitials" + desc;
    }
    const std::string sql = "Select MembershipNumber from Members Where (" + condition + ")" +
                            (includeRetired ? "" : " and Active <> 0") + " Order By " + order + " Limit 1";
    DatabaseLevel level(db);
    auto rs = db.OpenRecordset(sql);
    return rs->Eof() ? -1 : cDatabase::GetNumericField(rs, "MembershipNumber", -1);
}

bool FindEBUCandidates(cDatabase& db, const std::string& firstName, const std::string& surname,
                       cEBUSuggestions& candidates) {
    try {
        DatabaseLevel level(db);
        std::vector<dz::com::Variant> parameters;
        // Both NameIs calls work on the one parameter list, which goes to the query with the
        // finished text, so conditions and parameters are built in the same order.
        std::string sql = "Select * From EBUMembershipList Where " +
                          cDatabase::NameIs("FirstName", firstName, parameters);
        sql += " And " + cDatabase::NameIs("LastName", surname, parameters);
        auto rs = db.OpenRecordset(sql, parameters);
        for (; !rs->Eof(); rs->MoveNext())
            candidates.Add(cDatabase::GetNumericField(rs, "EBUNumber", 0),
                           cDatabase::GetTextField(rs, "FirstName", true), cDatabase::GetTextField(rs, "LastName", true),
                           cDatabase::GetTextField(rs, "Location", true), cDatabase::GetTextField(rs, "CountyCode", true));
    } catch (const dz::com::Error&) {
        // Candidates added before the error stay in the list, so the caller must go by the answer.
        // A list that was read without a match answers true.
        return false;
    }
    return true;
}

bool StorePartnership(cDatabase& db, std::int32_t first, std::int32_t second, bool isNew, const std::string& alias,
                      double handicap, double seed, std::optional<double> seedDate) {
    // The handicap is settled first because the seed falls back on it: handicap 120 with seed 0
    // makes both 50, handicap 45 with seed 0 makes both 45. The limits 0.0001 and 99 are
    // themselves accepted.
    if (handicap > 99 || handicap < 0.0001) handicap = 50;
    if (seed > 99 || seed < 0.0001) seed = handicap;
    std::string seedPart;
    if (seedDate) seedPart = ", ParwellSeed = " + decimal(seed) + ", ParwellSeedDate = " + cDatabase::SQLDate(*seedDate) + " ";
    const std::string update = "Update Partnerships Set KnownAs = " + q(alias) + ", Handicap = " + decimal(handicap) +
                               seedPart + " Where " + cDatabase::PairWhereClause(first, second);
    try {
        DatabaseTransaction tx(db);
        // A new pair without a seed date is finished by this call. With one, the update writes the
        // alias and handicap again along with the seed, in the same transaction, so a failure does
        // not leave the pair without its seed.
        if (isNew) db.MakeRegularPartnership(first, second, handicap, true, alias);
        // A new pair's seed is kept too, so its handicaps start where the
        // secretary said.
        if (!isNew || seedDate) db.Execute(update);
        tx.Commit();
    } catch (const dz::com::Error& err) {
        MsgBox(err.description(), vbExclamation, isNew ? "Failed to create new partnership" : "Failed to update partnership");
        return false;
    }
    return true;
}
