#include "Padwick/core/Console.h"

#include "Cardlowe/model/CountedStrings.h"
#include "Padwick/core/Settings.h"
#include "platform/base/Error.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace padwick {

using namespace dz::forms;

namespace {

std::string upperText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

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
    ShowMode(SectionTableEntry);
}

void Console::NewContractDets(std::shared_ptr<cContractDetails> dets) {
    if (ContractDets) ContractDets->Changed = nullptr;
    ContractDets = std::move(dets);
    ContractDets->Changed = [this] { ContractDets_Changed(); };
}

void Console::ContractDets_Changed() {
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
    if (line == 0 && mode_ == LeadCardPrompt) input = LeadSuit + LeadRank;
    return l.Prompt + " " + input + (inputLine_ == line && l.TakesInput ? "_" : "");
}

void Console::Redraw() { host_.Redraw(); }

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

std::int16_t Console::LineNumber(int line) const {
    const std::string& t = lines_[line].Input;
    if (t.empty() || t.size() > 6) return 0;
    long v = 0;
    for (char c : t) {
        if (!isDigit(c)) return 0;
        v = v * 10 + (c - '0');
    }
    return v > 32767 ? 0 : static_cast<std::int16_t>(v);
}

// Player numbers are 32-bit throughout (the model, the results file and the
// component), so their lines are read as 32-bit too.
std::int32_t Console::LineNumber32(int line) const {
    const std::string& t = lines_[line].Input;
    if (t.empty() || t.size() > 11) return 0;
    long long v = 0;
    for (char c : t) {
        if (!isDigit(c)) return 0;
        v = v * 10 + (c - '0');
    }
    return v > 2147483647LL ? 0 : static_cast<std::int32_t>(v);
}

std::int16_t Console::DigitsValue(const std::string& text) {
    long v = 0;
    bool any = false;
    for (char c : text) {
        if (!isDigit(c)) continue;
        any = true;
        v = v * 10 + (c - '0');
        if (v > 32767) return 0;
    }
    return any ? static_cast<std::int16_t>(v) : 0;
}

bool Console::ContractLineActive() const {
    return mode_ == BoardContractEntry && inputLine_ == 1 && lines_[1].TakesInput;
}

bool Console::ExpectingDenomination() const {
    return mode_ == LeadCardPrompt || (ContractLineActive() && !ContractDets->DenominationSet());
}

bool Console::LeadComplete() const { return !LeadSuit.empty() && !LeadRank.empty(); }

void Console::SetLeadCardFromText(const std::string& text) {
    std::string t = upperText(text);
    for (char s : {'C', 'D', 'H', 'S'}) {
        auto at = t.find(s);
        if (at != std::string::npos) {
            LeadSuit = std::string(1, s);
            LeadRank = t.substr(0, at) + t.substr(at + 1);
            return;
        }
    }
    LeadSuit.clear();
    LeadRank = t;
}

