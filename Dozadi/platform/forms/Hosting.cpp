/*
 * Embeds a registered control in a form by acting as its site. create() obtains the object by
 * ProgID, fills in the ambient values, attaches the site, has the widget made and then restores or
 * initialises the state. From then on the control calls back through FireEvent and Ambient, while
 * the program reaches it late-bound through object_. control_ and stream_ are bare pointers into
 * that same object, valid only while object_ holds its reference. showPropertyPage runs a page
 * against the object in a modal frame.
 */
#include "platform/forms/Hosting.h"

#include "platform/com/Creation.h"
#include "platform/forms/Font.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/RuntimeError.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Text.h"

#include <QPointer>
#include <QWidget>


namespace dz::forms {

using dz::com::Variant;

namespace {
// Folds the keys of handlers_ and ambient_. Every store and lookup has to use the folded form, so
// "Change" and "CHANGE" meet in one entry.
std::string upper(std::string_view s) { return dz::rt::UCase(s); }
} // namespace

// ---- HostedControl
HostedControl::HostedControl(Form& form, std::string name, std::string progId)
    : QObject(&form), form_(form), name_(std::move(name)), progId_(std::move(progId)) {
    // hostedControl() finds the host by this name. The widget gets the same name, but the search
    // there is by type, so the two do not clash.
    setObjectName(QString::fromStdString(name_));
}

HostedControl* HostedControl::create(Form& form, std::string_view name, std::string_view progId,
                                     QWidget* container, const PropertyBag* saved,
                                     const std::vector<std::uint8_t>* savedStream) {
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
    host->ambient_["FONT"] = Variant(createFont(fromQFont(f)));
    host->ambient_["FONTNAME"] = Variant(f.family().toStdString());
    host->ambient_["FONTSIZE"] = Variant(f.pointSizeF());
    host->ambient_["FONTBOLD"] = Variant(f.bold());
    host->ambient_["USERMODE"] = Variant(true);
    host->ambient_["DISPLAYNAME"] = Variant(std::string(name));
    void* ps = nullptr;
    // Stream state is optional: a control without this interface leaves stream_ null, and both the
    // load below and saveStream() skip it.
    if (dz::com::SUCCEEDED(object.get()->QueryInterface(IID_IPersistStreamInit, &ps)) && ps) {
        host->stream_ = static_cast<IPersistStreamInit*>(ps);
        object.get()->Release();
    }
    // The ambient values are in place by now, so a control that asks for them during SetSite or
    // CreateWidget gets the form's font and colours, not an empty Variant.
    control->SetSite(host);
    try {
        host->widget_ = control->CreateWidget(container ? container : form.client());
        if (!host->widget_) raiseRuntimeError(errCantCreateObject, std::string(progId), "The control made no window");
        host->widget_->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        if (saved) {
            // The control's own error details win. Where it gives none, the number falls back to
            // errInvalidPropertyValue, the source to the ProgID and the description to the
            // standard text.
            dz::com::ExcepInfo e;
            if (dz::com::FAILED(control->ReadProperties(*saved, &e)))
                throw dz::com::Error(e.number ? e.number : errInvalidPropertyValue,
                                     e.source.empty() ? std::string(progId) : e.source,
                                     e.description.empty() ? runtimeErrorText(errInvalidPropertyValue) : e.description);
        } else {
            control->InitProperties();
        }
        // Runs after the property bag step, so a control with both kinds of state gets its bag or
        // defaults first and its stream second.
        if (host->stream_) {
            if (savedStream) {
                if (dz::com::FAILED(host->stream_->Load(*savedStream)))
                    raiseRuntimeError(errInvalidPropertyValue, std::string(progId));
            } else {
                host->stream_->InitNew();
            }
        }
    } catch (...) {
        // The destructor detaches the site and deletes any widget already made, so a failed
        // create() leaves nothing half-built on the form.
        delete host;
        throw;
    }
    return host;
}

// The site is cleared first, so the control holds no pointer to a host that is going away. object_
// is released only after this body, which keeps control_ valid here. widget_ reads null if the
// form has already deleted the widget, and deleting null does nothing.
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

// The name is logged as the control spelled it, even when no handler is set. The handler gets the
// control's own argument vector by reference, so what it writes there is visible to the control.
void HostedControl::FireEvent(dz::com::DispId, std::string_view name, std::vector<Variant>& args) {
    log_.emplace_back(name);
    auto it = handlers_.find(upper(name));
    if (it != handlers_.end() && it->second) it->second(args);
}

Variant HostedControl::Ambient(std::string_view name) {
    auto it = ambient_.find(upper(name));
    return it == ambient_.end() ? Variant() : it->second;
}

// Stores before notifying, because the control may answer AmbientChanged by reading the new value
// back through Ambient.
void HostedControl::setAmbient(std::string_view name, const Variant& value) {
    ambient_[upper(name)] = value;
    if (control_) control_->AmbientChanged(name);
}

PropertyBag HostedControl::saveProperties() const {
    PropertyBag bag;
    if (control_) control_->WriteProperties(bag);
    return bag;
}

// A failed Save drops partial bytes, so the caller sees the same empty result as for a control
// without a stream.
std::vector<std::uint8_t> HostedControl::saveStream() const {
    std::vector<std::uint8_t> bytes;
    if (stream_ && dz::com::FAILED(stream_->Save(bytes))) bytes.clear();
    return bytes;
}

void HostedControl::showPropertyPage(std::string_view pageProgId) {
    dz::com::Object page = dz::com::CreateObject(pageProgId);
    void* p = nullptr;
    if (dz::com::FAILED(page.get()->QueryInterface(IID_IPropertyPage, &p)) || !p)
        raiseRuntimeError(errCantCreateObject, std::string(pageProgId), "The object is no property page");
    page.get()->Release(); // page keeps its reference
    auto* ip = static_cast<IPropertyPage*>(p);
    ip->SetObjects({object_.ref()});

    // Declared after page and so destroyed before it: the frame and its buttons go while the page
    // object still lives.
    Form frame("frmPropertyPage", &form_);
    frame.setWindowFlag(Qt::Window);
    frame.setCaption(ip->Title());
    QWidget* face = ip->Activate(frame.client());
    if (!face) raiseRuntimeError(errCantCreateObject, std::string(pageProgId), "The property page made no window");
    face->move(0, 0);
    const int w = std::max(face->width(), 240), top = face->height() + 8;
    auto* ok = frame.addControl<CommandButton>("cmdOK", nullptr, QString("OK"));
    auto* cancel = frame.addControl<CommandButton>("cmdCancel", nullptr, QString("Cancel"));
    auto* apply = frame.addControl<CommandButton>("cmdApply", nullptr, QString("&Apply"));
    const int bw = 75, bh = 23;
    apply->setGeometry(w - bw - 8, top, bw, bh);
    cancel->setGeometry(w - 2 * (bw + 8), top, bw, bh);
    ok->setGeometry(w - 3 * (bw + 8), top, bw, bh);
    ok->setDefault(true);
    cancel->setCancel(true);
    frame.client()->setMinimumSize(w, top + bh + 8);
    frame.resize(w, top + bh + 8);
    // A dirty page whose Apply fails keeps the frame open. The lambdas hold references to locals,
    // which is sound only because the modal Show below does not return until the frame is hidden.
    QObject::connect(ok, &CommandButton::Click, &frame, [&] {
        if (!ip->IsDirty() || dz::com::SUCCEEDED(ip->Apply())) frame.Hide();
    });
    // Cancel only hides the frame; changes already sent with Apply are not taken back.
    QObject::connect(cancel, &CommandButton::Click, &frame, [&] { frame.Hide(); });
    QObject::connect(apply, &CommandButton::Click, &frame, [&] { ip->Apply(); });
    frame.Show(vbModal, &form_);
    frame.Unload();
}

HostedControl* hostedControl(const Form& form, std::string_view name) {
    return form.findChild<HostedControl*>(QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                                          Qt::FindDirectChildrenOnly);
}

} // namespace dz::forms
