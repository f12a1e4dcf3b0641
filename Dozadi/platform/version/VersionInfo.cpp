/*
 * Reads, queries and builds version blocks, which are trees of nodes with a length, a key, a value
 * and children, and finds such a block inside an ELF or PE file. Reading goes from readVersionInfo
 * through readVersionBlock, where the file's first bytes choose fromElf or fromPe, to
 * parseVersionInfo, which walks the tree by way of parseNode. A node holds offsets into its block,
 * not the value itself, so the same block must be passed along with it. Building runs through
 * nested beginNode and endNode calls, the length being filled in once the children are written.
 * Input that does not parse gives nullopt or an empty result, while building a node that is too
 * long throws.
 */
#include "platform/version/VersionInfo.h"

#include "platform/runtime/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace dz::ver {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays.
std::size_t align4(std::size_t v) { return (v + 3) & ~std::size_t{3}; }

// Does not check bounds: the caller must know that both bytes are there.
std::uint16_t rd16(Bytes b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The bytes are widened before they are shifted, as a byte of 0x80 or more moved up by 24 in an
// int would reach the sign bit.
std::uint32_t rd32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// UTF-16LE code units in [from, to) up to the first NUL, as UTF-8; unpaired
// surrogates become U+FFFD.
std::string utf16ToUtf8(Bytes b, std::size_t from, std::size_t to) {
    std::u16string units;
    // An odd byte at the end is left out. The caller keeps `to` within b.
    for (std::size_t i = from; i + 2 <= to; i += 2) {
        const char16_t u = rd16(b, i);
        if (u == 0) break;
        units += u;
    }
    return dz::rt::fromUtf16(units);
}

// UTF-8 as UTF-16LE code units; malformed bytes become U+FFFD.
void putUtf16(std::vector<std::uint8_t>& out, std::string_view utf8) {
    for (const char16_t u : dz::rt::toUtf16(utf8)) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
}

// Key comparison for the whole tree, ignoring case byte by byte. Equal sizes are required, so a
// prefix does not match.
bool keyEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Parses the node at `at` that must end by `limit` (its parent's end).
std::optional<Node> parseNode(Bytes b, std::size_t at, std::size_t limit) {
    // A parent's declared end may not reach past the block, so every later check against `limit`
    // also guards the block itself.
    limit = std::min(limit, b.size());
    // Offsets count from the start of the block, and nodes lie on multiples of four. The six bytes
    // are the three 16-bit header fields read next.
    if (at % 4 != 0 || at + 6 > limit) return std::nullopt;
    Node n;
    n.offset = at;
    n.length = rd16(b, at);
    n.valueLength = rd16(b, at + 2);
    n.type = rd16(b, at + 4);
    // A length under the header's own six bytes is refused, which also keeps childNodes from
    // standing still on a zero length.
    if (n.length < 6 || at + n.length > limit) return std::nullopt;
    const std::size_t end = at + n.length;
    // The key: UTF-16 up to its NUL, which must lie inside the node.
    std::size_t k = at + 6;
    bool terminated = false;
    while (k + 2 <= end) {
        const std::uint16_t u = rd16(b, k);
        k += 2;
        if (u == 0) {
            terminated = true;
            break;
        }
    }
    if (!terminated) return std::nullopt;
    // At this point k is just past the NUL; utf16ToUtf8 stops at the NUL, so the key does not
    // contain it.
    n.key = utf16ToUtf8(b, at + 6, k);
    // Padding after the key brings the value to a multiple of four. For "VS_VERSION_INFO" at
    // offset 0, the 6-byte header and 16 units of key with NUL end at 38, so the value starts at
    // 40. A node that ends before its padding gets an empty value at its end.
    n.valueOffset = std::min(align4(k), end);
    // Text nodes (type 1) count their value in UTF-16 units, the others in bytes: a text length of
    // 5 means 10 bytes.
    const std::size_t want = n.type == 1 ? n.valueLength * 2 : n.valueLength;
    // A value that claims more than the node holds is cut at the node's end. The children's offset
    // is taken from the claimed size, so such a node has no children.
    n.valueBytes = std::min(want, end - n.valueOffset);
    n.childrenOffset = std::min(align4(n.valueOffset + want), end);
    return n;
}

} // namespace

// The root may be shorter than the block; bytes after its length are ignored.
std::optional<Node> rootNode(std::span<const std::uint8_t> block) {
    return parseNode(block, 0, block.size());
}

// Stops at the first child that does not parse and keeps those before it, so a damaged tail costs
// the nodes from there on and not the whole list.
std::vector<Node> childNodes(std::span<const std::uint8_t> block, const Node& parent) {
    std::vector<Node> out;
    const std::size_t end = std::min(parent.offset + parent.length, block.size());
    std::size_t at = parent.childrenOffset;
    while (at < end) {
        auto child = parseNode(block, at, end);
        if (!child) break;
        at = align4(child->offset + child->length); // length >= 6: always moves on
        out.push_back(std::move(*child));
    }
    return out;
}

// Among children with equal keys the first in block order wins. The node is returned by value and
// stays usable after the list is gone.
std::optional<Node> findChild(std::span<const std::uint8_t> block, const Node& parent, std::string_view key) {
    for (auto& c : childNodes(block, parent))
        if (keyEquals(c.key, key)) return c;
    return std::nullopt;
}

// Checked again here because the node may come with a shorter block than the one it was parsed
// from. The result is a view, good for as long as the block's bytes live.
std::span<const std::uint8_t> nodeValue(std::span<const std::uint8_t> block, const Node& node) {
    if (node.valueOffset > block.size() || node.valueOffset + node.valueBytes > block.size()) return {};
    return block.subspan(node.valueOffset, node.valueBytes);
}

// Decodes the value as UTF-16 whatever the node's type says, so it suits text nodes; the text ends
// at the first NUL.
std::string nodeText(std::span<const std::uint8_t> block, const Node& node) {
    const auto v = nodeValue(block, node);
    return utf16ToUtf8(v, 0, v.size());
}

// Walks down from the root one key at a time. The root's own key is not part of the path:
// "\VarFileInfo\Translation" takes two steps. Repeated backslashes count as one, and an empty path
// gives the root itself.
std::optional<Node> queryNode(std::span<const std::uint8_t> block, std::string_view path) {
    auto node = rootNode(block);
    if (!node) return std::nullopt;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '\\') ++i;
        if (i >= path.size()) break;
        std::size_t j = path.find('\\', i);
        if (j == std::string_view::npos) j = path.size();
        node = findChild(block, *node, path.substr(i, j - i));
        if (!node) return std::nullopt;
        i = j;
    }
    return node;
}

