/*
 * Keeps the boards of a hand set in a map ordered by box, session and board number, along with a
 * current board and one computed seat that applies to the whole set. Lookups that miss create the
 * board, so most of the navigation returns a reference and not a null pointer. Changes to the
 * computed seat are made on copies and written back only when each board has succeeded. Boards are
 * replaced in place, which keeps pointers to them valid until a clearing call removes them.
 */
#include "Cardlowe/model/cHandSet.h"

#include "Cardlowe/model/BoardLabels.h"
#include "Cardlowe/model/Internal.h"
#include "platform/base/Error.h"
#include "shared/IntegerList.h"

#include <set>

namespace cardlowe {

namespace {
constexpr const char* kSource = "cHandSet";
}

std::string OverwritePromptText(int boardNo, int boxNo, int sessionNo) {
    return "You already have session " + std::to_string(sessionNo) + " hands for board " + BoardLabel(boardNo, boxNo) +
           ".  Do you want to overwrite this?";
}

cHandSet::cHandSet() { Clear(); }

void cHandSet::Clear() {
    // Dropped before the boards are destroyed so that it never points at a dead one. The set is
    // then given board 1 of session 1, so there is a current board again.
    current_ = nullptr;
    boards_.clear();
    current_ = &GetOrCreateBoard(1, 0, 1, true);
}

std::unique_ptr<cHand> cHandSet::NewBoard(int board, int box, int session) const {
    auto hand = std::make_unique<cHand>();
    hand->BoardNo = static_cast<std::int16_t>(board);
    hand->BoxNo = static_cast<std::int16_t>(box);
    hand->SessionNo = static_cast<std::int16_t>(session);
    // A new board takes over the set's computed seat, which keeps all boards in the same entry
    // order.
    hand->SetCalculateWest(calculateWest_);
    return hand;
}

cHand& cHandSet::GetOrCreateBoard(int board, int box, int session, bool select) {
    // Checked while the numbers are still int: NewBoard narrows them to 16 bits, where 32768 would
    // no longer be the same number.
    if (board <= 0 || board > 32767) dz::com::raise(kSource, "Illegal board number " + std::to_string(board));
    if (box < -32768 || box > 32767 || session < -32768 || session > 32767)
        dz::com::raise(kSource, "Illegal box or session number");
    cHand* found = GetHand(board, box, session);
    if (!found) {
        int mode = kOverwriteReplace;
        auto hand = NewBoard(board, box, session);
        // The pointer is taken before the move. Moving the unique_ptr passes on ownership but
        // leaves the board at the same address. The key is known to be absent, so InsertBoard asks
        // nothing.
        found = hand.get();
        InsertBoard(std::move(hand), mode);
    }
    if (select) current_ = found;
    return *found;
}

cHand& cHandSet::SelectBoard(int boardNo, int boxNo, int sessionNo) {
    return GetOrCreateBoard(boardNo, boxNo, sessionNo, true);
}

cHand* cHandSet::GetHand(int boardNumber, int boxNo, int sessionNo) const {
    // The key order is box, session, board, which is not the order of the parameters.
    const auto it = boards_.find({boxNo, sessionNo, boardNumber});
    return it == boards_.end() ? nullptr : it->second.get();
}

cHand& cHandSet::NextBoard() {
    // Creates the board when it is missing but does not select it. From board 32767 the next
    // number is out of range and raises.
    return GetOrCreateBoard(current_->BoardNo + 1, current_->BoxNo, current_->SessionNo, false);
}

cHand& cHandSet::PreviousBoard() {
    // Board 1 is its own predecessor, so the number never drops below 1.
    const int board = current_->BoardNo > 1 ? current_->BoardNo - 1 : 1;
    return GetOrCreateBoard(board, current_->BoxNo, current_->SessionNo, false);
}

cHand& cHandSet::FirstBoardInSession(int session) {
    for (const auto& [key, board] : boards_)
        if (board->SessionNo == session) return *board;
    return GetOrCreateBoard(1, 0, session, false);
}

cHand& cHandSet::LastBoardInSession(int session) {
    // Walked from the end, so the first match is the session's last board in key order. A session
    // without boards gets board 1 of box 0.
    for (auto it = boards_.rbegin(); it != boards_.rend(); ++it)
        if (it->second->SessionNo == session) return *it->second;
    return GetOrCreateBoard(1, 0, session, false);
}

cHand& cHandSet::LastBoardInBox(int box, int session) {
    for (auto it = boards_.rbegin(); it != boards_.rend(); ++it)
        if (it->second->SessionNo == session && it->second->BoxNo == box) return *it->second;
    return GetOrCreateBoard(1, box, session, false);
}

bool cHandSet::AnyBoardsSet() const {
    for (const auto& [key, board] : boards_)
        if (!board->IsEmpty()) return true;
    return false;
}

bool cHandSet::AnyBoardsSetIn(int boxNo, int sessionNo) const {
    for (const auto& [key, board] : boards_)
        if (board->BoxNo == boxNo && board->SessionNo == sessionNo && !board->IsEmpty()) return true;
    return false;
}

bool cHandSet::AnyBoardsSetOtherThanIn(int boxNo, int sessionNo) const {
    for (const auto& [key, board] : boards_)
        if ((board->BoxNo != boxNo || board->SessionNo != sessionNo) && !board->IsEmpty()) return true;
    return false;
}

int cHandSet::NumberOfSessions() const {
    // The result is the highest session number and not a count: boards in sessions 1 and 3 give 3.
    // Empty boards are included, and the least answer is 1.
    int highest = 1;
    for (const auto& [key, board] : boards_)
        if (board->SessionNo > highest) highest = board->SessionNo;
    return highest;
}

int cHandSet::LastBoxnoInSession(int sessionNo) const {
    int highest = 1;
    for (const auto& [key, board] : boards_)
        if (board->SessionNo == sessionNo && board->BoxNo > highest) highest = board->BoxNo;
    return highest;
}

// The set still owns these boards. The pointers hold until Clear or ClearBoxAndSession removes the
// board.
std::vector<cHand*> cHandSet::ActiveBoards() const {
    std::vector<cHand*> out;
    for (const auto& [key, board] : boards_)
        if (!board->IsEmpty()) out.push_back(board.get());
    return out;
}

std::vector<cHand*> cHandSet::Boards() const {
    std::vector<cHand*> out;
    out.reserve(boards_.size());
    for (const auto& [key, board] : boards_) out.push_back(board.get());
    return out;
}

std::string cHandSet::GetStats() const {
    std::set<int> sessions;
    for (const auto& [key, board] : boards_)
        if (board->SomeCardsSpecified()) sessions.insert(board->SessionNo);
    std::vector<std::string> lines;
    for (int session : sessions) {
        // The session is named only when at least two sessions have cards, and the box only from
        // box 2 up, so a simple set gives just its board numbers.
        const std::string sessionText = sessions.size() >= 2 ? SessionOrdinalText(session, false) + " " : "";
        std::set<int> boxes;
        for (const auto& [key, board] : boards_)
            if (board->SessionNo == session && board->SomeCardsSpecified()) boxes.insert(board->BoxNo);
        for (int box : boxes) {
            const std::string boxText = box >= 2 ? BoxPrefix(box) : "";
            cIntegerList complete, incomplete;
            for (const auto& [key, board] : boards_) {
                // Boards without cards are left out. The rest fall into two lists, so one box can
                // give two lines, complete boards first.
                if (board->SessionNo != session || board->BoxNo != box || !board->SomeCardsSpecified()) continue;
                (board->Complete() ? complete : incomplete).Add(board->BoardNo);
            }
            if (!complete.IsEmpty()) lines.push_back(sessionText + boxText + complete.ToPrettyString());
            if (!incomplete.IsEmpty())
                lines.push_back(sessionText + "Incomplete " + boxText + incomplete.ToPrettyString());
        }
    }
    if (lines.empty()) return "None";
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

void cHandSet::ClearBoxAndSession(int boxNo, int sessionNo) {
    // The current board may be among those erased, so it is dropped first. Afterwards board 1, box
    // 0, session 1 is selected, whichever box was cleared, and is created anew if it has just
    // gone.
    current_ = nullptr;
    for (auto it = boards_.begin(); it != boards_.end();) {
        if (it->second->BoxNo == boxNo && it->second->SessionNo == sessionNo) it = boards_.erase(it);
        else ++it;
    }
    current_ = &GetOrCreateBoard(1, 0, 1, true);
}

bool cHandSet::CanChangeCalculateWest() const {
    for (const auto& [key, board] : boards_)
        if (!board->CanSwitchEW()) return false;
    return true;
}

void cHandSet::SetCalculateWest(bool value) {
    if (value == calculateWest_) return;
    // Asked before any copying, so a set with a board that cannot switch is refused with one
    // message for the whole set.
    if (!CanChangeCalculateWest())
        dz::com::raise("cHand", std::string("Hand set contains one or more ") +
                                    "hands which cannot be set to the desired entry order.");
    // Every board changes or none does: a board that fails (a complete board
    // holding a card twice) leaves the whole set as it was.
    std::vector<cHand> changed;
    changed.reserve(boards_.size());
    for (const auto& [key, board] : boards_) {
        changed.push_back(*board);
        changed.back().SetCalculateWest(value);
    }
    std::size_t i = 0;
    // The map has not changed since the copies were made, so both walks go in the same order and
    // changed[i] belongs to this board. Assigning to *board keeps its address.
    for (auto& [key, board] : boards_) *board = changed[i++];
    calculateWest_ = value;
}

void cHandSet::ConvertForMerge(bool calculateWest) {
    if (calculateWest == calculateWest_) return; // every board already follows the set
    std::vector<cHand> changed;
    changed.reserve(boards_.size());
    for (const auto& [key, board] : boards_) {
        changed.push_back(*board);
        // The copy may fail halfway without harm to the set. The error is replaced by one that
        // names the board, since the user must find it among many.
        try {
            changed.back().ConvertCalculatedSeat(calculateWest);
        } catch (const dz::com::Error&) {
            dz::com::raise(kSource, "Cannot merge: board " + BoardLabel(board->BoardNo, board->BoxNo) +
                                        " of the current set cannot change its calculated seat.");
        }
    }
    std::size_t i = 0;
    for (auto& [key, board] : boards_) *board = changed[i++];
    calculateWest_ = calculateWest;
}

void cHandSet::SwapEW(int session) {
    // Every board swaps or none does: a complete board holding a card twice
    // fails, and leaves the boards before it as they were too.
    std::vector<cHand> changed;
    for (const auto& [key, board] : boards_) {
        // Session -1 means all sessions. The write-back loop must use this same test, or the index
        // into changed would no longer match the boards.
        if (session != -1 && board->SessionNo != session) continue;
        changed.push_back(*board);
        changed.back().SwapEW();
    }
    std::size_t i = 0;
    for (auto& [key, board] : boards_)
        if (session == -1 || board->SessionNo == session) *board = changed[i++];
}

bool cHandSet::DecideOverwrite(const cHand& board, int box, int session, int& overwriteBoard) {
    if (overwriteBoard == kOverwriteReplace) return true;
    if (overwriteBoard == kOverwriteKeep) return false;
    OverwriteAnswer answer;
    if (overwritePrompt_) answer = overwritePrompt_(board, box, session);
    // The answer's setting goes back to the caller's variable, so a choice made for one board can
    // settle the following ones without another prompt.
    overwriteBoard = answer.NewOptionSetting;
    return answer.OverwriteThisBoard;
}

bool cHandSet::InsertBoard(std::unique_ptr<cHand> board, int& overwriteBoard) {
    // The key is taken once, at filing. Changing a filed board's numbers later would not move it
    // in the set.
    const BoardKeyTuple key = keyOf(*board);
    // One walk of the set finds the board or the place for it.
    const auto it = boards_.lower_bound(key);
    if (it != boards_.end() && it->first == key) {
        // When the filed board is kept, the new one is destroyed on return, as this function owns
        // it, and false tells the caller so.
        if (!DecideOverwrite(*board, board->BoxNo, board->SessionNo, overwriteBoard)) return false;
        // The replacement takes the filed board's place in memory as well as
        // in the set, so that the current board and any board a window still
        // holds stay valid and show the new deal.
        *it->second = std::move(*board);
        return true;
    }
    boards_.emplace_hint(it, key, std::move(board));
    return true;
}

} // namespace cardlowe
