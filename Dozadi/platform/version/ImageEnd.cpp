// The end of an executable image in its file.
#include "platform/version/ImageEnd.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace dz::ver {

namespace {

// Goes from the most significant byte to the least in either byte order, so n may be at most 8.
// The bytes 34 12 read as little-endian take k = 1, then k = 0, and give 0x1234.
std::uint64_t rd(const unsigned char* p, int n, bool big) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        const int k = big ? i : n - 1 - i;
        v = (v << 8) | p[k];
    }
    return v;
}

// a + b and a * b, saturating instead of wrapping
std::uint64_t addSat(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
// The test of b comes first to keep the division from dividing by zero.
std::uint64_t mulSat(std::uint64_t a, std::uint64_t b) { return (b && a > UINT64_MAX / b) ? UINT64_MAX : a * b; }

// An error (-1) and a short count both compare unequal to n, so callers need not tell them apart.
bool readExactly(const ReadAt& readAt, std::uint64_t offset, void* buffer, std::uint64_t n) {
    return readAt(offset, buffer, n) == static_cast<long long>(n);
}

ImageEnd failed(ImageEndFailure f) { return ImageEnd{0, f}; }

// Needs 64 readable bytes at h, which findImageEnd has read. The two tables must fit in the file,
// but the extents of sections and segments are taken as declared, so the end returned can exceed
// `size`.
ImageEnd elfEnd(const ReadAt& readAt, const unsigned char* h, std::uint64_t size) {
    const bool is64 = h[4] == 2;
    const bool big = h[5] == 2;
    if ((h[4] != 1 && h[4] != 2) || (h[5] != 1 && h[5] != 2)) return failed(ImageEndFailure::ElfHeader);
    std::uint64_t phoff, shoff, ehsize, phentsize, phnum, shentsize, shnum;
    if (is64) {
        phoff = rd(h + 32, 8, big);
        shoff = rd(h + 40, 8, big);
        ehsize = rd(h + 52, 2, big);
        phentsize = rd(h + 54, 2, big);
        phnum = rd(h + 56, 2, big);
        shentsize = rd(h + 58, 2, big);
        shnum = rd(h + 60, 2, big);
    } else {
        phoff = rd(h + 28, 4, big);
        shoff = rd(h + 32, 4, big);
        ehsize = rd(h + 40, 2, big);
        phentsize = rd(h + 42, 2, big);
        phnum = rd(h + 44, 2, big);
        shentsize = rd(h + 46, 2, big);
        shnum = rd(h + 48, 2, big);
    }
    // The smallest entry that holds the fields read below. A file may declare larger entries: the
    // loops step by the declared size and read just this much of each.
    const std::uint64_t shNeed = is64 ? 64 : 40, phNeed = is64 ? 56 : 32;
    std::uint64_t end = std::max<std::uint64_t>(ehsize, is64 ? 64 : 52);

    // Section headers: the table itself and every section that has bytes in the file.
    if (shoff != 0) {
        if (shentsize < shNeed) return failed(ImageEndFailure::ElfSectionTable);
        unsigned char sh[64];
        if (shnum == 0) {
            // Extended numbering: the count sits in the first header's size field.
            if (!readExactly(readAt, shoff, sh, shNeed)) return failed(ImageEndFailure::ElfSectionTable);
            shnum = is64 ? rd(sh + 32, 8, big) : rd(sh + 20, 4, big);
        }
        const std::uint64_t tableBytes = mulSat(shnum, shentsize);
        // The offset is tested first so that the subtraction cannot wrap. With size 1000, shoff
        // 900 and three entries of 40 bytes, 120 is more than the 100 left and the table is
        // refused.
        if (shoff > size || tableBytes > size - shoff) return failed(ImageEndFailure::ElfSectionTable);
        end = std::max(end, shoff + tableBytes);
        for (std::uint64_t i = 0; i < shnum; ++i) {
            if (!readExactly(readAt, shoff + i * shentsize, sh, shNeed))
                return failed(ImageEndFailure::ElfSectionTable);
            const std::uint64_t type = rd(sh + 4, 4, big);
            const std::uint64_t off = is64 ? rd(sh + 24, 8, big) : rd(sh + 16, 4, big);
            const std::uint64_t len = is64 ? rd(sh + 32, 8, big) : rd(sh + 20, 4, big);
            // A no-bits section states a size that it takes up in memory alone; counting it would
            // push the end past the image's real bytes.
            if (type == 8 /* no bits */ || type == 0 /* null */) continue;
            end = std::max(end, addSat(off, len));
        }
    }
    // A file without program headers is accepted, as object files have none.
    if (phoff != 0 && phnum != 0) {
        if (phentsize < phNeed) return failed(ImageEndFailure::ElfProgramHeaderTable);
        const std::uint64_t tableBytes = mulSat(phnum, phentsize);
        if (phoff > size || tableBytes > size - phoff) return failed(ImageEndFailure::ElfProgramHeaderTable);
        end = std::max(end, phoff + tableBytes);
        unsigned char ph[56];
        for (std::uint64_t i = 0; i < phnum; ++i) {
            if (!readExactly(readAt, phoff + i * phentsize, ph, phNeed))
                return failed(ImageEndFailure::ElfProgramHeaderTable);
            const std::uint64_t off = is64 ? rd(ph + 8, 8, big) : rd(ph + 4, 4, big);
            // This is the segment's size in the file; its size in memory is another field and may
            // be larger.
            const std::uint64_t len = is64 ? rd(ph + 32, 8, big) : rd(ph + 16, 4, big);
            end = std::max(end, addSat(off, len));
        }
    }
    return ImageEnd{end, ImageEndFailure::None};
}

ImageEnd peEnd(const ReadAt& readAt, const unsigned char* dos, std::uint64_t size) {
    const std::uint64_t peOffset = rd(dos + 60, 4, false);
    unsigned char sig[4];
    if (!readExactly(readAt, peOffset, sig, 4)) return failed(ImageEndFailure::PeSignatureUnreadable);
    if (std::memcmp(sig, "PE\0\0", 4) != 0) return failed(ImageEndFailure::NotPe);
    unsigned char fileHeader[20];
    if (!readExactly(readAt, peOffset + 4, fileHeader, 20)) return failed(ImageEndFailure::PeHeader);
    unsigned char opt[224];
    if (!readExactly(readAt, peOffset + 24, opt, 224)) return failed(ImageEndFailure::PeOptionalHeader);
    const std::uint64_t tablePos = peOffset + 248;
    const std::uint64_t sections = rd(fileHeader + 2, 2, false);
    const std::uint64_t tableBytes = sections * 40;
    // A table that starts at or past the file's end has nothing left, and the subtraction is not
    // made, so it cannot wrap. The check below then comes before the allocation, which the file's
    // size thereby bounds.
    const std::uint64_t left = tablePos >= size ? 0 : size - tablePos;
    if (tableBytes > left) return failed(ImageEndFailure::PeSectionTable);
    std::vector<unsigned char> table(tableBytes);
    if (tableBytes && !readExactly(readAt, tablePos, table.data(), tableBytes))
        return failed(ImageEndFailure::PeSectionTable);
    // Stays 0 when there are no sections, and that is returned as a success. A section at 0x400
    // with 0x200 raw bytes raises it to 0x600.
    std::uint32_t e = 0;
    for (std::uint64_t i = 0; i < sections; ++i) {
        const unsigned char* s = table.data() + i * 40;
        const auto rawSize = static_cast<std::uint32_t>(rd(s + 16, 4, false));
        const auto rawPtr = static_cast<std::uint32_t>(rd(s + 20, 4, false));
        // 32-bit sums, as the format's own fields are
        e = std::max<std::uint32_t>(e, rawPtr + rawSize);
    }
    return ImageEnd{e, ImageEndFailure::None};
}

} // namespace

// Reads 64 bytes before looking at the format: a whole 64-bit ELF header, or an MZ header up to
// its last field, the PE offset at byte 60. A shorter file is NoHeader whatever it begins with.
ImageEnd findImageEnd(const ReadAt& readAt, std::uint64_t fileSize) {
    unsigned char head[64];
    if (!readExactly(readAt, 0, head, 64)) return failed(ImageEndFailure::NoHeader);
    // The literal is split because E is a hex digit and would otherwise be read as part of the \x
    // escape.
    if (std::memcmp(head, "\x7f" "ELF", 4) == 0) return elfEnd(readAt, head, fileSize);
    if (head[0] != 'M' || head[1] != 'Z') return failed(ImageEndFailure::UnknownFormat);
    return peEnd(readAt, head, fileSize);
}

} // namespace dz::ver
