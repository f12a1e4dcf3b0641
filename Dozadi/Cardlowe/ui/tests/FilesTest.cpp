/*
 * Covers what the main window does with files: each format saved, opened and merged, auto-save,
 * the recent file list, start folders, clipboard copies and file type registration. Most tests
 * type boards, run a menu command with its dialogs queued in the script, and compare the text of
 * all boards before and after. Settings are checked in the registry, which some fixtures fill in
 * beforeLoad(), before the window reads it. The unsaved mark links many of the tests: it decides
 * whether New and Open ask before they discard data.
 */
#include "UiFixture.h"

#include "Cardlowe/model/BoardLabels.h"
#include "Cardlowe/ui/RecentFileList.h"
#include "Cardlowe/ui/RegisterFileType.h"
#include "Cardlowe/ui/frmRegister.h"
#include "platform/forms/Clipboard.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"
#include "shared/ShellInterfaces.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace cardlowe;
using namespace cardlowe::testing;
using namespace dz::forms;
using Registry::HKEY_CLASSES_ROOT;
using Registry::HKEY_CURRENT_USER;

namespace {

// Climbs three folders from the test data folder named by the environment, which must be set. A
// wrong name gives an empty text, not an error.
std::string modelFixture(const std::string& name) {
    // The deal model's own fixtures, beside this folder's parent.
    const std::filesystem::path data = std::filesystem::path(std::getenv("DOZADI_TEST_DATA"))
                                           .parent_path().parent_path().parent_path() / "tests" / "data";
    std::ifstream in(data / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The parent folder is made first, so a test can name a path in a folder not there yet.
// ASSERT_TRUE needs a void function and leaves only this one; the calling test goes on.
void put(const std::string& path, const std::string& bytes) {
    dz::fs::makeFolders(BridgeShares::ParentFolder(path));
    ASSERT_TRUE(dz::fs::writeFile(path, bytes));
}

std::string setting(const char* name) { return Registry::GetRegString(HKEY_CURRENT_USER, kProgramKey, name, "<none>"); }

class Files : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        dz::fs::makeFolders("C:\\Hands");
    }
    // Boards 1 and 2 of session 1, box 0.
    void twoBoards() {
        typeDeal(kBoard1);
        form->NextBoard_Click();
        typeDeal(kBoard2);
        // Leaves board 2, so the window ends on the empty board 3 and both deals are stored.
        form->NextBoard_Click();
    }
    void saveAs(const std::string& path) {
        script.expectSave(path, "Select hands file");
        // Only the native format reports twice, first from the save itself and then from the menu
        // command.
        if (HandsFileType(path) == kHandsFileNative) script.expectBox("File Save", "Hands saved OK.", vbOK);
        script.expectBox("File saved", "File saved OK", vbOK);
        menu("mnuFileSaveAs")->click();
        script.verify();
    }
    // Expects no overwrite question, so it may be used only when nothing is unsaved.
    void open(const std::string& path) {
        script.expectOpen(path, "Select hands file");
        menu("mnuFileOpen")->click();
        script.verify();
    }
};

} // namespace

TEST_F(Files, EveryFormatSavedAndOpenedThroughTheMenus) {
    twoBoards();
    const std::string typed = boardsText();
    ASSERT_EQ(form->hands().ActiveBoards().size(), 2u);
    for (const char* name : {"C:\\Hands\\set.pbn", "C:\\Hands\\set.dlm", "C:\\Hands\\set.xml", "C:\\Hands\\set.hands"})
        saveAs(name);
    EXPECT_FALSE(form->dataChanged()); // the native save last
    EXPECT_EQ(form->currentFileName(), "C:\\Hands\\set.hands");
    for (const char* name : {"C:\\Hands\\set.pbn", "C:\\Hands\\set.dlm", "C:\\Hands\\set.xml", "C:\\Hands\\set.hands"}) {
        form->mnuFileNew_Click();
        EXPECT_EQ(boardsText(), "") << name;
        open(name);
        EXPECT_EQ(boardsText(), typed) << name;
        EXPECT_EQ(label("lbBoardNo"), "Board 1") << name;
    }
    // Merging the native file over itself asks about each board; "all such
    // boards" answers the rest.
    script.expectOpen("C:\\Hands\\set.hands", "Select hands file");
    // Queued for one showing only. If the "all" answer were lost, the second board would bring up
    // the prompt with nobody to answer it.
    script.onShowModal("frmOverwriteBoardPrompt", [](Form& f) {
        EXPECT_EQ(f.control<Label>("lbPrompt")->Caption(),
                  "You already have session 1 hands for board 1.  Do you want to overwrite this?");
        dz::forms::testing::saveScreenshot(f, "Cardlowe/frmOverwriteBoardPrompt");
        // The choice has to be set before the button, as the click closes the prompt.
        f.control<OptionButton>("oApplyToAll")->setValue(true);
        f.control<CommandButton>("KeepExisting")->click();
    });
    menu("mnuFileMerge")->click();
    script.verify();
    // Two boards collide but a single form was shown, and keeping the existing hands leaves the
    // text as typed.
    EXPECT_EQ(script.modalForms().size(), 1u);
    EXPECT_EQ(boardsText(), typed);
}

