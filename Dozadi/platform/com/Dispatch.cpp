/*
 * Carries a late-bound call across the boundary between caller and object, and converts class
 * identities to and from text. On the caller's side, Object looks up a name's id, invokes it, and
 * turns a failed HRESULT into a thrown Error through errorFromResult. On the object's side,
 * invokeGuarded does the reverse, catching whatever a member throws and packing it into ExcepInfo
 * under DISP_E_EXCEPTION. An Error thrown by a member thus reaches the caller with its number and
 * description, though no exception crosses the interface.
 */
#include "platform/com/Automation.h"
#include "platform/com/Dispatch.h"

#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"

#include <cstdio>
#include <cstdlib>

namespace dz::com {

// ---- identities ----

std::optional<Guid> Guid::parse(std::string_view text) {
    // Braces are dropped only as a pair. With just one of them the length is 37 and the text is
    // refused.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    // The loops below index without bounds checks and rely on this length: 32 hex digits and 4
    // hyphens make exactly 36 characters.
    if (text.size() != 36) return std::nullopt;
    static constexpr int groups[] = {8, 4, 4, 4, 12};
    std::uint8_t bytes[16];
    int nb = 0;
    std::size_t pos = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (text[pos] != '-') return std::nullopt;
            ++pos;
        }
        for (int k = 0; k < groups[g]; k += 2) {
            auto hex = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            int hi = hex(text[pos]), lo = hex(text[pos + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes[nb++] = static_cast<std::uint8_t>(hi * 16 + lo);
            pos += 2;
        }
    }
    Guid g;
    // Bytes are joined in the order they are written, whatever the host's byte order: "00020424"
    // gives bytes 00 02 04 24 and data1 0x00020424.
    g.data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
    g.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    g.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
    return g;
}

// Meant for identities written into the program itself, since bad text ends the process. Text from
// outside, such as a registry value, belongs in parse.
Guid Guid::fromString(std::string_view text) {
    auto g = parse(text);
    if (!g) {
        std::fprintf(stderr, "malformed class identity in the program: %.*s\n", int(text.size()), text.data());
        std::abort();
    }
    return *g;
}

std::string Guid::toString() const {
    // The braced form takes 38 characters and a terminator, so it fits. Its upper-case digits are
    // read back by parse.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3,
                  data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return buf;
}

// ---- the caller's side ----

Error errorFromResult(HRESULT result, const ExcepInfo& excep) {
    switch (result) {
    case DISP_E_EXCEPTION: return Error(excep.number, excep.source, excep.description);
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND: return rt::runtimeError(rt::errObjectDoesNotSupport);
    case DISP_E_BADPARAMCOUNT: return rt::runtimeError(rt::errWrongNumberOfArguments);
    case DISP_E_PARAMNOTOPTIONAL: return rt::runtimeError(rt::errArgumentNotOptional);
    case DISP_E_TYPEMISMATCH: return rt::runtimeError(rt::errTypeMismatch);
    case DISP_E_OVERFLOW: return rt::runtimeError(rt::errOverflow);
    case DISP_E_BADINDEX: return rt::runtimeError(rt::errSubscriptOutOfRange);
    case E_OUTOFMEMORY: return rt::runtimeError(rt::errOutOfMemory);
    default: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Automation error (0x%08X)", static_cast<unsigned>(result));
        return Error(result, "", buf);
    }
    }
}

DispId Object::idOf(std::string_view name) const {
    if (!p_) rt::raiseRuntime(rt::errObjectVariableNotSet);
    DispId id = DISPID_UNKNOWN;
    HRESULT r = p_->GetIDsOfNames(name, &id);
    if (FAILED(r)) throw errorFromResult(r, {});
    return id;
}

bool Object::hasMember(std::string_view name) const {
    if (!p_) return false;
    DispId id = DISPID_UNKNOWN;
    return SUCCEEDED(p_->GetIDsOfNames(name, &id));
}

Variant Object::invoke(DispId id, std::uint16_t flags, std::vector<Variant>& args) const {
    if (!p_) rt::raiseRuntime(rt::errObjectVariableNotSet);
    Variant result;
    ExcepInfo excep;
    // args goes by reference all the way to the object, so a caller of this overload sees changes
    // made to the vector.
    HRESULT r = p_->Invoke(id, flags, args, &result, &excep);
    if (FAILED(r)) throw errorFromResult(r, excep);
    if (result.isByRef()) return Variant(result.deref()); // an answer is a value, never a reference
    return result;
}

// The name is looked up on every call. A caller that repeats one member can keep the id from idOf
// and use the other overload.
Variant Object::invoke(std::string_view name, std::uint16_t flags, std::vector<Variant>& args) const {
    return invoke(idOf(name), flags, args);
}

Variant Object::get(std::string_view name, std::vector<Variant> args) const {
    // Both flags are set because `obj.Name(args)` reads the same for a method and a property, and
    // the object decides which it is.
    return invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

Variant Object::call(std::string_view name, std::vector<Variant> args) const {
    return invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

void Object::let(std::string_view name, const Variant& value, std::vector<Variant> args) const {
    // The new value goes after any index arguments: `obj.Item(3) = x` is invoked with {3, x}.
    args.push_back(value);
    invoke(name, DISPATCH_PROPERTYPUT, args);
}

void Object::set(std::string_view name, const Variant& value, std::vector<Variant> args) const {
    args.push_back(value);
    invoke(name, DISPATCH_PROPERTYPUTREF, args);
}

// Unlike let and set, nothing is appended here, so for vbLet and vbSet the caller must already
// have put the value last in args. vbGet asks for a property only, where Object::get also accepts
// a method.
Variant CallByName(const Object& object, std::string_view name, CallType type, std::vector<Variant> args) {
    switch (type) {
    case vbMethod: return object.invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
    case vbGet: return object.invoke(name, DISPATCH_PROPERTYGET, args);
    case vbLet: object.invoke(name, DISPATCH_PROPERTYPUT, args); return Variant();
    case vbSet: object.invoke(name, DISPATCH_PROPERTYPUTREF, args); return Variant();
    }
    // Reached only when type holds a number that is none of the four enumerators.
    rt::raiseRuntime(rt::errInvalidProcedureCall);
}

// ---- the object's side ----

namespace detail {

void raiseArgumentNotOptional() { rt::raiseRuntime(rt::errArgumentNotOptional); }
void raiseWrongArgumentCount() { rt::raiseRuntime(rt::errWrongNumberOfArguments); }
bool namesEqual(std::string_view a, std::string_view b) { return rt::textEqual(a, b); }

} // namespace detail

// Returns S_OK or DISP_E_EXCEPTION and nothing else. With a null excep the failure is still
// returned, but its details are lost.
HRESULT invokeGuarded(const std::string& defaultSource, ExcepInfo* excep,
                      const std::function<void()>& body) noexcept {
    auto fill = [&](std::int32_t number, std::string source, std::string description) {
        if (excep) {
            excep->number = number;
            excep->source = source.empty() ? defaultSource : std::move(source);
            excep->description = std::move(description);
        }
        return DISP_E_EXCEPTION;
    };
    try {
        body();
        return S_OK;
    } catch (const Error& e) {
        return fill(e.number(), e.source(), e.description());
    } catch (const std::bad_alloc&) {
        return fill(rt::errOutOfMemory, "", rt::errorDescription(rt::errOutOfMemory));
    } catch (const std::exception& e) {
        return fill(440, "", std::string("Automation error: ") + e.what());
    } catch (...) {
        return fill(440, "", "Automation error");
    }
}

} // namespace dz::com