// A missing node gives nullopt; a node with an empty value gives an empty string.
std::optional<std::string> queryString(std::span<const std::uint8_t> block, std::string_view path) {
    auto n = queryNode(block, path);
    if (!n) return std::nullopt;
    return nodeText(block, *n);
}

std::optional<VersionInfo> parseVersionInfo(std::span<const std::uint8_t> block) {
    auto root = rootNode(block);
    if (!root || !keyEquals(root->key, "VS_VERSION_INFO")) return std::nullopt;
    const auto fixed = nodeValue(block, *root);
    // 52 bytes are the thirteen 32-bit fields that buildVersionBlock writes. The size is tested
    // first because rd32 does not check bounds.
    if (fixed.size() < 52 || rd32(fixed, 0) != kFixedSignature) return std::nullopt;
    VersionInfo info;
    // Two version numbers share one field, the first in the high half: 0x00020005 is major 2,
    // minor 5.
    const std::uint32_t fileMS = rd32(fixed, 8), fileLS = rd32(fixed, 12);
    const std::uint32_t prodMS = rd32(fixed, 16), prodLS = rd32(fixed, 20);
    info.fileMajor = static_cast<std::uint16_t>(fileMS >> 16);
    info.fileMinor = static_cast<std::uint16_t>(fileMS & 0xFFFF);
    info.fileBuild = static_cast<std::uint16_t>(fileLS >> 16);
    info.fileRevision = static_cast<std::uint16_t>(fileLS & 0xFFFF);
    info.productMajor = static_cast<std::uint16_t>(prodMS >> 16);
    info.productMinor = static_cast<std::uint16_t>(prodMS & 0xFFFF);
    info.productBuild = static_cast<std::uint16_t>(prodLS >> 16);
    info.productRevision = static_cast<std::uint16_t>(prodLS & 0xFFFF);

    // Choose the string table: the preferred language, else the first
    // translation listed, else the first table there is.
    std::optional<Node> table;
    // A block without strings still succeeds; the numbers above are filled and the texts stay
    // empty.
    if (auto sfi = findChild(block, *root, "StringFileInfo")) {
        const auto tables = childNodes(block, *sfi);
        // A table's key is the language and code page as eight hex digits: 0x0409 and 0x04B0 make
        // "040904b0". The comparison ignores case, so the capitals written by buildVersionBlock
        // match too.
        auto tableFor = [&](std::uint16_t lang, std::uint16_t cp) -> std::optional<Node> {
            char name[9];
            std::snprintf(name, sizeof name, "%04x%04x", lang, cp);
            for (const auto& t : tables)
                if (keyEquals(t.key, name)) return t;
            return std::nullopt;
        };
        std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
        if (auto tr = queryNode(block, "\\VarFileInfo\\Translation")) {
            const auto v = nodeValue(block, *tr);
            // An entry is two 16-bit numbers, language then code page; leftover bytes that do not
            // make a full entry are ignored.
            for (std::size_t i = 0; i + 4 <= v.size(); i += 4) pairs.emplace_back(rd16(v, i), rd16(v, i + 2));
        }
        // The assignment inside the condition is meant: `table` is set as the search goes. A
        // preferred language listed without a table of its own leaves it empty, and the search
        // moves on to the next pair.
        for (const auto& [lang, cp] : pairs)
            if (lang == kLanguageUK && (table = tableFor(lang, cp))) break;
        // Pairs that name no existing table are passed over, and nothing is tried once a table was
        // found.
        for (std::size_t i = 0; !table && i < pairs.size(); ++i) table = tableFor(pairs[i].first, pairs[i].second);
        if (!table && !tables.empty()) table = tables.front();
    }
    if (table) {
        for (const auto& s : childNodes(block, *table)) info.strings.emplace(s.key, nodeText(block, s));
        // Goes through the strings one by one, since a lookup by exact key would miss a key in
        // other case. A missing key gives an empty text.
        auto get = [&](std::string_view key) {
            for (const auto& [k, v] : info.strings)
                if (keyEquals(k, key)) return v;
            return std::string();
        };
        info.fileVersion = get("FileVersion");
        info.productVersion = get("ProductVersion");
        info.description = get("FileDescription");
        info.productName = get("ProductName");
        info.companyName = get("CompanyName");
        info.legalCopyright = get("LegalCopyright");
        info.internalName = get("InternalName");
        info.originalFilename = get("OriginalFilename");
    }
    return info;
}

