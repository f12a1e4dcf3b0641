/*
 * Reads the rounds of a table from the bytes of a movement file, or works them out from a few
 * numbers. The file can only be read from front to back: the header gives the version, each
 * section starts with its table and round counts, and the records follow table by table. Both
 * readers therefore walk over what comes before the part they want, and both run inside guarded,
 * so a failed read reaches the caller as InfoFileError.
 */
#include "Padwick/core/Movement.h"

#include "Cardlowe/model/CountedStrings.h"
#include "platform/base/Error.h"
#include "platform/runtime/Format.h"

namespace padwick {

RoundRecord OpenRoundRecord() { return RoundRecord{"", -1, -1}; }

cIntegerList RoundBoardList(const RoundRecord& record) {
    cIntegerList list;
    try {
        list.SetTo(record.Boards);
    } catch (const dz::com::Error&) {
        // The list is emptied so that no numbers taken before the failure remain.
        list.Clear();
    }
    return list;
}

std::int16_t SmallestBoard(const RoundRecord& record) { return RoundBoardList(record).Smallest(16383); }

namespace {

// Every failure of the byte reader is a damaged file here.
template <class F>
auto guarded(F f) -> decltype(f()) {
    try {
        return f();
    } catch (const dz::com::Error&) {
        throw InfoFileError{};
    }
}

struct Header {
    std::int16_t sections = 0;
    std::int16_t version = 1;
};

// A first number other than 0 is the section count of a version 1 file. A 0 says that version and
// section count follow: 5 means version 1 with 5 sections, while 0, 2, 3 means version 2 with 3
// sections.
Header readHeader(cardlowe::BinaryReader& r) {
    Header h;
    std::int16_t first = r.readInt16();
    if (first != 0) {
        h.sections = first;
        h.version = 1;
    } else {
        h.version = r.readInt16();
        h.sections = r.readInt16();
    }
    return h;
}

RoundRecord readRoundRecord(cardlowe::BinaryReader& r, int version) {
    RoundRecord rec;
    if (version >= 2) {
        rec.Boards = cardlowe::ReadCountedString(r);
    } else {
        // Before version 2 a record holds the first and last board as numbers; 1 and 3 become
        // "1-3", the text form the later versions hold directly.
        std::int16_t low = r.readInt16();
        std::int16_t high = r.readInt16();
        rec.Boards = std::to_string(low) + "-" + std::to_string(high);
    }
    rec.NSPair = r.readInt16();
    rec.EWPair = r.readInt16();
    return rec;
}

// Reads a section's counts; a negative count is a damaged file.
std::pair<int, int> readCounts(cardlowe::BinaryReader& r) {
    int tables = r.readInt16();
    int rounds = r.readInt16();
    if (tables < 0 || rounds < 0) throw InfoFileError{};
    return {tables, rounds};
}

// Records with a counted string differ in length, so skipping means reading each one.
void skipRecords(cardlowe::BinaryReader& r, long count, int version) {
    for (long i = 0; i < count; ++i) readRoundRecord(r, version);
}

} // namespace

InfoFileSummary ReadInfoFileSections(std::string_view bytes) {
    return guarded([&] {
        cardlowe::BinaryReader r(bytes);
        Header h = readHeader(r);
        InfoFileSummary s;
        s.Version = h.version;
        if (h.sections <= 0) return s;
        for (int i = 0; i < h.sections; ++i) {
            auto [tables, rounds] = readCounts(r);
            skipRecords(r, static_cast<long>(tables) * rounds, h.version);
            s.TablesPerSection.push_back(static_cast<std::int16_t>(tables));
        }
        return s;
    });
}

std::vector<RoundRecord> ReadInfoFileTable(std::string_view bytes, int section, int table) {
    return guarded([&] {
        cardlowe::BinaryReader r(bytes);
        Header h = readHeader(r);
        if (section < 1 || section > h.sections || table < 1) throw InfoFileError{};
        for (int i = 1; i < section; ++i) {
            auto [tables, rounds] = readCounts(r);
            skipRecords(r, static_cast<long>(tables) * rounds, h.version);
        }
        auto [tables, rounds] = readCounts(r);
        // A table the section does not hold would read the next section's data.
        if (table > tables) throw InfoFileError{};
        // Table 3 with 5 rounds lies behind (3 - 1) * 5 = 10 records of its section.
        skipRecords(r, static_cast<long>(table - 1) * rounds, h.version);
        std::vector<RoundRecord> out;
        for (int i = 0; i < rounds; ++i) out.push_back(readRoundRecord(r, h.version));
        return out;
    });
}

std::string SessionDateText(double oleDate) { return dz::rt::FormatDate(oleDate, "mmm d, yyyy"); }

std::vector<RoundRecord> CalculatedMovement(int rounds, int totalBoards, int firstBoard, int boardsPerRound,
                                            bool ascending) {
    std::vector<RoundRecord> out;
    const int c = boardsPerRound;
    if (c <= 0 || rounds <= 0) return out;
    // Rounded up, so an incomplete last set counts. With 24 boards, 4 a round, there are 6 sets
    // and the last starts at board 21; with 26 boards there are 7 and it starts at 25.
    const int sets = (totalBoards + c - 1) / c;
    const int last = c * sets - c + 1;
    int first = firstBoard;
    for (int round = 1; round <= rounds; ++round) {
        // The sets form a ring. With a last start of 21, ascending goes from 21 to 25, which is
        // past the end, and so to 1; descending goes from 1 to -3 and so to 21.
        if (round > 1) {
            if (ascending) {
                first += c;
                if (first > last) first = 1;
            } else {
                first -= c;
                if (first <= 0) first = last;
            }
        }
        out.push_back(RoundRecord{std::to_string(first) + "-" + std::to_string(first + c - 1), -1, -1});
    }
    return out;
}

} // namespace padwick
