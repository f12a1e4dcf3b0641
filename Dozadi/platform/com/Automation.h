// Making a C++ class late-bindable with little code.
//
// A class derives from `Automation<Self>` and describes its members once, in a
// static `ClassMembers<Self>` table: name, dispatch id and the C++ member that
// serves it. Arguments are converted from the caller's variants to the C++
// parameter types with the runtime's rules; too few arguments raise 449
// (argument not optional), too many 450, a value of the wrong kind 13 and one
// out of range 6. A parameter of type `Variant&` receives the caller's
// argument itself, so a by-reference argument can be written back with
// `arg.assign(value)`.
//
//   class Counter : public dz::com::Automation<Counter> {
//   public:
//       std::int16_t Step = 1;
//       std::int32_t Next(std::int16_t times);
//       static const dz::com::ClassMembers<Counter>& members() {
//           static const auto m = dz::com::ClassMembers<Counter>("Counter", "MyLibrary")
//               .field("Step", 1, &Counter::Step)
//               .method("Next", 2, &Counter::Next);
//           return m;
//       }
//   };
//   dz::com::DispatchRef obj = dz::com::makeObject<Counter>();
//
// Every failure inside a member crosses to the caller as an error with its
// number, source (the library's name when the member gave none) and
// description; nothing a member throws escapes Invoke.
#pragma once

#include "platform/base/Error.h"
#include "platform/com/Dispatch.h"

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace dz::com {

namespace detail {

[[noreturn]] void raiseArgumentNotOptional();
[[noreturn]] void raiseWrongArgumentCount();
bool namesEqual(std::string_view a, std::string_view b);

template <class A>
struct ArgConv {
    using Plain = std::remove_cvref_t<A>;
    static Plain from(Variant& v) {
        if (v.isMissing()) raiseArgumentNotOptional();
        if constexpr (std::is_same_v<Plain, std::int16_t>) return v.toInt16();
        else if constexpr (std::is_same_v<Plain, std::int32_t>) return v.toInt32();
        else if constexpr (std::is_same_v<Plain, std::uint8_t>) return v.toByte();
        else if constexpr (std::is_same_v<Plain, double>) return v.toDouble();
        else if constexpr (std::is_same_v<Plain, float>) return v.toSingle();
        else if constexpr (std::is_same_v<Plain, bool>) return v.toBool();
        else if constexpr (std::is_same_v<Plain, std::string>) return v.toString();
        else if constexpr (std::is_same_v<Plain, Date>) return v.toDate();
        else if constexpr (std::is_same_v<Plain, Currency>) return v.toCurrency();
        else if constexpr (std::is_same_v<Plain, DispatchRef>) return v.toObject();
        else if constexpr (std::is_same_v<Plain, Object>) return Object(v.toObject());
        else if constexpr (std::is_same_v<Plain, Variant>) return v.deref();
        else static_assert(sizeof(Plain) == 0, "no automation conversion for this parameter type");
    }
};

template <class A>
inline constexpr bool isVariantRef = std::is_same_v<A, Variant&>;

template <class A>
decltype(auto) convertArg(Variant& v) {
    if constexpr (isVariantRef<A>) return (v);
    else return ArgConv<A>::from(v);
}

template <class R>
Variant toResult(R&& r) {
    using Plain = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<Plain, Object>) return Variant(r.ref());
    else if constexpr (std::is_same_v<Plain, long> || std::is_same_v<Plain, int>)
        return Variant(static_cast<std::int32_t>(r));
    else return Variant(std::forward<R>(r));
}

template <class T, class R, class... A, class F, std::size_t... I>
Variant callWith(T& self, F fn, std::vector<Variant>& args, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        (self.*fn)(convertArg<A>(args[I])...);
        return Variant();
    } else {
        return toResult((self.*fn)(convertArg<A>(args[I])...));
    }
}

inline void checkCount(const std::vector<Variant>& args, std::size_t n) {
    if (args.size() < n) raiseArgumentNotOptional();
    if (args.size() > n) raiseWrongArgumentCount();
}

} // namespace detail

template <class T>
class ClassMembers {
public:
    using Fn = std::function<Variant(T&, std::vector<Variant>&)>;

    struct Member {
        std::string name;
        DispId id = DISPID_UNKNOWN;
        Fn method; // DISPATCH_METHOD (a property get may call it too)
        Fn get;    // DISPATCH_PROPERTYGET
        Fn put;    // DISPATCH_PROPERTYPUT / PUTREF: the new value is the last argument
    };

    // className is what TypeName answers; source names the library in errors
    // that carry no source of their own.
    ClassMembers(std::string className, std::string source)
        : className_(std::move(className)), source_(std::move(source)) {}

    const std::string& className() const { return className_; }
    const std::string& source() const { return source_; }
    // Interface identities besides IUnknown and IDispatch that the objects answer.
    ClassMembers& interfaces(std::vector<Guid> iids) {
        iids_ = std::move(iids);
        return *this;
    }
    const std::vector<Guid>& interfaceIds() const { return iids_; }

