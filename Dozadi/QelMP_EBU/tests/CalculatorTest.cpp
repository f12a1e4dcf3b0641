// The calculator's fields and fixed answers, reached by member name.
#include "QelMP_EBU/EBUMasterPoints.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/TempPrefix.h"
#include "QelMP_EBU/tests/Helpers.h"

#include "platform/fs/Paths.h"

#include <gtest/gtest.h>

using namespace qelmp_ebu;
using namespace qelmp_ebu::testing;

// The answers are fixed and must not depend on the event, so a few are asked again after an
// Initialise. Those later calls also change the case of the names, as members are found without
// regard to case.
TEST(Calculator, IdentityAnswers) {
    Object c = newCalculator();
    EXPECT_EQ(c.get("Acronym").toString(), "EBU");
    EXPECT_EQ(c.get("Description").toString(), "English Bridge Union");
    // The type is checked apart from the value because toInt16 would convert a Long or a text just
    // as well.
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

// The object answers to both interface ids, the current one and the one marked V0. The class id
// names the class and not an interface, so a query for it must come back empty.
TEST(Calculator, InterfaceIdentities) {
    Object c = newCalculator();
    EXPECT_TRUE(c.ref().query<dz::com::IDispatch>(dz::com::Guid::fromString(kCalculatorIid)));
    EXPECT_TRUE(c.ref().query<dz::com::IDispatch>(dz::com::Guid::fromString(kCalculatorIidV0)));
    EXPECT_FALSE(c.ref().query<dz::com::IDispatch>(dz::com::Guid::fromString(kCalculatorClsid)));
}

// The fields are 16-bit Integers that start at 0, apart from NumberOfSections, which starts at 1.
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
    // Every field gets its own number, 100 to 114, before the first is read back, so two names
    // that reach the same field would be noticed.
    for (const char* f : fields) c.let(f, i16(v++));
    v = 100;
    for (const char* f : fields) EXPECT_EQ(c.get(f).toInt16(), v++) << f;
    c.let("QualiFinal", Variant(true));
    // True read as an Integer is -1, the value Visual Basic gives it, and not 1.
    EXPECT_EQ(c.get("QualiFinal").toInt16(), -1);
    // A let converts its value to the field's type: 40000 is beyond 32767 and overflows, and a
    // text that is no number is a type mismatch.
    EXPECT_EQ(errorOf([&] { c.let("Competitors", Variant(40000)); }), 6);
    EXPECT_EQ(errorOf([&] { c.let("Competitors", Variant("lots")); }), 13);
}

TEST(Calculator, LevelsAndColours) {
    Object c = newCalculator();
    // Level 0, no master points, is missing from this list of choices, although IsValidMPType
    // accepts it below.
    EXPECT_EQ(c.call("GetTypes").toString(), "1&2&3&4&5&6");
    EXPECT_EQ(c.call("DefaultType").toInt16(), 1);
    // The colours and their default do not depend on the level, and the level is not checked: 99
    // gets the same answer as 6.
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
    // The colour values hold red in the lowest byte and blue in the highest, the order of a
    // Windows COLORREF: Red is 0x000080, and Gold, 0x0080FF, is full red with half green. A number
    // with no colour has the description "?", an empty abbreviation and black.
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
        // Points are whole numbers for every colour asked, even the unknown ones, so both decimal
        // limits are 0.
        EXPECT_TRUE(c.get("MustBeInteger", {i16(k.n)}).toBool());
        EXPECT_EQ(c.get("MaxDecimalPlaces", {i16(k.n)}).toInt16(), 0);
        EXPECT_EQ(c.get("MinDecimalPlaces", {i16(k.n)}).toInt16(), 0);
    }
    struct Level { int n; const char* description; const char* abbreviation; };
    // A level outside 0 to 6 has empty texts, where an unknown colour has "?". HasColourVariants
    // is True for it all the same.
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

// The calculator has no settings of its own, but the members must still accept calls. None of them
// raises an error, and SettingsChanged stays False after a SetSetting.
TEST(Calculator, SettingsMembers) {
    Object c = newCalculator();
    EXPECT_EQ(c.call("SettingsCount").toInt16(), 0);
    Variant description("d"), type("t"), values("v");
    // All three texts start with a value, to show which of them the call touches: the type is
    // emptied, while the description and the values are left as they were.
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
    // The option can be written without an error, but nothing is kept and it reads back empty.
    c.let("EventSpecificOptions", Variant("something"));
    EXPECT_EQ(c.get("EventSpecificOptions").toString(), "");
}

