/*
 * Turns the contents of a folder into the state of the dialog: a folder with a database enables
 * OK, one without enables the creation frame, and a path that is not absolute enables neither.
 * Edits of the folder box run DBFolder_Change, which hands over to ClubName_Change when a club can
 * be created. Initialise has to run before each showing, since it resets Cancelled and reloads the
 * current folder. A successful creation continues through OK_Click, so both ways of accepting a
 * folder switch the database in the same place.
 */
#include "Tallyhall/members/frmChangeDatabase.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/members/MembersLogic.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/App.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Help.h"
#include "platform/forms/Units.h"
#include "shared/BridgeShares.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <QGridLayout>
#include <QHBoxLayout>

using namespace dz::forms;

frmChangeDatabase::frmChangeDatabase(QWidget* parent) : Form("frmChangeDatabase", parent) {
    setHelpContextID(HelpTopics::ChooseDatabase);
    setCaption("Select Database Location");
    fixedDialog(*this);
    auto* grid = new QGridLayout(client());

    auto* label1 = addControl<Label>("Label1");
    label1->setCaption("Database Folder:");
    auto* folder = addControl<TextBox>("DBFolder");
    auto* browse = addControl<CommandButton>("Browse");
    browse->setCaption("Browse");
    grid->addWidget(label1, 0, 0);
    grid->addWidget(folder, 0, 1);
    grid->addWidget(browse, 0, 2);

    auto* exist = addControl<Label>("ExistCaption");
    exist->setUseMnemonic(false);
    exist->setWordWrap(true);
    grid->addWidget(exist, 1, 0, 1, 3);

    auto* frame = addControl<Frame>("CreateFrame");
    frame->setCaption("Information required if creating a new membership database:");
    auto* fgrid = new QGridLayout(frame);
    auto* label3 = addControl<Label>("Label3", frame);
    label3->setCaption("Name of your club:");
    auto* clubName = addControl<TextBox>("ClubName", frame);
    auto* label2 = addControl<Label>("Label2", frame);
    label2->setCaption("Cllub reference number with national association (eg. EBU Club Number), ifapplicable:");
    auto* clubNo = addControl<TextBox>("ClubNo", frame);
    auto* required = addControl<Label>("NameRequired", frame);
    required->setCaption("Club name required");
    auto* create = addControl<CommandButton>("CreateDatabase", frame);
    create->setCaption("Create Empty Database");
    fgrid->addWidget(label3, 0, 0, Qt::AlignRight);
    fgrid->addWidget(clubName, 0, 1, 1, 2);
    fgrid->addWidget(label2, 1, 0, 1, 2);
    fgrid->addWidget(clubNo, 1, 2);
    fgrid->addWidget(required, 2, 1, Qt::AlignRight);
    fgrid->addWidget(create, 2, 2);
    grid->addWidget(frame, 2, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* help = addControl<CommandButton>("Help");
    help->setCaption("Help");
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    for (auto* b : {help, ok, cancel}) {
        b->setFixedWidth(twipsToPixels(1215));
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 3, 0, 1, 3);
    folder->setMinimumWidth(twipsToPixels(6495));
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Connected after the last control is made, because these handlers look up other controls by
    // name.
    connect(folder, &TextBox::Change, this, [this] { DBFolder_Change(); });
    connect(clubName, &TextBox::Change, this, [this] { ClubName_Change(); });
    connect(browse, &CommandButton::Click, this, [this] { Browse_Click(); });
    connect(create, &CommandButton::Click, this, [this] { CreateDatabase_Click(); });
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
    connect(help, &CommandButton::Click, this, [this] { Help_Click(); });
}

void frmChangeDatabase::Initialise() {
    // OK_Click is the one place that clears this, so leaving by Cancel or the close box needs no
    // code of its own.
    Cancelled = true;
    // While this is set, DBFolder_Change does not read the club from the file; the details come
    // from g_cDatabase below.
    initialising_ = true;
    auto* folder = control<TextBox>("DBFolder");
    const std::string current = g_Membership->DatabaseFolder();
    if (folder->Text() == current) DBFolder_Change(); // the check runs whatever the box held
    else folder->setText(current);
    if (g_Membership->DatabaseExists()) {
        ClubIdentity club;
        try {
            club = LoadClubDetails(*g_cDatabase);
        } catch (const dz::com::Error&) {
            // A database that cannot be read shows no club; choosing it
            // reports the failure when the list is filled.
        }
        // If the read above raised an error, club is still empty and this clears both boxes.
        showClub(club.Name, club.Number);
        control<Frame>("CreateFrame")->setEnabled(false);
    } else {
        showClub("", "");
        control<Frame>("CreateFrame")->setEnabled(true);
        // Called directly, so that the button and the hint are settled even if the name box was
        // already empty and raised no change.
        ClubName_Change();
    }
    initialising_ = false;
}

void frmChangeDatabase::showClub(const std::string& name, const std::string& number) {
    control<TextBox>("ClubName")->setText(name);
    control<TextBox>("ClubNo")->setText(number);
}

void frmChangeDatabase::DBFolder_Change() {
    const std::string f = control<TextBox>("DBFolder")->Text();
    const FolderState state = CheckDatabaseFolder(f);
    control<Label>("ExistCaption")->setCaption(ExistCaptionText(state));
    auto* frame = control<Frame>("CreateFrame");
    auto* ok = control<CommandButton>("OK");
    switch (state) {
    case FolderState::NotAbsolute:
        frame->setEnabled(false);
        control<Label>("NameRequired")->setVisible(false);
        ok->setEnabled(false);
        break;
    case FolderState::HasDatabase: {
        frame->setEnabled(false);
        control<Label>("NameRequired")->setVisible(false);
        ok->setEnabled(true);
        // This runs while the user is still typing or browsing, when the folder is not yet
        // accepted; hence the reader that leaves the file as it is.
        if (!initialising_) {
            const ClubIdentity club =
                ReadClubDetailsReadOnly(BridgeShares::AppendToPath(f, cDatabase::DatabaseFileName));
            showClub(club.Name, club.Number);
        }
        break;
    }
    case FolderState::NoDatabase:
        frame->setEnabled(true);
        ok->setEnabled(false);
        // The frame must be enabled first, because ClubName_Change returns at once while it is
        // disabled.
        ClubName_Change();
        break;
    }
}

void frmChangeDatabase::ClubName_Change() {
    // With the frame disabled, DBFolder_Change has hidden the hint; returning here keeps it hidden
    // when showClub fills the name box.
    if (!control<Frame>("CreateFrame")->isEnabled()) return;
    auto* create = control<CommandButton>("CreateDatabase");
    create->setEnabled(!control<TextBox>("ClubName")->Text().empty());
    // The hint is the button's opposite: an empty name shows "Club name required" and disables
    // creation.
    control<Label>("NameRequired")->setVisible(!create->isEnabled());
}

void frmChangeDatabase::Browse_Click() {
    // Browsing starts from the folder in use, not from the text typed in the box. An empty answer
    // leaves the box alone; otherwise setting the text runs the folder check again.
    const std::string chosen = browseForFolder("", g_Membership->DatabaseFolder());
    if (!chosen.empty()) control<TextBox>("DBFolder")->setText(chosen);
}

void frmChangeDatabase::CreateDatabase_Click() {
    // On failure the message has already been shown and the dialog stays open with its text, so
    // the user can correct it and try again.
    if (CreateEmptyDatabase(control<TextBox>("DBFolder")->Text(), control<TextBox>("ClubName")->Text(),
                            control<TextBox>("ClubNo")->Text()))
        OK_Click();
}

void frmChangeDatabase::OK_Click() {
    UseDatabaseFolder(control<TextBox>("DBFolder")->Text());
    // Cleared after the switch, so an error raised by UseDatabaseFolder leaves the dialog marked
    // as cancelled.
    Cancelled = false;
    Hide();
}

void frmChangeDatabase::Cancel_Click() { Hide(); }

void frmChangeDatabase::Help_Click() { showHelp(appHelpFile(), cdlHelpContext, HelpContextID()); }

void frmChangeDatabase::Form_QueryUnload(int& cancel, int unloadMode) {
    // The close box cancels; the dialog stays loaded for its next use.
    if (unloadMode == vbFormControlMenu) {
        // Stops the unload, so the form is hidden rather than destroyed. Other unload modes go
        // through.
        cancel = 1;
        Cancel_Click();
    }
}
