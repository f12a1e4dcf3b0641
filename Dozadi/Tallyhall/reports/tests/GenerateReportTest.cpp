// The report writer: the query it builds from its arguments, the cells it
// forms from a real club file, the page's fixed lines, and failures that
// leave the earlier page whole.
#include "Tallyhall/reports/GenerateReport.h"
#include "Tallyhall/reports/ReportQuery.h"

#include "Tallyhall/reports/tests/FakeCalculator.h"
#include "Tallyhall/testing/TallyhallTesting.h"
#include "data/cDateRange.h"
#include "platform/base/Error.h"
#include "platform/fs/Files.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Win1252.h"
#include "shared/Registry.h"

#include <gtest/gtest.h>


namespace {

using namespace dz::forms;
using reportstest::FakeCalculator;

// The inner join drops awards without a competition, while the left join keeps awards whose number
// matches no member, such as non-members stored under -1. The string is passed as the source and
// also repeated in the expected SQL, so the builder has to hand it on unchanged.
const std::string kMPJoin = "Competitions Inner Join (MasterPoints Left Join Members  On MasterPoints.MembershipNumber = "
                            "Members.MembershipNumber) On Competitions.ID = MasterPoints.CompetitionID";

// ---- the query ----------------------------------------------------------------

struct QueryCase {
    // Printed when the case fails, since the generated case names are mere numbers.
    const char* what;
    std::string from, headings, fields, order, condition;
    // In the order of BuildReportQuery's last four parameters; the cases are filled by position,
    // so swapping two flags would still compile.
    bool totals, masterPoints, omitPrivate, bboOnly;
    // Compared character by character, so the doubled and trailing blanks in the cases count.
    std::string sql;
};

class ReportQueryTable : public ::testing::TestWithParam<QueryCase> {};

// Works on text alone: the builder returns the SQL without running it, so these cases need no club
// file.
TEST_P(ReportQueryTable, BuildsTheQuery) {
    const auto& c = GetParam();
    const ReportQuery q = BuildReportQuery(c.from, c.headings, c.fields, c.order, c.condition, c.totals,
                                           c.masterPoints, c.omitPrivate, c.bboOnly);
    EXPECT_EQ(q.Sql, c.sql) << c.what;
}

// The markers >, = and & are stripped from the selected fields, and #name and #address expand to
// the columns their cells need. In the totals case the field >MasterPoints becomes
// TempMPTotal,MPTotalsString, and the order "MasterPoints desc" becomes "TempMPTotal desc"
// followed by the person's number and name. An award query selects MasterPoints.MembershipNumber
// even when Members.MembershipNumber is asked for, because the Members side of the join is Null
// for a non-member. "MasterPointsType <> 0" is added unless the condition already names the type,
// as "MasterPointsType = 3" does.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportQueryTable,
    ::testing::Values(
        QueryCase{"the members table adds the active-member condition", "Members", "Title", "Title", "", "", false,
                  false, false, false, "Select Title From Members Where Active <> 0 "},
        QueryCase{"then privacy", "members", "Title", "Title", "", "", false, false, true, false,
                  "Select Title From members Where Active <> 0 and Privacy = 0 "},
        QueryCase{"privacy alone on another table, then BBO names", "Partnerships", "H", "Handicap", "", "", false,
                  false, true, true, "Select Handicap From Partnerships Where Privacy = 0 and bboname <> \"\""},
        QueryCase{"BBO names alone", "Partnerships", "H", "Handicap", "", "", false, false, false, true,
                  "Select Handicap From Partnerships Where bboname <> \"\""},
        QueryCase{"the non-member's name leaves a member order", "Members", "Name", "#name",
                  "NonMemberName, LastName, FirstName, MiddleInitials", "", false, false, false, false,
                  "Select FirstName, MiddleInitials, LastName, Members.MembershipNumber From Members Where Active <> 0 "
                  " Order By LastName, FirstName, MiddleInitials"},
        QueryCase{"and stays in the award order", kMPJoin, "Name", "#name",
                  "NonMemberName, LastName, FirstName, MiddleInitials", "", false, true, false, false,
                  "Select FirstName, MiddleInitials, LastName, MasterPoints.MembershipNumber, NonMemberName, "
                  "MasterPoints.Colour, Competitions.NatCode From " +
                      kMPJoin +
                      " Where MasterPointsType <> 0  Order By NonMemberName, LastName, FirstName, MiddleInitials"},
        QueryCase{"placeholders, markers and the columns the cells need", "Members", "No.,Name,Address,Owes",
                  ">Members.MembershipNumber,&#Formal,#address,>AmountOwing", "SubsDue", "SubsDue <= 45000", false,
                  false, false, false,
                  "Select Members.MembershipNumber,FirstName, MiddleInitials, LastName,HouseID, Address, "
                  "PostCode,AmountOwing From Members Where SubsDue <= 45000 And Active <> 0  Order By SubsDue"},
        QueryCase{"award columns, a condition naming the type", kMPJoin, "No.,MPs,Status",
                  ">Members.MembershipNumber,>MasterPoints,=Status", "MasterPoints.MembershipNumber",
                  "MasterPointsType = 3", false, true, false, false,
                  "Select MasterPoints.MembershipNumber,MasterPoints,Status, NonMemberName, MasterPoints.Colour, "
                  "Competitions.NatCode From " + kMPJoin +
                      " Where MasterPointsType = 3  Order By MasterPoints.MembershipNumber"},
        QueryCase{"totals as the issue run asks for them", kMPJoin, "Date,Club No.,EBU No.,Name,MPs",
                  ">CompetitionDate,>MasterPoints.MembershipNumber,EBUNumber,#name,>MasterPoints", "MasterPoints desc",
                  "", true, true, false, false,
                  "Select CompetitionDate,MasterPoints.MembershipNumber,EBUNumber,FirstName, MiddleInitials, "
                  "LastName,TempMPTotal,MPTotalsString, NonMemberName, MasterPoints.Colour, Competitions.NatCode From " +
                      kMPJoin +
                      " Where MasterPointsType <> 0  Order By TempMPTotal desc, MasterPoints.MembershipNumber, "
                      "NonMemberName"},
        QueryCase{"totals keep a qualified order and add the person's columns", kMPJoin, "Name", "#name",
                  "MasterPoints.MembershipNumber", "Status = 0", true, false, false, false,
                  "Select FirstName, MiddleInitials, LastName,MPTotalsString, MasterPoints.MembershipNumber, "
                  "NonMemberName, TempMPTotal, MasterPoints.Colour, Competitions.NatCode From " + kMPJoin +
                      " Where Status = 0 and MasterPointsType <> 0  Order By MasterPoints.MembershipNumber"}));

