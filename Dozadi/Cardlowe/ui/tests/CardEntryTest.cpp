/*
 * Checks what typed card text turns into, first in the bare filter and a few string helpers, then
 * in the boxes of the main window. The filter takes text, selection and a commit flag, and returns
 * tidied text, a moved selection and whether a character was refused. The window tests fill boxes
 * and read the result back from the boxes, labels, menus and the boards the form holds. Each hand
 * has four boxes in a row, so box 8 is the first suit of the third hand. Questions the window will
 * ask are queued in the script before the step that raises them.
 */
#include "UiFixture.h"

#include "platform/forms/Units.h"
#include "platform/fs/Files.h"
#include "shared/Registry.h"

using namespace cardlowe;
using namespace cardlowe::testing;
using namespace dz::forms;

// ---- the filter alone ----

struct TidyCase {
    const char* text;
    int caret;
    // True when the box is being left: a waiting 1 becomes a ten, repeated ranks go and the rest
    // are put in order. While it is false the ranks stay in the order typed.
    bool commit;
    const char* expected;
    // A negative value means the caret is not compared, which is what the commit cases use.
    int expectedCaret;
    // True when a character that cannot belong to a rank was thrown away. A repeated rank removed
    // on commit does not count: "2k2a" loses a 2 and still expects false.
    bool dropped;
};

class TidySuit : public ::testing::TestWithParam<TidyCase> {};

