// The import of competitions between two real club files: member numbers
// translated, every column and award copied, the questions and the outcome
// messages, and a failure midway leaving the current file as it was.
#include "Tallyhall/masterpoints/ImportCompetitions.h"
#include "Tallyhall/testing/TallyhallTesting.h"
#include "platform/forms/CommonDialog.h"

#include <filesystem>
#include <fstream>

using namespace dz::forms;

namespace {

// Runs the import against two database files: the club's current one, open as g_cDatabase, and a
// copy of the proforma at this path. A test fills both with SQL, queues the dialogs it expects
// together with their answers, runs the import and then calls script.verify(). After that it reads
// the tables back as text and compares them with literal rows or with a snapshot taken earlier.
// The expectations must be queued before the import runs, since the import asks its questions
// while it works.
constexpr const char* kOther = "C:\\Other\\Archive.bak";
// Held as text because it is spliced into SQL. Dates here are day numbers, so 38400 is 43 days
// later, 17 Feb 2005.
constexpr const char* kClubPairsDay = "38357"; // 5 Jan 2005

class ImportCompetitions : public tallyhalltest::ClubFixture {
protected:
    // The folder has to exist before the copy, and copy_file fails if the target is already there.
    // The two members added go into the current file, so the tests add the other file's members
    // themselves.
    void SetUp() override {
        std::filesystem::create_directories(prefix.host("C:\\Other"));
        std::filesystem::copy_file(tallyhalltest::proformaPath(), prefix.host(kOther));
        ann = addMember("Ann", "Smith");   // 1
        bob = addMember("Bob", "Jones");   // 2
    }
    // Runs statements on the other file.
    void otherSql(std::initializer_list<std::string> statements) {
        // Opened and closed within each call, so that the helper is done with the file before the
        // import opens it.
        cDatabase other;
        other.OpenExternal(kOther);
        for (const auto& s : statements) other.Execute(s);
        other.CloseDB(true);
    }
    void otherMember(int number, const std::string& first, const std::string& last, int active = 1) {
        otherSql({"Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) Values (" +
                  std::to_string(number) + ", " + cDatabase::SQLString(first) + ", '', " +
                  cDatabase::SQLString(last) + ", " + std::to_string(active) + ")"});
    }
    // The day goes into the statement unquoted, as a number, while the name is quoted and escaped
    // by SQLString, which stores "%" as "%p".
    void otherCompetition(int id, const std::string& name, const std::string& day) {
        otherSql({"Insert into Competitions (ID, CompetitionName, CompetitionDate) Values (" + std::to_string(id) +
                  ", " + cDatabase::SQLString(name) + ", " + day + ")"});
    }
    std::string otherScalar(const std::string& query) { return tallyhalltest::sqlScalar(prefix.host(kOther), query); }
    void importFrom(const std::string& path) {
        ImportCompetitionsFrom(*g_cDatabase, path, [this] { ++refreshed; });
    }
    // Every row of the three tables the import writes, as text, to compare
    // the file before and after.
    std::string contents() {
        std::string all;
        // Joining Null with || gives Null, and group_concat skips Null rows, so a competition
        // without a name or date would drop out of the text but for Coalesce. The final count
        // gives a second check on the number of competitions.
        for (const char* q : {"Select group_concat(ID || '|' || Coalesce(CompetitionName, '') || '|' || "
                              "Coalesce(CompetitionDate, ''), ';') From Competitions",
                              "Select group_concat(ID || '|' || CompetitionID || '|' || MembershipNumber, ';') "
                              "From MasterPoints",
                              "Select group_concat(Competition || '|' || Player || '|' || Partner, ';') From Results",
                              "Select count(*) From Competitions"})
            all += scalar(q) + "\n";
        return all;
    }

    std::int32_t ann = 0, bob = 0;
    // Counts the calls of the import's callback. It is not reset within a test, so several imports
    // add up.
    int refreshed = 0;
};

} // namespace

