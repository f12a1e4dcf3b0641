// The built library, registered into a fresh prefix by the registration
// program run as a process, reached through the typed client (by class
// identity) and late-bound by ProgID.
#include "ServerTestSupport.h"

#include "QelMembership/MembershipDatabase.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"

#include "platform/fs/Paths.h"
#include "platform/process/Process.h"

#include <cctype>

using namespace qmtest;
using dz::reg::HKEY_CLASSES_ROOT;

namespace {

// Runs a program of the build as a process and answers its exit code.
int run(const std::string& program, const std::string& arguments) {
    // The program path is quoted here, so a build folder with spaces stays one word. The arguments
    // are appended as they stand, so a caller must quote any path among them.
    std::string line = "\"" + dz::fs::windowsPath(buildDir() / "bin" / program) + "\" " + arguments;
    auto p = dz::process::Process::start(line, "");
    // A process that cannot be started, or that outlasts the wait limit, gives -1, as does one
    // that ends without an exit code. None of these can then pass for the 0 that the tests expect.
    if (!p || !p->wait(120000)) return -1;
    return static_cast<int>(p->exitCode().value_or(-1));
}

// The switches go before the quoted library path: "/s" alone registers the library and "/s /u"
// takes the registration away again.
int regsvr32(const std::string& switches) {
    return run("regsvr32", switches + " \"" + dz::fs::windowsPath(buildDir() / "lib" / "QelMembership.so") + "\"");
}

// Each test starts with the library registered and two members on file: Anne Smith as number 3
// with handicap 48, and Bob Jones as number 4 with 52. Many expected values below rest on these
// numbers.
class Library : public ServerTest {
protected:
    // Registration is repeated for each test because some tests end with the library unregistered.
    // If it fails, the assertion leaves SetUp at once and the test body is not run.
    void SetUp() override {
        ASSERT_EQ(regsvr32("/s"), 0);
        member(3, "Anne", "", "Smith", 48);
        member(4, "Bob", "", "Jones", 52);
    }
};

} // namespace

// Checks what registration writes for the four classes and the type library, then that
// unregistering takes keys away again.
TEST_F(Library, RegisteredWithItsIdentities) {
    struct Cls {
        const char* clsid;
        const char* progId;
    } classes[] = {{QelMembership::kMembershipDatabaseClsid, QelMembership::kMembershipDatabaseProgId},
                   {QelMembership::kParwellSettingsClsid, QelMembership::kParwellSettingsProgId},
                   {QelMembership::kHandicapsClsid, QelMembership::kHandicapsProgId},
                   {QelMembership::kEBUMembershipDetailsClsid, QelMembership::kEBUMembershipDetailsProgId}};
    for (const auto& c : classes) {
        // The same checks run for four classes, so the ProgID is added to a failure message to
        // tell which one failed.
        SCOPED_TRACE(c.progId);
        // The lookup follows the path of a late-bound client: from the ProgID to the class
        // identity, and from there to the keys under CLSID.
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, std::string(c.progId) + "\\CLSID", ""), c.clsid);
        const std::string key = std::string("CLSID\\") + c.clsid;
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\TypeLib", ""), QelMembership::kTypeLibId);
        // The version here and the one in the type library key below are the same 19.4, so they
        // have to change together.
        EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, key + "\\VERSION", ""), "19.4");
    }
    const std::string lib = std::string("TypeLib\\") + QelMembership::kTypeLibId + "\\19.4";
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, lib, ""), "QelMembership");
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, lib + "\\409\\win32"));
    EXPECT_EQ(dz::reg::getString(HKEY_CLASSES_ROOT, std::string("Interface\\") + QelMembership::kMembershipDatabaseIid, ""),
              "_MembershipDatabase");

    // Asserted, because the absence checks below say nothing if the removal did not run. The next
    // test's SetUp registers the library again.
    ASSERT_EQ(regsvr32("/s /u"), 0);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, QelMembership::kMembershipDatabaseProgId));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, lib));
}

