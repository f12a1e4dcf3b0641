/*
 * Builds the shared frame and the button row of small dialogs. The buttons are created as controls
 * of the form, while the row is a layout without a parent until the caller adds it to a layout of
 * its own.
 */
#include "platform/forms/DialogButtons.h"

#include "platform/forms/Controls.h"

#include <QHBoxLayout>

namespace dz::forms {

void fixedDialog(Form& form) {
    form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::MSWindowsFixedSizeDialogHint);
}

OkCancelButtons addOkCancelButtons(Form& form) {
    OkCancelButtons b;
    b.ok = form.addControl<CommandButton>("OK");
    b.ok->setCaption("OK");
    b.ok->setDefault(true);
    b.cancel = form.addControl<CommandButton>("Cancel");
    b.cancel->setCaption("Cancel");
    b.cancel->setCancel(true);
    b.row = new QHBoxLayout();
    b.row->addStretch();
    b.row->addWidget(b.ok);
    b.row->addWidget(b.cancel);
    return b;
}

} // namespace dz::forms
