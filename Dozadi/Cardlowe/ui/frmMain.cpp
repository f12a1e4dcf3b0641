#include "Cardlowe/ui/frmMain.h"

#include "Cardlowe/model/BoardLabels.h"
#include "Cardlowe/ui/CurtainCards.h"
#include "Cardlowe/ui/Globals.h"
#include "Cardlowe/ui/RecentFileList.h"
#include "Cardlowe/ui/WebPage.h"
#include "Cardlowe/ui/frmErrors.h"
#include "Cardlowe/ui/frmHTMLSettings.h"
#include "Cardlowe/ui/frmOverwriteBoardPrompt.h"
#include "Cardlowe/ui/frmRandom.h"
#include "Cardlowe/ui/frmRegister.h"
#include "Cardlowe/ui/frmShowOneHand.h"
#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Printer.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Units.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"
#include "platform/shell/Shell.h"
#include "platform/version/VersionInfo.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"
#include "shared/forms/frmProgramFilesWarning.h"

#include <QFrame>

#include <array>

using namespace dz::forms;
using namespace cardlowe;
using Registry::HKEY_CURRENT_USER;

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kSuitNames[] = {"Spades", "Hearts", "Diamonds", "Clubs"};
constexpr const char* kSeatNames[] = {"North", "South", "Last"};
constexpr const char* kRanks = "23456789TJQKA";

std::string regString(const char* name, const std::string& def) {
    return Registry::GetRegString(HKEY_CURRENT_USER, kProgramKey, name, def);
}

std::string fileErrorText(const std::error_code& ec) {
    return dz::rt::errorDescription(dz::fs::vbErrorNumber(ec));
}

} // namespace

namespace cardlowe {

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& a : arguments) {
        if (!line.empty()) line += ' ';
        if (a.find(' ') != std::string::npos)
            line += "\"" + a + "\"";
        else
            line += a;
    }
    return line;
}

} // namespace cardlowe

frmMain::frmMain(QWidget* parent) : Form("frmMain", parent) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buildMenus();
    buildControls();
    overwritePrompt_ = std::make_unique<frmOverwriteBoardPrompt>();
    errors_ = std::make_unique<frmErrors>();
    TheHands.SetOverwritePrompt([this](const cHand& board, int box, int session) {
        overwritePrompt_->Initialise(board.BoardNo, box, session);
        overwritePrompt_->Show(vbModal, this);
        return OverwriteAnswer{overwritePrompt_->OverwriteThisBoard, overwritePrompt_->NewOptionSetting};
    });
    TheHands.SetConfirmPrompt([](const std::string& title, const std::string& text) {
        return MsgBox(text, vbOKCancel | vbInformation, title) == vbOK;
    });
}

frmMain::~frmMain() = default;

frmShowOneHand& frmMain::viewer() {
    if (!viewer_) viewer_ = std::make_unique<frmShowOneHand>();
    return *viewer_;
}

frmRandom& frmMain::randomForm() {
    if (!random_) random_ = std::make_unique<frmRandom>();
    return *random_;
}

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
    auto* first = file->addArrayItem("mnuRecentFile", 1, "");
    connect(first, &MenuItem::Click, this, [this] { mnuRecentFile_Click(1); });
    file->addSeparator("mnuFileSep3");
    connect(file->add("mnuFileExit", "E&xit"), &MenuItem::Click, this, [this] { mnuFileExit_Click(); });

    auto* edit = addMenu(*this, "mnuEdit", "&Edit");
    auto* copy = edit->add("mnuCopy", "Copy");
    connect(copy->add("mnuCopyBoard", "Board (as XML)", "Ctrl+B"), &MenuItem::Click, this,
            [this] { mnuCopyBoard_Click(); });
    auto* copyHand = copy->add("mnuCopyHand", "&Hand (as XML)", "Ctrl+H");
    copyHand->setEnabled(false);
    connect(copyHand, &MenuItem::Click, this, [this] { mnuCopyHand_Click(); });
    auto* paste = edit->add("mnuPaste", "Paste");
    connect(paste->add("mnuPasteBoard", "Paste XML hand data", "Ctrl+P"), &MenuItem::Click, this,
            [this] { mnuPasteBoard_Click(); });
    auto* pasteHand = paste->add("mnuPasteHand", "Paste North's hand");
    pasteHand->setEnabled(false);
    connect(pasteHand, &MenuItem::Click, this, [this] { mnuPasteHand_Click(); });
    auto* swap = edit->add("mnuSwap", "&Swap hands");
    connect(swap->add("mnuSwapNS", "Swap North/South cards"), &MenuItem::Click, this, [this] { mnuSwapNS_Click(); });
    connect(swap->add("mnuSwapNEW", "Swap North/West cards"), &MenuItem::Click, this,
            [this] { mnuSwapNEW_Click(); });
    connect(swap->add("mnuSwapSEW", "Swap South/West cards"), &MenuItem::Click, this,
            [this] { mnuSwapSEW_Click(); });
    connect(swap->add("mnuSwapEW", "Swap East/West cards"), &MenuItem::Click, this, [this] { mnuSwapEW_Click(); });
    auto* rotate = edit->add("mnuRotate", "&Rotate hands");
    connect(rotate->add("mnuRotateClockwise", "&Clockwise round table"), &MenuItem::Click, this,
            [this] { mnuRotateClockwise_Click(); });
    connect(rotate->add("mnuRotateAnticlockwise", "&Anticlockwise round table"), &MenuItem::Click, this,
            [this] { mnuRotateAnticlockwise_Click(); });
    connect(rotate->add("mnuRotate180", "&North to South and East to West"), &MenuItem::Click, this,
            [this] { mnuRotate180_Click(); });

    auto* options = addMenu(*this, "mnuOptions", "&Options");
    connect(options->add("mnuAutoSave", "&Auto-save"), &MenuItem::Click, this, [this] { mnuAutoSave_Click(); });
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