TEST_P(TidySuit, FiltersRanksAndKeepsTheCaret) {
    const TidyCase& c = GetParam();
    // The 0 is the selection length, so each case has a bare caret. It moves with the text before
    // it: in "1k" the 1 grows to two characters and caret 2 becomes 3, in "AxK" the x before it
    // goes and caret 2 becomes 1.
    const TidiedSuit t = TidySuitText(c.text, c.caret, 0, c.commit);
    EXPECT_EQ(t.text, c.expected);
    if (c.expectedCaret >= 0) {
        EXPECT_EQ(t.selStart, c.expectedCaret);
    }
    EXPECT_EQ(t.dropped, c.dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TidySuit,
    ::testing::Values(TidyCase{"t", 1, false, "10", 2, false},       // T is shown as the ten
                      TidyCase{"1", 1, false, "1", 1, false},        // a lone 1 waits for its 0
                      TidyCase{"10", 2, false, "10", 2, false},      // ... and the 0 makes the ten
                      TidyCase{"1k", 2, false, "10K", 3, false},     // any rank after it makes it a ten
                      TidyCase{"1", 1, true, "10", -1, false},       // leaving the box ends the wait
                      TidyCase{"AKx", 3, false, "AK", 2, true},      // x dropped, caret where it was
                      TidyCase{"AxK", 2, false, "AK", 1, true},      // dropped before the caret moves it
                      TidyCase{"2k2a", 4, true, "AK2", -1, false},   // commit: once each, in order
                      TidyCase{"t1092", 5, true, "1092", -1, false}, // both tens are one card
                      TidyCase{"0", 1, false, "", 0, true}));        // a 0 alone is no rank

// Both ends of the selection have to be moved, not just its start. All three characters of "AtK"
// are selected, and since the t is shown as two characters the length becomes 4.
TEST(TidySuit, SelectionGrowsWithATenInsideIt) {
    const TidiedSuit t = TidySuitText("AtK", 0, 3, false);
    EXPECT_EQ(t.text, "A10K");
    EXPECT_EQ(t.selStart, 0);
    EXPECT_EQ(t.selLength, 4);
}

TEST(Globals, DigitsLinesAndPlurals) {
    EXPECT_EQ(DigitsOnly("a2b", false), "2");
    // A minus sign survives only when the flag allows it; other characters that are not digits go
    // in either case.
    EXPECT_EQ(DigitsOnly("-1x2", true), "-12");
    EXPECT_EQ(DigitsOnly("-1x2", false), "12");
    std::string text;
    // The line break goes between lines only: none before the first line of an empty text and none
    // after the last.
    AppendLine(text, "one");
    AppendLine(text, "two");
    EXPECT_EQ(text, "one\r\ntwo");
    EXPECT_EQ(SingularOrPlural(1, "board", "boards"), "board");
    // Zero takes the plural; only 1 gives the singular.
    EXPECT_EQ(SingularOrPlural(0, "board", "boards"), "boards");
}

TEST(Globals, SplitSuitsCutsAtEverySemicolon) {
    using V = std::vector<std::string>;
    // A text with n semicolons gives n + 1 parts. Empty parts are kept, since a part's position
    // tells which suit it is, so an empty text still gives one part.
    EXPECT_EQ(SplitSuits("AKQ;J10;-;2"), (V{"AKQ", "J10", "-", "2"}));
    EXPECT_EQ(SplitSuits("AK;;Q;"), (V{"AK", "", "Q", ""}));
    EXPECT_EQ(SplitSuits("AK;Q"), (V{"AK", "Q"}));
    EXPECT_EQ(SplitSuits(""), (V{""}));
}

// ---- the window ----

using CardEntry = MainWindowTest;

TEST_F(CardEntry, StartsOnBoardOneWithTheVersionCaption) {
    // The test program carries the version block 4.2.0.5: the revision is
    // its fourth part.
    EXPECT_EQ(form->Caption(), "Dozadi Cardlowe.  Vn. 4.2.5");
    EXPECT_EQ(label("lbBoardNo"), "Board 1");
    EXPECT_EQ(label("lSession"), "1st Session");
    EXPECT_EQ(label("lbDealer"), "Dealer North");
    EXPECT_TRUE(menu("mnuOrderNSW")->Checked());
    // No box has been entered yet, so there is no hand to copy, while the paste caption already
    // names North.
    EXPECT_FALSE(menu("mnuCopyHand")->Enabled());
    EXPECT_EQ(menu("mnuPasteHand")->Caption(), "Paste North's hand");
    EXPECT_FALSE(form->dataChanged());
    dz::forms::testing::saveScreenshot(*form, "Cardlowe/frmMain");
}

// Setting the text runs the filter without commit, as typing does, so each step shows the
// half-finished state. Only the lost focus sorts the ranks and turns a last lone 1 into a ten.
TEST_F(CardEntry, TypingATenAndLeavingTheBox) {
    form->SuitHolding_GotFocus(0);
    box(0)->setText("1");
    EXPECT_EQ(box(0)->Text(), "1");
    box(0)->setText("10");
    EXPECT_EQ(box(0)->Text(), "10");
    box(0)->setText("10k");
    EXPECT_EQ(box(0)->Text(), "10K");
    // Traced on leaving: 10, K, 1 becomes 10, K, 10; the second ten is a repeat and goes, and
    // sorting gives K10.
    box(0)->setText("10K1");
    form->SuitHolding_LostFocus(0);
    EXPECT_EQ(box(0)->Text(), "K10"); // the trailing 1 became a ten, then order
    EXPECT_TRUE(form->dataChanged());
    // The board stores a ten as the single letter T and ends each of the first three suits with a
    // semicolon, so a hand with spades alone ends in three of them.
    EXPECT_EQ(form->hands().CurrentBoard().EnteredHolding(0), "KT;;;");
    EXPECT_EQ(form->focusedSeat(), 0);
    EXPECT_EQ(menu("mnuCopyHand")->Caption(), "North's &Hand (as XML)");
}

TEST_F(CardEntry, AWrongCharacterBeepsAndKeepsTheCaret) {
    box(1)->setText("AK");
    // Counted after the first text is in, so that only the beep for the x is measured.
    const int beeps = beepCount();
    // The caret has to be placed first, as setSelText inserts there. The box briefly holds "AxK"
    // with the caret at 2; dropping the x brings it back to 1.
    box(1)->setSelStart(1);
    box(1)->setSelText("x");
    EXPECT_EQ(box(1)->Text(), "AK");
    EXPECT_EQ(box(1)->SelStart(), 1);
    EXPECT_EQ(beepCount(), beeps + 1);
}

TEST_F(CardEntry, LeavingABoxSortsItsRanks) {
    typeBox(2, "2k2a");
    EXPECT_EQ(box(2)->Text(), "AK2");
}

// The card buttons write into the box entered last, not the one that has the focus now. Until a
// box has been entered there is no target, and lastSuitBox() is -1.
TEST_F(CardEntry, CardButtonsNeedABoxFirst) {
    form->CardButton_Click(12); // "A"
    form->TabNext_Click();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(box(i)->Text(), "") << i;
    EXPECT_EQ(form->lastSuitBox(), -1);

    // typeBox also leaves the box, yet the buttons still go to box 3. A clicked card is added at
    // the end like a typed one, so "10A" stays unsorted until the next lost focus, and a card
    // already there is not added twice.
    typeBox(3, "10");
    form->CardButton_Click(8); // "T": the ten is there already
    EXPECT_EQ(box(3)->Text(), "10");
    form->CardButton_Click(12);
    EXPECT_EQ(box(3)->Text(), "10A");
    form->SuitHolding_LostFocus(3);
    EXPECT_EQ(box(3)->Text(), "A10");
    form->CardButton_Click(12); // "A" again: no change
    EXPECT_EQ(box(3)->Text(), "A10");
}

// With North, South and West typed, the remaining 13 cards are East's: 1 + 5 + 2 + 5 in spades,
// hearts, diamonds and clubs. A complete board is what opens the way to the next one.
TEST_F(CardEntry, FullDealComputesEastAndEnablesNext) {
    typeDeal(kBoard1);
    EXPECT_EQ(fourthHand(), "2;Q7642;A8;AK763");
    dz::forms::testing::saveScreenshot(*form, "Cardlowe/frmMain-board");
    EXPECT_EQ(label("WhyNot"), "");
    EXPECT_TRUE(form->control<CommandButton>("NextBoard")->isEnabled());
    EXPECT_FALSE(form->control<CommandButton>("PreviousBoard")->isEnabled()); // board 1
    EXPECT_FALSE(form->control<CommandButton>("firstBoard")->isEnabled());
    form->NextBoard_Click();
    EXPECT_EQ(label("lbBoardNo"), "Board 2");
    EXPECT_EQ(box(0)->Text(), "");
    EXPECT_TRUE(form->control<CommandButton>("PreviousBoard")->isEnabled());
    EXPECT_EQ(form->control<TextArea>("DataInput")->Text(), form->hands().GetStats());
    // Going back refills the boxes from the stored board, where the ten is a T, so "1042" also
    // proves the change back to the shown form.
    form->PreviousBoard_Click();
    EXPECT_EQ(box(0)->Text(), "Q953");
    EXPECT_EQ(box(3)->Text(), "1042");
}

// Boxes 0 and 1 both belong to North: thirteen spades and the heart ace make fourteen cards. Such
// a board cannot be left by the arrows and gives no fourth hand, but the jump to the last board
// stays open.
TEST_F(CardEntry, AnIncompleteBoardStopsTheArrows) {
    typeBox(0, "AKQJ1098765432");
    typeBox(1, "A");
    EXPECT_NE(label("WhyNot"), "");
    EXPECT_EQ(label("WhyNot"), form->hands().CurrentBoard().LastError());
    dz::forms::testing::saveScreenshot(*form, "Cardlowe/frmMain-incomplete");
    EXPECT_FALSE(form->control<CommandButton>("NextBoard")->isEnabled());
    EXPECT_FALSE(form->control<CommandButton>("PreviousBoard")->isEnabled());
    EXPECT_TRUE(form->control<CommandButton>("lastBoard")->isEnabled());
    EXPECT_EQ(fourthHand(), ";;;");
}

TEST_F(CardEntry, OrderNESPutsEastOnTheRightAndTabsThroughIt) {
    form->mnuOrderNES_Click();
    EXPECT_TRUE(menu("mnuOrderNES")->Checked());
    EXPECT_FALSE(menu("mnuOrderNSW")->Checked());
    EXPECT_TRUE(form->entryCalculateWest());
    // The third hand's boxes move to the right side and the calculated hand takes the left place
    // they had.
    EXPECT_EQ(Left(box(8)), 4200);
    EXPECT_EQ(Left(form->control<Label>("FourthHand", 0)), 360);
    std::vector<int> order(12);
    // Turns the tab indexes round: order[p] is the box reached at tab position p. Boxes 8 to 11
    // now come between North's and South's, so Tab follows the order North, East, South although
    // the box numbers do not change.
    for (int i = 0; i < 12; ++i) order[static_cast<std::size_t>(TabIndex(box(i)))] = i;
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7}));
    EXPECT_EQ(menu("mnuSwapNEW")->Caption(), "Swap North/East cards");
    EXPECT_EQ(Registry::GetRegString(Registry::HKEY_CURRENT_USER, kProgramKey, "Entry Order"), "NES");
    dz::forms::testing::saveScreenshot(*form, "Cardlowe/frmMain-NES");
}

