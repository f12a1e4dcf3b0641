// The single-hand viewer: one seat of one board at a time, for players at
// the table; "Close App" (and the close box) ends the program so that no
// player sees all four hands.
#pragma once

#include "Cardlowe/model/cHandSet.h"
#include "platform/forms/Form.h"

#include <string_view>

class frmShowOneHand : public dz::forms::Form {
    Q_OBJECT
public:
    explicit frmShowOneHand(QWidget* parent = nullptr);

    bool KillApp = true;

    void Initialise(cardlowe::cHandSet* hands, int sessionNo, int boxNo);
    void tBoardno_Change();
    void SessionScroll_Change();
    void BoxScroll_Change();
    void ShowSeat(std::string_view seat);
    void RevealAll_Click();
    void CloseApp_Click();

protected:
    // The close box counts as "Close App".
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void clearSuits();
    void clearBoard();
    cardlowe::cHandSet* hands_ = nullptr;
    int boardNo_ = 0;
    bool busy_ = false;
};
