// A calculator plug-in made in the test program for the award windows and
// the awards browser: an acronym, its levels and the colours of each level,
// colour names, abbreviations, text colours and the decimals each colour
// allows. With `failing` set, the decimal and abbreviation members fail as a
// plug-in's refusal does.
#pragma once

#include "platform/base/Error.h"
#include "platform/com/Com.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace awardstest {

// Answers the questions put to a calculator plug-in from public maps that a test fills beforehand,
// and publishes the answering methods by name and number so that they can be called through a COM
// object. Each lookup has a default for a missing key, so a test sets up only the colours and
// levels it needs. Since the maps are read at each call, a test may change them, or switch on the
// failures, after handing the object over.
class AwardsCalculator : public dz::com::Automation<AwardsCalculator> {
public:
    std::string acronym = "XYZ";
    std::set<std::int32_t> levels = {1, 2};              // GetTypes
    // A value lists colour numbers joined by an ampersand, as in "1&2".
    std::map<std::int32_t, std::string> coloursByLevel;  // GetColoursForType; "0" when missing
    std::map<std::int32_t, std::string> colourNames;
    std::map<std::int32_t, std::string> abbreviations;
    std::map<std::int32_t, std::int32_t> textColours;
    std::map<std::int32_t, std::int16_t> maxDecimals;    // 0 when missing
    std::map<std::int32_t, std::int16_t> minDecimals;    // 0 when missing
    // Levels, colour lists, descriptions and text colours still answer while this is set.
    bool failing = false;

    std::string Acronym() { return acronym; }
    std::string GetTypes() {
        std::string text;
        // A comma goes before every level but the first, and the set keeps them ascending without
        // duplicates: {2, 1} gives "1,2", an empty set gives "".
        for (std::int32_t level : levels) text += (text.empty() ? "" : ",") + std::to_string(level);
        return text;
    }
    // Level 0 is valid without being listed by GetTypes; it is what a competition that is not
    // master pointed stores.
    bool IsValidMPType(std::int16_t level) { return level == 0 || levels.count(level) > 0; }
    std::string GetColoursForType(std::int16_t level) {
        auto it = coloursByLevel.find(level);
        // The default names one colour, number 0; it is not an empty list.
        return it == coloursByLevel.end() ? std::string("0") : it->second;
    }
    std::string ColourDescription(std::int16_t colour) { return find(colourNames, colour); }
    std::string ColourAbbreviation(std::int16_t colour) {
        // The failure comes before the lookup, so even a colour with an abbreviation raises it.
        if (failing) dz::com::raise("AwardsCalculator", "no abbreviation");
        return find(abbreviations, colour);
    }
    std::int32_t GetMPTextColour(std::int16_t colour) {
        auto it = textColours.find(colour);
        return it == textColours.end() ? 0 : it->second;
    }
    // Derived from the maximum, so the two cannot disagree: 2 decimals give false, a missing
    // colour gives true. It also raises while failing is set.
    bool MustBeInteger(std::int16_t colour) { return MaxDecimalPlaces(colour) < 1; }
    std::int16_t MaxDecimalPlaces(std::int16_t colour) {
        if (failing) dz::com::raise("AwardsCalculator", "no decimals");
        auto it = maxDecimals.find(colour);
        return it == maxDecimals.end() ? 0 : it->second;
    }
    std::int16_t MinDecimalPlaces(std::int16_t colour) {
        if (failing) dz::com::raise("AwardsCalculator", "no decimals");
        auto it = minDecimals.find(colour);
        return it == minDecimals.end() ? 0 : it->second;
    }

    // The table is built once, at the first call, and lives until the program ends, so the
    // reference stays valid. Names and numbers are what callers bind to; the decimal members are
    // getters although they take a colour.
    static const dz::com::ClassMembers<AwardsCalculator>& members() {
        static const auto m = dz::com::ClassMembers<AwardsCalculator>("Calculator", "AwardsCalculator")
                                  .getter("Acronym", 1, &AwardsCalculator::Acronym)
                                  .method("GetTypes", 2, &AwardsCalculator::GetTypes)
                                  .method("IsValidMPType", 3, &AwardsCalculator::IsValidMPType)
                                  .method("GetColoursForType", 4, &AwardsCalculator::GetColoursForType)
                                  .method("ColourDescription", 5, &AwardsCalculator::ColourDescription)
                                  .method("ColourAbbreviation", 6, &AwardsCalculator::ColourAbbreviation)
                                  .method("GetMPTextColour", 7, &AwardsCalculator::GetMPTextColour)
                                  .getter("MustBeInteger", 8, &AwardsCalculator::MustBeInteger)
                                  .getter("MaxDecimalPlaces", 9, &AwardsCalculator::MaxDecimalPlaces)
                                  .getter("MinDecimalPlaces", 10, &AwardsCalculator::MinDecimalPlaces);
        return m;
    }

private:
    // Looks up without inserting, which operator[] would do. A missing key gives an empty string,
    // the same as a stored empty one.
    static std::string find(const std::map<std::int32_t, std::string>& m, std::int32_t key) {
        auto it = m.find(key);
        return it == m.end() ? std::string() : it->second;
    }
};

} // namespace awardstest