TEST(ReportQuery, TotalsSelectWhatTheConditionAsksFor) {
    // Both flags are read out of the condition's text, and the table qualifier before Status does
    // not hide it.
    auto q = BuildReportQuery(kMPJoin, "A", "Title", "", "MasterPoints.Status = 0 And RecordUpdated <> 0", true, true,
                              false, false);
    EXPECT_TRUE(q.StatusZeroOnly);
    EXPECT_TRUE(q.UpdatedOnly);
    // Lower case and the lack of blanks around the equals sign make no difference; UpdatedOnly
    // stays off because RecordUpdated is not mentioned.
    q = BuildReportQuery(kMPJoin, "A", "Title", "", "status=0", true, true, false, false);
    EXPECT_TRUE(q.StatusZeroOnly);
    EXPECT_FALSE(q.UpdatedOnly);
    // Naming Status is not enough, the value has to be 0.
    q = BuildReportQuery(kMPJoin, "A", "Title", "", "Status = 1", true, true, false, false);
    EXPECT_FALSE(q.StatusZeroOnly);
}

TEST(ReportQuery, HeadingsAndFieldsOfDifferentLengthAreRaised) {
    // Caught by hand rather than with EXPECT_THROW, because the number, source and description are
    // all part of what callers see. FAIL is reached only if three headings against two fields are
    // accepted.
    try {
        BuildReportQuery("Members", "A,B,C", "Title,Notes", "", "", false, false, false, false);
        FAIL() << "no error";
    } catch (const dz::com::Error& e) {
        // The constant lies above the largest signed 32-bit value, so the cast turns it into the
        // negative number that the error carries.
        EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040000u));
        EXPECT_EQ(e.source(), "GenerateReport");
        EXPECT_EQ(e.description(), "Headings don't match fields");
    }
}

// ---- pages on a club file -------------------------------------------------------

