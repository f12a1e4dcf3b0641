// The calculator's fields and fixed answers, reached by member name.
#include "QelMP_EBU/EBUMasterPoints.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/TempPrefix.h"
#include "QelMP_EBU/tests/Helpers.h"

#include <gtest/gtest.h>

using namespace qelmp_ebu;
using namespace qelmp_ebu::testing;

TEST(Calculator, IdentityAnswers) {
    Object c = newCalculator();
    EXPECT_EQ(c.get("Acronym").toString(), "EBU");
    EXPECT_EQ(c.get("Description").toString(), "English Bridge Union");
    EXPECT_EQ(c.get("InterfaceVersion").vt(), dz::com::VT_I2);
    EXPECT_EQ(c.get("InterfaceVersion").toInt16(), 5);
    EXPECT_EQ(c.ref()->TypeName(), "Calculator");
    EXPECT_TRUE(c.get("CanPrint").toBool());
    EXPECT_TRUE(c.get("CanExport").toBool());
    EXPECT_TRUE(c.get("UniversalMembership").toBool());
    Variant start = c.get("UniversalMembershipStartDate");
    EXPECT_EQ(start.vt(), dz::com::VT_DATE);
    EXPECT_EQ(start.toDouble(), dz::rt::DateSerial(2010, 4, 1));
    EXPECT_EQ(c.get("RegPath").toString(), "Software\\Hobbleton\\Brannock\\MP Plugins\\EBU");
    // Whatever was done before.
    setEvent(c, {8, 24, 27, 27});
    initialise(c, 1, 1);
    EXPECT_EQ(c.get("acronym").toString(), "EBU");
    EXPECT_EQ(c.get("INTERFACEVERSION").toInt16(), 5);
}

TEST(Calculator, InterfaceIdentities) {
    Object c = newCalculator();
    EXPECT_TRUE(c.ref().query<dz::com::IDispatch>(dz::com::Guid::fromString(kCalculatorIid)));
    EXPECT_TRUE(c.ref().query<dz::com::IDispatch>(dz::com::Guid::fromString(kCalculatorIidV0)));
    EXPECT_FALSE(c.ref().query<dz::com::IDispatch>(dz::com::Guid::fromString(kCalculatorClsid)));
}

TEST(Calculator, FieldsOfANewObjectAndRoundTrip) {
    Object c = newCalculator();
    const char* fields[] = {"Competitors", "NumberOfSections", "CurrentSection", "InitialEntry", "NSCount",
                            "SCount", "WCount", "MinBoardCount", "MaxBoardCount", "BoardsPerOpponent",
                            "FullTables", "TotalTables", "TotalDuration", "PairsPerTeam", "MinBoardsToGetMPs"};
    for (const char* f : fields) {
        SCOPED_TRACE(f);
        EXPECT_EQ(c.get(f).vt(), dz::com::VT_I2);
        EXPECT_EQ(c.get(f).toInt16(), std::string(f) == "NumberOfSections" ? 1 : 0);
    }
    EXPECT_EQ(c.get("QualiFinal").vt(), dz::com::VT_BOOL);
    EXPECT_FALSE(c.get("QualiFinal").toBool());
    int v = 100;
    for (const char* f : fields) c.let(f, i16(v++));
    v = 100;
    for (const char* f : fields) EXPECT_EQ(c.get(f).toInt16(), v++) << f;
    c.let("QualiFinal", Variant(true));
    EXPECT_EQ(c.get("QualiFinal").toInt16(), -1);
    EXPECT_EQ(errorOf([&] { c.let("Competitors", Variant(40000)); }), 6);
    EXPECT_EQ(errorOf([&] { c.let("Competitors", Variant("lots")); }), 13);
}

