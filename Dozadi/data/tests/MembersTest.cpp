// Members and partnerships: numbering, the inserted row, name-uniqueness
// flags, look-ups and regular partnerships.
#include "DataTestSupport.h"

#include "platform/outside/NameFuzzer.h"

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

using namespace datatest;

namespace {

class MembersTest : public OpenClubTest {
protected:
    std::string col(int id, const std::string& column) {
        return sqlScalar(clubHost(), "SELECT " + column + " FROM Members WHERE MembershipNumber = " + std::to_string(id));
    }
};

} // namespace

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
    EXPECT_EQ(cDatabase::GetNumericField(rs, "UniquenessFlag", 0), 4);
    EXPECT_EQ(cDatabase::GetTextField(rs, "FuzzedFirstName", false, ""), dz::outside::soundAlike("Siobhan", true));
    EXPECT_EQ(cDatabase::GetTextField(rs, "FuzzedLastName", false, ""), dz::outside::soundAlike("O'Hara", false));
    db.CloseDB();
    // Escaped as stored.
    EXPECT_EQ(col(1, "Notes"), "50%p of%c%lthe time");
    EXPECT_EQ(col(1, "typeof(AmountOwing)"), "real");
}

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
    EXPECT_EQ(flags({adams, adler, baker, smith}), (std::vector<int>{2, 2, 3, 4}));
    int baker2 = addMember(db, "john", "BAKER", "Q");
    EXPECT_EQ(flags({adams, adler, baker, baker2, smith}), (std::vector<int>{2, 2, 1, 1, 4}));

    // A retired member is not counted once the flags are recomputed.
    db.Execute("Update Members Set Active = 0 Where MembershipNumber <> " + std::to_string(smith) +
               " And MembershipNumber <> " + std::to_string(adams));
    db.SetNameUniquenessFlags("");
    EXPECT_EQ(flags({adams, smith}), (std::vector<int>{4, 4}));
    EXPECT_EQ(flags({baker}), (std::vector<int>{1})); // retired members keep theirs
}

TEST_F(MembersTest, LookUpsByNumberAndName) {
    addMember(db, "Ann", "Lee", "B C", 3);
    std::string f = "x", i = "x", l = "x";
    bool retired = true;
    EXPECT_TRUE(db.GetMembersNames(3, f, i, l, retired));
    EXPECT_EQ(f, "Ann");
    EXPECT_EQ(i, "B C");
    EXPECT_EQ(l, "Lee");
    EXPECT_FALSE(retired);
    f = "untouched";
    EXPECT_FALSE(db.GetMembersNames(4, f, i, l, retired));
    EXPECT_EQ(f, "untouched");
    EXPECT_EQ(db.GetFullName(3), "Ann B C Lee");
    EXPECT_EQ(db.GetFullName(4), "");

    EXPECT_EQ(db.GetMembershipID("ann", "B C", "LEE", retired), 3);
    EXPECT_EQ(db.GetMembershipID("Ann", "", "Lee"), -1);
    // Empty initials match the empty text, not Null.
    db.Execute("Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
               "Values (10, 'Bo', Null, 'Ek', 0)");
    EXPECT_EQ(db.GetMembershipID("Bo", "", "Ek"), -1);
    db.Execute("Update Members Set MiddleInitials = '' Where MembershipNumber = 10");
    retired = false;
    EXPECT_EQ(db.GetMembershipID("Bo", "", "Ek", retired), 10);
    EXPECT_TRUE(retired);
}

