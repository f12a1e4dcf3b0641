// The console live, on our stand-in for the interface component: the
// library registered into a fresh prefix, today's session databases made with
// the session store, failures armed through the component's test member.
#include "ConsoleFixture.h"

#include "Padwick/core/ComScoringLink.h"
#include "platform/com/Com.h"
#include "platform/outside/bridgemate/Objects.h"
#include "platform/outside/bridgemate/SessionStore.h"
#include "platform/registry/Registry.h"

using namespace padwick;
using namespace padwick::testing;
using namespace dz::forms;
namespace bm = dz::outside::bridgemate;

namespace {

using Lines = std::pair<std::string, std::string>;

constexpr const char* kSession = "C:\\Bridgemate\\Dec 17, 2026b.bws";

// Table 1 of section 1 meets pairs 1 v 2 in round 1, then 1 v 3 ... over six
// rounds of two boards; table 2 plays the same boards a round later.
std::vector<std::vector<bm::StoredRound>> tables() {
    std::vector<std::vector<bm::StoredRound>> t(2);
    for (int r = 0; r < 6; ++r) {
        // For r = 0 this is "1-2", for r = 5 "11-12".
        const std::string boards = std::to_string(2 * r + 1) + "-" + std::to_string(2 * r + 2);
        t[0].push_back({1, static_cast<std::int16_t>(2 + r), boards});
        // (r + 5) % 6 is the round before, wrapping at the start: r = 0 gives 5 and boards
        // "11-12", r = 1 gives 0 and boards "1-2".
        t[1].push_back({9, static_cast<std::int16_t>(10 + r), std::to_string(2 * ((r + 5) % 6) + 1) + "-" +
                                                                    std::to_string(2 * ((r + 5) % 6) + 2)});
    }
    return t;
}

class LiveTest : public ConsoleTestBase {
protected:
    LiveTest() {
        // The library is looked up under DOZADI_BUILD_DIR, which has to be set. Registration comes
        // first, as the consoles and fail() create their objects through it.
        auto reg = dz::com::registerLibrary(
            (std::filesystem::path(std::getenv("DOZADI_BUILD_DIR")) / "lib" / "QelBridgeMateInterface.so").string(),
            false);
        // An EXPECT, because googletest's ASSERT returns from the function and can't be used in a
        // constructor.
        EXPECT_EQ(reg.exitCode, 0) << reg.message;
        dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, bm::kSettingsKey, "Folder", "C:\\Bridgemate");
        dz::fs::makeFolders("C:\\Bridgemate");
        SetLinkType(1);
        SetShowResultsSetting(true);
    }
    // Armed failures live in the loaded library, not in the fixture, so any still unused are
    // cleared here or they would hit the next test.
    ~LiveTest() override { fail("", 0); }

    std::unique_ptr<Console> startLive() { return start([] { return CreateBridgeMateLink(); }); }
    void session(const char* file = kSession) { bm::SessionStore::Create(file, {tables()}); }
    // Opens the session file anew on each call, so a check sees what has been stored there and not
    // what the console holds in memory.
    bm::SessionStore store() { return bm::SessionStore(kSession); }
    // Arms failures inside the loaded library, through its test member.
    void fail(const char* member, int count, const char* description = "Link down") {
        // This object is separate from the console's link; it works because the armed count
        // belongs to the library they share.
        dz::com::Object link = dz::com::CreateObject(bm::kLinkProgId);
        link.call("FailNextCalls", {dz::com::Variant(member), dz::com::Variant(std::int32_t(count)),
                                    dz::com::Variant(description)});
    }
};

} // namespace

TEST_F(LiveTest, OpensTheSessionWithTheHighestLetter) {
    bm::SessionStore::Create("C:\\Bridgemate\\Dec 17, 2026.bws", {tables()});
    bm::SessionStore::Create("C:\\Bridgemate\\Dec 17, 2026a.bws", {tables()});
    // Three sections, where the other sessions have one, so the number of sections shows which
    // file was opened.
    bm::SessionStore::Create(kSession, {tables(), tables(), tables()});
    // A higher letter, but on another day; the day has to be matched before the letters are
    // compared.
    bm::SessionStore::Create("C:\\Bridgemate\\Dec 16, 2026z.bws", {tables()});
    auto c = startLive();
    ASSERT_TRUE(c->Live());
    EXPECT_EQ(c->CommsFolder, "C:\\Bridgemate");
    EXPECT_EQ(c->TablesPerSection, (std::vector<std::int16_t>{2, 2, 2})) << "the b session has three sections";
    EXPECT_EQ(c->DisplayText(0), "Section A (+/-) _");
    EXPECT_EQ(c->MovementSourceText(), "Operating in live mode.");
}

