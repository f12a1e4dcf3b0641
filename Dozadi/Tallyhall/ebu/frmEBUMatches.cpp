/*
 * Shows the candidates found for one member and hands back the number of the one picked. The
 * caller fills the list through Initialise and shows the form; a double click or Cancel then
 * settles ChosenEBUNumber and hides the form without destroying it, so the answer can be read
 * afterwards.
 */
#include "Tallyhall/ebu/frmEBUMatches.h"

#include "platform/forms/Controls.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <QGridLayout>

using namespace dz::forms;

frmEBUMatches::frmEBUMatches(QWidget* parent) : Form("frmEBUMatches", parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setCaption("Matching EBU records");
    setHelpContextID(HelpTopics::EBUCheck);
    auto* layout = new QGridLayout(client());
    auto* list = addControl<ListBox>("ListOfSuggestions");
    layout->addWidget(list, 0, 0, 1, 2);
    auto* prompt = addControl<Label>("Prompt");
    prompt->setCaption("Double click to select an entry");
    layout->addWidget(prompt, 1, 0);
    auto* cancel = addControl<CommandButton>("CancelButton");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    layout->addWidget(cancel, 1, 1, Qt::AlignRight);
    layout->setRowStretch(0, 1);
    layout->setColumnStretch(0, 1);
    setClientSize(5400, 2700);
    // The list grows with the window; below its design size nothing moves.
    setMinimumSize(size());
    connect(list, &ListBox::DblClick, this, [this] { ListOfSuggestions_DblClick(); });
    connect(cancel, &CommandButton::Click, this, [this] { CancelButton_Click(); });
}

void frmEBUMatches::Initialise(const cEBUSuggestions& EBUSuggestions) {
    ChosenEBUNumber.clear();
    suggestions_ = EBUSuggestions;
    auto* list = control<ListBox>("ListOfSuggestions");
    list->Clear();
    // Suggestions count from 1. The list entry carries that number as item data, so the double
    // click finds its suggestion without relying on the entry's place in the list.
    for (std::int16_t i = 1; i <= suggestions_.count(); ++i) {
        list->AddItem(suggestions_.ListText(i));
        list->setItemData(list->NewIndex(), i);
    }
}

void frmEBUMatches::ListOfSuggestions_DblClick() {
    auto* list = control<ListBox>("ListOfSuggestions");
    int index = list->ListIndex();
    // With no entry selected the form stays open and ChosenEBUNumber keeps its value.
    if (index < 0)
        return;
    ChosenEBUNumber = std::to_string(suggestions_.EBUNumber(static_cast<std::int16_t>(list->ItemData(index))));
    Hide();
}

void frmEBUMatches::CancelButton_Click() {
    ChosenEBUNumber.clear();
    Hide();
}
