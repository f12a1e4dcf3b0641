// The table terminal's logic without a window: the entry state machine that
// the keypad, the keyboard, the automatic OK and the menus drive, the
// movement of the chosen table, the delivery of results (results file or the
// interface component) and the director's commands. The window forwards its
// events here and draws the two display lines it gives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Padwick/core/Movement.h"
#include "Padwick/core/ResultsFile.h"
#include "Padwick/core/ScoringLink.h"
#include "Padwick/core/cContractDetails.h"
#include "shared/IntegerList.h"

namespace padwick {

enum EntryMode : int {
    SectionTableEntry = 0,
    NorthSouthPlayersEntry = 1,
    EastWestPlayersEntry = 2,
    RoundOverview = 3,
    BoardContractEntry = 4,
    LeadCardPrompt = 5,
    ResultEntry = 6,
    VerificationDisplay = 7,
    ScoreDisplay = 8,
    ShowAllPrompt = 9,
    EndOfRoundDisplay = 10,
    EndOfCompetitionDisplay = 11,
    SkipRoundPrompt = 12,
    ShutDownMode = 13,
};

// The keypad's buttons.
enum class Button {
    Clubs, Diamonds, Hearts, Spades, NoTrump,
    Plus, Minus, Pass, Equals, Redouble, Double,
    NS, EW, Cancel, OK,
};

struct LineState {
    std::string Prompt;
    std::int16_t Alignment = 0; // 0 left, 2 centred
    std::string Input;
    bool TakesInput = false;
};

struct SetupOutcome {
    bool Cancelled = true;
    bool AnyChanges = false;
};

// The director menu items whose state the pop-up refreshes.
struct DirectorMenuState {
    bool DeleteEnabled = false;
    bool UnscoredEnabled = false;
    bool ArbitralEnabled = false;
};

// What the all-results window shows.
struct ShowAllReport {
    std::string Caption;
    std::string Result;
    std::string Score;
    std::string Percent;
    std::string Top;          // "Top for NS!", "Top for EW!" or ""
    std::vector<std::array<std::string, 4>> Rows; // NS, EW, Result, Score
    bool Show = false;        // false: nothing to show
};
ShowAllReport BuildShowAll(const cContractDetails& ours, const std::vector<BridgeMateResultData>& others);

// One item of the skip list: its text and its round.
using SkipItem = std::pair<std::string, std::int16_t>;

// What the console needs of its window and dialogs.
class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;
    virtual void Redraw() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void StartTimer(int milliseconds) = 0;
    virtual void StopTimer() = 0;
    virtual void FocusOK() = 0;
    // Unloads the window; the program ends.
    virtual void EndProgram() = 0;
    virtual void SetBackRoundEnabled(bool on) = 0;
    virtual void PopupDirectorMenu(const DirectorMenuState& state) = 0;
    // The movement worked out from the director's numbers; nothing when cancelled.
    virtual std::optional<std::vector<RoundRecord>> AskMovementBasics(std::int16_t table) = 0;
    virtual SetupOutcome ShowSetup(bool directLinkPossible, bool warnBeforeChanging) = 0;
    virtual void ShowAllResults(const ShowAllReport& report) = 0;
    // The password typed; nothing when cancelled.
    virtual std::optional<std::string> AskDirectorPassword() = 0;
    virtual void ShowSetDirectorPassword() = 0;
    virtual std::optional<std::int16_t> AskSkipRound(const std::vector<SkipItem>& items) = 0;
    virtual std::optional<std::int16_t> AskBoardToDelete(const std::vector<std::int16_t>& boards) = 0;
    virtual void ShowHelp(int command) = 0;
};

// The file operations of a save, replaceable so that a failing step can be
// shown. Rename replaces an existing target in one step.
struct SaveFileOps {
    std::function<bool(const std::string&)> Delete;
    std::function<bool(const std::string&, const std::string&)> Write;
    std::function<bool(const std::string&, const std::string&)> Rename;
    static SaveFileOps Default();
};

class Console {
public:
    Console(ConsoleHost& host, ScoringLinkFactory linkFactory);

    // ---- start-up and events ----
    void Form_Load();
    void ButtonClick(Button button);
    void NumberButtonClick(int digit);
    // A typed character (the window's key preview).
    void KeyPress(int keyAscii);
    // A released key: Delete, F1, F12.
    void KeyUp(int keyCode);
    void TimerTick();

    // ---- menus ----
    void mnuInfoStatus();
    void mnuInfoNext();
    void mnuReset();
    void mnuArbitral();
    void mnuDelete();
    void mnuView();
    void mnuUnscored();
    void mnuDirSkip();
    void mnuBackRound();
    void mnuSetup();
    void mnuDirSetPassword();
    void mnuDiag();
    void mnuHelpContents();
    void mnuHelpIndex();

