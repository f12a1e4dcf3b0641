/*
 * Tests the EBU check in the order it is used: reading the county list and storing a choice of
 * counties, loading the membership CSV into EBUMembershipList, comparing the members with that
 * list, and writing accepted suggestions back to Members. The last group covers the connection
 * settings, where the password belongs in the keyring and the registry holds the rest. Tests that
 * compare members call wanted() and fill both tables before CheckAllMembers, since candidates come
 * from the wanted counties.
 */
#include "EBUCheckFixture.h"

#include "platform/fs/FileSystem.h"
#include "platform/outside/NameFuzzer.h"
#include "platform/secrets/testing/KeyringForTests.h"
#include "platform/testing/TempPrefix.h"
#include "shared/QelEncryption.h"
#include "platform/testing/ErrorOf.h"
#include "shared/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ebucheck;
using dz::testing::errorOf;

// The connection step's passwords go to a keyring of this program's own.
static auto* const keyringForTests =
    ::testing::AddGlobalTestEnvironment(new dz::secrets::testing::KeyringEnvironment);

// ---- counties -------------------------------------------------------------------

TEST(EBUCountyList, LinesCodesAndOfferedNames) {
    auto list = ParseCountyList("DIU,Direct\r\ndio,Overseas\r\nAB,North, East\r\nNoComma\r\nCD,Cee\r\n");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->lineCount(), 6);   // the text after the last CR is a line too
    EXPECT_EQ(list->codes, (std::vector<std::string>{"", "", "", "AB", "", "CD", ""}));
    ASSERT_EQ(list->offered.size(), 2u);
    EXPECT_EQ(list->offered[0].name, "North, East");
    EXPECT_EQ(list->offered[0].line, 3);
    EXPECT_EQ(list->offered[1].name, "Cee");
    EXPECT_EQ(list->lineOfCode("cd"), 5);
    // 0 means not found. Looking for an empty code must give 0 too, although several slots are
    // blank.
    EXPECT_EQ(list->lineOfCode("DIU"), 0);
    EXPECT_EQ(list->lineOfCode(""), 0);
}

TEST(EBUCountyList, RepliesOfEveryShape) {
    struct Case { std::string reply; bool read; std::size_t offered; int lines; };
    // A web page in place of the list is refused, while an empty reply is a valid list without
    // lines. The last reply gives its length because it starts with a zero byte; the "<" inside it
    // does not make it a web page, and both its lines are offered.
    for (const Case& c : {Case{"<html><body>Not found</body></html>", false, 0, 0},
                          Case{"", true, 0, 0},
                          Case{"AB,Ashby", true, 1, 1},
                          Case{"AB,A\nCD,C", true, 1, 1},           // LF alone ends no line
                          Case{"AB,A\rCD,C\r", true, 2, 3},
                          Case{std::string(200000, 'x'), true, 0, 1},
                          Case{std::string("\x00\xff,\x80\r<x,y", 9), true, 2, 2}}) {
        auto list = ParseCountyList(c.reply);
        ASSERT_EQ(list.has_value(), c.read) << c.reply.substr(0, 20);
        if (!list) continue;
        EXPECT_EQ(list->offered.size(), c.offered) << c.reply.substr(0, 20);
        EXPECT_EQ(list->lineCount(), c.lines) << c.reply.substr(0, 20);
    }
}

TEST_F(EBUClubTest, StoredCountiesAreMatchedAgainstTheCurrentList) {
    auto list = ParseCountyList("DIU,Direct\rAB,Ashby\rCD,Cee\r");
    ASSERT_TRUE(list);
    db.setCountyList("ab,ZZ");
    StoredChoice choice = ApplyStoredCounties(db, *list);
    EXPECT_EQ(choice.lines, std::vector<int>{2});
    EXPECT_FALSE(choice.allFound);
    EXPECT_EQ(q("SELECT group_concat(CountyCode) FROM (SELECT CountyCode FROM WantedCounties ORDER BY rowid)"),
              "DIU,ab");

    // No stored counties is a complete answer, not a failed one. DIU is wanted even then.
    db.setCountyList("");
    choice = ApplyStoredCounties(db, *list);
    EXPECT_TRUE(choice.lines.empty());
    EXPECT_TRUE(choice.allFound);
    EXPECT_EQ(q("SELECT group_concat(CountyCode) FROM WantedCounties"), "DIU");
}