void frmMain::buildControls() {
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
        l->setBackStyle(0);
        l->setUseMnemonic(false);
        bold(l);
        y = name == std::string("lSession") ? 2565 : name == std::string("lbBoardNo") ? 2835 : 3120;
    }

    bold(label("lbNorth", "North", 2160, 240, 1455, 285));
    bold(label("lbSouth", "South", 2160, 3600, 1455, 285));
    bold(label("lbWest", "West", 360, 1680, 1455, 285));
    bold(label("lbEast", "East", 4200, 1680, 1455, 285));

    const int northTops[] = {600, 960, 1320, 1680};
    const int southTops[] = {3960, 4320, 4680, 5040};
    const int sideTops[] = {2040, 2400, 2760, 3120};
    // The Symbol font's suit signs: 170 spades, 169 hearts, 168 diamonds, 167 clubs.
    const char* const signs[] = {"\u00AA", "\u00A9", "\u00A8", "\u00A7"};
    int signNo = 0;
    auto sign = [&](int left, int top, int suit) {
        auto* l = addControl<Label>("Suit(" + std::to_string(signNo++) + ")");
        l->setUseMnemonic(false);
        l->setCaption(symbolText(signs[suit]));
        setControlFont(l, "Symbol", 9.75, true);
        setForeColor(l, suit == 1 || suit == 2 ? 0x000000C0 : 0);
        Move(l, left, top, 255, 255);
    };
    for (int i = 0; i < 12; ++i) {
        auto* box = addControl<TextBox>("SuitHolding(" + std::to_string(i) + ")");
        const int seat = i / 4, suit = i % 4;
        const int left = seat == 2 ? 360 : 2160;
        const int top = seat == 0 ? northTops[suit] : seat == 1 ? southTops[suit] : sideTops[suit];
        Move(box, left, top, 1455, 285);
        sign(seat == 2 ? 0 : 1800, top, suit);
        connect(box, &TextBox::Change, this, [this, i] { SuitHolding_Change(i); });
        on(box).GotFocus = [this, i] { SuitHolding_GotFocus(i); };
        on(box).LostFocus = [this, i] { SuitHolding_LostFocus(i); };
    }
    for (int i = 0; i < 4; ++i) {
        auto* l = addControl<Label>("FourthHand(" + std::to_string(i) + ")");
        l->setUseMnemonic(false);
        l->setBorderStyle(1);
        Move(l, 4200, sideTops[i], 1455, 285);
        sign(3840, sideTops[i], i);
    }

    const int columns[] = {5760, 6120, 6480};
    for (int k = 0; k < 13; ++k) {
        auto* b = addControl<CommandButton>("CardButton(" + std::to_string(k) + ")");
        b->setCaption(std::string(1, kRanks[k]));
        b->setFocusPolicy(Qt::NoFocus);
        // "A" alone on the first row, then K Q J, T 9 8, 7 6 5, 4 3 2.
        const int fromTop = 12 - k;
        int left, top;
        if (fromTop == 0) {
            left = 5760;
            top = 1680;
        } else {
            left = columns[(fromTop - 1) % 3];
            top = 2040 + 360 * ((fromTop - 1) / 3);
        }
        Move(b, left, top, 255, 255);
        connect(b, &CommandButton::Click, this, [this, k] { CardButton_Click(k); });
    }
    auto* tabNext = addControl<CommandButton>("TabNext");
    tabNext->setCaption("\u2192");
    tabNext->setFocusPolicy(Qt::NoFocus);
    Move(tabNext, 6120, 1680, 615, 255);
    connect(tabNext, &CommandButton::Click, this, [this] { TabNext_Click(); });

    setControlFont(label("Label1", "Boards for which data has been entered:", 3840, 300, 2895, 285), "MS Sans Serif",
                   7.5);
    auto* stats = addControl<TextArea>("DataInput");
    stats->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Move(stats, 3840, 600, 2895, 975);

    label("Label2", "Session:", 3840, 0, 840, 255);
    auto* sessionNo = label("lSessionNo", "", 4680, 0, 360, 255);
    sessionNo->setBorderStyle(1);
    auto* sessionScroll = addControl<ScrollBar>("SessionScroll", nullptr, Qt::Vertical);
    Move(sessionScroll, 5040, 0, 255, 255);
    label("Label3", "Box No:", 5280, 0, 840, 255);
    auto* boxNo = label("lBoxNo", "", 6120, 0, 360, 255);
    boxNo->setBorderStyle(1);
    auto* boxScroll = addControl<ScrollBar>("BoxScroll", nullptr, Qt::Vertical);
    Move(boxScroll, 6480, 0, 255, 255);
    connect(sessionScroll, &ScrollBar::Change, this, [this] { SessionScroll_Change(); });
    connect(boxScroll, &ScrollBar::Change, this, [this] { BoxScroll_Change(); });

    auto* whyNot = label("WhyNot", "", 3720, 4200, 2895, 615);
    whyNot->setBorderStyle(1);
    whyNot->setWordWrap(true);
    whyNot->setUseMnemonic(false);

    label("Label4", "Board:", 4200, 4980, 700, 255);
    struct Nav {
        const char* name;
        const char* caption;
        int left;
    };
    for (const Nav& n : {Nav{"PreviousBoard", "<", 4920}, Nav{"NextBoard", ">", 5280},
                         Nav{"firstBoard", "<<", 5760}, Nav{"lastBoard", ">>", 6240}}) {
        auto* b = addControl<CommandButton>(n.name);
        b->setCaption(n.caption);
        setControlFont(b, "MS Sans Serif", 13.5, true);
        Move(b, n.left, 4920, n.left == 4920 || n.left == 5280 ? 375 : 495, 375);
    }
    control<CommandButton>("NextBoard")->setDefault(true);
    connect(control<CommandButton>("NextBoard"), &CommandButton::Click, this, [this] { NextBoard_Click(); });
    connect(control<CommandButton>("PreviousBoard"), &CommandButton::Click, this,
            [this] { PreviousBoard_Click(); });
    connect(control<CommandButton>("firstBoard"), &CommandButton::Click, this, [this] { firstBoard_Click(); });
    connect(control<CommandButton>("lastBoard"), &CommandButton::Click, this, [this] { lastBoard_Click(); });

    Timer1 = new Timer("Timer1", this);
    Timer1->setInterval(100);
    Timer1->setEnabled(false);
    connect(Timer1, &Timer::Tick, this, [this] { Timer1_Timer(); });

    setClientSize(6825, 5355);
    setFixedSize(size());
}

