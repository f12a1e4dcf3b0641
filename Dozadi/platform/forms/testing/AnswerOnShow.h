// Answers a real dialog from inside its own loop, for tests that drive Qt's
// own windows rather than the script.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace dz::forms::testing {

// Answers the next dialog of type Dialog: f runs once the dialog has shown
// (a queued call posted on its Show event, so no timer and no guess about
// how long showing takes). A dialog that f left open is closed again and
// fails the test, so a refused answer can never hang it. otherShown, when
// given, sees every other object shown meanwhile.
template <class Dialog>
class AnswerOnShow : public QObject {
public:
    explicit AnswerOnShow(std::function<void(Dialog*)> f, std::function<void(QObject*)> otherShown = {})
        : f_(std::move(f)), otherShown_(std::move(otherShown)) {
        qApp->installEventFilter(this);
    }
    ~AnswerOnShow() override { qApp->removeEventFilter(this); }
    bool answered() const { return answered_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        auto* dlg = qobject_cast<Dialog*>(o);
        if (!dlg) {
            if (otherShown_) otherShown_(o);
            return false;
        }
        if (!f_) return false;
        auto f = std::move(f_);
        f_ = nullptr;
        QPointer<Dialog> guard(dlg);
        QMetaObject::invokeMethod(
            dlg,
            [this, guard, f] {
                if (!guard) return;
                answered_ = true;
                f(guard);
                if (guard && guard->isVisible()) {
                    ADD_FAILURE() << "The dialog was left open: it refused the answer";
                    guard->reject();
                }
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void(Dialog*)> f_;
    std::function<void(QObject*)> otherShown_;
    bool answered_ = false;
};

} // namespace dz::forms::testing
