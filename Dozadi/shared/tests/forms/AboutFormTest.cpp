/*
 * Checks the About box for two programs: its texts, its version line and its icon. AboutTexts
 * supplies the wording, and the version comes from the running program, from a VersionInfo handed
 * over before Load, or from a file named to the constructor. The first test shows the box modally
 * and lets a ScriptedResponder act as the user; the others just load it and read the controls.
 */
#include <gtest/gtest.h>

#include "platform/forms/Controls.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/forms/testing/Screenshot.h"
#include "shared/forms/ProgramIcon.h"
#include "shared/forms/frmAbout.h"

#include <QImage>

#include <set>
#include <string>
#include <utility>

using namespace dz::forms;

TEST(AboutBox, ShowsTheRunningProgramsVersionAndHidesOnOK) {
    dz::forms::testing::ScriptedResponder script;
    frmAbout about(AboutTexts::Tallyhall());
    // The handler must be registered before Show, which does not return until the box is
    // dismissed. The checks inside it therefore run while the box is open, and its click on OK
    // ends the modal call.
    script.onShowModal("frmAbout", [](Form& f) {
        // this test program is stamped 3.0.0.0: a revision of 0 shows as "0"
        EXPECT_EQ(f.control<Label>("Version")->Caption(), "Version: 3.0.0");
        EXPECT_EQ(f.Caption(), "About Tallyhall");
        EXPECT_EQ(f.control<Label>("Label1")->Caption(), "Tallyhall");
        EXPECT_EQ(f.control<Label>("Label3")->Caption(),
                  "Tallyhall works together with the Brannock scoring program and adds the club membership "
                  "database to the Brannock suite.");
        // a fixed dialog without minimise or maximise buttons
        EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
        // Equal minimum and maximum sizes are what keeps the user from resizing the box.
        EXPECT_EQ(f.minimumSize(), f.maximumSize());
        EXPECT_TRUE(f.control<CommandButton>("OK")->Default());
        f.control<CommandButton>("OK")->click();
    });
    about.Show(vbModal);
    EXPECT_FALSE(about.isVisible());
    // OK hides the box without unloading it, so its controls can still be read.
    EXPECT_TRUE(about.isLoaded());
    EXPECT_EQ(script.modalForms(), std::vector<std::string>{"frmAbout"});
}

TEST(AboutBox, VersionTextAndTheClockTexts) {
    dz::forms::testing::ensureApplication();
    dz::ver::VersionInfo info;
    info.fileMajor = 2;
    info.fileMinor = 1;
    info.fileBuild = 0;
    info.fileRevision = 36;
    EXPECT_EQ(frmAbout::VersionText(info), "Version: 2.1.36");

    frmAbout about(AboutTexts::Clockwend());
    about.setVersionInfo(info);
    about.Load();
    EXPECT_EQ(about.Caption(), "Clockwend");
    EXPECT_EQ(about.control<Label>("Label1")->Caption(), "Clockwend Application.");
    EXPECT_EQ(about.control<Label>("Version")->Caption(), "Version: 2.1.36");
    // Clockwend has no third text, so the label must be absent, not merely empty.
    EXPECT_EQ(about.findControl<Label>("Label3"), nullptr);
}

TEST(AboutBox, AFileWithoutAVersionBlockShowsNoughts) {
    dz::forms::testing::ensureApplication();
    // A file that cannot be read gives zeros in the version line and does not stop the box from
    // loading.
    frmAbout about(AboutTexts::Clockwend(), std::filesystem::path("/nonexistent/program"));
    about.Load();
    EXPECT_EQ(about.control<Label>("Version")->Caption(), "Version: 0.0.0");
}

// The box shows the program's own icon (the picture the program gives its
// windows), not an empty square.
TEST(AboutBox, ShowsTheProgramsIcon) {
    dz::forms::testing::ensureApplication();
    // Keeps both pictures beyond the loop, where they are compared with each other.
    QImage shown[2];
    int i = 0;
    for (const auto& [texts, program] : {std::pair{AboutTexts::Tallyhall(), "Tallyhall"},
                                         std::pair{AboutTexts::Clockwend(), "Clockwend"}}) {
        frmAbout about(texts);
        about.Load();
        const QImage picture = about.control<PictureBox>("Picture1")->Picture().toImage();
        ASSERT_FALSE(picture.isNull()) << program;
        // Both sides are brought to one pixel format first, because QImage equality also compares
        // the format.
        EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32),
                  ProgramIcon(program).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32))
            << program;
        std::set<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
        // At least four different colours are needed, which a blank or plainly framed square would
        // not reach.
        EXPECT_GT(colours.size(), 3u) << program << ": a picture, not a plain square";
        dz::forms::testing::saveScreenshot(&about, std::string("shared/frmAbout-") + program);
        shown[i++] = picture;
    }
    EXPECT_NE(shown[0], shown[1]) << "each program its own icon";
    EXPECT_NE(ProgramIcon("Cardlowe").pixmap(32, 32).toImage(), ProgramIcon("Padwick").pixmap(32, 32).toImage());
}