class ReportWriter : public tallyhalltest::ClubFixture {
protected:
    // Stops the clock at noon on 15 March 2024 (half a day added to the date), so that a period
    // ending today has a known text. It then sets up two plug-ins, EBU as the default body and SBU
    // as another, and replaces the global calculator list with them before any report is written.
    ReportWriter() {
        dz::rt::setClockForTesting(dz::rt::DateSerial(2024, 3, 15) + 0.5);
        g_cMPCalculators = std::make_unique<cMPCalculators>();
        ebu = dz::com::makeObject<FakeCalculator>();
        ebu->abbreviations = {{1, "grn"}, {2, "gld"}, {6, "slvr"}};
        // The red value is in the lowest byte and the blue in the highest, the reverse of HTML:
        // 0x0080FF is red FF, green 80, blue 00 and comes out on the page as #FF8000.
        ebu->textColours = {{1, 0x008000}, {2, 0x0080FF}, {6, 0xA0A0A0}};
        sbu = dz::com::makeObject<FakeCalculator>();
        sbu->acronym = "SBU";
        // SBU has an abbreviation but no text colour, which allows a cell with a colour name and
        // no font tag.
        sbu->abbreviations = {{3, "blue"}};
        g_cMPCalculators->All = {dz::com::Object(ebu), dz::com::Object(sbu)};
        g_cMPCalculators->DefaultCalculator = dz::com::Object(ebu);
    }
    // The clock is shared by the whole program, so it has to be released or later tests would run
    // on the stopped date.
    ~ReportWriter() override { dz::rt::setClockForTesting(std::nullopt); }

    // Adds a competition dated 1 February 2024 and returns its ID. An empty natCode is stored as
    // Null, which stands for no body recorded.
    std::int32_t competition(std::int32_t type, const std::string& natCode = "EBU") {
        sql("Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode) Values ('Pairs', " +
            cDatabase::SQLDate(dz::rt::DateSerial(2024, 2, 1)) + ", " + std::to_string(type) + ", " +
            (natCode.empty() ? std::string("Null") : cDatabase::SQLString(natCode)) + ")");
        // The highest ID is taken to be that of the row just inserted.
        return std::stoi(scalar("Select max(ID) from Competitions"));
    }
    // The points and the colour go into the statement unquoted, so "Null" can be passed as a
    // colour; the non-member's name is quoted. A non-member is given as member -1 together with a
    // name. Each award is marked as updated.
    void award(std::int32_t comp, std::int32_t member, const std::string& nonMember, const std::string& points,
               const std::string& colour = "0", std::int32_t status = 0) {
        sql("Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, Colour, Status, "
            "RecordUpdated) Values (" + std::to_string(comp) + ", " + std::to_string(member) + ", " +
            cDatabase::SQLString(nonMember) + ", " + points + ", " + colour + ", " + std::to_string(status) + ", 1)");
    }

    // The parameters are not in GenerateReport's order: here totals and masterPoints come first
    // and the condition precedes the order, while GenerateReport takes the order before the
    // condition. The table border, the omission of private members and the BBO filter are fixed at
    // false; tests that need one of them call GenerateReport directly.
    bool write(std::string_view from, std::string_view headings, std::string_view fields, bool totals = false,
               bool masterPoints = false, std::string_view condition = "", std::string_view order = "",
               const cDateRange* range = nullptr, std::string_view preamble = "") {
        return GenerateReport(path, "Report", from, headings, fields, false, order, condition, preamble, totals,
                              masterPoints, range, false, false);
    }
    // Returns the bytes as written, so accented letters have to be compared as Windows-1252 codes.
    std::string page() const { return tallyhalltest::readHostFile(prefix.host(path)); }
    // The table rows of the page, in order (a cell may hold a line break).
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        const std::string text = page();
        // The tab after <tr> picks out the data rows: in the heading row a line end follows the
        // tag, and in the status key a <td> does. The search resumes at + 2, still ahead of the
        // line end that introduces the next row.
        for (auto at = text.find("\r\n<tr>\t"); at != std::string::npos; at = text.find("\r\n<tr>\t", at + 2)) {
            const auto end = text.find("</tr>\r\n", at);
            // Drops the leading line end and keeps the closing tag. With at = 100 and end = 150,
            // 53 characters are taken from 102 on, the last being the > at 154.
            out.push_back(text.substr(at + 2, end + 5 - at - 2));
        }
        return out;
    }

    const std::string path = "C:\\Club\\Report.htm";
    // Kept beside the global list so that a test can change a plug-in after the calculators hold
    // it.
    dz::com::Ref<FakeCalculator> ebu, sbu;
};

