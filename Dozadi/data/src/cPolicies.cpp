/*
 * Keeps a list of membership policies in memory, works out when each next falls due, and loads and
 * stores the list in the ClubPolicies table. Callers use indexes from 1, and the "Standard" policy
 * that reset() creates holds index 1. Names are matched through Find, which both Read and Save use
 * to pair table rows with list entries. The database pointer may be null until Read or Save is
 * called, as these raise an error without it.
 */
#include "data/cPolicies.h"

#include "data/cDatabase.h"
#include "data/src/DataInternal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"

namespace ado = dz::ado;

cPolicies::cPolicies(cDatabase* database) : db_(database) { reset(); }

void cPolicies::reset() {
    policies_.clear();
    policies_.push_back(Policy{"Standard", false, 0, 0, false});
}

const cPolicies::Policy& cPolicies::at(std::int16_t Index) const {
    // Indexes are checked here for the getters and setters, so a bad one throws and never reaches
    // the vector.
    if (Index < 1 || Index > count()) throw dz::com::Error(9, "cPolicies", "Subscript out of range");
    return policies_[Index - 1];
}

cPolicies::Policy& cPolicies::at(std::int16_t Index) {
    return const_cast<Policy&>(static_cast<const cPolicies*>(this)->at(Index));
}

void cPolicies::CopyFrom(const cPolicies& Another) {
    policies_ = Another.policies_;
    db_ = Another.db_;
}

std::shared_ptr<cPolicies> cPolicies::Clone() const {
    auto c = std::make_shared<cPolicies>(db_);
    c->CopyFrom(*this);
    return c;
}

std::string cPolicies::MemberType(std::int16_t Index) const { return at(Index).memberType; }
bool cPolicies::FixedDate(std::int16_t Index) const { return at(Index).fixedDate; }
double cPolicies::DueDate(std::int16_t Index) const { return at(Index).dueDate; }
double cPolicies::Amount(std::int16_t Index) const { return at(Index).amount; }
void cPolicies::setFixedDate(std::int16_t Index, bool NewVal) { at(Index).fixedDate = NewVal; }
void cPolicies::setAmount(std::int16_t Index, double NewAmount) { at(Index).amount = NewAmount; }

void cPolicies::setDueDate(std::int16_t Index, double NewDate) {
    // The day and month are reused in other years, and 29 February doesn't exist in most of them,
    // so it is moved to 1 March.
    if (dz::rt::Month(NewDate) == 2 && dz::rt::Day(NewDate) == 29) NewDate = dz::rt::DateAdd("d", 1, NewDate);
    at(Index).dueDate = NewDate;
}

std::string cPolicies::DateString(std::int16_t Index) const { return dz::rt::FormatDate(at(Index).dueDate, "d mmm"); }

void cPolicies::Delete(std::int16_t Index) {
    // Index 1 is refused to keep "Standard" in place, and bad indexes are ignored rather than
    // thrown. Later policies move down by one, so indexes held by a caller may go stale.
    if (Index < 2 || Index > count()) return;
    policies_.erase(policies_.begin() + (Index - 1));
}

// Ignores case and returns an index from 1, or -1 if there is no match.
std::int16_t cPolicies::Find(std::string_view MemberType) const {
    for (size_t i = 0; i < policies_.size(); ++i)
        if (dataimpl::iequals(policies_[i].memberType, MemberType)) return static_cast<std::int16_t>(i + 1);
    return -1;
}

void cPolicies::Add(std::string_view MemberType, double Amount, bool FixedDate, double DueDate) {
    if (Find(MemberType) != -1)
        dz::com::raise("cPolicies", "Policy " + std::string(MemberType) + " already exists");
    policies_.push_back(Policy{std::string(MemberType), FixedDate, DueDate, Amount, false});
}

// Only the day and month of the join date or due date count. Without a fixed date the result is
// strictly after today: someone who joined on 10 June and asks on 10 June 2024 gets 10 June 2025.
// A fixed date of 10 June asked on that same day still gives 10 June 2024.
double cPolicies::NextDueDate(std::int16_t Index, double JoinDate) const {
    const Policy& p = at(Index);
    // The time of day is dropped, as otherwise a fixed date falling today would compare as already
    // past.
    double today = dz::rt::DateValue(dz::rt::Now());
    int year = dz::rt::Year(today);
    if (!p.fixedDate) {
        double d = dz::rt::DateSerial(year, dz::rt::Month(JoinDate), dz::rt::Day(JoinDate));
        if (d <= today) d = dz::rt::DateSerial(year + 1, dz::rt::Month(JoinDate), dz::rt::Day(JoinDate));
        return d;
    }
    double d = dz::rt::DateSerial(year, dz::rt::Month(p.dueDate), dz::rt::Day(p.dueDate));
    if (d < today) d = dz::rt::DateSerial(year + 1, dz::rt::Month(p.dueDate), dz::rt::Day(p.dueDate));
    return d;
}

