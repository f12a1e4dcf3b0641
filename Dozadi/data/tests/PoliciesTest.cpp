// Subscription policies.
#include "DataTestSupport.h"

#include "data/cPolicies.h"
#include "platform/runtime/DateTime.h"

using namespace datatest;
using dz::rt::DateSerial;

namespace {

// The base fixture owns db, so it exists before policies takes its address and lives until
// policies has gone.
class PoliciesTest : public OpenClubTest {
protected:
    cPolicies policies{&db};
};

} // namespace

TEST_F(PoliciesTest, StandardAlwaysExists) {
    // Positions start at 1, and Standard holds the first one even before the table has been read.
    EXPECT_EQ(policies.count(), 1);
    EXPECT_EQ(policies.MemberType(1), "Standard");
    // Reading an empty table also writes the Standard row to it, as the query below shows.
    policies.Read();
    EXPECT_EQ(policies.count(), 1);
    EXPECT_DOUBLE_EQ(policies.Amount(1), 0);
    EXPECT_EQ(q("SELECT MemberType || '/' || Subs || '/' || SpecificDate FROM ClubPolicies"), "Standard/0.0/0");
    // Neither call removes anything: 1 is Standard, which has to stay, and 0 is no position.
    policies.Delete(1);
    policies.Delete(0);
    EXPECT_EQ(policies.count(), 1);
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(PoliciesTest, RowsAreMergedByNameWithoutRegardToCase) {
    sqlExec(clubHost(), "INSERT INTO ClubPolicies VALUES ('Junior', 10, 1, 38412), ('standard', 25, 0, 0), "
                        "('JUNIOR', 12, 1, 38413)");
    // Standard keeps position 1 although its row comes second. The row spelt "standard" counts as
    // that policy, so no further row is written.
    policies.Read();
    ASSERT_EQ(policies.count(), 2);
    EXPECT_EQ(policies.MemberType(1), "Standard");
    EXPECT_DOUBLE_EQ(policies.Amount(1), 25);
    EXPECT_EQ(policies.MemberType(2), "Junior");
    EXPECT_DOUBLE_EQ(policies.Amount(2), 12); // the second row wins
    EXPECT_DOUBLE_EQ(policies.DueDate(2), 38413);
    EXPECT_EQ(policies.Find("junior"), 2);
    EXPECT_EQ(policies.Find("Senior"), -1);
    EXPECT_EQ(q("SELECT count(*) FROM ClubPolicies"), "3"); // nothing added
    policies.Save();
    // Save updates the rows by name, so both Junior rows now hold the merged amount of 12.
    EXPECT_EQ(q("SELECT group_concat(Subs) FROM ClubPolicies WHERE MemberType = 'Junior' COLLATE NOCASE"), "12.0,12.0");

    // Deleting the merged policy takes both of its rows out at the next Save. The other row keeps
    // the spelling it had in the file.
    policies.Delete(2);
    policies.Add("Senior", 30, false, 0);
    policies.Save();
    EXPECT_EQ(q("SELECT group_concat(MemberType || '=' || Subs, ',') FROM (SELECT * FROM ClubPolicies ORDER BY rowid)"),
              "standard=25.0,Senior=30.0");
    cPolicies again(&db);
    again.Read();
    EXPECT_EQ(again.count(), 2);
    EXPECT_EQ(again.MemberType(2), "Senior");
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(PoliciesTest, AddCopyAndDueDates) {
    policies.Add("Junior", 10, true, DateSerial(2004, 4, 1));
    try {
        // The check for an existing name sets case aside, and the refused policy is not added.
        policies.Add("JUNIOR", 5, false, 0);
        ADD_FAILURE();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.description(), "Policy JUNIOR already exists");
        EXPECT_EQ(e.source(), "cPolicies");
    }
    EXPECT_EQ(policies.count(), 2);
    auto copy = policies.Clone();
    // The clone holds its own amounts: 99 in the copy leaves the 10 here untouched until CopyFrom
    // brings it over.
    copy->setAmount(2, 99);
    EXPECT_DOUBLE_EQ(policies.Amount(2), 10);
    policies.CopyFrom(*copy);
    EXPECT_DOUBLE_EQ(policies.Amount(2), 99);

    // 29 February is moved to 1 March, a day that every year has.
    policies.setDueDate(2, DateSerial(2004, 2, 29));
    EXPECT_DOUBLE_EQ(policies.DueDate(2), DateSerial(2004, 3, 1));
    EXPECT_EQ(policies.DateString(2), "1 Mar");

    policies.setDueDate(2, DateSerial(2004, 4, 1));
    struct Case { double today; double expected; };
    // With a date of its own the policy falls due on that day whatever the joining date, and today
    // still counts: on 1 April 2024 the answer is that same day, even at six in the evening.
    const Case fixed[] = {
        {DateSerial(2024, 3, 31), DateSerial(2024, 4, 1)},
        {DateSerial(2024, 4, 1), DateSerial(2024, 4, 1)},
        {DateSerial(2024, 4, 2), DateSerial(2025, 4, 1)},
    };
    for (const auto& c : fixed) {
        dz::rt::setClockForTesting(c.today + 0.75);
        EXPECT_DOUBLE_EQ(policies.NextDueDate(2, DateSerial(2001, 6, 10)), c.expected);
    }
    // Standard has no such date, so the anniversary of joining is used. Here today does not count:
    // on 10 June 2024 the next one is 10 June 2025.
    const Case anniversary[] = {
        {DateSerial(2024, 6, 9), DateSerial(2024, 6, 10)},
        {DateSerial(2024, 6, 10), DateSerial(2025, 6, 10)},
    };
    for (const auto& c : anniversary) {
        dz::rt::setClockForTesting(c.today + 0.25);
        EXPECT_DOUBLE_EQ(policies.NextDueDate(1, DateSerial(2001, 6, 10)), c.expected);
    }
    dz::rt::setClockForTesting(std::nullopt);
}
