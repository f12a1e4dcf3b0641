// Recording scored competitions: the competition row, results, awards and
// the default handicaps a scoring updates.
#include "ServerTestSupport.h"

#include "platform/runtime/DateTime.h"
#include "platform/testing/TimesOfDay.h"

#include <limits>

using namespace qmtest;

namespace {

// Records competitions the way a scoring program does and checks the tables afterwards.
// SetCompetitionEx or SetCompetition finds or creates the competition by name and day, returns its
// id and keeps the database open. UpdateResult, NoteCompetitorResult and AddMasterPoints then
// write results, awards and handicaps under that id, until EndResultUpdate drops the old awards
// that were not renewed and closes the database. Scoring the same event again goes through the
// same steps, and much of what is checked here is what then is replaced and what must stay.
constexpr double kMay6 = 45418.0; // 6 May 2024

// Four active members and one server for each test. s and o are the same server: o makes the
// late-bound calls, while s gives a view of its database connection.
class Scoring : public ServerTest {
protected:
    void SetUp() override {
        // The handicaps differ from each other and, for 3 and 9, from the default of 50, so that a
        // later check can tell an untouched value from a written one.
        member(3, "Anne", "", "Smith", 48);
        member(9, "Bob", "", "Jones", 52);
        member(12, "Carol", "", "Brown", 50);
        member(15, "Dan", "", "Green", 50);
        s = newServer();
        o = late(s);
    }
    // SetCompetitionEx through the late-bound interface.
    std::int32_t setCompetition(const std::string& name, double date, bool individual, bool handicaps,
                                int teams = -1) {
        std::vector<Variant> a{Variant(name), Variant(dz::com::Date(date)), Variant(individual), i16(0), i16(0),
                               Variant(false), Variant(false), i16(2), i16(6), i16(1), Variant("EBU"), i16(3),
                               Variant(handicaps)};
        // The last argument is optional. A negative teams leaves it out altogether, which is not
        // the same as passing a value.
        if (teams >= 0) a.push_back(i16(teams));
        return o.call("SetCompetitionEx", a).toInt32();
    }
    void updateResult(std::int32_t id, int p1, const char* n1, int p2, const char* n2, double pct, int mp,
                      double applied = -1) {
        // The same percentage is passed for both percentage arguments. The number of points must
        // fit 16 bits, and the False after the id is the call's own flag for an individual event.
        o.call("UpdateResult", {i32(id), Variant(false), i32(p1), Variant(n1), i32(p2), Variant(n2), Variant(pct),
                                Variant(pct), i16(mp), Variant(applied)});
    }
    std::string awards(std::int32_t id) {
        // One entry for each award, as in 3||1|2.0|0|0|1: member 3, no name, session 1, 2.0
        // points, colour 0, status 0 (pending), change mark 1. Non-members have number -1 and so
        // come first; the ID settles the order of several awards to one competitor.
        return rows("Select MembershipNumber, NonMemberName, SessionNo, MasterPoints, Colour, Status, RecordUpdated "
                    "From MasterPoints Where CompetitionID = " + std::to_string(id) +
                    " Order By MembershipNumber, NonMemberName, ID");
    }
    Ref<MembershipDatabase> s;
    Object o;
};

} // namespace

TEST_F(Scoring, MondayPairsScoredTwiceKeepsItsIdentityAndOnlyTheNewAwards) {
    std::int32_t id = setCompetition("Monday Pairs", kMay6, false, false);
    EXPECT_EQ(s->db().openCount(), 1); // held until EndResultUpdate
    updateResult(id, 3, "", 9, "", 55, 2);
    updateResult(id, 12, "", 15, "", 45, 1);
    o.call("EndResultUpdate", {i32(id)});
    EXPECT_FALSE(s->db().isOpen());
    EXPECT_EQ(rows("Select CompetitionName, CompetitionDate, Individual, MasterPointsType, NumberOfTables, "
                   "NumberOfWinners, MasterPointsColour, IsTeams, IsSwiss, IsExternal, QualiFinal, NatCode "
                   "From Competitions"),
              "Monday Pairs|" + std::to_string(static_cast<int>(kMay6)) + "|0|2|6|1|0|0|0|0|0|EBU");
    // Both players of a pair receive the full points of the pair, not a share.
    EXPECT_EQ(awards(id), "3||1|2.0|0|0|1;9||1|2.0|0|0|1;12||1|1.0|0|0|1;15||1|1.0|0|0|1");

    // The same day at another time of day is the same competition.
    EXPECT_EQ(setCompetition("Monday Pairs", kMay6 + 0.25, false, false, 2), id);
    updateResult(id, 3, "", 9, "", 60, 3);
    o.call("EndResultUpdate", {i32(id)});
    // The second scoring replaces the results as a whole: the row of 12 and 15 is gone.
    EXPECT_EQ(rows("Select Player, Partner, ActualPercentage From Results"), "3|9|60.0");
    // Members 12 and 15 are not named this time, so their awards of the first scoring go too.
    EXPECT_EQ(awards(id), "3||1|3.0|0|0|1;9||1|3.0|0|0|1");
    // Scoring again also updates the competition's own row: the optional argument, given this
    // time, turns IsTeams from 0 to 1.
    EXPECT_EQ(q("Select IsTeams From Competitions"), "1");
    EXPECT_EQ(q("Select count(*) From Competitions"), "1");
}

