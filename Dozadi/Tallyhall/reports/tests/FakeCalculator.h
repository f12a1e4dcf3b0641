// A calculator plug-in made in the test program: an acronym, colour
// abbreviations and text colours by colour code, a default type and colour,
// and a switch that makes every member fail.
#pragma once

#include "platform/com/Com.h"

#include <cstdint>
#include <map>
#include <string>

namespace reportstest {

// The test keeps a reference and changes the public fields directly, while the code under test
// calls the same object through the names registered in members(). Each of the five calls runs
// check() first, so setting failing makes them all raise, whatever values are set.
class FakeCalculator : public dz::com::Automation<FakeCalculator> {
public:
    std::string acronym = "EBU";
    std::map<std::int32_t, std::string> abbreviations;
    std::map<std::int32_t, std::int32_t> textColours;
    std::int16_t defaultType = 1;
    // Colour 0 has no abbreviation or text colour unless a test adds one, so an award falling back
    // on it shows plain points.
    std::int16_t defaultColour = 0;
    bool failing = false;

    std::string Acronym() {
        check();
        return acronym;
    }
    std::int16_t DefaultType() {
        check();
        return defaultType;
    }
    // The type is ignored; one default serves them all.
    std::int16_t DefaultColourForType(std::int16_t) {
        check();
        return defaultColour;
    }
    std::string ColourAbbreviation(std::int16_t colour) {
        check();
        // find is used so that asking about an unknown colour adds no entry; the answer is then an
        // empty abbreviation, or 0 from GetMPTextColour.
        auto it = abbreviations.find(colour);
        return it == abbreviations.end() ? std::string() : it->second;
    }
    std::int32_t GetMPTextColour(std::int16_t colour) {
        check();
        auto it = textColours.find(colour);
        return it == textColours.end() ? 0 : it->second;
    }

    static const dz::com::ClassMembers<FakeCalculator>& members() {
        // Built once, on the first call, and shared by all instances.
        static const auto m = dz::com::ClassMembers<FakeCalculator>("Calculator", "FakeCalculator")
                                  .getter("Acronym", 1, &FakeCalculator::Acronym)
                                  .getter("DefaultType", 2, &FakeCalculator::DefaultType)
                                  .method("DefaultColourForType", 3, &FakeCalculator::DefaultColourForType)
                                  .method("ColourAbbreviation", 4, &FakeCalculator::ColourAbbreviation)
                                  .method("GetMPTextColour", 5, &FakeCalculator::GetMPTextColour);
        return m;
    }

private:
    void check() {
        if (failing) dz::com::raise("FakeCalculator", "The plug-in failed");
    }
};

} // namespace reportstest
