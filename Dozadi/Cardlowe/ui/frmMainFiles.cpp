// The main window's file commands: new, open, merge, save, save as and
// auto-save, the recent files, the web page and the curtain cards.
#include "Cardlowe/ui/frmMain.h"

#include "Cardlowe/ui/CurtainCards.h"
#include "Cardlowe/ui/Globals.h"
#include "Cardlowe/ui/RecentFileList.h"
#include "Cardlowe/ui/WebPage.h"
#include "Cardlowe/ui/frmErrors.h"
#include "Cardlowe/ui/frmHTMLSettings.h"
#include "Cardlowe/ui/frmMainParts.h"
#include "Cardlowe/model/BoardLabels.h"
#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Printer.h"
#include "platform/forms/Screen.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"
#include "shared/forms/OpenPage.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"

using namespace dz::forms;
using namespace cardlowe;
using namespace cardlowe::mainwindow;
using Registry::HKEY_CURRENT_USER;

namespace {

// Takes two steps, from the error code to a VB error number and from that to its text, so that
// file errors read like the runtime's other messages.
std::string fileErrorText(const std::error_code& ec) {
    return dz::rt::errorDescription(dz::fs::vbErrorNumber(ec));
}

} // namespace

// With busy true it changes the pointer and returns, ignoring prompt and title. With busy false
// the normal pointer comes back before the message box opens, and an empty prompt shows no box at
// all.
void frmMain::SetBusy(bool busy, const std::string& prompt, const std::string& title) {
    if (busy) {
        Screen::setMousePointer(11);
        return;
    }
    Screen::setMousePointer(0);
    if (!prompt.empty()) MsgBox(prompt, vbExclamation, title);
}

// ---------------------------------------------------------------- files

bool frmMain::ConfirmDiscard() {
    // With nothing unsaved the set is cleared without a question. The box's default is its second
    // button, No, so pressing Enter by habit keeps the data.
    if (DataChanged) {
        const int answer = MsgBox(std::string("You have entered data which has not yet been saved.  If you proceed, "
                                              "that data will be lost.") +
                                      kCrLf + kCrLf + "Are you sure you wish to continue?",
                                  vbYesNo | vbQuestion | vbDefaultButton2, "Overwrite current data");
        if (answer == vbNo) return false;
    }
    // From here the old hands are gone whatever the caller does next. The holding boxes are
    // emptied with them, so that a later commit cannot write old cards into the new set.
    TheHands.Clear();
    ClearHoldingBoxes();
    // The set that auto-save wrote is gone: the next auto-save must not
    // put the new set over that file without asking.
    AutoSaveFile.clear();
    return true;
}

void frmMain::mnuFileNew_Click() {
    if (!ConfirmDiscard()) return;
    // A null board means board 1 of the box and session on the scroll bars. Nothing is committed,
    // as the set has just been emptied on purpose.
    ShowBoard(nullptr, false);
    ShowStats();
}

// The Save As dialog on its first filter, in folder, proposing fileName;
// false when it was cancelled (the name chosen is in cDlg.FileName).
bool frmMain::AskSaveName(const std::string& title, const std::string& filter, const std::string& folder,
                          const std::string& fileName) {
    cDlg.DialogTitle = title;
    cDlg.Filter = filter;
    cDlg.FilterIndex = 1;
    cDlg.InitDir = folder;
    // cDlg is shared with OpenHandsFile, which sets flags for choosing an existing file. They must
    // be cleared here or they would still apply to the save dialog.
    cDlg.Flags = 0;
    cDlg.FileName = fileName;
    // Cancelling is then reported through Cancelled(), not as an error, so no caller needs a catch
    // for it.
    cDlg.CancelError = false;
    cDlg.ShowSave();
    return !cDlg.Cancelled();
}

// The hands folder, made when it is missing (a first run), so that the file
// dialogs start there and not in the folder the program was started from.
const std::string& frmMain::HandsFolder() {
    // An empty FileFolder is returned as it is, since there is nothing to create. The folder is
    // checked on each call, so one deleted while the program runs is made again.
    if (!FileFolder.empty() && !dz::fs::folderExists(FileFolder)) {
        try {
            BridgeShares::CreateHierarchy(FileFolder);
        } catch (const dz::com::Error&) {
            // A folder that cannot be made: the dialog starts where it can.
        }
    }
    return FileFolder;
}

