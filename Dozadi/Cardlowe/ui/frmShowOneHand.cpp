/*
 * Shows the cards of one seat at a time from a hand set that the caller owns. Session, box and
 * board number pick the board, and a seat button makes ShowSeat fetch and split its holding.
 * Changing any of the three wipes the seat choice and the cards, so a hand never stays up beside
 * another board's number. The handlers also write to controls that raise Change, and busy_ marks
 * those writes so that they are not taken for the user's. KillApp tells the caller which way the
 * form was left.
 */
#include "Cardlowe/ui/frmShowOneHand.h"

#include "Cardlowe/model/BoardLabels.h"
#include "Cardlowe/ui/Globals.h"
#include "platform/base/Error.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Printer.h"
#include "platform/forms/Units.h"

#include <charconv>

using namespace dz::forms;

frmShowOneHand::frmShowOneHand(QWidget* parent) : Form("frmShowOneHand", parent) {
    fixedDialog(*this);
    setCaption("Show single hand");
    auto bold = [](QWidget* w, double points = 9.75) { setControlFont(w, "MS Sans Serif", points, true); };
    auto* board = addControl<Label>("Label1");
    board->setCaption("Board:");
    bold(board, 12);
    Move(board, 240, 240, 900, 375);
    auto* number = addControl<TextBox>("tBoardno");
    bold(number);
    Move(number, 1200, 240, 735, 375);
    connect(number, &TextBox::Change, this, [this] { tBoardno_Change(); });

    // The three arrays run in step. The option button names are repeated in clearBoard and
    // tBoardno_Change, which clear the choice.
    const char* seats[] = {"oNorth", "oSouth", "oEast", "oWest"};
    const char* captions[] = {"North", "South", "East", "West"};
    const char* letters[] = {"N", "S", "E", "W"};
    for (int i = 0; i < 4; ++i) {
        auto* o = addControl<OptionButton>(seats[i]);
        o->setCaption(captions[i]);
        bold(o);
        Move(o, 240, 840 + i * 360, 1215, 315);
        // A copy for the lambda to keep, since the array is gone by the time of a click.
        const std::string seat = letters[i];
        connect(o, &OptionButton::Click, this, [this, seat] { ShowSeat(seat); });
    }
    // These characters are meant for the Symbol font set below; in another font they would show as
    // something else.
    const char* const signs[] = {"\u00AA", "\u00A9", "\u00A8", "\u00A7"};
    for (int i = 0; i < 4; ++i) {
        auto* sign = addControl<Label>("Suit(" + std::to_string(i) + ")");
        sign->setUseMnemonic(false);
        sign->setCaption(symbolText(signs[i]));
        setControlFont(sign, "Symbol", 9.75, true);
        setForeColor(sign, i == 1 || i == 2 ? 0x000000C0 : 0);
        // The same tops as the seat buttons (840, 1200, 1560, 1920), so both columns line up.
        Move(sign, 1680, 840 + i * 360, 255, 315);
        auto* suit = addControl<TextBox>("SuitHolding(" + std::to_string(i) + ")");
        suit->setLocked(true);
        bold(suit);
        Move(suit, 1980, 840 + i * 360, 2055, 315);
    }
    // Returns the label so that a caller can go on to set its border.
    auto label = [&](const char* name, const char* caption, int left, int top, int width) {
        auto* l = addControl<Label>(name);
        l->setCaption(caption);
        bold(l);
        Move(l, left, top, width, 315);
        return l;
    };
    label("Label2", "Session:", 240, 2400, 900);
    label("lSessionNo", "", 1200, 2400, 495)->setBorderStyle(1);
    auto* sessionScroll = addControl<ScrollBar>("SessionScroll", nullptr, Qt::Vertical);
    // Tall enough for both arrows whole.
    Move(sessionScroll, 1740, 2400, 255, 435);
    label("Label3", "Box No:", 2160, 2400, 900);
    label("lBoxNo", "", 3120, 2400, 495)->setBorderStyle(1);
    auto* boxScroll = addControl<ScrollBar>("BoxScroll", nullptr, Qt::Vertical);
    Move(boxScroll, 3660, 2400, 255, 435);
    connect(sessionScroll, &ScrollBar::Change, this, [this] { SessionScroll_Change(); });
    connect(boxScroll, &ScrollBar::Change, this, [this] { BoxScroll_Change(); });

    auto* reveal = addControl<CommandButton>("RevealAll");
    reveal->setCaption("Reveal All");
    bold(reveal);
    Move(reveal, 240, 2940, 1575, 435);
    auto* close = addControl<CommandButton>("CloseApp");
    close->setCaption("Close App");
    bold(close);
    Move(close, 2460, 2940, 1575, 435);
    connect(reveal, &CommandButton::Click, this, [this] { RevealAll_Click(); });
    connect(close, &CommandButton::Click, this, [this] { CloseApp_Click(); });
    setClientSize(4275, 3615);
    setFixedSize(size());
}

