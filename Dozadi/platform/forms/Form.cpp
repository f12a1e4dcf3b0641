/*
 * Runs the life of a form. Load enters it in a shared list and calls Form_Load, Show displays it,
 * and Unload asks its handlers for consent before taking it off the list; the close box goes
 * through Unload too. A modal Show waits in a local event loop, which hiding, unloading or
 * destroying the form quits through modalLoop_. The list also serves findForm and unloadAll, and
 * Run ends once it is empty.
 */
#include "platform/forms/Form.h"

#include "platform/base/Error.h"
#include "platform/forms/Responder.h"
#include "platform/forms/RuntimeError.h"

#include "platform/forms/App.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Help.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Text.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace dz::forms {
namespace {
// True while Run() is inside the application's event loop; Unload() and End() ask Qt to quit just
// then.
bool gRunning = false;

std::vector<Form*>& loadedForms() {
    static std::vector<Form*> list;
    return list;
}

bool sameName(std::string_view a, std::string_view b) { return dz::rt::textEqual(a, b); }
} // namespace

void raiseControlNotFound(std::string_view form, std::string_view control) {
    raiseRuntimeError(errControlNotFound, form,
                      "Control not found: '" + std::string(control) + "' on " + std::string(form));
}

// Qt::Window keeps a form with a parent a window of its own instead of a child area inside the
// parent.
Form::Form(std::string_view name, QWidget* parent) : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags()) {
    setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    // Closing must not delete the object, since a form can be loaded and shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    client_ = new QWidget(this);
    client_->setObjectName("_client");
    layout_->addWidget(client_, 1);
    installEventDispatch();
}

QMenuBar* Form::menuBar() {
    if (!menuBar_) {
        menuBar_ = new QMenuBar(this);
        // Keeps the bar inside the window on every platform, so setClientSize() can count its
        // height.
        menuBar_->setNativeMenuBar(false);
        layout_->setMenuBar(menuBar_);
    }
    return menuBar_;
}

void Form::addBottomBar(QWidget* bar) {
    bar->setParent(this);
    // Stretch 0 against the client's 1: extra height goes to the client area.
    layout_->addWidget(bar, 0);
}

int Form::WindowState() const {
    Qt::WindowStates s = windowState();
    if (s & Qt::WindowMinimized) return vbMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return vbMaximized;
    return vbNormal;
}

void Form::setWindowState(int state) {
    QWidget::setWindowState(state == vbMinimized   ? Qt::WindowMinimized
                            : state == vbMaximized ? Qt::WindowMaximized
                                                   : Qt::WindowNoState);
}

int Form::ScaleWidth() const { return static_cast<int>(pixelsToTwips(client_->width())); }
int Form::ScaleHeight() const { return static_cast<int>(pixelsToTwips(client_->height())); }

void Form::setClientSize(double w, double h) {
    // The window must be taller than the client area by the menu and the bars. With a 20 pixel
    // menu and an 18 pixel bar, a 300 pixel client needs 338. Those added after this call are not
    // counted.
    int extra = 0;
    if (menuBar_) extra += menuBar_->sizeHint().height();
    for (int i = 0; i < layout_->count(); ++i)
        if (auto* item = layout_->itemAt(i); item && item->widget() && item->widget() != client_ &&
                                             item->widget() != menuBar_)
            extra += item->widget()->sizeHint().height();
    resize(twipsToPixels(w), twipsToPixels(h) + extra);
}

namespace {
template <class Pred>
CommandButton* findButton(QWidget* root, Pred pred) {
    // isVisibleTo() asks whether the button would show if the form did, so this also works on a
    // form not yet shown. The first match wins.
    for (CommandButton* b : root->findChildren<CommandButton*>())
        if (pred(b) && b->isVisibleTo(root) && b->isEnabled()) return b;
    return nullptr;
}
} // namespace

bool Form::pressDefaultButton() {
    if (auto* b = findButton(this, [](CommandButton* b) { return b->Default(); })) {
        b->click();
        return true;
    }
    return false;
}

bool Form::pressCancelButton() {
    if (auto* b = findButton(this, [](CommandButton* b) { return b->Cancel(); })) {
        b->click();
        return true;
    }
    return false;
}

void Form::keyPressEvent(QKeyEvent* event) {
    try {
        handleKey(event);
    } catch (...) {
        reportUnhandledError();
    }
}

