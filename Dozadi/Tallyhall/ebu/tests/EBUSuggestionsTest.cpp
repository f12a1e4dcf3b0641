/*
 * Checks the object that holds the possible EBU entries for one member and makes the texts shown
 * for them. Candidates are added in order and numbered from 1, and -1 stands for the selected one.
 * With nothing selected, -1 gives "Non member" and blank details. Methods differ on a number
 * outside the range: some answer with an empty text, others raise error 9, and callers depend on
 * which does which.
 */
#include "Tallyhall/ebu/EBUSuggestions.h"

#include "platform/testing/ErrorOf.h"

#include <gtest/gtest.h>

TEST(EBUSuggestions, ANewObjectHasNoCandidate) {
    cEBUSuggestions s;
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.Selected(), -1);
    EXPECT_EQ(s.Suggestion(-1), "Non member");
    EXPECT_EQ(s.Location(-1), "");
    EXPECT_EQ(s.CountyCode(-1), "");
    EXPECT_EQ(dz::testing::errorOf([&] { s.EBUNumber(1); }), 9);
}

TEST(EBUSuggestions, TextsOfTheCandidates) {
    cEBUSuggestions one;
    one.Add(123, "Ann", "Lee", "Ashby", "AB");
    EXPECT_EQ(one.Suggestion(1), "123: Ann Lee");
    EXPECT_EQ(one.MenuText(1), "123: Ann Lee (Ashby)");
    EXPECT_EQ(one.ListText(1), "Ann Lee Ashby, AB: 123");

    cEBUSuggestions three;
    three.Add(7, "Bob", "Lee", "", "CD");
    three.Add(123, "Ann", "Lee", "Ashby", "AB");
    three.Add(9, "Cy", "Lee", "Derby", "DE");
    // From here -1 means candidate 2, so the calls with -1 below give 123, Ann and Ashby.
    three.setSelected(2);
    EXPECT_EQ(three.Suggestion(-1), "123: Ann Lee...");
    EXPECT_EQ(three.Suggestion(1), "7: Bob Lee...");
    EXPECT_EQ(three.EBUNumber(-1), 123);
    EXPECT_EQ(three.FirstName(-1), "Ann");
    EXPECT_EQ(three.LastName(3), "Lee");
    EXPECT_EQ(three.Location(-1), "Ashby");
    EXPECT_EQ(three.CountyCode(3), "DE");
    // An empty location still leaves its brackets in the menu text.
    EXPECT_EQ(three.MenuText(1), "7: Bob Lee ()");
    // The numbers just below and just above the valid range 1 to 3.
    for (std::int16_t outside : {std::int16_t(0), std::int16_t(4)}) {
        EXPECT_EQ(three.Location(outside), "") << outside;
        EXPECT_EQ(three.CountyCode(outside), "") << outside;
        EXPECT_EQ(dz::testing::errorOf([&] { three.FirstName(outside); }), 9) << outside;
    }
    // The menu takes n as given: a negative n is no candidate.
    EXPECT_EQ(dz::testing::errorOf([&] { three.MenuText(-1); }), 9);
}
