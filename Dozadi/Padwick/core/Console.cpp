// The console's start-up, its display lines, the entry modes and the rounds.
#include "Padwick/core/Console.h"

#include "Cardlowe/model/CountedStrings.h"
#include "Padwick/core/Settings.h"
#include "platform/base/Error.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace padwick {

using namespace dz::forms;

// Moves the terminal from one entry mode to the next. ShowMode records the mode and fills the two
// display lines, and several modes pass straight on to another when they have nothing to ask.
// Form_Load clears the state and opens section and table entry, which connects to the scoring
// system; Reset and NextRound then step through TableMovement, and EnterBoardContractEntry decides
// whether a round is complete. Calls to the component here run through quietly, so a failing call
// reads as no data. Once Ended is set, ShowMode does nothing more.
SaveFileOps SaveFileOps::Default() {
    SaveFileOps ops;
    ops.Delete = [](const std::string& path) { return dz::fs::deleteFile(path); };
    ops.Write = [](const std::string& path, const std::string& bytes) { return dz::fs::writeFile(path, bytes); };
    // One rename over the old file: a reader polling the folder finds the
    // old results or the new, never none, even if the program dies here.
    ops.Rename = [](const std::string& from, const std::string& to) { return dz::fs::moveFileReplace(from, to); };
    return ops;
}

Console::Console(ConsoleHost& host, ScoringLinkFactory linkFactory)
    : host_(host), linkFactory_(std::move(linkFactory)) {
    Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    Today = [] { return dz::rt::Today(); };
    NewContractDets(std::make_shared<cContractDetails>());
}

// Catches only the component's error type; other exceptions pass through. Whatever the call
// changed before it threw stays changed, so callers give their result variables a "no answer"
// value first.
bool Console::quietly(const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const dz::com::Error&) {
        return false;
    }
}

std::string Console::Today_mmm_d_yyyy() const { return SessionDateText(Today()); }

void Console::EndProgram() {
    // Ended is set before the host is called, so a second request arriving while the window
    // unloads returns here.
    if (Ended) return;
    Ended = true;
    host_.StopTimer();
    host_.EndProgram();
}

// ---------------------------------------------------------------------------
// Start-up and the display

void Console::Form_Load() {
    CommsFolder.clear();
    ShowResultsOn = false;
    AutoOKPending = false;
    AllResults.clear();
    NewContractDets(std::make_shared<cContractDetails>());
    PlayersSent = false;
    FirstRoundNSPair = FirstRoundEWPair = 0;
    PendingBoardKey.clear();
    LeadCardEntryOn = LeadCardEntrySetting();
    TableMovement.clear();
    // Must come last: this mode connects, which fills CommsFolder and ShowResultsOn, and clearing
    // them afterwards would lose the connection's settings.
    ShowMode(SectionTableEntry);
}

// Makes dets the record being entered; it must not be null. The old record is unhooked first
// because others may still hold it, and a later change to it would otherwise overwrite the
// contract line of the new one.
void Console::NewContractDets(std::shared_ptr<cContractDetails> dets) {
    if (ContractDets) ContractDets->Changed = nullptr;
    ContractDets = std::move(dets);
    ContractDets->Changed = [this] { ContractDets_Changed(); };
}

void Console::ContractDets_Changed() {
    // Only board and contract entry shows the contract on the second line; in other modes that
    // line holds something else and must not be overwritten.
    if (mode_ != BoardContractEntry) return;
    lines_[1].Input = ContractDets->ToString(true);
    Redraw();
}

std::string Console::DisplayText(int line) const {
    const LineState& l = lines_[line];
    if (line == 0 && mode_ == RoundOverview && l.TakesInput) {
        const bool here = inputLine_ == 0;
        return "NS: " + l.Input + (here && !TypingEWPair ? "_" : "") + ", EW: " + EWPairText +
               (here && TypingEWPair ? "_" : "");
    }
    std::string input = l.Input;
    // The lead card is kept as suit and rank, not in the line's Input, so it is put together here
    // on each draw.
    if (line == 0 && mode_ == LeadCardPrompt) input = LeadSuit + LeadRank;
    return l.Prompt + " " + input + (inputLine_ == line && l.TakesInput ? "_" : "");
}