// The engine works for one attached object at a time, and creating an object attaches it. A member
// called on one calculator may therefore read the fields of another, and here that is pinned down
// as the expected behaviour.
TEST(Calculator, TheLastObjectCreatedIsTheOneTheEngineReads) {
    dz::testing::TempPrefix prefix;
    Object first = newCalculator();
    Object second = newCalculator();
    setEvent(first, {2, 24, 27, 27});   // too few tables on the first
    setEvent(second, {8, 24, 27, 27});
    // Type 1 needs three tables, so the first object's 2 would have been refused. The call
    // succeeds because the 8 tables of the second are read.
    EXPECT_TRUE(initialise(first, 1, 1).toBool()); // reads the second's fields
    EXPECT_EQ(award(first, 1, 1), "36:0");
    // The result goes back to the attached object too: the 12 appears on the second, and the
    // first, on which Initialise was called, keeps its 0.
    EXPECT_EQ(second.get("MinBoardsToGetMPs").toInt16(), 12);
    EXPECT_EQ(first.get("MinBoardsToGetMPs").toInt16(), 0);
    // A remembered-selection member attaches the object it is called on.
    first.get("LastSavedLevel", {i16(1)});
    // The engine now reads the first object, so the same call, made on the second, meets the 2
    // tables and is refused.
    EXPECT_EQ(errorOf([&] { initialise(second, 1, 1); }), dz::com::vbObjectError);
}

TEST(Calculator, TheAttachedObjectOutlivesItsCallersReferences) {
    Object c = newCalculator();
    // A plain pointer that holds no reference. It may be used below only because the engine's own
    // reference keeps the object alive.
    Calculator* raw = static_cast<Calculator*>(c.get());
    c.let("PairsPerTeam", i16(7));
    c = Object();
    // The engine still holds it and reads its fields.
    EXPECT_EQ(EBUMasterPoints::Attached(), raw);
    EXPECT_EQ(raw->PairsPerTeam, 7);
    // Creating another calculator moves the engine over to it, so raw is not read from here on.
    Object next = newCalculator();
    EXPECT_EQ(EBUMasterPoints::Attached(), static_cast<Calculator*>(next.get()));
}

