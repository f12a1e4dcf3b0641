// The member commands of the main window that need no window: retire,
// recover, permanently delete, partner, copy contact details and recalculate
// handicaps. Each runs its statements in one transaction on the club
// database, so a failure halfway changes nothing, and gives back every level
// of the data layer it opened. Message boxes go through the forms layer's
// Qt-free MsgBox.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class cDatabase;

// Runs a member command; a database error it raises is shown (warning, title
// "Tallyhall") with its description. Answers whether the command ran through.
bool RunMemberCommand(const std::function<void()>& command);

// Retires a member and every partnership the member plays in, then
// recomputes the name-uniqueness flags.
void RetireMember(cDatabase& db, std::int32_t number);
// Makes a retired member active again; the partnerships stay retired.
void RecoverMember(cDatabase& db, std::int32_t number);
// Asks (title "Delete Member") and, on OK, deletes the member, the member's
// master points and partnerships; results keep the rows with -1 in the
// member's place. Answers whether the member was deleted.
bool PermanentlyDeleteMember(cDatabase& db, std::int32_t number, std::string_view shownName);
// Makes the two members a regular partnership with the mean of their
// handicaps, reporting the outcome ("Created partnership" or "Failed to
// create partnership"). Answers whether it was made.
bool PartnerMembers(cDatabase& db, std::int32_t selected, std::int32_t rightClicked);
// Copies the seven contact fields of source over those of target and
// reports it; warns and changes nothing when source is missing. Answers
// whether the fields were copied.
bool CopyMemberAttributes(cDatabase& db, std::int32_t source, std::int32_t target);

// A partnership handicap: (lower, higher, date, individual); higher is -1 for
// a single member.
using HandicapCalculator = std::function<double(std::int32_t, std::int32_t, double, bool)>;
struct RecalculatedCounts {
    std::int16_t members = 0;
    std::int16_t partnerships = 0;
};
// The date the recalculation computes for: the day after today.
double RecalculationDate();
// Computes the handicap of every active member and active partnership for
// date first, and only then stores them all in one transaction, so that the
// calculator's own reads of the database never wait on it.
RecalculatedCounts RecalculateHandicaps(cDatabase& db, const HandicapCalculator& calculate, double date);
// "Updated handicaps for 1 member." and the like.
std::string RecalculatedText(const RecalculatedCounts& counts);