TEST(Calculator, LevelsAndColours) {
    Object c = newCalculator();
    EXPECT_EQ(c.call("GetTypes").toString(), "1&2&3&4&5&6");
    EXPECT_EQ(c.call("DefaultType").toInt16(), 1);
    for (int level : {0, 6, 99}) {
        EXPECT_EQ(c.call("GetColoursForType", {i16(level)}).toString(), "0&1");
        EXPECT_EQ(c.call("DefaultColourForType", {i16(level)}).toInt16(), 0);
    }
    struct Valid { int level; bool valid; };
    for (Valid k : {Valid{0, true}, Valid{1, true}, Valid{6, true}, Valid{7, false}, Valid{-1, false}}) {
        Variant v = c.call("IsValidMPType", {i16(k.level)});
        EXPECT_EQ(v.vt(), dz::com::VT_BOOL);
        EXPECT_EQ(v.toBool(), k.valid) << k.level;
    }
    struct Colour { int n; const char* description; const char* abbreviation; std::int32_t rgb; };
    const Colour colours[] = {
        {0, "Local", "", 0}, {1, "Green", "grn", 0x008000}, {2, "Gold", "gld", 0x0080FF},
        {3, "Blue", "blue", 0x080000}, {4, "Red", "red", 0x000080}, {5, "Black", "blk", 0},
        {6, "Silver", "slvr", 0xA0A0A0}, {7, "Platinum", "pltnm", 0xA0A0A0}, {8, "?", "", 0},
        {20, "A", "A", 0}, {21, "B", "B", 0}, {22, "C", "C", 0}, {23, "?", "", 0}, {-1, "?", "", 0},
    };
    for (const Colour& k : colours) {
        SCOPED_TRACE(k.n);
        EXPECT_EQ(c.call("ColourDescription", {i16(k.n)}).toString(), k.description);
        EXPECT_EQ(c.call("ColourAbbreviation", {i16(k.n)}).toString(), k.abbreviation);
        Variant rgb = c.call("GetMPTextColour", {i16(k.n)});
        EXPECT_EQ(rgb.vt(), dz::com::VT_I4);
        EXPECT_EQ(rgb.toInt32(), k.rgb);
        EXPECT_TRUE(c.get("MustBeInteger", {i16(k.n)}).toBool());
        EXPECT_EQ(c.get("MaxDecimalPlaces", {i16(k.n)}).toInt16(), 0);
        EXPECT_EQ(c.get("MinDecimalPlaces", {i16(k.n)}).toInt16(), 0);
    }
    struct Level { int n; const char* description; const char* abbreviation; };
    const Level levels[] = {
        {0, "No Master Points", ""}, {1, "Club Level", "Club"},
        {2, "District or Major Club Championships", "Maj."}, {3, "County or Major Regional Championships", "Cnty"},
        {4, "Regional or Major District Championships", "Reg."}, {5, "National or Major County Championships", "Nat."},
        {6, "Major National Championships", "M.N."}, {7, "", ""}, {-2, "", ""},
    };
    for (const Level& k : levels) {
        SCOPED_TRACE(k.n);
        EXPECT_EQ(c.call("GetMPLevelDescription", {i16(k.n)}).toString(), k.description);
        EXPECT_EQ(c.call("GetMPLevelAbbreviation", {i16(k.n)}).toString(), k.abbreviation);
        EXPECT_TRUE(c.call("HasColourVariants", {i16(k.n)}).toBool());
    }
}

TEST(Calculator, SettingsMembers) {
    Object c = newCalculator();
    EXPECT_EQ(c.call("SettingsCount").toInt16(), 0);
    Variant description("d"), type("t"), values("v");
    Variant r = c.call("GetSetting", {i16(1), Variant::byRef(description), Variant::byRef(type), Variant::byRef(values)});
    EXPECT_EQ(r.toString(), "");
    EXPECT_EQ(type.toString(), "");
    EXPECT_EQ(description.toString(), "d");
    EXPECT_EQ(values.toString(), "v");
    c.call("SetSetting", {i16(1), Variant("x")});
    Variant changed = c.get("SettingsChanged");
    EXPECT_EQ(changed.vt(), dz::com::VT_BOOL);
    EXPECT_FALSE(changed.toBool());
    c.call("CommitSettings");
    c.call("CancelSettings");
    c.let("EventSpecificOptions", Variant("something"));
    EXPECT_EQ(c.get("EventSpecificOptions").toString(), "");
}

TEST(Calculator, TheLastObjectCreatedIsTheOneTheEngineReads) {
    dz::testing::TempPrefix prefix;
    Object first = newCalculator();
    Object second = newCalculator();
    setEvent(first, {2, 24, 27, 27});   // too few tables on the first
    setEvent(second, {8, 24, 27, 27});
    EXPECT_TRUE(initialise(first, 1, 1).toBool()); // reads the second's fields
    EXPECT_EQ(award(first, 1, 1), "36:0");
    EXPECT_EQ(second.get("MinBoardsToGetMPs").toInt16(), 12);
    EXPECT_EQ(first.get("MinBoardsToGetMPs").toInt16(), 0);
    // A remembered-selection member attaches the object it is called on.
    first.get("LastSavedLevel", {i16(1)});
    EXPECT_EQ(errorOf([&] { initialise(second, 1, 1); }), dz::com::vbObjectError);
}

TEST(Calculator, TheAttachedObjectOutlivesItsCallersReferences) {
    Object c = newCalculator();
    Calculator* raw = static_cast<Calculator*>(c.get());
    c.let("PairsPerTeam", i16(7));
    c = Object();
    // The engine still holds it and reads its fields.
    EXPECT_EQ(EBUMasterPoints::Attached(), raw);
    EXPECT_EQ(raw->PairsPerTeam, 7);
    Object next = newCalculator();
    EXPECT_EQ(EBUMasterPoints::Attached(), static_cast<Calculator*>(next.get()));
}