TEST_F(Library, TypedClientByClassIdentity) {
    QelMembership::MembershipDatabase m;
    // The folder comes first: the database file name is built from it, as the folder plus
    // "\ClubMembers.mdb", and the member lookups read that file.
    m.setDatabaseFolder(folder);
    EXPECT_EQ(m.DatabaseFolder(), folder);
    EXPECT_TRUE(m.DatabaseExists());
    EXPECT_EQ(m.DatabaseFileName(), folder + "\\ClubMembers.mdb");
    m.setClubName("Hilltop BC");
    EXPECT_EQ(m.ClubName(), "Hilltop BC");
    EXPECT_EQ(m.ClubID(), "");
    // The second argument picks the form of the name: 10 gives "Jones, Bob", while 7 gives "Bob
    // Jones" and 1 the first name alone.
    EXPECT_EQ(m.GetMemberName(4, 10), "Jones, Bob");
    // No member has number 99, so the caller's fallback text comes back instead of an error.
    EXPECT_EQ(m.GetMemberName(99, 7, "John Doe"), "John Doe");

    // The variables start with values no member has, so one that is not written back shows up in
    // the list.
    std::int32_t n = -5;
    std::string name = "x";
    double par = -1;
    std::vector<std::string> seen;
    // GetFirstMember starts the enumeration and GetNextMember moves it on; each answers false when
    // there is no row, before anything is added. Here that means true for 3, true for 4, then
    // false.
    for (bool more = m.GetFirstMember(n, name, par, 5); more; more = m.GetNextMember(n, name, par, 5))
        seen.push_back(std::to_string(n) + " " + name + " " + std::to_string(static_cast<int>(par)));
    EXPECT_EQ(seen, (std::vector<std::string>{"3 Anne Smith 48", "4 Bob Jones 52"}));
    EXPECT_EQ(n, 4); // the end leaves the last values
    EXPECT_FALSE(m.IncludeInactiveMembers());
    m.setIncludeInactiveMembers(true);
    EXPECT_TRUE(m.IncludeInactiveMembers());
    EXPECT_FALSE(m.Retired());
    // A second open without a close between them, and EndGet after the enumeration has already run
    // out, must both pass without raising an error.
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
    // Arguments travel as variants here: the member number as 32 bits, the name form as 16.
    EXPECT_EQ(o.call("getmembername", {i32(3), i16(7)}).toString(), "Anne Smith");
    EXPECT_TRUE(o.get("DATABASEEXISTS").toBool());
    // An unknown name already fails when its identity is looked up, with error 438, before any
    // call is made.
    EXPECT_EQ(errorOf([&] { o.idOf("NoSuchMember"); }), 438);
}

TEST_F(Library, OlderInterfaceIdentitiesAreAnswered) {
    Object o = dz::com::CreateObject("QelMembership.MembershipDatabase");
    for (const char* iid : {QelMembership::kMembershipDatabaseIid, QelMembership::kMembershipDatabaseIidV10,
                            QelMembership::kMembershipDatabaseIidV11, QelMembership::kMembershipDatabaseIidV12,
                            QelMembership::kMembershipDatabaseIidV13}) {
        SCOPED_TRACE(iid);
        // Each identity is asked of the same object, so clients built against an earlier interface
        // still reach the current server.
        auto r = o.ref().query<dz::com::IDispatch>(dz::com::Guid::fromString(iid));
        ASSERT_TRUE(r);
        // The typed client is wrapped around the existing object here rather than creating one of
        // its own.
        QelMembership::MembershipDatabase typed{Object(r)};
        typed.setDatabaseFolder(folder);
        EXPECT_EQ(typed.GetMemberName(3, 1), "Anne");
    }
    // An object of another class is not taken for the server.
    Object settings = dz::com::CreateObject("QelMembership.ParwellSettings");
    // The check is made in the constructor, so the wrong class is refused with error 430 before
    // any member can be called on it.
    EXPECT_EQ(errorOf([&] { QelMembership::MembershipDatabase wrong{settings}; }), 430);
}

