// Direct crediting on a real club database: the upload file written through
// a plug-in whose answers and failures the test sets, the statuses, and the
// mail to the governing body through the Send Email window and an SMTP
// server the test starts on 127.0.0.1.
#include "Tallyhall/masterpoints/DirectCredit.h"
#include "Tallyhall/masterpoints/frmIssueMasterPoints.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/tests/IssueTestData.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/com/Com.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "platform/mail/MailForms.h"
#include "platform/mail/testing/SmtpSink.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/DateTime.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

namespace {

using dz::forms::vbCancel;
using dz::forms::vbNo;
using dz::forms::vbOK;
using dz::forms::vbYes;

// Points the club's mail settings at the test's server and trusts its
// certificate.
void useMailServer(const dz::mail::testing::SmtpSink& sink) {
    // The port comes from the sink, so the settings have to be saved anew for each server a test
    // starts.
    dz::mail::Settings s;
    s.server = "127.0.0.1";
    s.port = sink.port();
    s.user = "club";
    s.from = "Oak Club <secretary@oak.test>";
    // A failure here leaves this helper but not the test that called it, which would go on with
    // the old settings.
    ASSERT_TRUE(dz::mail::saveSettings(s));
    // This setting outlives the test, so the fixtures below clear it in their destructors.
    dz::mail::setExtraCaFile(sink.caFile().string());
}

// A plug-in that writes its upload file(s) for real and records every call.
class CreditCalculator : public dz::com::Automation<CreditCalculator> {
public:
    // Tests that need no mail clear the address; the program then reports where the file was saved
    // instead.
    std::string email = "upload@ebu.test";
    std::int16_t version = 5;
    // How many paths the names functions answer, joined by bars.
    int files = 1;
    // Names of members that are to fail. It works for those that call check, and a test can change
    // it between two runs.
    std::set<std::string> failing;
    // The order of the calls as the program made them. InterfaceVersion, EmailSubmissionAddress
    // and the plain getters leave no entry, so indexes into it count the export calls alone.
    std::vector<std::string> calls;

