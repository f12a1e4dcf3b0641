// The handicap calculation, its settings and its working records.
#include "ServerTestSupport.h"

#include "QelMembership/HandicapLists.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/TimesOfDay.h"

#include <cmath>

using namespace qmtest;
using namespace qelmembership::parwell;

namespace {

constexpr double kToday = 45446.0; // 3 June 2024
// This date, 1 January 2000, stands for "no date given" when it is passed to a calculation, and it
// is the default of calc below.
constexpr double kNoDate = 36526.0;

// The helpers are public, and q and sql are made so, because the cases below are free lambdas that
// work on the fixture from outside.
class Handicap : public ServerTest {
public:
    using ServerTest::q;
    using ServerTest::sql;
    // The clock is fixed before SetUp runs and released in the destructor, also after a failed
    // test, so every "days ago" is counted from the same day.
    Handicap() { dz::rt::setClockForTesting(kToday); }
    ~Handicap() override { dz::rt::setClockForTesting(std::nullopt); }
    void SetUp() override {
        for (int n = 1; n <= 9; ++n) member(n, "P" + std::to_string(n), "", "Player", 50);
    }
    // Adds a row to the settings table. A test that does not call this runs on the defaults.
    // Numbers are written with six decimals, which keeps values such as 50.125 exact.
    void settings(int maxWeeks, int maxResults, double weighting, double multiplier = 1, double add = 0,
                  double unknown = 50) {
        sql("Insert into ParwellSettings (MaxWeeks, MaxResults, SamePartnerWeighting, RegularPairMultiplier, "
            "RegularPairAdd, UnknownPlayerHandicap, Disabled) Values (" + std::to_string(maxWeeks) + ", " +
            std::to_string(maxResults) + ", " + std::to_string(weighting) + ", " + std::to_string(multiplier) + ", " +
            std::to_string(add) + ", " + std::to_string(unknown) + ", 0)");
    }
    // A competition counted for handicaps (unless told otherwise), daysAgo before today.
    void comp(int id, double daysAgo, const std::string& name = "Club Pairs", bool handicaps = true, int method = 0,
              bool individual = false) {
        // The date is today less daysAgo, so a negative value gives a competition still to come.
        sql("Insert into Competitions (ID, CompetitionName, CompetitionDate, IncludeInHandicapCalculations, "
            "ScoringMethod, Individual) Values (" + std::to_string(id) + ", '" + name + "', " +
            std::to_string(kToday - daysAgo) + ", " + (handicaps ? "1" : "0") + ", " + std::to_string(method) + ", " +
            (individual ? "1" : "0") + ")");
    }
    // Both percentages get the same value, so no expected figure depends on which of them is read.
    void res(int competition, int player, int partner, double pct) {
        sql("Insert into Results (Competition, Player, Partner, ActualPercentage, NetPercentage) Values (" +
            std::to_string(competition) + ", " + std::to_string(player) + ", " + std::to_string(partner) + ", " +
            std::to_string(pct) + ", " + std::to_string(pct) + ")");
    }
    // This updates a row and does not insert one, so the number must be one of the members made in
    // SetUp.
    void seed(int number, double value, double daysAgo) {
        sql("Update Members Set ParwellSeed = " + std::to_string(value) + ", ParwellSeedDate = " +
            std::to_string(kToday - daysAgo) + " Where MembershipNumber = " + std::to_string(number));
    }
    // The numbers are stored as they come, so the lower one has to be passed first.
    void regularPair(int a, int b, bool active = true) {
        sql("Insert into Partnerships (LowerPlayer, HigherPlayer, HigherFirst, Handicap, Active) Values (" +
            std::to_string(a) + ", " + std::to_string(b) + ", 0, 50, " + (active ? "-1" : "0") + ")");
    }
    // "pair p1 p2" of a calculation reached late-bound.
    std::string calc(int player, int partner, const std::string& name = "", double date = kNoDate,
                     bool individual = false) {
        // A new server is made for each call, after the test has written its rows, so no settings
        // or results read earlier can be used again.
        auto s = newServer();
        Object h = late(s).call("CalculateHandicaps", {i32(player), i32(partner), Variant(name),
                                                       Variant(dz::com::Date(date)), Variant(individual)});
        char buf[96];
        // %g gives up to six significant digits, enough to tell 52.12 from 52.125 and so to show
        // the rounding.
        std::snprintf(buf, sizeof buf, "%g %g %g", h.get("PartnershipHandicap").toDouble(),
                      h.get("Player1Handicap").toDouble(), h.get("Player2Handicap").toDouble());
        return buf;
    }
};

// The setup writes the rows and the run makes one or more calculations. The expected text is "pair
// player1 player2", with " / " between calculations.
struct CalcCase {
    const char* name;
    std::function<void(Handicap&)> setup;
    std::function<std::string(Handicap&)> run;
    const char* expected;
};

class Calculation : public Handicap, public ::testing::WithParamInterface<CalcCase> {};

} // namespace

