// The manager's program-wide values and its small shared procedures: grid
// and list look-ups, number, date and name texts, HTML colour digits, the
// governing body's calculator, and the splitting and joining of postal
// addresses. Every window of the manager links this library.
//
// The procedures keep no state. The ones that take a control are templates,
// so any control with the members they name will do (the forms' list and
// combo boxes and grids, and the test doubles of logic tests). Texts are
// compared without regard to case where noted (the runtime's text compare).
#pragma once

#include "data/cDatabase.h"
#include "data/cPlayerDetails.h"
#include "data/cPolicies.h"
#include "Tallyhall/masterpoints/MPCalculators.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// ---- program-wide values, set by the main window's load --------------------

namespace QelMembership {
class MembershipDatabase;
}
// The membership server's object: the member list is filled through it.
extern std::unique_ptr<QelMembership::MembershipDatabase> g_Membership;

// Holds the membership server's database open for a scope (when there is a
// server), so that a loop of member look-ups does not open it for each one.
// A failure to close is passed over.
class MembershipDatabaseOpen {
public:
    MembershipDatabaseOpen();
    ~MembershipDatabaseOpen();
    MembershipDatabaseOpen(const MembershipDatabaseOpen&) = delete;
    MembershipDatabaseOpen& operator=(const MembershipDatabaseOpen&) = delete;
};
// The data layer's object over the club database.
extern std::unique_ptr<cDatabase> g_cDatabase;
// The master-point calculator plug-ins found at start-up.
extern std::unique_ptr<cMPCalculators> g_cMPCalculators;
// The club's subscription policies.
extern std::unique_ptr<cPolicies> g_cPolicies;
// The name format of the member list: 7 (first name first) or 10 (surname first).
extern std::int16_t NameFormatSetting;
// The folder the file dialogs of imports start in.
extern std::string LastFolder;
// The folder reports are written to.
extern std::string ReportFolder;

// Where the manager's own settings live (HKEY_CURRENT_USER).
inline constexpr const char* kTallyhallKey = "Software\\Hobbleton\\Dozadi\\Tallyhall";
// Where the settings shared with the membership server live.
inline constexpr const char* kRosteryKey = "Software\\Hobbleton\\Dozadi\\Rostery";

// ---- grids and lists -----------------------------------------------------------

// The grid's MouseRow when it is a row of the grid and Y (twips, rounded) is
// not below that row's bottom; else -1 (a click in the blank area under the
// last row).
template <class Grid>
std::int16_t GridMouseRow(const Grid& grid, std::int16_t Y) {
    const int row = grid.MouseRow();
    if (row < 0 || row >= grid.Rows()) return -1;
    if (Y > grid.RowPos(row) + grid.RowHeight(row)) return -1;
    return static_cast<std::int16_t>(row);
}

// Selects the first item (from index 0) whose ItemData is Value; false, and
// the selection left alone, when none is.
template <class List>
bool SelectItemByData(List& list, std::int32_t Value) {
    for (int i = 0; i < list.ListCount(); ++i) {
        if (list.ItemData(i) == Value) {
            list.setListIndex(i);
            return true;
        }
    }
    return false;
}

// The ItemData of the selected item, or Default when none is selected.
template <class List>
std::int32_t SelectedItemData(const List& list, std::int32_t Default) {
    const int index = list.ListIndex();
    return index >= 0 ? list.ItemData(index) : Default;
}

// ---- settings ------------------------------------------------------------------

// The user's value, with the machine's value (default Default) as its default.
std::string GetUserOrMachineString(std::string_view Key, std::string_view ValueName, std::string_view Default);

// ---- numbers, names and dates --------------------------------------------------

// A handicap as shown: two decimals and "%" ("48.50%").
std::string PercentageText(double Value);
template <class Box>
void ShowPercentage(Box& box, double Value) {
    box.setText(PercentageText(Value));
}

// FirstName, MiddleInitials and LastName of the record's current row
// (untrimmed, empty by default) joined with single blanks.
std::string FullNameFromFields(dz::ado::Recordset& Record);
inline std::string FullNameFromFields(const RecordsetPtr& Record) {
    return Record ? FullNameFromFields(*Record) : std::string();
}

// "Non member" for 0, else the number in decimal.
std::string MemberNoText(std::int32_t Number);

// Surnames, then first names, then initials, compared as text: -1, 0 or 1.
std::int16_t ComparePlayers(const cPlayerDetails& A, const cPlayerDetails& B);

// The day of the month with its ordinal suffix raised small, then "mmm yyyy":
// "3<sup><small>rd</small></sup> Mar 2024".
std::string OrdinalDateHtml(double Day);

// Singular when Count is exactly 1, else Plural; WithCount puts the count and
// a blank in front ("0 members", "1 member").
std::string PluralText(std::int16_t Count, std::string_view Singular, std::string_view Plural, bool WithCount);

// Two hexadecimal digits of the low byte, high four bits first.
std::string HexByte(std::int32_t Value);
// One hexadecimal digit of the low four bits.
std::string HexDigit(std::int32_t Value);

// A, a blank and B when both are non-empty; else the two joined.
std::string JoinWithBlank(std::string_view A, std::string_view B);

// ---- governing body --------------------------------------------------------------

// The calculator of the governing body set as "Governing Body" (default
// "EBU"); the default calculator when no plug-in answers that acronym.
dz::com::Object GoverningBodyCalculator();
// True for "EBU" in any case.
bool IsEBU(std::string_view Acronym);

// ---- addresses -----------------------------------------------------------------

// True when the text is empty after trimming blanks.
bool IsBlank(std::string_view Text);

// The address for display: the trimmed address, with the house id in front
// (a number after a blank, a name on its own line) and the postcode on a line
// of its own after it, each only when the address does not already hold it.
std::string FullAddress(std::string_view HouseID, std::string_view Address, std::string_view PostCode);

// Takes the house id (the first word; "The" takes two) and a British
// postcode ("AB1 2CD": outward letters and digits, a blank, inward digits and
// letters, no group longer than three) out of a one-line address. False when
// the address was a single word (now in HouseID). A postcode that does not
// have that form stays in the address.
bool SplitHouseAndPostcode(std::string& Address, std::string& HouseID, std::string& PostCode);

// Removes the letters (A to Z in either case) at the end of Text and answers
// them in their order.
std::string TakeTrailingLetters(std::string& Text);
// The same for the digits 0 to 9.
std::string TakeTrailingDigits(std::string& Text);

// True when the first character is a blank, CR, LF or tab, and for "".
bool StartsWithWhitespace(std::string_view Text);