    std::string Acronym() { return "EBU"; }
    bool CanPrint() { return true; }
    bool CanExport() { return true; }
    std::string EmailSubmissionAddress() {
        check("EmailSubmissionAddress");
        return email;
    }
    std::string GetColoursForType(std::int16_t) { return "0&1&2"; }
    std::int16_t InterfaceVersion() {
        check("InterfaceVersion");
        return version;
    }
    std::int16_t DefaultType() { return 1; }
    std::int16_t DefaultColourForType(std::int16_t) { return 0; }
    std::string GetExportFilename(std::string folder, std::string club, std::int32_t next, std::string name) {
        // Checked before the call is recorded, so a failing call leaves no entry and a test can
        // expect an empty list.
        check("GetExportFilename");
        calls.push_back("GetExportFilename " + club + " " + std::to_string(next) + " " + name);
        return names(folder, club, next, name);
    }
    std::string GetExportFilenames(std::string folder, std::string club, std::int32_t next, std::string name,
                                   dz::com::Date first, dz::com::Date last) {
        check("GetExportFilenames");
        // Dates are recorded as whole day numbers, which lets a test build the expected text from
        // DateSerial.
        calls.push_back("GetExportFilenames " + club + " " + std::to_string(next) + " " + name + " " +
                        std::to_string(static_cast<long>(first.value)) + " " +
                        std::to_string(static_cast<long>(last.value)));
        return names(folder, club, next, name);
    }
    std::int32_t StartExportFile(std::string paths, std::string, std::string) {
        check("StartExportFile");
        calls.push_back("StartExportFile");
        // Nothing reaches the disk yet. The paths and the text are kept until CloseExportFile
        // writes them, and the text starts afresh so that a second export carries no lines from
        // the first.
        paths_ = paths;
        text_ = "C,upload\r\n";
        return 7;
    }
    void StartExportCompetition(std::int32_t handle, std::string name, dz::com::Date date, std::int16_t type,
                                std::int16_t mpType, std::int16_t colour, std::int16_t tables, std::int16_t winners,
                                bool quali) {
        // Both flags and numbers end up in one line of text, with " Q" at the end for a qualifier
        // or final, so a test can compare a whole call at once.
        calls.push_back("Start " + name + " " + std::to_string(static_cast<long>(date.value)) + " type " +
                        std::to_string(type) + " level " + std::to_string(mpType) + " colour " +
                        std::to_string(colour) + " tables " + std::to_string(tables) + " winners " +
                        std::to_string(winners) + (quali ? " Q" : ""));
    }
    void AddToExport(std::int32_t handle, std::string ebuNo, std::int32_t clubNo, std::string first, std::string last,
                     double points, std::int16_t colour) {
        check("AddToExport");
        // The same line goes into the record and into the file, so a test can look for an award in
        // either. Points are cut to a whole number.
        const std::string line = "A," + ebuNo + "," + std::to_string(clubNo) + "," + first + "," + last + "," +
                                 std::to_string(static_cast<int>(points)) + "," + std::to_string(colour);
        calls.push_back(line);
        text_ += line + "\r\n";
    }
    void EndExportCompetition(std::int32_t handle, std::int16_t sent, std::int16_t printed) {
        calls.push_back("End " + std::to_string(sent) + " " + std::to_string(printed));
    }
    void CloseExportFile(std::int32_t handle, std::int32_t sent, std::int32_t printed) {
        calls.push_back("Close " + std::to_string(sent) + " " + std::to_string(printed));
        // The trailer repeats the totals the program passed in; they are not counted here.
        text_ += "T," + std::to_string(sent) + "," + std::to_string(printed) + "\r\n";
        // Walks through the paths at each bar. The first file gets the collected text and any
        // further one just an empty trailer, so with three names the B and C files hold "T,0,0". A
        // single path has no bar and the loop ends after one file.
        std::size_t at = 0;
        for (int i = 0;; ++i) {
            const auto bar = paths_.find('|', at);
            const std::string path = paths_.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
            dz::fs::writeFile(path, i == 0 ? text_ : "T,0,0\r\n");
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
    }

    static const dz::com::ClassMembers<CreditCalculator>& members() {
        // Ties each name and number to a C++ member. It is built once, at the first call, and a
        // member added to the class needs a line here with a number of its own.
        static const auto m =
            dz::com::ClassMembers<CreditCalculator>("Calculator", "CreditCalculator")
                .getter("Acronym", 1, &CreditCalculator::Acronym)
                .getter("CanPrint", 2, &CreditCalculator::CanPrint)
                .getter("CanExport", 3, &CreditCalculator::CanExport)
                .method("EmailSubmissionAddress", 4, &CreditCalculator::EmailSubmissionAddress)
                .method("GetColoursForType", 5, &CreditCalculator::GetColoursForType)
                .getter("InterfaceVersion", 6, &CreditCalculator::InterfaceVersion)
                .method("DefaultType", 7, &CreditCalculator::DefaultType)
                .method("DefaultColourForType", 8, &CreditCalculator::DefaultColourForType)
                .method("GetExportFilename", 9, &CreditCalculator::GetExportFilename)
                .method("GetExportFilenames", 10, &CreditCalculator::GetExportFilenames)
                .method("StartExportFile", 11, &CreditCalculator::StartExportFile)
                .method("StartExportCompetition", 12, &CreditCalculator::StartExportCompetition)
                .method("AddToExport", 13, &CreditCalculator::AddToExport)
                .method("EndExportCompetition", 14, &CreditCalculator::EndExportCompetition)
                .method("CloseExportFile", 15, &CreditCalculator::CloseExportFile);
        return m;
    }

private:
    std::string names(const std::string& folder, const std::string& club, std::int32_t next, const std::string& name) {
        // Four digits with leading zeros, so upload 1 becomes "0001". A number too long for the
        // buffer would be cut by snprintf and not overrun it.
        char number[8];
        std::snprintf(number, sizeof number, "%04d", static_cast<int>(next));
        std::string out;
        // The letter after the number tells the files of one upload apart: with three files, club
        // 123 and name Oak, they are DS123-0001AOak.csv, DS123-0001BOak.csv and
        // DS123-0001COak.csv, joined by bars.
        for (int i = 0; i < files; ++i)
            out += (i ? "|" : "") + folder + "\\DS" + club + "-" + number + std::string(1, char('A' + i)) + name + ".csv";
        return out;
    }
    void check(const std::string& member) {
        // Raised as an automation error whose description, such as "AddToExport failed", turns up
        // again in the message box.
        if (failing.count(member)) dz::com::raise("CreditCalculator", member + " failed");
    }
    // Carried from StartExportFile through AddToExport to CloseExportFile.
    std::string paths_, text_;
};

// Runs DirectCredit inside the test on a real club file, with CreditCalculator as the sole
// calculator. A typical test inserts competitions and awards, scripts the boxes and the Send Email
// window, calls build and then compares the plug-in's record of calls, the statuses in the file
// and the last upload date. Ann has an EBU number and can be credited directly; Bob has none, and
// his awards are left for certificates.
class Credit : public tallyhalltest::ProgramFixture {
protected:
    Credit() {
        useClub("Oak Club");
        createObjects();
        ebu = dz::com::makeObject<CreditCalculator>();
        // The list and the default hold the same object as ebu, so a test can change its answers
        // and failures after the set-up.
        g_cMPCalculators->All = {dz::com::Object(ebu)};
        g_cMPCalculators->DefaultCalculator = dz::com::Object(ebu);
        // The constant upload below is made from this folder, the club number 123 and the name
        // Oak; changing one of them means changing it too.
        Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kTallyhallKey, "MP Folder", "C:\\MP Upload");
        ann = member("Ann", "Smith", "12345");
        bob = member("Bob", "Jones", "");
        run.NatCode = "EBU";
        run.ClubNumber = "123";
        // credit works on this same run: a test can still change run.NatCode afterwards and the
        // export sees it.
        credit = InstallDirectCredit(run, {dz::mail::sendThroughWindow});
        // Checked yesterday, so the question about EBU numbers is not due in tests that are not
        // about it.
        setChecked(dz::rt::Today() - 1);
    }
    // Takes back the trust that useMailServer set up, so that it does not reach a later test.
    ~Credit() override { dz::mail::setExtraCaFile(""); }

