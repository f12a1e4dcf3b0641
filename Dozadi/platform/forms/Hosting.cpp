#include "platform/forms/Hosting.h"

#include "platform/com/Creation.h"
#include "platform/forms/Form.h"
#include "platform/forms/RuntimeError.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Text.h"

#include <QPointer>
#include <QWidget>


namespace dz::forms {

using dz::com::Variant;

namespace {
std::string upper(std::string_view s) { return dz::rt::UCase(s); }
} // namespace

// ---- HostedControl
HostedControl::HostedControl(Form& form, std::string name, std::string progId)
    : QObject(&form), form_(form), name_(std::move(name)), progId_(std::move(progId)) {
    setObjectName(QString::fromStdString(name_));
}

HostedControl* HostedControl::create(Form& form, std::string_view name, std::string_view progId,
                                     QWidget* container, const PropertyBag* saved) {
    dz::com::Object object = dz::com::CreateObject(progId); // 429 when not registered
    void* p = nullptr;
    if (!object.get() || dz::com::FAILED(object.get()->QueryInterface(IID_IControl, &p)) || !p)
        raiseRuntimeError(errCantCreateObject, std::string(progId),
                          "ActiveX component can't create object: " + std::string(progId) +
                              " is not a control that a form can host");
    auto* control = static_cast<IControl*>(p);
    object.get()->Release(); // the reference QueryInterface added; object_ keeps one
    auto* host = new HostedControl(form, std::string(name), std::string(progId));
    host->object_ = object;
    host->control_ = control;
    QFont f = form.font();
    host->ambient_["BACKCOLOR"] = Variant(vbColor(form.palette().color(QPalette::Window)));
    host->ambient_["FORECOLOR"] = Variant(vbColor(form.palette().color(QPalette::WindowText)));
    host->ambient_["FONTNAME"] = Variant(f.family().toStdString());
    host->ambient_["FONTSIZE"] = Variant(f.pointSizeF());
    host->ambient_["FONTBOLD"] = Variant(f.bold());
    host->ambient_["USERMODE"] = Variant(true);
    host->ambient_["DISPLAYNAME"] = Variant(std::string(name));
    control->SetSite(host);
    try {
        host->widget_ = control->CreateWidget(container ? container : form.client());
        if (!host->widget_) raiseRuntimeError(errCantCreateObject, std::string(progId), "The control made no window");
        host->widget_->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        if (saved) {
            dz::com::ExcepInfo e;
            if (dz::com::FAILED(control->ReadProperties(*saved, &e)))
                throw dz::com::Error(e.number ? e.number : errInvalidPropertyValue,
                                     e.source.empty() ? std::string(progId) : e.source,
                                     e.description.empty() ? runtimeErrorText(errInvalidPropertyValue) : e.description);
        } else {
            control->InitProperties();
        }
    } catch (...) {
        delete host;
        throw;
    }
    return host;
}

HostedControl::~HostedControl() {
    if (control_) control_->SetSite(nullptr);
    delete widget_.data();
}

Variant HostedControl::getById(dz::com::DispId id) const {
    std::vector<Variant> args;
    return object_.invoke(id, dz::com::DISPATCH_PROPERTYGET, args);
}

void HostedControl::letById(dz::com::DispId id, const Variant& value) const {
    std::vector<Variant> args{value};
    object_.invoke(id, dz::com::DISPATCH_PROPERTYPUT, args);
}

void HostedControl::onEvent(std::string_view eventName, EventHandler handler) {
    handlers_[upper(eventName)] = std::move(handler);
}

void HostedControl::FireEvent(dz::com::DispId, std::string_view name, std::vector<Variant>& args) {
    log_.emplace_back(name);
    auto it = handlers_.find(upper(name));
    if (it != handlers_.end() && it->second) it->second(args);
}

Variant HostedControl::Ambient(std::string_view name) {
    auto it = ambient_.find(upper(name));
    return it == ambient_.end() ? Variant() : it->second;
}

void HostedControl::setAmbient(std::string_view name, const Variant& value) {
    ambient_[upper(name)] = value;
    if (control_) control_->AmbientChanged(name);
}

PropertyBag HostedControl::saveProperties() const {
    PropertyBag bag;
    if (control_) control_->WriteProperties(bag);
    return bag;
}

HostedControl* hostedControl(const Form& form, std::string_view name) {
    return form.findChild<HostedControl*>(QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                                          Qt::FindDirectChildrenOnly);
}

} // namespace dz::forms
