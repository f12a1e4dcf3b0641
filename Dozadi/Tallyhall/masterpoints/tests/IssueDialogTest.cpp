// The issue dialog: what it offers for each governing body, when OK is
// refused and why, the club's details it loads and stores, the command's
// dialog for each body, and whole issues from the main window's Tools menu
// (certificates printed into a PDF, a manual list whose report opens only
// after the dialog has gone).
#include "Tallyhall/masterpoints/IssueDialog.h"
#include "Tallyhall/masterpoints/frmIssueMasterPoints.h"

#include "Tallyhall/masterpoints/tests/IssueFakeCalculator.h"
#include "Tallyhall/members/MembersLogic.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/runtime/DateTime.h"
#include "shared/Registry.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

using namespace dz::forms;
using issuetest::IssueCalculator;

// ---- without a window ------------------------------------------------------------

TEST(IssueOkState, WhatEachMethodNeeds) {
    const std::string noName = "Club name is mandatory for direct crediting or printing Master Points";
    const std::string noNumber = "Club number is mandatory for direct crediting or printing Master Points";
    const std::string noFolder = "No folder specified for output files.";
    // Each row gives the four inputs of IssueOkStateFor and the whole state expected back. An
    // empty folderFrame means that the state must hold no value for that frame, which the
    // comparison keeps apart from false.
    struct Case {
        int method;
        const char *name, *number, *folder;
        bool direct;
        std::optional<bool> folderFrame;
        bool ok;
        std::string whyNot;
    };
    // Method 0 is the manual list, 1 computer-printed certificates and 2 direct crediting. Text
    // made of spaces counts as missing, and the club's details are checked before the folder: {2,
    // "Oak", " "} stops at the number and leaves folderFrame empty, while {2, "Oak", "12", ""}
    // gets as far as the folder and reports that instead. With method -1, no option chosen,
    // nothing is demanded and OK is allowed.
    const std::vector<Case> cases = {
        {0, "", "", "C:\\MP", false, true, true, ""},
        {0, "Oak", "12", "  ", false, true, false, noFolder},
        {1, "  ", "12", "C:\\MP", true, std::nullopt, false, noName},
        {2, "Oak", " ", "C:\\MP", true, std::nullopt, false, noNumber},
        {2, "Oak", "12", "", true, true, false, noFolder},
        {1, "Oak", "12", "C:\\MP", true, true, true, ""},
        {-1, "", "", "", false, false, true, ""},
    };
    for (const auto& c : cases) {
        const IssueOkState s = IssueOkStateFor(c.method, c.name, c.number, c.folder);
        // The trace puts the row's inputs into a failure message, since all rows share the same
        // four checks. Starting with std::to_string makes the whole chain a std::string
        // concatenation.
        SCOPED_TRACE(std::to_string(c.method) + " '" + c.name + "' '" + c.number + "' '" + c.folder + "'");
        EXPECT_EQ(s.DirectCreditFrame, c.direct);
        EXPECT_EQ(s.FolderFrame, c.folderFrame);
        EXPECT_EQ(s.OK, c.ok);
        EXPECT_EQ(s.WhyNot, c.whyNot);
    }
}

// The flag of DirectCreditPara1 picks between the two ways of delivery: true gives the wording for
// e-mail, false the one for a file that the club sends itself. The remaining sentences are the
// same apart from the body's code.
TEST(IssueTexts, NameTheBodyAndHowItReceives) {
    EXPECT_EQ(DirectCreditPara1("SBU", true),
              "Awards for players who are members of your club and also SBU members will be sent directly to the SBU "
              "Master Points processing department by email.  The process is entirely automated.  No certificates "
              "will be printed for these players but you will get a report listing the awards credited.");
    EXPECT_EQ(DirectCreditPara1("EBU", false),
              "Awards for players who are members of your club and also EBU members will be written to a file which "
              "you can send to the EBU Master Points processing department.  No certificates will be printed for "
              "these players but you will get a report listing the awards credited.");
    EXPECT_EQ(DirectCreditPara2("EBU"), "Note that certificates will still be printed for players who are not EBU "
                                        "members or who are not members of your club (whether or not they are EBU "
                                        "members)");
    EXPECT_EQ(PrintInfoText("WBU"),
              "Paper certificates will be printed for all WBU Master Point awards using an WBU approved format.");
}

// ---- the dialog on a real club database --------------------------------------------

