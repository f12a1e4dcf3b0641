// The automation value that crosses every late-bound call: empty, null,
// 16- and 32-bit integers, single, double, currency, date, string, boolean
// (True is -1), object, error, safe arrays with their bounds, and references
// to another value (by-reference arguments that write back).
//
// Conversions follow the runtime's rules: numbers round half to even into
// integers, a value outside the target's range raises 6 (overflow), a value of
// the wrong kind raises 13 (type mismatch) and Null raises 94.
#pragma once

#include "platform/com/Unknown.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dz::com {

class IDispatch;
class SafeArray;

enum VarType : std::uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12, // element type of an array of variants only
    VT_UI1 = 17,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

// The automation booleans.
inline constexpr std::int16_t VARIANT_TRUE = -1;
inline constexpr std::int16_t VARIANT_FALSE = 0;

// A date as a typed value (days since 30 December 1899, time as the fraction),
// so that a member taking or answering a date is told apart from a double.
struct Date {
    double value = 0;
    Date() = default;
    explicit Date(double v) : value(v) {}
    friend bool operator==(const Date&, const Date&) = default;
};

// Currency: a 64-bit count of ten-thousandths.
struct Currency {
    std::int64_t scaled = 0;
    static Currency fromDouble(double v); // rounds half to even; 6 outside the range
    double toDouble() const { return static_cast<double>(scaled) / 10000.0; }
    friend bool operator==(const Currency&, const Currency&) = default;
};

class Variant {
public:
    Variant() noexcept = default;
    Variant(std::int16_t v) : vt_(VT_I2), i_(v) {}
    Variant(std::int32_t v) : vt_(VT_I4), i_(v) {}
    Variant(std::uint8_t v) : vt_(VT_UI1), i_(v) {}
    Variant(float v) : vt_(VT_R4), d_(v) {}
    Variant(double v) : vt_(VT_R8), d_(v) {}
    Variant(bool v) : vt_(VT_BOOL), i_(v ? VARIANT_TRUE : VARIANT_FALSE) {}
    Variant(Date v) : vt_(VT_DATE), d_(v.value) {}
    Variant(Currency v) : vt_(VT_CY), i_(v.scaled) {}
    Variant(const char* v) : vt_(VT_BSTR), s_(v ? v : "") {}
    Variant(std::string v) : vt_(VT_BSTR), s_(std::move(v)) {}
    Variant(std::string_view v) : vt_(VT_BSTR), s_(v) {}
    Variant(Ref<IDispatch> v);
    Variant(SafeArray v);

    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant();

    static Variant null();
    // An error value (VT_ERROR) carrying a result code.
    static Variant error(HRESULT code);
    // The value of a left-out optional argument.
    static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
    // A reference to another value: the callee reads and writes `target`,
    // which must outlive the call.
    static Variant byRef(Variant& target);

    // The type of the value; for a reference VT_BYREF joined with the type of
    // the value it refers to.
    std::uint16_t vt() const;
    // The type of the value itself (references followed).
    std::uint16_t valueType() const { return deref().vt_; }
    bool isByRef() const { return vt_ == VT_BYREF; }
    // The value a reference refers to (the value itself when it is none).
    Variant& deref();
    const Variant& deref() const;
    // Assigns through a reference (writes back into the caller's value), or
    // to this value when it is no reference.
    void assign(const Variant& v);

    bool isEmpty() const { return valueType() == VT_EMPTY; }
    bool isNull() const { return valueType() == VT_NULL; }
    bool isMissing() const;
    bool isObject() const { return valueType() == VT_DISPATCH; }
    bool isArray() const { return (valueType() & VT_ARRAY) != 0; }
    bool isString() const { return valueType() == VT_BSTR; }
    // True for the integer, floating, currency, date and boolean kinds.
    bool isNumericKind() const;