    // A method served by a member function.
    template <class R, class... A>
    ClassMembers& method(std::string name, DispId id, R (T::*fn)(A...)) {
        slot(std::move(name), id).method = adapt<R, A...>(fn);
        return *this;
    }
    template <class R, class... A>
    ClassMembers& method(std::string name, DispId id, R (T::*fn)(A...) const) {
        slot(std::move(name), id).method = adapt<R, A...>(fn);
        return *this;
    }
    // A property get served by a member function (arguments allowed).
    template <class R, class... A>
    ClassMembers& getter(std::string name, DispId id, R (T::*fn)(A...)) {
        slot(std::move(name), id).get = adapt<R, A...>(fn);
        return *this;
    }
    template <class R, class... A>
    ClassMembers& getter(std::string name, DispId id, R (T::*fn)(A...) const) {
        slot(std::move(name), id).get = adapt<R, A...>(fn);
        return *this;
    }
    // A property let served by a member function whose last parameter is the value.
    template <class... A>
    ClassMembers& letter(std::string name, DispId id, void (T::*fn)(A...)) {
        slot(std::move(name), id).put = adapt<void, A...>(fn);
        return *this;
    }
    // A public field: get and let under one dispatch id.
    template <class V>
    ClassMembers& field(std::string name, DispId id, V T::*pm) {
        Member& m = slot(std::move(name), id);
        m.get = [pm](T& self, std::vector<Variant>& args) {
            detail::checkCount(args, 0);
            return detail::toResult(self.*pm);
        };
        m.put = [pm](T& self, std::vector<Variant>& args) {
            detail::checkCount(args, 1);
            self.*pm = detail::ArgConv<V>::from(args[0]);
            return Variant();
        };
        return *this;
    }
    // Members written by hand over the raw arguments.
    ClassMembers& rawMethod(std::string name, DispId id, Fn fn) {
        slot(std::move(name), id).method = std::move(fn);
        return *this;
    }
    ClassMembers& rawGet(std::string name, DispId id, Fn fn) {
        slot(std::move(name), id).get = std::move(fn);
        return *this;
    }
    ClassMembers& rawPut(std::string name, DispId id, Fn fn) {
        slot(std::move(name), id).put = std::move(fn);
        return *this;
    }

    const Member* find(DispId id) const {
        for (const Member& m : members_)
            if (m.id == id) return &m;
        return nullptr;
    }
    DispId idOf(std::string_view name) const {
        for (const Member& m : members_)
            if (detail::namesEqual(m.name, name)) return m.id;
        return DISPID_UNKNOWN;
    }
    const std::vector<Member>& all() const { return members_; }

private:
    Member& slot(std::string name, DispId id) {
        for (Member& m : members_)
            if (m.id == id) return m;
        members_.push_back(Member{std::move(name), id, {}, {}, {}});
        return members_.back();
    }

    template <class R, class... A, class F>
    static Fn adapt(F fn) {
        return [fn](T& self, std::vector<Variant>& args) {
            detail::checkCount(args, sizeof...(A));
            return detail::callWith<T, R, A...>(self, fn, args, std::index_sequence_for<A...>{});
        };
    }

    std::string className_;
    std::string source_;
    std::vector<Guid> iids_;
    std::vector<Member> members_;
};

// Runs a member and turns whatever it throws into the error a caller sees.
// Used by Automation<T>::Invoke; exposed for hand-written IDispatch classes.
HRESULT invokeGuarded(const std::string& defaultSource, ExcepInfo* excep,
                      const std::function<void()>& body) noexcept;

// A count of live objects, for DllCanUnloadNow.
using LiveCounter = std::atomic<long>;

template <class Self>
class Automation : public IDispatch {
public:
    HRESULT QueryInterface(const Guid& iid, void** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        bool ok = iid == IID_IUnknown || iid == IID_IDispatch;
        if (!ok)
            for (const Guid& g : Self::members().interfaceIds())
                if (g == iid) ok = true;
        if (!ok) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() noexcept override { return refs_.add(); }
    std::uint32_t Release() noexcept override {
        std::uint32_t n = refs_.release();
        if (n == 0) delete this;
        return n;
    }
    HRESULT GetIDsOfNames(std::string_view name, DispId* id) noexcept override {
        if (!id) return E_POINTER;
        *id = Self::members().idOf(name);
        return *id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(DispId id, std::uint16_t flags, std::vector<Variant>& args, Variant* result,
                   ExcepInfo* excep) noexcept override {
        const auto& table = Self::members();
        const auto* m = table.find(id);
        if (!m) return DISP_E_MEMBERNOTFOUND;
        const typename ClassMembers<Self>::Fn* fn = nullptr;
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (m->put) fn = &m->put;
        } else if (m->method && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) {
            fn = &m->method;
        } else if (m->get && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) {
            fn = &m->get;
        }
        if (!fn) return DISP_E_MEMBERNOTFOUND;
        Self& self = static_cast<Self&>(*this);
        // Keep the object alive for the length of the call, even when the
        // member lets go of the caller's last other reference.
        Ref<IDispatch> keep(this);
        return invokeGuarded(table.source(), excep, [&] {
            Variant r = (*fn)(self, args);
            // An answer is a value: a reference to one of the caller's
            // arguments would dangle once the call's arguments are gone.
            if (result) *result = r.isByRef() ? Variant(r.deref()) : std::move(r);
        });
    }
    std::string TypeName() noexcept override { return Self::members().className(); }

    std::uint32_t refCount() const { return refs_.value(); }

protected:
    explicit Automation(LiveCounter* live = nullptr) : live_(live) {
        if (live_) ++*live_;
    }
    virtual ~Automation() {
        if (live_) --*live_;
    }
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

private:
    RefCount refs_;
    LiveCounter* live_;
};

// Creates an object and hands back the first reference to it.
template <class T, class... A>
Ref<T> makeObject(A&&... a) {
    return Ref<T>(new T(std::forward<A>(a)...));
}

} // namespace dz::com