TEST_F(MembersTest, HandicapAndStratumLookUpsNeverFail) {
    addMember(db, "Ann", "Lee", "", 1);
    EXPECT_DOUBLE_EQ(db.GetHandicap(1), 50);
    EXPECT_DOUBLE_EQ(db.GetHandicap(99), 50);
    db.Execute("Update Members Set Handicap = Null, Stratum = Null Where MembershipNumber = 1");
    EXPECT_DOUBLE_EQ(db.GetHandicap(1), 50);     // a Null gives the look-up's default
    EXPECT_EQ(db.GetPlayerStratum(1), 0);
    db.SetPlayerStratum(1, 4);
    EXPECT_EQ(db.GetPlayerStratum(1), 4);
    EXPECT_EQ(db.GetPlayerStratum(99), 0);
    db.SetPlayerStratum(99, 2); // nothing to change
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(MembersTest, RegularPartnerships) {
    addMember(db, "Ann", "Lee", "", 7);
    addMember(db, "Bob", "Ray", "", 12);
    db.Execute("Update Members Set Handicap = 52 Where MembershipNumber = 7");
    db.Execute("Update Members Set Handicap = 48 Where MembershipNumber = 12");
    EXPECT_EQ(cDatabase::PairWhereClause(12, 7), "LowerPlayer = 7 And HigherPlayer = 12");
    db.MakeRegularPartnership(12, 7, -1, true, "");
    auto pair = [&](const std::string& c) {
        return sqlScalar(clubHost(), "SELECT " + c + " FROM Partnerships WHERE LowerPlayer = 7 AND HigherPlayer = 12");
    };
    EXPECT_EQ(pair("HigherFirst"), "1");
    EXPECT_EQ(pair("Handicap"), "50.0");
    std::string alias = "x";
    double handicap = 0;
    bool retired = true;
    EXPECT_TRUE(db.IsRegularPartnership(7, 12, alias, handicap, retired));
    EXPECT_EQ(alias, "");
    EXPECT_DOUBLE_EQ(handicap, 50);
    EXPECT_FALSE(retired);
    try {
        db.MakeRegularPartnership(7, 12, 40, true, "");
        ADD_FAILURE();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.description(), "Partnership already exists");
        EXPECT_EQ(e.source(), "cDatabase");
    }
    db.MakeRegularPartnership(7, 12, 40, false, "");
    EXPECT_EQ(pair("Handicap"), "50.0");
    // A retired pair comes back with the new handicap and name; its order stays.
    db.Execute("Update Partnerships Set Active = 0");
    db.MakeRegularPartnership(7, 12, 45.5, true, "The 'Pair'");
    EXPECT_EQ(pair("Active"), "1");
    EXPECT_EQ(pair("Handicap"), "45.5");
    EXPECT_EQ(pair("HigherFirst"), "1");
    EXPECT_TRUE(db.IsRegularPartnership(12, 7, alias, handicap, retired));
    EXPECT_EQ(alias, "The 'Pair'");
    EXPECT_FALSE(db.IsRegularPartnership(7, 13));
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(MembersTest, AMemberAddedByAnotherProgramAtTheSameMomentKeepsItsNumber) {
    EXPECT_EQ(addMember(db, "Ann", "Lee"), 1);
    // The other program (the membership server, say) is adding member 2.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(clubHost().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN IMMEDIATE; INSERT INTO Members (MembershipNumber, FirstName, LastName) "
                           "VALUES (2, 'Bob', 'Ray')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto mine = std::async(std::launch::async, [&] { return addMember(db, "Cat", "Fox"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(mine.get(), 3);
    EXPECT_EQ(col(2, "FirstName"), "Bob");
    EXPECT_EQ(col(3, "FirstName"), "Cat");
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(MembersTest, NullsInLookedUpColumnsGiveTheLookUpsDefaults) {
    addMember(db, "Ann", "Lee", "", 7);
    addMember(db, "Bob", "Ray", "", 12);
    db.Execute("Update Members Set Handicap = 40 Where MembershipNumber = 12");
    db.Execute("Update Members Set Handicap = Null, FirstName = Null, Active = Null Where MembershipNumber = 7");
    // A member without a handicap counts as 50 in the pair's mean.
    db.MakeRegularPartnership(7, 12, -1, true, "");
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT Handicap FROM Partnerships"), "45.0");
    std::string f = "x", i = "x", l = "x";
    bool retired = true;
    EXPECT_TRUE(db.GetMembersNames(7, f, i, l, retired));
    EXPECT_EQ(f, "");
    EXPECT_EQ(l, "Lee");
    EXPECT_FALSE(retired);
    EXPECT_EQ(db.GetFullName(7), "Lee");

    db.Execute("Update Partnerships Set Handicap = Null, KnownAs = Null, Active = Null");
    std::string alias = "x";
    double handicap = 33;
    retired = true;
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
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN IMMEDIATE; INSERT INTO Partnerships (LowerPlayer, HigherPlayer, HigherFirst, Handicap, "
                           "KnownAs) VALUES (7, 12, 0, 44, 'Theirs')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto mine = std::async(std::launch::async, [&] { db.MakeRegularPartnership(12, 7, 50, false, "Mine"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_NO_THROW(mine.get());
    EXPECT_EQ(sqlScalar(clubHost(), "SELECT count(*) || KnownAs || Handicap FROM Partnerships"), "1Theirs44.0");
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(MembersTest, ACommitThatCannotBeWrittenLeavesNoTransactionOpen) {
    FillingDisk disk;
    DatabaseLevel level(db); // one connection throughout, as a program keeps it
    EXPECT_EQ(addMember(db, "Ann", "Lee"), 1);
    disk.setFull(true);
    EXPECT_ANY_THROW(addMember(db, "Bob", "Ray"));
    disk.setFull(false);
    EXPECT_EQ(db.connection().transactionLevel(), 0);
    EXPECT_EQ(col(2, "FirstName"), "");
    // Later members are written in their own transactions again: committed
    // at once, and numbered while holding the file.
    EXPECT_EQ(addMember(db, "Cat", "Fox"), 2);
    EXPECT_EQ(col(2, "FirstName"), "Cat");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(clubHost().c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Members (MembershipNumber, FirstName) VALUES (3, 'Dan')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(addMember(db, "Eve", "Ash"), 4);
}

TEST(ProForma, IsLaidDownInWalMode) {
    // Bytes 18 and 19 of the header are 2 for a file in WAL mode.
    std::string header = readFile(proformaPath()).substr(0, 20);
    ASSERT_EQ(header.size(), 20u);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}
