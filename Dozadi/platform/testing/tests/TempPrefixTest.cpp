/*
 * Checks the prefix fixture by opening scopes inside each test and looking at the environment, the
 * disk, the current folder or the ShellExecute recorder before and after a scope ends. Prefixes
 * and recorders act on state of the whole process, so they must end in reverse order of their
 * making, which the nested blocks ensure. What is compared after a block is kept in variables
 * outside it.
 */
#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sfs = std::filesystem;

namespace {

TEST(TempPrefix, PointsTheLayerAtAFreshFolderAndRemovesIt) {
    // The text is copied at once, since the pointer from getenv may be stale after the variable
    // changes; later `before` serves as a null test alone.
    const char* before = std::getenv("DOZADI_PREFIX");
    const std::string saved = before ? before : "";
    sfs::path where;
    {
        dz::testing::TempPrefix prefix;
        where = prefix.path();
        EXPECT_EQ(std::getenv("DOZADI_PREFIX"), where.string());
        EXPECT_EQ(dz::fs::prefixRoot(), where);
        EXPECT_TRUE(sfs::is_directory(prefix.driveC() / "windows"));
        ASSERT_TRUE(dz::fs::writeFile("C:\\x.txt", "x"));
        EXPECT_TRUE(sfs::exists(prefix.host("C:\\x.txt")));
        // A read-only file and folder do not keep it alive.
        ASSERT_TRUE(dz::fs::makeFolder("C:\\RO"));
        ASSERT_TRUE(dz::fs::writeFile("C:\\RO\\f", "x"));
        dz::fs::setAttributes("C:\\RO\\f", dz::fs::FILE_ATTRIBUTE_READONLY);
        // A folder without write permission keeps an ordinary user from unlinking the file in it,
        // so a plain recursive removal would fail here.
        sfs::permissions(prefix.driveC() / "RO", sfs::perms::owner_read | sfs::perms::owner_exec);
        ASSERT_TRUE(dz::reg::setString(dz::reg::HKEY_CURRENT_USER, "Software\\T", "v", "1"));
    }
    EXPECT_FALSE(sfs::exists(where));
    const char* after = std::getenv("DOZADI_PREFIX");
    EXPECT_EQ(after ? std::string(after) : std::string(), saved);
    // Unset and empty both compare as an empty string above; this tells them apart.
    EXPECT_EQ(after != nullptr, before != nullptr);
}

TEST(TempPrefix, EachOneIsItsOwnMachine) {
    dz::testing::TempPrefix a;
    ASSERT_TRUE(dz::fs::writeFile("C:\\a.txt", "a"));
    // Leaves a state behind that the second prefix must not inherit.
    dz::fs::setCurrentFolder("C:\\windows");
    {
        dz::testing::TempPrefix b;
        EXPECT_NE(a.path(), b.path());
        EXPECT_FALSE(dz::fs::exists("C:\\a.txt"));
        EXPECT_EQ(dz::fs::currentFolder(), dz::fs::programFolder());
    }
    EXPECT_TRUE(dz::fs::exists("C:\\a.txt"));
}

// A prefix inside another must hand the ShellExecute recording back when it
// goes: otherwise the outer test's requests reach the real desktop.
TEST(TempPrefix, AnInnerPrefixGivesTheRecorderBack) {
    dz::testing::TempPrefix outer;
    ASSERT_TRUE(dz::fs::writeFile("C:\\doc.txt", "x"));
    { dz::testing::TempPrefix inner; }
    EXPECT_TRUE(dz::shell::shellExecute("open", "https://example.invalid/a"));
    ASSERT_EQ(outer.shellRequests().size(), 1u);
    EXPECT_EQ(outer.shellRequests()[0].file, "https://example.invalid/a");
}

// A recorder the test installed before its prefix is there again afterwards.
TEST(TempPrefix, KeepsARecorderInstalledBeforeIt) {
    dz::testing::ShellRecorder recorder(false);
    {
        dz::testing::TempPrefix prefix;
        EXPECT_TRUE(dz::shell::shellExecute("open", "https://example.invalid/in"));
        EXPECT_EQ(prefix.shellRequests().size(), 1u);
    }
    // False is this recorder's answer, while a prefix answers true for an address, so the result
    // shows who took the request.
    EXPECT_FALSE(dz::shell::shellExecute("open", "https://example.invalid/out"));
    ASSERT_EQ(recorder.requests().size(), 1u);
    EXPECT_EQ(recorder.requests()[0].file, "https://example.invalid/out");
}

} // namespace
