/*
 * Checks a list of 16-bit integers that is kept in ascending order without duplicates. Text goes
 * in through SetTo and comes out in two forms, one with runs folded into ranges and one with each
 * item joined by an ampersand. The table reads both forms back, so a change to the writer must
 * stay in step with the parser. Other tests fix the error numbers and what the queries return on
 * an empty list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/Error.h"
#include "platform/testing/ErrorOf.h"
#include "shared/IntegerList.h"

namespace {

std::vector<std::int16_t> listOf(const char* text) {
    cIntegerList l;
    l.SetTo(text);
    return l.items();
}

using dz::testing::errorOf;

} // namespace

using V = std::vector<std::int16_t>;

// Blank text gives no items, but an empty part beside a separator counts as 0, as does a missing
// range end: "5-" becomes 0 to 5. Text after a number is ignored, and a range may be given
// backwards.
TEST(IntegerList, RangeTextsTable) {
    struct Case { const char* text; V items; const char* pretty; const char* plain; };
    const Case cases[] = {
        {"", {}, "", ""},
        {"   ", {}, "", ""},
        {"1-3,5", {1, 2, 3, 5}, "1-3, 5", "1&2&3&5"},
        {"5,1-3", {1, 2, 3, 5}, "1-3, 5", "1&2&3&5"},
        {"3-1 & 5", {1, 2, 3, 5}, "1-3, 5", "1&2&3&5"},
        {"1-3, 5, 7-9", {1, 2, 3, 5, 7, 8, 9}, "1-3, 5, 7-9", "1&2&3&5&7&8&9"},
        {"7-5", {5, 6, 7}, "5-7", "5&6&7"},
        {"1&4", {1, 4}, "1, 4", "1&4"},
        {"2,,3", {0, 2, 3}, "0, 2-3", "0&2&3"},
        {"2,3,", {0, 2, 3}, "0, 2-3", "0&2&3"},
        {"5-", {0, 1, 2, 3, 4, 5}, "0-5", "0&1&2&3&4&5"},
        {"3x", {3}, "3", "3"},
        {"3 - 4 junk", {3, 4}, "3-4", "3&4"},
        {"-2", {-2}, "-2", "-2"},
        {"-3-1", {-3, -2, -1, 0, 1}, "-3-1", "-3&-2&-1&0&1"},
        {"- 4", {-4}, "-4", "-4"},
        {"4,4,4", {4}, "4", "4"},
        {"32767", {32767}, "32767", "32767"},
        {"-32768", {-32768}, "-32768", "-32768"},
    };
    for (const Case& c : cases) {
        cIntegerList l;
        l.SetTo(c.text);
        EXPECT_EQ(l.items(), c.items) << c.text;
        EXPECT_EQ(l.ToPrettyString(), c.pretty) << c.text;
        EXPECT_EQ(l.ToString(), c.plain) << c.text;
        // both texts read back to the same list
        EXPECT_EQ(listOf(l.ToPrettyString().c_str()), c.items) << c.text;
        EXPECT_EQ(listOf(l.ToString().c_str()), c.items) << c.text;
    }
}

TEST(IntegerList, NegativeRunsReadBack) {
    cIntegerList l;
    // The first and third minus are signs and the second separates the range, so a parser cannot
    // split at every minus.
    l.SetTo("-5--3, 2");
    EXPECT_EQ(l.items(), (V{-5, -4, -3, 2}));
    EXPECT_EQ(l.ToPrettyString(), "-5--3, 2");
}

TEST(IntegerList, OverflowKeepsEarlierParts) {
    cIntegerList l;
    // Parts are added as they are read: 1 and 2 are in the list when 40000 fails, and 5 is not
    // reached.
    EXPECT_EQ(errorOf([&] { l.SetTo("1, 2, 40000, 5"); }), 6);
    EXPECT_EQ(l.items(), (V{1, 2}));
    EXPECT_EQ(errorOf([&] { l.SetTo("99999999999999999999"); }), 6);
    EXPECT_EQ(errorOf([&] { l.SetTo("32768"); }), 6);
    EXPECT_EQ(errorOf([&] { l.SetTo("-32769"); }), 6);
}

TEST(IntegerList, ItemOutOfRangeRaisesSubscriptError) {
    cIntegerList l;
    l.SetTo("4,8");
    // Positions count from 1, so 0 is out of range just as 3 is.
    EXPECT_EQ(l.Item(1), 4);
    EXPECT_EQ(l.Item(2), 8);
    EXPECT_EQ(errorOf([&] { l.Item(0); }), 9);
    EXPECT_EQ(errorOf([&] { l.Item(3); }), 9);
}

TEST(IntegerList, Members) {
    cIntegerList l;
    l.SetTo("1,2,3,5");
    EXPECT_FALSE(l.IsContiguous());
    l.Add(4);
    EXPECT_EQ(l.ToPrettyString(), "1-5");
    EXPECT_TRUE(l.IsContiguous());
    // Adding a value already present changes nothing, and removing an absent one below raises no
    // error.
    l.Add(4);
    EXPECT_EQ(l.Count(), 5);
    l.Remove(9);
    l.Remove(1);
    EXPECT_EQ(l.ToString(), "2&3&4&5");
    EXPECT_TRUE(l.Contains(3));
    EXPECT_FALSE(l.Contains(1));

    cIntegerList m;
    m.SetTo("1,3,8");
    EXPECT_EQ(m.NextAfter(3), 8);
    // 0 means that no larger item exists, so a caller cannot tell it from a stored 0 by the result
    // alone.
    EXPECT_EQ(m.NextAfter(8), 0);
    EXPECT_EQ(m.NextAfter(-5), 1);

    cIntegerList two;
    two.SetTo("2,4");
    // 3 is equally far from 2 and 4, and the tie goes to the lower item.
    EXPECT_EQ(two.NearestTo(3), 2);
    EXPECT_EQ(two.NearestTo(4), 4);
    EXPECT_EQ(two.NearestTo(100), 4);

    cIntegerList empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.NearestTo(3), 0);
    // An empty list has its own results: -1 here, and the caller's default for Smallest.
    EXPECT_EQ(empty.Largest(), -1);
    EXPECT_EQ(empty.Smallest(99), 99);
    EXPECT_TRUE(empty.IsContiguous());
    EXPECT_EQ(m.Largest(), 8);
    EXPECT_EQ(m.Smallest(99), 1);

    cIntegerList seven;
    seven.Add(7);
    // Despite its name it adds to the list: the 7 stays.
    seven.SetToAllIntegersUpTo(3);
    EXPECT_EQ(seven.items(), (V{1, 2, 3, 7}));

    cIntegerList between;
    between.AddAllIntegersBetween(5, 3);
    EXPECT_EQ(between.items(), (V{3, 4, 5}));

    cIntegerList a, b;
    a.SetTo("1,2");
    b.SetTo("2,9");
    EXPECT_TRUE(a.Overlaps(b));
    EXPECT_FALSE(a.Overlaps(empty));
    b.SetTo("3,9");
    EXPECT_FALSE(a.Overlaps(b));

    cIntegerList c;
    c.SetTo("1,4,6");
    auto upTo = c.AllItemsUpTo(4);
    EXPECT_EQ(upTo->items(), (V{1, 4}));
    EXPECT_EQ(c.items(), (V{1, 4, 6}));
    auto clone = c.Clone();
    // The clone has its own items, so c changes only when they are merged in.
    clone->Add(2);
    EXPECT_EQ(c.items(), (V{1, 4, 6}));
    c.MergeIn(*clone);
    EXPECT_EQ(c.items(), (V{1, 2, 4, 6}));
    c.Clear();
    EXPECT_TRUE(c.IsEmpty());
}

TEST(IntegerList, WholeRangeAtTheEdges) {
    cIntegerList l;
    // The upper bound is the largest 16-bit value, so a 16-bit counter could not step past it to
    // end a loop.
    l.AddAllIntegersBetween(32760, 32767);
    EXPECT_EQ(l.Count(), 8);
    EXPECT_EQ(l.ToPrettyString(), "32760-32767");
}
