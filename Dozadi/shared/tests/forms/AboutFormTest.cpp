#include <gtest/gtest.h>

#include "platform/forms/Controls.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "shared/forms/frmAbout.h"

using namespace dz::forms;

TEST(AboutBox, ShowsTheRunningProgramsVersionAndHidesOnOK) {
    dz::forms::testing::ScriptedResponder script;
    frmAbout about(AboutTexts::Tallyhall());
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
        EXPECT_EQ(f.minimumSize(), f.maximumSize());
        EXPECT_TRUE(f.control<CommandButton>("OK")->Default());
        f.control<CommandButton>("OK")->click();
    });
    about.Show(vbModal);
    EXPECT_FALSE(about.isVisible());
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
    EXPECT_EQ(about.findControl<Label>("Label3"), nullptr);
}

TEST(AboutBox, AFileWithoutAVersionBlockShowsNoughts) {
    dz::forms::testing::ensureApplication();
    frmAbout about(AboutTexts::Clockwend(), std::filesystem::path("/nonexistent/program"));
    about.Load();
    EXPECT_EQ(about.control<Label>("Version")->Caption(), "Version: 0.0.0");
}
