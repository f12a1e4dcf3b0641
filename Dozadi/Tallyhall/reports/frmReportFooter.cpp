/*
 * Lays out the footer dialog and moves one text between the registry and the Footer box. Both
 * handlers merely hide the form, so the same object can be shown again with the box still holding
 * what was typed last. Initialise therefore has to run before each showing, or a cancelled edit
 * would reappear.
 */
#include "Tallyhall/reports/frmReportFooter.h"

#include "Tallyhall/globals/Globals.h"
#include "shared/Registry.h"

#include <QGridLayout>
#include <QHBoxLayout>

using namespace dz::forms;

frmReportFooter::frmReportFooter(QWidget* parent) : Form("frmReportFooter", parent) {
    setCaption("Standard Report Footer");
    auto* grid = new QGridLayout(client());
    auto* label1 = addControl<Label>("Label1");
    label1->setCaption("The text you specify below will be included at the end of every HTML report produced by "
                       "Tallyhall.");
    label1->setWordWrap(true);
    label1->setUseMnemonic(false);
    auto* label2 = addControl<Label>("Label2");
    label2->setCaption("You may include HTML tags in the footer text if you wish.");
    auto* footer = addControl<TextArea>("Footer");
    // A borderless frame keeps the buttons together at the bottom right as the
    // dialog grows; the footer box takes the rest.
    auto* buttons = addControl<QWidget>("Buttons");
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto* ok = addControl<CommandButton>("OK", buttons);
    ok->setCaption("OK");
    ok->setDefault(false); // Enter makes new lines in the footer
    auto* cancel = addControl<CommandButton>("Cancel", buttons);
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    for (auto* b : {ok, cancel}) b->setFixedSize(twipsToPixels(975), twipsToPixels(375));
    row->addWidget(ok);
    row->addWidget(cancel);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(footer, 2, 0);
    grid->addWidget(buttons, 3, 0, Qt::AlignRight);
    grid->setRowStretch(2, 1);
    setClientSize(6420, 3045);
    // Reads size(), so it has to come after setClientSize; the minimum becomes the larger of that
    // size and the layout's own hint, in each direction.
    setMinimumSize(sizeHint().expandedTo(size()));
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

void frmReportFooter::Initialise() {
    // Replaces the whole text of the box, including anything left by an edit that was cancelled.
    control<TextArea>("Footer")->setText(
        Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Footer", ""));
}

void frmReportFooter::OK_Click() {
    // The text is stored without escaping, so HTML tags typed by the user stay tags when a report
    // is written.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Footer", control<TextArea>("Footer")->Text());
    Hide();
}

void frmReportFooter::Cancel_Click() { Hide(); }