namespace {

// One member of the calculator's interface: its name, dispatch id, whether it
// is a method or a property get (a field has both a get and a let), the types
// of its arguments and of its answer. Types: I Integer, L Long, S String,
// D Date, F Double, B Boolean, A array by reference, R String by reference,
// V Variant, - nothing.
struct Contract {
    const char* name;
    dz::com::DispId id;
    char kind; // 'f' field, 'm' method, 'g' property get, 'p' get and let
    // One letter for each argument, in order, so the length of the text is also the number of
    // arguments.
    const char* args;
    char result;
};

// The rows stand in the order of the calculator's own member table, because the two are compared
// index by index. The ids are part of the contract with callers and keep their gaps: the fields
// use 1 to 16, the other members start at 33, and 77 is not used. A new member needs its row here,
// or the size check fails.
const Contract kContract[] = {
    {"Competitors", 1, 'f', "", 'I'}, {"NumberOfSections", 2, 'f', "", 'I'}, {"CurrentSection", 3, 'f', "", 'I'},
    {"InitialEntry", 4, 'f', "", 'I'}, {"NSCount", 5, 'f', "", 'I'}, {"SCount", 6, 'f', "", 'I'},
    {"WCount", 7, 'f', "", 'I'}, {"MinBoardCount", 8, 'f', "", 'I'}, {"MaxBoardCount", 9, 'f', "", 'I'},
    {"BoardsPerOpponent", 10, 'f', "", 'I'}, {"FullTables", 11, 'f', "", 'I'}, {"TotalTables", 12, 'f', "", 'I'},
    {"TotalDuration", 13, 'f', "", 'I'}, {"QualiFinal", 14, 'f', "", 'B'}, {"PairsPerTeam", 15, 'f', "", 'I'},
    {"MinBoardsToGetMPs", 16, 'f', "", 'I'},
    {"InterfaceVersion", 33, 'g', "", 'I'},
    {"Initialise", 34, 'm', "IIIII", 'B'},
    {"Acronym", 35, 'g', "", 'S'},
    {"Description", 36, 'g', "", 'S'},
    {"NextPole", 37, 'm', "S", 'V'},
    {"GetAward", 38, 'm', "III", 'S'},
    {"GetAwardStrat", 39, 'm', "IAA", 'S'},
    {"GetMatchAwards", 40, 'm', "SS", 'S'},
    {"DefaultType", 41, 'm', "", 'I'},
    {"GetColoursForType", 42, 'm', "I", 'S'},
    {"DefaultColourForType", 43, 'm', "I", 'I'},
    {"GetTypes", 44, 'm', "", 'S'},
    {"ColourDescription", 45, 'm', "I", 'S'},
    {"ColourAbbreviation", 46, 'm', "I", 'S'},
    {"IsValidMPType", 47, 'm', "I", 'V'},
    {"GetMPTextColour", 48, 'm', "I", 'L'},
    {"GetMPLevelDescription", 49, 'm', "I", 'S'},
    {"GetMPLevelAbbreviation", 50, 'm', "I", 'S'},
    {"HasColourVariants", 51, 'm', "I", 'B'},
    {"RegPath", 52, 'g', "", 'S'},
    {"SaveLastSelection", 53, 'm', "III", 'V'},
    {"LastSavedLevel", 54, 'g', "I", 'I'},
    {"LastSavedColour", 55, 'g', "II", 'I'},
    {"MustBeInteger", 56, 'g', "I", 'B'},
    {"MaxDecimalPlaces", 57, 'g', "I", 'I'},
    {"MinDecimalPlaces", 58, 'g', "I", 'I'},
    {"CanPrint", 59, 'g', "", 'B'},
    {"GetCertificate", 60, 'm', "SDFISSSS", 'S'},
    {"CanExport", 61, 'g', "", 'B'},
    {"StartExportFile", 62, 'm', "SSS", 'L'},
    {"StartExportCompetition", 63, 'm', "LSDIIIIIB", '-'},
    {"EndExportCompetition", 64, 'm', "LII", '-'},
    {"AddToExport", 65, 'm', "LSLSSFI", '-'},
    {"CloseExportFile", 66, 'm', "LLL", '-'},
    {"GetExportFilename", 67, 'm', "SSLS", 'S'},
    {"GetExportFilenames", 68, 'm', "SSLSDD", 'S'},
    {"EmailSubmissionAddress", 69, 'm', "", 'S'},
    {"SettingsCount", 70, 'm', "", 'I'},
    {"GetSetting", 71, 'm', "IRRR", 'S'},
    {"SetSetting", 72, 'm', "IS", '-'},
    {"SettingsChanged", 73, 'g', "", 'V'},
    {"CommitSettings", 74, 'm', "", '-'},
    {"CancelSettings", 75, 'm', "", '-'},
    {"EventSpecificOptions", 76, 'p', "", 'S'},
    {"UniversalMembership", 78, 'g', "", 'B'},
    {"UniversalMembershipStartDate", 79, 'g', "", 'D'},
    {"MaxStratum", 80, 'g', "", 'I'},
    {"StratumDescription", 81, 'g', "I", 'S'},
    {"LongestStratumDescriptionChars", 82, 'g', "", 'I'},
    {"PairStratum", 83, 'g', "II", 'I'},
    {"DefaultStratum", 84, 'g', "", 'I'},
    {"SetStratified", 85, 'm', "", '-'},
    {"SetFieldInStratum", 86, 'm', "III", '-'},
    {"QuorumInStratum", 87, 'g', "I", 'B'},
};

// A valid argument of a type.
Variant sample(char type, std::vector<Variant>& keep) {
    // A by-reference argument points at the element just added to keep. The caller has to reserve
    // room beforehand, since a vector that grows would move its elements and leave the earlier
    // references dangling; GetSetting needs three at once.
    switch (type) {
    case 'I': return i16(1);
    case 'L': return Variant(1);
    case 'D': return Variant(Date(40000));
    case 'F': return Variant(1.0);
    case 'B': return Variant(false);
    case 'A':
        // Four elements from index 1, one for each stratum, so that any valid stratum number finds
        // its place.
        keep.push_back(Variant(dz::com::SafeArray::of(dz::com::VT_I2, 1, {i16(1), i16(1), i16(1), i16(1)})));
        return Variant::byRef(keep.back());
    case 'R':
        keep.push_back(Variant("r"));
        return Variant::byRef(keep.back());
    default: return Variant("1");
    }
}

} // namespace

