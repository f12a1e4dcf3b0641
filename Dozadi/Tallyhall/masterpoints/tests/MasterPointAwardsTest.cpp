// The awards browser's logic on a real club file: what is read for a member
// and a date range, levels and colours brought in line with the plug-in, the
// points text, the grid's lines, marking and allocating in memory, and the
// save that writes all or nothing.
#include "Tallyhall/masterpoints/MasterPointAwards.h"
#include "Tallyhall/masterpoints/frmMasterPoints.h"
#include "Tallyhall/masterpoints/tests/AwardsCalculator.h"
#include "Tallyhall/testing/TallyhallTesting.h"
#include "platform/base/Error.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Grid.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <iterator>

using awardstest::AwardsCalculator;
using dz::rt::DateSerial;

namespace {

// Gives each test a club file and two registered calculators: home under EBU, the default body,
// and away under XYZ. comp() and award() insert rows by SQL and answer their IDs, and load() reads
// them back as AwardRows through LoadAwards. From then on the tests work on that vector in memory:
// arranging writes GridRow into it, marking and allocating change its rows, and SaveAwardChanges
// compares them with what was loaded and writes the differences to the file.
class MasterPointAwards : public tallyhalltest::ClubFixture {
protected:
    void SetUp() override {
        home = dz::com::makeObject<AwardsCalculator>();
        home->acronym = "EBU";
        // Each string lists the colours a level allows, parted by "&", and the first one is the
        // fallback. Level 1 allows 0 and 1, so a stored 4 reads as 0; level 2 allows just 5.
        home->coloursByLevel = {{1, "0&1"}, {2, "5"}};
        home->abbreviations = {{1, "grn"}, {5, "blk"}};
        home->textColours = {{1, 0x008000}};
        away = dz::com::makeObject<AwardsCalculator>();
        away->acronym = "XYZ";
        away->coloursByLevel = {{1, "1&2"}};
        away->abbreviations = {{1, "grn"}};
        // The decimals are keyed by colour, not by level: colour 2 of XYZ shows at least one and
        // at most two, so 2 reads "2.0" and 1.456 reads "1.46".
        away->maxDecimals = {{2, 2}};
        away->minDecimals = {{2, 1}};
        g_cMPCalculators = std::make_unique<cMPCalculators>();
        // The registry gets the same objects that home and away refer to, so a test can still
        // change a calculator after this point, as the points text test does with away->failing.
        g_cMPCalculators->All = {dz::com::Object(home), dz::com::Object(away)};
        g_cMPCalculators->SetDefaultGovAcronym("EBU");
    }
    // Adds a competition; answers its ID.
    std::int32_t comp(const std::string& name, double date, int level = 1, int colour = 0,
                      const std::string& natCode = "'EBU'") {
        // A date of 0 is stored as Null. natCode goes into the statement as it stands, so callers
        // bring their own quotes ("'XYZ'") or pass a bare Null; the name is quoted here.
        sql("Insert into Competitions (CompetitionName, CompetitionDate, NatCode, MasterPointsType, "
            "MasterPointsColour) Values (" +
            cDatabase::SQLString(name) + ", " + (date == 0 ? std::string("Null") : cDatabase::SQLDate(date)) + ", " +
            natCode + ", " + std::to_string(level) + ", " + std::to_string(colour) + ")");
        // The insert leaves the ID to the database, so the row just added is the one with the
        // highest ID.
        return std::stoi(scalar("SELECT max(ID) FROM Competitions"));
    }
    // Adds an award (member -1: to the named non-member); answers its ID.
    std::int32_t award(std::int32_t comp, std::int32_t member, double points, int status = 0,
                       const std::string& guest = "") {
        // DateCredited is left out and so stays Null until a test or a save sets it. The save
        // tests rely on that to see whether a date was written.
        sql("Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, Status) "
            "Values (" +
            std::to_string(comp) + ", " + std::to_string(member) + ", " + cDatabase::SQLString(guest) + ", " +
            std::to_string(points) + ", " + std::to_string(status) + ")");
        return std::stoi(scalar("SELECT max(ID) FROM MasterPoints"));
    }
    // A date of 0 leaves that end of the range open, and member -1 asks for everybody's awards,
    // those of non-members included.
    std::vector<AwardRow> load(std::int32_t member = -1, double from = 0, double to = 0) {
        cDateRange range;
        range.StartSpecified = from != 0;
        range.StartDate = from;
        range.EndSpecified = to != 0;
        range.EndDate = to;
        return LoadAwards(*g_cDatabase, g_cMPCalculators.get(), AwardsQuery(range, member), names);
    }
    static std::string who(const AwardRow& a) { return a.Details.Name(5); }