TEST_P(Calculation, Example) {
    const CalcCase& c = GetParam();
    c.setup(*this);
    EXPECT_EQ(c.run(*this), c.expected);
}

// Where the partner is -1, the second player has the handicap for unknown players, 50 unless the
// settings say otherwise. An individual calculation answers the first player's figure as the
// pair's too.
INSTANTIATE_TEST_SUITE_P(
    Parwell, Calculation,
    ::testing::Values(
        CalcCase{"PairFromPlayersResults",
                 [](Handicap& t) {
                     // Player 1 has 60, and 40 from the row where he is the partner: the mean is
                     // 50. Player 2 has 55, and the pair is (50 + 55) / 2 = 52.5.
                     t.comp(1, 7);
                     t.comp(2, 14);
                     t.res(1, 1, 5, 60);
                     t.res(2, 6, 1, 40);
                     t.res(1, 2, 7, 55);
                 },
                 [](Handicap& t) { return t.calc(1, 2); }, "52.5 50 55"},
        CalcCase{"SamePartnerWeighting75",
                 [](Handicap& t) {
                     // Each player has the joint 60 and a 40 with someone else, a mean of 50. The
                     // weighting 75 lies midway between 50 and 100, and the pair's 55 lies midway
                     // between that mean and the joint 60.
                     t.settings(0, 0, 75);
                     t.comp(1, 7);
                     t.comp(2, 14);
                     t.comp(3, 21);
                     t.res(1, 1, 2, 60);
                     t.res(2, 1, 5, 40);
                     t.res(3, 6, 2, 40);
                 },
                 [](Handicap& t) { return t.calc(1, 2); }, "55 50 50"},
        CalcCase{"Weighting100OnlyJointResults",
                 [](Handicap& t) {
                     // At 100 the pair's figure is the joint 62 alone. Member 2 is named first and
                     // has only that result; member 1 has (62 + 40) / 2 = 51 as his own.
                     t.settings(0, 0, 100);
                     t.comp(1, 7);
                     t.comp(2, 14);
                     t.res(1, 1, 2, 62);
                     t.res(2, 1, 5, 40);
                 },
                 [](Handicap& t) { return t.calc(2, 1); }, "62 62 51"},
        CalcCase{"SeedAlone",
                 [](Handicap& t) { t.seed(1, 45, 30); },
                 [](Handicap& t) { return t.calc(1, -1, "", kNoDate, true); }, "45 45 50"},
        CalcCase{"MaxResults2DropsTheSeedWhenFull",
                 [](Handicap& t) {
                     // The two newest results fill the limit: (60 + 50) / 2 = 55. The 40 is older,
                     // and the seed of 100 days ago is older still.
                     t.settings(0, 2, 50);
                     t.seed(1, 45, 100);
                     t.comp(1, 7);
                     t.comp(2, 14);
                     t.comp(3, 21);
                     t.res(1, 1, 5, 60);
                     t.res(2, 1, 5, 50);
                     t.res(3, 1, 5, 40);
                 },
                 [](Handicap& t) { return t.calc(1, -1, "", kNoDate, true); }, "55 55 50"},
        CalcCase{"MaxResults2KeepsTheSeedWithOneResult",
                 [](Handicap& t) {
                     // One result leaves room for the seed, which counts as one more result: (60 +
                     // 45) / 2 = 52.5.
                     t.settings(0, 2, 50);
                     t.seed(1, 45, 100);
                     t.comp(1, 7);
                     t.res(1, 1, 5, 60);
                 },
                 [](Handicap& t) { return t.calc(1, -1, "", kNoDate, true); }, "52.5 52.5 50"},
        CalcCase{"MaxResultsKeepsTiesOnTheLastDate",
                 [](Handicap& t) {
                     // The limit of one is reached on a day with two results. Both are kept, (60 +
                     // 40) / 2 = 50, so the answer does not depend on their order; the 80 of a
                     // week earlier is dropped.
                     t.settings(0, 1, 50);
                     t.comp(1, 7);
                     t.comp(2, 7, "Other Pairs");
                     t.comp(3, 14);
                     t.res(1, 1, 5, 60);
                     t.res(2, 1, 5, 40);
                     t.res(3, 1, 5, 80);
                 },
                 [](Handicap& t) { return t.calc(1, -1, "", kNoDate, true); }, "50 50 50"},
        CalcCase{"MaxWeeks4",
                 [](Handicap& t) {
                     // Four weeks are 28 days: the result of 10 days ago is inside and that of 40
                     // days ago outside. Player 1 has (60 + 70) / 2 = 65, player 2 is left with
                     // 50, and the pair has 57.5.
                     t.settings(4, 0, 50);
                     t.comp(1, 10);
                     t.comp(2, 40);
                     t.comp(3, -3); // a later one counts too
                     t.res(1, 1, 5, 60);
                     t.res(2, 1, 5, 40);
                     t.res(3, 1, 5, 70);
                     t.seed(2, 45, kToday - kNoDate); // dated 1 January 2000: outside the window
                 },
                 [](Handicap& t) { return t.calc(1, 2); }, "57.5 65 50"},
        CalcCase{"TheScoredCompetitionIsLeftOut",
                 [](Handicap& t) {
                     // The first competition matches the call in name, date and kind, so its 40 is
                     // left out. The third differs in kind alone and counts: (60 + 70) / 2 = 65,
                     // and with the unknown partner's 50 the pair has 57.5.
                     t.comp(1, 0, "Monday Pairs");
                     t.comp(2, 7);
                     t.comp(3, 0, "Monday Pairs", true, 0, true); // another kind: counts
                     t.res(1, 1, 5, 40);
                     t.res(2, 1, 5, 60);
                     t.res(3, 1, -1, 70);
                 },
                 [](Handicap& t) { return t.calc(1, -1, "Monday Pairs", kToday, false); }, "57.5 65 50"},
        CalcCase{"TheScoredCompetitionIsLeftOutWhateverTheCaseOfItsName",
                 [](Handicap& t) {
                     // If either spelling failed to match, the 40 would count and player 1 would
                     // have 50 instead of 60.
                     t.comp(1, 0, "Monday Pairs");
                     t.comp(2, 7);
                     t.res(1, 1, 5, 40);
                     t.res(2, 1, 5, 60);
                 },
                 [](Handicap& t) { return t.calc(1, -1, "MONDAY PAIRS", kToday, false) + " / " +
                                          t.calc(1, -1, "monday pairs", kToday, false); },
                 "55 60 50 / 55 60 50"},
        CalcCase{"TheScoredCompetitionIsLeftOutWhateverTheCaseOfItsNameBeyondAscii",
                 [](Handicap& t) {
                     // The accented letters must match in either case as well, so comparing case
                     // for plain ASCII letters would not be enough here.
                     t.comp(1, 0, "Soir\u00E9e \u00C9t\u00E9");
                     t.comp(2, 7, "Soir\u00E9e Ouverture");
                     t.res(1, 1, 5, 40);
                     t.res(2, 1, 5, 60);
                 },
                 [](Handicap& t) { return t.calc(1, -1, "SOIR\u00C9E \u00C9T\u00C9", kToday, false) + " / " +
                                          t.calc(1, -1, "soir\u00E9e \u00E9t\u00E9", kToday, false); },
                 "55 60 50 / 55 60 50"},
        CalcCase{"TheScoredCompetitionCountsWithoutADate",
                 [](Handicap& t) {
                     // Without a date no competition is taken for the one being scored, even under
                     // the same name, so both results count: (40 + 60) / 2 = 50.
                     t.comp(1, 0, "Monday Pairs");
                     t.comp(2, 7);
                     t.res(1, 1, 5, 40);
                     t.res(2, 1, 5, 60);
                 },
                 [](Handicap& t) { return t.calc(1, -1, "Monday Pairs", kNoDate, true); }, "50 50 50"},
        CalcCase{"OnlyHandicapCompetitionsOfMethod0",
                 [](Handicap& t) {
                     // The first is not marked for handicaps and the second has another scoring
                     // method, so only the 60 is left. With all three counted the mean would be
                     // about 76.67.
                     t.comp(1, 7, "A", false);
                     t.comp(2, 7, "B", true, 1);
                     t.comp(3, 7, "C");
                     t.res(1, 1, 5, 90);
                     t.res(2, 1, 5, 80);
                     t.res(3, 1, 5, 60);
                 },
                 [](Handicap& t) { return t.calc(1, -1, "", kNoDate, true); }, "60 60 50"},
        CalcCase{"RegularPairAdd2",
                 [](Handicap& t) {
                     // The active pair gets the addition: 50.125 + 2 = 52.125, rounded half to
                     // even to 52.12. The players' own 50.12 is not adjusted, and the retired pair
                     // of 3 and 4 gets no addition.
                     t.settings(0, 0, 50, 1, 2);
                     t.regularPair(1, 2);
                     t.regularPair(3, 4, false);
                     t.comp(1, 7);
                     t.res(1, 1, 2, 50.125);
                     t.res(1, 3, 4, 50);
                 },
                 [](Handicap& t) { return t.calc(2, 1) + " / " + t.calc(3, 4); }, "52.12 50.12 50.12 / 50 50 50"},
        CalcCase{"BothOrdersCountOnce",
                 [](Handicap& t) {
                     // One game stored from both sides has one key, because the key puts the lower
                     // number first. The 60 is kept and the 70 dropped; counting both would give
                     // 65.
                     t.comp(1, 7);
                     t.res(1, 1, 2, 60);
                     t.res(1, 2, 1, 70);
                 },
                 [](Handicap& t) { return t.calc(1, -1, "", kNoDate, true); }, "60 60 50"},
        CalcCase{"AnIndividualCallIgnoresThePartner",
                 [](Handicap& t) {
                     // Partner 2 is passed but not looked at: he has results of his own and is
                     // still answered as 50. Player 1's 50.135 rounds to 50.14.
                     t.comp(1, 7);
                     t.res(1, 1, 2, 50.135);
                     t.res(1, 2, 3, 70);
                 },
                 [](Handicap& t) { return t.calc(1, 2, "", kNoDate, true); }, "50.14 50.14 50"},
        CalcCase{"ANonMemberPartner",
                 [](Handicap& t) {
                     // Minus one is a partner who is no member. His figure is the unknown handicap
                     // from the settings, 47, so the pair has (61 + 47) / 2 = 54.
                     t.settings(0, 0, 50, 1, 0, 47);
                     t.comp(1, 7);
                     t.res(1, 1, -1, 61);
                 },
                 [](Handicap& t) { return t.calc(1, -1); }, "54 61 47"},
        CalcCase{"PairSeedCountsForTheJointList",
                 [](Handicap& t) {
                     // With weighting 100 only the joint list counts, and the pair's seed is its
                     // one entry. The update needs no condition, as regularPair has made the only
                     // row. Player 1's own seed of 40 has no effect.
                     t.settings(0, 0, 100);
                     t.regularPair(1, 2);
                     t.sql("Update Partnerships Set ParwellSeed = 58, ParwellSeedDate = " +
                           std::to_string(kToday - 50));
                     t.seed(1, 40, 50); // the pair's seed replaces the players' own
                 },
                 [](Handicap& t) { return t.calc(1, 2); }, "58 58 58"},
        CalcCase{"ASeedWithoutADateIsNoSeed",
                 [](Handicap& t) { t.sql("Update Members Set ParwellSeed = 45, ParwellSeedDate = Null"); },
                 [](Handicap& t) { return t.calc(1, -1, "", kNoDate, true); }, "50 50 50"},
        CalcCase{"NullSettingsTakeTheirDefaults",
                 [](Handicap& t) {
                     // A Null in the settings is read as its default, so there is no window and no
                     // limit. The result of player 2 is inserted without a percentage and leaves
                     // him at 50.
                     t.sql("Insert into ParwellSettings (MaxWeeks) Values (Null)");
                     t.comp(1, 7);
                     t.res(1, 1, 5, 60);
                     t.sql("Insert into Results (Competition, Player, Partner) Values (1, 2, 6)");
                 },
                 [](Handicap& t) { return t.calc(1, 2); }, "55 60 50"}),
    [](const auto& info) { return std::string(info.param.name); });

