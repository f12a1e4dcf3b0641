// Helpers shared by the server's sources.
#pragma once

#include "platform/ado/Ado.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/RuntimeError.h"

#include <cmath>
#include <string>

namespace qelmembership {

// The member columns every member record is read from.
inline constexpr const char* kMemberColumns =
    "MembershipNumber, FirstName, MiddleInitials, LastName, KnownAs, Handicap, EBUNumber, UniquenessFlag";

// A number as SQL text. A value that is not a finite number has no SQL form:
// the runtime's overflow error, rather than text the statement would misread.
inline std::string sqlNumber(double value) {
    if (!std::isfinite(value)) dz::rt::raiseRuntime(dz::rt::errOverflow);
    return dz::rt::Str(value);
}

// A transaction of its own on a connection for a scope, unless the caller
// already runs one; rolled back on every way out but commit().
class Transaction {
public:
    explicit Transaction(dz::ado::Connection& conn) : conn_(conn), own_(conn.transactionLevel() == 0) {
        if (own_) conn_.BeginTrans();
    }
    ~Transaction() {
        if (own_ && conn_.isOpen() && conn_.transactionLevel() > 0) {
            try {
                conn_.RollbackTrans();
            } catch (...) {
            }
        }
    }
    void commit() {
        if (own_) {
            own_ = false;
            conn_.CommitTrans();
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    dz::ado::Connection& conn_;
    bool own_;
};

} // namespace qelmembership
