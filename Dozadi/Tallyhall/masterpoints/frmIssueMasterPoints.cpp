/*
 * Builds and runs the dialog that issues one governing body's pending awards.
 * IssueMasterPointsCommand walks the bodies, calling Initialise and then a modal Show for each.
 * Changes to the options and boxes lead to UpdateIssueOkState, which decides whether OK may be
 * pressed, except while initialising_ is set. OK_Click calls runIssue, which copies the entries
 * into run_, installs the callbacks and starts the issue. The results come back through run_: a
 * report path, which the timer opens once the dialog has hidden, and CallerCheckEBUNos, which
 * makes the command show the dialog again.
 */
#include "Tallyhall/masterpoints/frmIssueMasterPoints.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/DirectCreditHook.h"
#include "Tallyhall/masterpoints/IssueReports.h"
#include "Tallyhall/masterpoints/PrintedCertificateRun.h"
#include "Tallyhall/masterpoints/frmSerials.h"
#include "platform/base/Error.h"
#include "platform/forms/CommonControls.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Units.h"
#include "shared/forms/OpenPage.h"
#include "shared/forms/FormControls.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dz::forms;

namespace {

// The introductory texts are 360 twips wider, 7760 in all, so their right edge meets that of the
// indented explanations: 360 of indent plus 7400 of text.
constexpr int kTextWidth = 7400; // twips: the width of the explanations
// The bytes run blue, green, red: 0xCB of blue, 0xC0 of green and 0xFF of red give the pink.
constexpr std::int32_t kPink = 0xCBC0FF;

Label* textLabel(Form& form, const char* name, const std::string& text, int widthTwips = kTextWidth) {
    auto* label = form.addControl<Label>(name);
    label->setCaption(text);
    label->setWordWrap(true);
    // With the width fixed, a long text wraps and grows downwards instead of widening the dialog.
    label->setFixedWidth(twipsToPixels(widthTwips));
    // Labels the dialog hides for some bodies keep their place, so the
    // dialog does not change its shape from one body to the next.
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    // sizePolicy() returns a copy, so the change has no effect until the policy is set back.
    label->setSizePolicy(policy);
    return label;
}

// A method's explanation, indented under its option.
QHBoxLayout* indented(QWidget* w) {
    auto* row = new QHBoxLayout;
    row->addSpacing(twipsToPixels(360));
    row->addWidget(w);
    row->addStretch(1);
    return row;
}

} // namespace

