// Members and partnerships: numbering, the inserted row, name-uniqueness
// flags, look-ups and regular partnerships.
#include "DataTestSupport.h"

#include "platform/outside/NameFuzzer.h"
#include "platform/runtime/CaseFold.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"
#include "platform/testing/ErrorOf.h"
#include "platform/testing/TimesOfDay.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace datatest;

namespace {

class MembersTest : public OpenClubTest {
protected:
    // Reads one column as it is stored, over a separate read-only connection. It sees committed
    // data only, and text still carries its escapes. A member who does not exist gives an empty
    // string.
    std::string col(int id, const std::string& column) {
        return sqlScalar(clubHost(), "SELECT " + column + " FROM Members WHERE MembershipNumber = " + std::to_string(id));
    }
};

} // namespace

// The next number is one more than the highest in use, and gaps are not filled: after 7 comes 8,
// and once 5 has been asked for the next is 9, while 6 stays free.
TEST_F(MembersTest, NumbersAreTheNextFreeOrTheOneAskedFor) {
    EXPECT_EQ(db.NextAvailableMemberNo(), 1);
    EXPECT_EQ(addMember(db, "Ann", "Lee"), 1);
    EXPECT_EQ(addMember(db, "Bob", "Ray"), 2);
    EXPECT_EQ(addMember(db, "Cat", "Fox", "", 7), 7);
    EXPECT_EQ(addMember(db, "Dan", "Orr"), 8);
    EXPECT_EQ(addMember(db, "Eve", "Ash", "", 5), 5);
    EXPECT_EQ(db.NextAvailableMemberNo(), 9);
    EXPECT_TRUE(db.MemberExists(5));
    EXPECT_FALSE(db.MemberExists(6));
}

