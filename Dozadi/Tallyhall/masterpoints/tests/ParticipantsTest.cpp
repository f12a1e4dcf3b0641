// The participants page written from a real club file: the page byte for
// byte, its file name, the guest lines, escaping, and the command's offer
// to open it.
#include "Tallyhall/masterpoints/Participants.h"
#include "Tallyhall/testing/TallyhallTesting.h"

#include <cstdlib>
#include <filesystem>

using namespace dz::forms;

namespace {

// Runs WriteParticipantsPage() and ListParticipantsCommand() against a club database and a folder
// tree under the fixture's prefix, then reads back the files they leave. A test inserts a
// competition and its results, writes the page and compares the path returned, the text on disk
// and the message boxes scripted beforehand. Code under test is given Windows paths, and
// prefix.host() turns the same paths into host ones for checking. An empty path means no page was
// written, and the reason has then been shown in a box.
constexpr const char* kReports = "C:\\Reports";

// Builds its rows with plain SQL, so each test states exactly which numbers sit in Player and
// Partner, including ones that match no member.
class Participants : public tallyhalltest::ClubFixture {
protected:
    // The folder has to exist first, since writing into a missing one fails instead of creating
    // it. ReportFolder is set for ListParticipantsCommand(), which takes no folder argument;
    // write() passes kReports itself.
    void SetUp() override {
        std::filesystem::create_directories(prefix.host(kReports));
        ReportFolder = kReports;
    }
    // Adds a competition of 5 Jan 2005; answers its ID.
    std::int32_t competition(const std::string& name, bool individual = false) {
        // 38357 is the day number of 5 January 2005, which is why the expected file names end in
        // "5 Jan 2005". SQLString() quotes the name, so names with special characters can be
        // passed as they are.
        sql("Insert into Competitions (CompetitionName, CompetitionDate, Individual) Values (" +
            cDatabase::SQLString(name) + ", 38357, " + (individual ? "1" : "0") + ")");
        // The highest ID is the row just inserted, as long as IDs rise and nothing else adds
        // competitions in between.
        return std::stoi(scalar("Select max(ID) From Competitions"));
    }
    // A partner of -1 stands for a guest in a pairs competition; in an individual one it is
    // ignored.
    void result(std::int32_t comp, std::int32_t player, std::int32_t partner) {
        sql("Insert into Results (Competition, Player, Partner) Values (" + std::to_string(comp) + ", " +
            std::to_string(player) + ", " + std::to_string(partner) + ")");
    }
    std::string write(std::int32_t comp) { return WriteParticipantsPage(*g_cDatabase, comp, "Competitions", kReports); }
    std::string page(const std::string& path) { return tallyhalltest::readHostFile(prefix.host(path)); }
    // What follows the members' table.
    std::string afterTable(const std::string& path) {
        // The offset of 10 is the eight characters of the closing tag plus CR and LF, so the
        // answer starts at the first character after the table's line. A page with no table gives
        // a text that equals no expected ending, so the comparison fails readably.
        const std::string text = page(path);
        const auto at = text.find("</table>\r\n");
        return at == std::string::npos ? "<no table>" : text.substr(at + 10);
    }
};

} // namespace

