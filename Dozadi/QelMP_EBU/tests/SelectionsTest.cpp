// Remembered level and colour per group of competition types.
#include "QelMP_EBU/Selections.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TempPrefix.h"
#include "QelMP_EBU/tests/Helpers.h"

#include <gtest/gtest.h>

using namespace qelmp_ebu;
using namespace qelmp_ebu::testing;
using dz::reg::HKEY_LOCAL_MACHINE;

namespace {
// Saves level and colour choices through a calculator, then checks them in the registry under this
// key and by reading them back. The helpers level and colour wrap the two late-bound getters. Each
// test makes its TempPrefix before its calculators, so one test's choices do not reach the next.
// Types of one group share a key, so a choice saved under one type is read through another. Values
// written straight to the registry try out the checks made on reading.
const std::string kBase = "Software\\Hobbleton\\Brannock\\MP Plugins\\EBU";
int level(const Object& c, int type) { return c.get("LastSavedLevel", {i16(type)}).toInt16(); }
int colour(const Object& c, int type, int lvl) { return c.get("LastSavedColour", {i16(type), i16(lvl)}).toInt16(); }
} // namespace

TEST(Selections, NothingStoredGivesDefaults) {
    dz::testing::TempPrefix prefix;
    Object c = newCalculator();
    EXPECT_EQ(level(c, 1), 0);
    EXPECT_EQ(colour(c, 1, 1), 0);
}

TEST(Selections, SavedAndReadBackPerGroupOfTypes) {
    dz::testing::TempPrefix prefix;
    Object c = newCalculator();
    Variant r = c.call("SaveLastSelection", {i16(1), i16(3), i16(1)});
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(dz::reg::getDword(HKEY_LOCAL_MACHINE, kBase + "\\Pairs", "Masterpoints"), 3u);
    EXPECT_EQ(dz::reg::getDword(HKEY_LOCAL_MACHINE, kBase + "\\Pairs", "Master Point Colour"), 1u);
    // Saved under type 1 and read under type 3, which share the Pairs key.
    EXPECT_EQ(level(c, 3), 3);
    EXPECT_EQ(colour(c, 3, 3), 1);

    struct Group { int a, b; const char* key; };
    // In each entry a is the type saved under and b the type read back.
    const Group groups[] = {{2, 4, "\\Butler"}, {5, 6, "\\Individual"}, {7, 11, "\\Swiss"}, {8, 8, "\\SwissTeams"},
                            {9, 9, "\\Teams"}, {10, 10, "\\MatchPlay"}, {12, 0, ""}};
    int lvl = 1;
    for (const Group& g : groups) {
        SCOPED_TRACE(g.key);
        c.call("SaveLastSelection", {i16(g.a), i16(lvl), i16(0)});
        EXPECT_EQ(dz::reg::getDword(HKEY_LOCAL_MACHINE, kBase + g.key, "Masterpoints"), static_cast<unsigned>(lvl));
        EXPECT_EQ(level(c, g.b), lvl);
        // Runs from 1 to 6 and then starts again, so the seventh group gets level 1. Neighbouring
        // groups thus hold different levels.
        lvl = lvl % 6 + 1;
    }
    EXPECT_EQ(level(c, 1), 3); // the pairs choice is untouched
}

TEST(Selections, StoredValuesAreCheckedAgainstTheScheme) {
    dz::testing::TempPrefix prefix;
    Object c = newCalculator();
    c.call("SaveLastSelection", {i16(1), i16(9), i16(5)});
    EXPECT_EQ(level(c, 1), 0);      // 9 is no level
    EXPECT_EQ(colour(c, 1, 3), 0);  // 5 is not allowed: the level's default
    dz::reg::setString(HKEY_LOCAL_MACHINE, kBase + "\\Teams", "Masterpoints", "4");
    EXPECT_EQ(level(c, 9), 0);      // not a number value
    dz::reg::setDword(HKEY_LOCAL_MACHINE, kBase + "\\Teams", "Masterpoints", 70000);
    // 70000 is above 32767, the most a 16-bit integer holds, so the read raises overflow (6) and
    // does not fall back to 0 as an unknown level does.
    EXPECT_EQ(errorOf([&] { level(c, 9); }), 6);
    dz::reg::setDword(HKEY_LOCAL_MACHINE, kBase + "\\Teams", "Master Point Colour", 0xFFFFFFFFu); // -1
    EXPECT_EQ(colour(c, 9, 1), 0);
}

TEST(Selections, TheyAttachTheObjectTheyAreCalledOn) {
    dz::testing::TempPrefix prefix;
    Object first = newCalculator();
    Object second = newCalculator();
    setEvent(first, {8, 24, 27, 27});
    // One table is too few for type 1, so a true answer below cannot come from this object's own
    // figures.
    setEvent(second, {1, 24, 27, 27});
    first.call("SaveLastSelection", {i16(1), i16(1), i16(0)});
    EXPECT_TRUE(initialise(second, 1, 1).toBool()); // reads the first object's eight tables
}
