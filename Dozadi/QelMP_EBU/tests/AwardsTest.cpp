// The award scale, awards with ties, the team factor and strata, as the
// worked examples of the scheme give them.
#include "QelMP_EBU/EBUMasterPoints.h"
#include "QelMP_EBU/tests/Helpers.h"

#include <gtest/gtest.h>

using namespace qelmp_ebu;
using namespace qelmp_ebu::testing;
using dz::com::SafeArray;
using dz::com::VT_I2;

// Eight tables with at least 24 boards count as (2 x 8 + 2) / 3 = 6 tables, and 6 points a table
// make the top award 36. Each place down gets 6 less, so 7th gets nothing. The most boards, 27,
// would ask for 27 / 3 = 9 boards to earn points, which is raised to the floor of 12.
TEST(Awards, SingleWinnerPairsScaleWithTies) {
    Object c = newCalculator();
    setEvent(c, {8, 24, 27, 27});
    EXPECT_TRUE(initialise(c, 1, 1).toBool());
    EXPECT_EQ(c.get("MinBoardsToGetMPs").toInt16(), 12);
    const int places[] = {36, 30, 24, 18, 12, 6, 0};
    for (int p = 1; p <= 7; ++p) EXPECT_EQ(EBUMasterPoints::PlaceAward(static_cast<std::int16_t>(p)), places[p - 1]);
    struct Case { int position, ties; const char* expect; };
    // Tied places share the sum of the places they cover: 2nd= of two is (30 + 24) / 2 = 27. 6th=
    // of two is (6 + 0) / 2 = 3, raised to the minimum of 6. A place beyond the scale, or a tie
    // count of 0 or less, answers an empty text and not a zero award.
    const Case cases[] = {
        {1, 1, "36:0"}, {2, 2, "27:0"}, {5, 2, "9:0"}, {6, 2, "6:0"}, {7, 1, ""}, {6, 1, "6:0"},
        {1, 3, "30:0"}, {7, 3, ""}, {1, 0, ""}, {3, -1, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.position) + "/" + std::to_string(k.ties));
        EXPECT_EQ(award(c, k.position, k.ties), k.expect);
    }
}

// Type 3 goes down in steps of 10: (2 x 12 + 2) / 3 drops to 8 tables, and 10 x 8 / 2 = 40. The
// level's factor is kept apart from the scale, so the state shows 40 while the winner gets 80.
TEST(Awards, TwoWinnerScaleWithLevelMultiplier) {
    Object c = newCalculator();
    setEvent(c, {12, 26, 26, 26});
    EXPECT_TRUE(initialise(c, 3, 3).toBool());
    EXPECT_EQ(EBUMasterPoints::State().TopAward, 40);
    EXPECT_EQ(EBUMasterPoints::State().LevelMultiplier, 2.0);
    EXPECT_EQ(award(c, 1, 1), "80:0");
    // The average of 10 is formed first, then the level's factor 2 makes it 20.
    EXPECT_EQ(award(c, 3, 3), "20:0"); // 20 + 10, the 0 of 5th stops the sum, / 3
}

// Six tables at 28 boards count as (2 x 6 + 2) / 3 = 4, so the top award is 10 x 4 / 2 = 20. The
// team size scales what is paid and leaves TopAward alone: 0 (not given) and 4 pairs pay in full,
// 5 and 6 three quarters (15), 7 and 9 half (10).
TEST(Awards, TeamFactor) {
    struct Case { int pairsPerTeam; const char* expect; };
    const Case cases[] = {{0, "20:0"}, {4, "20:0"}, {5, "15:0"}, {6, "15:0"}, {7, "10:0"}, {9, "10:0"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pairsPerTeam);
        // A new object for each row becomes the one the engine reads, so no field of an earlier
        // row carries over.
        Object c = newCalculator();
        setEvent(c, {6, 28, 28, 28, k.pairsPerTeam});
        ASSERT_TRUE(initialise(c, 9, 1).toBool());
        EXPECT_EQ(EBUMasterPoints::State().TopAward, 20);
        EXPECT_EQ(award(c, 1, 1), k.expect);
    }
}