TEST_F(ReportWriter, AnEmptyReportHasEveryFixedLine) {
    ASSERT_TRUE(write("Members", "Name", "#name"));
    // The preamble, the period or privacy note, and the footer each keep their line when they are
    // empty. That is why two blank lines precede the table and one follows it.
    EXPECT_EQ(page(), "<html>\r\n<head>\r\n<title>Report</title>\r\n"
                      "<META NAME=\"GENERATOR\" Content=\"Hobbleton's Brannock Suite\">\r\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n"
                      "</head>\r\n"
                      "<body bgcolor=\"#FFDEAD\">\r\n<h1>Report</h1>\r\n\r\n\r\n<table>\r\n<tr>\r\n"
                      "\t<th>Name</th>\r\n</tr>\r\n</table>\r\n\r\n</body>\r\n</html>\r\n");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(ReportWriter, MemberCellsAreFormedAndEscaped) {
    // The names hold angle brackets, an ampersand and quotes, all of which must come out escaped,
    // and the address holds a line break, which the two address columns treat differently.
    const auto ann = addMember("<b>Ann</b>", "& \"Co\"", ", Address, HouseID, PostCode, DOB, Sex, AmountOwing, Handicap",
                               ", 'High St\r\nTown', '12', 'AB1 2CD', " + cDatabase::SQLDate(dz::rt::DateSerial(1960, 5, 4)) +
                                   ", 2, 12.5, 48.256");
    addMember("Bob", "Old", ", DOB, Sex, AmountOwing, Handicap", ", 36526, 1, 0, 0"); // the no-date day
    addMember("Cy", "Null", "", "");
    sql("Update Members Set MiddleInitials = 'J' Where MembershipNumber = " + std::to_string(ann));
    // Covers each marker: > aligns right, = centres, & puts the cell in nobr, and # names a
    // composed value. Plain Address turns its line break into a comma, while #address keeps it and
    // adds the house number and postcode. Ordering by number makes r[0] Ann, r[1] Bob and r[2] Cy.
    ASSERT_TRUE(write("Members", "No,Name,Formal,Address,Addr,DOB,Sex,Owes,H",
                      ">Members.MembershipNumber,#name,&#formal,#address,Address,DOB,=Sex,>AmountOwing,Handicap", false,
                      false, "", "MembershipNumber"));
    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    // The stored values are formed by column: 48.256 is rounded to 48.26%, 12.5 is padded to
    // 12.50, and sex 2 becomes F.
    EXPECT_EQ(r[0], "<tr>\t<td valign=\"top\" align=\"right\">1</td>"
                    "\t<td valign=\"top\">&lt;b&gt;Ann&lt;/b&gt; J &amp; &quot;Co&quot;</td>"
                    "\t<td valign=\"top\"><nobr>&amp; &quot;Co&quot;, &lt;b&gt;Ann&lt;/b&gt; J</nobr></td>"
                    "\t<td valign=\"top\">12 High St\r\nTown\r\nAB1 2CD</td>"
                    "\t<td valign=\"top\">High St, Town</td>"
                    "\t<td valign=\"top\">4 May 1960</td>"
                    "\t<td valign=\"top\" align=\"center\">F</td>"
                    "\t<td valign=\"top\" align=\"right\">12.50</td>"
                    "\t<td valign=\"top\">48.26%</td></tr>");
    // 1 January 2000 and Null are no date; 0 is no amount and no handicap.
    EXPECT_EQ(r[1], "<tr>\t<td valign=\"top\" align=\"right\">2</td>\t<td valign=\"top\">Bob Old</td>"
                    "\t<td valign=\"top\"><nobr>Old, Bob</nobr></td>\t<td valign=\"top\">&nbsp;</td>"
                    "\t<td valign=\"top\">&nbsp;</td>\t<td valign=\"top\">&nbsp;</td>"
                    "\t<td valign=\"top\" align=\"center\">M</td>\t<td valign=\"top\" align=\"right\">&nbsp;</td>"
                    "\t<td valign=\"top\">&nbsp;</td></tr>");
    // Cy was added with neither a birth date nor a sex; the search spans both neighbouring cells,
    // the second of them still centred.
    EXPECT_NE(r[2].find("<td valign=\"top\">&nbsp;</td>\t<td valign=\"top\" align=\"center\">&nbsp;</td>"),
              std::string::npos)
        << r[2];
}

TEST_F(ReportWriter, RetiredMembersAreNotListed) {
    addMember("Ann", "Smith");
    const auto bob = addMember("Bob", "Gone");
    sql("Update Members Set Active = 0 Where MembershipNumber = " + std::to_string(bob));
    // No condition is passed, so Bob is dropped by the Active test that the query adds for the
    // Members table.
    ASSERT_TRUE(write("Members", "Name", "#name"));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_NE(rows()[0].find("Ann Smith"), std::string::npos);
}

struct AwardCase {
    const char* what;
    std::string natCode;     // of the competition ("" for Null)
    std::string colour;      // of the award ("Null" for none)
    // The whole content between the td tags, font tag included.
    std::string cell;        // the MasterPoints cell
};

// Joins the club fixture to the parameters, so each case gets its own club file and plug-ins.
class AwardCells : public ReportWriter, public ::testing::WithParamInterface<AwardCase> {};

TEST_P(AwardCells, ShowPointsBodyAndColour) {
    const auto& c = GetParam();
    const auto ann = addMember("Ann", "Smith");
    // The competition's type, the member and the 2.5 points stay the same; only the body and the
    // colour vary between cases.
    award(competition(2, c.natCode), ann, "", "2.5", c.colour);
    ASSERT_TRUE(write(kMPJoin, "MPs", ">MasterPoints", false, true));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0], "<tr>\t<td valign=\"top\" align=\"right\">" + c.cell + "</td></tr>") << c.what;
}