TEST_F(Scoring, AnEventScoredAtAnyTimeOfItsDayIsOneCompetitionOfThatDay) {
    // Times from both halves of the day, up to 23:59. Rounding instead of cutting off the fraction
    // would turn 45418.75 into the next day, 45419.
    const double times[] = {6.0 / 24, 12.0 / 24, 18.0 / 24, (23 * 60 + 59) / 1440.0};
    std::int32_t first = -1;
    for (double t : times) {
        SCOPED_TRACE(t);
        std::int32_t id = setCompetition("Monday Pairs", kMay6 + t, false, false);
        o.call("EndResultUpdate", {i32(id)});
        // The first round creates the competition; the later ones must find it again.
        if (first == -1) first = id;
        EXPECT_EQ(id, first);
    }
    EXPECT_EQ(rows("Select CompetitionDate From Competitions"), std::to_string(static_cast<int>(kMay6)));
}

TEST_F(Scoring, AnEventScoredAt18AndAgainAt19IsOneCompetitionOfItsDay) {
    std::int32_t id = setCompetition("Monday Pairs", kMay6 + 18.0 / 24, false, false);
    updateResult(id, 3, "", 9, "", 55, 2);
    o.call("EndResultUpdate", {i32(id)});
    // 18:00 and 19:00 are 45418.75 and 45418.79. Compared as they stand they would be two
    // competitions; both are cut to 45418.
    EXPECT_EQ(setCompetition("Monday Pairs", kMay6 + 19.0 / 24, false, false), id);
    updateResult(id, 3, "", 9, "", 60, 3);
    o.call("EndResultUpdate", {i32(id)});
    EXPECT_EQ(rows("Select ID, CompetitionName, CompetitionDate From Competitions"),
              std::to_string(id) + "|Monday Pairs|" + std::to_string(static_cast<int>(kMay6)));
    EXPECT_EQ(rows("Select Player, Partner, ActualPercentage From Results"), "3|9|60.0");
    EXPECT_EQ(awards(id), "3||1|3.0|0|0|1;9||1|3.0|0|0|1");
}

TEST_F(Scoring, BothWaysOfSettingACompetitionDateItByItsDayAtAnyHour) {
    std::int32_t ex = -1, plain = -1;
    for (const auto& t : dz::testing::kTimesOfDay) {
        SCOPED_TRACE(t.text);
        std::int32_t id = setCompetition("Monday Pairs", kMay6 + t.fraction, false, false);
        o.call("EndResultUpdate", {i32(id)});
        if (ex == -1) ex = id;
        EXPECT_EQ(id, ex);
        // SetCompetition takes fewer arguments than SetCompetitionEx. A name and a day of its own
        // keep its competition apart from the one above, so each of the two calls has to find its
        // own row again.
        id = o.call("SetCompetition", {Variant("Tuesday Pairs"), Variant(dz::com::Date(kMay6 + 1 + t.fraction)),
                                       Variant(false), i16(0), i16(0), i16(2), i16(6), i16(1), i16(3), Variant(false)})
                 .toInt32();
        o.call("EndResultUpdate", {i32(id)});
        if (plain == -1) plain = id;
        EXPECT_EQ(id, plain);
    }
    EXPECT_EQ(rows("Select CompetitionName, CompetitionDate From Competitions Order By ID"),
              "Monday Pairs|" + std::to_string(static_cast<int>(kMay6)) + ";Tuesday Pairs|" +
                  std::to_string(static_cast<int>(kMay6) + 1));
}

