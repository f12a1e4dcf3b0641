/*
 * Drives the dialog that turns a share of the dealt boards, the menu entries that turn or swap the
 * current board, and the viewer that shows one seat's hand at a time. Some tests go through the
 * main window's menus, others build a dialog directly over a local board set. Hands are compared
 * as strings taken before and after a step. A modal form runs inside the click or the load that
 * opens it, so what should happen in it is given to the script beforehand.
 */
#include "UiFixture.h"

#include "Cardlowe/ui/frmRandom.h"
#include "Cardlowe/ui/frmShowOneHand.h"
#include "platform/forms/Units.h"
#include "platform/fs/Files.h"

#include <map>
#include <random>

using namespace cardlowe;
using namespace cardlowe::testing;
using namespace dz::forms;

namespace {

// The four compass hands of a board, "N|E|S|W".
std::string compass(const cHand& b) {
    return b.GetHand("N", false) + "|" + b.GetHand("E", false) + "|" + b.GetHand("S", false) + "|" +
           b.GetHand("W", false);
}

// Copies the dialog's four row counts into a vector, so that a failed comparison prints them all.
std::vector<int> counts(const frmRandom& f) { return {f.counts()[0], f.counts()[1], f.counts()[2], f.counts()[3]}; }

class Random : public MainWindowTest {
protected:
    // Fills the window's own board set, then shows the current board again, because the set is
    // changed here without going through the window.
    void boards(int n) {
        fillBoards(form->hands(), n);
        form->ShowBoard(&form->hands().CurrentBoard(), false);
    }
};

} // namespace

TEST_F(Random, QuarterTurnsSixBoardsEachWayWithASeededDraw) {
    boards(24);
    // The hands are kept as strings by board number, since the boards themselves are turned in
    // place.
    std::map<int, std::string> before;
    for (const cHand* b : form->hands().ActiveBoards()) before[b->BoardNo] = compass(*b);
    std::mt19937 engine(20);
    // The draw is replaced before the menu opens the dialog. The engine is captured by reference,
    // so it has to outlive the menu click; the fixed seed makes each run turn the same boards.
    form->randomForm().Rnd = [&engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(engine); };
    script.onShowModal("frmRandom", [](Form& f) {
        auto& r = static_cast<frmRandom&>(f);
        EXPECT_EQ(counts(r), (std::vector<int>{12, 0, 0, 0}));
        EXPECT_EQ(r.control<Label>("lbHeading")->Caption(),
                  "There are 24 fully dealt boards available for random changing");
        r.control<CommandButton>("cmdQuarter")->click();
        // A quarter of 24 is 6 for each of the three turnings, which leaves 6 boards as they were.
        EXPECT_EQ(counts(r), (std::vector<int>{6, 6, 6, 0}));
        dz::forms::testing::saveScreenshot(r, "Cardlowe/frmRandom");
        r.control<CommandButton>("OK")->click();
    });
    menu("mnuRandom")->click();
    script.verify();
    EXPECT_TRUE(form->dataChanged());
    std::map<std::string, int> kinds;
    for (const cHand* b : form->hands().ActiveBoards()) {
        const std::string now = compass(*b);
        // A board that no turning brings back keeps the "?" and so fails the comparison of the
        // totals below.
        std::string kind = now == before[b->BoardNo] ? "unchanged" : "?";
        if (kind == "?") {
            // Undo each turning in turn: the one that gives the original back names it.
            for (int rotation : {2, 1, 0}) {
                // A copy for each try, as RotateHand turns the board it is called on. The four
                // hands of a full deal differ, so at most one turning can match: rotation 2 undoes
                // a clockwise turn, 0 an anticlockwise one, and 1 undoes itself.
                cHand undo = *b;
                undo.RotateHand(rotation);
                if (compass(undo) == before[b->BoardNo]) kind = rotation == 2 ? "clockwise" : rotation == 1 ? "half" : "anticlockwise";
            }
        }
        ++kinds[kind];
    }
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"unchanged", 6}, {"clockwise", 6}, {"half", 6}, {"anticlockwise", 6}}));
}

