// A calculator plug-in made in the test program for the competition
// windows: an acronym, level abbreviations by type (types listed in
// `colourful` come in colours), colour names, abbreviations and text colours.
#pragma once

#include "platform/com/Com.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace competitionstest {

// Answers a "Calculator" plug-in's calls from plain public fields, so a test decides each reply by
// filling the maps beforehand. members() ties the six exposed names to the methods by the numbers
// 1 to 6. The two counters let a test see how often a level or a text colour was fetched.
class FakeLevels : public dz::com::Automation<FakeLevels> {
public:
    std::string acronym = "XYZ";
    std::map<std::int32_t, std::string> levels;
    std::set<std::int32_t> colourful;
    std::map<std::int32_t, std::string> colourNames;
    std::map<std::int32_t, std::string> colourAbbreviations;
    std::map<std::int32_t, std::int32_t> textColours;
    int levelCalls = 0, textColourCalls = 0; // how often the level and text colour were asked

    std::string Acronym() { return acronym; }
    // The count goes up before the lookup, so a type without an entry is counted too and gives an
    // empty string.
    std::string GetMPLevelAbbreviation(std::int16_t type) {
        ++levelCalls;
        return find(levels, type);
    }
    bool HasColourVariants(std::int16_t type) { return colourful.count(type) > 0; }
    std::string ColourDescription(std::int16_t colour) { return find(colourNames, colour); }
    std::string ColourAbbreviation(std::int16_t colour) { return find(colourAbbreviations, colour); }
    // A colour without an entry gives 0, which the caller cannot tell from a stored 0.
    std::int32_t GetMPTextColour(std::int16_t colour) {
        ++textColourCalls;
        auto it = textColours.find(colour);
        return it == textColours.end() ? 0 : it->second;
    }

    // Built on the first call and then shared by all instances, so the returned reference stays
    // good between calls.
    static const dz::com::ClassMembers<FakeLevels>& members() {
        static const auto m = dz::com::ClassMembers<FakeLevels>("Calculator", "FakeLevels")
                                  .getter("Acronym", 1, &FakeLevels::Acronym)
                                  .method("GetMPLevelAbbreviation", 2, &FakeLevels::GetMPLevelAbbreviation)
                                  .method("HasColourVariants", 3, &FakeLevels::HasColourVariants)
                                  .method("ColourDescription", 4, &FakeLevels::ColourDescription)
                                  .method("ColourAbbreviation", 5, &FakeLevels::ColourAbbreviation)
                                  .method("GetMPTextColour", 6, &FakeLevels::GetMPTextColour);
        return m;
    }

private:
    // Looks up with find because operator[] would need a map it may change, adding an entry for
    // each missing key.
    static std::string find(const std::map<std::int32_t, std::string>& m, std::int32_t key) {
        auto it = m.find(key);
        return it == m.end() ? std::string() : it->second;
    }
};

} // namespace competitionstest
