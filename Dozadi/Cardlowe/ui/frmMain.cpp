// The main window built: its controls in compass layout, its menus and the
// dialogs it owns. What each part does is in the frmMain files named after it.
#include "Cardlowe/ui/frmMain.h"

#include "Cardlowe/ui/frmErrors.h"
#include "Cardlowe/ui/frmHTMLSettings.h"
#include "Cardlowe/ui/frmMainParts.h"
#include "Cardlowe/ui/frmOverwriteBoardPrompt.h"
#include "Cardlowe/ui/frmRandom.h"
#include "Cardlowe/ui/frmRegister.h"
#include "Cardlowe/ui/frmShowOneHand.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Printer.h"
#include "platform/forms/Units.h"
#include "shared/forms/frmProgramFilesWarning.h"

#include <QFrame>

using namespace dz::forms;
using namespace cardlowe;
using namespace cardlowe::mainwindow;

// Builds the window in a fixed order: menus and controls first, then the two dialogs that the
// board set's callbacks and later commands use. Events run from a menu item or control through a
// lambda to a handler of this class, which works on TheHands and the controls. Controls and menu
// items are found again by name, so the names given here must match the ones the handlers look up.
// The header only forward-declares the owned dialogs, so the constructor and destructor must stay
// where those types are complete, because the unique_ptr members need that to delete them.
frmMain::frmMain(QWidget* parent) : Form("frmMain", parent) {
    // CustomizeWindowHint turns off the default title bar buttons, so only the ones listed here
    // appear; there is no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildMenus();
    buildControls();
    overwritePrompt_ = std::make_unique<frmOverwriteBoardPrompt>();
    errors_ = std::make_unique<frmErrors>();
    // The board set asks through this callback, so the model needs no knowledge of forms. The
    // dialog is modal, so its two result fields are read only after it has closed: one answers for
    // this board, the other carries the option setting back to the caller.
    TheHands.SetOverwritePrompt([this](const cHand& board, int box, int session) {
        overwritePrompt_->Initialise(board.BoardNo, box, session);
        overwritePrompt_->Show(vbModal, this);
        return OverwriteAnswer{overwritePrompt_->OverwriteThisBoard, overwritePrompt_->NewOptionSetting};
    });
    // Only OK counts as consent; any other result returns false to the board set.
    TheHands.SetConfirmPrompt([](const std::string& title, const std::string& text) {
        return MsgBox(text, vbOKCancel | vbInformation, title) == vbOK;
    });
}

