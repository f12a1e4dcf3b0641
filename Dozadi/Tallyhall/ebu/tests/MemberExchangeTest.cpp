/*
 * Checks the exchange of member data with files: storing comma-separated records, reading files of
 * names, and writing the distribution list and the membership XML. A CSV record goes through a
 * column mapping to Store, which updates the member found by number or by name, adds a new one, or
 * reports a clash or a refusal. Names files are imported in one call that adds or finds the
 * players and joins the pairs. The tests share an open club database, a fixed date and one
 * subscription policy, and judge results mostly by querying the Members table.
 */
#include "Tallyhall/ebu/MemberExchange.h"

#include "platform/base/Error.h"
#include "platform/fs/Files.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/Processes.h"

#include "../../../data/tests/DataTestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace exchange;
using Fields = std::vector<std::string>;

namespace {

// Gives each test a club database and a policy whose results can be worked out by hand: at the
// fixed date of 15 June 2024, a new member owes 30, due on 1 October 2024.
class ExchangeTest : public datatest::OpenClubTest {
protected:
    void SetUp() override {
        // The base class opens the club first, because the policies below are read from it.
        OpenClubTest::SetUp();
        dz::rt::setClockForTesting(dz::rt::DateSerial(2024, 6, 15) + 0.5);
        // The Standard policy: 30 a year, due on 1 October.
        policies.setDatabase(&db);
        // The policies are loaded before they are changed; the setters then alter the loaded
        // policy 1.
        policies.Read();
        policies.setAmount(1, 30);
        policies.setFixedDate(1, true);
        // The year 2000 only fills out the date. With a fixed due date the day and month count,
        // and new members get the next 1 October after the clock's date.
        policies.setDueDate(1, dz::rt::DateSerial(2000, 10, 1));
    }
    // The clock setting lasts beyond the fixture, so it is cleared for the tests that follow.
    void TearDown() override { dz::rt::setClockForTesting(std::nullopt); }

    std::string field(std::int32_t id, const std::string& column) {
        return q("SELECT " + column + " FROM Members WHERE MembershipNumber = " + std::to_string(id));
    }
    // The default condition "1" is true for every row, so count() gives all members, retired ones
    // too.
    std::string count(const std::string& where = "1") { return q("SELECT count(*) FROM Members WHERE " + where); }
    // Takes pairs of member field and zero-based file column. Fields not named keep the mapping's
    // default, which means they are not in the file.
    CsvMapping mapping(std::initializer_list<std::pair<int, int>> columns, bool split = false) {
        CsvMapping m;
        for (auto [f, c] : columns) m.column[static_cast<std::size_t>(f)] = c;
        m.splitAddresses = split;
        return m;
    }

    cPolicies policies;
};

// The date as the database's SQL text has it, for comparing with what a query returns.
std::string day(int y, int m, int d) { return cDatabase::SQLDate(dz::rt::DateSerial(y, m, d)); }

} // namespace

// ---- comma-separated import -------------------------------------------------------

TEST_F(ExchangeTest, ClubNumberMatchUpdatesOnlyTheChosenFieldsOfEvenARetiredMember) {
    const std::int32_t id = datatest::addMember(db, "John", "Smith", "", 7);
    // Gives the member values that the import must leave alone: the retired state, an EBU number
    // that is not mapped, and a date of birth.
    db.Execute("Update Members Set Active = 0, EBUNumber = '111', DOB = 30000 Where MembershipNumber = 7");
    CsvMemberImport import(db, policies,
                           mapping({{csvClubNumber, 0}, {csvFirstName, 1}, {csvLastName, 2}, {csvHomePhone, 3},
                                    {csvDateOfBirth, 4}}));
    // Keeps the database open for the rest of the scope, so that the records are stored within one
    // opening, as in a run over a file.
    DatabaseLevel level(db);
    EXPECT_EQ(import.Store({"7", "Jon", "O'Smith", "01 2%3", "1/1/1990"}), CsvMemberImport::Outcome::Imported);
    // The number 7 finds the member, so both names are replaced. The apostrophe arrives unharmed,
    // and a percent sign is stored as %p.
    EXPECT_EQ(field(id, "FirstName || '|' || LastName || '|' || HomePhone"), "Jon|O'Smith|01 2%p3");
    // The date of birth is mapped and the record has one, yet the stored 30000 stays: an existing
    // member's date is not overwritten.
    EXPECT_EQ(field(id, "Active || '|' || DOB || '|' || EBUNumber"), "0|30000|111");
    EXPECT_EQ(count(), "1");
}