    // Stands in for the lookup of member names, so no Members rows are needed: the number becomes
    // the surname, and member 7 reads "Member 7".
    MemberNamesFn names = [](std::int32_t n, cPlayerDetails& d) {
        d.SetNameComponents("Member", "", std::to_string(n));
    };
    dz::com::Ref<AwardsCalculator> home, away;
};

} // namespace

TEST_F(MasterPointAwards, OneMembersAwardsWithinTheRangeNewestFirst) {
    const auto early = comp("Early", DateSerial(2024, 1, 10));
    const auto middle = comp("Middle", DateSerial(2024, 2, 10));
    const auto late = comp("Late", DateSerial(2024, 3, 10));
    // Level 0 marks a competition without master points. Its date lies inside the range asked for
    // below, so it's the level and not the date that keeps it out.
    const auto plain = comp("Not pointed", DateSerial(2024, 2, 11), 0);
    // Two awards in each of four competitions and the guest's make nine rows; the two of the level
    // 0 competition drop out, which leaves the seven expected.
    for (auto c : {early, middle, late, plain}) {
        award(c, 7, 3);
        award(c, 8, 5);
    }
    award(middle, -1, 4, 0, "Gus Guest");

    auto all = load();
    ASSERT_EQ(all.size(), 7u); // the competition without master points is left out
    EXPECT_EQ(all[0].CompetitionName, "Late");
    EXPECT_EQ(all[0].Points, 5); // most points first within a competition
    EXPECT_EQ(all[6].CompetitionName, "Early");

    // February and March take in Middle and Late but not Early, and the member filter drops member
    // 8 and the guest from both.
    auto mine = load(7, DateSerial(2024, 2, 1), DateSerial(2024, 3, 31));
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].CompetitionName, "Late");
    EXPECT_EQ(mine[1].CompetitionName, "Middle");
    for (const AwardRow& a : mine) {
        EXPECT_EQ(a.Details.MembershipNumber, 7);
        EXPECT_EQ(who(a), "Member 7");
    }
    // With one end open, from 1 March on finds just Late's two awards, and up to 31 January just
    // Early's two.
    EXPECT_EQ(load(-1, DateSerial(2024, 3, 1)).size(), 2u);
    EXPECT_EQ(load(-1, 0, DateSerial(2024, 1, 31)).size(), 2u);
    EXPECT_TRUE(load(9).empty());
    // Back at 0, the count shows that none of the loads above left anything open on the database.
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

// A non-member's single name field is split into its parts: the first word is the first name, the
// last the surname, and what lies between the initials.
TEST_F(MasterPointAwards, NonMembersAreSplitAndNullsReadAsEmptyOrZero) {
    const auto c = comp("Cup", 0, 1, 0, "Null");
    award(c, -1, 2, 0, "Anne Jo Guest");
    // The helpers have no way to write Null into these two columns. There's one award and one
    // competition, so the updates need no Where.
    sql("Update MasterPoints Set Status = Null");
    sql("Update Competitions Set CompetitionName = Null");
    auto awards = load();
    ASSERT_EQ(awards.size(), 1u);
    const AwardRow& a = awards[0];
    EXPECT_TRUE(a.IsNonMember());
    EXPECT_EQ(a.Details.FirstName(), "Anne");
    EXPECT_EQ(a.Details.Initials(), "Jo");
    EXPECT_EQ(a.Details.Surname(), "Guest");
    EXPECT_EQ(a.Status, 0);
    EXPECT_EQ(a.NatCode, "");
    EXPECT_EQ(a.CompetitionName, "");
    EXPECT_EQ(a.CompetitionDate, 0);
    // The competition was stored with level 1, so this 0 comes from the lookup of the body and not
    // from a Null in the level's column.
    EXPECT_EQ(a.MPType, 0); // no calculator for an empty body
    EXPECT_EQ(a.MPColour, 0);
}

