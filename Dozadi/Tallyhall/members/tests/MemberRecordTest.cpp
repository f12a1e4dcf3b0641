// Saving a member: new members, refusals with their texts, the gender
// question, renumbering to a free number and its refusal when other tables
// refer to the member, a date the dialog does not hold stored as none, the EBU
// list searched by names without regard to case in any script, and
// only the changed columns written when what the dialog showed is known.
#include "Tallyhall/members/MemberRecord.h"
#include "Tallyhall/ebu/EBUSuggestions.h"
#include "Tallyhall/testing/TallyhallTesting.h"

#include "platform/runtime/DateTime.h"

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

using namespace dz::forms;

// The tests share one pattern: build an entry, change the fields under study, save it, then read
// the columns back with SQL rather than trusting the returned outcome alone.
class SaveMemberTest : public tallyhalltest::ClubFixture {
protected:
    // The fields set here form an ordinary record that saves without a question. Everything else
    // keeps the defaults of MemberEntry, so a test states just what it wants to differ. The due
    // date lies 365 after the other two, so a mix-up with it would show.
    MemberEntry entry(const std::string& first, const std::string& last) {
        MemberEntry e;
        e.firstName = first;
        e.surname = last;
        e.joinDate = e.paidDate = 45000;
        e.dueDate = 45365;
        e.handicap = 50;
        return e;
    }
    // The column argument may be any SQL expression, so several columns can be joined with || and
    // compared as one text. One NULL makes such a joined text NULL as a whole, which is why tests
    // that expect NULL wrap the column in quote().
    std::string col(std::int32_t n, const std::string& column) {
        return scalar("Select " + column + " from Members Where MembershipNumber = " + std::to_string(n));
    }
};

