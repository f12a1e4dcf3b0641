/*
 * Reads the version resource of an executable as a tree of nodes and formats versions and file
 * times as text. VersionInfo holds the raw bytes, and each VersionBlock is only a position in
 * them, so a node must not be used once its VersionInfo is gone or reloaded. A node is checked
 * when it is constructed and becomes null if it is malformed; the other methods rely on that check
 * and test only for null. Lookups go down from the root by key, one level at a time.
 */
#include "Kitterby/core/FileVersion.h"

#include "Kitterby/core/Appendix.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/QelStringList.h"
#include "platform/fs/FileSystem.h"
#include "platform/version/VersionInfo.h"

#include <ctime>

namespace kitterby {

namespace {
// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::size_t align4(std::size_t v) { return (v + 3) & ~std::size_t(3); }
} // namespace

VersionBlock::VersionBlock(const QelBuffer* data, std::size_t node, std::size_t parent, bool hasParent)
    : data_(data), node_(node), parent_(parent), hasParent_(hasParent) {
    // Validation needs the positions set in the initialiser list. Clearing data_ is what makes a
    // node null.
    if (!valid())
        data_ = nullptr;
}

// Reads a little-endian 16-bit value without a bounds check; the caller must know that both bytes
// lie in the buffer.
std::uint16_t VersionBlock::u16(std::size_t at) const {
    const auto* d = data_->Data();
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

bool VersionBlock::valid() const {
    if (!data_)
        return false;
    std::size_t size = data_->Size();
    // A node starts with three 16-bit fields: total length at 0, value length at 2 and type at 4.
    // They must fit in the buffer before the length is read, and nodes start on four-byte
    // boundaries.
    if (node_ + 6 > size || node_ % 4)
        return false;
    std::size_t len = u16(node_);
    if (len < 6 || node_ + len > size)
        return false;
    if (hasParent_ && node_ + len > parentEnd())
        return false;
    // the key must end within the node
    for (std::size_t p = node_ + 6; p + 1 < node_ + len; p += 2)
        if (u16(p) == 0)
            return true;
    return false;
}

std::size_t VersionBlock::end() const { return node_ + u16(node_); }

std::size_t VersionBlock::parentEnd() const {
    const auto* d = data_->Data();
    return parent_ + static_cast<std::size_t>(d[parent_] | d[parent_ + 1] << 8);
}

QelString VersionBlock::Key() const {
    QelString k;
    k.CaseSensitive = 0;
    if (!data_)
        return k;
    std::u16string w;
    for (std::size_t p = node_ + 6; p + 1 < end() && u16(p) != 0; p += 2)
        w.push_back(static_cast<char16_t>(u16(p)));
    k.FromWide(w.c_str(), static_cast<int>(w.size()));
    k.CaseSensitive = 0;
    return k;
}

std::size_t VersionBlock::Value() const {
    if (!data_)
        return 0;
    std::size_t p = node_ + 6;
    while (p + 1 < end() && u16(p) != 0)
        p += 2;
    // The value follows the key's terminator, padded to four bytes. For a root at 0 with the
    // 15-character key VS_VERSION_INFO, p stops at 36 and the value starts at 40. The result can
    // lie at or beyond the node's end when there is no value, so ValueSize must be consulted
    // before reading.
    return align4(p + 2);
}

std::uint16_t VersionBlock::Type() const { return data_ ? u16(node_ + 4) : 0; }

std::size_t VersionBlock::ValueSize() const {
    if (!data_)
        return 0;
    std::size_t n = u16(node_ + 2);
    // Type 1 marks text, whose length is counted in 16-bit units: a length of 5 means 10 bytes.
    // The result is cut to what the node really holds.
    std::size_t bytes = Type() == 1 ? n * 2 : n;
    std::size_t v = Value();
    if (v >= end())
        return 0;
    return std::min(bytes, end() - v);
}

QelString VersionBlock::ValueText() const {
    QelString t;
    if (!data_)
        return t;
    std::u16string w;
    std::size_t v = Value(), n = ValueSize();
    for (std::size_t p = v; p + 1 < v + n && u16(p) != 0; p += 2)
        w.push_back(static_cast<char16_t>(u16(p)));
    t.FromWide(w.c_str(), static_cast<int>(w.size()));
    return t;
}

VersionBlock VersionBlock::FirstChild() const {
    if (!data_)
        return VersionBlock();
    std::size_t n = u16(node_ + 2);
    // Children start after the padded value: with the value at 40 and 52 bytes of binary data, the
    // first child is at 92. A value length that reaches past the node gives a null child.
    std::size_t child = align4(Value() + (Type() == 1 ? n * 2 : n));
    if (child >= end() || child <= node_)
        return VersionBlock();
    return VersionBlock(data_, child, node_, true);
}

VersionBlock VersionBlock::NextSibling() const {
    if (!data_ || !hasParent_)
        return VersionBlock();
    // The next node starts at the padded end of this one, so a node at 92 with length 50 is
    // followed by one at 144. The position always grows, which lets walks over siblings end.
    std::size_t next = align4(end());
    if (next >= parentEnd() || next <= node_)
        return VersionBlock();
    return VersionBlock(data_, next, parent_, true);
}

VersionBlock VersionBlock::FindChild(const char* key) const {
    // A malformed child is null and so ends the walk; siblings behind it are not found.
    for (VersionBlock c = FirstChild(); !c.IsNull(); c = c.NextSibling())
        if (c.Key().Equals(key))
            return c;
    return VersionBlock();
}

VersionInfo::VersionInfo(const QelString& fileName) { Load(fileName); }

VersionInfo VersionInfo::FromBytes(const void* bytes, std::size_t size) {
    VersionInfo v;
    if (size < 8)
        ThrowText("Unable to retrieve resources from the specified file");
    // Unlike Load, this does not throw when the root is malformed; the result then has a null
    // root, a zero version and empty strings.
    v.setData(bytes, size);
    return v;
}

void VersionInfo::setData(const void* bytes, std::size_t size) {
    data_.SetSize(0);
    data_.AppendBytes(bytes, size);
    // The bytes must be in place first, because the constructor checks the root against the
    // buffer's size.
    root_ = VersionBlock(&data_, 0, 0, false);
    fixed_ = root_.IsNull() ? 0 : root_.Value();
}

void VersionInfo::Load(const QelString& fileName) {
    fileName_ = fileName;
    std::filesystem::path host = dz::fs::hostPath(ToUtf8(fileName));
    auto block = host.empty() ? std::nullopt : dz::ver::readVersionBlock(host);
    if (!block || block->size() < 8)
        ThrowText("Unable to retrieve resources from the specified file");
    setData(block->data(), block->size());
    if (root_.IsNull())
        ThrowText("Failed to read resources from the specified file");
}

std::array<std::uint16_t, 4> VersionInfo::FixedVersion() const {
    std::array<std::uint16_t, 4> v{0, 0, 0, 0};
    // The last field read ends at byte 24 of the value. A shorter value gives four zeros, not an
    // error.
    if (root_.IsNull() || root_.ValueSize() < 24)
        return v;
    const auto* d = data_.Data() + fixed_;
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
               std::uint32_t(d[at + 3]) << 24;
    };
    // In the standard fixed block, offsets 16 and 20 hold the product version, not the file
    // version. The high half of each word comes first, so 0x00020005 gives 2, 5.
    std::uint32_t ms = u32(16), ls = u32(20);
    v = {static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms), static_cast<std::uint16_t>(ls >> 16),
         static_cast<std::uint16_t>(ls)};
    return v;
}