TEST_F(LiveTest, ConnectionDetectedInDisconnectedMode) {
    session();
    SetLinkType(3);
    SetCommsFolderSetting(kFolder);
    const std::string question =
        "Padwick is currently configured to run in disconnected mode.  Results will be gathered but won't be "
        "automatically included.\r\n\r\nA direct connection with the scoring system has been detected.  Would you "
        "like to switch to connected mode?";
    script.expectBox("Connection Detected", question, vbNo);
    // With no direct connection configured, start-up still looks for a session and asks. After No
    // the console works from the folder, and the question returns at the next section entry.
    auto c = startLive();
    EXPECT_FALSE(c->Live());
    EXPECT_EQ(c->CommsFolder, kFolder);
    EXPECT_EQ(LinkType(), 3);

    script.expectBox("Connection Detected", question, vbYes);
    press(*c, "+");
    script.verify();
    EXPECT_TRUE(c->Live());
    EXPECT_EQ(LinkType(), 1);
    EXPECT_EQ(script.boxes()[0].buttons, vbQuestion | vbYesNo);
}

TEST_F(LiveTest, NoSessionTodayAbortRetryOrIgnore) {
    const std::string text = "If you  have not yet instructed Brannock to start a new session, please do so before "
                             "continuing.\r\n\r\nIf you choose the Ignore option below, Padwick will automatically be "
                             "reconfigured for no direct connection with the scoring computer.";
    script.expectBox("No active Bridgemate session found.", text, vbAbort);
    FakeHost other;
    // Abort ends the program, so this case has its own console and host and leaves the fixture's
    // host untouched for the next one.
    Console aborted(other, [] { return CreateBridgeMateLink(); });
    aborted.Form_Load();
    EXPECT_TRUE(other.ended);
    script.verify();
    EXPECT_EQ(script.boxes()[0].buttons, vbExclamation | vbAbortRetryIgnore | vbMsgBoxHelpButton);
    EXPECT_EQ(script.boxes()[0].helpContext, 1000);

    script.expectBox("No active Bridgemate session found.", text, vbRetry);
    // Retry looks again and finds no session still, so the same question comes a second time and
    // is answered with Ignore.
    script.expectBox("No active Bridgemate session found.", text, vbIgnore);
    auto c = startLive();
    script.verify();
    EXPECT_FALSE(c->Live());
    EXPECT_EQ(LinkType(), 3);
    EXPECT_EQ(c->CommsFolder, "C:\\Bridgemate") << "the folder stays the component's";

    // Ignore stored link type 3, so the live setting has to be restored before the last case,
    // which now finds a session.
    SetLinkType(1);
    session();
    FakeHost third;
    Console found(third, [] { return CreateBridgeMateLink(); });
    found.Form_Load();
    EXPECT_TRUE(found.Live()) << "with today's session there is no question";
    script.verify();
}

TEST_F(LiveTest, PlayersSentOnceAndResultsStored) {
    session();
    auto c = startLive();
    press(*c, "OK 1 OK 12345 OK 70000 OK 40000 OK 2147483647 OK");
    ASSERT_EQ(c->Mode(), RoundOverview);
    auto players = store().AllPlayers();
    ASSERT_EQ(players.size(), 4u);
    EXPECT_EQ(store().PlayerNumber(1, 1, "W"), 2147483647);
    EXPECT_TRUE(c->PlayersSent);
    // Any further sending of player numbers would fail now.
    fail("SetPlayerNumber", 5);
    press(*c, "1 OK 4 S X NS OK - 1 OK TICK OK");
    ASSERT_EQ(c->Mode(), ShowAllPrompt) << "live with Show Results on";
    // No other table has a result for board 1, so the prompt reports a first playing instead of
    // offering a comparison.
    EXPECT_EQ(Lines(c->DisplayText(0), c->DisplayText(1)), Lines("1st time ", "Played "));
    auto r = store().Result(1, 1, 1, 1, 2);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ContractText(), "4 S x N -1");
    EXPECT_EQ(r->DeclarerPair, 1);
    EXPECT_TRUE(c->AllResults[0].second->Reported);
    EXPECT_TRUE(script.boxes().empty());
}