// ---- building ----

namespace {

// Overwrites bytes that must already exist; it does not make the vector grow.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void push32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void pad4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4) out.push_back(0);
}

// Writes a node's header, key and value; returns its start so that the
// caller can fix its total length after the children.
std::size_t beginNode(std::vector<std::uint8_t>& out, std::string_view key, std::uint16_t type,
                      const std::vector<std::uint8_t>& value, std::uint16_t valueLength) {
    // Padding goes in before the start is noted, so it counts towards the parent's length and not
    // towards this node or the sibling before it.
    pad4(out);
    const std::size_t start = out.size();
    // The length field stays zero until endNode fills it in, so each beginNode needs its endNode.
    out.resize(start + 6, 0);
    // Passed in rather than taken from value.size(), because text nodes count units and the others
    // bytes.
    put16(out, start + 2, valueLength);
    put16(out, start + 4, type);
    putUtf16(out, key);
    out.push_back(0);
    out.push_back(0);
    // Done for an empty value as well, so that the children of a node without a value start on a
    // multiple of four.
    pad4(out);
    out.insert(out.end(), value.begin(), value.end());
    return start;
}

// A node's length is 16 bits: a longer node cannot be written truthfully.
void endNode(std::vector<std::uint8_t>& out, std::size_t start) {
    // Whatever was written since beginNode belongs to the node, so it must be closed before its
    // next sibling is begun.
    const std::size_t len = out.size() - start;
    if (len > 0xFFFF) throw std::length_error("version block larger than 65535 bytes");
    put16(out, start, static_cast<std::uint16_t>(len));
}

std::string dotted(const std::uint16_t v[4]) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

} // namespace

