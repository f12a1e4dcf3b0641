// The console's menus: the information boxes, the director's commands and
// the password that guards them, and the all-results comparison.
#include "Padwick/core/Console.h"

#include "Cardlowe/model/CountedStrings.h"
#include "Padwick/core/DirectorPassword.h"
#include "platform/forms/Help.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"

#include <algorithm>

namespace padwick {

using namespace dz::forms;

namespace {
constexpr const char* kCrLf = "\r\n";

// Changes each capital X in the finished text to a star, the sign the keyboard uses for a double,
// so XX comes out as **. Lower-case x is left alone.
std::string xAsStar(std::string text) {
    std::replace(text.begin(), text.end(), 'X', '*');
    return text;
}

// Puts commas between the board numbers and "and" before the last: 4, 5, 6 gives "4, 5 and 6", 4,
// 5 gives "4 and 5", and an empty list gives an empty string.
std::string joinWithAnd(const std::vector<std::int16_t>& boards) {
    std::string s;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        if (i > 0) s += i + 1 == boards.size() ? " and " : ", ";
        s += std::to_string(boards[i]);
    }
    return s;
}
} // namespace

// ---------------------------------------------------------------------------
// The all-results comparison

ShowAllReport BuildShowAll(const cContractDetails& ours, const std::vector<BridgeMateResultData>& others) {
    // Compares our result with the others by matchpoints from the North-South side: two for each
    // score we beat, one for each we equal. With ours at 420 against 420, 170 and 450 that is 1 +
    // 2 + 0 = 3 points out of 6, shown as 50%.
    ShowAllReport report;
    report.Caption = "Results for board " + std::to_string(ours.BoardNumber);
    report.Result = xAsStar(ours.ToString(true));
    // Show is set only further down, once there are rows; OK_Click opens the report on that flag.
    if (others.empty()) return report;
    const int score = ours.ScoreForNS();
    int points = 0, real = 0;
    for (const BridgeMateResultData& data : others) {
        cContractDetails other;
        other.FromResultData(data, false);
        std::array<std::string, 4> row{std::to_string(data.NSPair), std::to_string(data.EWPair),
                                       xAsStar(other.ToString(true)), ""};
        // Entries without a real score still get a row, with an empty score column, but stay out
        // of both the points and the count they are divided by.
        if (other.IsRealScore()) {
            const int theirs = other.ScoreForNS();
            row[3] = std::to_string(theirs);
            ++real;
            if (theirs < score) points += 2;
            else if (theirs == score) points += 1;
        }
        report.Rows.push_back(row);
    }
    report.Show = true;
    if (!ours.IsRealScore()) return report;
    report.Score = std::to_string(score);
    if (real == 0) return report;
    // The most we could have is two points per real score. Halves go to the even number, so 1
    // point from 4 scores, 12.5, becomes 12.
    const int percent = static_cast<int>(dz::rt::roundHalfEven(points * 100.0 / (2.0 * real)));
    report.Percent = std::to_string(percent) + "%";
    if (percent == 100) report.Top = "Top for NS!";
    else if (percent == 0) report.Top = "Top for EW!";
    return report;
}

// ---------------------------------------------------------------------------
// Information texts

std::string Console::PairText(std::int16_t recorded, std::int16_t entered) {
    // The movement's pair number wins, and -1 there means unknown, so the number entered at the
    // table is used. Recorded -1 with 7 entered gives 7, -1 for both gives a question mark, and a
    // recorded 0 gives a dash whatever was entered.
    std::int16_t n = recorded == -1 ? entered : recorded;
    if (n == -1) return "?";
    if (n == 0) return "-";
    return std::to_string(n);
}

std::string Console::MovementSourceText() const {
    if (Live()) return "Operating in live mode.";
    if (!InfoFilePath.empty()) return "Getting movement information from " + InfoFilePath + ".";
    return std::string("No live database and no info (.qzinf) file found.  ") + "Padwick will operate without movement " +
           "information.";
}

