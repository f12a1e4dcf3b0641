/*
 * Carries out commands on club members, mostly as SQL statements inside a DatabaseTransaction that
 * takes effect at Commit. Retiring, recovering and deleting share one pattern: a NameFlagsAround
 * is set up before the change and recomputed after it, ahead of the commit. Commands that talk to
 * the user do so while they hold no transaction of their own. Recalculating handicaps reads,
 * computes and stores in three separate phases, because the calculator uses its own connection.
 */
#include "Tallyhall/members/MemberCommands.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/members/MemberRecord.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/DateTime.h"


#include <cmath>
#include <vector>

using namespace dz::forms;

namespace {

constexpr const char* kCrLf = "\r\n";

std::string num(std::int32_t n) { return std::to_string(n); }

} // namespace

// Turns a database error into a message and a false result. Other exception types pass through to
// the caller.
bool RunMemberCommand(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Tallyhall");
        return false;
    }
}

void RetireMember(cDatabase& db, std::int32_t number) {
    DatabaseTransaction tx(db);
    // Must be created before the member changes and recomputed afterwards, still inside the
    // transaction, so that the flags and the change are stored together or not at all.
    NameFlagsAround flags(db, number);
    // A pair is stored once, with the member in either column, so both have to be tested.
    db.Execute("Update Partnerships Set Active = 0 Where LowerPlayer = " + num(number) +
               " Or HigherPlayer = " + num(number));
    db.Execute("Update Members Set Active = 0 Where MembershipNumber = " + num(number));
    flags.recompute();
    tx.Commit();
}

void RecoverMember(cDatabase& db, std::int32_t number) {
    DatabaseTransaction tx(db);
    NameFlagsAround flags(db, number);
    db.Execute("Update Members Set Active = 1 Where MembershipNumber = " + num(number));
    flags.recompute();
    tx.Commit();
}

bool PermanentlyDeleteMember(cDatabase& db, std::int32_t number, std::string_view shownName) {
    const std::string question = "Are you sure you wish to permanently delete club member " + std::string(shownName) +
                                 "?" + kCrLf + kCrLf + "If you proceed, all information associated with this " +
                                 "member, such as past results, master points etc, will " +
                                 "be permanently destroyed." + kCrLf + kCrLf + "Proceed?";
    // Asked before the transaction starts, so the database is not held while the box waits for an
    // answer.
    if (MsgBox(question, vbQuestion | vbOKCancel, "Delete Member") == vbCancel) return false;
    const std::string n = num(number);
    DatabaseTransaction tx(db);
    NameFlagsAround flags(db, number);
    db.Execute("Delete From MasterPoints Where MembershipNumber = " + n);
    db.Execute("Delete from Partnerships Where LowerPlayer = " + n + " Or HigherPlayer = " + n);
    // Player and Partner are replaced by separate statements because the member may stand in
    // either column; the other player's half of the row stays intact.
    db.Execute("Update Results set Player = -1 Where Player = " + n);
    db.Execute("Update Results set Partner = -1 Where Partner = " + n);
    db.Execute("Delete from Members Where MembershipNumber = " + n);
    flags.recompute();
    tx.Commit();
    return true;
}

bool PartnerMembers(cDatabase& db, std::int32_t selected, std::int32_t rightClicked) {
    try {
        db.MakeRegularPartnership(selected, rightClicked, -1.0, true, "");
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Failed to create partnership");
        return false;
    }
    MsgBox("Regular partnership created.", vbInformation, "Created partnership");
    return true;
}