// With the session's date, only the days before it count, back to and including the 28th: (44 +
// 60) / 2 = 52, and 51 with the unknown partner. Without a date the session and the next day count
// too: (44 + 60 + 70 + 90) / 4 = 66, and the pair has 58.
TEST_F(Handicap, ASessionScoredAtAnyHourCountsTheDaysBeforeItOnly) {
    settings(4, 0, 50);
    comp(1, 28);                       // the first day of the four weeks
    res(1, 1, 2, 44);
    comp(2, 1);                        // the day before
    res(2, 1, 3, 60);
    comp(3, 0, "Monday Pairs");        // the session being scored
    res(3, 1, 2, 70);
    comp(4, -1, "Tuesday Pairs");      // the next day
    res(4, 1, 2, 90);
    comp(5, 29);                       // before the four weeks
    res(5, 1, 2, 10);
    // The answers must not move with the hour. If the time were not dropped, a session at noon
    // would lie 28.5 days after the first competition and lose its 44.
    for (const auto& t : dz::testing::kTimesOfDay) {
        SCOPED_TRACE(t.text);
        // The scoring program passes the session's date with its time.
        EXPECT_EQ(calc(1, -1, "Monday Pairs", kToday + t.fraction, false), "51 52 50");
        // No date at any hour: everything from four weeks before today on.
        EXPECT_EQ(calc(1, -1, "Monday Pairs", kNoDate + t.fraction, false), "58 66 50");
    }
}

