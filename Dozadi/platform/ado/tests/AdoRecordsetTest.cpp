// Record sets: walking, adding, changing and deleting rows of a table and of
// a query.
#include "AdoFixture.h"

#include <optional>
#include <string>
#include <vector>

using namespace dz::ado;
namespace com = dz::com;
namespace stdfs = std::filesystem;

// Update leaves the row just added as the current one, so the next setValue or Delete goes to it
// without any move. The query must select ID, because that is the column by which the row is found
// again.
TEST_F(AdoTest, ANewRowChangedOrDeletedAtOnceFindsItsRow) {
    // The row of a query is found by its key, the counter the database gave.
    auto rs = conn.OpenRecordset("Select ID, CompetitionName, MasterPointsColour from Competitions",
                                 adOpenDynamic, adLockPessimistic);
    for (const char* name : {"One", "Two", "Three"}) {
        rs->AddNew();
        rs->setValue("CompetitionName", name);
        rs->Update();
    }
    // "Three" was added last and is still current, so the colour goes to ID 3 and the rows "One"
    // and "Two" keep a Null.
    rs->setValue("MasterPointsColour", std::int32_t{5});
    rs->Update();
    rs->AddNew();
    rs->setValue("CompetitionName", "Four");
    rs->Update();
    // Only ID 4, "Four", may go. A delete that found the wrong row would leave "4Four" in the list
    // built below, where "-" stands for a Null colour.
    rs->Delete();
    auto back = conn.OpenRecordset("Select ID, CompetitionName, MasterPointsColour from Competitions Order By ID");
    std::string rows;
    for (; !back->Eof(); back->MoveNext())
        rows += back->value("ID").toString() + back->value("CompetitionName").toString() + "/" +
                (back->value("MasterPointsColour").isNull() ? "-" : back->value("MasterPointsColour").toString()) + " ";
    EXPECT_EQ(rows, "1One/- 2Two/- 3Three/5 ");
}

// After Update the current row must show what the database filled in by itself: the ID from
// AUTOINCREMENT and the default of Active, neither of which the test sets.
TEST_F(AdoTest, AddNewGivesTheCounterAndDefaults) {
    auto rs = conn.OpenRecordset("Competitions", adOpenDynamic, adLockPessimistic, adCmdTableDirect);
    EXPECT_TRUE(rs->Eof());
    rs->AddNew();
    rs->Fields("CompetitionName") = Variant("Monday Pairs");
    rs->Update();
    EXPECT_EQ(rs->value("ID").toInt32(), 1);
    rs->AddNew();
    rs->Fields("CompetitionName") = Variant("Tuesday Pairs");
    rs->Update();
    EXPECT_EQ(rs->value("ID").toInt32(), 2);
    EXPECT_EQ(conn.lastInsertId(), 2);
    rs->Close();

    // A counter is never reused, even after the highest row is deleted.
    conn.Execute("Delete from Competitions where ID = 2");
    // The condition matches no row, yet the empty set still knows its columns and takes AddNew. ID
    // 2 was deleted, but AUTOINCREMENT goes on from the highest number it ever gave, so the new
    // row gets 3.
    auto again = conn.OpenRecordset("Select * from Competitions Where ID < 0", adOpenDynamic, adLockPessimistic);
    again->AddNew();
    again->setValue("CompetitionName", "Wednesday");
    again->Update();
    EXPECT_EQ(again->value("ID").toInt32(), 3);

    auto members = conn.OpenRecordset("Members", adOpenDynamic, adLockPessimistic, adCmdTable);
    members->AddNew();
    members->setValue("MembershipNumber", std::int32_t{9});
    members->Update();
    EXPECT_TRUE(members->value("Active").toBool());
}

