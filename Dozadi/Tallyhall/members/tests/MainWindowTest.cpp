// The main window of a started program: the member list, its pop-up menus,
// the command table and the commands built so far.
#include "Tallyhall/testing/ProgramFixture.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/members/MembersLogic.h"
#include "Tallyhall/members/frmChangeDatabase.h"
#include "Tallyhall/members/frmOptions.h"
#include "platform/forms/HostPath.h"
#include "platform/forms/Units.h"
#include "platform/fs/Files.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "shared/Registry.h"

#include <QApplication>
#include <QTest>

namespace {

using namespace dz::forms;

// Drives a started program with simulated mouse and key events and menu clicks, then checks the
// list, the captions, the stored data and the message boxes that follow. SetUp writes four members
// into a club file before start(), so the first list is read from them. Expected boxes, pop-ups
// and modal forms are queued on script before the action that raises them, and script.pending() at
// zero shows that the queue was used up. The helpers find entries by their displayed text, because
// positions shift with the sort order and with retired members.
class MainWindow : public tallyhalltest::ProgramFixture {
protected:
    // A club of four members, one retired, one with an e-mail address.
    void SetUp() override {
        folder = useClub("Hazel Club");
        member(1, "Ann", "Smith", 1, "ann@example.org");
        member(2, "Bob", "Adams", 1, "");
        member(3, "Cy", "Young", 0, "");
        member(4, "Dee", "Brown", 1, "");
        start();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use
        // main() of a program that did not start.
        ASSERT_TRUE(running());
    }
    // Writes straight into the club file, behind the window. Once the program is running, a test
    // has to call RefreshMemberList() before it can count on seeing the new row.
    void member(int n, const std::string& first, const std::string& last, int active, const std::string& email) {
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, email) "
                        "Values (" + std::to_string(n) + ", '" + first + "', '', '" + last + "', " +
                            std::to_string(active) + ", '" + email + "')");
    }
    NamePicker* list() { return main().memberList(); }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (int i = 0; i < list()->ListCount(); ++i) out.push_back(list()->ItemText(i));
        return out;
    }
    // The tests read the list straight after this call, so setting the value has to run the box's
    // handler at once, as a click by the user would.
    void includeRetired(bool on) { main().control<CheckBox>("IncludeInactive")->setValue(on ? vbChecked : vbUnchecked); }
    void leftClick(const std::string& text) {
        const int i = indexOf(text);
        // The click goes to the list's viewport, and the centre of the entry's rectangle is taken
        // as a point in it. An index of -1 from indexOf gives no entry to hit; the failure has
        // been recorded by then.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->itemRect(i).center());
    }
    // Right-clicks an entry; the pop-up is dismissed and its items read after.
    void rightClick(const std::string& text) {
        const int i = indexOf(text);
        // Queued before the click because the pop-up opens while the click is being handled. The
        // empty item name means that nothing is chosen, so captions can be read without running a
        // command.
        script.expectPopup("mnuFloater", "");
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, list()->itemRect(i).center());
    }
    // Returns the first entry with exactly this text. A missing entry is recorded as a failure but
    // does not stop the test, so the -1 travels on to the caller.
    int indexOf(const std::string& text) {
        for (int i = 0; i < list()->ListCount(); ++i)
            if (list()->ItemText(i) == text) return i;
        ADD_FAILURE() << "no entry " << text;
        return -1;
    }
    MenuItem* item(const char* name) { return menuItem(main(), name); }

    std::string folder;
};

