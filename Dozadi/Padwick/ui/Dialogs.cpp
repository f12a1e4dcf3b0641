/*
 * Builds the console's modal dialogs and carries their answers back to the caller. A constructor
 * makes the controls and connects their signals; Initialise then loads the form and resets its
 * answer, and has to run before the dialog is shown. The handlers put the answer in public fields
 * and hide the form, so the caller can still read them afterwards. Where there is a Cancelled
 * flag, Initialise sets it and a successful OK clears it, so leaving in another way counts as
 * cancelling. Rules about settings, movements and passwords are left to functions of the core.
 */
#include "Padwick/ui/Dialogs.h"

#include "Padwick/core/Setup.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Units.h"
#include "shared/forms/FormControls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dz::forms;

namespace padwick::ui {

namespace {

// A dialog without a close box.
void noCloseBox(Form& f) {
    // CustomizeWindowHint switches off the default title bar buttons, so just the hints named here
    // apply. Leaving out WindowCloseButtonHint is what removes the close box.
    f.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
}

Label* label(Form& f, const char* name, const std::string& caption, QWidget* parent = nullptr, bool wrap = false) {
    auto* l = f.addControl<Label>(name, parent);
    // Without this an ampersand in a caption would be taken as a shortcut mark and not shown.
    l->setUseMnemonic(false);
    l->setCaption(caption);
    l->setWordWrap(wrap);
    return l;
}

CommandButton* button(Form& f, const char* name, const char* caption) {
    auto* b = f.addControl<CommandButton>(name);
    b->setCaption(caption);
    return b;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout;
    // The stretch comes first and takes up the spare width, which pushes the buttons to the right.
    // The row has no parent yet; the layout it is added to becomes its owner.
    row->addStretch();
    for (QWidget* b : buttons) row->addWidget(b);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------

frmSetup::frmSetup() : Form("frmSetup") {
    fixedDialog(*this);
    setCaption("Padwick Set-up");
    auto* layout = new QVBoxLayout(client());
    auto* connection = addControl<Frame>("fraConnection");
    connection->setCaption("Connection with scoring computer:");
    auto* cl = new QVBoxLayout(connection);
    oSameComputer = addControl<OptionButton>("oSameComputer", connection);
    oSameComputer->setCaption("This is the scoring computer. ");
    oNetworked = addControl<OptionButton>("oNetworked", connection);
    oNetworked->setCaption("Direct network connection.");
    cl->addWidget(oSameComputer);
    cl->addWidget(oNetworked);
    auto* req = new QGridLayout;
    // The left margin sets the requirements in under the network option they belong to.
    req->setContentsMargins(24, 0, 0, 0);
    req->addWidget(label(*this, "lblRequirements", "The requirements for this option are:", connection), 0, 0, 1, 2);
    req->addWidget(label(*this, "lblReq1", "1.", connection), 1, 0, Qt::AlignTop);
    req->addWidget(label(*this, "lblReq1Text",
                         "The folder used by Brannock on the scoring computer for storing Bridgemate communications "
                         "files is a shared folder.",
                         connection, true),
                   1, 1);
    req->addWidget(label(*this, "lblReq2", "2.", connection), 2, 0, Qt::AlignTop);
    req->addWidget(label(*this, "lblReq2Text",
                         "Brannock must be installed on this computer and configured so that its Bridgemate "
                         "communications folder is a network share pointing at the Bridgemate communications folder "
                         "on the scoring computer.",
                         connection, true),
                   2, 1);
    req->setColumnStretch(1, 1);
    cl->addLayout(req);
    oNoConnection = addControl<OptionButton>("oNoConnection", connection);
    oNoConnection->setCaption("No direct connection with the scoring computer.");
    cl->addWidget(oNoConnection);
    layout->addWidget(connection);

    cbShowAll = addControl<CheckBox>("cbShowAll");
    cbShowAll->setCaption("Allow competitors to compare their score with previous results for the same board.");
    layout->addWidget(cbShowAll);
    auto* note = label(*this, "lblShowAllNote",
                       "(Only available when running on the scoring computer or using a direct network connection)",
                       nullptr, true);
    note->setContentsMargins(24, 0, 0, 0);
    layout->addWidget(note);

    auto* folder = addControl<Frame>("fraFolder");
    folder->setCaption("Folder for communications files");
    auto* fl = new QGridLayout(folder);
    tbFolder = addControl<TextBox>("tbFolder", folder);
    fl->addWidget(tbFolder, 0, 0, 1, 2);
    fl->addWidget(label(*this, "lblNote", "Note:", folder), 1, 0, Qt::AlignTop);
    fl->addWidget(label(*this, "lblFolderNote",
                        "This information is only required when there is no direct connection with the scoring "
                        "computer.",
                        folder, true),
                  1, 1);
    fl->setColumnStretch(1, 1);
    layout->addWidget(folder);

    const OkCancelButtons buttons = addOkCancelButtons(*this);
    OK = buttons.ok;
    Cancel = buttons.cancel;
    layout->addLayout(buttons.row);
    setFixedWidth(590);

    // Connected last, when the controls that Refresh reads have been created. The chosen option
    // and the folder text both affect whether OK may be pressed, so both lead to Refresh.
    for (OptionButton* o : {oSameComputer, oNetworked, oNoConnection})
        connect(o, &OptionButton::Click, this, [this] { Refresh(); });
    connect(tbFolder, &TextBox::Change, this, [this] { Refresh(); });
    connect(OK, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(Cancel, &CommandButton::Click, this, [this] { Hide(); });
}

// Turns the option buttons into the link type number: 1 for the scoring computer, 2 for the
// network, 3 for no connection. It gives 3 as well when no button is chosen.
int frmSetup::chosenOption() const {
    if (oSameComputer->Value()) return 1;
    if (oNetworked->Value()) return 2;
    return 3;
}

// Fills the form from the stored settings. Cancelled starts as true and is cleared by an accepted
// OK, so the caller can trust it however the form was hidden.
void frmSetup::Initialise(bool directLinkPossible, bool warnBeforeChanging) {
    Load();
    warn_ = warnBeforeChanging;
    Cancelled = true;
    AnyChanges = false;
    SetupState s = SetupInitialise(directLinkPossible);
    cbShowAll->setValue(s.ShowAll ? vbChecked : vbUnchecked);
    tbFolder->setText(s.Folder);
    oSameComputer->setEnabled(s.DirectOptionsEnabled);
    oNetworked->setEnabled(s.DirectOptionsEnabled);
    (s.Option == 1 ? oSameComputer : s.Option == 2 ? oNetworked : oNoConnection)->setValue(true);
    // Called directly so that the enabled states are right even if none of the assignments above
    // raised a signal.
    Refresh();
}

// The order matters, since the second line reads the state set by the first. An empty folder
// blocks OK just while the folder box is enabled; with the box disabled the text is not needed.
void frmSetup::Refresh() {
    tbFolder->setEnabled(SetupFolderEnabled(chosenOption()));
    OK->setEnabled(!tbFolder->Text().empty() || !tbFolder->isEnabled());
}

void frmSetup::OK_Click() {
    auto changes = SetupOK(chosenOption(), tbFolder->Text(), cbShowAll->Value() == vbChecked, warn_);
    // An empty result means the set-up was not accepted, so the form stays open with Cancelled
    // still true. That differs from a result holding false, which closes the form and reports no
    // changes.
    if (!changes) return;
    AnyChanges = *changes;
    Cancelled = false;
    Hide();
}

// ---------------------------------------------------------------------------

frmMovementBasics::frmMovementBasics() : Form("frmMovementBasics") {
    fixedDialog(*this);
    auto* layout = new QGridLayout(client());
    const char* captions[4] = {"Number of rounds:", "Total number of boards in play:", "First board at this table:",
                               "Boards per round:"};
    // Minimum, maximum and starting value for the captions above, in the same order. The row index
    // is used throughout the class: 0 rounds, 1 total boards, 2 first board, 3 boards per round.
    const int limits[4][3] = {{3, 50, 11}, {8, 72, 24}, {1, 24, 1}, {1, 10, 2}};
    for (int i = 0; i < 4; ++i) {
        layout->addWidget(label(*this, ("lblNumValue(" + std::to_string(i) + ")").c_str(), captions[i]), i, 0);
        NumValue[i] = addControl<TextBox>("NumValue(" + std::to_string(i) + ")");
        NumValue[i]->setFixedWidth(50);
        NumValue[i]->setAlignment(Qt::AlignRight);
        NumValUpDown[i] = addControl<UpDown>("NumValUpDown(" + std::to_string(i) + ")");
        NumValUpDown[i]->setMin(limits[i][0]);
        NumValUpDown[i]->setMax(limits[i][1]);
        NumValUpDown[i]->setValue(limits[i][2]);
        // The text is set here because the signals are not connected yet, so the spinner's value
        // would not reach the box by itself.
        NumValue[i]->setText(std::to_string(limits[i][2]));
        auto* cell = new QHBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(NumValue[i]);
        cell->addWidget(NumValUpDown[i]);
        cell->addStretch();
        layout->addLayout(cell, i, 1);
        // The index is captured by value, as the loop variable is gone when the signal arrives.
        connect(NumValUpDown[i], &UpDown::Change, this, [this, i] { UpDownChanged(i); });
        connect(NumValue[i], &TextBox::Change, this, [this, i] { ValueChanged(i); });
    }
    Ascending = addControl<CheckBox>("Ascending");
    Ascending->setCaption("Boards visit this table in ascending order");
    Ascending->setValue(vbChecked);
    layout->addWidget(Ascending, 4, 0, 1, 2);
    layout->addWidget(label(*this, "lblNote",
                            "Note that this method only works for movements where contiguous sets of boards are "
                            "played at each table at each round.",
                            nullptr, true),
                      5, 0, 1, 2);
    const auto [ok, cancel, buttons] = addOkCancelButtons(*this);
    layout->addLayout(buttons, 6, 0, 1, 2);
    setFixedWidth(360);
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] {
        Cancelled = true;
        Hide();
    });
    // Narrows the fixed limits to suit the starting values: the total needs at least 11 x 2 = 22,
    // and the first board may be at most 24 - 2 + 1 = 23.
    ApplyLimits();
}

// Clears the previous answer and sets the title. The numbers and the check box are not reset, so a
// form that is shown again keeps what was entered last.
void frmMovementBasics::Initialise(std::int16_t tableNo) {
    Load();
    setCaption("Padwick.  Table " + std::to_string(tableNo));
    Cancelled = true;
    Movement.clear();
}

void frmMovementBasics::UpDownChanged(int i) {
    if (busy_) return;
    // Writing the text raises the box's Change signal, and busy_ stops ValueChanged from sending
    // the number back to the spinner. The flag is cleared before the limits are worked out again.
    busy_ = true;
    NumValue[i]->setText(std::to_string(NumValUpDown[i]->Value()));
    busy_ = false;
    ApplyLimits();
}

// Copies a typed number to the spinner. The filtering_ flag is handed to the helper, and a Change
// signal that arrives while it is set is ignored, so correcting "3x" to "3" does not start a
// second pass. The lower bound passed is 0 and not the spinner's minimum.
void frmMovementBasics::ValueChanged(int i) {
    if (busy_ || filtering_) return;
    const double v = BridgeShares::NumericBoxValue(NumValue[i], filtering_, 0, NumValUpDown[i]->Max());
    // Zero leaves the spinner and the limits as they were, so the last usable number stays in
    // force while the box is being retyped.
    if (v > 0) {
        busy_ = true;
        NumValUpDown[i]->setValue(static_cast<int>(v));
        busy_ = false;
        ApplyLimits();
    }
}

// The total cannot be below rounds x boards per round, and the first board
// must leave a whole round's boards after it.
void frmMovementBasics::ApplyLimits() {
    NumValUpDown[1]->setMin(NumValUpDown[0]->Value() * NumValUpDown[3]->Value());
    // With 24 boards and 3 a round the last possible start is 24 - 3 + 1 = 22, which leaves 22-24
    // for that round. It reads the current total, which setMin above may have affected, so it
    // comes second.
    NumValUpDown[2]->setMax(NumValUpDown[1]->Value() - NumValUpDown[3]->Value() + 1);
}

void frmMovementBasics::OK_Click() {
    // The numbers come from the spinners and not from the text boxes, so a box left empty counts
    // with its last usable value.
    Movement = CalculatedMovement(NumValUpDown[0]->Value(), NumValUpDown[1]->Value(), NumValUpDown[2]->Value(),
                                  NumValUpDown[3]->Value(), Ascending->Value() == vbChecked);
    Cancelled = false;
    Hide();
}

// ---------------------------------------------------------------------------

frmShowAll::frmShowAll() : Form("frmShowAll") {
    // Unlike the fixed dialogs this one can be resized and has a close box. Closing it loses
    // nothing, as it just displays a report.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QGridLayout(client());
    // Puts a caption in the first grid row and a box below it in the same column. The box is
    // locked so that the figures can be read but not edited.
    auto box = [&](const char* name, const char* caption, int col) {
        layout->addWidget(label(*this, (std::string("lbl") + name).c_str(), caption), 0, col);
        auto* t = addControl<TextBox>(name);
        t->setLocked(true);
        layout->addWidget(t, 1, col);
        return t;
    };
    tbResult = box("tbResult", "Your result", 0);
    tbScore = box("tbScore", "Score", 1);
    tbPercent = box("tbPercent", "Percentage for NS", 2);
    tbTop = label(*this, "tbTop", "");
    setControlFont(tbTop, "MS Sans Serif", 12, true);
    tbTop->setVisible(false);
    layout->addWidget(tbTop, 2, 0, 1, 3, Qt::AlignCenter);
    OtherResults = addControl<FlexGrid>("OtherResults");
    OtherResults->setCols(4);
    OtherResults->setFixedCols(0);
    layout->addWidget(OtherResults, 3, 0, 1, 3);
    OK = button(*this, "OK", "OK");
    // Being both the default and the cancel button, OK answers Enter as well as Escape.
    OK->setDefault(true);
    OK->setCancel(true);
    layout->addLayout(buttonRow({OK}), 4, 0, 1, 3);
    // A taller window gives the grid the height; OK keeps its distance from
    // the bottom.
    layout->setRowStretch(3, 1);
    resize(420, 360);
    setMinimumSize(420, 360);
    connect(OK, &CommandButton::Click, this, [this] { Hide(); });
}

void frmShowAll::Initialise(const ShowAllReport& report) {
    Load();
    setCaption(report.Caption);
    tbResult->setText(report.Result);
    tbScore->setText(report.Score);
    tbPercent->setText(report.Percent);
    tbTop->setCaption(report.Top);
    // An empty text means there is no top to announce, and the label is hidden.
    tbTop->setVisible(!report.Top.empty());
    // One row more than the results, for the headings. With no other results the grid has the
    // heading row alone.
    OtherResults->setRows(static_cast<int>(report.Rows.size()) + 1);
    const char* headings[4] = {"NS", "EW", "Result", "Score"};
    for (int c = 0; c < 4; ++c) OtherResults->setTextMatrix(0, c, headings[c]);
    // Row r of the report goes to grid row r + 1, below the headings. A report row must have four
    // cells, in the order of the headings.
    for (std::size_t r = 0; r < report.Rows.size(); ++r)
        for (int c = 0; c < 4; ++c) OtherResults->setTextMatrix(static_cast<int>(r) + 1, c, report.Rows[r][c]);
}

// ---------------------------------------------------------------------------

frmSkipToRound::frmSkipToRound() : Form("frmSkipToRound") {
    fixedDialog(*this);
    setCaption("Skip to round...");
    auto* layout = new QVBoxLayout(client());
    layout->addWidget(label(*this, "lblChoose", "Choose the round to which you wish to skip:"));
    SkipList = addControl<ListBox>("SkipList");
    layout->addWidget(SkipList);
    layout->addWidget(label(*this, "lblNote", "Note:"));
    layout->addWidget(label(*this, "lblNoteText",
                            "The list may not include all rounds of the competition because you can only skip over "
                            "fully scored rounds and you cannot skip to rounds where there are missing pairs.",
                            nullptr, true));
    const auto [ok, cancel, buttons] = addOkCancelButtons(*this);
    layout->addLayout(buttons);
    setFixedWidth(340);
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    // A double click acts as choosing the row and pressing OK.
    connect(SkipList, &ListBox::DblClick, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Hide(); });
}

// Fills the list and returns the number of rounds on offer, so the caller can see whether there is
// a choice to make.
int frmSkipToRound::Initialise(const std::vector<SkipItem>& items) {
    Load();
    SkipList->Clear();
    for (const auto& [text, round] : items) {
        SkipList->AddItem(text);
        // The round is stored with the row just added, so the answer does not depend on the row's
        // position or on reading its text.
        SkipList->setItemData(SkipList->NewIndex(), round);
    }
    if (SkipList->ListCount() > 0) SkipList->setListIndex(0);
    // With one round on offer the answer is set before the dialog is shown, although Cancelled
    // still becomes true below. With more rounds, SelectedRound keeps its former value until OK.
    if (SkipList->ListCount() == 1) SelectedRound = static_cast<std::int16_t>(SkipList->ItemData(0));
    Cancelled = true;
    return SkipList->ListCount();
}

void frmSkipToRound::OK_Click() {
    const int i = SkipList->ListIndex();
    // With no row selected there is nothing to take, so the form stays open.
    if (i < 0) return;
    SelectedRound = static_cast<std::int16_t>(SkipList->ItemData(i));
    Cancelled = false;
    Hide();
}

// ---------------------------------------------------------------------------

frmDeleteScore::frmDeleteScore() : Form("frmDeleteScore") {
    fixedDialog(*this);
    setCaption("Delete board from current round");
    auto* layout = new QGridLayout(client());
    layout->addWidget(label(*this, "lblSelect", "Select score to delete."), 0, 0, 1, 5);
    for (int i = 0; i < 10; ++i) {
        NumberButton[i] = button(*this, ("NumberButton(" + std::to_string(i) + ")").c_str(), "");
        NumberButton[i]->setFixedSize(twipsToPixels(615), twipsToPixels(615));
        // Two rows of five below the heading: button 7 goes to grid row 1 + 7 / 5 = 2, column 7 %
        // 5 = 2.
        layout->addWidget(NumberButton[i], 1 + i / 5, i % 5);
        connect(NumberButton[i], &CommandButton::Click, this, [this, i] {
            // The caption is the board number, so it is read back as the answer. An unused button
            // has an empty caption, on which stoi would throw; it is hidden, so it cannot be
            // clicked.
            Chosen = static_cast<std::int16_t>(std::stoi(NumberButton[i]->Caption()));
            Hide();
        });
    }
    auto* cancel = button(*this, "Cancel", "Cancel");
    cancel->setCancel(true);
    layout->addLayout(buttonRow({cancel}), 3, 0, 1, 5);
    // Cancel hides the form without touching Chosen, which Initialise has emptied. An empty Chosen
    // is how the caller knows that no board was picked.
    connect(cancel, &CommandButton::Click, this, [this] { Hide(); });
}

// Gives a button to each board in the order received, up to the ten that exist, and hides the
// rest. Captions and visibility are both set on each call, so nothing is left over from an earlier
// round.
void frmDeleteScore::Initialise(const std::vector<std::int16_t>& boards) {
    Load();
    Chosen.reset();
    for (std::size_t i = 0; i < NumberButton.size(); ++i) {
        const bool used = i < boards.size();
        NumberButton[i]->setCaption(used ? std::to_string(boards[i]) : "");
        NumberButton[i]->setVisible(used);
    }
}

// ---------------------------------------------------------------------------

frmCheckDirectorPwd::frmCheckDirectorPwd() : Form("frmCheckDirectorPwd") {
    noCloseBox(*this);
    setCaption("Please enter director's password");
    auto* layout = new QVBoxLayout(client());
    tbPassword = addControl<TextBox>("tbPassword");
    tbPassword->setPasswordChar("*");
    layout->addWidget(tbPassword);
    const auto [ok, cancel, buttons] = addOkCancelButtons(*this);
    layout->addLayout(buttons);
    setFixedWidth(300);
    connect(ok, &CommandButton::Click, this, [this] {
        // The text is copied before the box is cleared, so the caller finds the password in Typed
        // while the hidden form no longer holds it in the box. Checking it is left to the caller.
        Typed = tbPassword->Text();
        tbPassword->setText("");
        Cancelled = false;
        Hide();
    });
    // Cancelled is still true from Initialise and Typed still empty, so just the box has to be
    // cleared.
    connect(cancel, &CommandButton::Click, this, [this] {
        tbPassword->setText("");
        Hide();
    });
}

// Empties the box and the previous answer, so a password typed earlier cannot be taken for a new
// one.
void frmCheckDirectorPwd::Initialise() {
    Load();
    tbPassword->setText("");
    Typed.clear();
    Cancelled = true;
}

// ---------------------------------------------------------------------------

frmSetDirectorPassword::frmSetDirectorPassword() : Form("frmSetDirectorPassword") {
    noCloseBox(*this);
    setCaption("Set director's password");
    auto* layout = new QGridLayout(client());
    layout->addWidget(label(*this, "lblNew", "New director's password:"), 0, 0);
    tbNewPassword = addControl<TextBox>("tbNewPassword");
    tbNewPassword->setPasswordChar("*");
    layout->addWidget(tbNewPassword, 0, 1);
    layout->addWidget(label(*this, "lblRepeat", "Repeat director's password:"), 1, 0);
    tbRepeatPwd = addControl<TextBox>("tbRepeatPwd");
    tbRepeatPwd->setPasswordChar("*");
    layout->addWidget(tbRepeatPwd, 1, 1);
    const auto [ok, cancel, buttons] = addOkCancelButtons(*this);
    layout->addLayout(buttons, 2, 0, 1, 2);
    connect(ok, &CommandButton::Click, this, [this] {
        // The core function compares and stores the two entries. If it refuses them the form stays
        // open with both texts in place, to be corrected.
        if (Console::SetDirectorPasswordOK(tbNewPassword->Text(), tbRepeatPwd->Text())) {
            tbNewPassword->setText("");
            tbRepeatPwd->setText("");
            Hide();
        }
    });
    connect(cancel, &CommandButton::Click, this, [this] { Hide(); });
}

// Cancel hides the form without clearing the boxes, so whatever was typed then is removed here
// before the next showing.
void frmSetDirectorPassword::Initialise() {
    Load();
    tbNewPassword->setText("");
    tbRepeatPwd->setText("");
}

} // namespace padwick::ui
