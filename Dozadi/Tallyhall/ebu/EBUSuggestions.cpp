/*
 * Keeps the candidates in the order they are added and words them for display. The readers take an
 * index from 1, and a negative one generally means the selected candidate. They all look it up
 * through find(), either directly, giving empty text for a bad index, or through at(), which
 * raises an error.
 */
#include "Tallyhall/ebu/EBUSuggestions.h"

#include "platform/runtime/RuntimeError.h"

void cEBUSuggestions::Add(std::int32_t EBUNo, const std::string& MemberFirstName, const std::string& MemberLastName,
                          const std::string& MemberLocation, const std::string& MemberCountyCode) {
    candidates_.push_back({EBUNo, MemberFirstName, MemberLastName, MemberLocation, MemberCountyCode});
}

const cEBUSuggestions::Candidate* cEBUSuggestions::find(std::int16_t n) const {
    if (n < 0)
        n = selected_;
    // Index 0 is refused here, as is a selection that points at no candidate, so an empty list
    // always gives null.
    if (n < 1 || n > count())
        return nullptr;
    return &candidates_[static_cast<std::size_t>(n - 1)];
}

const cEBUSuggestions::Candidate& cEBUSuggestions::at(std::int16_t n) const {
    const Candidate* c = find(n);
    if (!c)
        dz::rt::raiseRuntime(9, "cEBUSuggestions"); // Subscript out of range
    return *c;
}

std::int32_t cEBUSuggestions::EBUNumber(std::int16_t n) const { return at(n).number; }
std::string cEBUSuggestions::FirstName(std::int16_t n) const { return at(n).first; }
std::string cEBUSuggestions::LastName(std::int16_t n) const { return at(n).last; }

std::string cEBUSuggestions::Location(std::int16_t n) const {
    const Candidate* c = find(n);
    return c ? c->location : std::string();
}

std::string cEBUSuggestions::CountyCode(std::int16_t n) const {
    const Candidate* c = find(n);
    return c ? c->county : std::string();
}

// The empty list is answered before at() would raise. With several candidates the text ends in
// dots, as in "123: Ann Lee...".
std::string cEBUSuggestions::Suggestion(std::int16_t n) const {
    if (candidates_.empty())
        return "Non member";
    const Candidate& c = at(n);
    std::string text = std::to_string(c.number) + ": " + c.first + " " + c.last;
    if (candidates_.size() > 1)
        text += "...";
    return text;
}

// A negative index becomes 0, which at() rejects, so unlike the other texts this one never falls
// back on the selection.
std::string cEBUSuggestions::MenuText(std::int16_t n) const {
    const Candidate& c = at(n < 0 ? std::int16_t(0) : n);
    return std::to_string(c.number) + ": " + c.first + " " + c.last + " (" + c.location + ")";
}

std::string cEBUSuggestions::ListText(std::int16_t n) const {
    const Candidate& c = at(n);
    return c.first + " " + c.last + " " + c.location + ", " + c.county + ": " + std::to_string(c.number);
}
