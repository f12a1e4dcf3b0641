// Master-point totals per person: the accumulator, the work columns a run
// leaves, and the one row per person the report writer prints from them.
#include "Tallyhall/reports/GenerateReport.h"
#include "Tallyhall/reports/MPTotals.h"

#include "Tallyhall/reports/tests/FakeCalculator.h"
#include "Tallyhall/testing/TallyhallTesting.h"
#include "data/cDateRange.h"
#include "platform/runtime/DateTime.h"
#include "shared/Registry.h"

#include <gtest/gtest.h>

namespace {

using reportstest::FakeCalculator;

// Two questions are kept apart here: which person a record belongs to, answered by IsSamePersonAs,
// and which group of awards it falls into, answered by Key.
TEST(MPDetails, KeysAndPersons) {
    cMPDetails member;
    member.MemberID = 17;
    member.Colour = 2;
    // Nationality is left unset, yet the key still names EBU, followed by the colour and the
    // number.
    EXPECT_EQ(member.Key(), "GEBU:C2" + NumberKey(17));
    // These two differ both in letter case and in nationality, so the person test has to disregard
    // both, while the keys must still tell the records apart.
    cMPDetails jo, JO;
    jo.NonMemberName = "Jo Bloggs";
    JO.NonMemberName = "JO BLOGGS";
    JO.Nationality = "SBU";
    EXPECT_TRUE(jo.IsSamePersonAs(&JO));
    EXPECT_NE(jo.Key(), JO.Key());
    EXPECT_FALSE(jo.IsSamePersonAs(&member));
    EXPECT_FALSE(jo.IsSamePersonAs(nullptr));
    // The copy keeps the name and gains number 4, so the number has to count before the name does.
    cMPDetails memberJo = jo;
    memberJo.MemberID = 4;
    EXPECT_FALSE(jo.IsSamePersonAs(&memberJo)) << "the same name under another number is another person";
}

// The points serve as labels for the four records. Colours 3, 1, 3, 0 go in with points 1, 2, 3,
// 4, and colour order gives 4, 2, then 1 before 3, because the first colour 3 record was added
// earlier.
TEST(MPDetails, TheChainIsInAscendingColourKeepingTheOrderOfEqualOnes) {
    cMPDetails head;
    auto make = [](std::int32_t colour, double points) {
        auto d = std::make_shared<cMPDetails>();
        d->Colour = colour;
        d->MasterPoints = points;
        return d;
    };
    head.AddToChain(make(3, 1));
    head.AddToChain(make(1, 2));
    head.AddToChain(make(3, 3));
    head.AddToChain(make(0, 4));
    std::vector<double> order;
    for (const auto& d : head.OtherRecsForThisPerson) order.push_back(d->MasterPoints);
    EXPECT_EQ(order, (std::vector<double>{4, 2, 1, 3}));
}

// Sets up two governing bodies and two members afresh for each test. The first calculator is the
// default, so its points print without an acronym unless the Governing Body setting names another
// body.
class Totals : public tallyhalltest::ClubFixture {
protected:
    Totals() {
        g_cMPCalculators = std::make_unique<cMPCalculators>();
        ebu = dz::com::makeObject<FakeCalculator>();
        ebu->abbreviations = {{1, "grn"}, {2, "gld"}};
        sbu = dz::com::makeObject<FakeCalculator>();
        sbu->acronym = "SBU";
        sbu->abbreviations = {{3, "blue"}};
        g_cMPCalculators->All = {dz::com::Object(ebu), dz::com::Object(sbu)};
        g_cMPCalculators->DefaultCalculator = dz::com::Object(ebu);
        ebuComp = competition("EBU", 2024, 1);
        sbuComp = competition("SBU", 2024, 2);
        ann = addMember("Ann", "Smith");
        bob = addMember("Bob", "Jones");
    }
    // The competition falls on the 10th of the month, which the date range tests rely on. The
    // highest ID is taken as that of the row just inserted.
    std::int32_t competition(const std::string& natCode, int year, int month) {
        sql("Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode) Values ('C', " +
            cDatabase::SQLDate(dz::rt::DateSerial(year, month, 10)) + ", 2, " + cDatabase::SQLString(natCode) + ")");
        return std::stoi(scalar("Select max(ID) from Competitions"));
    }
    // A non-member is passed as number -1 with a name. The points are text because they go into
    // the statement as written. The string column starts as 'old', so a test can tell a row the
    // run wrote from one it left alone.
    std::int32_t award(std::int32_t comp, std::int32_t member, const std::string& nonMember, const std::string& points,
                       int colour = 1, int status = 0) {
        sql("Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, Colour, Status, "
            "RecordUpdated, MPTotalsString) Values (" + std::to_string(comp) + ", " + std::to_string(member) + ", " +
            cDatabase::SQLString(nonMember) + ", " + points + ", " + std::to_string(colour) + ", " +
            std::to_string(status) + ", 1, 'old')");
        return std::stoi(scalar("Select max(ID) from MasterPoints"));
    }
    // Joins both work columns into one text such as "7.5|7.5grn". The %g format drops trailing
    // zeros, so a total of 2 reads "2".
    std::string work(std::int32_t id) const {
        return scalar("Select printf('%g', TempMPTotal) || '|' || MPTotalsString from MasterPoints Where ID = " + std::to_string(id));
    }
    dz::com::Ref<FakeCalculator> ebu, sbu;
    std::int32_t ebuComp = 0, sbuComp = 0, ann = 0, bob = 0;
};

// 2 + 2 + 3.5 gives 7.5, and each of the three rows must carry that total, not its own points.
TEST_F(Totals, OneColourAddsUpWithItsAbbreviation) {
    const auto a = award(ebuComp, ann, "", "2");
    const auto b = award(ebuComp, ann, "", "2");
    const auto c = award(ebuComp, ann, "", "3.5");
    MasterPointTotals(false, false, nullptr);
    for (auto id : {a, b, c}) EXPECT_EQ(work(id), "7.5|7.5grn");
    // Nothing the run opened on the club database may still be open afterwards.
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

// The total is 3 + 1 + 4 + 0.5 = 8.5. Colour 0 has no abbreviation in the SBU calculator, so that
// part ends at the acronym.
TEST_F(Totals, ColoursAndBodiesEachGiveAPart) {
    const auto a = award(ebuComp, ann, "", "3", 2);
    award(ebuComp, ann, "", "1", 1);
    award(sbuComp, ann, "", "4", 3);
    award(sbuComp, ann, "", "0.5", 0);
    MasterPointTotals(false, false, nullptr);
    // Ascending colour; another body's acronym straight after its points.
    EXPECT_EQ(work(a), "8.5|0.5SBU+1grn+3gld+4SBU blue");
}

// Number -1 is shared by all non-members, so the name has to separate them: 1 + 2 = 3 for the two
// spellings of Jo. The last award shares Bob's name but not his number, so 5 and 4 stay apart.
TEST_F(Totals, NonMembersAreOneByNameWhateverTheCase) {
    const auto a = award(ebuComp, -1, "Jo Bloggs", "1");
    const auto b = award(ebuComp, -1, "JO BLOGGS", "2");
    const auto c = award(ebuComp, bob, "", "5");
    const auto d = award(ebuComp, -1, "Bob Jones", "4"); // a non-member of a member's name
    MasterPointTotals(false, false, nullptr);
    EXPECT_EQ(work(a), "3|3grn");
    EXPECT_EQ(work(b), "3|3grn");
    EXPECT_EQ(work(c), "5|5grn");
    EXPECT_EQ(work(d), "4|4grn");
}

TEST_F(Totals, TheSelectionLimitsWhatIsAddedAndRowsOfNobodyAreReset) {
    const auto a = award(ebuComp, ann, "", "2", 1, 0);
    const auto b = award(ebuComp, ann, "", "3", 1, 1);            // credited
    const auto c = award(sbuComp, bob, "", "4", 1, 0);            // outside the dates
    // A total of 99 in advance shows that the run really resets the column, also for rows it does
    // not select.
    sql("Update MasterPoints Set TempMPTotal = 99");
    // With just the end given, the award of 10 January counts and the one of 10 February does not.
    // That row's total goes to 0 while its string keeps the old text.
    cDateRange range;
    range.EndSpecified = true;
    range.EndDate = dz::rt::DateSerial(2024, 1, 31);
    MasterPointTotals(true, false, &range);
    EXPECT_EQ(work(a), "2|2grn");
    EXPECT_EQ(work(b), "2|2grn") << "every award row of the person carries the person's total";
    EXPECT_EQ(work(c), "0|old");
}

// The second argument is true and RecordUpdated is cleared, so no award qualifies. The total of 5
// must still go back to 0, and the string stays.
TEST_F(Totals, NoAwardOnlyResets) {
    const auto a = award(ebuComp, ann, "", "2");
    sql("Update MasterPoints Set TempMPTotal = 5, RecordUpdated = 0");
    MasterPointTotals(false, true, nullptr);
    EXPECT_EQ(work(a), "0|old");
}

// WBU has no calculator and the SBU one fails, so both parts show acronym and points alone. The
// total is still 2 + 1 + 1 = 4.
TEST_F(Totals, AMissingOrFailingPlugInOnlyDropsTheAbbreviation) {
    const auto a = award(ebuComp, ann, "", "2", 1);
    award(competition("WBU", 2024, 1), ann, "", "1", 1);
    award(sbuComp, ann, "", "1", 3);
    sbu->failing = true;
    MasterPointTotals(false, false, nullptr);
    // The head stands last among its colour.
    EXPECT_EQ(work(a), "4|1WBU+2grn+1SBU");
}

// With SBU as the reference the roles swap: EBU points now carry their acronym, and SBU points
// show the colour alone.
TEST_F(Totals, TheGoverningBodySettingIsTheReference) {
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "SBU");
    const auto a = award(ebuComp, ann, "", "2", 1);
    award(sbuComp, ann, "", "1", 3);
    MasterPointTotals(false, false, nullptr);
    EXPECT_EQ(work(a), "3|2EBU grn+1blue");
}

// The totals are 7 for Bob, 2 + 3 = 5 for Ann and 1 + 1 = 2 for Jo, which sets the row order.
TEST_F(Totals, TheWriterPrintsOneRowPerPersonInTotalOrder) {
    award(ebuComp, ann, "", "2");
    award(ebuComp, ann, "", "3", 2);
    award(ebuComp, bob, "", "7");
    award(ebuComp, -1, "Jo Bloggs", "1");
    award(ebuComp, -1, "JO BLOGGS", "1");
    ASSERT_TRUE(GenerateReport("C:\\Club\\T.htm", "T",
                               "Competitions Inner Join (MasterPoints Left Join Members  On MasterPoints.MembershipNumber "
                               "= Members.MembershipNumber) On Competitions.ID = MasterPoints.CompetitionID",
                               "No,Name,MPs", ">MasterPoints.MembershipNumber,#name,>MasterPoints", true, "MasterPoints desc",
                               "", "", true, true, nullptr, false, false));
    const std::string page = tallyhalltest::readHostFile(prefix.host("C:\\Club\\T.htm"));
    const std::string td = "\t<td valign=\"top\"";
    // The expected text stops inside the third row, so the test does not depend on which spelling
    // of the name is printed.
    const std::string expected =
        "<tr>" + td + " align=\"right\">2</td>" + td + ">Bob Jones</td>" + td + " align=\"right\">7grn</td></tr>\r\n" +
        "<tr>" + td + " align=\"right\">1</td>" + td + ">Ann Smith</td>" + td + " align=\"right\">2grn+3gld</td></tr>\r\n" +
        "<tr>" + td + " align=\"center\">-</td>" + td + ">Non member:";
    EXPECT_NE(page.find("</tr>\r\n" + expected), std::string::npos) << page;
    // The two spellings are one person, printed once.
    EXPECT_NE(page.find(td + " align=\"right\">2grn</td></tr>\r\n</table>"), std::string::npos) << page;
    // The second search starts one character after the first hit, so it finds something only if a
    // second non-member row was printed.
    EXPECT_EQ(page.find("Non member:", page.find("Non member:") + 1), std::string::npos) << page;
}

} // namespace