TEST_F(ImportCompetitions, MemberNumbersStayWhenHeldHereElseMapByName) {
    // Retires Bob in the current file, so that the cases 2 and 7 both show that a retired member
    // still counts as held here.
    sql("Update Members Set Active = 0 Where MembershipNumber = " + std::to_string(bob));
    otherMember(1, "Zed", "Different");     // number held here: stays, names not compared
    otherMember(2, "Someone", "Else");      // held here by a retired member: stays
    otherMember(5, "Ann", "Smith");         // held here by name only
    otherMember(6, "Carol", "King");        // held nowhere
    otherMember(7, "Bob", "Jones", 0);      // retired in the other file, found here by name
    cDatabase other;
    other.OpenExternal(kOther);
    // MapMemberNumber is called directly here, not through the import, so the test sets up the
    // level on the current file itself.
    DatabaseLevel level(*g_cDatabase);
    // Numbers 9 and 0 are in neither file and give -1, as does 6, whose name is unknown here. The
    // -1 of a non-member passes through unchanged. Number 5 is not in use here, so the name Ann
    // Smith leads to 1.
    const struct {
        std::int32_t number, expected;
    } cases[] = {{-1, -1}, {1, 1}, {2, 2}, {5, ann}, {6, -1}, {7, bob}, {9, -1}, {0, -1}};
    for (const auto& c : cases) EXPECT_EQ(MapMemberNumber(*g_cDatabase, c.number, other), c.expected) << c.number;
    other.CloseDB(true);
}

