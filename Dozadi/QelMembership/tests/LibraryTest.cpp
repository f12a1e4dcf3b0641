// The built library, registered into a fresh prefix by the registration
// program run as a process, reached through the typed client (by class
// identity) and late-bound by ProgID.
#include "ServerTestSupport.h"

#include "QelMembership/MembershipDatabase.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "platform/testing/Processes.h"

#include <cstdlib>

using namespace qmtest;
using dz::reg::HKEY_CLASSES_ROOT;

namespace {

int regsvr32(const std::string& switches) {
    std::string cmd = "'" + (buildDir() / "bin" / "regsvr32").string() + "' " + switches + " '" +
                      (buildDir() / "lib" / "QelMembership.so").string() + "'";
    return dz::testing::runShell(cmd);
}

class Library : public ServerTest {
protected:
    void SetUp() override {
        ASSERT_EQ(regsvr32("/s"), 0);
        member(3, "Anne", "", "Smith", 48);
        member(4, "Bob", "", "Jones", 52);
    }
};

} // namespace

TEST_F(Library, RegisteredWithItsIdentities) {
    struct Cls {
        const char* clsid;
        const char* progId;
    } classes[] = {{QelMembership::kMembershipDatabaseClsid, QelMembership::kMembershipDatabaseProgId},
                   {QelMembership::kParwellSettingsClsid, QelMembership::kParwellSettingsProgId},
                   {QelMembership::kHandicapsClsid, QelMembership::kHandicapsProgId},
                   {QelMembership::kEBUMembershipDetailsClsid, QelMembership::kEBUMembershipDetailsProgId}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.progId);
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, std::string(c.progId) + "\\CLSID", ""), c.clsid);
        const std::string key = std::string("CLSID\\") + c.clsid;
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\TypeLib", ""), QelMembership::kTypeLibId);
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\VERSION", ""), "19.4");
    }
    const std::string lib = std::string("TypeLib\\") + QelMembership::kTypeLibId + "\\19.4";
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, lib, ""), "QelMembership");
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, lib + "\\409\\win32"));
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, std::string("Interface\\") + QelMembership::kMembershipDatabaseIid, ""),
              "_MembershipDatabase");

    ASSERT_EQ(regsvr32("/s /u"), 0);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, QelMembership::kMembershipDatabaseProgId));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, lib));
}

TEST_F(Library, TypedClientByClassIdentity) {
    QelMembership::MembershipDatabase m;
    m.setDatabaseFolder(folder);
    EXPECT_EQ(m.DatabaseFolder(), folder);
    EXPECT_TRUE(m.DatabaseExists());
    EXPECT_EQ(m.DatabaseFileName(), folder + "\\ClubMembers.mdb");
    m.setClubName("Hilltop BC");
    EXPECT_EQ(m.ClubName(), "Hilltop BC");
    EXPECT_EQ(m.ClubID(), "");
    EXPECT_EQ(m.GetMemberName(4, 10), "Jones, Bob");
    EXPECT_EQ(m.GetMemberName(99, 7, "John Doe"), "John Doe");

    std::int32_t n = -5;
    std::string name = "x";
    double par = -1;
    std::vector<std::string> seen;
    for (bool more = m.GetFirstMember(n, name, par, 5); more; more = m.GetNextMember(n, name, par, 5))
        seen.push_back(std::to_string(n) + " " + name + " " + std::to_string(static_cast<int>(par)));
    EXPECT_EQ(seen, (std::vector<std::string>{"3 Anne Smith 48", "4 Bob Jones 52"}));
    EXPECT_EQ(n, 4); // the end leaves the last values
    EXPECT_FALSE(m.IncludeInactiveMembers());
    m.setIncludeInactiveMembers(true);
    EXPECT_TRUE(m.IncludeInactiveMembers());
    EXPECT_FALSE(m.Retired());
    m.OpenDatabase();
    m.OpenDatabase();
    m.CloseDatabase();
    m.EndGet();
}

TEST_F(Library, LateBoundByProgIdWithMemberNamesInAnyCase) {
    Object o = dz::com::CreateObject("QelMembership.MembershipDatabase");
    EXPECT_EQ(o.get()->TypeName(), "MembershipDatabase");
    o.let("databasefolder", Variant(folder));
    EXPECT_EQ(o.idOf("GETMEMBERNAME"), QelMembership::dispid::GetMemberName);
    EXPECT_EQ(o.idOf("includeinactivemembers"), QelMembership::dispid::IncludeInactiveMembers);
    EXPECT_EQ(o.idOf("DatabaseFolder"), QelMembership::dispid::DatabaseFolder);
    EXPECT_EQ(o.call("getmembername", {i32(3), i16(7)}).toString(), "Anne Smith");
    EXPECT_TRUE(o.get("DATABASEEXISTS").toBool());
    EXPECT_EQ(errorOf([&] { o.idOf("NoSuchMember"); }), 438);
}

TEST_F(Library, OlderInterfaceIdentitiesAreAnswered) {
    Object o = dz::com::CreateObject("QelMembership.MembershipDatabase");
    for (const char* iid : {QelMembership::kMembershipDatabaseIid, QelMembership::kMembershipDatabaseIidV10,
                            QelMembership::kMembershipDatabaseIidV11, QelMembership::kMembershipDatabaseIidV12,
                            QelMembership::kMembershipDatabaseIidV13}) {
        SCOPED_TRACE(iid);
        auto r = o.ref().query<dz::com::IDispatch>(dz::com::Guid::fromString(iid));
        ASSERT_TRUE(r);
        QelMembership::MembershipDatabase typed{Object(r)};
        typed.setDatabaseFolder(folder);
        EXPECT_EQ(typed.GetMemberName(3, 1), "Anne");
    }
    // An object of another class is not taken for the server.
    Object settings = dz::com::CreateObject("QelMembership.ParwellSettings");
    EXPECT_EQ(errorOf([&] { QelMembership::MembershipDatabase wrong{settings}; }), 430);
}

TEST_F(Library, ErrorsCrossWithNumberSourceAndDescription) {
    QelMembership::MembershipDatabase m;
    m.setDatabaseFolder("C:\\Nowhere");
    Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { m.GetMemberName(3, 7); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "cDatabase");
    EXPECT_NE(e.description().find("Failed to open membership database"), std::string::npos);
}

TEST_F(Library, NotRegisteredFailsCreation) {
    ASSERT_EQ(regsvr32("/s /u"), 0);
    EXPECT_EQ(errorOf([] { QelMembership::MembershipDatabase m; }), 429);
}
