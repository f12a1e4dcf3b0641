// Dialog 101: the installer's one window. It picks the install drive, pre-reads
// the package, starts the worker on OK, passes Cancel to it, shows the
// worker's lines and message boxes, and offers the follow-up installers at
// the end. A box the worker raises is shown without an owner and without
// blocking this dialog; the worker waits for its answer.
#pragma once

#include "Kitterby/core/AppendixReader.h"
#include "Kitterby/core/InstallUi.h"
#include "platform/forms/Form.h"

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QLabel;
class QSpinBox;

namespace kitterby::ui {

class MainDialog : public dz::forms::Form, public InstallUi {
    Q_OBJECT
public:
    MainDialog();
    ~MainDialog() override;

    // The start-up of the dialog: the command line (diagnostic mode) and the
    // Windows path of the package, which is the program's own executable.
    void Initialise(const QelString& commandLine, const QelString& packagePath);

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdOptions_Click();
    // An arrow of the drive's up-down control: -1 back, +1 forward.
    void udDrive_Step(int direction);

    // The dialog has ended (result 2), as the program's end.
    bool Ended() const { return ended_; }
    bool WorkerStarted() const { return worker_.joinable(); }
    bool Done() const { return doneArrived_; }
    QString LogText() const;

    // InstallUi
    void LogLine(const QelString& text) override;
    void ClearLog() override;
    int MessageBox(const QelString& text, const QelString& caption, int type) override;
    void PostDone() override;

signals:
    void ended();

protected:
    void showEvent(QShowEvent* event) override;
    // The window's close box is the Cancel button: while the worker runs it
    // asks the worker to stop and the dialog stays, as Cancel does.
    void Form_QueryUnload(int& cancel, int unloadMode) override;

private:
    void onInstallDone();
    void endDialog();
    void postCancel();
    void showDrive();
    bool onGuiThread() const;
    void flushLines();

    std::unique_ptr<AppendixReader> reader_;
    std::thread worker_;
    std::atomic<bool> workerEnded_{false};
    // Set while the dialog goes: the worker's calls then return at once.
    std::atomic<bool> closing_{false};
    std::mutex boxesMutex_;
    // The worker's open box with its type: when the dialog goes it is
    // answered as closing the box would answer it.
    struct PendingBox {
        std::shared_ptr<std::promise<int>> answer;
        int type;
    };
    std::vector<PendingBox> pendingBoxes_;
    // The worker's lines wait here for the dialog's thread, which adds all
    // that have come in one go: a round trip per line would hold the worker
    // up at every file of a large install.
    mutable std::mutex linesMutex_;
    QStringList pendingLines_;
    bool clearPending_ = false;
    bool flushQueued_ = false;
    bool immediate_ = false, invisible_ = false, hiddenOnce_ = false;
    bool ended_ = false, doneArrived_ = false, initialised_ = false;
    QPlainTextEdit* txtLog_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdOptions_ = nullptr;
    QLabel* lblInstallTo_ = nullptr;
    QLabel* lblDrive_ = nullptr;
    QLabel* lblOptions_ = nullptr;
    QSpinBox* udDrive_ = nullptr;
};

} // namespace kitterby::ui