// The level is settled before the colour. For EBU, 7/3 first becomes level 1; 3 isn't among that
// level's colours 0 and 1, so the colour becomes 0. A body with no calculator ends at 0/0 whatever
// was stored.
TEST_F(MasterPointAwards, LevelAndColourFollowTheCalculator) {
    struct Case {
        int level, colour;
        const char* natCode;
        int wantLevel, wantColour;
    } cases[] = {
        {1, 1, "'EBU'", 1, 1},  // allowed as stored
        {1, 4, "'EBU'", 1, 0},  // colour not of the level: the level's first
        {7, 3, "'EBU'", 1, 0},  // unknown level: the first level, then its first colour
        {2, 0, "'EBU'", 2, 5},
        {1, 2, "'xyz'", 1, 2},  // bodies compare without regard to case
        {2, 2, "'ABC'", 0, 0},  // a body without a plug-in
    };
    for (const Case& k : cases) {
        // Both tables are emptied on each pass, so load() answers exactly the one award of the
        // case in hand.
        sql("Delete from MasterPoints");
        sql("Delete from Competitions");
        award(comp("C", DateSerial(2024, 1, 1), k.level, k.colour, k.natCode), 1, 1);
        auto awards = load();
        ASSERT_EQ(awards.size(), 1u);
        EXPECT_EQ(awards[0].MPType, k.wantLevel) << k.level << "/" << k.colour << " " << k.natCode;
        EXPECT_EQ(awards[0].MPColour, k.wantColour) << k.level << "/" << k.colour << " " << k.natCode;
    }
}