std::vector<std::uint8_t> buildVersionBlock(const VersionFields& f) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> fixed;
    push32(fixed, kFixedSignature);
    push32(fixed, 0x00010000);                                            // structure version 1.0
    push32(fixed, (std::uint32_t{f.fileVersion[0]} << 16) | f.fileVersion[1]);
    push32(fixed, (std::uint32_t{f.fileVersion[2]} << 16) | f.fileVersion[3]);
    push32(fixed, (std::uint32_t{f.productVersion[0]} << 16) | f.productVersion[1]);
    push32(fixed, (std::uint32_t{f.productVersion[2]} << 16) | f.productVersion[3]);
    push32(fixed, 0x3F);       // flag mask
    push32(fixed, 0);          // flags
    push32(fixed, 0x00040004); // operating system: NT, 32-bit windows
    push32(fixed, f.fileType);
    push32(fixed, 0);          // subtype
    push32(fixed, 0);          // date, most significant
    push32(fixed, 0);          // date, least significant
    // The fixed part is binary, so the type is 0 and the length is its 52 bytes.
    const std::size_t root = beginNode(out, "VS_VERSION_INFO", 0, fixed, static_cast<std::uint16_t>(fixed.size()));

    // A copy, because the two version texts may be added and the caller's fields are const.
    auto strings = f.strings;
    auto has = [&](std::string_view k) {
        return std::any_of(strings.begin(), strings.end(), [&](const auto& p) { return keyEquals(p.first, k); });
    };
    if (!has("FileVersion")) strings.emplace_back("FileVersion", dotted(f.fileVersion));
    if (!has("ProductVersion")) strings.emplace_back("ProductVersion", dotted(f.productVersion));

    const std::size_t sfi = beginNode(out, "StringFileInfo", 1, {}, 0);
    char tableName[9];
    // Eight digits and the NUL fill the nine bytes exactly.
    std::snprintf(tableName, sizeof tableName, "%04X%04X", f.language, f.codePage);
    const std::size_t table = beginNode(out, tableName, 1, {}, 0);
    for (const auto& [key, text] : strings) {
        std::vector<std::uint8_t> value;
        putUtf16(value, text);
        value.push_back(0);
        value.push_back(0);
        // The length counts UTF-16 units with the NUL: "abc" takes 8 bytes and is written as 4. A
        // count too large for 16 bits would be cut here, but the node is then far over 65535 bytes
        // and endNode throws.
        const std::size_t s = beginNode(out, key, 1, value, static_cast<std::uint16_t>(value.size() / 2));
        endNode(out, s);
    }
    endNode(out, table);
    endNode(out, sfi);

    // Names the same language and code page as the string table above; parseVersionInfo uses this
    // pair to find that table.
    const std::size_t vfi = beginNode(out, "VarFileInfo", 1, {}, 0);
    std::vector<std::uint8_t> tr;
    tr.push_back(static_cast<std::uint8_t>(f.language & 0xFF));
    tr.push_back(static_cast<std::uint8_t>(f.language >> 8));
    tr.push_back(static_cast<std::uint8_t>(f.codePage & 0xFF));
    tr.push_back(static_cast<std::uint8_t>(f.codePage >> 8));
    const std::size_t t = beginNode(out, "Translation", 0, tr, 4);
    endNode(out, t);
    endNode(out, vfi);
    // The root is closed last, so the 65535-byte limit holds for the block as a whole.
    endNode(out, root);
    return out;
}

// Accepts one to four decimal numbers between dots and leaves the missing ones at zero: "1.2"
// gives 1, 2, 0, 0. Spaces, signs and other characters are refused.
std::optional<std::array<std::uint16_t, 4>> parseVersionNumbers(std::string_view text) {
    std::array<std::uint16_t, 4> v{0, 0, 0, 0};
    std::size_t part = 0, i = 0;
    if (text.empty()) return std::nullopt;
    while (true) {
        // Reached with part at 4 when a dot follows the fourth number, so "1.2.3.4.5" and
        // "1.2.3.4." both fail.
        if (part >= 4) return std::nullopt;
        std::uint32_t n = 0;
        std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            n = n * 10 + static_cast<std::uint32_t>(text[i] - '0');
            // Tested after every digit, which keeps n from overflowing: it never passes 655359
            // before being refused.
            if (n > 0xFFFF) return std::nullopt;
            ++i;
        }
        // No digit where a number must start: this catches "1..2", a leading dot and a trailing
        // one.
        if (i == start) return std::nullopt;
        v[part++] = static_cast<std::uint16_t>(n);
        if (i == text.size()) break;
        if (text[i] != '.') return std::nullopt;
        ++i;
    }
    return v;
}

// ---- finding the block in a file ----

