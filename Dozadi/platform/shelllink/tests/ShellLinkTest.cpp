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
    std::uint32_t flags = static_cast<unsigned char>(bytes[20]);
    EXPECT_EQ(flags & 0x2, 0x2u);
    EXPECT_EQ(flags & 0x80, 0x80u);
    EXPECT_NE(bytes.find("C:\\Program Files\\Dozadi\\Tallyhall.exe"), std::string::npos); // ANSI base path

    ASSERT_TRUE(save(link, "C:\\Tallyhall.lnk"));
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
    for (std::size_t n = 0; n < bytes.size() - 4; ++n)
        EXPECT_FALSE(decode(std::string_view(bytes).substr(0, n)).has_value()) << n;
    std::string wrongClass = bytes;
    wrongClass[4] = 0x02;
    EXPECT_FALSE(decode(wrongClass).has_value());
    std::string hugeInfo = bytes;
    hugeInfo[0x4C] = '\xFF';
    hugeInfo[0x4D] = '\xFF';
    EXPECT_FALSE(decode(hugeInfo).has_value());
    EXPECT_TRUE(decode(bytes).has_value());
}