// Each way of finding the row to change has its part here: by key through a query, by position in
// a table opened by name, and by all columns where the table has no key.
TEST_F(AdoTest, WalkingAndChangingRowsOfATableAndOfAQuery) {
    for (int i = 1; i <= 4; ++i)
        conn.Execute("Insert into Members (MembershipNumber, FirstName, Sex) Values (" + std::to_string(i) + ", 'N" +
                     std::to_string(i) + "', 0)");
    // A query that selects the key: rows are changed by key, also walking back.
    auto rs = conn.OpenRecordset("Select MembershipNumber, Sex from Members Order by MembershipNumber Desc",
                                 adOpenDynamic, adLockPessimistic);
    rs->MoveNext(); // 3
    rs->setValue("Sex", std::int16_t{1});
    rs->MovePrevious(); // the change is saved on moving; now at 4
    EXPECT_EQ(rs->value(0).toInt32(), 4);
    rs->setValue("Sex", std::int16_t{2});
    rs->Update();
    rs->Close();
    // Read in ascending order the list is 0, 0, 1, 2: member 3 got 1 through the move and member 4
    // got 2 through Update.
    auto check = conn.OpenRecordset("Select Sex from Members Order by MembershipNumber");
    std::vector<int> sexes;
    for (; !check->Eof(); check->MoveNext()) sexes.push_back(check->value(0).toInt32());
    EXPECT_EQ(sexes, (std::vector<int>{0, 0, 1, 2}));

    // Delete through a table opened by name.
    auto t = conn.OpenRecordset("Members", adOpenDynamic, adLockPessimistic, adCmdTableDirect);
    t->MoveNext();
    // Member 2 goes. The position stays on the gap it leaves, where no value can be read, and
    // MoveNext then reaches member 3. RecordCount leaves the deleted row out at once.
    t->Delete();
    expectError(adErrNoCurrentRecord, [&] { t->value("FirstName"); });
    t->MoveNext();
    EXPECT_EQ(t->value("MembershipNumber").toInt32(), 3);
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 3);

    // A query without the key cannot say which row to change.
    auto nokey = conn.OpenRecordset("Select FirstName from Members", adOpenDynamic, adLockPessimistic);
    // setValue is accepted; the missing key shows only when Update has to find the row. The change
    // is still pending after that error, so CancelUpdate drops it before the record set goes.
    nokey->setValue("FirstName", "X");
    expectError(E_FAIL, [&] { nokey->Update(); }, "Insufficient key column information");
    nokey->CancelUpdate();

    // A table without a key: rows are known by all their columns.
    conn.Execute("Insert into Results Values (1, 5, 50)");
    conn.Execute("Insert into Results Values (1, 6, 60)");
    auto res = conn.OpenRecordset("Select * from Results Order by Player", adOpenDynamic, adLockPessimistic);
    // The second row is player 6. It goes from 60 to 61.5 while player 5 keeps 50, so matching by
    // all columns met one row only.
    res->MoveNext();
    res->setValue("NetPercentage", 61.5);
    res->Update();
    auto r2 = conn.OpenRecordset("Select NetPercentage from Results Order by Player");
    EXPECT_DOUBLE_EQ(r2->value(0).toDouble(), 50);
    r2->MoveNext();
    EXPECT_DOUBLE_EQ(r2->value(0).toDouble(), 61.5);

    // A read-only record set refuses changes.
    auto ro = conn.OpenRecordset("Select * from Members");
    expectError(adErrFeatureNotAvailable, [&] { ro->setValue("Sex", std::int16_t{1}); });
}

// The ends of a set are positions of their own: stepping onto them raises no error, but reading a
// value there, or moving within an empty set, does.
TEST_F(AdoTest, MovingAboutARecordset) {
    for (int i = 1; i <= 3; ++i) conn.Execute("Insert into Members (MembershipNumber) Values (" + std::to_string(i) + ")");
    auto rs = conn.OpenRecordset("Select MembershipNumber from Members Order by 1", adOpenDynamic, adLockPessimistic);
    EXPECT_FALSE(rs->Bof());
    rs->MoveLast();
    EXPECT_EQ(rs->value(0).toInt32(), 3);
    rs->MovePrevious();
    rs->MovePrevious();
    EXPECT_EQ(rs->value(0).toInt32(), 1);
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    expectError(adErrNoCurrentRecord, [&] { rs->value(0); });
    rs->MoveFirst();
    EXPECT_EQ(rs->value(0).toInt32(), 1);
    EXPECT_EQ(rs->RecordCount(), 3);
    // A change still pending when the record set closes is saved.
    rs->setValue("MembershipNumber", std::int32_t{10});
    EXPECT_TRUE(rs->editing());
    rs->Close();
    EXPECT_EQ(conn.OpenRecordset("Select min(MembershipNumber) from Members")->value(0).toInt32(), 2);
    EXPECT_EQ(conn.OpenRecordset("Select max(MembershipNumber) from Members")->value(0).toInt32(), 10);

    // Without a cursor type the set is forward-only: once it has moved on, MoveFirst is refused.
    auto fwd = conn.OpenRecordset("Select * from Members");
    fwd->MoveNext();
    expectError(adErrFeatureNotAvailable, [&] { fwd->MoveFirst(); });
    auto none = conn.OpenRecordset("Select * from Members Where 1 = 0");
    EXPECT_TRUE(none->Eof());
    EXPECT_TRUE(none->Bof());
    expectError(adErrNoCurrentRecord, [&] { none->MoveNext(); });
}