TEST_F(ExchangeTest, NameMatchUpdatesAndNewMembersTakeThePolicy) {
    const std::int32_t id = datatest::addMember(db, "Mary", "Jones", "K");
    datatest::addMember(db, "Other", "Person", "", 5);
    CsvMemberImport import(db, policies,
                           mapping({{csvFullName, 0}, {csvEmail, 1}, {csvGender, 2}, {csvDateOfBirth, 3},
                                    {csvTitle, 4}}));
    DatabaseLevel level(db);
    // No club number is mapped, so the full name is split into Mary, K and Jones and finds the
    // member by that. The gender "f" becomes code 2.
    EXPECT_EQ(import.Store({"Mary K Jones", "m@x", "f", "", "Mrs"}), CsvMemberImport::Outcome::Imported);
    EXPECT_EQ(field(id, "email || '|' || Sex || '|' || Title"), "m@x|2|Mrs");

    // A new member with two middle initials, which are joined to "BC". The number is 6, one past
    // the highest in use, 5. Joining and paid dates are the clock's date, and the unknown gender
    // "x" becomes 0.
    EXPECT_EQ(import.Store({"Ann B C Lee", "a@x", "x", "5 March 1995", ""}), CsvMemberImport::Outcome::Imported);
    EXPECT_EQ(q("SELECT MembershipNumber || '|' || MiddleInitials || '|' || MemberType || '|' || DateOfJoining || "
                "'|' || SubsPaid || '|' || SubsDue || '|' || AmountOwing || '|' || Sex || '|' || DOB || '|' || "
                "Handicap FROM Members WHERE LastName = 'Lee'"),
              "6|BC|Standard|" + day(2024, 6, 15) + "|" + day(2024, 6, 15) + "|" + day(2024, 10, 1) + "|30.0|0|" +
                  day(1995, 3, 5) + "|50.0");
    // A date that cannot be read does not refuse the record: a new member gets 1 January 1800 in
    // its place.
    EXPECT_EQ(import.Store({"Bob Hope", "", "", "not a date", ""}), CsvMemberImport::Outcome::Imported);
    EXPECT_EQ(q("SELECT DOB FROM Members WHERE LastName = 'Hope'"), day(1800, 1, 1));
}

TEST_F(ExchangeTest, ANumberNotInTheFileWhoseNameIsAnotherMembersIsAClash) {
    datatest::addMember(db, "John", "Smith", "", 3);
    CsvMemberImport import(db, policies, mapping({{csvClubNumber, 0}, {csvFirstName, 1}, {csvLastName, 2}}));
    DatabaseLevel level(db);
    // Number 9 is free, but John Smith is already member 3. Adding him again would make a
    // duplicate, and renumbering him is not done, so nothing is written.
    EXPECT_EQ(import.Store({"9", "John", "Smith"}), CsvMemberImport::Outcome::Clash);
    EXPECT_EQ(count(), "1");
    // The same number with a name not yet in the club makes a new member under 9.
    EXPECT_EQ(import.Store({"9", "Jim", "Smith"}), CsvMemberImport::Outcome::Imported);
    EXPECT_EQ(field(9, "FirstName"), "Jim");
    // None of these is a usable club number, so the match falls back to the name. Each finds Jim
    // Smith again, and the count below stays at two.
    for (const char* none : {"0", "-4", "abc", ""}) {
        EXPECT_EQ(import.Store({none, "Jim", "Smith"}), CsvMemberImport::Outcome::Imported) << none;
    }
    EXPECT_EQ(count(), "2");
}

