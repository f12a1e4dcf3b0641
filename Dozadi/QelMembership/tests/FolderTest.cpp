// Creation and the data folder, open and close, the club's name and number.
#include "ServerTestSupport.h"

#include "platform/shell/Shell.h"
#include "shared/Registry.h"

#include <fstream>

using namespace qmtest;

namespace {

constexpr const char* kRostery = "Software\\Hobbleton\\Dozadi\\Rostery";

struct FolderCase {
    const char* name;
    const char* user;     // "DB Folder" for the user ("" none)
    const char* machine;  // "DB Folder" for the machine ("" none)
    int documents;        // 0 shared documents, 1 only the personal one, 2 neither
    const char* expected; // "" the documents folder's Dozadi\Database
};

// Each case has a prefix of its own, so registry values and blocked folders do not reach the next
// one.
class Creation : public ::testing::TestWithParam<FolderCase> {
protected:
    dz::testing::TempPrefix prefix;
};

// A file where a folder should be: the folder cannot be made.
void blockWithFile(const std::filesystem::path& p) {
    // Whatever stands there is removed first, since a file cannot be written over a folder. The
    // parents are made so that only the last step of the path is blocked.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

} // namespace

TEST_P(Creation, SettlesTheFolderInItsOrder) {
    const FolderCase& c = GetParam();
    // An empty string means that no value is written at all, which is not the same as storing an
    // empty one.
    if (*c.user) {
        ASSERT_TRUE(Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRostery, "DB Folder", c.user));
    }
    if (*c.machine) {
        ASSERT_TRUE(Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kRostery, "DB Folder", c.machine));
    }
    // Asked for before anything is blocked, because the answer is needed both for the blocking and
    // for the expected path.
    std::string personal = dz::shell::specialFolder(dz::shell::CSIDL_PERSONAL, true);
    if (c.documents >= 1) blockWithFile(prefix.host("C:\\users\\Public"));
    if (c.documents == 2) blockWithFile(prefix.host(personal));
    auto s = dz::com::makeObject<MembershipDatabase>();
    std::string expected = c.expected;
    if (expected.empty())
        expected = (c.documents == 0 ? std::string("C:\\users\\Public\\Documents") : personal) + "\\Dozadi\\Database";
    EXPECT_EQ(s->DatabaseFolder(), expected);
    EXPECT_EQ(s->DatabaseFileName(), expected + "\\ClubMembers.mdb");
    EXPECT_FALSE(s->DatabaseExists());
    // Creating the object opens nothing and lays down no folder or file.
    EXPECT_FALSE(std::filesystem::exists(prefix.host(expected)));
}

// The cases step down the order: the user's value, the machine's, the shared documents, the
// personal documents and last a fixed path. UserAlone blocks both documents folders to show that a
// registry value does not depend on them.
INSTANTIATE_TEST_SUITE_P(
    Order, Creation,
    ::testing::Values(FolderCase{"SharedDocuments", "", "", 0, ""},
                      FolderCase{"PersonalDocuments", "", "", 1, ""},
                      FolderCase{"NoDocuments", "", "", 2, "C:\\My Documents\\Dozadi\\Database"},
                      FolderCase{"MachineValue", "", "C:\\Machine", 0, "C:\\Machine"},
                      FolderCase{"UserOverMachine", "C:\\User", "C:\\Machine", 0, "C:\\User"},
                      FolderCase{"UserAlone", "C:\\User", "", 2, "C:\\User"}),
    [](const auto& info) { return std::string(info.param.name); });

class Folder : public ServerTest {};

TEST_F(Folder, ANewObjectResetsTheFolderOfEveryObjectOfItsThread) {
    auto first = newServer();
    EXPECT_TRUE(first->DatabaseExists());
    // Made without the support function, so nothing points it at the test folder. The first object
    // then answers the new folder too, because the folder belongs to the layer both share.
    auto second = dz::com::makeObject<MembershipDatabase>();
    EXPECT_EQ(first->DatabaseFolder(), second->DatabaseFolder());
    EXPECT_NE(first->DatabaseFolder(), folder);
    EXPECT_FALSE(first->DatabaseExists());
}

TEST_F(Folder, OpenTwiceCloseOnceCloses) {
    auto s = newServer();
    s->OpenDatabase();
    s->OpenDatabase();
    EXPECT_EQ(s->db().openCount(), 2);
    // Closing does not count down by one: it takes the count from 2 straight to 0.
    s->CloseDatabase();
    EXPECT_EQ(s->db().openCount(), 0);
    EXPECT_FALSE(s->db().isOpen());
}

TEST_F(Folder, MembersCloseWhatTheyOpenUnlessTheCallerHoldsTheFile) {
    auto s = newServer();
    s->ClubName();
    EXPECT_FALSE(s->db().isOpen());
    s->OpenDatabase();
    // With the file held, both calls leave the count at 1: they neither close the caller's
    // connection nor leave one of their own.
    s->ClubName();
    s->GetMemberName(3, 7, "");
    EXPECT_EQ(s->db().openCount(), 1);
    s->CloseDatabase();
}

// The error comes from the data layer, so its source is cDatabase, and the description gives the
// full path tried. The failed opening must not leave a new file behind.
TEST_F(Folder, AMissingFileFailsWithTheDataLayersError) {
    auto s = newServer();
    s->setDatabaseFolder("C:\\Nowhere");
    Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { s->OpenDatabase(); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "cDatabase");
    EXPECT_NE(e.description().find("Failed to open membership database C:\\Nowhere\\ClubMembers.mdb"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(prefix.host("C:\\Nowhere\\ClubMembers.mdb")));
}

TEST_F(Folder, ClubNameAndNumber) {
    auto s = newServer();
    EXPECT_EQ(s->ClubName(), "");
    EXPECT_EQ(s->ClubID(), "");
    // Written behind the server's back, and seen at the next call of the same object, so the name
    // is not kept from the earlier empty answer.
    sql("Insert into ClubNames (ClubName, ClubEBUNumber) Values ('Old Club', '1234')");
    EXPECT_EQ(s->ClubName(), "Old Club");
    EXPECT_EQ(s->ClubID(), "1234");
    // A name put through the server is a new row without a number.
    Object o = late(s);
    // The old row stays, which makes two. Both properties then answer from the new row, so the
    // number is empty and not the old 1234.
    o.let("clubname", Variant("New 50% Club"));
    EXPECT_EQ(o.get("ClubName").toString(), "New 50% Club");
    EXPECT_EQ(o.get("CLUBID").toString(), "");
    EXPECT_EQ(q("Select count(*) From ClubNames"), "2");
}
