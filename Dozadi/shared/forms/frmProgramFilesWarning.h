// The relocation of data out of the program files folder: at start-up a
// program hands each of its data paths to CheckCopy; the first one found
// under the program files folder offers (once per run) to copy the data into
// a "Dozadi" folder below the user's or the shared documents folder. The form
// stays loaded, hidden, for the whole run so that its answer holds for every
// later call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

class frmProgramFilesWarning : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmProgramFilesWarning(QWidget* parent = nullptr);

    // The folder the data went to: the chosen documents folder joined with the
    // caller's target folder.
    std::string FinalPath;
    // The documents folder chosen (user's or shared), kept for the run.
    std::string Destination;
    // The program files folder with "\" separators and a "\" at its end; ""
    // when it cannot be found.
    std::string ProgramFiles;
    // Over the whole run: files copied, copies failed, files left because the
    // target existed.
    std::int16_t TotalFilesCopied = 0;
    std::int16_t CopyFailures = 0;
    std::int16_t AlreadyExisted = 0;

    // The help topic the Help button shows (the calling program's).
    long HelpContextID = 0;

    // True when the data now lives in FinalPath and currentPath was set to it
    // (for a file: its new folder); False otherwise, currentPath unchanged.
    bool CheckCopy(QWidget* owner, std::string& currentPath, std::string_view targetFolder);
    bool PathIsWithinProgramFiles(std::string_view pathToCheck) const;
    // The personal documents folder (usersPersonal) or the shared one (else
    // the personal one) joined with "Dozadi"; "C:\My Documents\Dozadi" when
    // the personal folder cannot be found.
    std::string GetBrannockDefaultDataDirectory(bool usersPersonal);

    // The buttons.
    void CopyToMy_Click();
    void CopyToShared_Click();
    void DontCopy_Click();
    void DontAsk_Click();
    void Help_Click();

protected:
    void Form_Load() override;
    // Closing the window answers as "Do not copy any files", and the form
    // stays loaded so that the answer holds for the rest of the run.
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void CopyFolderContents(const std::string& source, const std::string& target);
    void count(std::int16_t& counter);
    void normalPointer(QWidget* owner);
    void hourglass(QWidget* owner);

    bool declined_ = false;
    bool copyChosen_ = false;
    std::string singleFile_;  // the data file being copied; "" for a folder
};