TEST_F(Handicap, TwoNonMembersUnroundedWithoutTheDatabase) {
    settings(0, 0, 50, 1, 0, 50.125);
    auto s = newServer();
    // The folder is changed only after this call, so the settings come from what the object has
    // kept and the calculation must manage without the file.
    s->ParwellOptions(); // the settings are read now
    s->setDatabaseFolder("C:\\Nowhere");
    auto h = s->CalculateHandicaps(-1, -1, "", kNoDate, false);
    // The figure is answered as it stands: rounding would have made it 50.12.
    EXPECT_EQ(h->PartnershipHandicap, 50.125);
    EXPECT_EQ(h->Player1Handicap, 50.125);
    EXPECT_EQ(h->Player2Handicap, 50.125);
}

TEST(HandicapRecords, Round2HalfToEvenOnTheHundredfold) {
    EXPECT_EQ(round2(50.125), 50.12);
    EXPECT_EQ(round2(50.135), 50.14);
    EXPECT_EQ(round2(52.5), 52.5);
    EXPECT_EQ(round2(-0.005), -0.0);
}

TEST(HandicapRecords, KeysAndLaterThan) {
    // The lower number always stands first in these keys, so 12 with 5 gives K17_5_12. A missing
    // partner leaves his place empty, as in K17__5, and competition 0 marks a seed whose key
    // depends on the last argument.
    EXPECT_EQ(ResultEntry::create(17, 0, 50, PairNumbers::create(12, 5), false).key, "K17_5_12");
    EXPECT_EQ(ResultEntry::create(17, 0, 50, PairNumbers::create(5, -1), false).key, "K17__5");
    EXPECT_EQ(ResultEntry::create(0, 0, 50, PairNumbers::create(5, 6), true).key, "PairSeed");
    EXPECT_EQ(ResultEntry::create(0, 0, 50, PairNumbers::create(5, -1), false).key, "Seed");
    EXPECT_TRUE(ResultEntry::create(0, 0, 50, {}, false).isSeed);
    const double may3 = dz::rt::DateSerial(2024, 5, 3);
    auto at = [](double d) { return ResultEntry::create(1, d, 50, {}, false); };
    // Whole days are compared: 20:00 is not later than 9:00 on the same day, but midnight is later
    // than 23:59 one minute before it.
    EXPECT_FALSE(at(may3 + 20 / 24.0).laterThan(at(may3 + 9 / 24.0)));
    EXPECT_TRUE(at(may3 + 1).laterThan(at(may3 + (23 * 60 + 59) / 1440.0)));
    EXPECT_FALSE(at(may3).laterThan(at(may3 + 1)));
    // Newest first; one day's entries in the order they came.
    ResultList list;
    // Competition 2 is two days newer and goes to the front. Competition 3, at noon on the first
    // one's day, goes behind it. The last entry is the newest, but its key K1_1_2 is already in
    // the list and it is dropped. The order is 2, 1, 3.
    list.addNewestFirst(ResultEntry::create(1, may3, 1, PairNumbers::create(1, 2), false));
    list.addNewestFirst(ResultEntry::create(2, may3 + 2, 2, PairNumbers::create(1, 2), false));
    list.addNewestFirst(ResultEntry::create(3, may3 + 0.5, 3, PairNumbers::create(1, 2), false));
    list.addNewestFirst(ResultEntry::create(1, may3 + 5, 9, PairNumbers::create(2, 1), false)); // same key
    std::string order;
    for (const auto& e : list.entries()) order += std::to_string(e.competitionId);
    EXPECT_EQ(order, "213");
    EXPECT_TRUE(PairNumbers::create(3, 4).sameAs(PairNumbers::create(4, 3)));
    // An unknown number stands for nobody in particular, so such a pair does not match its
    // reverse.
    EXPECT_FALSE(PairNumbers::create(-1, 4).sameAs(PairNumbers::create(4, -1)));
}