// Ends with Update, so the recordset must already be on the row to change, or on a new row whose
// MemberType has been set.
void cPolicies::WritePolicyFields(ado::Recordset& rs, std::int16_t Index) {
    const Policy& p = at(Index);
    rs.setValue("SpecificDate", static_cast<std::int32_t>(cDatabase::BoolValue(p.fixedDate)));
    rs.setValue("SubsDueDate", dz::com::Date(p.dueDate));
    rs.setValue("Subs", p.amount);
    rs.Update();
}

void cPolicies::Read() {
    reset();
    if (!db_) dz::com::raise("cPolicies", "No database to read the policies from.");
    DatabaseLevel level(*db_);
    auto rs = db_->OpenRecordset("ClubPolicies", ado::adOpenDynamic, true);
    bool standardSeen = false;
    while (!rs->Eof()) {
        std::string name = cDatabase::GetTextField(rs, "MemberType", false, "");
        // A row with an empty value reads as 0, not fixed, 1 January 2000.
        double amount = cDatabase::GetNonIntegerField(rs, "Subs", 0);
        bool fixed = cDatabase::GetBooleanField(rs, "SpecificDate", false);
        double due = cDatabase::GetDateField(rs, "SubsDueDate", 36526.0);
        std::int16_t i = Find(name);
        // A name already in the list is overwritten, since Add would raise an error on it. This is
        // how the "Standard" row fills the entry made by reset(), and if a name occurs twice the
        // later row wins.
        if (i != -1) {
            Policy& p = at(i);
            p.amount = amount;
            p.fixedDate = fixed;
            // A row without a fixed date leaves the due date already in the list untouched.
            if (fixed) p.dueDate = due;
            if (i == 1) standardSeen = true;
        } else {
            Add(name, amount, fixed, due);
        }
        rs->MoveNext();
    }
    // Reading can therefore write: a table with no "Standard" row gets one, holding the values set
    // by reset().
    if (!standardSeen) {
        rs->AddNew();
        rs->setValue("MemberType", "Standard");
        WritePolicyFields(*rs, 1);
    }
    rs->Close();
}

void cPolicies::Save() {
    if (!db_) dz::com::raise("cPolicies", "No database to save the policies to.");
    // The flags mark which policies have found a row during this call, so leftovers from an
    // earlier save must be cleared first.
    for (auto& p : policies_) p.saved = false;
    DatabaseLevel level(*db_);
    auto& conn = db_->connection();
    // If the caller already has a transaction open, the save joins it and leaves commit and
    // rollback to the caller.
    bool own = conn.transactionLevel() == 0;
    if (own) conn.BeginTrans();
    try {
        auto rs = db_->OpenRecordset("ClubPolicies", ado::adOpenDynamic, true);
        // The first pass updates rows whose policy is still in the list and deletes the rest; the
        // second pass adds policies that had no row.
        while (!rs->Eof()) {
            std::string name = cDatabase::GetTextField(rs, "MemberType", false, "");
            std::int16_t i = Find(name);
            if (i != -1) {
                WritePolicyFields(*rs, i);
                at(i).saved = true;
            } else {
                rs->Delete();
            }
            // Needed after a delete too, because the deleted row stays current until the recordset
            // moves.
            rs->MoveNext();
        }
        for (std::int16_t i = 1; i <= count(); ++i) {
            if (at(i).saved) continue;
            rs->AddNew();
            rs->setValue("MemberType", at(i).memberType);
            WritePolicyFields(*rs, i);
            at(i).saved = true;
        }
        rs->Close();
        if (own) conn.CommitTrans();
    } catch (...) {
        // Rolls back only a transaction begun here and still open, then passes the original error
        // on.
        if (own && conn.isOpen() && conn.transactionLevel() > 0) conn.RollbackTrans();
        throw;
    }
}