// ---------------------------------------------------------------- start-up

void frmMain::Form_Load() {
    LastSuitBox = -1;
    FocusedSeat = -1;
    FirstOpen = true;
    setAppHelpFile(BridgeShares::AppendToPath(dz::fs::programFolder(), "brannock.hlp", "\\"));

    dz::ver::VersionInfo version;
    if (auto info = dz::ver::readVersionInfo(dz::fs::hostPath(dz::fs::moduleFileOf(this))); info) version = *info;
    // The program's revision is the fourth part of its file version.
    setCaption("Dozadi Cardlowe.  Vn. " + std::to_string(version.fileMajor) + "." +
               std::to_string(version.fileMinor) + "." + std::to_string(version.fileRevision));

    Updating = true;
    Navigating = false;
    auto* boxScroll = control<ScrollBar>("BoxScroll");
    auto* sessionScroll = control<ScrollBar>("SessionScroll");
    // The up arrow raises the value: the top end is the maximum.
    boxScroll->setRange(26, 0);
    sessionScroll->setRange(99, 1);
    sessionScroll->setValue(1);
    control<Label>("lSessionNo")->setCaption("1");
    ThirdSeatLeft = Left(control<TextBox>("SuitHolding", 8));
    FourthHandLeft = Left(control<Label>("FourthHand", 0));
    Updating = false;
    DataChanged = false;

    mnuFileNew_Click();

    for (int n = 2; n <= RecentFileList::kMaxRecentFiles; ++n) {
        auto* item = loadMenuItem(*this, "mnuRecentFile", n);
        connect(item, &MenuItem::Click, this, [this, n] { mnuRecentFile_Click(n); });
    }
    RecentFileList::LoadRecentFiles(kProgramKey);
    ShowRecentFiles();

    if (!programFilesWarning_) programFilesWarning_ = std::make_unique<frmProgramFilesWarning>();
    const std::string dataFolder = programFilesWarning_->GetBrannockDefaultDataDirectory(false);
    FileFolder = regString("File Folder", BridgeShares::AppendToPath(dataFolder, "Hands", "\\"));
    HTMLFolder = regString("HTML Folder", BridgeShares::AppendToPath(dataFolder, "HTML", "\\"));
    PBNFolder = regString("PBN Folder", BridgeShares::AppendToPath(dataFolder, "PBN", "\\"));
    LastHTMLFile = regString("Last HTML File", "");
    CurrentFileName.clear();

    struct Moved {
        std::string* folder;
        const char* target;
        const char* setting;
    };
    bool anyMoved = false;
    for (const Moved& m : {Moved{&FileFolder, "Dozadi\\Hands", "File Folder"},
                           Moved{&HTMLFolder, "Dozadi\\HTML", "HTML Folder"},
                           Moved{&PBNFolder, "Dozadi\\PBN", "PBN Folder"}}) {
        if (programFilesWarning_->CheckCopy(this, *m.folder, m.target)) {
            Registry::SetRegString(HKEY_CURRENT_USER, kProgramKey, m.setting, *m.folder);
            anyMoved = true;
        }
    }
    if (anyMoved) {
        const frmProgramFilesWarning& w = *programFilesWarning_;
        const int copied = w.TotalFilesCopied, present = w.AlreadyExisted, failed = w.CopyFailures;
        std::string text = "Files copied: " + std::to_string(copied) + kCrLf +
                           "Files not copied because already in output folder: " + std::to_string(present) + kCrLf +
                           "Copy failures: " + std::to_string(failed) + kCrLf + kCrLf +
                           "Your default save locations have been reset to folders within " + w.Destination;
        if (present + failed > 0) {
            const bool one = present + failed == 1;
            text += std::string(kCrLf) + kCrLf + "You should check the original location to ascertain which " +
                    (one ? "file was" : "files were") + " not copied.  You may have to copy " +
                    (one ? "it" : "them") + " manually.";
        }
        if (copied > 0)
            text += std::string(kCrLf) + kCrLf + "Note that no files have been deleted from their original location under " +
                    w.ProgramFiles +
                    ".  When you are satisfied that all files have been copied successfully you are advised to "
                    "delete the originals to free up disc space.";
        MsgBox(text, vbInformation, "Default Folders Reset");
    }

    Updating = true;
    const std::int32_t options = Registry::GetRegNumber(HKEY_CURRENT_USER, kProgramKey, "Options", 0);
    menuItem(*this, "mnuAutoSave")->setChecked((options & 1) != 0);
    Updating = false;

    AutoSaveFile.clear();
    ShowBoard(nullptr, false);
    LoadEntryOrder();
    ShowStats();

    std::string line = dz::rt::Trim(commandLine_);
    std::string filePart;
    const std::string head = dz::rt::LCase(line.substr(0, 2));
    if (head == "-s" || head == "/s") {
        SingleHandMode = true;
        filePart = dz::rt::Trim(line.substr(2));
    } else {
        SingleHandMode = false;
        filePart = line;
    }
    ShowEntryControls();
    if (filePart.size() > 1 && filePart[0] == '"') filePart = filePart.substr(1, filePart.size() - 2);
    if (!filePart.empty()) {
        cDlg.FileName = filePart;
        RememberFolder();
        RecentFileList::AddRecentFile(kProgramKey, filePart);
        ShowRecentFiles();
        ReadHandsFile(filePart);
    }
    Timer1->setEnabled(true);
    if (SingleHandMode) RunSingleHandViewer();
}