TEST_F(LiveTest, SendingRetriesThenAsks) {
    session();
    SetShowResultsSetting(false);
    auto c = startLive();
    press(*c, "1 OK OK OK OK OK");
    ASSERT_EQ(c->Mode(), RoundOverview);
    // Drops the pauses recorded so far, so that the check below counts only those of the failing
    // sends.
    sleeps.clear();

    // Three failures use up the attempts made before the user is asked. Each is followed by a
    // pause of 100 ms, hence three pauses, and Retry makes the fourth attempt, which succeeds.
    fail("StoreResult", 3);
    script.expectBox("Error sending results to Bridgemate", "Link down", vbRetry);
    press(*c, "1 OK PASS OK OK OK");
    script.verify();
    EXPECT_EQ(c->Mode(), BoardContractEntry);
    ASSERT_FALSE(script.boxes().empty());
    EXPECT_EQ(script.boxes().back().buttons, vbAbortRetryIgnore);
    EXPECT_EQ(sleeps, (std::vector<int>{100, 100, 100}));
    EXPECT_TRUE(store().BoardHasResult(1, 1, 1, 1)) << "the fourth attempt went through";

    // Ignore lets the console go on, but the result stays marked as not reported, and later saves
    // try it again.
    fail("StoreResult", 3);
    script.expectBox("Error sending results to Bridgemate", "Link down", vbIgnore);
    press(*c, "2 OK PASS OK OK OK");
    script.verify();
    EXPECT_FALSE(store().BoardHasResult(1, 1, 1, 2));
    EXPECT_FALSE(c->AllResults[1].second->Reported) << "kept for the next save";

    fail("StoreResult", 3);
    script.expectBox("Error sending results to Bridgemate", "Link down", vbAbort);
    // TICK moves on to round 2, where board 3 is played. Board 2 is still unsent at this point, so
    // two results are waiting after Abort.
    press(*c, "TICK 3 OK PASS OK OK OK");
    script.verify();
    EXPECT_FALSE(c->Ended) << "Aborted by user ends the save, not the console";
    EXPECT_EQ(c->Mode(), BoardContractEntry);
    EXPECT_FALSE(store().BoardHasResult(1, 1, 2, 3));

    press(*c, "4 OK PASS OK OK OK");
    // The save after board 4 also delivers the two left behind, each under its own round: board 2
    // in round 1, boards 3 and 4 in round 2.
    for (int board : {2, 3, 4}) EXPECT_TRUE(store().BoardHasResult(1, 1, board <= 2 ? 1 : 2, board)) << board;
}

TEST_F(LiveTest, SomeScoresAlreadyIn) {
    session();
    {
        auto s = store();
        // Boards 1 and 2 belong to round 1 against pair 2, boards 3 and 4 to round 2 against pair
        // 3, so the first two rounds are complete. The block closes the test's own store before
        // the console starts.
        for (int b = 1; b <= 4; ++b)
            s.StoreResult(bm::StoredResult{1, static_cast<std::int16_t>(b <= 2 ? 1 : 2), 1, static_cast<std::int16_t>(b),
                                           1, static_cast<std::int16_t>(b <= 2 ? 2 : 3), 1, "N", "P", "-7", ""});
    }
    script.expectBox("Some scores already in",
                     "Results are already in for the first 2 rounds.  Would you like to skip to round 3?", vbYes);
    auto c = startLive();
    press(*c, "OK 1 OK");
    script.verify();
    EXPECT_EQ(script.boxes().back().buttons, vbExclamation | vbYesNo);
    EXPECT_EQ(c->CurrentRound, 3);
    // Round 3 is r = 2 in tables(), which sets pair 1 against 2 + 2 = 4.
    EXPECT_EQ(c->DisplayText(0), "NS: 1, EW: 4 ");
}

TEST_F(LiveTest, PrefillsFromTheSession) {
    session();
    {
        auto s = store();
        // Only North and East are stored, so each player screen shows one prefilled line and one
        // empty one.
        s.SetPlayerNumber(1, 1, "N", 555);
        s.SetPlayerNumber(1, 1, "E", 777);
        s.StoreResult(bm::StoredResult{1, 1, 1, 1, 1, 2, 1, "N", "3 NT", "+1", "SQ"});
    }
    // Switches on the lead card entry, without which the stored lead would have no line to appear
    // on.
    LegacySettingsStore::SetRegString(LegacySettingsStore::HKEY_CURRENT_USER,
                                      "Software\\VB and VBA Program Settings\\Gorp\\Settings", "LeadCardEntry", "1");
    auto c = startLive();
    press(*c, "OK 1 OK");
    EXPECT_EQ(Lines(c->DisplayText(0), c->DisplayText(1)), Lines("N 555_", "S "));
    press(*c, "OK OK");
    EXPECT_EQ(Lines(c->DisplayText(0), c->DisplayText(1)), Lines("E 777_", "W "));
    // Two OKs accept East and the empty West, the third key group leaves the overview by choosing
    // board 1.
    press(*c, "OK OK 1 OK");
    EXPECT_EQ(c->DisplayText(1), "Contract 3NT N_") << "the stored contract, without its tricks";
    press(*c, "OK");
    EXPECT_EQ(c->DisplayText(0), "Lead: SQ_");
    press(*c, "OK");
    EXPECT_EQ(c->DisplayText(0), "Result +1_");

    // A failing component answers nothing: no prefill, and the console goes on.
    press(*c, "OK TICK OK OK");
    ASSERT_EQ(c->Mode(), BoardContractEntry);
    // Board 2 has no stored result in any case. What counts is that the failing lookup raises no
    // box and the contract line opens empty.
    fail("GetResult", 5);
    press(*c, "2 OK");
    EXPECT_EQ(c->DisplayText(1), "Contract _");
    EXPECT_EQ(c->InputLine(), 1);
}

