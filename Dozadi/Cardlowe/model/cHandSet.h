// All boards of one hand record, kept in board order (box, then session, then
// board number), with one current board and the one entry-order choice that
// every board shares (whether West or East is the computed seat); and the
// readers and writers of every hand-record file format.
//
// Readers merge boards into the set with an overwrite mode, passed by
// reference: 0 replace existing boards, 1 keep them, 2 ask for each one. The
// question reaches the user through the overwrite prompt the window installs
// (SetOverwritePrompt); without one, the answer is that of a prompt closed
// without a button: keep this board and ask again.
//
// A board keeps its address for as long as it is filed: a reader that
// replaces it copies the new deal into it, so a window may hold on to the
// board it shows. Only Clear and ClearBoxAndSession drop boards.
//
// Readers take the file's bytes; writers write the whole file through a
// temporary file in the target folder, renamed over the target only when
// complete, so a failed save never destroys the last good file. Paths are
// Windows paths.
//
// Failures raise dz::com::Error with the number 0x80040000 and the source
// "cHandSet" unless said otherwise.
#pragma once

#include "Cardlowe/model/cHand.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace cardlowe {

// Overwrite modes.
inline constexpr int kOverwriteReplace = 0;
inline constexpr int kOverwriteKeep = 1;
inline constexpr int kOverwriteAsk = 2;

// What the overwrite prompt answers: whether to replace this board, and the
// mode for the rest of the read (0 or 1 when the answer applies to all such
// boards, 2 to ask again).
struct OverwriteAnswer {
    bool OverwriteThisBoard = false;
    int NewOptionSetting = kOverwriteAsk;
};
using OverwritePrompt = std::function<OverwriteAnswer(const cHand& board, int boxNo, int sessionNo)>;
// The prompt's question: "You already have session 1 hands for board A:12.  Do
// you want to overwrite this?"
std::string OverwritePromptText(int boardNo, int boxNo, int sessionNo);

// Asked before a PBN export of several sessions writes one file per session:
// title and text; True to go on (OK), False to cancel.
using ConfirmPrompt = std::function<bool(const std::string& title, const std::string& text)>;
inline constexpr const char* kMultiplePBNTitle = "Multiple PBN Files.";

// Titles of the message boxes in which the window shows the texts that the
// DealMaster writer and reader and the PBN reader return.
inline constexpr const char* kDLMWriteErrorsTitle = "Errors writing DLM file\u00a3";
inline constexpr const char* kDLMReadErrorsTitle = "Errors in DLM file";
inline constexpr const char* kPBNErrorListTitle = "Error list";

class cHandSet {
public:
    cHandSet();
    cHandSet(const cHandSet&) = delete;
    cHandSet& operator=(const cHandSet&) = delete;

    void SetOverwritePrompt(OverwritePrompt prompt) { overwritePrompt_ = std::move(prompt); }
    void SetConfirmPrompt(ConfirmPrompt prompt) { confirmPrompt_ = std::move(prompt); }

    // ---- Creating and finding boards ----
    void Clear();
    cHand& SelectBoard(int boardNo, int boxNo, int sessionNo);
    cHand& CurrentBoard() const { return *current_; }
    // The board with that key, or null; never creates.
    cHand* GetHand(int boardNumber, int boxNo, int sessionNo) const;
    cHand& NextBoard();
    cHand& PreviousBoard();
    cHand& FirstBoardInSession(int session);
    cHand& LastBoardInSession(int session);
    cHand& LastBoardInBox(int box, int session);

    // ---- Questions ----
    bool AnyBoardsSet() const;
    bool AnyBoardsSetIn(int boxNo, int sessionNo) const;
    bool AnyBoardsSetOtherThanIn(int boxNo, int sessionNo) const;
    int NumberOfSessions() const;
    int LastBoxnoInSession(int sessionNo) const;
    std::vector<cHand*> ActiveBoards() const;
    // Every board in set order.
    std::vector<cHand*> Boards() const;
    std::size_t Count() const { return boards_.size(); }
    std::string GetStats() const;

    // ---- Changing boards ----
    void ClearBoxAndSession(int boxNo, int sessionNo);
    bool CalculateWest() const { return calculateWest_; }
    // Changes every board's computed seat, all or none.
    void SetCalculateWest(bool value);
    bool CanChangeCalculateWest() const;
    // Swaps East and West of every complete board of the session (-1: all).
    void SwapEW(int session);

    // ---- Native ".hands" file ----
    // Bytes of the file (version 4), and the file written.
    std::string ArchiveBytes() const;
    void Archive(std::string_view fileName) const;
    // Merges a native file's bytes; fileName serves the messages only.
    void Restore(std::string_view fileBytes, std::string_view fileName, int& overwriteBoard);

    // ---- XML board set ----
    std::string SaveAsXMLBytes() const;
    void SaveAsXML(std::string_view fileName) const;
    void RestoreFromXML(std::string_view fileBytes, int& overwriteBoard);

    // ---- PBN ----
    // One file per session; with several sessions fileName becomes the
    // pattern of their names ("Hands_Session[n].pbn").
    void WriteToPBN(std::string& fileName) const;
    void WriteSessionPBN(std::string_view path, int session) const;
    std::string SessionPBNBytes(int session) const;
    // Reads the deals into that box and session; returns the error list (one
    // problem a line, CR LF between lines), empty when there was none.
    std::string RestoreFromPBN(std::string_view fileBytes, int boxNo, int sessionNo, int& overwriteBoard);

    // ---- Duplimate and DealMaster ----
    void RestoreFromDUP(std::string_view fileBytes, int boxNo, int sessionNo, int& overwriteBoard);
    // Writes the file; returns the boards' failures, one a line (empty when none).
    std::string SaveAsDLM(std::string_view fileName) const;
    std::string SaveAsDLMBytes(std::string& errors) const;
    // Reads the file; returns the boards' failures, one a line (empty when none).
    std::string RestoreFromDLM(std::string_view fileBytes, int boxNo, int sessionNo, int& overwriteBoard);

private:
    using BoardKeyTuple = std::tuple<int, int, int>; // box, session, board: the set's order
    std::map<BoardKeyTuple, std::unique_ptr<cHand>> boards_;
    cHand* current_ = nullptr;
    bool calculateWest_ = false;
    OverwritePrompt overwritePrompt_;
    ConfirmPrompt confirmPrompt_;

    static BoardKeyTuple keyOf(const cHand& b) { return {b.BoxNo, b.SessionNo, b.BoardNo}; }
    cHand& GetOrCreateBoard(int board, int box, int session, bool select);
    std::unique_ptr<cHand> NewBoard(int board, int box, int session) const;
    // Files the board; when one with its key exists, DecideOverwrite chooses,
    // and a replacement is copied into the filed board, whose address stays.
    // True when the new board was filed.
    bool InsertBoard(std::unique_ptr<cHand> board, int& overwriteBoard);
    bool DecideOverwrite(const cHand& board, int box, int session, int& overwriteBoard);
    // Converts every board to the given computed seat, all or none; raises
    // "Cannot merge: ..." naming the first board that cannot change.
    void ConvertForMerge(bool calculateWest);
};

} // namespace cardlowe