class IssueDialog : public tallyhalltest::ProgramFixture {
protected:
    // The calculators go into g_cMPCalculators after createObjects has run. They differ in the
    // acronym alone, and the EBU one is the default; the tests choose the body through the
    // cNatInfo they hand to Initialise.
    IssueDialog() {
        folder = useClub("Oak Club");
        createObjects();
        ebu = dz::com::makeObject<IssueCalculator>();
        sbu = dz::com::makeObject<IssueCalculator>();
        sbu->acronym = "SBU";
        g_cMPCalculators->All = {dz::com::Object(ebu), dz::com::Object(sbu)};
        g_cMPCalculators->DefaultCalculator = dz::com::Object(ebu);
    }
    // The program folder is set through a free function and not through the fixture, so it is
    // reset here to keep one test's folder from reaching the next, even if an assertion ends the
    // test early.
    ~IssueDialog() override { setProgramFolderForTesting(""); }
    // What the dialog offers follows these three flags and not the calculator objects: a body made
    // with all of them false gets its options disabled although the fake SBU calculator can still
    // print and export.
    cNatInfo body(const std::string& code, bool printable = true, bool exportable = true, bool emailable = true) {
        cNatInfo info;
        info.Code = code;
        info.Printable = printable;
        info.Exportable = exportable;
        info.Emailable = emailable;
        return info;
    }
    // Stores the method that Initialise will preselect, so it must be called before Initialise.
    // The DatabaseLevel ends with the function, which leaves the open count balanced for the tests
    // that later expect 0.
    void storeMethod(int method) {
        DatabaseLevel level(*g_cDatabase);
        g_cDatabase->setMasterPointIssueMethod(static_cast<std::int16_t>(method));
    }
    // Reads the club's file by its host path and not through g_cDatabase, so a check sees what has
    // really been stored and does not depend on the program's own connection.
    std::string scalar(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    TextBox* box(const char* name) { return dialog.control<TextBox>(name); }
    OptionButton* option(const char* name) { return dialog.control<OptionButton>(name); }
    Label* label(const char* name) { return dialog.control<Label>(name); }
    bool okEnabled() { return dialog.control<CommandButton>("OK")->isEnabled(); }

    std::string folder;
    dz::com::Ref<IssueCalculator> ebu, sbu;
    // As a member, the dialog is constructed before the fixture's constructor body has chosen a
    // club, so the club's details reach it at Initialise. Being declared last, it is also
    // destroyed first, while the calculators are still held.
    frmIssueMasterPoints dialog;
};

TEST_F(IssueDialog, OffersWhatTheBodysPluginCanDo) {
    storeMethod(0);
    dialog.Initialise(body("EBU"));
    dialog.Show();
    EXPECT_EQ(dialog.Caption(), "Issue EBU Master Points");
    EXPECT_EQ(label("ClubNoPrompt")->Caption(), "Club EBU Number");
    EXPECT_TRUE(option("oManual")->Value());
    EXPECT_TRUE(option("oDirect")->isEnabled());
    EXPECT_TRUE(option("oPrint")->isEnabled());
    EXPECT_EQ(label("Para1")->Caption(), DirectCreditPara1("EBU", true));
    EXPECT_TRUE(label("Para1")->isVisible());
    EXPECT_TRUE(label("Para2")->isVisible());
    EXPECT_EQ(label("PrintInfo")->Caption(), PrintInfoText("EBU"));
    EXPECT_EQ(box("tbClubName")->Text(), "Oak Club");
    EXPECT_FALSE(dialog.control<Frame>("DirectCreditFrame")->isEnabled()) << "manual needs no club details";
    // No folder yet: OK waits for one.
    EXPECT_FALSE(okEnabled());
    EXPECT_EQ(label("WhyNot")->Caption(), "No folder specified for output files.");
    EXPECT_TRUE(label("WhyNot")->isVisible());
    // Changing the text is enough to have the OK state worked out again: the button becomes
    // enabled and the reason disappears without any further call.
    box("mpFolder")->setText("C:\\MP");
    EXPECT_TRUE(okEnabled());
    EXPECT_FALSE(label("WhyNot")->isVisible());
    dz::forms::testing::saveScreenshot(&dialog, "Tallyhall/frmIssueMasterPoints");

    // The same dialog is prepared again while it is still open, so Initialise has to undo what the
    // first body switched on: the caption changes, both options become disabled and the
    // explanatory texts are hidden.
    dialog.Initialise(body("SBU", false, false, false));
    EXPECT_EQ(dialog.Caption(), "Issue SBU Master Points");
    EXPECT_FALSE(option("oDirect")->isEnabled());
    EXPECT_FALSE(option("oPrint")->isEnabled());
    EXPECT_FALSE(label("Para1")->isVisible());
    EXPECT_FALSE(label("Para2")->isVisible());
    EXPECT_FALSE(label("PrintInfo")->isVisible());
    dz::forms::testing::saveScreenshot(&dialog, "Tallyhall/frmIssueMasterPoints-manual-only");
    dialog.Hide();
}

TEST_F(IssueDialog, TheClubNumberBelongsToTheDefaultBodyOnly) {
    // One stored number serves whichever body is the club's default. It is offered for the EBU at
    // first, and SBU starts with an empty box so that a number from another body is not shown as
    // its own.
    clubSql(folder, "Update ClubNames Set ClubEBUNumber = '4321'");
    dialog.Initialise(body("EBU"));
    EXPECT_EQ(box("tbClubNumber")->Text(), "4321");
    dialog.Initialise(body("SBU"));
    EXPECT_EQ(box("tbClubNumber")->Text(), "");
    // Naming SBU as the governing body in the registry moves the stored number over to it. The
    // value is written in small letters on purpose: "sbu" must match the code "SBU".
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "sbu");
    dialog.Initialise(body("SBU"));
    EXPECT_EQ(box("tbClubNumber")->Text(), "4321");
}