TEST_F(SaveMemberTest, ANewMemberTakesTheNextFreeNumberAndThePlainSeed) {
    addMember("Ann", "Smith");
    // The spaces around the first name must be trimmed before storing, and the apostrophe in the
    // surname would end an SQL string literal early if it were not handled.
    MemberEntry e = entry("  Bob ", "O'Hara");
    e.amount = 12.5;
    e.notes = "50% & more\r\nnext line";
    // The third argument is the member's present number; -1 stands for a member who has none yet.
    // Ann holds number 1, so Bob must get 2.
    const SaveOutcome out = SaveMember(*g_cDatabase, e, -1);
    ASSERT_TRUE(out.saved);
    EXPECT_EQ(out.number, 2);
    EXPECT_EQ(col(2, "FirstName || '|' || LastName"), "Bob|O'Hara");
    // The entry sets neither seed nor seed date, so these are the values a new member starts with.
    // The seed reads as 50.0 and not 50 because the column holds a real number.
    EXPECT_EQ(col(2, "ParwellSeed || '|' || ParwellSeedDate || '|' || Stratum || '|' || Active"), "50.0|36526|0|1");
    EXPECT_EQ(col(2, "AmountOwing"), "12.5");
    EXPECT_EQ(col(2, "DateOfJoining || '|' || SubsPaid || '|' || SubsDue"), "45000|45000|45365");

    // A date the dialog does not hold is stored as none, not as today.
    MemberEntry undated = entry("Cy", "Young");
    undated.dueDate.reset();
    ASSERT_TRUE(SaveMember(*g_cDatabase, undated, -1).saved);
    // quote() turns a missing date into the visible text NULL and leaves whole numbers unchanged,
    // so 45000 still reads as 45000.
    EXPECT_EQ(col(3, "quote(DateOfJoining) || '|' || quote(SubsPaid) || '|' || quote(SubsDue)"), "45000|45000|NULL");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(SaveMemberTest, RefusalsShowTheirTextsAndStoreNothing) {
    addMember("Ann", "Smith");
    addMember("Cy", "Young");
    sql("Update Members Set Active = 0 Where MembershipNumber = 2");
    // Two cases clash on the number and two on the name, each once with an active and once with a
    // retired member. A typed number of 0 clashes with nobody, so the name check is reached. The
    // double space before "member" belongs to the expected text.
    struct Case {
        std::int32_t typed;
        const char* first;
        const char* last;
        const char* title;
        const char* text;
    } cases[] = {
        {2, "New", "Person", "Membership number in use", "Membership number already in use by retired  member Cy Young"},
        {1, "New", "Person", "Membership number in use", "Membership number already in use by  member Ann Smith"},
        {0, "Ann", "Smith", "Member name not unique", "You already have a member called Ann Smith"},
        {0, "Cy", "Young", "Member name not unique", "You have a retired member called Cy Young"},
    };
    for (const Case& c : cases) {
        // The expected box has to be queued before the save, because the save itself shows the box
        // and needs its answer.
        script.expectBox(c.title, c.text, vbOK);
        MemberEntry e = entry(c.first, c.last);
        e.typedNumber = c.typed;
        EXPECT_FALSE(SaveMember(*g_cDatabase, e, -1).saved) << c.text;
    }
    // Since every refusal leaves the table at two members, no case can influence the next.
    EXPECT_EQ(scalar("Select count(*) from Members"), "2");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
    // Nothing may be left in the queue: a save refused without showing its box would satisfy the
    // check on saved but fail here.
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(SaveMemberTest, TheGenderQuestionComesOnlyForAGenderedTitleThatDisagrees) {
    // The question comes when both values are non-zero and differ: 2 with 1 asks, 2 with 2 does
    // not, and a 0 on either side settles it without asking.
    struct Case {
        std::int32_t titleGender, gender;
        bool asks;
    } cases[] = {{2, 1, true}, {1, 2, true}, {2, 2, false}, {0, 1, false}, {2, 0, false}};
    int n = 0;
    for (const Case& c : cases) {
        // Accepted entries stay in the table, so each case needs a new name (P1, P2 and so on); a
        // repeated one would be refused as not unique and hide the result under test.
        MemberEntry e = entry("P" + std::to_string(++n), "Q");
        e.titleGender = c.titleGender;
        e.gender = c.gender;
        if (c.asks) script.expectBox("WARNING: Gender inconsistency", "Member's title and gender are inconsistent.", vbCancel);
        // The box is answered with Cancel, so the cases that ask are exactly those that must not
        // be saved.
        EXPECT_EQ(SaveMember(*g_cDatabase, e, -1).saved, !c.asks) << n;
        EXPECT_EQ(script.pending(), 0u);
    }
}

TEST_F(SaveMemberTest, AnExistingMemberIsRewrittenAndMayTakeAFreeNumber) {
    addMember("Ann", "Smith");
    MemberEntry e = entry("Ann", "Smithers");
    e.typedNumber = 9;
    e.retired = true;
    e.amount = 7.25;
    // The 1 says which record is rewritten, while typedNumber 9 is the number it should have
    // afterwards. Name, state and amount change in the same save.
    const SaveOutcome out = SaveMember(*g_cDatabase, e, 1);
    ASSERT_TRUE(out.saved);
    EXPECT_EQ(out.number, 9);
    EXPECT_EQ(col(9, "LastName || '|' || Active || '|' || AmountOwing"), "Smithers|0|7.25");
    // The record has to move, not be copied: no row may remain under the old number.
    EXPECT_EQ(scalar("Select count(*) from Members Where MembershipNumber = 1"), "0");

    // A paid date the label does not hold is stored as none; the other
    // subscription columns are stored all the same.
    MemberEntry later = entry("Ann", "Smithers");
    later.paidDate.reset();
    later.amount = 99;
    later.memberType = "Junior";
    later.privacy = true;
    later.notes = "changed";
    // This entry leaves typedNumber and retired at their defaults. The member keeps number 9, and
    // Active goes from 0 back to 1, so an ordinary save also brings a retired member back.
    ASSERT_TRUE(SaveMember(*g_cDatabase, later, 9).saved);
    EXPECT_EQ(col(9, "quote(SubsPaid) || '|' || DateOfJoining || '|' || SubsDue || '|' || AmountOwing || '|' || "
                     "MemberType || '|' || Privacy || '|' || Notes || '|' || Active"),
              "NULL|45000|45365|99.0|Junior|1|changed|1");
}

// Given what the dialog showed, a save writes the columns whose values
// differ from it and nothing else; the seed goes with its date.
TEST_F(SaveMemberTest, WithWhatWasShownOnlyTheChangedColumnsAreWritten) {
    addMember("Ann", "Smith");
    // This one entry serves twice: as the starting point of each edit and as the record of what
    // the dialog showed.
    const MemberEntry shown = entry("Ann", "Smith");
    // The set in written is exact, so a missing column fails as much as a surplus one. Changing
    // either the seed or its date must write both columns.
    struct Case {
        const char* what;
        std::function<void(MemberEntry&)> change;
        std::set<std::string> written;
    } cases[] = {
        {"nothing", [](MemberEntry&) {}, {}},
        {"privacy", [](MemberEntry& e) { e.privacy = true; }, {"Privacy"}},
        {"date paid emptied", [](MemberEntry& e) { e.paidDate.reset(); }, {"SubsPaid"}},
        {"date due", [](MemberEntry& e) { e.dueDate = 45366; }, {"SubsDue"}},
        {"type and amount", [](MemberEntry& e) { e.memberType = "Junior", e.amount = 0.01; },
         {"MemberType", "AmountOwing"}},
        {"seed value", [](MemberEntry& e) { e.seed = 44; }, {"ParwellSeed", "ParwellSeedDate"}},
        {"seed date", [](MemberEntry& e) { e.seedDate = 45000; }, {"ParwellSeed", "ParwellSeedDate"}},
        {"handicap and notes", [](MemberEntry& e) { e.handicap = 49.99, e.notes = "Ünïcode"; },
         {"Handicap", "Notes"}},
    };
    // The names come from the table itself, so a write to a column the test does not mention is
    // noticed too.
    const std::string names = scalar("Select group_concat(name) from pragma_table_info('Members')");
    // Each column is read through quote(), which keeps NULL apart from an empty text: the first
    // reads NULL, the second ''.
    auto row = [&] {
        std::map<std::string, std::string> out;
        std::stringstream list(names);
        for (std::string name; std::getline(list, name, ',');) out[name] = col(1, "quote(" + name + ")");
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every column the dialog writes holds a value it would not write.
        sql("Update Members Set EBUNumber = Null, Title = Null, Sex = Null, DOB = Null, KnownAs = Null, "
            "email = Null, HouseID = Null, Address = Null, PostCode = Null, bboname = Null, HomePhone = Null, "
            "WorkPhone = Null, MobilePhone = Null, Notes = Null, Handicap = Null, MemberType = Null, "
            "DateOfJoining = 1, SubsPaid = 1, SubsDue = 1, AmountOwing = Null, Privacy = Null, "
            "ParwellSeed = Null, ParwellSeedDate = Null, Stratum = Null, Active = Null Where MembershipNumber = 1");
        // The dates were set to 1 and not to Null because an emptied date is stored as NULL: with
        // Null beforehand, the write to SubsPaid in the emptied case would leave no trace.
        const std::map<std::string, std::string> before = row();
        MemberEntry e = shown;
        c.change(e);
        // Passing shown turns on the column-by-column choice. The row now holds values quite
        // unlike shown, so a save that compared the entry with the table instead would write far
        // too much.
        ASSERT_TRUE(SaveMember(*g_cDatabase, e, 1, &shown).saved);
        std::set<std::string> written;
        for (const auto& [column, value] : row())
            if (before.at(column) != value) written.insert(column);
        EXPECT_EQ(written, c.written);
    }
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(SaveMemberTest, RenumberingIsRefusedWhileAnotherTableRefersToTheMember) {
    // The member may stand in either column of Partnerships or Results, so both places are tried,
    // with MasterPoints as the fifth case.
    struct Case {
        const char* table;
        const char* row;
    } cases[] = {
        {"Partnerships", "Insert into Partnerships (LowerPlayer, HigherPlayer) Values (0, 1)"},
        {"Partnerships", "Insert into Partnerships (LowerPlayer, HigherPlayer) Values (1, 5)"},
        {"Results", "Insert into Results (Competition, Player, Partner) Values (1, 1, 0)"},
        {"Results", "Insert into Results (Competition, Player, Partner) Values (1, 0, 1)"},
        {"MasterPoints", "Insert into MasterPoints (CompetitionID, MembershipNumber) Values (1, 1)"},
    };
    addMember("Ann", "Smith");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        sql(c.row);
        MemberEntry e = entry("Ann", "Smith");
        // Number 20 is free, so the reference in the other table is the sole reason to refuse.
        e.typedNumber = 20;
        script.expectBox("Cannot change membership number",
                         "You cannot change this player's membership number because there is information stored in "
                         "the database which refers to this player by number.\r\n\r\nYou need to remove all related "
                         "information before you can change a player's membership number.",
                         vbOK);
        const SaveOutcome out = SaveMember(*g_cDatabase, e, 1);
        EXPECT_FALSE(out.saved);
        EXPECT_TRUE(out.resetNumberBox);
        // The list of numbers being exactly "1" shows both that the member kept the number and
        // that no row 20 was added.
        EXPECT_EQ(scalar("Select group_concat(MembershipNumber) from Members"), "1");
        // The row must go before the next case; otherwise it would cause the next refusal and a
        // table that is not checked would pass unnoticed.
        sql(std::string("Delete from ") + c.table);
    }
    EXPECT_EQ(script.pending(), 0u);
}

} // namespace

namespace {

TEST_F(SaveMemberTest, TheEBUListIsSearchedByNamesWithoutRegardToCaseInEveryScript) {
    sql("Insert into EBUMembershipList (EBUNumber, FirstName, LastName, CountyCode, Location) Values "
        "(501, 'Émile', 'Øvre', 'KEN', ''), (502, 'Zoë', 'Иванов', 'SUR', ''), (503, 'Emile', 'Ovre', 'KEN', '')");
    // Case is ignored but accents count: "émile" finds 501 and not 503, "EMILE" finds 503 and not
    // 501, and "Zoe" does not find "Zoë". SQLite's built-in case folding covers ASCII letters
    // alone, so it would not be enough for these names.
    struct Case {
        const char* first;
        const char* last;
        std::vector<std::int32_t> numbers;
    } cases[] = {
        {"émile", "ØVRE", {501}},
        {"ZOË", "иванов", {502}},
        {"EMILE", "ovre", {503}},
        {"Zoe", "Иванов", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.last);
        cEBUSuggestions found;
        // The result is true even for the last case, where no one matches; an empty list is a
        // valid answer and not a failure.
        ASSERT_TRUE(FindEBUCandidates(*g_cDatabase, c.first, c.last, found));
        std::vector<std::int32_t> numbers;
        // Candidates are numbered from 1 up to and including count().
        for (std::int16_t n = 1; n <= found.count(); ++n) numbers.push_back(found.EBUNumber(n));
        EXPECT_EQ(numbers, c.numbers);
    }
}

} // namespace