void Console::Redraw() { host_.Redraw(); }

// Replaces both lines at once: p is the prompt, a the alignment, t whether the line takes input,
// and i its starting input. With pad, the shorter prompt is filled with spaces, so "Score:" gains
// one space beside "Brd 12:" and both values start after the same number of characters.
void Console::SetDisplayLines(std::string p0, std::string p1, std::int16_t a0, std::int16_t a1, bool t0, bool t1,
                              std::string i0, std::string i1, bool pad) {
    if (pad) {
        const std::size_t n = std::max(p0.size(), p1.size());
        p0.resize(n, ' ');
        p1.resize(n, ' ');
    }
    lines_[0] = LineState{std::move(p0), a0, std::move(i0), t0};
    lines_[1] = LineState{std::move(p1), a1, std::move(i1), t1};
    SetInputLine(t0 ? 0 : 1);
}

void Console::SetInputLine(int line) {
    inputLine_ = line;
    Redraw();
}

void Console::StartAutoOK(int seconds) {
    AutoOKPending = true;
    host_.StartTimer(seconds * 1000);
}

// The timer is stopped on its first tick, so each start gives one automatic OK at most. The flag
// is cleared before OK_Click because the OK may lead to a mode that arms it again, and clearing it
// afterwards would cancel that new one.
void Console::TimerTick() {
    host_.StopTimer();
    if (AutoOKPending) {
        AutoOKPending = false;
        OK_Click();
    }
}

// ---------------------------------------------------------------------------
// Modes

