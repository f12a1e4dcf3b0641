/*
 * Offers a check box for each hand-file type and registers the program for those left ticked. The
 * table kKinds drives both halves: the constructor makes one box per row, and OK_Click walks the
 * same rows to read the boxes back and register. Cancel and the close box only hide the form.
 */
#include "Cardlowe/ui/frmRegister.h"

#include "Cardlowe/ui/RegisterFileType.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "platform/fs/Paths.h"
#include "shared/BridgeShares.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dz::forms;

namespace {
// The box name is the link between the two loops: the control is created under it and later found
// by it. The extension is written without its dot.
struct FileKind {
    const char* box;
    const char* caption;
    const char* extension;
    const char* description;
};
// A new row here is enough to give a type its check box and its registration.
constexpr FileKind kKinds[] = {
    {"cbHands", "Cardlowe native file format (.hands) files.", "hands", "Bridge Hands"},
    {"cbPbn", "Portable Bridge Notation (.pbn) files.", "pbn", "Portable Bridge Notation"},
    {"cbDup", "Duplimate (.dup) files.", "dup", "Duplimate"},
    {"cbDlm", "DealMaster (.dlm) files.", "dlm", "Dealmaster"},
};
} // namespace

frmRegister::frmRegister(QWidget* parent) : Form("frmRegister", parent) {
    fixedDialog(*this);
    setCaption("Register as file handler");
    auto* layout = new QVBoxLayout(client());
    int n = 1;
    for (const char* text : {"You can register Cardlowe with Windows as the default application for files of any "
                             "or all of the file types listed below.",
                             "Please check the file types you want Cardlowe to handle and then click OK."}) {
        auto* label = addControl<Label>("Label" + std::to_string(n++));
        label->setCaption(text);
        label->setWordWrap(true);
        label->setFixedWidth(420);
        layout->addWidget(label);
    }
    for (const FileKind& kind : kKinds) {
        auto* box = addControl<CheckBox>(kind.box);
        box->setCaption(kind.caption);
        // Every type starts ticked, so clicking OK straight away registers all of them.
        box->setValue(vbChecked);
        layout->addWidget(box);
    }
    const auto [ok, cancel, buttons] = addOkCancelButtons(*this);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

void frmRegister::OK_Click() {
    // The desktop adds ".exe" when it starts the command, so the name goes
    // without it.
    const std::string program = BridgeShares::AppendToPath(dz::fs::programFolder(), "Cardlowe", "\\");
    for (const FileKind& kind : kKinds) {
        // An unticked type is skipped, which leaves whatever registration it already has as it is.
        if (control<CheckBox>(kind.box)->Value() != vbChecked) continue;
        // Each type gets two actions on the same program: a plain "open", and "View single hands",
        // which differs by its "/s" switch.
        cardlowe::RegisterFileType(kind.extension, program, kind.description, "open", "", true, 0);
        cardlowe::RegisterFileType(kind.extension, program, kind.description, "View single hands", "/s", true, 0);
    }
    Hide();
}

void frmRegister::Cancel_Click() { Hide(); }

void frmRegister::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Hide(); });
}