TEST_F(Random, PresetsFollowTheNumberOfBoards) {
    struct Case {
        int boards;
        std::vector<int> half, quarter;
        bool third, quarterOn, fifth;
    };
    // The dialog opens with half the boards in the first row: 5 gives 2.5 and so 2. A quarter of 6
    // is 1.5 and gives 2 in each row, using all six, while 5 gives 1.25 and so 1. With 2 boards
    // the quarter button is off and its expected counts are not read.
    for (const Case& c : {Case{6, {3, 0, 0, 0}, {2, 2, 2, 0}, true, true, true},
                          Case{5, {2, 0, 0, 0}, {1, 1, 1, 0}, true, true, true},
                          Case{4, {2, 0, 0, 0}, {1, 1, 1, 0}, true, true, false},
                          Case{2, {1, 0, 0, 0}, {0, 0, 0, 0}, false, false, false}}) {
        // Declared ahead of the dialog, which is given pointers to this set's boards, so that the
        // set is destroyed last.
        cHandSet set;
        fillBoards(set, c.boards);
        frmRandom dialog;
        dialog.Initialise(set.ActiveBoards());
        EXPECT_EQ(counts(dialog), c.half) << c.boards;
        EXPECT_EQ(dialog.control<CommandButton>("cmdThird")->isEnabled(), c.third) << c.boards;
        EXPECT_EQ(dialog.control<CommandButton>("cmdQuarter")->isEnabled(), c.quarterOn) << c.boards;
        EXPECT_EQ(dialog.control<CommandButton>("cmdFifth")->isEnabled(), c.fifth) << c.boards;
        if (c.quarterOn) {
            dialog.cmdQuarter_Click();
            EXPECT_EQ(counts(dialog), c.quarter) << c.boards;
        }
    }
}

TEST_F(Random, UpDownStaysWithinWhatIsLeftAndImportsChangeNothing) {
    cHandSet set;
    fillBoards(set, 5);
    std::map<int, std::string> before;
    for (const cHand* b : set.ActiveBoards()) before[b->BoardNo] = compass(*b);
    frmRandom dialog;
    dialog.Initialise(set.ActiveBoards()); // 2, 0, 0, 0
    auto* up = dialog.control<UpDown>("udAdjust", 1);
    // Five clicks but only three count: 2 of the 5 boards are already in the first row. The
    // control's own value is back at 0 afterwards, so the count can't be read from it.
    for (int i = 0; i < 5; ++i) up->clickUp();
    EXPECT_EQ(counts(dialog), (std::vector<int>{2, 3, 0, 0}));
    EXPECT_EQ(up->Value(), 0);
    dialog.control<UpDown>("udAdjust", 2)->clickDown();
    EXPECT_EQ(counts(dialog), (std::vector<int>{2, 3, 0, 0}));
    EXPECT_EQ(dialog.control<Label>("lbBoards", 0)->Caption(), "boards");
    // More clicks than either row holds, so both stop at 0; with nothing left to do, OK goes off.
    for (int row : {0, 1})
        for (int i = 0; i < 4; ++i) dialog.control<UpDown>("udAdjust", row)->clickDown();
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled());
    dialog.control<UpDown>("udAdjust", 3)->clickUp();
    EXPECT_EQ(dialog.control<Label>("lbBoards", 3)->Caption(), "board");
    // Ten clicks in all with the earlier one, stopped at the 5 boards there are. This last row
    // leaves hands as they are, so OK runs with every board in it and the deals must compare
    // equal.
    for (int i = 0; i < 9; ++i) dialog.control<UpDown>("udAdjust", 3)->clickUp();
    EXPECT_EQ(counts(dialog), (std::vector<int>{0, 0, 0, 5}));
    EXPECT_TRUE(dialog.control<CommandButton>("OK")->isEnabled());
    dialog.OK_Click();
    EXPECT_FALSE(dialog.Cancelled);
    for (const cHand* b : set.ActiveBoards()) EXPECT_EQ(compass(*b), before[b->BoardNo]);
}

