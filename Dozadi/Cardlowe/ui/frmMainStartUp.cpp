// The main window's start-up and end: the command line, the caption, the
// remembered folders and options, the entry order, the single-hand viewer,
// and the question before closing with unsaved hands.
#include "Cardlowe/ui/frmMain.h"

#include "Cardlowe/ui/Globals.h"
#include "Cardlowe/ui/RecentFileList.h"
#include "Cardlowe/ui/frmMainParts.h"
#include "Cardlowe/ui/frmRegister.h"
#include "Cardlowe/ui/frmShowOneHand.h"
#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Units.h"
#include "platform/fs/Paths.h"
#include "platform/runtime/Text.h"
#include "platform/version/VersionInfo.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"
#include "shared/forms/frmProgramFilesWarning.h"

using namespace dz::forms;
using namespace cardlowe;
using namespace cardlowe::mainwindow;
using Registry::HKEY_CURRENT_USER;

namespace cardlowe {

// Joins the arguments into the single line that Form_Load parses. One with a space is quoted, so
// -s and C:\My Hands\a.hands become -s "C:\My Hands\a.hands".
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

// ---------------------------------------------------------------- start-up

void frmMain::Form_Load() {
    // Suit boxes and seats count from 0, so -1 stands for none yet.
    LastSuitBox = -1;
    FocusedSeat = -1;
    FirstOpen = true;
    setAppHelpFile(BridgeShares::AppendToPath(dz::fs::programFolder(), "brannock.hlp", "\\"));

    dz::ver::VersionInfo version;
    // If the version cannot be read, the default values stay and start-up goes on.
    if (auto info = dz::ver::readVersionInfo(dz::fs::currentExecutablePath()); info) version = *info;
    // The program's revision is the fourth part of its file version.
    setCaption("Dozadi Cardlowe.  Vn. " + std::to_string(version.fileMajor) + "." +
               std::to_string(version.fileMinor) + "." + std::to_string(version.fileRevision));

    // Keeps the scroll bar handlers from showing boards while the ranges are being set. The
    // session label is therefore written by hand below.
    Updating = true;
    Navigating = false;
    auto* boxScroll = control<ScrollBar>("BoxScroll");
    auto* sessionScroll = control<ScrollBar>("SessionScroll");
    // The up arrow raises the value: the top end is the maximum.
    boxScroll->setRange(26, 0);
    sessionScroll->setRange(99, 1);
    sessionScroll->setValue(1);
    control<Label>("lSessionNo")->setCaption("1");
    // Box 8 is the third seat's first suit, 2 * 4 + 0. Both positions are read before any entry
    // order is applied, so they are those of the form's own layout.
    ThirdSeatLeft = Left(control<TextBox>("SuitHolding", 8));
    FourthHandLeft = Left(control<Label>("FourthHand", 0));
    Updating = false;
    DataChanged = false;

    // DataChanged was cleared just above, so this starts an empty set without a question.
    mnuFileNew_Click();

    // Entry 1 is not created here; the loop starts at 2. The items must exist before
    // ShowRecentFiles, which skips missing ones.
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
    // Each folder is checked in turn, and one reported as moved is stored under its setting again,
    // so that the next start uses it. The counts are read after the loop and shown in one message
    // for all three.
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
            // One file in all, say 1 present and 0 failed, takes the singular wording.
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
    // The lowest bit of Options holds auto-save, as mnuAutoSave_Click writes it.
    menuItem(*this, "mnuAutoSave")->setChecked((options & 1) != 0);
    Updating = false;

    // No target is kept from an earlier run, so the first auto-save asks for one.
    AutoSaveFile.clear();
    ShowBoard(nullptr, false);
    LoadEntryOrder();
    ShowStats();

    std::string line = dz::rt::Trim(commandLine_);
    std::string filePart;
    // Tested in lower case, so -S and /S work too. substr(0, 2) also copes with a line that is
    // empty or shorter.
    const std::string head = dz::rt::LCase(line.substr(0, 2));
    if (head == "-s" || head == "/s") {
        SingleHandMode = true;
        filePart = dz::rt::Trim(line.substr(2));
    } else {
        SingleHandMode = false;
        filePart = line;
    }
    ShowEntryControls();
    // JoinCommandLine quotes a path with spaces at both ends, so the first and last characters go:
    // "C:\My Hands\a.hands" loses its quotes and keeps its spaces.
    if (filePart.size() > 1 && filePart[0] == '"') filePart = filePart.substr(1, filePart.size() - 2);
    if (!filePart.empty()) {
        // No dialog was shown, but RememberFolder reads the name from there.
        cDlg.FileName = filePart;
        RememberFolder();
        RecentFileList::AddRecentFile(kProgramKey, filePart);
        ShowRecentFiles();
        ReadHandsFile(filePart);
    }
    // Enabled before the viewer, which is modal and holds up this method until it closes.
    Timer1->setEnabled(true);
    if (SingleHandMode) RunSingleHandViewer();
}

// Shows the viewer on the box and session of the scroll bars and waits for it. If it closes with
// KillApp set, the main window is unloaded as well; otherwise the normal entry controls return.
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

void frmMain::mnuToolsSingle_Click() { RunSingleHandViewer(); }

void frmMain::Timer1_Timer() {
    // Switched off first, so it runs once per enabling. It applies the entry order and the fourth
    // hand again after start-up.
    Timer1->setEnabled(false);
    LoadEntryOrder();
    try {
        ShowFourthHand();
    } catch (const dz::com::Error&) {
    }
}

void frmMain::Form_QueryUnload(int& cancel, int unloadMode) {
    // After Yes the loop tests DataChanged again: a save that failed or was cancelled leaves it
    // set, so the question returns and the hands are not lost. Cancel stops the closing, and No
    // lets it go on without saving.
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

// ---------------------------------------------------------------- entry order

void frmMain::tickOrder(const char* menuName) { menuItem(*this, menuName)->setChecked(true); }

// Each of the four handlers ticks its own item after SetEntryOrder has cleared them all. If the
// change is refused, the old tick stays.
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

// thirdSecond puts the third seat before South, and calculateWest means East is typed and West
// worked out; NES has both. Returns false, after a message, when the boards do not allow the
// change.
bool frmMain::SetEntryOrder(bool thirdSecond, bool calculateWest, const std::string& code) {
    const bool before = ThirdSeatSecond;
    ThirdSeatSecond = thirdSecond;
    try {
        TheHands.SetCalculateWest(calculateWest);
    } catch (const dz::com::Error&) {
        // ThirdSeatSecond was set before the call that failed, so it goes back.
        // EntryCalculateWest, the menu and the registry have not been touched yet.
        ThirdSeatSecond = before;
        // The seat whose cards are typed is the one not calculated.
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
    // Draws the current board again from its stored cards in the new layout.
    ShowBoard(&TheHands.CurrentBoard(), false);
    return true;
}

// Any stored text other than NWS, NSE or NES, in either case, means NSW. EntryCalculateWest is set
// before the handler, so it holds the wanted order even if the handler is refused, and
// OpenNativeHandsFile later applies it to the file it loads.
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

// ---------------------------------------------------------------- settings

void frmMain::mnuAutoSave_Click() {
    auto* item = menuItem(*this, "mnuAutoSave");
    item->setChecked(!item->Checked());
    std::int32_t options = Registry::GetRegNumber(HKEY_CURRENT_USER, kProgramKey, "Options", 0);
    // Changes the lowest bit and keeps the others: 6 becomes 7 when ticked, and 7 becomes 6 when
    // unticked.
    options = item->Checked() ? (options | 1) : (options & ~1);
    Registry::SetRegNumber(HKEY_CURRENT_USER, kProgramKey, "Options", options);
}

void frmMain::mnuToolsRegister_Click() {
    // Created at the first use and kept for later ones.
    if (!register_) register_ = std::make_unique<frmRegister>();
    register_->Show(vbModal, this);
}
