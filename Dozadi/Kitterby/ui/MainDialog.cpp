#include "Kitterby/ui/MainDialog.h"

#include "Kitterby/core/FileVersion.h"
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/ui/OptionsDialog.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Help.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/MsgBoxWindow.h"
#include "platform/forms/Responder.h"
#include "platform/shell/Shell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include <future>

namespace kitterby::ui {

namespace {
QString q(const QelString& s) { return QString::fromStdString(ToUtf8(s)); }
std::string u8(const QelString& s) { return ToUtf8(s); }
const char* kMaker = "Hobbleton";

// Gives the worker its answer; a box answered already (the dialog went
// meanwhile) keeps its first answer.
void giveAnswer(std::promise<int>& answer, int id) {
    try {
        answer.set_value(id);
    } catch (const std::future_error&) {
    }
}
} // namespace

MainDialog::MainDialog() : dz::forms::Form("dlgKitterby") {
    auto* layout = new QVBoxLayout(client());
    txtLog_ = addControl<QPlainTextEdit>("txtLog");
    txtLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(txtLog_);
    auto* row = new QHBoxLayout();
    lblInstallTo_ = addControl<QLabel>("lblInstallTo");
    lblInstallTo_->setText("Install to:");
    lblDrive_ = addControl<QLabel>("lblDrive");
    lblDrive_->setText("C:");
    lblDrive_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDrive_->setAlignment(Qt::AlignCenter);
    udDrive_ = addControl<QSpinBox>("udDrive");
    udDrive_->setRange(0, 2);
    udDrive_->setValue(1);
    udDrive_->setFixedWidth(18);
    lblOptions_ = addControl<QLabel>("lblOptions");
    lblOptions_->setText("Install options (for advanced users):");
    cmdOptions_ = addControl<QPushButton>("cmdOptions");
    cmdOptions_->setText("Options");
    // Enter presses OK and Escape presses Cancel (later Done), as in any dialog.
    auto* ok = addControl<dz::forms::CommandButton>("cmdOK");
    ok->setText("OK");
    ok->setDefault(true);
    cmdOK_ = ok;
    auto* cancel = addControl<dz::forms::CommandButton>("cmdCancel");
    cancel->setText("Cancel");
    cancel->setCancel(true);
    cmdCancel_ = cancel;
    for (QWidget* w : std::initializer_list<QWidget*>{lblInstallTo_, lblDrive_, udDrive_, lblOptions_, cmdOptions_})
        row->addWidget(w);
    row->addStretch();
    row->addWidget(cmdOK_);
    row->addWidget(cmdCancel_);
    layout->addLayout(row);
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdOptions_, &QPushButton::clicked, this, [this] { cmdOptions_Click(); });
    connect(udDrive_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (v != 1)
            udDrive_Step(v == 0 ? -1 : 1);
    });
    resize(620, 170);
    // The layout never shrinks below its first size; the text box takes what is added.
    setMinimumSize(620, 170);
}

MainDialog::~MainDialog() {
    closing_ = true;
    if (worker_.joinable()) {
        // The worker is asked to stop; a box it waits on is answered Cancel,
        // and its calls are let through until it has ended.
        Shared().State = StateCancelPressed;
        {
            std::lock_guard<std::mutex> lock(boxesMutex_);
            for (auto& p : pendingBoxes_) {
                giveAnswer(*p.answer, dz::forms::msgBoxEscapeAnswer(p.type));
            }
            pendingBoxes_.clear();
        }
        while (!workerEnded_)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        worker_.join();
    }
    if (Ui() == this)
        SetUi(nullptr);
}

bool MainDialog::onGuiThread() const { return QThread::currentThread() == thread(); }

QString MainDialog::LogText() const {
    std::lock_guard<std::mutex> lock(linesMutex_);
    QString text = clearPending_ ? QString() : txtLog_->toPlainText();
    for (const QString& line : pendingLines_) {
        if (!text.isEmpty())
            text += '\n';
        text += line;
    }
    return text;
}

void MainDialog::flushLines() {
    QStringList lines;
    bool clear = false;
    {
        std::lock_guard<std::mutex> lock(linesMutex_);
        lines.swap(pendingLines_);
        clear = clearPending_;
        clearPending_ = false;
        flushQueued_ = false;
    }
    if (clear)
        txtLog_->clear();
    if (lines.isEmpty())
        return;
    txtLog_->appendPlainText(lines.join('\n'));
    txtLog_->moveCursor(QTextCursor::End);
    txtLog_->ensureCursorVisible();
}

void MainDialog::LogLine(const QelString& text) {
    if (closing_)
        return;
    QString line = q(text);
    {
        std::lock_guard<std::mutex> lock(linesMutex_);
        pendingLines_.push_back(line);
        if (flushQueued_ && !onGuiThread())
            return;
        flushQueued_ = true;
    }
    if (onGuiThread()) {
        flushLines();
        return;
    }
    // Queued behind anything the worker asked of the dialog before, and ahead
    // of what it asks next (a box, the end of the run).
    QMetaObject::invokeMethod(this, [this] { flushLines(); }, Qt::QueuedConnection);
}