// A chosen field longer than the member field it goes into is refused with
// its line and column, and nothing of its record is stored; a field of
// exactly that length (in characters, here each of two bytes) is stored.
TEST_F(ExchangeTest, AFieldLongerThanItsMemberFieldIsRefusedWithItsLineAndColumn) {
    struct Case { int field; std::size_t limit; const char* name; const char* column; };
    const Case cases[] = {
        {csvTitle, 20, "Title", "Title"},           {csvEBUNumber, 20, "Nat. Assoc. No", "EBUNumber"},
        {csvFirstName, 50, "First Name", "FirstName"}, {csvMiddleInitials, 20, "Middle Initials", "MiddleInitials"},
        {csvLastName, 50, "Last Name", "LastName"},  {csvHouse, 100, "House no./name", "HouseID"},
        {csvAddress, 500, "Address", "Address"},     {csvPostcode, 20, "Postcode", "PostCode"},
        {csvHomePhone, 50, "Home phone", "HomePhone"}, {csvWorkPhone, 50, "Work phone", "WorkPhone"},
        {csvMobile, 50, "Mobile", "MobilePhone"},    {csvEmail, 100, "Email address", "email"},
    };
    // Makes n characters of two bytes each. At a limit of 20 the text has 40 bytes, so a limit
    // measured in bytes would refuse what must be accepted.
    auto accented = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += "\xc3\xa9";
        return s;
    };
    DatabaseLevel level(db);
    std::int32_t number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CsvFieldLimit(c.field), c.limit);
        // The club number in column 1, names in 2 and 3, the field under test in 4.
        CsvMapping m = mapping({{csvClubNumber, 0}, {csvFirstName, 1}, {csvLastName, 2}});
        // When the field under test is itself a first or last name, this replaces its earlier
        // column, and the name in column 2 or 3 is simply not used.
        m.column[static_cast<std::size_t>(c.field)] = 3;
        CsvMemberImport import(db, policies, m);
        CsvRecord record;
        record.line = 9;
        // Each record gets a new number and a new first name, so none can match or clash with a
        // member stored earlier in the loop.
        ++number;
        record.fields = {std::to_string(number), "A" + std::to_string(number), "Lee", accented(c.limit)};
        ASSERT_EQ(import.Store(record), CsvMemberImport::Outcome::Imported);
        EXPECT_EQ(field(number, c.column), accented(c.limit));

        ++number;
        // One character too many even when the leading blank is not counted.
        record.fields = {std::to_string(number), "B" + std::to_string(number), "Hope", " " + accented(c.limit + 1)};
        EXPECT_EQ(import.Store(record), CsvMemberImport::Outcome::Refused);
        // Lines are given as the reader counted them, and columns from 1: the field at index 3 is
        // reported as column 4.
        EXPECT_EQ(import.Refusal(), "Field too long on line 9, column 4 of input file - " + std::string(c.name) +
                                        " takes at most " + std::to_string(c.limit) + " characters");
        EXPECT_EQ(count("MembershipNumber = " + std::to_string(number)), "0");
    }
    // One member for each case: the accepted record of every pair, and none of the refused ones.
    EXPECT_EQ(count(), std::to_string(std::size(cases)));

    // A field the reader cut short is refused though its beginning would fit;
    // a cut field in a column nobody chose is no matter.
    CsvMemberImport import(db, policies, mapping({{csvFirstName, 0}, {csvLastName, 1}}));
    CsvRecord record;
    record.line = 12;
    record.fields = {"Cy", "Ng", "x"};
    // The flags run parallel to the fields. "Ng" would fit, but its flag says that the rest was
    // dropped in reading, and storing it would silently shorten the name.
    record.cut = {false, true, false};
    EXPECT_EQ(import.Store(record), CsvMemberImport::Outcome::Refused);
    EXPECT_EQ(import.Refusal(), "Field too long on line 12, column 2 of input file - Last Name takes at most 50 characters");
    // The cut is now in the third column, which the mapping does not use.
    record.cut = {false, false, true};
    EXPECT_EQ(import.Store(record), CsvMemberImport::Outcome::Imported);
    EXPECT_EQ(count("LastName = 'Ng'"), "1");
}

// The highest membership number is taken as it stands; a number past it is
// refused, not read as no number (which gave the member the next free one).
TEST_F(ExchangeTest, ClubNumbersAtAndPastTheHighestMemberNumber) {
    CsvMemberImport import(db, policies, mapping({{csvFirstName, 0}, {csvClubNumber, 1}, {csvLastName, 2}}));
    DatabaseLevel level(db);
    CsvRecord record;
    record.line = 3;
    record.fields = {"Ann", "2147483647", "Lee"};
    ASSERT_EQ(import.Store(record), CsvMemberImport::Outcome::Imported);
    EXPECT_EQ(field(2147483647, "LastName"), "Lee");
    // The fraction is dropped, so this is the same number again: it finds Ann and changes her last
    // name instead of adding a member.
    record.fields = {"Ann", "2147483647.5", "Lea"};
    ASSERT_EQ(import.Store(record), CsvMemberImport::Outcome::Imported);
    EXPECT_EQ(field(2147483647, "LastName"), "Lea");

    // One past the highest, the same with blanks around it, a number too big for 64 bits, and one
    // written with an exponent. All must be recognised as too large and not as text without a
    // number.
    for (const char* past : {"2147483648", " 2147483648 ", "99999999999999999999", "1e10"}) {
        SCOPED_TRACE(past);
        record.fields = {"Bob", past, "Hope"};
        EXPECT_EQ(import.Store(record), CsvMemberImport::Outcome::Refused);
        EXPECT_EQ(import.Refusal(),
                  "Club number too large on line 3, column 2 of input file - the highest is 2147483647");
    }
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(count("LastName = 'Hope'"), "0");
}

