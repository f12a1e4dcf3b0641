/*
 * Pins down how Variant converts, refers and copies, and how SafeArray handles bounds and
 * elements. Failures are checked by running a lambda through errorOf, which answers the number of
 * the raised error: 6 overflow, 7 out of memory, 9 subscript out of range, 13 type mismatch, 94
 * invalid use of Null, 424 object required. Conversions to whole numbers round first and check the
 * range afterwards, a rule that the scalar, text and array tests all rely on. The tests share no
 * state and can run in any order.
 */
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"
#include "platform/base/Error.h"

#include "platform/testing/ErrorOf.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dz::com;
using dz::testing::errorOf;

namespace {

} // namespace

TEST(Variant, TypesOfTheAutomationValues) {
    EXPECT_EQ(Variant().vt(), VT_EMPTY);
    EXPECT_EQ(Variant::null().vt(), VT_NULL);
    EXPECT_EQ(Variant(std::int16_t{3}).vt(), VT_I2);
    // A plain int literal is 32 bits wide and so becomes VT_I4; only an explicit std::int16_t
    // gives VT_I2.
    EXPECT_EQ(Variant(3).vt(), VT_I4);
    EXPECT_EQ(Variant(1.5f).vt(), VT_R4);
    EXPECT_EQ(Variant(1.5).vt(), VT_R8);
    EXPECT_EQ(Variant(Currency{15000}).vt(), VT_CY);
    EXPECT_EQ(Variant(Date(2.0)).vt(), VT_DATE);
    // A string literal converts to bool more readily than to a class type, so this also guards
    // against text ending up as VT_BOOL.
    EXPECT_EQ(Variant("x").vt(), VT_BSTR);
    EXPECT_EQ(Variant(true).vt(), VT_BOOL);
    // An empty object reference keeps the object type; it does not turn into VT_EMPTY.
    EXPECT_EQ(Variant(DispatchRef()).vt(), VT_DISPATCH);
    EXPECT_EQ(Variant::error(5).vt(), VT_ERROR);
    EXPECT_EQ(Variant(SafeArray::vector(VT_I2, 1, 4)).vt(), VT_ARRAY | VT_I2);
    EXPECT_TRUE(Variant::missing().isMissing());
}

// True is stored as -1, with all bits set, and keeps that value in every numeric type checked
// here. In the other direction any nonzero number, such as 2, counts as True.
TEST(Variant, TrueIsMinusOne) {
    EXPECT_EQ(Variant(true).toInt16(), -1);
    EXPECT_EQ(Variant(false).toInt32(), 0);
    EXPECT_EQ(Variant(true).toDouble(), -1.0);
    EXPECT_TRUE(Variant(std::int16_t{2}).toBool());
    EXPECT_FALSE(Variant(0.0).toBool());
}

