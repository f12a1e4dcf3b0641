// The stand-in component: its session store, the library registered into a
// fresh prefix and reached by ProgID, failures armed for the callers' tests,
// and the session tool run as a process.
#include "platform/outside/bridgemate/Objects.h"
#include "platform/outside/bridgemate/SessionStore.h"

#include "platform/com/Com.h"
#include "platform/fs/Files.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/ErrorOf.h"
#include "platform/testing/Processes.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace dz::outside::bridgemate;
using dz::com::Object;
using dz::com::Variant;

namespace {

// DOZADI_BUILD_DIR has to be set before the tests run, since the path is built straight from
// getenv's pointer. The component's library is looked up under lib and the session tool under bin.
std::filesystem::path buildDir() { return std::getenv("DOZADI_BUILD_DIR"); }

const std::string kFile = "C:\\Bridgemate\\Dec 17, 2026b.bws";

// Writes the session that two of the tests build on. The nesting follows Create's movement[section
// - 1][table - 1][round - 1], so the expectations below depend on these literals: table 1 round 2
// is pair 1 against 4 on boards 3-4, and table 2 round 3 has NS pair 0.
void makeSession() {
    dz::fs::makeFolders("C:\\Bridgemate");
    // One section, two tables, three rounds of two boards.
    std::vector<std::vector<StoredRound>> tables = {
        {{1, 3, "1-2"}, {1, 4, "3-4"}, {1, 3, "5-6"}},
        {{2, 4, "3-4"}, {2, 3, "1-2"}, {0, 4, "5-6"}},
    };
    // The braces wrap the tables as the single section of the movement, which is why SectionCount
    // is expected to be 1.
    SessionStore::Create(kFile, {tables});
}

// Takes table before round, while StoredResult holds round before table, so the two are swapped
// here; seat and contract change places as well. The section is fixed at 1 and the NS pair is also
// stored as the declaring pair. For example, result(2, 2, 1, 2, 3, ...) is table 2, round 2, board
// 1, pair 2 against 3.
StoredResult result(std::int16_t table, std::int16_t round, std::int16_t board, std::int16_t ns, std::int16_t ew,
                    const char* contract, const char* seat, const char* res, const char* lead = "") {
    return StoredResult{1, round, table, board, ns, ew, ns, seat, contract, res, lead};
}

class Bridgemate : public ::testing::Test {
protected:
    // GoogleTest constructs a new fixture for each test, so the prefix is in place before the body
    // runs and no test relies on a session made by another.
    dz::testing::TempPrefix prefix;
};

} // namespace

TEST_F(Bridgemate, StoreKeepsMovementPlayersAndResults) {
    makeSession();
    SessionStore s(kFile);
    EXPECT_EQ(s.SectionCount(), 1);
    EXPECT_EQ(s.SectionTableCount(1), 2);
    // Only section 1 exists, and asking for another must raise instead of answering 0 tables.
    EXPECT_EQ(dz::testing::errorOf([&] { s.SectionTableCount(2); }), dz::com::vbObjectError);
    auto m = s.TableMovement(1, 2);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[2].NSPair, 0);
    EXPECT_EQ(m[1].Boards, "1-2");

    // A seat where nobody has entered a number reads as 0.
    EXPECT_EQ(s.PlayerNumber(1, 1, "N"), 0);
    // The largest 32-bit signed value shows that a player number comes back without being
    // narrowed.
    s.SetPlayerNumber(1, 1, "N", 2147483647);
    EXPECT_EQ(s.PlayerNumber(1, 1, "N"), 2147483647);

    // Round 1 at table 1 is boards 1-2. With neither stored the answer is 1, and once both are in
    // it becomes 2; the third result belongs to table 2 and has no bearing on it.
    EXPECT_EQ(s.FirstUnscoredRound(1, 1), 1);
    s.StoreResult(result(1, 1, 1, 1, 3, "4 S x", "N", "-1", "HK"));
    // A passed-out board has no declarer, and its result text "-7" must not show up in
    // ContractText, which is checked below to be "P" alone.
    s.StoreResult(result(1, 1, 2, 1, 3, "P", "", "-7"));
    s.StoreResult(result(2, 2, 1, 2, 3, "3 NT", "S", "="));
    EXPECT_EQ(s.FirstUnscoredRound(1, 1), 2);
    EXPECT_TRUE(s.BoardHasResult(1, 1, 1, 2));
    EXPECT_FALSE(s.BoardHasResult(1, 1, 2, 3));

    // Result takes section, board, round and the two pairs, whereas BoardHasResult takes section,
    // table, round, board. Mixing up the orders still compiles, as they are all 16-bit integers.
    auto r = s.Result(1, 1, 1, 1, 3);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ContractText(), "4 S x N -1");
    EXPECT_EQ(r->LeadCard, "HK");
    EXPECT_EQ(s.Result(1, 2, 1, 1, 3)->ContractText(), "P");
    // Board 1 was stored for 1 against 3 and for 2 against 3. Only the exact pairing asked about
    // is dropped, so the second stays although EW pair 3 is in both.
    auto others = s.BoardResults(1, 1, 1, 3);
    ASSERT_EQ(others.size(), 1u) << "the asking pairing's own result is left out";
    EXPECT_EQ(others[0].ContractText(), "3 NT S =");

    // Same section, table, round and board as the first result, so the total stays at 3 instead of
    // growing to 4.
    s.StoreResult(result(1, 1, 1, 1, 3, "4 S", "N", "="));
    EXPECT_EQ(s.Result(1, 1, 1, 1, 3)->ContractText(), "4 S N =") << "a result sent again replaces the first";
    EXPECT_EQ(s.AllResults().size(), 3u);
    EXPECT_EQ(dz::testing::errorOf([] { SessionStore missing("C:\\Bridgemate\\none.bws"); }), dz::com::vbObjectError);
}

