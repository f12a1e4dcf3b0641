// What the installer's dialog tests share: a package built into a temporary
// prefix, waiting on the dialog's events, and the message boxes the worker
// asks the dialog for.
#pragma once

#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/tools/PackageBuilder.h"
#include "Kitterby/ui/MainDialog.h"
#include "platform/forms/MsgBoxWindow.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace kitterby::testing {

inline std::filesystem::path installerExe() {
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    return std::filesystem::path(build ? build : ".") / "bin" / "Kitterby";
}

// Generous: the machine that runs the tests may be running many others at once.
inline bool waitFor(const std::function<bool()>& cond, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

struct DialogFixture {
    dz::testing::TempPrefix prefix;
    DialogFixture() {
        ResetShared();
        ResetSpecialFolderCache();
        Options() = InstallOptions();
    }
    std::string build(const std::string& list, const std::string& win = "C:\\setup.exe") {
        auto b = pack::parseDirectiveList(list, prefix.path());
        b.write(installerExe(), prefix.host(win));
        return win;
    }
};

// The message box on screen (the last one found), or null.
inline dz::forms::MessageBoxWindow* shownBox() {
    dz::forms::MessageBoxWindow* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<dz::forms::MessageBoxWindow*>(w); b && b->isVisible())
            box = b;
    return box;
}

// Waits for the message box to come up and returns it; null when none came.
inline dz::forms::MessageBoxWindow* awaitBox() {
    dz::forms::MessageBoxWindow* box = nullptr;
    waitFor([&] { return (box = shownBox()) != nullptr; });
    return box;
}

// Asks the dialog for a box from a second thread, as the installer's worker
// does, hands the box shown to answer (which presses one of its buttons) and
// returns the answer the worker got; -1 when no box came up. The texts are
// UTF-8, as the box shows them.
inline int askFromWorker(ui::MainDialog& d, const std::string& text, const std::string& caption, int type,
                         const std::function<void(dz::forms::MessageBoxWindow*)>& answer) {
    std::atomic<int> got{-1};
    std::thread worker([&] { got = d.MessageBox(FromUtf8(text), FromUtf8(caption), type); });
    dz::forms::MessageBoxWindow* box = awaitBox();
    if (!box) {
        ADD_FAILURE() << "no box came up for " << caption;
        worker.detach(); // the dialog answers it when it goes
        return -1;
    }
    answer(box);
    EXPECT_TRUE(waitFor([&] { return got.load() != -1; })) << "the worker got no answer";
    worker.join();
    // The box is gone once answered.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownBox(), nullptr);
    return got.load();
}

} // namespace kitterby::testing