TEST(Variant, IntegersRoundHalfToEvenAndOverflow) {
    // An err16 of 0 means that no error is expected and expect16 is compared; otherwise expect16
    // is ignored.
    struct Case { double in; int expect16; int err16; };
    // Ties go to the even neighbour, and the range is checked on the rounded value. 32767.4 rounds
    // to 32767 and fits, while 32767.5 ties to 32768 and overflows; -32768.6 rounds to -32769 and
    // overflows too.
    const Case cases[] = {
        {2.5, 2, 0}, {3.5, 4, 0}, {-2.5, -2, 0}, {-3.5, -4, 0}, {2.4999, 2, 0}, {2.5001, 3, 0},
        {32767.0, 32767, 0}, {32767.4, 32767, 0}, {32767.5, 0, 6}, {-32768.0, -32768, 0}, {-32768.6, 0, 6},
        {1e10, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        if (c.err16) {
            EXPECT_EQ(errorOf([&] { Variant(c.in).toInt16(); }), c.err16);
        } else {
            EXPECT_EQ(Variant(c.in).toInt16(), c.expect16);
        }
    }
    EXPECT_EQ(errorOf([] { Variant(40000).toInt16(); }), 6);
    EXPECT_EQ(Variant(40000).toInt32(), 40000);
    EXPECT_EQ(errorOf([] { Variant(3e9).toInt32(); }), 6);
    EXPECT_EQ(errorOf([] { Variant(300).toByte(); }), 6);
}

TEST(Variant, WrongKindsAreTypeMismatchAndNullIsInvalidUse) {
    EXPECT_EQ(errorOf([] { Variant(DispatchRef()).toInt16(); }), 13);
    EXPECT_EQ(errorOf([] { Variant(SafeArray::vector(VT_I2, 0, 1)).toDouble(); }), 13);
    EXPECT_EQ(errorOf([] { Variant::error(5).toInt32(); }), 13);
    EXPECT_EQ(errorOf([] { Variant::null().toInt16(); }), 94);
    EXPECT_EQ(errorOf([] { Variant::null().toString(); }), 94);
    // The same number fails differently by what is asked of it: 424 where an object is needed, 13
    // where an array is.
    EXPECT_EQ(errorOf([] { Variant(5).toObject(); }), 424);
    EXPECT_EQ(errorOf([] { Variant(5).array(); }), 13);
}

// Empty is an unset value and converts quietly, unlike Null, which raises 94.
TEST(Variant, EmptyConvertsToZeroAndEmptyText) {
    EXPECT_EQ(Variant().toInt16(), 0);
    EXPECT_EQ(Variant().toDouble(), 0.0);
    EXPECT_EQ(Variant().toString(), "");
    EXPECT_FALSE(Variant().toBool());
}

TEST(Variant, TextConversions) {
    EXPECT_EQ(Variant("12").toInt16(), 12);
    // Surrounding blanks are accepted, and the parsed 2.5 is then rounded to the even 2 like any
    // other number.
    EXPECT_EQ(Variant(" 2.5 ").toInt16(), 2);
    EXPECT_EQ(Variant("1.5").toDouble(), 1.5);
    EXPECT_TRUE(Variant("True").toBool());
    EXPECT_TRUE(Variant("true").toBool());
    EXPECT_FALSE(Variant("False").toBool());
    EXPECT_TRUE(Variant("-1").toBool());
    EXPECT_EQ(errorOf([] { Variant("abc").toInt16(); }), 13);
    EXPECT_EQ(errorOf([] { Variant("abc").toBool(); }), 13);
    // This text is a valid number that is merely too large, hence overflow and not the mismatch of
    // "abc".
    EXPECT_EQ(errorOf([] { Variant("40000").toInt16(); }), 6);
    EXPECT_EQ(Variant(std::int16_t{-7}).toString(), "-7");
    EXPECT_EQ(Variant(true).toString(), "True");
    EXPECT_EQ(Variant(2.5).toString(), "2.5");
    // Text is made from the float's own precision; widened to double first, it would show the
    // digits of 0.10000000149.
    EXPECT_EQ(Variant(0.1f).toString(), "0.1");
    EXPECT_EQ(Variant(Currency{15000}).toString(), "1.5");
}

TEST(Variant, DatesAndCurrency) {
    EXPECT_EQ(Variant(Date(36526.0)).toDouble(), 36526.0);
    // A date is a count of days, with the time of day as the fraction, so whole numbers convert
    // directly.
    EXPECT_EQ(Variant(36526).toDate(), Date(36526.0));
    EXPECT_EQ(errorOf([] { Variant(1e10).toDate(); }), 6);
    // Currency is an integer scaled by 10000: 1.23456 becomes 12345.6 and is rounded to 12346.
    EXPECT_EQ(Variant(1.23456).toCurrency().scaled, 12346);
    EXPECT_EQ(Variant(-2.5).toCurrency().scaled, -25000);
}

TEST(Variant, ByReferenceWritesBack) {
    Variant target(std::int16_t{1});
    Variant ref = Variant::byRef(target);
    EXPECT_TRUE(ref.isByRef());
    // The reference reports the type of its target together with the VT_BYREF flag.
    EXPECT_EQ(ref.vt(), VT_BYREF | VT_I2);
    EXPECT_EQ(ref.toInt16(), 1);
    // Assigning replaces the type as well as the value, so the 16-bit target now holds text.
    ref.assign(Variant("two"));
    EXPECT_EQ(target.toString(), "two");
    // A reference to a reference refers to the value itself.
    Variant ref2 = Variant::byRef(ref);
    ref2.assign(Variant(3.0));
    EXPECT_EQ(target.vt(), VT_R8);
    // Assigning to a plain value changes only the copy.
    Variant copy = target;
    copy.assign(Variant(9));
    EXPECT_EQ(target.toDouble(), 3.0);
}

TEST(SafeArray, BoundsAndIndexing) {
    SafeArray a = SafeArray::vector(VT_I2, 1, 4);
    EXPECT_EQ(a.dimensions(), 1);
    EXPECT_EQ(a.lbound(), 1);
    EXPECT_EQ(a.ubound(), 4);
    a.set(4, Variant(7.5)); // stored converted to the element type
    EXPECT_EQ(a.at(4).vt(), VT_I2);
    // 7.5 lies halfway between 7 and 8 and goes to the even 8.
    EXPECT_EQ(a.at(4).toInt16(), 8);
    // Elements that were never set start as zero.
    EXPECT_EQ(a.at(1).toInt16(), 0);
    EXPECT_EQ(errorOf([&] { a.at(0); }), 9);
    EXPECT_EQ(errorOf([&] { a.at(5); }), 9);
    // One subscript too many raises the same error as an index out of bounds.
    EXPECT_EQ(errorOf([&] { a.at(1, 1); }), 9);
    // Dimensions are numbered from 1, so a vector has no dimension 2.
    EXPECT_EQ(errorOf([&] { a.lbound(2); }), 9);
    EXPECT_EQ(errorOf([&] { a.set(2, Variant("x")); }), 13);

    // Bounds come in pairs of lower and upper: -1 to 1 and 5 to 6, making 3 * 2 = 6 elements.
    // Elements of type VT_VARIANT keep the type of what is stored, and unset ones are Empty.
    SafeArray m = SafeArray::matrix(VT_VARIANT, -1, 1, 5, 6);
    EXPECT_EQ(m.dimensions(), 2);
    EXPECT_EQ(m.lbound(1), -1);
    EXPECT_EQ(m.ubound(2), 6);
    EXPECT_EQ(m.size(), 6u);
    m.set(0, 6, Variant("mid"));
    m.set(-1, 5, Variant(1));
    EXPECT_EQ(m.at(0, 6).toString(), "mid");
    EXPECT_EQ(m.at(-1, 5).vt(), VT_I4);
    EXPECT_TRUE(m.at(1, 5).isEmpty());
    EXPECT_EQ(errorOf([&] { m.at(2, 5); }), 9);

    // An upper bound one below the lower one is the valid way to write an empty array.
    SafeArray e = SafeArray::vector(VT_BSTR, 0, -1);
    EXPECT_EQ(e.size(), 0u);
    EXPECT_EQ(e.ubound(), -1);
}

TEST(SafeArray, CopiesAreIndependent) {
    Variant a(SafeArray::of(VT_I4, 1, {Variant(1), Variant(2)}));
    Variant b = a;
    // array() gives access to the array inside b, so the write would show up in a if the copy
    // shared its elements.
    b.array().set(1, Variant(10));
    EXPECT_EQ(a.array().at(1).toInt32(), 1);
    EXPECT_EQ(b.array().at(1).toInt32(), 10);
    EXPECT_EQ(typeName(a), "Long()");
}

TEST(Variant, TypeNames) {
    EXPECT_EQ(typeName(Variant(std::int16_t{1})), "Integer");
    EXPECT_EQ(typeName(Variant("s")), "String");
    EXPECT_EQ(typeName(Variant(true)), "Boolean");
    EXPECT_EQ(typeName(Variant(DispatchRef())), "Nothing");
    EXPECT_EQ(typeName(Variant()), "Empty");
}

TEST(SafeArray, BoundsBeyondWhatCanBeCountedAreOutOfMemory) {
    // The whole 32-bit range holds one element more than a count can: no
    // empty array pretending to span it.
    EXPECT_EQ(errorOf([] { SafeArray::vector(VT_I2, INT32_MIN, INT32_MAX); }), 7);
    // 65536 * 65536 is 2^32, which would wrap to 0 in a 32-bit count.
    EXPECT_EQ(errorOf([] { SafeArray::matrix(VT_I2, 0, 0xFFFF, 0, 0xFFFF); }), 7);
    // ArrayBound takes a lower bound and a count, not an upper bound: three times 65536 elements
    // are 2^48.
    EXPECT_EQ(errorOf([] { SafeArray(VT_I2, {ArrayBound{0, 0x10000}, ArrayBound{0, 0x10000}, ArrayBound{0, 0x10000}}); }),
              7);
    // Large but countable bounds with nothing in them stay usable.
    SafeArray empty(VT_I2, {ArrayBound{INT32_MIN, 0}, ArrayBound{0, 0xFFFFFFFFu}});
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.lbound(1), INT32_MIN);
    EXPECT_EQ(errorOf([&] { empty.at(INT32_MIN, 0); }), 9);
}