    std::int32_t member(const std::string& first, const std::string& last, const std::string& ebuNo) {
        return issuetest::addMember(first, last, ebuNo);
    }
    std::int32_t competition(const std::string& name, double date, const std::string& columns = "",
                             const std::string& values = "") {
        // Level 2 and the EBU are fixed. Extra columns and values must again begin with a comma
        // and match in number.
        g_cDatabase->Execute("Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode" +
                             columns + ") Values (" + cDatabase::SQLString(name) + ", " + cDatabase::SQLDate(date) +
                             ", 2, 'EBU'" + values + ")");
        return std::stoi(scalar("Select max(ID) from Competitions"));
    }
    void award(std::int32_t comp, std::int32_t memberNo, int points = 12) {
        // Awards start with status 0 and RecordUpdated 1, which statuses() shows as "0/1".
        g_cDatabase->Execute("Insert into MasterPoints (CompetitionID, MembershipNumber, MasterPoints, Colour, Status, "
                             "RecordUpdated) Values (" +
                             std::to_string(comp) + ", " + std::to_string(memberNo) + ", " + std::to_string(points) +
                             ", 1, 0, 1)");
    }
    std::string scalar(const std::string& query) {
        // Reads the club file by its path instead of through g_cDatabase, so what is checked is
        // what reached the file.
        return tallyhalltest::sqlScalar(prefix.host(defaultDataFolder() + "\\ClubMembers.mdb"), query);
    }
    std::string statuses() {
        // One "Status/RecordUpdated" pair for each award. After twoCompetitions the order is Ann
        // in May, Bob in May, Ann in June.
        return issuetest::awardStatuses([this](const std::string& q) { return scalar(q); });
    }
    void setChecked(double when) {
        DatabaseLevel level(*g_cDatabase);
        g_cDatabase->setLastGotEBUNumbers(when);
    }
    std::string lastUpload() { return scalar("Select LastUploadDate From Settings"); }
    double day(int y, int m, int d) { return dz::rt::DateSerial(y, m, d); }
    // Ann's awards at two competitions and Bob's (no EBU number) at the first.
    void twoCompetitions() {
        // May is inserted before June, which gives the first and last dates passed to
        // GetExportFilenames.
        const auto may = competition("May Pairs", day(2009, 5, 1));
        const auto june = competition("June Pairs", day(2009, 6, 1));
        award(may, ann, 12);
        award(may, bob, 6);
        award(june, ann, 9);
    }
    int build() {
        // The export works on run.Awards, so the pending awards must be read from the database
        // first, and again before every build.
        run.ReadPendingAwards();
        // Starts at -1, a count no export can give, so a build that left it alone would show.
        int sent = -1;
        lastResult = credit->BuildDirectCreditExport("Oak", sent);
        return sent;
    }
    void useSink(const dz::mail::testing::SmtpSink& sink) { useMailServer(sink); }
    void typePasswordAndSend(const std::string& password) {
        // Registered before the build, because the window is modal and the build waits inside it.
        // The password is captured by value, as the handler runs after this function has returned.
        script.onShowModal("frmSendEmail", [password](dz::forms::Form& f) {
            f.control<dz::forms::TextBox>("txtPassword")->setText(password);
            f.control<dz::forms::CommandButton>("cmdSend")->click();
        });
    }

