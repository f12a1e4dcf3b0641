#include "platform/base/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = dz::fs;
namespace sfs = std::filesystem;

namespace {

class ShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        mount = prefix.path() / "mnt" / "clubshare";
        sfs::create_directories(mount / "Data");
        std::ofstream(mount / "Data" / "ClubMembers.mdb") << "club";
        ASSERT_TRUE(fs::addShare("FileServer", "Club", mount));
    }
    dz::testing::TempPrefix prefix;
    sfs::path mount;
};

struct UncCase {
    const char* winPath;
    const char* host; // below the mount; nullptr: no host form
};

TEST_F(ShareTest, NetworkPathsMapThroughTheSharesLink) {
    const UncCase cases[] = {
        {"\\\\FileServer\\Club\\Data\\ClubMembers.mdb", "Data/ClubMembers.mdb"},
        {"\\\\fileserver\\CLUB\\data\\clubmembers.MDB", "Data/ClubMembers.mdb"}, // server and share as drives: case-blind
        {"//FILESERVER/club/Data", "Data"},
        {"\\\\FileServer\\Club", ""},
        {"\\\\FileServer\\Club\\", ""},
        {"\\\\FileServer\\Club\\Data\\New Folder\\Report.htm", "Data/New Folder/Report.htm"}, // new names keep their case
        {"\\\\FileServer\\Club\\Data\\..\\..\\..\\Data", "Data"}, // ".." stops at the share's root
        {"\\\\?\\UNC\\fileserver\\club\\Data", "Data"},
        {"\\\\FileServer\\Other\\Data", nullptr},  // a share without a link
        {"\\\\Elsewhere\\Club\\Data", nullptr},    // a server without any
        {"\\\\FileServer", nullptr},               // no share named
        {"\\\\FileServer\\..\\Club\\Data", nullptr},
        {"\\\\..\\unc\\FileServer\\Club", nullptr}, // names never climb out of the links' folder
    };
    for (const UncCase& c : cases) {
        const sfs::path host = fs::hostPath(c.winPath);
        if (c.host) {
            const sfs::path expected = *c.host ? mount / c.host : mount;
            EXPECT_EQ(host, expected) << c.winPath;
        } else {
            EXPECT_TRUE(host.empty()) << c.winPath << " -> " << host;
        }
    }
}

TEST_F(ShareTest, FilesOnAShareAreReadAndWrittenWhereItIsMounted) {
    EXPECT_TRUE(fs::fileExists("\\\\fileserver\\club\\Data\\ClubMembers.mdb"));
    EXPECT_TRUE(fs::folderExists("\\\\FileServer\\Club\\DATA"));
    ASSERT_TRUE(fs::writeFile("\\\\FileServer\\Club\\Data\\Upload.csv", "1,2,3"));
    std::ifstream in(mount / "Data" / "Upload.csv");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "1,2,3");
    EXPECT_EQ(fs::listNames("\\\\FILESERVER\\CLUB\\Data\\*.csv"), std::vector<std::string>{"Upload.csv"});
    ASSERT_TRUE(fs::setCurrentFolder("\\\\FileServer\\Club\\Data"));
    EXPECT_EQ(fs::fullPath("Upload.csv"), "\\\\FileServer\\Club\\Data\\Upload.csv");
    EXPECT_EQ(fs::readFile("Upload.csv").value_or(""), "1,2,3");
}

// A share nobody linked answers as a drive letter nobody mapped: the path is
// not found, and nothing is made anywhere.
TEST_F(ShareTest, AShareWithoutALinkIsAMissingPath) {
    for (const char* path : {"\\\\FileServer\\Missing\\Data", "\\\\NoServer\\Club\\Data"}) {
        SCOPED_TRACE(path);
        const std::string file = std::string(path) + "\\x.txt";
        EXPECT_FALSE(fs::folderExists(path));
        EXPECT_FALSE(fs::fileExists(file));
        std::error_code unc, drive;
        EXPECT_FALSE(fs::writeFile(file, "x", &unc));
        EXPECT_FALSE(fs::writeFile("Q:\\Data\\x.txt", "x", &drive));
        EXPECT_EQ(unc, drive);
        EXPECT_FALSE(fs::makeFolders(path));
        int number = 0, driveNumber = 0;
        try {
            fs::mkDir(path);
        } catch (const dz::com::Error& e) {
            number = e.number();
        }
        try {
            fs::mkDir("Q:\\Data");
        } catch (const dz::com::Error& e) {
            driveNumber = e.number();
        }
        EXPECT_EQ(number, fs::vbErrPathNotFound);
        EXPECT_EQ(number, driveNumber);
    }
    std::vector<std::string> made;
    for (const auto& e : sfs::recursive_directory_iterator(prefix.path() / "unc")) made.push_back(e.path().lexically_relative(prefix.path()));
    EXPECT_EQ(made, (std::vector<std::string>{"unc/FileServer", "unc/FileServer/Club"}));
}

