// The member commands: retire, recover, delete, partner, copy and the
// recalculation of handicaps, on a real club file; and through the running
// program, the pop-up menu's Retire.
#include "Tallyhall/members/MemberCommands.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "Tallyhall/testing/TallyhallTesting.h"

#include "platform/forms/Controls.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "platform/runtime/DateTime.h"

#include <QTest>

#include <map>
#include <vector>

namespace {

using namespace dz::forms;

// Runs the member commands on a small club file and checks the tables by SQL afterwards, then
// repeats Retire and Recover through the pop-up menu of a started program. The direct tests pass
// *g_cDatabase to the functions, queue the expected message boxes on script beforehand and read
// the outcome back with scalar(). Several also check that openCount() is back at zero, so that
// neither success nor failure leaves anything open. MemberCommandsProgram covers the way from the
// menu to the command and back to the list.
class MemberCommands : public tallyhalltest::ClubFixture {
protected:
    // Ann (1), Bob (2), Cy (3); pairs 1-2 and 2-3; results and master points
    // of Ann.
    void SetUp() override {
        // The extra columns and their values are appended to those addMember writes itself, so
        // both strings start with a comma and must match in order. Ann's WorkPhone is empty on
        // purpose: the copy test needs an empty field.
        addMember("Ann", "Smith", ", email, HouseID, Address, PostCode, HomePhone, WorkPhone, MobilePhone",
                  ", 'ann@example.org', '12', '1 High St', 'AB1 2CD', '0100', '', '0300'");
        addMember("Bob", "Jones", ", email, HomePhone", ", 'bob@example.org', '0999'");
        addMember("Cy", "Young");
        sql("Insert into Partnerships (LowerPlayer, HigherPlayer, Handicap, Active) Values (1, 2, 50, 1)");
        sql("Insert into Partnerships (LowerPlayer, HigherPlayer, Handicap, Active) Values (2, 3, 50, 1)");
        // Ann is the player in competition 1 and the partner in competition 2, so a delete has to
        // deal with her in both columns.
        sql("Insert into Results (Competition, Player, Partner, NetPercentage) Values (1, 1, 2, 55)");
        sql("Insert into Results (Competition, Player, Partner, NetPercentage) Values (2, 3, 1, 45)");
        sql("Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints) Values (1, 1, 6)");
        sql("Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints) Values (1, 2, 6)");
    }
    // Gives "1-2,2-3" for the starting data. The inner query fixes the order before group_concat
    // joins the rows; with no active pair the result is the text "NULL".
    std::string activePairs() {
        return scalar("Select group_concat(LowerPlayer || '-' || HigherPlayer) from "
                      "(Select * from Partnerships Where Active <> 0 Order By 1, 2)");
    }
};

TEST_F(MemberCommands, RetireTakesThePartnershipsAlongAndRecoverLeavesThemRetired) {
    RetireMember(*g_cDatabase, 2);
    EXPECT_EQ(scalar("Select Active from Members Where MembershipNumber = 2"), "0");
    // Bob is in both pairs, so retiring him leaves no active one.
    EXPECT_EQ(activePairs(), "NULL");
    RecoverMember(*g_cDatabase, 2);
    EXPECT_EQ(scalar("Select Active from Members Where MembershipNumber = 2"), "1");
    EXPECT_EQ(activePairs(), "NULL");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(MemberCommands, DeleteAsksAndKeepsTheResultsWithNoMember) {
    const std::string question = "Are you sure you wish to permanently delete club member Ann Smith?\r\n\r\n"
                                 "If you proceed, all information associated with this member, such as past "
                                 "results, master points etc, will be permanently destroyed.\r\n\r\nProceed?";
    // Refused first: the function returns false and the counts are as before. The same question is
    // then answered with OK.
    script.expectBox("Delete Member", question, vbCancel);
    EXPECT_FALSE(PermanentlyDeleteMember(*g_cDatabase, 1, "Ann Smith"));
    EXPECT_EQ(scalar("Select count(*) from Members"), "3");
    EXPECT_EQ(scalar("Select count(*) from MasterPoints"), "2");

    script.expectBox("Delete Member", question, vbOK);
    EXPECT_TRUE(PermanentlyDeleteMember(*g_cDatabase, 1, "Ann Smith"));
    EXPECT_EQ(scalar("Select count(*) from Members Where MembershipNumber = 1"), "0");
    // Only Bob's points are left, which shows that the delete went by member and not by
    // competition.
    EXPECT_EQ(scalar("Select group_concat(MembershipNumber) from MasterPoints"), "2");
    EXPECT_EQ(activePairs(), "2-3");
    // The rows stay for the sake of the other player, with -1 in place of Ann: 1/2 becomes -1/2
    // and 3/1 becomes 3/-1.
    EXPECT_EQ(scalar("Select group_concat(Player || '/' || Partner) from (Select * from Results Order By Competition)"),
              "-1/2,3/-1");
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(MemberCommands, AFailureHalfwayChangesNothingAndIsShown) {
    // The results table has gone: the master points and partnerships
    // already deleted by then come back.
    sql("Drop Table Results");
    // Part of the text is enough to match a box; the full question is checked in the test before.
    script.expectBox("Delete Member", "Ann Smith", vbOK);
    script.expectBox("Tallyhall", "Results", vbOK);
    // The command's own result is dropped inside the lambda, so this false comes from
    // RunMemberCommand, which catches the failure and shows it in the second box.
    EXPECT_FALSE(RunMemberCommand([] { PermanentlyDeleteMember(*g_cDatabase, 1, "Ann Smith"); }));
    EXPECT_EQ(scalar("Select count(*) from MasterPoints"), "2");
    EXPECT_EQ(activePairs(), "1-2,2-3");
    EXPECT_EQ(scalar("Select count(*) from Members"), "3");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(MemberCommands, PartnerReportsSuccessAndEachRefusal) {
    script.expectBox("Created partnership", "Regular partnership created.", vbOK);
    // Given as 3 and 1 but listed as 1-3: the smaller number is stored as LowerPlayer, whatever
    // the order of the arguments.
    EXPECT_TRUE(PartnerMembers(*g_cDatabase, 3, 1));
    EXPECT_EQ(activePairs(), "1-2,1-3,2-3");
    struct Case {
        std::int32_t a, b;
        const char* text;
    } cases[] = {{1, 2, "Partnership already exists"}, {2, 2, "You cannot partner a player with themself."}};
    for (const Case& c : cases) {
        script.expectBox("Failed to create partnership", c.text, vbOK);
        EXPECT_FALSE(PartnerMembers(*g_cDatabase, c.a, c.b)) << c.text;
    }
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(MemberCommands, CopyOverwritesEveryContactFieldEmptyOnesIncluded) {
    script.expectBox("Attributes copied", "Addresss, email address and telephone numbers successfully copied.", vbOK);
    // From member 1 to member 2. Comparing the two rows field by field also covers the empty
    // WorkPhone.
    EXPECT_TRUE(CopyMemberAttributes(*g_cDatabase, 1, 2));
    for (const char* field : {"HouseID", "Address", "PostCode", "HomePhone", "WorkPhone", "MobilePhone", "email"})
        EXPECT_EQ(scalar(std::string("Select ") + field + " from Members Where MembershipNumber = 2"),
                  scalar(std::string("Select ") + field + " from Members Where MembershipNumber = 1"))
            << field;
    // Bob's own 0999 has been overwritten, while his name on the next line is not among the copied
    // fields.
    EXPECT_EQ(scalar("Select HomePhone from Members Where MembershipNumber = 2"), "0100");
    EXPECT_EQ(scalar("Select FirstName from Members Where MembershipNumber = 2"), "Bob");

    script.expectBox("Failed to read attributes", "Failed to read addresses etc. for member 77", vbOK);
    EXPECT_FALSE(CopyMemberAttributes(*g_cDatabase, 77, 2));
    // Still the value from the first copy: a source that cannot be read must not blank the target.
    EXPECT_EQ(scalar("Select HouseID from Members Where MembershipNumber = 2"), "12");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(MemberCommands, RecalculationStoresEveryActiveHandicapForTomorrow) {
    // Takes Cy and the pair 2-3 out of the calculation; their handicaps must stay as they are.
    sql("Update Members Set Active = 0 Where MembershipNumber = 3");
    sql("Update Partnerships Set Active = 0 Where LowerPlayer = 2");
    std::vector<std::string> calls;
    auto calculate = [&](std::int32_t a, std::int32_t b, double, bool individual) {
        calls.push_back(std::to_string(a) + "," + std::to_string(b) + (individual ? "i" : "p"));
        // Another connection reads while the calculation runs, as the server does.
        EXPECT_NE(tallyhalltest::sqlScalar(clubHost(), "Select count(*) from Members"), "");
        // A different value for each call, so a result stored in the wrong row shows up. Single
        // members come with -1 as partner: member 1 gets 40 + 1 - 1 = 40, member 2 gets 41, the
        // pair 1-2 gets 43.
        return 40.0 + a + b;
    };
    const RecalculatedCounts counts = RecalculateHandicaps(*g_cDatabase, calculate, 45000);
    // Members are calculated first, then pairs, and the inactive ones are never asked for.
    EXPECT_EQ(calls, (std::vector<std::string>{"1,-1i", "2,-1i", "1,2p"}));
    EXPECT_EQ(scalar("Select group_concat(Handicap) from (Select Handicap from Members Order By MembershipNumber)"),
              "40.0,41.0");
    EXPECT_EQ(scalar("Select Handicap from Members Where MembershipNumber = 3"), "NULL");
    EXPECT_EQ(scalar("Select Handicap from Partnerships Where LowerPlayer = 1"), "43.0");
    EXPECT_EQ(scalar("Select Handicap from Partnerships Where LowerPlayer = 2"), "50.0");
    EXPECT_EQ(counts.members, 2);
    EXPECT_EQ(counts.partnerships, 1);

    // Whatever the time of day, the day after.
    dz::rt::setClockForTesting(45000.99);
    // The time is cut off before the day is added: 45000.99 gives 45000 + 1. Rounding first would
    // give 45002.
    EXPECT_EQ(RecalculationDate(), 45001.0);
    // The test clock is shared by the whole process and has to be released for the tests that
    // follow.
    dz::rt::setClockForTesting(std::nullopt);
}

TEST(RecalculatedTextTest, CountsAndWords) {
    // Partnerships are left out altogether when there are none, but zero members are still named,
    // in the plural.
    struct Case {
        std::int16_t members, pairs;
        const char* text;
    } cases[] = {{1, 0, "Updated handicaps for 1 member."},
                 {0, 0, "Updated handicaps for 0 members."},
                 {2, 1, "Updated handicaps for 2 members and 1 partnership."},
                 {3, 4, "Updated handicaps for 3 members and 4 partnerships."}};
    for (const Case& c : cases) EXPECT_EQ(RecalculatedText({c.members, c.pairs}), c.text);
}

// ---- through the running program ------------------------------------------------------

class MemberCommandsProgram : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        folder = useClub("Hazel Club");
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                        "Values (1, 'Ann', '', 'Smith', 1), (2, 'Bob', '', 'Adams', 1)");
        start();
        ASSERT_TRUE(running());
    }
    NamePicker* list() { return main().memberList(); }
    // A missing entry is a normal answer here and no failure, since the test below expects the
    // retired member to be gone.
    int indexOf(const std::string& text) {
        for (int i = 0; i < list()->ListCount(); ++i)
            if (list()->ItemText(i) == text) return i;
        return -1;
    }
    // Right-clicks an entry and chooses the pop-up's item.
    void choose(const std::string& text, const std::string& itemName) {
        const int i = indexOf(text);
        // A fatal check in a helper leaves only the helper; it keeps the click from being aimed at
        // entry -1.
        ASSERT_GE(i, 0) << text;
        script.expectPopup("mnuFloater", itemName);
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, list()->itemRect(i).center());
    }
    std::string folder;
};

TEST_F(MemberCommandsProgram, RetireHidesTheMemberUntilRetiredMembersAreIncluded) {
    choose("Bob Adams", "mnuRetireMember");
    EXPECT_EQ(indexOf("Bob Adams"), -1);
    main().control<CheckBox>("IncludeInactive")->setValue(vbChecked);
    const int i = indexOf("Bob Adams");
    ASSERT_GE(i, 0);
    EXPECT_NE(list()->ItemRetired(i), 0);

    // The box is still ticked, so Bob stays listed before and after; only his retired mark goes
    // back to 0.
    choose("Bob Adams", "mnuRecover");
    EXPECT_EQ(list()->ItemRetired(indexOf("Bob Adams")), 0);
    EXPECT_EQ(script.pending(), 0u);
}

} // namespace
