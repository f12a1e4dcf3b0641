// The HTML report writer: one query over the club database turned into one
// page (title, preamble, period line, a table with a column per field and a
// row per record, the key to the Status column, the club's standard footer),
// written in Windows-1252 with CR LF line ends.
//
// Fields are column names of the query, optionally table-qualified, or the
// placeholders "#name", "#formal", "#address", "#pardnames" and
// "#pardformal"; a leading ">" aligns a column right, "=" centres it and
// "&" keeps its values from wrapping. Values from the database are
// HTML-escaped; the title, headings, preamble, footer and the marker for
// uncredited awards are written as given, since they may carry mark-up.
//
// The page is written beside the target and renamed over it only when it is
// complete, so a failure leaves the earlier page as it was. Failures to open
// the file ("File Open Error") or to read and write ("Write Error on Report
// File") are shown to the user here and answered with false. The only error
// raised is "Headings don't match fields" (0x80040000, source
// "GenerateReport"), before any file is touched.
//
// Uses the program-wide g_cDatabase, g_Membership (pair names) and
// g_cMPCalculators (late-bound calculator plug-ins). A null DateRange is no
// range.
#pragma once

#include <string_view>

class cDateRange;

bool GenerateReport(std::string_view ReportPath, std::string_view ReportTitle, std::string_view FromClause,
                    std::string_view Headings, std::string_view Fields, bool WithBorders, std::string_view OrderBy,
                    std::string_view Condition, std::string_view Preamble, bool TotalsPerPerson,
                    bool MasterPointsReport, const cDateRange* DateRange, bool OmitPrivate, bool BBOOnly);
