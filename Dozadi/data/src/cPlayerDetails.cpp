/*
 * Stores a player's name parts and builds display names for single players and for partnerships,
 * and weighs how well two players' names match. Setters that change a name part call refuzz(), and
 * fuzz() later fills the cached fuzzy forms that MatchWeight compares. A partnership builds its
 * name from its two players' names, then tidies separators left over by empty parts.
 */
#include "data/cPlayerDetails.h"

#include "data/cPartnership.h"
#include "data/VezivoZEDadizaDezore.h"
#include "platform/runtime/CaseFold.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"

cPlayerDetails::cPlayerDetails() { refuzz(); }

// Works lazily: it returns at once unless fuzzDue_ is set, so several name changes in a row cost
// one computation. It is const because it changes only the cache, which means even a const player
// may be written to here.
void cPlayerDetails::fuzz() const {
    if (!fuzzDue_) return;
    BridgeShares::NameParts parts{firstName_, initials_, surname_};
    VezivoZEDadizaDezore::GetFuzzedNames(fuzzedFirst_, fuzzedSurname_, parts);
    fuzzDue_ = false;
}

void cPlayerDetails::Clear() {
    Alias.clear();
    ParScore = 50;
    MembershipNumber = -1;
    firstName_.clear();
    initials_.clear();
    surname_.clear();
    refuzz();
    UniquenessFlag = 4;
    EBUNumber.clear();
}

std::shared_ptr<cPlayerDetails> cPlayerDetails::Clone() const {
    auto c = std::make_shared<cPlayerDetails>();
    c->Alias = Alias;
    c->MembershipNumber = MembershipNumber;
    c->ParScore = ParScore;
    // Going through SetNameComponents makes the copy work out its own fuzzy forms instead of
    // inheriting cached ones.
    c->SetNameComponents(firstName_, initials_, surname_);
    c->UniquenessFlag = UniquenessFlag;
    c->EBUNumber = EBUNumber;
    return c;
}

std::string cPlayerDetails::FamiliarName() const { return Alias.empty() ? firstName_ : Alias; }

void cPlayerDetails::setFirstName(std::string_view NewName) {
    firstName_ = std::string(NewName);
    refuzz();
}

void cPlayerDetails::setSurname(std::string_view NewName) {
    surname_ = std::string(NewName);
    refuzz();
}

void cPlayerDetails::SetName(std::string_view PlayerName) {
    BridgeShares::NameParts parts = BridgeShares::SplitName(PlayerName);
    SetNameComponents(parts.FirstName, parts.MiddleInitials, parts.LastName);
}

void cPlayerDetails::SetNameComponents(std::string_view NewFirstName, std::string_view NewInitials,
                                       std::string_view NewSurname) {
    firstName_ = std::string(NewFirstName);
    initials_ = std::string(NewInitials);
    surname_ = std::string(NewSurname);
    refuzz();
}

bool cPlayerDetails::SameSurnameAs(const cPlayerDetails& Another) const {
    return dz::rt::equalFolded(surname_, Another.surname_);
}

// Formats 6, 8 and 9 adapt to UniquenessFlag and are first mapped to a fixed format; the second
// switch then builds the text. For Ann B Smith with no alias, format 9 gives "Ann B Smith" at flag
// 1, "Ann Smith" at 2, "Ann S" at 3 and "Ann" from 4 up. Format 7 has no case of its own and
// shares the default, the full name, with unknown formats.
std::string cPlayerDetails::Name(std::int16_t NameFormat) const {
    int flag = UniquenessFlag < 1 ? 1 : UniquenessFlag;
    int format = NameFormat;
    switch (format) {
    case 6:
        if (flag <= 1) format = 7;
        break;
    case 8:
        if (flag <= 1) format = 7;
        else if (flag == 2) format = 5;
        break;
    case 9:
        // An alias wins outright, whatever the flag says.
        if (!Alias.empty()) return Alias;
        if (flag <= 1) format = 7;
        else if (flag == 2) format = 5;
        else if (flag == 3) format = 8;
        else format = 1;
        break;
    default: break;
    }
    std::string text;
    switch (format) {
    case 1: text = firstName_; break;
    case 2: text = initials_; break;
    case 3: text = surname_; break;
    case 4: text = firstName_ + initials_; break;
    case 5:
    case 6: text = firstName_ + " " + surname_; break;
    case 8: text = firstName_ + " " + surname_.substr(0, surname_.empty() ? 0 : 1); break;
    case 10: text = surname_ + ", " + firstName_ + " " + initials_; break;
    default: text = firstName_ + " " + initials_ + " " + surname_; break;
    }
    text = BridgeShares::CollapseWhitespace(text, true);
    // Format 10 puts a comma after the surname, as in "Smith, Ann B". If the surname is empty the
    // comma is left in front, and if only the surname exists it is left at the end, so either one
    // is cut off.
    if (format == 10) {
        if (!text.empty() && text.front() == ',') text = BridgeShares::CollapseWhitespace(text.substr(1), true);
        else if (!text.empty() && text.back() == ',') text = BridgeShares::CollapseWhitespace(text.substr(0, text.size() - 1), true);
    }
    return text;
}

