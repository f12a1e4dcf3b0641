// Rows the issue tests lay down in the club database and read back.
#pragma once

#include "Tallyhall/globals/Globals.h"

#include <cstdint>
#include <functional>
#include <string>

namespace issuetest {

// Adds an active member with the next free number; answers the number.
inline std::int32_t addMember(const std::string& first, const std::string& last, const std::string& ebuNo) {
    DatabaseLevel level(*g_cDatabase);
    const std::int32_t n = g_cDatabase->NextAvailableMemberNo();
    g_cDatabase->Execute("Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, "
                         "EBUNumber) Values (" +
                         std::to_string(n) + ", " + cDatabase::SQLString(first) + ", '', " +
                         cDatabase::SQLString(last) + ", 1, " + cDatabase::SQLString(ebuNo) + ")");
    return n;
}

// "Status/RecordUpdated" of every award in ID order, separated by blanks;
// scalar runs one query on the club database.
inline std::string awardStatuses(const std::function<std::string(const std::string&)>& scalar) {
    std::string out;
    for (int id = 1;; ++id) {
        const std::string s =
            scalar("Select Status || '/' || RecordUpdated From MasterPoints Where ID = " + std::to_string(id));
        if (s.empty()) return out;
        out += (out.empty() ? "" : " ") + s;
    }
}

} // namespace issuetest