TEST_F(MainWindow, ListShowsActiveMembersInFirstNameOrderAndRetiredOnesOnRequest) {
    EXPECT_EQ(texts(), (std::vector<std::string>{"Ann Smith", "Bob Adams", "Dee Brown"}));
    EXPECT_TRUE(main().control<OptionButton>("SortByFirstName")->Value());
    EXPECT_TRUE(main().control<Label>("RetiredPrompt")->isHidden());
    includeRetired(true);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Ann Smith", "Bob Adams", "Cy Young", "Dee Brown"}));
    EXPECT_FALSE(main().control<Label>("RetiredPrompt")->isHidden());
    EXPECT_EQ(main().control<Label>("RetiredPrompt")->Caption(), "Retired members shown in Blue");
    EXPECT_EQ(list()->ItemRetired(indexOf("Cy Young")), 1);
    EXPECT_EQ(list()->ItemRetired(indexOf("Ann Smith")), 0);
    // Red is in the low byte of these colour values, so 0xFF0000 is blue, in step with the caption
    // above.
    EXPECT_EQ(list()->RetiredColour(), 0xFF0000);
    main().control<OptionButton>("SortByLastName")->setValue(true);
    EXPECT_EQ(NameFormatSetting, 10);
    // Fatal on a wrong count, because entries 0 and 3 are read next.
    ASSERT_EQ(list()->ListCount(), 4);
    // Sorted by surname the four are Adams, Brown, Smith, Young. Five letters are enough to show
    // that the entry now begins with the surname and that Bob comes first and Cy last.
    EXPECT_EQ(list()->ItemText(0).substr(0, 5), "Adams");
    EXPECT_EQ(list()->ItemText(3).substr(0, 5), "Young");
    dz::forms::testing::saveScreenshot(&main(), "Tallyhall/frmMemberList-members");

    // Every start shows first names first again.
    main().Unload();
    // Globals such as NameFormatSetting outlive the window, so they are reset to imitate a new
    // process. The window is unloaded before that, and start() then has to bring the setting back
    // from 10 to 7 by itself.
    tallyhalltest::resetGlobals();
    start();
    EXPECT_EQ(NameFormatSetting, 7);
    EXPECT_EQ(list()->ItemText(0), "Ann Smith");
}

