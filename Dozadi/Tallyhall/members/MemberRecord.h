// Saving a member as the member dialog's Add/Update does: the checks of
// gender, number and name, the insert of a new member or the rewrite of an
// existing one, and the follow-up of seed, stratum and active flag. The
// dialog reads its controls into a MemberEntry; this stores it and shows the
// refusals and failures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class cDatabase;

// The no-date value of a date of birth (1 January 1800) and the day that
// counts as no Parwell seed (1 January 2000).
inline constexpr double kNoDateOfBirth = -36522;
inline constexpr double kNoSeedDate = 36526;

// A date as the member and partnership dialogs show it in a label
// ("d mmm yyyy"), and the date such a label holds (nullopt when none).
std::string DateLabelText(double day);
std::optional<double> DateOfLabelText(const std::string& caption);

struct MemberEntry {
    std::int32_t typedNumber = 0; // 0 for a blank box
    std::string title;
    std::int32_t titleGender = 0; // of the title chosen from the list (0 for a typed one or "Dr")
    std::string firstName, initials, surname;
    std::string knownAs, ebuNumber, bboName, email;
    std::string houseId, address, postCode;
    std::string homePhone, workPhone, mobilePhone, notes;
    double dateOfBirth = kNoDateOfBirth;
    std::int32_t gender = 0;          // 0 unspecified, 1 male, 2 female
    double seed = 50;                 // a blank initial value gives 50 ...
    double seedDate = kNoSeedDate;    // ... dated 1 January 2000
    double handicap = 0;
    std::string memberType = "Standard";
    // Empty when the label holds no date: the column is then stored as Null.
    std::optional<double> joinDate, paidDate, dueDate;
    double amount = 0;
    bool privacy = false;
    std::int32_t stratum = 0;
    bool retired = false;
};

// What a save came to.
struct SaveOutcome {
    bool saved = false;
    std::int32_t number = -1;      // the member's number when saved
    bool resetNumberBox = false;   // the renumbering was refused
};

// The membership number typed into the member dialog: 0 for a blank box;
// none, after a warning ("Membership number too large"), for a number past
// the largest membership number (2147483647), which would otherwise be
// replaced by another.
std::optional<std::int32_t> TypedMembershipNumber(const std::string& text);

// Stores entry for the member membershipId (-1 for a new one). Refusals and
// failures are shown and answer saved false with nothing stored. shown is
// what the dialog showed of the stored member when it read the row: a column
// (or the seed with its date, or the name with its sound-alike forms) whose
// value is still as shown is left as stored, so that a save changes only what
// the user changed. Without it every column is written.
SaveOutcome SaveMember(cDatabase& db, const MemberEntry& entry, std::int32_t membershipId,
                       const MemberEntry* shown = nullptr);

// The flags a member's name decides (whether it is unique among the active
// members), recomputed around that name once the member has been changed,
// retired, recovered or deleted: the names are read when this is made,
// before the change.
class NameFlagsAround {
public:
    NameFlagsAround(cDatabase& db, std::int32_t number);
    void recompute();

private:
    cDatabase& db_;
    std::string first_, last_;
    bool known_ = false;
};

// The order of the member dialog's arrow buttons.
enum class MemberSequence { ByNumber, BySurname, ByFirstName };
// The member after (next) or before the one on show in that order, -1 when
// there is none. By name the keys are the names as typed, so the neighbours
// follow the typing; retired members count only with includeRetired.
std::int32_t NeighbourMember(cDatabase& db, MemberSequence sequence, bool next, std::int32_t membershipId,
                             const std::string& firstName, const std::string& initials, const std::string& surname,
                             bool includeRetired);

// Candidates of the EBU list for a name: the list's rows of that first name
// and surname; false when the list cannot be read (never downloaded).
class cEBUSuggestions;
bool FindEBUCandidates(cDatabase& db, const std::string& firstName, const std::string& surname,
                       cEBUSuggestions& candidates);

// Stores a regular partnership as its dialog's OK does: a handicap outside
// 0.0001 to 99 becomes 50, a seed outside it the handicap; the seed and its
// date only when a date is given. A new pair is made (or a retired one made
// active again) with its seed too. Failures are shown ("Failed to update
// partnership", "Failed to create new partnership"); answers whether stored.
bool StorePartnership(cDatabase& db, std::int32_t first, std::int32_t second, bool isNew, const std::string& alias,
                      double handicap, double seed, std::optional<double> seedDate);