TEST_F(Scoring, AnEveningSessionIsLeftOutOfTheHandicapsAskedForIt) {
    // A session the day before, then the session being scored at each hour:
    // the handicaps the scoring program asks for with the session's date and
    // time leave the session itself out, as it was stored.
    std::int32_t before = setCompetition("Sunday Pairs", kMay6 - 1, false, true);
    // 40% is the only earlier result of both players, so it is the handicap to expect when nothing
    // else counts.
    updateResult(before, 3, "", 9, "", 40, 0);
    o.call("EndResultUpdate", {i32(before)});
    for (const auto& t : dz::testing::kTimesOfDay) {
        SCOPED_TRACE(t.text);
        std::int32_t id = setCompetition("Monday Pairs", kMay6 + t.fraction, false, true);
        updateResult(id, 3, "", 9, "", 70, 0);
        o.call("EndResultUpdate", {i32(id)});
        // The time of day is passed on here, while the stored session has a whole day number. If
        // the two were compared directly, 45418 would lie before 45418.75 and the session would
        // count as an earlier one.
        Object h = o.call("CalculateHandicaps", {i32(3), i32(9), Variant("Monday Pairs"),
                                                 Variant(dz::com::Date(kMay6 + t.fraction)), Variant(false)});
        // The 70% just stored must not show: had it been counted, the value would differ from 40.
        EXPECT_EQ(h.get("Player1Handicap").toDouble(), 40);
        EXPECT_EQ(h.get("PartnershipHandicap").toDouble(), 40);
    }
}

TEST_F(Scoring, IssuedAwardsSurviveARescoring) {
    std::int32_t id = setCompetition("Monday Pairs", kMay6, false, false);
    updateResult(id, 3, "", 9, "", 55, 2);
    updateResult(id, -1, "John Doe", 12, "", 45, 1);
    o.call("EndResultUpdate", {i32(id)});
    // Member 3's award was printed, John Doe's credited.
    sql("Update MasterPoints Set Status = 1, DateCredited = 45500 Where MembershipNumber = 3;"
        "Update MasterPoints Set Status = 2 Where NonMemberName = 'John Doe'");

    EXPECT_EQ(setCompetition("Monday Pairs", kMay6, false, false), id);
    // Member 3 scores 5 points this time but already holds a printed award for this session, so no
    // new one is written for that member. Member 9's is still pending and is replaced.
    updateResult(id, 3, "", 9, "", 60, 5);
    o.call("EndResultUpdate", {i32(id)});
    // The printed and credited awards stand as issued; no second award is
    // pending for the same competitor and session; the others are renewed or
    // gone.
    EXPECT_EQ(awards(id), "-1|John Doe|1|1.0|0|2|1;3||1|2.0|0|1|1;9||1|5.0|0|0|1");
}

// The manager's issue run, in another program, clears the change mark of
// every award of the file; a scoring under way at that moment must still
// keep the awards it has written, and drop only the old ones it did not renew.
TEST_F(Scoring, AwardsOfAScoringSurviveAnIssueRunThatClearsTheMarksMeanwhile) {
    std::int32_t id = setCompetition("Monday Pairs", kMay6, false, false);
    updateResult(id, 3, "", 9, "", 55, 2);
    updateResult(id, 12, "", 15, "", 45, 1);
    o.call("EndResultUpdate", {i32(id)});

    EXPECT_EQ(setCompetition("Monday Pairs", kMay6, false, false), id);
    updateResult(id, 3, "", 9, "", 60, 4);
    // From here on the new awards of 3 and 9 carry the same mark as the old ones of 12 and 15, so
    // the mark cannot tell EndResultUpdate which to delete.
    sql("Update MasterPoints set RecordUpdated = 0");
    updateResult(id, 12, "", -1, "John Doe", 40, 1);
    o.call("EndResultUpdate", {i32(id)});
    // Member 15 is not named by the new scoring: gone. The others carry the
    // new awards, including the two written before the marks were cleared.
    EXPECT_EQ(awards(id), "-1|John Doe|1|1.0|0|0|1;3||1|4.0|0|0|0;9||1|4.0|0|0|0;12||1|1.0|0|0|1");
}

