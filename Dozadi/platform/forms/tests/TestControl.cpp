// A control library for the hosting tests: "DzFormsTest.Counter" shows a
// button that counts its clicks; "DzFormsTest.Plain" is an automation
// object that is no control.
#include "platform/com/Com.h"
#include "platform/forms/Control.h"

#include <QPointer>
#include <QPushButton>

using namespace dz::com;

namespace {

// Provides a small control library with two classes, made by the factories near the end and
// registered in one ServerModule. The module is declared ahead of the classes because their
// constructors hand its live-object counter to their bases, while its definition needs the
// factories that create them. In Counter a click on the button runs Increment, which goes through
// setValue, so the button's text is renewed and the Change event raised on the same path as for a
// value set from code. The state lives in the object's fields and the button only displays it, so
// properties work before a widget exists.
ServerModule& module();

class Counter : public dz::forms::ControlObject<Counter> {
public:
    Counter() : ControlObject(&module().liveObjects()) {}
    // If the parent widget has already deleted the button, the QPointer is null and the delete
    // does nothing.
    ~Counter() override { delete button_.data(); }

    QWidget* CreateWidget(QWidget* parent) noexcept override {
        // The click handler holds a bare this; that holds up because the destructor deletes the
        // button, and with it the connection, before the fields go.
        button_ = new QPushButton(parent);
        QObject::connect(button_.data(), &QPushButton::clicked, [this] { Increment(); });
        show();
        return button_;
    }
    void InitProperties() noexcept override {
        caption_ = "Count";
        step_ = 1;
        show();
    }
    HRESULT ReadProperties(const dz::forms::PropertyBag& bag, ExcepInfo* excep) noexcept override {
        caption_ = bag.ReadProperty("Caption", Variant("Count")).toString();
        step_ = bag.ReadProperty("Step", Variant(std::int32_t(1))).toInt32();
        // A step of 0 would leave the counter standing still, so loading fails. The details are
        // filled in only if the caller gave a place for them.
        if (step_ == 0) {
            if (excep) *excep = {380, "Counter", "Step must not be 0"};
            return DISP_E_EXCEPTION;
        }
        show();
        return S_OK;
    }
    HRESULT WriteProperties(dz::forms::PropertyBag& bag) noexcept override {
        // The last argument is the default and must equal the one in ReadProperties, so that a
        // property absent from the bag reads back unchanged.
        bag.WriteProperty("Caption", Variant(caption_), Variant("Count"));
        bag.WriteProperty("Step", Variant(step_), Variant(std::int32_t(1)));
        return S_OK;
    }
    void AmbientChanged(std::string_view name) noexcept override { lastAmbient_ = std::string(name); }

    std::int32_t Value() { return value_; }
    // The field and the button are updated before the event, so a handler that reads Value gets
    // the new number. From 0 with a step of 1, Increment raises Change with 1.
    void setValue(std::int32_t v) {
        value_ = v;
        show();
        RaiseEvent(1, "Change", {Variant(v)});
    }
    std::string Caption() { return caption_; }
    void setCaption(std::string c) {
        caption_ = std::move(c);
        show();
    }
    std::int32_t Step() { return step_; }
    void setStep(std::int32_t s) { step_ = s; }
    void Increment() { setValue(value_ + step_); }
    std::int32_t AmbientBackColor() { return Ambient("BackColor").toInt32(); }
    std::string LastAmbient() { return lastAmbient_; }

    // The getter and letter of one property share an id. Id 0 makes Value the default member by
    // the Automation convention.
    static const dz::com::ClassMembers<Counter>& members() {
        static const auto m = dz::com::ClassMembers<Counter>("Counter", "DzFormsTest")
            .getter("Value", 0, &Counter::Value)
            .letter("Value", 0, &Counter::setValue)
            .getter("Caption", 2, &Counter::Caption)
            .letter("Caption", 2, &Counter::setCaption)
            .getter("Step", 3, &Counter::Step)
            .letter("Step", 3, &Counter::setStep)
            .method("Increment", 10, &Counter::Increment)
            .getter("AmbientBackColor", 11, &Counter::AmbientBackColor)
            .getter("LastAmbient", 12, &Counter::LastAmbient);
        return m;
    }

private:
    void show() {
        // The properties can be set while there is no button; CreateWidget calls this again to
        // catch up.
        if (button_) button_->setText(QString::fromStdString(caption_ + " " + std::to_string(value_)));
    }
    QPointer<QPushButton> button_;
    std::int32_t value_ = 0;
    std::int32_t step_ = 1;
    std::string caption_ = "Count";
    std::string lastAmbient_;
};

class Plain : public Automation<Plain> {
public:
    Plain() : Automation(&module().liveObjects()) {}
    std::int32_t Answer() { return 42; }
    static const dz::com::ClassMembers<Plain>& members() {
        static const auto m = dz::com::ClassMembers<Plain>("Plain", "DzFormsTest").getter("Answer", 1, &Plain::Answer);
        return m;
    }
};

DispatchRef createCounter() { return makeObject<Counter>(); }
DispatchRef createPlain() { return makeObject<Plain>(); }

// Built on the first call and kept, so that both classes count their objects in the same module.
ServerModule& module() {
    static ServerModule m = [] {
        ServerModule s("DzFormsTest", reinterpret_cast<const void*>(&createCounter));
        s.addClass({Guid::fromString("{7B2D4E60-0000-4000-8000-00000000F001}"), "DzFormsTest.Counter", "Counter",
                    &createCounter});
        s.addClass({Guid::fromString("{7B2D4E60-0000-4000-8000-00000000F002}"), "DzFormsTest.Plain", "Plain",
                    &createPlain});
        return s;
    }();
    return m;
}

} // namespace

DZ_COM_EXPORT_SERVER(module())
