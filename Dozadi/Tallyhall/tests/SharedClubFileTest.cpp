// The manager open on a club file that other programs use at the same time:
// the scoring program records members and results through the membership
// server in a second process, and a third program reads every table with
// plain SQLite, opening and closing the file again and again. The manager
// runs member, competition, issue, report and options commands meanwhile.
// After every command the file passes SQLite's integrity check, and at the
// end every row anybody committed is in it: in WAL mode (a local folder) and
// with the rollback journal (a network folder).
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "Tallyhall/tests/ProgramCommands.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/fs/Network.h"
#include "platform/testing/DatabaseFiles.h"
#include "platform/testing/Processes.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace dz::forms;

class SharedClubFile : public tallyhalltest::ProgramFixture, public ::testing::WithParamInterface<bool> {
protected:
    SharedClubFile() {
        folder = useClub("Oak Club");
        if (GetParam()) dz::fs::treatAsNetworkFolderForTesting(prefix.host(folder));
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, "
                        "EBUNumber) Values (1, 'Ann', '', 'Smith', 1, '12345')");
        clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode) "
                        "Values ('Spring Pairs', " + cDatabase::SQLDate(39934) + ", 2, 'EBU')");
        std::filesystem::create_directories(prefix.host("C:\\Out"));
    }
    std::filesystem::path club() const { return prefix.host(folder + "\\ClubMembers.mdb"); }
    std::string scalar(const std::string& query) const { return tallyhalltest::sqlScalar(club(), query); }
    void checked(const std::string& command) {
        EXPECT_EQ(script.pending(), 0u) << command;
        EXPECT_EQ(dz::testing::runSqlitePeer("integrity", club()), 0) << "after " << command;
    }
    std::string folder;
};

TEST_P(SharedClubFile, EveryCommittedRowSurvivesAndTheFileStaysWhole) {
    start();
    ASSERT_TRUE(running());
    const std::string mode = GetParam() ? "delete" : "wal";
    EXPECT_EQ(scalar("PRAGMA journal_mode"), mode == "wal" ? "wal" : "delete");

    const auto log = prefix.path() / "scoring.log";
    const auto stop = prefix.path() / "stop";
    const auto bin = tallyhalltest::buildDir() / "bin";
    dz::testing::ChildProcess scorer = dz::testing::ChildProcess::start(
        {(bin / "tallyhall_scoring_session").string(), folder, log.string(), stop.string(), "400"}, {});
    dz::testing::ChildProcess reader = dz::testing::ChildProcess::start(
        {dz::testing::sqlitePeerProgram().string(), "read-until", club().string(), stop.string()}, {});
    ASSERT_TRUE(scorer.started());
    ASSERT_TRUE(reader.started());

    std::vector<std::string> added;
    for (const char* surname : {"Ash", "Birch", "Cedar", "Elm", "Fir", "Hazel", "Larch", "Oak"}) {
        SCOPED_TRACE(surname);
        tallyhalltest::addMemberTyped(script, main(), "Typed", surname);
        added.push_back(surname);
        checked("new member");

        ASSERT_TRUE(main().runCommand("mnuViewCompetitions"));
        main().competitions().Hide();
        checked("competitions");

        clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                        "Colour, Status, RecordUpdated) Values (1, 1, '', 12, 0, 0, 0)");
        // An issue run clears the change mark of every award, while the
        // scoring may be between its awards and the end of its pass, which
        // drops the unmarked pending awards of the competition: the scoring's
        // own must survive that.
        tallyhalltest::issueMasterPoints(script, main(), [](Form& f) {
            f.control<OptionButton>("oManual")->setValue(true);
            f.control<TextBox>("mpFolder")->setText("C:\\Out");
        });
        checked("manual issue");

        tallyhalltest::membersReport(script, main());
        checked("members report");

        tallyhalltest::options(script, main());
        checked("options");
    }
    { std::ofstream(stop) << "done"; }
    EXPECT_EQ(scorer.wait(), 0);
    EXPECT_EQ(reader.wait(), 0);

    EXPECT_EQ(dz::testing::runSqlitePeer("integrity", club()), 0);
    EXPECT_EQ(scalar("PRAGMA journal_mode"), mode);
    for (const std::string& surname : added)
        EXPECT_EQ(scalar("Select count(*) from Members Where LastName = '" + surname + "'"), "1") << surname;
    std::ifstream lines(log);
    int members = 0, competitions = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        std::int32_t id = 0;
        words >> kind >> id;
        if (kind == "member") {
            ++members;
            EXPECT_EQ(scalar("Select count(*) from Members Where MembershipNumber = " + std::to_string(id)), "1")
                << line;
        } else if (kind == "competition") {
            ++competitions;
            EXPECT_EQ(scalar("Select count(*) from Results Where Competition = " + std::to_string(id)), "1") << line;
            // Two awards come with the result, two more were awarded after it.
            const std::string awards = " from MasterPoints Where CompetitionID = " + std::to_string(id);
            EXPECT_EQ(scalar("Select count(*)" + awards), "4")
                << line << "; awards (ID:member:session:points:status:mark) "
                << scalar("Select group_concat(ID || ':' || MembershipNumber || ':' || SessionNo || ':' || "
                          "MasterPoints || ':' || Status || ':' || RecordUpdated, ' ')" + awards);
        }
    }
    EXPECT_GT(competitions, 0) << "the scoring program recorded nothing meanwhile";
    EXPECT_GE(members, competitions);
}

INSTANTIATE_TEST_SUITE_P(JournalModes, SharedClubFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("NetworkFolder") : std::string("LocalFolder");
                         });

} // namespace