TEST_F(MasterPointAwards, PointsTextFollowsTheBodysDecimalsAndAbbreviation) {
    struct Case {
        double points;
        int colour;
        const char* body;
        const char* expected;
    } cases[] = {
        {12, 5, "EBU", "12blk"},     // the default body: no acronym
        {12.4, 5, "EBU", "12blk"},   // whole points only
        {3, 1, "XYZ", "3XYZ grn"},   // another body: its acronym and a blank
        {1.25, 2, "XYZ", "1.25XYZ"}, // up to two decimals, at least one
        {2, 2, "xyz", "2.0xyz"},  // the body as stored
        {1.456, 2, "XYZ", "1.46XYZ"},
        {1.5, 0, "ABC", "1.5ABC"},   // no plug-in: shortest form up to two decimals
        {7, 0, "", "7"},
        {2.004, 0, "", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointsText(c.points, c.colour, c.body, g_cMPCalculators.get()), c.expected)
            << c.points << " " << c.body;

    // Without any plug-in the default body is "EBU".
    EXPECT_EQ(PointsText(1.5, 1, "EBU", nullptr), "1.5");
    // Without calculators the minimum of one decimal is gone as well as the abbreviation, so 2
    // stays "2", where the XYZ calculator makes it "2.0" in colour 2.
    EXPECT_EQ(PointsText(2, 1, "XYZ", nullptr), "2XYZ");

    // A plug-in whose members fail: whole points and no abbreviation.
    away->failing = true;
    // While its members answered, this calculator allowed two decimals, which would give
    // "1.75XYZ". With none to go by, 1.75 rounds to 2; the acronym still shows, as it's the body's
    // name passed in.
    EXPECT_EQ(PointsText(1.75, 2, "XYZ", g_cMPCalculators.get()), "2XYZ");
}

TEST_F(MasterPointAwards, TheGridShowsTheListInEitherOrderAndHidesCreditedAwards) {
    const auto c1 = comp("First", DateSerial(2024, 1, 1), 1, 1);
    const auto c2 = comp("Second", DateSerial(2024, 2, 1), 1, 1);
    // Status 1 shows as "CP", 2 as "DC" and 0 as the marker passed in; 1 and 2 count as credited
    // when credited awards are hidden.
    award(c1, 3, 2, 1);
    award(c2, 3, 5, 0);
    award(c2, -1, 1, 2, "Gus Guest");
    auto awards = load();
    ASSERT_EQ(awards.size(), 3u);

    // load() already answers newest first, so this order leaves the list as it is: line i belongs
    // to awards[i]. Index counts from 1, and GridRow does too, as row 0 of the grid is the
    // heading.
    auto lines = ArrangeAwards(awards, true, false, 5, "*", g_cMPCalculators.get());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Name, "Member 3");
    EXPECT_EQ(lines[0].Points, "5grn");
    EXPECT_EQ(lines[0].PointsColour, 0x008000);
    EXPECT_EQ(lines[0].Status, "*");
    EXPECT_EQ(lines[0].Date, "1 Feb 2024");
    EXPECT_EQ(lines[0].Competition, "Second");
    EXPECT_EQ(lines[1].Name, "Gus Guest");
    EXPECT_EQ(lines[1].Status, "DC");
    EXPECT_TRUE(lines[1].NonMember);
    EXPECT_EQ(lines[2].Status, "CP");
    EXPECT_FALSE(lines[2].NonMember);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].Index, i + 1);
        EXPECT_EQ(awards[i].GridRow, static_cast<int>(i + 1));
    }

    // Arranging again overwrites each GridRow. The two credited awards get -1 for "not in the
    // grid", and the one left moves to row 1.
    lines = ArrangeAwards(awards, false, true, 5, "", g_cMPCalculators.get());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Index, 1u);
    EXPECT_EQ(lines[0].Status, "");
    EXPECT_EQ(awards[0].GridRow, 1);
    EXPECT_EQ(awards[1].GridRow, -1);
    EXPECT_EQ(awards[2].GridRow, -1);

    // Oldest first runs through the same vector from its end, without sorting it, so the last
    // award gets row 1.
    lines = ArrangeAwards(awards, false, false, 5, "", g_cMPCalculators.get());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Competition, "First"); // oldest first
    EXPECT_EQ(awards[2].GridRow, 1);
}

