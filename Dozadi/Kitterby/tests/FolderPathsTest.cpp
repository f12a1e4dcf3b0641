// Folder paths: the defaults of the special folders, designations, drives,
// and the names that leave their folder.
#include "Kitterby/core/Paths.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace kitterby;
namespace fsys = std::filesystem;

TEST(FolderPaths, WithoutTheShellsFoldersTheDefaultsGoOnTheFirstUsableDriveAfterC) {
    struct Drive { char letter; int type; };
    struct Case { std::vector<Drive> drives; char expected; };
    // The CD-ROM drive is passed over, so E is the first that counts. A network drive does count,
    // so D wins over the fixed G. A removable drive does not, which leaves C, as when no drive is
    // added at all.
    const Case cases[] = {
        {{{'D', dz::fs::DRIVE_CDROM}, {'E', dz::fs::DRIVE_FIXED}, {'F', dz::fs::DRIVE_FIXED}}, 'E'},
        {{{'D', dz::fs::DRIVE_REMOTE}, {'G', dz::fs::DRIVE_FIXED}}, 'D'},
        {{{'D', dz::fs::DRIVE_REMOVABLE}}, 'C'},
        {{}, 'C'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new prefix for each case keeps the drives and blocking files of one case out of the
        // next.
        dz::testing::TempPrefix prefix;
        // The shell cannot give the three folders: a file stands where each
        // would be made. The host's root (Z:) is taken out of the scan.
        for (const std::string& folder :
             {"C:\\users\\" + dz::fs::userName() + "\\Documents", std::string("C:\\users\\Public\\Documents"),
              std::string("C:\\Program Files")}) {
            // The folder has to go first, since a file can't be written under a name that a folder
            // holds.
            ASSERT_TRUE(dz::fs::removeFolderTree(folder)) << folder;
            ASSERT_TRUE(dz::fs::writeFile(folder, "not a folder"));
        }
        fsys::remove(prefix.path() / "dosdevices" / "z:");
        for (const Drive& d : c.drives) {
            // The new drive's contents live in a folder inside the prefix, named after its letter.
            const fsys::path host = prefix.path() / std::string(1, d.letter);
            fsys::create_directories(host);
            ASSERT_TRUE(dz::fs::addDrive(d.letter, host, d.type));
        }
        // Needed after the drives are set up: a folder remembered from an earlier lookup would
        // hide the choice this case is about.
        ResetSpecialFolderCache();
        const std::string root = std::string(1, c.expected) + ":\\";
        EXPECT_EQ(SpecialFolder(kCsidlPersonal).Str(), root + "My Documents");
        EXPECT_EQ(SpecialFolder(kCsidlProgramFiles).Str(), root + "Program Files");
        EXPECT_EQ(SpecialFolder(kCsidlCommonDocuments).Str(), root + "My Documents\\Shared");
        // Looking up the folder also creates it, not just its name.
        EXPECT_TRUE(dz::fs::folderExists(root + "My Documents\\Shared"));
        // On C: the default is the very path where the blocking file stands, so no folder can be
        // made there. On another drive nothing is in the way and the folder must exist.
        if (c.expected != 'C') { // on C: the file put there stays
            EXPECT_TRUE(dz::fs::folderExists(root + "Program Files"));
        }
        ResetSpecialFolderCache();
    }
}

TEST(FolderPaths, TheHostsRootIsNeitherSearchedNorTheDefaultDrive) {
    dz::testing::TempPrefix prefix;   // C: and Z:, the host's root
    ASSERT_EQ(dz::fs::driveType('Z'), dz::fs::DRIVE_FIXED);
    // Z: is a fixed drive, so its type alone would let it through. An ASSERT is used because the
    // test must stop here rather than go on to the lookups.
    ASSERT_FALSE(IsUsableDrive('Z')) << "else the search below walks the whole host";
    EXPECT_TRUE(IsUsableDrive('C'));
    for (const std::string& folder :
         {"C:\\users\\" + dz::fs::userName() + "\\Documents", std::string("C:\\users\\Public\\Documents"),
          std::string("C:\\Program Files")}) {
        ASSERT_TRUE(dz::fs::removeFolderTree(folder)) << folder;
        ASSERT_TRUE(dz::fs::writeFile(folder, "not a folder"));
    }
    ResetSpecialFolderCache();
    // Z: is the only drive after C: here, so a scan that accepted it would answer "Z:\\My
    // Documents".
    EXPECT_EQ(SpecialFolder(kCsidlPersonal).Str(), "C:\\My Documents");
    EXPECT_EQ(SpecialFolder(kCsidlProgramFiles).Str(), "C:\\Program Files");
    ResetSpecialFolderCache();
}

TEST(FolderPaths, DesignationsDrivesAndHelpers) {
    dz::testing::TempPrefix prefix;
    ResetSpecialFolderCache();
    // Makes D: the drive for paths that name none and for those that name C:, so a redirected path
    // can be told from one left alone.
    SetInstallDrive('D');
    const std::string docs = SpecialFolder(kCsidlPersonal).Str();
    const std::string windows = WindowsFolder().Str();
    const std::string system = SystemFolder().Str();
    struct Case { const char* path; bool keep; std::string expected; };
    // A designation matches whole path parts in any case, so "My DocumentsX" is an ordinary folder
    // on D:. System and System32 both give the system folder. C: becomes D: unless keep is set, E:
    // stays, and a bar is read as the colon, so "c|Dozadi" ends on D: as well. "Windows" alone
    // gains a separator, "My Documents" alone does not.
    const Case cases[] = {
        {"My Documents\\Club\\x.txt", false, docs + "\\Club\\x.txt"},
        {"my documents/Club/x.txt", false, docs + "\\Club\\x.txt"},
        {"My Documents", false, docs},
        {"My DocumentsX\\y", false, "D:\\My DocumentsX\\y"},
        {"Windows\\Fonts", false, windows + "\\Fonts"},
        {"Windows\\System\\a.dll", false, system + "\\a.dll"},
        {"Windows\\System32\\a.dll", false, system + "\\a.dll"},
        {"Windows", false, windows + "\\"},
        {"Dozadi\\Data", false, "D:\\Dozadi\\Data"},
        {"C:\\Dozadi", false, "D:\\Dozadi"},
        {"C:\\Dozadi", true, "C:\\Dozadi"},
        {"E:\\Dozadi", false, "E:\\Dozadi"},
        {"c|Dozadi", false, "D:\\Dozadi"},
        {"E:", false, "E:\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveFolderPath(QelString(c.path), c.keep).Str(), c.expected) << c.path;
    // The install drive is shared state and would otherwise carry over into later tests.
    SetInstallDrive('C');

    struct Split { const char* path; const char* folder; const char* name; };
    // The separator between the parts belongs to neither, but the colon of "C:b.txt" stays with
    // the folder. A separator at the very start stays with the name and leaves the folder empty.
    for (Split s : {Split{"C:\\a\\b.txt", "C:\\a", "b.txt"}, Split{"C:b.txt", "C:", "b.txt"},
                    Split{"\\b.txt", "", "\\b.txt"}, Split{"a\\", "a", ""}}) {
        QelString folder, name;
        SplitPath(QelString(s.path), &folder, &name);
        EXPECT_EQ(folder.Str(), s.folder) << s.path;
        EXPECT_EQ(name.Str(), s.name) << s.path;
    }
    // The dot in the folder part doesn't count, so the answer is the length of the text:
    // "dir.x\\file" has 10 characters.
    EXPECT_EQ(ExtensionPosition(QelString("dir.x\\file"), true), 10u);
    EXPECT_EQ(GetExtension(QelString("a.tar.gz")).Str(), "gz");
    struct Change { const char* path; const char* ext; const char* result; };
    // The new extension may come with or without its dot, and an empty one removes the old
    // extension together with the dot.
    for (Change c : {Change{"prog", "exe", "prog.exe"}, Change{"prog.com", ".exe", "prog.exe"},
                     Change{"prog.exe", "", "prog"}}) {
        QelString p(c.path);
        ChangeExtension(p, c.ext);
        EXPECT_EQ(p.Str(), c.result);
    }
    EXPECT_EQ(CombinePath(QelString("C:\\"), QelString("x")).Str(), "C:\\x");
    // An empty folder still gets its separator, so the result is a path from the root and not the
    // bare name.
    EXPECT_EQ(CombinePath(QelString(""), QelString("x")).Str(), "\\x");
    CreateFolderLevels(QelString("C:\\A\\B\\C"));
    EXPECT_TRUE(dz::fs::folderExists("C:\\A\\B\\C"));
    // Levels that already exist must be accepted without an error.
    CreateFolderLevels(QelString("C:\\A\\B\\C"));
    // The search goes down through the levels and gives the full path of the folder with that
    // name.
    EXPECT_EQ(FindFolder(QelString("C:\\"), QelString("C")).Str(), "C:\\A\\B\\C");
}

TEST(PathHelpers, NamesThatLeaveTheirFolder) {
    // A ".." part counts wherever it stands, even in "x\\.." which climbs no higher than its
    // start. Parts made only of dots and blanks are treated alike, since Windows drops trailing
    // dots and blanks from names. A colon names a drive or a stream, so it counts too.
    for (const char* name : {"..", "..\\x", "a\\..\\..\\x", "a/../x", ". .\\x", "...\\x", "\\..\\x", "C:x",
                             "C:\\x", "a:b", "x\\.."})
        EXPECT_TRUE(LeavesItsFolder(QelString(name))) << name;
    // Dots within a longer name are harmless, and a leading separator still joins on below the
    // folder.
    for (const char* name : {"", "x.txt", "a\\b.txt", "a/b", ".hidden", "a..b", "x.\\y", "..x\\y", "\\x", "/x"})
        EXPECT_FALSE(LeavesItsFolder(QelString(name))) << name;
}