// A full name is measured whole, before it is split: 120 characters (here
// each of two bytes) are taken, 121 are refused.
TEST_F(ExchangeTest, AFullNameAtAndPastItsLength) {
    auto accented = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += "\xc3\xa9";
        return s;
    };
    CsvMemberImport import(db, policies, mapping({{csvEmail, 0}, {csvFullName, 1}}));
    DatabaseLevel level(db);
    CsvRecord record;
    record.line = 4;
    // "Ann " is 4 characters, and 116 more make 120. The last name gets all 116, so the limit of
    // 50 for a last name column does not apply to the parts of a split full name.
    record.fields = {"a@x", "Ann " + accented(116)};
    ASSERT_EQ(import.Store(record), CsvMemberImport::Outcome::Imported);
    EXPECT_EQ(count("FirstName = 'Ann' AND LastName = '" + accented(116) + "'"), "1");

    // 4 and 117 make 121, one too many.
    record.fields = {"b@x", "Bob " + accented(117)};
    EXPECT_EQ(import.Store(record), CsvMemberImport::Outcome::Refused);
    EXPECT_EQ(import.Refusal(),
              "Field too long on line 4, column 2 of input file - Full Name takes at most 120 characters");
    EXPECT_EQ(count(), "1");
}

// A file of one line far longer than the memory the import may take: it is
// read as a stream, its address is refused, and the next line is stored.
TEST_F(ExchangeTest, AOneLineFileLargerThanTheMemoryAllowedIsReadWithinIt) {
    constexpr unsigned long long MiB = 1024 * 1024;
    const std::string path = folder + "\\big.csv";
    {
        std::ofstream out(host(path), std::ios::binary);
        out << "Ann,Lee,\"";
        const std::string block(MiB, 'x');
        // The quoted field grows to 150 MiB, more than the 100 MiB by which memory may grow below,
        // so a reader that keeps the whole field must fail.
        for (int i = 0; i < 150; ++i) out << block;
        out << "\"\r\nBob,Hope,1 High St\r\n";
    }
    // The memory limit is set in a child process so that it does not bind the tests that follow.
    // Failed checks there would not reach this process, so each step has its own return code: 13,
    // for example, means that the long line was not refused.
    const int code = dz::testing::runInChild([&] {
        // The limit comes before the file is opened, so that opening and all reading happen under
        // it.
        if (!dz::testing::limitMemoryGrowth(100 * MiB)) return 10;
        auto file = CsvFile::Open(path);
        if (!file) return 11;
        DatabaseLevel level(db);
        CsvMemberImport import(db, policies, mapping({{csvFirstName, 0}, {csvLastName, 1}, {csvAddress, 2}}));
        CsvRecord record;
        std::string error;
        // The reader still delivers the overlong line as a record, marked as cut. The refusal
        // comes from Store.
        if (file->Next(record, error) != CsvFile::Result::Record) return 12;
        if (import.Store(record) != CsvMemberImport::Outcome::Refused) return 13;
        if (import.Refusal() != "Field too long on line 1, column 3 of input file - Address takes at most 500 characters")
            return 14;
        // The reader must have skipped to the end of the quoted field, or this record would begin
        // in the middle of it.
        if (file->Next(record, error) != CsvFile::Result::Record) return 15;
        if (import.Store(record) != CsvMemberImport::Outcome::Imported) return 16;
        return file->Next(record, error) == CsvFile::Result::End ? 0 : 17;
    });
    EXPECT_EQ(code, 0);
    // The child wrote to the club file itself, so its one stored member can be read here.
    EXPECT_EQ(q("SELECT group_concat(LastName || ':' || Address) FROM Members"), "Hope:1 High St");
}

TEST_F(ExchangeTest, Genders) {
    struct Case { const char* text; int code; };
    // Upper case and blanks in front make no difference, and a text that is not a gender gives 0.
    for (const Case& c : {Case{"female", 2}, Case{"m", 1}, Case{" Male", 1}, Case{"x", 0}, Case{"", 0}})
        EXPECT_EQ(GenderCode(c.text), c.code) << c.text;
}