void Console::ShowMode(EntryMode mode) {
    if (Ended) return;
    // Set before the switch, since a case may call ShowMode again to pass on to another mode; the
    // inner call's mode must be the one that remains.
    mode_ = mode;
    switch (mode) {
    case SectionTableEntry: {
        CurrentSection = 1;
        const std::int16_t sections = ConnectToScoringSystem();
        // Connecting can end the program from one of its dialogs, and then no display must be set
        // up.
        if (Ended) return;
        mode_ = SectionTableEntry;
        // With exactly one section there is nothing to choose, so the cursor starts on the table
        // line. A count of 0, when the sections are unknown, still lets the section be stepped.
        SetDisplayLines(sections == 1 ? "Section A" : "Section A (+/-)", "Table", 0, 0, sections != 1, true, "",
                        "", false);
        break;
    }
    case NorthSouthPlayersEntry:
        if (TableMovement.empty()) return ShowMode(EndOfCompetitionDisplay);
        // Players are asked for by the pairs of round 1. A pair of 0 or -1 has no known number, so
        // that side is passed over.
        if (TableMovement[0].NSPair > 0) ShowPlayerEntry("N", "S");
        else ShowMode(EastWestPlayersEntry);
        break;
    case EastWestPlayersEntry:
        if (!TableMovement.empty() && TableMovement[0].EWPair > 0) {
            ShowPlayerEntry("E", "W");
        } else {
            // With no east-west pair to ask for, the round 1 pairs are stored here, before the
            // overview, so that north and south's numbers are still saved.
            StoreRoundOnePairs();
            ShowMode(RoundOverview);
        }
        break;
    case RoundOverview: EnterRoundOverview(); break;
    case BoardContractEntry: EnterBoardContractEntry(); break;
    case LeadCardPrompt: {
        LeadSuit.clear();
        LeadRank.clear();
        if (Live()) {
            std::optional<BridgeMateResultData> stored;
            quietly([&] {
                stored = ScoringLink->GetResult(CurrentSection, ContractDets->BoardNumber, CurrentRound,
                                                ContractDets->NSPairNo, ContractDets->EWPairNo);
            });
            // The stored card is offered only if it equals the one already in ContractDets. The
            // inputs below stay empty because DisplayText reads LeadSuit and LeadRank.
            if (stored && stored->LeadCard == ContractDets->LeadCard) SetLeadCardFromText(stored->LeadCard);
        }
        SetDisplayLines("Lead:", "", 0, 0, true, false, "", "", false);
        break;
    }
    case ResultEntry: {
        std::string prefill;
        if (Live()) {
            std::optional<BridgeMateResultData> stored;
            quietly([&] {
                stored = ScoringLink->GetResult(CurrentSection, ContractDets->BoardNumber, CurrentRound,
                                                ContractDets->NSPairNo, ContractDets->EWPairNo);
            });
            if (stored) {
                // The stored tricks are offered only when the stored contract reads the same as
                // the one just entered; tricks made in a different contract would be a misleading
                // default.
                cContractDetails scratch;
                scratch.FromResultData(*stored, false);
                if (scratch.ToString(false) == ContractDets->ToString(false))
                    prefill = dz::rt::Trim(scratch.TricksString());
            }
        }
        SetDisplayLines("Result", "", 0, 0, true, false, prefill, "", false);
        break;
    }
    case VerificationDisplay:
        SetDisplayLines("Verification", "by East", 2, 2, false, false, "", "", false);
        StartAutoOK(1);
        break;
    case ScoreDisplay:
        SetDisplayLines("Brd " + std::to_string(ContractDets->BoardNumber) + ":", "Score:", 0, 0, false, false,
                        ContractDets->ToString(true), std::to_string(ContractDets->ScoreForNS()), true);
        break;
    case ShowAllPrompt: {
        // Stays 0 without a link, without a last result or when the call fails, and the display
        // then says the board is played for the first time.
        std::size_t count = 0;
        if (Live() && LastResult)
            quietly([&] {
                count = ScoringLink
                            ->GetBoardResults(CurrentSection, LastResult->BoardNumber, LastResult->NSPairNo,
                                              LastResult->EWPairNo)
                            .size();
            });
        if (count >= 1) SetDisplayLines("Show all", "Results?", 2, 2, false, false, "", "", false);
        else SetDisplayLines("1st time", "Played", 2, 2, false, false, "", "", false);
        break;
    }
    case EndOfRoundDisplay:
        SetDisplayLines("End Of", "Round", 2, 2, false, false, "", "", false);
        StartAutoOK(5);
        break;
    case EndOfCompetitionDisplay:
        SetDisplayLines("End Of", "Competition", 2, 2, false, false, "", "", false);
        break;
    case SkipRoundPrompt:
        SetDisplayLines("Skip to", "next round?", 2, 2, false, false, "", "", false);
        break;
    case ShutDownMode: EndProgram(); break;
    }
}

void Console::ShowPlayerEntry(const std::string& a, const std::string& b) {
    std::string i0, i1;
    if (Live()) {
        std::int32_t n0 = 0, n1 = 0;
        // Two separate calls, so that a failure for one seat does not lose the other's number. A
        // number of 0 leaves the input blank.
        quietly([&] { n0 = ScoringLink->GetPlayerNumber(CurrentSection, CurrentTable, a); });
        quietly([&] { n1 = ScoringLink->GetPlayerNumber(CurrentSection, CurrentTable, b); });
        if (n0 > 0) i0 = std::to_string(n0);
        if (n1 > 0) i1 = std::to_string(n1);
    }
    SetDisplayLines(a, b, 0, 0, true, true, i0, i1, false);
}

void Console::StoreRoundOnePairs() {
    if (TableMovement.empty()) return;
    FirstRoundNSPair = TableMovement[0].NSPair;
    FirstRoundEWPair = TableMovement[0].EWPair;
    // Forces the player numbers out with the save that follows, even if an earlier set was already
    // sent.
    PlayersSent = false;
    SaveResults();
}

