// The main window's card entry: the twelve suit boxes and their filter, the
// card buttons, the fourth hand worked out from the other three, where the
// third seat stands and the tab order, and the edits of whole hands (the
// clipboard, rotating and swapping, random changes).
#include "Cardlowe/ui/frmMain.h"

#include "Cardlowe/ui/Globals.h"
#include "Cardlowe/ui/frmMainParts.h"
#include "Cardlowe/ui/frmRandom.h"
#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Text.h"

using namespace dz::forms;
using namespace cardlowe;
using namespace cardlowe::mainwindow;

// ---------------------------------------------------------------- card entry

void frmMain::TidyHoldingBox(int index, bool commit) {
    // Code that sets a box's text raises Change, which leads back here; the flag stops that second
    // pass. It also lets ClearHoldingBoxes empty the boxes without touching the board.
    if (Updating) return;
    auto* box = control<TextBox>("SuitHolding", index);
    // The commit flag is false while the user is still typing and true once the box is left or
    // commitAllBoxes runs.
    const TidiedSuit tidy = TidySuitText(box->Text(), box->SelStart(), box->SelLength(), commit);
    if (tidy.dropped) Beep();
    // Written back only when the filter changed something, since setting the text disturbs the
    // cursor; the selection worked out by the filter is then put back.
    if (tidy.text != box->Text()) {
        Updating = true;
        box->setText(tidy.text);
        box->setSelStart(tidy.selStart);
        box->setSelLength(tidy.selLength);
        Updating = false;
    }
    // A final 1 may be the start of a 10. After "K1" the board is left as it was, and when the 0
    // follows the text goes through.
    if (!tidy.text.empty() && tidy.text.back() == '1') return;
    // Box 6, for instance, updates seat name 1 and suit name 2. DataChanged is only ever raised
    // here, never cleared.
    if (TheHands.CurrentBoard().UpdateHolding(kSeatNames[index / 4], kSuitNames[index % 4], tidy.text))
        DataChanged = true;
    // ShowFourthHand handles a failed calculation itself, but it calls UpdateBoardState outside
    // its own try; an error from there is dropped here so that typing can go on.
    try {
        ShowFourthHand();
    } catch (const dz::com::Error&) {
    }
}

void frmMain::SuitHolding_Change(int index) { TidyHoldingBox(index, false); }

void frmMain::SuitHolding_GotFocus(int index) {
    // FocusedSeat is kept after the focus leaves the box, so the copy and paste commands still
    // know which seat was meant.
    FocusedSeat = index / 4;
    // The name comes from the board because the third seat may be West or East, depending on the
    // entry order.
    const std::string name = TheHands.CurrentBoard().GetHandName(FocusedSeat);
    auto* copyHand = menuItem(*this, "mnuCopyHand");
    copyHand->setCaption(name + "'s" + " &Hand (as XML)");
    copyHand->setEnabled(true);
    auto* pasteHand = menuItem(*this, "mnuPasteHand");
    pasteHand->setCaption("Paste " + name + "'s" + " &Hand");
    pasteHand->setEnabled(true);
}

void frmMain::SuitHolding_LostFocus(int index) {
    LastSuitBox = index;
    TidyHoldingBox(index, true);
}

void frmMain::CardButton_Click(int index) {
    if (LastSuitBox == -1) return;
    const char rank = kRanks[index];
    auto* box = control<TextBox>("SuitHolding", LastSuitBox);
    const std::string text = dz::rt::UCase(box->Text());
    // A ten may stand in the box as T or as 10, so both spellings count as already present.
    const bool present = text.find(rank) != std::string::npos || (rank == 'T' && text.find("10") != std::string::npos);
    // Setting the text raises Change, so the added card takes the same path through TidyHoldingBox
    // as a typed one.
    if (!present) box->setText(box->Text() + std::string(1, rank));
    box->setFocus();
    box->setSelStart(static_cast<int>(box->Text().size()));
}