void MainDialog::ClearLog() {
    if (closing_)
        return;
    {
        std::lock_guard<std::mutex> lock(linesMutex_);
        pendingLines_.clear();
        clearPending_ = true;
        if (flushQueued_ && !onGuiThread())
            return;
        flushQueued_ = true;
    }
    if (onGuiThread()) {
        flushLines();
        return;
    }
    QMetaObject::invokeMethod(this, [this] { flushLines(); }, Qt::QueuedConnection);
}

int MainDialog::MessageBox(const QelString& text, const QelString& caption, int type) {
    if (onGuiThread())
        return dz::forms::MsgBox(u8(text), type, u8(caption));
    // Shown by the dialog's thread without an owner and without blocking the
    // dialog: Cancel and Options stay usable. The worker waits for the answer.
    // A box asked for while the dialog goes is answered as closing it would:
    // Abort, Cancel or No stop what asked, so the worker ends.
    if (closing_)
        return dz::forms::msgBoxEscapeAnswer(type);
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    {
        std::lock_guard<std::mutex> lock(boxesMutex_);
        pendingBoxes_.push_back({answer, type});
    }
    std::string t = u8(text), c = u8(caption);
    QMetaObject::invokeMethod(this, [this, t, c, type, answer] {
        if (closing_) {
            giveAnswer(*answer, dz::forms::msgBoxEscapeAnswer(type));
            return;
        }
        if (dz::forms::responder()) {
            giveAnswer(*answer, dz::forms::MsgBox(t, type, c));
            return;
        }
        // The platform's box window, shown without an owner and without
        // blocking: it keeps to the screen and shows every character of a
        // long text or path. Closing it answers as msgBoxEscapeAnswer.
        auto* box = new dz::forms::MessageBoxWindow(QString::fromStdString(c), QString::fromStdString(t), type);
        box->setModal(false);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QDialog::finished, box, [box, answer](int) { giveAnswer(*answer, box->answer()); });
        box->show();
    }, Qt::QueuedConnection);
    int id = result.get();
    std::lock_guard<std::mutex> lock(boxesMutex_);
    std::erase_if(pendingBoxes_, [&](const PendingBox& p) { return p.answer == answer; });
    return id;
}

void MainDialog::PostDone() {
    QMetaObject::invokeMethod(this, [this] { onInstallDone(); }, Qt::QueuedConnection);
}

void MainDialog::postCancel() {
    QMetaObject::invokeMethod(this, [this] { cmdCancel_Click(); }, Qt::QueuedConnection);
}

void MainDialog::showDrive() { lblDrive_->setText(QString("%1:").arg(QChar(InstallDrive()))); }

void MainDialog::Initialise(const QelString& commandLine, const QelString& packagePath) {
    SetUi(this);
    auto& s = Shared();
    s.Diagnostic = IsDiagnosticCommandLine(commandLine);
    LogLine(QelString("Please Wait..."));
    txtLog_->setPlainText("Please Wait...");
    // Drive choice: C to Z, then A and B; the search stops at the second usable one.
    const char order[] = "CDEFGHIJKLMNOPQRSTUVWXYZAB";
    int usable = 0;
    for (const char* l = order; *l && usable < 2; ++l) {
        if (IsUsableDrive(*l)) {
            if (usable == 0)
                SetInstallDrive(*l);
            ++usable;
        }
    }
    if (usable == 0) {
        dz::forms::MsgBox("This application can only install the application to a local fixed disc or networked "
                          "drive.\r\n\r\n  No suitable drives were found on the current computer.",
                          dz::forms::vbExclamation, "No Install Drive");
        postCancel();
        return;
    }
    showDrive();
    udDrive_->setVisible(usable > 1);
    if (QScreen* screen = QApplication::primaryScreen()) {
        QRect r = screen->geometry();
        move(std::max(0, (r.width() - width()) / 2), std::max(0, (r.height() - height()) / 2));
    }
    reader_ = std::make_unique<AppendixReader>(false);
    QelString version;
    try {
        version = CaptionVersion(VersionInfo(packagePath).VersionText());
    } catch (const QelString&) {
    }
    setCaption(u8(QelString::Formatted("Kitterby %s. Installer of the Dozadi suite", version.Text())));
    QelString failure = PreReadPackage(*reader_, packagePath);
    if (!failure.IsEmpty()) {
        QelString text("This download file is corrupt.\r\nPlease contact your supplier with the following diagnostic "
                       "information:\r\n\r\n");
        text.Append("Module name: ");
        text.Append(packagePath);
        text.Append("\r\nDiagnostics:");
        text.Append(failure);
        dz::forms::MsgBox(u8(text), dz::forms::vbExclamation, "Corrupt Download File.");
        postCancel();
        return;
    }
    immediate_ = !s.Diagnostic && (s.TitleFlags & kTitleImmediate);
    invisible_ = !s.Diagnostic && (s.TitleFlags & kTitleInvisible);
    if (reader_->UninstallMode) {
        for (QWidget* w : std::initializer_list<QWidget*>{lblInstallTo_, lblDrive_, udDrive_, lblOptions_, cmdOptions_})
            w->setVisible(false);
        reader_->Verbose = 1;
    }
    if (s.Provider.IsEmpty())
        s.Provider = kMaker;
    txtLog_->clear();
    LogLine(QelString::Formatted(reader_->UninstallMode ? "This application will remove: %s from your computer."
                                                        : "This application will install: %s on your computer.",
                                 s.Title.Text()));
    LogLine(QelString("If you wish to proceed, click OK."));
    LogLine(QelString("Otherwise click Cancel."));
    initialised_ = true;
    if (immediate_ || s.Diagnostic)
        QMetaObject::invokeMethod(this, [this] { cmdOK_Click(); }, Qt::QueuedConnection);
}

