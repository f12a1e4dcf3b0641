// Where an executable image ends in its file: whatever follows (an installer's
// appended package) is not part of the image.
//
// For an ELF file (32 or 64 bit, either byte order) the end is the furthest of
// its header, section-header and program-header tables and every section or
// segment that has bytes in the file; for a PE file, the end of its last
// section's raw data. Every length is checked against the file before it is
// read.
#pragma once

#include <cstdint>
#include <functional>

namespace dz::ver {

enum class ImageEndFailure {
    None,
    NoHeader,              // not even the 64 bytes of a header
    UnknownFormat,         // neither ELF nor MZ
    ElfHeader,             // an ELF class or byte order that is neither
    ElfSectionTable,       // the section-header table cannot be read
    ElfProgramHeaderTable, // the program-header table cannot be read
    PeSignatureUnreadable, // the PE signature cannot be read
    NotPe,                 // an MZ header whose PE signature is wrong
    PeHeader,              // the PE file header cannot be read
    PeOptionalHeader,      // the optional header cannot be read
    PeSectionTable,        // the section table cannot be read
};

struct ImageEnd {
    std::uint64_t end = 0;
    ImageEndFailure failure = ImageEndFailure::None;
};

// Reads up to n bytes at an offset; the count read, or -1 on an error.
using ReadAt = std::function<long long(std::uint64_t offset, void* buffer, std::uint64_t n)>;

ImageEnd findImageEnd(const ReadAt& readAt, std::uint64_t fileSize);

} // namespace dz::ver
