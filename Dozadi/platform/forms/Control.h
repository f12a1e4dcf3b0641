// What a control library gives a form that hosts it, and what the form
// gives the control: the control side of hosting.
//
// A control is an automation object (late-bound properties and methods by
// name or dispatch id) that also answers IID_IControl: it makes its widget
// inside the host's container, keeps its design-time properties in a
// property bag, reads the host's ambient properties and raises its events
// through the site the host gives it.
//
//   class DateSelector : public dz::forms::ControlObject<DateSelector> {
//       QWidget* CreateWidget(QWidget* parent) noexcept override;
//       ...  RaiseEvent(1, "Change");
//   };
#pragma once

#include "platform/com/Automation.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace dz::forms {

inline const dz::com::Guid IID_IControl = dz::com::Guid::fromString("{6D7A0C11-3E52-4F0B-9A8E-2C4B7D1E5F90}");

// A control's saved design-time properties: read with a default, written
// with the same default (a value equal to its default is not kept), and
// saved as text with the form's settings.
class PropertyBag {
public:
    dz::com::Variant ReadProperty(std::string_view name, const dz::com::Variant& defaultValue = {}) const;
    void WriteProperty(std::string_view name, const dz::com::Variant& value,
                       const dz::com::Variant& defaultValue = {});
    bool contains(std::string_view name) const;
    std::vector<std::string> names() const;
    bool empty() const { return values_.empty(); }

    // One line per value, "Name=<type>:<text>", the type a variant type
    // number; text values escape "\", CR and LF. Scalars and strings only.
    std::string toText() const;
    // Reads toText()'s form; lines it cannot read are skipped.
    static PropertyBag fromText(std::string_view text);

private:
    struct Less {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, dz::com::Variant, Less> values_;
};

// A control that keeps its saved state as bytes (a stream) rather than in a
// property bag answers QueryInterface(IID_IPersistStreamInit) with this.
inline const dz::com::Guid IID_IPersistStreamInit = dz::com::Guid::fromString("{7FD52380-4E07-101B-AE2D-08002B2EC713}");

class IPersistStreamInit {
public:
    // A new control: its design-time defaults.
    virtual dz::com::HRESULT InitNew() noexcept = 0;
    // A saved control: its state from the bytes; a failure keeps what was
    // applied before it.
    virtual dz::com::HRESULT Load(const std::vector<std::uint8_t>& bytes) noexcept = 0;
    virtual dz::com::HRESULT Save(std::vector<std::uint8_t>& bytes) noexcept = 0;

protected:
    ~IPersistStreamInit() = default;
};

// A property page of a control: it edits some properties of the objects a
// host hands it, on a face of its own; the host frames it with OK, Cancel
// and Apply (HostedControl::showPropertyPage).
inline const dz::com::Guid IID_IPropertyPage = dz::com::Guid::fromString("{B196B28D-BAB4-101A-B69C-00AA00341D07}");

class IPropertyPage {
public:
    virtual void SetObjects(const std::vector<dz::com::DispatchRef>& objects) noexcept = 0;
    // The tab caption.
    virtual std::string Title() noexcept = 0;
    // Makes the page's face inside parent (once).
    virtual QWidget* Activate(QWidget* parent) noexcept = 0;
    virtual bool IsDirty() noexcept = 0;
    // Writes the page's values to the objects; a failure has been shown to the user.
    virtual dz::com::HRESULT Apply() noexcept = 0;

protected:
    ~IPropertyPage() = default;
};

// The host's side, given to a control.
class IControlSite {
public:
    // Raises an event of the control to the host (by id and name).
    virtual void FireEvent(dz::com::DispId id, std::string_view name, std::vector<dz::com::Variant>& args) = 0;
    // An ambient property of the host: "BackColor", "ForeColor", "Font" (a
    // font object, Font.h), "FontName", "FontSize", "FontBold", "UserMode",
    // "DisplayName"; Empty when unknown.
    virtual dz::com::Variant Ambient(std::string_view name) = 0;

protected:
    ~IControlSite() = default;
};

// The control's side, answered by QueryInterface(IID_IControl). Its life
// is the automation object's: the host holds that reference.
class IControl {
public:
    // Makes the control's widget inside parent (once).
    virtual QWidget* CreateWidget(QWidget* parent) noexcept = 0;
    virtual void SetSite(IControlSite* site) noexcept = 0;
    // A new control: its design-time defaults.
    virtual void InitProperties() noexcept = 0;
    // A saved control: its properties from the bag. An error fills excep.
    virtual dz::com::HRESULT ReadProperties(const PropertyBag& bag, dz::com::ExcepInfo* excep) noexcept = 0;
    virtual dz::com::HRESULT WriteProperties(PropertyBag& bag) noexcept = 0;
    // The host changed an ambient property.
    virtual void AmbientChanged(std::string_view name) noexcept {}

protected:
    ~IControl() = default;
};

// A base for controls written on the automation layer: answers IID_IControl
// and gives RaiseEvent and Ambient to the class.
template <class Self>
class ControlObject : public dz::com::Automation<Self>, public IControl {
public:
    dz::com::HRESULT QueryInterface(const dz::com::Guid& iid, void** out) noexcept override {
        if (out && iid == IID_IControl) {
            this->AddRef();
            *out = static_cast<IControl*>(this);
            return dz::com::S_OK;
        }
        return dz::com::Automation<Self>::QueryInterface(iid, out);
    }
    void SetSite(IControlSite* site) noexcept override { site_ = site; }
    void InitProperties() noexcept override {}
    dz::com::HRESULT ReadProperties(const PropertyBag&, dz::com::ExcepInfo*) noexcept override { return dz::com::S_OK; }
    dz::com::HRESULT WriteProperties(PropertyBag&) noexcept override { return dz::com::S_OK; }

protected:
    explicit ControlObject(dz::com::LiveCounter* live = nullptr) : dz::com::Automation<Self>(live) {}
    void RaiseEvent(dz::com::DispId id, std::string_view name, std::vector<dz::com::Variant> args = {}) {
        if (site_) site_->FireEvent(id, name, args);
    }
    dz::com::Variant Ambient(std::string_view name) const {
        return site_ ? site_->Ambient(name) : dz::com::Variant();
    }
    IControlSite* site() const { return site_; }

private:
    IControlSite* site_ = nullptr;
};

} // namespace dz::forms
