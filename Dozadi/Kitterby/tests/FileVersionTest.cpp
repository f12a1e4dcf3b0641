// Version resources and file times: the walker of a version resource, the
// fixed version and the time of a file written before 1970.
#include "Kitterby/core/FileInstall.h"
#include "Kitterby/core/FileVersion.h"
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/tools/PackageBuilder.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace kitterby;

namespace {

// Version resource nodes, as the documented layout has them.
std::string node(const std::string& key, std::uint16_t type, const std::string& value, std::uint16_t valueLength,
                 const std::string& children = "") {
    // The six header bytes hold the total length, the value length and the type. They are filled
    // in last, because the total is known only once the value and children are appended.
    std::string n(6, '\0');
    for (char c : key) {
        n.push_back(c);
        n.push_back('\0');
    }
    n.append(2, '\0');
    // Values and children start on a four-byte boundary. For "Translation" the header, 11 wide
    // characters and the terminator take 6 + 22 + 2 = 30 bytes, so two bytes of padding bring the
    // value to offset 32.
    while (n.size() % 4)
        n.push_back('\0');
    n += value;
    // This padding makes the size of a finished node a multiple of four, so siblings can simply be
    // joined, as resource() does with us + uk.
    while (n.size() % 4)
        n.push_back('\0');
    n += children;
    // The length is little-endian and covers header, padding and children. It has only 16 bits, so
    // a node must stay below 65536 bytes.
    n[0] = static_cast<char>(n.size() & 0xFF);
    n[1] = static_cast<char>(n.size() >> 8);
    n[2] = static_cast<char>(valueLength & 0xFF);
    n[3] = static_cast<char>(valueLength >> 8);
    n[4] = static_cast<char>(type);
    return n;
}

// Widens by adding a zero byte after each character, which gives proper UTF-16 for ASCII only, and
// ends with a two-byte terminator.
std::string wide(const std::string& s) {
    std::string w;
    for (char c : s) {
        w.push_back(c);
        w.push_back('\0');
    }
    w.append(2, '\0');
    return w;
}

std::string textNode(const std::string& key, const std::string& value) {
    // For text the value length counts characters with the terminator, not bytes: "1.6 UK" gives 7
    // although its value takes 14 bytes.
    return node(key, 1, wide(value), static_cast<std::uint16_t>(value.size() + 1));
}

// The US table comes first, so a reader that took the first match would never return the UK text.
// Without ukDefinesVersion the UK table still exists but lacks ProductVersion, which forces the
// fall back to the US one.
std::string resource(bool ukDefinesVersion) {
    std::string fixed(52, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            fixed[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 0xFEEF04BDu);
    // Each 32-bit word packs two version parts, the high half first: these two give 1, 6 and 1, 3.
    // The words at 8 and 12 stay zero, so a reader using those would not yield "1, 6, 1, 3".
    put32(16, (1u << 16) | 6u);
    put32(20, (1u << 16) | 3u);
    std::string us = node("040904b0", 1, "", 0, textNode("ProductVersion", "9.9 US"));
    std::string uk = node("080904b0", 1, "", 0,
                          ukDefinesVersion ? textNode("ProductVersion", "1.6 UK") : textNode("Other", "x"));
    std::string strings = node("StringFileInfo", 1, "", 0, us + uk);
    // Pairs of little-endian words that match the keys of the two string tables: 0409 04b0 and
    // 0809 04b0.
    std::string translation("\x09\x04\xb0\x04\x09\x08\xb0\x04", 8);
    std::string vars = node("VarFileInfo", 1, "", 0, node("Translation", 0, translation, 8));
    return node("VS_VERSION_INFO", 0, fixed, 52, strings + vars);
}

} // namespace

TEST(FileVersions, TheWalkerPrefersUkStringsAndReadsTheFixedVersion) {
    std::string both = resource(true);
    VersionInfo v = VersionInfo::FromBytes(both.data(), both.size());
    EXPECT_EQ(FormatVersion(v.FixedVersion()).Str(), "1, 6, 1, 3");
    EXPECT_EQ(v.GetString("ProductVersion").Str(), "1.6 UK");
    EXPECT_EQ(v.GetString("productversion").Str(), "1.6 UK"); // keys ignore case
    EXPECT_EQ(v.VersionText().Str(), "1.6 UK");
    EXPECT_EQ(CaptionVersion(QelString("1, 6, 1, 3")).Str(), "Vn. 1.6.1.3");
    std::string usOnly = resource(false);
    VersionInfo u = VersionInfo::FromBytes(usOnly.data(), usOnly.size());
    EXPECT_EQ(u.GetString("ProductVersion").Str(), "9.9 US");
    EXPECT_EQ(u.GetString("Missing").Str(), "");
    // The last child, ending exactly at its parent's end, has no sibling.
    VersionBlock vars = v.Query("VarFileInfo");
    ASSERT_FALSE(vars.IsNull());
    // VarFileInfo is the root's last child and ends where the root ends, so looking for a sibling
    // must not read a header beyond the buffer.
    EXPECT_TRUE(vars.NextSibling().IsNull());
    EXPECT_TRUE(vars.FirstChild().NextSibling().IsNull());
}

TEST(FileVersions, DamagedResourcesEndTheWalkInsteadOfOverrunningIt) {
    std::string good = resource(true);
    // Every truncation and every stray length byte: walking and reading stay in bounds.
    for (std::size_t cut = 8; cut < good.size(); cut += 3) {
        // Steps of three make the cuts fall on every remainder modulo four, so they hit padding
        // and half-written fields as well as node boundaries.
        std::string bad = good.substr(0, cut);
        VersionInfo v = VersionInfo::FromBytes(bad.data(), bad.size());
        (void)v.GetString("ProductVersion");
        (void)v.FixedVersion();
    }
    for (std::size_t at = 0; at + 1 < good.size(); at += 4) {
        std::string bad = good;
        // Nodes start at multiples of four with their length, so each node's length becomes 0x7FFF
        // = 32767 in some round, far more than the whole resource holds.
        bad[at] = '\xFF';
        bad[at + 1] = '\x7F';
        VersionInfo v = VersionInfo::FromBytes(bad.data(), bad.size());
        // The intact root has just two children. The cap turns a walk that no longer advances into
        // a failed check instead of a hang.
        int steps = 0;
        for (VersionBlock c = v.Root().FirstChild(); !c.IsNull() && steps < 100; c = c.NextSibling())
            ++steps;
        EXPECT_LT(steps, 100);
        (void)v.GetString("ProductVersion");
    }
    // A child that claims to run past its parent is no child.
    std::string lying = good;
    // The key is stored wide, so the search text needs an explicit length to keep its zero bytes.
    // The key follows the six header bytes, hence the step back to the node's length field.
    std::size_t child = good.find(std::string("S\0t\0r\0i\0n\0g\0F", 13)) - 6;
    lying[child] = '\xF0';
    lying[child + 1] = '\x0F';
    VersionInfo v = VersionInfo::FromBytes(lying.data(), lying.size());
    EXPECT_TRUE(v.Query("StringFileInfo").IsNull());
    try {
        VersionInfo none(QelString("C:\\nowhere.dll"));
        ADD_FAILURE();
    } catch (const QelString& e) {
        EXPECT_EQ(e.Str(), "Unable to retrieve resources from the specified file");
    }
    // Hours and minutes are padded to two digits, day and month are not, and the seconds are
    // dropped.
    EXPECT_EQ(FileTimeToText(*pack::parseIsoTime("2009-03-05T09:07:33Z")).Str(), "5/3/2009@09:07");
    EXPECT_EQ(FileTimeToText(*pack::parseIsoTime("2009-03-05T00:00:00Z")).Str(), "5/3/2009@00:00");
    // Every file time has its own date, before 1970 as well.
    struct Case { std::uint64_t time; const char* text; };
    // File times count 100 ns steps from the start of 1601, so 0 is that very date and
    // 315359990000000 is one second short of 365 days. The later cases cover the leap years 1960
    // and 2000, and 2100, which is none.
    const Case cases[] = {
        {0, "1/1/1601@00:00"},
        {315359990000000ull, "31/12/1601@23:59"},
        {113340383400000000ull, "29/2/1960@23:59"},
        {125962560000000000ull, "29/2/2000@00:00"},
        {157520612400000000ull, "1/3/2100@12:34"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTimeToText(c.time).Str(), c.text) << c.time;
}

TEST(FileVersions, AFileWrittenBefore1970HasItsOwnTime) {
    dz::testing::TempPrefix prefix;
    dz::fs::writeFile("C:\\old.txt", "old");
    // 29 February 1960, 23:59 universal time
    ASSERT_TRUE(dz::fs::setLastWriteFileTime("C:\\old.txt", kFileTimeUnixEpoch - 310435260ull * 10000000ull));
    std::uint64_t t = 0;
    ASSERT_TRUE(GetFileWriteTime(QelString("C:\\old.txt"), &t));
    // The 310435260 seconds taken off the Unix epoch are 3593 days and one minute, which is one
    // minute before 1 March 1960.
    EXPECT_EQ(t, 113340383400000000ull);
    EXPECT_EQ(FileTimeToText(t).Str(), "29/2/1960@23:59");
}
