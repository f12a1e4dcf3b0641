// Late binding: the dispatch interface every automation object answers, and
// the caller's side of it (`Object`, `CallByName`).
//
// A caller asks an object for the dispatch id of a member name (without
// regard to case) and invokes that id as a method, a property get, or a
// property let/set, with its arguments in their natural order (first argument
// first; for a let the new value is the last argument). A member that fails
// reports an error with its number, source and description; on the caller's
// side `Object` raises it as dz::com::Error.
#pragma once

#include "platform/base/Error.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace dz::com {

using DispId = std::int32_t;
inline constexpr DispId DISPID_UNKNOWN = -1;
inline constexpr DispId DISPID_VALUE = 0;

enum InvokeFlags : std::uint16_t {
    DISPATCH_METHOD = 1,
    DISPATCH_PROPERTYGET = 2,
    DISPATCH_PROPERTYPUT = 4,
    DISPATCH_PROPERTYPUTREF = 8,
};

// The error a failed member reports (DISP_E_EXCEPTION).
struct ExcepInfo {
    std::int32_t number = 0;
    std::string source;
    std::string description;
};

class IDispatch : public IUnknown {
public:
    // S_OK with the id, or DISP_E_UNKNOWNNAME.
    virtual HRESULT GetIDsOfNames(std::string_view name, DispId* id) noexcept = 0;
    // Invokes a member. `args` in natural order; by-reference arguments
    // (Variant::byRef) are written back. result may be null. On failure of the
    // member itself: DISP_E_EXCEPTION with excep filled; other failures:
    // DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTOPTIONAL,
    // DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW.
    virtual HRESULT Invoke(DispId id, std::uint16_t flags, std::vector<Variant>& args,
                           Variant* result, ExcepInfo* excep) noexcept = 0;
    // The class name TypeName answers for the object ("Calculator").
    virtual std::string TypeName() noexcept = 0;

protected:
    ~IDispatch() = default;
};

using DispatchRef = Ref<IDispatch>;

// The error a caller sees for a failed Invoke or GetIDsOfNames result.
Error errorFromResult(HRESULT result, const ExcepInfo& excep);

// The caller's view of an object: late-bound calls by member name.
class Object {
public:
    Object() = default;
    Object(DispatchRef p) : p_(std::move(p)) {}
    Object(const Variant& v) : p_(v.toObject()) {}

    bool isNothing() const { return !p_; }
    const DispatchRef& ref() const { return p_; }
    IDispatch* get() const { return p_.get(); }
    operator Variant() const { return Variant(p_); }

    // The dispatch id of a member; 438 when the object has no such member,
    // 91 when the object is Nothing.
    DispId idOf(std::string_view name) const;
    // Whether the object has a member of that name (never raises).
    bool hasMember(std::string_view name) const;

    // Invokes by name; raises the member's error as dz::com::Error.
    Variant invoke(std::string_view name, std::uint16_t flags, std::vector<Variant>& args) const;
    Variant invoke(DispId id, std::uint16_t flags, std::vector<Variant>& args) const;

    // A property get (or a method used as one), as `obj.Name(args)` reads it.
    Variant get(std::string_view name, std::vector<Variant> args = {}) const;
    // A method call, as `obj.Name args` or `x = obj.Name(args)`.
    Variant call(std::string_view name, std::vector<Variant> args = {}) const;
    // A property let: `obj.Name(args) = value`.
    void let(std::string_view name, const Variant& value, std::vector<Variant> args = {}) const;
    // A property set (an object value): `Set obj.Name = value`.
    void set(std::string_view name, const Variant& value, std::vector<Variant> args = {}) const;

    friend bool operator==(const Object& a, const Object& b) { return a.p_ == b.p_; }

private:
    DispatchRef p_;
};

// CallByName's call types.
enum CallType : std::uint16_t { vbMethod = 1, vbGet = 2, vbLet = 4, vbSet = 8 };

// The runtime's CallByName: for vbLet and vbSet the last argument is the value.
Variant CallByName(const Object& object, std::string_view name, CallType type,
                   std::vector<Variant> args = {});

} // namespace dz::com
