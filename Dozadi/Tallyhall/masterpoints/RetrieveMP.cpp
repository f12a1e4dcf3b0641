/*
 * Sets the awards credited on one day back to status 0 and words the result for the user.
 */
#include "Tallyhall/masterpoints/RetrieveMP.h"

#include "Tallyhall/globals/Globals.h"

std::int32_t RetrieveCreditedAwards(double day) {
    DatabaseLevel level(*g_cDatabase);
    const std::string condition = "Where DateCredited = " + cDatabase::SQLDate(day);
    auto rs = g_cDatabase->OpenRecordset("Select Count(*) from MasterPoints " + condition);
    // Counted before the update with the same condition, so awards already at status 0 are in the
    // count as well.
    const std::int32_t n = rs->Eof() ? 0 : rs->value(0).toInt32();
    rs->Close();
    g_cDatabase->Execute("Update MasterPoints set Status = 0 " + condition);
    return n;
}

// Zero, or a negative count, falls through to the last answer, whose false flag marks that nothing
// was retrieved.
RetrieveReport RetrieveReportFor(std::int32_t n) {
    if (n == 1) return {"Master Points Retrieved", "Successfully retrieved one Master Point award.", true};
    if (n > 1)
        return {"Master Points Retrieved", "Successfully retrieved " + std::to_string(n) + " Master Point awards.",
                true};
    return {"No awards found", "No Master Point awards found on the specified date", false};
}
