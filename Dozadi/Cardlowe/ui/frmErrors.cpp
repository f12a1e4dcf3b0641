/*
 * Shows a read-only list of messages in a resizable dialog. The caller passes the text to
 * Initialise; OK and the close box both hide the window rather than destroy it, so the same form
 * can be filled again.
 */
#include "Cardlowe/ui/frmErrors.h"

#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"

#include <QGridLayout>

using namespace dz::forms;

frmErrors::frmErrors(QWidget* parent) : Form("frmErrors", parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setCaption("Error list");
    // The list grows with the window and the button keeps its distance to
    // the right and bottom edges; below the first size nothing moves.
    auto* layout = new QGridLayout(client());
    auto* list = addControl<TextArea>("ErrorList");
    list->setLocked(true);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    // The list spans both columns and the button sits in the second. Column 0 takes all the
    // stretch, which pushes the button to the right edge.
    layout->addWidget(list, 0, 0, 1, 2);
    layout->addWidget(ok, 1, 1);
    layout->setColumnStretch(0, 1);
    resize(480, 320);
    setMinimumSize(480, 320);
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
}

void frmErrors::Initialise(std::string_view errors) {
    Load();
    // Replaces the whole text, so messages of an earlier call do not pile up.
    control<TextArea>("ErrorList")->setText(errors);
}

void frmErrors::OK_Click() { Hide(); }

void frmErrors::Form_QueryUnload(int& cancel, int unloadMode) {
    // The close box is given the same action as the OK button.
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Hide(); });
}