std::int16_t cPlayerDetails::MatchWeight(const cPlayerDetails& Another) const {
    using namespace VezivoZEDadizaDezore;
    std::int16_t s = NameMatchCode(surname_, FuzzedSurname(), Another.surname_, Another.FuzzedSurname());
    std::int16_t f = NameMatchCode(firstName_, FuzzedFirstName(), Another.firstName_, Another.FuzzedFirstName());
    std::int16_t i = InitialsMatchCode(initials_, Another.initials_);
    // A zero for any one part rules the pair out, however well the others agree. Code 1 for both
    // first name and surname is also too little, though 1 in just one of them is accepted.
    if (s == 0 || f == 0 || i == 0 || (f == 1 && s == 1)) return 0;
    return BridgeShares::CombineMatchCodes(f, i, s);
}

// ---------------------------------------------------------------------------

std::shared_ptr<cPartnership> cPartnership::OtherOrder() const {
    // Only the pointers are swapped; the players are not cloned, so both partnerships refer to the
    // same two objects.
    auto o = std::make_shared<cPartnership>();
    o->p1 = p2;
    o->p2 = p1;
    o->KnownAs = KnownAs;
    o->ParScore = ParScore;
    return o;
}

std::string cPartnership::Name(std::int16_t NameFormat, bool TransferSurname, bool Alternate) const {
#ifdef DOZADI_MEMBERSHIP_SERVER
    bool ownName = NameFormat != 10;
#else
    bool ownName = NameFormat == 9;
#endif
    // KnownAs replaces the built name for every format but 10 in the membership server build, and
    // for format 9 alone elsewhere. It has no reversed form, so the alternate is empty.
    if (ownName && !KnownAs.empty()) return Alternate ? std::string() : KnownAs;
    std::string text;
    if (NameFormat == 9) {
        if (Alternate) {
            // With equal names the reversed text would match the normal one, so no alternate is
            // offered.
            if (dz::rt::equalFolded(p1->FamiliarName(), p2->FamiliarName())) return {};
            text = p2->FamiliarName() + " & " + p1->FamiliarName();
        } else {
            text = p1->FamiliarName() + " & " + p2->FamiliarName();
        }
    } else if (Alternate) {
        // The swapped pair is asked with Alternate false, so the recursion ends after one step.
        return OtherOrder()->Name(NameFormat, TransferSurname, false);
    } else {
        // A shared surname is shown once: "Ann & Bob Smith", or "Smith, Ann & Bob" in format 10,
        // where the surname leads and so the second player drops it. The surname is blanked on a
        // clone because the player object itself must keep it.
        if (TransferSurname && p1->SameSurnameAs(*p2)) {
            if (NameFormat == 10) {
                auto copy = p2->Clone();
                copy->setSurname("");
                text = p1->Name(NameFormat) + " & " + copy->Name(NameFormat);
            } else {
                auto copy = p1->Clone();
                copy->setSurname("");
                text = copy->Name(NameFormat) + " & " + p2->Name(NameFormat);
            }
        } else {
            text = p1->Name(NameFormat) + " & " + p2->Name(NameFormat);
        }
        text = BridgeShares::CollapseWhitespace(text, true);
    }
    // One side can come out empty, for instance format 3 with a shared surname, where "& Smith"
    // becomes "Smith".
    if (!text.empty() && text.front() == '&') text = dz::rt::Trim(text.substr(1));
    else if (!text.empty() && text.back() == '&') text = dz::rt::Trim(text.substr(0, text.size() - 1));
    return text;
}