TEST(Calculator, EveryMemberInInterfaceOrderWithItsIdAndKind) {
    const auto& all = Calculator::members().all();
    // An ASSERT, because the loop uses one index for both tables and would run past the end of the
    // shorter one.
    ASSERT_EQ(all.size(), std::size(kContract));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Contract& k = kContract[i];
        SCOPED_TRACE(k.name);
        EXPECT_EQ(all[i].name, k.name);
        EXPECT_EQ(all[i].id, k.id);
        // Letters 'f' and 'p' are tested alike, as both have a get and a let; a method must have
        // neither.
        const bool isGet = k.kind == 'f' || k.kind == 'g' || k.kind == 'p';
        const bool hasLet = k.kind == 'f' || k.kind == 'p';
        EXPECT_EQ(static_cast<bool>(all[i].get), isGet);
        EXPECT_EQ(static_cast<bool>(all[i].method), k.kind == 'm');
        EXPECT_EQ(static_cast<bool>(all[i].put), hasLet);
        // The id is also asked for by name on a live object, the way a late-bound caller finds it,
        // and not only read from the table.
        EXPECT_EQ(newCalculator().idOf(k.name), k.id);
    }
}

// Drives every member from the contract table: first with a wrong number of arguments, then with
// one wrong value at a time, then with valid arguments to see the answer's type. All calls go to
// one object, so whatever a member changes stays for the rows after it.
TEST(Calculator, EveryMemberTakesItsArgumentsAndAnswersItsType) {
    dz::testing::TempPrefix prefix;
    Object c = newCalculator();
    setEvent(c, {8, 24, 27, 27});
    for (const Contract& k : kContract) {
        SCOPED_TRACE(k.name);
        const std::string types = k.args;
        std::vector<Variant> keep;
        // Eight places are more than the longest argument list here needs, so keep does not move
        // while references into it are in use.
        keep.reserve(8);
        std::vector<Variant> args;
        for (char t : types) args.push_back(sample(t, keep));
        // One argument too many, one too few.
        std::vector<Variant> more = args;
        more.push_back(Variant(1));
        // 450 is a wrong number of arguments. It applies to fields and properties as well, where
        // the extra value is not taken for an index.
        EXPECT_EQ(errorOf([&] { c.call(k.name, more); }), 450);
        if (!args.empty()) {
            std::vector<Variant> fewer(args.begin(), args.end() - 1);
            EXPECT_EQ(errorOf([&] { c.call(k.name, fewer); }), 449);
        }
        // Each typed argument refuses a value its type cannot hold; an
        // Integer refuses what only a Long holds.
        for (std::size_t a = 0; a < types.size(); ++a) {
            // Starting again from the valid arguments leaves one wrong value in each call, so the
            // error can only come from argument a.
            std::vector<Variant> bad = args;
            int expected = 0;
            switch (types[a]) {
            case 'I': bad[a] = Variant(70000); expected = 6; break;
            // 3e9 lies beyond 2147483647, the largest Long.
            case 'L': bad[a] = Variant(3e9); expected = 6; break;
            case 'D': bad[a] = Variant("not a date"); expected = 13; break;
            case 'F': case 'B': bad[a] = Variant("many"); expected = 13; break;
            // Texts and by-reference arguments are left out, as the test expects no conversion
            // error from them.
            default: continue;
            }
            EXPECT_EQ(errorOf([&] { c.call(k.name, bad); }), expected) << "argument " << a + 1;
            if (types[a] == 'L') {
                bad[a] = Variant(70000); // a Long takes it: whatever fails then, it is not an overflow
                EXPECT_NE(errorOf([&] { c.call(k.name, bad); }), 6) << "argument " << a + 1;
            }
        }
        // The answer's type, for the members that can answer the sample arguments.
        const std::string n = k.name;
        // These may rightly fail with the sample arguments, for instance an export with file
        // number 1 that was not opened. The search for "Export" also passes over CanExport, whose
        // type is therefore not checked here.
        if (n == "Initialise" || n.find("Export") != std::string::npos || n == "SetStratified") continue;
        Variant r;
        ASSERT_EQ(errorOf([&] { r = c.call(k.name, args); }), 0);
        switch (k.result) {
        case 'I': EXPECT_EQ(r.vt(), dz::com::VT_I2); break;
        case 'L': EXPECT_EQ(r.vt(), dz::com::VT_I4); break;
        case 'S': EXPECT_EQ(r.vt(), dz::com::VT_BSTR); break;
        case 'B': EXPECT_EQ(r.vt(), dz::com::VT_BOOL); break;
        case 'D': EXPECT_EQ(r.vt(), dz::com::VT_DATE); break;
        // A member without a result leaves an empty Variant.
        case '-': EXPECT_TRUE(r.isEmpty()); break;
        default: break; // a Variant: its content is tested with the member
        }
    }
}