void frmMain::TabNext_Click() {
    if (LastSuitBox == -1) return;
    // The search goes by tab index because box numbers do not always follow the entry order. From
    // box 3 the next index is 4, which is box 4 when South is second but box 8 when the third seat
    // is. From the last box no index matches and the focus stays put.
    const int next = TabIndex(control<TextBox>("SuitHolding", LastSuitBox)) + 1;
    for (int i = 0; i < 12; ++i) {
        auto* box = control<TextBox>("SuitHolding", i);
        if (TabIndex(box) == next) {
            box->setFocus();
            return;
        }
    }
}

// Has no effect while Updating is set, because TidyHoldingBox returns at once.
void frmMain::commitAllBoxes() {
    for (int i = 0; i < 12; ++i) TidyHoldingBox(i, true);
}

// The third seat's boxes and the calculated hand's labels trade sides. When West is calculated,
// the boxes stand at FourthHandLeft and the labels at ThirdSeatLeft.
void frmMain::PlaceThirdSeat(bool calculateWest) {
    const int boxesLeft = calculateWest ? FourthHandLeft : ThirdSeatLeft;
    const int labelsLeft = calculateWest ? ThirdSeatLeft : FourthHandLeft;
    for (int i = 0; i < 4; ++i) {
        setLeft(control<TextBox>("SuitHolding", 8 + i), boxesLeft);
        setLeft(control<Label>("FourthHand", i), labelsLeft);
    }
}

void frmMain::SetTabOrderSouthSecond() {
    for (int i = 0; i < 12; ++i) setTabIndex(control<TextBox>("SuitHolding", i), i);
}

// North keeps 0 to 3, boxes 8 to 11 take 4 to 7, and South's boxes 4 to 7 take 8 to 11.
void frmMain::SetTabOrderThirdSecond() {
    for (int i = 0; i < 4; ++i) setTabIndex(control<TextBox>("SuitHolding", i), i);
    for (int i = 8; i < 12; ++i) setTabIndex(control<TextBox>("SuitHolding", i), i - 4);
    for (int i = 4; i < 8; ++i) setTabIndex(control<TextBox>("SuitHolding", i), i + 4);
}

void frmMain::ClearHoldingBoxes() {
    // The old value is restored rather than false, so a caller that has already set the flag keeps
    // its protection.
    const bool was = Updating;
    Updating = true;
    for (int i = 0; i < 12; ++i) control<TextBox>("SuitHolding", i)->setText("");
    Updating = was;
}

void frmMain::ShowEntryControls() {
    for (int i = 0; i < 12; ++i) control<TextBox>("SuitHolding", i)->setVisible(!SingleHandMode);
    for (int i = 0; i < 4; ++i) control<Label>("FourthHand", i)->setVisible(!SingleHandMode);
}

// Refreshes the board's state first, then fills the four labels. An error from CalculatedHand
// means there is no hand to show, so the labels are blanked to keep an earlier hand from staying
// on view.
void frmMain::ShowFourthHand() {
    UpdateBoardState();
    std::string hand;
    try {
        hand = TheHands.CurrentBoard().CalculatedHand();
    } catch (const dz::com::Error&) {
        for (int i = 0; i < 4; ++i) control<Label>("FourthHand", i)->setCaption("");
        return;
    }
    // SplitSuits may give fewer than four parts; the labels left over are set blank.
    const auto suits = SplitSuits(hand);
    for (int i = 0; i < 4; ++i)
        control<Label>("FourthHand", i)
            ->setCaption(i < static_cast<int>(suits.size()) ? suits[static_cast<std::size_t>(i)] : "");
}

// ---------------------------------------------------------------- clipboard

void frmMain::mnuCopyBoard_Click() {
    cHand& board = TheHands.CurrentBoard();
    // The check comes before the clipboard is cleared, so a refused copy leaves its contents
    // alone.
    if (!board.IsValid(false)) {
        MsgBox(std::string("Cannot copy incomplete hand as XML.") + kCrLf + kCrLf + board.LastError(), vbExclamation,
               "Cannot copy hand");
        return;
    }
    Clipboard::Clear();
    Clipboard::SetText(board.AsXML());
}

void frmMain::mnuCopyHand_Click() {
    if (FocusedSeat == -1) return;
    Clipboard::Clear();
    Clipboard::SetText(TheHands.CurrentBoard().HoldingAsXML(FocusedSeat));
}