// An issue run in the other program may print the awards a scoring has just
// written, before the scoring writes the competitors' further awards of the
// same session: those are new awards of this scoring, not a repeat of an
// issued one, and are written (and reported written) like any other.
TEST_F(Scoring, AwardsOfAScoringIssuedMeanwhileDoNotStopItsFurtherAwards) {
    std::int32_t id = setCompetition("Monday Pairs", kMay6, false, false);
    updateResult(id, 3, "", 9, "", 55, 1);
    // The first statement clears the marks, the second prints every award; both fall between two
    // writes of one scoring.
    sql("Update MasterPoints Set RecordUpdated = 0;"
        "Update MasterPoints Set Status = 1, DateCredited = 45500, RecordUpdated = 1");
    // Members 3 and 9 now hold an issued award for session 1, which in a later scoring would stop
    // a new one. As it was written by this same scoring, the 6 points are added beside it.
    o.call("AddMasterPoints", {i32(id), i16(1), i32(3), Variant(""), i32(9), Variant(""), Variant(6.0), i32(0)});
    o.call("AddMasterPoints", {i32(id), i16(1), i32(-1), Variant("John Doe"), i32(12), Variant(""), Variant(2.0), i32(0)});
    o.call("EndResultUpdate", {i32(id)});
    EXPECT_EQ(awards(id), "-1|John Doe|1|2.0|0|0|1;3||1|1.0|0|1|1;3||1|6.0|0|0|1;9||1|1.0|0|1|1;9||1|6.0|0|0|1;"
                          "12||1|2.0|0|0|1");

    // Scored again later, the awards issued before it still stand alone.
    EXPECT_EQ(setCompetition("Monday Pairs", kMay6, false, false), id);
    // The four pending awards become credited, so all six of this competition are now issued.
    sql("Update MasterPoints Set Status = 2 Where Status = 0");
    o.call("AddMasterPoints", {i32(id), i16(1), i32(3), Variant(""), i32(-1), Variant("John Doe"), Variant(6.0), i32(0)});
    o.call("EndResultUpdate", {i32(id)});
    // Still six: member 3 and John Doe both hold issued awards from the earlier scoring, so the
    // call above wrote nothing.
    EXPECT_EQ(q("Select count(*) From MasterPoints Where CompetitionID = " + std::to_string(id)), "6");
}

TEST_F(Scoring, ANameWithEscapedCharactersIsFoundAgain) {
    // The outer blanks are trimmed and the percent sign is stored as %p.
    std::int32_t id = setCompetition(" 50% Pairs ", kMay6, false, false);
    o.call("EndResultUpdate", {i32(id)});
    EXPECT_EQ(q("Select CompetitionName From Competitions"), "50%p Pairs");
    // The name must be trimmed and escaped in the same way for the search as for storing, or every
    // scoring would create another row. The line break in the next name puts the same rule to the
    // test.
    EXPECT_EQ(setCompetition("50% Pairs", kMay6, false, false), id);
    o.call("EndResultUpdate", {i32(id)});
    EXPECT_EQ(setCompetition("O'Brien Cup\r\n", kMay6, false, false), id + 1);
    o.call("EndResultUpdate", {i32(id + 1)});
    EXPECT_EQ(setCompetition("O'Brien Cup\r\n", kMay6, false, false), id + 1);
    o.call("EndResultUpdate", {i32(id + 1)});
}

TEST_F(Scoring, AnIndividualEventIgnoresThePartner) {
    std::int32_t id = setCompetition("Individual", kMay6, true, true);
    // The partner is -1 without a name. In a pairs event such a partner would get an award of its
    // own; here only member 9 does.
    o.call("AddMasterPoints", {i32(id), i16(1), i32(9), Variant(""), i32(-1), Variant(""), Variant(1.0), i32(0)});
    o.call("NoteCompetitorResult", {i32(id), i32(3), Variant(""), i32(9), Variant(""), Variant(60.0), Variant(60.0)});
    o.call("AddMasterPoints", {i32(id), i16(1), i32(3), Variant(""), i32(9), Variant(""), Variant(1.5), i32(4)});
    o.call("EndResultUpdate", {i32(id)});
    // Partner 9 was passed with the result, but the row is stored without a partner.
    EXPECT_EQ(rows("Select Player, Partner From Results"), "3|-1");
    // Being named as partner does not touch member 9's handicap, whereas member 3's becomes 60,
    // that player's only result.
    EXPECT_EQ(q("Select Handicap From Members Where MembershipNumber = 9"), "52.0");
    EXPECT_EQ(q("Select Handicap From Members Where MembershipNumber = 3"), "60.0");
    EXPECT_EQ(awards(id), "3||1|1.5|4|0|1;9||1|1.0|0|0|1");
    // UpdateResult writes one award, whatever its own argument says.
    updateResult(id, 12, "", 15, "", 50, 2);
    EXPECT_EQ(q("Select count(*) From MasterPoints Where MembershipNumber In (12, 15)"), "1");
}

