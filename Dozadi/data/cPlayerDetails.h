// A player's name parts with their sound-alike forms, the display name in
// the ten name formats, and how well two players match.
#pragma once

#include "platform/com/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class cPlayerDetails {
public:
    std::string Alias;                 // familiar name, empty when none
    std::int32_t MembershipNumber = -1; // -1 = not a member
    double ParScore = 50;              // handicap value
    dz::com::Variant Tag;              // free for callers
    std::string EBUNumber;
    std::int16_t UniquenessFlag = 4;   // 1 to 4

    cPlayerDetails();

    // Back to the state at creation (Tag is left alone).
    void Clear();
    // A copy without Tag.
    std::shared_ptr<cPlayerDetails> Clone() const;
    std::string FamiliarName() const;

    const std::string& FirstName() const { return firstName_; }
    void setFirstName(std::string_view NewName);
    const std::string& Initials() const { return initials_; }
    void setInitials(std::string_view NewInits) { initials_ = std::string(NewInits); }
    const std::string& Surname() const { return surname_; }
    void setSurname(std::string_view NewName);
    const std::string& FuzzedFirstName() const {
        fuzz();
        return fuzzedFirst_;
    }
    const std::string& FuzzedSurname() const {
        fuzz();
        return fuzzedSurname_;
    }

    // Splits a full name (first word, last word, the middle words as initials).
    void SetName(std::string_view PlayerName);
    void SetNameComponents(std::string_view NewFirstName, std::string_view NewInitials, std::string_view NewSurname);
    bool SameSurnameAs(const cPlayerDetails& Another) const;
    // The display name in a name format (1 to 10; see the formats below).
    //  1 first name, 2 initials, 3 surname, 4 first name and initials,
    //  5 first name and surname, 6 as 5 (as 7 when the first name is shared
    //  with the surname), 7 first name, initials and surname, 8 first name
    //  and surname initial, 9 the shortest that tells the player apart,
    //  10 "surname, first name initials".
    std::string Name(std::int16_t NameFormat) const;
    // 0 = no match; else surname code x 100 + first-name code x 10 + initials code.
    std::int16_t MatchWeight(const cPlayerDetails& Another) const;

private:
    // The sound-alike forms are made when first asked for after the names
    // changed: a list of thousands of players named for display needs none.
    void refuzz() { fuzzDue_ = true; }
    void fuzz() const;
    std::string firstName_, initials_, surname_;
    mutable std::string fuzzedFirst_, fuzzedSurname_;
    mutable bool fuzzDue_ = true;
};