// Member 1 keeps the number, 5 becomes Bob's number 2 by name, and 6 has no counterpart and
// becomes -1. The awards and results below are chosen to send each of these through the import.
TEST_F(ImportCompetitions, ACompetitionIsCopiedWithEveryColumnItsAwardsAndItsResults) {
    otherMember(1, "Zed", "Different");
    otherMember(5, "Bob", "Jones");
    otherMember(6, "Carol", "King");
    // The percent sign, apostrophe and angle brackets would each show up a name used unescaped as
    // a format, as SQL or as markup. The question must show the name as typed, not in its stored
    // form.
    const std::string name = "Club 100%card O'Neil <&>";
    otherSql({
        "Insert into Competitions (ID, CompetitionName, CompetitionDate, Individual, ScoringMethod, ButlerType, "
        "MasterPointsType, MasterPointsColour, IncludeInHandicapCalculations, NumberOfWinners, NumberOfTables, "
        "NatCode, IsTeams, IsSwiss, IsExternal, QualiFinal) Values (40, " + cDatabase::SQLString(name) + ", " +
            kClubPairsDay + ", 0, 1, 2, 3, 1, 1, 2, 7, 'EBU', 0, 1, 1, 1)",
        // A competition of another day, and its award, that stay behind.
        "Insert into Competitions (ID, CompetitionName, CompetitionDate) Values (41, 'Other', 38000)",
        "Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints, Status) Values (41, 1, 9, 0)",
        "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, Status, DateCredited, "
        "RecordUpdated, Colour, SessionNo) Values "
        "(40, 1, 'x', 6, 2, 38360, 1, 3, 2), "
        "(40, 5, Null, 4.5, 1, Null, 1, 2, 1), "
        "(40, 6, Null, 3, 0, Null, 0, 1, 1), "
        "(40, -1, " + cDatabase::SQLString("Guest 5%c O'Hara <b>") + ", 2, 0, Null, Null, Null, Null)",
        "Insert into Results (Competition, Player, Partner, ActualPercentage, NetPercentage) Values "
        "(40, 1, 5, 61.5, 58.25), (40, 6, -1, 50, 50), (40, 6, 1, 45.5, 44), (41, 1, 5, 1, 1)",
    });
    // Newest first; the older competition is declined.
    script.expectBox("New Competition Found", "Import Club 100%card O'Neil <&>: Butler pairs held on 5 Jan 2005?", vbYes)
        .expectBox("New Competition Found", "Import Other: Pairs held on 14 Jan 2004?", vbNo)
        .expectBox("Import Completed",
                   "Successfully imported 1 new competition from a total of 2 found in C:\\Other\\Archive.bak", vbOK);
    importFrom(kOther);
    script.verify();
    EXPECT_EQ(refreshed, 1);

    // Stops the test here unless there is exactly one competition, because the queries below all
    // rest on its ID.
    ASSERT_EQ(scalar("Select count(*) From Competitions"), "1");
    // The copy gets a key of its own in this file, so it is read back rather than taken to be 40.
    const std::string id = scalar("Select ID From Competitions");
    // Every column but the key as the other file holds it (the name in its
    // stored, escaped form; yes/no columns by their truth).
    const std::string columns =
        "Select CompetitionName || '|' || CompetitionDate || '|' || (Individual <> 0) || '|' || ScoringMethod || '|' "
        "|| ButlerType || '|' || MasterPointsType || '|' || MasterPointsColour || '|' || "
        "(IncludeInHandicapCalculations <> 0) || '|' || NumberOfWinners || '|' || NumberOfTables || '|' || NatCode || "
        "'|' || (IsTeams <> 0) || '|' || (IsSwiss <> 0) || '|' || (IsExternal <> 0) || '|' || (QualiFinal <> 0) "
        "From Competitions Where ID = ";
    // The same query on both files shows that they agree; the literal after it makes sure that
    // they do not agree merely by both being empty or wrong.
    EXPECT_EQ(scalar(columns + id), otherScalar(columns + "40"));
    EXPECT_EQ(scalar(columns + id), "Club 100%pcard O'Neil <&>|38357|0|1|2|3|1|1|2|7|EBU|0|1|1|1");

    // Null is shown as "N" to tell it from 0 and from an empty text. The points differ in every
    // row, so sorting by them fixes the order.
    const std::string awards =
        "Select group_concat(row, ';') From (Select MembershipNumber || '|' || Coalesce(NonMemberName, 'N') || '|' || "
        "printf('%.2f', MasterPoints) || '|' || Status || '|' || Coalesce(Cast(DateCredited As Integer), 'N') || '|' "
        "|| Coalesce(RecordUpdated, 'N') || '|' || Coalesce(Colour, 'N') || '|' || Coalesce(SessionNo, 'N') As row "
        "From MasterPoints Where CompetitionID = " + id + " Order By MasterPoints Desc)";
    // Carol King, unknown here, is kept as a non-member under her name, and the guest keeps the
    // name given. The "x" on member 1's award becomes empty, and RecordUpdated comes out as 0
    // whether it was 1, 0 or Null.
    EXPECT_EQ(scalar(awards), "1||6.00|2|38360|0|3|2;" + std::to_string(bob) +
                                  "||4.50|1|N|0|2|1;-1|Carol King|3.00|0|N|0|1|1;-1|Guest 5%pc O'Hara <b>|2.00|0|N|0|N|N");
    // Counts without a filter, so an award brought along from the declined competition 41 would
    // make it five.
    EXPECT_EQ(scalar("Select count(*) From MasterPoints"), "4");

    const std::string results =
        "Select group_concat(row, ';') From (Select Competition || '|' || Player || '|' || Partner || '|' || "
        "printf('%.2f', ActualPercentage) || '|' || printf('%.2f', NetPercentage) As row From Results "
        "Order By ActualPercentage Desc)";
    // The pair 6 and -1 would become -1 and -1, with no member left in it, and is dropped. The
    // pair 6 and 1 stays as -1 and 1, since one player is known here.
    EXPECT_EQ(scalar(results), id + "|1|" + std::to_string(bob) + "|61.50|58.25;" + id + "|-1|1|45.50|44.00");
}

