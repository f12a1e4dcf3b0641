/*
 * Builds the keypad window in twips and ties each button, menu item and timer tick to a method of
 * console_, which holds the logic. The console answers through the ConsoleHost methods here, which
 * redraw the display, run the timer or open a dialog. The dialog methods share one pattern: create
 * the dialog on first use, call Initialise, show it modally and then read its public members.
 * Because Show blocks until the dialog closes, those members hold the user's answer by the time
 * they are read. Form_Load must run before help is asked for, as it sets the help file that
 * ShowHelp passes on.
 */
#include "Padwick/ui/frmBridgemate.h"

#include "Padwick/ui/Dialogs.h"
#include "platform/forms/App.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Events.h"
#include "platform/forms/Help.h"
#include "platform/forms/Units.h"
#include "platform/fs/Paths.h"
#include "platform/version/VersionInfo.h"

#include <QColor>
#include <QFont>
#include <QPalette>


using namespace dz::forms;

namespace padwick::ui {

namespace {
// The keys are wide enough for "Cancel" and "K Pass", the display for its
// longest line ("Brd 11: 7NTXX W -13").
constexpr int kButton = 705;    // twips, square
// Leaves a gap of 810 - 705 = 105 twips between neighbouring buttons.
constexpr int kPitch = 810;     // twips between buttons
constexpr int kMargin = 120;
constexpr int kDisplayHeight = 1050;
// An address inside the running program, by which it finds its own file.
void programAnchor() {}
} // namespace

// console_ is handed this window before any control exists, since it is initialised ahead of the
// pointers to them. Host calls that touch controls therefore work only once the body below has
// run.
frmBridgemate::frmBridgemate(ScoringLinkFactory linkFactory)
    : Form("frmBridgemate"), console_(*this, std::move(linkFactory)) {
    // A fixed single border without minimise or maximise boxes.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setBackColor(client(), 0xFFFFFF);
    // Lets the form's key handlers see a key before the focused button does; without it typed
    // cards and digits would go to whichever button was used last.
    setKeyPreview(true);
    setCaption("Padwick");

    // Five columns: four steps of 810 and one button of 705 make 3945 twips, the width of the
    // display as well.
    const int width = 4 * kPitch + kButton;
    Output = addControl<Frame>("Output");
    Move(Output, kMargin, kMargin / 2, width, kDisplayHeight);
    for (int i = 0; i < 2; ++i) {
        DisplayLine[i] = addControl<Label>("DisplayLine(" + std::to_string(i) + ")", Output);
        // An ampersand in a display text is drawn as it is instead of underlining the next letter.
        DisplayLine[i]->setUseMnemonic(false);
        setControlFont(DisplayLine[i], "Courier", 15, true);
        Move(DisplayLine[i], 60, 180 + i * 400, width - 120, 380);
    }

    const int top = kMargin / 2 + kDisplayHeight + kMargin;
    // Makes a suit key in row 0 with a larger symbol. Red is set in the button's own palette, so
    // the other keys keep their text colour.
    auto suit = [&](const char* name, const char* symbol, int col, bool red) {
        CommandButton* b = keypadButton(name, symbol, 0, col);
        QFont f = b->font();
        f.setPointSize(18);
        b->setFont(f);
        if (red) {
            QPalette p = b->palette();
            p.setColor(QPalette::ButtonText, QColor(200, 0, 0));
            b->setPalette(p);
        }
        return b;
    };
    struct Key {
        CommandButton* button;
        Button value;
    };
    std::vector<Key> keys = {
        {suit("Clubs", "\u2663", 0, false), Button::Clubs},
        {suit("Diamonds", "\u2666", 1, true), Button::Diamonds},
        {suit("Hearts", "\u2665", 2, true), Button::Hearts},
        {suit("Spades", "\u2660", 3, false), Button::Spades},
        {keypadButton("NoTrump", "NT", 0, 4), Button::NoTrump},
        {keypadButton("Plus", "J +", 1, 3), Button::Plus},
        {keypadButton("Minus", "Q -", 1, 4), Button::Minus},
        {keypadButton("Pass", "K Pass", 2, 3), Button::Pass},
        {keypadButton("Equals", "A =", 2, 4), Button::Equals},
        {keypadButton("Redouble", "XX", 3, 3), Button::Redouble},
        {keypadButton("Double", "X", 3, 4), Button::Double},
        {keypadButton("NS", "N/S", 4, 0), Button::NS},
        {keypadButton("EW", "E/W", 4, 2), Button::EW},
        {keypadButton("Cancel", "Cancel", 4, 3), Button::Cancel},
    };
    OK = keypadButton("OK", "OK", 4, 4);
    OK->setDefault(true);
    keys.push_back({OK, Button::OK});
    // The value is copied into the handler, because keys and k are gone when the constructor ends
    // while the handler lives as long as the button.
    for (const Key& k : keys)
        connect(k.button, &CommandButton::Click, this, [this, v = k.value] { console_.ButtonClick(v); });
    // Row and column for each digit, indexed by the digit itself. Digit 7 has {3, 0}, so it sits
    // at left 120 and top 1230 + 3 * 810 = 3660; 0 goes between N/S and E/W in the bottom row.
    const int digitPlace[10][2] = {{4, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}};
    for (int d = 0; d <= 9; ++d) {
        CommandButton* b = keypadButton(("NumberButton(" + std::to_string(d) + ")").c_str(),
                                        std::to_string(d).c_str(), digitPlace[d][0], digitPlace[d][1]);
        connect(b, &CommandButton::Click, this, [this, d] { console_.NumberButtonClick(d); });
    }

    Timer1 = new Timer("Timer1", this);
    // Stays off until the console asks for it through StartTimer.
    Timer1->setEnabled(false);
    connect(Timer1, &Timer::Tick, this, [this] { console_.TimerTick(); });

    MenuItem* info = addMenu(*this, "mnuInfo", "&Info");
    connect(info->add("mnuInfoStatus", "&Status"), &MenuItem::Click, this, [this] { console_.mnuInfoStatus(); });
    connect(info->add("mnuInfoNext", "&Next Unplayed Board"), &MenuItem::Click, this,
            [this] { console_.mnuInfoNext(); });
    // Kept in a member because PopupDirectorMenu opens this same menu as a pop-up.
    DirectorsMenu = addMenu(*this, "DirectorsMenu", "&Director");
    auto item = [&](const char* name, const char* caption, void (Console::*fn)()) {
        connect(DirectorsMenu->add(name, caption), &MenuItem::Click, this, [this, fn] { (console_.*fn)(); });
    };
    item("mnuReset", "&0 Reset Unit", &Console::mnuReset);
    item("mnuArbitral", "&1 Arbitral Score", &Console::mnuArbitral);
    item("mnuDelete", "&2 Delete Result", &Console::mnuDelete);
    item("mnuView", "&3 View Settings", &Console::mnuView);
    item("mnuUnscored", "&4 View Boards Not Scored", &Console::mnuUnscored);
    DirectorsMenu->addSeparator("mnuSep1");
    item("mnuDirSkip", "Skip to &Round", &Console::mnuDirSkip);
    item("mnuBackRound", "&Back one round", &Console::mnuBackRound);
    DirectorsMenu->addSeparator("mnuSep2");
    item("mnuSetup", "&Set-up", &Console::mnuSetup);
    item("mnuDirSetPassword", "Set &Password", &Console::mnuDirSetPassword);
    item("mnuDiag", "Diagnostics", &Console::mnuDiag);
    MenuItem* help = addMenu(*this, "mnuHelp", "&Help");
    connect(help->add("mnuHelpContents", "&Contents"), &MenuItem::Click, this, [this] { console_.mnuHelpContents(); });
    connect(help->add("mnuHelpIndex", "&Index"), &MenuItem::Click, this, [this] { console_.mnuHelpIndex(); });

    // The client area ends one margin beyond the last column and row: 2 * 120 + 3945 = 4185 twips
    // wide and 1230 + 3240 + 705 + 120 = 5295 high. The size is then fixed, as nothing here is
    // laid out again later.
    setClientSize(2 * kMargin + width, top + 4 * kPitch + kButton + kMargin);
    setFixedSize(size());
}

// Defined here and not in the header, because destroying the unique_ptr members needs the complete
// dialog classes, which the header only declares.
frmBridgemate::~frmBridgemate() = default;

// Places a button by its row and column, both counted from 0 at the top left below the display.
// The constructor sets OK and the suit fonts on the pointer it returns.
CommandButton* frmBridgemate::keypadButton(const char* name, const char* caption, int row, int col) {
    auto* b = addControl<CommandButton>(name);
    b->setCaption(caption);
    b->setFocusPolicy(Qt::StrongFocus);
    Move(b, kMargin + col * kPitch, kMargin / 2 + kDisplayHeight + kMargin + row * kPitch, kButton, kButton);
    return b;
}

// Shows the version as major, minor and revision, so 2, 5 and 13 give "Padwick vn 2.5.13"; without
// readable version information the caption is the bare prefix. The console loads last, so a
// caption it sets through SetCaption meanwhile replaces this one.
void frmBridgemate::Form_Load() {
    std::string version = "Padwick vn ";
    const auto self = dz::fs::hostPath(dz::fs::moduleFileOf(reinterpret_cast<const void*>(&programAnchor)));
    if (auto info = dz::ver::readVersionInfo(self)) {
        version += std::to_string(info->fileMajor) + "." + std::to_string(info->fileMinor) + "." +
                   std::to_string(info->fileRevision);
    }
    setCaption(version);
    setAppHelpFile(dz::fs::programFolder() + "\\padwick.hlp");
    console_.Form_Load();
}

void frmBridgemate::Form_Unload(int& cancel) {
    // Closing the console closes every other window of the program.
    for (Form* f : dz::forms::forms())
        if (f != this) f->Unload();
    // Keeps further ticks from reaching the console after its window has closed.
    Timer1->setEnabled(false);
}

// Pulls both lines afresh from the console, so nothing about the display is stored here. Alignment
// 2 is passed on, while any other value is drawn as 0.
void frmBridgemate::Redraw() {
    for (int i = 0; i < 2; ++i) {
        DisplayLine[i]->setCaption(console_.DisplayText(i));
        DisplayLine[i]->setAlignment(console_.DisplayAlignment(i) == 2 ? 2 : 0);
    }
}

void frmBridgemate::SetCaption(const std::string& caption) { setCaption(caption); }

void frmBridgemate::StartTimer(int milliseconds) {
    // The interval is set before the timer is enabled, so the first tick already follows the new
    // one.
    Timer1->setInterval(milliseconds);
    Timer1->setEnabled(true);
}

void frmBridgemate::StopTimer() { Timer1->setEnabled(false); }

void frmBridgemate::FocusOK() {
    // A button that is not on screen cannot usefully take the focus, for instance before the
    // window is shown.
    if (OK->isVisible()) OK->setFocus();
}

// Goes through Form_Unload, so the other windows close and the timer stops on this path too.
void frmBridgemate::EndProgram() { Unload(); }

void frmBridgemate::SetBackRoundEnabled(bool on) { menuItem(*this, "mnuBackRound")->setEnabled(on); }

// Sets the items before opening the menu, since the user sees them at once. They are the same
// items as in the menu bar, so the states apply there as well.
void frmBridgemate::PopupDirectorMenu(const DirectorMenuState& state) {
    menuItem(*this, "mnuDelete")->setEnabled(state.DeleteEnabled);
    menuItem(*this, "mnuUnscored")->setEnabled(state.UnscoredEnabled);
    menuItem(*this, "mnuArbitral")->setEnabled(state.ArbitralEnabled);
    PopupMenu(*this, DirectorsMenu);
}

std::optional<std::vector<RoundRecord>> frmBridgemate::AskMovementBasics(std::int16_t table) {
    if (!movementBasics_) movementBasics_ = std::make_unique<frmMovementBasics>();
    movementBasics_->Initialise(table);
    movementBasics_->Show(vbModal, this);
    if (movementBasics_->Cancelled) return std::nullopt;
    return movementBasics_->Movement;
}

// Passes both flags on as they are: a cancelled set-up is still reported together with its
// AnyChanges value, unlike the Ask methods, which reduce a cancel to an empty result.
SetupOutcome frmBridgemate::ShowSetup(bool directLinkPossible, bool warnBeforeChanging) {
    if (!setup_) setup_ = std::make_unique<frmSetup>();
    setup_->Initialise(directLinkPossible, warnBeforeChanging);
    setup_->Show(vbModal, this);
    return SetupOutcome{setup_->Cancelled, setup_->AnyChanges};
}

void frmBridgemate::ShowAllResults(const ShowAllReport& report) {
    if (!showAll_) showAll_ = std::make_unique<frmShowAll>();
    showAll_->Initialise(report);
    showAll_->Show(vbModal, this);
}

// An empty optional means the dialog was cancelled; a confirmed but blank entry comes back as an
// empty string, so callers can tell the two apart.
std::optional<std::string> frmBridgemate::AskDirectorPassword() {
    if (!checkPwd_) checkPwd_ = std::make_unique<frmCheckDirectorPwd>();
    checkPwd_->Initialise();
    checkPwd_->Show(vbModal, this);
    if (checkPwd_->Cancelled) return std::nullopt;
    std::string typed = std::move(checkPwd_->Typed);
    // A moved-from string may hold anything, so it is emptied explicitly.
    checkPwd_->Typed.clear();
    return typed;
}

void frmBridgemate::ShowSetDirectorPassword() {
    if (!setPwd_) setPwd_ = std::make_unique<frmSetDirectorPassword>();
    setPwd_->Initialise();
    setPwd_->Show(vbModal, this);
}

std::optional<std::int16_t> frmBridgemate::AskSkipRound(const std::vector<SkipItem>& items) {
    if (!skipToRound_) skipToRound_ = std::make_unique<frmSkipToRound>();
    skipToRound_->Initialise(items);
    skipToRound_->Show(vbModal, this);
    if (skipToRound_->Cancelled) return std::nullopt;
    return skipToRound_->SelectedRound;
}

std::optional<std::int16_t> frmBridgemate::AskBoardToDelete(const std::vector<std::int16_t>& boards) {
    if (!deleteScore_) deleteScore_ = std::make_unique<frmDeleteScore>();
    deleteScore_->Initialise(boards);
    deleteScore_->Show(vbModal, this);
    return deleteScore_->Chosen;
}

void frmBridgemate::ShowHelp(int command) {
    CommonDialog cdlg;
    cdlg.CancelError = true;
    cdlg.HelpFile = appHelpFile();
    cdlg.HelpCommand = command;
    cdlg.ShowHelp();
}

void frmBridgemate::Form_KeyDown(int& keyCode, int) {
    // F1 is the status box (on its release), not the program's help.
    if (keyCode == vbKeyF1) keyCode = 0;
}

void frmBridgemate::Form_KeyPress(int& keyAscii) {
    // Enter is left to the focused button (OK after every keypad button).
    if (keyAscii == 13) return;
    // Every other character goes to the console, and zeroing the code afterwards keeps the focused
    // button from acting on it a second time.
    console_.KeyPress(keyAscii);
    keyAscii = 0;
}

void frmBridgemate::Form_KeyUp(int& keyCode, int shift) {
    // Delete, F1 and F12 (F1 + 11) produce no character for Form_KeyPress, so they are picked up
    // on release.
    if (keyCode == vbKeyDelete || keyCode == vbKeyF1 || keyCode == vbKeyF1 + 11) {
        console_.KeyUp(keyCode);
        keyCode = 0;
    }
}

} // namespace padwick::ui