    // ---- the display ----
    std::string DisplayText(int line) const;
    std::int16_t DisplayAlignment(int line) const { return lines_[line].Alignment; }
    EntryMode Mode() const { return mode_; }
    int InputLine() const { return inputLine_; }
    const LineState& Line(int line) const { return lines_[line]; }

    // ---- used by the dialogs ----
    // OK of the password dialog: false keeps it open (the two differ).
    static bool SetDirectorPasswordOK(const std::string& newPassword, const std::string& repeat);
    std::vector<SkipItem> SkipListItems(std::int16_t first, std::int16_t last) const;
    void DeleteResult(std::int16_t board);

    // ---- information texts ----
    std::string StatusText();
    std::string SettingsAndResultsText(bool allRounds) const;
    std::string UnscoredBoardsText(const std::string& prefix);
    std::int16_t NextUnscoredBoard() const;
    static std::string PairText(std::int16_t recorded, std::int16_t entered);
    std::string MovementSourceText() const;

    // ---- state, for the window and for tests ----
    std::int16_t CurrentSection = 1;
    std::int16_t CurrentTable = 0;
    std::int16_t CurrentRound = 0;
    std::vector<RoundRecord> TableMovement; // round r at index r - 1
    bool MovementFixed = false;
    std::vector<std::int16_t> TablesPerSection;
    std::shared_ptr<IScoringLink> ScoringLink;
    std::string CommsFolder;
    std::string InfoFilePath;
    std::string ResultsPath;
    std::string TempResultsPath;
    bool LeadCardEntryOn = false;
    bool ShowResultsOn = false;
    bool PlayersSent = false;
    std::int32_t PlayerNorth = 0, PlayerSouth = 0, PlayerEast = 0, PlayerWest = 0;
    std::int16_t FirstRoundNSPair = 0, FirstRoundEWPair = 0;
    std::string LeadSuit, LeadRank;
    std::string EWPairText;
    bool TypingEWPair = false;
    std::string PendingBoardKey;
    bool AutoOKPending = false;
    ResultList AllResults;
    std::shared_ptr<cContractDetails> ContractDets;
    std::shared_ptr<cContractDetails> LastResult;
    cIntegerList BoardsThisRound;
    bool Ended = false;

    // The pause between attempts to send results (tests count it instead).
    std::function<void(int milliseconds)> Sleep;
    SaveFileOps FileOps = SaveFileOps::Default();
    // Today, as an OLE date (the runtime's clock unless set).
    std::function<double()> Today;

    // ---- procedures (public for tests and the window) ----
    std::int16_t ConnectToScoringSystem();
    std::int16_t OpenTodaysSessionDatabase();
    void LoadTableMovement();
    void Reset();
    void NextRound();
    void ShowMode(EntryMode mode);
    void SaveResults();
    bool CheckDirectorPassword();
    bool RoundFullyScored(std::int16_t round);
    std::string RoundBoardsText(std::int16_t round) const;
    RoundRecord CurrentRoundRecord() const;
    ResultList CurrentRoundResults() const;
    bool Live() const { return ScoringLink != nullptr; }

private:
    void OK_Click();
    void Cancel_Click();
    void SetDisplayLines(std::string p0, std::string p1, std::int16_t a0, std::int16_t a1, bool t0, bool t1,
                         std::string i0, std::string i1, bool pad);
    void SetInputLine(int line);
    void Redraw();
    void ShowPlayerEntry(const std::string& a, const std::string& b);
    void StoreRoundOnePairs();
    void DigitKey(int digit);
    void DenominationKey(const std::string& letter);
    void BackspaceKey(EntryMode fallback);
    void AppendInput(char c, int maximum);
    void SectionStep(int step);
    std::int16_t LineNumber(int line) const;
    std::int32_t LineNumber32(int line) const;
    static std::int16_t DigitsValue(const std::string& text);
    bool ContractLineActive() const;
    bool ExpectingDenomination() const;
    bool LeadComplete() const;
    void SetLeadCardFromText(const std::string& text);
    void StartAutoOK(int seconds);
    void ContractDets_Changed();
    void NewContractDets(std::shared_ptr<cContractDetails> dets);
    void EnterRoundOverview();
    void EnterBoardContractEntry();
    void OKRoundOverview();
    void OKBoardContractEntry();
    void StoreResult();
    void ShowStatus();
    void EndProgram();
    int SectionCount() const { return static_cast<int>(TablesPerSection.size()); }
    std::string Today_mmm_d_yyyy() const;
    void ReadInfoFileSectionsIntoState();
    void ReadInfoFileTableIntoState();
    void SendResultsToDatabase();
    void SaveResultsToFile();
    // A failing call of the component outside the sending of results answers
    // nothing: these run it and report whether it succeeded.
    bool quietly(const std::function<void()>& call);

    ConsoleHost& host_;
    ScoringLinkFactory linkFactory_;
    EntryMode mode_ = SectionTableEntry;
    int inputLine_ = 0;
    std::array<LineState, 2> lines_;
};

} // namespace padwick