// Imports the same file four times, so that each run starts from what the one before left behind:
// two of three taken, none taken, the last one taken, nothing left to offer.
TEST_F(ImportCompetitions, OnlyCompetitionsNotHeldHereAreOfferedAndTheOutcomeIsReported) {
    sql("Insert into Competitions (CompetitionName, CompetitionDate) Values ('Club Cup', 38400)");
    otherCompetition(1, "club cup", "38400");      // held here: same day, name alike but for case
    otherCompetition(2, "Spring Pairs", "38357");  // two on one day with different names
    otherCompetition(3, "Summer Pairs", "38357");
    otherCompetition(4, "Club Cup", "38401");      // same name, another day
    // The Spring and Summer Pairs share a day, so their order is left open: the expected text
    // starts at " Pairs" and fits either of them.
    script.expectBox("New Competition Found", "Import Club Cup: Pairs held on 18 Feb 2005?", vbNo)
        .expectBox("New Competition Found", " Pairs: Pairs held on 5 Jan 2005?", vbYes)
        .expectBox("New Competition Found", " Pairs: Pairs held on 5 Jan 2005?", vbYes)
        .expectBox("Import Completed",
                   "Successfully imported 2 new competitions from a total of 3 found in C:\\Other\\Archive.bak", vbOK);
    importFrom(kOther);
    script.verify();
    EXPECT_EQ(scalar("Select group_concat(CompetitionName, ',') From (Select CompetitionName From Competitions "
                     "Order By CompetitionName)"),
              "Club Cup,Spring Pairs,Summer Pairs");

    // Again: only the declined one is new, and it is declined again.
    script.expectBox("New Competition Found", "Import Club Cup: Pairs held on 18 Feb 2005?", vbNo)
        .expectBox("Import Completed", "No new competitions imported.", vbOK);
    importFrom(kOther);
    script.verify();

    // Once it is taken too, nothing is new and nothing is asked.
    script.expectBox("New Competition Found", "Import Club Cup: Pairs held on 18 Feb 2005?", vbYes)
        .expectBox("Import Completed",
                   "Successfully imported the only new competition found in C:\\Other\\Archive.bak", vbOK);
    importFrom(kOther);
    // Queued without a verify after the third import; the one below covers both runs.
    script.expectBox("No new competitions found",
                     "Database file C:\\Other\\Archive.bak does not contain any competitions which are not "
                     "already in the current database.",
                     vbOK);
    importFrom(kOther);
    script.verify();
    // The club's own competition and the three imported ones.
    EXPECT_EQ(scalar("Select count(*) From Competitions"), "4");
    // The callback ran once for each import, also for the two that brought nothing in.
    EXPECT_EQ(refreshed, 4);
}

TEST_F(ImportCompetitions, NamesAreComparedAsTextNotAsPatterns) {
    sql("Insert into Competitions (CompetitionName, CompetitionDate) Values ('Club Cup', 38400)");
    sql("Insert into Competitions (CompetitionName, CompetitionDate) Values ('Top Pairs', 38401)");
    otherCompetition(1, "Club_Cup", "38400");  // "_" would match the blank as a pattern
    otherCompetition(2, "T%Pairs", "38401");   // stored "T%pPairs": would match "Top Pairs"
    otherCompetition(3, "TOP PAIRS", "38401"); // the same name but for case: held
    // Only two questions are expected, as the third name is held. The one dated 38401 comes before
    // the one dated 38400.
    script.expectBox("New Competition Found", "Import T%Pairs: Pairs held on 18 Feb 2005?", vbYes)
        .expectBox("New Competition Found", "Import Club_Cup: Pairs held on 17 Feb 2005?", vbYes)
        .expectTitle("Import Completed", vbOK);
    importFrom(kOther);
    script.verify();
    // The name with "%" is compared and kept in its escaped form, though the question showed it as
    // typed.
    EXPECT_EQ(scalar("Select group_concat(CompetitionName, ',') From (Select CompetitionName From Competitions "
                     "Order By CompetitionName)"),
              "Club Cup,Club_Cup,T%pPairs,Top Pairs");
}

