// Hosting controls on a form: a control created by ProgID through the
// registry, its widget embedded on the form under its designed name, its
// properties read and written by name or dispatch id, its events received
// by name, its property bag saved and restored, and the form's ambient
// font and colours given to it.
//
//   auto* dte = HostedControl::create(form, "dteFrom", "Pickwell.DateSelector");
//   dte->onEvent("Change", [&](auto&) { ... });
//   dte->let("Value", Variant(Date{46000}));
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/forms/Control.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace dz::forms {

class Form;

class HostedControl : public QObject, private IControlSite {
    Q_OBJECT
public:
    using EventHandler = std::function<void(std::vector<dz::com::Variant>& args)>;

    // Creates the control and puts its widget inside container (the form's
    // client area when null), named as designed. A ProgID that is not
    // registered raises 429; an object that is no control raises 429 too.
    // A saved bag restores the control's properties, otherwise it starts
    // with its defaults.
    // A control that keeps its state as a stream (IPersistStreamInit) loads
    // the saved bytes instead (a failure raises 380).
    static HostedControl* create(Form& form, std::string_view name, std::string_view progId,
                                 QWidget* container = nullptr, const PropertyBag* saved = nullptr,
                                 const std::vector<std::uint8_t>* savedStream = nullptr);
    ~HostedControl() override;

    std::string Name() const { return name_; }
    std::string ProgID() const { return progId_; }
    const dz::com::Object& object() const { return object_; }
    QWidget* widget() const { return widget_; }

    // Properties and methods, late-bound.
    dz::com::Variant get(std::string_view name) const { return object_.get(name); }
    void let(std::string_view name, const dz::com::Variant& value) const { object_.let(name, value); }
    dz::com::Variant call(std::string_view name, std::vector<dz::com::Variant> args = {}) const {
        return object_.call(name, std::move(args));
    }
    dz::com::DispId idOf(std::string_view name) const { return object_.idOf(name); }
    dz::com::Variant getById(dz::com::DispId id) const;
    void letById(dz::com::DispId id, const dz::com::Variant& value) const;

    // Events by name (without regard to case); one handler per event.
    void onEvent(std::string_view eventName, EventHandler handler);
    // Names of the events raised so far, in order (for tests and logs).
    const std::vector<std::string>& eventLog() const { return log_; }

    // Ambient properties the control reads; a change is passed on to it.
    // The defaults come from the form (its font and colours).
    void setAmbient(std::string_view name, const dz::com::Variant& value);

    // The control's saved properties.
    PropertyBag saveProperties() const;
    // Opens a property page (by its ProgID) for this control, modally, in a
    // frame titled with the page's title that has OK, Cancel and Apply
    // (the form "frmPropertyPage"). Raises 429 when the page cannot be made.
    void showPropertyPage(std::string_view pageProgId);

    // The control's saved stream (empty for a control without one).
    std::vector<std::uint8_t> saveStream() const;

private:
    HostedControl(Form& form, std::string name, std::string progId);
    void FireEvent(dz::com::DispId id, std::string_view name, std::vector<dz::com::Variant>& args) override;
    dz::com::Variant Ambient(std::string_view name) override;

    Form& form_;
    std::string name_;
    std::string progId_;
    dz::com::Object object_;
    IControl* control_ = nullptr;
    IPersistStreamInit* stream_ = nullptr; // the stream state, kept beside the bag
    QPointer<QWidget> widget_; // the form deletes it first when the form goes
    std::map<std::string, EventHandler> handlers_; // upper-cased names
    std::map<std::string, dz::com::Variant> ambient_;
    std::vector<std::string> log_;
};

// A hosted control of a form by its designed name, or null.
HostedControl* hostedControl(const Form& form, std::string_view name);

} // namespace dz::forms