void frmMain::RunSingleHandViewer() {
    SingleHandMode = true;
    ShowEntryControls();
    frmShowOneHand& v = viewer();
    v.Initialise(&TheHands, control<ScrollBar>("SessionScroll")->Value(), control<ScrollBar>("BoxScroll")->Value());
    v.Show(vbModal, this);
    if (v.KillApp) {
        SingleHandMode = false;
        Unload();
    } else {
        SingleHandMode = false;
        ShowEntryControls();
    }
}

void frmMain::Timer1_Timer() {
    Timer1->setEnabled(false);
    LoadEntryOrder();
    try {
        ShowFourthHand();
    } catch (const dz::com::Error&) {
    }
}

void frmMain::Form_QueryUnload(int& cancel, int unloadMode) {
    while (DataChanged) {
        const int answer = MsgBox(std::string("Data has been entered since the last save.") + kCrLf +
                                      "Do you want to save the hands before closing?",
                                  vbYesNoCancel | vbQuestion, "Cardlowe Closing Down");
        if (answer == vbCancel) {
            cancel = 1;
            return;
        }
        if (answer == vbNo) return;
        mnuFileSave_Click();
    }
}

void frmMain::Form_Unload(int& cancel) {
    for (Form* f : forms())
        if (f != this) f->Unload();
}

void frmMain::mnuFileExit_Click() { Unload(); }

// ---------------------------------------------------------------- card entry

void frmMain::TidyHoldingBox(int index, bool commit) {
    if (Updating) return;
    auto* box = control<TextBox>("SuitHolding", index);
    const TidiedSuit tidy = TidySuitText(box->Text(), box->SelStart(), box->SelLength(), commit);
    if (tidy.dropped) Beep();
    if (tidy.text != box->Text()) {
        Updating = true;
        box->setText(tidy.text);
        box->setSelStart(tidy.selStart);
        box->setSelLength(tidy.selLength);
        Updating = false;
    }
    if (!tidy.text.empty() && tidy.text.back() == '1') return;
    if (TheHands.CurrentBoard().UpdateHolding(kSeatNames[index / 4], kSuitNames[index % 4], tidy.text))
        DataChanged = true;
    try {
        ShowFourthHand();
    } catch (const dz::com::Error&) {
    }
}

void frmMain::SuitHolding_Change(int index) { TidyHoldingBox(index, false); }

void frmMain::SuitHolding_GotFocus(int index) {
    FocusedSeat = index / 4;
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
    const bool present = text.find(rank) != std::string::npos || (rank == 'T' && text.find("10") != std::string::npos);
    if (!present) box->setText(box->Text() + std::string(1, rank));
    box->setFocus();
    box->setSelStart(static_cast<int>(box->Text().size()));
}

void frmMain::TabNext_Click() {
    if (LastSuitBox == -1) return;
    const int next = TabIndex(control<TextBox>("SuitHolding", LastSuitBox)) + 1;
    for (int i = 0; i < 12; ++i) {
        auto* box = control<TextBox>("SuitHolding", i);
        if (TabIndex(box) == next) {
            box->setFocus();
            return;
        }
    }
}

void frmMain::commitAllBoxes() {
    for (int i = 0; i < 12; ++i) TidyHoldingBox(i, true);
}

// ---------------------------------------------------------------- entry order

void frmMain::tickOrder(const char* menuName) { menuItem(*this, menuName)->setChecked(true); }

void frmMain::mnuOrderNSW_Click() {
    if (SetEntryOrder(false, false, "NSW")) tickOrder("mnuOrderNSW");
}
void frmMain::mnuOrderNWS_Click() {
    if (SetEntryOrder(true, false, "NWS")) tickOrder("mnuOrderNWS");
}
void frmMain::mnuOrderNSE_Click() {
    if (SetEntryOrder(false, true, "NSE")) tickOrder("mnuOrderNSE");
}
void frmMain::mnuOrderNES_Click() {
    if (SetEntryOrder(true, true, "NES")) tickOrder("mnuOrderNES");
}

bool frmMain::SetEntryOrder(bool thirdSecond, bool calculateWest, const std::string& code) {
    const bool before = ThirdSeatSecond;
    ThirdSeatSecond = thirdSecond;
    try {
        TheHands.SetCalculateWest(calculateWest);
    } catch (const dz::com::Error&) {
        ThirdSeatSecond = before;
        const std::string seat = TheHands.CalculateWest() ? "East" : "West";
        MsgBox("One or more boards contain data which is incomplete but includes some " + seat +
                   " cards.  It is therefore not possible to change to the requested input order.",
               vbExclamation, "Cannot change entry order");
        return false;
    }
    EntryCalculateWest = calculateWest;
    PlaceThirdSeat(calculateWest);
    menuItem(*this, "mnuSwapNEW")->setCaption(calculateWest ? "Swap North/East cards" : "Swap North/West cards");
    menuItem(*this, "mnuSwapSEW")->setCaption(calculateWest ? "Swap South/East cards" : "Swap South/West cards");
    if (thirdSecond)
        SetTabOrderThirdSecond();
    else
        SetTabOrderSouthSecond();
    Registry::SetRegString(HKEY_CURRENT_USER, kProgramKey, "Entry Order", code);
    for (const char* name : {"mnuOrderNSW", "mnuOrderNWS", "mnuOrderNSE", "mnuOrderNES"})
        menuItem(*this, name)->setChecked(false);
    ShowBoard(&TheHands.CurrentBoard(), false);
    return true;
}