void Console::StartAutoOK(int seconds) {
    AutoOKPending = true;
    host_.StartTimer(seconds * 1000);
}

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
    mode_ = mode;
    switch (mode) {
    case SectionTableEntry: {
        CurrentSection = 1;
        const std::int16_t sections = ConnectToScoringSystem();
        if (Ended) return;
        mode_ = SectionTableEntry;
        SetDisplayLines(sections == 1 ? "Section A" : "Section A (+/-)", "Table", 0, 0, sections != 1, true, "",
                        "", false);
        break;
    }
    case NorthSouthPlayersEntry:
        if (TableMovement.empty()) return ShowMode(EndOfCompetitionDisplay);
        if (TableMovement[0].NSPair > 0) ShowPlayerEntry("N", "S");
        else ShowMode(EastWestPlayersEntry);
        break;
    case EastWestPlayersEntry:
        if (!TableMovement.empty() && TableMovement[0].EWPair > 0) {
            ShowPlayerEntry("E", "W");
        } else {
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
    PlayersSent = false;
    SaveResults();
}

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
    if (CurrentRoundResults().size() < static_cast<std::size_t>(BoardsThisRound.Count())) {
        ContractDets->Clear();
        mode_ = BoardContractEntry;
        SetDisplayLines("Board", "Contract", 0, 0, true, true, "", "", false);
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
    for (;;) {
        ++CurrentRound;
        if (CurrentRound > static_cast<int>(TableMovement.size())) {
            if (MovementFixed) return ShowMode(EndOfCompetitionDisplay);
            TableMovement.push_back(OpenRoundRecord());
        }
        const RoundRecord& rec = TableMovement[CurrentRound - 1];
        if (rec.NSPair != 0 && rec.EWPair != 0) break;
    }
    const RoundRecord rec = TableMovement[CurrentRound - 1];
    ContractDets->Round = CurrentRound;
    ContractDets->NSPairNo = -1;
    ContractDets->EWPairNo = -1;
    host_.SetCaption("Padwick.  Table " + std::to_string(CurrentTable) + ", Round " + std::to_string(CurrentRound));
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
    MovementFixed = !TableMovement.empty();
    if (TableMovement.empty()) TableMovement.push_back(OpenRoundRecord());
    CurrentRound = 0;
    if (Live()) {
        std::int16_t n = 0;
        quietly([&] { n = ScoringLink->FirstUnscoredRound(CurrentSection, CurrentTable, 0); });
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

// ---------------------------------------------------------------------------
// Keys

void Console::ButtonClick(Button button) {
    if (Ended) return;
    switch (button) {
    case Button::OK: OK_Click(); return;
    case Button::Cancel: Cancel_Click(); return;
    case Button::Clubs: DenominationKey("C"); break;
    case Button::Diamonds: DenominationKey("D"); break;
    case Button::Hearts: DenominationKey("H"); break;
    case Button::Spades: DenominationKey("S"); break;
    case Button::NoTrump:
        if (ContractLineActive()) ContractDets->SetDenomination("N");
        break;
    case Button::Double:
        if (ContractLineActive()) ContractDets->SetDoubled(false);
        break;
    case Button::Redouble:
        if (ContractLineActive()) ContractDets->SetDoubled(true);
        break;
    case Button::NS:
        if (ContractLineActive()) ContractDets->SetDeclarerIsNS(true);
        break;
    case Button::EW:
        if (ContractLineActive()) ContractDets->SetDeclarerIsNS(false);
        break;
    case Button::Pass:
        if (mode_ == LeadCardPrompt) {
            LeadRank = "K";
            Redraw();
        } else if (ContractLineActive()) {
            ContractDets->SetPassedOut();
        }
        break;
    case Button::Plus:
        if (mode_ == SectionTableEntry) SectionStep(1);
        else if (mode_ == ResultEntry && lines_[0].Input.empty()) AppendInput('+', 0);
        else if (mode_ == LeadCardPrompt) {
            LeadRank = "J";
            Redraw();
        }
        break;
    case Button::Minus:
        if (mode_ == SectionTableEntry) SectionStep(-1);
        else if (mode_ == ResultEntry && lines_[0].Input.empty()) AppendInput('-', 0);
        else if (mode_ == RoundOverview && inputLine_ == 1 && lines_[1].TakesInput) {
            const std::string& t = lines_[1].Input;
            if (!t.empty() && t.find('-') == std::string::npos) AppendInput('-', 0);
        } else if (mode_ == LeadCardPrompt) {
            LeadRank = "Q";
            Redraw();
        }
        break;
    case Button::Equals:
        if (mode_ == LeadCardPrompt) {
            LeadRank = "A";
            Redraw();
        } else if (mode_ == RoundOverview && !lines_[0].TakesInput && !lines_[1].TakesInput) {
            PendingBoardKey = "=";
            ShowMode(BoardContractEntry);
        } else if (mode_ == BoardContractEntry && inputLine_ == 0 && lines_[0].Input.empty()) {
            const std::int16_t next = NextUnscoredBoard();
            if (next > 0) {
                lines_[0].Input = std::to_string(next);
                ContractDets->BoardNumber = next;
                Redraw();
                OK_Click();
            }
        } else if (mode_ == ResultEntry && lines_[0].Input.empty()) {
            AppendInput('=', 0);
        }
        break;
    }
    if (!Ended) host_.FocusOK();
}

void Console::NumberButtonClick(int digit) {
    if (Ended) return;
    if (digit == 0 && ContractLineActive() && ContractDets->IsEmpty()) ContractDets->SetNotPlayed();
    else DigitKey(digit);
    if (!Ended) host_.FocusOK();
}

void Console::DenominationKey(const std::string& letter) {
    if (mode_ == LeadCardPrompt) {
        LeadSuit = letter;
        Redraw();
        if (LeadComplete()) host_.FocusOK();
    } else if (ContractLineActive()) {
        ContractDets->SetDenomination(letter);
    }
}

void Console::DigitKey(int digit) {
    const char c = static_cast<char>('0' + digit);
    if (mode_ == LeadCardPrompt) {
        LeadRank = std::string(1, c);
        Redraw();
        if (LeadComplete()) host_.FocusOK();
        return;
    }
    if (mode_ == RoundOverview && digit >= 1 && !lines_[0].TakesInput && !lines_[1].TakesInput) {
        PendingBoardKey = std::string(1, c);
        ShowMode(BoardContractEntry);
        return;
    }
    if (!lines_[inputLine_].TakesInput) return;
    switch (mode_) {
    case SectionTableEntry:
        if (inputLine_ == 1) {
            int max = CurrentSection >= 1 && CurrentSection <= SectionCount() ? TablesPerSection[CurrentSection - 1]
                                                                               : 0;
            AppendInput(c, max);
        } else {
            AppendInput(c, SectionCount());
        }
        break;
    case NorthSouthPlayersEntry:
    case EastWestPlayersEntry:
    case RoundOverview: AppendInput(c, 0); break;
    case BoardContractEntry:
        if (inputLine_ == 0) {
            AppendInput(c, BoardsThisRound.Largest());
            ContractDets->BoardNumber = DigitsValue(lines_[0].Input);
        } else if (ContractLineActive()) {
            ContractDets->SetLevel(static_cast<std::int16_t>(digit));
        }
        break;
    case ResultEntry: {
        const std::string& t = lines_[0].Input;
        if (t.empty() || (t[0] != '+' && t[0] != '-')) return;
        const std::string would = t + c;
        int value = DigitsValue(would);
        if (would.size() > 6) return;
        if (t[0] == '-') value = -value;
        if (!ContractDets->IsLegalTrickCount(value)) return;
        AppendInput(c, 0);
        break;
    }
    default: break;
    }
}

void Console::AppendInput(char c, int maximum) {
    const bool ewText = mode_ == RoundOverview && inputLine_ == 0 && TypingEWPair;
    std::string& text = ewText ? EWPairText : lines_[inputLine_].Input;
    if (c == '0' && (text.empty() || text.back() == '+' || text.back() == '-')) return;
    if (isDigit(c)) {
        const std::string would = text + c;
        if (would.size() > 11) return;
        if (maximum > 0) {
            long long v = 0;
            for (char d : would)
                if (isDigit(d)) v = v * 10 + (d - '0');
            if (v > maximum) return;
        }
    }
    text += c;
    Redraw();
}

void Console::SectionStep(int step) {
    const std::int16_t sections = ConnectToScoringSystem();
    if (Ended) return;
    const int next = CurrentSection + step;
    if (next < 1 || next > sections) return;
    CurrentSection = static_cast<std::int16_t>(next);
    lines_[0].Prompt = "Section " + BridgeShares::SectionLetter(CurrentSection) + " (+/-)";
    Redraw();
}

void Console::BackspaceKey(EntryMode fallback) {
    if (mode_ == RoundOverview && inputLine_ == 0 && lines_[0].TakesInput && TypingEWPair) {
        if (!EWPairText.empty()) EWPairText.pop_back();
        else TypingEWPair = false;
        Redraw();
        return;
    }
    std::string& text = lines_[inputLine_].Input;
    if (text.empty()) {
        if (inputLine_ == 1 && lines_[0].TakesInput) SetInputLine(0);
        else ShowMode(fallback);
        return;
    }
    text.pop_back();
    if (mode_ == BoardContractEntry && inputLine_ == 0) ContractDets->BoardNumber = DigitsValue(text);
    Redraw();
}

void Console::KeyPress(int keyAscii) {
    if (Ended) return;
    if (keyAscii == 27 || keyAscii == '.' || keyAscii == 8) return ButtonClick(Button::Cancel);
    if (keyAscii < 0 || keyAscii > 127) return;
    const char c = static_cast<char>(std::toupper(keyAscii));
    if (isDigit(c)) {
        DigitKey(c - '0');
        return;
    }
    switch (c) {
    case 'C': ButtonClick(Button::Clubs); break;
    case 'D': ButtonClick(Button::Diamonds); break;
    case 'H': ButtonClick(Button::Hearts); break;
    case 'S':
        if (ExpectingDenomination()) ButtonClick(Button::Spades);
        else ContractDets->ForceDeclarer("S");
        break;
    case 'N':
        if (ExpectingDenomination()) ButtonClick(Button::NoTrump);
        else ButtonClick(Button::NS);
        break;
    case 'E': ButtonClick(Button::EW); break;
    case 'W': ContractDets->ForceDeclarer("W"); break;
    case '+':
    case 'J': ButtonClick(Button::Plus); break;
    case '-':
    case 'Q': ButtonClick(Button::Minus); break;
    case '=':
    case 'A': ButtonClick(Button::Equals); break;
    case 'K':
    case 'P': ButtonClick(Button::Pass); break;
    case '*': ButtonClick(Button::Double); break;
    case 'R': ButtonClick(Button::Redouble); break;
    case '?': ShowStatus(); break;
    default: break;
    }
}

void Console::KeyUp(int keyCode) {
    if (Ended) return;
    constexpr int vbKeyDelete = 46, vbKeyF1 = 112, vbKeyF12 = 123;
    if (keyCode == vbKeyDelete) {
        ButtonClick(Button::Cancel);
    } else if (keyCode == vbKeyF1) {
        ShowStatus();
    } else if (keyCode == vbKeyF12) {
        if (mode_ == SectionTableEntry) {
            MsgBox(MovementSourceText(), vbInformation, "Padwick");
            return;
        }
        DirectorMenuState state;
        if (CurrentRound > static_cast<int>(TableMovement.size())) {
            state.DeleteEnabled = state.UnscoredEnabled = false;
        } else {
            state.UnscoredEnabled = !dz::rt::Trim(CurrentRoundRecord().Boards).empty();
            state.DeleteEnabled = !CurrentRoundResults().empty();
        }
        state.ArbitralEnabled = ContractLineActive();
        host_.PopupDirectorMenu(state);
    }
}

// ---------------------------------------------------------------------------
// OK and Cancel

void Console::OK_Click() {
    if (Ended) return;
    host_.StopTimer();
    AutoOKPending = false;
    switch (mode_) {
    case SectionTableEntry:
        if (inputLine_ == 0) {
            // The digits typed choose the section; with none, the letter
            // chosen with "+" and "-" stands.
            if (!lines_[0].Input.empty()) {
                const std::int16_t typed = LineNumber(0);
                if (typed <= 0) {
                    MsgBox("Section must be between A and Z", vbExclamation, "Invalid section");
                    return;
                }
                CurrentSection = typed;
                lines_[0].Prompt = "Section " + BridgeShares::SectionLetter(CurrentSection) + " (+/-)";
                lines_[0].Input.clear();
            }
            SetInputLine(1);
        } else {
            CurrentTable = LineNumber(1);
            if (CurrentTable > 0) {
                LoadTableMovement();
                if (Ended) return;
                Reset();
            }
        }
        break;
    case NorthSouthPlayersEntry:
        if (inputLine_ == 0) {
            SetInputLine(1);
        } else {
            PlayerNorth = LineNumber32(0);
            PlayerSouth = LineNumber32(1);
            ShowMode(EastWestPlayersEntry);
        }
        break;
    case EastWestPlayersEntry:
        if (inputLine_ == 0) {
            SetInputLine(1);
        } else {
            PlayerEast = LineNumber32(0);
            PlayerWest = LineNumber32(1);
            StoreRoundOnePairs();
            ShowMode(RoundOverview);
        }
        break;
    case RoundOverview: OKRoundOverview(); break;
    case BoardContractEntry: OKBoardContractEntry(); break;
    case LeadCardPrompt:
        if (LeadComplete()) {
            ContractDets->LeadCard = LeadSuit + LeadRank;
            ShowMode(ResultEntry);
        }
        break;
    case ResultEntry: {
        const std::string& t = lines_[0].Input;
        // A lone "+" or "-" is no result yet.
        if (t.empty() || t == "+" || t == "-") return;
        ContractDets->SetResult(t);
        ShowMode(VerificationDisplay);
        break;
    }
    case VerificationDisplay: ShowMode(ScoreDisplay); break;
    case ScoreDisplay: StoreResult(); break;
    case ShowAllPrompt:
        if (LastResult && Live()) {
            std::vector<BridgeMateResultData> others;
            if (quietly([&] {
                    others = ScoringLink->GetBoardResults(CurrentSection, LastResult->BoardNumber,
                                                          LastResult->NSPairNo, LastResult->EWPairNo);
                })) {
                ShowAllReport report = BuildShowAll(*LastResult, others);
                if (report.Show) host_.ShowAllResults(report);
            }
        }
        ShowMode(BoardContractEntry);
        break;
    case EndOfRoundDisplay: NextRound(); break;
    case EndOfCompetitionDisplay: break;
    case SkipRoundPrompt: NextRound(); break;
    case ShutDownMode: break;
    }
}

void Console::Cancel_Click() {
    if (Ended) return;
    // A pending automatic OK belongs to the step being left.
    host_.StopTimer();
    AutoOKPending = false;
    switch (mode_) {
    case SectionTableEntry: BackspaceKey(ShutDownMode); break;
    case NorthSouthPlayersEntry:
    case EastWestPlayersEntry: BackspaceKey(NorthSouthPlayersEntry); break;
    case RoundOverview: BackspaceKey(RoundOverview); break;
    case BoardContractEntry:
        if (inputLine_ == 0) BackspaceKey(RoundOverview);
        else if (ContractDets->IsEmpty() && !ContractDets->PassedOut() && !ContractDets->NotPlayed() &&
                 !ContractDets->Awarded())
            SetInputLine(0);
        else
            ContractDets->Del();
        break;
    case LeadCardPrompt: break;
    case ResultEntry: BackspaceKey(BoardContractEntry); break;
    case VerificationDisplay:
    case ScoreDisplay: ShowMode(ResultEntry); break;
    case ShowAllPrompt: ShowMode(BoardContractEntry); break;
    case EndOfRoundDisplay:
    case EndOfCompetitionDisplay: break;
    case SkipRoundPrompt: ShowMode(RoundOverview); break;
    case ShutDownMode: break;
    }
}

void Console::OKRoundOverview() {
    if (inputLine_ == 0 && lines_[0].TakesInput) {
        if (!TypingEWPair) {
            TypingEWPair = true;
            Redraw();
            return;
        }
        ContractDets->NSPairNo = DigitsValue(lines_[0].Input);
        ContractDets->EWPairNo = DigitsValue(EWPairText);
        if (CurrentRound == 1) {
            FirstRoundNSPair = ContractDets->NSPairNo;
            FirstRoundEWPair = ContractDets->EWPairNo;
            PlayersSent = false;
            SaveResults();
            if (Ended) return;
        }
        if (ContractDets->NSPairNo <= 0 || ContractDets->EWPairNo <= 0) ShowMode(SkipRoundPrompt);
        else if (lines_[1].TakesInput) SetInputLine(1);
        else ShowMode(BoardContractEntry);
        return;
    }
    if (inputLine_ == 1 && lines_[1].TakesInput) {
        const RoundRecord typed{lines_[1].Input, -1, -1};
        const cIntegerList list = RoundBoardList(typed);
        if (list.IsEmpty()) return;
        if (CurrentRound >= 1 && CurrentRound <= static_cast<int>(TableMovement.size()))
            TableMovement[CurrentRound - 1].Boards = lines_[1].Input;
        BoardsThisRound = list;
        ShowMode(BoardContractEntry);
        return;
    }
    ShowMode(BoardContractEntry);
}

void Console::OKBoardContractEntry() {
    if (inputLine_ == 0) {
        const std::int16_t board = LineNumber(0);
        ContractDets->BoardNumber = board;
        const std::int16_t smallest = SmallestBoard(CurrentRoundRecord());
        if (board < smallest || board < 1) {
            if (board > 0)
                MsgBox("Board " + std::to_string(board) + " is not due to be played at this table in this round.",
                       vbExclamation, "Invalid board no");
            else
                MsgBox("You must select a board number", vbExclamation, "Invalid board no");
            return;
        }
        SetInputLine(1);
        if (!BoardsThisRound.Contains(board)) {
            MsgBox("Board " + std::to_string(board) + " is not due to be played at this table in this round.",
                   vbExclamation, "Invalid Board Number");
            SetInputLine(0);
            return;
        }
        if (Live()) {
            std::optional<BridgeMateResultData> stored;
            quietly([&] {
                stored = ScoringLink->GetResult(CurrentSection, board, CurrentRound, ContractDets->NSPairNo,
                                                ContractDets->EWPairNo);
            });
            if (stored) {
                const std::int16_t round = ContractDets->Round;
                ContractDets->FromResultData(*stored, true);
                ContractDets->Round = round;
                ContractDets->BoardNumber = board;
            }
        }
        return;
    }
    ContractDets->BoardNumber = LineNumber(0);
    if (ContractDets->BoardNumber < 1) return;
    if (ContractDets->PassedOut() || ContractDets->NotPlayed() || ContractDets->Awarded())
        ShowMode(VerificationDisplay);
    else if (ContractDets->IsValid())
        ShowMode(LeadCardEntryOn ? LeadCardPrompt : ResultEntry);
}

void Console::StoreResult() {
    const std::string key = cardlowe::BoardKey(ContractDets->BoardNumber, 0, 1);
    AllResults.erase(std::remove_if(AllResults.begin(), AllResults.end(), [&](auto& r) { return r.first == key; }),
                     AllResults.end());
    AllResults.emplace_back(key, ContractDets);
    LastResult = ContractDets;
    NewContractDets(ContractDets->SemiClone());
    SaveResults();
    if (Ended) return;
    if (!Live()) ShowResultsOn = false;
    ShowMode(ShowResultsOn ? ShowAllPrompt : BoardContractEntry);
}

void Console::DeleteResult(std::int16_t board) {
    const std::string key = cardlowe::BoardKey(board, 0, 1);
    AllResults.erase(std::remove_if(AllResults.begin(), AllResults.end(), [&](auto& r) { return r.first == key; }),
                     AllResults.end());
    ShowMode(BoardContractEntry);
}

} // namespace padwick