// In an individual each table counts twice: 5 tables become 10, (2 x 10 + 2) / 3 drops to 7, and 3
// points each make 21. The places then run 21, 18, 15, 12, 9, 6, 3.
TEST(Awards, IndividualScaleInStepsOfThree) {
    Object c = newCalculator();
    setEvent(c, {5, 20, 20, 20});
    ASSERT_TRUE(initialise(c, 5, 1).toBool());
    EXPECT_EQ(award(c, 1, 1), "21:0");
    EXPECT_EQ(award(c, 2, 1), "18:0");
    EXPECT_EQ(award(c, 3, 1), "15:0");
    EXPECT_EQ(award(c, 6, 1), "6:0");
    EXPECT_EQ(award(c, 7, 1), "6:0"); // 3 raised to the minimum of 6
}

// The fewest boards choose how many tables count: about half below 18 boards, about two thirds in
// the middle range, all of them from 36. The divisions drop their remainder, while the halving in
// the scale with steps of 10 rounds up, so 5 tables give 10 x 3 = 30 there.
TEST(Awards, EffectiveTablesByBoardsPlayed) {
    // (type, full tables, min boards) -> top award
    struct Case { int type, tables, minBoards, top; };
    const Case cases[] = {
        {1, 9, 12, 30},   // below 18 boards: (9 + 1) / 2 = 5 tables
        {1, 9, 36, 54},   // 36 or more: 9 tables
        {5, 9, 12, 27},   // individual below 18: 9
        {5, 9, 36, 54},   // individual 36 or more: 18
        {6, 9, 24, 60},   // individual, scale B: (36 + 2) / 3 = 12, 10 x RoundUp(6)
        {8, 7, 24, 30},   // (14 + 2) / 3 = 5, 10 x RoundUp(2.5)
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + "/" + std::to_string(k.tables) + "/" + std::to_string(k.minBoards));
        Object c = newCalculator();
        // One number serves as fewest and most boards. The duration stays at 30 because 36 boards
        // or more would have type 8 refused before a scale is set.
        setEvent(c, {k.tables, k.minBoards, k.minBoards, 30});
        initialise(c, k.type, 1);
        EXPECT_EQ(EBUMasterPoints::State().TopAward, k.top);
    }
}

// The boards needed to earn points are a third of the most boards, rounded up, but at least 12: 45
// boards give 15, while 30 give 10 and so 12.
TEST(Awards, MinimumBoardsToEarnPoints) {
    Object c = newCalculator();
    setEvent(c, {8, 24, 45, 45});
    EXPECT_TRUE(initialise(c, 1, 1).toBool());
    EXPECT_EQ(c.get("MinBoardsToGetMPs").toInt16(), 15);
    setEvent(c, {8, 24, 30, 30});
    EXPECT_TRUE(initialise(c, 1, 1).toBool());
    EXPECT_EQ(c.get("MinBoardsToGetMPs").toInt16(), 12);
    // The fewest boards, 14, fall short of the 15 needed. That is a False answer and not an error,
    // so a caller who ignores it can still ask for awards.
    setEvent(c, {8, 14, 45, 45});
    EXPECT_FALSE(initialise(c, 1, 1).toBool()); // the scale is still set
    EXPECT_EQ(c.get("MinBoardsToGetMPs").toInt16(), 15);
    EXPECT_EQ(award(c, 1, 1), "24:0");          // (8 + 1) / 2 = 4 tables
}