    dz::com::Ref<CreditCalculator> ebu;
    std::int32_t ann = 0, bob = 0;
    IssueRun run;
    std::shared_ptr<DirectCredit> credit;
    bool lastResult = false;
    const std::string upload = "C:\\MP Upload\\DS123-0001AOak.csv";
};

TEST_F(Credit, CheckOfEbuNumbersIsDueAfterSixWholeWeeks) {
    struct Case {
        double lastCheck;
        const char* question; // text of the question, "" for none
        int answer;
        int result;
    };
    const double today = dz::rt::Today();
    // The limit is counted in whole weeks: 48 days are 6 weeks and not yet more than 6, while 49
    // days are 7. The date 1 January 2000 means that no check was made yet, which changes both the
    // question and the answer for No, 2 in place of 5.
    const std::vector<Case> cases = {
        {today - 48, "", 0, 5},
        {today - 49, "You do not appear to have done this for over 6 weeks.", vbYes, 1},
        {today - 49, "You do not appear to have done this for over 6 weeks.", vbNo, 5},
        {day(2000, 1, 1), "Before crediting Master Points for the first time", vbYes, 1},
        {day(2000, 1, 1), "Before crediting Master Points for the first time", vbNo, 2},
    };
    for (const auto& c : cases) {
        setChecked(c.lastCheck);
        // A box is announced only for cases that have a question; the first case must pass without
        // one.
        if (*c.question) script.expectBox("Check EBU Numbers?", c.question, c.answer);
        EXPECT_EQ(credit->CheckEBUNumbersDue(), c.result) << c.question << " " << c.answer;
        // Verified in each pass, so a box that did not appear is blamed on its own case.
        script.verify();
    }
}

TEST_F(Credit, OneMessageToTheBodyWithTheUploadFileByteForByte) {
    dz::mail::testing::SmtpSink sink;
    useSink(sink);
    twoCompetitions();
    std::vector<int> printRuns, reports;
    // Printing and reports are replaced by recorders, so the test sees that each was asked for
    // once, and with which method, without a printer.
    run.PrintCertificateRun = [&](int m) { printRuns.push_back(m); };
    run.ProduceIssueReports = [&](int m) { reports.push_back(m); };
    typePasswordAndSend("s3cret-Pw");
    int method = imDirect;
    run.IssuePendingAwards(method, "Oak");

    const auto mails = sink.mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"upload@ebu.test"});
    const auto parsed = dz::mail::testing::parseMail(mails[0].data);
    EXPECT_EQ(parsed.header("subject"), "Master Points");
    // The text and the attachment.
    ASSERT_EQ(parsed.parts.size(), 2u);
    EXPECT_EQ(parsed.parts[0].body, "Please find attached the Master Points submission for Oak Club.\r\n\r\n"
                                    "This email was created by Hobbleton's Brannock application.");
    EXPECT_EQ(parsed.parts[1].fileName(), "DS123-0001AOak.csv");
    const auto onDisk = dz::fs::readFile(upload);
    ASSERT_TRUE(onDisk.has_value());
    // Compared with the file on disk and not with an expected text, so any change made on the way
    // through the mail would show.
    EXPECT_EQ(parsed.parts[1].body, *onDisk);
    EXPECT_NE(onDisk->find("A,12345,1,Ann,Smith,12,1"), std::string::npos);

    const std::string may = std::to_string(static_cast<long>(day(2009, 5, 1)));
    const std::string june = std::to_string(static_cast<long>(day(2009, 6, 1)));
    // The full sequence matters here. "End 1 1" counts Ann's award as sent and Bob's as printed,
    // Bob gets no "A" line, and "Close 2 1" adds up both competitions.
    EXPECT_EQ(ebu->calls, (std::vector<std::string>{
                              "GetExportFilenames 123 1 Oak " + may + " " + june,
                              "StartExportFile",
                              "Start May Pairs " + may + " type 1 level 2 colour 0 tables 4 winners 1",
                              "A,12345,1,Ann,Smith,12,1",
                              "End 1 1",
                              "Start June Pairs " + june + " type 1 level 2 colour 0 tables 4 winners 1",
                              "A,12345,1,Ann,Smith,9,1",
                              "End 1 0",
                              "Close 2 1",
                          }));
    EXPECT_EQ(statuses(), "2/1 0/0 2/1") << "Bob's award is left to the certificates";
    // The date of the upload is stored along with the statuses.
    EXPECT_EQ(lastUpload(), cDatabase::SQLDate(dz::rt::Today()));
    EXPECT_EQ(printRuns, std::vector<int>{imDirect});
    EXPECT_EQ(reports, std::vector<int>{imDirect});
    EXPECT_EQ(credit->UploadFiles(), std::vector<std::string>{upload});
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(Credit, ASecondCompetitionWithNothingSentIsStartedButNotEnded) {
    const auto may = competition("May Pairs", day(2009, 5, 1));
    const auto june = competition("June Teams", day(2009, 6, 1), ", IsTeams, IsSwiss, QualiFinal", ", 1, 1, 1");
    award(may, ann);
    award(june, bob);
    award(june, bob);
    // Without an address no mail is made, so no server or Send window has to be prepared.
    ebu->email = "";
    script.expectBox("Master Points Exported OK",
                     "Your Master Points export data has been saved in file C:\\MP Upload\\DS123-0001AOak.csv", vbOK);
    EXPECT_EQ(build(), 1);
    EXPECT_TRUE(lastResult);
    // Names, file, May's start, Ann's line, May's end, June's start and the close make seven; an
    // end for June would be the eighth.
    ASSERT_EQ(ebu->calls.size(), 7u);
    EXPECT_EQ(ebu->calls[4], "End 1 0");
    EXPECT_EQ(ebu->calls[5].substr(0, 16), "Start June Teams");
    // Teams and Swiss together are type 8, and QualiFinal adds the " Q" at the end.
    EXPECT_NE(ebu->calls[5].find("type 8"), std::string::npos);
    EXPECT_EQ(ebu->calls[5].substr(ebu->calls[5].size() - 2), " Q");
    EXPECT_EQ(ebu->calls[6], "Close 1 0") << "June's awards count in no total";
}