TEST(HandicapSettings, ClampsThresholdsAndAdjustment) {
    auto s = dz::com::makeObject<qelmembership::ParwellSettings>();
    // The braces matter: with round brackets this line would declare a function named o and not an
    // object.
    Object o{dz::com::DispatchRef(s)};
    // Set through the late-bound name to show that this way in keeps the limits of 50 and 100 too.
    o.let("SamePartnerWeighting", i16(30));
    EXPECT_EQ(o.get("SamePartnerWeighting").toInt16(), 50);
    o.let("SamePartnerWeighting", i16(120));
    EXPECT_EQ(o.get("SamePartnerWeighting").toInt16(), 100);
    o.let("SamePartnerWeighting", i16(75));
    EXPECT_EQ(Object(o.call("Clone")).get("SamePartnerWeighting").toInt16(), 75);
    // The cases lie on both sides of the threshold of a hundred-thousandth: 1.000001 is off by
    // less and does not adjust, 1.0001 is off by more and does. A negative addition counts as an
    // adjustment.
    struct Case {
        double multiplier, add;
        bool adjusts;
    } cases[] = {{1.000001, 0, false}, {1.0001, 0, true}, {1, -0.5, true}, {1, 0.000001, false}, {1, 0, false}};
    for (const Case& c : cases) {
        o.let("RegularPairMultiplier", Variant(c.multiplier));
        o.let("RegularPairAdd", Variant(c.add));
        EXPECT_EQ(o.get("IncludesRegularPairAdjustment").toBool(), c.adjusts) << c.multiplier << " " << c.add;
    }
    o.let("RegularPairMultiplier", Variant(1.1));
    o.let("RegularPairAdd", Variant(-2.0));
    // 50 * 1.1 - 2 = 53. The comparison allows for the last digits because 1.1 has no exact binary
    // form.
    EXPECT_DOUBLE_EQ(o.call("AdjustRegularPair", {Variant(50.0)}).toDouble(), 53);
    o.call("SetDefaults");
    EXPECT_EQ(o.get("RegularPairMultiplier").toDouble(), 1);
    EXPECT_EQ(o.get("UnknownPlayerHandicap").toDouble(), 50);
}

