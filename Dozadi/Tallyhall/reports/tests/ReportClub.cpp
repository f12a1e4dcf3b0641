/*
 * Fills a database with one fixed club and writes a set of report pages from it, each returned
 * with the headings it should show and a query that counts its rows. The club has to be laid down
 * first, and the second body added to the global calculator list before any page is written. Five
 * pages then come from driving the report dialog through its controls, and the rest from direct
 * calls to GenerateReport. The count queries repeat the selection of each page independently, so a
 * change to the data or to a page's filter has to be matched there.
 */
#include "Tallyhall/reports/tests/ReportClub.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/reports/GenerateReport.h"
#include "Tallyhall/reports/frmReport.h"
#include "Tallyhall/reports/tests/FakeCalculator.h"
#include "data/cDatabase.h"
#include "platform/runtime/DateTime.h"
#include "shared/Registry.h"

namespace reportstest {

using namespace dz::forms;

// The caller's clock and the subscription cut-off below both depend on this day, so they move
// together.
double reportDay() { return dz::rt::DateSerial(2024, 3, 15); }

namespace {

std::string day(int y, int m, int d) { return cDatabase::SQLDate(dz::rt::DateSerial(y, m, d)); }

// The left join keeps the awards of non-members, whose number -1 matches no row in Members.
const char* const kMPJoin = "Competitions Inner Join (MasterPoints Left Join Members  On MasterPoints.MembershipNumber "
                            "= Members.MembershipNumber) On Competitions.ID = MasterPoints.CompetitionID";

} // namespace

// The IDs are written out because later rows refer to them: partnerships and awards name members 1
// to 5 and competitions 1 to 4.
void fillReportClub(const std::function<void(const std::string&)>& sql) {
    const std::string columns =
        "Insert into Members (MembershipNumber, Title, FirstName, MiddleInitials, LastName, Active, Privacy, bboname, "
        "EBUNumber, email, HomePhone, WorkPhone, MobilePhone, HouseID, Address, PostCode, Sex, DOB, SubsDue, SubsPaid, "
        "AmountOwing, Handicap, Notes) Values ";
    // Names and notes hold angle brackets, ampersands and quotes, so a page that failed to escape
    // them would show it.
    sql(columns + "(1, 'Mrs', '<b>Ann</b>', 'J', '& \"Co\"', 1, 0, 'annco', '1001', 'ann@example.org', "
                  "'01234 567890', '01234 000111', '07700 900001', 'The Laurels', 'High St%c%lOakley', 'OK1 2AB', 2, " +
        day(1960, 5, 4) + ", " + day(2024, 3, 1) + ", " + day(2023, 3, 1) + ", 25, 52.5, 'Likes <tea> & cake')");
    // The birth date goes in as a bare number here, not through day() like the other dates.
    sql(columns + "(2, 'Mr', 'Bob', '', 'Baker', 1, 0, '', '1002', '', '', '', '', '12', 'Mill Lane', 'OK2 3CD', 1, " +
        "36526, " + day(2024, 4, 30) + ", " + day(2023, 4, 30) + ", 0, 0, '')");
    // Being inactive keeps this member off the member pages, but his award below still puts him
    // among the master-point totals.
    sql(columns + "(3, '', 'Cy', '', 'Retired', 0, 0, 'cyret', '1003', '', '', '', '', '', '', '', 1, Null, " +
        day(2024, 3, 2) + ", Null, 10, 48, '')");
    // Privacy leaves her out of the Members page only; the subscriptions page and the page with
    // every member column still count her.
    sql(columns + "(4, 'Ms', 'Dee', '', 'Private', 1, 1, 'deep', '', '', '', '', '', '', '', '', 2, Null, " +
        day(2024, 3, 10) + ", Null, 5.5, 0, '')");
    // The remaining columns are left out, so the pages also meet a member with no dates, address
    // or amounts given.
    sql("Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) Values (5, 'Eve', '', "
        "'Null', 1)");

    sql("Insert into Partnerships (LowerPlayer, HigherPlayer, Handicap, Active, ParwellSeed, ParwellSeedDate) Values "
        "(1, 2, 55.25, 1, 50, " + day(2023, 9, 1) + ")");
    sql("Insert into Partnerships (LowerPlayer, HigherPlayer, Handicap, Active, ParwellSeed, ParwellSeedDate) Values "
        "(2, 5, 47, 0, 0, Null)");

    const std::string competitions =
        "Insert into Competitions (ID, CompetitionName, CompetitionDate, MasterPointsType, NatCode) Values ";
    sql(competitions + "(1, 'Club Pairs', " + day(2024, 1, 10) + ", 2, 'EBU')");
    // Type 0 takes the competition out of every master-point count, and Bob's 5 points in it with
    // it.
    sql(competitions + "(2, 'Practice', " + day(2024, 1, 17) + ", 0, 'EBU')");
    sql(competitions + "(3, 'Scottish Cup', " + day(2024, 2, 5) + ", 3, 'SBU')");
    sql(competitions + "(4, 'Green Pointed Swiss', " + day(2024, 2, 20) + ", 2, Null)");

    // Of these ten awards, nine lie in competitions that count. They belong to five persons:
    // members 1, 2 and 3, Jo in two spellings, and the non-member Ann Smith.
    const std::string awards = "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                               "Colour, Status, RecordUpdated) Values ";
    sql(awards + "(1, 1, '', 2, 0, 2, 1)");
    sql(awards + "(3, 1, '', 1.5, 3, 0, 1)");
    sql(awards + "(4, 1, '', 3, 1, 1, 1)");
    sql(awards + "(1, 2, '', 1, 0, 0, 1)");
    sql(awards + "(2, 2, '', 5, 0, 0, 1)");
    sql(awards + "(4, 2, '', 0.5, 2, 1, 1)");
    sql(awards + "(1, 3, '', 0.75, 0, 2, 1)");
    sql(awards + "(1, -1, 'Jo Bloggs', 1, 0, 0, 1)");
    sql(awards + "(4, -1, 'JO BLOGGS', 2, 1, 0, 1)");
    sql(awards + "(3, -1, 'Ann Smith', 0.25, 3, 0, 1)");

