// The question a reader asks before it replaces a board the set already
// holds: this board or all such boards, overwrite or keep.
#pragma once

#include "platform/forms/Form.h"

class frmOverwriteBoardPrompt : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmOverwriteBoardPrompt(QWidget* parent = nullptr);

    bool OverwriteThisBoard = false;
    int NewOptionSetting = 2;

    void Initialise(int boardNo, int boxNo, int sessionNo);
    void OverwriteIt_Click();
    void KeepExisting_Click();

protected:
    // Closing without a button keeps the board and asks again next time.
    void Form_QueryUnload(int& cancel, int unloadMode) override;
};