TEST(Awards, ASessionNumberAnswersFalseAndChangesNothing) {
    Object c = newCalculator();
    setEvent(c, {8, 24, 27, 27});
    ASSERT_TRUE(initialise(c, 1, 1).toBool());
    // The 99 is a marker. Had the second Initialise gone through, it would have put 14 here, 40 /
    // 3 rounded up.
    c.let("MinBoardsToGetMPs", i16(99));
    setEvent(c, {20, 40, 40, 40});
    // With 1 as its last argument Initialise leaves before it takes anything over, even the
    // competition type. A refusal is different: it has already stored the new type by the time it
    // raises.
    EXPECT_FALSE(initialise(c, 3, 5, 0, 1).toBool());
    EXPECT_EQ(c.get("MinBoardsToGetMPs").toInt16(), 99);
    EXPECT_EQ(award(c, 1, 1), "36:0");
    EXPECT_EQ(EBUMasterPoints::State().CompetitionType, 1);
}

TEST(Awards, LevelMultiplier) {
    struct Case { int level, duration; const char* expect; };
    const Case cases[] = {
        {0, 27, "36:0"}, {0, 72, "54:0"}, {1, 71, "36:0"}, {1, 72, "54:0"}, {2, 71, "54:0"}, {2, 72, "72:0"},
        {3, 71, "72:0"}, {3, 72, "108:0"}, {4, 71, "108:0"}, {4, 72, "144:0"}, {5, 71, "144:0"},
        {5, 72, "216:0"}, {6, 71, "216:0"}, {6, 72, "216:0"}, {7, 27, "36:0"}, {-1, 100, "54:0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.level) + "/" + std::to_string(k.duration));
        Object c = newCalculator();
        setEvent(c, {8, 24, 27, k.duration});
        initialise(c, 1, k.level);
        EXPECT_EQ(award(c, 1, 1), k.expect);
    }
}

TEST(Awards, RefusalsCarryTheirMessages) {
    struct Case { int type, colour, tables, duration; const char* message; };
    // The rows also fix the order of the checks. Colour 1 is refused before the type is looked at,
    // so type 12 gives the colour's message first and its own only with colour 0. For Swiss types
    // the board limit comes before the table count: type 11 with 3 tables and 36 boards reports
    // the boards.
    const Case cases[] = {
        {12, 1, 10, 20, "EBU Green points not yet supported.  Please calculate by hand."},
        {1, 1, 10, 20, "EBU Green points not yet supported.  Please calculate by hand."},
        {12, 0, 10, 20, "Unrecognised competition type for EBU Master Points."},
        {0, 0, 10, 20, "Unrecognised competition type for EBU Master Points."},
        {1, 0, 2, 20, "You need at least three tables to award EBU Master Points in a single winner pairs competition"},
        {2, 0, 2, 20, "You need at least three tables to award EBU Master Points in a single winner pairs competition"},
        {3, 0, 4, 20, "You need at least five tables to award EBU Master Points in a two-winner competition"},
        {4, 0, 4, 20, "You need at least five tables to award EBU Master Points in a two-winner competition"},
        {5, 0, 1, 20, "You need at least two tables to award EBU Master Points in an individual competition"},
        {6, 0, 1, 20, "You need at least two tables to award EBU Master Points in an individual competition"},
        {7, 0, 10, 36, "EBU Master Points not currently supported for Swiss Pairs or Swiss Teams competitions of more than 35 boards"},
        {11, 0, 3, 36, "EBU Master Points not currently supported for Swiss Pairs or Swiss Teams competitions of more than 35 boards"},
        {7, 0, 3, 35, "You need at least four tables to award EBU Master Points in Swiss Pairs or Teams competition"},
        {8, 0, 10, 36, "EBU Master Points not currently supported for round robin teams competitions of more than 35 boards"},
        {9, 0, 2, 30, "You need at least three tables to award EBU Master Points in a round robin or Swiss teams competition"},
        {10, 0, 50, 20, "EBU Master Points not yet supported for Team Matches"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + "/" + std::to_string(k.colour));
        Object c = newCalculator();
        // Fewest and most boards stay at 24 in every row, so the limit of 35 boards is seen to be
        // tested against the total duration.
        setEvent(c, {k.tables, 24, 24, k.duration});
        Error e(0, "", "");
        EXPECT_EQ(errorOf([&] { initialise(c, k.type, 1, k.colour); }, &e), dz::com::vbObjectError);
        EXPECT_EQ(e.source(), "QelMP_EBU");
        EXPECT_EQ(e.description(), k.message);
    }
}

// Both limits are met exactly: 4 tables are the fewest and 35 boards the most that a Swiss event
// may have.
TEST(Awards, SwissAcceptedUpTo35Boards) {
    Object c = newCalculator();
    setEvent(c, {4, 35, 35, 35});
    EXPECT_TRUE(initialise(c, 7, 1).toBool());
}

// A refused Initialise leaves a mixed state. The type, the stratum weights and the boards needed
// are written before the table count is checked; the scale and the level's factor come after it
// and keep their old values.
TEST(Awards, ARefusalKeepsThePreviousScale) {
    Object c = newCalculator();
    setEvent(c, {8, 24, 27, 27});
    ASSERT_TRUE(initialise(c, 1, 1).toBool());
    // A marker again: the refused call still replaces it, by 27 / 3 = 9 raised to 12.
    c.let("MinBoardsToGetMPs", i16(40));
    setEvent(c, {2, 24, 27, 27});
    EXPECT_NE(errorOf([&] { initialise(c, 3, 4); }), 0);
    const AwardState& s = EBUMasterPoints::State();
    EXPECT_EQ(s.CompetitionType, 3);
    EXPECT_EQ(s.StratumWeight[0], 1.0);
    EXPECT_EQ(c.get("MinBoardsToGetMPs").toInt16(), 12);
    EXPECT_EQ(s.TopAward, 36);
    // Steps of 6 and factor 1 are still those of the first event: (30 + 24) / 2 = 27. Level 4
    // would have tripled it.
    EXPECT_EQ(award(c, 2, 2), "27:0");
}

// The numbers are Visual Basic's: 5 invalid call, 6 overflow, 13 type mismatch, 449 argument not
// optional. Counts are 16-bit, so a result above 32767 fails and does not wrap round.
TEST(Awards, OverflowAndRangeFailWithRuntimeErrors) {
    Object c = newCalculator();
    setEvent(c, {20000, 40, 40, 30});
    EXPECT_EQ(errorOf([&] { initialise(c, 1, 1); }), 6); // 6 x 20000 does not fit
    setEvent(c, {8, 24, 27, 27});
    ASSERT_TRUE(initialise(c, 1, 1).toBool());
    // The second of the tied places would be 32768, one more than an Integer holds.
    EXPECT_EQ(errorOf([&] { award(c, 32767, 2); }), 6);
    // A place before the first is refused rather than given more than the winner.
    EXPECT_EQ(errorOf([&] { award(c, 0, 1); }), 5);
    EXPECT_EQ(errorOf([&] { award(c, -3, 1); }), 5);
    // These calls fail on their arguments: GetAward needs all three, a text that is no number does
    // not convert, and 100000 does not fit an Integer.
    EXPECT_EQ(errorOf([&] { c.call("GetAward", {i16(1), i16(1)}); }), 449);
    EXPECT_EQ(errorOf([&] { c.call("GetAward", {Variant("first"), i16(1), i16(0)}); }), 13);
    EXPECT_EQ(errorOf([&] { c.call("GetAward", {Variant(100000), i16(1), i16(0)}); }), 6);
    EXPECT_EQ(errorOf([&] { c.call("Initialise", {i16(1), i16(0), i16(1), i16(1)}); }), 449);
}

// NextPole has a Variant as its result, so the type inside is checked as well as the value. Match
// awards answer an empty text.
TEST(Awards, NextPoleAndMatchAwards) {
    Object c = newCalculator();
    Variant pole = c.call("NextPole", {Variant("E")});
    EXPECT_EQ(pole.vt(), dz::com::VT_BOOL);
    EXPECT_TRUE(pole.toBool());
    EXPECT_EQ(c.call("GetMatchAwards", {Variant("1&2"), Variant("")}).toString(), "");
}

// RoundUp goes towards the larger number, also below zero, so -2.5 becomes -2 and not -3. The
// result is 16 bits wide, which makes 40000 an overflow. CeilingQuotient gives the same rounding
// for whole numbers: 46 / 3 becomes 16.
TEST(Awards, RoundUpAndCeilingQuotient) {
    EXPECT_EQ(MPCalcShares::RoundUp(2.0), 2);
    EXPECT_EQ(MPCalcShares::RoundUp(2.01), 3);
    EXPECT_EQ(MPCalcShares::RoundUp(-2.5), -2);
    EXPECT_EQ(MPCalcShares::CeilingQuotient(45, 3), 15);
    EXPECT_EQ(MPCalcShares::CeilingQuotient(46, 3), 16);
    EXPECT_EQ(errorOf([] { MPCalcShares::RoundUp(40000.0); }), 6);
    EXPECT_TRUE(MPCalcShares::IsIndividualType(5));
    EXPECT_TRUE(MPCalcShares::IsIndividualType(6));
    EXPECT_FALSE(MPCalcShares::IsIndividualType(7));
}

// ---- strata ----

namespace {

// Makes the one-based Integer array in which element n belongs to stratum n, so the first value
// listed is the one for stratum 1.
Variant ints(std::initializer_list<int> values) {
    SafeArray a = SafeArray::vector(VT_I2, 1, static_cast<std::int32_t>(values.size()));
    std::int32_t i = 1;
    for (int v : values) a.set(i++, Variant(v));
    return Variant(std::move(a));
}

// The event of the first test, top award 36 in steps of 6, with fields of 16, 10, 6 and 0 in
// strata 1 to 4. The last argument, the second direction's count, is left at 0 because type 1 has
// one winner and ignores it.
Object stratifiedEvent() {
    Object c = newCalculator();
    setEvent(c, {8, 24, 27, 27});
    EXPECT_TRUE(initialise(c, 1, 1).toBool());
    c.call("SetFieldInStratum", {i16(1), i16(16), i16(0)});
    c.call("SetFieldInStratum", {i16(2), i16(10), i16(0)});
    c.call("SetFieldInStratum", {i16(3), i16(6), i16(0)});
    c.call("SetFieldInStratum", {i16(4), i16(0), i16(0)});
    return c;
}

// Positions and tie counts go by reference, as the member's interface has them. Both are
// parameters taken by value here, so they live until the call has returned.
std::string strat(const Object& c, int stratum, Variant positions, Variant ties) {
    return c.call("GetAwardStrat", {i16(stratum), Variant::byRef(positions), Variant::byRef(ties)}).toString();
}

} // namespace

TEST(Strata, StratifiedAwards) {
    Object c = stratifiedEvent();
    // The best single stratum counts, not the sum. 2nd in stratum 2 is worth 30 x 4/6 = 20, which
    // the 4th place in stratum 1 and the shared win in stratum 3 do not beat. The same 4/6 turns
    // the 24 of a 3rd place into the 16 of the next line.
    EXPECT_EQ(strat(c, 3, ints({4, 2, 1}), ints({1, 1, 2})), "20");
    EXPECT_EQ(strat(c, 2, ints({9, 3}), ints({1, 1})), "16");
    // A tie count of 0 in the first stratum voids the whole answer, although the other two strata
    // show a win. No award is "0" here, where GetAward answers an empty text.
    EXPECT_EQ(strat(c, 3, ints({1, 1, 1}), ints({0, 1, 1})), "0");
    EXPECT_EQ(strat(c, 0, ints({1}), ints({1})), "0");
    // A qualifying place whose weighted award is small still gets 6 - s.
    c.call("SetFieldInStratum", {i16(1), i16(3), i16(0)});
    c.call("SetFieldInStratum", {i16(2), i16(3), i16(0)});
    c.call("SetFieldInStratum", {i16(3), i16(3), i16(0)});
    c.call("SetFieldInStratum", {i16(4), i16(30), i16(0)});
    // In strata 1 to 3 the field is only 3, so 5th place earns nothing there; otherwise stratum 1
    // alone would give 12 x 5/6 = 10. That leaves 6th= of two in stratum 4.
    EXPECT_EQ(strat(c, 4, ints({5, 5, 5, 6}), ints({1, 1, 1, 2})), "2"); // 6 x 2/6 / 2 = 1, raised to 2
    // Arrays with other lower bounds are indexed by stratum number.
    SafeArray pos = SafeArray::vector(VT_I2, 0, 4), tie = SafeArray::vector(VT_I2, 0, 4);
    // With a lower bound of 0, element 1 still belongs to stratum 1 and element 0 is left unused.
    pos.set(1, Variant(1));
    tie.set(1, Variant(1));
    EXPECT_EQ(strat(c, 1, Variant(pos), Variant(tie)), "30"); // 36 x 5/6
}

// Error 9 is subscript out of range, and it covers a wrong stratum number as well as an array of
// the wrong size or shape. A value that is no array at all is a type mismatch, 13.
TEST(Strata, BadStrataAndArraysAreSubscriptErrors) {
    Object c = stratifiedEvent();
    // Stratum 3 needs elements 1 to 3, and these arrays end at 2.
    EXPECT_EQ(errorOf([&] { strat(c, 3, ints({1, 1}), ints({1, 1})); }), 9);
    // The arrays do reach element 5 here, so it is the stratum number itself that is refused.
    EXPECT_EQ(errorOf([&] { strat(c, 5, ints({9, 9, 9, 9, 1}), ints({1, 1, 1, 1, 1})); }), 9);
    Variant square(SafeArray::matrix(VT_I2, 1, 2, 1, 2));
    EXPECT_EQ(errorOf([&] { strat(c, 1, square, square); }), 9);
    EXPECT_EQ(errorOf([&] { strat(c, 1, Variant(1), Variant(1)); }), 13);
    EXPECT_EQ(errorOf([&] { c.call("SetFieldInStratum", {i16(5), i16(1), i16(1)}); }), 9);
    // Stratum 0 is an error when a field is set, while GetAwardStrat answers "0" for it.
    EXPECT_EQ(errorOf([&] { c.call("SetFieldInStratum", {i16(0), i16(1), i16(1)}); }), 9);
    EXPECT_EQ(errorOf([&] { c.get("QuorumInStratum", {i16(5)}); }), 9);
}

TEST(Strata, FieldsQuorumAndTwoWinnerFields) {
    Object c = stratifiedEvent();
    // StratumField is zero-based, so stratum 2 is element 1. With one winner the first count is
    // taken and the 7 is ignored.
    c.call("SetFieldInStratum", {i16(2), i16(9), i16(7)});
    EXPECT_EQ(EBUMasterPoints::State().StratumField[1], 9);
    // The quorum is 3: a field of 2 misses it and a field of 3 just meets it.
    c.call("SetFieldInStratum", {i16(2), i16(2), i16(0)});
    EXPECT_FALSE(c.get("QuorumInStratum", {i16(2)}).toBool());
    c.call("SetFieldInStratum", {i16(2), i16(3), i16(0)});
    EXPECT_TRUE(c.get("QuorumInStratum", {i16(2)}).toBool());

    setEvent(c, {12, 26, 26, 26});
    ASSERT_TRUE(initialise(c, 3, 1).toBool());
    // With two winners the smaller of the two directions is the field: 9 and 7 give 7, then 9 and
    // 11 give 9. The type is the one the last Initialise stored, so it has to run before the
    // fields are set.
    c.call("SetFieldInStratum", {i16(2), i16(9), i16(7)});
    EXPECT_EQ(EBUMasterPoints::State().StratumField[1], 7);
    c.call("SetFieldInStratum", {i16(2), i16(9), i16(11)});
    EXPECT_EQ(EBUMasterPoints::State().StratumField[1], 9);
}

TEST(Strata, NamesAndPairStratum) {
    Object c = newCalculator();
    EXPECT_EQ(c.get("MaxStratum").toInt16(), 4);
    EXPECT_EQ(c.get("DefaultStratum").toInt16(), 1);
    EXPECT_EQ(c.get("LongestStratumDescriptionChars").toInt16(), 1);
    const char* names[] = {"?", "A", "B", "C", "D", "?"};
    // The loop goes one past each end of the four strata; numbers outside answer "?" and raise no
    // error.
    for (int s = 0; s <= 5; ++s) EXPECT_EQ(c.get("StratumDescription", {i16(s)}).toString(), names[s]);
    EXPECT_EQ(c.get("StratumDescription", {i16(-1)}).toString(), "?");
    // A pair belongs to the lower-numbered stratum of its two players. A 0, as in the next line,
    // is raised to stratum 1.
    EXPECT_EQ(c.get("PairStratum", {i16(3), i16(1)}).toInt16(), 1);
    EXPECT_EQ(c.get("PairStratum", {i16(2), i16(0)}).toInt16(), 1);
    EXPECT_EQ(c.get("PairStratum", {i16(4), i16(4)}).toInt16(), 4);
}

// SetStratified judges what the last Initialise stored, so each refusal is prepared by a new
// Initialise on the same object.
TEST(Strata, SetStratifiedRefusals) {
    Object c = newCalculator();
    setEvent(c, {8, 24, 27, 27});
    Error e(0, "", "");
    // Level 1 and type 1 are the same as in the accepted case further down; only colour 2 differs,
    // and Initialise itself lets it through.
    initialise(c, 1, 1, 2);
    EXPECT_EQ(errorOf([&] { c.call("SetStratified"); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.description(),
              "Stratification currently only supported for Club Level (or non Masterpointed) competitions.");
    setEvent(c, {8, 24, 27, 27});
    initialise(c, 7, 1, 0);
    EXPECT_EQ(errorOf([&] { c.call("SetStratified"); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.description(), "Stratification currently only supported for pairs and individual competitions.");
    initialise(c, 1, 1, 0);
    EXPECT_EQ(errorOf([&] { c.call("SetStratified"); }), 0);
    // The flag is set after Initialise and still counts, so SetStratified reads it from the object
    // when it is called.
    c.let("QualiFinal", Variant(true));
    EXPECT_EQ(errorOf([&] { c.call("SetStratified"); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.description(), "Stratification not supported for Qualifinals.");
    EXPECT_EQ(e.source(), "QelMP_EBU");
}

// ---- the scheme's worked examples, one row each ----

TEST(Awards, WorkedExamplesOfTheScale) {
    struct Award { int position, ties; const char* expect; };
    // The numbers up to pairsPerTeam are the input, the rest is what must come out. An empty award
    // list means that only the scale is checked in that row.
    struct Example {
        const char* what;
        int type, fullTables, minBoards, maxBoards, duration, level, pairsPerTeam;
        bool answer;
        int minBoardsToGetMPs, topAward;
        double multiplier;
        std::vector<Award> awards;
    };
    const Example examples[] = {
        {"single-winner pairs, 8 tables, 24 boards", 1, 8, 24, 27, 27, 1, 0, true, 12, 36, 1.0,
         {{1, 1, "36:0"}, {2, 2, "27:0"}, {5, 2, "9:0"}, {6, 2, "6:0"}, {7, 1, ""}}},
        {"two-winner, 12 tables, level 3", 3, 12, 26, 26, 26, 3, 0, true, 12, 40, 2.0,
         {{1, 1, "80:0"}, {3, 3, "20:0"}}},
        {"teams of six pairs", 9, 6, 28, 28, 28, 1, 6, true, 12, 20, 1.0, {{1, 1, "15:0"}}},
        {"teams of seven pairs", 9, 6, 28, 28, 28, 1, 7, true, 12, 20, 1.0, {{1, 1, "10:0"}}},
        {"individual, 5 tables, 20 boards", 5, 5, 20, 20, 20, 1, 0, true, 12, 21, 1.0,
         {{1, 1, "21:0"}, {2, 1, "18:0"}, {3, 1, "15:0"}}},
        {"most boards 45", 1, 8, 24, 45, 45, 1, 0, true, 15, 36, 1.0, {}},
        {"most boards 30", 1, 8, 24, 30, 30, 1, 0, true, 12, 36, 1.0, {}},
        {"fewest boards 14 of 45: scale set, answer False", 1, 8, 14, 45, 45, 1, 0, false, 15, 24, 1.0,
         {{1, 1, "24:0"}}},
        {"Swiss, 35 boards, 4 tables: (2 x 4 + 2) / 3 = 3 tables", 7, 4, 35, 35, 35, 1, 0, true, 12, 18, 1.0, {}},
        {"level 5 below 72 boards", 1, 8, 24, 27, 71, 5, 0, true, 12, 36, 4.0, {{1, 1, "144:0"}}},
        {"level 5 at 72 boards", 1, 8, 24, 27, 72, 5, 0, true, 12, 36, 6.0, {{1, 1, "216:0"}}},
        {"level 0 below 72 boards", 1, 8, 24, 27, 27, 0, 0, true, 12, 36, 1.0, {{1, 1, "36:0"}}},
        {"level 0 at 72 boards", 1, 8, 24, 27, 72, 0, 0, true, 12, 36, 1.5, {{1, 1, "54:0"}}},
    };
    for (const Example& k : examples) {
        SCOPED_TRACE(k.what);
        Object c = newCalculator();
        // Most boards and duration are separate inputs. In the rows with 72 boards of duration the
        // boards needed stay at 12, which comes from the 27 most boards, while the level's factor
        // follows the duration.
        setEvent(c, {k.fullTables, k.minBoards, k.maxBoards, k.duration, k.pairsPerTeam});
        Variant answer;
        // The error is checked first, with an ASSERT, because after a failed call the answer and
        // the state below would tell nothing about this row.
        ASSERT_EQ(errorOf([&] { answer = initialise(c, k.type, k.level); }), 0);
        EXPECT_EQ(answer.vt(), dz::com::VT_BOOL);
        EXPECT_EQ(answer.toBool(), k.answer);
        EXPECT_EQ(c.get("MinBoardsToGetMPs").toInt16(), k.minBoardsToGetMPs);
        EXPECT_EQ(EBUMasterPoints::State().TopAward, k.topAward);
        EXPECT_EQ(EBUMasterPoints::State().LevelMultiplier, k.multiplier);
        // Asking for an award does not use up the scale, so one Initialise serves the row's whole
        // list.
        for (const Award& a : k.awards)
            EXPECT_EQ(award(c, a.position, a.ties), a.expect) << a.position << "/" << a.ties;
    }
}

TEST(Strata, WorkedExamples) {
    // Type 1, 8 full tables, 24 boards (top award 36, steps 6), fields 16, 10, 6.
    struct Example { const char* what; int stratum; std::initializer_list<int> positions, ties; const char* expect; };
    const Example examples[] = {
        {"stratum C: 4th in A, 2nd in B, 1st= of two in C", 3, {4, 2, 1}, {1, 1, 2}, "20"},
        {"stratum B: 9th in A, 3rd in B", 2, {9, 3}, {1, 1}, "16"},
        {"no tie count in A", 3, {1, 1, 1}, {0, 1, 1}, "0"},
    };
    // One event serves all rows, since asking for a stratified award changes neither the fields
    // nor the scale.
    Object c = stratifiedEvent();
    for (const Example& k : examples) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(strat(c, k.stratum, ints(k.positions), ints(k.ties)), k.expect);
    }
}