TEST_F(Scoring, NonMembersByName) {
    std::int32_t id = setCompetition("Monday Pairs", kMay6, false, true);
    // A name of blanks still counts as a competitor here: two awards are written, one of them with
    // an empty name.
    o.call("AddMasterPoints", {i32(id), i16(1), i32(-1), Variant("John Doe"), i32(-1), Variant(" "), Variant(2.0), i32(0)});
    EXPECT_EQ(q("Select count(*) From MasterPoints"), "2");
    // Two non-members: no result, no handicap; the named one's award is
    // cleared, the blank one's stays.
    o.call("NoteCompetitorResult",
           {i32(id), i32(-1), Variant(" John Doe "), i32(-1), Variant(""), Variant(55.0), Variant(55.0), Variant(52.5)});
    // A result needs at least one member, so none is stored for this pair.
    EXPECT_EQ(q("Select count(*) From Results"), "0");
    // The name is trimmed before it is compared, so " John Doe " finds and clears the award of
    // "John Doe".
    EXPECT_EQ(awards(id), "-1||1|2.0|0|0|1");
    o.call("AddMasterPoints", {i32(id), i16(2), i32(-1), Variant("John 'Jack' Doe"), i32(3), Variant(""), Variant(1.5), i32(1)});
    o.call("EndResultUpdate", {i32(id)});
    EXPECT_EQ(awards(id), "-1||1|2.0|0|0|1;-1|John 'Jack' Doe|2|1.5|1|0|1;3||2|1.5|1|0|1");
    // An award alone, without a result, leaves the member's handicap at 48 even though the
    // competition counts for handicaps.
    EXPECT_EQ(q("Select count(*) From Members Where Handicap <> 48 And MembershipNumber = 3"), "0");
}

TEST_F(Scoring, AwardsOfNoneOneAndAHalfAndTwo) {
    std::int32_t id = setCompetition("Monday Pairs", kMay6, false, false);
    o.call("AddMasterPoints", {i32(id), i16(1), i32(3), Variant(""), i32(9), Variant(""), Variant(0.0), i32(0)});
    // Zero points write no row at all, rather than an award of 0.
    EXPECT_EQ(awards(id), "");
    o.call("AddMasterPoints", {i32(id), i16(1), i32(3), Variant(""), i32(9), Variant(""), Variant(1.5), i32(2)});
    EXPECT_EQ(awards(id), "3||1|1.5|2|0|1;9||1|1.5|2|0|1");
    updateResult(id, 12, "", 15, "", 50, 0);
    // UpdateResult replaces the pending awards of the competitors it names, even those written
    // earlier in the same scoring: the 1.5 of colour 2 gives way to the 2.0 and is not added to
    // it.
    updateResult(id, 3, "", 9, "", 50, 2);
    EXPECT_EQ(awards(id), "3||1|2.0|0|0|1;9||1|2.0|0|0|1");
    o.call("EndResultUpdate", {i32(id)});
}

// The two switches that decide whether a scoring may change the stored handicaps, and the values
// of both members and of their pair afterwards.
struct AppliedCase {
    const char* name;
    bool includeInHandicaps;
    bool disabled;
    const char* members; // handicaps of 3 and 9 afterwards
    const char* pair;    // handicap of their pair afterwards
};

class Applied : public Scoring, public ::testing::WithParamInterface<AppliedCase> {};