TEST_F(Files, OpenAskedNoChangesNothingAndMergeNeverAsks) {
    // The two cards are unsaved, which is what makes Open ask. The No ends the command before a
    // file dialog appears.
    typeBox(0, "AK");
    script.expectBox("Overwrite current data", "Are you sure you wish to continue?", vbNo);
    menu("mnuFileOpen")->click();
    script.verify();
    EXPECT_EQ(box(0)->Text(), "AK");
    // The mask picks the default button out of the message box flags. The second button is No, so
    // pressing Enter does not discard the cards.
    EXPECT_EQ(script.boxes().back().buttons & 0xF00, vbDefaultButton2);
    // Merge adds to what is there, so it goes straight to the file dialog.
    script.expectCancel(DialogKind::Open, "Select hands file");
    menu("mnuFileMerge")->click();
    script.verify();
    EXPECT_EQ(box(0)->Text(), "AK");
}

TEST_F(Files, SaveAfterOpenAsksForANameOnceSaveAsGaveOne) {
    cHandSet written;
    // Written by a hand set of its own, so the form has neither saved the file nor taken its name.
    // One holding is enough to make the board count as active.
    written.SelectBoard(1, 0, 1).SetAsXML("<BOARD><NORTH><Spades>a k</Spades></NORTH></BOARD>");
    written.Archive("C:\\Hands\\first.hands");
    open("C:\\Hands\\first.hands");
    EXPECT_EQ(form->hands().ActiveBoards().size(), 1u);
    // Opening a file does not make it the target of Save: the dialog comes up with an empty name.
    script.expectCancel(DialogKind::Save, "Select hands file");
    menu("mnuFileSave")->click();
    script.verify();
    EXPECT_EQ(script.dialogs().back().fileName, "");
    saveAs("C:\\Hands\\second.hands");
    typeBox(0, "A");
    // Once Save As has given a name, Save writes there without a dialog.
    script.expectBox("File Save", "Hands saved OK.", vbOK);
    menu("mnuFileSave")->click();
    script.verify();
    EXPECT_FALSE(form->dataChanged());
}

TEST_F(Files, DuplimateMergeAsksAboutBoardsAndSessions) {
    put("C:\\Hands\\two.dup", modelFixture("two-boards.dup"));
    twoBoards();
    // Only this box and session hold boards: no clearing question, each
    // board already there goes to the overwrite prompt.
    int prompts = 0;
    script.expectOpen("C:\\Hands\\two.dup", "Select hands file");
    // Answers the prompt at each showing, unlike onShowModal. "All" is not chosen here, so both
    // boards ask.
    script.onEveryShowModal("frmOverwriteBoardPrompt", [&](Form& f) {
        ++prompts;
        f.control<CommandButton>("OverwriteIt")->click();
    });
    menu("mnuFileMerge")->click();
    script.verify();
    EXPECT_EQ(prompts, 2);
    // The boards after the first merge, with both overwritten from the file.
    const std::string merged = boardsText();

    // With a board in session 2 as well, the question comes first; Cancel
    // reads nothing.
    form->control<ScrollBar>("SessionScroll")->setValue(2);
    // This board in session 2 is all that differs from the first merge, and it is enough to bring
    // up the clearing question.
    typeDeal(kBoard1);
    // The merge goes into the session shown, so the window has to be back on session 1.
    form->control<ScrollBar>("SessionScroll")->setValue(1);
    script.expectOpen("C:\\Hands\\two.dup", "Select hands file")
        .expectBox("Clear box/session?",
                   "You already have some hands for , session 1.\r\n\r\nDo you want to delete that data before "
                   "merging?  Note that other boxes/sessions will be unaffected.",
                   vbCancel);
    menu("mnuFileMerge")->click();
    script.verify();
    // Still 2: the cancel came before any board was read.
    EXPECT_EQ(prompts, 2);
    // Yes clears this box and session first, then reads the file into it.
    script.expectOpen("C:\\Hands\\two.dup", "Select hands file").expectTitle("Clear box/session?", vbYes);
    menu("mnuFileMerge")->click();
    script.verify();
    // Stops the test on a null pointer, which the next line would use.
    ASSERT_NE(form->hands().GetHand(2, 0, 1), nullptr);
    EXPECT_TRUE(form->hands().GetHand(2, 0, 1)->Complete());
    // The clearing was limited to session 1, so the session 2 board is still there.
    EXPECT_NE(form->hands().GetHand(1, 0, 2), nullptr);
}

TEST_F(Files, WebPagesAreNotReadAndDuplimateIsNotWritten) {
    // The type is judged by the file name, and the message comes after the dialog, since a page
    // can be picked there.
    put("C:\\Hands\\page.htm", "<html></html>");
    script.expectOpen("C:\\Hands\\page.htm", "Select hands file")
        .expectBox("Invalid file type", "You cannot read hands information from an HTML file", vbOK);
    menu("mnuFileOpen")->click();
    script.verify();
    typeDeal(kBoard1);
    // Here expect() gives the text without a title; the title is compared below on the box that
    // was shown.
    script.expectSave("C:\\Hands\\out.dup", "Select hands file")
        .expect("The file format you chose is not supported for saving hands information.", vbOK);
    menu("mnuFileSaveAs")->click();
    script.verify();
    // The refusal comes before anything is written, so not even an empty file is left.
    EXPECT_FALSE(dz::fs::exists("C:\\Hands\\out.dup"));
    EXPECT_EQ(script.boxes().back().title, appTitle());
}