TEST_F(IssueDialog, TheClubNumberKeepsOnlyDigits) {
    // Direct crediting is stored first because it enables the frame with the club's details; the
    // manual method would leave that frame disabled.
    storeMethod(2);
    dialog.Initialise(body("EBU"));
    dialog.Show();
    box("tbClubNumber")->setText("");
    box("tbClubNumber")->setFocus();
    // Real key events are sent here because the filter is about typing. The "a" is dropped and the
    // "3" after it is still taken, so "12a3" ends as "123".
    QTest::keyClicks(box("tbClubNumber"), "12a3");
    EXPECT_EQ(box("tbClubNumber")->Text(), "123");
    dialog.Hide();
}

TEST_F(IssueDialog, ComputerPrintedAsksWhetherTheEbuAccepts) {
    // Stored method 1 on the first opening: the question comes while the
    // dialog is prepared; No chooses Direct Crediting.
    storeMethod(1);
    // The answer must be queued before Initialise, because the question is asked inside that call.
    // That nothing is pending straight afterwards shows that it was asked there and not later.
    script.expectBox(kNotApprovedTitle, "reluctant to accept computer-printed certificates", vbNo);
    dialog.Initialise(body("EBU"));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(option("oDirect")->Value());
    // The second button is the default, so pressing Enter at the question means No and leads to
    // direct crediting.
    EXPECT_EQ(script.boxes().back().buttons, vbYesNo | vbQuestion | vbDefaultButton2);

    // Choosing it later asks again; Yes keeps it. Reopening with the
    // option already chosen asks nothing.
    script.expectTitle(kNotApprovedTitle, vbYes);
    option("oPrint")->setValue(true);
    EXPECT_TRUE(option("oPrint")->Value());
    dialog.Initialise(body("EBU"));
    // The two boxes are the one from the first Initialise and the one from choosing oPrint. The
    // last Initialise adds none, although the stored method is still 1.
    EXPECT_EQ(script.boxes().size(), 2u);
}

TEST_F(IssueDialog, DirectCreditingOffersTheUploadFolderAndNeedsTheClubsDetails) {
    setProgramFolderForTesting("C:\\Program Files\\Dozadi");
    storeMethod(0);
    dialog.Initialise(body("EBU"));
    box("tbClubNumber")->setText("");
    option("oDirect")->setValue(true);
    // The folder box was empty, so choosing direct crediting fills it with MasterPointsUpload
    // below the program folder set above. That leaves the club number as the one thing still
    // missing.
    EXPECT_EQ(box("mpFolder")->Text(), "C:\\Program Files\\Dozadi\\MasterPointsUpload");
    EXPECT_TRUE(dialog.control<Frame>("DirectCreditFrame")->isEnabled());
    EXPECT_FALSE(okEnabled());
    EXPECT_EQ(label("WhyNot")->Caption(), "Club number is mandatory for direct crediting or printing Master Points");
    // Name and number are now both blank, and the message changes from the number to the name: the
    // name is checked first, and a single space does not count as one.
    box("tbClubName")->setText(" ");
    EXPECT_EQ(label("WhyNot")->Caption(), "Club name is mandatory for direct crediting or printing Master Points");
    box("tbClubName")->setText("Oak Club");
    box("tbClubNumber")->setText("77");
    EXPECT_TRUE(okEnabled());
    // A folder already typed stays.
    option("oManual")->setValue(true);
    // This is typed under the manual method, so that the next switch to direct crediting meets a
    // box already filled. The upload folder is a suggestion for an empty box and must not replace
    // the user's own choice.
    box("mpFolder")->setText("C:\\Mine");
    option("oDirect")->setValue(true);
    EXPECT_EQ(box("mpFolder")->Text(), "C:\\Mine");
}

