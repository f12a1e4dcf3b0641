/*
 * Runs the shared control helpers on real form controls, where a helper's write to a box raises
 * the same events as typing. The small form below connects Change and Click to the helpers, so a
 * test sets a text and then reads what the handlers left behind. The last test registers controls
 * with ControlSizeMonitor, enlarges the form and checks where they end up.
 */
#include <gtest/gtest.h>

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Units.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "shared/forms/FormControls.h"

using namespace dz::forms;

namespace {

// A member form's two boxes, wired as the dialogs wire them.
class frmBoxes : public Form {
public:
    frmBoxes() : Form("frmBoxes") {
        txtHandicap = addControl<TextBox>("txtHandicap");
        txtFirstName = addControl<TextBox>("txtFirstName");
        chkActive = addControl<CheckBox>("chkActive");
        connect(txtHandicap, &TextBox::Change, this, [this] {
            ++handicapChanges;
            // Writing the cleaned text back can raise Change again before this handler has
            // finished. The flag is a member so that the nested call sees the same one as the
            // outer call.
            handicap = BridgeShares::NumericBoxValue(txtHandicap, busy, 14, 99);
        });
        connect(txtFirstName, &TextBox::Change, this, [this] { BridgeShares::TidyNameBox(txtFirstName); });
        connect(chkActive, &CheckBox::Click, this, [this] { ++activeClicks; });
    }
    TextBox* txtHandicap;
    TextBox* txtFirstName;
    CheckBox* chkActive;
    bool busy = false;
    double handicap = 0;
    int handicapChanges = 0;
    int activeClicks = 0;
};

} // namespace

TEST(FormControls, NumberBoxCleansAsTyped) {
    dz::forms::testing::ensureApplication();
    frmBoxes form;
    form.Load();
    form.txtHandicap->setText("12.5");
    // The percent sign is added by the helper and is not part of the number returned.
    EXPECT_EQ(form.txtHandicap->Text(), "12.5%");
    EXPECT_DOUBLE_EQ(form.handicap, 12.5);
    form.txtHandicap->setText("123");
    // A number over the 99 passed by the handler loses its last digit, 123 becoming 12, and is not
    // replaced by 99.
    EXPECT_EQ(form.txtHandicap->Text(), "12%");
    EXPECT_EQ(form.handicap, 12);
    // The flag must be down again after an edit, because the next Change starts with it.
    EXPECT_FALSE(form.busy);
}

TEST(FormControls, NameBoxTidiesAsTyped) {
    dz::forms::testing::ensureApplication();
    frmBoxes form;
    form.Load();
    form.txtFirstName->setText("  john and mary");
    EXPECT_EQ(form.txtFirstName->Text(), "John & Mary");
    form.txtFirstName->setText("mcdonald");
    EXPECT_EQ(form.txtFirstName->Text(), "McDonald");
}

TEST(FormControls, CheckBoxFromBooleanRunsClick) {
    dz::forms::testing::ensureApplication();
    frmBoxes form;
    form.Load();
    BridgeShares::CheckBoxFromBoolean(form.chkActive, true);
    EXPECT_EQ(form.chkActive->Value(), vbChecked);
    BridgeShares::CheckBoxFromBoolean(form.chkActive, false);
    EXPECT_EQ(form.chkActive->Value(), vbUnchecked);
    // One click for each of the two calls, raised by the helper and not by a user.
    EXPECT_EQ(form.activeClicks, 2);
}

TEST(FormControls, SizeMonitorOnRealWidgets) {
    dz::forms::testing::ensureApplication();
    Form form("frmGrow");
    auto* list = form.addControl<ListBox>("lstMembers");
    auto* done = form.addControl<CommandButton>("cmdDone");
    setWidth(&form, 6000);
    setHeight(&form, 4500);
    Move(list, 150, 150, 4500, 3000);
    Move(done, 4500, 3600, 1200, 450);
    ControlSizeMonitor::Monitors monitors;
    // Controls are registered while the form still has its starting size, since later growth is
    // measured from there.
    ControlSizeMonitor::AddSizeMonitor(monitors, list, &form, 5, 1.0, 1.0, -1, -1);
    ControlSizeMonitor::AddSizeMonitor(monitors, done, &form, 10, 1.0, 1.0, -1, -1);
    setWidth(&form, 7500);
    setHeight(&form, 6000);
    // The form grew by 1500 both ways (6000 to 7500, 4500 to 6000), and a factor of 1.0 passes all
    // of it on. The list takes it as size, 4500 + 1500 = 6000 wide and 3000 + 1500 = 4500 high;
    // the button takes it as position, 4500 + 1500 = 6000 and 3600 + 1500 = 5100.
    ControlSizeMonitor::ResizeMonitoredControls(monitors);
    EXPECT_EQ(Width(list), 6000);
    EXPECT_EQ(Height(list), 4500);
    EXPECT_EQ(Left(done), 6000);
    EXPECT_EQ(Top(done), 5100);
}