TEST(Variant, ConversionsAtTheEdgesOfEachType) {
    // value -> (16-bit, 32-bit, byte) with the error each raises, 0 for none
    struct Case { Variant in; int i16, e16; std::int64_t i32; int e32; int b, eb; };
    // Each target type is checked on the rounded value: "255.5" becomes 256, which fits 16 bits
    // but not a byte. At the 32-bit edges 2147483647.5 ties to 2147483648 and overflows, while
    // -2147483648.5 ties back to the even -2147483648 and fits.
    const Case cases[] = {
        {Variant(true), -1, 0, -1, 0, 0, 6},                       // True does not fit a byte
        {Variant(-32768.5), -32768, 0, -32768, 0, 0, 6},           // half to even, -32768 is even
        {Variant(-32769.5), 0, 6, -32770, 0, 0, 6},
        {Variant(2147483647.5), 0, 6, 0, 6, 0, 6},
        {Variant(-2147483648.5), 0, 6, INT32_MIN, 0, 0, 6},
        {Variant(Currency{25000}), 2, 0, 2, 0, 2, 0},              // 2.5 -> 2
        {Variant(Currency{35000}), 4, 0, 4, 0, 4, 0},              // 3.5 -> 4
        {Variant(2.5f), 2, 0, 2, 0, 2, 0},
        {Variant(Date(1.5)), 2, 0, 2, 0, 2, 0},
        {Variant(std::uint8_t{255}), 255, 0, 255, 0, 255, 0},
        {Variant("255.5"), 256, 0, 256, 0, 0, 6},
        {Variant("&HFF"), 255, 0, 255, 0, 255, 0},
        {Variant(""), 0, 13, 0, 13, 0, 13},
        {Variant::null(), 0, 94, 0, 94, 0, 94},
        {Variant::error(1), 0, 13, 0, 13, 0, 13},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.in.debugString());
        if (k.e16) EXPECT_EQ(errorOf([&] { k.in.toInt16(); }), k.e16);
        else EXPECT_EQ(k.in.toInt16(), k.i16);
        if (k.e32) EXPECT_EQ(errorOf([&] { k.in.toInt32(); }), k.e32);
        else EXPECT_EQ(k.in.toInt32(), k.i32);
        if (k.eb) EXPECT_EQ(errorOf([&] { k.in.toByte(); }), k.eb);
        else EXPECT_EQ(k.in.toByte(), k.b);
    }
    // Null is an invalid use whatever it becomes; text that is no number is a mismatch.
    EXPECT_EQ(errorOf([] { Variant::null().toBool(); }), 94);
    EXPECT_EQ(errorOf([] { Variant::null().toDate(); }), 94);
    EXPECT_EQ(errorOf([] { Variant::null().toCurrency(); }), 94);
    EXPECT_EQ(errorOf([] { Variant::null().changeType(VT_I4); }), 94);
    EXPECT_EQ(errorOf([] { Variant("").toBool(); }), 13);
    EXPECT_EQ(errorOf([] { Variant("x").toDouble(); }), 13);
    EXPECT_EQ(errorOf([] { Variant(1e39).toSingle(); }), 6);
    // Currency's scaled value is a 64-bit integer, so its limit is near 9.2e14.
    EXPECT_EQ(errorOf([] { Variant(1e300).toCurrency(); }), 6);
    // Any nonzero number becomes True, and True reads back as -1; the 5 is lost.
    EXPECT_EQ(Variant(std::int16_t{5}).changeType(VT_BOOL).toInt16(), -1);
    EXPECT_EQ(Variant(true).changeType(VT_BSTR).toString(), "True");
}

TEST(SafeArray, FilledFromValuesNearTheTopOfTheIndexRange) {
    // The last index is lower + count - 1. Adding the count before subtracting 1 would pass
    // INT32_MAX in 32 bits, although the result itself fits.
    SafeArray top = SafeArray::of(VT_I4, INT32_MAX - 1, {Variant(1), Variant(2)});
    EXPECT_EQ(top.ubound(), INT32_MAX);
    EXPECT_EQ(top.at(INT32_MAX).toInt32(), 2);
    // The count of 2 is fine here, but the second value would need index INT32_MAX + 1, hence
    // overflow and not out of memory.
    EXPECT_EQ(errorOf([] { SafeArray::of(VT_I4, INT32_MAX, {Variant(1), Variant(2)}); }), 6);
}