// Lines made one at a time are the list's lines, each date written for its
// own award however the dates repeat or go missing between them, and the
// awards are marked alike.
TEST_F(MasterPointAwards, LinesMadeOneAtATimeAreTheListsLines) {
    // The .75 puts d2 at 18:00 on 31 Dec 2023, and the time must not show in the text. The
    // sequence repeats a date, drops to 0 and comes back to the earlier date, which would expose a
    // text carried over from the line before.
    const double d1 = DateSerial(2024, 3, 9), d2 = DateSerial(2023, 12, 31) + 0.75;
    const double dates[] = {d1, d1, 0, d1, d2, d2, 0, d2};
    std::vector<AwardRow> built;
    for (std::size_t i = 0; i < std::size(dates); ++i) {
        AwardRow& a = built.emplace_back();
        a.Details.SetName("Player " + std::to_string(i));
        a.Details.MembershipNumber = static_cast<std::int32_t>(i % 3 == 0 ? -1 : i);
        a.Points = 1.5 * static_cast<double>(i);
        // Statuses run 0, 1, 2, 0 and so on, so hiding credited awards leaves the entries at 0, 3
        // and 6. Those are also the non-members, and the last of them has no date.
        a.Status = static_cast<std::int32_t>(i % 3);
        a.CompetitionDate = dates[i];
        a.CompetitionName = "Cup " + std::to_string(i);
        a.NatCode = "EBU";
    }
    for (const bool newest : {true, false})
        for (const bool exclude : {true, false}) {
            SCOPED_TRACE(std::string(newest ? "newest" : "oldest") + (exclude ? ", uncredited only" : ""));
            // Arranging writes GridRow into the vector it's given, so each way gets its own copy
            // of the same untouched rows.
            std::vector<AwardRow> listed = built, oneByOne = built;
            const auto lines = ArrangeAwards(listed, newest, exclude, 5, "*", nullptr);
            AwardArrangement arrangement(oneByOne, newest, exclude, 5, "*", nullptr);
            ASSERT_EQ(arrangement.Count(), lines.size());
            // One line object is reused for all calls of Next(), so a field that Next() failed to
            // set would still hold the value of the award before.
            AwardLine line;
            for (const AwardLine& expected : lines) {
                ASSERT_TRUE(arrangement.Next(line));
                EXPECT_EQ(line.Index, expected.Index);
                EXPECT_EQ(line.Name, expected.Name);
                EXPECT_EQ(line.Points, expected.Points);
                EXPECT_EQ(line.Status, expected.Status);
                EXPECT_EQ(line.Date, expected.Date);
                EXPECT_EQ(line.Competition, expected.Competition);
                EXPECT_EQ(line.NonMember, expected.NonMember);
                // Index leads back to the untouched source row, which checks the date on its own
                // account; comparing the two ways alone would miss a mistake they share.
                const double date = built[line.Index - 1].CompetitionDate;
                EXPECT_EQ(line.Date, date == 0 ? std::string() : dz::rt::FormatDate(date, "d mmm yyyy")) << line.Index;
            }
            // Once Count() lines are handed out, Next() answers false.
            EXPECT_FALSE(arrangement.Next(line));
            for (std::size_t i = 0; i < built.size(); ++i) EXPECT_EQ(oneByOne[i].GridRow, listed[i].GridRow) << i;
        }
}

// The browser's grid refilled over rows it had (another order, credited
// awards hidden and shown again) shows cell for cell what a browser filled
// once shows: texts, row data, colours, heading.
TEST_F(MasterPointAwards, ARefilledBrowserShowsWhatAFreshOneShows) {
    using namespace dz::forms;
    dz::forms::testing::ensureApplication();
    const auto c1 = comp("First", DateSerial(2024, 1, 1), 1, 1);
    const auto c2 = comp("Second", DateSerial(2024, 2, 1), 1, 0);
    const auto c3 = comp("Away", DateSerial(2024, 2, 1), 1, 2, "'XYZ'");
    award(c1, 3, 2, 1);
    award(c2, 3, 5, 0);
    award(c2, -1, 1, 2, "Gus Guest");
    award(c3, 4, 1.25, 0);
    award(c3, 5, 7, 1);
    frmMasterPoints refilled, fresh;
    // The source of names has to be in place before Initialise, which already fills the grid.
    for (frmMasterPoints* f : {&refilled, &fresh}) f->MemberNames = names;
    // Starting with credited awards hidden shows two of the five. The next three settings refill
    // the grid in turn and end where the fresh browser starts: all five awards, newest first.
    refilled.Initialise(-1, true);
    refilled.control<OptionButton>("oOldestFirst")->setValue(true);
    refilled.control<CheckBox>("ExcludeCredited")->setValue(vbUnchecked);
    refilled.control<OptionButton>("oNewestFirst")->setValue(true);
    fresh.Initialise(-1, false);
    FlexGrid& a = *refilled.grid();
    FlexGrid& b = *fresh.grid();
    ASSERT_EQ(a.Rows(), 6);
    ASSERT_EQ(a.Rows(), b.Rows());
    // The same cell current and the same row chosen.
    const auto chosen = [](FlexGrid& g) {
        std::vector<std::pair<int, int>> cells;
        for (const QModelIndex& i : g.selectionModel()->selectedIndexes()) cells.emplace_back(i.row(), i.column());
        std::sort(cells.begin(), cells.end());
        return cells;
    };
    // Selection and current cell are compared before the loop below, since that loop moves the
    // current cell of both grids. The five cells chosen are one whole row of five columns.
    EXPECT_EQ(chosen(a), chosen(b));
    EXPECT_EQ(chosen(a).size(), 5u);
    EXPECT_EQ(a.currentRow(), b.currentRow());
    EXPECT_EQ(a.currentColumn(), b.currentColumn());
    EXPECT_EQ(a.Row(), b.Row());
    for (int r = 0; r < b.Rows(); ++r) {
        EXPECT_EQ(a.RowData(r), b.RowData(r)) << r;
        for (int c = 0; c < b.Cols(); ++c) {
            // The Cell... getters answer for the current cell, so both grids must be moved to the
            // same cell before they are compared.
            for (FlexGrid* g : {&a, &b}) {
                g->setRow(r);
                g->setCol(c);
            }
            EXPECT_EQ(a.TextMatrix(r, c), b.TextMatrix(r, c)) << r << "," << c;
            EXPECT_EQ(a.CellBackColor(), b.CellBackColor()) << r << "," << c;
            EXPECT_EQ(a.CellForeColor(), b.CellForeColor()) << r << "," << c;
            EXPECT_EQ(a.CellFontBold(), b.CellFontBold()) << r << "," << c;
            EXPECT_EQ(a.CellAlignment(), b.CellAlignment()) << r << "," << c;
            EXPECT_EQ(a.item(r, c)->background().color(), b.item(r, c)->background().color()) << r << "," << c;
            EXPECT_EQ(a.item(r, c)->foreground().color(), b.item(r, c)->foreground().color()) << r << "," << c;
        }
    }
    // Second and Away have the same date, and Away holds the award with the most points, yet
    // Second leads: points decide the order just within a competition.
    EXPECT_EQ(a.TextMatrix(1, 4), "Second");
    for (FlexGrid* g : {&a, &b}) { // as the browser leaves it, for the picture
        g->setRow(1);
        g->setCol(0);
    }
    dz::forms::testing::saveScreenshot(refilled, "Tallyhall/frmMasterPointsRefilled");
}

