// The main window's navigation: showing a board with its labels and state,
// the board buttons, and the session and box scroll bars.
#include "Cardlowe/ui/frmMain.h"

#include "Cardlowe/model/BoardLabels.h"
#include "Cardlowe/ui/Globals.h"
#include "Cardlowe/ui/frmMainParts.h"
#include "platform/base/Error.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"

using namespace dz::forms;
using namespace cardlowe;
using namespace cardlowe::mainwindow;

// ---------------------------------------------------------------- showing a board

void frmMain::ShowBoard(cHand* board, bool commit) {
    // Commit stores the suit boxes in the board being left, so it must come before SelectBoard.
    // Auto-save follows it in order to include those cards, and the totals are then counted again.
    if (commit) {
        commitAllBoxes();
        AutoSave();
        ShowStats();
    }
    auto* boxScroll = control<ScrollBar>("BoxScroll");
    auto* sessionScroll = control<ScrollBar>("SessionScroll");
    // These values stand when board is null: board 1 in the box and session now on the scroll
    // bars.
    int boardNo = 1, boxNo = boxScroll->Value(), sessionNo = sessionScroll->Value();
    if (board) {
        boardNo = board->BoardNo;
        boxNo = board->BoxNo;
        sessionNo = board->SessionNo;
    }
    // The scroll bars follow the board shown (a board of another box or
    // session, as "<<" may find); their handlers then only refresh labels.
    Navigating = true;
    // A number outside the bar's range leaves the bar where it is; SelectBoard below still gets
    // the real number.
    if (boxNo >= 0 && boxNo <= 26) boxScroll->setValue(boxNo);
    if (sessionNo >= 1 && sessionNo <= 99) sessionScroll->setValue(sessionNo);
    // Called directly so that the labels are right even if setValue changed nothing. While
    // Updating is set, both return at once.
    BoxScroll_Change();
    SessionScroll_Change();
    Navigating = false;
    cHand& shown = TheHands.SelectBoard(boardNo, boxNo, sessionNo);
    control<Label>("lSession")->setCaption(SessionOrdinalText(sessionNo, false));
    control<Label>("lbBoardNo")->setCaption("Board " + BoardLabel(boardNo, boxNo));
    control<Label>("lbVulnerability")->setCaption(shown.Vulnerability());
    control<Label>("lbDealer")->setCaption("Dealer " + shown.Dealer());

    // Filling the boxes is not an edit, so the changed mark is put back afterwards. Updating is
    // restored and not just cleared, because OpenNativeHandsFile may have set it already.
    const bool changed = DataChanged;
    const bool was = Updating;
    Updating = true;
    for (int seat = 0; seat < 3; ++seat) {
        const auto suits = SplitSuits(shown.GetHand(kSeatNames[seat], false));
        for (int suit = 0; suit < 4; ++suit) {
            // A missing suit or a void, given as "-", shows as an empty box. The index is seat * 4
            // + suit, so South's hearts are box 1 * 4 + 1 = 5.
            std::string text = suit < static_cast<int>(suits.size()) ? suits[static_cast<std::size_t>(suit)] : "";
            if (text == "-") text.clear();
            control<TextBox>("SuitHolding", seat * 4 + suit)->setText(text);
        }
    }
    Updating = was;
    DataChanged = changed;
    UpdateBoardState();
    // The board is already on show here, so a failure to work out the fourth hand or to set the
    // focus is ignored.
    try {
        ShowFourthHand();
        control<TextBox>("SuitHolding", 0)->setFocus();
    } catch (const dz::com::Error&) {
    }
}

void frmMain::UpdateBoardState() {
    cHand& board = TheHands.CurrentBoard();
    menuItem(*this, "mnuToolsSwap")->setEnabled(board.CanSwitchEW());
    menuItem(*this, "mnuSwapAll")->setEnabled(TheHands.CanChangeCalculateWest());
    auto* whyNot = control<Label>("WhyNot");
    // An empty or valid board may be left. Otherwise the reason is shown and Next and Previous are
    // disabled until the cards are put right.
    if (board.IsEmpty() || board.IsValid(ThirdSeatSecond)) {
        whyNot->setCaption("");
        control<CommandButton>("NextBoard")->setEnabled(true);
        // Board 1 has none before it.
        control<CommandButton>("PreviousBoard")->setEnabled(board.BoardNo > 1);
        control<CommandButton>("firstBoard")->setEnabled(board.BoardNo > 1);
    } else {
        whyNot->setCaption(board.LastError());
        control<CommandButton>("NextBoard")->setEnabled(false);
        control<CommandButton>("PreviousBoard")->setEnabled(false);
    }
    control<CommandButton>("lastBoard")->setEnabled(true);
}

// Counted from the stored hands, so commit or load before calling.
void frmMain::ShowStats() { control<TextArea>("DataInput")->setText(TheHands.GetStats()); }

// ---------------------------------------------------------------- navigation

void frmMain::NextBoard_Click() { ShowBoard(&TheHands.NextBoard(), true); }
void frmMain::PreviousBoard_Click() { ShowBoard(&TheHands.PreviousBoard(), true); }
void frmMain::firstBoard_Click() {
    ShowBoard(&TheHands.FirstBoardInSession(control<ScrollBar>("SessionScroll")->Value()), true);
}
void frmMain::lastBoard_Click() {
    ShowBoard(&TheHands.LastBoardInSession(control<ScrollBar>("SessionScroll")->Value()), true);
}

// When the user scrolls, this commits and goes to the last board of the session. When ShowBoard
// moves the bar, Navigating limits it to the label; without that the two would call each other
// endlessly.
void frmMain::SessionScroll_Change() {
    if (Updating) return;
    const int session = control<ScrollBar>("SessionScroll")->Value();
    control<Label>("lSessionNo")->setCaption(std::to_string(session));
    if (!Navigating) ShowBoard(&TheHands.LastBoardInSession(session), true);
}

// Works like SessionScroll_Change, for the last board of the box in the current session. Box 0 has
// no letter, so its label stays blank.
void frmMain::BoxScroll_Change() {
    if (Updating) return;
    const int box = control<ScrollBar>("BoxScroll")->Value();
    control<Label>("lBoxNo")->setCaption(box == 0 ? "" : BoxLetters(box) + ":");
    if (!Navigating)
        ShowBoard(&TheHands.LastBoardInBox(box, control<ScrollBar>("SessionScroll")->Value()), true);
}
