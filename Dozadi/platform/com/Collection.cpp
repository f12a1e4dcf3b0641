/*
 * Keeps an ordered list of items beside a table of upper-cased keys, and opens both to late-bound
 * callers through a member table. Item, Remove and the before and after arguments of Add share one
 * lookup, which turns a position or key into a vector index or raises. List and key table must
 * change together, because the lookup rejects unknown keys by the table before it scans the list.
 * Enumeration runs over a copied snapshot held by a reference-counted enumerator, which is walked
 * one value at a time.
 */
#include "platform/com/Collection.h"

#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"

namespace dz::com {

namespace {

[[noreturn]] void invalidCall() { rt::raiseRuntime(rt::errInvalidProcedureCall); }

// A snapshot of the items, handed out by _NewEnum.
class Enumerator final : public IDispatch, public IEnumVariant {
public:
    explicit Enumerator(std::vector<Variant> items) : items_(std::move(items)) {}

    HRESULT QueryInterface(const Guid& iid, void** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Both bases bring their own IUnknown, at different addresses; answering it through
        // IDispatch each time keeps the object's identity the same for callers that compare
        // pointers.
        if (iid == IID_IUnknown || iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
        else if (iid == IID_IEnumVARIANT) *out = static_cast<IEnumVariant*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() noexcept override { return refs_.add(); }
    std::uint32_t Release() noexcept override {
        std::uint32_t n = refs_.release();
        if (n == 0) delete this;
        return n;
    }
    HRESULT GetIDsOfNames(std::string_view, DispId* id) noexcept override {
        if (id) *id = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DispId, std::uint16_t, std::vector<Variant>&, Variant*, ExcepInfo*) noexcept override {
        return DISP_E_MEMBERNOTFOUND;
    }
    std::string TypeName() noexcept override { return "Object"; }

    HRESULT Next(std::uint32_t count, Variant* out, std::uint32_t* fetched) noexcept override {
        std::uint32_t n = 0;
        // Copying a value may throw, and an exception leaving a noexcept function would end the
        // program, so it becomes a result code.
        try {
            while (n < count && pos_ < items_.size()) out[n++] = items_[pos_++];
        } catch (...) {
            if (fetched) *fetched = n;
            return E_OUTOFMEMORY;
        }
        if (fetched) *fetched = n;
        // With three items and requests of two, the first call gives 2 and S_OK, the second 1 and
        // S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(std::uint32_t count) noexcept override {
        // Clamping to what is left keeps pos_ within the list: at 1 of 3 items, a skip of 5 stops
        // at 3 and answers S_FALSE.
        std::size_t left = items_.size() - pos_;
        pos_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() noexcept override {
        pos_ = 0;
        return S_OK;
    }

private:
    // Private, so that outside code cannot delete the object past its reference count; Release
    // does it at zero.
    ~Enumerator() = default;
    RefCount refs_;
    std::vector<Variant> items_;
    std::size_t pos_ = 0;
};

} // namespace

std::string Collection::fold(std::string_view key) { return rt::UCase(key); }

bool Collection::hasKey(std::string_view key) const {
    try {
        return keys_.count(fold(key)) > 0;
    } catch (...) {
        return false;
    }
}

// The variant's kind decides the lookup: text "2" is sought as a key, the number 2 as a position.
// With three items, 3 gives index 2, while 0 and 4 raise.
std::size_t Collection::positionOf(const Variant& index) const {
    const Variant& v = index.deref();
    if (v.isString()) {
        std::string k = fold(v.toString());
        if (!keys_.count(k)) invalidCall();
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].key && fold(*items_[i].key) == k) return i;
        invalidCall();
    }
    if (!v.isNumericKind()) invalidCall();
    std::int32_t n = v.toInt32();
    if (n < 1 || n > Count()) invalidCall();
    return static_cast<std::size_t>(n - 1);
}

void Collection::Add(const Variant& item, const std::optional<std::string>& key, const Variant& before,
                     const Variant& after) {
    bool hasBefore = !before.deref().isMissing(), hasAfter = !after.deref().isMissing();
    if (hasBefore && hasAfter) invalidCall();
    // The place is settled before the key is recorded, so a bad before or after raises with
    // nothing changed. Before item 1 gives 0, after item 1 gives 1, neither gives the end.
    std::size_t at = items_.size();
    if (hasBefore) at = positionOf(before);
    if (hasAfter) at = positionOf(after) + 1;
    if (key) {
        std::string k = fold(*key);
        if (keys_.count(k)) throw Error(457, "", "This key is already associated with an element of this collection");
        keys_[k] = 1;
    }
    // An object item is kept as the object; any other as its value.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Entry{Variant(item.deref()), key});
}

Variant Collection::Item(const Variant& index) const { return items_[positionOf(index)].value; }

void Collection::Remove(const Variant& index) {
    std::size_t i = positionOf(index);
    // The key text lives in the entry, so it must be read before the entry is erased; a key left
    // in the table could not be used again.
    if (items_[i].key) keys_.erase(fold(*items_[i].key));
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
}

DispatchRef Collection::NewEnum() const {
    std::vector<Variant> values;
    values.reserve(items_.size());
    // Copied values let a caller add or remove items during a walk without disturbing it.
    for (const Entry& e : items_) values.push_back(e.value);
    return DispatchRef(static_cast<IDispatch*>(new Enumerator(std::move(values))));
}

const ClassMembers<Collection>& Collection::members() {
    static const auto m = [] {
        ClassMembers<Collection> t("Collection", "");
        t.interfaces({IID_Collection});
        t.rawMethod("Item", DISPID_VALUE, [](Collection& c, std::vector<Variant>& a) {
            detail::checkCount(a, 1);
            return c.Item(a[0]);
        });
        // Written over the raw arguments because key, before and after may be left out, at the end
        // or as missing values.
        t.rawMethod("Add", 1, [](Collection& c, std::vector<Variant>& a) {
            if (a.empty() || a[0].deref().isMissing()) detail::raiseArgumentNotOptional();
            if (a.size() > 4) detail::raiseWrongArgumentCount();
            std::optional<std::string> key;
            if (a.size() > 1 && !a[1].deref().isMissing()) {
                if (!a[1].deref().isString()) invalidCall();
                key = a[1].deref().toString();
            }
            c.Add(a[0], key, a.size() > 2 ? a[2] : Variant::missing(), a.size() > 3 ? a[3] : Variant::missing());
            return Variant();
        });
        t.rawMethod("Count", 2, [](Collection& c, std::vector<Variant>& a) {
            detail::checkCount(a, 0);
            return Variant(c.Count());
        });
        t.rawMethod("Remove", 3, [](Collection& c, std::vector<Variant>& a) {
            detail::checkCount(a, 1);
            c.Remove(a[0]);
            return Variant();
        });
        t.rawMethod("_NewEnum", DISPID_NEWENUM, [](Collection& c, std::vector<Variant>& a) {
            detail::checkCount(a, 0);
            return Variant(c.NewEnum());
        });
        return t;
    }();
    return m;
}

void forEach(const Object& collection, const std::function<void(const Variant&)>& visit) {
    std::vector<Variant> none;
    // Both flags are passed so that _NewEnum is found whether the object serves it as a method or
    // as a property.
    Variant e = collection.invoke(DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, none);
    auto en = e.toObject().query<IEnumVariant>(IID_IEnumVARIANT);
    if (!en) rt::raiseRuntime(rt::errObjectDoesNotSupport);
    Variant v;
    std::uint32_t got = 0;
    while (en->Next(1, &v, &got) == S_OK && got == 1) visit(v);
}

} // namespace dz::com