TEST_F(Bridgemate, ASessionNameWindowsCannotHoldIsRefused) {
    dz::fs::makeFolders("C:\\Bridgemate");
    // Windows forbids the bar in file names, but a POSIX host would accept it, so the store has to
    // refuse the name itself.
    const std::string bad = "C:\\Bridgemate\\Dec 17|2026.bws";
    EXPECT_EQ(dz::testing::errorOf([&] { SessionStore::Create(bad, {}); }), dz::com::vbObjectError);
    EXPECT_EQ(dz::testing::errorOf([&] { SessionStore s(bad); }), dz::com::vbObjectError);
    // Looks at the host folder directly to show that neither refused call left a file behind.
    EXPECT_TRUE(std::filesystem::is_empty(prefix.host("C:\\Bridgemate")));
}

TEST_F(Bridgemate, LibraryRegisteredAndCalledByProgId) {
    makeSession();
    dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, kSettingsKey, "Folder", "C:\\Bridgemate");
    auto reg = dz::com::registerLibrary((buildDir() / "lib" / "QelBridgeMateInterface.so").string(), false);
    // Nothing after this can work unless the library is registered, so the test stops here with
    // the registration's message.
    ASSERT_EQ(reg.exitCode, 0) << reg.message;
    EXPECT_EQ(dz::com::clsidFromProgId(kLinkProgId).toString(), kLinkClsid);

    Object link = dz::com::CreateObject(kLinkProgId);
    EXPECT_TRUE(link.ref().query<dz::com::IDispatch>(dz::com::Guid::fromString(kLinkIid)));
    EXPECT_EQ(link.get("Folder").toString(), "C:\\Bridgemate");
    // DatabasePath must be set before the session is read; until then SectionCount raises.
    EXPECT_EQ(dz::testing::errorOf([&] { link.get("SectionCount"); }), dz::com::vbObjectError)
        << "no session chosen yet";
    link.let("DatabasePath", Variant(kFile));
    EXPECT_EQ(link.get("SectionCount").toInt16(), 1);
    EXPECT_EQ(link.get("SectionTableCount", {Variant(std::int16_t(1))}).toInt16(), 2);

    Variant rounds = link.call("GetTableMovement", {Variant(std::int16_t(1)), Variant(std::int16_t(1))});
    ASSERT_TRUE(rounds.isArray());
    EXPECT_EQ(rounds.array().lbound(), 1);
    EXPECT_EQ(rounds.array().ubound(), 3);
    // The array starts at 1, so element 2 is round 2 of table 1, made above as pair 1 against 4 on
    // boards 3-4.
    Object round2(rounds.array().at(2));
    EXPECT_TRUE(round2.ref().query<dz::com::IDispatch>(dz::com::Guid::fromString(kRoundIid)));
    EXPECT_EQ(round2.get("Boards").toString(), "3-4");
    EXPECT_EQ(round2.get("EWPair").toInt16(), 4);

    link.call("StoreResult", {Variant(std::int16_t(1)), Variant(std::int16_t(1)), Variant(std::int16_t(2)),
                              Variant(std::int16_t(1)), Variant(std::int16_t(2)), Variant(std::int16_t(4)),
                              Variant(std::int16_t(4)), Variant("E"), Variant("2 H xx"), Variant("+1"), Variant("D3")});
    Object stored(link.call("GetResult", {Variant(std::int16_t(1)), Variant(std::int16_t(1)), Variant(std::int16_t(1)),
                                          Variant(std::int16_t(2)), Variant(std::int16_t(4))}));
    ASSERT_FALSE(stored.isNothing());
    EXPECT_EQ(stored.get("Contract").toString(), "2 H xx E +1");
    EXPECT_EQ(stored.get("LeadCard").toString(), "D3");
    // The session has no board 9, and a result that isn't there comes back as Nothing, not as an
    // error.
    Object none(link.call("GetResult", {Variant(std::int16_t(1)), Variant(std::int16_t(9)), Variant(std::int16_t(1)),
                                        Variant(std::int16_t(2)), Variant(std::int16_t(4))}));
    EXPECT_TRUE(none.isNothing());
    // Asked for pair 1 against 3, which has stored nothing, the list holds the one result of 2
    // against 4. Its items count from 1.
    Object others(link.call("GetBoardResults", {Variant(std::int16_t(1)), Variant(std::int16_t(1)),
                                                Variant(std::int16_t(1)), Variant(std::int16_t(3))}));
    ASSERT_EQ(others.get("Count").toInt32(), 1);
    EXPECT_EQ(Object(others.call("Item", {Variant(std::int32_t(1))})).get("Board").toInt16(), 1);

    // Arms two failures, used up by the next two reads of SectionCount. Another read of it in
    // between would shift which one succeeds.
    link.call("FailNextCalls", {Variant("SectionCount"), Variant(std::int32_t(2)), Variant("Link down")});
    dz::com::Error e(0, "", "");
    EXPECT_EQ(dz::testing::errorOf([&] { link.get("SectionCount"); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.description(), "Link down");
    EXPECT_EQ(e.source(), "QelBridgeMateInterface");
    EXPECT_NE(dz::testing::errorOf([&] { link.get("SectionCount"); }), 0);
    EXPECT_EQ(link.get("SectionCount").toInt16(), 1) << "the third call goes through";
    EXPECT_EQ(dz::com::registerLibrary((buildDir() / "lib" / "QelBridgeMateInterface.so").string(), true).exitCode, 0);
}

TEST_F(Bridgemate, SessionToolMakesTodaysDatabaseAndListsIt) {
    const std::string tool = (buildDir() / "bin" / "bridgemate-session").string();
    const auto out = prefix.path() / "out.txt";
    // The folder is set by one process and used by the next, so the create below shows that the
    // setting outlives the run. Single quotes keep the shell from touching the backslashes and
    // spaces.
    ASSERT_EQ(dz::testing::runShell("'" + tool + "' folder 'C:\\Sessions' > '" + out.string() + "'"), 0);
    ASSERT_EQ(dz::testing::runShell("'" + tool + "' create --date 'Dec 17, 2026' --letter c 2 3 3 2 > '" +
                                    out.string() + "'"),
              0);
    EXPECT_TRUE(dz::fs::fileExists("C:\\Sessions\\Dec 17, 2026c.bws"));
    SessionStore s("C:\\Sessions\\Dec 17, 2026c.bws");
    EXPECT_EQ(s.SectionCount(), 2);
    EXPECT_EQ(s.SectionTableCount(2), 3);
    auto m = s.TableMovement(1, 2);
    ASSERT_EQ(m.size(), 3u);
    // Table 2 in round 1 of three tables: NS is 2, EW is 3 + (1 + 0) % 3 + 1 = 5, and the second
    // set of two boards is 3-4.
    EXPECT_EQ(m[0].NSPair, 2);
    EXPECT_EQ(m[0].EWPair, 5);
    EXPECT_EQ(m[0].Boards, "3-4");
    s.SetPlayerNumber(1, 2, "N", 40001);
    s.StoreResult(StoredResult{1, 1, 2, 3, 2, 5, 2, "N", "3 NT", "=", "SA"});
    // The file is named outright because list without one looks for today's date, which this
    // session need not carry.
    ASSERT_EQ(dz::testing::runShell("'" + tool + "' list 'C:\\Sessions\\Dec 17, 2026c.bws' > '" + out.string() + "'"),
              0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("player section 1 table 2 N 40001"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("result section 1 table 2 round 1 board 3 NS 2 EW 5: 3 NT N = lead SA"),
              std::string::npos)
        << text.str();
    // Zero sections is below the allowed minimum, so the tool must exit with a nonzero status.
    EXPECT_NE(dz::testing::runShell("'" + tool + "' create 0 1 1 1 2> /dev/null"), 0);
}
