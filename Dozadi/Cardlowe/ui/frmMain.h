// The hand-record editor's main window: one board at a time in compass
// layout, three seats typed or clicked in and the fourth computed; the file
// commands, the clipboard, the web page, curtain cards, rotation and the
// single-hand viewer all work on its board set. One class, its parts in
// files by what they own: frmMain.cpp (controls and menus), frmMainStartUp.cpp
// (start-up, closing, settings), frmMainCardEntry.cpp (suit boxes, card
// buttons, hand edits), frmMainNavigation.cpp (showing a board, navigation,
// scroll bars) and frmMainFiles.cpp (file commands, web page, curtain cards).
#pragma once

#include "Cardlowe/model/cHandSet.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Form.h"

#include <functional>
#include <memory>
#include <string>

namespace dz::forms {
class Timer;
class MenuItem;
} // namespace dz::forms
class frmOverwriteBoardPrompt;
class frmErrors;
class frmRegister;
class frmHTMLSettings;
class frmRandom;
class frmShowOneHand;
class frmProgramFilesWarning;

namespace cardlowe {

inline constexpr const char* kProgramKey = "Software\\Hobbleton\\Cardlowe";

// The program's command line as one text: the arguments joined by blanks, an
// argument holding a blank in double quotes.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

} // namespace cardlowe

class frmMain : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The command line Form_Load reads (set before the form loads).
    void setCommandLine(std::string commandLine) { commandLine_ = std::move(commandLine); }

    cardlowe::cHandSet& hands() { return TheHands; }
    bool dataChanged() const { return DataChanged; }
    const std::string& currentFileName() const { return CurrentFileName; }
    const std::string& autoSaveFile() const { return AutoSaveFile; }
    const std::string& fileFolder() const { return FileFolder; }
    const std::string& htmlFolder() const { return HTMLFolder; }
    const std::string& pbnFolder() const { return PBNFolder; }
    bool entryCalculateWest() const { return EntryCalculateWest; }
    int lastSuitBox() const { return LastSuitBox; }
    int focusedSeat() const { return FocusedSeat; }
    dz::forms::Timer* timer() const { return Timer1; }
    frmShowOneHand& viewer();
    frmRandom& randomForm();

    // ---- Handlers, named as designed ----
    void mnuFileExit_Click();
    void CardButton_Click(int index);
    void TabNext_Click();
    void SuitHolding_Change(int index);
    void SuitHolding_GotFocus(int index);
    void SuitHolding_LostFocus(int index);
    void mnuOrderNSW_Click();
    void mnuOrderNWS_Click();
    void mnuOrderNSE_Click();
    void mnuOrderNES_Click();
    void NextBoard_Click();
    void PreviousBoard_Click();
    void firstBoard_Click();
    void lastBoard_Click();
    void SessionScroll_Change();
    void BoxScroll_Change();
    void Timer1_Timer();

    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileMerge_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuAutoSave_Click();
    void mnuRecentFile_Click(int index);
    void mnuCopyBoard_Click();
    void mnuCopyHand_Click();
    void mnuPasteBoard_Click();
    void mnuPasteHand_Click();
    void mnuToolsRegister_Click();

    void mnuFileSaveAsHTML_Click();
    void mnuPrintCurtainCards_Click();

    void mnuRotateClockwise_Click() { RotateBoard(0); }
    void mnuRotateAnticlockwise_Click() { RotateBoard(2); }
    void mnuRotate180_Click() { RotateBoard(1); }
    void mnuSwapNS_Click() { SwapSeats(0, 1); }
    void mnuSwapNEW_Click() { SwapSeats(0, 2); }
    void mnuSwapSEW_Click() { SwapSeats(1, 2); }
    void mnuToolsSwap_Click();
    void mnuSwapEW_Click() { mnuToolsSwap_Click(); }
    void mnuSwapAll_Click();
    void mnuRandom_Click();
    void mnuToolsSingle_Click();
    void mnuOpenSingle_Click();

    // ---- Procedures the other parts of the program call ----
    void ShowBoard(cardlowe::cHand* board, bool commit);
    void ShowStats();
    bool SetEntryOrder(bool thirdSecond, bool calculateWest, const std::string& code);
    void ReadHandsFile(const std::string& path);
    bool SaveHandsFile(const std::string& fileName, bool quiet);
    static std::string EventsFolderOf(const std::string& path);

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Form_Unload(int& cancel) override;

private:
    void buildControls();
    void buildMenus();
    void UpdateBoardState();
    void ShowFourthHand();
    void TidyHoldingBox(int index, bool commit);
    void LoadEntryOrder();
    void PlaceThirdSeat(bool calculateWest);
    void SetTabOrderSouthSecond();
    void SetTabOrderThirdSecond();
    void ClearHoldingBoxes();
    void ShowEntryControls();
    void SetBusy(bool busy, const std::string& prompt = "", const std::string& title = "");
    void commitAllBoxes();
    void tickOrder(const char* menuName);

    const std::string& HandsFolder();
    bool AskSaveName(const std::string& title, const std::string& filter, const std::string& folder,
                     const std::string& fileName);
    bool OpenHandsFile();
    void OpenNativeHandsFile(std::string_view bytes, const std::string& path, int& overwriteBoard);
    void AutoSave();
    int RememberFolder();
    bool ConfirmDiscard();
    void ShowRecentFiles();
    void pasteResult(const std::function<void()>& paste);

    bool WriteWebPage();

    void RotateBoard(int rotation);
    void SwapSeats(int seatA, int seatB);
    void RunSingleHandViewer();

    cardlowe::cHandSet TheHands;
    std::string FileFolder, HTMLFolder, PBNFolder;
    std::string CurrentFileName, LastHTMLFile, AutoSaveFile;
    bool DataChanged = false;
    bool EntryCalculateWest = false;
    bool ThirdSeatSecond = false;
    bool Updating = false;
    bool Navigating = false;
    int LastSuitBox = -1;
    int FocusedSeat = -1;
    int ThirdSeatLeft = 0;
    int FourthHandLeft = 0;
    bool FirstOpen = true;

    dz::forms::CommonDialog cDlg;
    dz::forms::CommonDialog pDlg;
    dz::forms::Timer* Timer1 = nullptr;
    std::string commandLine_;

    std::unique_ptr<frmOverwriteBoardPrompt> overwritePrompt_;
    std::unique_ptr<frmErrors> errors_;
    std::unique_ptr<frmRegister> register_;
    std::unique_ptr<frmHTMLSettings> htmlSettings_;
    std::unique_ptr<frmRandom> random_;
    std::unique_ptr<frmShowOneHand> viewer_;
    std::unique_ptr<frmProgramFilesWarning> programFilesWarning_;
};
