// What differs in the membership server's build of the data layer.
#include "DataTestSupport.h"

#include "data/cPartnership.h"

using namespace datatest;

TEST_F(ClubTest, TheServerBuildNeitherAddsNorWritesTheBboName) {
    makeOldLayout(clubHost());
    // The server's build still upgrades the file and shows the message.
    script.expectTitle("Database Update Required", dz::forms::vbOK);
    cDatabase db;
    db.setDatabaseFolder(folder);
    // The old layout already holds members 1 to 3, so the new one is number 4.
    EXPECT_EQ(addMember(db, "Ann", "Lee"), 4);
    // The missing bboname alone could also mean that no upgrade ran; finding Title rules that out.
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT count(*) FROM pragma_table_info('Members') WHERE name = 'bboname'"), "0");
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT count(*) FROM pragma_table_info('Members') WHERE name = 'Title'"), "1");
    EXPECT_EQ(db.GetFullName(4), "Ann Lee");
}

TEST_F(ClubTest, TheServerBuildWorksOnANewFileWithTheColumnPresent) {
    newClubFile();
    cDatabase db;
    db.setDatabaseFolder(folder);
    EXPECT_EQ(addMember(db, "Ann", "Lee"), 1);
    // The column exists in a new file, but adding a member leaves it Null, which the query turns
    // into "unset".
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT ifnull(bboname, 'unset') FROM Members"), "unset");
}

TEST(ServerPairNames, ThePairsOwnNameInEveryFormatButTen) {
    cPartnership pair;
    pair.p1->SetNameComponents("John", "", "Smith");
    pair.p2->SetNameComponents("Mary", "", "Smith");
    pair.KnownAs = "The Twins";
    // Here the pair's own name also replaces the players' names in formats 5 and 7, unlike in
    // NamesTest.cpp. Format 10 puts the surname first and still needs the real names.
    EXPECT_EQ(pair.Name(5, true, false), "The Twins");
    EXPECT_EQ(pair.Name(7, false, false), "The Twins");
    EXPECT_EQ(pair.Name(5, false, true), "");
    EXPECT_EQ(pair.Name(10, true, false), "Smith, John & Mary");
    pair.KnownAs.clear();
    EXPECT_EQ(pair.Name(5, true, false), "John & Mary Smith");
}
