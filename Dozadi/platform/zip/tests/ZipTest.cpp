/*
 * Runs the zip reader against archives built in memory: each is written to a file inside a
 * temporary prefix, opened from there, and its entries are listed or extracted and read back.
 * Tests that touch files make their TempPrefix first, since every C: path is resolved under it.
 * Failures are checked by their result code and, where it matters, by what is left on disk.
 */
#include "platform/zip/Zip.h"
#include "platform/zip/testing/ZipMaker.h"

#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

using dz::zip::Archive;
using dz::zip::ExtractResult;
using namespace dz::zip::testing;

namespace {

// Every call replaces the same file, so a test finishes with one archive before it opens the next.
// Plain zips get the .exe name too: the content decides, not the extension.
std::unique_ptr<Archive> openBytes(const std::string& bytes, std::string* message = nullptr) {
    dz::fs::makeFolders("C:\\Temp");
    EXPECT_TRUE(dz::fs::writeFile("C:\\Temp\\a.exe", bytes));
    return Archive::open("C:\\Temp\\a.exe", message);
}

} // namespace

TEST(ZipNames, UnsafeNamesAreThoseThatCouldLeaveTheTarget) {
    struct Case { const char* name; bool unsafe; };
    // Dots alone are harmless: "a..b" and "..a/b" pass because no whole component is "..". With
    // either slash such a component is refused anywhere, even in "a/..", which would only lead
    // back to the target.
    for (Case c : {Case{"a.csv", false}, Case{"a/b/c.csv", false}, Case{"a..b", false}, Case{"..a/b", false},
                   Case{"", true}, Case{"/x", true}, Case{"\\x", true}, Case{"C:x", true}, Case{"c:\\x", true},
                   Case{"../x", true}, Case{"..", true}, Case{"a/../../x", true}, Case{"a\\..\\x", true},
                   Case{"a/..", true}}) {
        EXPECT_EQ(dz::zip::unsafeEntryName(c.name), c.unsafe) << c.name;
    }
    EXPECT_EQ(dz::zip::targetPath("C:\\Temp", "a/b.csv"), "C:\\Temp\\a\\b.csv");
    EXPECT_EQ(dz::zip::targetPath("C:\\Temp\\", "b.csv"), "C:\\Temp\\b.csv");
}

TEST(Zip, ListsTheEntriesWithTheirDetails) {
    dz::testing::TempPrefix prefix;
    std::string big(10000, 'a');
    // The trailing slash alone makes "docs/" a folder; the final true stores "hello" uncompressed,
    // hence method 0 below.
    auto archive = openBytes(makeZip({{"list.csv", big}, {"docs/", ""}, {"docs/read me.txt", "hello", "", true}}));
    ASSERT_TRUE(archive);
    const auto& e = archive->entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].name, "list.csv");
    EXPECT_EQ(e[0].size, 10000u);
    EXPECT_LT(e[0].compressedSize, 1000u);
    EXPECT_EQ(e[0].method, 8);
    EXPECT_EQ(dz::zip::methodName(e[0].method), "Deflated");
    EXPECT_FALSE(e[0].folder);
    EXPECT_TRUE(e[1].folder);
    EXPECT_EQ(e[2].name, "docs/read me.txt");
    EXPECT_EQ(e[2].method, 0);
    EXPECT_EQ(e[2].crc, 0x3610a686u); // CRC-32 of "hello"
    EXPECT_FALSE(e[2].encrypted);
    EXPECT_GE(e[2].year, 1980);
}

TEST(Zip, SelfExtractingArchivesOpenInBothLayouts) {
    dz::testing::TempPrefix prefix;
    std::string zip = makeZip({{"qz.csv", "1,Ann,Lee,AB,Ashby\r\n"}, {"sub/x.txt", "x"}});
    // With the 4096-byte stub, the first entry's recorded offset is 4096 in the first layout and 0
    // in the second, though it lies at byte 4096 in both.
    for (Layout layout : {Layout::OffsetsFromFileStart, Layout::OffsetsFromZipStart}) {
        auto archive = openBytes(selfExtracting(zip, layout));
        ASSERT_TRUE(archive) << int(layout);
        ASSERT_EQ(archive->entries().size(), 2u);
        // Removes the first round's file, so that the second round cannot pass by reading it.
        dz::fs::deleteFile("C:\\Temp\\qz.csv");
        EXPECT_EQ(archive->extract(0, "C:\\Temp\\qz.csv"), ExtractResult::Ok);
        EXPECT_EQ(dz::fs::readFile("C:\\Temp\\qz.csv").value_or(""), "1,Ann,Lee,AB,Ashby\r\n");
        // Nothing here makes "out\sub", so extraction has to create the missing folders itself.
        EXPECT_EQ(archive->extract(1, dz::zip::targetPath("C:\\Temp\\out", "sub/x.txt")), ExtractResult::Ok);
        EXPECT_EQ(dz::fs::readFile("C:\\Temp\\out\\sub\\x.txt").value_or(""), "x");
    }
}

