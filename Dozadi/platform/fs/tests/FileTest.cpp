// Open files and locks on Windows paths.
#include "platform/fs/FileSystem.h"
#include "platform/testing/Processes.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = dz::fs;
namespace sfs = std::filesystem;

namespace {

// 1 January 1970 as a Windows file time: the 11644473600 seconds since 1 January 1601, in units of
// 100 nanoseconds.
constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ull;

class FileTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each starts with a prefix of its
    // own and sees no files of another test.
    dz::testing::TempPrefix prefix;
};

TEST_F(FileTest, ReadsAtThePositionAndAtAnOffset) {
    ASSERT_TRUE(fs::writeFile("C:\\Data.bin", "0123456789"));
    fs::File f = fs::File::open("c:\\DATA.BIN", fs::OpenMode::Read);
    ASSERT_TRUE(f.isOpen());
    EXPECT_FALSE(f.isFolder());
    EXPECT_EQ(f.size(), 10u);
    char buf[16] = {};
    EXPECT_EQ(f.read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(f.readAt(7, buf, 16), 3); // short at the end
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(f.position(), 4u);        // readAt left the position alone
    // The first read left the position at 4, so skipping 2 puts it at 6 and the next two bytes are
    // "67".
    ASSERT_TRUE(f.skip(2));
    EXPECT_EQ(f.read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "67");
    ASSERT_TRUE(f.seekToEnd());
    // Reading at the end answers 0 bytes, not an error.
    EXPECT_EQ(f.read(buf, 1), 0);
    ASSERT_TRUE(f.seek(1));
    EXPECT_EQ(f.read(buf, 1), 1);
    EXPECT_EQ(buf[0], '1');
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isOpen());
}

TEST_F(FileTest, OpeningAnswersWhyItFailed) {
    std::error_code ec;
    EXPECT_FALSE(fs::File::open("C:\\missing.txt", fs::OpenMode::Read, &ec).isOpen());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    // CreateAlways makes the file but not its folder.
    EXPECT_FALSE(fs::File::open("C:\\no folder\\x.txt", fs::OpenMode::CreateAlways, &ec).isOpen());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    // Append needs an existing file, unlike appendFile(), which creates one.
    EXPECT_FALSE(fs::File::open("C:\\missing.txt", fs::OpenMode::Append, &ec).isOpen());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    ASSERT_TRUE(fs::writeFile("C:\\there.txt", "x"));
    // The name differs from the one on disk only in case, which is enough for CreateNew to find it
    // taken.
    EXPECT_FALSE(fs::File::open("C:\\THERE.txt", fs::OpenMode::CreateNew, &ec).isOpen());
    EXPECT_EQ(ec, std::errc::file_exists);
    // A folder opens for reading only, and says what it is.
    ASSERT_TRUE(fs::makeFolder("C:\\Folder"));
    fs::File folder = fs::File::open("C:\\folder", fs::OpenMode::Read);
    ASSERT_TRUE(folder.isOpen());
    EXPECT_TRUE(folder.isFolder());
}

TEST_F(FileTest, CreateAppendAndCreateAlwaysWriteTheBytesGiven) {
    {
        // The inner blocks matter: the File is destroyed at the end of each, so the next open and
        // the reads see a closed file.
        fs::File f = fs::File::open("C:\\log.txt", fs::OpenMode::CreateNew);
        ASSERT_TRUE(f.isOpen());
        ASSERT_TRUE(f.write("one\r\n"));
    }
    {
        fs::File f = fs::File::open("C:\\LOG.TXT", fs::OpenMode::Append);
        ASSERT_TRUE(f.write("two\r\n"));
    }
    EXPECT_EQ(fs::readFile("C:\\log.txt"), "one\r\ntwo\r\n");
    EXPECT_TRUE(sfs::exists(prefix.driveC() / "log.txt")); // the case of the first create
    {
        // The ten bytes written before are cut off, so only the three new ones remain.
        fs::File f = fs::File::open("C:\\Log.txt", fs::OpenMode::CreateAlways);
        ASSERT_TRUE(f.write("new"));
    }
    EXPECT_EQ(fs::readFile("C:\\log.txt"), "new");
}