void Form::handleKey(QKeyEvent* event) {
    // Keys the focused control left alone: Enter and Escape reach the
    // default and cancel buttons, as on the original dialogs.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        // The keypad's Enter carries KeypadModifier, which is why that modifier is let in;
        // Shift+Enter is not handled here.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A focused button takes Enter before the default one: with the focus on Cancel, Enter
            // cancels although OK is the default.
            if (auto* focused = qobject_cast<CommandButton*>(QApplication::focusWidget());
                focused && focused->window() == this) {
                focused->click();
                return;
            }
            if (pressDefaultButton()) return;
        } else if (event->key() == Qt::Key_Escape) {
            if (pressCancelButton()) return;
        } else if (event->key() == Qt::Key_F1 && !appHelpFile().empty()) {
            // The window's own page, as the runtime opens a form's help
            // topic; a window without one opens the help's contents. A
            // window that keeps F1 for itself swallows it in Form_KeyDown.
            if (helpContextId_ != 0) showHelp("", cdlHelpContext, helpContextId_);
            else showHelp("", cdlHelpContents);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

Form::~Form() {
    auto& list = loadedForms();
    // A form destroyed while loaded leaves the list without its unload handlers being asked.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (modalLoop_) modalLoop_->quit();
}

std::string Form::Name() const { return objectName().toStdString(); }

std::string Form::Caption() const { return windowTitle().toStdString(); }

void Form::setCaption(std::string_view caption) {
    setWindowTitle(QString::fromUtf8(caption.data(), static_cast<int>(caption.size())));
}

void Form::Load() {
    if (loaded_ || loading_) return;
    loading_ = true;
    // Listed and marked as loaded before Form_Load runs, so the handler can find its own form and
    // can unload it; a nested Load() returns at once. If the handler throws, the form stays listed
    // and loaded.
    loadedForms().push_back(this);
    loaded_ = true;
    try {
        Form_Load();
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
}

bool Form::Unload(int unloadMode) {
    // Also answers true to a nested call from an unload handler, so the handlers are not started
    // twice.
    if (!loaded_ || unloading_) return true;
    unloading_ = true;
    int cancel = 0;
    try {
        Form_QueryUnload(cancel, unloadMode);
        // Both handlers share cancel. A refusal in the first skips the second, and any nonzero
        // value keeps the form loaded.
        if (!cancel) Form_Unload(cancel);
    } catch (...) {
        unloading_ = false;
        throw;
    }
    if (cancel) {
        unloading_ = false;
        return false;
    }
    loaded_ = false;
    auto& list = loadedForms();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    hide();
    if (modalLoop_) modalLoop_->quit();
    unloading_ = false;
    // The program ends when its last form unloads.
    if (gRunning && list.empty()) QCoreApplication::quit();
    return true;
}

void Form::Show(int modal, QWidget* owner) {
    Load();
    if (!loaded_) return; // Form_Load unloaded it
    if (modal == vbModeless) {
        show();
        raise();
        Form_Activate();
        return;
    }
    // Counts modal shows in progress; a second one from inside the first is refused before the
    // count is raised.
    if (modalDepth_ > 0) raiseRuntimeError(400, Name(), "Form already displayed; can't show modally");
    ++modalDepth_;
    // Lowers the count on each way out, including an exception from Form_Activate.
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } depth{modalDepth_};
    // A responder, when there is one, is handed the shown form in place of the event loop below.
    if (Responder* r = responder()) {
        show();
        Form_Activate();
        r->showModal(*this);
        if (isVisible()) hide();
        return;
    }
    // setParent() hides the window, so it must come before show(). It also makes owner the Qt
    // parent, which deletes its children when it is destroyed.
    if (owner && !parentWidget()) setParent(owner, windowFlags() | Qt::Window);
    // Qt applies a change of modality when the window is next shown, so this too comes before
    // show().
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    Form_Activate();
    QEventLoop loop;
    modalLoop_ = &loop;
    // Form_Activate may already have hidden or unloaded the form. That happened before the loop
    // ran, so nothing would be left to quit it.
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    setWindowModality(Qt::NonModal);
}

void Form::Hide() {
    hide();
    if (modalLoop_) modalLoop_->quit();
}

void Form::closeEvent(QCloseEvent* event) {
    // A close that arrives during Unload(), or on a form not loaded, is accepted without asking
    // the handlers again.
    if (!loaded_ || unloading_) {
        event->accept();
        return;
    }
    try {
        if (Unload(vbFormControlMenu)) event->accept();
        else event->ignore();
    } catch (...) {
        event->ignore();
        reportUnhandledError();
    }
}

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Size changes made before Load() or after Unload() do not reach the handler.
    if (loaded_) Form_Resize();
}

void Form::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Covers hides that go past Hide(), such as those in End(), so that a waiting modal Show
    // returns.
    if (modalLoop_) modalLoop_->quit();
}

void Form::showEvent(QShowEvent* event) { QWidget::showEvent(event); }

// Returns a copy, so a caller may load or unload forms while walking it.
std::vector<Form*> forms() { return loadedForms(); }

Form* findForm(std::string_view name) {
    for (Form* f : loadedForms())
        if (sameName(f->Name(), name)) return f;
    return nullptr;
}

int Run(Form& startup) {
    startup.Show();
    // The startup form may have unloaded itself during Show(). gRunning was still false then, so
    // no quit was asked for and the loop would not end.
    if (loadedForms().empty()) return 0;
    gRunning = true;
    int code = QApplication::exec();
    gRunning = false;
    return code;
}

void End() {
    // Hides the forms without unloading them: no unload handler runs and none can refuse.
    for (Form* f : loadedForms()) f->hide();
    if (gRunning) QCoreApplication::exit(0);
}

void reportUnhandledError() noexcept {
    int number = 0;
    std::string description;
    try {
        // Throws the exception being handled again to learn its type, so this function must be
        // called from inside a catch block; elsewhere the bare throw ends the program.
        throw;
    } catch (const dz::com::Error& e) {
        number = e.number();
        description = e.description();
    } catch (const std::exception& e) {
        number = 51; // Internal error
        description = e.what();
    } catch (...) {
        number = 51;
        description = "Internal error";
    }
    if (description.empty()) description = runtimeErrorText(number);
    try {
        MsgBox("Run-time error '" + std::to_string(number) + "':\r\n\r\n" + description, vbCritical + vbOKOnly);
    } catch (...) {
        // No box could be shown; the program still ends.
    }
    End();
}

bool unloadAll() {
    bool all = true;
    // Walks a copy, last loaded first, because Unload() changes the list. A form that refuses
    // makes the result false but does not stop the others.
    auto list = loadedForms();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto& now = loadedForms();
        if (std::find(now.begin(), now.end(), *it) == now.end()) continue; // gone meanwhile
        if (!(*it)->Unload(vbFormCode)) all = false;
    }
    return all;
}

} // namespace dz::forms
