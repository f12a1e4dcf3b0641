// A club file with members and an EBU membership list for the check's tests.
#pragma once

#include "Tallyhall/ebu/EBUCheck.h"

#include "../../../data/tests/DataTestSupport.h"

#include <string>

// Gives the tests a club database and short ways to fill both sides of the comparison: member()
// adds to Members, listed() to EBUMembershipList. wanted() sets the counties to search, and
// memberField() reads a stored value back after the code under test has run.
class EBUClubTest : public datatest::OpenClubTest {
protected:
    // A member with an EBU number as stored text; answers the member's number.
    std::int32_t member(const std::string& first, const std::string& last, const std::string& ebu = "",
                        const std::string& initials = "") {
        std::int32_t id = datatest::addMember(db, first, last, initials);
        // The number is written as quoted text in a second step, so a test can store forms such as
        // "0600" or an empty string exactly as given.
        db.Execute("Update Members Set EBUNumber = " + cDatabase::SQLString(ebu) +
                   " Where MembershipNumber = " + std::to_string(id));
        return id;
    }
    void listed(std::int32_t number, const std::string& first, const std::string& last,
                const std::string& county = "AB", const std::string& location = "Ashby") {
        db.Execute("Insert Into EBUMembershipList (EBUNumber, FirstName, LastName, CountyCode, Location) Values (" +
                   std::to_string(number) + ", " + cDatabase::SQLString(first) + ", " + cDatabase::SQLString(last) +
                   ", " + cDatabase::SQLString(county) + ", " + cDatabase::SQLString(location) + ")");
    }
    void wanted(const std::vector<std::string>& codes) { ebucheck::RebuildWantedCounties(db, codes); }
    std::string memberField(std::int32_t id, const std::string& field) {
        return q("SELECT " + field + " FROM Members WHERE MembershipNumber = " + std::to_string(id));
    }
};