TEST_F(IssueDialog, AClubNameWithoutLettersIsRefusedAndNothingIsStored) {
    storeMethod(2);
    dialog.Initialise(body("EBU"));
    dialog.Show();
    // Taken before anything is typed, to compare with the stored number after the refusal.
    const std::string numberBefore = scalar("Select ifnull(ClubEBUNumber, '') From ClubNames");
    box("tbClubName")->setText("Bridge Club");
    box("tbClubNumber")->setText("55");
    box("mpFolder")->setText("C:\\MP");
    script.expectBox("Invalid Club Name",
                     "To perform direct crediting of Master Points your club name must include at least one letter or "
                     "number and cannot be just \"Club\" or \"Bridge Club\" (although it may include these words).",
                     vbOK);
    // "Bridge Club" is not blank, so OK is enabled and the click goes through; the stricter test
    // of the name is made in the click itself. It has to come before any storing, as the checks
    // below look for a new name, number or folder setting and find none.
    dialog.control<CommandButton>("OK")->click();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(Screen::MousePointer(), vbDefault);
    EXPECT_EQ(scalar("Select count(*) From ClubNames"), "1");
    // Guards the next check: if the club already had the number 55, finding it unchanged would
    // prove nothing.
    EXPECT_NE(numberBefore, "55");
    EXPECT_EQ(scalar("Select ifnull(ClubEBUNumber, '') From ClubNames"), numberBefore);
    EXPECT_EQ(MPFolderSetting(), "");
    // The refusal leaves the click early, and the database levels opened on the way must be
    // released there too.
    EXPECT_EQ(g_cDatabase->openCount(), 0);
    dialog.Hide();
}

TEST_F(IssueDialog, CancelAndTheCloseBoxHideTheDialogAndChangeNothing) {
    dialog.Initialise(body("EBU"));
    dialog.Show();
    box("mpFolder")->setText("C:\\MP");
    // The close box must hide the form and not unload it: the same object is shown again below
    // without a new Initialise, and Cancel is then tried on it.
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.isLoaded()) << "the dialog is only hidden";
    dialog.Show();
    dialog.control<CommandButton>("Cancel")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(MPFolderSetting(), "");
}

TEST_F(IssueDialog, BrowseStartsAtTheFolderTyped) {
    dialog.Initialise(body("EBU"));
    box("mpFolder")->setText("C:\\Start");
    script.expectFolder("C:\\Chosen");
    dialog.control<CommandButton>("Browse")->click();
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].initDir, "C:\\Start");
    EXPECT_EQ(box("mpFolder")->Text(), "C:\\Chosen");
    // A cancelled folder dialog must leave the box as it was and not empty it, so the folder
    // chosen before is expected again.
    script.expectCancel(DialogKind::Folder);
    dialog.control<CommandButton>("Browse")->click();
    EXPECT_EQ(box("mpFolder")->Text(), "C:\\Chosen");
}