// The controls' handlers reach the board set and the other members, which
// are gone before the base class destroys the controls; the suit box that
// has the focus loses it then, and any handler still attached would run on
// freed memory. So every handler is let go first.
frmMain::~frmMain() {
    // GotFocus and LostFocus are stored in the box's event record, not made with connect, so the
    // disconnect below does not reach them; an empty record replaces them.
    for (int i = 0; i < 12; ++i) {
        if (auto* box = findControl<TextBox>("SuitHolding(" + std::to_string(i) + ")")) on(box) = ControlEvents{};
    }
    // The null signal and slot act as wildcards, so this cuts every connection from a child to
    // this window. The lambdas are included because they were connected with this as their context
    // object.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

// Made on the first call and then reused, so the viewer keeps its state between uses. The
// reference stays good as long as viewer_ holds the form.
frmShowOneHand& frmMain::viewer() {
    if (!viewer_) viewer_ = std::make_unique<frmShowOneHand>();
    return *viewer_;
}

// Made on first use like the viewer; the caller must initialise it again before each showing,
// since the same form comes back.
frmRandom& frmMain::randomForm() {
    if (!random_) random_ = std::make_unique<frmRandom>();
    return *random_;
}

// Adds each item under a fixed name and connects its click to the handler of that name. Using this
// as the context ends the connection when the window goes.
void frmMain::buildMenus() {
    auto* file = addMenu(*this, "mnuFile", "&File");
    connect(file->add("mnuFileNew", "&New"), &MenuItem::Click, this, [this] { mnuFileNew_Click(); });
    connect(file->add("mnuFileOpen", "&Open"), &MenuItem::Click, this, [this] { mnuFileOpen_Click(); });
    connect(file->add("mnuOpenSingle", "Open as S&ingle Hands"), &MenuItem::Click, this,
            [this] { mnuOpenSingle_Click(); });
    connect(file->add("mnuFileMerge", "&Merge"), &MenuItem::Click, this, [this] { mnuFileMerge_Click(); });
    connect(file->add("mnuFileSave", "&Save"), &MenuItem::Click, this, [this] { mnuFileSave_Click(); });
    connect(file->add("mnuFileSaveAs", "Save &As"), &MenuItem::Click, this, [this] { mnuFileSaveAs_Click(); });
    connect(file->add("mnuFileSaveAsHTML", "Make &Web page"), &MenuItem::Click, this,
            [this] { mnuFileSaveAsHTML_Click(); });
    file->addSeparator("mnuFileSep1");
    connect(file->add("mnuPrintCurtainCards", "Print &Curtain Cards"), &MenuItem::Click, this,
            [this] { mnuPrintCurtainCards_Click(); });
    file->addSeparator("mnuRecentSep");
    // The item starts with a blank caption, and its handler is told its array index, 1, to know
    // which entry was chosen.
    auto* first = file->addArrayItem("mnuRecentFile", 1, "");
    connect(first, &MenuItem::Click, this, [this] { mnuRecentFile_Click(1); });
    file->addSeparator("mnuFileSep3");
    connect(file->add("mnuFileExit", "E&xit"), &MenuItem::Click, this, [this] { mnuFileExit_Click(); });

    auto* edit = addMenu(*this, "mnuEdit", "&Edit");
    auto* copy = edit->add("mnuCopy", "Copy");
    connect(copy->add("mnuCopyBoard", "Board (as XML)", "Ctrl+B"), &MenuItem::Click, this,
            [this] { mnuCopyBoard_Click(); });
    auto* copyHand = copy->add("mnuCopyHand", "&Hand (as XML)", "Ctrl+H");
    // Copying a hand needs a focused seat, and FocusedSeat starts at -1. SuitHolding_GotFocus
    // enables the item and puts the seat's name in its caption.
    copyHand->setEnabled(false);
    connect(copyHand, &MenuItem::Click, this, [this] { mnuCopyHand_Click(); });
    auto* paste = edit->add("mnuPaste", "Paste");
    connect(paste->add("mnuPasteBoard", "Paste XML hand data", "Ctrl+P"), &MenuItem::Click, this,
            [this] { mnuPasteBoard_Click(); });
    auto* pasteHand = paste->add("mnuPasteHand", "Paste North's hand");
    // Disabled for the same reason as copying a hand; the caption given here is replaced when a
    // suit box first gets the focus.
    pasteHand->setEnabled(false);
    connect(pasteHand, &MenuItem::Click, this, [this] { mnuPasteHand_Click(); });
    auto* swap = edit->add("mnuSwap", "&Swap hands");
    connect(swap->add("mnuSwapNS", "Swap North/South cards"), &MenuItem::Click, this, [this] { mnuSwapNS_Click(); });
    connect(swap->add("mnuSwapNEW", "Swap North/West cards"), &MenuItem::Click, this,
            [this] { mnuSwapNEW_Click(); });
    connect(swap->add("mnuSwapSEW", "Swap South/West cards"), &MenuItem::Click, this,
            [this] { mnuSwapSEW_Click(); });
    // Forwards to mnuToolsSwap_Click, so this item and the one in the Tools menu cannot drift
    // apart.
    connect(swap->add("mnuSwapEW", "Swap East/West cards"), &MenuItem::Click, this, [this] { mnuSwapEW_Click(); });
    auto* rotate = edit->add("mnuRotate", "&Rotate hands");
    // The three rotate items differ only in the code passed to RotateBoard: 0 for clockwise, 2 for
    // anticlockwise and 1 for the half turn.
    connect(rotate->add("mnuRotateClockwise", "&Clockwise round table"), &MenuItem::Click, this,
            [this] { mnuRotateClockwise_Click(); });
    connect(rotate->add("mnuRotateAnticlockwise", "&Anticlockwise round table"), &MenuItem::Click, this,
            [this] { mnuRotateAnticlockwise_Click(); });
    connect(rotate->add("mnuRotate180", "&North to South and East to West"), &MenuItem::Click, this,
            [this] { mnuRotate180_Click(); });

    auto* options = addMenu(*this, "mnuOptions", "&Options");
    connect(options->add("mnuAutoSave", "&Auto-save"), &MenuItem::Click, this, [this] { mnuAutoSave_Click(); });
    // Two choices give the four orders: whether South or the side seat is entered second, and
    // whether that side seat is West or East. The side left out is the hand that gets calculated.
    auto* order = options->add("mnuOrder", "&Data entry order");
    connect(order->add("mnuOrderNSW", "&North, South then West"), &MenuItem::Click, this,
            [this] { mnuOrderNSW_Click(); });
    connect(order->add("mnuOrderNWS", "North, &West then South"), &MenuItem::Click, this,
            [this] { mnuOrderNWS_Click(); });
    connect(order->add("mnuOrderNSE", "North, &South then East"), &MenuItem::Click, this,
            [this] { mnuOrderNSE_Click(); });
    connect(order->add("mnuOrderNES", "North, &East then South"), &MenuItem::Click, this,
            [this] { mnuOrderNES_Click(); });

    auto* tools = addMenu(*this, "mnuTools", "&Tools");
    connect(tools->add("mnuToolsSingle", "S&ingle Hand mode"), &MenuItem::Click, this,
            [this] { mnuToolsSingle_Click(); });
    connect(tools->add("mnuToolsSwap", "&Swap East/West cards"), &MenuItem::Click, this,
            [this] { mnuToolsSwap_Click(); });
    connect(tools->add("mnuSwapAll", "Swap E/W on &All boards"), &MenuItem::Click, this,
            [this] { mnuSwapAll_Click(); });
    connect(tools->add("mnuRandom", "&Random rotate or merge"), &MenuItem::Click, this,
            [this] { mnuRandom_Click(); });
    tools->addSeparator("mnuToolsSep1");
    connect(tools->add("mnuToolsRegister", "Register as &file handler"), &MenuItem::Click, this,
            [this] { mnuToolsRegister_Click(); });
}

namespace {
// A suit box holds thirteen cards whole ("AKQJ1098765432"); East stands a
// little to the left so that its boxes clear the card buttons.
constexpr int kHoldingWidth = 1680;
constexpr int kWestLeft = 330;
constexpr int kNorthLeft = 2130;
// East's boxes end at 4050 + 1680 = 5730, just short of the first card button column at 5760. Its
// suit signs start 300 further left, at 3750, just clear of the table's right edge at 2040 + 1695
// = 3735.
constexpr int kEastLeft = 4050;
// A spin of the session and box numbers: both arrows whole.
constexpr int kArrowsHeight = 435;
} // namespace

// Creates the controls at fixed positions and connects them. Index order matters: boxes 0 to 3 are
// North, 4 to 7 South and 8 to 11 the third seat, each in the order spades, hearts, diamonds,
// clubs, and the card entry code divides by 4 to get back seat and suit.
void frmMain::buildControls() {
    // Returns the label, so the caller can go on to set its border, font or wrapping.
    auto label = [this](const std::string& name, const std::string& caption, int left, int top, int width,
                        int height) {
        auto* l = addControl<Label>(name);
        l->setCaption(caption);
        Move(l, left, top, width, height);
        return l;
    };
    auto bold = [](QWidget* w, double points = 8.25) { setControlFont(w, "MS Sans Serif", points, true); };

    // The green table in the middle, under the board's labels.
    auto* table = addControl<QFrame>("Shape1");
    table->setAutoFillBackground(true);
    setBackColor(table, 0x0000C000);
    Move(table, 2040, 2040, 1695, 1575);
    int y = 2280;
    for (const char* name : {"lSession", "lbBoardNo", "lbDealer", "lbVulnerability"}) {
        auto* l = label(name, "", 2040, y, 1695, 255);
        l->setAlignment(2);
        // The labels are transparent so that the green table shows behind their text.
        l->setBackStyle(0);
        l->setUseMnemonic(false);
        bold(l);
        // Sets the position of the next label, not of this one: 2280 is followed by 2565, 2835 and
        // 3120. The name is wrapped in std::string because comparing two char pointers would
        // compare addresses.
        y = name == std::string("lSession") ? 2565 : name == std::string("lbBoardNo") ? 2835 : 3120;
    }

    bold(label("lbNorth", "North", kNorthLeft, 240, kHoldingWidth, 285));
    bold(label("lbSouth", "South", kNorthLeft, 3600, kHoldingWidth, 285));
    bold(label("lbWest", "West", kWestLeft, 1680, kHoldingWidth, 285));
    bold(label("lbEast", "East", kEastLeft, 1680, kHoldingWidth, 285));

    const int northTops[] = {600, 960, 1320, 1680};
    const int southTops[] = {3960, 4320, 4680, 5040};
    const int sideTops[] = {2040, 2400, 2760, 3120};
    // The Symbol font's suit signs: 170 spades, 169 hearts, 168 diamonds, 167 clubs.
    const char* const signs[] = {"\u00AA", "\u00A9", "\u00A8", "\u00A7"};
    // The sign lambda shares this counter by reference, so signs are numbered in the order of the
    // calls: 0 to 11 beside the suit boxes, then 12 to 15 beside the fourth hand.
    int signNo = 0;
    auto sign = [&](int left, int top, int suit) {
        auto* l = addControl<Label>("Suit(" + std::to_string(signNo++) + ")");
        l->setUseMnemonic(false);
        l->setCaption(symbolText(signs[suit]));
        setControlFont(l, "Symbol", 9.75, true);
        // Hearts (1) and diamonds (2) get the red of a colour value whose lowest byte is red;
        // spades and clubs stay black.
        setForeColor(l, suit == 1 || suit == 2 ? 0x000000C0 : 0);
        Move(l, left, top, 255, 255);
    };
    for (int i = 0; i < 12; ++i) {
        auto* box = addControl<TextBox>("SuitHolding(" + std::to_string(i) + ")");
        // For example, box 6 gives seat 1 and suit 2, South's diamonds, placed at top 4680. Seat 2
        // starts on the West side; PlaceThirdSeat can move it later.
        const int seat = i / 4, suit = i % 4;
        const int left = seat == 2 ? kWestLeft : kNorthLeft;
        const int top = seat == 0 ? northTops[suit] : seat == 1 ? southTops[suit] : sideTops[suit];
        Move(box, left, top, kHoldingWidth, 285);
        sign(seat == 2 ? 0 : 1800, top, suit);
        // Change also fires when code sets the text, which is why the card entry code guards its
        // own writes with Updating.
        connect(box, &TextBox::Change, this, [this, i] { SuitHolding_Change(i); });
        on(box).GotFocus = [this, i] { SuitHolding_GotFocus(i); };
        on(box).LostFocus = [this, i] { SuitHolding_LostFocus(i); };
    }
    // The fourth hand is calculated, so it is shown in labels that cannot be typed in. They share
    // the rows of the third seat's boxes, which lets the two trade places by changing only their
    // left edges.
    for (int i = 0; i < 4; ++i) {
        auto* l = addControl<Label>("FourthHand(" + std::to_string(i) + ")");
        l->setUseMnemonic(false);
        l->setBorderStyle(1);
        Move(l, kEastLeft, sideTops[i], kHoldingWidth, 285);
        sign(kEastLeft - 300, sideTops[i], i);
    }

    const int columns[] = {5760, 6120, 6480};
    for (int k = 0; k < 13; ++k) {
        auto* b = addControl<CommandButton>("CardButton(" + std::to_string(k) + ")");
        // kRanks runs upwards from the 2, so k = 12 is the ace.
        b->setCaption(std::string(1, kRanks[k]));
        b->setFocusPolicy(Qt::NoFocus);
        // "A" alone on the first row, then K Q J, T 9 8, 7 6 5, 4 3 2.
        const int fromTop = 12 - k;
        int left, top;
        if (fromTop == 0) {
            left = 5760;
            top = 1680;
        } else {
            // The ace is taken out first, so the rest count from fromTop - 1. The ten has k = 8
            // and fromTop 4, giving column 3 % 3 = 0 and row 3 / 3 = 1, at 5760, 2400; the 2 has
            // fromTop 12, giving column 2 and row 3, at 6480, 3120.
            left = columns[(fromTop - 1) % 3];
            top = 2040 + 360 * ((fromTop - 1) / 3);
        }
        Move(b, left, top, 255, 255);
        connect(b, &CommandButton::Click, this, [this, k] { CardButton_Click(k); });
    }
    auto* tabNext = addControl<CommandButton>("TabNext");
    tabNext->setCaption("\u2192");
    tabNext->setFocusPolicy(Qt::NoFocus);
    // Fills the rest of the ace's row: 6120 + 615 = 6735 is also the right edge of the third
    // button column, 6480 + 255.
    Move(tabNext, 6120, 1680, 615, 255);
    connect(tabNext, &CommandButton::Click, this, [this] { TabNext_Click(); });

    setControlFont(label("Label1", "Boards for which data has been entered:", 3840, 450, 2895, 285), "MS Sans Serif",
                   7.5);
    auto* stats = addControl<TextArea>("DataInput");
    stats->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Move(stats, 3840, 750, 2895, 825);

    label("Label2", "Session:", 3840, 0, 840, 255);
    auto* sessionNo = label("lSessionNo", "", 4680, 0, 360, 255);
    sessionNo->setBorderStyle(1);
    auto* sessionScroll = addControl<ScrollBar>("SessionScroll", nullptr, Qt::Vertical);
    // The session and box arrows are tall enough for both arrows whole.
    Move(sessionScroll, 5040, 0, 255, kArrowsHeight);
    label("Label3", "Box No:", 5340, 0, 780, 255);
    auto* boxNo = label("lBoxNo", "", 6120, 0, 360, 255);
    boxNo->setBorderStyle(1);
    auto* boxScroll = addControl<ScrollBar>("BoxScroll", nullptr, Qt::Vertical);
    Move(boxScroll, 6480, 0, 255, kArrowsHeight);
    connect(sessionScroll, &ScrollBar::Change, this, [this] { SessionScroll_Change(); });
    connect(boxScroll, &ScrollBar::Change, this, [this] { BoxScroll_Change(); });

    auto* whyNot = label("WhyNot", "", 3840, 4200, 2895, 615);
    whyNot->setBorderStyle(1);
    whyNot->setWordWrap(true);
    // Without this an ampersand in the message would be taken as a shortcut mark and not shown.
    whyNot->setUseMnemonic(false);

    label("Label4", "Board:", 4200, 4980, 700, 255);
    struct Nav {
        const char* name;
        const char* caption;
        int left;
    };
    // The buttons must exist before the control lookups below, which find them by these names.
    for (const Nav& n : {Nav{"PreviousBoard", "<", 4920}, Nav{"NextBoard", ">", 5280},
                         Nav{"firstBoard", "<<", 5760}, Nav{"lastBoard", ">>", 6240}}) {
        auto* b = addControl<CommandButton>(n.name);
        b->setCaption(n.caption);
        setControlFont(b, "MS Sans Serif", 13.5, true);
        Move(b, n.left, 4920, n.left == 4920 || n.left == 5280 ? 375 : 495, 375);
    }
    // As the default button this is what Enter presses, so a user can type a board and go on to
    // the next without the mouse.
    control<CommandButton>("NextBoard")->setDefault(true);
    connect(control<CommandButton>("NextBoard"), &CommandButton::Click, this, [this] { NextBoard_Click(); });
    connect(control<CommandButton>("PreviousBoard"), &CommandButton::Click, this,
            [this] { PreviousBoard_Click(); });
    connect(control<CommandButton>("firstBoard"), &CommandButton::Click, this, [this] { firstBoard_Click(); });
    connect(control<CommandButton>("lastBoard"), &CommandButton::Click, this, [this] { lastBoard_Click(); });

    Timer1 = new Timer("Timer1", this);
    Timer1->setInterval(100);
    // The timer starts stopped, so Timer1_Timer does not run until other code enables it.
    Timer1->setEnabled(false);
    connect(Timer1, &Timer::Tick, this, [this] { Timer1_Timer(); });

    setClientSize(6825, 5355);
    // Must follow setClientSize, as it freezes whatever size the window has at that moment.
    setFixedSize(size());
}