// A cell is the points, then the body's acronym unless it is the default body, then the colour's
// abbreviation; a font tag surrounds it only where the plug-in gives a text colour other than 0.
// For SBU and colour 3 this gives 2.5, SBU, a blank and blue, without a tag. The body is matched
// in any case, as "ebu" shows. WBU has no plug-in, so its code alone follows the points.
INSTANTIATE_TEST_SUITE_P(
    Cases, AwardCells,
    ::testing::Values(AwardCase{"plain local points", "EBU", "0", "2.5"},
                      AwardCase{"an abbreviation and a colour", "EBU", "1", "<font color=\"#008000\">2.5grn</font>"},
                      AwardCase{"red FF green 80 blue 00", "ebu", "2", "<font color=\"#FF8000\">2.5gld</font>"},
                      AwardCase{"letters in every byte", "EBU", "6", "<font color=\"#A0A0A0\">2.5slvr</font>"},
                      AwardCase{"another body with an abbreviation", "SBU", "3", "2.5SBU blue"},
                      AwardCase{"another body without one", "SBU", "1", "2.5SBU"},
                      AwardCase{"a body without a plug-in", "WBU", "1", "2.5WBU"},
                      AwardCase{"no body recorded is the default body", "", "1", "<font color=\"#008000\">2.5grn</font>"},
                      AwardCase{"no colour recorded takes the type's default", "EBU", "Null", "2.5"}));

TEST_F(ReportWriter, AFailingPlugInOnlyDropsTheColour) {
    const auto ann = addMember("Ann", "Smith");
    award(competition(2), ann, "", "3", "1");
    // From here each call to the default plug-in raises. The write must still succeed and show no
    // message box, as none is scripted.
    ebu->failing = true;
    ASSERT_TRUE(write(kMPJoin, "MPs", "MasterPoints", false, true));
    ASSERT_EQ(rows().size(), 1u);
    // The field was passed without the > marker, hence no align attribute.
    EXPECT_EQ(rows()[0], "<tr>\t<td valign=\"top\">3</td></tr>");
}

TEST_F(ReportWriter, NonMembersShowADashAndTheirName) {
    const auto comp = competition(2);
    // The doubled blank is deliberate: it separates a name copied as stored from one that is taken
    // apart.
    award(comp, -1, "Jo  Q Bloggs", "1");
    ASSERT_TRUE(write(kMPJoin, "No,Name,Formal", ">MasterPoints.MembershipNumber,#name,#formal", false, true));
    ASSERT_EQ(rows().size(), 1u);
    // The dash is centred although the > marker asks for right alignment. #name keeps both blanks,
    // while #formal moves the last word to the front and joins the rest with single blanks, giving
    // "Bloggs, Jo Q".
    EXPECT_EQ(rows()[0], "<tr>\t<td valign=\"top\" align=\"center\">-</td>"
                         "\t<td valign=\"top\">Non member:Jo  Q Bloggs</td>"
                         "\t<td valign=\"top\">Non member:Bloggs, Jo Q</td></tr>");
}