TEST_F(Files, PbnFolderIsRememberedButSaveAsStartsInTheFileFolder) {
    typeDeal(kBoard1);
    // Taken before the save, to show that a PBN save moves the PBN folder and leaves this one
    // alone.
    const std::string fileFolder = form->fileFolder();
    dz::fs::makeFolders("C:\\PBN Out");
    saveAs("C:\\PBN Out\\deals.pbn");
    EXPECT_EQ(form->pbnFolder(), "C:\\PBN Out");
    EXPECT_EQ(setting("PBN Folder"), "C:\\PBN Out");
    EXPECT_EQ(form->fileFolder(), fileFolder);
    script.expectCancel(DialogKind::Save, "Select hands file");
    menu("mnuFileSaveAs")->click();
    // The next dialog starts in the general file folder although the last save went elsewhere.
    EXPECT_EQ(script.dialogs().back().initDir, fileFolder);
    EXPECT_TRUE(dz::fs::fileExists("C:\\PBN Out\\deals.pbn"));
    EXPECT_EQ(RecentFileList::RecentFile(1), "C:\\PBN Out\\deals.pbn");
}

TEST_F(Files, SeveralSessionsToPbnListNoFileThatWasNeverWritten) {
    typeDeal(kBoard1);
    form->control<ScrollBar>("SessionScroll")->setValue(2);
    typeDeal(kBoard2);
    form->NextBoard_Click();
    // A PBN file here holds one session, so the chosen name becomes a pattern: Club.pbn turns into
    // Club_Session1.pbn and Club_Session2.pbn.
    script.expectSave("C:\\Hands\\Club.pbn", "Select hands file")
        .expectBox("Multiple PBN Files.", "Club_Session1.pbn, Club_Session2.pbn etc.", vbOK)
        .expectBox("File saved", "File saved OK", vbOK);
    menu("mnuFileSaveAs")->click();
    script.verify();
    EXPECT_TRUE(dz::fs::fileExists("C:\\Hands\\Club_Session1.pbn"));
    EXPECT_TRUE(dz::fs::fileExists("C:\\Hands\\Club_Session2.pbn"));
    EXPECT_FALSE(dz::fs::exists("C:\\Hands\\Club.pbn"));
    // All ten places are looked at. An entry for Club.pbn would lead to a file that does not
    // exist.
    for (int n = 1; n <= 10; ++n) EXPECT_NE(RecentFileList::RecentFile(n), "C:\\Hands\\Club.pbn");
}

TEST_F(Files, NewDoesNotLetAutoSaveOverwriteTheSavedFile) {
    form->mnuAutoSave_Click();
    EXPECT_EQ(Registry::GetRegNumber(HKEY_CURRENT_USER, kProgramKey, "Options", 0), 1);
    typeDeal(kBoard1);
    saveAs("C:\\Hands\\auto.hands");
    // A native Save As also sets the file auto-save writes to, so leaving a board would overwrite
    // it without asking.
    EXPECT_EQ(form->autoSaveFile(), "C:\\Hands\\auto.hands");
    // Kept to compare byte for byte at the end.
    const auto saved = dz::fs::readFile("C:\\Hands\\auto.hands");
    form->mnuFileNew_Click();
    // New must drop the name. Otherwise the first board of the new set would replace the whole
    // saved set when it is left.
    EXPECT_EQ(form->autoSaveFile(), "");
    typeDeal(kBoard2);
    // Leaving the board auto-saves: the file is asked for, not overwritten.
    script.expectCancel(DialogKind::Save, "Select Auto-save file");
    form->NextBoard_Click();
    script.verify();
    EXPECT_EQ(dz::fs::readFile("C:\\Hands\\auto.hands"), saved);
    // Declining to name a file switches auto-save off, but the stored option remains 1, so the
    // next start has it on again.
    EXPECT_FALSE(menu("mnuAutoSave")->Checked());
    EXPECT_EQ(Registry::GetRegNumber(HKEY_CURRENT_USER, kProgramKey, "Options", 0), 1); // only for this run
}

TEST_F(Files, AutoSaveWritesWhenABoardIsLeft) {
    form->mnuAutoSave_Click();
    typeDeal(kBoard1);
    // The first board left has no file to go to yet, so auto-save asks for one; later boards go
    // there without a dialog.
    script.expectSave("C:\\Hands\\auto.hands", "Select Auto-save file");
    form->NextBoard_Click();
    script.verify();
    EXPECT_TRUE(dz::fs::fileExists("C:\\Hands\\auto.hands"));
    EXPECT_FALSE(form->dataChanged());
    // A failing auto-save switches it off with the reason.
    dz::fs::removeFolderTree("C:\\Hands");
    // Going back from an unchanged board brings up no message, even though the folder has gone.
    form->PreviousBoard_Click();
    // The 3 is exchanged for East's 2, so each hand still has 13 cards and the arrow stays
    // enabled. The change is what makes auto-save write, and fail.
    typeBox(0, "Q952");
    script.expectBox("Save Failed", "Auto-save has been disabled.", vbOK);
    form->NextBoard_Click();
    script.verify();
    EXPECT_FALSE(menu("mnuAutoSave")->Checked());
}