TEST_F(EBUClubTest, AChoiceOfAtMost100CharactersIsStored) {
    std::vector<std::string> codes(19, "AAAA");
    codes.push_back("BBBBB");   // 19 x 4 + 5 + 19 commas = 100
    EXPECT_EQ(JoinCountyCodes(codes)->size(), 100u);
    ASSERT_TRUE(StoreCountyChoice(db, codes));
    EXPECT_EQ(db.CountyList().size(), 100u);
    EXPECT_EQ(q("SELECT count(*) FROM WantedCounties"), "3");   // DIU, AAAA, BBBBB

    // One more character makes 101. The codes are then not joined at all, and the choice stored
    // before stays in place.
    codes.back() = "BBBBBB";
    EXPECT_FALSE(JoinCountyCodes(codes));
    EXPECT_FALSE(StoreCountyChoice(db, codes));
    EXPECT_EQ(db.CountyList().size(), 100u);
}

// ---- the membership list ----------------------------------------------------------

TEST(EBUCsv, CleanCsvField) {
    // A maximum of 0 means no limit. A quote at one end is removed even without its partner, and
    // blanks go both outside and inside the quotes. The limit counts characters, not bytes: "Zoë"
    // is three characters in four bytes.
    struct Case { const char* in; int max; const char* out; };
    for (Case c : {Case{"\"Ann\"", 0, "Ann"}, Case{"  Ann  ", 0, "Ann"}, Case{"\" Ann \"", 0, "Ann"},
                   Case{"\"Ann", 0, "Ann"}, Case{"Ann\"", 0, "Ann"}, Case{"\"", 0, ""}, Case{"", 5, ""},
                   Case{"Abcdef", 4, "Abcd"}, Case{"Zo\xc3\xab Lee", 3, "Zo\xc3\xab"}}) {
        EXPECT_EQ(CleanCsvField(c.in, c.max), c.out) << c.in;
    }
}

class EBUCsvLoad : public EBUClubTest {
protected:
    // Writes the bytes to the path the check uses and loads them from there, answering the number
    // of rows stored. Without keepGoing the load is never asked to stop.
    long load(const std::string& bytes, std::function<bool()> keepGoing = {}) {
        dz::fs::makeFolders("C:\\Temp");
        EXPECT_TRUE(dz::fs::writeFile(kCsvPath, bytes));
        return LoadMembershipCsv(db, kCsvPath, keepGoing);
    }
    std::string rows() {
        // In SQLite a NULL makes the whole joined text NULL, and group_concat leaves such a row
        // out. ifnull keeps rows without a location visible.
        return q("SELECT group_concat(r, '|') FROM (SELECT EBUNumber || ':' || FirstName || ':' || LastName || ':' || "
                 "CountyCode || ':' || ifnull(Location, 'NULL') AS r FROM EBUMembershipList ORDER BY EBUNumber)");
    }
};

TEST_F(EBUCsvLoad, LinesBecomeRowsByTheFieldRules) {
    listed(99, "Old", "Row");
    const std::string sixty(60, 'n');
    std::string csv = "EBU No,First,Last,County,Location\r\n"      // heading: no number
                      "12,Ann,Lee\r\n"                             // three fields
                      "0,Zero,Row,AB,X\r\n"
                      "-4,Minus,Row,AB,X\r\n"
                      "\"7\",\"Bob\",\"Lee\",\"AB\"\r\n"            // quoted, no location
                      "8,Zo\xeb,Smith,ABCDE,Town,extra\n"            // Windows-1252, cut county
                      "9," + sixty + ",Long,AB,Here\r"
                      "7,Dup,Lee,AB,X\r\n"                           // second 7 dropped
                      "x7,Bad,Number,AB,X";
    // Rows 7, 8 and 9 remain. A line needs a number above zero and at least four fields; a missing
    // location becomes NULL. The first row of a repeated number wins, names are cut to 50
    // characters and counties to 4. The old row 99 is gone, as a load replaces the list.
    EXPECT_EQ(load(csv), 3);
    EXPECT_EQ(rows(), "7:Bob:Lee:AB:NULL|8:Zo\xc3\xab:Smith:ABCD:Town|9:" + std::string(50, 'n') + ":Long:AB:Here");
}