// Two West cards are neither a full hand nor an empty one. Under the new order West would be
// calculated and East entered, so the switch is refused and menu, layout and calculated side all
// stay as they were.
TEST_F(CardEntry, PartOfWestRefusesNSE) {
    typeBox(8, "AK");
    script.expectBox("Cannot change entry order",
                     "One or more boards contain data which is incomplete but includes some West cards.", vbOK);
    form->mnuOrderNSE_Click();
    EXPECT_TRUE(menu("mnuOrderNSW")->Checked());
    EXPECT_FALSE(menu("mnuOrderNSE")->Checked());
    EXPECT_FALSE(form->entryCalculateWest());
    EXPECT_EQ(Left(box(8)), 360);
}

TEST_F(CardEntry, ClosingAsksUntilSavedOrDeclined) {
    typeBox(0, "A");
    script.expectBox("Cardlowe Closing Down", "Data has been entered since the last save.", vbCancel);
    EXPECT_FALSE(form->Unload());
    // Yes alone does not let the window close. The cancelled file dialog means nothing was saved,
    // so the question comes again, and only the No to it ends the program.
    script.expectBox("Cardlowe Closing Down", "Do you want to save the hands before closing?", vbYes)
        .expectCancel(DialogKind::Save, "Select hands file")
        .expectTitle("Cardlowe Closing Down", vbNo);
    EXPECT_TRUE(form->Unload());
}