TEST_F(Files, OpeningANativeFileWithAutoSaveOffersIt) {
    twoBoards();
    saveAs("C:\\Hands\\set.hands");
    // Switched on only after the save, so the file to use is settled by the question at Open.
    form->mnuAutoSave_Click();
    script.expectOpen("C:\\Hands\\set.hands", "Select hands file")
        .expectBox("Auto-save is on", "Would you like Auto-save to overwrite file:\r\nC:\\Hands\\set.hands", vbYes);
    menu("mnuFileOpen")->click();
    script.verify();
    EXPECT_EQ(form->autoSaveFile(), "C:\\Hands\\set.hands");
}

// The file carries its entry order, and with a half-entered third hand the boards cannot be
// recalculated for another one. So the window gives way, not the file.
TEST_F(Files, AFileOfTheOtherEntryOrderTurnsTheWindow) {
    // A board with some East cards typed while East was entered cannot be
    // turned to the other order.
    form->mnuOrderNSE_Click();
    typeBox(0, "AKQJ");
    typeBox(8, "32");
    saveAs("C:\\Hands\\east.hands");
    // The order can be changed back only once the partly entered hand is gone.
    form->mnuFileNew_Click();
    form->mnuOrderNSW_Click();
    ASSERT_TRUE(menu("mnuOrderNSW")->Checked());
    form->mnuFileNew_Click();
    script.expectOpen("C:\\Hands\\east.hands", "Select hands file")
        .expectBox("Warning", "The file was saved using a different entry order.", vbOK);
    menu("mnuFileOpen")->click();
    script.verify();
    // The warning only tells: the order has already been taken from the file, and West is the
    // calculated hand again.
    EXPECT_TRUE(menu("mnuOrderNSE")->Checked());
    EXPECT_TRUE(form->entryCalculateWest());
}

TEST_F(Files, UnreadableAndBrokenFilesKeepWhatWasRead) {
    twoBoards();
    saveAs("C:\\Hands\\set.hands");
    const std::string whole = *dz::fs::readFile("C:\\Hands\\set.hands");
    // Loses the last 40 bytes, which spoils the end of the file but not board 1.
    put("C:\\Hands\\cut.hands", whole.substr(0, whole.size() - 40));
    form->mnuFileNew_Click();
    script.expectOpen("C:\\Hands\\cut.hands", "Select hands file")
        .expectBox("Failed to read hands", "Error reading hands from file C:\\Hands\\cut.hands\r\n\r\n", vbOK);
    menu("mnuFileOpen")->click();
    script.verify();
    // Reading keeps each board as it comes, so a late error does not undo the earlier ones.
    EXPECT_NE(form->hands().GetHand(1, 0, 1), nullptr);
    EXPECT_TRUE(form->hands().GetHand(1, 0, 1)->Complete()); // board 1 was whole and stays
}

TEST_F(Files, RecentFilesMoveAndOpen) {
    twoBoards();
    saveAs("C:\\Hands\\a.hands");
    saveAs("C:\\Hands\\b.hands");
    saveAs("C:\\Hands\\c.hands");
    EXPECT_EQ(RecentFileList::RecentFile(1), "C:\\Hands\\c.hands");
    EXPECT_EQ(RecentFileList::RecentFile(3), "C:\\Hands\\a.hands");
    EXPECT_EQ(menu("mnuRecentFile", 1)->Caption(), "&1 C:\\Hands\\c.hands");
    EXPECT_TRUE(menu("mnuRecentFile", 3)->Visible());
    // Three files are listed, so the fourth entry stays hidden.
    EXPECT_FALSE(menu("mnuRecentFile", 4)->Visible());
    EXPECT_TRUE(menu("mnuRecentSep")->Visible());

    // Entry 3 again, in another case: it moves to the top.
    RecentFileList::AddRecentFile(kProgramKey, "C:\\HANDS\\A.HANDS");
    const std::string sub = std::string(kProgramKey) + "\\RecentFiles";
    // Paths are compared without regard to case, but the newest spelling is stored. The entries
    // above the old place move down by one, and no copy is left in fourth place.
    EXPECT_EQ(Registry::GetRegString(HKEY_CURRENT_USER, sub, "F1"), "C:\\HANDS\\A.HANDS");
    EXPECT_EQ(Registry::GetRegString(HKEY_CURRENT_USER, sub, "F2"), "C:\\Hands\\c.hands");
    EXPECT_EQ(Registry::GetRegString(HKEY_CURRENT_USER, sub, "F3"), "C:\\Hands\\b.hands");
    EXPECT_EQ(Registry::GetRegString(HKEY_CURRENT_USER, sub, "F4"), "");
    // Entry 1 again writes nothing.
    Registry::SetRegString(HKEY_CURRENT_USER, sub, "F2", "changed outside");
    RecentFileList::AddRecentFile(kProgramKey, "c:\\hands\\a.hands");
    EXPECT_EQ(Registry::GetRegString(HKEY_CURRENT_USER, sub, "F2"), "changed outside");

    // Opening a recent entry reads it without moving it.
    form->mnuFileNew_Click();
    // This entry is c.hands; the list stays as it is although the file was just used.
    menu("mnuRecentFile", 2)->click();
    EXPECT_EQ(form->hands().ActiveBoards().size(), 2u);
    EXPECT_EQ(RecentFileList::RecentFile(2), "C:\\Hands\\c.hands");

    // With Ctrl held the viewer opens on it; Reveal All returns.
    form->mnuFileNew_Click();
    // Stands in for the held key until it is set back to 0 below, so later clicks open the file in
    // the normal way.
    dz::forms::setCtrlKeyDownForTesting(1);
    script.onShowModal("frmShowOneHand", [](Form& f) {
        // The mode is on while the viewer is up. Revealing all ends it and leaves the main window
        // with both boards, not just the hand viewed.
        EXPECT_TRUE(SingleHandMode);
        f.control<CommandButton>("RevealAll")->click();
    });
    menu("mnuRecentFile", 2)->click();
    script.verify();
    EXPECT_FALSE(SingleHandMode);
    // isVisibleTo() asks whether the box would be shown within the form, which works even when the
    // form itself is not on the screen.
    EXPECT_TRUE(box(0)->isVisibleTo(form.get()));
    EXPECT_EQ(form->hands().ActiveBoards().size(), 2u);
    dz::forms::setCtrlKeyDownForTesting(0);

    // An empty entry and a file that has gone.
    script.expectBox("Internal Error", "Recent file number 5 not set.", vbOK);
    // Called directly, since a hidden menu entry cannot be clicked by a user.
    form->mnuRecentFile_Click(5);
    dz::fs::deleteFile("C:\\Hands\\b.hands");
    script.expectBox("Failed to read hands", "Failed to open file C:\\Hands\\b.hands\r\n\r\n", vbOK);
    // Entry 3 is b.hands: after the move the list is a, c, b.
    form->mnuRecentFile_Click(3);
    script.verify();
}