// Eight members in four results cover accented letters and a retired member in one page, which is
// compared with a stored file. The order of the result() calls matters, because the rows of the
// page follow it.
TEST_F(Participants, APairsCompetitionOfMembersGivesTheKeptPage) {
    const std::int32_t ann = addMember("Ann", "Smith"), bob = addMember("Bob", "Jones");
    const std::int32_t cath = addMember("Cath", "Brown"), dan = addMember("Dan", "White");
    const std::int32_t zoe = addMember("Zoë", "Brontë"), ed = addMember("Ed", "Green");
    const std::int32_t fay = addMember("Fay", "Black"), gil = addMember("Gil", "Grey");
    sql("Update Members Set Active = 0 Where MembershipNumber = " + std::to_string(gil)); // retired, still listed
    const std::int32_t comp = competition("Club Pairs");
    // Listed in the order the results come, player before partner.
    result(comp, zoe, ed);
    result(comp, ann, bob);
    result(comp, fay, gil);
    result(comp, cath, dan);
    // Another competition's results stay out.
    result(competition("Other"), ann, bob);

    // Written twice: the second page replaces the first.
    std::filesystem::path target = prefix.host("C:\\Reports\\Club Pairs 5 Jan 2005.htm");
    ASSERT_EQ(write(comp), "C:\\Reports\\Club Pairs 5 Jan 2005.htm");
    ASSERT_EQ(write(comp), "C:\\Reports\\Club Pairs 5 Jan 2005.htm");
    // The stored page is found through this environment variable. The check for null must come
    // before the path is built from it, and the check for an empty text stops a missing or blank
    // stored page from matching a blank result.
    const char* data = std::getenv("DOZADI_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const std::string golden =
        tallyhalltest::readHostFile(std::filesystem::path(data) / "golden" / "Club Pairs 5 Jan 2005.htm");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(tallyhalltest::readHostFile(target), golden);
    // Nothing is left beside the page.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefix.host(kReports)), {}), 1);
}

TEST_F(Participants, TheFileNameIsTheNameAndTheDateWithoutFolderSeparators) {
    // Slash, backslash and colon each become an underscore while spaces and dots stay: "A/B: C\D"
    // gives "A_B_ C_D". An empty name gives the date alone, with no leading space. The last case
    // shows that dots without separators cannot lead out of the report folder.
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Club Pairs", "Club Pairs 5 Jan 2005.htm"},
        {"", "5 Jan 2005.htm"},
        {"A/B: C\\D", "A_B_ C_D 5 Jan 2005.htm"},
        {"..\\..\\Windows\\x", ".._.._Windows_x 5 Jan 2005.htm"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParticipantsFileName(c.name, 38357), c.expected) << c.name;

    const std::int32_t comp = competition("Up/Down");
    EXPECT_EQ(write(comp), "C:\\Reports\\Up_Down 5 Jan 2005.htm");
    EXPECT_TRUE(std::filesystem::exists(prefix.host("C:\\Reports\\Up_Down 5 Jan 2005.htm")));
    // A competition without a date is taken as of 1 January 2000.
    sql("Insert into Competitions (CompetitionName, CompetitionDate) Values ('Undated', Null)");
    const std::string undated = write(std::stoi(scalar("Select max(ID) From Competitions")));
    EXPECT_EQ(undated, "C:\\Reports\\Undated 1 Jan 2000.htm");
    EXPECT_NE(page(undated).find("<h1>Undated: Pairs 1 Jan 2000 Participants</h1>"), std::string::npos);
}

// Each competition exercises one form of the closing line: nobody at all, guests only, members
// with a guest, members only, and an individual event. All are written in January 2005 under
// different names, so their pages do not overwrite each other.
TEST_F(Participants, GuestsAreCountedBesideTheMembers) {
    const std::int32_t ann = addMember("Ann", "Smith"), bob = addMember("Bob", "Jones");
    const std::int32_t none = competition("Empty");
    const std::int32_t guests = competition("Guests");
    // Two guests here and two in the next result, where 99 matches no member, make the 4 in the
    // expected text.
    result(guests, -1, -1);
    result(guests, 99, -1); // no member of that number: a guest
    const std::int32_t one = competition("One guest");
    result(one, ann, -1);
    // Ann plays twice and is listed twice: the rows are Ann, Bob, Ann, which is why the last check
    // finds her at number 3.
    result(one, bob, ann);
    const std::int32_t members = competition("Members");
    result(members, ann, bob);
    const std::int32_t solo = competition("Solo", true);
    result(solo, ann, -1); // an individual's partner is not read
    result(solo, bob, -1);

    EXPECT_EQ(afterTable(write(none)), "<p>No participants found in database</p>\r\n</body>\r\n</html>\r\n");
    EXPECT_EQ(afterTable(write(guests)), "<p>No club members found, only 4 guests</p>\r\n</body>\r\n</html>\r\n");
    EXPECT_EQ(afterTable(write(one)), "<p>Plus 1 guest</p>\r\n</body>\r\n</html>\r\n");
    EXPECT_EQ(afterTable(write(members)), "</body>\r\n</html>\r\n");
    const std::string soloPage = page(write(solo));
    // The body closes straight after row 2, so the two -1 partners were counted neither as rows
    // nor as guests.
    EXPECT_NE(soloPage.find("<tr><td>2</td><td>Bob Jones</td></tr>\r\n</table>\r\n</body>"), std::string::npos);
    EXPECT_NE(page(write(one)).find("<tr><td>3</td><td>Ann Smith</td></tr>\r\n</table>"), std::string::npos);
}

// Markup characters are escaped in the heading and the rows, while the file name keeps the
// ampersand as it is. The percent sign passes through both unchanged.
TEST_F(Participants, TextsFromTheDatabaseAreEscaped) {
    const std::int32_t jo = addMember("<Jo>", "Smith & \"Sons\"");
    const std::int32_t comp = competition("Fish & Chips 100%");
    result(comp, jo, -1);
    const std::string text = page(write(comp));
    EXPECT_NE(text.find("<h1>Fish &amp; Chips 100%: Pairs 5 Jan 2005 Participants</h1>\r\n"), std::string::npos);
    EXPECT_NE(text.find("<tr><td>1</td><td>&lt;Jo&gt; Smith &amp; &quot;Sons&quot;</td></tr>\r\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(prefix.host("C:\\Reports\\Fish & Chips 100% 5 Jan 2005.htm")));
}

// Angle brackets are not among the characters replaced in file names, so the name reaches the file
// system and opening it fails. The count of zero open databases shows that the failure path closes
// what it opened.
TEST_F(Participants, ACompetitionNameNoFileCanHoldIsToldAndWritesNothing) {
    const std::int32_t comp = competition("Fish & Chips <Cup>");
    script.expectBox("Failed to create report file",
                     "Failed to open C:\\Reports\\Fish & Chips <Cup> 5 Jan 2005.htm\r\n\r\nBad file name or number", vbOK);
    EXPECT_EQ(write(comp), "");
    script.verify();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefix.host(kReports)), {}), 0);
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(Participants, AMissingCompetitionOrFolderIsToldAndWritesNothing) {
    script.expectBox("Competition not found", "Competition not found in database", vbOK);
    EXPECT_EQ(write(999), "");
    script.verify();

    const std::int32_t comp = competition("Club Pairs");
    // The expected text stops after the blank line, leaving the system's own reason for the
    // failure unspecified.
    script.expectBox("Failed to create report file", "Failed to open C:\\Nowhere\\Club Pairs 5 Jan 2005.htm\r\n\r\n",
                     vbOK);
    EXPECT_EQ(WriteParticipantsPage(*g_cDatabase, comp, "Competitions", "C:\\Nowhere"), "");
    script.verify();
    EXPECT_FALSE(std::filesystem::exists(prefix.host("C:\\Nowhere")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(prefix.host(kReports)), {}), 0);
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

// Goes through the answers in turn on one competition without results. Boxes and shell requests
// accumulate over the whole test, so later checks depend on what earlier steps left behind.
TEST_F(Participants, TheCommandOffersToOpenThePage) {
    const std::int32_t comp = competition("Club Pairs");
    const std::string question =
        "Participants list created in C:\\Reports\\Club Pairs 5 Jan 2005.htm\r\n\r\nWould you like to view it?";
    script.expectBox("Participants list created OK", question, vbNo);
    ListParticipantsCommand(*g_cDatabase, comp, "Competitions (Last MP Upload: 01 Mar 2005)");
    script.verify();
    // expectBox() supplies the answer to give, not the buttons offered, so those are checked
    // separately.
    EXPECT_EQ(script.boxes().back().buttons, vbYesNo + vbQuestion);
    EXPECT_TRUE(prefix.shellRequests().empty());
    // The caption passed to the command becomes the page's title unaltered, upload note included.
    EXPECT_NE(page("C:\\Reports\\Club Pairs 5 Jan 2005.htm").find(
                  "<title>Competitions (Last MP Upload: 01 Mar 2005)</title>"),
              std::string::npos);

    script.expectBox("Participants list created OK", question, vbYes);
    ListParticipantsCommand(*g_cDatabase, comp, "Competitions");
    script.verify();
    // One request in total, since answering No made none. The size is asserted because the next
    // lines index the first entry.
    ASSERT_EQ(prefix.shellRequests().size(), 1u);
    EXPECT_EQ(prefix.shellRequests()[0].verb, "open");
    EXPECT_EQ(prefix.shellRequests()[0].file, "C:\\Reports\\Club Pairs 5 Jan 2005.htm");
    EXPECT_EQ(prefix.shellRequests()[0].showCommand, dz::shell::SW_SHOWNORMAL);

    // A desktop that cannot show the page is told with its own message,
    // and one that can is not.
    {
        // The script plays the desktop's opener: it prints to its error output and exits with 3,
        // and the box must repeat that output. The opener receives the host path, while the
        // program's own sentence names the Windows path. The block ends this opener's life before
        // the next one is set up.
        dz::testing::DesktopOpener opener(prefix, "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
        script.expectBox("Participants list created OK", question, vbYes)
            .expect("Cannot open C:\\Reports\\Club Pairs 5 Jan 2005.htm.\r\n\r\nxdg-open: no method available for "
                    "opening '" + prefix.host("C:\\Reports\\Club Pairs 5 Jan 2005.htm").string() + "'",
                    vbOK);
        ListParticipantsCommand(*g_cDatabase, comp, "Competitions");
        script.verify();
        EXPECT_EQ(script.boxes().back().buttons, vbOKOnly + vbExclamation);
    }
    {
        dz::testing::DesktopOpener opener(prefix, "exit 0");
        // Counting from here shows that the question was the only box, with no failure message
        // after it.
        const size_t before = script.boxes().size();
        script.expectBox("Participants list created OK", question, vbYes);
        ListParticipantsCommand(*g_cDatabase, comp, "Competitions");
        script.verify();
        EXPECT_EQ(script.boxes().size(), before + 1);
    }

    // A database that cannot be opened is told, not raised.
    g_cDatabase->setDatabaseFolder("C:\\Gone");
    script.expectTitle("Database Error", vbOK);
    ListParticipantsCommand(*g_cDatabase, comp, "Competitions");
    script.verify();
}