TEST_F(ExchangeTest, AddressesSplitOrFromTheirColumns) {
    DatabaseLevel level(db);
    // With splitting on, house and postcode come out of the address text, and their own columns
    // are not used even though they are mapped.
    CsvMemberImport split(db, policies, mapping({{csvFirstName, 0}, {csvLastName, 1}, {csvAddress, 2},
                                                 {csvHouse, 3}, {csvPostcode, 4}}, true));
    split.Store({"Ann", "Lee", "12 High Street, Ashby AB1 2CD", "ignored", "ignored"});
    // "12" goes to the house, "AB1 2CD" at the end to the postcode, and the comma between the
    // lines becomes the stored mark %c%l. The blank after the comma is kept.
    EXPECT_EQ(q("SELECT HouseID || '|' || Address || '|' || PostCode FROM Members WHERE LastName = 'Lee'"),
              "12|High Street%c%l Ashby|AB1 2CD");
    // The same member, found by name, now without splitting: each part comes from its own column,
    // and the comma in the address is still turned into the mark.
    CsvMemberImport columns(db, policies, mapping({{csvFirstName, 0}, {csvLastName, 1}, {csvAddress, 2},
                                                   {csvHouse, 3}, {csvPostcode, 4}}));
    columns.Store({"Ann", "Lee", "High Street,Ashby", "The Mill", "ZZ9 9ZZ"});
    EXPECT_EQ(q("SELECT HouseID || '|' || Address || '|' || PostCode FROM Members WHERE LastName = 'Lee'"),
              "The Mill|High Street%c%lAshby|ZZ9 9ZZ");
}

TEST_F(ExchangeTest, HostileTextNeverChangesWhatTheSqlDoes) {
    DatabaseLevel level(db);
    CsvMemberImport import(db, policies, mapping({{csvFirstName, 0}, {csvLastName, 1}, {csvEmail, 2}}));
    const std::string nasty = "x'); Delete From Members; --%\"";
    import.Store({nasty, nasty, nasty});
    import.Store({"Ann", "Lee", nasty});
    // Both records are there as rows, so the Delete inside the text was stored as text and not
    // run.
    EXPECT_EQ(count(), "2");
    EXPECT_EQ(q("SELECT email FROM Members WHERE LastName = 'Lee'"), "x'); Delete From Members; --%p\"");
}

TEST_F(ExchangeTest, ARecordThatFailsLeavesNothingOfItselfAndKeepsTheRecordsBeforeIt) {
    // The file refuses a new flag for Bob Adams: a new Bob's row and flag are
    // already written when the refusal comes.
    datatest::addMember(db, "Bob", "Adams");
    // The trigger makes the failure come late: it fires when the flags of the namesakes are
    // updated, after the new member's own row was written. This shows that Store takes back its
    // finished steps too.
    datatest::sqlExec(clubHost(), "Create Trigger RefuseFlag Before Update Of UniquenessFlag On Members "
                                  "When old.LastName = 'Adams' Begin Select Raise(Abort, 'refused'); End");
    const std::string flagsBefore = q("Select group_concat(UniquenessFlag) From Members");
    CsvMemberImport import(db, policies, mapping({{csvClubNumber, 0}, {csvFirstName, 1}, {csvLastName, 2}}));
    DatabaseLevel level(db);
    // An empty club number, so Ann is added under the next free one. She must survive the failure
    // that follows.
    EXPECT_EQ(import.Store({"", "Ann", "Lee"}), CsvMemberImport::Outcome::Imported);
    EXPECT_THROW(import.Store({"9", "Bob", "Baker"}), dz::com::Error);
    EXPECT_EQ(count("MembershipNumber = 9 Or LastName = 'Baker'"), "0");
    // The other Bob's flag must also be as it was before the failed record.
    EXPECT_EQ(q("Select group_concat(UniquenessFlag) From Members Where FirstName = 'Bob'"), flagsBefore);
    EXPECT_EQ(count("LastName = 'Lee'"), "1");
    // The import goes on with the next record as before.
    EXPECT_EQ(import.Store({"", "Cy", "Ng"}), CsvMemberImport::Outcome::Imported);
    // Bob Adams, Ann and Cy; the failed record has left no row behind.
    EXPECT_EQ(count(), "3");
}