TEST_F(ReportWriter, AwardsOfTypeZeroAreLeftOut) {
    const auto ann = addMember("Ann", "Smith");
    // Type 0 carries 9 points and type 1 carries 1, so the one remaining row tells which award was
    // kept.
    award(competition(0), ann, "", "9");
    award(competition(1), ann, "", "1");
    ASSERT_TRUE(write(kMPJoin, "MPs", "MasterPoints", false, true));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_NE(rows()[0].find(">1<"), std::string::npos);
}

TEST_F(ReportWriter, StatusCellsAndTheKeyFollowTheMarker) {
    const auto ann = addMember("Ann", "Smith");
    const auto comp = competition(2);
    // One award for each status; ordering by Status then makes the row index equal to the status.
    for (int status : {0, 1, 2}) award(comp, ann, "", "1", "0", status);

    ASSERT_TRUE(write(kMPJoin, "S", "=Status", false, true, "", "Status"));
    auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    // With no text configured, status 0 gives an empty cell and has no line in the key.
    EXPECT_EQ(r[0], "<tr>\t<td valign=\"top\" align=\"center\">&nbsp;</td></tr>");
    EXPECT_EQ(r[1], "<tr>\t<td valign=\"top\" align=\"center\">CP</td></tr>");
    EXPECT_EQ(r[2], "<tr>\t<td valign=\"top\" align=\"center\">DC</td></tr>");
    EXPECT_NE(page().find("</table>\r\n<table>\r\n<tr><td colspan=\"2\">Key to Status column:</td></tr>\r\n"
                          "<tr><td>CP</td><td>Certificate printed (or listed for issuing by hand)</td></tr>\r\n"
                          "<tr><td>DC</td><td>Directly Credited with EBU</td></tr>\r\n</table>\r\n"),
              std::string::npos)
        << page();

    // The configured text is trimmed but not escaped, so its tags work in the cell and in the key.
    // Setting it also adds a "Not yet credited" line, which comes last in the key.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Uncredited in Reports", " <i>NC</i> ");
    ASSERT_TRUE(write(kMPJoin, "S", "=Status", false, true, "", "Status"));
    EXPECT_EQ(rows()[0], "<tr>\t<td valign=\"top\" align=\"center\"><i>NC</i></td></tr>");
    EXPECT_NE(page().find("<tr><td><i>NC</i></td><td>Not yet credited</td></tr>\r\n</table>"), std::string::npos);
}

TEST_F(ReportWriter, ThePeriodLineAndThePreamble) {
    // Only the end is given at first, which selects the "up to" wording. The day's suffix follows
    // the number: 22nd here, then 1st and 15th below.
    cDateRange range;
    range.EndSpecified = true;
    range.EndDate = dz::rt::DateSerial(2024, 2, 22);
    ASSERT_TRUE(write(kMPJoin, "MPs", "MasterPoints", false, true, "", "", &range, "<p>Hello</p>"));
    EXPECT_NE(page().find("<h1>Report</h1>\r\n<p>Hello</p>\r\n<p>For the period up to "
                          "22<sup><small>nd</small></sup>&nbsp;February&nbsp;2024</p>\r\n<table>"),
              std::string::npos)
        << page();
    // The same range is used again. EndDate still holds 22 February, but with EndSpecified off it
    // is ignored and the stopped clock supplies 15 March.
    range.StartSpecified = true;
    range.StartDate = dz::rt::DateSerial(2024, 1, 1);
    range.EndSpecified = false; // up to today
    ASSERT_TRUE(write(kMPJoin, "MPs", "MasterPoints", false, true, "", "", &range));
    EXPECT_NE(page().find("\r\n<p>For the period 1<sup><small>st</small></sup>&nbsp;January&nbsp;2024 to "
                          "15<sup><small>th</small></sup>&nbsp;March&nbsp;2024</p>\r\n"),
              std::string::npos);
}