TEST_F(MainWindow, PopUpCaptionsFollowTheSelectionAndTheRightClickedMember) {
    // Without this Cy Young has no entry to click on further down.
    includeRetired(true);
    // Nothing selected: neither Partner nor Copy.
    rightClick("Ann Smith");
    EXPECT_EQ(item("mnuSendEmail")->Caption(), "&Email Ann Smith");
    EXPECT_TRUE(item("mnuSendEmail")->Enabled());
    EXPECT_TRUE(item("mnuRetireMember")->Visible());
    EXPECT_FALSE(item("mnuRecover")->Visible());
    EXPECT_FALSE(item("mnuMakePairing")->Visible());
    EXPECT_FALSE(item("mnuCopyAttributes")->Visible());

    // The left click picks the member that data comes from, the right click the one it is meant
    // for. That is why the captions below read "Ann Smith with Bob Adams" and "from Ann Smith".
    leftClick("Ann Smith");
    rightClick("Bob Adams");
    EXPECT_EQ(list()->SelectedIndex(), indexOf("Ann Smith")) << "a right click does not move the selection";
    // Bob was stored with an empty address, so the caption carries no name and the item is
    // disabled, unlike Ann's above.
    EXPECT_EQ(item("mnuSendEmail")->Caption(), "&Email");
    EXPECT_FALSE(item("mnuSendEmail")->Enabled());
    EXPECT_TRUE(item("mnuMakePairing")->Visible());
    EXPECT_EQ(item("mnuMakePairing")->Caption(), "&Partner Ann Smith with Bob Adams");
    EXPECT_TRUE(item("mnuCopyAttributes")->Visible());
    EXPECT_EQ(item("mnuCopyAttributes")->Caption(), "&Copy address etc. from Ann Smith");

    rightClick("Ann Smith"); // the selected member itself
    EXPECT_FALSE(item("mnuMakePairing")->Visible());
    EXPECT_FALSE(item("mnuCopyAttributes")->Visible());

    // Ann is still the selected member here. A retired target swaps Retire for Recover and takes
    // Partner away.
    rightClick("Cy Young"); // retired
    EXPECT_FALSE(item("mnuRetireMember")->Visible());
    EXPECT_TRUE(item("mnuRecover")->Visible());
    EXPECT_FALSE(item("mnuMakePairing")->Visible());

    leftClick("Cy Young"); // a retired member selected, an active one right-clicked
    rightClick("Dee Brown");
    // Partner needs both members active, whichever of the two is the retired one. Copy still works
    // from a retired member, as the next check shows.
    EXPECT_FALSE(item("mnuMakePairing")->Visible());
    EXPECT_TRUE(item("mnuCopyAttributes")->Visible());
    EXPECT_EQ(item("mnuCopyAttributes")->Caption(), "&Copy address etc. from Cy Young");
    // Five right clicks queued five pop-ups; none may be left over.
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(MainWindow, ARightClickOnTheBlankAreaOffersANewMember) {
    script.expectPopup("mnuNoMemberFloater", "");
    // The point lies 30 pixels below the last entry. With three active members the list is short
    // enough for that to be blank, and a different menu is expected there.
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {},
                      QPoint(10, list()->itemRect(list()->ListCount() - 1).bottom() + 30));
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(MainWindow, EmailOpensAMailToTheRightClickedMember) {
    rightClick("Ann Smith");
    // The pop-up has already been dismissed, so the window must still remember which member was
    // right-clicked when the item is triggered afterwards.
    item("mnuSendEmail")->click();
    ASSERT_EQ(prefix.shellRequests().size(), 1u);
    EXPECT_EQ(prefix.shellRequests()[0].file, "mailto:ann@example.org");
}

TEST_F(MainWindow, ItemsWithoutACommandAreDisabledAndTheOthersWork) {
    for (const char* name : {"mnuToolsSplit"})
        EXPECT_FALSE(item(name)->Enabled()) << name;
    EXPECT_TRUE(main().control<CommandButton>("AddNew")->isEnabled());
    for (const char* name : {"mnuChooseDatabase", "mnuFileExit", "mnuViewDBFile", "mnuViewClubname", "mnuRepBBO",
                             "mnuReportMembers", "mnuReportPartnerships", "mnuReportSubs", "mnuReportPoints",
                             "mnuReportUncredited", "mnuStandardFooter", "mnuTrimZerosOffEBU", "mnuToolsOptions", "mnuHelpContents",
                             "mnuHelpIndex", "mnuHelpAbout", "mnuImportCsv", "mnuImportPairNames", "mnuExportDistList",
                             "mnuReportEBU", "mnuViewMp", "mnuViewUncredited", "mnuPlayerMP"})
        EXPECT_TRUE(item(name)->Enabled()) << name;

    // The box comes up inside the click on the next line and must be queued first. It shows the
    // path as the program knows it, with backslashes.
    script.expectBox("Database File Name", folder + "\\ClubMembers.mdb", vbOK);
    item("mnuViewDBFile")->click();
    clubSql(folder, "Update Members Set EBUNumber = '0042' Where MembershipNumber = 1");
    script.expectBox("Completed", "Leading zeroes stripped OK", vbOK);
    item("mnuTrimZerosOffEBU")->click();
    // The query opens the file from outside the program and so needs the host's path for it.
    // '0042' must have become '42'.
    EXPECT_EQ(tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"),
                                       "Select EBUNumber from Members Where MembershipNumber = 1"),
              "42");
    // The callback runs while the form is modal and hides it itself; the footer form further down
    // is closed by its Cancel button instead.
    script.onShowModal("frmAbout", [](Form& f) {
        dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmAbout");
        f.Hide();
    });
    item("mnuHelpAbout")->click();
    script.onShowModal("frmReportFooter", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    item("mnuStandardFooter")->click();
    EXPECT_EQ(script.modalForms(), (std::vector<std::string>{"frmAbout", "frmReportFooter"}));
}

TEST_F(MainWindow, HelpCommandsOpenExistingPages) {
    item("mnuHelpContents")->click();
    item("mnuHelpIndex")->click();
    ASSERT_EQ(script.helpRequests().size(), 2u);
    EXPECT_EQ(script.helpRequests()[0].command, cdlHelpContents);
    EXPECT_EQ(script.helpRequests()[1].command, cdlHelpFinder);
    for (const auto& r : script.helpRequests()) {
        EXPECT_NE(r.helpFile.find("Tallyhall.hlp"), std::string::npos);
        // The page is given as a path of the program, so it is turned into a host path before the
        // disk is asked for it.
        EXPECT_TRUE(std::filesystem::exists(hostPathOf(r.page))) << r.page;
    }
}

TEST_F(MainWindow, BboListGoesToTheReportFolder) {
    clubSql(folder, "Update Members Set bboname = 'annie' Where MembershipNumber = 1");
    script.expectBox("File written OK", "1 BBO member detected.", vbOK);
    item("mnuRepBBO")->click();
    // Only Ann has a BBO name, hence one line, with a comma after the last field too and a CR LF
    // ending. A file that was never written reads as "" and fails the comparison.
    EXPECT_EQ(dz::fs::readFile(folder + "\\BBO.txt").value_or(""), "annie,Ann,Smith,\r\n");
}

TEST_F(MainWindow, OptionsColourIsAppliedAndStored) {
    script.onShowModal("frmOptions", [](Form& f) {
        EXPECT_TRUE(f.control<OptionButton>("oBlue")->Value());
        f.control<OptionButton>("oRed")->setValue(true);
        f.control<CommandButton>("OK")->click();
    });
    item("mnuToolsOptions")->click();
    EXPECT_EQ(list()->RetiredColour(), kRed);
    EXPECT_EQ(main().control<Label>("RetiredPrompt")->Caption(), "Retired members shown in Red");
    EXPECT_EQ(StoredRetiredColour(), kRed);
    EXPECT_EQ(StoredRetiredColourName(), "Red");
    // The second start has empty globals, so the red it shows can only come from the stored
    // setting, not from memory left over from the first run.
    main().Unload();
    tallyhalltest::resetGlobals();
    start();
    EXPECT_EQ(list()->RetiredColour(), kRed) << "the colour comes back as stored";
}

TEST_F(MainWindow, ChoosingAnotherDatabaseReadsItsNameAndPolicies) {
    // A second club in its own folder; the running program still has Hazel Club open. No members
    // are added to it, which is why the list ends up empty.
    const std::string other = useClub("Larch Club", "C:\\Larch");
    clubSql(other, "Insert Into ClubPolicies (MemberType, Subs, SpecificDate, SubsDueDate) Values ('Junior', 5, 0, 0)");
    ASSERT_EQ(g_cPolicies->Find("Junior"), -1);
    script.onShowModal("frmChangeDatabase", [&](Form& f) {
        f.control<TextBox>("DBFolder")->setText(other);
        f.control<CommandButton>("OK")->click();
    });
    item("mnuChooseDatabase")->click();
    EXPECT_EQ(main().Caption(), "Larch Club Membership");
    // Find gave -1 for the unknown type above. Asking for more than 0 also rules out position 0.
    EXPECT_GT(g_cPolicies->Find("Junior"), 0);
    EXPECT_EQ(list()->ListCount(), 0);
}

TEST_F(MainWindow, ADamagedDatabaseChosenAnywayLeavesTheListEmptyAndSaysSo) {
    ASSERT_TRUE(dz::fs::makeFolders("C:\\Bad"));
    ASSERT_TRUE(dz::fs::writeFile("C:\\Bad\\ClubMembers.mdb", "not a database"));
    script.onShowModal("frmChangeDatabase", [&](Form& f) {
        f.control<TextBox>("DBFolder")->setText("C:\\Bad");
        // Setting the folder makes the dialog look for the club's name at once; a file that cannot
        // be read leaves it blank, yet OK can still be clicked.
        EXPECT_EQ(f.control<TextBox>("ClubName")->Text(), "");
        f.control<CommandButton>("OK")->click();
    });
    script.expectBox("Tallyhall", "Failed to open membership database", vbOK);
    item("mnuChooseDatabase")->click();
    EXPECT_EQ(list()->ListCount(), 0);
    // The failed opening must not replace or rewrite the file.
    EXPECT_EQ(dz::fs::readFile("C:\\Bad\\ClubMembers.mdb").value_or(""), "not a database");
}

TEST_F(MainWindow, TheListTakesWhatTheWindowGainsAndTheWindowKeepsItsFirstSize) {
    // Lets pending layout work finish first, or the sizes measured below would not be the settled
    // ones.
    QApplication::processEvents();
    auto* done = main().control<CommandButton>("Done");
    const QSize listBefore = list()->size();
    const int rightGap = main().client()->width() - (done->x() + done->width());
    const int bottomGap = main().client()->height() - (done->y() + done->height());
    // All of the extra 150 by 90 pixels must go to the list. The Done button keeps its size of gap
    // to the right and bottom edges, so it moves along with them.
    main().resize(main().width() + 150, main().height() + 90);
    QApplication::processEvents();
    EXPECT_EQ(list()->width(), listBefore.width() + 150);
    EXPECT_EQ(list()->height(), listBefore.height() + 90);
    EXPECT_EQ(main().client()->width() - (done->x() + done->width()), rightGap);
    EXPECT_EQ(main().client()->height() - (done->y() + done->height()), bottomGap);
    // Far below the minimum on purpose; Qt holds the window at its minimum size.
    main().resize(100, 100);
    QApplication::processEvents();
    EXPECT_GE(main().width(), main().minimumWidth()) << "never smaller than at the end of the load";
    EXPECT_GE(main().height(), main().minimumHeight());
    // At 15 twips to the pixel, as at 96 dots per inch, 7575 twips are 505 pixels and 3135 are
    // 209.
    EXPECT_GE(list()->width(), twipsToPixels(7575)) << "the list keeps its designed size";
    EXPECT_GE(list()->height(), twipsToPixels(3135));
}

TEST_F(MainWindow, LetterTabsComeWithALongListAndBringTheLetterIntoView) {
    // Sixty names spread over the alphabet: 60 is 2 times 26 plus 8, so A to H get three each and
    // the other letters two. Numbers from 100 up stay clear of the fixture's 1 to 4.
    for (int i = 0; i < 60; ++i)
        member(100 + i, std::string(1, static_cast<char>('A' + i % 26)) + "name" + std::to_string(i), "Zed", 1, "");
    main().RefreshMemberList();
    QApplication::processEvents();
    auto* letters = main().control<TabStrip>("Letter");
    ASSERT_FALSE(letters->isHidden());
    // A counts as tab 1 here, which puts M at 13.
    letters->setSelectedIndex(13); // "M"
    EXPECT_EQ(list()->ItemText(list()->TopIndex()).substr(0, 1), "M");
}

// A letter key selects the first member under it (not only scrolls there),
// so that Enter then opens that member.
TEST_F(MainWindow, ALetterKeySelectsTheMemberAndEnterOpensIt) {
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_D);
    EXPECT_EQ(list()->SelectedIndex(), indexOf("Dee Brown"));
    std::string opened;
    script.onShowModal("frmMember", [&opened](Form& f) {
        opened = f.control<TextBox>("FirstName")->Text();
        f.control<CommandButton>("Cancel")->click();
    });
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(opened, "Dee");
    // A letter with no member under it leaves the selection where it is,
    // before the first letter, between two and past the last.
    QTest::keyClick(list(), Qt::Key_C);
    // Cy Young is retired and not listed, so C has no entry although a member's name starts with
    // it.
    EXPECT_EQ(list()->SelectedIndex(), indexOf("Dee Brown"));
    QTest::keyClick(list(), Qt::Key_A);
    EXPECT_EQ(list()->SelectedIndex(), indexOf("Ann Smith"));
    QTest::keyClick(list(), Qt::Key_Z);
    EXPECT_EQ(list()->SelectedIndex(), indexOf("Ann Smith"));
    QTest::keyClick(list(), Qt::Key_A); // the only member under A stays selected
    EXPECT_EQ(list()->SelectedIndex(), indexOf("Ann Smith"));
}

