// The members logic without windows: folder texts, the pop-up menu's state,
// colour matching, and club details stored with line breaks.
#include "Tallyhall/members/MembersLogic.h"

#include "Tallyhall/testing/TallyhallTesting.h"

namespace {

TEST(MembersLogic, AbsoluteFolders) {
    // A folder counts as absolute with a character, a colon and a slash of either kind, or with
    // two backslashes followed by something. So "C:" and "C:x" fail for want of the slash, and
    // "\\\\" alone fails for want of a name. The character before the colon need not be a letter,
    // as "1:\\" shows.
    const std::pair<const char*, bool> cases[] = {
        {"C:\\", true},       {"C:/", true},          {"c:\\x", true},  {"\\\\server\\share", true},
        {"\\\\s", true},      {"C:", false},          {"C:x", false},   {"Club\\Data", false},
        {"", false},          {"\\x\\y", false},      {"1:\\", true},   {"\\\\", false},
    };
    for (const auto& [folder, absolute] : cases) EXPECT_EQ(IsAbsoluteFolder(folder), absolute) << folder;
    EXPECT_EQ(ExistCaptionText(FolderState::NotAbsolute),
              "Database folder must be an absolute full path commencing with drive letter colon backslash.");
}

TEST(MembersLogic, MemberMenuState) {
    // Partnering needs two different, active members. Copying needs a different member as source,
    // who may be retired, but the right-clicked member must be active. Retire and recover exclude
    // each other and follow the right-clicked member; email follows the address alone.
    struct Case {
        int context;
        bool contextRetired;
        const char* email;
        int selected;
        bool selectedRetired;
        bool retire, recover, partner, copy, emailEnabled;
    };
    // A selection of -1 means none, while 0 is a real member, so a test for "greater than zero"
    // would break the last three cases.
    const Case cases[] = {
        {1, false, "a@b", -1, false, true, false, false, false, true},  // nothing selected
        {1, false, "", 1, false, true, false, false, false, false},     // the selected member itself
        {1, false, "", 0, false, true, false, true, true, false},       // another active member selected
        {1, false, "", 0, true, true, false, false, true, false},       // a retired member selected
        {1, true, "x@y", 0, false, false, true, false, false, true},    // a retired member right-clicked
    };
    for (const auto& c : cases) {
        const MemberMenuState m =
            MemberMenuFor(c.context, c.contextRetired, "Bob & Co", "Bob & Co (event)", c.email, c.selected,
                          c.selectedRetired, "Ann");
        SCOPED_TRACE(std::to_string(c.context) + " " + std::to_string(c.selected));
        EXPECT_EQ(m.retireVisible, c.retire);
        EXPECT_EQ(m.recoverVisible, c.recover);
        EXPECT_EQ(m.partnerVisible, c.partner);
        EXPECT_EQ(m.copyVisible, c.copy);
        EXPECT_EQ(m.emailEnabled, c.emailEnabled);
        // Without an address the caption drops the name and is just "&Email".
        EXPECT_EQ(m.emailCaption, c.emailEnabled ? "&Email Bob & Co" : "&Email");
        // The captions that name the selected member are compared only in the cases where their
        // items are visible.
        if (c.partner) {
            EXPECT_EQ(m.partnerCaption, "&Partner Ann with Bob & Co (event)");
        }
        if (c.copy) {
            EXPECT_EQ(m.copyCaption, "&Copy address etc. from Ann");
        }
    }
}

// Both the value and the name must match, the name without regard to case; -1 means no match. The
// values carry blue in the high byte and red in the low one, so 0x0000C0 is a red, yet the darker
// 0x000080 is not accepted as "Red".
TEST(MembersLogic, RetiredColourMatching) {
    EXPECT_EQ(MatchRetiredColour(0xFF0000, "Blue"), 0);
    EXPECT_EQ(MatchRetiredColour(0xFF0000, "bLUE"), 0);
    EXPECT_EQ(MatchRetiredColour(0x008000, "Green"), 1);
    EXPECT_EQ(MatchRetiredColour(0x0000C0, "Red"), 2);
    EXPECT_EQ(MatchRetiredColour(0x000080, "Red"), -1);
    EXPECT_EQ(MatchRetiredColour(0xFF0000, "Green"), -1);
}

class ClubLogic : public tallyhalltest::ClubFixture {};

TEST_F(ClubLogic, ClubTextsWithLineBreaksAndPercentsReadBackAsTyped) {
    // The name holds "%c" as typed, which is also the stored form of a carriage return. Storing
    // the percent sign as %p keeps them apart: "Oak%club" becomes "Oak%pclub", and the line break
    // becomes "%c%l".
    const std::string name = "Oak%club\r\nannexe";
    EXPECT_EQ(StoreClubDetails("", name, "50%", "EBU"), name);
    EXPECT_EQ(g_cDatabase->LatestClubName(), name);
    EXPECT_EQ(LatestClubNumber(*g_cDatabase), "50%");
    EXPECT_EQ(scalar("Select ClubName from ClubNames"), "Oak%pclub%c%lannexe");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(ClubLogic, LoadClubDetailsReadsTheLatestRow) {
    sql("Insert Into ClubNames (ClubName, ClubEBUNumber) Values ('Old', '1')");
    sql("Insert Into ClubNames (ClubName, ClubEBUNumber) Values ('New', '2')");
    const ClubIdentity club = LoadClubDetails(*g_cDatabase);
    EXPECT_EQ(club.Name, "New");
    EXPECT_EQ(club.Number, "2");
    // The same details are read by file path as well; a file that is not there yields an empty
    // name instead of an error.
    EXPECT_EQ(ReadClubDetailsReadOnly(folder + "\\ClubMembers.mdb").Name, "New");
    EXPECT_EQ(ReadClubDetailsReadOnly("C:\\Nothing\\ClubMembers.mdb").Name, "");
}

} // namespace