TEST_F(ReportWriter, TheFooterEndsThePageAndThePrivacyNoteComesFirst) {
    addMember("Ann", "Smith");
    const auto bob = addMember("Bob", "Private");
    sql("Update Members Set Privacy = 1 Where MembershipNumber = " + std::to_string(bob));
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Footer", "<hr>\r\nClub — ©");
    // Called directly because write() fixes both flags used here: the sixth argument gives the
    // table its border, the last but one omits private members and adds the note.
    ASSERT_TRUE(GenerateReport(path, "T", "Members", "Name", "#name", true, "", "", "", false, false, nullptr, true,
                               false));
    EXPECT_NE(page().find("\r\n\r\n<p>Note: Records for members who have requested privacy have been omitted.</p>\r\n"
                          "<table border=1>\r\n"),
              std::string::npos);
    ASSERT_EQ(rows().size(), 1u);
    const std::string end = "</table>\r\n<hr>\r\nClub \x97 \xA9\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(page().substr(page().size() - end.size()), end);
}

// Fields are found without regard to case, as the record set finds them:
// the same cells whichever case the caller writes a field's name in.
TEST_F(ReportWriter, FieldNamesInAnyCaseGiveTheSameCells) {
    // The values are raw SQL, so %p goes into the table as it stands; the page shows it as a plain
    // percent sign.
    addMember("Ann", "Smith", ", Address, HouseID, PostCode, DOB, Sex, AmountOwing, Handicap, Notes, bboname",
              ", 'High St\r\nTown', '12', 'AB1 2CD', " + cDatabase::SQLDate(dz::rt::DateSerial(1960, 5, 4)) +
                  ", 2, 12.5, 48.256, 'Plays %p Tuesdays', 'annie'");
    addMember("Bob", "Old", ", Sex, Notes", ", 1, Null");
    const std::string headings = "No,Name,Formal,Address,Addr,DOB,Sex,Owes,H,Notes,BBO";
    ASSERT_TRUE(write("Members", headings,
                      ">Members.MembershipNumber,#name,#formal,#address,Address,DOB,Sex,AmountOwing,Handicap,Notes,"
                      "bboname",
                      false, false, "", "MembershipNumber"));
    // The first page is checked against known values before it serves as the model. Otherwise two
    // pages that were wrong in the same way would pass the comparison.
    const auto canonical = rows();
    ASSERT_EQ(canonical.size(), 2u);
    EXPECT_NE(canonical[0].find(">4 May 1960<"), std::string::npos) << canonical[0];
    EXPECT_NE(canonical[0].find(">12.50<"), std::string::npos) << canonical[0];
    EXPECT_NE(canonical[0].find(">48.26%<"), std::string::npos) << canonical[0];
    EXPECT_NE(canonical[0].find(">Plays % Tuesdays<"), std::string::npos) << canonical[0];
    EXPECT_NE(canonical[0].find(">annie<"), std::string::npos) << canonical[0];
    EXPECT_NE(canonical[1].find(">M<"), std::string::npos) << canonical[1];
    // The same fields in the same order with the letters' case changed, covering columns, # names
    // and a table-qualified field.
    ASSERT_TRUE(write("Members", headings,
                      ">members.membershipnumber,#NAME,#Formal,#Address,ADDRESS,dob,sEX,amountowing,HANDICAP,nOTES,"
                      "BBONAME",
                      false, false, "", "MembershipNumber"));
    EXPECT_EQ(rows(), canonical);
}

