/*
 * Builds the About window and fills in its version when it loads. The constructor lays out the
 * controls from the caller's texts. Form_Load then settles the version block, taking the one given
 * to setVersionInfo first, then the named file, then the running executable, and writes it into
 * the Version label. OK hides the form.
 */
#include "shared/forms/frmAbout.h"
#include "platform/forms/DialogButtons.h"
#include "shared/forms/ProgramIcon.h"

#include "platform/fs/Paths.h"

#include <QGridLayout>

#include <system_error>

using namespace dz::forms;

AboutTexts AboutTexts::Tallyhall() {
    return {"About Tallyhall", "Tallyhall",
            "Tallyhall works together with the Brannock scoring program and adds the club membership "
            "database to the Brannock suite.",
            "Tallyhall"};
}

AboutTexts AboutTexts::Clockwend() { return {"Clockwend", "Clockwend Application.", "", "Clockwend"}; }

frmAbout::frmAbout(AboutTexts texts, std::optional<std::filesystem::path> versionFile, QWidget* parent)
    : Form("frmAbout", parent), texts_(std::move(texts)), versionFile_(std::move(versionFile)) {
    // a fixed dialog, kept out of the task bar, placed where new windows go
    fixedDialog(*this);
    setCaption(texts_.Caption);

    auto* layout = new QGridLayout(client());
    auto* picture = addControl<PictureBox>("Picture1");
    picture->setFixedSize(32, 32);
    picture->setPicture(ProgramIcon(texts_.Program).pixmap(32, 32));
    layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);

    auto* name = addControl<Label>("Label1");
    name->setCaption(texts_.ProgramName);
    name->setUseMnemonic(false);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    name->setFont(big);
    layout->addWidget(name, 0, 1);

    auto* version = addControl<Label>("Version");
    version->setCaption("Version:");
    layout->addWidget(version, 1, 1);

    // The description takes row 2 when there is one and moves OK down to row 3; otherwise OK
    // itself sits in row 2.
    int row = 2;
    if (!texts_.Description.empty()) {
        auto* about = addControl<Label>("Label3");
        about->setCaption(texts_.Description);
        about->setUseMnemonic(false);
        about->setWordWrap(true);
        about->setFixedWidth(360);
        layout->addWidget(about, row++, 0, 1, 2);
    }
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    ok->setCancel(true);
    layout->addWidget(ok, row, 1, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    setFixedSize(sizeHint());  // a fixed border: the window cannot be resized
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
}

std::string frmAbout::VersionText(const dz::ver::VersionInfo& info) {
    // The runtime keeps a program's revision number in the fourth part of its
    // file version (major.minor.0.revision).
    return "Version: " + std::to_string(info.fileMajor) + "." + std::to_string(info.fileMinor) + "." +
           std::to_string(info.fileRevision);
}

void frmAbout::Form_Load() {
    // A block that is already there wins over both files, so setVersionInfo has to be called
    // before the form loads.
    if (!info_) {
        std::filesystem::path file;
        if (versionFile_) {
            file = *versionFile_;
        } else {
            file = dz::fs::currentExecutablePath();
        }
        info_ = dz::ver::readVersionInfo(file);
    }
    // When no version could be read, info_ is still empty and a default-constructed block supplies
    // the numbers.
    control<Label>("Version")->setCaption(VersionText(info_ ? *info_ : dz::ver::VersionInfo{}));
}

void frmAbout::OK_Click() { Hide(); }