// The pointer is kept, not copied: hands must not be null and must outlive the use of this form.
void frmShowOneHand::Initialise(cardlowe::cHandSet* hands, int sessionNo, int boxNo) {
    Load();
    hands_ = hands;
    // Setting ranges and values can raise Change while only some of the controls are ready, so the
    // handlers are held off and then run once by hand below.
    busy_ = true;
    auto* sessionScroll = control<ScrollBar>("SessionScroll");
    sessionScroll->setRange(std::max(1, hands->NumberOfSessions()), 1);
    auto* boxScroll = control<ScrollBar>("BoxScroll");
    // Wide enough for any box asked for; SessionScroll_Change narrows it to the boxes the session
    // has.
    boxScroll->setRange(26, 0);
    // The max also covers a set without sessions, as std::clamp needs its upper bound to be no
    // less than its lower one.
    sessionScroll->setValue(std::clamp(sessionNo, 1, std::max(1, hands->NumberOfSessions())));
    boxScroll->setValue(std::clamp(boxNo, 0, 26));
    busy_ = false;
    // The session goes first because it may lower the box. If box 5 is asked for and the session
    // ends at box 2, BoxScroll_Change then labels box 2.
    SessionScroll_Change();
    BoxScroll_Change();
    KillApp = true;
}

void frmShowOneHand::clearSuits() {
    for (int i = 0; i < 4; ++i) control<TextBox>("SuitHolding", i)->setText("");
}

// Writing the empty text under busy_ skips tBoardno_Change, so the work it would do is done here.
// busy_ is a plain flag, not a counter: this method ends with it false, so call it only after a
// busy stretch is over.
void frmShowOneHand::clearBoard() {
    busy_ = true;
    control<TextBox>("tBoardno")->setText("");
    busy_ = false;
    boardNo_ = 0;
    for (const char* name : {"oNorth", "oSouth", "oEast", "oWest"}) control<OptionButton>(name)->setValue(false);
    clearSuits();
}

void frmShowOneHand::SessionScroll_Change() {
    if (busy_ || !hands_) return;
    const int session = control<ScrollBar>("SessionScroll")->Value();
    control<Label>("lSessionNo")->setCaption(std::to_string(session));
    auto* boxScroll = control<ScrollBar>("BoxScroll");
    const int lastBox = std::max(0, hands_->LastBoxnoInSession(session));
    busy_ = true;
    // The value comes down before the range shrinks, so it is never outside the range.
    if (boxScroll->Value() > lastBox) boxScroll->setValue(lastBox);
    boxScroll->setRange(lastBox, 0);
    busy_ = false;
    boxScroll->setEnabled(lastBox > 0);
    clearBoard();
}

void frmShowOneHand::BoxScroll_Change() {
    if (busy_) return;
    const int box = control<ScrollBar>("BoxScroll")->Value();
    control<Label>("lBoxNo")->setCaption(box == 0 ? "" : cardlowe::BoxLetters(box) + ":");
    clearBoard();
}

void frmShowOneHand::tBoardno_Change() {
    if (busy_ || !hands_) return;
    auto* box = control<TextBox>("tBoardno");
    // The filter may rewrite the text, which would bring control back in here.
    busy_ = true;
    cardlowe::FilterDigitsBox(*box, false);
    busy_ = false;
    for (const char* name : {"oNorth", "oSouth", "oEast", "oWest"}) control<OptionButton>(name)->setValue(false);
    clearSuits();
    const std::string text = box->Text();
    int number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Empty text and numbers too big for an int are caught by ec, and 40000 by the limit, which is
    // the largest signed 16-bit value. All of them count as no board.
    if (ec != std::errc() || number > 32767) number = 0;
    boardNo_ = number;
    if (number == 0) return;
    const int session = control<ScrollBar>("SessionScroll")->Value();
    const int boxNo = control<ScrollBar>("BoxScroll")->Value();
    const int last = hands_->LastBoardInBox(boxNo, session).BoardNo;
    // A number past the end becomes the box's last board: with 24 boards, typing 30 passes through
    // board 3 and ends as 24.
    if (number > last) {
        boardNo_ = last;
        busy_ = true;
        box->setText(std::to_string(last));
        busy_ = false;
    }
}

void frmShowOneHand::ShowSeat(std::string_view seat) {
    if (boardNo_ == 0 || !hands_) {
        clearSuits();
        return;
    }
    const int session = control<ScrollBar>("SessionScroll")->Value();
    const int boxNo = control<ScrollBar>("BoxScroll")->Value();
    cardlowe::cHand* board = hands_->GetHand(boardNo_, boxNo, session);
    if (!board) {
        MsgBox("Session " + std::to_string(session) + ", Board " + cardlowe::BoardLabel(boardNo_, boxNo) +
                   " not found",
               vbExclamation);
        return;
    }
    std::string holding;
    try {
        holding = board->GetHand(seat, false);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation);
        return;
    }
    // Cuts the holding at its semicolons, one part to a suit box. "AK;Q" gives AK, then Q; start
    // then becomes 5, past the size of 4, so the last two boxes are emptied. A start equal to the
    // size is still allowed, since it stands for an empty last part.
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        std::string part;
        if (start <= holding.size()) {
            const std::size_t at = holding.find(';', start);
            part = holding.substr(start, at == std::string::npos ? std::string::npos : at - start);
            start = at == std::string::npos ? holding.size() + 1 : at + 1;
        }
        control<TextBox>("SuitHolding", i)->setText(part);
    }
}

// The only place that clears KillApp; on every other way out it keeps the true from Initialise.
void frmShowOneHand::RevealAll_Click() {
    KillApp = false;
    Hide();
}

void frmShowOneHand::CloseApp_Click() { Hide(); }

void frmShowOneHand::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { CloseApp_Click(); });
}