TEST_F(Handicap, OptionsReadStoredAndDisabled) {
    auto s = newServer();
    Object o = late(s);
    Object got = o.get("ParwellOptions");
    EXPECT_EQ(std::to_string(got.get("MaxWeeks").toInt16()) + " " + std::to_string(got.get("MaxResults").toInt16()) +
                  " " + std::to_string(got.get("SamePartnerWeighting").toInt16()) + " " +
                  std::to_string(got.get("RegularPairMultiplier").toDouble()) + " " +
                  std::to_string(got.get("RegularPairAdd").toDouble()) + " " +
                  std::to_string(got.get("UnknownPlayerHandicap").toDouble()) + " " +
                  std::to_string(got.get("Disabled").toBool()),
              "0 0 50 1.000000 0.000000 50.000000 0");
    // Changing the copy changes nothing in the server.
    got.let("MaxWeeks", i16(9));
    EXPECT_EQ(Object(o.get("ParwellOptions")).get("MaxWeeks").toInt16(), 0);

    // ParwellDisabled on an empty table: this object only.
    o.let("ParwellDisabled", Variant(true));
    EXPECT_TRUE(o.get("ParwellDisabled").toBool());
    EXPECT_EQ(q("Select count(*) From ParwellSettings"), "0");
    EXPECT_FALSE(late(newServer()).get("ParwellDisabled").toBool());

    // Stored options always switch the calculation on.
    auto mine = newServer();
    Object m = late(mine);
    Object options{dz::com::DispatchRef(dz::com::makeObject<qelmembership::ParwellSettings>())};
    options.let("MaxWeeks", i16(8));
    options.let("MaxResults", i16(6));
    options.let("SamePartnerWeighting", i16(70));
    options.let("RegularPairAdd", Variant(1.5));
    options.let("Disabled", Variant(true));
    // The flag was set just above. Storing the options clears it in the caller's own object as
    // well as in the row, which therefore ends in 0.
    m.set("ParwellOptions", options);
    EXPECT_FALSE(options.get("Disabled").toBool());
    EXPECT_EQ(rows("Select MaxWeeks, MaxResults, SamePartnerWeighting, RegularPairMultiplier, RegularPairAdd, "
                   "UnknownPlayerHandicap, Disabled From ParwellSettings"),
              "8|6|70.0|1.0|1.5|50.0|0");
    // The object given stays the server's settings.
    options.let("MaxResults", i16(3));
    EXPECT_EQ(Object(m.get("ParwellOptions")).get("MaxResults").toInt16(), 3);
    // This time the table has a row, so the flag is written to it as well as to the object.
    m.let("ParwellDisabled", Variant(true));
    EXPECT_EQ(q("Select Disabled From ParwellSettings"), "1");
    // Not a settings object.
    EXPECT_EQ(errorOf([&] { m.set("ParwellOptions", Variant("text")); }), 424);
}