void frmMain::LoadEntryOrder() {
    const std::string order = dz::rt::UCase(regString("Entry Order", "NSW"));
    if (order == "NWS") {
        EntryCalculateWest = false;
        mnuOrderNWS_Click();
    } else if (order == "NSE") {
        EntryCalculateWest = true;
        mnuOrderNSE_Click();
    } else if (order == "NES") {
        EntryCalculateWest = true;
        mnuOrderNES_Click();
    } else {
        EntryCalculateWest = false;
        mnuOrderNSW_Click();
    }
    try {
        TheHands.SetCalculateWest(EntryCalculateWest);
    } catch (const dz::com::Error&) {
    }
}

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

void frmMain::SetTabOrderThirdSecond() {
    for (int i = 0; i < 4; ++i) setTabIndex(control<TextBox>("SuitHolding", i), i);
    for (int i = 8; i < 12; ++i) setTabIndex(control<TextBox>("SuitHolding", i), i - 4);
    for (int i = 4; i < 8; ++i) setTabIndex(control<TextBox>("SuitHolding", i), i + 4);
}

void frmMain::ClearHoldingBoxes() {
    const bool was = Updating;
    Updating = true;
    for (int i = 0; i < 12; ++i) control<TextBox>("SuitHolding", i)->setText("");
    Updating = was;
}

void frmMain::ShowEntryControls() {
    for (int i = 0; i < 12; ++i) control<TextBox>("SuitHolding", i)->setVisible(!SingleHandMode);
    for (int i = 0; i < 4; ++i) control<Label>("FourthHand", i)->setVisible(!SingleHandMode);
}

void frmMain::SetBusy(bool busy, const std::string& prompt, const std::string& title) {
    if (busy) {
        Screen::setMousePointer(11);
        return;
    }
    Screen::setMousePointer(0);
    if (!prompt.empty()) MsgBox(prompt, vbExclamation, title);
}

// ---------------------------------------------------------------- showing a board

void frmMain::ShowBoard(cHand* board, bool commit) {
    if (commit) {
        commitAllBoxes();
        AutoSave();
        ShowStats();
    }
    auto* boxScroll = control<ScrollBar>("BoxScroll");
    auto* sessionScroll = control<ScrollBar>("SessionScroll");
    int boardNo = 1, boxNo = boxScroll->Value(), sessionNo = sessionScroll->Value();
    if (board) {
        boardNo = board->BoardNo;
        boxNo = board->BoxNo;
        sessionNo = board->SessionNo;
    }
    // The scroll bars follow the board shown (a board of another box or
    // session, as "<<" may find); their handlers then only refresh labels.
    Navigating = true;
    if (boxNo >= 0 && boxNo <= 26) boxScroll->setValue(boxNo);
    if (sessionNo >= 1 && sessionNo <= 99) sessionScroll->setValue(sessionNo);
    BoxScroll_Change();
    SessionScroll_Change();
    Navigating = false;
    cHand& shown = TheHands.SelectBoard(boardNo, boxNo, sessionNo);
    control<Label>("lSession")->setCaption(SessionOrdinalText(sessionNo, false));
    control<Label>("lbBoardNo")->setCaption("Board " + BoardLabel(boardNo, boxNo));
    control<Label>("lbVulnerability")->setCaption(shown.Vulnerability());
    control<Label>("lbDealer")->setCaption("Dealer " + shown.Dealer());

    const bool changed = DataChanged;
    const bool was = Updating;
    Updating = true;
    for (int seat = 0; seat < 3; ++seat) {
        const auto suits = SplitSuits(shown.GetHand(kSeatNames[seat], false));
        for (int suit = 0; suit < 4; ++suit) {
            std::string text = suit < static_cast<int>(suits.size()) ? suits[static_cast<std::size_t>(suit)] : "";
            if (text == "-") text.clear();
            control<TextBox>("SuitHolding", seat * 4 + suit)->setText(text);
        }
    }
    Updating = was;
    DataChanged = changed;
    UpdateBoardState();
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
    if (board.IsEmpty() || board.IsValid(ThirdSeatSecond)) {
        whyNot->setCaption("");
        control<CommandButton>("NextBoard")->setEnabled(true);
        control<CommandButton>("PreviousBoard")->setEnabled(board.BoardNo > 1);
        control<CommandButton>("firstBoard")->setEnabled(board.BoardNo > 1);
    } else {
        whyNot->setCaption(board.LastError());
        control<CommandButton>("NextBoard")->setEnabled(false);
        control<CommandButton>("PreviousBoard")->setEnabled(false);
    }
    control<CommandButton>("lastBoard")->setEnabled(true);
}

void frmMain::ShowFourthHand() {
    UpdateBoardState();
    std::string hand;
    try {
        hand = TheHands.CurrentBoard().CalculatedHand();
    } catch (const dz::com::Error&) {
        for (int i = 0; i < 4; ++i) control<Label>("FourthHand", i)->setCaption("");
        return;
    }
    const auto suits = SplitSuits(hand);
    for (int i = 0; i < 4; ++i)
        control<Label>("FourthHand", i)
            ->setCaption(i < static_cast<int>(suits.size()) ? suits[static_cast<std::size_t>(i)] : "");
}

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

void frmMain::SessionScroll_Change() {
    if (Updating) return;
    const int session = control<ScrollBar>("SessionScroll")->Value();
    control<Label>("lSessionNo")->setCaption(std::to_string(session));
    if (!Navigating) ShowBoard(&TheHands.LastBoardInSession(session), true);
}