    // The footer lives in the current user's settings and not in the database, so it does not go
    // through the statement runner.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Footer",
                           "<hr><p>Oak Club &copy; 2024</p>\r\n<p>Page written by the club's scorer</p>");
}

// Appends to the existing list, so g_cMPCalculators must have been created before. Colour 3 is the
// one the awards in the SBU competition use.
void addSecondBody() {
    auto sbu = dz::com::makeObject<FakeCalculator>();
    sbu->acronym = "SBU";
    sbu->abbreviations = {{3, "blue"}};
    sbu->textColours = {{3, 0xA0A0A0}};
    g_cMPCalculators->All.push_back(dz::com::Object(sbu));
}

namespace {

// The rows each page's table must have, counted in the database.
std::string countOf(const std::string& page) {
    // One row per member number and lower-case name, which makes the two spellings of Jo one
    // person. The text is left open at the end so that each page can add its own condition and the
    // closing bracket.
    const std::string persons = "Select count(*) From (Select Distinct MasterPoints.MembershipNumber, "
                                "lower(NonMemberName) From MasterPoints Inner Join Competitions On Competitions.ID = "
                                "MasterPoints.CompetitionID Where MasterPointsType <> 0";
    // Seven days is the dialog's default, so the cut-off is 22 March. Ann (1 March) and Dee (10
    // March) are due, Bob (30 April) is not, Cy is inactive, and Eve's missing date does not
    // compare.
    const std::string cutOff = cDatabase::SQLDate(reportDay() + 7);
    if (page == "Members") return "Select count(*) From Members Where Active <> 0 And Privacy = 0";
    if (page == "SubsDue") return "Select count(*) From Members Where Active <> 0 And SubsDue <= " + cutOff;
    if (page == "MasterPoints" || page == "TotalsPerPerson") return persons + ")";
    if (page == "UncreditedMasterPoints") return persons + " And Status = 0)";
    if (page == "Partnerships") return "Select count(*) From Partnerships";
    if (page == "AllMemberColumns") return "Select count(*) From Members Where Active <> 0";
    if (page == "AwardsPerRow")
        return "Select count(*) From MasterPoints Inner Join Competitions On Competitions.ID = "
               "MasterPoints.CompetitionID Where MasterPointsType <> 0 And CompetitionDate >= " +
               cDatabase::SQLDate(dz::rt::DateSerial(2024, 1, 1));
    if (page == "IssueByHand") return persons + " And CompetitionID = 1 And Status = 0)";
    if (page == "IssueDirect") return persons + " And CompetitionID = 4)";
    // count(*) cannot give -1, so a page name without a query is not mistaken for a page without
    // records.
    return "Select -1";
}

} // namespace

