// The program holds no connection to the club file while it waits for the
// user: every command closes what it opened, so that another program using
// the same file (the scoring program, through the membership server) is
// never left beside a connection nobody uses.
#include "Tallyhall/masterpoints/IssueDialog.h"
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/masterpoints/frmIssueMasterPoints.h"
#include "Tallyhall/members/frmPartnerships.h"
#include "Tallyhall/masterpoints/tests/MailServer.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "Tallyhall/tests/ProgramCommands.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/mail/Mail.h"
#include "platform/mail/testing/SmtpSink.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/DatabaseFiles.h"

#include <functional>

namespace {

using namespace dz::forms;

// Seeds a club with two members and one competition, then lets the test run commands through the
// main window. expectReleased is called after each command, so a failure names the one that kept
// the file open.
class CommandsRelease : public tallyhalltest::ProgramFixture {
protected:
    CommandsRelease() {
        folder = useClub("Oak Club");
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, "
                        "EBUNumber, bboname) Values (1, 'Ann', '', 'Smith', 1, '012345', 'annie'), "
                        "(2, 'Bob', '', 'Jones', 1, '', '')");
        // SQLDate gives the day number, here 39934 for 1 May 2009; its rounding changes nothing
        // because DateSerial carries no time of day.
        clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode, "
                        "NumberOfTables, NumberOfWinners) Values ('Spring Pairs', " +
                            cDatabase::SQLDate(dz::rt::DateSerial(2009, 5, 1)) + ", 2, 'EBU', 7, 1)");
        dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Dozadi\\MPCalculatorsData\\EBU",
                           "EBU Email", "upload@ebu.test");
        std::filesystem::create_directories(prefix.host("C:\\Out"));
    }
    // The extra CA file is set through a free function, not held by the fixture, so it is reset
    // here to keep it from later tests.
    ~CommandsRelease() override { dz::mail::setExtraCaFile(""); }
    std::filesystem::path club() const { return prefix.host(folder + "\\ClubMembers.mdb"); }
    // The awards name competition 1 and members 1 and 2, so they rely on the rows the constructor
    // inserted.
    void pendingAwards() {
        clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                        "Colour, Status, RecordUpdated) Values (1, 1, '', 12, 0, 0, 0), (1, 2, '', 8, 0, 0, 0)");
    }
    // fill runs while the dialog is up, before OK is pressed and the dialog's timer is fired, so
    // it only has to set the controls.
    void issue(const std::function<void(Form&)>& fill) { tallyhalltest::issueMasterPoints(script, main(), fill); }
    // After a command: nothing of the program holds the club file.
    void expectReleased(const std::string& command) {
        // An answer left over means an expected dialog never came, so the command did not run the
        // way the test scripted it.
        EXPECT_EQ(script.pending(), 0u) << command;
        EXPECT_EQ(g_cDatabase->openCount(), 0) << command;
        // Looks at the file rather than the count, so a connection opened outside g_cDatabase
        // shows up too. In WAL mode SQLite opens the "-wal" file separately, hence the next check.
        EXPECT_EQ(dz::testing::descriptorsOpenOn(club()), 0) << command;
        EXPECT_EQ(dz::testing::descriptorsOpenOn(club().string() + "-wal"), 0) << command;
    }
    std::string folder;
};

TEST_F(CommandsRelease, NoConnectionToTheClubFileOutlivesAMenuCommand) {
    start();
    ASSERT_TRUE(running());
    expectReleased("start-up");

    tallyhalltest::addMemberTyped(script, main(), "Cara", "Cole");
    expectReleased("new member");

    script.expectBox("Database File Name", folder + "\\ClubMembers.mdb", vbOK);
    menuItem(main(), "mnuViewDBFile")->click();
    expectReleased("mnuViewDBFile");

    script.expectBox("Completed", "Leading zeroes stripped OK", vbOK);
    menuItem(main(), "mnuTrimZerosOffEBU")->click();
    expectReleased("mnuTrimZerosOffEBU");

    script.expectTitle("File written OK", vbOK);
    menuItem(main(), "mnuRepBBO")->click();
    expectReleased("mnuRepBBO");

    tallyhalltest::options(script, main());
    expectReleased("mnuToolsOptions");

    tallyhalltest::membersReport(script, main());
    expectReleased("mnuReportMembers");

    // Both dialogs are scripted before the click because they nest: FromCalendar brings up
    // frmCalendar while frmReport is still waiting.
    script.onShowModal("frmCalendar", [](Form& f) { f.control<CommandButton>("OK")->click(); });
    script.onShowModal("frmReport", [](Form& f) {
        f.control<CommandButton>("FromCalendar")->click();
        f.control<CommandButton>("OK")->click();
    });
    script.expectTitle("Report produced", vbNo);
    menuItem(main(), "mnuReportPoints")->click();
    expectReleased("mnuReportPoints");

    menuItem(main(), "mnuViewPartners")->click();
    // Checked before Hide, so the window is still showing its data: an open window may not keep
    // the connection either.
    expectReleased("mnuViewPartners");
    main().partnerships().Hide();

    script.expectTitle("Recalculate Handicaps", vbOK).expectTitle("Updated handicaps", vbOK);
    menuItem(main(), "mnuRecalcHandicaps")->click();
    expectReleased("mnuRecalcHandicaps");

    ASSERT_TRUE(main().runCommand("mnuViewCompetitions"));
    expectReleased("mnuViewCompetitions");
    main().competitions().Hide();

    script.onShowModal("frmMasterPoints", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    ASSERT_TRUE(main().runCommand("mnuViewMp"));
    expectReleased("mnuViewMp");

    // Laid down again before each of the three issues, so that every method has fresh awards with
    // status 0 to work on.
    pendingAwards();
    issue([](Form& f) {
        f.control<OptionButton>("oManual")->setValue(true);
        f.control<TextBox>("mpFolder")->setText("C:\\Out\\Lists");
    });
    expectReleased("manual issue");

    pendingAwards();
    script.expectTitle(kNotApprovedTitle, vbYes).expectPrinter("C:\\Out\\certificates.pdf");
    issue([](Form& f) {
        f.control<OptionButton>("oPrint")->setValue(true);
        f.control<TextBox>("tbClubNumber")->setText("4321");
        f.control<TextBox>("mpFolder")->setText("C:\\Out");
    });
    expectReleased("printed issue");

    pendingAwards();
    {
        // The block ends this level before the issue starts. Held to the end of the test, it would
        // keep openCount at 1 and expectReleased would fail.
        DatabaseLevel level(*g_cDatabase);
        g_cDatabase->setLastGotEBUNumbers(dz::rt::Today() - 10);
    }
    dz::mail::testing::SmtpSink sink;
    issuetest::useMailServer(sink);
    // Scripted ahead of the issue, since the mail dialog comes up in the course of that command.
    script.onShowModal("frmSendEmail", [](Form& f) {
        f.control<TextBox>("txtPassword")->setText("s3cret-Pw");
        f.control<CommandButton>("cmdSend")->click();
    });
    script.expectPrinter("C:\\Out\\certificates2.pdf");
    issue([](Form& f) {
        f.control<OptionButton>("oDirect")->setValue(true);
        f.control<TextBox>("mpFolder")->setText("C:\\Out\\Upload");
    });
    expectReleased("direct issue");
    // Shows that the direct issue really sent its mail; a run that sent nothing could also leave
    // the file released.
    EXPECT_EQ(sink.mails().size(), 1u);
}

} // namespace