// Goes through this round's boards in list order and returns the first with no entry in
// AllResults, or 0 when there is none. It does not ask the scoring database, unlike
// UnscoredBoardsText, so the two can differ when a result is stored only there.
std::int16_t Console::NextUnscoredBoard() const {
    for (std::int16_t board : BoardsThisRound.items()) {
        const std::string key = cardlowe::BoardKey(board, 0, 1);
        if (std::none_of(AllResults.begin(), AllResults.end(), [&](auto& r) { return r.first == key; }))
            return board;
    }
    return 0;
}

// An empty string means there is nothing to tell: the round is outside the movement or has no
// boards, and mnuUnscored then shows no box. The prefix goes before a list of missing boards, not
// before the all-scored sentence.
std::string Console::UnscoredBoardsText(const std::string& prefix) {
    if (CurrentRound < 1 || CurrentRound > static_cast<int>(TableMovement.size())) return {};
    const cIntegerList boards = RoundBoardList(TableMovement[CurrentRound - 1]);
    if (boards.IsEmpty()) return {};
    std::vector<std::int16_t> missing;
    for (std::int16_t board : boards.items()) {
        const std::string key = cardlowe::BoardKey(board, 0, 1);
        if (std::any_of(AllResults.begin(), AllResults.end(), [&](auto& r) { return r.first == key; })) continue;
        if (Live()) {
            bool has = false;
            // has starts as false, so a query that brings no answer leaves the board among the
            // missing.
            quietly([&] { has = ScoringLink->BoardHasResult(CurrentSection, CurrentTable, CurrentRound, board); });
            if (has) continue;
        }
        missing.push_back(board);
    }
    if (missing.empty()) return "All boards have been scored for this round";
    return prefix + joinWithAnd(missing);
}

std::string Console::StatusText() {
    if (CurrentTable > 0) {
        const RoundRecord rec = CurrentRoundRecord();
        const cIntegerList boards = RoundBoardList(rec);
        std::string s = "Section: " + BridgeShares::SectionLetter(CurrentSection) + kCrLf;
        s += "Table: " + std::to_string(CurrentTable) + kCrLf;
        s += "Round: " + std::to_string(CurrentRound) + kCrLf;
        s += "NS: " + PairText(rec.NSPair, ContractDets->NSPairNo) + ", EW: " +
             PairText(rec.EWPair, ContractDets->EWPairNo) + kCrLf;
        s += std::string(boards.Count() == 1 ? "Board" : "Boards") + ": " + boards.ToPrettyString() + kCrLf;
        s += UnscoredBoardsText("Yet to score: ");
        return s;
    }
    // Connecting can end the program, so Ended is checked before the section data is used, and
    // ShowStatus checks it again before showing a box.
    const std::int16_t sections = ConnectToScoringSystem();
    if (Ended) return {};
    const int tables =
        CurrentSection >= 1 && CurrentSection <= SectionCount() ? TablesPerSection[CurrentSection - 1] : 0;
    if (sections != 1)
        return "Currently selected section: " + BridgeShares::SectionLetter(CurrentSection) + "." + kCrLf + kCrLf +
               "Table number not yet selected." + kCrLf + kCrLf + "There are " + std::to_string(tables) +
               " tables in this section.";
    if (tables > 1)
        return std::string("Table number not yet selected.") + kCrLf + kCrLf + "There are " + std::to_string(tables) +
               " tables.";
    return std::string("Table number not yet selected.") + kCrLf + kCrLf + "Number of tables not yet known.";
}

void Console::ShowStatus() {
    const std::string text = StatusText();
    if (Ended) return;
    MsgBox(text, vbInformation, "Padwick Status");
}

