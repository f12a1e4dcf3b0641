/*
 * Turns a ShellLink into the bytes of a link file and back. encode writes a fixed header, then the
 * LinkInfo block with the target in Windows-1252, then the non-empty texts as counted UTF-16
 * strings. decode walks the same order with a Cursor, guided by the header's flag bits, and gives
 * up at the first length that does not fit. It also accepts parts that encode does not write: an
 * item-ID list, a relative path and strings in Windows-1252. save and load add the file access
 * around the two.
 */
#include "platform/shelllink/ShellLink.h"

#include "platform/fs/FileSystem.h"
#include "platform/runtime/Win1252.h"

#include <cstring>
#include <vector>

namespace dz::lnk {

namespace {

// LinkCLSID 00021401-0000-0000-C000-000000000046 as stored.
const unsigned char kClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Each bit says whether a part is present, and the parts follow one another without tags. A wrong
// bit would therefore make a reader take one part for the next.
enum : std::uint32_t {
    HasLinkTargetIDList = 0x1,
    HasLinkInfo = 0x2,
    HasName = 0x4,
    HasRelativePath = 0x8,
    HasWorkingDir = 0x10,
    HasArguments = 0x20,
    HasIconLocation = 0x40,
    IsUnicode = 0x80,
};

// The low byte goes first whatever the host's byte order: 0x1234 is stored as 34 12.
void put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// A byte that starts no valid sequence, or whose sequence runs past the end, becomes a question
// mark and uses up one byte, so the loop moves forward on any input.
std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        int n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6 && i + 1 < utf8.size()) { cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F); n = 2; }
        else if ((c >> 4) == 14 && i + 2 < utf8.size()) {
            // The en dash E2 80 93 gives 0x2000, 0 and 0x13, together U+2013.
            cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F); n = 3;
        } else if ((c >> 3) == 30 && i + 3 < utf8.size()) {
            cp = ((c & 0x07) << 18) | ((utf8[i + 1] & 0x3F) << 12) | ((utf8[i + 2] & 0x3F) << 6) | (utf8[i + 3] & 0x3F);
            n = 4;
        } else { cp = '?'; n = 1; }
        i += static_cast<std::size_t>(n);
        if (cp >= 0x10000) {
            // Code points above 0xFFFF need two units. For U+1F600 the remainder is 0xF600; its
            // upper ten bits give D83D and its lower ten DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string fromUtf16(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // Only a high surrogate followed by a low one is joined: D83D DE00 becomes U+1F600 again.
        // A surrogate standing alone falls through to the three-byte form below.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            // The low half has been used and must not be output a second time.
            ++i;
        }
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) { out.push_back(static_cast<char>(0xC0 | (cp >> 6))); out.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
        else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The count is in UTF-16 units, not in bytes or characters, and no terminator follows. Text beyond
// 65535 units is cut, because a count that wrapped round in its 16 bits would no longer match the
// data behind it.
void putString(std::string& s, std::string_view utf8) {
    std::u16string w = toUtf16(utf8);
    if (w.size() > 0xFFFF)
        w.resize(0xFFFF);
    put16(s, static_cast<std::uint16_t>(w.size()));
    for (char16_t c : w)
        put16(s, static_cast<std::uint16_t>(c));
}

// Holds a view and a position, so the bytes must outlive it. u16 and u32 take absolute positions
// and check nothing; callers ask has() first, which counts from pos_.
class Cursor {
public:
    explicit Cursor(std::string_view b) : b_(b) {}
    // The first comparison keeps the subtraction from wrapping, and subtracting instead of adding
    // keeps a huge n from overflowing.
    bool has(std::size_t n) const { return pos_ <= b_.size() && n <= b_.size() - pos_; }
    std::uint32_t u16(std::size_t at) const {
        return static_cast<unsigned char>(b_[at]) | static_cast<unsigned char>(b_[at + 1]) << 8;
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
    std::size_t pos_ = 0;
    std::string_view b_;
};

} // namespace

std::string encode(const ShellLink& link) {
    // These two are set for every link; the texts get a bit only when they are not empty, and the
    // same bits decide further down what is written.
    std::uint32_t flags = HasLinkInfo | IsUnicode;
    if (!link.description.empty()) flags |= HasName;
    if (!link.workingFolder.empty()) flags |= HasWorkingDir;
    if (!link.arguments.empty()) flags |= HasArguments;
    if (!link.iconLocation.empty()) flags |= HasIconLocation;

    std::string s;
    // The header's fields add up to 76 bytes, the 0x4C stored here. decode reads them at fixed
    // positions, such as the flags at 20 and the target size at 52, so no field may change its
    // width.
    put32(s, 0x4C);
    s.append(reinterpret_cast<const char*>(kClsid), 16);
    put32(s, flags);
    put32(s, link.targetAttributes);
    s.append(24, '\0'); // creation, access and write times
    put32(s, link.targetSize);
    put32(s, static_cast<std::uint32_t>(link.iconIndex));
    put32(s, link.showCommand);
    put16(s, 0);       // hot key
    s.append(10, '\0'); // reserved

    // LinkInfo with a VolumeID and the local base path (ANSI); the common
    // path suffix is empty.
    std::string base = dz::rt::toWin1252(link.target);
    std::string info;
    // Seven 32-bit fields, 28 bytes.
    const std::uint32_t headerSize = 0x1C;
    std::string volume;
    // Four 32-bit fields and the single null byte of an empty label make 17 bytes.
    put32(volume, 0x11);  // VolumeIDSize
    put32(volume, 3);     // DRIVE_FIXED
    put32(volume, 0);     // serial number
    put32(volume, 0x10);  // VolumeLabelOffset
    volume.push_back('\0');
    // Offsets count from the start of the LinkInfo. For C:\a.exe, eight bytes long, the volume is
    // at 28, the base path at 45 and the suffix at 54, and the whole block takes 55 bytes.
    const std::uint32_t volumeOffset = headerSize;
    const std::uint32_t baseOffset = volumeOffset + static_cast<std::uint32_t>(volume.size());
    const std::uint32_t suffixOffset = baseOffset + static_cast<std::uint32_t>(base.size()) + 1;
    const std::uint32_t infoSize = suffixOffset + 1;
    put32(info, infoSize);
    put32(info, headerSize);
    put32(info, 1); // VolumeIDAndLocalBasePath
    put32(info, volumeOffset);
    put32(info, baseOffset);
    put32(info, 0); // no network part
    put32(info, suffixOffset);
    info += volume;
    info += base;
    info.push_back('\0');
    // The first null ends the base path; this one is the empty suffix that suffixOffset points to.
    info.push_back('\0');
    s += info;

    // The order is fixed by the format and must match the reads at the end of decode.
    if (flags & HasName) putString(s, link.description);
    if (flags & HasWorkingDir) putString(s, link.workingFolder);
    if (flags & HasArguments) putString(s, link.arguments);
    if (flags & HasIconLocation) putString(s, link.iconLocation);
    put32(s, 0); // terminal block
    return s;
}

std::optional<ShellLink> decode(std::string_view bytes) {
    Cursor c(bytes);
    // The length test comes first because the two comparisons after it, and the header reads
    // below, rely on 0x4C bytes being there.
    if (!c.has(0x4C) || c.u32(0) != 0x4C || std::memcmp(bytes.data() + 4, kClsid, 16) != 0)
        return std::nullopt;
    ShellLink link;
    std::uint32_t flags = c.u32(20);
    link.targetAttributes = c.u32(24);
    link.targetSize = c.u32(52);
    link.iconIndex = static_cast<std::int32_t>(c.u32(56));
    link.showCommand = c.u32(60);
    c.pos_ = 0x4C;
    // The list is passed over by its own length; its content is not used.
    if (flags & HasLinkTargetIDList) {
        if (!c.has(2))
            return std::nullopt;
        std::size_t n = c.u16(c.pos_);
        c.pos_ += 2;
        if (!c.has(n))
            return std::nullopt;
        c.pos_ += n;
    }
    if (flags & HasLinkInfo) {
        if (!c.has(0x1C))
            return std::nullopt;
        std::size_t start = c.pos_;
        std::uint32_t size = c.u32(start);
        std::uint32_t infoFlags = c.u32(start + 8);
        std::uint32_t baseOffset = c.u32(start + 16);
        std::uint32_t suffixOffset = c.u32(start + 24);
        // A size below the fixed fields or beyond the remaining bytes is refused, so the view
        // taken next lies wholly inside the input.
        if (size < 0x1C || !c.has(size))
            return std::nullopt;
        std::string_view info = bytes.substr(start, size);
        // Reads a null-terminated string at an offset within the block. Offset 0, an offset
        // outside the block, or a missing terminator inside it gives nothing, so a string cannot
        // run on into the data that follows.
        auto cstr = [&](std::uint32_t off) -> std::optional<std::string> {
            if (off == 0 || off >= info.size())
                return std::nullopt;
            std::size_t z = info.find('\0', off);
            if (z == std::string_view::npos)
                return std::nullopt;
            return std::string(info.substr(off, z - off));
        };
        std::string base, suffix;
        // A base path that is announced must be readable, or the link is refused; an unreadable
        // suffix merely counts as empty.
        if (infoFlags & 1) {
            auto b = cstr(baseOffset);
            if (!b)
                return std::nullopt;
            base = *b;
        }
        if (auto sfx = cstr(suffixOffset))
            suffix = *sfx;
        std::string target = base;
        if (!suffix.empty()) {
            if (!target.empty() && target.back() != '\\')
                target.push_back('\\');
            target += suffix;
        }
        link.target = dz::rt::fromWin1252(target);
        // Continues after the declared size and not after the last string, so additional fields in
        // the block are skipped.
        c.pos_ = start + size;
    }
    auto readString = [&](std::string& out) -> bool {
        if (!c.has(2))
            return false;
        std::size_t n = c.u16(c.pos_);
        c.pos_ += 2;
        // The count means units, which are two bytes wide in Unicode links and one byte otherwise.
        std::size_t unit = (flags & IsUnicode) ? 2 : 1;
        if (!c.has(n * unit))
            return false;
        if (unit == 2) {
            std::u16string w;
            for (std::size_t i = 0; i < n; ++i)
                w.push_back(static_cast<char16_t>(c.u16(c.pos_ + 2 * i)));
            out = fromUtf16(w);
        } else {
            out = dz::rt::fromWin1252(bytes.substr(c.pos_, n));
        }
        c.pos_ += n * unit;
        return true;
    };
    // Read even when it is not needed, since the strings after it can be reached only by passing
    // over it. It becomes the target only if the LinkInfo gave none.
    std::string relative;
    if ((flags & HasName) && !readString(link.description)) return std::nullopt;
    if ((flags & HasRelativePath) && !readString(relative)) return std::nullopt;
    if ((flags & HasWorkingDir) && !readString(link.workingFolder)) return std::nullopt;
    if ((flags & HasArguments) && !readString(link.arguments)) return std::nullopt;
    if ((flags & HasIconLocation) && !readString(link.iconLocation)) return std::nullopt;
    if (link.target.empty() && !relative.empty())
        link.target = relative;
    return link;
}

bool save(const ShellLink& link, std::string_view winPath, std::error_code* ec) {
    return dz::fs::writeFile(winPath, encode(link), ec);
}

// A file that cannot be read and one that is no link give the same empty answer.
std::optional<ShellLink> load(std::string_view winPath) {
    auto bytes = dz::fs::readFile(winPath);
    if (!bytes)
        return std::nullopt;
    return decode(*bytes);
}

} // namespace dz::lnk