// ConfirmDiscard empties the set first, so ReadHandsFile finds no boards and takes
// kOverwriteReplace.
void frmMain::mnuFileOpen_Click() {
    if (ConfirmDiscard()) OpenHandsFile();
}

// Without ConfirmDiscard the present boards stay, and ReadHandsFile takes kOverwriteAsk when there
// are any.
void frmMain::mnuFileMerge_Click() { OpenHandsFile(); }

// Cuts a path after its last "\events" part, or returns it whole when there is none.
// "C:\Bridge\Events\May" matches at 9 and keeps 9 + 7 = 16 characters, giving "C:\Bridge\Events".
std::string frmMain::EventsFolderOf(const std::string& path) {
    // The search runs on a lower-case copy with backslashes, but the position found is used on the
    // original path. The copy must therefore keep the same length, character for character.
    std::string canonical = dz::rt::LCase(path);
    for (char& c : canonical)
        if (c == '/') c = '\\';
    const std::size_t at = canonical.rfind("\\events");
    // Only a match from the third character on (after a drive) counts.
    if (at == std::string::npos || at < 2) return path;
    return path.substr(0, at + 7);
}

// Shared by open, merge and the single-hand command. False means the dialog was cancelled; true
// means a file was chosen, not that it was read, because ReadHandsFile reports its own failures
// and returns nothing.
bool frmMain::OpenHandsFile() {
    cDlg.DialogTitle = "Select hands file";
    cDlg.Filter = std::string("Hands (all standard types)|*.hands;*.pbn;*.dup;*.dlm") +
                  "|Cardlowe files (*.hands)|*.hands" + "|Portable Bridge Notation files(*.pbn)|*.pbn" +
                  "|Duplimate files (*.dup)|*.dup" + "|Dealmaster files (*.dlm)|*.dlm" + "|XML files (*.xml)|*.xml" +
                  "|All Files (*.*)|*.*";
    cDlg.FilterIndex = 1;
    cDlg.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    cDlg.FileName.clear();
    // Until a file has been chosen in this dialog it starts at the events folder above the hands
    // folder, so that another event is easy to reach. After that it starts in the hands folder
    // itself.
    cDlg.InitDir = FirstOpen ? EventsFolderOf(HandsFolder()) : HandsFolder();
    cDlg.CancelError = false;
    cDlg.ShowOpen();
    if (cDlg.Cancelled()) return false;
    const std::string path = cDlg.FileName;
    // RememberFolder takes its path from cDlg.FileName, so it has to run while the dialog still
    // holds this choice.
    RememberFolder();
    RecentFileList::AddRecentFile(kProgramKey, path);
    ShowRecentFiles();
    ReadHandsFile(path);
    FirstOpen = false;
    return true;
}