// The path starts below the root, whose own key is not part of it. An empty path gives the root,
// and a missing step gives a null node.
VersionBlock VersionInfo::Query(const char* path) const {
    QelStringList parts;
    parts.Split(path, '\\', QelStringList::DropEmpty, nullptr);
    VersionBlock node = root_;
    for (int i = 0; i < parts.Count() && !node.IsNull(); ++i)
        node = node.FindChild(parts.Get(i).Text());
    return node;
}

QelString VersionInfo::GetString(const char* key) const {
    QelString answer;
    bool found = false;
    VersionBlock table = Query("VarFileInfo\\Translation");
    if (table.IsNull())
        return answer;
    const auto* d = data_.Data();
    std::size_t v = table.Value(), n = table.ValueSize();
    // Each entry is a language and a code page of 16 bits each. The bytes 09 04 B0 04 lead to the
    // string table "040904b0"; an incomplete entry at the end is ignored.
    for (std::size_t p = v; p + 4 <= v + n; p += 4) {
        std::uint16_t lang = static_cast<std::uint16_t>(d[p] | d[p + 1] << 8);
        std::uint16_t cp = static_cast<std::uint16_t>(d[p + 2] | d[p + 3] << 8);
        // The first language that has the key serves as the fallback, and from then on only the
        // preferred language can replace it.
        if (found && lang != PreferredLanguage)
            continue;
        QelString path = QelString::Formatted("StringFileInfo\\%04x%04x\\%s", lang, cp, key);
        VersionBlock value = Query(path.Text());
        if (!value.IsNull()) {
            answer = value.ValueText();
            found = true;
            if (lang == PreferredLanguage && !answer.IsEmpty())
                break;
        }
    }
    return answer;
}

