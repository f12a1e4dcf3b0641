/*
 * Keeps an optional start day and end day, reads them from two labels, and turns them into label
 * text, an SQL condition or HTML. Each end has its own flag, which SetControls and WhereClause
 * test before they use the date.
 */
#include "data/cDateRange.h"

#include "data/cDatabase.h"
#include "data/src/DataInternal.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "shared/BridgeShares.h"

void cDateRange::GetFromControls(const Label& FromCtl, const Label& ToCtl) {
    auto read = [](const Label& l, bool& specified, double& date) {
        auto d = dz::rt::parseDate(l.Caption());
        specified = d.has_value();
        // A caption that doesn't parse clears the flag but leaves the old date value in place, so
        // the flag must be tested first.
        if (d) date = *d;
    };
    read(FromCtl, StartSpecified, StartDate);
    read(ToCtl, EndSpecified, EndDate);
}

void cDateRange::SetControls(Label& FromCtl, Label& ToCtl) const {
    FromCtl.SetCaption(StartSpecified ? dz::rt::FormatDate(StartDate, "d mmm yyyy") : std::string());
    ToCtl.SetCaption(EndSpecified ? dz::rt::FormatDate(EndDate, "d mmm yyyy") : std::string());
}

// Both ends are inclusive, and an open range gives an empty string, so the caller must cope with
// having no condition.
std::string cDateRange::WhereClause() const {
    std::string r;
    if (StartSpecified) r = "CompetitionDate >= " + cDatabase::SQLDay(StartDate);
    if (EndSpecified) {
        if (!r.empty()) r += " And ";
        r += "CompetitionDate <= " + cDatabase::SQLDay(EndDate);
    }
    return r;
}

std::string cDateRange::FormatHTMLDate(double date, bool shortMonth) {
    int day = dz::rt::Day(date);
    std::string text = std::to_string(day) + "<sup><small>" + BridgeShares::OrdinalSuffix(static_cast<std::int16_t>(day)) +
                       "</small></sup> " + dz::rt::FormatDate(date, shortMonth ? "mmm yyyy" : "mmmm yyyy");
    // The tags contain no spaces, so this only joins day, month and year to stop a line break
    // between them.
    return dz::rt::Replace(text, " ", "&nbsp;");
}

std::string cDateRange::StartAsHTML() const { return FormatHTMLDate(StartDate, false); }

std::string cDateRange::EndAsHTML() const { return FormatHTMLDate(EndSpecified ? EndDate : dz::rt::Today(), false); }