// A renamed member leaves its namesakes and may join others: the flags after
// the import are those a pass over every member gives.
TEST_F(ExchangeTest, ARenameByTheImportLeavesTheNameFlagsOfAWholePass) {
    struct Case {
        const char* what;
        Fields record; // club number, first name, last name
    } cases[] = {
        {"surname into a namesake's", {"3", "John", "Adams"}},
        {"first name out of a group", {"2", "Jim", "Adler"}},
        {"back again", {"3", "John", "Baker"}},
    };
    datatest::addMember(db, "John", "Adams", "", 1);
    datatest::addMember(db, "John", "Adler", "", 2);
    datatest::addMember(db, "John", "Baker", "", 3);
    datatest::addMember(db, "John", "Smith", "", 4);
    CsvMemberImport import(db, policies, mapping({{csvClubNumber, 0}, {csvFirstName, 1}, {csvLastName, 2}}));
    const std::string flags = "Select group_concat(MembershipNumber || ':' || UniquenessFlag, ' ') From Members";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block ends the hold on the database before the flags are read and worked
            // out afresh below.
            DatabaseLevel level(db);
            ASSERT_EQ(import.Store(c.record), CsvMemberImport::Outcome::Imported);
        }
        const std::string afterImport = q(flags);
        // Works out the flags of the whole club anew. The same query must then give the same text,
        // so flags that the import left stale show as a difference.
        db.SetNameUniquenessFlags("");
        EXPECT_EQ(afterImport, q(flags));
    }
}

// ---- names files ------------------------------------------------------------------------

TEST_F(ExchangeTest, NamesAndHandicaps) {
    struct Case { const char* line; const char* names; double handicap; };
    // A number after "@" is taken when it is usable; "100", "0" and a blank fall back to 50, and
    // the mark is dropped. Text such as "@abc" is no handicap and stays part of the name. Runs of
    // blanks and tabs shrink to one blank, and those in front go.
    for (const Case& c : {Case{"John Smith@45", "John Smith", 45}, Case{"  John\t Smith @ ", "John Smith ", 50},
                          Case{"John Smith@abc", "John Smith@abc", 50}, Case{"John Smith@100", "John Smith", 50},
                          Case{"John Smith@0", "John Smith", 50}, Case{"@", "", 50}}) {
        // Starts at a value that no case expects, so a handicap left unset would be noticed.
        double handicap = 0;
        EXPECT_EQ(SplitNameAndHandicap(c.line, handicap), c.names) << c.line;
        EXPECT_EQ(handicap, c.handicap) << c.line;
    }
    BridgeShares::NameParts a, b;
    // The first player has no last name of his own and takes that of the second. In the next pair
    // both have one and keep it.
    SplitPairNames("John & Mary Smith", a, b);
    EXPECT_EQ(a.FirstName + "|" + a.LastName + "|" + b.FirstName + "|" + b.LastName, "John|Smith|Mary|Smith");
    SplitPairNames("John K Smith &  Mary Jones", a, b);
    EXPECT_EQ(a.MiddleInitials + "|" + a.LastName + "|" + b.LastName, "K|Smith|Jones");
}

TEST_F(ExchangeTest, NamesFileAddsFindsAndPartners) {
    // Ann, who is retired below, gets number 1 and Bob number 2, so the players added by the file
    // start at 3.
    const std::int32_t retired = datatest::addMember(db, "Ann", "Lee");
    db.Execute("Update Members Set Active = 0 Where MembershipNumber = " + std::to_string(retired));
    const std::int32_t active = datatest::addMember(db, "Bob", "Hope");
    db.Execute("Update Members Set Handicap = 40 Where MembershipNumber = " + std::to_string(active));
    dz::fs::writeFile("C:\\Club\\Pair Names.txt",
                      "John Smith and Mary Jones\r\nJohn and Mary Smith@45\r\n\r\n  @12 \r\n& Solo\r\n"
                      "Ann Lee & Bob Hope\r\nJos\xe9 Garc\xed" "a@abc\r\nJohn Smith\r\n");
    // Line by line: John Smith and Mary Jones become 3 and 4. On the second line John is found
    // again and Mary Smith becomes 5. The empty line and the one with only a handicap add nobody.
    // "& Solo" has no first player and is taken as one name. Ann and Bob are found, and the last
    // line finds John once more.
    ImportNamesFile(db, policies, "C:\\Club\\Pair Names.txt");
    EXPECT_EQ(q("SELECT group_concat(FirstName || ' ' || LastName, ',') FROM (SELECT * FROM Members ORDER BY "
                "MembershipNumber)"),
              "Ann Lee,Bob Hope,John Smith,Mary Jones,Mary Smith,& Solo,Jos\xc3\xa9 Garc\xc3\xad" "a@abc");
    // A retired member who is named in the file becomes active again.
    EXPECT_EQ(field(retired, "Active"), "1");
    // A new player gets the policy's amount and due date and, having no handicap in the file, 50.
    EXPECT_EQ(q("SELECT Handicap || '|' || SubsDue || '|' || AmountOwing FROM Members WHERE LastName = 'Jones'"),
              "50.0|" + day(2024, 10, 1) + "|30.0");
    // One for each real pair line: John with each Mary, and Ann with Bob. Single names make none.
    EXPECT_EQ(q("SELECT count(*) FROM Partnerships"), "3");
    EXPECT_TRUE(db.IsRegularPartnership(3, 4));
    EXPECT_TRUE(db.IsRegularPartnership(3, 5));
    EXPECT_TRUE(db.IsRegularPartnership(retired, active));
}