// One list in memory, changed in step with the record set, says what each row must hold. The list
// left by the query's pass is the starting point of the pass over the table opened by name.
TEST_F(AdoTest, ALargeSetWalkedBothWaysWhileRowsChangeComeAndGo) {
    // Enough rows, and texts short and long, that the values as read span many
    // blocks; the rows changed, added and deleted are spread through them.
    auto text = [](int n) { return std::string(static_cast<std::size_t>(n % 13 == 0 ? 5000 + n : n % 40), 'a' + n % 26); };
    constexpr int kRows = 6000;
    {
        OwnTransaction tx(conn);
        for (int n = 1; n <= kRows; ++n)
            conn.Execute("Insert into Members (MembershipNumber, FirstName, Handicap, Notes) Values (?, ?, ?, ?)",
                         {Variant(n), Variant(text(n)), Variant(n / 4.0), n % 3 ? Variant(text(n + 1)) : Variant::null()});
        tx.commit();
    }
    struct Expected {
        int number;
        std::string name;
        double handicap;
        std::optional<std::string> notes;
    };
    std::vector<Expected> expected;
    for (int n = 1; n <= kRows; ++n)
        expected.push_back({n, text(n), n / 4.0, n % 3 ? std::optional(text(n + 1)) : std::nullopt});
    // The handicaps are quarters, which a double holds exactly, so comparing with == is sound. A
    // Null in Notes and an empty text count as different.
    auto matches = [&](Recordset& rs, const Expected& e) {
        return rs.value("MembershipNumber").toInt32() == e.number && rs.value("FirstName").toString() == e.name &&
               rs.value("Handicap").toDouble() == e.handicap &&
               (e.notes ? rs.value("Notes").toString() == *e.notes : rs.value("Notes").isNull());
    };
    for (int byName = 0; byName < 2; ++byName) {
        SCOPED_TRACE(byName ? "table" : "query");
        auto rs = byName ? conn.OpenRecordset("Members", adOpenKeyset, adLockOptimistic, adCmdTableDirect)
                         : conn.OpenRecordset("Select MembershipNumber, FirstName, Handicap, Notes from Members "
                                              "Order by MembershipNumber", adOpenKeyset, adLockOptimistic);
        std::vector<Expected> seen = expected; // what this record set should hold, in its order
        int at = 0;
        for (; !rs->Eof(); rs->MoveNext(), ++at) {
            ASSERT_LT(at, static_cast<int>(seen.size()));
            ASSERT_TRUE(matches(*rs, seen[at])) << "row " << at;
            Expected& e = seen[at];
            if (e.number % 97 == 0) { // deleted
                rs->Delete();
                // The negative number marks the row as deleted but leaves it in the list, so that
                // "at" still points to the same row as the record set. The marked rows are erased
                // after the walk.
                e.number = -e.number;
            } else if (e.number % 101 == 0) { // changed, then given up
                rs->setValue("FirstName", "given up");
                rs->setValue("Notes", Variant::null());
                rs->CancelUpdate();
            } else if (e.number % 89 == 0) { // changed
                // No Update follows; the MoveNext of the loop saves the change. Row 89 becomes
                // "changed lllllllll" with Notes set to Null.
                e.name = "changed " + e.name.substr(0, 20);
                e.notes = std::nullopt;
                rs->setValue("FirstName", e.name);
                rs->setValue("Notes", Variant::null());
            }
        }
        // Rows added at the end, one given up.
        for (int n = kRows + 1; n <= kRows + 3; ++n) {
            rs->AddNew();
            // The second pass adds 6011 and 6013, because 6001 and 6003 are in the table since the
            // first one and the key must be unique.
            rs->setValue("MembershipNumber", std::int32_t{n + byName * 10});
            rs->setValue("FirstName", text(n));
            rs->setValue("Handicap", 1.5);
            if (n == kRows + 2) {
                rs->CancelUpdate();
                continue;
            }
            rs->Update();
            seen.push_back({n + byName * 10, text(n), 1.5, std::nullopt});
        }
        std::erase_if(seen, [](const Expected& e) { return e.number < 0; });
        EXPECT_EQ(rs->RecordCount(), static_cast<long>(seen.size()));
        // Back from the end over every row, then forward again from the first.
        rs->MoveLast();
        // MovePrevious runs after the check of row 0 too, which is what brings the set to Bof.
        for (int i = static_cast<int>(seen.size()) - 1; i >= 0; --i, rs->MovePrevious()) {
            ASSERT_FALSE(rs->Bof());
            ASSERT_TRUE(matches(*rs, seen[i])) << "row " << i << " going back";
        }
        EXPECT_TRUE(rs->Bof());
        rs->MoveFirst();
        for (const Expected& e : seen) {
            ASSERT_TRUE(matches(*rs, e));
            rs->MoveNext();
        }
        EXPECT_TRUE(rs->Eof());
        rs->Close();
        // And the file holds the same rows.
        auto back = conn.OpenRecordset("Select MembershipNumber, FirstName, Handicap, Notes from Members "
                                       "Order by MembershipNumber");
        for (const Expected& e : seen) {
            ASSERT_FALSE(back->Eof());
            ASSERT_TRUE(matches(*back, e)) << e.number;
            back->MoveNext();
        }
        EXPECT_TRUE(back->Eof());
        expected = seen;
    }
}