TEST_F(IssueDialog, DirectCreditingStoresTheClubsNewDetails) {
    storeMethod(0);
    dialog.Initialise(body("SBU"));
    option("oDirect")->setValue(true);
    box("tbClubName")->setText("Oak Tree Club");
    box("tbClubNumber")->setText("987");
    box("mpFolder")->setText("C:\\MP");
    // The details are stored before the run, which finds nothing to issue.
    script.expectBox("No Master Points pending", "There are no Master Points waiting to be issued", vbOK);
    dialog.Show();
    dialog.control<CommandButton>("OK")->click();
    EXPECT_FALSE(dialog.isVisible());
    // The row with the highest ClubID holds the club's current name, so a new name is looked for
    // there.
    EXPECT_EQ(scalar("Select ClubName From ClubNames Order by ClubID Desc Limit 1"), "Oak Tree Club");
    // Comparing the two counts shows that the number was written to all rows of ClubNames, however
    // many there are after the change of name.
    EXPECT_EQ(scalar("Select count(*) From ClubNames Where ClubEBUNumber = '987'"),
              scalar("Select count(*) From ClubNames"));
    EXPECT_EQ(MPFolderSetting(), "C:\\MP");
    {
        // The inner block ends this level before the open count is checked; otherwise the test's
        // own level would be counted. The method has gone from the stored 0 to 2, the option
        // chosen in the dialog.
        DatabaseLevel level(*g_cDatabase);
        EXPECT_EQ(g_cDatabase->MasterPointIssueMethod(), 2);
    }
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(IssueDialog, AFailureWhileWritingStatusesLeavesEveryAwardAsItWas) {
    clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode) Values "
                    "('Pairs', " + cDatabase::SQLDate(dz::rt::DateSerial(2009, 5, 1)) + ", 2, 'EBU')");
    // The two pending awards start with different RecordUpdated values, 1 and 0. A run that
    // cleared or set the flag before failing, without taking it back, would therefore show in the
    // final comparison.
    clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, Colour, "
                    "Status, RecordUpdated) Values (1, -1, 'Ann Other', 12, 1, 0, 1), (1, -1, 'Bob Other', 8, 1, 0, 0)");
    // The trigger makes SQLite abort any update of Status with a known text. The failure thus
    // comes in the middle of the run, and the text can be found again in the message box.
    clubSql(folder, "Create Trigger RefuseIssue Before Update Of Status On MasterPoints "
                    "Begin Select Raise(Abort, 'award locked'); End");
    storeMethod(0);
    dialog.Initialise(body("EBU"));
    box("mpFolder")->setText("C:\\MP");
    dialog.Show();
    script.expectTitle("Issue Master Points Failed", vbOK);
    dialog.control<CommandButton>("OK")->click();
    // This check must end the test on failure, because the next line takes the last box, and
    // back() on an empty list is undefined.
    ASSERT_EQ(script.pending(), 0u);
    EXPECT_NE(script.boxes().back().text.find("award locked"), std::string::npos) << script.boxes().back().text;
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.run().ReportPath.empty()) << "no report for a run that failed";
    // The timer is what opens the report after a successful manual run. After a failure it must
    // stay off, or a tick would go on with a report that does not exist.
    EXPECT_FALSE(dialog.timer1().Enabled());
    EXPECT_EQ(Screen::MousePointer(), vbDefault);
    // Expected is "0/1 0/0", exactly the values inserted above: both awards are still pending and
    // keep their own flags.
    EXPECT_EQ(scalar("Select group_concat(Status || '/' || RecordUpdated, ' ') From MasterPoints"), "0/1 0/0");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(IssueDialog, TheCommandOpensADialogForEachBody) {
    script.expectBox("No Pending Awards", "There are no Master Points awards which have not yet been credited.", vbOK);
    // With no awards pending the command shows its message and returns, so neither a dialog nor
    // the number check may follow. The callback fails the test if it is called at all.
    IssueMasterPointsCommand(dialog, nullptr, [] { FAIL() << "no check without a dialog"; });
    EXPECT_TRUE(script.modalForms().empty());

    // One competition for each body, with one pending award in each, gives the command two bodies
    // to go through.
    clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode) Values "
                    "('A', 40000, 2, 'EBU'), ('B', 40000, 2, 'SBU')");
    clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, Colour, "
                    "Status) Values (1, -1, 'Ann Other', 12, 1, 0), (2, -1, 'Bob Other', 12, 1, 0)");
    std::vector<std::string> captions;
    int checks = 0;
    // The first dialog asks for the EBU-number check: the same body comes
    // again after it.
    script.onShowModal("frmIssueMasterPoints", [&](Form& f) {
        captions.push_back(f.Caption());
        // Setting this flag and then cancelling is how the dialog asks its caller for the check.
        // The command runs the callback once and opens the dialog for the same body again before
        // going on, so two bodies lead to three dialogs.
        dialog.CallerCheckEBUNos = true;
        f.control<CommandButton>("Cancel")->click();
    });
    for (int i = 0; i < 2; ++i)
        script.onShowModal("frmIssueMasterPoints", [&](Form& f) {
            captions.push_back(f.Caption());
            f.control<CommandButton>("Cancel")->click();
        });
    IssueMasterPointsCommand(dialog, nullptr, [&] { ++checks; });
    EXPECT_EQ(checks, 1);
    // The first body is read from the data: it is the one whose competition has the lowest
    // CompetitionID among the awards. The third caption then has to name a different body.
    const std::string first = scalar("Select NatCode From Competitions Where ID = (Select Min(CompetitionID) From "
                                     "MasterPoints)");
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[0], "Issue " + first + " Master Points");
    EXPECT_EQ(captions[1], captions[0]);
    EXPECT_NE(captions[2], captions[0]);
}