namespace {

// Where the bytes of a file come from: memory, or the file itself read piece
// by piece (so that a large library is not read whole for a few hundred bytes).
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Copies n bytes at `at`; false when they are not all there.
    virtual bool read(std::uint64_t at, std::size_t n, std::uint8_t* out) = 0;
};

class SpanSource final : public Source {
public:
    // Keeps a view, so the bytes must outlive the source.
    explicit SpanSource(Bytes b) : b_(b) {}
    std::uint64_t size() const override { return b_.size(); }
    bool read(std::uint64_t at, std::size_t n, std::uint8_t* out) override {
        // Written as a subtraction after the first test, because at + n could wrap with an offset
        // taken from a damaged file.
        if (at > b_.size() || n > b_.size() - at) return false;
        // An empty span may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (n) std::memcpy(out, b_.data() + at, n);
        return true;
    }

private:
    Bytes b_;
};

class FileSource final : public Source {
public:
    // Borrows the stream, which must outlive this object. The size is the one measured on opening;
    // if the file has shrunk since, the stream's own read fails.
    FileSource(std::ifstream& in, std::uint64_t size) : in_(in), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t at, std::size_t n, std::uint8_t* out) override {
        if (at > size_ || n > size_ - at) return false;
        if (n == 0) return true;
        // A failed or short read leaves its state on the stream and would make the later seeks and
        // reads fail as well.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
    }

private:
    std::ifstream& in_;
    std::uint64_t size_;
};

// Reads numbers in the file's byte order and remembers failure: once ok is false, each further u()
// gives 0 without reading. Callers can so read several fields and test ok once, but must do so
// before trusting a zero.
struct Reader {
    Source& src;
    bool big = false;
    bool ok = true;
    std::uint64_t size() const { return src.size(); }
    std::uint64_t u(std::uint64_t at, int size) {
        std::uint8_t buf[8];
        // The size test also guards buf, which holds eight bytes.
        if (!ok || size > 8 || !src.read(at, static_cast<std::size_t>(size), buf)) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i) {
            const std::uint64_t byte = buf[i];
            // The bytes 12 34 give 0x1234 in big-endian order and 0x3412 in little-endian order.
            v |= big ? byte << (8 * (size - 1 - i)) : byte << (8 * i);
        }
        return v;
    }
    // A failure here shows as nullopt and leaves ok as it was.
    std::optional<std::vector<std::uint8_t>> bytes(std::uint64_t at, std::uint64_t n) {
        // Version blocks are small (a 16-bit length); refuse anything absurd.
        if (n > (std::uint64_t{1} << 24)) return std::nullopt;
        std::vector<std::uint8_t> v(static_cast<std::size_t>(n));
        if (!src.read(at, v.size(), v.data())) return std::nullopt;
        return v;
    }
};