// Reads the whole file into memory and hands the bytes to the reader for its type. PBN, DUP and
// DLM data go into the box and session on the scroll bars; the XML and native readers are not
// given these. It does not touch the recent files or the remembered folder, which are left to the
// caller.
void frmMain::ReadHandsFile(const std::string& path) {
    const int box = control<ScrollBar>("BoxScroll")->Value();
    const int session = control<ScrollBar>("SessionScroll")->Value();
    // Taken before the box may be cleared below. It stays right after that, because the clearing
    // is offered just when other boxes or sessions hold boards too. It is not const because the
    // native reader takes it by reference.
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
    // Asked when this box and session has boards and some other one has too. If all the boards are
    // in this one, the question is skipped and the reader is given kOverwriteAsk.
    if (intoBox && TheHands.AnyBoardsSetIn(box, session) && TheHands.AnyBoardsSetOtherThanIn(box, session)) {
        const std::string where = box == 0 ? "" : "box " + BoxLetters(box);
        const int answer = MsgBox("You already have some hands for " + where + ", session " +
                                      std::to_string(session) + "." + kCrLf + kCrLf +
                                      "Do you want to delete that data before merging?  Note that other "
                                      "boxes/sessions will be unaffected.",
                                  vbYesNoCancel | vbQuestion, "Clear box/session?");
        // Cancel leaves before any board has changed. No keeps the old boards and goes on in the
        // same mode, so clashes are left to the reader.
        if (answer == vbCancel) return;
        if (answer == vbYes) TheHands.ClearBoxAndSession(box, session);
    }
    try {
        switch (type) {
        case kHandsFilePBN: {
            // Errors returned as text do not end the read: they are shown, and the board display
            // below is still refreshed. An exception, in contrast, ends in the catch and skips
            // that refresh.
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
        // Catches every type not named above, not just kHandsFileNative, so a file of unknown type
        // is tried as a native one.
        default:
            OpenNativeHandsFile(*bytes, path, mode);
            break;
        }
    } catch (const dz::com::Error& e) {
        MsgBox("Error reading hands from file " + path + kCrLf + kCrLf + e.description(), vbExclamation,
               "Failed to read hands");
        return;
    }
    // XML and native files open at board 1 of the box and session on the scroll bars, the others
    // at the first board of the session they were read into. Neither call commits, because the
    // suit boxes still hold text from before the read, which would overwrite the new data.
    if (type == kHandsFileXML || type == kHandsFileNative)
        ShowBoard(nullptr, false);
    else
        ShowBoard(&TheHands.FirstBoardInSession(session), false);
    ShowStats();
}

// Restores a native file, then brings the window's entry order and the auto-save target into line
// with it. An error from Restore passes to ReadHandsFile; by then AutoSaveFile is already empty,
// so auto-save cannot write to the earlier file.
void frmMain::OpenNativeHandsFile(std::string_view bytes, const std::string& path, int& overwriteBoard) {
    AutoSaveFile.clear();
    TheHands.Restore(bytes, path, overwriteBoard);
    try {
        // Asks the loaded set to use the window's order; it throws when its boards do not allow
        // the change.
        TheHands.SetCalculateWest(EntryCalculateWest);
    } catch (const dz::com::Error&) {
        // The file was saved with the other entry order: the window follows it.
        Updating = true;
        // The set kept its own value, so asking for an order with that same value is no change for
        // it: true gives NSE, false gives NSW. The handler also stores the order in the registry,
        // so it lasts beyond this file. Updating keeps the scroll bar handlers quiet meanwhile.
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
        // After No the name stays empty, which is what makes AutoSave ask for a file at the first
        // change.
        if (answer == vbYes) AutoSaveFile = path;
    }
}

// Files the folder of cDlg.FileName under the setting for its type and returns that type, which
// mnuFileSaveAs_Click uses to pick the writer. XML and HTML share a folder; DUP, DLM and native
// files use "File Folder".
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
    // Both copies are compared because they can differ. When the member holds a default that was
    // never stored, the registry gives "" and the setting is written even though the folder is the
    // same.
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
    if (!AskSaveName("Select hands file",
                     std::string("Cardlowe files (*.hands)|*.hands") + "|Portable Bridge Notation files(*.pbn)|*.pbn" +
                         "|DLM files (*.dlm)|*.dlm" + "|XML files (*.xml)|*.xml" + "|All Files (*.*)|*.*",
                     HandsFolder(), CurrentFileName))
        return;
    // The type comes from this name, not from the filter picked in the dialog.
    std::string name = cDlg.FileName;
    SetBusy(true);
    const int type = RememberFolder();
    try {
        switch (type) {
        case kHandsFileNative:
            // Later auto-saves then go to the file just chosen without asking again.
            AutoSaveFile = name;
            // SaveHandsFile has already shown the error and restored the pointer, so there is
            // nothing left to do here.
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
            // WriteWebPage asks for settings and reports its own success, so this case returns
            // before the general "File saved OK". Its own catch lets the message name the file.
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

// Writes the native format for both Save and auto-save; quiet marks the latter. The suit boxes are
// committed first, so cards typed but not yet stored are in the file.
bool frmMain::SaveHandsFile(const std::string& fileName, bool quiet) {
    commitAllBoxes();
    // Set before the write, so after a failure the next Save tries this name again.
    CurrentFileName = fileName;
    SetBusy(true);
    try {
        TheHands.Archive(fileName);
    } catch (const dz::com::Error& e) {
        SetBusy(false);
        std::string message = e.description();
        if (quiet) {
            // Auto-save runs at each committed board change, so leaving it on would repeat the
            // same error at every board. The stored option is not changed, so the next start ticks
            // the menu again.
            menuItem(*this, "mnuAutoSave")->setChecked(false);
            message += std::string(kCrLf) + kCrLf + "Auto-save has been disabled.";
        }
        MsgBox(message, vbExclamation, "Save Failed");
        return false;
    }
    SetBusy(false);
    // Cleared after a successful write and not before, so that a failed save still leads to the
    // questions on closing or replacing the set.
    DataChanged = false;
    if (!quiet) MsgBox("Hands saved OK.", vbInformation, "File Save");
    return true;
}

// ShowBoard calls this after committing the boxes. It does nothing unless the menu is ticked and
// there are unsaved changes.
void frmMain::AutoSave() {
    if (!menuItem(*this, "mnuAutoSave")->Checked() || !DataChanged) return;
    if (AutoSaveFile.empty()) {
        if (!AskSaveName("Select Auto-save file", "Hands Files (*.hands)|*.hands|All Files (*.*)|*.*", HandsFolder(),
                         CurrentFileName)) {
            // Cancelling turns auto-save off; otherwise the dialog would return at the next board.
            menuItem(*this, "mnuAutoSave")->setChecked(false);
            return;
        }
        RememberFolder();
        AutoSaveFile = cDlg.FileName;
    }
    SaveHandsFile(AutoSaveFile, true);
}

// Fills the menu from RecentFileList, hiding the entries that have no path. Call it after each
// change to the list.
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
            // The ampersand makes the number the access key: entry 3 becomes "&3 " and its path.
            item->setCaption("&" + std::to_string(n) + " " + path);
            any = true;
        }
    }
    // With no entries the separator would stand alone, so it is hidden too.
    menuItem(*this, "mnuRecentSep")->setVisible(any);
}

