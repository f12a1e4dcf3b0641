// The version block every executable and library of the suite carries: a
// version resource in the documented VS_VERSIONINFO layout, kept in the ELF
// section ".dozadi.version" so that it can be read from the file without
// running or loading it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dz::ver {

// The name of the section that holds the block.
inline constexpr const char* kSectionName = ".dozadi.version";
// The signature of the fixed file information.
inline constexpr std::uint32_t kFixedSignature = 0xFEEF04BDu;
// The block's language: English (United Kingdom), Unicode code page.
inline constexpr std::uint16_t kLanguageUK = 0x0809;
inline constexpr std::uint16_t kCodePageUnicode = 1200;

// The raw version resource of a file: the section's bytes of an ELF file
// (32 or 64 bit, either byte order) or the RT_VERSION resource of a PE file.
// nullopt when the file is missing, unreadable, not such a file, damaged, or
// has no block. Never reads outside the file.
std::optional<std::vector<std::uint8_t>> readVersionBlock(const std::filesystem::path& file);
// The same on a file already in memory.
std::optional<std::vector<std::uint8_t>> findVersionBlock(std::span<const std::uint8_t> image);

struct VersionInfo {
    std::uint16_t fileMajor = 0, fileMinor = 0, fileBuild = 0, fileRevision = 0;
    std::uint16_t productMajor = 0, productMinor = 0, productBuild = 0, productRevision = 0;
    std::string fileVersion;     // the "FileVersion" string
    std::string productVersion;  // the "ProductVersion" string
    std::string description;     // "FileDescription"
    std::string productName;     // "ProductName"
    std::string companyName;     // "CompanyName"
    std::string legalCopyright;  // "LegalCopyright"
    std::string internalName;    // "InternalName"
    std::string originalFilename;// "OriginalFilename"
    // Every string of the chosen string table, by key as stored.
    std::map<std::string, std::string> strings;
};

// Reads and parses the block of a file (readVersionBlock + parseVersionInfo).
std::optional<VersionInfo> readVersionInfo(const std::filesystem::path& file);
// Parses a block: the fixed information must be present and signed; strings
// come from the string table of the preferred language (0x0809), else the
// first listed in the translation table, else the first table. nullopt when
// the block is damaged.
std::optional<VersionInfo> parseVersionInfo(std::span<const std::uint8_t> block);

// One node of a block, checked against its parent: it lies wholly inside the
// parent and its key is terminated within the node.
struct Node {
    std::size_t offset = 0;       // start of the node in the block
    std::size_t length = 0;       // wLength: the node with its children
    std::size_t valueLength = 0;  // wValueLength (characters for text nodes)
    std::uint16_t type = 0;       // wType: 1 text, 0 binary
    std::string key;              // the key, converted to UTF-8
    std::size_t valueOffset = 0;  // the value, after the key, 4-aligned
    std::size_t valueBytes = 0;   // its size in bytes, clipped to the node
    std::size_t childrenOffset = 0; // the first child, 4-aligned
};

// The root node of a block (nullopt when it is damaged).
std::optional<Node> rootNode(std::span<const std::uint8_t> block);
// The children of a node, in order; stops at the first damaged child.
std::vector<Node> childNodes(std::span<const std::uint8_t> block, const Node& parent);
// The first child whose key equals the text, ignoring ASCII case.
std::optional<Node> findChild(std::span<const std::uint8_t> block, const Node& parent,
                              std::string_view key);
// A text node's value (UTF-16LE up to its terminator) as UTF-8.
std::string nodeText(std::span<const std::uint8_t> block, const Node& node);
// A node's value bytes.
std::span<const std::uint8_t> nodeValue(std::span<const std::uint8_t> block, const Node& node);

// Looks a value up by path as the system's query does: "\" the fixed
// information, "\VarFileInfo\Translation" the translation pairs,
// "\StringFileInfo\080904b0\ProductVersion" a string (keys ignore case).
// nullopt when the path names no node.
std::optional<Node> queryNode(std::span<const std::uint8_t> block, std::string_view path);
std::optional<std::string> queryString(std::span<const std::uint8_t> block, std::string_view path);

// What a block is built from.
struct VersionFields {
    std::uint16_t fileVersion[4] = {0, 0, 0, 0};
    std::uint16_t productVersion[4] = {0, 0, 0, 0};
    std::uint32_t fileType = 1;   // VFT_APP 1, VFT_DLL 2
    std::uint16_t language = kLanguageUK;
    std::uint16_t codePage = kCodePageUnicode;
    // The strings in the order written; text is UTF-8. FileVersion and
    // ProductVersion are added from the numbers when missing.
    std::vector<std::pair<std::string, std::string>> strings;
};

// Builds a version block from the fields in the documented layout. Throws
// std::length_error when the strings would make it larger than its 16-bit
// lengths can say.
std::vector<std::uint8_t> buildVersionBlock(const VersionFields& fields);

// "a.b.c.d" (one to four parts, missing ones 0) into four numbers.
std::optional<std::array<std::uint16_t, 4>> parseVersionNumbers(std::string_view text);

} // namespace dz::ver