    // Conversions with the runtime's rules (see the top of this file).
    std::int16_t toInt16() const;
    std::int32_t toInt32() const;
    std::uint8_t toByte() const;
    float toSingle() const;
    double toDouble() const;
    bool toBool() const;
    std::string toString() const;
    Date toDate() const;
    Currency toCurrency() const;
    // An object (or Nothing); 424 (object required) for other kinds.
    Ref<IDispatch> toObject() const;
    HRESULT toError() const; // the code of a VT_ERROR; 13 for other kinds

    // The array held (13 when the value is no array).
    SafeArray& array();
    const SafeArray& array() const;

    // The value converted to the given type (VT_EMPTY, VT_NULL and the scalar
    // types), with the rules above.
    Variant changeType(std::uint16_t vt) const;

    // Values equal in type and content (references followed; arrays compared
    // element by element). For tests and look-ups, not the runtime's "=".
    friend bool operator==(const Variant& a, const Variant& b);

    // A short text for diagnostics and test output: "I2 5", "BSTR \"x\"".
    std::string debugString() const;

private:
    std::uint16_t vt_ = VT_EMPTY;
    std::int64_t i_ = 0;                  // I2, I4, UI1, BOOL, ERROR, CY
    double d_ = 0;                        // R4, R8, DATE
    std::string s_;                       // BSTR
    IDispatch* obj_ = nullptr;            // DISPATCH (counted)
    std::unique_ptr<SafeArray> arr_;      // ARRAY
    Variant* ref_ = nullptr;              // BYREF
};

// The bounds of one dimension.
struct ArrayBound {
    std::int32_t lower = 0;
    std::uint32_t count = 0;
    friend bool operator==(const ArrayBound&, const ArrayBound&) = default;
};

// A safe array: one or more dimensions, each with its lower bound, of
// elements of one type (VT_VARIANT for mixed elements). Elements are stored
// converted to the element type. Indexing outside the bounds, or with the
// wrong number of indices, raises 9 (subscript out of range).
class SafeArray {
public:
    // The most elements an array may hold; more raises 7 (out of memory).
    static constexpr std::uint64_t kMaxArrayElements = 0x7FFFFFFF;

    SafeArray() = default;
    // Raises 7 (out of memory) when the elements cannot be counted or held.
    SafeArray(std::uint16_t elementType, std::vector<ArrayBound> bounds);
    // A one-dimensional array lower..upper (empty when upper < lower).
    static SafeArray vector(std::uint16_t elementType, std::int32_t lower, std::int32_t upper);
    // A two-dimensional array (lower1..upper1, lower2..upper2).
    static SafeArray matrix(std::uint16_t elementType, std::int32_t lower1, std::int32_t upper1,
                            std::int32_t lower2, std::int32_t upper2);
    // A one-dimensional array filled from values, starting at lower.
    static SafeArray of(std::uint16_t elementType, std::int32_t lower, std::initializer_list<Variant> values);

    std::uint16_t elementType() const { return elementType_; }
    int dimensions() const { return static_cast<int>(bounds_.size()); }
    // LBound/UBound of a dimension counted from 1; 9 for a dimension it lacks.
    std::int32_t lbound(int dimension = 1) const;
    std::int32_t ubound(int dimension = 1) const;
    std::size_t size() const { return data_.size(); }

    // The element at the indices (one per dimension).
    const Variant& at(std::initializer_list<std::int32_t> indices) const;
    const Variant& at(std::int32_t i) const { return at({i}); }
    const Variant& at(std::int32_t i, std::int32_t j) const { return at({i, j}); }
    // Stores a value converted to the element type.
    void set(std::initializer_list<std::int32_t> indices, const Variant& value);
    void set(std::int32_t i, const Variant& value) { set({i}, value); }
    void set(std::int32_t i, std::int32_t j, const Variant& value) { set({i, j}, value); }

    friend bool operator==(const SafeArray&, const SafeArray&) = default;

private:
    std::size_t offset(std::initializer_list<std::int32_t> indices) const;

    std::uint16_t elementType_ = VT_VARIANT;
    std::vector<ArrayBound> bounds_;
    std::vector<Variant> data_; // first index varies fastest
};

// The name of a type as TypeName gives it ("Integer", "String", "Integer()").
std::string typeName(const Variant& v);

} // namespace dz::com