std::optional<std::vector<std::uint8_t>> fromElf(Source& src) {
    std::uint8_t ident[6];
    // 52 bytes are a full 32-bit header. A 64-bit header is longer; if it is cut short, the reads
    // below clear r.ok.
    if (src.size() < 52 || !src.read(0, sizeof ident, ident)) return std::nullopt;
    const std::uint8_t cls = ident[4], data = ident[5];
    if ((cls != 1 && cls != 2) || (data != 1 && data != 2)) return std::nullopt;
    Reader r{src, data == 2};
    const std::uint64_t fileSize = src.size();
    const bool is64 = cls == 2;
    const std::uint64_t shoff = is64 ? r.u(0x28, 8) : r.u(0x20, 4);
    const std::uint64_t shentsize = is64 ? r.u(0x3A, 2) : r.u(0x2E, 2);
    std::uint64_t shnum = is64 ? r.u(0x3C, 2) : r.u(0x30, 2);
    std::uint64_t shstrndx = is64 ? r.u(0x3E, 2) : r.u(0x32, 2);
    // An offset inside the file keeps the later fileSize - shoff from wrapping.
    if (!r.ok || shoff == 0 || shoff >= fileSize) return std::nullopt;
    const std::uint64_t minEnt = is64 ? 64 : 40;
    if (shentsize < minEnt) return std::nullopt;
    // Reads one field of section header i, given its place and size for both classes. It does not
    // check i against the count; the callers do.
    auto sec = [&](std::uint64_t i, std::uint64_t field64, std::uint64_t field32, int size64, int size32) {
        const std::uint64_t base = shoff + i * shentsize;
        return is64 ? r.u(base + field64, size64) : r.u(base + field32, size32);
    };
    // Many sections: the real count and string index live in section 0.
    if (shnum == 0) shnum = sec(0, 0x20, 0x14, 8, 4);
    // 0xFFFF says that the index did not fit in the header and is in section 0's link field.
    if (shstrndx == 0xFFFF) shstrndx = sec(0, 0x28, 0x18, 4, 4);
    // The table must fit in the file, which also bounds the loop below. Dividing avoids a product
    // that could wrap: with 1000 bytes left and 64-byte entries, at most 15 sections are accepted.
    if (!r.ok || shnum == 0 || shnum > (fileSize - shoff) / shentsize || shstrndx >= shnum) return std::nullopt;
    const std::uint64_t strOff = sec(shstrndx, 0x18, 0x10, 8, 4);
    const std::uint64_t strSize = sec(shstrndx, 0x20, 0x14, 8, 4);
    if (!r.ok || strOff > fileSize || strSize > fileSize - strOff) return std::nullopt;
    const std::string_view wanted = kSectionName;
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const std::uint64_t name = sec(i, 0x00, 0x00, 4, 4);
        const std::uint64_t type = sec(i, 0x04, 0x04, 4, 4);
        if (!r.ok) return std::nullopt;
        // The name and its NUL must lie inside the string table; a section whose name does not is
        // passed over, not treated as an error.
        if (name >= strSize || strSize - name < wanted.size() + 1) continue;
        // Holds the wanted name with its NUL, so kSectionName may have at most 31 characters.
        char found[32];
        if (!src.read(strOff + name, wanted.size() + 1, reinterpret_cast<std::uint8_t*>(found))) return std::nullopt;
        // Comparing the NUL too keeps a longer name with the same beginning from matching.
        if (std::memcmp(found, wanted.data(), wanted.size()) != 0 || found[wanted.size()] != '\0') continue;
        if (type == 8) return std::nullopt; // SHT_NOBITS: no bytes in the file
        const std::uint64_t off = sec(i, 0x18, 0x10, 8, 4);
        const std::uint64_t size = sec(i, 0x20, 0x14, 8, 4);
        if (!r.ok || off > fileSize || size > fileSize - off || size < 6) return std::nullopt;
        // The section may hold several blocks (one per stamped object linked
        // in); the first is the file's own.
        std::uint8_t head[2];
        if (!src.read(off, 2, head)) return std::nullopt;
        // The block's first field is its length, little-endian even in a big-endian ELF file, so
        // it is put together here and not read through r.
        const std::uint64_t len = static_cast<std::uint64_t>(head[0] | (head[1] << 8));
        if (len < 6 || len > size) return std::nullopt;
        return r.bytes(off, len);
    }
    return std::nullopt;
}