// ---- from the main window ------------------------------------------------------------

// The text of a PDF, read back with pdftotext.
std::string pdfText(const std::filesystem::path& pdf) {
    std::string out;
    // The path stands in single quotes so that spaces in it survive the shell, and "-" sends the
    // text to standard output. If the tool cannot run, the result is empty and the callers'
    // searches fail with that empty text shown.
    if (FILE* p = popen(("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

class IssueFromTheMainWindow : public tallyhalltest::ProgramFixture {
protected:
    IssueFromTheMainWindow() {
        folder = useClub("Oak Club");
        // Ann has an EBU number and Bob has none, so a run meets both kinds of member. All the
        // data is in place before start() brings up the program.
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, "
                        "EBUNumber) Values (1, 'Ann', '', 'Smith', 1, '12345'), (2, 'Bob', '', 'Jones', 1, '')");
        clubSql(folder, "Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode) Values "
                        "('Spring Pairs', " + cDatabase::SQLDate(dz::rt::DateSerial(2009, 5, 1)) + ", 2, 'EBU')");
        // Awards 1 and 2 are pending with Status 0. Award 3 has another status and its
        // RecordUpdated flag set, to show what a run does to awards that it does not issue.
        clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                        "Colour, Status, RecordUpdated) Values (1, 1, '', 12, 0, 0, 0), (1, 2, '', 8, 0, 0, 0), "
                        "(1, 1, '', 5, 0, 2, 1)");
        std::filesystem::create_directories(prefix.host("C:\\Out"));
        start();
    }
    std::string scalar(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    // The click runs the whole command, modal dialog included, before it returns, so the script
    // must hold all its answers beforehand. A failed ASSERT leaves this helper but not the test
    // that called it.
    void issueMasterPoints() {
        MenuItem* item = menuItem(main(), "mnuIssueMPs");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->Enabled());
        item->click();
    }
    std::string today() { return cDatabase::SQLDate(dz::rt::Today()); }
    // Issues the pending awards as computer-printed certificates into pdf
    // (the EBU's approval question answered Yes); the dialog is shown to
    // inspect before its OK.
    void printInto(const std::string& pdf, std::function<void(Form&)> inspect = {}) {
        script.expectTitle(kNotApprovedTitle, vbYes).expectPrinter(pdf);
        // The handler runs later, inside issueMasterPoints, and keeps its own copy of inspect.
        // Choosing oPrint brings up the approval question queued above, and the number and folder
        // are filled in because OK stays disabled without them.
        script.onShowModal("frmIssueMasterPoints", [inspect](Form& f) {
            f.control<OptionButton>("oPrint")->setValue(true);
            f.control<TextBox>("tbClubNumber")->setText("4321");
            f.control<TextBox>("mpFolder")->setText("C:\\Out");
            if (inspect) inspect(f);
            f.control<CommandButton>("OK")->click();
            EXPECT_FALSE(f.isVisible()) << "no report: the dialog hides at once";
        });
        issueMasterPoints();
        EXPECT_EQ(script.pending(), 0u);
    }
    std::string folder;
};

TEST_F(IssueFromTheMainWindow, ComputerPrintedCertificatesGoToThePdf) {
    const std::string pdf = "C:\\Out\\certificates.pdf";
    printInto(pdf, [](Form& f) { dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmIssueMasterPoints-printed"); });
    const std::string text = pdfText(prefix.host(pdf));
    EXPECT_NE(text.find("Ann Smith"), std::string::npos) << text;
    EXPECT_NE(text.find("Bob Jones"), std::string::npos) << text;
    // Two awards are issued, so the certificates are numbered OC00001 and OC00002, and the last
    // number stored is 2.
    EXPECT_NE(text.find("OC00001"), std::string::npos) << text;
    EXPECT_NE(text.find("OC00002"), std::string::npos) << text;
    // The inner query fixes the order of the rows before they are joined. Both awards go from
    // Status 0 to 1, receive today's date and have RecordUpdated set.
    EXPECT_EQ(scalar("Select group_concat(Status || '/' || DateCredited || '/' || RecordUpdated, ' ') From "
                     "(Select * From MasterPoints Where ID < 3 Order by ID)"),
              "1/" + today() + "/1 1/" + today() + "/1");
    // Award 3 keeps its Status of 2 but loses its flag, going from "2/1" to "2/0". After a run
    // RecordUpdated therefore marks the awards of that run and not those of an earlier one.
    EXPECT_EQ(scalar("Select Status || '/' || RecordUpdated From MasterPoints Where ID = 3"), "2/0");
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 2);
    EXPECT_TRUE(prefix.shellRequests().empty());
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(IssueFromTheMainWindow, GuestsNamedWithTheMarkUpCharacterGetTheirCertificates) {
    // In certificate text "#" begins a formatting code. "#2" and "#Cx" inside a name must come out
    // as plain characters, and must not disturb the certificates of the other players in the same
    // run.
    clubSql(folder, "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                    "Colour, Status, RecordUpdated) Values (1, -1, 'Visitor #2', 3, 0, 0, 0), "
                    "(1, -1, 'Ann #Cx Lee', 2, 0, 0, 0)");
    const std::string pdf = "C:\\Out\\guests.pdf";
    printInto(pdf);
    const std::string text = pdfText(prefix.host(pdf));
    for (const char* name : {"Visitor #2", "Ann #Cx Lee", "Ann Smith", "Bob Jones"})
        EXPECT_NE(text.find(name), std::string::npos) << name << " in:\n" << text;
    // The two guests' statuses are joined without a separator, so "11" means that both have Status
    // 1.
    EXPECT_EQ(scalar("Select group_concat(Status, '') From MasterPoints Where MembershipNumber = -1"), "11");
}

TEST_F(IssueFromTheMainWindow, TheManualListOpensOnlyAfterTheDialogHasGone) {
    bool visibleBeforeTick = false;
    // Both variables start with the opposite of what is expected, so the test also fails if the
    // dialog is never shown and the handler does not run.
    std::size_t openedBeforeTick = 1;
    script.onShowModal("frmIssueMasterPoints", [&](Form& f) {
        f.control<OptionButton>("oManual")->setValue(true);
        f.control<TextBox>("mpFolder")->setText("C:\\Out\\Lists");
        f.control<CommandButton>("OK")->click();
        // After OK the list is written, but the dialog is still visible, the pointer is an
        // hourglass and nothing has been opened. Hiding the dialog and opening the report are left
        // to the timer's tick.
        visibleBeforeTick = f.isVisible();
        openedBeforeTick = prefix.shellRequests().size();
        EXPECT_EQ(Screen::MousePointer(), vbHourglass);
        // The tick is fired by hand, so the test need not wait and can look at the state before
        // it. The cast is valid because the form shown under this name is a frmIssueMasterPoints.
        static_cast<frmIssueMasterPoints&>(f).timer1().fire();
    });
    issueMasterPoints();
    EXPECT_TRUE(visibleBeforeTick);
    EXPECT_EQ(openedBeforeTick, 0u);
    ASSERT_EQ(prefix.shellRequests().size(), 1u);
    EXPECT_EQ(prefix.shellRequests()[0].verb, "open");
    EXPECT_EQ(prefix.shellRequests()[0].file, "C:\\Out\\Lists\\MasterPointAwards.htm");
    // The fixture creates C:\Out but not Lists below it, so the run itself has to make the folder
    // that was typed.
    EXPECT_TRUE(std::filesystem::exists(prefix.host("C:\\Out\\Lists\\MasterPointAwards.htm")));
    EXPECT_EQ(Screen::MousePointer(), vbDefault);
    EXPECT_EQ(MPFolderSetting(), "C:\\Out\\Lists");
    // Two of the three awards are counted: the one that began with Status 2 is not issued again.
    EXPECT_EQ(scalar("Select count(*) From MasterPoints Where Status = 1 And DateCredited = " + today()), "2");
}

} // namespace