std::string Console::SettingsAndResultsText(bool allRounds) const {
    std::string s = "Section: " + BridgeShares::SectionLetter(CurrentSection) + ", " + "Table: " +
                    std::to_string(CurrentTable) + kCrLf;
    if (Live()) s += "Direct connection to Bridgemate database";
    else if (MovementFixed)
        s += InfoFilePath.empty() ? "Calculated movement information" : "Movement information from info file";
    else s += "No movement information";
    s += std::string(kCrLf) + kCrLf;
    if (!allRounds) s += "Round " + std::to_string(CurrentRound) + kCrLf;
    bool any = false;
    for (const auto& [key, r] : AllResults) {
        if (!allRounds && r->Round != CurrentRound) continue;
        if (allRounds) s += "Round " + std::to_string(r->Round) + ", ";
        s += "Board " + std::to_string(r->BoardNumber) + ": " + r->ToString(true) + kCrLf;
        any = true;
    }
    if (!any) s += "No scored boards";
    return s;
}

std::vector<SkipItem> Console::SkipListItems(std::int16_t first, std::int16_t last) const {
    std::vector<SkipItem> items;
    for (int r = first; r <= last; ++r) {
        std::string text = "Round " + std::to_string(r);
        RoundRecord rec = r >= 1 && r <= static_cast<int>(TableMovement.size()) ? TableMovement[r - 1]
                                                                                : OpenRoundRecord();
        // When either pair number is 0 the entry is just the round number. Unknown pairs, which
        // are negative, show as a question mark: 3 against -1 in round 4 starts "Round 4 (3v?".
        if (rec.NSPair != 0 && rec.EWPair != 0) {
            auto pair = [](std::int16_t p) { return p <= 0 ? std::string("?") : std::to_string(p); };
            text += " (" + pair(rec.NSPair) + "v" + pair(rec.EWPair);
            std::string boards = RoundBoardsText(static_cast<std::int16_t>(r));
            boards.erase(std::remove(boards.begin(), boards.end(), ':'), boards.end());
            if (!boards.empty()) text += ", " + boards;
            text += ")";
        }
        items.emplace_back(text, static_cast<std::int16_t>(r));
    }
    return items;
}

// ---------------------------------------------------------------------------
// The director's password

bool Console::CheckDirectorPassword() {
    // With no stored password the commands are open without a question; a damaged one closes them
    // without asking. Only a password that is set leads to the prompt.
    switch (DirectorPasswordState()) {
    case StoredPassword::None: return true;
    case StoredPassword::Damaged:
        MsgBox("The stored director's password is damaged.  Access to director's menu denied", vbExclamation,
               "Wrong Director Password");
        return false;
    case StoredPassword::Set: break;
    }
    std::optional<std::string> typed = host_.AskDirectorPassword();
    if (!typed) return false;
    if (VerifyDirectorPassword(*typed)) return true;
    MsgBox("Incorrect password.  Access to director's menu denied", vbExclamation, "Wrong Director Password");
    return false;
}

bool Console::SetDirectorPasswordOK(const std::string& newPassword, const std::string& repeat) {
    // The two entries must be identical, capitals included. On a mismatch nothing is stored here.
    if (newPassword != repeat) {
        MsgBox("Passwords do not match", vbExclamation, "Password mismatch");
        return false;
    }
    StoreDirectorPassword(newPassword);
    return true;
}

// ---------------------------------------------------------------------------
// Menus

void Console::mnuInfoStatus() { ShowStatus(); }

void Console::mnuInfoNext() {
    const std::int16_t next = NextUnscoredBoard();
    if (next > 0) {
        // Fills in the board only if its line is still empty; otherwise the number is just shown,
        // so nothing already typed is overwritten. The line has to be filled as well as
        // BoardNumber, since OK reads the line.
        if (mode_ == BoardContractEntry && lines_[0].Input.empty() && inputLine_ == 0) {
            lines_[0].Input = std::to_string(next);
            ContractDets->BoardNumber = next;
            Redraw();
            ButtonClick(Button::OK);
        } else {
            MsgBox("Board " + std::to_string(next), vbInformation, "Next Board to Score");
        }
    } else {
        MsgBox("No more unscored boards in this round", vbInformation, "Next Board to Score");
    }
}

void Console::mnuReset() {
    if (!CheckDirectorPassword()) return;
    const std::string text = std::string("Are you sure you wish to reset this unit?") + kCrLf + kCrLf +
                             "If you do, all input data will be lost.";
    // The second button, No, is the default, so pressing Enter by habit does not lose the data.
    if (MsgBox(text, vbYesNo | vbDefaultButton2 | vbQuestion, "Are you sure?") == vbYes) Reset();
}

