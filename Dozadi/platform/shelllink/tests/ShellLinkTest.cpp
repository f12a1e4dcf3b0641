/*
 * Checks the link format from three sides: a link that is encoded, saved and loaded again, bytes
 * that are cut short or altered, and a link assembled by hand in a layout that encode does not
 * produce. The first test works in a temporary prefix because it writes a file; the others pass
 * bytes straight to decode.
 */
#include "platform/shelllink/ShellLink.h"

#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

using namespace dz::lnk;

TEST(ShellLink, WrittenInThePublicLayoutAndReadBack) {
    dz::testing::TempPrefix prefix;
    ShellLink link;
    link.target = "C:\\Program Files\\Dozadi\\Tallyhall.exe";
    link.description = "Tallyhall – membership"; // a character outside Windows-1252's ASCII part
    link.workingFolder = "C:\\Program Files\\Dozadi";
    link.arguments = "-s";
    std::string bytes = encode(link);
    // ShellLinkHeader: size 0x4C, the link class, flags with a LinkInfo, names and Unicode.
    ASSERT_GE(bytes.size(), 0x4Cu);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x4C);
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(bytes[5]), 0x14);
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 0x02);
    EXPECT_EQ(static_cast<unsigned char>(bytes[19]), 0x46);
    // The flags take four bytes, but both bits tested here lie in the lowest one.
    std::uint32_t flags = static_cast<unsigned char>(bytes[20]);
    EXPECT_EQ(flags & 0x2, 0x2u);
    EXPECT_EQ(flags & 0x80, 0x80u);
    EXPECT_NE(bytes.find("C:\\Program Files\\Dozadi\\Tallyhall.exe"), std::string::npos); // ANSI base path

    ASSERT_TRUE(save(link, "C:\\Tallyhall.lnk"));
    // Loaded under a different spelling, so the lookup must ignore case.
    auto back = load("C:\\tallyhall.LNK");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->target, link.target);
    EXPECT_EQ(back->description, link.description);
    EXPECT_EQ(back->workingFolder, link.workingFolder);
    EXPECT_EQ(back->arguments, link.arguments);
    EXPECT_FALSE(load("C:\\missing.lnk").has_value());
}

TEST(ShellLink, DamagedBytesAreNoLink) {
    ShellLink link;
    link.target = "C:\\a.exe";
    link.description = "A";
    std::string bytes = encode(link);
    // The last four bytes are the terminal block, which decode does not read, so a link cut there
    // would still be accepted. Every shorter length loses at least the last byte of the
    // description.
    for (std::size_t n = 0; n < bytes.size() - 4; ++n)
        EXPECT_FALSE(decode(std::string_view(bytes).substr(0, n)).has_value()) << n;
    std::string wrongClass = bytes;
    wrongClass[4] = 0x02;
    EXPECT_FALSE(decode(wrongClass).has_value());
    std::string hugeInfo = bytes;
    // The LinkInfo starts right after the header. Its size becomes 0xFFFF, far more than the bytes
    // present.
    hugeInfo[0x4C] = '\xFF';
    hugeInfo[0x4D] = '\xFF';
    EXPECT_FALSE(decode(hugeInfo).has_value());
    EXPECT_TRUE(decode(bytes).has_value());
}

TEST(ShellLink, ALinkLaidOutAsOtherWritersDoIsRead) {
    // ANSI strings, an item-ID list to pass over, a volume ID, and the target
    // split into a local base path and a common path suffix.
    std::string b(0x4C, '\0');
    b[0] = 0x4C;
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    for (int i = 0; i < 16; ++i)
        b[4 + i] = static_cast<char>(clsid[i]);
    b[20] = 0x07; // HasLinkTargetIDList, HasLinkInfo, HasName; not Unicode
    // The list's length is 4 and four bytes follow. The explicit count of 6 is needed because the
    // text contains null bytes.
    b.append(std::string("\x04\x00\x02\x00\x00\x00", 6));
    auto u32 = [](std::uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    std::string volume = u32(0x11) + u32(3) + u32(0x1234) + u32(0x10) + std::string(1, '\0');
    std::string base = std::string("C:\\Old") + '\0';
    std::string suffix = std::string("PROG.EXE") + '\0';
    // The volume is at 28 and the base path at 45. C:\Old with its null takes 7 bytes, which puts
    // the suffix at 52, and PROG.EXE with its null takes 9, so the block is 61 bytes long.
    const std::uint32_t volumeAt = 0x1C, baseAt = volumeAt + 0x11, suffixAt = baseAt + 7;
    std::string info = u32(suffixAt + 9) + u32(0x1C) + u32(1) + u32(volumeAt) + u32(baseAt) + u32(0) + u32(suffixAt) +
                       volume + base + suffix;
    ASSERT_EQ(info.size(), suffixAt + 9);
    b += info;
    // The count 4 is followed by four single bytes, as the Unicode bit is not set.
    b += std::string("\x04\x00", 2) + "Prog";
    auto link = decode(b);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->target, "C:\\Old\\PROG.EXE");
    EXPECT_EQ(link->description, "Prog");
    // A base path that points past the link information is no link.
    std::string bad = b;
    // Header, six bytes of item-ID list, then the base offset field at 16 within the LinkInfo. It
    // changes from 45 to 127, beyond the block's 61 bytes.
    bad[0x4C + 6 + 16] = static_cast<char>(0x7F);
    EXPECT_FALSE(decode(bad).has_value());
}