TEST_F(ShareTest, SharesAreAddedReplacedAndRemoved) {
    // A link the user made by hand, with a target relative to its folder.
    sfs::create_directories(prefix.path() / "unc" / "nas");
    sfs::create_directory_symlink("../../mnt/clubshare/Data", prefix.path() / "unc" / "nas" / "Bridge");
    EXPECT_EQ(fs::hostPath("\\\\NAS\\bridge\\ClubMembers.mdb"), mount / "Data" / "ClubMembers.mdb");

    // Pointing a share elsewhere keeps the link's name as first made.
    const sfs::path other = prefix.path() / "mnt" / "other";
    sfs::create_directories(other);
    ASSERT_TRUE(fs::addShare("FILESERVER", "club", other));
    EXPECT_EQ(fs::shareRoot("FileServer", "Club"), other);
    std::vector<std::string> names;
    for (const auto& e : sfs::directory_iterator(prefix.path() / "unc" / "FileServer")) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Club"});

    ASSERT_TRUE(fs::removeShare("fileserver", "CLUB"));
    EXPECT_TRUE(fs::hostPath("\\\\FileServer\\Club\\x").empty());
    EXPECT_FALSE(sfs::exists(prefix.path() / "unc" / "FileServer")); // its last share gone
    EXPECT_FALSE(fs::removeShare("FileServer", "Club"));
    EXPECT_TRUE(sfs::is_directory(other)); // the mounted folder itself is never touched

    for (auto [server, share] : {std::pair{"", "Club"}, {"FileServer", ""}, {"..", "Club"}, {"FileServer", "."},
                                 {"File/Server", "Club"}}) {
        EXPECT_FALSE(fs::addShare(server, share, other)) << server << " / " << share;
    }
}

TEST(NetworkFileSystem, TheTestSwitchStandsInForTheHostsType) {
    dz::testing::TempPrefix prefix;
    const sfs::path share = prefix.path() / "mnt" / "share";
    const sfs::path local = prefix.path() / "mnt" / "local";
    sfs::create_directories(share / "Data");
    sfs::create_directories(local);
    EXPECT_FALSE(fs::isOnNetworkFileSystem(share / "Data"));
    fs::treatAsNetworkFolderForTesting(share);
    EXPECT_TRUE(fs::isOnNetworkFileSystem(share));
    EXPECT_TRUE(fs::isOnNetworkFileSystem(share / "Data" / "Not Made Yet.mdb"));
    EXPECT_FALSE(fs::isOnNetworkFileSystem(local));
    EXPECT_FALSE(fs::isOnNetworkFileSystem(prefix.path() / "mnt" / "shared")); // a longer name is another folder
    // Reached through a share's link, the folder is the same folder.
    ASSERT_TRUE(fs::addShare("srv", "data", share));
    EXPECT_TRUE(fs::isOnNetworkFileSystem(prefix.path() / "unc" / "srv" / "data" / "Data"));
    fs::treatAsNetworkFolderForTesting({});
    EXPECT_FALSE(fs::isOnNetworkFileSystem(share / "Data"));
}

TEST(NetworkFileSystem, LocalFileSystemsAreNotNetworkOnes) {
    // The kernel's own file systems are never shared with another machine;
    // a path not made yet is judged by the nearest folder that is.
    for (const char* path : {"/proc/self", "/dev/shm", "/proc/no/such/folder"}) EXPECT_FALSE(fs::isOnNetworkFileSystem(path)) << path;
    EXPECT_FALSE(fs::isOnNetworkFileSystem(""));
}

} // namespace
