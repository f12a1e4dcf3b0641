// Undoing an issue: every master-point award credited on one day is marked
// as not credited again. Only the status changes; the day credited stays,
// so the same day can be chosen again.
#pragma once

#include <cstdint>
#include <string>

// Marks the awards credited on the day (a date serial) as not credited and
// answers how many there were, whatever their status now. Raises the data
// layer's error when the database fails; the data layer is closed again.
std::int32_t RetrieveCreditedAwards(double day);

// What the user is told after a retrieval of n awards; with none the
// dialog stays open for another day.
struct RetrieveReport {
    std::string Title;
    std::string Text;
    bool Retrieved = false;
};
RetrieveReport RetrieveReportFor(std::int32_t n);
