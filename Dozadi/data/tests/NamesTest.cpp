// Player and pair names, match codes and weights; the date range.
#include "data/cDateRange.h"
#include "data/cPartnership.h"
#include "data/VezivoZEDadizaDezore.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/TimesOfDay.h"

#include <gtest/gtest.h>

using namespace VezivoZEDadizaDezore;

namespace {

// Flag 4 is also what a fresh cPlayerDetails holds, so a test that leaves it out gets the short
// familiar form: Name(9) of John Smith is then plain "John".
cPlayerDetails player(const char* first, const char* initials, const char* last, int flag = 4) {
    cPlayerDetails p;
    p.SetNameComponents(first, initials, last);
    p.UniquenessFlag = static_cast<std::int16_t>(flag);
    return p;
}

} // namespace

TEST(PlayerNames, FormatsFollowTheUniquenessFlag) {
    struct Case { int flag; int format; const char* alias; const char* name; };
    // Format 9 is the one that leans hardest on the flag: 4 gives the first name, 3 adds the
    // surname's initial, 2 the whole surname, and 1 or 0 the initials too, while an alias replaces
    // the lot. Formats 6 and 8 turn on the flag as well: with format 6, flag 1 keeps the R and
    // flag 3 drops it. The last row shows that a format with no meaning of its own, 42, falls back
    // to the full name.
    const Case cases[] = {
        {4, 9, "", "John"},          {3, 9, "", "John S"},        {2, 9, "", "John Smith"},
        {1, 9, "", "John R Smith"},  {0, 9, "", "John R Smith"},  {1, 9, "Jack", "Jack"},
        {4, 9, "Jack", "Jack"},      {4, 10, "", "Smith, John R"}, {1, 6, "", "John R Smith"},
        {3, 6, "", "John Smith"},    {4, 1, "", "John"},          {4, 2, "", "R"},
        {4, 3, "", "Smith"},         {4, 4, "", "JohnR"},         {4, 5, "", "John Smith"},
        {4, 7, "", "John R Smith"},  {4, 8, "", "John S"},        {2, 8, "", "John Smith"},
        {4, 42, "", "John R Smith"},
    };
    for (const auto& c : cases) {
        auto p = player("John", "R", "Smith", c.flag);
        p.Alias = c.alias;
        EXPECT_EQ(p.Name(static_cast<std::int16_t>(c.format)), c.name) << c.flag << "/" << c.format;
    }
    // The comma of format 10 stands between surname and first names, so it must go when either
    // side is empty; otherwise these two would read ", John R" and "Smith, ".
    EXPECT_EQ(player("John", "R", "").Name(10), "John R");
    EXPECT_EQ(player("", "", "Smith").Name(10), "Smith");
    // Outer blanks are trimmed from each part before joining, and the missing initials leave no
    // second space.
    EXPECT_EQ(player("  John ", "", " Smith").Name(5), "John Smith");
}

TEST(PlayerNames, RecordsAndClones) {
    cPlayerDetails p;
    EXPECT_EQ(p.MembershipNumber, -1);
    EXPECT_DOUBLE_EQ(p.ParScore, 50);
    EXPECT_EQ(p.UniquenessFlag, 4);
    // The first word becomes the first name and the last the surname; the words between are run
    // together as initials without a blank, so "Ann Jo" is kept as "AnnJo".
    p.SetName("Mary Ann Jo Smyth");
    EXPECT_EQ(p.FirstName(), "Mary");
    EXPECT_EQ(p.Initials(), "AnnJo");
    EXPECT_EQ(p.Surname(), "Smyth");
    // Smyth and Smith have the same fuzzed form. The match code 3 further down rests on such equal
    // forms.
    EXPECT_EQ(p.FuzzedSurname(), player("", "", "Smith").FuzzedSurname());
    // Tag is treated apart from the other fields: Clone leaves it empty in the copy, and Clear
    // leaves it as it was, so it still reads 7 after the name has gone.
    p.Tag = dz::com::Variant(std::int32_t{7});
    p.MembershipNumber = 12;
    auto c = p.Clone();
    EXPECT_EQ(c->Name(7), p.Name(7));
    EXPECT_EQ(c->MembershipNumber, 12);
    EXPECT_TRUE(c->Tag.isEmpty());
    p.Clear();
    EXPECT_EQ(p.Name(7), "");
    EXPECT_EQ(p.Tag.toInt32(), 7);
    EXPECT_EQ(p.FamiliarName(), "");
    // With no first name left, the familiar name comes from the alias alone.
    p.Alias = "Mo";
    EXPECT_EQ(p.FamiliarName(), "Mo");
}

