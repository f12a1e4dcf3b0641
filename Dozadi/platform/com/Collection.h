// The forms runtime's collection object (interface _Collection): items of
// any kind kept in order, found by their 1-based position or by a key
// compared without regard to case, walked by For Each through _NewEnum.
//
//   Ref<Collection> c = makeObject<Collection>();
//   c->Add(Variant("a@x.org"), "a@x.org");
//   c->Item(Variant(1));                  // "a@x.org"
//   forEach(Object(DispatchRef(c)), [](const Variant& v) { ... });
//
// Errors as the runtime raises them: 5 for a position or key it does not
// hold (and for a key that is no text), 457 for a key already used.
#pragma once

#include "platform/com/Automation.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dz::com {

inline const Guid IID_Collection = Guid::fromString("{A4C46780-499F-101B-BB78-00AA00383CBB}");
inline const Guid IID_IEnumVARIANT = Guid::fromString("{00020404-0000-0000-C000-000000000046}");
inline constexpr DispId DISPID_NEWENUM = -4;

// The enumerator that _NewEnum hands out (answered by QueryInterface with
// IID_IEnumVARIANT; the object itself is a dispatch object so that it can
// cross as a value).
class IEnumVariant : public IUnknown {
public:
    // Up to count values into out; fetched (may be null) receives how many.
    // S_OK when all count were given, S_FALSE when fewer.
    virtual HRESULT Next(std::uint32_t count, Variant* out, std::uint32_t* fetched) noexcept = 0;
    virtual HRESULT Skip(std::uint32_t count) noexcept = 0;
    virtual HRESULT Reset() noexcept = 0;

protected:
    ~IEnumVariant() = default;
};

class Collection : public Automation<Collection> {
public:
    Collection() = default;

    // Adds an item; key (when given) must be new. before and after (at most
    // one) name the item to insert at by position or key.
    void Add(const Variant& item, const std::optional<std::string>& key = std::nullopt,
             const Variant& before = Variant::missing(), const Variant& after = Variant::missing());
    // The item at a 1-based position or under a key.
    Variant Item(const Variant& index) const;
    void Remove(const Variant& index);
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // Whether a key is held (never raises).
    bool hasKey(std::string_view key) const;
    // A new enumerator over the items as they stand now.
    DispatchRef NewEnum() const;

    static const ClassMembers<Collection>& members();

private:
    struct Entry {
        Variant value;
        std::optional<std::string> key;
    };
    std::size_t positionOf(const Variant& index) const; // 0-based; raises 5
    static std::string fold(std::string_view key);

    std::vector<Entry> items_;
    std::unordered_map<std::string, int> keys_; // folded key -> count of entries (0 or 1)
};

// Walks any collection object as For Each does (through _NewEnum).
void forEach(const Object& collection, const std::function<void(const Variant&)>& visit);

} // namespace dz::com
