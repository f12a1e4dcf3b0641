// Version resources of installed files and of the installer itself, and the
// file times of the update rule.
#pragma once

#include "Kitterby/core/QelString.h"

#include <array>
#include <cstdint>

namespace kitterby {

// A walker over the nodes of a version resource. Every node is checked
// against its block and its parent before it is used, and every step moves
// forward, so a damaged resource ends the walk instead of overrunning it.
class VersionBlock {
public:
    VersionBlock() = default;
    VersionBlock(const QelBuffer* data, std::size_t node, std::size_t parent, bool hasParent);
    virtual ~VersionBlock() = default;

    bool IsNull() const { return data_ == nullptr; }
    void Set(const VersionBlock& other) { *this = other; }
    QelString Key() const;
    // Offset of the value in the data block, and its size in bytes.
    std::size_t Value() const;
    std::size_t ValueSize() const;
    std::uint16_t Type() const;
    VersionBlock FirstChild() const;
    VersionBlock NextSibling() const;
    VersionBlock FindChild(const char* key) const;
    // The value as text (a text node's wide characters up to the terminator).
    QelString ValueText() const;

private:
    std::uint16_t u16(std::size_t at) const;
    std::size_t end() const;        // node start + total length, clipped
    std::size_t parentEnd() const;
    bool valid() const;
    const QelBuffer* data_ = nullptr;
    std::size_t node_ = 0;
    std::size_t parent_ = 0;
    bool hasParent_ = false;
};

class VersionInfo {
public:
    explicit VersionInfo(const QelString& fileName);
    // A version resource given as bytes (tests and the walker's own checks).
    static VersionInfo FromBytes(const void* bytes, std::size_t size);
    virtual ~VersionInfo() = default;

    std::uint16_t PreferredLanguage = 0x0809;
    void Load(const QelString& fileName);
    std::array<std::uint16_t, 4> FixedVersion() const;
    QelString GetString(const char* key) const;
    QelString VersionText() const;
    const VersionBlock& Root() const { return root_; }
    VersionBlock Query(const char* path) const;

private:
    VersionInfo() = default;
    void setData(const void* bytes, std::size_t size);
    QelBuffer data_{0, 4};
    VersionBlock root_;
    std::size_t fixed_ = 0;
    QelString fileName_;
};

QelString FormatVersion(const std::array<std::uint16_t, 4>& v);
inline std::uint64_t FileTimeValue(std::uint32_t low, std::uint32_t high) {
    return (std::uint64_t(high) << 32) | low;
}
QelString FileTimeToText(std::uint64_t fileTime);
bool GetFileWriteTime(const QelString& path, std::uint64_t* fileTime);

} // namespace kitterby
