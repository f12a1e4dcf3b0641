// Counted strings and the board key: the texts of the native hand-record file
// and of the table console's communication files, and the key under which
// boards and board results are filed. Shared with the table console.
//
// A counted string is a 16-bit signed little-endian character count followed by
// that many bytes, one per character, in Windows-1252. Texts are UTF-8 in
// memory and converted at this boundary, losslessly for all 256 byte values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cardlowe {

// Bytes of a binary file being built in memory; the caller writes them out in
// one piece (so a failed save never leaves half a file behind).
class BinaryWriter {
public:
    void writeInt16(std::int16_t value);
    void writeBytes(std::string_view bytes);
    const std::string& bytes() const { return bytes_; }
    std::string takeBytes() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// A cursor over the bytes of a binary file. Never reads past the end: a read
// that would raises the "damaged file" error (source "BridgeShares").
class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes) : data_(bytes) {}

    std::int16_t readInt16();
    // Up to count bytes; with allowShort the result stops at the end of the
    // file, otherwise running past the end raises the damaged-file error.
    std::string readBytes(std::size_t count, bool allowShort);

    bool atEnd() const { return pos_ >= data_.size(); }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// The description of the error raised for a damaged file.
inline constexpr const char* kDamagedFilePastEnd = "Damaged file: it ends in the middle of its data.";
inline constexpr const char* kDamagedFileBadLength = "Damaged file: a text has a negative length.";

// Writes the text's character count as 16 bits, then its characters. Texts of
// more than 32767 characters cannot be written (error, source "BridgeShares").
void WriteCountedString(BinaryWriter& file, std::string_view text);
// Writes the first count characters of the text, one byte each; a negative
// count writes the whole text.
void WriteStringBytes(BinaryWriter& file, std::string_view text, int count);
// Reads a 16-bit count and that many characters. A negative count, or one that
// runs past the end of the file, raises the damaged-file error.
std::string ReadCountedString(BinaryReader& file);
// Reads up to count characters. With pastEndAllowed False the text stops at
// the end of the file and may be shorter; with True running past the end is a
// damaged file (the bytes beyond the end are never read).
std::string ReadStringBytes(BinaryReader& file, int count, bool pastEndAllowed);

// "B" board "S" session "B" box: BoardKey(12, 0, 1) is B12S1B0. Note the
// order of the arguments: box before session.
std::string BoardKey(int board, int box, int session);

} // namespace cardlowe