TEST(PairNames, SharedSurnamesAlternatesAndOwnNames) {
    // The constructor already makes both players, so the tests assign through p1 and p2 instead of
    // setting the pointers.
    cPartnership pair;
    *pair.p1 = player("John", "", "Smith");
    *pair.p2 = player("Mary", "", "Smith");
    // The second argument asks for a shared surname to be written once, the third for the players
    // in the other order. With the second false both names are written in full, even when the
    // surnames agree.
    EXPECT_EQ(pair.Name(5, true, false), "John & Mary Smith");
    EXPECT_EQ(pair.Name(10, true, false), "Smith, John & Mary");
    EXPECT_EQ(pair.Name(5, true, true), "Mary & John Smith");
    EXPECT_EQ(pair.Name(5, false, false), "John Smith & Mary Smith");
    pair.KnownAs = "The Twins";
    // A pair's own name replaces the players' names in format 9 but not in format 5. It has no
    // other order, so asking for one gives an empty text. The server's build differs here: see
    // ServerPairNames in ServerBuildTest.cpp.
    EXPECT_EQ(pair.Name(9, false, false), "The Twins");
    EXPECT_EQ(pair.Name(9, false, true), "");
    EXPECT_EQ(pair.Name(5, false, false), "John Smith & Mary Smith");

    cPartnership johns;
    *johns.p1 = player("John", "", "Smith");
    *johns.p2 = player("John", "", "Brown");
    // Both flags are 4, so format 9 shows first names only. Swapping "John & John" gives the same
    // text again, which counts as having no other order.
    EXPECT_EQ(johns.Name(9, false, false), "John & John");
    EXPECT_EQ(johns.Name(9, false, true), "");

    // The second player is left blank. The name then has no " & ", and the other order still gives
    // the one player instead of an empty text.
    cPartnership half;
    *half.p1 = player("Ann", "", "Lee");
    EXPECT_EQ(half.Name(5, false, false), "Ann Lee");
    EXPECT_EQ(half.Name(5, false, true), "Ann Lee");
    auto other = pair.OtherOrder();
    // This compares the pointers, not the names: the swapped pair refers to the same player
    // objects, so a change made through one pair shows in the other.
    EXPECT_EQ(other->p1, pair.p2);
    EXPECT_EQ(other->KnownAs, "The Twins");
}

