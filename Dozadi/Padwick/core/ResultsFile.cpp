/*
 * Writes a fixed header, the player numbers and then one record per result, in list order, into a
 * byte string. The list's keys are not written, and every result pointer must be set.
 */
#include "Padwick/core/ResultsFile.h"

#include "Cardlowe/model/CountedStrings.h"

namespace padwick {

std::string BuildResultsFile(const ResultsFileHeader& header, const ResultList& results) {
    cardlowe::BinaryWriter w;
    w.writeInt16(-1); // the marker of version 2 and later
    w.writeInt16(2);
    w.writeInt16(header.Section);
    w.writeInt16(header.Table);
    w.writeInt16(header.FirstRoundNSPair);
    w.writeInt16(header.FirstRoundEWPair);
    for (std::int32_t player : header.Players) {
        // Unsigned, so that the shifts also suit negative numbers; the lowest byte goes first, 258
        // giving 2, 1, 0, 0.
        const auto u = static_cast<std::uint32_t>(player);
        const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                               static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
        w.writeBytes(std::string_view(bytes, 4));
    }
    for (const auto& [key, result] : results) {
        w.writeInt16(result->BoardNumber);
        w.writeInt16(result->NSPairNo);
        w.writeInt16(result->EWPairNo);
        cardlowe::WriteCountedString(w, result->BrannockFormat());
        cardlowe::WriteCountedString(w, result->LeadCard);
    }
    // Stands where a further record would have its board number.
    w.writeInt16(0);
    return w.takeBytes();
}

} // namespace padwick