TEST_F(MembersTest, NoNumberIsHandedOutPastTheLastOne) {
    constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max();
    // Asking for 2147483646 leaves exactly one number above the highest.
    addMember(db, "Ann", "Lee", "", last - 1);
    // The last number is still free and is handed out.
    EXPECT_EQ(db.NextAvailableMemberNo(), last);
    EXPECT_EQ(addMember(db, "Bob", "Ray"), last);
    // Lists all members as number and surname, so one comparison shows whether a refused call has
    // changed anything.
    const std::string members = "Select group_concat(MembershipNumber || ':' || LastName, ' ') From Members";
    const std::string before = q(members);
    const struct {
        const char* what;
        std::function<void()> call;
    } calls[] = {{"next number", [&] { db.NextAvailableMemberNo(); }},
                 {"member without a number", [&] { addMember(db, "Cat", "Fox"); }}};
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        // Only a holder: errorOf fills it with the error that the call raised.
        dz::com::Error e(0, "", "");
        EXPECT_EQ(dz::testing::errorOf(c.call, &e), dz::com::vbObjectError);
        EXPECT_EQ(e.source(), "cDatabase");
        EXPECT_EQ(e.description(), "No membership number is left after 2147483647.");
        EXPECT_EQ(q(members), before);
        EXPECT_EQ(db.openCount(), 0);
    }
    // A number asked for is still taken.
    EXPECT_EQ(addMember(db, "Cat", "Fox", "", 5), 5);

    // A number beyond any membership number, written by another program, is
    // refused the same way rather than read as none.
    sqlExec(clubHost(), "Delete From Members Where MembershipNumber <> 5");
    // SQLite integers have 64 bits, so the file takes a number that a 32-bit member number cannot
    // hold.
    sqlExec(clubHost(), "Insert into Members (MembershipNumber, FirstName, LastName) Values (3000000000, 'Dee', 'Orr')");
    dz::com::Error e(0, "", "");
    EXPECT_EQ(dz::testing::errorOf([&] { addMember(db, "Eve", "Ash"); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.description(), "No membership number is left after 2147483647.");
    // The refused call has added nothing beside the two rows.
    EXPECT_EQ(q(members), "5:Fox 3000000000:Orr");
}

// Each date is given with each time of day, and the file must hold the bare day number. A time
// kept or rounded up would show as a fraction or as the next day.
TEST_F(MembersTest, ANewMembersDatesAreTheDaysTheyFallOnAtAnyHour) {
    // 6 May 2024 joined, 8 May paid, 6 May 2025 due, born 1 January 1800.
    const double joined = 45418, paid = 45420, due = 45783, born = -36522;
    // Gives each member a different first name: AnnA, AnnB and so on.
    char letter = 'A';
    for (const auto& t : dz::testing::kTimesOfDay) {
        SCOPED_TRACE(t.text);
        auto at = [&](double day) { return dz::rt::combineDateTime(day, t.fraction); };
        std::int32_t n = db.AddMember("", std::string("Ann") + letter++, "", "Lee", 50, "Standard", at(joined), at(paid),
                                      at(due), 0, 0, "", 0, at(born), "", "", "", "", "", "", "", "", "", false, "");
        // All four columns are joined into one text. The birth date lies before day zero, where
        // the time is counted away from zero and rounding down would give the day before.
        EXPECT_EQ(col(n, "DateOfJoining || '|' || SubsPaid || '|' || SubsDue || '|' || DOB"),
                  "45418|45420|45783|-36522");
    }
}

// Nearly every argument has a value of its own, so two that were swapped on their way into the SQL
// would land in the wrong column and show.
TEST_F(MembersTest, TheInsertedRowHoldsEveryValue) {
    std::int32_t id = db.AddMember("Mrs", "Siobhan", "M", "O'Hara", 47.5, "Junior", 40000, 40100, 40365, 12.5, 0,
                                   "Shiv", 2, 25000, "EBU123", "Rose Cottage", "1 High St\r\nTown", "AB1 2CD",
                                   "s@example.org", "0100", "0200", "0300", "50% of\r\nthe time", true, "shiv99");
    EXPECT_EQ(id, 1);
    db.OpenDB();
    auto rs = db.OpenRecordset("Select * from Members");
    EXPECT_EQ(cDatabase::GetTextField(rs, "LastName", false, ""), "O'Hara");
    EXPECT_EQ(cDatabase::GetTextField(rs, "Notes", false, ""), "50% of\r\nthe time");
    EXPECT_EQ(cDatabase::GetTextField(rs, "Address", false, ""), "1 High St\r\nTown");
    EXPECT_EQ(cDatabase::GetTextField(rs, "Title", false, ""), "Mrs");
    EXPECT_EQ(cDatabase::GetTextField(rs, "KnownAs", false, ""), "Shiv");
    EXPECT_EQ(cDatabase::GetTextField(rs, "bboname", false, ""), "shiv99");
    EXPECT_EQ(cDatabase::GetTextField(rs, "MemberType", false, ""), "Junior");
    EXPECT_EQ(cDatabase::GetNumericField(rs, "Sex", 0), 2);
    EXPECT_DOUBLE_EQ(cDatabase::GetNonIntegerField(rs, "AmountOwing", 0), 12.5);
    EXPECT_DOUBLE_EQ(cDatabase::GetNonIntegerField(rs, "Handicap", 0), 47.5);
    EXPECT_DOUBLE_EQ(cDatabase::GetDateField(rs, "DOB", 0), 25000);
    EXPECT_DOUBLE_EQ(cDatabase::GetDateField(rs, "SubsDue", 0), 40365);
    EXPECT_TRUE(cDatabase::GetBooleanField(rs, "Privacy", false));
    EXPECT_TRUE(cDatabase::GetBooleanField(rs, "Active", false));
    // Nobody shares her first name, which gives the highest flag, 4.
    EXPECT_EQ(cDatabase::GetNumericField(rs, "UniquenessFlag", 0), 4);
    // The names' sound forms are computed when the member is added. The second argument tells a
    // first name from a surname.
    EXPECT_EQ(cDatabase::GetTextField(rs, "FuzzedFirstName", false, ""), dz::outside::soundAlike("Siobhan", true));
    EXPECT_EQ(cDatabase::GetTextField(rs, "FuzzedLastName", false, ""), dz::outside::soundAlike("O'Hara", false));
    db.CloseDB();
    // Escaped as stored.
    EXPECT_EQ(col(1, "Notes"), "50%p of%c%lthe time");
    // The amount must arrive as a number, not as text that merely looks like one.
    EXPECT_EQ(col(1, "typeof(AmountOwing)"), "real");
}

// Infinity and NaN cannot be written as numbers in an SQL statement. They must be refused with
// error 6, overflow, before a row exists.
TEST_F(MembersTest, AHandicapOrAmountThatIsNotANumberRaisesOverflowAndAddsNoMember) {
    addMember(db, "Ann", "Lee");
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double handicap, amount;
    } cases[] = {{"infinite handicap", inf, 0}, {"handicap NaN", std::numeric_limits<double>::quiet_NaN(), 0},
                 {"amount minus infinity", 50, -inf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so a call that raises nothing leaves 0 and fails the check.
        std::int32_t number = 0;
        try {
            db.AddMember("", "Bob", "", "Ray", c.handicap, "Standard", 40000, 40000, 40365, c.amount, 0, "", 0,
                         -36522, "", "", "", "", "", "", "", "", "", false
#ifndef DOZADI_MEMBERSHIP_SERVER
                         ,
                         ""
#endif
            );
        } catch (const dz::com::Error& e) {
            number = e.number();
        }
        EXPECT_EQ(number, 6);
        EXPECT_EQ(q("Select group_concat(MembershipNumber || ':' || LastName) From Members"), "1:Lee");
        EXPECT_EQ(db.openCount(), 0);
    }
}

TEST_F(MembersTest, NamesOfAnyTextAreStoredExactlyAndFoundAgain) {
    // The third name holds zero bytes, so its lengths are given outright; without them each text
    // would end at the first zero. The fourth consists of the escape sequences and quotes that the
    // storage itself uses.
    const std::vector<std::vector<std::string>> names = {
        {"Siobhan", "", "O'Hara"},
        {"Ann%", "_", "100%_off"},
        {std::string("Nu\0l", 4), "K", std::string("Zero\0Byte", 9)},
        {"%p%c", "'", "''"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n[2]);
        const std::int32_t id = addMember(db, n[0], n[2], n[1]);
        std::string first, initials, last;
        // Starts as true so that the false below must have been written by the look-up.
        bool retired = true;
        ASSERT_TRUE(db.GetMembersNames(id, first, initials, last, retired));
        EXPECT_EQ(first, n[0]);
        EXPECT_EQ(initials, n[1]);
        EXPECT_EQ(last, n[2]);
        EXPECT_FALSE(retired);
        // The look-up must escape its arguments just as the insert did, or it would not meet the
        // stored form.
        EXPECT_EQ(db.GetMembershipID(n[0], n[1], n[2]), id);
    }
    // "_" and "%" match only themselves.
    EXPECT_EQ(db.GetMembershipID("AnnX", "_", "100%_off"), -1);
    EXPECT_EQ(db.GetMembershipID("Ann%", "X", "100%_off"), -1);
    // A failing insert leaves no row and no flag changed.
    const std::string before = q("Select group_concat(MembershipNumber || ':' || UniquenessFlag) From Members");
    // Number 1 is Siobhan O'Hara's. An O'Hare beside her would have lowered her flag from 4 to 2,
    // so the unchanged list shows that the insert and the flags stand or fall together.
    EXPECT_THROW(addMember(db, "Siobhan", "O'Hare", "", 1), dz::com::Error);
    EXPECT_EQ(q("Select group_concat(MembershipNumber || ':' || UniquenessFlag) From Members"), before);
    EXPECT_EQ(db.openCount(), 0);
}

// The flag says how much of a name is needed to tell a member from the other active ones: 4 when
// nobody shares the first name, 3 when it is shared, 2 when the surname's first letter is shared
// as well, and 1 when the whole name is. Initials do not count.
TEST_F(MembersTest, UniquenessFlagsFollowTheNamesOfActiveMembers) {
    int adams = addMember(db, "John", "Adams");
    int adler = addMember(db, "John", "Adler");
    int baker = addMember(db, "John", "Baker");
    int smith = addMember(db, "Mary", "Smith");
    auto flags = [&](std::initializer_list<int> ids) {
        std::vector<int> r;
        for (int id : ids) r.push_back(std::stoi(col(id, "UniquenessFlag")));
        return r;
    };
    // Adams and Adler share John and the A, so both have 2. Baker shares only John and has 3; Mary
    // is alone with 4.
    EXPECT_EQ(flags({adams, adler, baker, smith}), (std::vector<int>{2, 2, 3, 4}));
    int baker2 = addMember(db, "john", "BAKER", "Q");
    // Case and the initial Q make no difference, so both Bakers drop to 1 while the others keep
    // their flags.
    EXPECT_EQ(flags({adams, adler, baker, baker2, smith}), (std::vector<int>{2, 2, 1, 1, 4}));

    // A retired member is not counted once the flags are recomputed.
    db.Execute("Update Members Set Active = 0 Where MembershipNumber <> " + std::to_string(smith) +
               " And MembershipNumber <> " + std::to_string(adams));
    // The empty argument recomputes all first names. Adams is now the only active John, so he
    // rises from 2 to 4.
    db.SetNameUniquenessFlags("");
    EXPECT_EQ(flags({adams, smith}), (std::vector<int>{4, 4}));
    EXPECT_EQ(flags({baker}), (std::vector<int>{1})); // retired members keep theirs
}

TEST_F(MembersTest, LookUpsByNumberAndName) {
    addMember(db, "Ann", "Lee", "B C", 3);
    // The starting values are all wrong on purpose, so each check proves that the look-up wrote
    // its result.
    std::string f = "x", i = "x", l = "x";
    bool retired = true;
    EXPECT_TRUE(db.GetMembersNames(3, f, i, l, retired));
    EXPECT_EQ(f, "Ann");
    EXPECT_EQ(i, "B C");
    EXPECT_EQ(l, "Lee");
    EXPECT_FALSE(retired);
    f = "untouched";
    // When there is no such member the answer is false and the caller's variables are left alone.
    EXPECT_FALSE(db.GetMembersNames(4, f, i, l, retired));
    EXPECT_EQ(f, "untouched");
    EXPECT_EQ(db.GetFullName(3), "Ann B C Lee");
    EXPECT_EQ(db.GetFullName(4), "");

    // First name and surname match in any case, but the initials must be given: without "B C" the
    // next call finds nobody.
    EXPECT_EQ(db.GetMembershipID("ann", "B C", "LEE", retired), 3);
    EXPECT_EQ(db.GetMembershipID("Ann", "", "Lee"), -1);
    // Empty initials match the empty text, not Null.
    db.Execute("Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
               "Values (10, 'Bo', Null, 'Ek', 0)");
    EXPECT_EQ(db.GetMembershipID("Bo", "", "Ek"), -1);
    db.Execute("Update Members Set MiddleInitials = '' Where MembershipNumber = 10");
    retired = false;
    // Retired members are found too; the last argument tells the caller so.
    EXPECT_EQ(db.GetMembershipID("Bo", "", "Ek", retired), 10);
    EXPECT_TRUE(retired);
}

TEST_F(MembersTest, HandicapAndStratumLookUpsNeverFail) {
    addMember(db, "Ann", "Lee", "", 1);
    EXPECT_DOUBLE_EQ(db.GetHandicap(1), 50);
    // There is no member 99; an unknown number gives the default of 50 instead of an error.
    EXPECT_DOUBLE_EQ(db.GetHandicap(99), 50);
    db.Execute("Update Members Set Handicap = Null, Stratum = Null Where MembershipNumber = 1");
    EXPECT_DOUBLE_EQ(db.GetHandicap(1), 50);     // a Null gives the look-up's default
    EXPECT_EQ(db.GetPlayerStratum(1), 0);
    db.SetPlayerStratum(1, 4);
    EXPECT_EQ(db.GetPlayerStratum(1), 4);
    EXPECT_EQ(db.GetPlayerStratum(99), 0);
    // An update that matches no row is not an error, and member 99 is not created by it.
    db.SetPlayerStratum(99, 2); // nothing to change
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(MembersTest, RegularPartnerships) {
    addMember(db, "Ann", "Lee", "", 7);
    addMember(db, "Bob", "Ray", "", 12);
    db.Execute("Update Members Set Handicap = 52 Where MembershipNumber = 7");
    db.Execute("Update Members Set Handicap = 48 Where MembershipNumber = 12");
    // The lower number is put first whatever the order of the arguments, so each pair has a single
    // key.
    EXPECT_EQ(cDatabase::PairWhereClause(12, 7), "LowerPlayer = 7 And HigherPlayer = 12");
    // The -1 asks for the mean of the two handicaps: (52 + 48) / 2 = 50. Member 12 is named first,
    // and as the higher number that is kept in HigherFirst.
    db.MakeRegularPartnership(12, 7, -1, true, "");
    auto pair = [&](const std::string& c) {
        return sqlScalar(clubHost(), "SELECT " + c + " FROM Partnerships WHERE LowerPlayer = 7 AND HigherPlayer = 12");
    };
    EXPECT_EQ(pair("HigherFirst"), "1");
    EXPECT_EQ(pair("Handicap"), "50.0");
    std::string alias = "x";
    double handicap = 0;
    bool retired = true;
    // Either order of the two numbers finds the pair; the second look-up below turns them round.
    EXPECT_TRUE(db.IsRegularPartnership(7, 12, alias, handicap, retired));
    EXPECT_EQ(alias, "");
    EXPECT_DOUBLE_EQ(handicap, 50);
    EXPECT_FALSE(retired);
    try {
        // With true, a pair that is already active is an error. ADD_FAILURE catches the case where
        // nothing is raised.
        db.MakeRegularPartnership(7, 12, 40, true, "");
        ADD_FAILURE();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.description(), "Partnership already exists");
        EXPECT_EQ(e.source(), "cDatabase");
    }
    // With false the existing pair is accepted quietly and keeps its own handicap: 50, not 40.
    db.MakeRegularPartnership(7, 12, 40, false, "");
    EXPECT_EQ(pair("Handicap"), "50.0");
    // A retired pair comes back with the new handicap and name; its order stays.
    db.Execute("Update Partnerships Set Active = 0");
    // Because the pair is retired, true raises nothing this time. The row is revived instead of a
    // second one being inserted.
    db.MakeRegularPartnership(7, 12, 45.5, true, "The 'Pair'");
    EXPECT_EQ(pair("Active"), "1");
    EXPECT_EQ(pair("Handicap"), "45.5");
    // The call named 7 first, yet the row keeps the order it was made with.
    EXPECT_EQ(pair("HigherFirst"), "1");
    EXPECT_TRUE(db.IsRegularPartnership(12, 7, alias, handicap, retired));
    EXPECT_EQ(alias, "The 'Pair'");
    EXPECT_FALSE(db.IsRegularPartnership(7, 13));
    EXPECT_EQ(db.openCount(), 0);
}

// A number must be chosen only once the write lock is held. Chosen earlier, it would not take the
// other program's uncommitted member into account.
TEST_F(MembersTest, AMemberAddedByAnotherProgramAtTheSameMomentKeepsItsNumber) {
    EXPECT_EQ(addMember(db, "Ann", "Lee"), 1);
    // The other program (the membership server, say) is adding member 2.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(clubHost().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. Until the COMMIT, member 2 is invisible to
    // other connections, and none of them can write.
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN IMMEDIATE; INSERT INTO Members (MembershipNumber, FirstName, LastName) "
                           "VALUES (2, 'Bob', 'Ray')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Runs on a second thread, because the call has to wait for the lock that this thread will
    // release.
    auto mine = std::async(std::launch::async, [&] { return addMember(db, "Cat", "Fox"); });
    // Gives the other thread time to reach the lock. A number read before the wait would be 2 and
    // collide with Bob's.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // get waits for the thread to finish and would pass on any exception it raised.
    EXPECT_EQ(mine.get(), 3);
    EXPECT_EQ(col(2, "FirstName"), "Bob");
    EXPECT_EQ(col(3, "FirstName"), "Cat");
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(MembersTest, NullsInLookedUpColumnsGiveTheLookUpsDefaults) {
    addMember(db, "Ann", "Lee", "", 7);
    addMember(db, "Bob", "Ray", "", 12);
    db.Execute("Update Members Set Handicap = 40 Where MembershipNumber = 12");
    // The layer stores no Nulls here itself, so they are set directly.
    db.Execute("Update Members Set Handicap = Null, FirstName = Null, Active = Null Where MembershipNumber = 7");
    // A member without a handicap counts as 50 in the pair's mean.
    db.MakeRegularPartnership(7, 12, -1, true, "");
    // (50 + 40) / 2 = 45, with 50 standing for the missing handicap.
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT Handicap FROM Partnerships"), "45.0");
    std::string f = "x", i = "x", l = "x";
    bool retired = true;
    // A Null first name reads as empty, and a Null Active counts as current and not as retired.
    EXPECT_TRUE(db.GetMembersNames(7, f, i, l, retired));
    EXPECT_EQ(f, "");
    EXPECT_EQ(l, "Lee");
    EXPECT_FALSE(retired);
    // The empty first name leaves no blank in front of the surname.
    EXPECT_EQ(db.GetFullName(7), "Lee");

    db.Execute("Update Partnerships Set Handicap = Null, KnownAs = Null, Active = Null");
    std::string alias = "x";
    double handicap = 33;
    retired = true;
    // Alias and retired are still written, to empty and false; only the handicap has no value to
    // give.
    EXPECT_TRUE(db.IsRegularPartnership(12, 7, alias, handicap, retired));
    EXPECT_EQ(alias, "");
    EXPECT_DOUBLE_EQ(handicap, 33); // nothing to read: left as it was
    EXPECT_FALSE(retired);
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(MembersTest, APairMadeByAnotherProgramAtTheSameMomentIsFoundNotMadeTwice) {
    addMember(db, "Ann", "Lee", "", 7);
    addMember(db, "Bob", "Ray", "", 12);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(clubHost().c_str(), &other), SQLITE_OK);
    // Active is left out, so the column's default makes the pair a current one.
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN IMMEDIATE; INSERT INTO Partnerships (LowerPlayer, HigherPlayer, HigherFirst, Handicap, "
                           "KnownAs) VALUES (7, 12, 0, 44, 'Theirs')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Must wait for the lock and look for the pair only then. A look before the wait would find
    // nothing, and the insert would break the primary key.
    auto mine = std::async(std::launch::async, [&] { db.MakeRegularPartnership(12, 7, 50, false, "Mine"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_NO_THROW(mine.get());
    // One text holds the count, the name and the handicap: one row, named by the other program,
    // still at 44. The false in the call is what makes the found pair acceptable.
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT count(*) || KnownAs || Handicap FROM Partnerships"), "1Theirs44.0");
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(MembersTest, ACommitThatCannotBeWrittenLeavesNoTransactionOpen) {
    // Must be in place before the connection opens, since SQLite picks the VFS at that moment. As
    // the first declared it is also destroyed last, after the level has been given up.
    FillingDisk disk;
    DatabaseLevel level(db); // one connection throughout, as a program keeps it
    EXPECT_EQ(addMember(db, "Ann", "Lee"), 1);
    disk.setFull(true);
    // The insert itself can still work in memory; it is the commit that has to write to the log
    // and fails.
    EXPECT_ANY_THROW(addMember(db, "Bob", "Ray"));
    disk.setFull(false);
    // A transaction left open here would swallow the later inserts: they would look written on
    // this connection and never reach the file.
    EXPECT_EQ(db.connection().transactionLevel(), 0);
    EXPECT_EQ(col(2, "FirstName"), "");
    // Later members are written in their own transactions again: committed
    // at once, and numbered while holding the file.
    EXPECT_EQ(addMember(db, "Cat", "Fox"), 2);
    EXPECT_EQ(col(2, "FirstName"), "Cat");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(clubHost().c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    // Another connection can write only if Cat's transaction has ended and released the lock.
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Members (MembershipNumber, FirstName) VALUES (3, 'Dan')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // The number follows the other program's member 3, so the highest number was read afresh from
    // the file.
    EXPECT_EQ(addMember(db, "Eve", "Ash"), 4);
}

// FillingDisk depends on this mode: it refuses writes to the log only, and without WAL there would
// be no log to refuse.
TEST(ProForma, IsLaidDownInWalMode) {
    // Bytes 18 and 19 of the header are 2 for a file in WAL mode.
    std::string header = readFile(proformaPath()).substr(0, 20);
    // Checked first, because readFile gives an empty text for a missing file and the indexing
    // below needs the 20 bytes.
    ASSERT_EQ(header.size(), 20u);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

namespace {

// The whole recomputation as the data layer first made it (one pass over the
// sorted active members, each flag written as it is found and the previous
// row's lowered after it), with names compared in their folded forms and
// first letters as characters: the flags every quicker way must give.
void oracleFlags(cDatabase& db) {
    DatabaseLevel level(db);
    // The order puts equal first names together and, within them, equal surnames and initials, so
    // comparing each row with the one before it is enough. The dynamic cursor allows stepping back
    // and updating in place.
    auto rs = db.OpenRecordset(
        "Select MembershipNumber, FirstName, MiddleInitials, LastName, UniquenessFlag From Members Where Active <> 0 "
        "Order By FirstName Collate FoldCase, LastName Collate FoldCase, MiddleInitials Collate FoldCase",
        dz::ado::adOpenDynamic);
    if (rs->Eof()) return;
    // Folding removes case, and code points make index 0 a whole letter. In UTF-8 bytes, É and Ø
    // would both begin with C3 and count as the same initial.
    auto upper = [](const std::string& s) { return dz::rt::toCodePoints(dz::rt::foldCase(s)); };
    // Writes only when the stored flag differs, so rows that are already right stay untouched.
    auto writeFlag = [&](int flag) {
        if (cDatabase::GetNumericField(rs, "UniquenessFlag", 0) != flag) {
            rs->setValue("UniquenessFlag", static_cast<std::int32_t>(flag));
            rs->Update();
        }
    };
    // The first row has no predecessor, so it starts as unique; the next row may lower it.
    writeFlag(4);
    std::u32string prevFirst = upper(cDatabase::GetTextField(rs, "FirstName", false, ""));
    std::u32string prevLast = upper(cDatabase::GetTextField(rs, "LastName", false, ""));
    int prevFlag = 4;
    rs->MoveNext();
    while (!rs->Eof()) {
        std::u32string first = upper(cDatabase::GetTextField(rs, "FirstName", false, ""));
        std::u32string last = upper(cDatabase::GetTextField(rs, "LastName", false, ""));
        int flag = 4;
        if (first == prevFirst) {
            flag = 3;
            // Two surnames with the same first letter give 1 when they are wholly equal and 2
            // otherwise. Two empty surnames count as equal and give 1. An empty one beside a
            // non-empty one stays at 3.
            if (!last.empty() && !prevLast.empty() && last[0] == prevLast[0]) flag = last == prevLast ? 1 : 2;
            else if (last.empty() && prevLast.empty()) flag = 1;
        }
        writeFlag(flag);
        // What this row shares, its predecessor shares too, so the lower flag is carried back.
        // Adams is first written as 4, and Adler's 2 lowers him to 2. Baker's 3 is not lower than
        // Adler's 2, so Adler stays; a second Baker then takes both Bakers to 1.
        if (flag < prevFlag) {
            rs->MovePrevious();
            writeFlag(flag);
            rs->MoveNext();
        }
        prevFirst = first;
        prevLast = last;
        prevFlag = flag;
        rs->MoveNext();
    }
    rs->Close();
}

// Every member's number and flag, in number order.
std::string allFlags(cDatabase& db) {
    // Holds the file open for the whole loop. Retired members are listed as well, so a change to
    // their flags would be noticed too.
    DatabaseLevel level(db);
    std::string r;
    auto rs = db.OpenRecordset("Select MembershipNumber, UniquenessFlag From Members Order By MembershipNumber");
    for (; !rs->Eof(); rs->MoveNext())
        r += std::to_string(cDatabase::GetNumericField(rs, "MembershipNumber", 0)) + ":" +
             std::to_string(cDatabase::GetNumericField(rs, "UniquenessFlag", 0)) + " ";
    return r;
}

// One step of a scenario. Add uses the names and initials, Rename takes the new first name and
// surname for the given member, and the other kinds use the member number alone.
struct NameChange {
    enum Kind { Add, Rename, Retire, Reinstate, Delete } kind;
    std::string first, last, initials;
    int member = 0; // the member changed (counted from 1 in the order added)
};

} // namespace

TEST_F(MembersTest, FlagsOfNewAndChangedMembersAreThoseOfTheWholePass) {
    using C = NameChange;
    // Sets of names added (and changed) one by one; after each step the flags
    // must be those the whole recomputation gives.
    const std::vector<std::vector<NameChange>> sets = {
        {{C::Add, "John", "Adams"}, {C::Add, "John", "Adler"}, {C::Add, "John", "Baker"}, {C::Add, "Mary", "Smith"},
         {C::Add, "john", "BAKER", "Q"}, {C::Add, "John", "Abbot"}, {C::Add, "John", "Cole"}, {C::Add, "John", "Bell"}},
        // Same surnames in other cases and with initials; members without a surname.
        {{C::Add, "Ann", ""}, {C::Add, "Ann", "Smith"}, {C::Add, "ann", ""}, {C::Add, "Ann", "smith", "K"},
         {C::Add, "Ann", "SMITH", "A"}, {C::Add, "Ann", "Snow"}, {C::Add, "Ann", "", "J"}, {C::Add, "Anne", "Smith"}},
        // Quotes, "%", "_", escapes and blanks around the names.
        {{C::Add, "Sean", "O'Hara"}, {C::Add, "Sean", "O'Hare"}, {C::Add, "Sean", "100%"}, {C::Add, "Sean", "100_"},
         {C::Add, "Sean", "%p"}, {C::Add, " Sean ", " O'Hara "}, {C::Add, "Se%an", "Ray"}, {C::Add, "Se_an", "Ray"},
         {C::Add, "Sean", "a\r\nb"}, {C::Add, "Sean", "A"}},
        // Changes: renamed within and across first names, retired, back again, deleted.
        {{C::Add, "Al", "Ab"}, {C::Add, "Al", "Ac"}, {C::Add, "Al", "B"}, {C::Add, "Al", "Ba"}, {C::Add, "Al", "Ca"},
         {C::Add, "Bo", "Ab"}, {C::Rename, "Al", "Bb", "", 2}, {C::Retire, "", "", "", 4},
         {C::Rename, "Bo", "Ac", "", 1}, {C::Reinstate, "", "", "", 4}, {C::Delete, "", "", "", 3},
         {C::Rename, "Al", "Ca", "", 6}, {C::Retire, "", "", "", 5}, {C::Rename, "", "Zed", "", 2}},
    };
    for (std::size_t set = 0; set < sets.size(); ++set) {
        SCOPED_TRACE("set " + std::to_string(set));
        // Each set begins with an empty table, so no name from an earlier set can influence its
        // flags.
        db.Execute("Delete From Members");
        // Maps the scenario's positions to the numbers that were really handed out.
        std::vector<std::int32_t> added;
        for (std::size_t step = 0; step < sets[set].size(); ++step) {
            const NameChange& c = sets[set][step];
            SCOPED_TRACE("step " + std::to_string(step));
            if (c.kind == C::Add) {
                // addMember sets the flags itself. When John Bell joins the two Bakers he gets 2
                // for the shared B, and they keep their 1.
                added.push_back(addMember(db, c.first, c.last, c.initials));
            } else {
                const std::int32_t id = added.at(static_cast<std::size_t>(c.member - 1));
                std::string first, initials, last;
                bool retired = false;
                // The old names are read before the change: after a rename or a delete the file no
                // longer has them, but the members around them need new flags.
                ASSERT_TRUE(db.GetMembersNames(id, first, initials, last, retired));
                const std::string where = " Where MembershipNumber = " + std::to_string(id);
                if (c.kind == C::Rename)
                    db.Execute("Update Members Set FirstName = " + cDatabase::SQLString(c.first) +
                               ", LastName = " + cDatabase::SQLString(c.last) + where);
                else if (c.kind == C::Retire)
                    db.Execute("Update Members Set Active = 0" + where);
                else if (c.kind == C::Reinstate)
                    db.Execute("Update Members Set Active = 1" + where);
                else
                    db.Execute("Delete From Members" + where);
                // Those who shared the old name may now be easier to tell apart. A retired or
                // deleted member affects only this place.
                db.SetNameUniquenessFlagsAround(first, last);
                // A rename also lands among new neighbours, whose flags may have to go down.
                if (c.kind == C::Rename) db.SetNameUniquenessFlagsAround(c.first, c.last);
            }
            // Taken before oracleFlags, which rewrites the flags in the same table. If the two
            // lists agree, the quick way had left nothing to correct.
            const std::string flags = allFlags(db);
            oracleFlags(db);
            ASSERT_EQ(flags, allFlags(db));
        }
        // The whole pass of the data layer gives them too, from any flags.
        db.Execute("Update Members Set UniquenessFlag = 0");
        // With an empty argument all first names are recomputed, as opposed to those around one
        // name.
        db.SetNameUniquenessFlags("");
        const std::string whole = allFlags(db);
        oracleFlags(db);
        EXPECT_EQ(whole, allFlags(db));
    }
}

TEST_F(MembersTest, NamesInEveryScriptGetTheFlagsOfTheirCharactersWhateverTheirCase) {
    // The flags are written out by hand, so the layer is checked against them and not only against
    // oracleFlags, which folds names with the same helper.
    struct Member {
        const char* first;
        const char* last;
        int flag; // once all of the case are added
    };
    // In the third set Éclair and éCLAIR fold to the same surname and get 1. Évian shares only
    // their É and gets 2, without raising theirs.
    const std::vector<std::vector<Member>> cases = {
        // One first name in two cases: shared; surnames of other initials.
        {{"\u00C9mile", "Smith", 3}, {"\u00E9mile", "Jones", 3}},
        // Surname initials that share their first byte (C3) are two letters.
        {{"Zo\u00EB", "\u00C9clair", 3}, {"Zo\u00EB", "\u00D8vre", 3}},
        {{"Zo\u00EB", "\u00C9clair", 1}, {"ZO\u00CB", "\u00E9CLAIR", 1}, {"zo\u00EB", "\u00C9vian", 2}},
        {{"\u0141ukasz", "Nowak", 2}, {"\u0142UKASZ", "Nowicki", 2}, {"\u0141ukasz", "\u0141ada", 3}},
        // Greek (a final sigma folds as sigma) and Cyrillic.
        {{"\u039D\u03AF\u03BA\u03BF\u03C2", "\u03A0\u03B1\u03C0\u03AC\u03C2", 2},
         {"\u039D\u038A\u039A\u039F\u03A3", "\u03C0\u03AD\u03C4\u03C1\u03BF\u03C5", 2}},
        {{"\u0410\u043D\u043D\u0430", "\u0418\u0432\u0430\u043D\u043E\u0432\u0430", 1},
         {"\u0410\u041D\u041D\u0410", "\u0438\u0432\u0430\u043D\u043E\u0432\u0430", 1},
         {"\u0430\u043D\u043D\u0430", "\u0416\u0443\u043A\u043E\u0432\u0430", 3},
         {"Anna", "\u0416\u0443\u043A\u043E\u0432\u0430", 4}},
        // ASCII names keep their flags; accented surnames beside them.
        {{"John", "Adams", 2}, {"JOHN", "adler", 2}, {"Mary", "Smith", 4}},
        {{"Anne", "\u00C9clair", 1}, {"Anne", "Eclair", 2}, {"Anne", "\u00D8vre", 3}, {"anne", "\u00E9clair", 1},
         {"Anne", "Ezra", 2}, {"Anne", "\u00E9t\u00E9", 2}},
        {{"Sam", "Smith", 3}, {"Sam", "\u0160mith", 3}, {"Sam", "\u015Amith", 3}},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE("case " + std::to_string(n));
        db.Execute("Delete From Members");
        std::vector<std::int32_t> ids;
        for (const Member& m : cases[n]) {
            SCOPED_TRACE(std::string(m.first) + " " + m.last);
            ids.push_back(addMember(db, m.first, m.last));
            // Compared after each single member, so a wrong flag is reported at the name that
            // caused it and not hidden by a later one.
            const std::string flags = allFlags(db);
            oracleFlags(db);
            ASSERT_EQ(flags, allFlags(db));
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const Member& m = cases[n][i];
            SCOPED_TRACE(std::string(m.first) + " " + m.last);
            // Checked after the last member is in, since earlier flags may drop with each one
            // added.
            EXPECT_EQ(std::stoi(col(ids[i], "UniquenessFlag")), m.flag);
            // Stored as typed.
            EXPECT_EQ(col(ids[i], "FirstName"), m.first);
            EXPECT_EQ(col(ids[i], "LastName"), m.last);
            // Found by its name in any case (a namesake spelt otherwise may
            // answer instead: either is found).
            const std::int32_t found = db.GetMembershipID(dz::rt::UCase(m.first), "", dz::rt::LCase(m.last));
            // Looks for another member of the set whose name is the same once folded; the address
            // comparison leaves out the member itself.
            const bool namesake = std::any_of(cases[n].begin(), cases[n].end(), [&](const Member& o) {
                return &o != &m && dz::rt::equalFolded(o.first, m.first) && dz::rt::equalFolded(o.last, m.last);
            });
            // Among namesakes any of their numbers would be a right answer, so only "found" is
            // required. Otherwise it must be this very member.
            if (namesake) EXPECT_NE(found, -1);
            else EXPECT_EQ(found, ids[i]);
        }
        // The whole pass gives the same flags from any.
        db.Execute("Update Members Set UniquenessFlag = 0");
        // Here the flags must come out as the table states them when computed at once, not only
        // when built up member by member.
        db.SetNameUniquenessFlags("");
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(std::stoi(col(ids[i], "UniquenessFlag")), cases[n][i].flag) << cases[n][i].last;
    }
}

TEST_F(MembersTest, FlagsOfNamesInEveryScriptInRandomOrderAreThoseOfTheWholePass) {
    // Few names, each in several cases and scripts, so that most members meet
    // an equal name or initial spelt otherwise.
    const char* const firsts[] = {"\u00C9va", "\u00E9VA", "Eva", "\u0395\u03CD\u03B1", "\u03B5\u03CD\u03B1"};
    const char* const lasts[] = {"",       "\u00D8st", "\u00F8ST", "\u00C9st", "Est",  "est",
                                 "\u00E9t", "\u0416", "\u0436a", "\u0416A", "Zed", "\u00C9"};
    // The fixed seed gives the same sequence of numbers on every run, so a failure can be
    // repeated.
    std::mt19937 random(20261218);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        db.Execute("Delete From Members");
        std::vector<std::int32_t> ids;
        for (int i = 0; i < 40; ++i) {
            ids.push_back(addMember(db, firsts[random() % 5], lasts[random() % 12]));
            // True for i = 6, 13, 20, 27 and 34, so five times in each round.
            if (i % 7 == 6) {
                // Retire one through the layer's look-up of its names.
                const std::int32_t id = ids[random() % ids.size()];
                // The pick may be someone already retired; the update then changes nothing and the
                // flags around the name are simply worked out again.
                std::string first, initials, last;
                bool retired = false;
                ASSERT_TRUE(db.GetMembersNames(id, first, initials, last, retired));
                db.Execute("Update Members Set Active = 0 Where MembershipNumber = " + std::to_string(id));
                // A direct update of Active does not touch the flags, so the ones around the
                // retired member's name are renewed here.
                db.SetNameUniquenessFlagsAround(first, last);
            }
            // Checked after every member, whether or not one was retired in this step, so a fault
            // cannot be carried along unseen.
            const std::string flags = allFlags(db);
            oracleFlags(db);
            ASSERT_EQ(flags, allFlags(db)) << "member " << i;
        }
    }
}

TEST_F(MembersTest, FlagsOfManyNamesInRandomOrderAreThoseOfTheWholePass) {
    // Short names from few letters, so that most members meet equal names,
    // equal initials and empty surnames; added in a random (fixed) order.
    const char* const firsts[] = {"A", "a", "B"};
    // X and x are equal surnames, Xa and Xb share only the initial, and the empty one meets
    // itself. With A and a folding together, each of the four flags can come up.
    const char* const lasts[] = {"", "X", "x", "Xa", "Xb", "Y", "Ya", "y", "Z"};
    std::mt19937 random(20240305);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Numbers start again at 1 in each round, since the next one follows the highest in the
        // table.
        db.Execute("Delete From Members");
        for (int i = 0; i < 40; ++i) {
            // Most additions land between existing members, which is where the neighbours on both
            // sides have to be looked at.
            addMember(db, firsts[random() % 3], lasts[random() % 9]);
            const std::string flags = allFlags(db);
            oracleFlags(db);
            ASSERT_EQ(flags, allFlags(db)) << "member " << i;
        }
    }
}

TEST_F(MembersTest, FlagsBesideMembersWithoutSurnamesAreThoseOfTheWholePass) {
    // Surnames left Null (by another program, or an older file) sort before
    // every other surname of their first name; members added beside them must
    // still get the flags of the whole pass.
    struct Case {
        // The "~" marks a surname that is to be Null, which addMember cannot write because it
        // takes a string.
        std::vector<std::pair<const char*, const char*>> before; // first name, surname ("~" for Null)
        std::vector<std::pair<const char*, const char*>> added;
    };
    // In the second case two Null surnames read as empty and share flag 1. Bb then gets 3, as only
    // the first name is shared with them. Ba sorts between them and Bb, gets 2 for the B and
    // lowers Bb to 2 as well.
    const Case cases[] = {
        {{{"Al", "~"}, {"Al", "Ab"}, {"Al", "Zz"}}, {{"Al", "Ac"}, {"Al", "A"}, {"Al", ""}}},
        {{{"Al", "~"}, {"Al", "~"}}, {{"Al", "Bb"}, {"Al", "Ba"}}},
        {{{"Al", ""}, {"Al", "~"}, {"Bo", "Ab"}}, {{"Al", ""}, {"Bo", "Ac"}, {"Al", "Ab"}}},
        {{{"al", "~"}, {"AL", "Cd"}}, {{"Al", "Ce"}}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE("case " + std::to_string(n));
        db.Execute("Delete From Members");
        for (const auto& [first, last] : cases[n].before) {
            // Stored with an empty surname first and then set to Null by number, as another
            // program would leave it.
            const std::int32_t id = addMember(db, first, std::string(last) == "~" ? "" : last);
            if (std::string(last) == "~")
                sqlExec(clubHost(), "Update Members Set LastName = Null Where MembershipNumber = " + std::to_string(id));
        }
        // The Nulls were written past the layer, which has not taken them into account, so the
        // flags are put right before the part under test begins.
        db.SetNameUniquenessFlags("");
        for (const auto& [first, last] : cases[n].added) {
            SCOPED_TRACE(std::string(first) + " " + last);
            // A look-up of neighbours that compares surnames in SQL must allow for Null, which is
            // neither equal to nor less than anything.
            addMember(db, first, last);
            const std::string flags = allFlags(db);
            oracleFlags(db);
            ASSERT_EQ(flags, allFlags(db));
        }
    }
}

TEST_F(MembersTest, AddingAMemberWritesOnlyTheFlagsThatChange) {
    // 60 Johns: surnames Aa0..Aa29 (one initial) and Ba0..Ba29.
    for (int i = 0; i < 30; ++i) {
        // Adding 100 keeps every number at three digits, so the text order of the surnames is also
        // their number order, from Aa100 to Aa129.
        addMember(db, "John", "Aa" + std::to_string(100 + i));
        addMember(db, "John", "Ba" + std::to_string(100 + i));
    }
    // The trigger fires for each row whose flag is updated, even to the value it already had, so
    // needless writes are counted too. A plain insert does not fire it.
    sqlExec(clubHost(), "Create Table FlagWrites (n Integer); "
                        "Create Trigger CountFlagWrites After Update Of UniquenessFlag On Members "
                        "Begin Insert Into FlagWrites Values (new.MembershipNumber); End");
    struct Case {
        const char* last;
        int writes; // the flags that change, the new member's own included
    };
    // The cases build on each other: Zz has Ca as its neighbour because Ca was added before, and
    // Cb then falls between the two.
    const Case cases[] = {
        {"Aa115", 2},  // a second Aa115: both become 1; Aa114 and Aa116 stay 2
        {"Ca", 1},     // after Ba129: its own 3; Ba129 stays 2
        {"Zz", 1},     // after Ca: its own 3; Ca stays 3
        {"Cb", 2},     // between Ca and Zz: its own 2, Ca 3 -> 2; Zz stays 3
        {"Aa1155", 1}, // between the two Aa115 and Aa116: its own 2 only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        // Clears the entries of the step before, including those that oracleFlags caused.
        sqlExec(clubHost(), "Delete From FlagWrites");
        addMember(db, "John", c.last);
        // Read before oracleFlags runs, because that pass adds writes of its own: it first sets
        // Aa100, whose flag is 2, to 4 and then lowers it again when it reaches the next row.
        EXPECT_EQ(q("Select count(*) From FlagWrites"), std::to_string(c.writes));
        const std::string flags = allFlags(db);
        oracleFlags(db);
        // A small number of writes proves little if a needed one was left out, so the flags
        // themselves are compared as well.
        EXPECT_EQ(flags, allFlags(db));
    }
}