// The list is shared by the whole program, so loading has to replace what is in it. Gaps in the
// stored numbers close up: F2 and F7 become entries 1 and 2.
TEST(RecentFileList, LoadFillsFromTheTopAndDropsTheEleventh) {
    dz::testing::TempPrefix prefix;
    const std::string sub = std::string(kProgramKey) + "\\RecentFiles";
    Registry::SetRegString(HKEY_CURRENT_USER, sub, "F2", "C:\\x.hands");
    Registry::SetRegString(HKEY_CURRENT_USER, sub, "F7", "C:\\y.hands");
    RecentFileList::LoadRecentFiles(kProgramKey);
    EXPECT_EQ(RecentFileList::RecentFile(1), "C:\\x.hands");
    EXPECT_EQ(RecentFileList::RecentFile(2), "C:\\y.hands");
    EXPECT_EQ(RecentFileList::RecentFile(3), "");
    // Numbers outside 1 to 10 give an empty text.
    EXPECT_EQ(RecentFileList::RecentFile(0), "");
    EXPECT_EQ(RecentFileList::RecentFile(11), "");
    // Each new path goes on top, so the tenth is first and the first is tenth. The two loaded
    // entries have been pushed out.
    for (int n = 1; n <= 10; ++n) RecentFileList::AddRecentFile(kProgramKey, "C:\\" + std::to_string(n) + ".hands");
    EXPECT_EQ(RecentFileList::RecentFile(1), "C:\\10.hands");
    EXPECT_EQ(RecentFileList::RecentFile(10), "C:\\1.hands");
}

class EventsFolder : public Files {
    void beforeLoad() override {
        // Stored before the window loads, since the folder is read at start-up.
        Registry::SetRegString(HKEY_CURRENT_USER, kProgramKey, "File Folder", "C:\\Dozadi\\Events\\Club");
    }
};

TEST_F(EventsFolder, FirstOpenStartsInTheEventsFolder) {
    // An empty file, so reading fails. That does not matter here: only the folder the dialog
    // started in is looked at.
    put("C:\\Dozadi\\Events\\Club\\x.hands", "");
    script.expectOpen("C:\\Dozadi\\Events\\Club\\x.hands", "Select hands file")
        .expectTitle("Failed to read hands", vbOK);
    menu("mnuFileOpen")->click();
    // The first Open shows the folder above the club's, where all events lie. From then on the
    // dialog starts in the file's own folder.
    EXPECT_EQ(script.dialogs().back().initDir, "C:\\Dozadi\\Events");
    script.expectCancel(DialogKind::Open, "Select hands file");
    menu("mnuFileOpen")->click();
    EXPECT_EQ(script.dialogs().back().initDir, "C:\\Dozadi\\Events\\Club");
    // The path is cut after the events folder, whatever the case and slashes, and keeps its
    // spelling. Without the program's folder in front of it, or without an events folder, it comes
    // back unchanged.
    EXPECT_EQ(frmMain::EventsFolderOf("C:/dozadi/EVENTS/x"), "C:/dozadi/EVENTS");
    EXPECT_EQ(frmMain::EventsFolderOf("\\Events\\x"), "\\Events\\x");
    EXPECT_EQ(frmMain::EventsFolderOf("C:\\Hands"), "C:\\Hands");
}

// The hands folder of a first run does not exist yet: the file dialogs must
// not start in whatever folder the program happened to be started from.
class MissingHandsFolder : public Files {
    void beforeLoad() override {
        Registry::SetRegString(HKEY_CURRENT_USER, kProgramKey, "File Folder", "C:\\Club Data\\Hands");
    }
};

