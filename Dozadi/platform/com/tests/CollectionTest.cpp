/*
 * Drives the collection by member name through Object, with arguments packed into Variants, as
 * late-bound callers do; the enumerator test holds the concrete class instead. Each test starts
 * from a fresh collection. The order of the contents is checked by enumerating them and turning
 * the values into text, so numbers and strings compare alike. Failures are compared as runtime
 * error numbers, which errorOf takes from a callable.
 */
#include "platform/com/Collection.h"
#include "platform/testing/ErrorOf.h"

#include <gtest/gtest.h>

using namespace dz::com;
using dz::testing::errorOf;

namespace {

Object newCollection() { return Object(DispatchRef(makeObject<Collection>())); }

std::vector<std::string> items(const Object& c) {
    std::vector<std::string> out;
    forEach(c, [&](const Variant& v) { out.push_back(v.toString()); });
    return out;
}

} // namespace

TEST(Collection, ItemsByPositionAndCaseBlindKey) {
    Object c = newCollection();
    c.call("Add", {Variant("a@x.org"), Variant("a@x.org")});
    c.call("Add", {Variant("b@x.org"), Variant("B@X.ORG")});
    // Added without a key, so the test reaches it by position 3.
    c.call("Add", {Variant(std::int32_t{7})});
    EXPECT_EQ(c.call("Count").toInt32(), 3);
    EXPECT_EQ(c.call("Item", {Variant(std::int16_t{1})}).toString(), "a@x.org");
    EXPECT_EQ(c.call("Item", {Variant("b@x.org")}).toString(), "b@x.org");
    // A position may arrive as a double: 3.0 finds the third item.
    EXPECT_EQ(c.get("Item", {Variant(3.0)}).toInt32(), 7);
    // The default member is Item.
    std::vector<Variant> key{Variant("A@X.ORG")};
    EXPECT_EQ(c.invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, key).toString(), "a@x.org");
    EXPECT_EQ(items(c), (std::vector<std::string>{"a@x.org", "b@x.org", "7"}));
}

TEST(Collection, BeforeAfterAndRemove) {
    Object c = newCollection();
    c.call("Add", {Variant("b"), Variant("kb")});
    // The missing value holds the key's place, so the 1 lands in Before and "a" goes ahead of "b".
    c.call("Add", {Variant("a"), Variant::missing(), Variant(std::int32_t{1})});
    // After is given as a key in another case: "KB" finds the item added under "kb".
    c.call("Add", {Variant("c"), Variant("kc"), Variant::missing(), Variant("KB")});
    EXPECT_EQ(items(c), (std::vector<std::string>{"a", "b", "c"}));
    c.call("Remove", {Variant("kb")});
    // With "b" gone the list is a, c, so position 1 now means "a".
    c.call("Remove", {Variant(std::int32_t{1})});
    EXPECT_EQ(items(c), (std::vector<std::string>{"c"}));
    // A removed key may be used again.
    c.call("Add", {Variant("b2"), Variant("kb")});
    EXPECT_EQ(c.call("Count").toInt32(), 2);
}

TEST(Collection, ErrorsAsTheRuntimeRaisesThem) {
    Object c = newCollection();
    c.call("Add", {Variant("a"), Variant("k")});
    struct Case {
        const char* what;
        std::function<void()> f;
        int number;
    } cases[] = {
        {"duplicate key", [&] { c.call("Add", {Variant("b"), Variant("K")}); }, 457},
        {"position 0", [&] { c.call("Item", {Variant(std::int32_t{0})}); }, 5},
        {"position past the end", [&] { c.call("Item", {Variant(std::int32_t{2})}); }, 5},
        {"unknown key", [&] { c.call("Item", {Variant("nope")}); }, 5},
        {"remove unknown", [&] { c.call("Remove", {Variant("nope")}); }, 5},
        {"numeric key", [&] { c.call("Add", {Variant("b"), Variant(std::int32_t{3})}); }, 5},
        {"no item", [&] { c.call("Add", {}); }, 449},
        {"before and after", [&] { c.call("Add", {Variant("b"), Variant::missing(), Variant("k"), Variant("k")}); }, 5},
    };
    // The cases share one collection, so a refused Add must leave nothing behind; the count of 1
    // below confirms it.
    for (const Case& k : cases) EXPECT_EQ(errorOf(k.f), k.number) << k.what;
    EXPECT_EQ(c.call("Count").toInt32(), 1);
}

TEST(Collection, AnEnumeratorKeepsTheItemsOfItsStart) {
    auto c = makeObject<Collection>();
    c->Add(Variant("a"));
    DispatchRef e = c->NewEnum();
    c->Add(Variant("b"));
    auto en = e.query<IEnumVariant>(IID_IEnumVARIANT);
    ASSERT_TRUE(en);
    Variant out[3];
    std::uint32_t got = 0;
    // Three are asked for but the enumerator was made while one item existed, so Next fills one
    // slot and answers S_FALSE.
    EXPECT_EQ(en->Next(3, out, &got), S_FALSE);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(out[0].toString(), "a");
    EXPECT_EQ(en->Reset(), S_OK);
    // After Reset one item lies ahead again, so skipping two runs past the end.
    EXPECT_EQ(en->Skip(2), S_FALSE);
    EXPECT_TRUE(Object(DispatchRef(c)).ref().query<IDispatch>(IID_Collection));
}
