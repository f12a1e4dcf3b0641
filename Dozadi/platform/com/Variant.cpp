/*
 * Holds one automation value of varying type and converts it by the runtime's rules, and holds
 * arrays of such values with their own bounds per dimension. A tag says which storage field
 * counts: integers, booleans, currency and error codes share an integer, floating kinds and dates
 * share a double, while text, object and array have their own. The conversions first follow a
 * by-reference value to its target, then switch on the tag, and a conversion that cannot be done
 * raises a runtime error instead of returning a code. Arrays lean on the same conversions, turning
 * what is stored into their element type, and a Variant in turn owns its array on the heap.
 */
#include "platform/com/Variant.h"

#include "platform/com/Dispatch.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace dz::com {

namespace {

// Declared noreturn, as are the two helpers below, so a switch case in the conversions can end in
// one without a break or a return value and does not run into the next case.
[[noreturn]] void mismatch() { rt::raiseRuntime(rt::errTypeMismatch); }
[[noreturn]] void overflow() { rt::raiseRuntime(rt::errOverflow); }
[[noreturn]] void invalidNull() { rt::raiseRuntime(rt::errInvalidUseOfNull); }

// Half to even, as the runtime's integer conversions round.
double roundEven(double v) {
    // 2.5 gives floor 2 and a difference of 0.5; 2 is even, so the result is 2. 3.5 has the odd
    // floor 3 and gives 4. It holds below zero too: -2.5 has floor -3, which is odd, so the result
    // is -2. NaN and the infinities come out as they went in, which leaves their rejection to the
    // callers.
    double f = std::floor(v);
    double diff = v - f;
    if (diff > 0.5) return f + 1;
    if (diff < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

template <class I>
I toIntegral(double v) {
    // NaN needs its own test, since both range comparisons below are false for it and the cast
    // would then be undefined.
    if (std::isnan(v)) overflow();
    double r = roundEven(v);
    // The range is tested after rounding, because rounding can cross the limit either way. For 16
    // bits, 32767.5 rounds to 32768 and overflows, while -32768.5 rounds to -32768 and fits.
    if (r < static_cast<double>(std::numeric_limits<I>::min()) ||
        r > static_cast<double>(std::numeric_limits<I>::max()))
        overflow();
    return static_cast<I>(r);
}

template <class I>
I intFromInt(std::int64_t v) {
    // Compared at 64 bits before narrowing, so a value too large raises overflow rather than
    // losing its high bits.
    if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) overflow();
    return static_cast<I>(v);
}

std::string trimBlanks(std::string_view s) {
    // Only spaces and tabs are cut, so line breaks stay. A text of blanks alone ends with b equal
    // to e and yields an empty string.
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// A text read as a boolean: "True"/"False" in any case, else a number.
bool boolFromText(const std::string& s) {
    std::string t = trimBlanks(s);
    if (rt::textEqual(t, "True")) return true;
    if (rt::textEqual(t, "False")) return false;
    return rt::CDbl(t) != 0;
}

std::string singleText(float f) {
    // A single prints with at most 7 significant digits.
    char buf[64];
    // Widening 0.1f directly would show the digits of 0.10000000149011612. Printing 7 digits gives
    // "0.1", and reading that back gives the double nearest 0.1, which CStr then formats like any
    // other double.
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(f));
    return rt::CStr(std::strtod(buf, nullptr));
}

} // namespace

Currency Currency::fromDouble(double v) {
    // A currency is a 64-bit count of ten-thousandths: 1.5 is held as 15000. Digits past the
    // fourth decimal are rounded half to even.
    double scaled = roundEven(v * 10000.0);
    // The upper bound is excluded because the literal is 2^63 as a double, one more than the
    // largest 64-bit integer; the lower bound, -2^63, still fits.
    if (std::isnan(scaled) || scaled < -9.2233720368547758e18 || scaled >= 9.2233720368547758e18) overflow();
    return Currency{static_cast<std::int64_t>(scaled)};
}

// ---- construction and copying ----

Variant::Variant(Ref<IDispatch> v) : vt_(VT_DISPATCH), obj_(v.detach()) {}

// The tag joins VT_ARRAY with the element type, so an array of VT_I4 carries VT_ARRAY | VT_I4.
// Code that looks for arrays must test the bit, not compare the whole tag.
Variant::Variant(SafeArray v)
    : vt_(static_cast<std::uint16_t>(VT_ARRAY | v.elementType())), arr_(std::make_unique<SafeArray>(std::move(v))) {}

// The array is duplicated in full, the object is shared, and a by-reference value is copied as a
// reference to the same target.
Variant::Variant(const Variant& o)
    : vt_(o.vt_), i_(o.i_), d_(o.d_), s_(o.s_), obj_(o.obj_),
      arr_(o.arr_ ? std::make_unique<SafeArray>(*o.arr_) : nullptr), ref_(o.ref_) {
    // Counted last: if copying the text or the array throws, the destructor does not run, and a
    // reference taken earlier would be lost.
    if (obj_) obj_->AddRef();
}

// The object pointer is taken out of the source, so its reference changes hands without AddRef or
// Release and the source's destructor has nothing to release.
Variant::Variant(Variant&& o) noexcept
    : vt_(std::exchange(o.vt_, VT_EMPTY)), i_(o.i_), d_(o.d_), s_(std::move(o.s_)),
      obj_(std::exchange(o.obj_, nullptr)), arr_(std::move(o.arr_)), ref_(std::exchange(o.ref_, nullptr)) {}

Variant& Variant::operator=(const Variant& o) {
    if (this != &o) {
        // The copy is made before anything of ours is dropped. A failed copy leaves this value as
        // it was, and o may even be an element of the array we hold.
        Variant copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
    if (this != &o) {
        IDispatch* old = obj_;
        vt_ = std::exchange(o.vt_, VT_EMPTY);
        i_ = o.i_;
        d_ = o.d_;
        s_ = std::move(o.s_);
        obj_ = std::exchange(o.obj_, nullptr);
        arr_ = std::move(o.arr_);
        ref_ = std::exchange(o.ref_, nullptr);
        // Released last: the old object's release may run code that looks at us.
        if (old) old->Release();
    }
    return *this;
}

Variant::~Variant() {
    if (obj_) obj_->Release();
}

Variant Variant::null() {
    Variant v;
    v.vt_ = VT_NULL;
    return v;
}

Variant Variant::error(HRESULT code) {
    Variant v;
    v.vt_ = VT_ERROR;
    v.i_ = code;
    return v;
}

// The reference is borrowed: target is neither copied nor kept alive, so it must outlive the
// result.
Variant Variant::byRef(Variant& target) {
    Variant v;
    v.vt_ = VT_BYREF;
    // A target that is itself by reference is followed first, so the new value points at the final
    // variable and the single step in deref() reaches it.
    v.ref_ = &target.deref();
    return v;
}

std::uint16_t Variant::vt() const {
    // The stored tag is VT_BYREF alone; the target's type is read at the time of the call, so it
    // follows later changes of the target.
    if (vt_ == VT_BYREF) return static_cast<std::uint16_t>(VT_BYREF | ref_->vt_);
    return vt_;
}

Variant& Variant::deref() { return vt_ == VT_BYREF ? *ref_ : *this; }
const Variant& Variant::deref() const { return vt_ == VT_BYREF ? *ref_ : *this; }

// Writes through a by-reference value into its target, where operator= would replace the reference
// itself. The source is followed too, and copied first because it may be the target or lie inside
// it.
void Variant::assign(const Variant& v) {
    Variant copy(v.deref());
    deref() = std::move(copy);
}

// An omitted argument is represented by an error value with this one code; other error values
// count as supplied arguments.
bool Variant::isMissing() const {
    const Variant& v = deref();
    return v.vt_ == VT_ERROR && v.i_ == DISP_E_PARAMNOTFOUND;
}

bool Variant::isNumericKind() const {
    switch (valueType()) {
    case VT_I2: case VT_I4: case VT_UI1: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BOOL:
        return true;
    default:
        return false;
    }
}

// ---- conversions ----

double Variant::toDouble() const {
    const Variant& v = deref();
    switch (v.vt_) {
    case VT_EMPTY: return 0;
    case VT_NULL: invalidNull();
    case VT_I2: case VT_I4: case VT_UI1: case VT_BOOL: return static_cast<double>(v.i_);
    case VT_R4: case VT_R8: case VT_DATE: return v.d_;
    case VT_CY: return Currency{v.i_}.toDouble();
    case VT_BSTR: return rt::CDbl(v.s_);
    default: mismatch();
    }
}

float Variant::toSingle() const {
    double d = toDouble();
    // Only finite values are range-checked, so an infinity stays an infinity instead of raising
    // overflow.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) overflow();
    return static_cast<float>(d);
}

std::int16_t Variant::toInt16() const {
    const Variant& v = deref();
    switch (v.vt_) {
    case VT_I2: case VT_I4: case VT_UI1: case VT_BOOL: case VT_EMPTY: return intFromInt<std::int16_t>(v.i_);
    case VT_NULL: invalidNull();
    default: return toIntegral<std::int16_t>(v.toDouble());
    }
}

std::int32_t Variant::toInt32() const {
    const Variant& v = deref();
    switch (v.vt_) {
    case VT_I2: case VT_I4: case VT_UI1: case VT_BOOL: case VT_EMPTY: return intFromInt<std::int32_t>(v.i_);
    case VT_NULL: invalidNull();
    default: return toIntegral<std::int32_t>(v.toDouble());
    }
}

std::uint8_t Variant::toByte() const {
    const Variant& v = deref();
    switch (v.vt_) {
    case VT_I2: case VT_I4: case VT_UI1: case VT_BOOL: case VT_EMPTY: return intFromInt<std::uint8_t>(v.i_);
    case VT_NULL: invalidNull();
    default: return toIntegral<std::uint8_t>(v.toDouble());
    }
}

bool Variant::toBool() const {
    const Variant& v = deref();
    switch (v.vt_) {
    case VT_EMPTY: return false;
    case VT_NULL: invalidNull();
    case VT_I2: case VT_I4: case VT_UI1: case VT_BOOL: case VT_CY: return v.i_ != 0;
    case VT_R4: case VT_R8: case VT_DATE: return v.d_ != 0;
    // Text has its own path because "True" and "False" are accepted here, before the text is tried
    // as a number.
    case VT_BSTR: return boolFromText(v.s_);
    default: mismatch();
    }
}

std::string Variant::toString() const {
    const Variant& v = deref();
    switch (v.vt_) {
    case VT_EMPTY: return "";
    case VT_NULL: invalidNull();
    case VT_I2: case VT_I4: case VT_UI1: return std::to_string(v.i_);
    case VT_BOOL: return v.i_ ? "True" : "False";
    case VT_R4: return singleText(static_cast<float>(v.d_));
    case VT_R8: return rt::CStr(v.d_);
    case VT_CY: return rt::CStr(Currency{v.i_}.toDouble());
    case VT_DATE: return rt::generalDate(v.d_);
    case VT_BSTR: return v.s_;
    // Objects, arrays and error values have no text form here; an object is not asked for a
    // default value.
    default: mismatch();
    }
}

Date Variant::toDate() const {
    const Variant& v = deref();
    switch (v.vt_) {
    case VT_NULL: invalidNull();
    case VT_DATE: return Date(v.d_);
    case VT_BSTR: {
        // A numeric text is a day number, any other text is read as a date.
        if (auto n = rt::tryParseNumber(v.s_)) {
            // Checked here because this path builds the date straight from the number, without
            // going through CDate.
            if (*n < rt::oleMinDate || *n > rt::oleMaxDate) overflow();
            return Date(*n);
        }
        return Date(rt::CDate(v.s_));
    }
    default: {
        double d = v.toDouble();
        // Numbers, booleans, currency and Empty are taken as day numbers under the same limits;
        // Empty becomes day 0.
        if (d < rt::oleMinDate || d > rt::oleMaxDate) overflow();
        return Date(d);
    }
    }
}

Currency Variant::toCurrency() const {
    const Variant& v = deref();
    // Taken over unchanged, since a double holds only 53 bits exactly and a large amount would
    // lose its last digits on the way through.
    if (v.vt_ == VT_CY) return Currency{v.i_};
    return Currency::fromDouble(v.toDouble());
}

Ref<IDispatch> Variant::toObject() const {
    const Variant& v = deref();
    if (v.vt_ != VT_DISPATCH) rt::raiseRuntime(rt::errObjectRequired);
    // The result takes its own reference, so the object stays alive even if this Variant is
    // changed or destroyed. A VT_DISPATCH value holding no object gives an empty Ref, not an
    // error.
    return Ref<IDispatch>(v.obj_);
}

HRESULT Variant::toError() const {
    const Variant& v = deref();
    if (v.vt_ != VT_ERROR) mismatch();
    return static_cast<HRESULT>(v.i_);
}

// Gives the held array itself, not a copy: changes show in this value, or in the target when it is
// by reference. The reference is good only while that value keeps its array.
SafeArray& Variant::array() {
    Variant& v = deref();
    if (!(v.vt_ & VT_ARRAY) || !v.arr_) mismatch();
    return *v.arr_;
}

const SafeArray& Variant::array() const {
    const Variant& v = deref();
    if (!(v.vt_ & VT_ARRAY) || !v.arr_) mismatch();
    return *v.arr_;
}

Variant Variant::changeType(std::uint16_t target) const {
    const Variant& v = deref();
    // The result is a copy of the value itself, not of a by-reference wrapper. Array types pass
    // only here, when the tags are equal; a change between array types ends in the mismatch below.
    if (target == v.vt_ || target == VT_VARIANT) return v;
    switch (target) {
    case VT_EMPTY: return Variant();
    case VT_NULL: return Variant::null();
    case VT_I2: return Variant(v.toInt16());
    case VT_I4: return Variant(v.toInt32());
    case VT_UI1: return Variant(v.toByte());
    case VT_R4: return Variant(v.toSingle());
    case VT_R8: return Variant(v.toDouble());
    case VT_CY: return Variant(v.toCurrency());
    case VT_DATE: return Variant(v.toDate());
    case VT_BSTR: return Variant(v.toString());
    case VT_BOOL: return Variant(v.toBool());
    case VT_DISPATCH: return Variant(v.toObject());
    case VT_ERROR: return Variant::error(v.toError());
    default: mismatch();
    }
}

bool operator==(const Variant& x, const Variant& y) {
    const Variant& a = x.deref();
    const Variant& b = y.deref();
    // No conversion takes place: an I2 of 1 and an I4 of 1 are unequal. Text is compared exactly,
    // case included, and objects by pointer.
    if (a.vt_ != b.vt_) return false;
    switch (a.vt_) {
    case VT_EMPTY: case VT_NULL: return true;
    case VT_R4: case VT_R8: case VT_DATE: return a.d_ == b.d_;
    case VT_BSTR: return a.s_ == b.s_;
    case VT_DISPATCH: return a.obj_ == b.obj_;
    default:
        if (a.vt_ & VT_ARRAY) return a.arr_ && b.arr_ && *a.arr_ == *b.arr_;
        return a.i_ == b.i_;
    }
}

std::string Variant::debugString() const {
    const Variant& v = deref();
    std::string prefix = isByRef() ? "BYREF " : "";
    switch (v.vt_) {
    case VT_EMPTY: return prefix + "EMPTY";
    case VT_NULL: return prefix + "NULL";
    case VT_I2: return prefix + "I2 " + std::to_string(v.i_);
    case VT_I4: return prefix + "I4 " + std::to_string(v.i_);
    case VT_UI1: return prefix + "UI1 " + std::to_string(v.i_);
    case VT_BOOL: return prefix + (v.i_ ? "BOOL True" : "BOOL False");
    case VT_ERROR: return prefix + "ERROR " + std::to_string(v.i_);
    // Shows the raw scaled count, so an amount of 1.5 prints as "CY 15000".
    case VT_CY: return prefix + "CY " + std::to_string(v.i_);
    case VT_R4: return prefix + "R4 " + std::to_string(v.d_);
    case VT_R8: return prefix + "R8 " + std::to_string(v.d_);
    case VT_DATE: return prefix + "DATE " + std::to_string(v.d_);
    case VT_BSTR: return prefix + "BSTR \"" + v.s_ + "\"";
    case VT_DISPATCH: return prefix + (v.obj_ ? "DISPATCH" : "DISPATCH Nothing");
    default:
        if (v.vt_ & VT_ARRAY) return prefix + "ARRAY of " + std::to_string(v.vt_ & 0xFFF) + " (" +
                                     std::to_string(v.arr_ ? v.arr_->size() : 0) + ")";
        return prefix + "VT " + std::to_string(v.vt_);
    }
}

// ---- safe arrays ----

SafeArray::SafeArray(std::uint16_t elementType, std::vector<ArrayBound> bounds)
    : elementType_(elementType), bounds_(std::move(bounds)) {
    // An array whose elements cannot all be counted (or held) is out of
    // memory, as the runtime reports it, rather than a silently smaller one.
    std::uint64_t n = bounds_.empty() ? 0 : 1;
    for (const ArrayBound& b : bounds_) {
        // Dividing before multiplying keeps the product from wrapping. A count of 0 skips the
        // division and makes the whole array empty.
        if (b.count != 0 && n > kMaxArrayElements / b.count) rt::raiseRuntime(rt::errOutOfMemory);
        n *= b.count;
    }
    if (n > kMaxArrayElements) rt::raiseRuntime(rt::errOutOfMemory);
    // The typed starting value of each element: Empty for variants, no object, an empty text,
    // error 0, and otherwise a zero converted to the element type. A type that changeType does not
    // know raises a mismatch here, before storage is filled.
    Variant blank = elementType_ == VT_VARIANT || elementType_ == VT_EMPTY ? Variant()
                    : elementType_ == VT_DISPATCH ? Variant(Ref<IDispatch>())
                    : elementType_ == VT_BSTR     ? Variant(std::string())
                    : elementType_ == VT_ERROR    ? Variant::error(0)
                                                  : Variant(std::int16_t{0}).changeType(elementType_);
    try {
        data_.assign(static_cast<std::size_t>(n), blank);
    } catch (const std::bad_alloc&) {
        rt::raiseRuntime(rt::errOutOfMemory);
    }
}

// The number of elements lower..upper; the whole 32-bit range has one more
// element than a count can hold.
static std::uint32_t countOf(std::int32_t lower, std::int32_t upper) {
    // Reversed bounds mean an empty dimension, so 0 to -1 counts 0 elements.
    if (upper < lower) return 0u;
    const std::int64_t n = static_cast<std::int64_t>(upper) - lower + 1;
    if (n > static_cast<std::int64_t>(SafeArray::kMaxArrayElements)) rt::raiseRuntime(rt::errOutOfMemory);
    return static_cast<std::uint32_t>(n);
}

SafeArray SafeArray::vector(std::uint16_t elementType, std::int32_t lower, std::int32_t upper) {
    return SafeArray(elementType, {ArrayBound{lower, countOf(lower, upper)}});
}

SafeArray SafeArray::matrix(std::uint16_t elementType, std::int32_t lower1, std::int32_t upper1,
                            std::int32_t lower2, std::int32_t upper2) {
    return SafeArray(elementType, {ArrayBound{lower1, countOf(lower1, upper1)},
                                   ArrayBound{lower2, countOf(lower2, upper2)}});
}

SafeArray SafeArray::of(std::uint16_t elementType, std::int32_t lower, std::initializer_list<Variant> values) {
    // The last index must itself be a 32-bit index.
    const std::int64_t upper = static_cast<std::int64_t>(lower) + static_cast<std::int64_t>(values.size()) - 1;
    if (upper > std::numeric_limits<std::int32_t>::max()) overflow();
    // With no values, upper is one below lower, which gives an empty array: lower 0 leads to
    // bounds 0 to -1.
    SafeArray a = vector(elementType, lower, static_cast<std::int32_t>(upper));
    std::int32_t i = lower;
    for (const Variant& v : values) a.set(i++, v);
    return a;
}

std::int32_t SafeArray::lbound(int dimension) const {
    // Dimensions are numbered from 1, as in the Basic LBound and UBound functions.
    if (dimension < 1 || dimension > dimensions()) rt::raiseRuntime(rt::errSubscriptOutOfRange);
    return bounds_[dimension - 1].lower;
}

std::int32_t SafeArray::ubound(int dimension) const {
    if (dimension < 1 || dimension > dimensions()) rt::raiseRuntime(rt::errSubscriptOutOfRange);
    const ArrayBound& b = bounds_[dimension - 1];
    // Summed at 64 bits because lower + count can pass the 32-bit range before 1 is taken off. An
    // empty dimension starting at 0 reports -1, so a loop from lower to upper bound does not run.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(b.lower) + b.count - 1);
}

// The first index varies fastest. With bounds 1 to 2 and 1 to 3, the indices (2, 3) give 1 * 1 + 2
// * 2 = 5, the last of the 6 elements.
std::size_t SafeArray::offset(std::initializer_list<std::int32_t> indices) const {
    if (indices.size() != bounds_.size()) rt::raiseRuntime(rt::errSubscriptOutOfRange);
    std::size_t off = 0, stride = 1;
    std::size_t d = 0;
    for (std::int32_t i : indices) {
        const ArrayBound& b = bounds_[d++];
        std::int64_t rel = static_cast<std::int64_t>(i) - b.lower;
        // Each index is checked against its own dimension; a check of the final offset alone would
        // let a bad index land on another valid element.
        if (rel < 0 || rel >= static_cast<std::int64_t>(b.count)) rt::raiseRuntime(rt::errSubscriptOutOfRange);
        off += static_cast<std::size_t>(rel) * stride;
        stride *= b.count;
    }
    return off;
}

const Variant& SafeArray::at(std::initializer_list<std::int32_t> indices) const {
    return data_[offset(indices)];
}

void SafeArray::set(std::initializer_list<std::int32_t> indices, const Variant& value) {
    std::size_t off = offset(indices);
    // By-reference values are followed, so the array stores the value and not a link to the
    // caller's variable. The conversion finishes before the element is touched, so one that fails
    // leaves the old content in place.
    data_[off] = elementType_ == VT_VARIANT ? value.deref() : value.changeType(elementType_);
}

std::string typeName(const Variant& value) {
    const Variant& v = value.deref();
    std::uint16_t t = v.valueType();
    auto scalar = [](std::uint16_t s) -> std::string {
        switch (s) {
        case VT_EMPTY: return "Empty";
        case VT_NULL: return "Null";
        case VT_I2: return "Integer";
        case VT_I4: return "Long";
        case VT_UI1: return "Byte";
        case VT_R4: return "Single";
        case VT_R8: return "Double";
        case VT_CY: return "Currency";
        case VT_DATE: return "Date";
        case VT_BSTR: return "String";
        case VT_BOOL: return "Boolean";
        case VT_ERROR: return "Error";
        case VT_VARIANT: return "Variant";
        case VT_DISPATCH: return "Object";
        default: return "Unknown";
        }
    };
    // The array bit is removed to name the element type, so an array of VT_I4 gives "Long()". An
    // array of objects gives "Object()", without asking its elements.
    if (t & VT_ARRAY) return scalar(static_cast<std::uint16_t>(t & ~VT_ARRAY)) + "()";
    if (t == VT_DISPATCH) {
        // The local reference keeps the object alive while it answers with its own class name.
        Ref<IDispatch> o = v.toObject();
        if (!o) return "Nothing";
        return o->TypeName();
    }
    return scalar(t);
}

} // namespace dz::com