TEST(Calculator, DetachingReleasesTheEnginesReference) {
    Object c = newCalculator();
    Calculator* raw = static_cast<Calculator*>(c.get());
    // Counted after the new object is in place, since creating it may already have let go of the
    // calculator an earlier test left attached.
    const long live = liveObjects().load();
    c = Object();
    EXPECT_EQ(liveObjects().load(), live); // still attached
    // This gives up the last reference, so raw is dangling afterwards and must not be used again.
    EBUMasterPoints::Detach(raw);
    EXPECT_EQ(EBUMasterPoints::Attached(), nullptr);
    EXPECT_EQ(liveObjects().load(), live - 1); // gone with the engine's reference
    // With nothing attached a member that reads the event fails, never crashes.
    EXPECT_EQ(errorOf([] { EBUMasterPoints::Initialise(1, 0, 1, 1, 0); }), 91);
    // Attaching works again after a detach, and the engine is left with an object to read.
    Object next = newCalculator();
    EXPECT_EQ(EBUMasterPoints::Attached(), static_cast<Calculator*>(next.get()));
}

TEST(Calculator, HostileArgumentsFailTheCallAndNeverTheCaller) {
    // Every member, given values of every kind in every position, either
    // answers or fails with an error the caller can read; the object keeps
    // answering afterwards.
    dz::testing::TempPrefix prefix;
    // Hostile texts reach the upload file's name too: keep relative names
    // inside this test's own prefix rather than the program folder.
    const std::string folderBefore = dz::fs::currentFolder();
    // The rest of the test relies on this folder, so a failure to change it ends the test before
    // any hostile name is used.
    ASSERT_TRUE(dz::fs::setCurrentFolder("C:\\"));
    // The destructor puts the folder back even when an assertion leaves the test early. As restore
    // is declared after prefix it is destroyed first, while the prefix still exists.
    struct RestoreFolder {
        std::string folder;
        ~RestoreFolder() { dz::fs::setCurrentFolder(folder); }
    } restore{folderBefore};
    Object c = newCalculator();
    Object other = newCalculator();
    // The list mixes wrong kinds (empty, null, missing, an object, a matrix) with values at or
    // past a limit. -32768 and 32767 do fit an Integer, so they get through the conversion and try
    // the member's own arithmetic. -1e6 lies before the earliest date an OLE date can hold.
    const std::vector<Variant> hostile = {
        Variant(),          Variant::null(),       Variant::missing(),   Variant(other),
        Variant(1e300),     Variant(-32768),       Variant("#,\r\n\t"), Variant(dz::com::SafeArray::matrix(dz::com::VT_I2, 0, 1, 0, 1)),
        Variant(Date(-1e6)), Variant(std::int16_t{32767}),
    };
    int answered = 0, failed = 0;
    for (const Contract& k : kContract) {
        SCOPED_TRACE(k.name);
        const std::size_t n = std::string(k.args).size();
        // Only one position is hostile at a time and the others hold valid samples, so one bad
        // argument cannot hide how the next is handled. A member without arguments is not called
        // by this loop.
        for (std::size_t a = 0; a < n; ++a) {
            for (const Variant& v : hostile) {
                std::vector<Variant> keep;
                keep.reserve(8);
                std::vector<Variant> args;
                for (char t : std::string(k.args)) args.push_back(sample(t, keep));
                // A copy, because the by-reference case needs something the member may write to;
                // the shared list stays unchanged for the next call.
                Variant held = v;
                args[a] = k.args[a] == 'A' || k.args[a] == 'R' ? Variant::byRef(held) : v;
                try {
                    c.call(k.name, args);
                    ++answered;
                } catch (const Error& e) {
                    EXPECT_NE(e.number(), 0);
                    EXPECT_FALSE(e.description().empty());
                    ++failed;
                }
            }
        }
    }
    // Both counts must be above zero, so the test cannot pass with an empty table or with calls
    // that all end the same way.
    EXPECT_GT(answered, 0);
    EXPECT_GT(failed, 0);
    EXPECT_EQ(c.get("Acronym").toString(), "EBU");
}