TEST_F(LiveTest, ShowAllComparesWithTheOtherTables) {
    session();
    {
        auto s = store();
        // Two tables made 4 S and one went down. Against this table's own 420 that gives 1 + 1 + 2
        // of 6 points, the 67% below.
        s.StoreResult(bm::StoredResult{1, 6, 2, 1, 9, 15, 9, "N", "4 S", "=", ""});
        s.StoreResult(bm::StoredResult{1, 6, 3, 1, 20, 21, 20, "N", "4 S", "=", ""});
        s.StoreResult(bm::StoredResult{1, 6, 4, 1, 22, 23, 22, "N", "4 S", "-1", ""});
    }
    auto c = startLive();
    press(*c, "OK 1 OK OK OK OK OK 1 OK 4 S NS OK = OK TICK OK");
    ASSERT_EQ(c->Mode(), ShowAllPrompt);
    EXPECT_EQ(Lines(c->DisplayText(0), c->DisplayText(1)), Lines("Show all ", "Results? "));
    press(*c, "OK");
    ASSERT_EQ(host.shownAll.size(), 1u);
    EXPECT_EQ(host.shownAll[0].Percent, "67%");
    EXPECT_EQ(host.shownAll[0].Top, "");
    EXPECT_EQ(c->Mode(), BoardContractEntry);

    // 4 S with an overtrick scores 450. The separate OK answers the prompt, which here has nothing
    // to open.
    press(*c, "2 OK 4 S NS OK + 1 OK TICK OK");
    press(*c, "OK");
    EXPECT_EQ(host.shownAll.size(), 1u) << "no other result of board 2: nothing to show";
    {
        auto s = store();
        s.StoreResult(bm::StoredResult{1, 6, 2, 2, 9, 15, 9, "N", "3 NT", "=", ""});
    }
    // Takes this console's board 2 away so that it can be entered afresh, now that another table
    // has a result for it.
    c->DeleteResult(2);
    // The extra OK at the end answers the prompt. 450 beats the other table's 400 for 3 NT, so the
    // only comparison is won.
    press(*c, "2 OK 4 S NS OK + 1 OK TICK OK OK");
    ASSERT_EQ(host.shownAll.size(), 2u);
    EXPECT_EQ(host.shownAll[1].Percent, "100%");
    EXPECT_EQ(host.shownAll[1].Top, "Top for NS!");
}

TEST_F(LiveTest, SkipOffersTheRoundsAlreadyScored) {
    session();
    {
        auto s = store();
        // Boards 5 to 8 are scored but rounds 1 and 2 are not, so there is no finished run from
        // the start and no question about skipping when the table is chosen.
        for (int round : {3, 4})
            for (int b : {2 * round - 1, 2 * round})
                s.StoreResult(bm::StoredResult{1, static_cast<std::int16_t>(round), 1, static_cast<std::int16_t>(b), 1,
                                               static_cast<std::int16_t>(round + 1), 1, "N", "P", "-7", ""});
    }
    SetShowResultsSetting(false);
    auto c = startLive();
    // Plays both boards of round 1, then TICK goes on to round 2, the last one before the rounds
    // already stored.
    press(*c, "1 OK OK OK OK OK 1 OK PASS OK OK OK 2 OK PASS OK OK OK TICK");
    ASSERT_EQ(c->CurrentRound, 2);
    press(*c, "3 OK PASS OK OK OK 4 OK PASS OK OK OK");
    ASSERT_EQ(c->Mode(), EndOfRoundDisplay);
    host.skipAnswer = 5;
    c->mnuDirSkip();
    // The list holds the scored rounds 3 and 4 and then round 5, the first that still has boards
    // to play; round 6 isn't offered.
    ASSERT_EQ(host.skipItems.size(), 3u);
    EXPECT_EQ(host.skipItems[0], SkipItem("Round 3 (1v4, 5-6)", 3));
    // Round 5 is r = 4 in tables(): pair 1 against 2 + 4 = 6, boards 2 * 4 + 1 = 9 and 10.
    EXPECT_EQ(host.skipItems[2], SkipItem("Round 5 (1v6, 9-10)", 5));
    EXPECT_EQ(c->CurrentRound, 5);
    EXPECT_EQ(c->Mode(), RoundOverview);
    EXPECT_EQ(c->UnscoredBoardsText("Yet to score: "), "Yet to score: 9 and 10");
}