TEST(NameMatching, CodesAndWeights) {
    // Code 4 means equal apart from case, 2 that one side's letters occur in the other in the same
    // order, 1 that one side is empty, and 0 no match. "JR" is found in "JAR" by skipping the A;
    // "RJ" has the right letters in the wrong order and gets 0.
    EXPECT_EQ(InitialsMatchCode("JR", "JAR"), 2);
    EXPECT_EQ(InitialsMatchCode("RJ", "JAR"), 0);
    EXPECT_EQ(InitialsMatchCode("JR", "jr"), 4);
    EXPECT_EQ(InitialsMatchCode("", "JR"), 1);
    EXPECT_EQ(InitialsMatchCode("JR", ""), 1);
    EXPECT_EQ(InitialsMatchCode("AB", "CD"), 0);
    // Each name is followed by its fuzzed form. Equal names give 4 even though the forms X and Y
    // differ; equal forms give 3; a single letter that begins the other name gives 2; an empty
    // name gives 1.
    EXPECT_EQ(NameMatchCode("Smith", "X", "smith", "Y"), 4);
    EXPECT_EQ(NameMatchCode("Smith", "SM0", "Smyth", "SM0"), 3);
    EXPECT_EQ(NameMatchCode("Smith", "SM0", "S", "S"), 2);
    EXPECT_EQ(NameMatchCode("Smith", "SM0", "", ""), 1);
    EXPECT_EQ(NameMatchCode("Smith", "SM0", "Jones", "JNS"), 0);

    auto john = player("John", "R", "Smith");
    // The weight is three codes written as digits: surname, first name, initials. Jon R Smyth
    // against John R Smith gives 3, 3 and 4, so 334; "J Smith" gives 4, 2 and 1, so 421.
    EXPECT_EQ(john.MatchWeight(player("John", "R", "Smith")), 444);
    EXPECT_EQ(john.MatchWeight(player("Jon", "R", "Smyth")), 334);
    EXPECT_EQ(player("Jon", "R", "Smyth").MatchWeight(john), 334);
    // A 0 for the first name or the surname makes the whole weight 0. Without that rule Mary Smith
    // would still score in the hundreds on her surname.
    EXPECT_EQ(john.MatchWeight(player("Mary", "", "Smith")), 0);
    EXPECT_EQ(john.MatchWeight(player("", "R", "")), 0); // first name and surname both empty on one side
    EXPECT_EQ(john.MatchWeight(player("J", "", "Smith")), 421);
}