TEST_F(MissingHandsFolder, SaveAsAndOpenStartInTheHandsFolderMadeForThem) {
    // The test proves something only if the folder is not there beforehand.
    ASSERT_FALSE(dz::fs::exists("C:\\Club Data\\Hands"));
    script.expectCancel(DialogKind::Save, "Select hands file");
    menu("mnuFileSaveAs")->click();
    EXPECT_EQ(script.dialogs().back().initDir, "C:\\Club Data\\Hands");
    EXPECT_TRUE(dz::fs::folderExists("C:\\Club Data\\Hands"));

    // Taken away again, so that Open has to make it by itself and does not profit from Save As.
    ASSERT_TRUE(dz::fs::removeFolder("C:\\Club Data\\Hands"));
    script.expectCancel(DialogKind::Open, "Select hands file");
    menu("mnuFileOpen")->click();
    EXPECT_EQ(script.dialogs().back().initDir, "C:\\Club Data\\Hands");
    EXPECT_TRUE(dz::fs::folderExists("C:\\Club Data\\Hands"));
}

TEST_F(Files, NewEmptiesTheListOfBoardsEntered) {
    typeDeal(kBoard1);
    form->NextBoard_Click();
    // The field lists the numbers of the boards with cards, here just board 1.
    EXPECT_EQ(form->control<TextArea>("DataInput")->Text(), "1");
    script.expectTitle("Overwrite current data", vbYes);
    menu("mnuFileNew")->click();
    script.verify();
    // As at start-up: no board has cards.
    EXPECT_EQ(form->control<TextArea>("DataInput")->Text(), "None");
}

TEST_F(Files, CopyAndPasteBoardsAndHands) {
    typeBox(0, "A");
    // The number of copies made so far. It must not grow, so a refused copy leaves the clipboard
    // as it was.
    const auto before = Clipboard::history().size();
    script.expectBox("Cannot copy hand", "Cannot copy incomplete hand as XML.\r\n\r\n", vbOK);
    menu("mnuCopyBoard")->click();
    script.verify();
    EXPECT_EQ(Clipboard::history().size(), before);

    script.expectTitle("Overwrite current data", vbYes);
    form->mnuFileNew_Click();
    typeDeal(kBoard1);
    menu("mnuCopyBoard")->click();
    const std::string board = Clipboard::GetText();
    EXPECT_EQ(board, form->hands().CurrentBoard().AsXML());
    form->NextBoard_Click();
    menu("mnuPasteBoard")->click();
    // The cards are compared as stored, not as shown. The number stays 2: pasting brings the hands
    // into the current board and does not renumber it.
    EXPECT_EQ(form->hands().CurrentBoard().EnteredHolding(0), form->hands().GetHand(1, 0, 1)->EnteredHolding(0));
    EXPECT_EQ(box(0)->Text(), "Q953");
    EXPECT_EQ(form->hands().CurrentBoard().BoardNo, 2);

    // One hand: South's of board 2 into North of board 3.
    form->SuitHolding_GotFocus(5);
    menu("mnuCopyHand")->click();
    form->NextBoard_Click();
    form->SuitHolding_GotFocus(1);
    EXPECT_EQ(menu("mnuPasteHand")->Caption(), "Paste North's &Hand");
    menu("mnuPasteHand")->click();
    EXPECT_EQ(box(0)->Text(), "AKJ4");
}