void MainDialog::showEvent(QShowEvent* event) {
    dz::forms::Form::showEvent(event);
    if (invisible_ && !hiddenOnce_) {
        hiddenOnce_ = true;
        QMetaObject::invokeMethod(this, [this] { QWidget::hide(); }, Qt::QueuedConnection);
    }
}

void MainDialog::Form_QueryUnload(int& cancel, int unloadMode) {
    if (ended_) return;
    dz::forms::closeBoxActsAsCancel(cancel, unloadMode, [this] { cmdCancel_Click(); });
}

void MainDialog::udDrive_Step(int direction) {
    if (!initialised_ || worker_.joinable()) {
        udDrive_->blockSignals(true);
        udDrive_->setValue(1);
        udDrive_->blockSignals(false);
        return;
    }
    for (char l = static_cast<char>(InstallDrive() + direction); l >= 'A' && l <= 'Z';
         l = static_cast<char>(l + direction)) {
        if (IsUsableDrive(l)) {
            SetInstallDrive(l);
            showDrive();
            break;
        }
    }
    udDrive_->blockSignals(true);
    udDrive_->setValue(1);
    udDrive_->blockSignals(false);
}

void MainDialog::cmdOK_Click() {
    if (!initialised_ || worker_.joinable() || ended_)
        return;
    cmdOK_->setEnabled(false);
    udDrive_->setEnabled(false);
    Shared().State = StateRunning;
    reader_->Verbose = Options().Verbose;
    workerEnded_ = false;
    try {
        worker_ = std::thread([this] {
            InstallWorker(*reader_);
            workerEnded_ = true;
        });
    } catch (...) {
        LogLine(QelString("Internal error - failed to create thread."));
    }
}

void MainDialog::cmdCancel_Click() {
    if (ended_)
        return;
    if (!worker_.joinable()) {
        endDialog();
        return;
    }
    if (!doneArrived_ && !workerEnded_) {
        Shared().State = StateCancelPressed;
        return;
    }
    // After the completion message the worker makes no call into the dialog,
    // so waiting for its last steps cannot block.
    worker_.join();
    endDialog();
}

void MainDialog::cmdOptions_Click() {
    setEnabled(false);
    OptionsDialog options(Options());
    options.Show();
    if (reader_)
        reader_->Verbose = Options().Verbose;
    setEnabled(true);
    raise();
}

void MainDialog::endDialog() {
    ended_ = true;
    Hide();
    emit ended();
}

void MainDialog::onInstallDone() {
    doneArrived_ = true;
    // Cancel may have ended the dialog after the worker's last step but before
    // this message was handled: the user has left, so nothing more is asked.
    if (ended_)
        return;
    auto& s = Shared();
    // A page or program the desktop cannot open is said, with the opener's
    // own reason, rather than left to look as if nothing happened.
    auto open = [](const std::string& target) {
        if (!dz::shell::shellExecute("Open", target))
            dz::forms::sayCannotOpen(target, dz::shell::shellExecuteError());
    };
    if (!s.Diagnostic && s.State != StateFailed) {
        if (s.MissingCount > 0) {
            s.FollowUpProgram.Clear();
            if (dz::forms::MsgBox(u8(MissingDependencyText()), dz::forms::vbOKCancel | dz::forms::vbQuestion,
                                  "Installation") == dz::forms::vbOK) {
                open(u8(s.DependencyUrl));
                postCancel();
            }
        }
        if (!s.FollowUpProgram.IsEmpty()) {
            if (dz::forms::MsgBox(u8(FollowUpText()), dz::forms::vbOKCancel | dz::forms::vbQuestion,
                                  "Installation") == dz::forms::vbOK) {
                open(u8(s.FollowUpProgram));
                postCancel();
            }
        }
    }
    cmdCancel_->setText("Done");
    cmdOK_->setEnabled(false);
    if (immediate_ || invisible_)
        postCancel();
}

} // namespace kitterby::ui