TEST(NameMatching, NamesBeyondAsciiMatchByCharactersWithoutRegardToCase) {
    struct Codes {
        const char* a;
        const char* b;
        int name;     // NameMatchCode (fuzzed forms told apart)
        int initials; // InitialsMatchCode
    };
    // Letters are compared as whole characters with case set aside, but accents count. In the
    // fourth row the single letter is not the first of the other name, so the name code is 0,
    // while as initials it is found in order and gets 2.
    const Codes cases[] = {
        {"\u00C9mile", "\u00E9MILE", 4, 4},
        {"\u00C9", "\u00E9clair", 2, 2},                 // a single letter of two bytes
        {"\u00C9", "\u00D8vre", 0, 0},                   // both begin with the byte C3
        {"\u00D8", "\u00C9\u00D8", 0, 2},
        {"\u00D8\u00C9", "\u00E9\u00F8\u00C5", 0, 0}, // out of order
        {"\u0141", "\u0142ukasz", 2, 2},
        {"\u039D\u03AF\u03BA\u03BF\u03C2", "\u039D\u038A\u039A\u039F\u03A3", 4, 4}, // final sigma
        {"\u0416", "\u0436\u0443\u043A", 2, 2},
        {"\u0416\u0418", "\u0436\u0438", 4, 4},
        {"\u0416", "\u0418", 0, 0},
        {"Smith", "\u0160mith", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // The forms "1" and "2" differ on purpose, which rules out code 3. Each pair is also tried
        // the other way round, because the codes must not depend on which name comes first.
        EXPECT_EQ(NameMatchCode(c.a, "1", c.b, "2"), c.name);
        EXPECT_EQ(NameMatchCode(c.b, "2", c.a, "1"), c.name);
        EXPECT_EQ(InitialsMatchCode(c.a, c.b), c.initials);
        EXPECT_EQ(InitialsMatchCode(c.b, c.a), c.initials);
    }
    EXPECT_TRUE(player("Zo\u00EB", "", "\u00C9clair").SameSurnameAs(player("Ann", "", "\u00E9CLAIR")));
    EXPECT_FALSE(player("Zo\u00EB", "", "\u00C9clair").SameSurnameAs(player("Ann", "", "Eclair")));

    // A pair's shared surname is written once whatever its case; familiar
    // names equal in another case have no other order.
    cPartnership pair;
    *pair.p1 = player("\u00C9mile", "", "\u00D8vre");
    *pair.p2 = player("\u00E9mile", "", "\u00F8VRE");
    // The shared surname appears in the spelling of the player named second, here with the small
    // first letter.
    EXPECT_EQ(pair.Name(5, true, false), "\u00C9mile & \u00E9mile \u00F8VRE");
    EXPECT_EQ(pair.Name(9, false, true), "");
}

namespace {
// Stands in for a form's label: a test puts typed text into it and reads back what SetControls
// wrote.
struct FakeLabel : cDateRange::Label {
    std::string text;
    explicit FakeLabel(std::string t = "") : text(std::move(t)) {}
    std::string Caption() const override { return text; }
    void SetCaption(const std::string& c) override { text = c; }
};
} // namespace

TEST(DateRange, ConditionsTextsAndLabels) {
    cDateRange r;
    FakeLabel from, to;
    // Empty labels mean no limit on either side, and then there is no condition at all.
    r.GetFromControls(from, to);
    EXPECT_FALSE(r.StartSpecified);
    EXPECT_FALSE(r.EndSpecified);
    EXPECT_EQ(r.WhereClause(), "");

    from.text = "1 Mar 2005";
    r.GetFromControls(from, to);
    // Dates are written as day numbers: 1 March 2005 is 38412, and 12 March, eleven days later, is
    // 38423.
    EXPECT_EQ(r.WhereClause(), "CompetitionDate >= 38412");
    from.text = "12 March 2005";
    to.text = "12 Mar 2005";
    r.GetFromControls(from, to);
    EXPECT_EQ(r.WhereClause(), "CompetitionDate >= 38423 And CompetitionDate <= 38423");
    // Text that is not a date drops the limit without raising an error. Writing the range back
    // then blanks that label and puts the start in its short form.
    to.text = "not a date";
    r.GetFromControls(from, to);
    EXPECT_FALSE(r.EndSpecified);
    r.SetControls(from, to);
    EXPECT_EQ(from.text, "12 Mar 2005");
    EXPECT_EQ(to.text, "");

    r.StartDate = dz::rt::DateSerial(2005, 3, 5);
    EXPECT_EQ(r.StartAsHTML(), "5<sup><small>th</small></sup>&nbsp;March&nbsp;2005");
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, whereas 21, 22 and 23 follow their
    // last digit.
    const std::pair<int, const char*> suffixes[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {11, "th"}, {12, "th"},
                                                    {13, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {31, "st"}};
    for (auto [day, suffix] : suffixes) {
        r.StartDate = dz::rt::DateSerial(2005, 1, day);
        EXPECT_NE(r.StartAsHTML().find(std::string("<sup><small>") + suffix + "<"), std::string::npos) << day;
    }
    // An end that is not specified is shown as today. The clock stands at noon, so the half day
    // must not disturb the date.
    dz::rt::setClockForTesting(dz::rt::DateSerial(2024, 6, 2) + 0.5);
    r.EndSpecified = false;
    EXPECT_EQ(r.EndAsHTML(), "2<sup><small>nd</small></sup>&nbsp;June&nbsp;2024");
    // The set clock outlasts the test body, so it is given back here; otherwise later tests would
    // still see June 2024.
    dz::rt::setClockForTesting(std::nullopt);
}

TEST(DateRange, EndsWithATimeOfDayAreTheirDays) {
    // 1 March to 12 March 2005, at every hour.
    for (const auto& t : dz::testing::kTimesOfDay) {
        SCOPED_TRACE(t.text);
        cDateRange r;
        r.StartSpecified = r.EndSpecified = true;
        // The limits must be cut to whole days. A start left at 38412.5 would shut out a
        // competition dated 38412, although it was held on the first day of the range.
        r.StartDate = 38412 + t.fraction;
        r.EndDate = 38423 + t.fraction;
        EXPECT_EQ(r.WhereClause(), "CompetitionDate >= 38412 And CompetitionDate <= 38423");
        FakeLabel from(std::string("1 Mar 2005 ") + t.text), to(std::string("12 Mar 2005 ") + t.text);
        // The same days arriving as typed text with a time must lead to the same condition.
        cDateRange typed;
        typed.GetFromControls(from, to);
        EXPECT_EQ(typed.WhereClause(), "CompetitionDate >= 38412 And CompetitionDate <= 38423");
    }
}
