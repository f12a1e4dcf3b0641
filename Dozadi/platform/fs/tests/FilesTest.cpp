/*
 * Checks operations on whole files and folders given by Windows paths, against the real files
 * under a temporary prefix. A test puts files in place through the host or through the calls
 * themselves and then often looks from the other side, so that the case of names on disk, leftover
 * temporaries and stored times show up. Failures are checked in two forms: error codes from the
 * calls that return a result, and runtime error numbers from the statement calls, caught by
 * vbNumber(). Each test has its own prefix, so the tests need no order.
 */
#include "platform/base/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Internal.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <thread>

namespace fs = dz::fs;
namespace sfs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;

    // Writes through the host, past the code being tested, so the name gets exactly the case
    // given. The stream is a temporary and closes at the end of its statement, so the bytes are on
    // disk when put() returns.
    void put(const sfs::path& p, const std::string& bytes) {
        sfs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Gives the number of the error raised, or 0 when nothing was raised, so an expected 0 means
    // success. An exception of another type is not caught and fails the test.
    static std::int32_t vbNumber(const std::function<void()>& f) {
        try {
            f();
        } catch (const dz::com::Error& e) {
            return e.number();
        }
        return 0;
    }
};

TEST_F(FilesTest, ExistsTellsFilesFromFolders) {
    put(prefix.driveC() / "Data" / "a.txt", "abc");
    EXPECT_TRUE(fs::exists("C:\\data\\A.TXT"));
    EXPECT_TRUE(fs::fileExists("C:\\data\\A.TXT"));
    EXPECT_FALSE(fs::folderExists("C:\\data\\A.TXT"));
    EXPECT_TRUE(fs::folderExists("C:\\DATA"));
    EXPECT_FALSE(fs::fileExists("C:\\DATA"));
    EXPECT_FALSE(fs::exists("C:\\data\\b.txt"));
    // An empty text has an empty host path, so it is neither a file nor a folder, and not the
    // current folder either.
    EXPECT_FALSE(fs::fileExists(""));
    EXPECT_FALSE(fs::folderExists(""));
    EXPECT_FALSE(fs::exists("\\\\server\\share\\a.txt"));
}