TEST_F(Library, ErrorsCrossWithNumberSourceAndDescription) {
    QelMembership::MembershipDatabase m;
    m.setDatabaseFolder("C:\\Nowhere");
    Error e(0, "", "");
    // Setting a folder that does not exist raises nothing; the error comes from the first call
    // that needs the database. errorOf answers the number and fills e with the rest.
    EXPECT_EQ(errorOf([&] { m.GetMemberName(3, 7); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "cDatabase");
    EXPECT_NE(e.description().find("Failed to open membership database"), std::string::npos);
}

TEST_F(Library, NotRegisteredFailsCreation) {
    // Undoes the registration made by SetUp, so creating the class must fail with error 429.
    ASSERT_EQ(regsvr32("/s /u"), 0);
    EXPECT_EQ(errorOf([] { QelMembership::MembershipDatabase m; }), 429);
}

// The steps share one database and build on each other: members, then a pair, then a scoring, then
// deletions. Moving one can change the values expected after it.
TEST_F(Library, EveryKindOfArgumentThroughTheTypedClient) {
    QelMembership::MembershipDatabase m;
    m.setDatabaseFolder(folder);
    // Optional arguments take their defaults; the duplicate member's error
    // crosses with its own source.
    std::int32_t anne2 = m.AddNewMember("Anne", "J", "Smith");
    // No handicap was passed, so the new member gets 50.
    EXPECT_EQ(m.GetHandicap(anne2), 50);
    Error e(0, "", "");
    // Initials count in the comparison: "Anne J Smith" was accepted beside "Anne Smith", but a
    // second Anne Smith without initials is refused.
    EXPECT_EQ(errorOf([&] { m.AddNewMember("Anne", "", "Smith", 48); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "cDatabase");
    EXPECT_EQ(e.description(), "There is already a member called Anne Smith");
    EXPECT_EQ(m.FindMember("Anne Smith"), 3);
    EXPECT_EQ(m.FindMember("Anne Smith", true), 3);
    auto near = m.FindNearestMatches("Zed Zulu");
    EXPECT_EQ(near.ubound(), 0);

    // By-reference arguments are written back.
    m.AddRegularPair(3, 4);
    std::string alias = "x";
    double par = 0;
    // The pair was added as 3 and 4 and is found as 4 and 3, so the order of the numbers does not
    // matter.
    EXPECT_TRUE(m.IsRegularPair(4, 3, alias, par));
    EXPECT_EQ(alias, "");
    // 50 is the mean of the two members' handicaps, 48 and 52.
    EXPECT_EQ(par, 50);
    bool retired = true;
    // The call answers the member number when number, name and handicap agree. retired starts as
    // true so that the false below proves it was written.
    EXPECT_EQ(m.CheckMembershipID(3, "Anne Smith", 48, retired), 3);
    EXPECT_FALSE(retired);
    std::string ebu, name;
    EXPECT_EQ(m.findMemberByNumber(4, 10, ebu, name), 4);
    EXPECT_EQ(name, "Jones, Bob");
    std::string first, initials, last;
    EXPECT_EQ(m.GetEBUNoAndNames(anne2, first, initials, last).toString(), "");
    EXPECT_EQ(first + "|" + initials + "|" + last, "Anne|J|Smith");
    EXPECT_EQ(m.GetPairName(3, "", 4, "", 7), "Anne Smith & Bob Jones");

    std::int32_t p1 = 0, p2 = 0;
    std::string n1, n2, pairName, alternate;
    ASSERT_TRUE(m.GetFirstPartnership(p1, n1, p2, n2, pairName, alternate, par, 5));
    EXPECT_EQ(pairName, "Anne Smith & Bob Jones");
    EXPECT_EQ(alternate, "Bob Jones & Anne Smith");
    // Only one pair was added, so the enumeration ends after the first row.
    EXPECT_FALSE(m.GetNextPartnership(p1, n1, p2, n2, pairName, alternate, par, 5));

    // A scoring, and the handicaps it leaves.
    std::int32_t id = m.SetCompetition("Monday Pairs", 45418, false, 0, 0, 1, 4, 1, 0, true);
    // The id from SetCompetition ties the following calls to one competition, and EndResultUpdate
    // closes the scoring once all results are in.
    m.UpdateResult(id, false, 3, "", 4, "", 58, 58, 2);
    // A partner who is not a member is passed as -1 with a name in place of a number.
    m.NoteCompetitorResult(id, anne2, "", -1, "Jo Guest", 40, 40);
    m.AddMasterPoints(id, 2, anne2, "", -1, "Jo Guest", 0.5, 1);
    m.EndResultUpdate(id);
    // The single result of 58 has moved this member from 48 to 58.
    EXPECT_EQ(m.GetHandicap(3), 58);
    dz::com::Object h = m.CalculateHandicaps(3, 4, "", 36526, false);
    EXPECT_EQ(h.get("PartnershipHandicap").toDouble(), 58);
    // Four rows fit one for each player: members 3 and 4 through UpdateResult, the other pair
    // through AddMasterPoints.
    EXPECT_EQ(q("Select count(*) From MasterPoints Where CompetitionID = " + std::to_string(id)), "4");

    // Settings made by ProgID and handed over as an object.
    dz::com::Object settings = dz::com::CreateObject("QelMembership.ParwellSettings");
    settings.let("MaxResults", i16(4));
    m.setParwellOptions(settings);
    EXPECT_EQ(m.ParwellOptions().get("MaxResults").toInt16(), 4);
    m.setParwellDisabled(true);
    EXPECT_TRUE(m.ParwellDisabled());
    m.RecalculateAllHandicaps();
    m.setPlayersStratum(4, 3);
    EXPECT_EQ(m.PlayersStratum(4), 3);
    EXPECT_TRUE(m.IsValidMemberID(4));
    EXPECT_EQ(m.EnteredNumberToClubNumber(4), 4);
    EXPECT_EQ(m.MembersEmailAddress(4), "");
    EXPECT_EQ(m.AllEmailAddresses().call("Count").toInt32(), 0);
    EXPECT_EQ(m.SearchEBUList("", "Smith").call("Count").toInt32(), 0);
    EXPECT_FALSE(m.GetFirstEBURecord(ebu, name, 7));
    EXPECT_FALSE(m.GetNextEBURecord(ebu, name, "7"));
    m.SetEBUNumber(4, "555");
    EXPECT_EQ(m.GetNameAndEBUNumber(4, 7, ebu), "Bob Jones");
    EXPECT_EQ(ebu, "555");
    m.SetHandicap(4, 51);
    m.SetPairHandicap(3, 4, 52);
    // The pair is deleted while both its members still exist; the member goes afterwards.
    m.DeletePair(3, 4);
    m.DeleteMember(4);
    EXPECT_FALSE(m.WasClubEverCalled("Hilltop"));
}

TEST_F(Library, ASecondProgramScoresWhileTheFirstEnumerates) {
    // Numbers 10 to 39 add 30 members to the two from SetUp, which gives the 32 counted below.
    for (int n = 10; n < 40; ++n) member(n, "P" + std::to_string(n), "", "Player", 50);
    QelMembership::MembershipDatabase m;
    m.setDatabaseFolder(folder);
    std::int32_t number = 0;
    std::string name;
    double par = 0;
    int seen = 0;
    ASSERT_TRUE(m.GetFirstMember(number, name, par, 7));
    ++seen;
    // The enumeration holds its connection while the other program writes.
    EXPECT_EQ(run("qelmembership_scorer", "\"" + folder + "\" \"Monday Pairs\" 3 4 10 11 12 13 14 15"), 0);
    while (m.GetNextMember(number, name, par, 7)) ++seen;
    EXPECT_EQ(seen, 32);
    // The eight numbers passed to the scorer make four pairs, so four results, and one master
    // points row for each of the eight players.
    EXPECT_EQ(q("Select count(*) From Results"), "4");
    EXPECT_EQ(q("Select count(*) From MasterPoints"), "8");
    // And the other way round: the other program records a competition
    // while this one holds a scoring open on the same file.
    std::int32_t id = m.SetCompetition("Tuesday Pairs", 45419, false, 0, 0, 1, 4, 1, 0, true);
    EXPECT_EQ(run("qelmembership_scorer", "\"" + folder + "\" \"Wednesday Pairs\" 20 21"), 0);
    // The scoring opened before the other program ran must still take results under its own id.
    m.UpdateResult(id, false, 3, "", 4, "", 55, 55, 1);
    m.EndResultUpdate(id);
    // Monday and Wednesday come from the other program and Tuesday from this one.
    EXPECT_EQ(q("Select count(*) From Competitions"), "3");
}

TEST_F(Library, EveryMemberByItsNameInAnyCase) {
    namespace id = QelMembership::dispid;
    // Pairs each member name with its dispatch identity. A member is covered by this test only if
    // it has a row here.
    const std::pair<const char*, std::int32_t> all[] = {
        {"IncludeInactiveMembers", id::IncludeInactiveMembers}, {"DatabaseExists", id::DatabaseExists},
        {"DatabaseFolder", id::DatabaseFolder}, {"DatabaseFileName", id::DatabaseFileName},
        {"FindMember", id::FindMember}, {"FindNearestMatches", id::FindNearestMatches},
        {"AddNewMember", id::AddNewMember}, {"AddRegularPair", id::AddRegularPair},
        {"IsRegularPair", id::IsRegularPair}, {"GetMemberName", id::GetMemberName},
        {"GetNameAndEBUNumber", id::GetNameAndEBUNumber}, {"GetEBUNoAndNames", id::GetEBUNoAndNames},
        {"SetEBUNumber", id::SetEBUNumber}, {"GetPairName", id::GetPairName}, {"ClubName", id::ClubName},
        {"ClubID", id::ClubID}, {"DeleteMember", id::DeleteMember}, {"DeletePair", id::DeletePair},
        {"WasClubEverCalled", id::WasClubEverCalled}, {"GetHandicap", id::GetHandicap},
        {"SetHandicap", id::SetHandicap}, {"SetPairHandicap", id::SetPairHandicap}, {"Retired", id::Retired},
        {"GetFirstMember", id::GetFirstMember}, {"GetNextMember", id::GetNextMember}, {"EndGet", id::EndGet},
        {"GetFirstPartnership", id::GetFirstPartnership}, {"GetNextPartnership", id::GetNextPartnership},
        {"SetCompetition", id::SetCompetition}, {"SetCompetitionEx", id::SetCompetitionEx},
        {"UpdateResult", id::UpdateResult}, {"AddMasterPoints", id::AddMasterPoints},
        {"NoteCompetitorResult", id::NoteCompetitorResult}, {"EndResultUpdate", id::EndResultUpdate},
        {"RecalculateAllHandicaps", id::RecalculateAllHandicaps}, {"CalculateHandicaps", id::CalculateHandicaps},
        {"ParwellOptions", id::ParwellOptions}, {"CheckMembershipID", id::CheckMembershipID},
        {"OpenDatabase", id::OpenDatabase}, {"CloseDatabase", id::CloseDatabase},
        {"IsValidMemberID", id::IsValidMemberID}, {"ParwellDisabled", id::ParwellDisabled},
        {"MembersEmailAddress", id::MembersEmailAddress}, {"AllEmailAddresses", id::AllEmailAddresses},
        {"PlayersStratum", id::PlayersStratum}, {"EnteredNumberToClubNumber", id::EnteredNumberToClubNumber},
        {"SearchEBUList", id::SearchEBUList}, {"GetFirstEBURecord", id::GetFirstEBURecord},
        {"GetNextEBURecord", id::GetNextEBURecord}, {"findMemberByNumber", id::findMemberByNumber}};
    Object o = dz::com::CreateObject("QelMembership.MembershipDatabase");
    for (const auto& [name, expected] : all) {
        std::string upper(name), lower(name);
        // The cast to unsigned char is needed because toupper and tolower are undefined for
        // negative char values.
        for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(o.idOf(name), expected) << name;
        EXPECT_EQ(o.idOf(upper), expected) << upper;
        EXPECT_EQ(o.idOf(lower), expected) << lower;
    }
    // The other classes by ProgID, late-bound.
    Object settings = dz::com::CreateObject("QelMembership.ParwellSettings");
    // The identity is written out as a number, so renumbering this member makes the test fail.
    EXPECT_EQ(settings.idOf("samepartnerweighting"), 0x68030001);
    EXPECT_EQ(settings.get("UnknownPlayerHandicap").toDouble(), 50);
    Object handicaps = dz::com::CreateObject("QelMembership.Handicaps");
    EXPECT_EQ(handicaps.get("PartnershipHandicap").toDouble(), 0);
    Object details = dz::com::CreateObject("QelMembership.EBUMembershipDetails");
    // Set under a lower-case name and read back in mixed case, so both spellings must reach the
    // same property.
    details.let("countycode", Variant("KEN"));
    EXPECT_EQ(details.get("CountyCode").toString(), "KEN");
}