TEST_F(CardEntry, ClosingWithYesSaves) {
    typeDeal(kBoard1);
    script.expectTitle("Cardlowe Closing Down", vbYes)
        .expectSave("C:\\Hands\\closing.hands", "Select hands file")
        .expectBox("File Save", "Hands saved OK.", vbOK)
        .expectBox("File saved", "File saved OK", vbOK);
    // Unload() does the saving itself, so the folder has to be there before the call.
    dz::fs::makeFolders("C:\\Hands");
    EXPECT_TRUE(form->Unload());
    EXPECT_TRUE(dz::fs::fileExists("C:\\Hands\\closing.hands"));
}

TEST_F(CardEntry, ScrollBarsFollowTheBoardShown) {
    typeDeal(kBoard1);
    form->control<ScrollBar>("BoxScroll")->setValue(1);
    EXPECT_EQ(label("lBoxNo"), "A:");
    EXPECT_EQ(label("lbBoardNo"), "Board A:1");
    form->control<ScrollBar>("SessionScroll")->setValue(2);
    EXPECT_EQ(label("lSessionNo"), "2");
    EXPECT_EQ(label("lSession"), "2nd Session");
    // Back to session 1, so that only the box differs from where the first board lies. The deal
    // typed there is then found again with its cards.
    form->control<ScrollBar>("SessionScroll")->setValue(1);
    // "<<" finds board 1 of box 0 first: the box scroll bar follows.
    form->firstBoard_Click();
    EXPECT_EQ(label("lbBoardNo"), "Board 1");
    EXPECT_EQ(form->control<ScrollBar>("BoxScroll")->Value(), 0);
    EXPECT_EQ(label("lBoxNo"), "");
    EXPECT_EQ(box(0)->Text(), "Q953");
}
