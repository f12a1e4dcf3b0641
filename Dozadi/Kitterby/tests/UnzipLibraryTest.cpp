// The unzip library: failures to load it, and entries that would leave the
// folder they are unpacked into.
#include "Kitterby/core/FileInstall.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace kitterby;
namespace fsys = std::filesystem;

// The steps share one folder and must run in this order: first no Dunzip32.dll in it, then a
// library that lacks the unzip entry, then the built one that unpacks the archives.
TEST(UnzipLibrary, LoadFailuresAndUnsafeEntriesAreRealErrors) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\Out\\Inner");
    // Takes a Windows path and maps it with prefix.host, because libzip opens host paths.
    // ZIP_TRUNCATE lets the loop below reuse the name evil.zip.
    auto makeZip = [&](const std::string& win, const std::vector<std::pair<std::string, std::string>>& entries) {
        int err = 0;
        zip_t* z = zip_open(prefix.host(win).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        for (const auto& [name, data] : entries) {
            // The extra byte keeps malloc from being asked for zero bytes when an entry is empty.
            // The copy must outlive this loop because libzip reads it in zip_close; the final 1
            // makes libzip free it.
            char* copy = static_cast<char*>(std::malloc(data.size() + 1));
            std::memcpy(copy, data.data(), data.size());
            zip_file_add(z, name.c_str(), zip_source_buffer(z, copy, data.size(), 1), ZIP_FL_OVERWRITE);
        }
        ASSERT_EQ(zip_close(z), 0);
    };
    makeZip("C:\\Out\\Inner\\ok.zip", {{"a.txt", "A"}, {"sub/b.txt", "B"}});
    EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\ok.zip"), QelString("C:\\Out\\Inner")).Str(),
              "Failed to load unzip library.  Unable to extract zipped component");
    // A library without the entry.
    const std::string libzip = dz::fs::moduleFileOf(reinterpret_cast<void*>(&zip_open));
    ASSERT_FALSE(libzip.empty());
    ASSERT_TRUE(dz::fs::copyFile(libzip, "C:\\Out\\Inner\\Dunzip32.dll", true));
    EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\ok.zip"), QelString("C:\\Out\\Inner")).Str(),
              "Failed to find unzip in library.");
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    // The previous step left a Dunzip32.dll here, and without overwrite_existing copy_file would
    // throw.
    fsys::copy_file(fsys::path(build ? build : ".") / "lib" / "Dunzip32.dll", prefix.host("C:\\Out\\Inner\\Dunzip32.dll"),
                    fsys::copy_options::overwrite_existing);
    EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\ok.zip"), QelString("C:\\Out\\Inner")).Str(), "");
    EXPECT_EQ(dz::fs::readFile("C:\\Out\\Inner\\sub\\b.txt").value_or(""), "B");
    // An entry many pieces long (the library streams it) arrives whole and in order.
    std::string large(3 * 65536 + 123, '\0');
    // The i / 65536 term shifts the pattern at each 64 KiB boundary, so the pieces begin with a,
    // j, s and b, and a lost or swapped piece changes the content.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>('a' + (i * 7 + i / 65536) % 26);
    makeZip("C:\\Out\\Inner\\large.zip", {{"large.bin", large}});
    EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\large.zip"), QelString("C:\\Out\\Inner")).Str(), "");
    // A plain comparison keeps a mismatch from printing two strings of nearly 200,000 bytes.
    EXPECT_TRUE(dz::fs::readFile("C:\\Out\\Inner\\large.bin").value_or("") == large);
    for (const char* evil : {"../evil.txt", "/abs.txt", "sub/../../evil.txt"}) {
        // The harmless entry comes first, so unpacking in order would write it before meeting the
        // bad name.
        makeZip("C:\\Out\\Inner\\evil.zip", {{"fine.txt", "F"}, {evil, "E"}});
        EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\evil.zip"), QelString("C:\\Out\\Inner")).Str(),
                  "Unzip returned 11")
            << evil;
    }
    EXPECT_FALSE(dz::fs::exists("C:\\Out\\evil.txt"));
    // A refused archive must leave nothing behind, not even the entry ahead of the bad one.
    EXPECT_FALSE(dz::fs::exists("C:\\Out\\Inner\\fine.txt"));
    EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\none.zip"), QelString("C:\\Out\\Inner")).Str(), "Unzip returned 9");
}
