// The main window going while shown, with the focus in a suit box: the box
// loses the focus as the base class destroys it, after the window's own
// members (the board set among them) are gone, so none of the window's
// handlers may still be attached then.
#include "UiFixture.h"

#include "platform/forms/Events.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

using namespace cardlowe;
using namespace cardlowe::testing;

namespace {

class MainWindowLifetime : public MainWindowTest {};

} // namespace

TEST_F(MainWindowLifetime, DestroyedWhileShownWithASuitBoxFocusedRunsNoHandlerOfItsOwn) {
    form->Show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The start-up timer shows the board again (the focus to the first box)
    // once it fires: on a loaded machine that can be after the steps below,
    // so it runs now, as it would have a moment after the window appeared.
    if (form->timer()->Enabled()) form->timer()->fire();
    ASSERT_FALSE(form->timer()->Enabled());
    typeBox(5, "kq2");
    box(5)->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), box(5));
    EXPECT_EQ(box(5)->Text(), "KQ2");
    dz::forms::testing::saveScreenshot(*form, "Cardlowe/frmMain-suit-box-focused");

    // Each focus handler of the boxes, wrapped: while the window lives it
    // runs as it is; once the window has begun to go, a call is only noted,
    // since the handler itself would read the freed board set.
    bool going = false;
    std::vector<std::string> live, late;
    for (int i = 0; i < 12; ++i) {
        dz::forms::ControlEvents& events = dz::forms::on(box(i));
        for (auto [handler, what] : {std::pair{&events.GotFocus, "GotFocus"}, std::pair{&events.LostFocus, "LostFocus"}}) {
            ASSERT_TRUE(*handler) << "box " << i << " has its " << what << " handler";
            *handler = [original = *handler, &going, &live, &late, i, what = std::string(what)] {
                (going ? late : live).push_back("SuitHolding(" + std::to_string(i) + ")." + what);
                if (!going) original();
            };
        }
    }
    // The wrapped handlers still serve the live window.
    box(8)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(live, (std::vector<std::string>{"SuitHolding(5).LostFocus", "SuitHolding(8).GotFocus"}));
    EXPECT_EQ(form->focusedSeat(), 2);

    going = true;
    form.reset();
    EXPECT_TRUE(late.empty()) << "handlers that ran on the window being destroyed: " << ::testing::PrintToString(late);
}
