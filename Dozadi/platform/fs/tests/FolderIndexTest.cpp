// Case-blind look-ups kept per folder: what another process or this one does
// to a folder after it was indexed is seen at the next look-up.
#include "platform/fs/FileSystem.h"
#include "platform/fs/Internal.h"
#include "platform/testing/Processes.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = dz::fs;
namespace sfs = std::filesystem;

namespace {

// Gives each test a temporary prefix with an empty folder Data on its drive C. The tests look up a
// Windows path, change the folder through the host, a child process or the fs calls, and look it
// up again. The first look-up matters: without it nothing would have been read before the change,
// and the second would prove nothing.
class FolderIndexTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
    // Built from prefix, so it has to be declared after it: members are initialised in the order
    // they are declared.
    sfs::path dir = prefix.driveC() / "Data";
    void SetUp() override { sfs::create_directories(dir); }
    // Writes past fs, which therefore gets no word of the new file. The temporary stream is closed
    // at the end of the statement, so the file is complete on return.
    void touch(const std::string& name) { std::ofstream(dir / name) << "x"; }
};

TEST_F(FolderIndexTest, AnotherProcessesNewFileIsFoundAfterTheFolderWasIndexed) {
    touch("other.txt");
    // Indexed: the name is new.
    EXPECT_EQ(fs::hostPath("C:\\Data\\a.txt"), dir / "a.txt");
    // hostPath answers for a missing file too, with the spelling asked for, so absence has to be
    // checked separately.
    EXPECT_FALSE(fs::exists("C:\\Data\\a.txt"));
    ASSERT_EQ(dz::testing::runShell("touch '" + (dir / "A.TXT").string() + "'"), 0);
    EXPECT_EQ(fs::hostPath("C:\\Data\\a.txt"), dir / "A.TXT");
    EXPECT_TRUE(fs::fileExists("C:\\data\\a.txt"));
    // And its removal and a rename by another process.
    ASSERT_EQ(dz::testing::runShell("mv '" + (dir / "A.TXT").string() + "' '" + (dir / "B.txt").string() + "'"), 0);
    // A.TXT is gone, so the asked spelling comes back instead of the remembered one.
    EXPECT_EQ(fs::hostPath("C:\\Data\\a.txt"), dir / "a.txt");
    EXPECT_EQ(fs::hostPath("C:\\Data\\b.TXT"), dir / "B.txt");
    ASSERT_EQ(dz::testing::runShell("rm '" + (dir / "B.txt").string() + "'"), 0);
    EXPECT_EQ(fs::hostPath("C:\\Data\\b.TXT"), dir / "b.TXT");
}

TEST_F(FolderIndexTest, AForkedCopyKeepsItsOwnIndexAndTheOriginalSeesItsChanges) {
    // Looks the folder up before the fork, so that the child starts with whatever the parent has
    // already kept.
    EXPECT_EQ(fs::hostPath("C:\\Data\\x.txt"), dir / "x.txt");
    // The child answers through its exit code: 2 for a wrong look-up, 3 for a failed write, 0 when
    // both went well.
    const int code = dz::testing::runInChild([] {
        if (fs::hostPath("C:\\Data\\x.txt").filename() != "x.txt") return 2;
        return fs::writeFile("C:\\Data\\X.TXT", "from the copy") ? 0 : 3;
    });
    ASSERT_EQ(code, 0);
    // The parent last looked before X.TXT existed and did not write it itself, yet must give the
    // child's spelling.
    EXPECT_EQ(fs::hostPath("C:\\DATA\\x.txt"), dir / "X.TXT");
    EXPECT_EQ(fs::readFile("C:\\data\\x.txt"), "from the copy");
}