TEST_F(Credit, WithoutAServerCancelInTheSendWindowLeavesTheAwardsCredited) {
    twoCompetitions();
    script.onShowModal("frmSendEmail", [](dz::forms::Form& f) {
        // With no server set up there is nothing to send through, so Cancel is the way out that
        // the window leaves.
        EXPECT_FALSE(f.control<dz::forms::CommandButton>("cmdSend")->isEnabled());
        f.control<dz::forms::CommandButton>("cmdCancel")->click();
    });
    script.expectBox("Failed to send email",
                     "please email upload@ebu.test and include the following file as an attachment:\r\n\r\n" + upload +
                         "\r\n\r\nDiagnostic information: Sending cancelled by the user.\r\nThe failure occurred when "
                         "sending",
                     vbOK);
    // The statuses are written before the mail is tried. A failed or cancelled mail therefore
    // takes nothing back: the file exists, and the box tells the user to send it by hand.
    EXPECT_EQ(build(), 2);
    EXPECT_TRUE(lastResult);
    EXPECT_EQ(statuses(), "2/1 0/0 2/1");
}

// The message cannot be written without the club's name: nothing is shown
// for sending and the user is told where the failure stopped the message.
TEST_F(Credit, AClubNameThatCannotBeReadStopsTheMessageBeforeTheSendWindow) {
    // With its table renamed, reading the club's name fails as a database error.
    clubSql(defaultDataFolder(), "Alter Table ClubNames Rename To OldClubNames");
    script.expectBox("Failed to send email",
                     "include the following file as an attachment:\r\n\r\n" + upload + "\r\n\r\nDiagnostic information: ",
                     vbOK);
    // Called directly, without an export before it: the failure comes before the attachment
    // matters.
    credit->EmailSubmission(upload, "upload@ebu.test");
    ASSERT_EQ(script.pending(), 0u);
    const std::string& text = script.boxes().back().text;
    // The box must carry both the database's own message, which names the table, and the step that
    // was under way.
    EXPECT_NE(text.find("ClubNames"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nThe failure occurred when setting text"), std::string::npos) << text;
    EXPECT_TRUE(script.modalForms().empty());
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(Credit, ARefusedLoginOrAnUntrustedServerIsReportedWithoutThePassword) {
    // The diagnostics log is written while its folder exists.
    dz::fs::makeFolders("C:\\Diagnostics");
    struct Case {
        const char* name;
        bool trusted;
        const char* diagnostic;
    };
    const std::vector<Case> cases = {
        {"refused login", true, "Diagnostic information: Login denied"},
        {"untrusted certificate", false, "Diagnostic information: SSL certificate problem"},
    };
    twoCompetitions();
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dz::mail::testing::SmtpSink sink;
        // A new server in each pass, so its list of mails belongs to this case alone.
        useSink(sink);
        // useSink has just set the server's certificate as trusted; clearing it again makes the
        // connection fail before any login.
        if (!c.trusted) dz::mail::setExtraCaFile("");
        typePasswordAndSend("Wrong-Pw-77");
        // Both failures are reported at the same step, so the diagnostic text is what tells them
        // apart.
        script.expectBox("Failed to send email", "The failure occurred when signing on", vbOK);
        // The first pass left Ann's awards credited. They are set back to pending, or the second
        // pass would find nothing to export.
        if (round++ == 1) clubSql(defaultDataFolder(), "Update MasterPoints Set Status = 0");
        build();
        const auto& box = script.boxes().back();
        EXPECT_NE(box.text.find(c.diagnostic), std::string::npos) << box.text;
        // The password is looked for in the box here and in the log after the loop, as the
        // diagnostics go to both.
        EXPECT_EQ(box.text.find("Wrong-Pw-77"), std::string::npos);
        EXPECT_TRUE(sink.mails().empty());
        EXPECT_EQ(statuses(), "2/1 0/0 2/1") << "the awards stay credited";
    }
    const auto log = dz::fs::readFile(BridgeShares::DiagnosticsLog);
    ASSERT_TRUE(log.has_value());
    EXPECT_NE(log->find("MP record: "), std::string::npos) << "the log was written";
    EXPECT_EQ(log->find("Wrong-Pw-77"), std::string::npos);
}

TEST_F(Credit, ThreeFilesAndAPluginFailure) {
    twoCompetitions();
    ebu->files = 3;
    // AddToExport fails after the file was started, so the export has something open that it must
    // close before it reports the error.
    ebu->failing = {"AddToExport"};
    script.expectBox("Direct Credit Error",
                     "Error creating export files: C:\\MP Upload\\DS123-0001AOak.csv, "
                     "C:\\MP Upload\\DS123-0001BOak.csv and C:\\MP Upload\\DS123-0001COak.csv\r\n\r\n"
                     "AddToExport failed",
                     vbOK);
    EXPECT_EQ(build(), 0);
    EXPECT_FALSE(lastResult);
    EXPECT_EQ(ebu->calls.back(), "Close 0 0") << "the open file is closed";
    EXPECT_EQ(statuses(), "0/1 0/1 0/1");
    // The awards in memory must be left as they were too, not just those in the file.
    for (const auto& a : run.Awards) EXPECT_EQ(a.NewStatus, asNotCredited);
    EXPECT_EQ(lastUpload(), "NULL");

    // The same run is built again with the failure removed. The names now carry 0002: the failed
    // export used up its upload number.
    ebu->failing.clear();
    ebu->email = "";
    script.expectBox("Master Points Exported OK",
                     "Your Master Points export data has been saved in the following files in folder C:\\MP Upload"
                     "\r\n\r\nDS123-0002AOak.csv, DS123-0002BOak.csv, DS123-0002COak.csv",
                     vbOK);
    EXPECT_EQ(build(), 2);
    EXPECT_EQ(statuses(), "2/1 0/0 2/1");
}

TEST_F(Credit, AnOldPluginIsAskedForOneNameWithoutDates) {
    twoCompetitions();
    ebu->email = "";
    // A plug-in that cannot answer its version is treated as an old one: the failure is swallowed
    // and the older function without dates is called.
    ebu->failing = {"InterfaceVersion"};
    script.expectTitle("Master Points Exported OK", vbOK);
    build();
    EXPECT_EQ(ebu->calls.at(0), "GetExportFilename 123 1 Oak");
}

TEST_F(Credit, NothingExportableAsksWhetherToSendAnyway) {
    // Bob has no EBU number, so there is an award but nothing to export.
    award(competition("May Pairs", day(2009, 5, 1)), bob);
    script.expectBox("No Direct Credits", "Do you still want to send a  direct credit email?", vbNo);
    EXPECT_EQ(build(), 0);
    // Answering No is a choice and not an error: the result is true, yet no status and no upload
    // date is written.
    EXPECT_TRUE(lastResult);
    EXPECT_EQ(statuses(), "0/1");
    EXPECT_EQ(lastUpload(), "NULL");

    dz::mail::testing::SmtpSink sink;
    useSink(sink);
    script.expectTitle("No Direct Credits", vbYes);
    typePasswordAndSend("s3cret-Pw");
    // Answering Yes sends a file without awards. Nothing is credited, but the upload counts and
    // its date is stored.
    EXPECT_EQ(build(), 0);
    EXPECT_EQ(statuses(), "0/0") << "every RecordUpdated cleared, no status";
    EXPECT_EQ(lastUpload(), cDatabase::SQLDate(dz::rt::Today()));
    ASSERT_EQ(sink.mails().size(), 1u);
    // The number is 0002 because the round answered with No had already used 0001.
    EXPECT_EQ(dz::mail::testing::parseMail(sink.mails()[0].data).parts.at(1).body,
              *dz::fs::readFile("C:\\MP Upload\\DS123-0002AOak.csv"));
}

TEST_F(Credit, AFolderThatCannotBeMadeOrANameThatFailsChangesNothing) {
    twoCompetitions();
    // A folder without a drive cannot be made. The export must notice this before it asks the
    // plug-in for names or takes an upload number.
    Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kTallyhallKey, "MP Folder", "Upload\\Without Drive");
    script.expectBox("Direct Credit Error", "Upload\\Without Drive", vbOK);
    EXPECT_EQ(build(), 0);
    EXPECT_FALSE(lastResult);
    EXPECT_TRUE(ebu->calls.empty());
    EXPECT_EQ(scalar("Select LastMPUploadNo From Settings"), "0") << "no upload number used";

    Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kTallyhallKey, "MP Folder", "C:\\MP Upload");
    // Now the folder is good and the names fail, which is one step later but still before any file
    // is started.
    ebu->failing = {"GetExportFilenames"};
    script.expectBox("Direct Credit Error", "GetExportFilenames failed", vbOK);
    EXPECT_EQ(build(), 0);
    EXPECT_FALSE(lastResult);
    EXPECT_TRUE(ebu->calls.empty()) << "no file started";
    EXPECT_EQ(statuses(), "0/1 0/1 0/1");
    EXPECT_EQ(lastUpload(), "NULL");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(Credit, StatusesThatCannotBeWrittenKeepTheLastUploadDate) {
    twoCompetitions();
    // Refuses every update of an award, so the export succeeds and the writing of the statuses
    // fails. No Send window is scripted, as the error comes before the mail.
    g_cDatabase->Execute("Create Trigger RefuseStatuses Before Update On MasterPoints "
                         "Begin Select Raise(Abort, 'statuses refused'); End");
    script.expectBox("Direct Credit Error", "statuses refused", vbOK);
    build();
    EXPECT_FALSE(lastResult);
    EXPECT_EQ(statuses(), "0/1 0/1 0/1");
    EXPECT_EQ(lastUpload(), "NULL") << "written with the statuses or not at all";
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(Credit, ABodyWithoutACalculator) {
    // Changed after the set-up: the calculator is looked up by the run's code at the time of the
    // export.
    run.NatCode = "XBU";
    script.expectBox("Direct Credit Error",
                     "Direct credit failed - unable to find Master Point calculator for nationality code XBU", vbOK);
    int sent = -1;
    EXPECT_FALSE(credit->BuildDirectCreditExport("Oak", sent));
    // The count is set to 0 on this early way out as well.
    EXPECT_EQ(sent, 0);
}

TEST_F(Credit, CompetitionTypesForThePlugin) {
    struct Case {
        std::string columns, values;
        std::int16_t type, level, colour, tables, winners;
    };
    // A competition with nothing filled in counts as 4 tables and 1 winner. Two winners turn type
    // 1 into 3 and, with ButlerType, 2 into 4. With Individual and IsTeams both set, the
    // individual type 5 comes out, whereas CompetitionTypeText gives teams the first place.
    const std::vector<Case> cases = {
        {"", "", 1, 2, 0, 4, 1},
        {", NumberOfWinners, NumberOfTables, MasterPointsColour", ", 2, 9, 1", 3, 2, 1, 9, 2},
        {", ButlerType", ", 1", 2, 2, 0, 4, 1},
        {", ButlerType, NumberOfWinners", ", 1, 2", 4, 2, 0, 4, 2},
        {", Individual, IsTeams", ", 1, 1", 5, 2, 0, 4, 1},
        {", IsTeams, IsSwiss", ", 1, 1", 8, 2, 0, 4, 1},
        {", IsTeams", ", 1", 9, 2, 0, 4, 1},
    };
    const dz::com::Object calculator(ebu);
    for (const auto& c : cases) {
        const auto id = competition("Event", day(2009, 5, 1), c.columns, c.values);
        // Preset to -1, so an output that was not written cannot pass for a right answer.
        std::int16_t level = -1, colour = -1, tables = -1, winners = -1;
        EXPECT_EQ(DirectCredit::CompetitionExportDetails(id, calculator, level, colour, tables, winners), c.type)
            << c.columns;
        EXPECT_EQ(level, c.level) << c.columns;
        EXPECT_EQ(colour, c.colour) << c.columns;
        EXPECT_EQ(tables, c.tables) << c.columns;
        EXPECT_EQ(winners, c.winners) << c.columns;
    }
    std::int16_t a, b, t, w;
    // Caught by hand because both the description and the source are compared. The source is the
    // name of the issue form, not of this class.
    try {
        DirectCredit::CompetitionExportDetails(999, calculator, a, b, t, w);
        ADD_FAILURE() << "a missing competition must fail";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.description(), "Unable to locate competition details");
        EXPECT_EQ(e.source(), "frmIssueMasterPoints");
    }
    // Unlike the details above, a missing competition is no error here and simply counts as false.
    EXPECT_FALSE(DirectCredit::CompetitionIsQualiFinal(999));
    std::string first = "x", last = "y";
    DirectCredit::MemberExportNames(ann, first, last);
    EXPECT_EQ(first + "/" + last, "Ann/Smith");
    // first and last still hold Ann's names, so the result shows that an unknown member blanks
    // both instead of leaving the old values.
    DirectCredit::MemberExportNames(4242, first, last);
    EXPECT_EQ(first + "/" + last, "/");
}

// ---- the whole issue from the main window, with the EBU plug-in itself ----------

class DirectCreditFromTheMainWindow : public tallyhalltest::ProgramFixture {
protected:
    DirectCreditFromTheMainWindow() {
        folder = useClub("Oak Club");
        // Both members have an award in the same competition, but Bob has no EBU number. One issue
        // thus takes both ways, the upload and the certificate.
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, "
                        "EBUNumber) Values (1, 'Ann', '', 'Smith', 1, '12345'), (2, 'Bob', '', 'Jones', 1, '')");
        clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode, "
                        "NumberOfTables, NumberOfWinners) Values ('Spring Pairs', " +
                            cDatabase::SQLDate(dz::rt::DateSerial(2009, 5, 1)) + ", 2, 'EBU', 7, 1)");
        clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                        "Colour, Status, RecordUpdated) Values (1, 1, '', 12, 0, 0, 0), (1, 2, '', 8, 0, 0, 0)");
        // The real plug-in is in use here, so its address comes from the registry and must be
        // there before the program starts.
        dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Dozadi\\MPCalculatorsData\\EBU",
                           "EBU Email", "upload@ebu.test");
        // Just C:\Out is made. The folder Upload below it, which the test types into the form, is
        // left for the program to create.
        std::filesystem::create_directories(prefix.host("C:\\Out"));
        start();
        DatabaseLevel level(*g_cDatabase);
        // Possible only now, as g_cDatabase belongs to the started program. Ten days is well under
        // the limit, so no question about EBU numbers interrupts the issue.
        g_cDatabase->setLastGotEBUNumbers(dz::rt::Today() - 10);
    }
    ~DirectCreditFromTheMainWindow() override { dz::mail::setExtraCaFile(""); }
    std::string scalar(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    std::string folder;
};

