// The console's keys: the keypad, the keyboard and the director's key, OK and
// Cancel of each entry step, the input lines they read, and the storing of a
// result.
#include "Padwick/core/Console.h"

#include "Cardlowe/model/CountedStrings.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"

#include <algorithm>
#include <cctype>

namespace padwick {

using namespace dz::forms;

namespace {

std::string upperText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// ---------------------------------------------------------------------------
// The input lines

std::int16_t Console::LineNumber(int line) const {
    // Reads the line as a whole number. Empty text, any sign or letter, more than six characters
    // or a value above 32767 gives 0, so callers can treat 0 as nothing usable: 40000 fits the
    // length but still gives 0.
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
    // Same rules as LineNumber with wider limits. Eleven digits can overflow 32 bits but not long
    // long, so the range test at the end is reached with a true value.
    const std::string& t = lines_[line].Input;
    if (t.empty() || t.size() > 11) return 0;
    long long v = 0;
    for (char c : t) {
        if (!isDigit(c)) return 0;
        v = v * 10 + (c - '0');
    }
    return v > 2147483647LL ? 0 : static_cast<std::int32_t>(v);
}

// Unlike LineNumber, skips whatever is not a digit, so -12 gives 12 and the caller puts the sign
// back. No digits, or a value above 32767, gives 0; the test inside the loop keeps v from
// overflowing on long text.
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

// Settles the keys with two meanings: while it holds, N is no trump and S is spades; otherwise
// they name the declarer.
bool Console::ExpectingDenomination() const {
    return mode_ == LeadCardPrompt || (ContractLineActive() && !ContractDets->DenominationSet());
}

bool Console::LeadComplete() const { return !LeadSuit.empty() && !LeadRank.empty(); }

// Takes the suit letter from anywhere in the text and leaves the rest as the rank: h10 and 10H
// both give H and 10. Without a suit letter the suit is cleared and the whole text becomes the
// rank, so LeadComplete stays false.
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
        // At the lead card prompt four keys without a suit serve as honours: Pass is the king,
        // Plus the jack, Minus the queen and Equals the ace.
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
            // A hyphen makes a range of boards, so it needs a number before it and can be typed
            // once: 5-8, but not -5 or 5-8-9.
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
            // The key is kept in PendingBoardKey before the mode changes, because it belongs to
            // the board line that is about to open.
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
    // A key can end the program, for instance when SectionStep connects, so the focus is moved
    // only if it is still running.
    if (!Ended) host_.FocusOK();
}

void Console::NumberButtonClick(int digit) {
    if (Ended) return;
    // The keypad's 0 marks a board as not played, but only while the contract is still empty;
    // after that it is handled as any other digit.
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
    // With both overview lines closed, a digit from 1 to 9 starts the board number on the next
    // screen. 0 cannot begin a board number, so it is left out.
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
        // A result is relative to the contract, so the sign comes first; after = no digit is
        // accepted.
        if (t.empty() || (t[0] != '+' && t[0] != '-')) return;
        const std::string would = t + c;
        int value = DigitsValue(would);
        if (would.size() > 6) return;
        if (t[0] == '-') value = -value;
        // The digit is tried out before it is added: with -1 in the line, a 2 is tested as -12 and
        // dropped if ContractDets finds that count illegal.
        if (!ContractDets->IsLegalTrickCount(value)) return;
        AppendInput(c, 0);
        break;
    }
    default: break;
    }
}

// Adds one character if it is acceptable, otherwise leaves the text as it was. maximum limits the
// number as typed so far, and 0 means no limit: with 12, a 1 can be followed by a 2 but not by a
// 3.
void Console::AppendInput(char c, int maximum) {
    // Both pair numbers are typed on the first overview line; the East-West one has its own text.
    const bool ewText = mode_ == RoundOverview && inputLine_ == 0 && TypingEWPair;
    std::string& text = ewText ? EWPairText : lines_[inputLine_].Input;
    // No number starts with 0, neither at the beginning nor after a sign or the hyphen of a range.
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
    // The number of sections comes from the scoring system, so it is fetched before the step. A
    // step past either end is ignored and does not wrap round.
    const std::int16_t sections = ConnectToScoringSystem();
    if (Ended) return;
    const int next = CurrentSection + step;
    if (next < 1 || next > sections) return;
    CurrentSection = static_cast<std::int16_t>(next);
    lines_[0].Prompt = "Section " + BridgeShares::SectionLetter(CurrentSection) + " (+/-)";
    Redraw();
}

