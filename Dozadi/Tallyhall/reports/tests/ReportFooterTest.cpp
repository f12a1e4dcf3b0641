// The standard report footer dialog, driven through its controls.
#include "Tallyhall/reports/frmReportFooter.h"

#include "Tallyhall/testing/TallyhallTesting.h"
#include "shared/Registry.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using namespace dz::forms;

// Opens the footer dialog, works its text box and buttons as a user would, and checks what lands
// in the registry and how the layout follows a resize. The modal test gives the script a handler
// before Show(vbModal), because that call returns only once the handler has clicked a button.
class ReportFooter : public tallyhalltest::ClubFixture {
protected:
    ReportFooter() : ClubFixture(true) {}
    std::string stored() const { return Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Footer", "<none>"); }
};

TEST_F(ReportFooter, OkStoresTheTextAsItStandsAndCancelStoresNothing) {
    frmReportFooter f;
    f.Load();
    f.Initialise();
    EXPECT_EQ(f.control<TextArea>("Footer")->Text(), "");
    // Outer spaces, markup, an entity, a percent sign and a CRLF are all here so that trimming,
    // escaping or line-end conversion would break the equality below.
    const std::string text = "  <b>Oak &amp; Ash</b> 50%\r\nline two  ";
    script.onShowModal("frmReportFooter", [&](Form& form) {
        form.control<TextArea>("Footer")->setText(text);
        dz::forms::testing::saveScreenshot(&form, "Tallyhall/frmReportFooter");
        form.control<CommandButton>("OK")->click();
    });
    f.Show(vbModal);
    EXPECT_EQ(stored(), text);

    f.Initialise();
    EXPECT_EQ(f.control<TextArea>("Footer")->Text(), text);
    script.onShowModal("frmReportFooter", [&](Form& form) {
        form.control<TextArea>("Footer")->setText("changed");
        form.control<CommandButton>("Cancel")->click();
    });
    f.Show(vbModal);
    EXPECT_EQ(stored(), text);
    // The same form object is reused, so its box could still hold "changed"; Initialise has to
    // replace that with the stored text.
    f.Initialise();
    EXPECT_EQ(f.control<TextArea>("Footer")->Text(), text) << "each opening reloads the stored text";
}

TEST_F(ReportFooter, TheFooterBoxGrowsWithTheDialog) {
    frmReportFooter f;
    f.Load();
    f.show();
    QApplication::processEvents();
    auto* footer = f.control<TextArea>("Footer");
    auto* buttons = f.control<QWidget>("Buttons");
    const QSize before = footer->size();
    // Both gaps are lambdas so that they are measured afresh after each resize and compared with
    // the first reading.
    auto rightGap = [&] { return f.client()->width() - (buttons->x() + buttons->width()); };
    auto bottomGap = [&] { return f.client()->height() - (buttons->y() + buttons->height()); };
    const int right = rightGap(), bottom = bottomGap();
    f.resize(f.width(), f.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(footer->height(), before.height() + 100);
    f.resize(f.width() + 200, f.height());
    QApplication::processEvents();
    EXPECT_EQ(footer->width(), before.width() + 200);
    EXPECT_GE(footer->height(), before.height() + 100); // the top label may need fewer lines now
    EXPECT_EQ(rightGap(), right);
    EXPECT_EQ(bottomGap(), bottom);
    f.Hide();
}

} // namespace