TEST_F(MasterPointAwards, MarkAllReachesHiddenAwards) {
    const auto c = comp("Cup", DateSerial(2024, 1, 1));
    award(c, 1, 3, 0);
    award(c, 2, 2, 2);
    auto awards = load();
    // The lines returned aren't needed here; the call is made for the GridRow of -1 it gives the
    // credited award.
    ArrangeAwards(awards, true, true, 5, "", g_cMPCalculators.get());
    ASSERT_EQ(awards[1].GridRow, -1);
    // MarkAll goes by the vector and not by the lines shown, so a filter in the browser doesn't
    // limit what it marks.
    MarkAll(awards, 1);
    for (const AwardRow& a : awards) EXPECT_EQ(a.Status, 1);
}

// The possessive takes a bare apostrophe after a final s in either case, and "'s" otherwise. An
// empty name drops that part of the caption altogether.
TEST_F(MasterPointAwards, AllocationNamesTheChooserAndTakesTheMember) {
    AwardRow a;
    a.Details.SetName("John Smith");
    EXPECT_EQ(AllocateCaption(a, 5), "Select John Smith's membership record");
    a.Details.SetName("Chris Jones");
    EXPECT_EQ(AllocateCaption(a, 5), "Select Chris Jones' membership record");
    a.Details.SetName("ANN ROSS");
    EXPECT_EQ(AllocateCaption(a, 5), "Select ANN ROSS' membership record");
    a.Details.SetName("");
    EXPECT_EQ(AllocateCaption(a, 5), "Select membership record");

    a.Details.SetName("Gus Guest");
    // The lookup of the member's name can fail. The award has to come through that untouched,
    // still the guest's in both number and name, so the lookup must succeed before anything is
    // changed.
    const MemberNamesFn failing = [](std::int32_t, cPlayerDetails&) { dz::com::raise("Names", "server gone"); };
    EXPECT_THROW(AllocateToMember(a, 12, failing), dz::com::Error);
    EXPECT_TRUE(a.IsNonMember());
    EXPECT_EQ(who(a), "Gus Guest");

    AllocateToMember(a, 12, names);
    EXPECT_EQ(a.Details.MembershipNumber, 12);
    EXPECT_FALSE(a.IsNonMember());
    EXPECT_EQ(who(a), "Member 12");
}