void Console::mnuArbitral() {
    if (!CheckDirectorPassword()) return;
    // An awarded contract needs no lead or tricks: the OK that follows takes it straight to the
    // verification step.
    if (ContractLineActive()) ContractDets->SetAwarded();
    ButtonClick(Button::OK);
}

void Console::mnuDelete() {
    if (!CheckDirectorPassword()) return;
    std::vector<std::int16_t> boards;
    for (const auto& [key, r] : CurrentRoundResults()) {
        // The dialog is offered the first ten results of the round at most.
        if (boards.size() >= 10) break;
        boards.push_back(r->BoardNumber);
    }
    if (auto board = host_.AskBoardToDelete(boards)) DeleteResult(*board);
}

void Console::mnuView() { MsgBox(SettingsAndResultsText(false), vbInformation, "Settings and Results"); }

void Console::mnuDiag() { MsgBox(SettingsAndResultsText(true), vbInformation, "Settings and Results"); }

void Console::mnuUnscored() {
    const std::string text = UnscoredBoardsText("");
    if (!text.empty()) MsgBox(text, vbInformation, "Unscored boards in round " + std::to_string(CurrentRound));
}

void Console::mnuDirSkip() {
    if (!CheckDirectorPassword()) return;
    const int last = static_cast<int>(TableMovement.size());
    if (CurrentRound >= last) {
        MsgBox("You cannot skip as you are already scoring the last round", vbExclamation, "Unable to skip");
        return;
    }
    if (!RoundFullyScored(CurrentRound)) {
        MsgBox(std::string("Some scores have not been specified for the current round.") + kCrLf + kCrLf +
                   "You can only skip over fully scored rounds.",
               vbExclamation, "Unable to skip");
        return;
    }
    // reach is the last round that may be passed over. The search stops at a round that has two
    // pairs and is not fully scored; a round with a pair number of 0 can be skipped unscored. With
    // 6 rounds, now in 2, with 3 scored, 4 having a pair 0 and 5 unscored, reach is 4 and the list
    // offers rounds 3 to 5.
    int reach = CurrentRound;
    // Stopping at last - 1 keeps reach + 1, the last round offered, inside the movement.
    for (int r = CurrentRound + 1; r <= last - 1; ++r) {
        const RoundRecord& rec = TableMovement[r - 1];
        if (!RoundFullyScored(static_cast<std::int16_t>(r)) && rec.NSPair != 0 && rec.EWPair != 0) break;
        reach = r;
    }
    if (reach == CurrentRound) return NextRound();
    auto chosen = host_.AskSkipRound(SkipListItems(static_cast<std::int16_t>(CurrentRound + 1),
                                                   static_cast<std::int16_t>(reach + 1)));
    if (!chosen) return;
    // NextRound moves on from CurrentRound, so it is set to the round before the one chosen.
    CurrentRound = static_cast<std::int16_t>(*chosen - 1);
    NextRound();
}

void Console::mnuBackRound() {
    if (CurrentRound <= 1) return;
    // Two back and one on again through NextRound: from round 5 this sets 3 and arrives at 4.
    CurrentRound = static_cast<std::int16_t>(CurrentRound - 2);
    NextRound();
}

void Console::mnuSetup() {
    if (!CheckDirectorPassword()) return;
    SetupOutcome outcome = host_.ShowSetup(true, true);
    // Accepted changes end the program here; a cancelled or unchanged setup lets scoring go on.
    if (!outcome.Cancelled && outcome.AnyChanges) EndProgram();
}

void Console::mnuDirSetPassword() {
    if (!CheckDirectorPassword()) return;
    host_.ShowSetDirectorPassword();
}

void Console::mnuHelpContents() { host_.ShowHelp(cdlHelpContents); }

void Console::mnuHelpIndex() { host_.ShowHelp(cdlHelpFinder); }

} // namespace padwick