// Both paste commands run through here. A failure shows a message and returns before the display
// and DataChanged are touched.
void frmMain::pasteResult(const std::function<void()>& paste) {
    try {
        paste();
    } catch (const std::exception& e) {
        // The program's own errors carry their text in description(); other exceptions only offer
        // what().
        const auto* error = dynamic_cast<const dz::com::Error*>(&e);
        MsgBox("Illegal XML hand data in clipboard (" + (error ? error->description() : std::string(e.what())) +
                   ")",
               vbExclamation, "Paste failed");
        return;
    }
    ShowBoard(&TheHands.CurrentBoard(), false);
    ShowStats();
    DataChanged = true;
}

void frmMain::mnuPasteBoard_Click() {
    pasteResult([this] { TheHands.CurrentBoard().SetAsXML(Clipboard::GetText()); });
}

void frmMain::mnuPasteHand_Click() {
    // Only seats 0 to 2 have suit boxes; the fourth hand follows from them and cannot be pasted
    // into.
    if (FocusedSeat < 0 || FocusedSeat > 2) return;
    pasteResult([this] { TheHands.CurrentBoard().SetHoldingFromXML(FocusedSeat, Clipboard::GetText()); });
}

// ---------------------------------------------------------------- rotation

void frmMain::RotateBoard(int rotation) {
    cHand& board = TheHands.CurrentBoard();
    // Rotation moves the calculated hand to another seat too, so all four hands must be known
    // first.
    if (!board.IsValid(false)) {
        MsgBox(std::string("The board isn't yet complete so ") + (EntryCalculateWest ? "West" : "East") +
                   "'s hand cannot be determined.  ",
               vbExclamation, "Cannot rotate");
        return;
    }
    board.RotateHand(rotation);
    ShowBoard(&board, false);
    ShowStats();
    DataChanged = true;
}

void frmMain::SwapSeats(int seatA, int seatB) {
    cHand& board = TheHands.CurrentBoard();
    // Both hands are read before either is written; otherwise the second read would return the
    // cards just put there.
    const std::string a = board.HoldingAsXML(seatA);
    const std::string b = board.HoldingAsXML(seatB);
    board.SetHoldingFromXML(seatA, b);
    board.SetHoldingFromXML(seatB, a);
    ShowBoard(&board, false);
    ShowStats();
    DataChanged = true;
}

void frmMain::mnuToolsSwap_Click() {
    TheHands.CurrentBoard().SwapEW();
    DataChanged = true;
    ShowBoard(&TheHands.CurrentBoard(), false);
}

void frmMain::mnuSwapAll_Click() {
    TheHands.SwapEW(-1);
    DataChanged = true;
    ShowBoard(&TheHands.CurrentBoard(), false);
}

void frmMain::mnuRandom_Click() {
    std::vector<cHand*> complete;
    bool others = false;
    for (cHand* board : TheHands.Boards()) {
        // Incomplete boards here are left out without a message; boards of other sessions or boxes
        // only set the flag for the warning below.
        if (board->SessionNo == 1 && board->BoxNo == 0) {
            if (board->IsValid(false)) complete.push_back(board);
        } else {
            others = true;
        }
    }
    if (complete.empty()) {
        MsgBox("You do not have any fully dealt board in session 1, box 0.", vbExclamation,
               "Cannot make random changes");
        return;
    }
    if (complete.size() == 1) {
        MsgBox(std::string("You have only one fully dealt board in session 1, box 0.") + kCrLf + kCrLf +
                   "Two is the minimum number for random changing.",
               vbExclamation, "Cannot make random changes");
        return;
    }
    // The question is asked only when there are boards outside session 1, box 0, and Cancel ends
    // the command with nothing changed.
    if (others && MsgBox("Note: random changes are only possible for session 1, box number 0.",
                         vbOKCancel | vbQuestion, "Do you wish to continue?") == vbCancel)
        return;
    frmRandom& form = randomForm();
    // The form gets pointers to the boards themselves, so its changes land directly in TheHands
    // and only the display needs refreshing.
    form.Initialise(complete);
    form.Show(vbModal, this);
    if (!form.Cancelled) {
        DataChanged = true;
        ShowBoard(&TheHands.CurrentBoard(), false);
        ShowStats();
    }
}