TEST_F(FolderIndexTest, ThisProcesssOwnCreatesRenamesAndDeletesAreSeen) {
    EXPECT_TRUE(fs::writeFile("C:\\Data\\Report.TXT", "1"));
    EXPECT_EQ(fs::hostPath("C:\\data\\report.txt"), dir / "Report.TXT");
    EXPECT_TRUE(fs::moveFile("C:\\Data\\report.txt", "C:\\Data\\Summary.txt"));
    EXPECT_EQ(fs::hostPath("C:\\data\\SUMMARY.TXT"), dir / "Summary.txt");
    // The old name must not lead to Report.TXT or to Summary.txt any more.
    EXPECT_EQ(fs::hostPath("C:\\data\\report.txt"), dir / "report.txt");
    EXPECT_TRUE(fs::deleteFile("C:\\DATA\\summary.txt"));
    EXPECT_FALSE(fs::exists("C:\\Data\\Summary.txt"));
    EXPECT_TRUE(fs::makeFolder("C:\\Data\\Sub"));
    EXPECT_TRUE(fs::folderExists("C:\\DATA\\SUB"));
}

TEST_F(FolderIndexTest, NamesDifferingOnlyInCaseGiveTheFirstInNameOrderAsTheyComeAndGo) {
    touch("readme.txt");
    EXPECT_EQ(fs::hostPath("C:\\Data\\README.TXT"), dir / "readme.txt");
    touch("README.txt");
    touch("ReadMe.txt");
    // No entry is spelled README.TXT, so three candidates remain. Capitals sort before small
    // letters in ASCII, which gives README.txt, ReadMe.txt, readme.txt, and the first is taken.
    EXPECT_EQ(fs::hostPath("C:\\Data\\README.TXT"), dir / "README.txt");
    EXPECT_EQ(fs::hostPath("C:\\Data\\readme.txt"), dir / "readme.txt"); // the exact name wins
    sfs::remove(dir / "README.txt");
    // With the first candidate removed, the next in that order takes over, though readme.txt was
    // found earlier.
    EXPECT_EQ(fs::hostPath("C:\\Data\\README.TXT"), dir / "ReadMe.txt");
    sfs::remove(dir / "ReadMe.txt");
    sfs::remove(dir / "readme.txt");
    EXPECT_EQ(fs::hostPath("C:\\Data\\README.TXT"), dir / "README.TXT");
}

TEST_F(FolderIndexTest, NamesThatAreNotUtf8MatchOnlyTheirOwnBytes) {
    touch("CAF\xE9.TXT");           // Latin-1 bytes, not UTF-8
    touch("\xC3\x84rger.txt");      // "Ärger" in UTF-8
    // The ASCII letters still match without regard to case, while the byte E9 has to be the same
    // on both sides.
    EXPECT_EQ(fs::hostPath("C:\\Data\\caf\xE9.txt"), dir / "CAF\xE9.TXT");
    // C9 and E9 are a capital and small letter in Latin-1, but as lone bytes they are not paired.
    // The UTF-8 form of the same letter, C3 A9, does not match either.
    EXPECT_EQ(fs::hostPath("C:\\Data\\caf\xC9.txt"), dir / "caf\xC9.txt");
    EXPECT_EQ(fs::hostPath("C:\\Data\\caf\xC3\xA9.txt"), dir / "caf\xC3\xA9.txt");
    // Valid UTF-8 is folded beyond ASCII: C3 A4 finds C3 84. The accent still counts, so "arger"
    // finds nothing.
    EXPECT_EQ(fs::hostPath("C:\\Data\\\xC3\xA4RGER.TXT"), dir / "\xC3\x84rger.txt");
    EXPECT_EQ(fs::hostPath("C:\\Data\\arger.txt"), dir / "arger.txt");
}

TEST_F(FolderIndexTest, AFolderRemovedOrReplacedWhileIndexedGivesTodaysAnswers) {
    touch("Old.txt");
    EXPECT_EQ(fs::hostPath("C:\\Data\\old.txt"), dir / "Old.txt");
    sfs::remove_all(dir);
    EXPECT_EQ(fs::hostPath("C:\\Data\\old.txt"), dir / "old.txt");
    EXPECT_FALSE(fs::exists("C:\\Data\\old.txt"));
    sfs::create_directories(dir);
    touch("OLD.TXT");
    EXPECT_EQ(fs::hostPath("C:\\Data\\old.txt"), dir / "OLD.TXT");
    // A folder of the same name put in place of the indexed one.
    sfs::rename(dir, prefix.driveC() / "Gone");
    sfs::create_directories(dir);
    touch("old.Txt");
    // The former folder held OLD.TXT exactly as asked. An answer remembered by path alone would
    // still name it, so old.Txt shows that the new folder was read.
    EXPECT_EQ(fs::hostPath("C:\\Data\\OLD.TXT"), dir / "old.Txt");
    EXPECT_EQ(fs::hostPath("C:\\Gone\\old.txt"), prefix.driveC() / "Gone" / "OLD.TXT");
}