TEST_F(FileTest, ALinkUnderTheNameIsNeverWrittenThrough) {
    ASSERT_TRUE(fs::writeFile("C:\\target.txt", "keep"));
    // The link is made through the host, since it has to stand there before any of the opens
    // below.
    sfs::create_symlink(prefix.driveC() / "target.txt", prefix.driveC() / "link.txt");
    std::error_code ec;
    EXPECT_FALSE(fs::File::open("C:\\link.txt", fs::OpenMode::CreateNew, &ec).isOpen());
    EXPECT_EQ(ec, std::errc::file_exists);
    {
        // CreateAlways puts a plain file where the link was instead of following it, so target.txt
        // keeps its bytes.
        fs::File f = fs::File::open("C:\\link.txt", fs::OpenMode::CreateAlways);
        ASSERT_TRUE(f.isOpen());
        ASSERT_TRUE(f.write("own"));
    }
    EXPECT_EQ(fs::readFile("C:\\target.txt"), "keep");
    EXPECT_FALSE(sfs::is_symlink(prefix.driveC() / "link.txt"));
    EXPECT_EQ(fs::readFile("C:\\link.txt"), "own");
}

TEST_F(FileTest, AReplacementTakesItsTargetsPlaceOnlyWhenCommitted) {
    ASSERT_TRUE(fs::writeFile("C:\\Data.txt", "old"));
    // The suffix is added to the name as it stands on disk: opening "DATA.TXT" gives
    // "Data.txt.part", not "DATA.TXT.part".
    const sfs::path temp = prefix.driveC() / "Data.txt.part";
    {
        fs::File f = fs::File::openReplacement("C:\\DATA.TXT", ".part");
        ASSERT_TRUE(f.isOpen());
        ASSERT_TRUE(f.write("half"));
        EXPECT_TRUE(sfs::exists(temp)); // beside the name on disk
        // Until commit() the target can still be read with its old content, as the new bytes go to
        // the temporary file only.
        EXPECT_EQ(fs::readFile("C:\\Data.txt"), "old");
    } // never committed
    // Destroying a File that was not committed removes its temporary file.
    EXPECT_FALSE(sfs::exists(temp));
    EXPECT_EQ(fs::readFile("C:\\Data.txt"), "old");
    // Whatever stands under the temporary name goes, a link included.
    ASSERT_TRUE(fs::writeFile("C:\\Elsewhere.txt", "keep"));
    sfs::create_symlink(prefix.driveC() / "Elsewhere.txt", temp);
    fs::File f = fs::File::openReplacement("C:\\data.txt", ".part");
    ASSERT_TRUE(f.isOpen());
    ASSERT_TRUE(f.write("new"));
    // commit() puts the temporary file in the target's place and closes the File, so no separate
    // close is needed.
    ASSERT_TRUE(f.commit());
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(fs::readFile("C:\\Data.txt"), "new");
    EXPECT_EQ(fs::readFile("C:\\Elsewhere.txt"), "keep");
    EXPECT_FALSE(sfs::exists(temp));
    // "data.*" would also match "Data.txt.part", so a count of 1 shows that only the target is
    // left.
    EXPECT_EQ(fs::listNames("C:\\data.*").size(), 1u);
    // A new target is made the same way.
    fs::File n = fs::File::openReplacement("C:\\Fresh.txt", ".part");
    ASSERT_TRUE(n.write("fresh"));
    ASSERT_TRUE(n.commit());
    EXPECT_EQ(fs::readFile("C:\\fresh.TXT"), "fresh");
}

