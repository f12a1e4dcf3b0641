// The table terminal's window: the two-line display over the keypad, the
// menus and the automatic OK. It forwards every event to the console's logic
// and draws what that gives; the dialogs it opens stay loaded once used.
#pragma once

#include "Padwick/core/Console.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"

#include <array>
#include <memory>

namespace padwick::ui {

// Declared without their definitions so that users of this header need not include the dialogs;
// the unique_ptr members can hold them because constructor and destructor are defined in the
// source file.
class frmSetup;
class frmMovementBasics;
class frmShowAll;
class frmSkipToRound;
class frmDeleteScore;
class frmCheckDirectorPwd;
class frmSetDirectorPassword;

// Plays two parts: a form that receives window and key events, and the host through which the
// console drives that form. Calls therefore run both ways, and a host method can be entered while
// an event handler is still on the stack.
class frmBridgemate : public dz::forms::Form, public ConsoleHost {
    Q_OBJECT
public:
    explicit frmBridgemate(ScoringLinkFactory linkFactory);
    ~frmBridgemate() override;

    Console& console() { return console_; }
    dz::forms::Timer* timer() const { return Timer1; }

    // ConsoleHost
    void Redraw() override;
    // Differs from the form's own setCaption by its capital alone, and forwards to it.
    void SetCaption(const std::string& caption) override;
    void StartTimer(int milliseconds) override;
    void StopTimer() override;
    void FocusOK() override;
    void EndProgram() override;
    void SetBackRoundEnabled(bool on) override;
    void PopupDirectorMenu(const DirectorMenuState& state) override;
    // An empty result from this or the other Ask methods means that the user gave no answer.
    std::optional<std::vector<RoundRecord>> AskMovementBasics(std::int16_t table) override;
    SetupOutcome ShowSetup(bool directLinkPossible, bool warnBeforeChanging) override;
    void ShowAllResults(const ShowAllReport& report) override;
    std::optional<std::string> AskDirectorPassword() override;
    void ShowSetDirectorPassword() override;
    std::optional<std::int16_t> AskSkipRound(const std::vector<SkipItem>& items) override;
    std::optional<std::int16_t> AskBoardToDelete(const std::vector<std::int16_t>& boards) override;
    void ShowHelp(int command) override;

    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;
    void Form_KeyUp(int& keyCode, int shift) override;

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;

private:
    dz::forms::CommandButton* keypadButton(const char* name, const char* caption, int row, int col);

    // Declared first, so it is built before the control pointers and destroyed after the dialogs.
    // It holds a reference to this window, which must therefore stay at one address.
    Console console_;
    dz::forms::Frame* Output = nullptr;
    std::array<dz::forms::Label*, 2> DisplayLine{};
    dz::forms::CommandButton* OK = nullptr;
    dz::forms::Timer* Timer1 = nullptr;
    dz::forms::MenuItem* DirectorsMenu = nullptr;
    // Null until the matching method first needs the dialog.
    std::unique_ptr<frmSetup> setup_;
    std::unique_ptr<frmMovementBasics> movementBasics_;
    std::unique_ptr<frmShowAll> showAll_;
    std::unique_ptr<frmSkipToRound> skipToRound_;
    std::unique_ptr<frmDeleteScore> deleteScore_;
    std::unique_ptr<frmCheckDirectorPwd> checkPwd_;
    std::unique_ptr<frmSetDirectorPassword> setPwd_;
};

} // namespace padwick::ui