TEST_F(MasterPointAwards, SavingWritesOnlyChangedAwardsWithTodaysDate) {
    const auto c = comp("Cup", DateSerial(2024, 1, 1));
    const auto credited = award(c, 1, 9, 2);
    const auto unchanged = award(c, 2, 7, 0);
    const auto back = award(c, 3, 5, 1);
    const auto guest = award(c, -1, 3, 0, "Gus Guest");
    // Gives all awards the same known date before they're loaded, so a row that the save dated
    // anew stands out from one that kept 40000.
    sql("Update MasterPoints Set DateCredited = 40000");
    auto awards = load();
    ASSERT_EQ(awards.size(), 4u);
    // The list is ordered by points, not by ID, so awards are found by their ID. The reference
    // returned points into awards, and edits through it are what the save sees.
    auto byId = [&](std::int32_t id) -> AwardRow& {
        for (AwardRow& a : awards)
            if (a.AwardID == id) return a;
        throw std::runtime_error("no award");
    };
    byId(credited).Status = 0;
    byId(back).Status = 2;
    // What counts is the difference from the status loaded, not that it was touched: 1 to 2 to 1
    // writes nothing.
    byId(back).Status = 1; // changed and changed back
    AllocateToMember(byId(guest), 4, names);

    const double today = DateSerial(2025, 6, 1);
    // The two rows written are the one whose status changed and the guest's, which changed hands.
    // The date is passed in, so the result doesn't depend on the day the test runs.
    EXPECT_EQ(SaveAwardChanges(*g_cDatabase, awards, today), 2);
    auto row = [&](std::int32_t id) {
        // In SQL, joining text to a Null gives Null, so ifnull keeps a Null name readable; the
        // rows below show the name stored as empty text instead.
        return scalar("SELECT MembershipNumber || ':' || ifnull(NonMemberName, 'NULL') || ':' || Status || ':' || "
                      "DateCredited FROM MasterPoints WHERE ID = " + std::to_string(id));
    };
    const std::string day = cDatabase::SQLDate(today);
    EXPECT_EQ(row(credited), "1::0:" + day);
    EXPECT_EQ(row(unchanged), "2::0:40000");
    EXPECT_EQ(row(back), "3::1:40000");
    EXPECT_EQ(row(guest), "4::0:40000"); // allocation alone leaves the date
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(MasterPointAwards, AFailureMidwayLeavesTheFileAsItWas) {
    const auto c = comp("Cup", DateSerial(2024, 1, 1));
    award(c, 1, 9, 0);
    // With the fewest points this award loads last, so the update that fails is for the last row
    // of the list.
    const auto last = award(c, 2, 1, 0);
    auto awards = load();
    MarkAll(awards, 2);
    // RAISE(ABORT) undoes just the statement that set it off. Changes made earlier in the same
    // save stay unless the save rolls back, and that's what is tested here.
    sql("CREATE TRIGGER NoCredit BEFORE UPDATE ON MasterPoints WHEN NEW.ID = " + std::to_string(last) +
        " BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    // Read after MarkAll, so it also shows that marking alone hasn't reached the file: both awards
    // still have status 0 and no date.
    const std::string before = scalar("SELECT group_concat(Status || ':' || ifnull(DateCredited, '-')) FROM MasterPoints");
    EXPECT_THROW(SaveAwardChanges(*g_cDatabase, awards, DateSerial(2025, 6, 1)), dz::com::Error);
    EXPECT_EQ(scalar("SELECT group_concat(Status || ':' || ifnull(DateCredited, '-')) FROM MasterPoints"), before);
    EXPECT_EQ(before, "0:-,0:-");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}
