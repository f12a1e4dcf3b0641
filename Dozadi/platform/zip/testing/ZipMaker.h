// Archives made in memory for tests: plain zips (entries of any name, stored
// or deflated, optionally encrypted) and self-extracting files in both
// layouts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dz::zip::testing {

struct Item {
    Item(std::string n, std::string c, std::string pw = "", bool s = false)
        : name(std::move(n)), content(std::move(c)), password(std::move(pw)), stored(s) {}
    std::string name;
    std::string content;
    std::string password;   // not empty: traditional encryption
    bool stored = false;
};

// The bytes of a zip archive holding the items in order.
std::string makeZip(const std::vector<Item>& items);

// The zip with the uncompressed size its first entry declares (in its local
// header and in the central directory) set to `size`, as a hostile archive
// would understate it.
std::string withDeclaredSize(std::string zip, std::uint32_t size);

enum class Layout {
    OffsetsFromFileStart,   // the stub's length added to every offset
    OffsetsFromZipStart,    // the zip appended unchanged
};
// A program stub followed by the zip.
std::string selfExtracting(const std::string& zip, Layout layout, const std::string& stub = std::string(4096, 'S'));

} // namespace dz::zip::testing