TEST_F(DirectCreditFromTheMainWindow, ToolsIssueMasterPointsCreditsByMailAndPrintsTheRest) {
    dz::mail::testing::SmtpSink sink;
    useMailServer(sink);

    script.onShowModal("frmIssueMasterPoints", [](dz::forms::Form& f) {
        f.control<dz::forms::OptionButton>("oDirect")->setValue(true);
        f.control<dz::forms::TextBox>("mpFolder")->setText("C:\\Out\\Upload");
        f.control<dz::forms::CommandButton>("OK")->click();
        // The timer is fired by hand after OK, so the issue runs here and the test does not depend
        // on when the timer would elapse.
        static_cast<frmIssueMasterPoints&>(f).timer1().fire();
    });
    script.onShowModal("frmSendEmail", [](dz::forms::Form& f) {
        EXPECT_EQ(f.control<dz::forms::Label>("lblTo")->Caption(), "upload@ebu.test");
        f.control<dz::forms::TextBox>("txtPassword")->setText("s3cret-Pw");
        dz::forms::testing::saveScreenshot(f, "Tallyhall/frmSendEmail");
        f.control<dz::forms::CommandButton>("cmdSend")->click();
    });
    // Bob has no EBU number: his certificate is printed.
    script.expectPrinter("C:\\Out\\certificates.pdf");
    dz::forms::MenuItem* item = dz::forms::menuItem(main(), "mnuIssueMPs");
    ASSERT_NE(item, nullptr);
    // One click runs the whole issue, with both windows and the printing, before it returns; the
    // script had to be complete by now.
    item->click();
    // Nothing scripted is left over, so both windows and the printer were really used.
    EXPECT_EQ(script.pending(), 0u);

    const std::string upload = "C:\\Out\\Upload\\DS123-0001AOak.csv";
    const auto file = dz::fs::readFile(upload);
    ASSERT_TRUE(file.has_value());
    // The line in the plug-in's own format: Ann's award with her number and her 12 points. Bob's
    // name would belong on the certificate.
    EXPECT_NE(file->find("A,01-May-09,Spring Pairs,1,12345,Ann,Smith,12,0,0,0,2009\r\n"), std::string::npos) << *file;
    EXPECT_NE(file->find("E,01-May-09,Spring Pairs,2,1,1,7,1,B,P,,\r\n"), std::string::npos) << *file;
    ASSERT_EQ(sink.mails().size(), 1u);
    const auto mail = dz::mail::testing::parseMail(sink.mails()[0].data);
    EXPECT_EQ(mail.header("subject"), "Master Points");
    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_EQ(mail.parts[1].fileName(), "DS123-0001AOak.csv");
    EXPECT_EQ(mail.parts[1].body, *file);

    const std::string today = cDatabase::SQLDate(dz::rt::Today());
    // Ann's award ends with status 2 for direct credit and Bob's with 1 for a printed certificate.
    // Both carry today's date, and RecordUpdated has gone from 0 to 1.
    EXPECT_EQ(scalar("Select group_concat(Status || '/' || DateCredited || '/' || RecordUpdated, ' ') From "
                     "(Select * From MasterPoints Order by ID)"),
              "2/" + today + "/1 1/" + today + "/1");
    // The report is opened once, through the shell; the fixture records the request instead of
    // starting a browser.
    ASSERT_EQ(prefix.shellRequests().size(), 1u);
    EXPECT_EQ(prefix.shellRequests()[0].file, "C:\\Out\\Upload\\MasterPointCredits.htm");
    const auto report = dz::fs::readFile("C:\\Out\\Upload\\MasterPointCredits.htm");
    ASSERT_TRUE(report.has_value());
    EXPECT_NE(report->find("DS123-0001AOak.csv"), std::string::npos);
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 1) << "one certificate, Bob's";
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

} // namespace
