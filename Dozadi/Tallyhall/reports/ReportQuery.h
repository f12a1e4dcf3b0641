// How the report writer turns its arguments into one SQL query: the columns
// the placeholders stand for, the columns the cells need besides, the
// active-member and privacy conditions, and the order that keeps one
// person's awards together for totals. Kept apart from the writing so that
// the query can be checked on its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ReportQuery {
    std::vector<std::string> Headings;  // trimmed
    std::vector<std::string> Fields;    // the caller's field expressions, trimmed (one cell each)
    std::string FieldText;              // the select list
    std::string Condition;              // without "Where"
    std::string OrderBy;                // without "Order By"
    std::string Sql;                    // the whole query
    bool MasterPointsReport = false;
    // What the totals step selects (from the caller's condition).
    bool StatusZeroOnly = false;
    bool UpdatedOnly = false;
    // The select list has a Status column: the page gets the key to it.
    bool StatusKey = false;
};

// Raises "Headings don't match fields" (0x80040000, "GenerateReport") when
// the two lists differ in length.
ReportQuery BuildReportQuery(std::string_view FromClause, std::string_view Headings, std::string_view Fields,
                             std::string_view OrderBy, std::string_view Condition, bool TotalsPerPerson,
                             bool MasterPointsReport, bool OmitPrivate, bool BBOOnly);

// The text split at commas (an empty text gives no item).
std::vector<std::string> SplitAtCommas(std::string_view text);
