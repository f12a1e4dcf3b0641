/*
 * Checks the title patterns, the handles and the raising of windows against real Qt widgets. Each
 * test calls app() first, because widgets need a QApplication. The widgets are locals or deleted
 * by hand, so no title is left over to match in a later test.
 */
#include "platform/outside/windows/FindWindow.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Qt keeps references to argc and argv, so they are static like the application, which is built
// once on the first call.
QApplication& app() {
    static int argc = 1;
    static char name[] = "platform_outside_windows_tests";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

TEST(FindWindow, MatchesTheTitleStart) {
    app();
    QWidget other;
    other.setWindowTitle("My Brannock");
    other.show();
    EXPECT_EQ(dz::outside::find_window("Brannock*", 1), 0);
    QWidget main;
    main.setWindowTitle("Brannock - Club Night");
    main.show();
    EXPECT_EQ(dz::outside::find_window("Brannock*", 1), dz::outside::handleOf(&main));
    EXPECT_EQ(dz::outside::find_window("Brannock - Club Night", 1), dz::outside::handleOf(&main));
    // Without a star the whole title must match.
    EXPECT_EQ(dz::outside::find_window("Brannock", 1), 0);
    EXPECT_EQ(dz::outside::find_window("Brannock*", 2), 0);
    // a child is no top-level window
    QWidget child(&other);
    child.setWindowTitle("Brannock child");
    EXPECT_EQ(dz::outside::find_window("Brannock c*", 1), 0);
}

TEST(FindWindow, NoneFound) {
    app();
    QWidget clock;
    clock.setWindowTitle("Clockwend.  Sound Schema: Normal");
    clock.show();
    EXPECT_EQ(dz::outside::find_window("Brannock*", 1), 0);
}

TEST(FindWindow, RaisingIsRecorded) {
    app();
    std::vector<QWidget*> raised;
    auto previous = dz::outside::setRaiseRecorder([&](QWidget* w) { raised.push_back(w); });
    auto* gone = new QWidget;
    gone->setWindowTitle("Brannock");
    // The handle is taken while the widget lives; after the delete it must name nothing.
    const dz::outside::WindowHandle goneHandle = dz::outside::handleOf(gone);
    QWidget main;
    main.setWindowTitle("Brannock - Club Night");
    EXPECT_TRUE(dz::outside::bringToTop(dz::outside::handleOf(&main)));
    delete gone;
    EXPECT_FALSE(dz::outside::bringToTop(goneHandle));
    EXPECT_FALSE(dz::outside::bringToTop(0));
    // The recorder refers to the local vector, so it has to be gone before the test returns.
    dz::outside::setRaiseRecorder(previous);
    EXPECT_EQ(raised, (std::vector<QWidget*>{&main}));
}

} // namespace
