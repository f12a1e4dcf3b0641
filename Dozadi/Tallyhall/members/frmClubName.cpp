/*
 * Edits the club's name, reference number and governing body and hands them to StoreClubDetails
 * together. Form_Load fills the list of governing bodies from the calculator plug-ins, and
 * Initialise then loads the stored values, so it must run before the dialog is first shown. The
 * name found there is kept in previousName_, which lets the store tell a renamed club from an edit
 * of the other fields. A list entry carries its plug-in's index, which OK_Click turns back into
 * the acronym that is stored.
 */
#include "Tallyhall/members/frmClubName.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/members/MembersLogic.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Text.h"
#include "shared/Registry.h"

#include <QGridLayout>
#include <QHBoxLayout>

using namespace dz::forms;

frmClubName::frmClubName(QWidget* parent) : Form("frmClubName", parent) {
    setCaption("Club Name and settings");
    fixedDialog(*this);
    auto* grid = new QGridLayout(client());
    auto* label1 = addControl<Label>("Label1");
    label1->setCaption("Please specify the name of your club:");
    auto* name = addControl<TextBox>("ClubName");
    name->setMinimumWidth(twipsToPixels(5000));
    auto* label3 = addControl<Label>("Label3");
    label3->setCaption("Affiliated to:");
    auto* gov = addControl<ComboBox>("cbGoverningBody", nullptr, vbComboDropdownList);
    gov->setSorted(true);
    auto* label2 = addControl<Label>("Label2");
    label2->setCaption("If your club has a reference number with your national association (eg. EBU Club Number), "
                       "enter it here:");
    label2->setWordWrap(true);
    auto* number = addControl<TextBox>("ClubNo");
    auto* why = addControl<Label>("WhyNot");
    why->setCaption("Club name not specified");
    why->setAlignment(1);
    auto* policies = addControl<CommandButton>("Policies");
    policies->setCaption("Payment Policies");
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);

    grid->addWidget(label1, 0, 0, 1, 2);
    grid->addWidget(name, 1, 0, 1, 2);
    grid->addWidget(label3, 2, 0);
    grid->addWidget(gov, 2, 1);
    grid->addWidget(label2, 3, 0, 1, 2);
    grid->addWidget(number, 4, 0, 1, 2);
    grid->addWidget(why, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(policies);
    buttons->addStretch(1);
    for (auto* b : {ok, cancel}) {
        b->setFixedWidth(twipsToPixels(1215));
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 6, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(name, &TextBox::Change, this, [this] { checkName(); });
    connect(number, &TextBox::Change, this, [this] { checkName(); });
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
    connect(policies, &CommandButton::Click, this, [this] { Policies_Click(); });
}

namespace {
// A plug-in that does not answer shows a question mark.
std::string pluginDescription(int index) {
    // A failing plug-in still gets its line in the list, so one bad plug-in does not stop the
    // dialog from loading.
    try {
        return g_cMPCalculators->Item(static_cast<std::int16_t>(index)).get("Description").toString();
    } catch (const dz::com::Error&) {
        return std::string(1, '?');
    }
}
} // namespace

void frmClubName::Form_Load() {
    auto* gov = control<ComboBox>("cbGoverningBody");
    gov->Clear();
    const int n = g_cMPCalculators ? g_cMPCalculators->count() : 0;
    if (n == 0) {
        gov->AddItem("No MP plugins installed on this computer");
        // The message is left unselected, so OK_Click finds no chosen entry and keeps the stored
        // governing body.
        gov->setListIndex(-1);
        return;
    }
    for (int i = 1; i <= n; ++i) {
        gov->AddItem(pluginDescription(i));
        // The list is sorted, so an entry's position says nothing about its plug-in: the third
        // plug-in may stand first. NewIndex tells where the entry landed, and its item data keeps
        // the plug-in's index, counted from 1.
        gov->setItemData(gov->NewIndex(), i);
    }
}

void frmClubName::Initialise() {
    Load();
    ShowPolicies = false;
    // Taken from the database before any typing; StoreClubDetails compares the new name with it.
    previousName_ = g_cDatabase->LatestClubName();
    control<TextBox>("ClubName")->setText(previousName_);
    control<TextBox>("ClubNo")->setText(LatestClubNumber(*g_cDatabase));
    auto* gov = control<ComboBox>("cbGoverningBody");
    if (g_cMPCalculators && g_cMPCalculators->count() > 0) {
        const std::string acronym =
            Registry::GetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "EBU");
        // When no entry carries the index of the stored acronym, the first entry is selected, so
        // the list does not open blank.
        if (!SelectItemByData(*gov, g_cMPCalculators->IndexOf(acronym))) gov->setListIndex(0);
    } else {
        gov->setListIndex(-1);
    }
    checkName();
}

void frmClubName::checkName() {
    // Spaces alone count as blank: "   " shows the hint and disables OK.
    const bool blank = dz::rt::Trim(control<TextBox>("ClubName")->Text()).empty();
    control<Label>("WhyNot")->setVisible(blank);
    control<CommandButton>("OK")->setEnabled(!blank);
}

void frmClubName::OK_Click() {
    auto* name = control<TextBox>("ClubName");
    if (name->Text().empty()) return;
    std::string governingBody;
    auto* gov = control<ComboBox>("cbGoverningBody");
    // With no plug-in to choose from, the stored governing body is passed on again, or "EBU" when
    // none is stored, so that saving a new name does not change the affiliation.
    if (gov->ListIndex() < 0 || !g_cMPCalculators || g_cMPCalculators->count() == 0) {
        governingBody = Registry::GetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "EBU");
    } else {
        governingBody = g_cMPCalculators->Item(static_cast<std::int16_t>(gov->ItemData(gov->ListIndex())))
                            .get("Acronym")
                            .toString();
    }
    const std::string trimmed =
        StoreClubDetails(previousName_, name->Text(), control<TextBox>("ClubNo")->Text(), governingBody);
    // Shows the name as it was stored, without the spaces typed around it.
    name->setText(trimmed);
    Hide();
}

void frmClubName::Cancel_Click() { Hide(); }

void frmClubName::Policies_Click() {
    // Nothing is stored here and the boxes keep their text. Within this class Initialise alone
    // clears the flag, and it also reloads the boxes from the database, so calling it again would
    // lose the typing.
    ShowPolicies = true;
    Hide();
}

void frmClubName::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}