TEST_F(FilesTest, WholeFileWriteAndReadKeepEveryByte) {
    std::string bytes;
    // All 256 byte values, among them zero, line ends and Ctrl+Z, so a text conversion or a stop
    // at a zero byte would show.
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    ASSERT_TRUE(fs::makeFolder("C:\\Out"));
    ASSERT_TRUE(fs::writeFile("C:\\out\\all.bin", bytes));
    EXPECT_EQ(fs::readFile("C:\\OUT\\ALL.BIN"), bytes);
    EXPECT_EQ(fs::fileSize("c:\\out\\all.bin"), 256u);
    // Rewriting replaces the file and leaves no temporary beside it.
    ASSERT_TRUE(fs::writeFile("C:\\OUT\\all.bin", "short"));
    EXPECT_EQ(fs::readFile("C:\\out\\all.bin"), "short");
    // Counted through the host, where a second file differing only in case or a leftover temporary
    // would also be an entry.
    EXPECT_EQ(std::distance(sfs::directory_iterator(prefix.driveC() / "Out"), sfs::directory_iterator()), 1);
    std::error_code ec;
    EXPECT_FALSE(fs::writeFile("C:\\Missing\\x.bin", "x", &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    // A missing file gives no value, which differs from the empty string of an empty file.
    EXPECT_FALSE(fs::readFile("C:\\out\\none.bin", &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

// The file is written beside its target under a temporary name: a target
// whose name is as long as the host allows is written all the same.
TEST_F(FilesTest, WholeFileWriteOfALongName) {
    // A temporary name made as ".name.XXXXXX" is 8 characters longer than its target. For 250
    // characters that is 258, past the 255 bytes that common host file systems allow for a name,
    // so the temporary has to use a shorter one.
    const std::string name(250, 'n');
    ASSERT_TRUE(fs::writeFile("C:\\" + name, "long"));
    EXPECT_EQ(fs::readFile("C:\\" + name), std::string("long"));
    // The copy goes through a temporary as well, here for a name of 251 characters.
    ASSERT_TRUE(fs::copyFile("C:\\" + name, "C:\\" + std::string(251, 'm'), false));
    EXPECT_EQ(fs::readFile("C:\\" + std::string(251, 'm')), std::string("long"));
    for (const auto& n : fs::listNames("C:\\*")) EXPECT_NE(n.front(), '.') << n; // no temporary left behind
}

TEST_F(FilesTest, AppendCreatesTheFileButNeverItsFolder) {
    EXPECT_FALSE(fs::appendFile("C:\\Diagnostics\\log.txt", "one\r\n"));
    EXPECT_FALSE(fs::exists("C:\\Diagnostics"));
    ASSERT_TRUE(fs::makeFolder("C:\\Diagnostics"));
    EXPECT_TRUE(fs::appendFile("C:\\Diagnostics\\log.txt", "one\r\n"));
    // The folder and the file are both found in spite of their case, so the line goes into the
    // same log and not into a second file.
    EXPECT_TRUE(fs::appendFile("c:\\diagnostics\\LOG.txt", "two\r\n"));
    EXPECT_EQ(fs::readFile("C:\\Diagnostics\\log.txt"), "one\r\ntwo\r\n");
}

TEST_F(FilesTest, FoldersOneLevelAndAllLevels) {
    std::error_code ec;
    // makeFolder() makes one level only, and A does not exist yet; makeFolders() below makes all
    // three.
    EXPECT_FALSE(fs::makeFolder("C:\\A\\B", &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(fs::makeFolders("C:\\A\\B\\C"));
    EXPECT_TRUE(sfs::is_directory(prefix.driveC() / "A" / "B" / "C"));
    EXPECT_TRUE(fs::makeFolders("c:\\a\\b\\c")); // exists already: still true
    // On a host that tells case apart, a lookup by exact name would have made a second tree
    // "a/b/c" beside "A/B/C".
    EXPECT_FALSE(sfs::exists(prefix.driveC() / "a"));
    EXPECT_FALSE(fs::makeFolder("C:\\a", &ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    // B still holds C, and removeFolder() takes empty folders only.
    EXPECT_FALSE(fs::removeFolder("C:\\A\\B", &ec));
    EXPECT_EQ(ec, std::errc::directory_not_empty);
    EXPECT_TRUE(fs::removeFolder("C:\\a\\b\\c"));
    // C is gone by now but A still holds B, so this needs the call that removes the content too.
    EXPECT_TRUE(fs::removeFolderTree("C:\\a"));
    EXPECT_FALSE(fs::exists("C:\\A"));
}

TEST_F(FilesTest, CopyHonoursFailIfExistsAndKeepsTheTime) {
    put(prefix.driveC() / "src.txt", "new");
    put(prefix.driveC() / "dst.txt", "old");
    // Two days back, so a copy stamped with the present time would miss the comparison below,
    // which allows one second (1/86400 of a day).
    sfs::last_write_time(prefix.driveC() / "src.txt", sfs::file_time_type::clock::now() - std::chrono::hours(48));
    std::error_code ec;
    EXPECT_FALSE(fs::copyFile("C:\\SRC.txt", "C:\\DST.txt", true, &ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_EQ(fs::readFile("C:\\dst.txt"), "old");
    EXPECT_TRUE(fs::copyFile("C:\\SRC.txt", "C:\\DST.txt", false));
    EXPECT_EQ(fs::readFile("C:\\dst.txt"), "new");
    EXPECT_FALSE(sfs::exists(prefix.driveC() / "DST.txt")); // the existing name kept its case
    EXPECT_NEAR(*fs::modifiedTime("C:\\dst.txt"), *fs::modifiedTime("C:\\src.txt"), 1.0 / 86400);
    // The same flag that refused above is no hindrance when the target does not exist.
    EXPECT_TRUE(fs::copyFile("C:\\src.txt", "C:\\Fresh.txt", true));
    EXPECT_FALSE(fs::copyFile("C:\\none.txt", "C:\\x.txt", false, &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    // The source exists here, so the error comes from the target's missing folder.
    EXPECT_FALSE(fs::copyFile("C:\\src.txt", "C:\\NoDir\\x.txt", false, &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST_F(FilesTest, MoveRefusesAnExistingTargetUnlessAskedToReplace) {
    put(prefix.driveC() / "a.txt", "A");
    put(prefix.driveC() / "b.txt", "B");
    std::error_code ec;
    // "B.TXT" is found as b.txt, so the move is refused although no file has exactly that name.
    EXPECT_FALSE(fs::moveFile("C:\\a.txt", "C:\\B.TXT", &ec));
    EXPECT_EQ(ec, std::errc::file_exists);
    EXPECT_TRUE(fs::moveFileReplace("C:\\a.txt", "C:\\B.TXT"));
    EXPECT_FALSE(fs::exists("C:\\a.txt"));
    EXPECT_EQ(fs::readFile("C:\\b.txt"), "A");
    // A rename that changes only the case takes the new case.
    EXPECT_TRUE(fs::moveFile("C:\\b.txt", "C:\\Bee.txt"));
    // Looked up without regard to case, the target is the source itself. It must neither be
    // refused as an existing file nor be turned back into the old name "Bee.txt".
    EXPECT_TRUE(fs::moveFile("C:\\bee.txt", "C:\\BEE.txt"));
    EXPECT_TRUE(sfs::exists(prefix.driveC() / "BEE.txt"));
    EXPECT_FALSE(sfs::exists(prefix.driveC() / "Bee.txt"));
    // Folders move too.
    ASSERT_TRUE(fs::makeFolders("C:\\F1\\Inner"));
    EXPECT_TRUE(fs::moveFile("C:\\F1", "C:\\F2"));
    EXPECT_TRUE(fs::folderExists("C:\\F2\\Inner"));
}

TEST_F(FilesTest, DeleteRefusesFoldersAndReadOnlyFiles) {
    put(prefix.driveC() / "ro.txt", "x");
    // On the host, deleting a file depends on the rights of its folder and not on those of the
    // file. The refusals below therefore have to come from the attribute.
    ASSERT_TRUE(fs::setAttributes("C:\\ro.txt", fs::FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(fs::attributes("C:\\ro.txt") & fs::FILE_ATTRIBUTE_READONLY);
    std::error_code ec;
    EXPECT_FALSE(fs::deleteFile("C:\\ro.txt", &ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    // Writing a whole file replaces it, and that too is refused while the file is read-only.
    EXPECT_FALSE(fs::writeFile("C:\\ro.txt", "y", &ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    // Setting 0 clears the read-only mark, after which the delete goes through.
    ASSERT_TRUE(fs::setAttributes("C:\\ro.txt", 0));
    EXPECT_FALSE(fs::attributes("C:\\ro.txt") & fs::FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(fs::deleteFile("C:\\RO.TXT"));
    EXPECT_FALSE(fs::exists("C:\\ro.txt"));
    // The folder comes with the prefix layout. The error says it is a folder, not that access was
    // denied.
    EXPECT_FALSE(fs::deleteFile("C:\\windows", &ec));
    EXPECT_EQ(ec, std::errc::is_a_directory);
    EXPECT_FALSE(fs::deleteFile("C:\\ro.txt", &ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST_F(FilesTest, AttributesOfFilesFoldersAndHiddenNames) {
    put(prefix.driveC() / "plain.txt", "x");
    put(prefix.driveC() / ".hidden", "x");
    // An ordinary file answers ARCHIVE, not 0. A leading dot, the host's way to hide a name, adds
    // HIDDEN.
    EXPECT_EQ(fs::attributes("C:\\plain.txt"), fs::FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(fs::attributes("C:\\.hidden"), fs::FILE_ATTRIBUTE_ARCHIVE | fs::FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(fs::attributes("C:\\windows"), fs::FILE_ATTRIBUTE_DIRECTORY);
    // A missing name has a value of its own, which must be checked before testing single bits.
    EXPECT_EQ(fs::attributes("C:\\none"), fs::INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesTest, ListingWithWildcards) {
    for (const char* n : {"Club.mdb", "b.MDB", "c.txt", "d", "a.mdb.bak"}) put(prefix.driveC() / "Data" / n, "x");
    sfs::create_directories(prefix.driveC() / "Data" / "Sub.mdb");
    // The order disregards case: by bytes "Club.mdb" would come before "b.MDB", since "C" is 67
    // and "b" is 98. Folders are listed too, and "a.mdb.bak" is not, as the pattern has to match
    // the whole name.
    EXPECT_EQ(fs::listNames("C:\\data\\*.mdb"), (std::vector<std::string>{"b.MDB", "Club.mdb", "Sub.mdb"}));
    // Five files and one folder; "d" counts although it has no dot.
    EXPECT_EQ(fs::listNames("C:\\DATA\\*.*").size(), 6u);
    EXPECT_EQ(fs::listNames("C:\\Data\\*."), (std::vector<std::string>{"d"}));
    EXPECT_EQ(fs::listNames("C:\\Data\\?.txt"), (std::vector<std::string>{"c.txt"}));
    EXPECT_EQ(fs::listNames("C:\\Data\\CLUB.MDB"), (std::vector<std::string>{"Club.mdb"}));
    // Nothing follows the last separator, so there is no name to match; it does not mean the whole
    // folder.
    EXPECT_TRUE(fs::listNames("C:\\Data\\").empty());
    EXPECT_TRUE(fs::listNames("C:\\Nowhere\\*.*").empty());
    // Only "Sub.mdb" starts with S, and a folder answers DIRECTORY whatever its extension.
    auto entries = fs::list("C:\\Data\\S*");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].attributes, fs::FILE_ATTRIBUTE_DIRECTORY);
    for (const auto& e : fs::list("C:\\Data\\*")) {
        EXPECT_NE(e.name, ".");
        EXPECT_NE(e.name, "..");
    }
}

// A listing is of entries in the folder: "." and ".." as the last name are no
// entries (they would name the folder itself or its parent, with its host name).
TEST_F(FilesTest, ListingNeverAnswersDotNames) {
    put(prefix.driveC() / "Data" / "Sub" / "x.txt", "x");
    EXPECT_TRUE(fs::list("C:\\Data\\Sub\\..").empty());
    EXPECT_TRUE(fs::list("C:\\Data\\.").empty());
    EXPECT_TRUE(fs::list("C:\\..").empty());
    // Only the last name is restricted: ".." inside the path is resolved as usual, and the answer
    // has the case on disk.
    EXPECT_EQ(fs::listNames("C:\\Data\\Sub\\..\\Sub\\X.TXT"), (std::vector<std::string>{"x.txt"}));
}

// Times before 30 December 1899 follow the OLE rule (the fraction is the time
// of the day, also below zero), and a number that is no date, or no time the
// host's file clock can hold, is refused instead of wrapping round.
TEST_F(FilesTest, ModifiedTimesFollowTheOleRuleAndRefuseNonsense) {
    // The whole part picks the day and the fraction is added forward from its midnight. So -1.75
    // is day -1 plus 18 hours; plain subtraction would give 28 December, 06:00. Day 0 can be
    // written with either sign, so -0.5 and 0.5 are the same moment, and it reads back as 0.5.
    struct Case { double set, read; } cases[] = {
        {-1.75, -1.75},         // 29 December 1899, 18:00
        {-0.5, 0.5},            // 30 December 1899, 12:00, either way written
        {-6000.25, -6000.25},   // 29 July 1883, 06:00
        {45352.999, 45352.999}, // milliseconds are kept
    };
    for (const auto& c : cases) {
        const auto t = fs::timeFromOleDate(c.set);
        ASSERT_TRUE(t) << c.set;
        // The tolerance of 1e-6 day is about 0.09 seconds. 45352.999 is 23:58:33.6, so dropping
        // the 0.6 seconds would be an error of about 7e-6 and would fail.
        EXPECT_NEAR(fs::oleDateFromTime(*t), c.read, 1e-6) << c.set;
    }
    put(prefix.driveC() / "old.txt", "x");
    ASSERT_TRUE(fs::setModifiedTime("C:\\old.txt", 45352.999));
    EXPECT_NEAR(*fs::modifiedTime("C:\\old.txt"), 45352.999, 1e-6);
    std::error_code ec;
    // The first four are no dates at all. -36522 is a real one, 1 January 1800, but a 64-bit count
    // of nanoseconds reaches only about 292 years either side of its epoch, so a file clock of
    // that kind may not hold it.
    for (double bad : {double(NAN), double(INFINITY), 1e300, -1e300, -36522.0 /* 1800 */}) {
        EXPECT_FALSE(fs::setModifiedTime("C:\\old.txt", bad, &ec)) << bad;
        EXPECT_EQ(ec, std::errc::invalid_argument) << bad;
    }
    EXPECT_NEAR(*fs::modifiedTime("C:\\old.txt"), 45352.999, 1e-6); // left as it was
}

TEST_F(FilesTest, ModifiedTimeIsAnOleDateInLocalTime) {
    put(prefix.driveC() / "t.txt", "x");
    // 1 March 2024 12:00 local time is OLE day 45352.5.
    ASSERT_TRUE(fs::setModifiedTime("C:\\t.txt", 45352.5));
    EXPECT_NEAR(*fs::modifiedTime("C:\\T.TXT"), 45352.5, 1e-6);
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
    tm.tm_year = 124;
    tm.tm_mon = 2;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    // -1 lets mktime find out whether daylight saving time applies on that day, so the test does
    // not depend on the zone it runs in.
    tm.tm_isdst = -1;
    const std::time_t expected = std::mktime(&tm);
    // The file clock may have another epoch than the system clock, so its time is converted before
    // it is compared with a time_t.
    const auto sys = std::chrono::file_clock::to_sys(sfs::last_write_time(prefix.driveC() / "t.txt"));
    EXPECT_EQ(std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys)),
              expected);
    // A file written now reads back as today.
    ASSERT_TRUE(fs::writeFile("C:\\now.txt", "x"));
    const double now = *fs::modifiedTime("C:\\now.txt");
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    const double secOfDay = lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec;
    // The fraction of the date times 86400 is the second of the day. The five seconds allow for
    // the time between the write and the reading of the clock.
    EXPECT_NEAR(std::fmod(now, 1.0) * 86400, secOfDay, 5.0);
    EXPECT_FALSE(fs::modifiedTime("C:\\none.txt"));
}

TEST_F(FilesTest, StatementsRaiseTheRuntimeNumbers) {
    put(prefix.driveC() / "a.txt", "abc");
    // A missing file in an existing folder is 53, a missing folder on the way is 76. The next two
    // lines show that this holds for the source and the target alike.
    EXPECT_EQ(vbNumber([] { fs::fileCopy("C:\\none.txt", "C:\\b.txt"); }), 53);
    EXPECT_EQ(vbNumber([] { fs::fileCopy("C:\\NoDir\\none.txt", "C:\\b.txt"); }), 76);
    EXPECT_EQ(vbNumber([] { fs::fileCopy("C:\\a.txt", "C:\\NoDir\\b.txt"); }), 76);
    EXPECT_EQ(vbNumber([] { fs::fileCopy("C:\\a.txt", "C:\\b.txt"); }), 0);
    EXPECT_EQ(vbNumber([] { fs::fileCopy("C:\\a.txt", "C:\\b.txt"); }), 0); // replaces
    // b.txt exists from the copies above. nameAs() refuses such a target with 58, where fileCopy()
    // replaced it.
    EXPECT_EQ(vbNumber([] { fs::nameAs("C:\\a.txt", "C:\\b.txt"); }), 58);
    EXPECT_EQ(vbNumber([] { fs::nameAs("C:\\zz.txt", "C:\\c.txt"); }), 53);
    EXPECT_EQ(vbNumber([] { fs::mkDir("C:\\windows"); }), 75);
    EXPECT_EQ(vbNumber([] { fs::mkDir("C:\\No\\Such"); }), 76);
    // The folder has content from the prefix layout, so it cannot be removed and gives 75; a
    // folder that does not exist gives 76, not 53.
    EXPECT_EQ(vbNumber([] { fs::rmDir("C:\\windows"); }), 75);
    EXPECT_EQ(vbNumber([] { fs::rmDir("C:\\gone"); }), 76);
    // A pattern that matches nothing is an error, not a delete of zero files.
    EXPECT_EQ(vbNumber([] { fs::kill("C:\\*.none"); }), 53);
    EXPECT_EQ(vbNumber([] { fs::fileLen("C:\\none"); }), 53);
    EXPECT_EQ(fs::fileLen("C:\\a.txt"), 3u);
    EXPECT_EQ(fs::getAttr("C:\\a.txt"), fs::FILE_ATTRIBUTE_ARCHIVE);
    fs::setAttr("C:\\b.txt", fs::FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(vbNumber([] { fs::kill("C:\\b.txt"); }), 75);
    // The mark has to go first, or the wildcard delete below would meet the read-only file again
    // and raise 75.
    fs::setAttr("C:\\b.txt", 0);
    // The pattern matches a.txt and b.txt without regard to case and removes both.
    EXPECT_EQ(vbNumber([] { fs::kill("C:\\*.TXT"); }), 0);
    EXPECT_FALSE(fs::exists("C:\\a.txt"));
    EXPECT_FALSE(fs::exists("C:\\b.txt"));
    try {
        fs::fileDateTime("C:\\none");
        // Reached only when fileDateTime() returns. FAIL() leaves the test without throwing, so
        // the handler below sees only the error raised by the call.
        FAIL() << "no error raised";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 53);
        EXPECT_EQ(e.description(), "File not found");
    }
}

TEST_F(FilesTest, TempFolderAndFreeSpace) {
    const std::string t = fs::tempFolder();
    // The same folder that the prefix layout makes for this user, which is why it exists before
    // anything has been written to it.
    EXPECT_EQ(t, "C:\\users\\" + fs::userName() + "\\AppData\\Local\\Temp");
    EXPECT_TRUE(fs::folderExists(t));
    // The answer is for the disc the path would lie on, so the folder itself need not exist.
    auto free = fs::freeSpace("C:\\no\\such\\folder");
    ASSERT_TRUE(free);
    EXPECT_GT(*free, 0u);
}

} // namespace

// A temporary is named ".", the target's name, "." and six letters or digits. Whether its save is
// still alive is told by the lock on it: unlocked ones are removed by the next save of the same
// target, locked ones stay.
TEST_F(FilesTest, ASaveRemovesTheTemporariesOfSavesKilledMidway) {
    const sfs::path folder = prefix.driveC() / "Hands";
    put(folder / "hands.pbn", "old");
    // A save killed midway leaves its temporary (as large as the file) behind.
    put(folder / ".hands.pbn.a1B2c3", std::string(4096, 'k'));
    // One a live save (another program) is still writing: locked by it.
    put(folder / ".hands.pbn.Zz9Yy8", "live");
    // flock() works on a file opened for reading only. The lock belongs to this open file and not
    // to the process, so the save below, which opens the temporary anew, finds it locked as if
    // another program held it.
    int live = ::open((folder / ".hands.pbn.Zz9Yy8").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    // Names that only look alike belong to nobody's save.
    for (const char* other : {".hands.pbn.bak", "hands.pbn.a1B2c3", ".other.pbn.a1B2c3", ".hands.pbn.a1B2c3d"})
        put(folder / other, "keep");

    // The caller's case differs from the disk's, yet the temporaries of "hands.pbn" have to be
    // recognised, so the match goes by the name found on disk.
    ASSERT_TRUE(fs::writeFile("C:\\Hands\\HANDS.PBN", "new"));
    EXPECT_FALSE(sfs::exists(folder / ".hands.pbn.a1B2c3"));
    EXPECT_TRUE(sfs::exists(folder / ".hands.pbn.Zz9Yy8"));
    // One by one these fail the form: a suffix of three characters, no leading dot, another
    // target's name, and a suffix of seven characters.
    for (const char* other : {".hands.pbn.bak", "hands.pbn.a1B2c3", ".other.pbn.a1B2c3", ".hands.pbn.a1B2c3d"})
        EXPECT_TRUE(sfs::exists(folder / other)) << other;
    ::close(live);
    // Copies into place clear them the same way, and leave none of their own.
    put(folder / ".hands.pbn.q7W8e9", "stale");
    put(prefix.driveC() / "source.pbn", "copied");
    // The descriptor was closed above and its lock went with it, so this copy clears the formerly
    // live temporary as well as the new stale one.
    ASSERT_TRUE(fs::copyFile("C:\\source.pbn", "C:\\Hands\\hands.pbn", false));
    EXPECT_FALSE(sfs::exists(folder / ".hands.pbn.q7W8e9"));
    EXPECT_FALSE(sfs::exists(folder / ".hands.pbn.Zz9Yy8"));
    int left = 0;
    // A temporary of this target is 1 + 9 + 1 + 6 = 17 characters long. The lookalikes that share
    // the prefix have 14 and 18 and are not counted, so 0 means that no temporary is left.
    for (const auto& e : sfs::directory_iterator(folder)) left += e.path().filename().string().size() == 17 &&
                                                                 e.path().filename().string().rfind(".hands.pbn.", 0) == 0;
    EXPECT_EQ(left, 0);
}