TEST_F(Random, TooFewBoardsOrOtherSessions) {
    script.expectBox("Cannot make random changes", "You do not have any fully dealt board in session 1, box 0.", vbOK);
    menu("mnuRandom")->click();
    boards(1);
    script.expectBox("Cannot make random changes", "Two is the minimum number for random changing.", vbOK);
    menu("mnuRandom")->click();
    boards(3);
    // The arguments are board, box and session, so this puts cards in session 2 and brings up the
    // question about other sessions. Cancelling it must leave session 1 alone and open no dialog.
    form->hands().SelectBoard(1, 0, 2).UpdateHolding("N", "S", "AK");
    const std::string before = compass(*form->hands().GetHand(1, 0, 1));
    script.expectBox("Do you wish to continue?", "Note: random changes are only possible for session 1, box number 0.",
                     vbCancel);
    menu("mnuRandom")->click();
    script.verify();
    EXPECT_EQ(compass(*form->hands().GetHand(1, 0, 1)), before);
    EXPECT_TRUE(script.modalForms().empty());
}

TEST_F(Random, RotatingAndSwappingTheCurrentBoard) {
    typeBox(0, "AK");
    script.expectBox("Cannot rotate", "The board isn't yet complete so East's hand cannot be determined.  ", vbOK);
    menu("mnuRotateClockwise")->click();
    script.verify();
    EXPECT_EQ(box(0)->Text(), "AK");
}

TEST_F(Random, RotateSwapAndSwapEastWest) {
    typeDeal(kBoard1);
    const cHand& b = form->hands().CurrentBoard();
    // Copies of the starting hands; b refers to the live board and follows each menu click.
    const std::string n = b.GetHand("N", false), e = b.GetHand("E", false), s = b.GetHand("S", false),
                      w = b.GetHand("W", false);
    menu("mnuRotateClockwise")->click();
    // Clockwise hands each seat's cards to the next, so North now holds what West had. The first
    // suit box is checked as well, to see that the window was redrawn.
    EXPECT_EQ(compass(b), w + "|" + n + "|" + e + "|" + s);
    EXPECT_EQ(box(0)->Text(), "10876");
    menu("mnuRotateAnticlockwise")->click();
    EXPECT_EQ(compass(b), n + "|" + e + "|" + s + "|" + w);
    menu("mnuSwapNS")->click();
    EXPECT_EQ(compass(b), s + "|" + e + "|" + n + "|" + w);
    // A second swap undoes the first, so the next check sees only East and West exchanged.
    menu("mnuSwapNS")->click();
    menu("mnuToolsSwap")->click();
    EXPECT_EQ(compass(b), n + "|" + w + "|" + s + "|" + e);
    EXPECT_EQ(box(8)->Text(), "2");
    EXPECT_TRUE(form->dataChanged());
}

// ---- the single-hand viewer ----

TEST_F(Random, ViewerCapsTheBoardAndShowsOneSeat) {
    boards(24);
    frmShowOneHand& v = form->viewer();
    v.Initialise(&form->hands(), 1, 0);
    auto* number = v.control<TextBox>("tBoardno");
    number->setText("9x9");
    EXPECT_EQ(number->Text(), "24"); // 99, and the box's last board is 24
    v.control<OptionButton>("oEast")->setValue(true);
    const std::string east = form->hands().GetHand(24, 0, 1)->GetHand("E", false);
    std::string shown;
    // The four suit boxes are joined with semicolons to match the form in which GetHand returns a
    // hand.
    for (int i = 0; i < 4; ++i) shown += (i ? ";" : "") + v.control<TextBox>("SuitHolding", i)->Text();
    EXPECT_EQ(shown, east);
    dz::forms::testing::saveScreenshot(v, "Cardlowe/frmShowOneHand");
    // Clearing the board number must also empty the suits and drop the chosen seat, so no hand
    // stays on view without its board.
    number->setText("");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v.control<TextBox>("SuitHolding", i)->Text(), "");
    EXPECT_FALSE(v.control<OptionButton>("oEast")->Value());
}

