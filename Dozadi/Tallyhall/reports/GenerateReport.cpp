/*
 * Turns a caller's description of a report into an HTML table. BuildReportQuery makes the SQL and
 * keeps the field expressions as given; GenerateReport opens the file, runs the query and turns
 * each expression into a Column that knows its alignment, its kind of cell and the fields to read.
 * For each record cellText forms the cells, with WriterState carrying what they share. For totals
 * per person the totals are worked out before the query runs, and further rows of the same person
 * are passed over. The page is written piece by piece and takes its place with the final Commit.
 */
#include "Tallyhall/reports/GenerateReport.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/reports/MPTotals.h"
#include "Tallyhall/reports/ReportFile.h"
#include "Tallyhall/reports/ReportQuery.h"
#include "data/cDatabase.h"
#include "data/RecordColumn.h"
#include "data/cDateRange.h"
#include "data/cPlayerDetails.h"
#include "platform/base/Error.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <system_error>

using namespace dz::forms;
using dz::rt::InStr;
using dz::rt::Replace;

namespace {

// The value of VB's vbObjectError, the base for errors that a program raises itself.
constexpr std::int32_t kUserError = static_cast<std::int32_t>(0x80040000u);

// InStr gives a position counted from 1, and 0 when nothing is found. The last argument chooses a
// comparison that ignores case here and an exact one in containsExact.
bool containsText(std::string_view text, std::string_view find) { return InStr(text, find, true) > 0; }
bool containsExact(std::string_view text, std::string_view find) { return InStr(text, find, false) > 0; }

// Puts the joiner between parts only, never before the first. It builds conditions with "And" as
// well as the comma list of an order.
void appendCondition(std::string& condition, std::string_view part, std::string_view joiner) {
    if (!condition.empty()) condition += joiner;
    condition += part;
}

// ---- cells ----------------------------------------------------------------------

enum class Align { None, Right, Center };

// How a column's cells are formed, decided once per column from its field.
enum class CellKind {
    Formal, Name, FullAddress, PairNames, PairFormal, Address, Date, Sex, AmountOwing, MemberNumber, Points,
    Status, Percent, Text
};

// One column of the page: the caller's expression with its markers read.
struct Column {
    // The name keeps its table qualifier and decides the kind of cell. The record set knows the
    // field without the qualifier, so that form is kept separately.
    std::string name;   // markers removed, trimmed
    std::string column; // the record set's name of the field
    CellKind kind = CellKind::Text;
    Align align = Align::None;
    bool noWrap = false;
    // The fields the cell reads, found once for the page (see placeFields).
    std::vector<RecordColumn> fields;
};


// Compares the whole name, ignoring case, so a qualifier matters: "Members.MembershipNumber" is a
// MemberNumber cell, while a bare "MembershipNumber" is plain text.
CellKind kindOf(const std::string& f) {
    auto is = [&f](std::string_view name) { return dz::rt::textEqual(f, name); };
    if (is("#formal")) return CellKind::Formal;
    if (is("#name")) return CellKind::Name;
    if (is("#address")) return CellKind::FullAddress;
    if (is("#pardnames")) return CellKind::PairNames;
    if (is("#pardformal")) return CellKind::PairFormal;
    if (is("Address")) return CellKind::Address;
    if (is("SubsDue") || is("SubsPaid") || is("CompetitionDate") || is("ParwellSeedDate") || is("DOB"))
        return CellKind::Date;
    if (is("Sex")) return CellKind::Sex;
    if (is("AmountOwing")) return CellKind::AmountOwing;
    if (is("Members.MembershipNumber") || is("MasterPoints.MembershipNumber")) return CellKind::MemberNumber;
    if (is("MasterPoints")) return CellKind::Points;
    if (is("Status")) return CellKind::Status;
    if (is("Handicap") || is("ParwellSeed")) return CellKind::Percent;
    return CellKind::Text;
}

// A field read by its column name: a table qualifier is not part of the
// name the record set gives the column.
std::string columnName(const std::string& field) {
    // Takes what follows the last dot: "MasterPoints.MembershipNumber" gives "MembershipNumber",
    // and a name without a dot is returned unchanged.
    const auto dot = field.rfind('.');
    return dot == std::string::npos ? field : field.substr(dot + 1);
}

// The markers may stand anywhere in the expression: ">" aligns right, "=" centres and "&" forbids
// wrapping. For example, ">&AmountOwing" gives the name AmountOwing, right-aligned and unwrapped,
// with an AmountOwing cell. If both alignments are marked, right wins.
Column columnOf(const std::string& expression) {
    Column c;
    const bool right = expression.find('>') != std::string::npos;
    const bool centre = expression.find('=') != std::string::npos;
    c.align = right ? Align::Right : centre ? Align::Center : Align::None;
    c.noWrap = expression.find('&') != std::string::npos;
    std::string name;
    for (char ch : expression)
        if (ch != '>' && ch != '=' && ch != '&') name += ch;
    c.name = dz::rt::Trim(name);
    c.column = columnName(c.name);
    c.kind = kindOf(c.name);
    return c;
}

// The cells' formats, read once rather than for every cell.
const dz::rt::DatePattern& dateFormat() {
    static const dz::rt::DatePattern pattern("d mmm yyyy");
    return pattern;
}
const dz::rt::NumberPattern& amountFormat() {
    static const dz::rt::NumberPattern pattern("0.00");
    return pattern;
}

std::string dateCell(const RecordColumn& field) {
    constexpr double kNoDateRead = 36526.0; // 1 January 2000: what an unreadable date reads as
    // Asks for oleNoDate when the field gives no date, and then treats both that value and the
    // date an unreadable field reads as alike: the cell stays blank.
    const double date = field.date(dz::rt::oleNoDate);
    if (date == dz::rt::oleNoDate || date == kNoDateRead) return {};
    // DateValue drops the time of day, so 45429.5 is shown as "17 May 2024".
    return dateFormat()(dz::rt::DateValue(date));
}

// Shows 12.5 as "12.50%". A field that cannot be read, is Null or empty, does not convert to a
// number, or is zero gives an empty string, which the page shows as a blank cell.
std::string percentCell(const RecordColumn& field) {
    const fieldvalue::Read read = field.value();
    if (!read) return {};
    const dz::com::Variant& v = *read;
    if (v.isNull() || v.isEmpty()) return {};
    double value = 0;
    try {
        value = v.toDouble();
    } catch (...) {
        return {};
    }
    if (value == 0) return {};
    return amountFormat()(value) + "%";
}

// Made once per report and passed to every cell. The player is a work object: each name cell sets
// its components again before asking for the formatted name, so nothing carries over between rows.
struct WriterState {
    std::string acronym;        // the default calculator's governing body
    std::string uncredited;     // the Status cell of an uncredited award
    bool totals = false;
    cPlayerDetails player;
};

// A late-bound call to a calculator plug-in; a plug-in that fails is taken
// as one that has no answer.
template <class F>
auto pluginOr(F call, decltype(call()) fallback) -> decltype(call()) {
    try {
        return call();
    } catch (const dz::com::Error&) {
        return fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// Joins the points, the awarding body and the colour abbreviation. The body is shown only when it
// is not the default one. With the default body XYZ, 25 points of colour G read "25G", and the
// same award from body ABC reads "25ABC G".
std::string awardCell(dz::ado::Recordset& rs, const WriterState& state) {
    dz::com::Variant points = rs.value("MasterPoints");
    std::string text = points.isNull() || points.isEmpty() ? std::string() : points.toString();

    dz::com::Variant natCode = rs.hasField("NatCode") ? rs.value("NatCode") : dz::com::Variant::null();
    // An award without a NatCode, or a query that does not select one, counts as the default
    // body's.
    const std::string code = natCode.isNull() || natCode.isEmpty() ? state.acronym : natCode.toString();
    const std::string shownCode = dz::rt::textEqual(code, state.acronym) ? std::string() : code;

    dz::com::Object calc;
    // Without calculators calc stays Nothing. The cell then shows the points, and the code if it
    // is a foreign one, with no abbreviation and no text colour.
    if (g_cMPCalculators) calc = pluginOr([&] { return g_cMPCalculators->Find(code, true); }, dz::com::Object());

    dz::com::Variant colourField = rs.hasField("Colour") ? rs.value("Colour") : dz::com::Variant::null();
    std::int32_t colour = 0;
    if (!colourField.isNull() && !colourField.isEmpty()) {
        colour = colourField.toInt32();
    } else if (!calc.isNothing()) {
        // An award with no colour of its own takes the one its calculator gives for its default
        // type, or 0 if the calculator fails.
        colour = pluginOr(
            [&] {
                const dz::com::Variant type = calc.get("DefaultType");
                return calc.call("DefaultColourForType", {type}).toInt32();
            },
            0);
    }
    // The plug-ins get the colour as a 16-bit integer. The calls are late bound, so the type
    // inside the Variant is part of the call.
    const dz::com::Variant colourArg(static_cast<std::int16_t>(colour));
    std::string abbreviation;
    std::int32_t textColour = 0;
    if (!calc.isNothing()) {
        abbreviation = pluginOr([&] { return calc.call("ColourAbbreviation", {colourArg}).toString(); }, std::string());
        textColour = pluginOr([&] { return calc.call("GetMPTextColour", {colourArg}).toInt32(); }, 0);
    }

    if (!shownCode.empty() && !abbreviation.empty()) text += shownCode + " " + abbreviation;
    else if (!abbreviation.empty()) text += abbreviation;
    else text += shownCode;
    // Escaping comes before the font tag is put around the text; the other way round the tag
    // itself would be shown as text.
    text = BridgeShares::HtmlEscape(text);
    // The low byte is written first, since a Windows colour value keeps red there while HTML
    // starts with red. A colour of 0 adds no tag and leaves the page's own text colour.
    if (textColour != 0)
        text = "<font color=\"#" + HexByte(textColour) + HexByte(textColour >> 8) + HexByte(textColour >> 16) +
               "\">" + text + "</font>";
    return text;
}

// Passes only the two players' numbers, with the name arguments left empty, so the membership
// server has to find the names. Without a server the cell is blank.
std::string pairCell(dz::ado::Recordset& rs, std::int16_t format, bool transferSurname) {
    if (!g_Membership) return {};
    const std::int32_t lower = cDatabase::GetNumericField(rs, "LowerPlayer", 0);
    const std::int32_t higher = cDatabase::GetNumericField(rs, "HigherPlayer", 0);
    return BridgeShares::HtmlEscape(g_Membership->GetPairName(lower, "", higher, "", format, transferSurname, false));
}

// The cell of one field for the current record; align may be changed (a
// missing membership number is centred).
std::string cellText(dz::ado::Recordset& rs, const Column& column, std::int32_t memberNumber, WriterState& state,
                     Align& align) {
    using BridgeShares::HtmlEscape;
    // The positions used below follow the order in which placeFields adds the fields. For names
    // they are first name, initials, last name and then the non-member's name. A change in one
    // place needs the same change in the other.
    const auto& at = column.fields;
    switch (column.kind) {
    case CellKind::Formal:
    case CellKind::Name: {
        const bool formal = column.kind == CellKind::Formal;
        // A number below 1 means that the award belongs to no member; a missing number was read as
        // -1. The stored name is then used, and the formal form splits it into its parts first.
        if (memberNumber >= 1) {
            state.player.SetNameComponents(at[0].text(false), at[1].text(false), at[2].text(false));
            return HtmlEscape(state.player.Name(formal ? 10 : 7));
        }
        const std::string stored = at[3].text(false);
        if (!formal) return "Non member:" + HtmlEscape(stored);
        const auto parts = BridgeShares::SplitName(stored);
        state.player.SetNameComponents(parts.FirstName, parts.MiddleInitials, parts.LastName);
        return "Non member:" + HtmlEscape(state.player.Name(10));
    }
    case CellKind::FullAddress:
        return HtmlEscape(FullAddress(at[0].text(false), at[1].text(false), at[2].text(false)));
    case CellKind::PairNames: return pairCell(rs, 7, true);
    case CellKind::PairFormal: return pairCell(rs, 10, false);
    case CellKind::Address: {
        // Turns the lines of an address into one: each CR becomes a comma and a blank, and each LF
        // is dropped, so "1 High St", CR LF, "Town" reads "1 High St, Town".
        std::string address = Replace(at[0].text(false), "\r", ", ");
        return HtmlEscape(Replace(address, "\n", ""));
    }
    case CellKind::Date: return dateCell(at[0]);
    case CellKind::Sex: {
        const std::int32_t sex = at[0].number(0);
        return sex == 1 ? "M" : sex == 2 ? "F" : "";
    }
    case CellKind::AmountOwing: {
        const double owing = at[0].real(0);
        return owing == 0 ? std::string() : amountFormat()(owing);
    }
    case CellKind::MemberNumber:
        if (memberNumber >= 1) return std::to_string(memberNumber);
        // The caller passes a copy of the column's alignment made for this cell, so centring the
        // dash does not affect the rows that follow.
        align = Align::Center;
        return "-";
    case CellKind::Points:
        // In a report of totals the text comes ready made in MPTotalsString, a field that
        // BuildReportQuery selects for such reports only.
        if (state.totals) return HtmlEscape(cDatabase::GetTextField(rs, "MPTotalsString", false));
        return awardCell(rs, state);
    case CellKind::Status: {
        const std::int32_t status = at[0].number(0);
        // Any status other than 1 or 2 shows the uncredited text. It goes out unescaped, which
        // lets the "&nbsp;" set in GenerateReport work as markup.
        return status == 1 ? "CP" : status == 2 ? "DC" : state.uncredited;
    }
    case CellKind::Percent: return percentCell(at[0]);
    case CellKind::Text: break;
    }
    return HtmlEscape(at[0].text(false));
}

// Finds, once for the page, the places of the fields a column's cells read.
void placeFields(dz::ado::Recordset& rs, Column& column) {
    // Each RecordColumn is tied to this record set, so the columns have to be placed again for
    // each report.
    auto place = [&](std::initializer_list<std::string_view> names) {
        for (std::string_view name : names) column.fields.emplace_back(rs, name);
    };
    switch (column.kind) {
    case CellKind::Formal:
    case CellKind::Name: place({"FirstName", "MiddleInitials", "LastName", "NonMemberName"}); break;
    case CellKind::FullAddress: place({"HouseID", "Address", "PostCode"}); break;
    case CellKind::PairNames:
    case CellKind::PairFormal:
    case CellKind::MemberNumber:
    // These kinds leave the list of fields empty, so their branches in cellText must not index
    // into it.
    case CellKind::Points: break; // read by name: not a cell of every row
    default: place({column.column}); break;
    }
}

} // namespace

// Neither trims nor drops empty items: "a,,b" gives three items and "a," gives two, the last one
// empty. An empty text gives none. GenerateReport's check of headings against fields relies on
// these counts.
std::vector<std::string> SplitAtCommas(std::string_view text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        items.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

// Works on two versions of the fields. q.Fields keeps the caller's expressions, one for each
// heading, with markers and # names. The local text is rewritten into real columns for the SQL and
// may gain further ones that no heading shows. No file or database is touched.
ReportQuery BuildReportQuery(std::string_view FromClause, std::string_view Headings, std::string_view Fields,
                             std::string_view OrderBy, std::string_view Condition, bool TotalsPerPerson,
                             bool MasterPointsReport, bool OmitPrivate, bool BBOOnly) {
    ReportQuery q;
    // Totals per person are always totals of awards, so they bring in the award rules below even
    // if the caller did not ask for them.
    q.MasterPointsReport = MasterPointsReport || TotalsPerPerson;
    for (const auto& h : SplitAtCommas(Headings)) q.Headings.push_back(dz::rt::Trim(h));
    for (const auto& f : SplitAtCommas(Fields)) q.Fields.push_back(dz::rt::Trim(f));

    // The name orders begin with the non-member's name, which only the
    // award table has.
    std::string order(OrderBy);
    // For a query without the award table, "NonMemberName, LastName, FirstName" becomes "LastName,
    // FirstName". Left in, the name would refer to a column that the tables do not have.
    if (!containsText(FromClause, "Masterpoints") && containsText(order, "NonMemberName")) {
        std::string rebuilt;
        for (const auto& item : SplitAtCommas(order)) {
            const std::string trimmed = dz::rt::Trim(item);
            if (trimmed == "NonMemberName") continue;
            appendCondition(rebuilt, trimmed, ", ");
        }
        order = rebuilt;
    }

    std::string condition(Condition);
    // Applies only when Members stands alone. A From clause that joins tables is used as it is, so
    // there the caller's own condition decides about inactive members.
    if (dz::rt::textEqual(FromClause, "Members")) appendCondition(condition, "Active <> 0", " And ");

    // Each heading stands above the field at the same position, so the numbers must agree. A comma
    // inside a heading counts as a separator here. This error goes to the caller and is not shown
    // in a box.
    if (q.Headings.size() != q.Fields.size())
        throw dz::com::Error(kUserError, "GenerateReport", "Headings don't match fields");

    std::string fields(Fields);
    if (TotalsPerPerson) {
        // Blanks are removed so that "Status = 0" and "Status=0" are both recognised. The two
        // flags are handed to MasterPointTotals, so that the totals count the same awards as the
        // report lists.
        std::string blankless = Replace(condition, " ", "");
        q.StatusZeroOnly = containsText(blankless, "Status=0");
        q.UpdatedOnly = containsText(blankless, "RecordUpdated<>0");

        // The points column becomes the person's total; qualifiers naming
        // the award table stay as they were.
        fields = Replace(Replace(fields, "MasterPoints", "TempMPTotal"), "TempMPTotal.", "MasterPoints.");
        // Holds the text that a Points cell shows for a person's total.
        fields += ",MPTotalsString";
        // The inner Replace changes every MasterPoints and the outer one restores those used as
        // qualifiers. "MasterPoints.MembershipNumber, MasterPoints" becomes
        // "MasterPoints.MembershipNumber, TempMPTotal".
        order = Replace(Replace(order, "MasterPoints", "TempMPTotal"), "TempMPTotal.", "MasterPoints.");
        // One person's awards next to each other, so that only the first prints.
        if (containsExact(order, "TempMPTotal")) order += ", MasterPoints.MembershipNumber, NonMemberName";
        // These columns may be absent from the headings. They are selected because the rows are
        // compared person by person, and the number also decides between member and non-member in
        // name cells.
        if (!containsText(fields, "MembershipNumber")) fields += ", MasterPoints.MembershipNumber";
        if (!containsText(fields, "NonMemberName")) fields += ", NonMemberName";
        if (!containsText(fields, "TempMPTotal")) fields += ", TempMPTotal";
    }

    if ((containsText(fields, "#name") || containsText(fields, "#formal")) && !containsText(fields, "MembershipNumber"))
        fields += ", Members.MembershipNumber";
    // The # names become real columns. The order of these replacements is free: "#pardformal" does
    // not contain "#formal", nor "#pardnames" contain "#name", because the # stands before "pard".
    fields = Replace(fields, "#name", "FirstName, MiddleInitials, LastName", true);
    fields = Replace(fields, "#formal", "FirstName, MiddleInitials, LastName", true);
    fields = Replace(fields, "#address", "HouseID, Address, PostCode", true);
    fields = Replace(fields, "#pardformal", "LowerPlayer, HigherPlayer", true);
    fields = Replace(fields, "#pardnames", "LowerPlayer, HigherPlayer", true);

    if (q.MasterPointsReport) {
        // The award's own number also covers non-members.
        fields = Replace(fields, "Members.MembershipNumber", "MasterPoints.MembershipNumber", true);
        if (!containsText(fields, "MembershipNumber")) fields += ", MasterPoints.MembershipNumber";
        if (!containsText(fields, "NonMemberName")) fields += ", NonMemberName";
        // Awards of type 0 are left out unless the caller's condition mentions the type itself, in
        // which case that condition stands alone.
        if (!containsText(condition, "MasterPointsType")) appendCondition(condition, "MasterPointsType <> 0", " and ");
    }
    // awardCell reads both fields. The test also matches the qualifier, so a field list naming
    // MasterPoints in any way needs a From clause that includes Competitions.
    if (containsText(fields, "MasterPoints")) fields += ", MasterPoints.Colour, Competitions.NatCode";
    std::string bare;
    // The markers mean something to columnOf only and would break the SQL. q.Fields was filled
    // earlier and still has them.
    for (char ch : fields)
        if (ch != '&' && ch != '>' && ch != '=') bare += ch;
    fields = bare;

    // The blanks keep the parts separate. The condition "Active <> 0" with both switches on gives:
    // Where Active <> 0 and Privacy = 0 and bboname <> "". With no condition, the first switch
    // that is on supplies the word Where.
    std::string wherePart;
    if (!condition.empty()) {
        wherePart = " Where " + condition + " ";
        if (OmitPrivate) wherePart += "and Privacy = 0 ";
    } else if (OmitPrivate) {
        wherePart = " Where Privacy = 0";
    }
    if (BBOOnly) wherePart += wherePart.empty() ? " Where bboname <> \"\"" : " and bboname <> \"\"";
    const std::string orderPart = order.empty() ? std::string() : " Order By " + order;

    q.FieldText = fields;
    q.Condition = condition;
    q.OrderBy = order;
    // Decides whether the key to the Status column is printed below the table. It looks at the
    // field list and not at the headings, which may use other words.
    q.StatusKey = containsText(fields, "Status");
    q.Sql = "Select " + fields + " From " + std::string(FromClause) + wherePart + orderPart;
    return q;
}

// Returns true only when the finished page has been committed. Trouble with the file or the
// database is shown in a box and returns false, while mismatched headings raise an error to the
// caller.
bool GenerateReport(std::string_view ReportPath, std::string_view ReportTitle, std::string_view FromClause,
                    std::string_view Headings, std::string_view Fields, bool WithBorders, std::string_view OrderBy,
                    std::string_view Condition, std::string_view Preamble, bool TotalsPerPerson,
                    bool MasterPointsReport, const cDateRange* DateRange, bool OmitPrivate, bool BBOOnly) {
    WriterState state;
    state.acronym = "EBU";
    // The acronym of the default calculator decides which awards show no code and appears in the
    // key. "EBU" is used when there is no calculator or it does not answer.
    if (g_cMPCalculators && !g_cMPCalculators->DefaultCalculator.isNothing())
        state.acronym = pluginOr([] { return g_cMPCalculators->DefaultCalculator.get("Acronym").toString(); },
                                 std::string("EBU"));
    state.totals = TotalsPerPerson;

    // Raises before any file is touched.
    const ReportQuery query = BuildReportQuery(FromClause, Headings, Fields, OrderBy, Condition, TotalsPerPerson,
                                               MasterPointsReport, OmitPrivate, BBOOnly);

    // The page goes to a file of its own first: the earlier page stays whole
    // until the new one is.
    const std::string target(ReportPath);
    ReportFile file(target);
    std::error_code ec;
    if (!file.Open(ec)) {
        MsgBox("Failed to create/open file " + target + "\r\n\r\n" + ReportFile::Describe(ec), vbExclamation,
               "File Open Error");
        return false;
    }

    std::string page;
    auto line = [&page](std::string_view text) {
        page += text;
        page += "\r\n";
    };
    try {
        DatabaseLevel level(*g_cDatabase);
        // Must run before the record set is opened, because the query reads the totals that this
        // works out.
        if (TotalsPerPerson) MasterPointTotals(query.StatusZeroOnly, query.UpdatedOnly, DateRange);
        auto rs = g_cDatabase->OpenRecordset(query.Sql);

        const std::string title(ReportTitle);
        page += ReportPageHead(title);
        line("<h1>" + title + "</h1>");
        line(Preamble);
        std::string period;
        // A range with a start prints both ends, one with only an end prints "up to", and without
        // either an empty line is written.
        if (DateRange && DateRange->StartSpecified)
            period = "<p>For the period " + DateRange->StartAsHTML() + " to " + DateRange->EndAsHTML() + "</p>";
        else if (DateRange && DateRange->EndSpecified)
            period = "<p>For the period up to " + DateRange->EndAsHTML() + "</p>";
        line(period);
        if (OmitPrivate) line("<p>Note: Records for members who have requested privacy have been omitted.</p>");
        line(WithBorders ? "<table border=1>" : "<table>");
        line("<tr>");
        for (const auto& heading : query.Headings) line("\t<th>" + heading + "</th>");
        line("</tr>");

        std::vector<Column> columns;
        for (const auto& f : query.Fields) {
            // The alignment, kind and field places are settled here once, so the loop over the
            // rows does no more parsing of expressions.
            columns.push_back(columnOf(f));
            placeFields(*rs, columns.back());
        }
        // A missing number reads as -1, which the cells treat as a non-member.
        const RecordColumn memberNumberColumn(*rs, "MembershipNumber");
        // The server's connection serves the name look-ups of the rows and is
        // let go with the page: nothing stays open once the report is written.
        MembershipDatabaseOpen membership;
        state.uncredited = dz::rt::Trim(
            Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Uncredited in Reports", ""));
        // The same value serves as a sign further down: while it is "&nbsp;", the key gets no line
        // for uncredited awards.
        if (state.uncredited.empty()) state.uncredited = "&nbsp;";

        std::unique_ptr<cMPDetails> previous;
        // The page goes to the file in pieces of whole rows as it is made:
        // one piece's room is used again for the next, so a page of ten
        // thousand members is never held whole.
        constexpr std::size_t kPiece = 256 * 1024;
        // The size is checked before a row is added, so a piece can exceed the limit by one row.
        // The extra quarter leaves room for that without a new allocation.
        page.reserve(kPiece + kPiece / 4);
        for (; !rs->Eof(); rs->MoveNext()) {
            if (page.size() >= kPiece) {
                if (!file.Write(page, ec))
                    throw dz::com::Error(dz::fs::vbErrorNumber(ec), "GenerateReport", ReportFile::Describe(ec));
                page.clear();
            }
            // Compares each row with the last person printed; previous is null at the first row.
            // As the loop's own step calls MoveNext, continue still moves on to the next record.
            if (TotalsPerPerson) {
                auto person = std::make_unique<cMPDetails>();
                person->FromRs(*rs, true);
                if (person->IsSamePersonAs(previous.get())) continue;
                previous = std::move(person);
            }
            const std::int32_t memberNumber = memberNumberColumn.number(-1);
            page += "<tr>";
            for (const auto& column : columns) {
                // Starts afresh from the column's alignment for each cell, because cellText may
                // change it.
                Align align = column.align;
                const std::string cell = cellText(*rs, column, memberNumber, state, align);
                std::string_view text = cell;
                while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
                while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
                page += "\t<td valign=\"top\"";
                if (align == Align::Right) page += " align=\"right\"";
                else if (align == Align::Center) page += " align=\"center\"";
                page += '>';
                if (column.noWrap) page += "<nobr>";
                // An empty cell gets a non-breaking space, since browsers may draw no border round
                // a cell without content.
                page += text.empty() ? std::string_view("&nbsp;") : text;
                if (column.noWrap) page += "</nobr>";
                page += "</td>";
            }
            page += "</tr>\r\n";
        }
        rs->Close();

        line("</table>");
        if (query.StatusKey) {
            line("<table>");
            line("<tr><td colspan=\"2\">Key to Status column:</td></tr>");
            line("<tr><td>CP</td><td>Certificate printed (or listed for issuing by hand)</td></tr>");
            line("<tr><td>DC</td><td>Directly Credited with " + state.acronym + "</td></tr>");
            if (state.uncredited != "&nbsp;") line("<tr><td>" + state.uncredited + "</td><td>Not yet credited</td></tr>");
            line("</table>");
        }
        // The footer is the user's own setting and goes into the page as markup, just as it is
        // stored.
        line(Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Footer", ""));
        line("</body>");
        line("</html>");
        level.release();

        // Writes what is left since the last full piece and completes the file. Until this
        // succeeds, the page at the target path is the earlier one.
        if (!file.Commit(page, ec))
            throw dz::com::Error(dz::fs::vbErrorNumber(ec), "GenerateReport", ReportFile::Describe(ec));
    } catch (const dz::com::Error& e) {
        // Errors from the query land here as well as file errors. Commit was then not reached or
        // did not succeed, so the report does not count as written.
        MsgBox(e.description(), vbExclamation, "Write Error on Report File");
        return false;
    } catch (const std::exception& e) {
        MsgBox(e.what(), vbExclamation, "Write Error on Report File");
        return false;
    }
    return true;
}