TEST(Zip, WhatIsNoArchiveDoesNotOpen) {
    dz::testing::TempPrefix prefix;
    std::string zip = makeZip({{"qz.csv", std::string(5000, 'q')}});
    // Half a zip has lost the end record, which stands last. The 70000 zeros exceed the 65557
    // bytes (a 22-byte record and a comment of up to 65535) in which that record can begin.
    for (const std::string& bytes : {std::string("<html><body>Not here</body></html>"), std::string(),
                                     zip.substr(0, zip.size() / 2), std::string(70000, '\0')}) {
        std::string message;
        EXPECT_FALSE(openBytes(bytes, &message)) << bytes.size();
        EXPECT_FALSE(message.empty());
    }
    EXPECT_FALSE(Archive::open("C:\\Temp\\missing.exe"));
}

TEST(Zip, EncryptedEntriesNeedTheRightPassword) {
    dz::testing::TempPrefix prefix;
    auto archive = openBytes(makeZip({{"secret.csv", "1,Ann,Lee,AB\r\n", "pw"}}));
    ASSERT_TRUE(archive);
    ASSERT_TRUE(archive->entries()[0].encrypted);
    EXPECT_EQ(archive->extract(0, "C:\\Temp\\s.csv"), ExtractResult::NeedPassword);
    ExtractResult wrong = archive->extract(0, "C:\\Temp\\s.csv", "nope");
    // The traditional scheme's check byte lets a wrong password through now
    // and then; the data's CRC then refuses it.
    EXPECT_TRUE(wrong == ExtractResult::WrongPassword || wrong == ExtractResult::ReadFailed);
    EXPECT_FALSE(dz::fs::fileExists("C:\\Temp\\s.csv"));
    // The same archive object is used again, so failed attempts must not spoil it for the right
    // password.
    EXPECT_EQ(archive->extract(0, "C:\\Temp\\s.csv", "pw"), ExtractResult::Ok);
    EXPECT_EQ(dz::fs::readFile("C:\\Temp\\s.csv").value_or(""), "1,Ann,Lee,AB\r\n");
}

TEST(Zip, DamagedDataLeavesNoFileAndAnUnwritableTargetFails) {
    dz::testing::TempPrefix prefix;
    std::string content(20000, 'z');
    // Stored, so the content lies unchanged in the zip from byte 35, after the 30-byte local
    // header and the five-letter name. Deflated, it would be far too short for the index used
    // below.
    std::string zip = makeZip({{"a.txt", content, "", true}});
    // Spoil the stored data in the middle: the CRC no longer matches.
    zip[30 + 5 + 10000] ^= 0x55;
    auto archive = openBytes(zip);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->extract(0, "C:\\Temp\\a.txt"), ExtractResult::ReadFailed);
    EXPECT_FALSE(dz::fs::fileExists("C:\\Temp\\a.txt"));

    auto good = openBytes(makeZip({{"a.txt", "a"}}));
    // A file stands where the target's folder would have to be, so the folder cannot be made.
    ASSERT_TRUE(dz::fs::writeFile("C:\\Temp\\blocker", "file, not folder"));
    EXPECT_EQ(good->extract(0, "C:\\Temp\\blocker\\a.txt"), ExtractResult::WriteFailed);
}

TEST(Zip, AnEntryNamedAsWindowsCannotHoldIsRefusedAndLeavesNothing) {
    dz::testing::TempPrefix prefix;
    auto archive = openBytes(makeZip({{"a?b.csv", "x"}, {"ok.csv", "y"}}));
    ASSERT_TRUE(archive);
    // A folder of its own, because C:\Temp already holds the archive and could not be checked for
    // emptiness.
    dz::fs::makeFolders("C:\\Out");
    EXPECT_EQ(archive->extract(0, dz::zip::targetPath("C:\\Out", archive->entries()[0].name)),
              ExtractResult::WriteFailed);
    EXPECT_TRUE(std::filesystem::is_empty(prefix.host("C:\\Out")));
    EXPECT_EQ(archive->extract(1, dz::zip::targetPath("C:\\Out", archive->entries()[1].name)), ExtractResult::Ok);
    EXPECT_EQ(dz::fs::readFile("C:\\Out\\ok.csv").value_or(""), "y");
}
