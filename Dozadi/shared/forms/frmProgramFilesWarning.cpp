/*
 * Copies data out of the program files area and points the caller's path at the copy. CheckCopy
 * loads the form, shows it modally for the first existing path under that area, and acts on what
 * the buttons left behind in Destination, copyChosen_ and declined_. Those members outlive the
 * call, so later paths are copied or passed over without asking again. The copying runs in
 * CheckCopy and, folder by folder, in CopyFolderContents; the two share singleFile_ and the
 * counters.
 */
#include "shared/forms/frmProgramFilesWarning.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <system_error>

#include "platform/base/Error.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Help.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/ShellInterfaces.h"

using namespace dz::forms;
using namespace BridgeShares;
using ShellInterfaces::GetSpecialFolder;

namespace {

constexpr const char* kCrLf = "\r\n";

const char* const kTexts[] = {
    "Some of your bridge data files results, movements etc.) are currently stored in an area on your disc "
    "normally reserved for application programs.",
    "Prior to Windows Vista, this did not cause any problems but, for security reasons, Windows Vista does not "
    "expect applications like Brannock to keep data in those folders normally  reserved for application programs "
    "themselves.  If and when you upgrade to Windows Vista you may experience problems unless you use a different "
    "folder.  For example, Brannock may \"crash\" when run under Windows Vista.",
    "To overcome this problem it is strongly recommended that you move all your Brannock data files into folders "
    "within My Documents or Shared Documents.  Brannock can do this for you now if you like.",
    "If you click on one of the \"Copy\" buttons below, Brannock will copy any existing data files currently "
    "stored in the programs area into folders within My Documents or Shared Documents as appropriate.  It will "
    "also reset your default data path so that future results etc. will be stored within documents folder.",
    "Results will be stored in Dozadi\\Results within the chosen documents folder, movements in "
    "Dozadi\\Movements and reports in Dozadi\\HTML.",
    "For more information, click the Help button",
};

// Every "/" of a path as "\\".
std::string withBackslashes(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

std::string copyFailureText(const std::error_code& ec) {
    return dz::rt::errorDescription(dz::fs::vbErrorNumber(ec));
}

} // namespace

frmProgramFilesWarning::frmProgramFilesWarning(QWidget* parent) : Form("frmProgramFilesWarning", parent) {
    fixedDialog(*this);
    setCaption("Windows Vista Compatibility Warning.");

    auto* layout = new QVBoxLayout(client());
    // The labels are named Label1 to Label6 in the order of kTexts, so a text inserted there
    // renames those after it.
    int n = 1;
    for (const char* text : kTexts) {
        auto* label = addControl<Label>("Label" + std::to_string(n++));
        label->setCaption(text);
        label->setUseMnemonic(false);
        label->setWordWrap(true);
        label->setFixedWidth(520);
        layout->addWidget(label);
    }
    auto* help = addControl<CommandButton>("Help");
    help->setCaption("Help");
    layout->addWidget(help, 0, Qt::AlignHCenter);

    auto* buttons = new QGridLayout();
    auto* toShared = addControl<CommandButton>("CopyToShared");
    toShared->setCaption("Copy Brannock files to Shared Documents");
    auto* toMy = addControl<CommandButton>("CopyToMy");
    toMy->setCaption("Copy Brannock files to My Documents");
    auto* dontCopy = addControl<CommandButton>("DontCopy");
    dontCopy->setCaption("Do not copy any files");
    auto* dontAsk = addControl<CommandButton>("DontAsk");
    dontAsk->setCaption("Don't copy and don't ask me again");
    buttons->addWidget(toShared, 0, 0);
    buttons->addWidget(toMy, 1, 0);
    buttons->addWidget(dontCopy, 0, 1);
    buttons->addWidget(dontAsk, 1, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    setFixedSize(sizeHint());  // a fixed border: the window cannot be resized

    connect(toMy, &CommandButton::Click, this, [this] { CopyToMy_Click(); });
    connect(toShared, &CommandButton::Click, this, [this] { CopyToShared_Click(); });
    connect(dontCopy, &CommandButton::Click, this, [this] { DontCopy_Click(); });
    connect(dontAsk, &CommandButton::Click, this, [this] { DontAsk_Click(); });
    connect(help, &CommandButton::Click, this, [this] { Help_Click(); });
}

void frmProgramFilesWarning::Form_Load() {
    TotalFilesCopied = 0;
    CopyFailures = 0;
    AlreadyExisted = 0;
    copyChosen_ = false;
    // An earlier "don't ask me again" counts as a refusal from the start, so CheckCopy neither
    // asks nor copies.
    declined_ = UserKnows(ukNoProgramFilesWarning);
    ProgramFiles = withBackslashes(GetSpecialFolder(ShellInterfaces::CSIDL_PROGRAM_FILES, false));
    // The closing backslash makes the prefix test end at a folder boundary: "C:\Program Files\"
    // does not match "C:\Program Files (x86)\Data". An empty result stays empty, since that marks
    // the folder as not found.
    if (!ProgramFiles.empty() && ProgramFiles.back() != '\\') ProgramFiles += '\\';
    if (ProgramFiles.empty()) declined_ = true;
}

void frmProgramFilesWarning::Form_QueryUnload(int& cancel, int unloadMode) {
    // The window's own close box is turned into a refusal here; other unload modes go through.
    if (unloadMode == vbFormControlMenu) {
        cancel = 1;
        DontCopy_Click();
    }
}

// The counters are 16-bit; a run that copies more files than that keeps the
// largest count rather than failing halfway through a copy.
void frmProgramFilesWarning::count(std::int16_t& counter) {
    if (counter < INT16_MAX) ++counter;
}

void frmProgramFilesWarning::hourglass(QWidget* owner) {
    if (owner) owner->setCursor(Qt::WaitCursor);
}

void frmProgramFilesWarning::normalPointer(QWidget* owner) {
    if (owner) owner->unsetCursor();
}

// The length is compared first, so a path shorter than the prefix is never a match. The program
// files folder itself, given without a closing backslash, is therefore not within: "C:\Program
// Files" has 16 characters against 17.
bool frmProgramFilesWarning::PathIsWithinProgramFiles(std::string_view pathToCheck) const {
    if (ProgramFiles.empty()) return false;
    const std::string path = withBackslashes(pathToCheck);
    const std::size_t n = dz::rt::Len(ProgramFiles);
    return dz::rt::Len(path) >= n && dz::rt::textEqual(dz::rt::Left(path, n), ProgramFiles);
}

// Asks for the folders afresh and does not look at Destination, so the answer does not depend on
// the button chosen in the form.
std::string frmProgramFilesWarning::GetBrannockDefaultDataDirectory(bool usersPersonal) {
    if (!usersPersonal) {
        const std::string shared = GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, true);
        if (!shared.empty()) return AppendToPath(shared, "Dozadi", "\\");
    }
    const std::string personal = GetSpecialFolder(ShellInterfaces::CSIDL_PERSONAL, true);
    if (personal.empty()) return "C:\\My Documents\\Dozadi";
    return AppendToPath(personal, "Dozadi", "\\");
}

bool frmProgramFilesWarning::CheckCopy(QWidget* owner, std::string& currentPath, std::string_view targetFolder) {
    // Must come before the tests below: Form_Load sets ProgramFiles and declined_, and while
    // ProgramFiles is empty no path counts as being within it.
    Load();
    if (declined_ || !PathIsWithinProgramFiles(currentPath)) return false;

    const bool isFile = FileExists(currentPath);
    if (isFile || FolderExists(currentPath)) {
        if (!copyChosen_) {
            // Refusal is set before the form is shown, so the answer is a copy only if a copy
            // button clears it again.
            declined_ = true;
            Show(vbModal, owner);
        }
        if (declined_) return false;

        // With Destination "D:\Docs" and a target of "Dozadi\Results" this gives
        // "D:\Docs\Dozadi\Results". For a file too it is the folder, and the file's name is added
        // below.
        FinalPath = AppendToPath(Destination, targetFolder, "\\");
        hourglass(owner);
        if (isFile) {
            try {
                CreateHierarchy(FinalPath);
            } catch (const dz::com::Error& e) {
                normalPointer(owner);
                MsgBox(e.description(), vbExclamation, "Failed to create folder");
                return false;
            }
            singleFile_ = FileNameOfPath(currentPath);
            const std::string target = AppendToPath(FinalPath, singleFile_, "\\");
            // Ends with a successful copy or with a return. A retry starts from the top, so the
            // overwrite question comes again if the target exists by then. Answering No there, or
            // giving up on a retry, leaves currentPath as it was and the rest of the folder
            // uncopied.
            while (true) {
                if (dz::fs::exists(target)) {
                    const std::string question = std::string("The file:") + kCrLf + target + kCrLf +
                                                 "already exists.  " + "Do you want to overwrite it?";
                    if (MsgBox(question, vbQuestion + vbYesNo, "Target file already exists") == vbNo) {
                        normalPointer(owner);
                        count(AlreadyExisted);
                        singleFile_.clear();
                        return false;
                    }
                }
                std::error_code ec;
                if (dz::fs::copyFile(currentPath, target, false, &ec)) break;
                normalPointer(owner);
                const std::string question = std::string("Failed to copy file:") + kCrLf + currentPath + kCrLf +
                                             "To: " + FinalPath + kCrLf + kCrLf + "Reason for error: " +
                                             copyFailureText(ec) + kCrLf + kCrLf + "Do you wish to retry?";
                if (MsgBox(question, vbQuestion + vbYesNo, "Cannot copy file") == vbYes) {
                    hourglass(owner);
                    continue;
                }
                count(CopyFailures);
                singleFile_.clear();
                return false;
            }
            count(TotalFilesCopied);
            // The files beside the data file go along with it. singleFile_ must still be set here,
            // or the file just copied would be found at the target and counted in AlreadyExisted.
            CopyFolderContents(ParentFolder(currentPath), FinalPath);
            // CopyFolderContents returns before it clears the name if it cannot make the target
            // folder. A name left here would make a later folder copy skip a file.
            singleFile_.clear();
        } else {
            CopyFolderContents(currentPath, FinalPath);
        }
        normalPointer(owner);
        currentPath = FinalPath;
        return true;
    }

    // Reached for a path under the program files folder that names neither a file nor a folder
    // yet. There is nothing to copy, so no question is asked and just the path is moved over; the
    // new folder is not made here.
    if (declined_) return false;
    // Shared documents come first and the personal folder stands in for them. copyChosen_ stays as
    // it is, so a later path that does exist still brings up the question, and a copy button then
    // replaces this Destination.
    if (Destination.empty()) {
        Destination = GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, true);
        if (Destination.empty()) Destination = GetSpecialFolder(ShellInterfaces::CSIDL_PERSONAL, true);
        if (Destination.empty()) return false;
    }
    FinalPath = AppendToPath(Destination, targetFolder, "\\");
    currentPath = FinalPath;
    return true;
}