TEST_F(FileTest, AReplacementIsRefusedWhereWindowsRefusesTheCreate) {
    ASSERT_TRUE(fs::makeFolder("C:\\Folder"));
    ASSERT_TRUE(fs::writeFile("C:\\Locked.txt", "l"));
    ASSERT_TRUE(fs::setAttributes("C:\\Locked.txt", fs::FILE_ATTRIBUTE_READONLY));
    // Each refusal comes at the open, before any bytes are written: the folder is missing, the
    // target is a folder, the target is read-only, or the share has no link and so no host path.
    const struct {
        const char* path;
        std::errc error;
    } cases[] = {
        {"C:\\No Folder\\x.txt", std::errc::no_such_file_or_directory},
        {"C:\\folder", std::errc::is_a_directory},
        {"C:\\locked.txt", std::errc::permission_denied},
        {"\\\\server\\share\\x.txt", std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        EXPECT_FALSE(fs::File::openReplacement(c.path, ".part", &ec).isOpen()) << c.path;
        EXPECT_EQ(ec, c.error) << c.path;
    }
    // A default File has nothing open, so there is nothing to put in place.
    EXPECT_FALSE(fs::File().commit());
}

TEST_F(FileTest, FileTimesRoundTripOnEitherSideOf1970) {
    ASSERT_TRUE(fs::writeFile("C:\\t.txt", "t"));
    // The odd last digits test the 100-nanosecond step: a clock cut to microseconds would lose the
    // 3 and the 5. The times before 1970 are negative on the host. 310435260 seconds are 3593 days
    // and one minute, which leads back from 1 January 1970 to one minute before 1 March 1960.
    const std::uint64_t cases[] = {
        kUnixEpochFileTime + 1234567890123ull,               // 1970 plus a little, with a fraction
        133000000000000000ull,                               // 2022
        kUnixEpochFileTime - 310435260ull * 10000000ull,     // 29 February 1960, 23:59
        kUnixEpochFileTime - 310435260ull * 10000000ull + 5, // the same, half a microsecond on
    };
    for (std::uint64_t t : cases) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(fs::setLastWriteFileTime("C:\\T.TXT", t));
        EXPECT_EQ(fs::lastWriteFileTime("C:\\t.txt"), t);
        fs::File f = fs::File::open("C:\\t.txt", fs::OpenMode::Append);
        // One second is added so that the time set through the open file differs from the one just
        // set by path; otherwise a call that did nothing would pass.
        ASSERT_TRUE(f.setLastWriteFileTime(t + 10000000ull));
        f.close();
        EXPECT_EQ(fs::lastWriteFileTime("C:\\t.txt"), t + 10000000ull);
    }
    EXPECT_FALSE(fs::lastWriteFileTime("C:\\none.txt"));
    std::error_code ec;
    EXPECT_FALSE(fs::setLastWriteFileTime("C:\\none.txt", cases[0], &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST_F(FileTest, ALockOnAFolderHoldsOffAnotherProcessUntilReleased) {
    ASSERT_TRUE(fs::makeFolder("C:\\Shared"));
    EXPECT_FALSE(fs::FileLock::acquire("C:\\No Such Folder").held());
    // 0 when the other process gets the lock, 1 when it does not.
    auto otherProcessGetsIt = [] {
        // The child uses tryAcquire, which does not wait, so a lock that is held gives an answer
        // instead of hanging the test.
        return dz::testing::runInChild([] { return fs::FileLock::tryAcquire("C:\\SHARED").held() ? 0 : 1; });
    };
    fs::FileLock lock = fs::FileLock::acquire("C:\\shared");
    ASSERT_TRUE(lock.held());
    EXPECT_EQ(otherProcessGetsIt(), 1);
    // A second lock of this process is held off too.
    EXPECT_FALSE(fs::FileLock::tryAcquire("C:\\Shared").held());
    // Moving hands the lock over without a gap: the source no longer holds it, and the child is
    // still refused.
    fs::FileLock moved = std::move(lock);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(otherProcessGetsIt(), 1);
    moved.release();
    EXPECT_FALSE(moved.held());
    EXPECT_EQ(otherProcessGetsIt(), 0);
    // The child's lock ended with its process, so this process can take the folder again.
    EXPECT_TRUE(fs::FileLock::tryAcquire("C:\\Shared").held());
}

TEST(CurrentExecutable, IsThisTestProgramInBothForms) {
    // The executable lies on the host, outside drive_c, so its Windows form needs the drive links
    // of a laid-out prefix.
    dz::testing::TempPrefix prefix;
    const sfs::path exe = fs::currentExecutablePath();
    ASSERT_FALSE(exe.empty());
    // This is the file name of the test program as built; renaming the build target means changing
    // it here.
    EXPECT_EQ(exe.filename(), "platform_fs_tests");
    EXPECT_TRUE(sfs::is_regular_file(exe));
    const std::string win = fs::currentExecutableWindowsPath();
    EXPECT_EQ(win, fs::windowsPath(exe));
    EXPECT_EQ(fs::hostPath(win), exe);
    // The folder is all before the last "\", so it has no trailing separator.
    EXPECT_EQ(fs::programFolder(), win.substr(0, win.rfind('\\')));
}

} // namespace