TEST_P(Applied, HandicapOf52AndAHalf) {
    const AppliedCase& c = GetParam();
    // A retired regular pair still takes the applied handicap.
    sql("Insert into Partnerships (LowerPlayer, HigherPlayer, HigherFirst, Handicap, Active) Values (3, 9, 0, 50, 0)");
    // The settings row has to exist before the server of this test is made; the server of the
    // fixture was created without it.
    sql("Insert into ParwellSettings (MaxWeeks, MaxResults, SamePartnerWeighting, RegularPairMultiplier, "
        "RegularPairAdd, UnknownPlayerHandicap, Disabled) Values (0, 0, 50, 1, 0, 50, " +
        std::string(c.disabled ? "1" : "0") + ")");
    auto fresh = newServer();
    Object f = late(fresh);
    std::vector<Variant> a{Variant("Monday Pairs"), Variant(dz::com::Date(kMay6)), Variant(false), i16(0), i16(0),
                           i16(2), i16(6), i16(1), i16(0), Variant(c.includeInHandicaps)};
    std::int32_t id = f.call("SetCompetition", a).toInt32();
    // The three numbers are kept apart so that the outcome tells which was used: the result 58,
    // the second percentage 55 and the applied handicap 52.5.
    f.call("NoteCompetitorResult",
           {i32(id), i32(3), Variant(""), i32(9), Variant(""), Variant(58.0), Variant(55.0), Variant(52.5)});
    f.call("EndResultUpdate", {i32(id)});
    EXPECT_EQ(rows("Select Handicap From Members Where MembershipNumber In (3, 9) Order By MembershipNumber"),
              c.members);
    EXPECT_EQ(q("Select Handicap From Partnerships"), c.pair);
}

// A competition that does not count for handicaps leaves 48, 52 and the pair's 50 alone. If it
// counts and the calculation is disabled, the applied 52.5 is stored for both members and the
// pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, Applied,
    ::testing::Values(AppliedCase{"NotForHandicaps", false, false, "48.0;52.0", "50.0"},
                      AppliedCase{"CalculationOff", true, true, "52.5;52.5", "52.5"},
                      // The calculation counts the new result (58) and replaces the applied value.
                      AppliedCase{"CalculationOn", true, false, "58.0;58.0", "58.0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scoring, AScoringOfAReplacedLayerFailsClearly) {
    std::int32_t id = setCompetition("Monday Pairs", kMay6, false, false);
    // Making another server replaces the layer under the first one, so the scoring started there
    // can no longer be carried on.
    auto other = newServer();
    Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { updateResult(id, 3, "", 9, "", 55, 2); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "QelMembership");
    // The refused call wrote nothing into the competition it named.
    EXPECT_EQ(q("Select count(*) From Results"), "0");
    // Started again, the scoring works.
    EXPECT_EQ(setCompetition("Monday Pairs", kMay6, false, false), id);
    updateResult(id, 3, "", 9, "", 55, 2);
    o.call("EndResultUpdate", {i32(id)});
    EXPECT_EQ(q("Select count(*) From Results"), "1");
}

TEST_F(Scoring, BadArguments) {
    std::vector<Variant> few{Variant("Monday Pairs"), Variant(dz::com::Date(kMay6))};
    // 449 is Visual Basic's "Argument not optional": the call stops at the arguments, before any
    // competition is set.
    EXPECT_EQ(errorOf([&] { o.call("SetCompetitionEx", few); }), 449);
    std::int32_t id = setCompetition("Monday Pairs", kMay6, false, false);
    // 13 is Type mismatch, as "fifty" cannot be read as a number. The two calls after it give 6,
    // Overflow: 40000 is above 32767, the largest 16-bit integer, and a percentage that is not a
    // number is refused in the same way.
    EXPECT_EQ(errorOf([&] {
                  o.call("UpdateResult", {i32(id), Variant(false), i32(3), Variant(""), i32(9), Variant(""),
                                          Variant("fifty"), Variant(50.0), i16(0)});
              }),
              13);
    EXPECT_EQ(errorOf([&] {
                  o.call("UpdateResult", {i32(id), Variant(false), i32(3), Variant(""), i32(9), Variant(""),
                                          Variant(50.0), Variant(50.0), i32(40000)});
              }),
              6);
    EXPECT_EQ(errorOf([&] {
                  o.call("NoteCompetitorResult", {i32(id), i32(3), Variant(""), i32(9), Variant(""),
                                                  Variant(std::numeric_limits<double>::quiet_NaN()), Variant(50.0)});
              }),
              6);
    o.call("EndResultUpdate", {i32(id)});
    // Each call was refused before it stored a result, and the scoring could still be ended
    // normally.
    EXPECT_EQ(q("Select count(*) From Results"), "0");
}