TEST_F(Files, PastingWhatIsNoHandFails) {
    typeBox(0, "A");
    // Plain text, an element left open, and huge inputs of nothing but opening brackets or nested
    // tags. The last, 100,000 levels deep, would exhaust the stack of a reader that calls itself
    // for each level.
    for (const std::string& text :
         {std::string("not xml at all"), std::string("<hand><north>AK</north>"), std::string(5'000'000, '<'),
          std::string(200'000, '<') + "a>", [] {
              std::string deep;
              for (int i = 0; i < 100'000; ++i) deep += "<a>";
              return deep;
          }()}) {
        Clipboard::SetText(text);
        // The text ends at the bracket because the reason that follows differs from input to
        // input.
        script.expectBox("Paste failed", "Illegal XML hand data in clipboard (", vbOK);
        menu("mnuPasteBoard")->click();
        script.verify();
    }
    // After five failed pastes the typed card is still there.
    EXPECT_EQ(box(0)->Text(), "A");
}

TEST_F(Files, RegisteringOnlyPbn) {
    script.onShowModal("frmRegister", [](Form& f) {
        dz::forms::testing::saveScreenshot(f, "Cardlowe/frmRegister");
        // The remaining box, for PBN, keeps its tick, so the checks below find that one type
        // registered.
        for (const char* name : {"cbHands", "cbDup", "cbDlm"}) f.control<CheckBox>(name)->setValue(vbUnchecked);
        f.control<CommandButton>("OK")->click();
    });
    menu("mnuToolsRegister")->click();
    script.verify();
    const std::string program = dz::fs::programFolder() + "\\Cardlowe";
    EXPECT_EQ(Registry::GetRegString(HKEY_CLASSES_ROOT, ".pbn", ""), "Portable Bridge Notation");
    EXPECT_EQ(Registry::GetRegString(HKEY_CLASSES_ROOT, ".pbn\\DefaultIcon", ""), program);
    // Both the program and the file are in quotes, as either path may contain blanks.
    EXPECT_EQ(Registry::GetRegString(HKEY_CLASSES_ROOT, "Portable Bridge Notation\\shell\\open\\command", ""),
              "\"" + program + "\" \"%1\"");
    EXPECT_EQ(
        Registry::GetRegString(HKEY_CLASSES_ROOT, "Portable Bridge Notation\\shell\\View single hands\\command", ""),
        "\"" + program + "\" /s \"%1\"");
    // The unticked types must leave no key at all; the default tells that from an empty value.
    EXPECT_EQ(Registry::GetRegString(HKEY_CLASSES_ROOT, ".hands", "", "<none>"), "<none>");
    EXPECT_EQ(Registry::GetRegString(HKEY_CLASSES_ROOT, ".dup", "", "<none>"), "<none>");
}

TEST(RegisterFileType, KeepsAClassAndACommandAlreadySet) {
    dz::testing::TempPrefix prefix;
    // The extension already belongs to another class. Registering goes into that class instead of
    // changing the extension to its own.
    Registry::SetRegString(HKEY_CLASSES_ROOT, ".pbn", "", "OtherApp.Deal");
    Registry::SetRegString(HKEY_CLASSES_ROOT, "OtherApp.Deal\\shell\\open\\command", "", "other.exe %1");
    // With the overwrite flag false the existing command stays and the result is false. The icon
    // is set all the same, with its index after a comma.
    EXPECT_FALSE(RegisterFileType("pbn", "C:\\P\\Cardlowe", "Portable Bridge Notation", "open", "", false, 2));
    EXPECT_EQ(Registry::GetRegString(HKEY_CLASSES_ROOT, "OtherApp.Deal\\shell\\open\\command", ""), "other.exe %1");
    EXPECT_EQ(Registry::GetRegString(HKEY_CLASSES_ROOT, ".pbn\\DefaultIcon", ""), "C:\\P\\Cardlowe,2");
    // The flag now allows the replacement. The extension is also accepted with its dot.
    EXPECT_TRUE(RegisterFileType(".pbn", "C:\\P\\Cardlowe", "Portable Bridge Notation", "open", "", true, -1));
    EXPECT_EQ(Registry::GetRegString(HKEY_CLASSES_ROOT, "OtherApp.Deal\\shell\\open\\command", ""),
              "\"C:\\P\\Cardlowe\" \"%1\"");
}

class WrongSettingTypes : public Files {
    // Each setting is stored with the wrong type: numbers where a text is read, and a text where a
    // number is read. None may be converted or stop the start.
    void beforeLoad() override {
        Registry::SetRegNumber(HKEY_CURRENT_USER, kProgramKey, "Entry Order", 5);
        Registry::SetRegString(HKEY_CURRENT_USER, kProgramKey, "Options", "1");
        Registry::SetRegNumber(HKEY_CURRENT_USER, kProgramKey, "File Folder", 7);
    }
};

TEST_F(WrongSettingTypes, GiveTheDefaults) {
    EXPECT_TRUE(menu("mnuOrderNSW")->Checked());
    EXPECT_FALSE(menu("mnuAutoSave")->Checked());
    EXPECT_EQ(BridgeShares::FileNameOfPath(form->fileFolder()), "Hands");
}

class ProgramFilesFolders : public Files {
    // The window notices the old folder while it loads, so the files, the setting and the answers
    // all have to be ready here.
    void beforeLoad() override {
        programFiles = ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_PROGRAM_FILES, true);
        const std::string old = programFiles + "\\Dozadi\\Hands";
        put(old + "\\Monday.hands", "one");
        put(old + "\\Friday.hands", "two");
        Registry::SetRegString(HKEY_CURRENT_USER, kProgramKey, "File Folder", old);
        script.onShowModal("frmProgramFilesWarning",
                           [](Form& f) { f.control<CommandButton>("CopyToShared")->click(); });
        script.expectBox("Default Folders Reset", "Files copied: 2\r\n", vbOK);
    }

protected:
    std::string programFiles;
};

TEST_F(ProgramFilesFolders, MovedFoldersAreStoredAndReported) {
    // Nothing is done in the test itself: the copying took place during SetUp(), and this confirms
    // that the form and the box came up.
    script.verify();
    const dz::forms::testing::ShownBox& shown = script.boxes().back();
    EXPECT_EQ(shown.title, "Default Folders Reset");
    EXPECT_NE(shown.text.find("Files not copied because already in output folder: 0\r\nCopy failures: 0\r\n\r\n"
                            "Your default save locations have been reset to folders within "),
              std::string::npos)
        << shown.text;
    EXPECT_NE(shown.text.find("Note that no files have been deleted from their original location under "),
              std::string::npos);
    // This advice belongs to failed copies, and there were none.
    EXPECT_EQ(shown.text.find("You should check the original location"), std::string::npos);
    EXPECT_EQ(BridgeShares::FileNameOfPath(form->fileFolder()), "Hands");
    // The new folder must lie outside the old place, and the stored setting must agree, or the
    // next start would warn again.
    EXPECT_EQ(form->fileFolder().find(programFiles), std::string::npos);
    EXPECT_EQ(setting("File Folder"), form->fileFolder());
    EXPECT_TRUE(dz::fs::fileExists(form->fileFolder() + "\\Friday.hands"));
}

