/*
 * Pins down how Windows paths are normalized, resolved to host paths and turned back again, and
 * how wildcard patterns match. Pure text rules are checked by tables of cases; the rest runs
 * against a scratch prefix in which drive_c stands for drive C and dosdevices holds links for
 * drives. Expected paths are built with std::filesystem on that same tree, so results are compared
 * with what is really on the host. The working folder and the environment are shared by the whole
 * process, so the tests that change them put the earlier values back.
 */
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = dz::fs;
namespace sfs = std::filesystem;

namespace {

// One table row: a path as a program may write it, and the exact text normalize must return for
// it. Separators and the case of the drive letter count in the comparison.
struct NormCase {
    const char* in;
    const char* out;
};

// Each row runs as a test of its own, so one failing row does not hide the others. There is no
// prefix here: the results must follow from the text alone.
class Normalize : public ::testing::TestWithParam<NormCase> {};

TEST_P(Normalize, AsWindowsResolvesIt) { EXPECT_EQ(fs::normalize(GetParam().in), GetParam().out); }

// With a root, surplus ".." is dropped: in C:\a\..\..\b the first ".." removes a, the second finds
// nothing, and C:\b is left. A drive-relative path has no root to stop at, so C:x\..\..\y keeps
// one ".." and becomes C:..\y. For a network path the share is the root. A relative path that
// cancels out becomes ".", while an empty one stays empty.
INSTANTIATE_TEST_SUITE_P(Table, Normalize,
                         ::testing::Values(NormCase{"C:\\a\\b", "C:\\a\\b"},
                                           NormCase{"c:/a/b", "C:\\a\\b"},
                                           NormCase{"C:\\..\\x", "C:\\x"},
                                           NormCase{"C:\\..\\..\\..", "C:\\"},
                                           NormCase{"C:\\a\\..\\..\\b", "C:\\b"},
                                           NormCase{"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
                                           NormCase{"C:\\a\\\\\\b//c", "C:\\a\\b\\c"},
                                           NormCase{"C:/a\\b/", "C:\\a\\b"},
                                           NormCase{"C:\\", "C:\\"},
                                           NormCase{"C:", "C:"},
                                           NormCase{"C:x\\..\\..\\y", "C:..\\y"},
                                           NormCase{"\\a\\..\\..\\b", "\\b"},
                                           NormCase{"a\\..\\..\\b", "..\\b"},
                                           NormCase{"a\\.", "a"},
                                           NormCase{"a\\..", "."},
                                           NormCase{"C:\\dir.\\file. ", "C:\\dir\\file"},
                                           NormCase{"\\\\srv\\share\\a\\..\\..\\b", "\\\\srv\\share\\b"},
                                           NormCase{"//srv/share/x", "\\\\srv\\share\\x"},
                                           NormCase{"\\\\?\\D:\\x\\..\\y", "D:\\y"},
                                           NormCase{"", ""}));

class PathsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one starts with a TempPrefix
    // of its own.
    dz::testing::TempPrefix prefix;
};

TEST_F(PathsTest, PrefixIsLaidOut) {
    const sfs::path root = fs::prefixRoot();
    EXPECT_EQ(root, prefix.path());
    for (const char* sub : {"drive_c/Program Files", "drive_c/ProgramData", "drive_c/users/Public/Documents",
                            "drive_c/windows/system32", "registry"})
        EXPECT_TRUE(sfs::is_directory(root / sub)) << sub;
    EXPECT_TRUE(sfs::is_directory(root / "drive_c" / "users" / fs::userName() / "Documents"));
    // is_symlink looks at the entry itself, where is_directory would follow the link and also
    // accept a real folder.
    EXPECT_TRUE(sfs::is_symlink(root / "dosdevices" / "c:"));
    EXPECT_EQ(sfs::read_symlink(root / "dosdevices" / "z:"), sfs::path("/"));
}

TEST_F(PathsTest, DriveCMapsIntoThePrefixAndZToTheHostRoot) {
    EXPECT_EQ(fs::hostPath("C:\\a\\b"), prefix.path() / "drive_c" / "a" / "b");
    EXPECT_EQ(fs::hostPath("c:/a/../b"), prefix.path() / "drive_c" / "b");
    // Both ".." are dropped at the drive's root, so the result stays under drive_c and does not
    // become the host's /etc.
    EXPECT_EQ(fs::hostPath("C:\\..\\..\\etc"), prefix.path() / "drive_c" / "etc");
    EXPECT_EQ(fs::hostPath("Z:\\home\\u\\x"), sfs::path("/home/u/x"));
    // An empty path is the answer for "no host form": here a share without a link, an unmapped
    // drive and an empty input.
    EXPECT_TRUE(fs::hostPath("\\\\server\\share\\x").empty());
    EXPECT_TRUE(fs::hostPath("Q:\\x").empty());
    EXPECT_TRUE(fs::hostPath("").empty());
}

TEST_F(PathsTest, ExistingComponentsAreFoundWithoutRegardToCase) {
    sfs::create_directories(prefix.driveC() / "Data" / "Club");
    std::ofstream(prefix.driveC() / "Data" / "Club" / "Members.MDB") << "x";
    // The lookup must return the names as they are on disk, since the host's file calls are given
    // this path and may tell case apart.
    EXPECT_EQ(fs::hostPath("c:\\DATA\\club\\members.mdb"), prefix.driveC() / "Data" / "Club" / "Members.MDB");
    // A new component keeps the case it is given, below the existing ones.
    EXPECT_EQ(fs::hostPath("C:\\data\\CLUB\\New\\File.txt"), prefix.driveC() / "Data" / "Club" / "New" / "File.txt");
    // Latin-1 letters in UTF-8 too.
    sfs::create_directories(prefix.driveC() / "Équipe");
    // In UTF-8 the two letters are C3 89 and C3 A9, so folding only the ASCII letters would not
    // find the folder.
    EXPECT_EQ(fs::hostPath("C:\\éQUIPE"), prefix.driveC() / "Équipe");
    EXPECT_TRUE(fs::folderExists("C:\\ÉQUIPE"));
}

TEST_F(PathsTest, ExactCaseWinsWhenNamesDifferOnlyByCase) {
    // Needs a host file system that tells case apart; on a case-blind one the second call would
    // make no new folder.
    sfs::create_directories(prefix.driveC() / "abc");
    sfs::create_directories(prefix.driveC() / "ABC");
    EXPECT_EQ(fs::hostPath("C:\\abc"), prefix.driveC() / "abc");
    EXPECT_EQ(fs::hostPath("C:\\ABC"), prefix.driveC() / "ABC");
    // Folder iteration has no defined order, so choosing by name keeps the answer stable.
    // Upper-case B sorts before lower-case b, which puts ABC first.
    EXPECT_EQ(fs::hostPath("C:\\Abc"), prefix.driveC() / "ABC"); // the first in name order
}

// Names that are not valid UTF-8 (a host file may have any bytes) match only
// themselves: an over-long form of "a" is not "a", and bytes that are no
// continuation bytes are not read as if they were.
TEST_F(PathsTest, MalformedNamesNeverStandForOtherNames) {
    // The odd bytes are chosen to fool a careless decoder: C1 81 gives (1 << 6) | 1 = 0x41, the
    // letter A, if over-long forms are let through. 41 and 81 both leave 01 under the mask 3F, so
    // E0 41 41 would equal E0 81 81 if continuation bytes were not checked.
    struct Case { const char* a; const char* b; bool equal; } cases[] = {
        {"\xC1\x81", "A", false},            // over-long "A"
        {"\xC1\x81", "a", false},
        {"\xE0\x41\x41", "\xE0\x81\x81", false},
        {"\xF0\x41\x41\x41", "\xF0\x81\x81\x81", false},
        {"x\xC3", "X\xC3", true},              // a stray byte still leaves the rest case-blind
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true}, // Été / éTÉ
        {"\xC5\xA0", "\xC5\xA1", true},        // S caron, either case
    };
    for (const auto& c : cases) EXPECT_EQ(fs::namesEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
    // The literal is split because a hex escape takes as many hex digits as follow, and b and c
    // would be read as part of it.
    EXPECT_FALSE(fs::matchesPattern("a*", "\xC1\x81" "bc"));
    std::ofstream(prefix.driveC() / "\xC1\x81.txt") << "not a";
    EXPECT_EQ(fs::hostPath("C:\\A.TXT"), prefix.driveC() / "A.TXT"); // a new name, not the odd file
    EXPECT_FALSE(fs::fileExists("C:\\a.txt"));
}

TEST_F(PathsTest, HostAndWindowsFormsRoundTrip) {
    sfs::create_directories(prefix.driveC() / "Program Files" / "Dozadi");
    const char* winPaths[] = {"C:\\Program Files\\Dozadi", "C:\\x\\y.txt", "C:\\"};
    // The file C:\x\y.txt is never made, so the round trip must also hold for paths that do not
    // exist.
    for (const char* w : winPaths) EXPECT_EQ(fs::windowsPath(fs::hostPath(w)), w);
    // A host path outside the drive folders still has a Windows form, because Z: is the host's
    // root.
    EXPECT_EQ(fs::windowsPath("/etc/passwd"), "Z:\\etc\\passwd");
    EXPECT_EQ(fs::hostPath(fs::windowsPath("/usr/share")), sfs::path("/usr/share"));
    EXPECT_EQ(fs::windowsPath("/"), "Z:\\");
}

TEST_F(PathsTest, FurtherDrivesGoThroughDosdevices) {
    const sfs::path data = prefix.path() / "elsewhere";
    sfs::create_directories(data / "Sub");
    ASSERT_TRUE(fs::addDrive('d', data, fs::DRIVE_CDROM));
    EXPECT_EQ(fs::hostPath("D:\\sub\\f.txt"), data / "Sub" / "f.txt");
    // The same folder can be reached through Z: as well, so this also checks that the added drive
    // is preferred to the host root.
    EXPECT_EQ(fs::windowsPath(data / "Sub"), "D:\\Sub");
    EXPECT_EQ(fs::drives(), (std::vector<char>{'C', 'D', 'Z'}));
    // Bit 0 is drive A, so C, D and Z are bits 2, 3 and 25.
    EXPECT_EQ(fs::logicalDrives(), (1u << 2) | (1u << 3) | (1u << 25));
    EXPECT_EQ(fs::driveType('C'), fs::DRIVE_FIXED);
    EXPECT_EQ(fs::driveType('z'), fs::DRIVE_FIXED);
    EXPECT_EQ(fs::driveType('d'), fs::DRIVE_CDROM);
    EXPECT_EQ(fs::driveType('Q'), fs::DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(fs::driveType('1'), fs::DRIVE_NO_ROOT_DIR);
    EXPECT_TRUE(fs::isHostRootDrive('z'));
    EXPECT_FALSE(fs::isHostRootDrive('C'));
    EXPECT_FALSE(fs::isHostRootDrive('D'));
    EXPECT_FALSE(fs::isHostRootDrive('Q'));
    ASSERT_TRUE(fs::removeDrive('D'));
    EXPECT_EQ(fs::driveType('D'), fs::DRIVE_NO_ROOT_DIR);
    // Drive C must survive a request to remove it, unlike the drive added above.
    EXPECT_FALSE(fs::removeDrive('C'));
}

// A drive added with a relative host folder is that folder as the caller
// meant it (against the working folder), not a folder of dosdevices.
TEST_F(PathsTest, ADriveOnARelativeHostFolder) {
    const sfs::path keep = sfs::current_path();
    sfs::create_directories(prefix.path() / "work" / "media" / "Disc");
    sfs::current_path(prefix.path() / "work");
    // The result is kept and checked only after the working folder is restored: a failing ASSERT
    // returns at once and would leave later tests running in the wrong folder. Looking the drive
    // up from the old folder also shows that "media" was resolved when the drive was added.
    const bool added = fs::addDrive('E', "media", fs::DRIVE_REMOVABLE);
    sfs::current_path(keep);
    ASSERT_TRUE(added);
    EXPECT_EQ(fs::hostPath("E:\\DISC"), prefix.path() / "work" / "media" / "Disc");
    EXPECT_EQ(fs::driveType('E'), fs::DRIVE_REMOVABLE);
}

// Drives added at the same moment all keep the type they were given.
TEST_F(PathsTest, DrivesAddedAtOnceKeepTheirTypes) {
    const sfs::path media = prefix.path() / "media";
    sfs::create_directories(media);
    std::vector<std::thread> threads;
    // Ten threads, D to M, each add their own drive 20 times, so 200 calls compete to record
    // types. Adding a drive that already exists must succeed too.
    for (char l = 'D'; l <= 'M'; ++l)
        threads.emplace_back([l, media] {
            for (int i = 0; i < 20; ++i) EXPECT_TRUE(fs::addDrive(l, media, fs::DRIVE_CDROM));
        });
    // The checks below need all writers finished, and destroying a thread that was not joined
    // would end the program.
    for (auto& t : threads) t.join();
    for (char l = 'D'; l <= 'M'; ++l) EXPECT_EQ(fs::driveType(l), fs::DRIVE_CDROM) << l;
    for (const auto& e : sfs::directory_iterator(prefix.path() / "dosdevices")) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 tests for a leading ".drivetypes."; the lock file is the one such
        // name that may remain.
        EXPECT_FALSE(name.rfind(".drivetypes.", 0) == 0 && name != ".drivetypes.lock") << name; // no temporary left
    }
}

TEST_F(PathsTest, RelativePathsTakeTheCurrentFolder) {
    EXPECT_EQ(fs::currentFolder(), fs::programFolder());
    sfs::create_directories(prefix.driveC() / "Work" / "Inner");
    ASSERT_TRUE(fs::setCurrentFolder("c:\\work"));
    // The folder was set as c:\work but is reported with the drive letter in upper case and the
    // name as it is on disk.
    EXPECT_EQ(fs::currentFolder(), "C:\\Work");
    // fullPath works on the text and keeps "inner" as written, although the folder is Inner;
    // hostPath below is what finds the real name.
    EXPECT_EQ(fs::fullPath("inner\\x.txt"), "C:\\Work\\inner\\x.txt");
    EXPECT_EQ(fs::fullPath("..\\..\\..\\y"), "C:\\y");
    EXPECT_EQ(fs::fullPath("\\top"), "C:\\top");
    // A drive letter without a backslash means that drive's current folder. D has none here, so
    // D:rel starts at its root, even though no D drive is mapped.
    EXPECT_EQ(fs::fullPath("C:rel"), "C:\\Work\\rel");
    EXPECT_EQ(fs::fullPath("D:rel"), "D:\\rel");
    EXPECT_EQ(fs::hostPath("Inner"), prefix.driveC() / "Work" / "Inner");
    EXPECT_FALSE(fs::setCurrentFolder("C:\\NoSuchFolder"));
    // A failed change must leave the earlier folder in force.
    EXPECT_EQ(fs::currentFolder(), "C:\\Work");
}

TEST_F(PathsTest, ProgramFolderIsTheExecutablesFolder) {
    const sfs::path exe = sfs::read_symlink("/proc/self/exe");
    EXPECT_EQ(fs::hostPath(fs::programFolder()), exe.parent_path());
    // An address inside this executable gives the same folder.
    static int marker = 0;
    // The variable is static so that its address lies in the executable's own image; a local one
    // would be on the stack, which belongs to no module.
    EXPECT_EQ(fs::programFolderOf(&marker), fs::programFolder());
    EXPECT_EQ(fs::hostPath(fs::moduleFileOf(&marker)), exe);
}

TEST_F(PathsTest, ProgramFolderOfALibraryIsTheLibrarysFolder) {
    const std::string file = fs::moduleFileOf(reinterpret_cast<const void*>(&sqlite3_libversion));
    const sfs::path host = fs::hostPath(file);
    // Only part of the name is compared, as library files often carry a version suffix. The test
    // needs SQLite linked as a shared library.
    EXPECT_NE(host.filename().string().find("libsqlite3"), std::string::npos) << file;
    EXPECT_EQ(fs::hostPath(fs::programFolderOf(reinterpret_cast<const void*>(&sqlite3_libversion))), host.parent_path());
    EXPECT_EQ(fs::programFolderOf(nullptr), "");
}

TEST(PrefixDefault, FollowsXdgDataHomeThenHome) {
    const char* saved = std::getenv("DOZADI_PREFIX");
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // environment is changed.
    const std::string keep = saved ? saved : "";
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const std::string keepXdg = savedXdg ? savedXdg : "";
    // DOZADI_PREFIX outranks the other two variables, so it has to go before their order can be
    // seen.
    unsetenv("DOZADI_PREFIX");
    setenv("XDG_DATA_HOME", "/somewhere/data", 1);
    EXPECT_EQ(fs::prefixRootPath(), sfs::path("/somewhere/data/dozadi"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fs::prefixRootPath(), sfs::path(std::getenv("HOME")) / ".local" / "share" / "dozadi");
    setenv("DOZADI_PREFIX", "/elsewhere/prefix", 1);
    EXPECT_EQ(fs::prefixRootPath(), sfs::path("/elsewhere/prefix"));
    setenv("DOZADI_PREFIX", "/elsewhere/./x/../prefix/", 1);
    EXPECT_EQ(fs::prefixRootPath(), sfs::path("/elsewhere/prefix"));
    setenv("DOZADI_PREFIX", "rel/prefix", 1);
    EXPECT_EQ(fs::prefixRootPath(), sfs::current_path() / "rel" / "prefix");
    if (saved) setenv("DOZADI_PREFIX", keep.c_str(), 1);
    else unsetenv("DOZADI_PREFIX");
    // No else is needed: the variable was already unset above.
    if (savedXdg) setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool match;
};

class Pattern : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Pattern, MatchesAsWindows) {
    EXPECT_EQ(fs::matchesPattern(GetParam().pattern, GetParam().name), GetParam().match)
        << GetParam().pattern << " ~ " << GetParam().name;
}

// Dots follow Windows habits: "*.*" also matches a name without a dot, "data.*" matches plain
// "data", and "*." takes only names without an extension. "?" stands for exactly one character, so
// club?.txt refuses both club.txt and club12.txt. In a*b*c against aXXbYYc the stars take XX and
// YY; without the last c nothing is left to match it.
INSTANTIATE_TEST_SUITE_P(Table, Pattern,
                         ::testing::Values(MatchCase{"*.*", "README", true},
                                           MatchCase{"*", "a.b.c", true},
                                           MatchCase{"*.mdb", "Club.MDB", true},
                                           MatchCase{"*.mdb", "Club.mdb.bak", false},
                                           MatchCase{"club?.txt", "CLUB1.TXT", true},
                                           MatchCase{"club?.txt", "club12.txt", false},
                                           MatchCase{"club?.txt", "club.txt", false},
                                           MatchCase{"data.*", "data", true},
                                           MatchCase{"*.", "noext", true},
                                           MatchCase{"*.", "has.ext", false},
                                           MatchCase{"a*b*c", "aXXbYYc", true},
                                           MatchCase{"a*b*c", "aXXbYY", false},
                                           MatchCase{"é*", "Étude", true},
                                           MatchCase{"x", "", false}));

} // namespace