void frmMain::BoxScroll_Change() {
    if (Updating) return;
    const int box = control<ScrollBar>("BoxScroll")->Value();
    control<Label>("lBoxNo")->setCaption(box == 0 ? "" : BoxLetters(box) + ":");
    if (!Navigating)
        ShowBoard(&TheHands.LastBoardInBox(box, control<ScrollBar>("SessionScroll")->Value()), true);
}

// ---------------------------------------------------------------- files

bool frmMain::ConfirmDiscard() {
    if (DataChanged) {
        const int answer = MsgBox(std::string("You have entered data which has not yet been saved.  If you proceed, "
                                              "that data will be lost.") +
                                      kCrLf + kCrLf + "Are you sure you wish to continue?",
                                  vbYesNo | vbQuestion | vbDefaultButton2, "Overwrite current data");
        if (answer == vbNo) return false;
    }
    TheHands.Clear();
    ClearHoldingBoxes();
    // The set that auto-save wrote is gone: the next auto-save must not
    // put the new set over that file without asking.
    AutoSaveFile.clear();
    return true;
}

void frmMain::mnuFileNew_Click() {
    if (ConfirmDiscard()) ShowBoard(nullptr, false);
}

void frmMain::mnuFileOpen_Click() {
    if (ConfirmDiscard()) OpenHandsFile();
}

void frmMain::mnuFileMerge_Click() { OpenHandsFile(); }

std::string frmMain::EventsFolderOf(const std::string& path) {
    std::string canonical = dz::rt::LCase(path);
    for (char& c : canonical)
        if (c == '/') c = '\\';
    const std::size_t at = canonical.rfind("\\events");
    // Only a match from the third character on (after a drive) counts.
    if (at == std::string::npos || at < 2) return path;
    return path.substr(0, at + 7);
}

bool frmMain::OpenHandsFile() {
    cDlg.DialogTitle = "Select hands file";
    cDlg.Filter = std::string("Hands (all standard types)|*.hands;*.pbn;*.dup;*.dlm") +
                  "|Cardlowe files (*.hands)|*.hands" + "|Portable Bridge Notation files(*.pbn)|*.pbn" +
                  "|Duplimate files (*.dup)|*.dup" + "|Dealmaster files (*.dlm)|*.dlm" + "|XML files (*.xml)|*.xml" +
                  "|All Files (*.*)|*.*";
    cDlg.FilterIndex = 1;
    cDlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    cDlg.FileName.clear();
    cDlg.InitDir = FirstOpen ? EventsFolderOf(FileFolder) : FileFolder;
    cDlg.CancelError = false;
    cDlg.ShowOpen();
    if (cDlg.Cancelled()) return false;
    const std::string path = cDlg.FileName;
    RememberFolder();
    RecentFileList::AddRecentFile(kProgramKey, path);
    ShowRecentFiles();
    ReadHandsFile(path);
    FirstOpen = false;
    return true;
}

void frmMain::ReadHandsFile(const std::string& path) {
    const int box = control<ScrollBar>("BoxScroll")->Value();
    const int session = control<ScrollBar>("SessionScroll")->Value();
    int mode = TheHands.AnyBoardsSet() ? kOverwriteAsk : kOverwriteReplace;
    const int type = HandsFileType(path);
    if (type == kHandsFileHTML) {
        MsgBox("You cannot read hands information from an HTML file", vbExclamation, "Invalid file type");
        return;
    }
    std::error_code ec;
    std::optional<std::string> bytes = dz::fs::readFile(path, &ec);
    if (!bytes) {
        MsgBox("Failed to open file " + path + kCrLf + kCrLf + fileErrorText(ec), vbExclamation,
               "Failed to read hands");
        return;
    }
    const bool intoBox = type == kHandsFilePBN || type == kHandsFileDUP || type == kHandsFileDLM;
    if (intoBox && TheHands.AnyBoardsSetIn(box, session) && TheHands.AnyBoardsSetOtherThanIn(box, session)) {
        const std::string where = box == 0 ? "" : "box " + BoxLetters(box);
        const int answer = MsgBox("You already have some hands for " + where + ", session " +
                                      std::to_string(session) + "." + kCrLf + kCrLf +
                                      "Do you want to delete that data before merging?  Note that other "
                                      "boxes/sessions will be unaffected.",
                                  vbYesNoCancel | vbQuestion, "Clear box/session?");
        if (answer == vbCancel) return;
        if (answer == vbYes) TheHands.ClearBoxAndSession(box, session);
    }
    try {
        switch (type) {
        case kHandsFilePBN: {
            const std::string errors = TheHands.RestoreFromPBN(*bytes, box, session, mode);
            if (!errors.empty()) {
                errors_->Initialise(errors);
                errors_->Show(vbModal, this);
            }
            break;
        }
        case kHandsFileDUP:
            TheHands.RestoreFromDUP(*bytes, box, session, mode);
            break;
        case kHandsFileDLM: {
            const std::string errors = TheHands.RestoreFromDLM(*bytes, box, session, mode);
            if (!errors.empty()) MsgBox(errors, vbExclamation, kDLMReadErrorsTitle);
            break;
        }
        case kHandsFileXML:
            TheHands.RestoreFromXML(*bytes, mode);
            break;
        default:
            OpenNativeHandsFile(*bytes, path, mode);
            break;
        }
    } catch (const dz::com::Error& e) {
        MsgBox("Error reading hands from file " + path + kCrLf + kCrLf + e.description(), vbExclamation,
               "Failed to read hands");
        return;
    }
    if (type == kHandsFileXML || type == kHandsFileNative)
        ShowBoard(nullptr, false);
    else
        ShowBoard(&TheHands.FirstBoardInSession(session), false);
    ShowStats();
}