// A page far longer than what the writer holds at once: every row arrives
// whole and in order, each accented letter as its one Windows-1252 byte.
TEST_F(ReportWriter, ALongPageKeepsEveryRowAndLetter) {
    constexpr int kMembers = 5000;
    // One recursive statement creates all the members, which is far quicker than 5000 inserts. The
    // literal is split before the "e" of "brûlée" because a hex escape takes every hex digit that
    // follows, and e is one.
    sql("Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, Notes) "
        "With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < " + std::to_string(kMembers) +
        ") Select i, 'Zo\xC3\xAB', '', 'M\xC3\xBCller' || i, 1, "
        "'Caf\xC3\xA9 au lait, cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e and \xE2\x82\xAC' || i From n");
    ASSERT_TRUE(write("Members", "No,Name,Notes", ">Members.MembershipNumber,#name,Notes", false, false, "",
                      "MembershipNumber"));
    const std::string text = page();
    // That is 614,400 bytes, or about 123 for each of the 5000 rows.
    ASSERT_GT(text.size(), 600u * 1024u); // well past what is held before it is written
    // None of the expected text holds a question mark, the usual substitute for a letter that
    // cannot be converted.
    EXPECT_EQ(text.find('?'), std::string::npos);
    const auto r = rows();
    // An assertion, because the loop below indexes the rows and must not run past their end.
    ASSERT_EQ(r.size(), static_cast<std::size_t>(kMembers));
    for (int i = 1; i <= kMembers; ++i) {
        const std::string n = std::to_string(i);
        // Stops at the first wrong row rather than reporting thousands. The number in each cell
        // shows a lost, doubled or misplaced row, and the euro sign is the single byte 80.
        ASSERT_EQ(r[static_cast<std::size_t>(i - 1)],
                  "<tr>\t<td valign=\"top\" align=\"right\">" + n + "</td>\t<td valign=\"top\">Zo\xEB M\xFCller" + n +
                      "</td>\t<td valign=\"top\">Caf\xE9 au lait, cr\xE8me br\xFBl\xE9" "e and \x80" + n + "</td></tr>")
            << "row " << i;
    }
    const std::string end = "</tr>\r\n</table>\r\n\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST_F(ReportWriter, OnlyMembersWithABboName) {
    // Three states of the name are covered: a value, an empty string and no value at all. Only the
    // first is listed.
    addMember("Ann", "Smith", ", bboname", ", 'annie'");
    addMember("Bob", "Jones", ", bboname", ", ''");
    addMember("Cy", "Null");
    ASSERT_TRUE(GenerateReport(path, "T", "Members", "Name", "#name", false, "", "", "", false, false, nullptr, false,
                               true));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_NE(rows()[0].find("Ann Smith"), std::string::npos);
}

TEST_F(ReportWriter, MismatchedHeadingsRaiseBeforeAnyFileIsTouched) {
    ASSERT_TRUE(dz::fs::writeFile(path, "old page"));
    // Three headings against two fields are refused by an exception rather than a message box, so
    // no box is scripted.
    EXPECT_THROW(write("Members", "A,B,C", "Title,Notes"), dz::com::Error);
    EXPECT_EQ(page(), "old page");
    // No temporary file may be left beside the page either.
    EXPECT_FALSE(dz::fs::exists(path + ".tmp"));
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(ReportWriter, AFolderThatDoesNotExistIsReported) {
    // The system's own description follows this text and varies, so only the fixed part is
    // expected.
    script.expectBox("File Open Error", "Failed to create/open file C:\\Nowhere\\R.htm\r\n\r\n", vbOK);
    EXPECT_FALSE(GenerateReport("C:\\Nowhere\\R.htm", "T", "Members", "Name", "#name", false, "", "", "", false, false,
                                nullptr, false, false));
    EXPECT_EQ(script.boxes().at(0).buttons, vbExclamation);
    EXPECT_FALSE(dz::fs::exists("C:\\Nowhere"));
}

TEST_F(ReportWriter, ARejectedQueryLeavesTheEarlierPage) {
    ASSERT_TRUE(dz::fs::writeFile(path, "old page"));
    script.expectTitle("Write Error on Report File", vbOK);
    // The headings match the fields, so the query is built and it is the database that rejects the
    // column. That failure is reported in a box and by the result, unlike a mismatch, which
    // raises.
    EXPECT_FALSE(write("Members", "X", "NoSuchColumn"));
    EXPECT_NE(script.boxes().at(0).text.find("NoSuchColumn"), std::string::npos) << script.boxes().at(0).text;
    EXPECT_EQ(page(), "old page");
    EXPECT_FALSE(dz::fs::exists(path + ".tmp"));
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(ReportWriter, AFailingTotalsStepLeavesNoPage) {
    // Totals need this table, so the failure comes while they are being prepared.
    sql("Drop Table Competitions");
    script.expectTitle("Write Error on Report File", vbOK);
    EXPECT_FALSE(write(kMPJoin, "MPs", "MasterPoints", true, true));
    // No page existed beforehand, so here a failure must leave nothing at the path at all.
    EXPECT_FALSE(dz::fs::exists(path));
    EXPECT_FALSE(dz::fs::exists(path + ".tmp"));
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

} // namespace