// Takes back one character, or one stage if there is none: from the second line to the first if
// that takes input, otherwise to the fallback mode.
void Console::BackspaceKey(EntryMode fallback) {
    // With 3 for North-South and 12 for East-West, the first two calls shorten 12 to nothing and
    // the third returns to the North-South number, which is still there.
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
        // Past the last round there is no record to look up, so neither board command is offered.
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
    // The timer is stopped first, so an automatic OK still waiting cannot press a second time on
    // the step that follows.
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
                // The line is emptied so that a later OK does not read the digits again and
                // override a letter then chosen with + or -.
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
        // LastResult is needed here because StoreResult has already put a new ContractDets in
        // place. If the query fails, the comparison is left out and scoring goes on.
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
        // Cancel on the contract line calls Del while there is anything to undo, and only an empty
        // contract goes back to the board number. Passed out, not played and awarded are tested
        // apart from IsEmpty, so they are undone first.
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

// Works through the overview in order: the pair numbers if they have to be typed, then the boards
// if they do, then board entry. A line that takes no input is passed over.
void Console::OKRoundOverview() {
    if (inputLine_ == 0 && lines_[0].TakesInput) {
        // The first OK moves from the North-South number to the East-West one; only the second
        // reads both.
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
        // An empty pair number reads as 0, and a missing pair on either side leads to the skip
        // prompt.
        if (ContractDets->NSPairNo <= 0 || ContractDets->EWPairNo <= 0) ShowMode(SkipRoundPrompt);
        else if (lines_[1].TakesInput) SetInputLine(1);
        else ShowMode(BoardContractEntry);
        return;
    }
    if (inputLine_ == 1 && lines_[1].TakesInput) {
        const RoundRecord typed{lines_[1].Input, -1, -1};
        const cIntegerList list = RoundBoardList(typed);
        if (list.IsEmpty()) return;
        // The typed boards go into the movement too, so that a later look at this round's record
        // finds them. For a round outside the movement they are kept in BoardsThisRound alone.
        if (CurrentRound >= 1 && CurrentRound <= static_cast<int>(TableMovement.size()))
            TableMovement[CurrentRound - 1].Boards = lines_[1].Input;
        BoardsThisRound = list;
        ShowMode(BoardContractEntry);
        return;
    }
    ShowMode(BoardContractEntry);
}

// Serves both lines: on the first it checks the board and opens the contract line, on the second
// it decides which step the contract needs next.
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
                // Round and BoardNumber are put back after the stored result is copied in, so that
                // they keep the current round and the board typed, whatever the record holds.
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
    // These three have no lead or tricks to enter, so they go straight to verification. Otherwise
    // a contract that is not valid yet leaves the mode unchanged.
    if (ContractDets->PassedOut() || ContractDets->NotPlayed() || ContractDets->Awarded())
        ShowMode(VerificationDisplay);
    else if (ContractDets->IsValid())
        ShowMode(LeadCardEntryOn ? LeadCardPrompt : ResultEntry);
}

// Keeps one result per board: any earlier entry under the key is removed and the new one goes to
// the end, so scoring a board again replaces it.
void Console::StoreResult() {
    const std::string key = cardlowe::BoardKey(ContractDets->BoardNumber, 0, 1);
    AllResults.erase(std::remove_if(AllResults.begin(), AllResults.end(), [&](auto& r) { return r.first == key; }),
                     AllResults.end());
    AllResults.emplace_back(key, ContractDets);
    // The object just scored is now held by AllResults and LastResult, and entry goes on with a
    // SemiClone, so later keys do not change the stored result. LastResult must be taken before
    // ContractDets is replaced.
    LastResult = ContractDets;
    NewContractDets(ContractDets->SemiClone());
    SaveResults();
    if (Ended) return;
    // The comparison is fetched from the live database, so without a link the option is switched
    // off and the next step is board entry.
    if (!Live()) ShowResultsOn = false;
    ShowMode(ShowResultsOn ? ShowAllPrompt : BoardContractEntry);
}

// Takes the result out of AllResults and returns to board entry, where NextUnscoredBoard can offer
// the board again if it belongs to the round. For a board with no entry the list stays as it was.
void Console::DeleteResult(std::int16_t board) {
    const std::string key = cardlowe::BoardKey(board, 0, 1);
    AllResults.erase(std::remove_if(AllResults.begin(), AllResults.end(), [&](auto& r) { return r.first == key; }),
                     AllResults.end());
    ShowMode(BoardContractEntry);
}

} // namespace padwick