void frmMain::OpenNativeHandsFile(std::string_view bytes, const std::string& path, int& overwriteBoard) {
    AutoSaveFile.clear();
    TheHands.Restore(bytes, path, overwriteBoard);
    try {
        TheHands.SetCalculateWest(EntryCalculateWest);
    } catch (const dz::com::Error&) {
        // The file was saved with the other entry order: the window follows it.
        Updating = true;
        if (TheHands.CalculateWest())
            mnuOrderNSE_Click();
        else
            mnuOrderNSW_Click();
        Updating = false;
        MsgBox(std::string("The file was saved using a different entry order.") + kCrLf + kCrLf +
                   "Entry order has been changed to match the saved data.",
               vbInformation, "Warning");
    }
    if (menuItem(*this, "mnuAutoSave")->Checked()) {
        const int answer = MsgBox(std::string("The Auto-save option is currently selected.") + kCrLf + kCrLf +
                                      "Would you like Auto-save to overwrite file:" + kCrLf + path +
                                      " with any changes you make?" + kCrLf + kCrLf +
                                      "If you select No, you will be prompted for an auto-save file when you first "
                                      "make changes.",
                                  vbYesNo | vbQuestion, "Auto-save is on");
        if (answer == vbYes) AutoSaveFile = path;
    }
}

int frmMain::RememberFolder() {
    const std::string folder = BridgeShares::ParentFolder(cDlg.FileName);
    const int type = HandsFileType(cDlg.FileName);
    std::string* field = &FileFolder;
    const char* setting = "File Folder";
    if (type == kHandsFilePBN) {
        field = &PBNFolder;
        setting = "PBN Folder";
    } else if (type == kHandsFileXML || type == kHandsFileHTML) {
        field = &HTMLFolder;
        setting = "HTML Folder";
    }
    if (regString(setting, "") != folder || *field != folder) {
        Registry::SetRegString(HKEY_CURRENT_USER, kProgramKey, setting, folder);
        *field = folder;
    }
    return type;
}

void frmMain::mnuFileSave_Click() {
    if (!CurrentFileName.empty())
        SaveHandsFile(CurrentFileName, false);
    else
        mnuFileSaveAs_Click();
}

void frmMain::mnuFileSaveAs_Click() {
    cDlg.DialogTitle = "Select hands file";
    cDlg.Filter = std::string("Cardlowe files (*.hands)|*.hands") + "|Portable Bridge Notation files(*.pbn)|*.pbn" +
                  "|DLM files (*.dlm)|*.dlm" + "|XML files (*.xml)|*.xml" + "|All Files (*.*)|*.*";
    cDlg.FilterIndex = 1;
    cDlg.InitDir = FileFolder;
    cDlg.Flags = 0;
    cDlg.FileName = CurrentFileName;
    cDlg.CancelError = false;
    cDlg.ShowSave();
    if (cDlg.Cancelled()) return;
    std::string name = cDlg.FileName;
    SetBusy(true);
    const int type = RememberFolder();
    try {
        switch (type) {
        case kHandsFileNative:
            AutoSaveFile = name;
            if (!SaveHandsFile(name, false)) return;
            break;
        case kHandsFilePBN:
            TheHands.WriteToPBN(name);
            break;
        case kHandsFileDLM: {
            const std::string errors = TheHands.SaveAsDLM(name);
            if (!errors.empty()) MsgBox(errors, vbExclamation, kDLMWriteErrorsTitle);
            break;
        }
        case kHandsFileXML:
            TheHands.SaveAsXML(name);
            break;
        case kHandsFileHTML:
            try {
                WriteWebPage();
            } catch (const dz::com::Error& e) {
                SetBusy(false);
                MsgBox("Error saving hands as HTML in " + cDlg.FileName + kCrLf + kCrLf + e.description(),
                       vbExclamation, "Save failed");
                return;
            }
            SetBusy(false);
            return;
        default:
            SetBusy(false);
            MsgBox("The file format you chose is not supported for saving hands information.");
            return;
        }
        // A PBN export of several sessions writes other names than the one
        // chosen: only a file that was written goes on the list.
        if (dz::fs::fileExists(name)) {
            RecentFileList::AddRecentFile(kProgramKey, name);
            ShowRecentFiles();
        }
        SetBusy(false);
        MsgBox("File saved OK", vbInformation, "File saved");
    } catch (const dz::com::Error& e) {
        SetBusy(false);
        MsgBox(e.description(), vbExclamation, "Save failed");
    }
}

bool frmMain::SaveHandsFile(const std::string& fileName, bool quiet) {
    commitAllBoxes();
    CurrentFileName = fileName;
    SetBusy(true);
    try {
        TheHands.Archive(fileName);
    } catch (const dz::com::Error& e) {
        SetBusy(false);
        std::string message = e.description();
        if (quiet) {
            menuItem(*this, "mnuAutoSave")->setChecked(false);
            message += std::string(kCrLf) + kCrLf + "Auto-save has been disabled.";
        }
        MsgBox(message, vbExclamation, "Save Failed");
        return false;
    }
    SetBusy(false);
    DataChanged = false;
    if (!quiet) MsgBox("Hands saved OK.", vbInformation, "File Save");
    return true;
}

void frmMain::AutoSave() {
    if (!menuItem(*this, "mnuAutoSave")->Checked() || !DataChanged) return;
    if (AutoSaveFile.empty()) {
        cDlg.DialogTitle = "Select Auto-save file";
        cDlg.Filter = "Hands Files (*.hands)|*.hands|All Files (*.*)|*.*";
        cDlg.FilterIndex = 1;
        cDlg.InitDir = FileFolder;
        cDlg.Flags = 0;
        cDlg.FileName = CurrentFileName;
        cDlg.CancelError = false;
        cDlg.ShowSave();
        if (cDlg.Cancelled()) {
            menuItem(*this, "mnuAutoSave")->setChecked(false);
            return;
        }
        RememberFolder();
        AutoSaveFile = cDlg.FileName;
    }
    SaveHandsFile(AutoSaveFile, true);
}

