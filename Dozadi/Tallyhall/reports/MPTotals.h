// Master-point totals per person, for reports that show one row per person.
//
// MasterPointTotals adds up the selected awards of each person (a member by
// number, or a non-member by the name recorded, letter case ignored) and
// writes into every award row of that person the total (TempMPTotal) and a
// text that breaks it down by governing body and colour (MPTotalsString):
// "7.5grn+2", "3SBU blue". Award rows of nobody selected get TempMPTotal 0
// and keep their old text. The report writer then selects the awards ordered
// so that each person's rows follow each other and prints the first of them.
//
// cMPDetails is the accumulator: one per person, governing body and colour,
// with the chain of all the entries of the same person in ascending colour.
#pragma once

#include "platform/ado/Ado.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cDateRange;

class cMPDetails {
public:
    std::int32_t MemberID = -1;     // -1 for a non-member
    double MasterPoints = 0;
    std::string NonMemberName;      // as recorded; empty for members
    std::string Nationality = "EBU"; // the governing body's acronym (NatCode)
    std::int32_t Colour = 0;
    // This person's entries in ascending colour (equal colours in the order added).
    std::vector<std::shared_ptr<cMPDetails>> OtherRecsForThisPerson;

    // Same number and the same non-member name, letter case ignored.
    bool IsSamePersonAs(const cMPDetails* Another) const;
    // One key per person, governing body and colour.
    std::string Key() const;
    void Add(double Points) { MasterPoints += Points; }
    // Fills the fields from the current award row (MembershipNumber,
    // NonMemberName, Colour, NatCode, and TempMPTotal with GetTotal, else
    // MasterPoints). Missing or Null values leave the initial values.
    void FromRs(dz::ado::Recordset& rs, bool GetTotal);
    void AddToChain(const std::shared_ptr<cMPDetails>& Another);
};

// Runs inside one level of g_cDatabase; raises whatever fails (the work
// columns may then be partly written). DateRange may be null.
void MasterPointTotals(bool StatusZeroOnly, bool UpdatedOnly, const cDateRange* DateRange);
