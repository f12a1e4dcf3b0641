/*
 * Holds the program-wide database, calculator and policy pointers together with small helpers for
 * settings, names, dates, hex and addresses. The pointers start out null, so the code here that
 * uses one tests it first. Address splitting works from both ends of the text: the first word
 * becomes the house, then letter and digit groups are peeled off the tail to form a postcode.
 */
#include "Tallyhall/globals/Globals.h"

#include "QelMembership/MembershipDatabase.h"

#include "platform/base/Error.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"

std::unique_ptr<QelMembership::MembershipDatabase> g_Membership;

// If OpenDatabase throws, the object was never constructed, so its destructor does not run and no
// CloseDatabase follows.
MembershipDatabaseOpen::MembershipDatabaseOpen() {
    if (g_Membership) g_Membership->OpenDatabase();
}

MembershipDatabaseOpen::~MembershipDatabaseOpen() {
    // Destructors are noexcept by default, so an Error escaping from here would end the program.
    try {
        if (g_Membership) g_Membership->CloseDatabase();
    } catch (const dz::com::Error&) {
    }
}
std::unique_ptr<cDatabase> g_cDatabase;
std::unique_ptr<cMPCalculators> g_cMPCalculators;
std::unique_ptr<cPolicies> g_cPolicies;
std::int16_t NameFormatSetting = 7;
std::string LastFolder;
std::string ReportFolder;

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

std::int16_t sign(int c) { return static_cast<std::int16_t>(c < 0 ? -1 : c > 0 ? 1 : 0); }

} // namespace

// The machine-wide result is passed as the default of the user lookup, so a user's own value wins
// over the machine's, and Default comes last.
std::string GetUserOrMachineString(std::string_view Key, std::string_view ValueName, std::string_view Default) {
    const std::string machine = Registry::GetRegString(Registry::HKEY_LOCAL_MACHINE, Key, ValueName, Default);
    return Registry::GetRegString(Registry::HKEY_CURRENT_USER, Key, ValueName, machine);
}

// The value is not multiplied by 100: 12.5 gives "12.50%".
std::string PercentageText(double Value) { return dz::rt::Format(Value, "0.00") + "%"; }

std::string FullNameFromFields(dz::ado::Recordset& Record) {
    return BridgeShares::JoinNameParts(cDatabase::GetTextField(Record, "FirstName", false, ""),
                                       cDatabase::GetTextField(Record, "MiddleInitials", false, ""),
                                       cDatabase::GetTextField(Record, "LastName", false, ""));
}

std::string MemberNoText(std::int32_t Number) { return Number == 0 ? "Non member" : std::to_string(Number); }

// Later fields count only when the earlier ones tie: surname, then first name, then initials. The
// result is reduced to -1, 0 or 1.
std::int16_t ComparePlayers(const cPlayerDetails& A, const cPlayerDetails& B) {
    if (int c = dz::rt::textCompare(A.Surname(), B.Surname()); c != 0) return sign(c);
    if (int c = dz::rt::textCompare(A.FirstName(), B.FirstName()); c != 0) return sign(c);
    return sign(dz::rt::textCompare(A.Initials(), B.Initials()));
}

std::string OrdinalDateHtml(double Day) {
    const int day = dz::rt::Day(Day);
    return std::to_string(day) + "<sup><small>" + BridgeShares::OrdinalSuffix(static_cast<std::int16_t>(day), false) +
           "</small></sup> " + dz::rt::FormatDate(Day, "mmm yyyy");
}

std::string PluralText(std::int16_t Count, std::string_view Singular, std::string_view Plural, bool WithCount) {
    // Only exactly 1 takes the singular, so 0 gets the plural.
    std::string word(Count == 1 ? Singular : Plural);
    return WithCount ? std::to_string(Count) + " " + word : word;
}

std::string HexDigit(std::int32_t Value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // Masking the unsigned value keeps the index within 0 to 15, even for negative input: -1 gives
    // "F".
    return std::string(1, digits[static_cast<std::uint32_t>(Value) & 0xF]);
}

std::string HexByte(std::int32_t Value) {
    // Bits above the low eight are dropped, so 0x1AB gives "AB".
    return HexDigit(static_cast<std::int32_t>((static_cast<std::uint32_t>(Value) >> 4) & 0xF)) + HexDigit(Value);
}

std::string JoinWithBlank(std::string_view A, std::string_view B) {
    if (!A.empty() && !B.empty()) return std::string(A) + " " + std::string(B);
    return std::string(A) + std::string(B);
}

