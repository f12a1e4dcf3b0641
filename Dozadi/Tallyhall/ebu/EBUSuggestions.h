// The candidates of the EBU membership list for one club member: which one
// is chosen and the texts that show them in the check's grid and menus and
// in the matches window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class cEBUSuggestions {
public:
    std::int32_t ClubMembershipID() const { return clubMembershipId_; }
    void setClubMembershipID(std::int32_t id) { clubMembershipId_ = id; }
    // The member's present EBU number, 0 for none.
    std::int32_t CurrentEBUNumber() const { return currentEbuNumber_; }
    void setCurrentEBUNumber(std::int32_t number) { currentEbuNumber_ = number; }
    // The chosen candidate (from 1); -1 until one is chosen.
    std::int16_t Selected() const { return selected_; }
    void setSelected(std::int16_t n) { selected_ = n; }

    void Add(std::int32_t EBUNo, const std::string& MemberFirstName, const std::string& MemberLastName,
             const std::string& MemberLocation, const std::string& MemberCountyCode);
    std::int16_t count() const { return static_cast<std::int16_t>(candidates_.size()); }

    // Fields of candidate n (from 1); a negative n means the selected one.
    // EBUNumber, FirstName and LastName need n in range (they raise the
    // runtime's error 9 otherwise); Location and CountyCode answer an empty
    // text outside it.
    std::int32_t EBUNumber(std::int16_t n) const;
    std::string FirstName(std::int16_t n) const;
    std::string LastName(std::int16_t n) const;
    std::string Location(std::int16_t n) const;
    std::string CountyCode(std::int16_t n) const;

    // "Non member" with no candidate, else "123: Ann Lee", with "..." after
    // it when there is more than one candidate (negative n: the selected).
    std::string Suggestion(std::int16_t n) const;
    // "123: Ann Lee (Ashby)" (n as given).
    std::string MenuText(std::int16_t n) const;
    // The matches window's line: "Ann Lee Ashby, AB: 123".
    std::string ListText(std::int16_t n) const;

private:
    struct Candidate {
        std::int32_t number;
        std::string first, last, location, county;
    };
    const Candidate& at(std::int16_t n) const;
    const Candidate* find(std::int16_t n) const;

    std::int32_t clubMembershipId_ = 0;
    std::int32_t currentEbuNumber_ = 0;
    std::int16_t selected_ = -1;
    std::vector<Candidate> candidates_;
};