// A name held here but for case is held, in every script; an accent is not a
// case. Each pair on a day of its own.
TEST_F(ImportCompetitions, NamesAreHeldButForCaseInEveryScript) {
    // SQLite's built-in case matching covers ASCII letters alone, so these names need more than
    // that. The Greek pair is the hardest: its last letter is a final sigma, while lowering the
    // capital gives the ordinary one, so lowering both sides would not make them equal.
    const struct {
        const char* here;
        const char* other;
        bool held;
    } cases[] = {
        {"Coupe Émile", "coupe émile", true},
        {"ZOË Trophy", "zoë trophy", true},
        {"Κύπελλο Σύλλογος", "ΚΎΠΕΛΛΟ ΣΎΛΛΟΓΟΣ", true},
        {"Кубок Клуба", "КУБОК КЛУБА", true},
        {"Łódź Pairs", "ŁÓDŹ PAIRS", true},
        {"Émile Cup", "Emile Cup", false},
    };
    int day = 38400;
    int id = 0;
    std::vector<std::string> offered;
    // Each name is entered here and in the other file on the same day, from 38401 on, so a pair
    // can match just within itself. The names not held are gathered as the questions to expect.
    for (const auto& c : cases) {
        ++day;
        sql("Insert into Competitions (CompetitionName, CompetitionDate) Values (" + cDatabase::SQLString(c.here) +
            ", " + std::to_string(day) + ")");
        otherCompetition(++id, c.other, std::to_string(day));
        if (!c.held) offered.push_back(c.other);
    }
    // Newest first.
    for (auto name = offered.rbegin(); name != offered.rend(); ++name)
        script.expectBox("New Competition Found", "Import " + *name + ": Pairs", vbNo);
    // A run with nothing to offer ends in a different box from one where all was declined. Testing
    // for it keeps this right if the table changes; as it stands, Emile Cup is offered.
    if (offered.empty())
        script.expectTitle("No new competitions found", vbOK);
    else
        script.expectBox("Import Completed", "No new competitions imported.", vbOK);
    importFrom(kOther);
    script.verify();
    // All the questions are declined, so just the rows entered here remain.
    EXPECT_EQ(scalar("Select count(*) From Competitions"), std::to_string(std::size(cases)));
}

// In SQL a comparison with Null is not true even for two Nulls, so a plain "=" on name and day
// would offer both again on the second import.
TEST_F(ImportCompetitions, ACompetitionWithoutANameOrDateIsNotImportedTwice) {
    // Written out in full because otherCompetition quotes the name and so cannot store a Null.
    otherSql({"Insert into Competitions (ID, CompetitionName, CompetitionDate) Values (1, Null, 38357)",
              "Insert into Competitions (ID, CompetitionName, CompetitionDate) Values (2, 'Undated', Null)"});
    // The question leaves out whatever is missing, the name with its colon or the words "held on"
    // with the date.
    script.expectBox("New Competition Found", "Import Pairs held on 5 Jan 2005?", vbYes)
        .expectBox("New Competition Found", "Import Undated: Pairs?", vbYes)
        .expectTitle("Import Completed", vbOK)
        .expectTitle("No new competitions found", vbOK);
    importFrom(kOther);
    importFrom(kOther);
    script.verify();
    EXPECT_EQ(scalar("Select count(*) From Competitions"), "2");
    // The missing date is copied as Null and not turned into a day number.
    EXPECT_EQ(scalar("Select count(*) From Competitions Where CompetitionDate Is Null"), "1");
}

