/*
 * Packs numbers and texts into the bytes of a binary file and takes them out again with a cursor
 * that only moves forward. The string functions sit on the writer and reader and convert between
 * UTF-8 and Windows-1252. Both sides must make matching calls in the same order, as the bytes
 * carry no field names or types.
 */
#include "Cardlowe/model/CountedStrings.h"

#include "platform/base/Error.h"
#include "platform/runtime/Win1252.h"

namespace cardlowe {

namespace {
constexpr const char* kSource = "BridgeShares";
}

void BinaryWriter::writeInt16(std::int16_t value) {
    const auto u = static_cast<std::uint16_t>(value);
    bytes_.push_back(static_cast<char>(u & 0xFF));
    bytes_.push_back(static_cast<char>(u >> 8));
}

void BinaryWriter::writeBytes(std::string_view bytes) { bytes_.append(bytes); }

std::int16_t BinaryReader::readInt16() {
    if (remaining() < 2) {
        // The cursor goes to the end before the error, so atEnd() holds afterwards.
        pos_ = data_.size();
        dz::com::raise(kSource, kDamagedFilePastEnd);
    }
    // The unsigned casts stop a byte from 0x80 up from spreading its sign bit: FF FF gives -1, 80
    // 00 gives 128.
    const auto lo = static_cast<unsigned char>(data_[pos_]);
    const auto hi = static_cast<unsigned char>(data_[pos_ + 1]);
    pos_ += 2;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

std::string BinaryReader::readBytes(std::size_t count, bool allowShort) {
    if (count > remaining()) {
        if (!allowShort) {
            pos_ = data_.size();
            dz::com::raise(kSource, kDamagedFilePastEnd);
        }
        count = remaining();
    }
    std::string out(data_.substr(pos_, count));
    pos_ += count;
    return out;
}

void WriteCountedString(BinaryWriter& file, std::string_view text) {
    // Converted first because the count is of single bytes: "é" takes two bytes in memory but
    // counts as one here.
    const std::string bytes = dz::rt::toWin1252(text);
    if (bytes.size() > 32767)
        dz::com::raise(kSource, "Text too long to be written (" + std::to_string(bytes.size()) +
                                    " characters; at most 32767).");
    file.writeInt16(static_cast<std::int16_t>(bytes.size()));
    file.writeBytes(bytes);
}

void WriteStringBytes(BinaryWriter& file, std::string_view text, int count) {
    std::string bytes = dz::rt::toWin1252(text);
    if (count >= 0 && static_cast<std::size_t>(count) < bytes.size()) bytes.resize(static_cast<std::size_t>(count));
    file.writeBytes(bytes);
}

std::string ReadCountedString(BinaryReader& file) {
    const std::int16_t length = file.readInt16();
    if (length < 0) dz::com::raise(kSource, kDamagedFileBadLength);
    return ReadStringBytes(file, length, true);
}

std::string ReadStringBytes(BinaryReader& file, int count, bool pastEndAllowed) {
    if (count <= 0) return {};
    // The flag is passed on inverted: pastEndAllowed true makes readBytes raise at the end, as
    // ReadCountedString needs.
    return dz::rt::fromWin1252(file.readBytes(static_cast<std::size_t>(count), !pastEndAllowed));
}

std::string BoardKey(int board, int box, int session) {
    return "B" + std::to_string(board) + "S" + std::to_string(session) + "B" + std::to_string(box);
}

} // namespace cardlowe