// A PE file's RT_VERSION resource (type 16), first name, first language.
std::optional<std::vector<std::uint8_t>> fromPe(Source& src) {
    Reader r{src, false};
    const std::uint64_t fileSize = src.size();
    const std::uint64_t pe = r.u(0x3C, 4);
    // The letters "PE" and two zero bytes, read as a little-endian number.
    if (!r.ok || r.u(pe, 4) != 0x00004550) return std::nullopt;
    const std::uint64_t coff = pe + 4;
    const std::uint64_t nsec = r.u(coff + 2, 2);
    const std::uint64_t optSize = r.u(coff + 16, 2);
    const std::uint64_t opt = coff + 20;
    const std::uint64_t magic = r.u(opt, 2);
    if (!r.ok || (magic != 0x10B && magic != 0x20B)) return std::nullopt;
    // The data directories start at 112 in the 64-bit optional header (magic 0x20B) and at 96 in
    // the 32-bit one.
    const std::uint64_t dirs = opt + (magic == 0x20B ? 112 : 96);
    // The resource directory is the third entry of eight bytes, so all three must lie within the
    // declared optional header.
    if (dirs + 3 * 8 > opt + optSize) return std::nullopt;
    const std::uint64_t rsrcRva = r.u(dirs + 2 * 8, 4);
    if (!r.ok || rsrcRva == 0) return std::nullopt;
    const std::uint64_t secTable = opt + optSize;
    // Turns an address in the loaded image into a file offset by way of the section holding it.
    // With a section at 0x3000 whose raw data is at 0x1200, address 0x3010 gives 0x1210. At most
    // 96 sections are looked at.
    auto rvaToOffset = [&](std::uint64_t rva) -> std::optional<std::uint64_t> {
        for (std::uint64_t i = 0; i < nsec && i < 96; ++i) {
            const std::uint64_t s = secTable + i * 40;
            const std::uint64_t vsize = r.u(s + 8, 4), va = r.u(s + 12, 4);
            const std::uint64_t rawSize = r.u(s + 16, 4), raw = r.u(s + 20, 4);
            if (!r.ok) return std::nullopt;
            const std::uint64_t span = std::max(vsize, rawSize);
            // An address past the raw data but within the virtual size is memory filled with zeros
            // and has no place in the file.
            if (rva >= va && rva < va + span && rva - va < rawSize) return raw + (rva - va);
        }
        return std::nullopt;
    };
    const auto base = rvaToOffset(rsrcRva);
    if (!base) return std::nullopt;
    // Walks one directory level: the entry with the given id (or the first).
    auto entry = [&](std::uint64_t dir, std::optional<std::uint32_t> id) -> std::optional<std::uint64_t> {
        const std::uint64_t named = r.u(dir + 12, 2), ids = r.u(dir + 14, 2);
        // Caps the walk, as the two counts of a damaged directory could add up to 131070.
        const std::uint64_t count = std::min<std::uint64_t>(named + ids, 4096);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t e = dir + 16 + i * 8;
            const std::uint64_t name = r.u(e, 4), target = r.u(e + 4, 4);
            if (!r.ok) return std::nullopt;
            // The high bit of the name marks an entry named by a string, which cannot match a
            // number. The high bit of the target, tested by the callers, marks a further
            // directory.
            if (!id || (!(name & 0x80000000u) && name == *id)) return target;
        }
        return std::nullopt;
    };
    // Three levels follow one another: type, name, language. Their offsets count from the start of
    // the resources, hence `*base +` on each, with the high bit masked off.
    auto t1 = entry(*base, 16u);
    if (!t1 || !(*t1 & 0x80000000u)) return std::nullopt;
    auto t2 = entry(*base + (*t1 & 0x7FFFFFFF), std::nullopt);
    if (!t2 || !(*t2 & 0x80000000u)) return std::nullopt;
    auto t3 = entry(*base + (*t2 & 0x7FFFFFFF), std::nullopt);
    // The third level must lead to data and not to yet another directory.
    if (!t3 || (*t3 & 0x80000000u)) return std::nullopt;
    const std::uint64_t dataEntry = *base + *t3;
    const std::uint64_t dataRva = r.u(dataEntry, 4), dataSize = r.u(dataEntry + 4, 4);
    if (!r.ok) return std::nullopt;
    // The data entry gives an address in the loaded image, unlike the directory offsets, so it has
    // to be translated again.
    const auto off = rvaToOffset(dataRva);
    if (!off || *off > fileSize || dataSize > fileSize - *off || dataSize < 6) return std::nullopt;
    // Returns the resource at its declared size, which may be more than the block's own length;
    // rootNode ignores the rest.
    return r.bytes(*off, dataSize);
}


std::optional<std::vector<std::uint8_t>> fromAny(Source& src) {
    std::uint8_t magic[4];
    if (!src.read(0, sizeof magic, magic)) return std::nullopt;
    if (magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') return fromElf(src);
    // 0x40 bytes are needed because fromPe takes the PE offset from 0x3C.
    if (src.size() >= 0x40 && magic[0] == 'M' && magic[1] == 'Z') return fromPe(src);
    return std::nullopt;
}

} // namespace

// The block returned is a copy, so the image may go away afterwards.
std::optional<std::vector<std::uint8_t>> findVersionBlock(std::span<const std::uint8_t> image) {
    SpanSource src(image);
    return fromAny(src);
}

std::optional<std::vector<std::uint8_t>> readVersionBlock(const std::filesystem::path& file) {
    // With an error code, a missing or unreadable file gives nullopt where the other overloads
    // would throw.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    FileSource src(in, size);
    return fromAny(src);
}

// Gives nullopt alike for a file that has no block and for a block that does not parse.
std::optional<VersionInfo> readVersionInfo(const std::filesystem::path& file) {
    auto block = readVersionBlock(file);
    if (!block) return std::nullopt;
    return parseVersionInfo(*block);
}

} // namespace dz::ver
