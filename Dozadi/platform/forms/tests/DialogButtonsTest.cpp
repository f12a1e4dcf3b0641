// The OK/Cancel row of a dialog and a close box that stands for Cancel.
#include "platform/forms/DialogButtons.h"

#include "platform/forms/Controls.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace dz::forms;

namespace {

// A small form holding a text box and the button row logs which button was clicked, and the tests
// press its buttons, close it and unload it to see what reaches the log. A click on the close box
// arrives in Form_QueryUnload, which passes closeBoxActsAsCancel an action that clicks Cancel; the
// Cancel handler then logs and hides. The last test calls that helper directly, without a form.
class frmAsk : public Form {
public:
    frmAsk() : Form("frmAsk") {
        auto* layout = new QVBoxLayout(client());
        layout->addWidget(addControl<TextBox>("txtName"));
        buttons = addOkCancelButtons(*this);
        layout->addLayout(buttons.row);
        connect(buttons.ok, &CommandButton::Click, this, [this] { clicks.push_back("OK"); });
        connect(buttons.cancel, &CommandButton::Click, this, [this] {
            clicks.push_back("Cancel");
            Hide();
        });
    }
    OkCancelButtons buttons;
    std::vector<std::string> clicks;

protected:
    void Form_QueryUnload(int& cancel, int unloadMode) override {
        // Going through click() makes the close box run the same handler as the button, so it too
        // logs "Cancel" and hides the form.
        closeBoxActsAsCancel(cancel, unloadMode, [this] { buttons.cancel->click(); });
    }
};

class DialogButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { dz::forms::testing::ensureApplication(); }
    void TearDown() override { unloadAll(); }
};

TEST_F(DialogButtonsTest, OkIsTheDefaultAndCancelTheCancelButtonAtTheRightOfTheRow) {
    frmAsk f;
    EXPECT_EQ(f.control<CommandButton>("OK"), f.buttons.ok);
    EXPECT_EQ(f.control<CommandButton>("Cancel"), f.buttons.cancel);
    EXPECT_EQ(f.buttons.ok->Caption(), "OK");
    EXPECT_EQ(f.buttons.cancel->Caption(), "Cancel");
    EXPECT_TRUE(f.buttons.ok->Default());
    EXPECT_FALSE(f.buttons.ok->Cancel());
    EXPECT_TRUE(f.buttons.cancel->Cancel());
    EXPECT_FALSE(f.buttons.cancel->Default());
    // A stretch first, then OK, then Cancel.
    ASSERT_EQ(f.buttons.row->count(), 3);
    EXPECT_NE(f.buttons.row->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(f.buttons.row->itemAt(1)->widget(), f.buttons.ok);
    EXPECT_EQ(f.buttons.row->itemAt(2)->widget(), f.buttons.cancel);

    f.Show();
    f.resize(300, 120);
    // Lays the row out at once, so the positions read below belong to the new size.
    f.client()->layout()->activate();
    EXPECT_LT(f.buttons.ok->x(), f.buttons.cancel->x());
    // The stretch takes the spare width: in a client 300 wide, OK must start beyond 100.
    EXPECT_GT(f.buttons.ok->x(), f.client()->width() / 3);
    EXPECT_TRUE(f.pressDefaultButton());
    EXPECT_TRUE(f.pressCancelButton());
    EXPECT_EQ(f.clicks, (std::vector<std::string>{"OK", "Cancel"}));
}

TEST_F(DialogButtonsTest, TheCloseBoxCancelsWithoutUnloadingButCodeStillUnloads) {
    frmAsk f;
    f.Show();
    // The query sets cancel, so close() reports a refusal; the form is hidden only because the
    // Cancel handler hides it.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isLoaded());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.clicks, (std::vector<std::string>{"Cancel"}));

    f.Show();
    EXPECT_TRUE(f.Unload());
    EXPECT_FALSE(f.isLoaded());
    // Still the one entry from the close box: unloading from code does not click Cancel.
    EXPECT_EQ(f.clicks.size(), 1u);
}

TEST(CloseBoxActsAsCancel, OnlyTheCloseBoxRunsTheActionAndCancels) {
    for (int mode : {vbFormControlMenu, vbFormCode, vbAppWindows, vbAppTaskManager, vbFormMDIForm}) {
        int cancel = 0;
        int ran = 0;
        const bool took = closeBoxActsAsCancel(cancel, mode, [&] { ++ran; });
        const bool closeBox = mode == vbFormControlMenu;
        EXPECT_EQ(took, closeBox) << mode;
        EXPECT_EQ(cancel, closeBox ? 1 : 0) << mode;
        EXPECT_EQ(ran, closeBox ? 1 : 0) << mode;
    }
}

} // namespace