TEST_F(ImportCompetitions, AFailureMidwayLeavesTheFileAsItWasAndStopsTheImport) {
    sql("Insert into Competitions (CompetitionName, CompetitionDate) Values ('Kept', 38000)");
    sql("Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints, Status) Values (1, 1, 2, 0)");
    // Newer comes first and fails. Older has a result too, but no question about it is expected,
    // because the failure ends the whole import.
    otherCompetition(1, "Newer", "38500");
    otherCompetition(2, "Older", "38400");
    otherSql({"Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints, Status) Values (1, 1, 5, 0)",
              "Insert into Results (Competition, Player, Partner) Values (1, 1, 2)",
              "Insert into Results (Competition, Player, Partner) Values (2, 1, 2)"});
    // The competition and its award are written before the results fail.
    sql("Create Trigger NoResults Before Insert On Results Begin Select Raise(Abort, 'Results are locked'); End");
    // Taken after all the set-up, so that any difference afterwards comes from the import.
    const std::string before = contents();
    script.expectBox("New Competition Found", "Import Newer: Pairs", vbYes)
        .expectBox("Import Failed", "Results are locked", vbOK);
    importFrom(kOther);
    script.verify();
    EXPECT_EQ(contents(), before);
    // The callback runs after a failed import as well.
    EXPECT_EQ(refreshed, 1);
    // The current file must not be left open when the import breaks off.
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

// The file exists but holds plain text, so it is refused for its contents and not for a missing
// path.
TEST_F(ImportCompetitions, AFileThatIsNotAClubDatabaseIsRefusedWithNothingWritten) {
    { std::ofstream(prefix.host("C:\\Other\\Notes.mdb")) << "These are not competitions.\r\n"; }
    const std::string before = contents();
    script.expectBox("Import Failed", "Failed to open membership database C:\\Other\\Notes.mdb", vbOK);
    importFrom("C:\\Other\\Notes.mdb");
    script.verify();
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

// Runs the command three times: the dialog cancelled, the current file chosen, and another file
// chosen.
TEST_F(ImportCompetitions, TheCommandAsksForAFileAndRefusesTheCurrentOne) {
    otherCompetition(1, "Newer", "38500");
    script.expectCancel(DialogKind::Open, "Select external database file or archive");
    ImportCompetitionsCommand(*g_cDatabase, [this] { ++refreshed; });
    script.verify();
    // Must hold before the dialog is read by index below, which would otherwise reach past the
    // end.
    ASSERT_EQ(script.dialogs().size(), 1u);
    // The dialog opens in the current file's folder with no name filled in.
    EXPECT_EQ(script.dialogs()[0].initDir, "C:\\Club");
    EXPECT_EQ(script.dialogs()[0].fileName, "");
    EXPECT_EQ(script.dialogs()[0].filter,
              "Database archives (*.bak)|*.bak|Database files (*.mdb)|*.mdb|All files (*.*)|*.*");
    // Filters are counted from 1, so the archives are the ones shown at first.
    EXPECT_EQ(script.dialogs()[0].filterIndex, 1);

    // Case and the kind of slash make no difference, but the extension does: an archive beside the
    // current file is a different file.
    EXPECT_TRUE(SameDatabaseFile("c:/CLUB/clubmembers.mdb", "C:\\Club\\ClubMembers.mdb"));
    EXPECT_FALSE(SameDatabaseFile("C:\\Club\\ClubMembers.bak", "C:\\Club\\ClubMembers.mdb"));
    // Spelt in another case than the current path, so comparing the two as plain text would let it
    // through.
    script.expectOpen("c:\\CLUB\\clubmembers.MDB")
        .expectBox("Illegal Database Selected", "You cannot import competitions from the active database.", vbOK);
    ImportCompetitionsCommand(*g_cDatabase, [this] { ++refreshed; });
    script.verify();

    script.expectOpen(kOther)
        .expectBox("New Competition Found", "Import Newer: Pairs held on 28 May 2005?", vbYes)
        .expectTitle("Import Completed", vbOK);
    ImportCompetitionsCommand(*g_cDatabase, [this] { ++refreshed; });
    script.verify();
    // The cancelled and the refused run did not call the callback; the one import did.
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(scalar("Select CompetitionName From Competitions"), "Newer");
}