// Rounds count from 1 while the vector counts from 0. A round outside the movement yields an open
// record instead of an error.
RoundRecord Console::CurrentRoundRecord() const {
    if (CurrentRound >= 1 && CurrentRound <= static_cast<int>(TableMovement.size()))
        return TableMovement[CurrentRound - 1];
    return OpenRoundRecord();
}

ResultList Console::CurrentRoundResults() const {
    ResultList out;
    for (const auto& item : AllResults)
        if (item.second->Round == CurrentRound) out.push_back(item);
    return out;
}

std::string Console::RoundBoardsText(std::int16_t round) const {
    if (round < 1 || round > static_cast<int>(TableMovement.size())) return {};
    return RoundBoardList(TableMovement[round - 1]).ToPrettyString();
}

void Console::EnterRoundOverview() {
    // In a fixed movement a pair of 0 means the table sits out, so those rounds are stepped over;
    // running past the last one ends the competition. A pair of -1 is not skipped, as it stands
    // for one still to be typed.
    if (MovementFixed) {
        while (CurrentRound >= 1 && CurrentRound <= static_cast<int>(TableMovement.size()) &&
               (TableMovement[CurrentRound - 1].NSPair == 0 || TableMovement[CurrentRound - 1].EWPair == 0))
            ++CurrentRound;
        if (CurrentRound > static_cast<int>(TableMovement.size())) return ShowMode(EndOfCompetitionDisplay);
    }
    const RoundRecord rec = CurrentRoundRecord();
    std::string p1 = RoundBoardsText(CurrentRound);
    bool t1 = false;
    if (dz::rt::Trim(rec.Boards).empty()) {
        p1 = "Boards:";
        t1 = true;
    }
    // The pairs must be typed. Numbers already in ContractDets are offered again, while
    // NextRound's -1 leaves both blank. The prompt is empty because DisplayText writes the "NS:"
    // and "EW:" labels itself.
    if (rec.NSPair == -1) {
        TypingEWPair = false;
        EWPairText.clear();
        std::string ns = ContractDets->NSPairNo > 0 ? std::to_string(ContractDets->NSPairNo) : "";
        if (ContractDets->EWPairNo > 0) EWPairText = std::to_string(ContractDets->EWPairNo);
        SetDisplayLines("", p1, 2, 2, true, t1, ns, "", false);
    } else {
        ContractDets->NSPairNo = rec.NSPair;
        ContractDets->EWPairNo = rec.EWPair;
        SetDisplayLines("NS: " + std::to_string(rec.NSPair) + ", EW: " + std::to_string(rec.EWPair), p1, 2, 2,
                        false, t1, "", "", false);
    }
}

void Console::EnterBoardContractEntry() {
    // The round is complete when it has as many results as boards: with 2 boards, 1 result asks
    // for another board and 2 results finish the round. An empty board list counts as complete at
    // once.
    if (CurrentRoundResults().size() < static_cast<std::size_t>(BoardsThisRound.Count())) {
        ContractDets->Clear();
        mode_ = BoardContractEntry;
        SetDisplayLines("Board", "Contract", 0, 0, true, true, "", "", false);
        // A key kept from before this mode is replayed now, after Clear and SetDisplayLines, which
        // would have wiped it. "=" goes through the button handler; other text becomes the start
        // of the board number. It is cleared first so that it cannot be replayed twice.
        if (PendingBoardKey == "=") {
            PendingBoardKey.clear();
            ButtonClick(Button::Equals);
        } else if (!PendingBoardKey.empty()) {
            lines_[0].Input = PendingBoardKey;
            PendingBoardKey.clear();
            ContractDets->BoardNumber = DigitsValue(lines_[0].Input);
            Redraw();
        }
    } else {
        // A leftover key must not turn up as the first board number of the next round.
        PendingBoardKey.clear();
        if (MovementFixed && CurrentRound == static_cast<int>(TableMovement.size()))
            ShowMode(EndOfCompetitionDisplay);
        else
            ShowMode(EndOfRoundDisplay);
    }
}

