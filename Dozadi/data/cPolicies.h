// The club's subscription policies, one per member type: annual amount and
// when subscriptions fall due (a fixed day and month, or the anniversary of
// joining). Policy 1 is always "Standard". Stored in the table ClubPolicies
// through the manager's database object. (Manager's build only.)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class cDatabase;
namespace dz::ado { class Recordset; }

class cPolicies {
public:
    // The database object the policies are read from and saved to.
    explicit cPolicies(cDatabase* database = nullptr);
    void setDatabase(cDatabase* database) { db_ = database; }
    cDatabase* database() const { return db_; }

    void CopyFrom(const cPolicies& Another);
    std::shared_ptr<cPolicies> Clone() const;
    void Read();
    void Save();
    // Raises "Policy <name> already exists" (source "cPolicies") for a known name.
    void Add(std::string_view MemberType, double Amount, bool FixedDate, double DueDate);
    std::int16_t count() const { return static_cast<std::int16_t>(policies_.size()); }
    std::string MemberType(std::int16_t Index) const;
    bool FixedDate(std::int16_t Index) const;
    double DueDate(std::int16_t Index) const;
    double Amount(std::int16_t Index) const;
    void setFixedDate(std::int16_t Index, bool NewVal);
    // 29 February is stored as 1 March.
    void setDueDate(std::int16_t Index, double NewDate);
    void setAmount(std::int16_t Index, double NewAmount);
    // The due date as "d mmm".
    std::string DateString(std::int16_t Index) const;
    // Indexes below 2 are ignored: "Standard" stays.
    void Delete(std::int16_t Index);
    // The number of the policy of that name (without regard to case), -1 when none.
    std::int16_t Find(std::string_view MemberType) const;
    // The next date a member of the policy who joined on JoinDate owes.
    double NextDueDate(std::int16_t Index, double JoinDate) const;

private:
    struct Policy {
        std::string memberType;
        bool fixedDate = false;
        double dueDate = 0;
        double amount = 0;
        bool saved = false;
    };
    const Policy& at(std::int16_t Index) const;
    Policy& at(std::int16_t Index);
    void reset();
    void WritePolicyFields(dz::ado::Recordset& rs, std::int16_t Index);

    cDatabase* db_ = nullptr;
    std::vector<Policy> policies_;
};
