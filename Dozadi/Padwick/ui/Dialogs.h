// The console's dialogs: set-up, the worked-out movement, all results of a
// board, skipping rounds, deleting a result and the director's password.
// Each reads its controls, calls the console's logic and shows the result.
#pragma once

#include "Padwick/core/Console.h"
#include "Padwick/core/Movement.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"

#include <array>
#include <optional>
#include <vector>

namespace padwick::ui {

class frmSetup : public dz::forms::Form {
    Q_OBJECT
public:
    frmSetup();
    void Initialise(bool directLinkPossible, bool warnBeforeChanging);
    // Starts as true, so a dialog in which nothing has been confirmed reads as cancelled. The
    // console window reads it, together with AnyChanges, after the modal Show has returned.
    bool Cancelled = true;
    bool AnyChanges = false;

private:
    void Refresh();
    void OK_Click();
    int chosenOption() const;
    bool warn_ = false;
    dz::forms::OptionButton *oSameComputer, *oNetworked, *oNoConnection;
    dz::forms::CheckBox* cbShowAll;
    dz::forms::TextBox* tbFolder;
    dz::forms::CommandButton *OK, *Cancel;
};

class frmMovementBasics : public dz::forms::Form {
    Q_OBJECT
public:
    frmMovementBasics();
    void Initialise(std::int16_t tableNo);
    bool Cancelled = true;
    // Taken by the console window after it has found Cancelled false. It is copied out rather than
    // moved, so the rounds also stay here until something replaces them.
    std::vector<RoundRecord> Movement;

private:
    void UpDownChanged(int i);
    void ValueChanged(int i);
    void ApplyLimits();
    void OK_Click();
    std::array<dz::forms::TextBox*, 4> NumValue{};
    std::array<dz::forms::UpDown*, 4> NumValUpDown{};
    dz::forms::CheckBox* Ascending;
    bool busy_ = false;
    bool filtering_ = false;
};

class frmShowAll : public dz::forms::Form {
    Q_OBJECT
public:
    frmShowAll();
    void Initialise(const ShowAllReport& report);

private:
    dz::forms::TextBox *tbResult, *tbScore, *tbPercent;
    dz::forms::Label* tbTop;
    dz::forms::FlexGrid* OtherResults;
    dz::forms::CommandButton* OK;
};

class frmSkipToRound : public dz::forms::Form {
    Q_OBJECT
public:
    frmSkipToRound();
    int Initialise(const std::vector<SkipItem>& items);
    bool Cancelled = true;
    // Means something only when Cancelled is false; the zero it starts with is no answer by
    // itself.
    std::int16_t SelectedRound = 0;

private:
    void OK_Click();
    dz::forms::ListBox* SkipList;
};

class frmDeleteScore : public dz::forms::Form {
    Q_OBJECT
public:
    frmDeleteScore();
    void Initialise(const std::vector<std::int16_t>& boards);
    // Carries both answers in one: empty stands for no board chosen, which is why this dialog has
    // no Cancelled flag.
    std::optional<std::int16_t> Chosen;

private:
    std::array<dz::forms::CommandButton*, 10> NumberButton{};
};

class frmCheckDirectorPwd : public dz::forms::Form {
    Q_OBJECT
public:
    frmCheckDirectorPwd();
    void Initialise();
    bool Cancelled = true;
    // The console window moves this text out once the dialog is confirmed and then clears it,
    // because the dialog object outlives the showing and would otherwise keep the password.
    std::string Typed;

private:
    dz::forms::TextBox* tbPassword;
};

// Hands nothing back: the console window initialises it, shows it and reads no member afterwards.
class frmSetDirectorPassword : public dz::forms::Form {
    Q_OBJECT
public:
    frmSetDirectorPassword();
    void Initialise();

private:
    dz::forms::TextBox *tbNewPassword, *tbRepeatPwd;
};

} // namespace padwick::ui