// Makes the target folder, then copies the entries and calls itself for subfolders. Failures do
// not stop the run or reach the user: they are counted and the next entry is tried. A folder that
// cannot be made counts as one failure, however much it holds.
void frmProgramFilesWarning::CopyFolderContents(const std::string& source, const std::string& target) {
    try {
        CreateHierarchy(target);
    } catch (const dz::com::Error&) {
        count(CopyFailures);
        return;
    }
    // the whole list is taken before anything is copied
    std::vector<dz::fs::DirEntry> entries = dz::fs::list(AppendToPath(source, "*", "\\"));
    const bool topOfSingleFile = !singleFile_.empty();
    const std::string skip = singleFile_;
    singleFile_.clear();  // only the data file's own folder holds it
    for (const dz::fs::DirEntry& entry : entries) {
        // This passes over "." and "..", which would otherwise send the recursion round for ever
        // or up into the parent, and also names such as ".settings".
        if (entry.name.empty() || entry.name[0] == '.') continue;
        if (entry.attributes & (dz::fs::FILE_ATTRIBUTE_HIDDEN | dz::fs::FILE_ATTRIBUTE_SYSTEM)) continue;
        // the data file itself was copied (or declined) already
        if (topOfSingleFile && dz::rt::textEqual(entry.name, skip)) continue;
        const std::string from = AppendToPath(source, entry.name, "\\");
        const std::string to = AppendToPath(target, entry.name, "\\");
        if (entry.attributes & dz::fs::FILE_ATTRIBUTE_DIRECTORY) {
            // The subfolder's target is made at the start of this call, so empty folders are
            // carried over too.
            CopyFolderContents(from, to);
        } else if (dz::fs::exists(to)) {
            // An existing target is left alone without a question, so data already in the
            // documents folder is not replaced by the older place's copy.
            count(AlreadyExisted);
        } else if (dz::fs::copyFile(from, to, true)) {
            count(TotalFilesCopied);
        } else {
            count(CopyFailures);
        }
    }
}