TEST_F(EBUCsvLoad, BadInputStoresNothingAndAnEndlessLineIsCut) {
    listed(99, "Old", "Row");
    for (const std::string& bytes : {std::string(), std::string("\x00\x01\xff\xfe\x80,\x81", 7),
                                     std::string(300000, ','), "55," + std::string(300000, 'a') + ",Lee,AB\r\n56,B,C,D"}) {
        load(bytes);
    }
    EXPECT_EQ(rows(), "56:B:C:D:NULL");
}

TEST_F(EBUCsvLoad, CancelKeepsTheRowsReadSoFar) {
    listed(99, "Old", "Row");
    std::string csv;
    for (int i = 1; i <= 10; ++i)
        csv += std::to_string(i) + ",F,L,AB,X\r\n";
    int lines = 0;
    dz::com::Error e(0, "", "");
    // The first four answers let the load go on and the fifth stops it, so rows 1 to 4 are stored
    // and row 5 is not. The old row 99 has gone by then.
    EXPECT_EQ(errorOf([&] { load(csv, [&] { return ++lines <= 4; }); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "GetEBUMembershipList");
    EXPECT_EQ(e.description(), "Cancelled by user");
    EXPECT_EQ(q("SELECT group_concat(EBUNumber) FROM EBUMembershipList"), "1,2,3,4");
    // The failed load must leave nothing open in the database, or the next one could not start
    // afresh.
    EXPECT_EQ(db.openCount(), 0);
    // The file stays usable: a later load replaces the list.
    EXPECT_EQ(load("5,A,B,C\r\n"), 1);
    EXPECT_EQ(q("SELECT group_concat(EBUNumber) FROM EBUMembershipList"), "5");
}

TEST_F(EBUCsvLoad, ACancelIsHeardInsideALongLine) {
    listed(99, "Old", "Row");
    // One "line" of 4 MiB with no ending, as an unpacked bomb would hold.
    const std::string csv = "1," + std::string(4u << 20, '\0') + "\r\n2,F,L,AB\r\n";
    long asked = 0;
    // This function never stops the load and only counts the questions. The long line gives no
    // row, so the single row is number 2. 4 MiB in steps of 64 KiB makes at least 64 questions.
    EXPECT_EQ(load(csv, [&] { return ++asked > 0; }), 1);
    EXPECT_GE(asked, long((4u << 20) / (64u * 1024))) << "asked every 64 KiB, not once per line";
    asked = 0;
    dz::com::Error e(0, "", "");
    // The third answer is no, and the count stays at 3: the load stops there and does not ask
    // again while reading on to the end of the line.
    EXPECT_EQ(errorOf([&] { load(csv, [&] { return ++asked < 3; }); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.description(), "Cancelled by user");
    EXPECT_EQ(asked, 3);
}

TEST_F(EBUCsvLoad, AMissingFileLeavesTheListAlone) {
    listed(99, "Old", "Row");
    // The file has to be opened before the old list is emptied; in the other order a missing file
    // would cost the user the list already loaded.
    EXPECT_EQ(errorOf([&] { LoadMembershipCsv(db, "C:\\Temp\\none.csv", {}); }), 53);
    EXPECT_EQ(q("SELECT count(*) FROM EBUMembershipList"), "1");
}

// ---- the check --------------------------------------------------------------------

TEST_F(EBUClubTest, CheckFindsTheMismatchesThePartDescribes) {
    wanted({"AB"});
    // In order: same surname, other first name -> no row.
    member("Anne", "Adams", "100");
    listed(100, "Ann", "Adams");
    // Number belongs to another surname; no exact match in the counties.
    std::int32_t bea = member("Bea", "Brown", "200");
    listed(200, "Bea", "Black", "AB", "Bath");
    // No number, one exact match -> selected and accepted.
    member("Cy", "Cole");
    listed(300, "Cy", "Cole", "AB", "Calne");
    listed(301, "Cyril", "Cole", "AB", "Corby");
    // No number, two exact matches -> first selected, no action.
    member("Di", "Dean");
    listed(400, "Di", "Dean", "AB", "Derby");
    listed(401, "Di", "Dean", "AB", "Dover");
    // No number, not listed -> no row.
    member("Ed", "Eve");
    // A number the list does not know -> "Non member" suggested.
    member("Flo", "Fox", "0600");
    // Empty first name: everyone of the surname in the counties.
    member("''", "Gray", "");
    listed(700, "Gus", "Gray");
    listed(701, "Gil", "Gray");
    listed(702, "Gem", "Gray", "ZZ");     // not a wanted county
    // Sound-alike first name: Jon matches John; Kate does not.
    member("John", "Hill");
    listed(800, "Jon", "Hill");
    listed(801, "Kate", "Hill");

    // Anne Adams and Ed Eve must not appear. Anne's number is listed under her surname, which is
    // enough although the first names differ, and nobody of Ed's surname is listed.
    CheckResult r = CheckAllMembers(db);
    struct Row { const char* name; const char* weThink; const char* suggestion; const char* location; const char* action; int count; };
    // The dots after a suggestion mean there are more candidates than the one shown. "Accept" is
    // proposed just for Cy Cole, who has one exact match; two exact matches, a sound-alike or an
    // empty first name leave the choice to the user. The stored "0600" is shown as 600. Gem Gray
    // is not counted because county ZZ is not wanted.
    std::vector<Row> expected = {
        {"Bea Brown", "200", "200: Bea Black", "Bath", "", 1},
        {"Cy Cole", "Non member", "300: Cy Cole...", "Calne", "Accept", 2},
        {"Di Dean", "Non member", "400: Di Dean...", "Derby", "", 2},
        {"Flo Fox", "600", "Non member", "", "", 0},
        {"'' Gray", "Non member", "700: Gus Gray...", "Ashby", "", 2},
        {"John Hill", "Non member", "800: Jon Hill", "Ashby", "", 1},
    };
    ASSERT_EQ(r.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = r.rows[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(row.name, expected[i].name);
        EXPECT_EQ(row.weThink, expected[i].weThink);
        EXPECT_EQ(row.suggestion, expected[i].suggestion);
        EXPECT_EQ(row.location, expected[i].location);
        EXPECT_EQ(row.action, expected[i].action);
        // A row refers to its suggestions by a number counted from 1, while the vector starts at
        // 0, so row i holds i + 1.
        ASSERT_EQ(row.suggestions, static_cast<int>(i + 1));
        EXPECT_EQ(r.suggestions[i].count(), expected[i].count);
    }
    EXPECT_EQ(r.suggestions[0].ClubMembershipID(), bea);
    EXPECT_EQ(r.suggestions[0].CurrentEBUNumber(), 200);
    EXPECT_EQ(r.suggestions[1].Selected(), 1);
}

TEST_F(EBUClubTest, RetiredMembersAreCheckedAndANewFileIndexesSurnames) {
    wanted({"AB"});
    std::int32_t id = member("Cy", "Cole");
    // Retired members keep their EBU numbers up to date too, so Active = 0 does not take a member
    // out of the check.
    db.Execute("Update Members Set Active = 0 Where MembershipNumber = " + std::to_string(id));
    listed(300, "Cy", "Cole");
    EXPECT_EQ(CheckAllMembers(db).rows.size(), 1u);
    EXPECT_EQ(q("SELECT group_concat(name) FROM pragma_index_info('EBUMembersByLastName')"), "LastName");
}

TEST_F(EBUClubTest, AcceptingKeepsAnInitialsOrSoundAlikeFirstName) {
    wanted({"AB"});
    std::int32_t john = member("John", "Smith", "", "Q");
    std::int32_t jon = member("John", "Smyth");
    std::int32_t jo2 = member("John", "Smithe");
    std::int32_t gone = member("Pat", "Page", "900");
    // a offers an initial and b a name that sounds like John, so both members keep the fuller
    // first name they have. Jonathan does not count as the same name and replaces John. d needs no
    // candidate, since "Non member" just empties the number of the member it names.
    cEBUSuggestions a, b, c, d;
    a.setClubMembershipID(john);
    a.Add(501, "J", "SMITH", "Ashby", "");
    a.setSelected(1);
    b.setClubMembershipID(jon);
    b.Add(502, "Jon", "Smyth", "", "");
    b.setSelected(1);
    c.setClubMembershipID(jo2);
    c.Add(503, "Jonathan", "Smithe", "", "");
    c.setSelected(1);
    d.setClubMembershipID(gone);
    // The last entry has a blank action and must change nothing, although it points to the same
    // suggestions as the first.
    ApplyActions(db, {{"Accept", &a}, {"Accept", &b}, {"Accept", &c}, {"Non member", &d}, {"", &a}});
    EXPECT_EQ(memberField(john, "EBUNumber || FirstName || LastName"), "501JohnSMITH");
    EXPECT_EQ(memberField(jon, "EBUNumber || FirstName"), "502John");
    EXPECT_EQ(memberField(jo2, "EBUNumber || FirstName"), "503Jonathan");
    // The sound-alike columns have to follow the names they are made from; left at their old
    // values, a later search by sound would look for the former name.
    EXPECT_EQ(memberField(jo2, "FuzzedFirstName"), dz::outside::soundAlike("Jonathan", true));
    EXPECT_EQ(memberField(john, "FuzzedLastName"), dz::outside::soundAlike("SMITH", false));
    EXPECT_EQ(memberField(gone, "EBUNumber"), "");
    EXPECT_EQ(memberField(john, "MiddleInitials"), "Q");
}

// Names beyond ASCII and Latin-1: a capital and its small letter are the same
// letter in every script, in the surname look-up, the surname of a known
// number, the initial and the exact match; an accent is not a case.
TEST_F(EBUClubTest, NamesMatchWithoutRegardToCaseInEveryScript) {
    wanted({"AB"});
    // The Greek surname ends in the final form of the small sigma, which shares its capital with
    // the ordinary small sigma. Turning the capitals into small letters is therefore not enough to
    // make the two spellings equal.
    const struct Case {
        const char* first;
        const char* last;
        const char* ebu;
        std::int32_t listedNumber;
        const char* listedFirst;
        const char* listedLast;
        bool row;               // whether the member becomes a mismatch row
        const char* suggestion; // of the row
        const char* action;     // of the row
    } cases[] = {
        // A known number under the same surname but for case: in order.
        {"Ivan", "Иванов", "100", 100, "Ivan", "ИВАНОВ", false, "", ""},
        {"Nikos", "Παπαδόπουλος", "101", 101, "Nikos", "ΠΑΠΑΔΌΠΟΥΛΟΣ", false, "", ""},
        // Found by surname and matching exactly.
        {"Émile", "Öztürk", "", 300, "ÉMILE", "ÖZTÜRK", true, "300: ÉMILE ÖZTÜRK", "Accept"},
        {"ZOË", "Ďurica", "", 310, "zoë", "ďurica", true, "310: zoë ďurica", "Accept"},
        {"Łucja", "Nowak", "", 320, "łucja", "Nowak", true, "320: łucja Nowak", "Accept"},
        // The same initial: a candidate, not an exact match.
        {"Łucja", "Kowal", "", 330, "ł", "Kowal", true, "330: ł Kowal", ""},
        // Another surname: not a candidate.
        {"Anna", "Muller", "", 340, "Anna", "MÜLLER", false, "", ""},
    };
    // Both tables are filled for the whole set of cases before the one check below. The surnames
    // differ between the cases, so no case can lend a candidate to another.
    for (const Case& c : cases) {
        member(c.first, c.last, c.ebu);
        listed(c.listedNumber, c.listedFirst, c.listedLast);
    }
    const CheckResult r = CheckAllMembers(db);
    for (const Case& c : cases) {
        const std::string name = std::string(c.first) + " " + c.last;
        SCOPED_TRACE(name);
        // Rows are found by the member's name, as members in order have no row and the positions
        // therefore do not follow the cases.
        const auto row =
            std::find_if(r.rows.begin(), r.rows.end(), [&](const MismatchRow& m) { return m.name == name; });
        const bool found = row != r.rows.end();
        EXPECT_EQ(found, c.row);
        // A case that expects no row is finished here; a wrong answer has already been reported
        // above.
        if (!found || !c.row)
            continue;
        EXPECT_EQ(row->weThink, "Non member");
        EXPECT_EQ(row->suggestion, c.suggestion);
        EXPECT_EQ(row->action, c.action);
        // One candidate in each row shows that the surname matched its own listing and nothing
        // else. The row's number counts from 1, hence the - 1.
        EXPECT_EQ(r.suggestions[static_cast<std::size_t>(row->suggestions - 1)].count(), 1);
    }
}

// Accepting the list's initial keeps the member's first name when the
// initial is its first letter in any case and any script.
TEST_F(EBUClubTest, AcceptingAnInitialOfAnyScriptKeepsTheFirstName) {
    const struct {
        const char* memberFirst;
        const char* listedFirst;
        const char* written;
    } cases[] = {
        {"Łucja", "ł", "Łucja"},
        {"Şerban", "ş", "Şerban"},
        {"ΣΟΦΊΑ", "σ", "ΣΟΦΊΑ"},
        {"émile", "É", "émile"},
        // An accent is not a case.
        {"Émile", "E", "E"},
    };
    // Counted up before use, so the cases get 601 to 605 and a number left over from an earlier
    // case would be noticed.
    std::int32_t number = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memberFirst);
        // The members share one surname, so the update has to find its member by membership number
        // and not by name.
        const std::int32_t id = member(c.memberFirst, "Page");
        cEBUSuggestions s;
        s.setClubMembershipID(id);
        s.Add(++number, c.listedFirst, "PAGE", "", "");
        s.setSelected(1);
        ApplyActions(db, {{"Accept", &s}});
        // The surname is taken over as listed, in capitals, even where the first name is kept.
        EXPECT_EQ(memberField(id, "EBUNumber || ' ' || FirstName || ' ' || LastName"),
                  std::to_string(number) + " " + c.written + " PAGE");
    }
}

// ---- connection settings ----------------------------------------------------------

// The registry's copy of a connection's password, as an earlier version kept
// it; "(none)" when there is none.
static std::string registryPassword(const std::string& connection) {
    return Registry::GetRegString(Registry::HKEY_CURRENT_USER, ConnectionKeyPath(connection), "FTP Password",
                                  "(none)");
}

// What the keyring holds for a connection.
static dz::secrets::Answer keyringPassword(const std::string& connection) {
    return dz::secrets::lookup(ConnectionPasswordKey(connection));
}

TEST_F(EBUClubTest, ConnectionSettingsAreRememberedPerConnectionAndThePasswordInTheKeyring) {
    using Registry::HKEY_CURRENT_USER;
    // A connection without a name has no key, so nothing can be stored under it.
    EXPECT_EQ(ConnectionKeyPath(""), "");
    EXPECT_EQ(ConnectionKeyPath("LAN"), "Software\\Hobbleton\\Dozadi\\Tallyhall\\Connections\\LAN");
    ConnectionSettings first = LoadConnectionSettings("LAN", "");
    EXPECT_EQ(first.userName, "");
    EXPECT_EQ(first.password, "");
    EXPECT_EQ(first.dialBeforePosting, 1);
    EXPECT_TRUE(first.canRemember);
    EXPECT_EQ(first.notice, "");

    // The empty answer means there was nothing to tell the user. The password must turn up in the
    // keyring and leave no trace in the registry, while the user name and proxy come back from the
    // settings.
    EXPECT_EQ(SaveConnectionSettings("LAN", "club", "Pa55word!", true, true, "proxy:8080"), "");
    EXPECT_EQ(Registry::GetRegString(HKEY_CURRENT_USER, kUserKey, "Last Connection"), "LAN");
    EXPECT_EQ(registryPassword("LAN"), "(none)");
    EXPECT_EQ(keyringPassword("LAN").secret, "Pa55word!");
    ConnectionSettings lan = LoadConnectionSettings("LAN", "");
    EXPECT_EQ(lan.userName, "club");
    EXPECT_EQ(lan.password, "Pa55word!");
    EXPECT_EQ(lan.proxy, "proxy:8080");

    // Not ticked (or ticked with nothing typed): forgotten in the keyring too.
    EXPECT_EQ(SaveConnectionSettings("LAN", "club", "Pa55word!", false, true, ""), "");
    EXPECT_EQ(keyringPassword("LAN").outcome, dz::secrets::Outcome::NotFound);
    EXPECT_EQ(LoadConnectionSettings("LAN", "").password, "");
    SaveConnectionSettings("LAN", "club", "again", true, true, "");
    EXPECT_EQ(SaveConnectionSettings("LAN", "club", "", true, true, ""), "");
    EXPECT_EQ(keyringPassword("LAN").outcome, dz::secrets::Outcome::NotFound);

    // With the fifth argument false the proxy is not kept, whatever text is passed.
    SaveConnectionSettings("Home", "dialer", "pw", true, false, "ignored");
    EXPECT_EQ(LoadConnectionSettings("Home", "x").proxy, "");
    EXPECT_EQ(LoadConnectionSettings("Home", "x").password, "pw");
    // The second argument of the load is the user name to fall back on when the connection has
    // none stored.
    EXPECT_EQ(LoadConnectionSettings("Other", "default user").userName, "default user");
    EXPECT_EQ(LoadConnectionSettings("Other", "").password, "");

    // Saving without a connection name still records that name as the last one used. The default
    // "unset" tells an empty value that was written from one that is missing. The user name and
    // password are not kept.
    SaveConnectionSettings("", "nobody", "pw", true, true, "p");
    EXPECT_EQ(Registry::GetRegString(HKEY_CURRENT_USER, kUserKey, "Last Connection", "unset"), "");
    EXPECT_EQ(LoadConnectionSettings("", "").userName, "");
}

TEST_F(EBUClubTest, AnOldScrambledPasswordMovesIntoTheKeyringOnce) {
    using Registry::HKEY_CURRENT_USER;
    Registry::SetRegString(HKEY_CURRENT_USER, ConnectionKeyPath("LAN"), "FTP Password",
                           QelEncryption::EncryptText("old pw"));
    // Loading the settings does the move: it unscrambles the registry value, puts it in the
    // keyring and deletes the registry copy, all without a notice to the user.
    ConnectionSettings s = LoadConnectionSettings("LAN", "");
    EXPECT_EQ(s.password, "old pw");
    EXPECT_EQ(s.notice, "");
    EXPECT_EQ(registryPassword("LAN"), "(none)");
    EXPECT_EQ(keyringPassword("LAN").secret, "old pw");
    // Moved once: a value left behind later does not replace the keyring's.
    Registry::SetRegString(HKEY_CURRENT_USER, ConnectionKeyPath("LAN"), "FTP Password",
                           QelEncryption::EncryptText("stale"));
    EXPECT_EQ(LoadConnectionSettings("LAN", "").password, "old pw");
    EXPECT_EQ(registryPassword("LAN"), "(none)");
    EXPECT_EQ(keyringPassword("LAN").secret, "old pw");
}

TEST_F(EBUClubTest, ADamagedOldPasswordIsReportedAndRemoved) {
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, ConnectionKeyPath("Home"), "FTP Password",
                           "!!not scrambled!!");
    // A value that cannot be unscrambled is deleted as well; if it stayed, the same notice would
    // come back at each load. Nothing of it may reach the keyring.
    ConnectionSettings s = LoadConnectionSettings("Home", "");
    EXPECT_EQ(s.password, "");
    EXPECT_EQ(s.notice, "The password remembered for the connection \"Home\" by an earlier version could not be "
                        "read, so it has been forgotten.  Please type it again.");
    EXPECT_EQ(registryPassword("Home"), "(none)");
    EXPECT_EQ(keyringPassword("Home").outcome, dz::secrets::Outcome::NotFound);
}

TEST_F(EBUClubTest, WithoutAKeyringNothingIsRememberedAnywhere) {
    using Registry::HKEY_CURRENT_USER;
    // Takes the keyring away until the end of the test, so the old registry password set next has
    // nowhere to move to.
    dz::secrets::testing::NoKeyring none;
    Registry::SetRegString(HKEY_CURRENT_USER, ConnectionKeyPath("LAN"), "FTP Password",
                           QelEncryption::EncryptText("old pw"));
    ConnectionSettings s = LoadConnectionSettings("LAN", "");
    EXPECT_FALSE(s.canRemember);
    // The message only has to begin with this sentence, since the reason that follows it depends
    // on the system. The same holds for the notice after saving.
    EXPECT_EQ(s.cannotRemember.rfind("No keyring is available to remember the password, so it is asked each time.", 0),
              0u)
        << s.cannotRemember;
    EXPECT_EQ(s.password, "");   // typed each time
    EXPECT_EQ(s.notice, "");
    EXPECT_FALSE(LoadConnectionSettings("", "").canRemember);

    std::string notice = SaveConnectionSettings("LAN", "club", "typed pw", true, true, "");
    EXPECT_EQ(notice.rfind("Your password could not be remembered, so it will be asked again next time.", 0), 0u)
        << notice;
    // The notice is shown on the screen, so it must not repeat the password.
    EXPECT_EQ(notice.find("typed pw"), std::string::npos);
    // The registry must not serve as a substitute: neither the old value nor the newly typed one
    // may be found there.
    EXPECT_EQ(registryPassword("LAN"), "(none)");
    // With the box not ticked there is nothing to remember, so a missing keyring is no reason for
    // a notice.
    EXPECT_EQ(SaveConnectionSettings("LAN", "club", "typed pw", false, true, ""), "");
}

TEST_F(EBUClubTest, ALockedKeyringIsReportedAndNothingIsLost) {
    ASSERT_EQ(SaveConnectionSettings("LAN", "club", "kept pw", true, true, ""), "");
    ASSERT_TRUE(dz::secrets::testing::sharedKeyring().lock());
    ConnectionSettings s = LoadConnectionSettings("LAN", "");
    EXPECT_EQ(s.password, "");
    // A locked keyring is still there and may be opened later, so remembering stays on offer,
    // unlike the case without a keyring.
    EXPECT_TRUE(s.canRemember);
    EXPECT_EQ(s.notice, "The remembered password could not be read from the keyring.  The keyring is locked.");
    std::string notice = SaveConnectionSettings("LAN", "club", "new pw", true, true, "");
    EXPECT_EQ(notice,
              "Your password could not be remembered, so it will be asked again next time.  The keyring is locked.");
    // Forgetting needs the keyring as well. The user has to hear that it failed, as the password
    // is still stored.
    EXPECT_EQ(SaveConnectionSettings("LAN", "club", "", false, true, ""),
              "The remembered password could not be forgotten.  The keyring is locked.");
    EXPECT_EQ(registryPassword("LAN"), "(none)");
    // Unlocked again (the keyring program starts anew and opens it).
    dz::secrets::testing::sharedKeyring().stopKeyring();
    ASSERT_TRUE(dz::secrets::testing::sharedKeyring().restartKeyring());
    // Neither the failed save of "new pw" nor the failed request to forget has touched the
    // password stored at the start.
    EXPECT_EQ(LoadConnectionSettings("LAN", "").password, "kept pw");
}

TEST_F(EBUClubTest, EachPrefixHasItsOwnRememberedPasswords) {
    SaveConnectionSettings("LAN", "club", "first machine", true, true, "");
    {
        // For the length of this block the program works under another prefix. The connection has
        // the same name in both, so a password shared between them would show in the checks here
        // or after the block, when the first prefix is back in force.
        dz::testing::TempPrefix other;
        EXPECT_EQ(LoadConnectionSettings("LAN", "").password, "");
        SaveConnectionSettings("LAN", "club", "second machine", true, true, "");
    }
    EXPECT_EQ(LoadConnectionSettings("LAN", "").password, "first machine");
}