void frmMain::mnuRecentFile_Click(int index) {
    if (!ConfirmDiscard()) return;
    const std::string path = RecentFileList::RecentFile(index);
    if (path.empty()) {
        MsgBox("Recent file number " + std::to_string(index) + " not set.", vbExclamation, "Internal Error");
        return;
    }
    // Holding Ctrl opens the file straight into the single-hand viewer. The mode is set before
    // reading, so the entry controls already match it when the board is shown.
    if (CtrlKeyDown()) {
        SingleHandMode = true;
        ShowEntryControls();
        ReadHandsFile(path);
        RunSingleHandViewer();
        return;
    }
    ReadHandsFile(path);
}

// ---------------------------------------------------------------- web page

void frmMain::mnuFileSaveAsHTML_Click() {
    // Offers the name of the last page written, in the HTML folder, where other saves offer the
    // hands folder.
    if (!AskSaveName("Select html file", "HTML Files (*.htm;*.html)|*.htm;*.html|All Files (*.*)|*.*", HTMLFolder,
                     LastHTMLFile))
        return;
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
    // False means the settings window was cancelled and nothing was written, so just the pointer
    // is restored.
    if (written)
        SetBusy(false, "Hands successfully exported to HTML in " + name, "Export completed OK");
    else
        SetBusy(false);
}

// Writes to the name in cDlg.FileName, so a caller must have run the save dialog just before.
// Returns false when the settings are cancelled; errors from the writing go to the caller.
bool frmMain::WriteWebPage() {
    if (!htmlSettings_) htmlSettings_ = std::make_unique<frmHTMLSettings>();
    // The window is kept between exports, so it is initialised again each time before it is shown.
    htmlSettings_->Initialise();
    htmlSettings_->Show(vbModal, this);
    if (htmlSettings_->Cancelled) return false;
    const std::string name = cDlg.FileName;
    LastHTMLFile = BridgeShares::FileNameOfPath(name);
    WebPageSettings settings = htmlSettings_->Settings();
    // The address comes from the registry and replaces whatever the settings window supplied.
    settings.ContactEmail = regString("Contact Email", "");
    WriteWebPageFile(TheHands, settings, name);
    // The pointer must be normal again before the question, which waits for the user.
    SetBusy(false);
    const int answer = MsgBox("Hands written to " + name + kCrLf + kCrLf + "Would you like to view the file?",
                              vbYesNo | vbQuestion, "Hands written as HTML");
    if (answer == vbYes) OpenPage(name);
    return true;
}

// ---------------------------------------------------------------- curtain cards

void frmMain::mnuPrintCurtainCards_Click() {
    // A value here is the text of the reason for not printing; an empty result means the cards can
    // be printed. It is checked before the printer dialog, so nobody picks a printer in vain.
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
        // An error may come before a document was begun or in the middle of one. Just an open
        // document is dropped, so that no half-printed job stays behind.
        if (Printer().inDocument()) Printer().KillDoc();
        MsgBox(std::string("Curtain cards not printed.") + kCrLf + kCrLf + e.description(), vbExclamation,
               "Print failed");
    }
}

// Like merge, this keeps the boards already present, as ConfirmDiscard is not called.
void frmMain::mnuOpenSingle_Click() {
    if (OpenHandsFile()) RunSingleHandViewer();
}
