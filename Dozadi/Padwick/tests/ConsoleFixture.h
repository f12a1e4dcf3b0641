// A console driven without a window: a host that records what the window
// would show, a fresh prefix, today's date fixed at 17 December 2026, and
// key sequences written as words.
#pragma once

#include "Padwick/core/Console.h"
#include "Padwick/core/Settings.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/fs/Files.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/TempPrefix.h"
#include "shared/LegacySettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace padwick::testing {

// Returns the file's bytes unchanged: binary mode keeps line ends as stored, so the movement
// reader sees what is on disk. DOZADI_TEST_DATA must be set, because a std::string cannot be built
// from a null pointer. A file that cannot be opened gives an empty string, not an error.
inline std::string testData(const std::string& name) {
    std::ifstream in(std::string(std::getenv("DOZADI_TEST_DATA")) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stands in for the window in both directions. Calls that only show something are counted or
// stored, and calls that ask something return whatever the test put in the matching field
// beforehand. The optional answers start as nullopt, so an unprepared question comes back
// unanswered.
struct FakeHost : ConsoleHost {
    std::string caption;
    int timerMs = 0;
    bool timerOn = false;
    bool ended = false;
    bool backRoundEnabled = true;
    int redraws = 0;
    int focusOK = 0;
    std::optional<DirectorMenuState> popup;
    std::optional<std::vector<RoundRecord>> movementBasics;
    int movementBasicsAsked = 0;
    std::function<SetupOutcome(bool, bool)> setup;
    std::vector<ShowAllReport> shownAll;
    std::optional<std::string> password;
    int passwordAsked = 0;
    int setPasswordShown = 0;
    std::optional<std::int16_t> skipAnswer;
    std::vector<SkipItem> skipItems;
    std::optional<std::int16_t> deleteAnswer;
    std::vector<std::int16_t> deleteBoards;
    std::vector<int> help;

    void Redraw() override { ++redraws; }
    void SetCaption(const std::string& c) override { caption = c; }
    // No time passes here: the tick happens only when the test presses "TICK". timerMs keeps the
    // last interval after StopTimer, so timerOn is the field that tells whether the timer runs.
    void StartTimer(int ms) override {
        timerMs = ms;
        timerOn = true;
    }
    void StopTimer() override { timerOn = false; }
    void FocusOK() override { ++focusOK; }
    void EndProgram() override { ended = true; }
    void SetBackRoundEnabled(bool on) override { backRoundEnabled = on; }
    void PopupDirectorMenu(const DirectorMenuState& s) override { popup = s; }
    std::optional<std::vector<RoundRecord>> AskMovementBasics(std::int16_t) override {
        ++movementBasicsAsked;
        return movementBasics;
    }
    // An empty std::function throws when called, so a test that sets no handler gets a default
    // SetupOutcome.
    SetupOutcome ShowSetup(bool d, bool w) override { return setup ? setup(d, w) : SetupOutcome{}; }
    void ShowAllResults(const ShowAllReport& r) override { shownAll.push_back(r); }
    std::optional<std::string> AskDirectorPassword() override {
        ++passwordAsked;
        return password;
    }
    void ShowSetDirectorPassword() override { ++setPasswordShown; }
    // The offered list replaces the previous one, unlike shownAll and help, which collect one
    // entry per call.
    std::optional<std::int16_t> AskSkipRound(const std::vector<SkipItem>& items) override {
        skipItems = items;
        return skipAnswer;
    }
    std::optional<std::int16_t> AskBoardToDelete(const std::vector<std::int16_t>& boards) override {
        deleteBoards = boards;
        return deleteAnswer;
    }
    void ShowHelp(int command) override { help.push_back(command); }
};

// Presses keys written as words: "OK", "CANCEL", digits ("12" presses 1 then
// 2 on the keypad), "C" "D" "H" "S" "NT" "X" "XX" "NS" "EW" "+" "-" "="
// "PASS", "TICK" (the timer), and "k:text" for typed characters.
inline void press(Console& c, const std::string& words) {
    std::istringstream in(words);
    std::string w;
    // Extraction splits at white space, so "k:" text cannot hold a space, and an empty string
    // presses nothing; a step with empty keys thus checks the display as it stands. The fixed
    // words are compared first and the rest is taken as digits without a check, so a mistyped word
    // is sent on as numbers.
    while (in >> w) {
        if (w == "OK") c.ButtonClick(Button::OK);
        else if (w == "CANCEL") c.ButtonClick(Button::Cancel);
        else if (w == "TICK") c.TimerTick();
        else if (w == "C") c.ButtonClick(Button::Clubs);
        else if (w == "D") c.ButtonClick(Button::Diamonds);
        else if (w == "H") c.ButtonClick(Button::Hearts);
        else if (w == "S") c.ButtonClick(Button::Spades);
        else if (w == "NT") c.ButtonClick(Button::NoTrump);
        else if (w == "X") c.ButtonClick(Button::Double);
        else if (w == "XX") c.ButtonClick(Button::Redouble);
        else if (w == "NS") c.ButtonClick(Button::NS);
        else if (w == "EW") c.ButtonClick(Button::EW);
        else if (w == "+") c.ButtonClick(Button::Plus);
        else if (w == "-") c.ButtonClick(Button::Minus);
        else if (w == "=") c.ButtonClick(Button::Equals);
        else if (w == "PASS") c.ButtonClick(Button::Pass);
        else if (w.rfind("k:", 0) == 0)
            for (char ch : w.substr(2)) c.KeyPress(ch);
        else
            for (char ch : w) c.NumberButtonClick(ch - '0');
    }
}

// Owns the surroundings of one console for one test. A test calls fileMode and then start; the
// console works with host and its Sleep captures this fixture, so it must be destroyed before the
// fixture is, as a local variable of the test body is.
class ConsoleTestBase : public ::testing::Test {
protected:
    static constexpr const char* kFolder = "C:\\Comms";

    ConsoleTestBase() : script(false) {
        // Half a day added to the date serial makes it noon. Members are built before this body
        // runs, so the prefix is in place when the folder is made.
        dz::rt::setClockForTesting(dz::rt::DateSerial(2026, 12, 17) + 0.5);
        dz::fs::makeFolders(kFolder);
    }
    // The clock is set through a free function and would outlive the fixture, so it is released
    // for the next test.
    ~ConsoleTestBase() override { dz::rt::setClockForTesting(std::nullopt); }

    // File mode with the communications folder set (and today's movement
    // file when one is named).
    void fileMode(const std::string& infoFile = "") {
        SetLinkType(3);
        SetCommsFolderSetting(kFolder);
        // The name carries the date fixed in the constructor; change one and the other has to
        // follow, or the file is no longer today's.
        if (!infoFile.empty()) dz::fs::writeFile(std::string(kFolder) + "\\Dec 17, 2026.qzInf", testData(infoFile));
    }

    std::unique_ptr<Console> start(ScoringLinkFactory factory = nullptr) {
        auto c = std::make_unique<Console>(host, std::move(factory));
        // Replaced before Form_Load, so that a wait during loading is recorded too and does not
        // hold up the test.
        c->Sleep = [this](int ms) { sleeps.push_back(ms); };
        c->Form_Load();
        return c;
    }

    std::pair<std::string, std::string> lines(const Console& c) const { return {c.DisplayText(0), c.DisplayText(1)}; }

    dz::testing::TempPrefix prefix;
    dz::forms::testing::ScriptedResponder script;
    FakeHost host;
    std::vector<int> sleeps;
};

} // namespace padwick::testing