TEST_F(Files, CancellingSeveralPbnFilesSavesNothing) {
    typeDeal(kBoard1);
    form->control<ScrollBar>("SessionScroll")->setValue(2);
    typeDeal(kBoard2);
    form->NextBoard_Click();
    // The cancel comes at the notice about several files, after the name was chosen but before the
    // first file is written.
    script.expectSave("C:\\Hands\\Club.pbn", "Select hands file")
        .expectTitle("Multiple PBN Files.", vbCancel)
        .expectBox("Save failed", "Cancelled by user", vbOK);
    menu("mnuFileSaveAs")->click();
    script.verify();
    EXPECT_FALSE(dz::fs::exists("C:\\Hands\\Club_Session1.pbn"));
    // The boards are still unsaved and the recent list has no entry, as after any save that did
    // not happen.
    EXPECT_TRUE(form->dataChanged());
    EXPECT_EQ(RecentFileList::RecentFile(1), "");
}

TEST_F(Files, EveryFormatMergedThroughTheMenu) {
    twoBoards();
    const std::string typed = boardsText();
    // The native file comes last and clears the unsaved mark, so the New calls below ask nothing.
    for (const char* name : {"C:\\Hands\\m.pbn", "C:\\Hands\\m.dlm", "C:\\Hands\\m.xml", "C:\\Hands\\m.hands"})
        saveAs(name);
    for (const char* name : {"C:\\Hands\\m.pbn", "C:\\Hands\\m.dlm", "C:\\Hands\\m.xml", "C:\\Hands\\m.hands"}) {
        // Into an empty set: every board read, no question.
        form->mnuFileNew_Click();
        script.expectOpen(name, "Select hands file");
        menu("mnuFileMerge")->click();
        script.verify();
        EXPECT_EQ(boardsText(), typed) << name;
        // Over the same boards: the first goes to the prompt, whose "all such
        // boards" answer holds for the rest of the file.
        int prompts = 0;
        // The same file again, now over its own boards. The counter proves that the first answer
        // covered the second board too, in each format.
        script.expectOpen(name, "Select hands file");
        script.onEveryShowModal("frmOverwriteBoardPrompt", [&prompts](Form& f) {
            ++prompts;
            f.control<OptionButton>("oApplyToAll")->setValue(true);
            f.control<CommandButton>("OverwriteIt")->click();
        });
        menu("mnuFileMerge")->click();
        script.verify();
        EXPECT_EQ(prompts, 1) << name;
        EXPECT_EQ(boardsText(), typed) << name;
    }
}

TEST_F(Files, DamagedFilesListTheFirstHundredProblemsAndCountTheRest) {
    // 150 failing boards of a DealMaster file and 150 deals without a board
    // of a PBN file: each list shows 100 of them and counts the other 50.
    std::string dlm = "[DOCUMENT]\r\nFrom Board=1\r\nTo board=999\r\n";
    std::string pbn;
    // Board i of the first file has an illegal code and deal i of the second stands on line i, so
    // the place of a message in the list can be told from its number.
    for (int i = 1; i <= 150; ++i) {
        dlm += "Board " + std::to_string(i) + "=z\r\n";
        pbn += "[Deal \"N:nonsense\"]\r\n";
    }
    put("C:\\Hands\\damaged.dlm", dlm);
    put("C:\\Hands\\damaged.pbn", pbn);
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        // getline() splits at the line feed, so the carriage return is cut off here. A line
        // without one is kept whole, as substr() accepts npos.
        for (std::string line; std::getline(in, line);) out.push_back(line.substr(0, line.find('\r')));
        return out;
    };

    script.expectOpen("C:\\Hands\\damaged.dlm", "Select hands file");
    // Only the end of the long text is given; the full text is taken from the shown box below.
    script.expectBox("Errors in DLM file", "\u2026 and 50 more", vbOK);
    menu("mnuFileOpen")->click();
    script.verify();
    const auto dlmLines = lines(script.boxes().back().text);
    // 100 messages and one line for the remaining 50. The size is asserted because the indexes
    // below rely on it.
    ASSERT_EQ(dlmLines.size(), 101u);
    EXPECT_EQ(dlmLines[99], "Illegal card destination code in DLM file");
    EXPECT_EQ(dlmLines[100], "\u2026 and 50 more");

    script.expectOpen("C:\\Hands\\damaged.pbn", "Select hands file");
    std::string listed;
    script.onShowModal("frmErrors", [&listed](Form& f) {
        listed = f.control<TextArea>("ErrorList")->Text();
        f.control<CommandButton>("OK")->click();
    });
    menu("mnuFileOpen")->click();
    script.verify();
    const auto pbnLines = lines(listed);
    ASSERT_EQ(pbnLines.size(), 101u);
    EXPECT_EQ(pbnLines[0], "Deal at line 1: no preceding board number.");
    // The hundredth problem is the last one written out, so the list keeps the first ones in file
    // order.
    EXPECT_EQ(pbnLines[99], "Deal at line 100: no preceding board number.");
    EXPECT_EQ(pbnLines[100], "\u2026 and 50 more");
}