// Player 1 has 60 and 40, a mean of 50, player 2 has 60 and player 3 has 40. The pairs become (50
// + 60) / 2 = 55 and (50 + 40) / 2 = 45. Players 4 and 5 are in no active pair and get 56 from
// their joint result, and player 6 has his seed of 45. The retired member 10 keeps 33 and the
// retired pair keeps 50.
TEST_F(Handicap, RecalculateAll) {
    regularPair(1, 2);
    regularPair(1, 3);
    regularPair(4, 5, false);
    comp(1, 7);
    comp(2, 14);
    res(1, 1, 2, 60);
    res(2, 1, 3, 40);
    res(1, 4, 5, 56);
    seed(6, 45, 30);
    member(10, "Old", "", "Timer", 33, false);
    auto s = newServer();
    late(s).call("RecalculateAllHandicaps");
    // Pairs: the mean of their players; members: their first pair's player
    // handicap, else their own; retired rows untouched.
    EXPECT_EQ(rows("Select LowerPlayer, HigherPlayer, Handicap From Partnerships Order By LowerPlayer, HigherPlayer"),
              "1|2|55.0;1|3|45.0;4|5|50.0");
    EXPECT_EQ(rows("Select Handicap From Members Order By MembershipNumber"),
              "50.0;60.0;40.0;56.0;56.0;45.0;50.0;50.0;50.0;33.0");
    EXPECT_FALSE(s->db().isOpen());
}

TEST_F(Handicap, APlayersResultsAreFoundThroughBothIndexes) {
    // The condition joins two columns with Or, and one index cannot serve both sides. Each side
    // has to be found through its own index, or the whole table is read for every player. The plan
    // is printed when a check fails.
    std::string plan = rows(
        "Explain Query Plan Select R.ActualPercentage, R.Player, R.Partner, C.ID, C.CompetitionDate From Results R "
        "Inner Join Competitions C On R.Competition = C.ID Where (R.Player = 5 Or R.Partner = 5) And "
        "C.IncludeInHandicapCalculations <> 0 And C.ScoringMethod = 0 Order By C.CompetitionDate Desc");
    EXPECT_NE(plan.find("ResultsByPlayer"), std::string::npos) << plan;
    EXPECT_NE(plan.find("ResultsByPartner"), std::string::npos) << plan;
}