void frmProgramFilesWarning::CopyToMy_Click() {
    Destination = GetSpecialFolder(ShellInterfaces::CSIDL_PERSONAL, true);
    // The form stays open and the answer flags are untouched, so the user can still press another
    // button.
    if (Destination.empty()) {
        MsgBox("Unable to locate My Documents folder.", vbExclamation, "Cannot locate folder");
        return;
    }
    // The flags are set before Hide, because hiding ends the modal Show in CheckCopy, which reads
    // them straight afterwards.
    copyChosen_ = true;
    declined_ = false;
    Hide();
}

void frmProgramFilesWarning::CopyToShared_Click() {
    Destination = GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, true);
    if (Destination.empty()) {
        // OK passes the choice on to the personal folder, which sets the flags and hides the form
        // itself; Cancel returns to the open form.
        if (MsgBox(std::string("Unable to locate shared documents folder.  Would you like to ") +
                       "copy your files into your My Documents folder?",
                   vbOKCancel, "Cannot locate folder") == vbOK) {
            CopyToMy_Click();
        }
        return;
    }
    copyChosen_ = true;
    declined_ = false;
    Hide();
}

void frmProgramFilesWarning::DontCopy_Click() {
    copyChosen_ = false;
    declined_ = true;
    Hide();
}

void frmProgramFilesWarning::DontAsk_Click() {
    // The stored answer is read again when the form next loads, so DontCopy_Click is still needed
    // to refuse for the present run.
    SetUserKnows(ukNoProgramFilesWarning);
    DontCopy_Click();
}

void frmProgramFilesWarning::Help_Click() {
    // Zero means that the calling program set no topic, and the help contents are shown instead.
    if (HelpContextID != 0) showHelp("", cdlHelpContext, HelpContextID);
    else showHelp("", cdlHelpContents);
}