bool CopyMemberAttributes(cDatabase& db, std::int32_t source, std::int32_t target) {
    // The same seven names appear in the Select below, and values follows this order, so that
    // index i joins a field to its value in the Update. A new field has to be added in both
    // places.
    static const char* const kFields[] = {"HouseID", "Address", "PostCode", "HomePhone", "WorkPhone", "MobilePhone",
                                          "email"};
    std::vector<std::string> values;
    {
        DatabaseLevel level(db);
        auto rs = db.OpenRecordset("Select HouseID, Address, PostCode, HomePhone, WorkPhone, "
                                   "MobilePhone, email from Members Where MembershipNumber = " +
                                   num(source));
        if (rs->Eof()) {
            // Given back before the message, so the level is not held while the box is open.
            level.release();
            MsgBox("Failed to read addresses etc. for member " + num(source), vbExclamation,
                   "Failed to read attributes");
            return false;
        }
        for (const char* field : kFields) values.push_back(cDatabase::GetTextField(rs, field, false, ""));
    }
    std::string sql = "Update Members Set ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) sql += ", ";
        // SQLString makes each value a text literal for the statement. The comma goes before each
        // assignment but the first, giving "HouseID = ..., Address = ..." with none left over
        // before Where.
        sql += std::string(kFields[i]) + " = " + cDatabase::SQLString(values[i], false);
    }
    sql += " Where MembershipNumber = " + num(target);
    {
        DatabaseTransaction tx(db);
        db.Execute(sql);
        tx.Commit();
    }
    MsgBox("Addresss, email address and telephone numbers successfully copied.", vbInformation,
           "Attributes copied");
    return true;
}

// Dates count in days, so adding 1 gives tomorrow.
double RecalculationDate() { return dz::rt::Today() + 1; }

RecalculatedCounts RecalculateHandicaps(cDatabase& db, const HandicapCalculator& calculate, double date) {
    struct Member {
        std::int32_t number;
        double handicap;
    };
    struct Pair {
        std::int32_t lower, higher;
        double handicap;
    };
    std::vector<Member> members;
    std::vector<Pair> pairs;
    {
        // The level and both recordsets end with this block; just the keys are kept in memory,
        // each with a handicap of 0 until it is calculated.
        DatabaseLevel level(db);
        for (auto rs = db.OpenRecordset("Select MembershipNumber from Members where Active <> 0"); !rs->Eof();
             rs->MoveNext())
            members.push_back({cDatabase::GetNumericField(rs, "MembershipNumber", 0), 0});
        for (auto rs = db.OpenRecordset("Select LowerPlayer, HigherPlayer from Partnerships Where Active <> 0");
             !rs->Eof(); rs->MoveNext())
            pairs.push_back(
                {cDatabase::GetNumericField(rs, "LowerPlayer", 0), cDatabase::GetNumericField(rs, "HigherPlayer", 0), 0});
    }
    // The calculator reads results through its own connection: all of it
    // before the transaction below takes the database.
    for (Member& m : members) m.handicap = calculate(m.number, -1, date, true);
    // A pair passes both numbers and false for individual, where a single member passes -1 as the
    // second number and true. An error in either loop leaves the stored handicaps untouched, as
    // nothing has been written yet.
    for (Pair& p : pairs) p.handicap = calculate(p.lower, p.higher, date, false);

    RecalculatedCounts counts;
    DatabaseTransaction tx(db);
    for (const Member& m : members) {
        auto rs = db.OpenRecordset("Select MembershipNumber, Handicap from Members Where MembershipNumber = " +
                                       num(m.number),
                                   dz::ado::adOpenDynamic);
        // The keys were read before the calculation, so a row may have gone since; it is skipped
        // and not counted. The counts therefore tell how many rows were stored, not how many
        // handicaps were computed.
        if (rs->Eof()) continue;
        rs->setValue("Handicap", dz::com::Variant(m.handicap));
        rs->Update();
        ++counts.members;
    }
    for (const Pair& p : pairs) {
        auto rs = db.OpenRecordset("Select LowerPlayer, HigherPlayer, Handicap from Partnerships Where " +
                                       cDatabase::PairWhereClause(p.lower, p.higher),
                                   dz::ado::adOpenDynamic);
        // Pairs are treated like members: a missing row is passed over and the rest are still
        // stored.
        if (rs->Eof()) continue;
        rs->setValue("Handicap", dz::com::Variant(p.handicap));
        rs->Update();
        ++counts.partnerships;
    }
    tx.Commit();
    return counts;
}

std::string RecalculatedText(const RecalculatedCounts& counts) {
    std::string text = "Updated handicaps for " + PluralText(counts.members, "member", "members", true);
    // The partnership part is left out when none were updated: 12 members and 0 partnerships give
    // "Updated handicaps for 12 members."
    if (counts.partnerships > 0)
        text += " and " + PluralText(counts.partnerships, "partnership", "partnerships", true);
    return text + ".";
}
