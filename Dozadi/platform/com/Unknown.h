// Reference-counted objects: class and interface identities, result codes,
// the base interface every object answers and a counting smart pointer.
//
// Objects count their own references: AddRef on every new holder, Release when
// a holder lets go, and the object deletes itself when the count reaches 0.
// `Ref<T>` does the counting for C++ callers, so an object lives exactly as
// long as its last `Ref`.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dz::com {

using HRESULT = std::int32_t;

inline constexpr HRESULT hr(std::uint32_t v) { return static_cast<HRESULT>(v); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = hr(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = hr(0x80004002u);
inline constexpr HRESULT E_POINTER = hr(0x80004003u);
inline constexpr HRESULT E_FAIL = hr(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = hr(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = hr(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = hr(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hr(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hr(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = hr(0x80040154u);
inline constexpr HRESULT SELFREG_E_TYPELIB = hr(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = hr(0x80040201u);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hr(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hr(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = hr(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hr(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hr(0x80020006u);
inline constexpr HRESULT DISP_E_EXCEPTION = hr(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = hr(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = hr(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hr(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hr(0x8002000Fu);

inline constexpr bool SUCCEEDED(HRESULT h) { return h >= 0; }
inline constexpr bool FAILED(HRESULT h) { return h < 0; }

// A class or interface identity, written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // Reads the text form, braces optional, hex digits in either case.
    static std::optional<Guid> parse(std::string_view text);
    // Like parse, for identities written into the code: a malformed text is a
    // programming fault and aborts at start-up rather than running with a
    // zero identity.
    static Guid fromString(std::string_view text);
    // The braced text form in upper case, as the registry keeps it.
    std::string toString() const;
    bool isNull() const { return *this == Guid{}; }

    friend bool operator==(const Guid&, const Guid&) = default;
};

inline const Guid IID_IUnknown = Guid::fromString("{00000000-0000-0000-C000-000000000046}");
inline const Guid IID_IDispatch = Guid::fromString("{00020400-0000-0000-C000-000000000046}");
inline const Guid IID_IClassFactory = Guid::fromString("{00000001-0000-0000-C000-000000000046}");

// The base of every interface. Interfaces are abstract classes whose objects
// are deleted only by their own Release.
class IUnknown {
public:
    virtual HRESULT QueryInterface(const Guid& iid, void** out) noexcept = 0;
    virtual std::uint32_t AddRef() noexcept = 0;
    virtual std::uint32_t Release() noexcept = 0;

protected:
    ~IUnknown() = default;
};

// Counting smart pointer over an interface pointer.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    // Takes a new reference on p (AddRef).
    explicit Ref(T* p) noexcept : p_(p) { if (p_) p_->AddRef(); }
    Ref(const Ref& o) noexcept : p_(o.p_) { if (p_) p_->AddRef(); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& o) noexcept : p_(o.get()) { if (p_) p_->AddRef(); }
    ~Ref() { reset(); }

    Ref& operator=(const Ref& o) noexcept {
        if (o.p_) o.p_->AddRef();
        reset();
        p_ = o.p_;
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }

    // Adopts a pointer that already carries a reference for us (no AddRef).
    static Ref adopt(T* p) noexcept {
        Ref r;
        r.p_ = p;
        return r;
    }
    // Gives up the pointer and its reference to the caller.
    T* detach() noexcept { return std::exchange(p_, nullptr); }

    void reset() noexcept {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Asks the object for another of its interfaces; empty when it has none.
    template <class U>
    Ref<U> query(const Guid& iid) const noexcept {
        if (!p_) return {};
        void* out = nullptr;
        if (FAILED(p_->QueryInterface(iid, &out)) || !out) return {};
        return Ref<U>::adopt(static_cast<U*>(out));
    }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// The reference count of an implementation, counted atomically so that a
// reference may be dropped on another thread than the one that took it.
class RefCount {
public:
    std::uint32_t add() noexcept { return ++n_; }
    std::uint32_t release() noexcept { return --n_; }
    std::uint32_t value() const noexcept { return n_.load(); }

private:
    std::atomic<std::uint32_t> n_{0};
};

} // namespace dz::com