// The folder must exist already. Results of the direct GenerateReport calls are not examined here,
// so it is for the caller to check the pages.
std::vector<WrittenPage> writePages(frmReport& dialog, dz::forms::testing::ScriptedResponder& script,
                                    const std::string& folder) {
    std::vector<WrittenPage> pages;
    // The dialog builds its file path from this global, so it has to be set before Initialise. It
    // stays changed afterwards.
    ReportFolder = folder;
    struct Kind {
        const char* name;
        const char* type;
        bool range;
    };
    // The name goes into the file name and the count query, the type to the dialog; they differ in
    // case for the subscriptions.
    for (const Kind& k : {Kind{"Members", "Members", false}, Kind{"SubsDue", "subsdue", false},
                          Kind{"MasterPoints", "MasterPoints", true},
                          Kind{"UncreditedMasterPoints", "UncreditedMasterPoints", true},
                          Kind{"Partnerships", "Partnerships", false}}) {
        const std::string file = std::string(k.name) + ".htm";
        dialog.Load();
        // Neither end is specified, so the master-point kinds get a range that covers all dates.
        cDateRange range;
        dialog.Initialise(file, k.type, "", k.range ? &range : nullptr, -1);
        std::vector<std::string> headings;
        auto* included = dialog.control<ListBox>("IncludedItems");
        // Item data counts from 1 and the catalogue from 0, so item data 1 stands for
        // catalogue()[0].
        for (int i = 0; i < included->ListCount(); ++i)
            headings.push_back(dialog.catalogue()[static_cast<std::size_t>(included->ItemData(i) - 1)].Heading);
        // Both answers have to be in place before Show, which does not return until the dialog has
        // closed.
        script.expectTitle("Report produced", vbNo);
        script.onShowModal("frmReport", [](Form& f) { f.control<CommandButton>("OK")->click(); });
        dialog.Show(vbModal);
        pages.push_back({k.name, folder + "\\" + file, headings, countOf(k.name)});
    }

    // Every member column at once, private members included, with borders.
    dialog.Load();
    // The dialog serves only for its catalogue here. It is not shown, so no x.htm is written.
    dialog.Initialise("x.htm", "Members", "", nullptr, -1);
    std::string headings, fields;
    std::vector<std::string> headingList;
    // Both lists are built in one pass because the writer pairs the first heading with the first
    // field, and so on.
    for (const auto& c : dialog.catalogue()) {
        headings += (headings.empty() ? "" : ",") + c.Heading;
        fields += (fields.empty() ? "" : ",") + c.Field;
        headingList.push_back(c.Heading);
    }
    GenerateReport(folder + "\\AllMemberColumns.htm", "Every column", "Members", headings, fields, true,
                   "MembershipNumber", "", "", false, false, nullptr, false, false);
    pages.push_back({"AllMemberColumns", folder + "\\AllMemberColumns.htm", headingList, countOf("AllMemberColumns")});

    // The awards one per row, with a date range, and the points per person.
    cDateRange range;
    // The same day stands in the AwardsPerRow count query. All four competitions are later, so
    // nine rows are expected.
    range.StartSpecified = true;
    range.StartDate = dz::rt::DateSerial(2024, 1, 1);
    GenerateReport(folder + "\\AwardsPerRow.htm", "Awards", kMPJoin, "Club No.,Name,MPs,Status,Earned",
                   ">Members.MembershipNumber,&#formal,>MasterPoints,=Status,>CompetitionDate", false,
                   "CompetitionDate", "", "<p>Every award since New Year</p>", false, true, &range, false, false);
    pages.push_back({"AwardsPerRow", folder + "\\AwardsPerRow.htm", {"Club No.", "Name", "MPs", "Status", "Earned"},
                     countOf("AwardsPerRow")});
    GenerateReport(folder + "\\TotalsPerPerson.htm", "Totals", kMPJoin, "Club No.,Name,MPs",
                   ">Members.MembershipNumber,#name,>MasterPoints", true, "MasterPoints desc", "", "", true, true,
                   nullptr, false, false);
    pages.push_back(
        {"TotalsPerPerson", folder + "\\TotalsPerPerson.htm", {"Club No.", "Name", "MPs"}, countOf("TotalsPerPerson")});

    // The issue run's record of the awards of one competition.
    GenerateReport(folder + "\\IssueByHand.htm", "Master Points issued by hand", kMPJoin,
                   "Date,Club No.,EBU No.,Name,MPs",
                   ">CompetitionDate,>MasterPoints.MembershipNumber,EBUNumber,#name,>MasterPoints", true,
                   "MasterPoints desc", "MasterPoints.CompetitionID = 1 And Status = 0",
                   "<p>Certificates to print for Club Pairs</p>", true, true, nullptr, false, false);
    // Only Bob and Jo have an award of status 0 in competition 1, so two rows are expected.
    pages.push_back({"IssueByHand", folder + "\\IssueByHand.htm", {"Date", "Club No.", "EBU No.", "Name", "MPs"},
                     countOf("IssueByHand")});
    GenerateReport(folder + "\\IssueDirect.htm", "Master Points credited directly", kMPJoin, "Club No.,EBU No.,Name,MPs",
                   ">MasterPoints.MembershipNumber,EBUNumber,#name,>MasterPoints", true, "MasterPoints desc",
                   "MasterPoints.CompetitionID = 4", "<p>Upload 7</p>", true, true, nullptr, false, false);
    // Status plays no part here: Ann, Bob and Jo have awards in competition 4, which gives three
    // rows.
    pages.push_back({"IssueDirect", folder + "\\IssueDirect.htm", {"Club No.", "EBU No.", "Name", "MPs"},
                     countOf("IssueDirect")});
    return pages;
}

} // namespace reportstest