// Yields an empty object when no calculators are loaded, and the default calculator when looking
// up the configured body raises an Error.
dz::com::Object GoverningBodyCalculator() {
    const std::string gov =
        Registry::GetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "EBU");
    if (!g_cMPCalculators) return {};
    try {
        return g_cMPCalculators->Find(gov, false);
    } catch (const dz::com::Error&) {
        return g_cMPCalculators->DefaultCalculator;
    }
}

bool IsEBU(std::string_view Acronym) { return dz::rt::textEqual(Acronym, "EBU"); }

bool IsBlank(std::string_view Text) { return dz::rt::Trim(Text).empty(); }

std::string FullAddress(std::string_view HouseID, std::string_view Address, std::string_view PostCode) {
    std::string answer = dz::rt::Trim(Address);
    const std::string house = dz::rt::Trim(HouseID);
    const std::string postcode = dz::rt::Trim(PostCode);
    // A numeric house shares the line with the address, as in "12 High St", while a house name
    // gets a line of its own.
    if (!house.empty() && Address.find(house) == std::string_view::npos)
        answer = house + (dz::rt::IsNumeric(house) ? " " : "\r\n") + answer;
    if (!postcode.empty() && Address.find(postcode) == std::string_view::npos) answer += "\r\n" + postcode;
    return answer;
}

// Empty text counts as whitespace, which is what stops the scan in moveFirstWord at the end of the
// string.
bool StartsWithWhitespace(std::string_view Text) { return Text.empty() || isBlankChar(Text.front()); }

namespace {

template <class Pred>
std::string takeTrailing(std::string& Text, Pred pred) {
    // Scans back from the end while pred holds, then cuts the tail off Text and returns it in its
    // original order. With no match the result is empty and Text is unchanged.
    std::size_t start = Text.size();
    while (start > 0 && pred(static_cast<unsigned char>(Text[start - 1]))) --start;
    std::string taken = Text.substr(start);
    Text.erase(start);
    return taken;
}

// Moves the first word of rest (up to the first blank, CR, LF or tab) to the
// end of word, then trims what is left.
void moveFirstWord(std::string& rest, std::string& word) {
    std::size_t n = 0;
    while (!StartsWithWhitespace(std::string_view(rest).substr(n))) ++n;
    word += rest.substr(0, n);
    rest = dz::rt::Trim(rest.substr(n));
}

bool groupFits(const std::string& group) { return !group.empty() && group.size() <= 3; }

} // namespace

std::string TakeTrailingLetters(std::string& Text) {
    return takeTrailing(Text, [](unsigned char c) {
        // Folding to upper case serves the test only; the letters taken keep their case.
        const unsigned char u = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return u >= 'A' && u <= 'Z';
    });
}

std::string TakeTrailingDigits(std::string& Text) {
    return takeTrailing(Text, [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Returns false when nothing follows the first word, leaving that word in HouseID and Address
// empty. Otherwise returns true, even if no postcode was recognised. "12 High St Bath BA1 2CD"
// gives house "12", address "High St Bath" and postcode "BA1 2CD".
bool SplitHouseAndPostcode(std::string& Address, std::string& HouseID, std::string& PostCode) {
    std::string rest = Address;
    // Tabs become blanks so that the later check for a blank before the inward code also accepts a
    // tab.
    for (char& c : rest)
        if (c == '\t') c = ' ';
    rest = dz::rt::Trim(rest);
    HouseID.clear();
    PostCode.clear();

    moveFirstWord(rest, HouseID);
    if (rest.empty()) {
        Address = rest;
        return false;
    }
    // "The" alone does not name a house, so the next word joins it: "The Mill High St" gives house
    // "The Mill".
    if (dz::rt::textEqual(HouseID, "the")) {
        HouseID += " ";
        moveFirstWord(rest, HouseID);
    }
    // Stored before the postcode attempt, so each early return below leaves the address whole and
    // PostCode empty.
    Address = rest;

    std::string copy = rest;
    // Groups come off right to left, each call shortening copy: "BA1 2CD" loses "CD", then "2",
    // then after the trim "1" and "BA".
    const std::string inLetters = TakeTrailingLetters(copy);
    const std::string inDigits = TakeTrailingDigits(copy);
    if (!groupFits(inLetters) || !groupFits(inDigits)) return true;
    if (copy.empty() || copy.back() != ' ') return true; // the inward code stands after a blank
    copy = dz::rt::Trim(copy);
    const std::string outDigits = TakeTrailingDigits(copy);
    const std::string outLetters = TakeTrailingLetters(copy);
    if (!groupFits(outDigits) || !groupFits(outLetters)) return true;
    // Rebuilt with a single blank, however many stood between the two halves.
    PostCode = outLetters + outDigits + " " + inDigits + inLetters;
    Address = dz::rt::Trim(copy);
    return true;
}