QelString VersionInfo::VersionText() const {
    QelString v = GetString("InstallEngineVersion");
    v.Trim();
    // A value of nothing but blanks counts as missing. The fallback is returned untrimmed.
    if (v.IsEmpty())
        v = GetString("ProductVersion");
    return v;
}

QelString FormatVersion(const std::array<std::uint16_t, 4>& v) {
    return QelString::Formatted("%u, %u, %u, %u", v[0], v[1], v[2], v[3]);
}

QelString FileTimeToText(std::uint64_t fileTime) {
    // Counted from 1 January 1601 in the proleptic Gregorian calendar, so that
    // every file time (before 1970 too) gives its own date.
    std::uint64_t seconds = fileTime / 10000000ull;
    // File times count 100-nanosecond steps and no time zone is applied. For 116444736000000000
    // this gives 134774 days, which come out as "1/1/1970@00:00".
    std::uint64_t days = seconds / 86400;
    unsigned secondOfDay = static_cast<unsigned>(seconds % 86400);
    // 1601-01-01 begins a 400-year cycle of 146097 days.
    std::uint64_t year = 1601 + 400 * (days / 146097);
    std::uint64_t d = days % 146097;
    auto leap = [](std::uint64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    for (;;) {
        std::uint64_t length = leap(year) ? 366 : 365;
        if (d < length)
            break;
        d -= length;
        ++year;
    }
    static const unsigned monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned month = 0;
    // Stops at December at the latest, which takes the days that remain. Since d counts from 0,
    // day 59 of the year is 1 March, or 29 February in a leap year.
    for (; month < 11; ++month) {
        unsigned length = monthDays[month] + (month == 1 && leap(year) ? 1 : 0);
        if (d < length)
            break;
        d -= length;
    }
    return QelString::Formatted("%u/%u/%u@%02u:%02u", static_cast<unsigned>(d + 1), month + 1,
                                static_cast<unsigned>(year), secondOfDay / 3600, secondOfDay % 3600 / 60);
}

bool GetFileWriteTime(const QelString& path, std::uint64_t* fileTime) {
    std::string target = ToUtf8(path);
    if (HasWildcards(path)) {
        // With a wildcard the first entry listed stands for all matches. Its name carries no
        // folder, so the pattern's folder is put in front again.
        auto entries = dz::fs::list(target);
        if (entries.empty())
            return false;
        QelString folder;
        SplitPath(path, &folder, nullptr);
        target = ToUtf8(CombinePath(folder, FromUtf8(entries.front().name)));
    }
    if (!dz::fs::exists(target))
        return false;
    // A time before 1601 has no file time and reads as the earliest.
    const std::optional<std::uint64_t> written = dz::fs::lastWriteFileTime(target);
    if (!written)
        return false;
    // The pointer may be null when only the answer matters, and on failure its target is left
    // unchanged.
    if (fileTime)
        *fileTime = *written;
    return true;
}

} // namespace kitterby
