// Movements of the console: the rounds of one table (pairs and boards), the
// day's movement information file written by the main scoring application,
// and the movement worked out from a few numbers the director types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/IntegerList.h"

namespace padwick {

// One round at this table. A pair of -1 is not known; 0 is no pair (the
// round is sat out).
struct RoundRecord {
    std::string Boards;
    std::int16_t NSPair = -1;
    std::int16_t EWPair = -1;
    friend bool operator==(const RoundRecord&, const RoundRecord&) = default;
};

// A round beyond the known movement: no boards, both pairs unknown.
RoundRecord OpenRoundRecord();

// The board list of a record; a text naming numbers past 16 bits gives an
// empty list.
cIntegerList RoundBoardList(const RoundRecord& record);
// The record's smallest board, 16383 when it has none.
std::int16_t SmallestBoard(const RoundRecord& record);

// The movement file's layout as far as the console needs it.
struct InfoFileSummary {
    std::int16_t Version = 1;
    std::vector<std::int16_t> TablesPerSection; // one per section
};

// The reading of a movement file failed (read past the end, a negative count,
// a table or section the file does not hold).
struct InfoFileError {};

// Reads the header and every section's table count. Sections of 0 or less
// give an empty list. Raises InfoFileError for a damaged file.
InfoFileSummary ReadInfoFileSections(std::string_view bytes);
// The rounds of one table of one section (both from 1). Raises InfoFileError.
std::vector<RoundRecord> ReadInfoFileTable(std::string_view bytes, int section, int table);

// The movement's file name for a day: "Dec 17, 2026.qzInf". The day is an OLE
// date; its text is "mmm d, yyyy" with English month names.
std::string SessionDateText(double oleDate);

// The movement worked out for one table: rounds, total boards, first board
// at this table, boards per round, ascending or descending order.
std::vector<RoundRecord> CalculatedMovement(int rounds, int totalBoards, int firstBoard, int boardsPerRound,
                                            bool ascending);

} // namespace padwick