// The same letter again goes on to the next member under it, and after the
// last of them back to the first.
TEST_F(MainWindow, TheSameLetterAgainSelectsTheNextMemberUnderIt) {
    member(5, "Dan", "Ames", 1, "");
    member(6, "Dora", "Cole", 1, "");
    main().RefreshMemberList();
    ASSERT_GE(indexOf("Dora Cole"), 0);
    list()->setFocus();
    std::vector<std::string> selected;
    // Three members stand under D, so the fourth press is the one that shows the step back to the
    // first.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(list(), Qt::Key_D);
        selected.push_back(list()->ItemText(list()->SelectedIndex()));
    }
    EXPECT_EQ(selected, (std::vector<std::string>{"Dan Ames", "Dee Brown", "Dora Cole", "Dan Ames"}));
}

// The prompt that names the retired colour keeps its place while hidden:
// ticking the box moves nothing else in the options frame.
TEST_F(MainWindow, IncludingRetiredMembersMovesNeitherTheSortFrameNorTheBox) {
    main().Show();
    // The layout must have settled before the positions are recorded, or a late first layout would
    // look like a move.
    QApplication::processEvents();
    auto* sort = main().control<QWidget>("Frame2");
    auto* box = main().control<QWidget>("IncludeInactive");
    const QRect sortBefore = sort->geometry(), boxBefore = box->geometry();
    includeRetired(true);
    QApplication::processEvents();
    EXPECT_FALSE(main().control<Label>("RetiredPrompt")->isHidden());
    EXPECT_EQ(sort->geometry(), sortBefore);
    EXPECT_EQ(box->geometry(), boxBefore);
    includeRetired(false);
    QApplication::processEvents();
    EXPECT_EQ(sort->geometry(), sortBefore);
    EXPECT_EQ(box->geometry(), boxBefore);
}

TEST_F(MainWindow, DoneUnloadsEveryWindowAndEndsTheProgram) {
    script.onShowModal("frmOptions", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    // Cancel closes the options dialog but leaves it loaded, as the next line makes sure. Done
    // then has a second window to unload besides the main one.
    item("mnuToolsOptions")->click();
    ASSERT_NE(findForm("frmOptions"), nullptr);
    main().control<CommandButton>("Done")->click();
    EXPECT_FALSE(running());
    EXPECT_TRUE(forms().empty());
}

} // namespace
