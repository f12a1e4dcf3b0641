#include "platform/forms/Form.h"

#include "platform/forms/Responder.h"
#include "platform/forms/RuntimeError.h"

#include <QCloseEvent>
#include <QEventLoop>

#include <algorithm>
#include <cctype>

namespace dz::forms {
namespace {
std::vector<Form*>& loadedForms() {
    static std::vector<Form*> list;
    return list;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

void raiseControlNotFound(std::string_view form, std::string_view control) {
    raiseRuntimeError(errControlNotFound, form,
                      "Control not found: '" + std::string(control) + "' on " + std::string(form));
}

Form::Form(std::string_view name, QWidget* parent) : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags()) {
    setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    setAttribute(Qt::WA_DeleteOnClose, false);
}

Form::~Form() {
    auto& list = loadedForms();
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
    if (!loaded_ || unloading_) return true;
    unloading_ = true;
    int cancel = 0;
    try {
        Form_QueryUnload(cancel, unloadMode);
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
    if (modalDepth_ > 0) raiseRuntimeError(400, Name(), "Form already displayed; can't show modally");
    ++modalDepth_;
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } depth{modalDepth_};
    if (Responder* r = responder()) {
        show();
        Form_Activate();
        r->showModal(*this);
        if (isVisible()) hide();
        return;
    }
    if (owner && !parentWidget()) setParent(owner, windowFlags() | Qt::Window);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    Form_Activate();
    QEventLoop loop;
    modalLoop_ = &loop;
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    setWindowModality(Qt::NonModal);
}

void Form::Hide() {
    hide();
    if (modalLoop_) modalLoop_->quit();
}

void Form::closeEvent(QCloseEvent* event) {
    if (!loaded_ || unloading_) {
        event->accept();
        return;
    }
    if (Unload(vbFormControlMenu)) event->accept();
    else event->ignore();
}

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (loaded_) Form_Resize();
}

void Form::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (modalLoop_) modalLoop_->quit();
}

void Form::showEvent(QShowEvent* event) { QWidget::showEvent(event); }

std::vector<Form*> forms() { return loadedForms(); }

Form* findForm(std::string_view name) {
    for (Form* f : loadedForms())
        if (sameName(f->Name(), name)) return f;
    return nullptr;
}

bool unloadAll() {
    bool all = true;
    auto list = loadedForms();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto& now = loadedForms();
        if (std::find(now.begin(), now.end(), *it) == now.end()) continue; // gone meanwhile
        if (!(*it)->Unload(vbFormCode)) all = false;
    }
    return all;
}

} // namespace dz::forms