// Builds the controls; what depends on the governing body is left to Initialise, so one dialog can
// serve several bodies in turn. The names given here are the keys by which control<>() finds the
// widgets later, so a control renamed here must be renamed at its lookups too.
frmIssueMasterPoints::frmIssueMasterPoints(QWidget* parent) : Form("frmIssueMasterPoints", parent) {
    setCaption("Issue Master Points");
    setHelpContextID(HelpTopics::Issuing);
    fixedDialog(*this);
    auto* column = new QVBoxLayout(client());

    column->addWidget(textLabel(*this, "Intro",
                                "Depending on you national governing body you may be able to issue Master Points in "
                                "one of three different ways - manually, using the computer to print certificates for "
                                "you, or by electronic submission (by email)",
                                kTextWidth + 360));
    auto* choose = textLabel(*this, "Choose",
                             "Please choose one of the following methods for issuing Master Points to your members.",
                             kTextWidth + 360);
    QFont bold = choose->font();
    bold.setBold(true);
    choose->setFont(bold);
    column->addWidget(choose);

    auto* oManual = addControl<OptionButton>("oManual");
    oManual->setCaption("Manual");
    column->addWidget(oManual);
    column->addLayout(indented(textLabel(*this, "ManualInfo",
                                         "A report listing Master Point awards will be produced, which you can use to "
                                         "complete certificates in traditional manner.")));

    auto* oPrint = addControl<OptionButton>("oPrint");
    oPrint->setCaption("Computer Printed");
    column->addWidget(oPrint);
    column->addLayout(indented(textLabel(*this, "PrintInfo", "")));

    auto* preferred = addControl<Label>("Preferred");
    preferred->setCaption("EBU Preferred Method:");
    preferred->setFont(bold);
    preferred->setBorderStyle(1);
    preferred->setBackStyle(1);
    setBackColor(preferred, kPink);
    preferred->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column->addWidget(preferred);
    auto* oDirect = addControl<OptionButton>("oDirect");
    oDirect->setCaption("Direct Crediting");
    column->addWidget(oDirect);
    column->addLayout(indented(textLabel(*this, "Para1", "")));
    column->addLayout(indented(textLabel(*this, "Para2", "")));
    column->addLayout(indented(textLabel(*this, "Caution",
                                         "Make sure you understand the process (see help) before using this option "
                                         "and verify that the EBU are prepared to receive electronic submissions from "
                                         "your club. ")));

    auto* folderFrame = addControl<Frame>("FolderFrame");
    folderFrame->setCaption("Folder for output files (Manual and Direct Credit methods)");
    auto* folderRow = new QHBoxLayout(folderFrame);
    auto* folderPrompt = addControl<Label>("FolderPrompt", folderFrame);
    folderPrompt->setCaption("Folder for files:");
    auto* mpFolder = addControl<TextBox>("mpFolder", folderFrame);
    auto* browse = addControl<CommandButton>("Browse", folderFrame);
    browse->setCaption("Browse");
    folderRow->addWidget(folderPrompt);
    folderRow->addWidget(mpFolder, 1);
    folderRow->addWidget(browse);
    column->addWidget(folderFrame);

    auto* directFrame = addControl<Frame>("DirectCreditFrame");
    directFrame->setCaption("Additional information for Direct Credit");
    auto* clubGrid = new QGridLayout(directFrame);
    auto* namePrompt = addControl<Label>("ClubNamePrompt", directFrame);
    namePrompt->setCaption("Club Name:");
    auto* tbClubName = addControl<TextBox>("tbClubName", directFrame);
    auto* numberPrompt = addControl<Label>("ClubNoPrompt", directFrame);
    numberPrompt->setCaption("Club EBU Number:");
    auto* tbClubNumber = addControl<TextBox>("tbClubNumber", directFrame);
    tbClubNumber->setFixedWidth(twipsToPixels(1400));
    clubGrid->addWidget(namePrompt, 0, 0);
    clubGrid->addWidget(tbClubName, 0, 1, 1, 2);
    clubGrid->addWidget(numberPrompt, 1, 0);
    clubGrid->addWidget(tbClubNumber, 1, 1);
    clubGrid->setColumnStretch(2, 1);
    column->addWidget(directFrame);

    auto buttons = addOkCancelButtons(*this);
    auto* whyNot = addControl<Label>("WhyNot");
    whyNot->setAlignment(1);
    whyNot->setWordWrap(true);
    setForeColor(whyNot, 0x0000C0);
    auto* footer = new QHBoxLayout;
    footer->addWidget(whyNot, 1);
    footer->addLayout(buttons.row);
    column->addLayout(footer);
    // The layout holds its widget at exactly the size it asks for, so the user cannot stretch it
    // and a longer caption set by Initialise enlarges it without further code.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* status = new StatusBar(this);
    status->setObjectName("StatusBar");
    status->setStyle(sbrSimple);
    addBottomBar(status);

    // Starts disabled; OK_Click enables it when a report is waiting, and the first tick comes
    // about 100 ms later.
    timer1_ = new Timer("Timer1", this);
    timer1_->setEnabled(false);
    timer1_->setInterval(100);

    connect(oManual, &OptionButton::Click, this, [this] { oManual_Click(); });
    connect(oPrint, &OptionButton::Click, this, [this] { oPrint_Click(); });
    connect(oDirect, &OptionButton::Click, this, [this] { oDirect_Click(); });
    connect(mpFolder, &TextBox::Change, this, [this] { mpFolder_Change(); });
    connect(tbClubName, &TextBox::Change, this, [this] { tbClubName_Change(); });
    connect(tbClubNumber, &TextBox::Change, this, [this] { tbClubNumber_Change(); });
    connect(browse, &CommandButton::Click, this, [this] { Browse_Click(); });
    connect(buttons.ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(buttons.cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
    connect(timer1_, &Timer::Tick, this, [this] { Timer1_Timer(); });
}

// Defined here and not in the header, because unique_ptr needs the complete frmGetCertificateNo to
// delete it and the header only declares that class.
frmIssueMasterPoints::~frmIssueMasterPoints() = default;

// Made on first use and then kept, so later printing runs get the same object. The dialog owns it;
// a caller's reference is good only as long as the dialog lives.
frmGetCertificateNo& frmIssueMasterPoints::getCertificateNo() {
    if (!getCertificateNo_) getCertificateNo_ = std::make_unique<frmGetCertificateNo>();
    return *getCertificateNo_;
}

void frmIssueMasterPoints::setStatus(const std::string& text) {
    findChild<StatusBar*>("StatusBar")->setSimpleText(text);
}

// Prepares the dialog for one body and must run before each Show, since the dialog still holds the
// previous body's captions, choice and flags. The controls are filled with initialising_ set, and
// the OK state is worked out once at the end.
void frmIssueMasterPoints::Initialise(const cNatInfo& NatInfo) {
    Load();
    // Cleared on each round, so a Cancel after an EBU-number check does not send the command round
    // its loop again.
    CallerCheckEBUNos = false;
    code_ = NatInfo.Code;
    setCaption("Issue " + code_ + " Master Points");
    control<Label>("ClubNoPrompt")->setCaption("Club " + code_ + " Number");

    initialising_ = true;
    int method = 0;
    {
        // The inner block ends the database level before an option is selected, as that can put a
        // question on the screen and wait for the user.
        DatabaseLevel level(*g_cDatabase);
        method = g_cDatabase->MasterPointIssueMethod();
    }
    // Selecting an option raises its click; only Computer Printed's
    // question is asked while the dialog is being prepared.
    if (method == 1) control<OptionButton>("oPrint")->setValue(true);
    else if (method == 2) control<OptionButton>("oDirect")->setValue(true);
    else control<OptionButton>("oManual")->setValue(true);

    auto* para1 = control<Label>("Para1");
    auto* para2 = control<Label>("Para2");
    control<OptionButton>("oDirect")->setEnabled(NatInfo.Exportable);
    if (NatInfo.Exportable) {
        para1->setCaption(DirectCreditPara1(code_, NatInfo.Emailable));
        para2->setCaption(DirectCreditPara2(code_));
    }
    // For a body that cannot export, the labels may still carry an earlier body's text, so they
    // must be hidden and not just left unset.
    para1->setVisible(NatInfo.Exportable);
    para2->setVisible(NatInfo.Exportable);

    control<OptionButton>("oPrint")->setEnabled(NatInfo.Printable);
    auto* printInfo = control<Label>("PrintInfo");
    if (NatInfo.Printable) printInfo->setCaption(PrintInfoText(code_));
    printInfo->setVisible(NatInfo.Printable);

    control<TextBox>("mpFolder")->setText(MPFolderSetting());

    // Kept as loaded, because runIssue passes these details to StoreClubDetails together with what
    // was typed.
    loaded_ = LoadClubDetails(code_);
    control<TextBox>("tbClubName")->setText(loaded_.Name);
    control<TextBox>("tbClubNumber")->setText(loaded_.Number);

    initialising_ = false;
    // Must follow the clearing of initialising_, since UpdateIssueOkState returns at once while it
    // is set.
    UpdateIssueOkState();
}

// Answers -1 when no option is selected; runIssue treats that as manual.
int frmIssueMasterPoints::chosenMethod() const {
    if (control<OptionButton>("oDirect")->Value()) return imDirect;
    if (control<OptionButton>("oPrint")->Value()) return imPrinted;
    if (control<OptionButton>("oManual")->Value()) return imManual;
    return -1;
}

// The single place that enables or disables OK. IssueOkStateFor makes the decision from the method
// and the three texts, and this method only carries it over to the controls.
void frmIssueMasterPoints::UpdateIssueOkState() {
    if (initialising_) return;
    const IssueOkState state =
        IssueOkStateFor(chosenMethod(), control<TextBox>("tbClubName")->Text(),
                        control<TextBox>("tbClubNumber")->Text(), control<TextBox>("mpFolder")->Text());
    control<Frame>("DirectCreditFrame")->setEnabled(state.DirectCreditFrame);
    // FolderFrame is optional: without a value the frame stays as it was.
    if (state.FolderFrame) control<Frame>("FolderFrame")->setEnabled(*state.FolderFrame);
    auto* whyNot = control<Label>("WhyNot");
    whyNot->setCaption(state.WhyNot);
    whyNot->setVisible(!state.OK);
    control<CommandButton>("OK")->setEnabled(state.OK);
}

void frmIssueMasterPoints::mpFolder_Change() { UpdateIssueOkState(); }
void frmIssueMasterPoints::tbClubName_Change() { UpdateIssueOkState(); }
void frmIssueMasterPoints::oManual_Click() { UpdateIssueOkState(); }

void frmIssueMasterPoints::tbClubNumber_Change() {
    if (initialising_) return;
    // Digits only, cleaned as typed; the preparing flag guards re-entry.
    BridgeShares::NumericBoxValue(control<TextBox>("tbClubNumber"), initialising_, 0);
    UpdateIssueOkState();
}

void frmIssueMasterPoints::oDirect_Click() {
    if (initialising_) return;
    auto* folder = control<TextBox>("mpFolder");
    // Only a blank folder is filled in, so one the user has typed survives a change of method.
    if (control<OptionButton>("oDirect")->Value() && IsBlank(folder->Text())) folder->setText(DefaultUploadFolder());
    UpdateIssueOkState();
}

// Has no initialising_ test, unlike the other handlers, so the question also comes up when
// Initialise selects printing from the stored method. No is the default button, and it moves the
// choice to Direct Crediting, whose own click handler then runs.
void frmIssueMasterPoints::oPrint_Click() {
    if (MsgBox(NotApprovedQuestion(), vbYesNo | vbQuestion | vbDefaultButton2, kNotApprovedTitle) == vbNo)
        control<OptionButton>("oDirect")->setValue(true);
    UpdateIssueOkState();
}

void frmIssueMasterPoints::Browse_Click() {
    auto* folder = control<TextBox>("mpFolder");
    const std::string chosen = browseForFolder("Folder for output files", folder->Text());
    // An empty answer means no folder was chosen, and the present one stays.
    if (!chosen.empty()) folder->setText(chosen);
}

void frmIssueMasterPoints::Cancel_Click() { Hide(); }

// Turns the window's close box into Cancel, so the dialog is hidden and can be shown again for the
// next body.
void frmIssueMasterPoints::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}

// Reads the entries, stores them as the method requires and runs the issue. It returns false only
// for a direct credit whose club name yields no short name; errors from the run pass through to
// OK_Click.
bool frmIssueMasterPoints::runIssue() {
    DatabaseLevel level(*g_cDatabase);
    int method = chosenMethod();
    const std::string clubName = control<TextBox>("tbClubName")->Text();
    const std::string clubNumber = control<TextBox>("tbClubNumber")->Text();
    const std::string folder = control<TextBox>("mpFolder")->Text();
    std::string shortName;
    if (method == imDirect) {
        shortName = ClubShortName(clubName);
        // Leaves before anything is stored, so the user can correct the name in the open dialog.
        if (shortName.empty()) return false;
        StoreClubDetails(loaded_, clubName, clubNumber);
        SetMPFolderSetting(folder);
    } else if (method == imPrinted) {
        // Nothing is stored for printing.
    } else {
        SetMPFolderSetting(folder);
        method = imManual;
    }

    run_.NatCode = code_;
    run_.ClubName = clubName;
    run_.ClubNumber = clubNumber;
    run_.OutputFolder = folder;
    run_.CallerCheckEBUNos = false;
    run_.StatusText = [this](std::string_view text) { setStatus(std::string(text)); };
    // The callbacks capture the dialog and read run_ when they are called. That works because run_
    // is a member of the dialog; they must not be used after it is destroyed.
    run_.PrintCertificateRun = [this](int m) {
        PrintedCertificateRun printing(run_, getCertificateNo(), this);
        printing.ClubName = run_.ClubName;
        printing.ClubNo = run_.ClubNumber;
        printing.Run(m);
    };
    run_.ProduceIssueReports = [this](int m) { ProduceIssueReports(run_, m, run_.OutputFolder, run_.UploadFiles); };
    // run_ is reused from one OK to the next, so hooks left by an earlier direct credit are
    // dropped before ConfigureDirectCredit may set them up again.
    run_.CheckEBUNumbersDue = nullptr;
    run_.BuildDirectCreditExport = nullptr;
    if (method == imDirect) ConfigureDirectCredit(run_);
    run_.IssuePendingAwards(method, shortName);
    // Copied only after the run has returned: if it throws, the flag stays false and the command
    // does not repeat this body.
    CallerCheckEBUNos = run_.CallerCheckEBUNos;
    return true;
}

// Ends in one of four ways: a failure reports and hides, a bad club name leaves the dialog open, a
// report hands over to the timer, and a run without a report just hides.
void frmIssueMasterPoints::OK_Click() {
    Screen::setMousePointer(vbHourglass);
    bool ran = false;
    try {
        ran = runIssue();
    } catch (const dz::com::Error& e) {
        // The statuses are written in one transaction: a failure leaves the
        // awards as they were.
        Screen::setMousePointer(vbDefault);
        setStatus("");
        MsgBox("Master Points could not be issued:\r\n" + e.description(), vbExclamation,
               "Issue Master Points Failed");
        // Keeps a path from the failed run from being taken for the report of a later one.
        run_.ReportPath.clear();
        Hide();
        return;
    }
    setStatus("");
    if (!ran) {
        Screen::setMousePointer(vbDefault);
        MsgBox("To perform direct crediting of Master Points your club name must include at least one letter or "
               "number and cannot be just \"Club\" or \"Bridge Club\" (although it may include these words).",
               vbExclamation, "Invalid Club Name");
        return;
    }
    if (!run_.ReportPath.empty()) {
        // The hourglass is left on here; Timer1_Timer resets it when it hides the dialog.
        timer1_->setEnabled(true);
        return;
    }
    Screen::setMousePointer(vbDefault);
    Hide();
}

void frmIssueMasterPoints::Timer1_Timer() {
    Screen::setMousePointer(vbDefault);
    Hide();
    if (!run_.ReportPath.empty()) {
        OpenPage(run_.ReportPath);
        // Cleared once opened, so the same report is not opened a second time.
        run_.ReportPath.clear();
    }
    timer1_->setEnabled(false);
}

// Shows one modal dialog per body. Cancel ends only the current body's turn, and the loop goes on
// to the next one.
void IssueMasterPointsCommand(frmIssueMasterPoints& dialog, QWidget* owner,
                              const std::function<void()>& checkEBUNumbers) {
    // The list is taken once, before the first dialog, so a body that was cancelled is not offered
    // again in this call.
    const std::vector<cNatInfo> bodies = PendingGoverningBodies();
    if (bodies.empty()) {
        MsgBox("There are no Master Points awards which have not yet been credited.", vbInformation,
               "No Pending Awards");
        return;
    }
    dialog.Load();
    for (const cNatInfo& body : bodies) {
        for (;;) {
            dialog.Initialise(body);
            dialog.Show(vbModal, owner);
            // The flag can only be true after a run asked for the check; without a checkEBUNumbers
            // callback there is nothing to do between rounds, so the body is finished.
            if (!dialog.CallerCheckEBUNos || !checkEBUNumbers) break;
            checkEBUNumbers();
        }
    }
}