// ---------------------------------------------------------------------------
// Rounds

void Console::NextRound() {
    // Finds the next round the table plays. If round 2 has pairs 0 and 4, the step from round 1
    // goes on to round 3. A movement that is not fixed grows by one open record when it runs out,
    // which must hold no 0 pair or the loop would not end.
    for (;;) {
        ++CurrentRound;
        if (CurrentRound > static_cast<int>(TableMovement.size())) {
            if (MovementFixed) return ShowMode(EndOfCompetitionDisplay);
            TableMovement.push_back(OpenRoundRecord());
        }
        // Taken after push_back, which may move the vector's storage and leave an earlier
        // reference dangling.
        const RoundRecord& rec = TableMovement[CurrentRound - 1];
        if (rec.NSPair != 0 && rec.EWPair != 0) break;
    }
    const RoundRecord rec = TableMovement[CurrentRound - 1];
    ContractDets->Round = CurrentRound;
    ContractDets->NSPairNo = -1;
    ContractDets->EWPairNo = -1;
    host_.SetCaption("Padwick.  Table " + std::to_string(CurrentTable) + ", Round " + std::to_string(CurrentRound));
    // Needed before ShowMode, because board entry compares this list with the results to see
    // whether the round is over.
    BoardsThisRound = RoundBoardList(rec);
    if (CurrentRound == 1) {
        host_.SetBackRoundEnabled(false);
        if (rec.NSPair > 0) FirstRoundNSPair = rec.NSPair;
        if (rec.EWPair > 0) FirstRoundEWPair = rec.EWPair;
        ShowMode(NorthSouthPlayersEntry);
    } else {
        host_.SetBackRoundEnabled(true);
        ShowMode(RoundOverview);
    }
}

void Console::Reset() {
    AllResults.clear();
    NewContractDets(std::make_shared<cContractDetails>());
    // Decided before the open record is added below; afterwards the movement is never empty and
    // would always look fixed.
    MovementFixed = !TableMovement.empty();
    if (TableMovement.empty()) TableMovement.push_back(OpenRoundRecord());
    CurrentRound = 0;
    if (Live()) {
        std::int16_t n = 0;
        quietly([&] { n = ScoringLink->FirstUnscoredRound(CurrentSection, CurrentTable, 0); });
        // n is the first round without results. For n = 4 the text speaks of the first 3 rounds,
        // and Yes sets CurrentRound to 3, which NextRound raises to 4. A failed call leaves 0 and
        // asks nothing.
        if (n > 1) {
            std::string text = "Results are already in for the first ";
            text += n == 2 ? std::string("round") : std::to_string(n - 1) + " rounds";
            text += ".  Would you like to skip to round " + std::to_string(n) + "?";
            if (MsgBox(text, vbExclamation | vbYesNo, "Some scores already in") == vbYes)
                CurrentRound = static_cast<std::int16_t>(n - 1);
        }
    }
    NextRound();
}

// Looks for each board among this console's results first and asks the component only for the
// rest. An unknown round, an empty board list, a missing link or a failed call all answer false,
// so doubt counts as not fully scored.
bool Console::RoundFullyScored(std::int16_t round) {
    if (round < 1 || round > static_cast<int>(TableMovement.size())) return false;
    const cIntegerList boards = RoundBoardList(TableMovement[round - 1]);
    if (boards.IsEmpty()) return false;
    for (std::int16_t board : boards.items()) {
        const std::string key = cardlowe::BoardKey(board, 0, 1);
        bool found = std::any_of(AllResults.begin(), AllResults.end(), [&](auto& r) { return r.first == key; });
        if (found) continue;
        if (!Live()) return false;
        bool has = false;
        if (!quietly([&] { has = ScoringLink->BoardHasResult(CurrentSection, CurrentTable, round, board); }))
            return false;
        if (!has) return false;
    }
    return true;
}

} // namespace padwick