void frmMain::mnuAutoSave_Click() {
    auto* item = menuItem(*this, "mnuAutoSave");
    item->setChecked(!item->Checked());
    std::int32_t options = Registry::GetRegNumber(HKEY_CURRENT_USER, kProgramKey, "Options", 0);
    options = item->Checked() ? (options | 1) : (options & ~1);
    Registry::SetRegNumber(HKEY_CURRENT_USER, kProgramKey, "Options", options);
}

void frmMain::ShowRecentFiles() {
    bool any = false;
    for (int n = 1; n <= RecentFileList::kMaxRecentFiles; ++n) {
        MenuItem* item = nullptr;
        try {
            item = menuItem(*this, "mnuRecentFile", n);
        } catch (const dz::com::Error&) {
            continue; // not created yet (before start-up ends)
        }
        const std::string path = RecentFileList::RecentFile(n);
        item->setVisible(!path.empty());
        if (!path.empty()) {
            item->setCaption("&" + std::to_string(n) + " " + path);
            any = true;
        }
    }
    menuItem(*this, "mnuRecentSep")->setVisible(any);
}

void frmMain::mnuRecentFile_Click(int index) {
    if (!ConfirmDiscard()) return;
    const std::string path = RecentFileList::RecentFile(index);
    if (path.empty()) {
        MsgBox("Recent file number " + std::to_string(index) + " not set.", vbExclamation, "Internal Error");
        return;
    }
    if (CtrlKeyDown()) {
        SingleHandMode = true;
        ShowEntryControls();
        ReadHandsFile(path);
        RunSingleHandViewer();
        return;
    }
    ReadHandsFile(path);
}

// ---------------------------------------------------------------- clipboard

void frmMain::mnuCopyBoard_Click() {
    cHand& board = TheHands.CurrentBoard();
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

void frmMain::pasteResult(const std::function<void()>& paste) {
    try {
        paste();
    } catch (const std::exception& e) {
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
    if (FocusedSeat < 0 || FocusedSeat > 2) return;
    pasteResult([this] { TheHands.CurrentBoard().SetHoldingFromXML(FocusedSeat, Clipboard::GetText()); });
}

void frmMain::mnuToolsRegister_Click() {
    if (!register_) register_ = std::make_unique<frmRegister>();
    register_->Show(vbModal, this);
}

// ---------------------------------------------------------------- web page

void frmMain::mnuFileSaveAsHTML_Click() {
    cDlg.DialogTitle = "Select html file";
    cDlg.Filter = "HTML Files (*.htm;*.html)|*.htm;*.html|All Files (*.*)|*.*";
    cDlg.FilterIndex = 1;
    cDlg.InitDir = HTMLFolder;
    cDlg.Flags = 0;
    cDlg.FileName = LastHTMLFile;
    cDlg.CancelError = false;
    cDlg.ShowSave();
    if (cDlg.Cancelled()) return;
    RememberFolder();
    SetBusy(true);
    const std::string name = cDlg.FileName;
    bool written = false;
    try {
        written = WriteWebPage();
    } catch (const dz::com::Error& e) {
        SetBusy(false);
        MsgBox("Error saving hands as HTML in " + name + kCrLf + kCrLf + e.description(), vbExclamation,
               "Export failed");
        return;
    }
    if (written)
        SetBusy(false, "Hands successfully exported to HTML in " + name, "Export completed OK");
    else
        SetBusy(false);
}

bool frmMain::WriteWebPage() {
    if (!htmlSettings_) htmlSettings_ = std::make_unique<frmHTMLSettings>();
    htmlSettings_->Initialise();
    htmlSettings_->Show(vbModal, this);
    if (htmlSettings_->Cancelled) return false;
    const std::string name = cDlg.FileName;
    LastHTMLFile = BridgeShares::FileNameOfPath(name);
    WebPageSettings settings = htmlSettings_->Settings();
    settings.ContactEmail = regString("Contact Email", "");
    WriteWebPageFile(TheHands, settings, name);
    SetBusy(false);
    const int answer = MsgBox("Hands written to " + name + kCrLf + kCrLf + "Would you like to view the file?",
                              vbYesNo | vbQuestion, "Hands written as HTML");
    if (answer == vbYes) dz::shell::shellExecute("open", name, "", "", dz::shell::SW_SHOWNORMAL);
    return true;
}

// ---------------------------------------------------------------- curtain cards

void frmMain::mnuPrintCurtainCards_Click() {
    if (auto problem = CurtainCardProblem(TheHands)) {
        MsgBox(*problem, vbExclamation, "Cannot print curtain cards");
        return;
    }
    pDlg.CancelError = false;
    pDlg.ShowPrinter();
    if (pDlg.Cancelled()) return;
    try {
        PrintAllCurtainCards(TheHands, Printer());
    } catch (const dz::com::Error& e) {
        if (Printer().inDocument()) Printer().KillDoc();
        MsgBox(std::string("Curtain cards not printed.") + kCrLf + kCrLf + e.description(), vbExclamation,
               "Print failed");
    }
}

// ---------------------------------------------------------------- rotation

void frmMain::RotateBoard(int rotation) {
    cHand& board = TheHands.CurrentBoard();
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
    if (others && MsgBox("Note: random changes are only possible for session 1, box number 0.",
                         vbOKCancel | vbQuestion, "Do you wish to continue?") == vbCancel)
        return;
    frmRandom& form = randomForm();
    form.Initialise(complete);
    form.Show(vbModal, this);
    if (!form.Cancelled) {
        DataChanged = true;
        ShowBoard(&TheHands.CurrentBoard(), false);
        ShowStats();
    }
}

void frmMain::mnuToolsSingle_Click() { RunSingleHandViewer(); }

void frmMain::mnuOpenSingle_Click() {
    if (OpenHandsFile()) RunSingleHandViewer();
}