TEST_F(ExchangeTest, APlayerPartneredWithThemselfStopsTheFileAtThatLine) {
    dz::fs::writeFile("C:\\Club\\Individuals.txt", "Ann Lee\r\nBob Hope & Bob Hope\r\nCarl Dean\r\n");
    try {
        ImportNamesFile(db, policies, "C:\\Club\\Individuals.txt");
        FAIL() << "no failure";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.description(), "You cannot partner a player with themself.");
        EXPECT_EQ(e.source(), "Tallyhall");
        EXPECT_EQ(e.number(), static_cast<std::int32_t>(0x80040000));
    }
    // Ann's line was finished before the failure. The bad line leaves not even one Bob Hope, and
    // Carl, after it, is not reached.
    EXPECT_EQ(q("SELECT group_concat(LastName) FROM Members"), "Lee");
    // The failure must not leave the database open for the rest of the program.
    EXPECT_FALSE(db.isOpen());
    EXPECT_THROW(ImportNamesFile(db, policies, "C:\\Club\\Missing.txt"), dz::com::Error);
}

TEST_F(ExchangeTest, ASideOfAPairLineWithoutANameAddsNoMember) {
    // Each line lacks at least one name: the second player, both, both with a handicap, and the
    // second again.
    dz::fs::writeFile("C:\\Club\\Pair Names.txt",
                      "John Smith &\r\n& &\r\n  &\t & @45\r\nAnn Lee & \r\n");
    ImportNamesFile(db, policies, "C:\\Club\\Pair Names.txt");
    EXPECT_EQ(q("SELECT group_concat(FirstName || '|' || MiddleInitials || '|' || LastName, ',') FROM (SELECT * "
                "FROM Members ORDER BY MembershipNumber)"),
              "John||Smith,Ann||Lee");
    EXPECT_EQ(count("Trim(FirstName || MiddleInitials || LastName) = ''"), "0");
    // A pair needs two players, so John and Ann are stored as single members.
    EXPECT_EQ(q("SELECT count(*) FROM Partnerships"), "0");
}

TEST_F(ExchangeTest, NamesFilesOfOddLinesNeverBreakTheImport) {
    // 65536 characters: the field limits of the comma-separated import do not apply to names
    // files.
    const std::string longName(1 << 16, 'x');
    dz::fs::writeFile("C:\\Club\\Odd.txt", "@\r\n@@\r\n&\r\n'%\"\r\n" + longName + "\r\n");
    ImportNamesFile(db, policies, "C:\\Club\\Odd.txt");
    // The length condition keeps the huge name out of the joined text. The line "@" gave no
    // member, while "@@" and "&" are stored as names, and the percent sign is stored as %p.
    EXPECT_EQ(q("SELECT group_concat(FirstName, '|') FROM (SELECT FirstName FROM Members WHERE length(FirstName) < 10 "
                "ORDER BY MembershipNumber)"),
              "@@|&|'%p\"");
    EXPECT_EQ(count("FirstName = '" + longName + "'"), "1");
}

// ---- exports -----------------------------------------------------------------------------