TEST_F(Random, ViewerShowsAVoidAsADashAndMissingBoards) {
    cHandSet set;
    bool changed = false;
    // Three hands take a whole suit each and East is never set, so East's 13 clubs must come from
    // the cards left over. A ten entered as T is shown as 10.
    cHand& b = set.SelectBoard(3, 0, 1);
    b.SetHand("N", "AKQJT98765432", "", "", "", changed);
    b.SetHand("S", "", "AKQJT98765432", "", "", changed);
    b.SetHand("L", "", "", "AKQJT98765432", "", changed);
    // Board 5 makes the highest number 5, so the 4 typed below is not cut down to 3 and really
    // names a missing board.
    set.SelectBoard(5, 0, 1);
    frmShowOneHand v;
    v.Initialise(&set, 1, 0);
    v.control<TextBox>("tBoardno")->setText("3");
    v.control<OptionButton>("oEast")->setValue(true);
    EXPECT_EQ(v.control<TextBox>("SuitHolding", 0)->Text(), "-");
    EXPECT_EQ(v.control<TextBox>("SuitHolding", 3)->Text(), "AKQJ1098765432");
    v.control<TextBox>("tBoardno")->setText("4");
    // Expected only now, after the number is typed: the message comes when a seat is picked.
    script.expect("Session 1, Board 4 not found", vbOK);
    v.control<OptionButton>("oNorth")->setValue(true);
    script.verify();
    EXPECT_EQ(script.boxes().back().title, appTitle());
    EXPECT_EQ(v.control<TextBox>("SuitHolding", 0)->Text(), "");
}

// Starts the program with a saved file on its command line. The viewer opens and closes during
// loading, before the test body runs, so the script notes what it saw in members for the body to
// check.
class CommandLineViewer : public Random {
    void beforeLoad() override {
        cHandSet set;
        fillBoards(set, 4);
        dz::fs::makeFolders("C:\\Club Hands");
        set.Archive("C:\\Club Hands\\Tuesday.hands");
        script.onShowModal("frmShowOneHand", [this](Form& f) {
            shownBoards = static_cast<int>(form->hands().ActiveBoards().size());
            // isVisibleTo asks whether the box would show if the window did, so the answer doesn't
            // depend on the window being on screen yet.
            entryHidden = !box(0)->isVisibleTo(form.get());
            f.control<CommandButton>("CloseApp")->click();
        });
    }
    // The path holds a space and so needs the quotes.
    std::string commandLine() const override { return "/S \"C:\\Club Hands\\Tuesday.hands\""; }

protected:
    int shownBoards = -1;
    bool entryHidden = false;
};

TEST_F(CommandLineViewer, OpensTheFileThenTheViewerAndCloseAppEnds) {
    EXPECT_EQ(shownBoards, 4);
    EXPECT_TRUE(entryHidden);
    EXPECT_FALSE(form->isLoaded()); // Close App ended the program
    EXPECT_FALSE(SingleHandMode);
}

// The same switch with a dash, in lower case, with blanks around it and no file. RevealAll, unlike
// CloseApp, leaves the program running with its suit boxes in view.
class DashSViewer : public Random {
    void beforeLoad() override {
        script.onShowModal("frmShowOneHand", [this](Form& f) {
            boardsSeen = static_cast<int>(form->hands().ActiveBoards().size());
            f.control<CommandButton>("RevealAll")->click();
        });
    }
    std::string commandLine() const override { return "  -s  "; }

protected:
    // Starts at -1 because 0 is the expected result: a viewer that never opened would otherwise
    // pass.
    int boardsSeen = -1;
};

TEST_F(DashSViewer, AloneOpensTheViewerOnAnEmptySet) {
    EXPECT_EQ(boardsSeen, 0);
    EXPECT_TRUE(form->isLoaded());
    EXPECT_TRUE(box(0)->isVisibleTo(form.get()));
}

TEST_F(Random, TheViewersCloseBoxCountsAsCloseApp) {
    boards(2);
    script.onShowModal("frmShowOneHand", [](Form& f) {
        auto& v = static_cast<frmShowOneHand&>(f);
        v.KillApp = true;
        EXPECT_FALSE(v.Unload(vbFormControlMenu)); // the viewer stays loaded, hidden
        EXPECT_TRUE(v.isHidden());
    });
    // The viewer only hides, which lets this click return; the main window is then unloaded,
    // though the form object still exists to be asked.
    menu("mnuToolsSingle")->click();
    script.verify();
    EXPECT_FALSE(form->isLoaded()); // the program ends: players never see all four hands
}