TEST_F(FolderIndexTest, OneFolderReachedByTwoPathsStaysCurrentOnBoth) {
    // A link to the folder beside it: two host paths, one folder.
    sfs::create_directory_symlink(dir, prefix.driveC() / "Alias");
    const sfs::path viaD = prefix.driveC() / "Alias";
    // From the second round on, both paths have already been looked up, and the change is again
    // made by another process.
    for (int round = 0; round < 3; ++round) {
        const std::string name = "Note" + std::to_string(round) + ".TXT";
        EXPECT_EQ(fs::hostPath("C:\\Data\\" + name), dir / name);
        // The answer keeps the path it was asked through: the link is not resolved to Data.
        EXPECT_EQ(fs::hostPath("C:\\Alias\\" + name), viaD / name);
        ASSERT_EQ(dz::testing::runShell("touch '" + (dir / ("note" + std::to_string(round) + ".txt")).string() + "'"), 0);
        EXPECT_EQ(fs::hostPath("C:\\Alias\\" + name), viaD / ("note" + std::to_string(round) + ".txt"));
        EXPECT_EQ(fs::hostPath("C:\\Data\\" + name), dir / ("note" + std::to_string(round) + ".txt"));
    }
}

TEST_F(FolderIndexTest, AFolderOf100000EntriesAnswersAsASmallOneDoes) {
    // Each stream is a temporary and closes at once, so the loop does not pile up open files.
    for (int i = 0; i < 100000; ++i) std::ofstream(dir / ("File" + std::to_string(i) + ".dat"));
    EXPECT_EQ(fs::hostPath("C:\\Data\\file99999.DAT"), dir / "File99999.dat");
    EXPECT_EQ(fs::hostPath("C:\\Data\\FILE0.dat"), dir / "File0.dat");
    // One past the last file made, which is File99999.dat, so this name must come back as asked.
    EXPECT_EQ(fs::hostPath("C:\\Data\\File100000.dat"), dir / "File100000.dat");
    // Alternates a look-up of a missing name with its creation, so the large folder changes
    // between one look-up and the next.
    for (int i = 0; i < 100; ++i) {
        const std::string name = "New" + std::to_string(i) + ".txt";
        ASSERT_EQ(fs::hostPath("C:\\Data\\" + name), dir / name);
        fs::File f = fs::File::open("C:\\Data\\" + name, fs::OpenMode::CreateNew);
        ASSERT_TRUE(f.isOpen());
    }
    EXPECT_EQ(fs::hostPath("C:\\Data\\NEW99.TXT"), dir / "New99.txt");
    EXPECT_EQ(fs::listNames("C:\\Data\\new*.txt").size(), 100u);
}

// Compares all pairs, in both orders and each name with itself. A key that differs for equal names
// would lose a match, and one shared by unequal names would give a false one.
TEST(NameKeys, MeetExactlyWhereNamesAreEqual) {
    // Includes malformed UTF-8: "x\xC3" breaks off inside a character, and C1 81 is an overlong
    // form of "A" that a lax decoder would take for it.
    const char* names[] = {"abc", "ABC", "aBc", "abd", "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", "ete",
                           "x\xC3", "X\xC3", "\xC1\x81", "A", "a", "\xC5\xA0", "\xC5\xA1", "", "a.b", "A.B"};
    for (const char* a : names)
        for (const char* b : names)
            EXPECT_EQ(fs::nameKey(a) == fs::nameKey(b), fs::namesEqual(a, b)) << a << " / " << b;
}

} // namespace
