// Shell links: deleting the links of a program, and making links where the
// program is missing.
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/ShellLinks.h"
#include "platform/fs/FileSystem.h"
#include "platform/shell/Shell.h"
#include "platform/shelllink/ShellLink.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <string>

using namespace kitterby;

TEST(ShellLinksTest, DeletingLinksKeepsProgramsFoldersAndOtherFiles) {
    dz::testing::TempPrefix prefix;
    ResetShared();
    Options() = InstallOptions();
    const std::string menu = "C:\\Menu";
    dz::fs::makeFolders(menu + "\\Programs\\Dozadi");
    dz::fs::makeFolders(menu + "\\Club");
    dz::fs::makeFolders(menu + "\\Mixed");
    auto link = [](const std::string& at, const std::string& target) {
        dz::lnk::ShellLink l;
        l.target = target;
        ASSERT_TRUE(dz::lnk::save(l, at));
    };
    link(menu + "\\Programs\\Dozadi\\Prog.lnk", "C:\\Old\\PROG.EXE");
    link(menu + "\\Club\\Prog.lnk", "C:\\Old\\prog.exe");
    link(menu + "\\Club\\Other.lnk", "C:\\Old\\prog2.exe");
    link(menu + "\\Mixed\\Prog.lnk", "C:\\Old\\prog.exe");
    dz::fs::writeFile(menu + "\\Mixed\\readme.txt", "keep");
    DeletedLinkCount() = 0;
    EXPECT_FALSE(DeleteLinksInFolder(QelString(menu), QelString("prog.exe"), true, true));
    EXPECT_EQ(DeletedLinkCount(), 3);
    EXPECT_TRUE(dz::fs::folderExists(menu + "\\Programs"));       // never removed at the top level
    EXPECT_FALSE(dz::fs::exists(menu + "\\Programs\\Dozadi"));     // emptied below it: removed
    EXPECT_TRUE(dz::fs::exists(menu + "\\Club\\Other.lnk"));       // a link to another program stays
    EXPECT_TRUE(dz::fs::exists(menu + "\\Mixed\\readme.txt"));     // a folder with other files stays
    EXPECT_FALSE(dz::fs::exists(menu + "\\Mixed\\Prog.lnk"));
    // A link whose program still exists stays.
    dz::fs::makeFolders("C:\\Old");
    dz::fs::writeFile("C:\\Old\\prog.exe", "x");
    link(menu + "\\Club\\Prog.lnk", "C:\\Old\\prog.exe");
    DeletedLinkCount() = 0;
    DeleteLinksInFolder(QelString(menu), QelString("prog.exe"), true, true);
    EXPECT_EQ(DeletedLinkCount(), 0);
    // Creating: a missing target fails with its path; choice 3 creates nothing.
    Shared().LinkTitle = "T";
    EXPECT_EQ(CreateShellLink(QelString("X.lnk"), QelString("C:\\Old\\none.exe"), QelString(""), QelString(""), false).Str(),
              "Failed to set target.  Does this file exist: C:\\Old\\none.exe");
    Options().DesktopChoice = 3;
    EXPECT_EQ(CreateShellLink(QelString("X.lnk"), QelString("C:\\Old\\prog.exe"), QelString(""), QelString(""), true).Str(), "");
    Options().DesktopChoice = 2;
    EXPECT_EQ(CreateShellLink(QelString("Group\\X.lnk"), QelString("C:\\Old\\prog.exe"), QelString("G"), QelString(""), true).Str(), "");
    auto made = dz::lnk::load(dz::shell::specialFolder(16, true) + "\\X.lnk"); // never in a sub-folder on the desktop
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->workingFolder, "C:\\Old"); // the target's folder when no start-in folder is given
}