TEST_F(ExchangeTest, MembershipXmlLeavesOutWhatXmlCannotHold) {
    struct Case {
        std::string stored, written;
    };
    // Dropped are control characters, bytes that are not valid UTF-8, the non-characters U+FFFE
    // and U+FFFF, and an encoded surrogate. Tab, \x7f and characters of up to four bytes are
    // allowed in XML 1.0 and stay, and "&" is escaped.
    const std::vector<Case> cases = {
        {"Ann\x01Lee\x1b", "AnnLee"},
        {"Tab\there", "Tab\there"},
        {"Bront\xc3\xab \xe2\x82\xac", "Bront\xc3\xab \xe2\x82\xac"},
        {"Bad\xff\xc3(byte", "Bad(byte"},
        {"No\xef\xbf\xbe\xef\xbf\xbf" "Char\xed\xa0\x80s", "NoChars"},
        {"\x7f & \xf0\x9f\x82\xa1", "\x7f &amp; \xf0\x9f\x82\xa1"},
    };
    // The club name goes into an attribute and needs the same filter as the texts of the elements.
    db.setLatestClubName("Oak\x02" "Club");
    for (const Case& c : cases) {
        const std::int32_t id = datatest::addMember(db, "X", "Y");
        db.Execute("Update Members Set FirstName = " + cDatabase::SQLString(c.stored) +
                   " Where MembershipNumber = " + std::to_string(id));
    }
    const std::string xml = EBUMembershipXml(db);
    EXPECT_NE(xml.find("name=\"OakClub\""), std::string::npos) << xml;
    for (const Case& c : cases)
        EXPECT_NE(xml.find("<forename>" + c.written + "</forename>"), std::string::npos) << c.written << "\n" << xml;
    // Of the characters below 0x20, XML 1.0 allows just these three.
    for (unsigned char b : xml) EXPECT_FALSE(b < 0x20 && b != '\t' && b != '\r' && b != '\n') << int(b);
    pugi::xml_document doc;
    // A parser has to accept the whole text, which the single searches above would not prove.
    EXPECT_TRUE(doc.load_string(xml.c_str()));
}

TEST_F(ExchangeTest, DistributionListOfCurrentMembers) {
    EXPECT_EQ(DistributionList(db), "");
    // B has a blank address and D is retired, so both are left out. The answer must have no empty
    // entry between A and C.
    for (auto [name, email] : {std::pair{"A", "a@x"}, {"B", " "}, {"C", "b@y"}, {"D", "old@z"}}) {
        const std::int32_t id = datatest::addMember(db, name, "Z");
        db.Execute("Update Members Set email = " + cDatabase::SQLString(email) +
                   (std::string(name) == "D" ? ", Active = 0" : "") + " Where MembershipNumber = " + std::to_string(id));
    }
    EXPECT_EQ(DistributionList(db), "a@x; b@y");
    EXPECT_FALSE(db.isOpen());
}

TEST_F(ExchangeTest, MembershipXmlMatchesTheGoldenFiles) {
    auto golden = [](const std::string& name) {
        // Opened as binary so that the line ends are compared too, byte for byte.
        std::ifstream in(std::string(EXCHANGE_GOLDEN_DIR) + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    auto check = [&](const std::string& name) {
        const std::string xml = EBUMembershipXml(db);
        EXPECT_EQ(xml, golden(name));
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(xml.c_str())) << name;
        return doc;
    };
    // The first golden file covers a club with neither a name nor members.
    db.Execute("Delete From ClubNames");
    check("EBUMembersEmpty.xml");

    auto member = [&](const char* first, const char* last, const std::string& set) {
        const std::int32_t id = datatest::addMember(db, first, last);
        db.Execute("Update Members Set " + set + " Where MembershipNumber = " + std::to_string(id));
    };
    // An older name is added first, so the export has two rows to choose between.
    db.Execute("Insert Into ClubNames (ClubName, ClubEBUNumber) Values ('Old', '1')");
    db.setLatestClubName("Oak <Club> \"A\"");
    // The number goes to the newest name, the row with the highest ClubID. The blanks and the
    // markup characters in the name above give the export something to trim and escape.
    db.Execute("Update ClubNames Set ClubEBUNumber = ' 2345 ' Where ClubID = (Select max(ClubID) From ClubNames)");
    // The members differ in what they lack: every gender code from 0 to 3, phones in different
    // columns, birth dates on both sides of the end of 1988, one without a date, and one who is
    // retired.
    member("Sean", "O'Brien & Co", "Title = 'Mr', Sex = 1, HomePhone = '01 & 02', PostCode = 'AB1 2CD', "
                                   "HouseID = '12', EBUNumber = '77', email = 's@x', DOB = " + day(1995, 3, 5));
    member("Ann", "Lee", "Sex = 2, MobilePhone = ' 07 ', WorkPhone = '09', DOB = " + day(1988, 12, 31));
    member("Bo", "Wu", "Sex = 3, WorkPhone = '09', DOB = " + day(1989, 1, 1));
    member("Cy", "Ng", "Sex = 0, DOB = NULL");
    member("Old", "Gone", "Active = 0");
    auto doc = check("EBUMembers.xml");
    // The parser turns the escaped "&" back, so the stored name must come out exactly as it was
    // put in.
    EXPECT_STREQ(doc.child("memberlist").child("member").child_value("surname"), "O'Brien & Co");
}
