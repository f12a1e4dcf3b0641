// The identities of the QelMembership library: its type library, its four
// public classes and their default interfaces, and the dispatch ids of their
// members. Callers that bind early (the typed client in MembershipDatabase.h)
// and the server itself read them from here, so the two can never disagree.
#pragma once

#include <cstdint>

namespace QelMembership {

// COM finds a registered type library by its id, version and locale together, so these values have
// to agree with the registration. The registry writes the version in hexadecimal: major 19 and
// minor 4 stand there as 13.4.
inline constexpr const char* kLibraryName = "QelMembership";
inline constexpr const char* kTypeLibId = "{D272828A-E881-4BFC-B9C2-BA918AAB4E5E}";
inline constexpr int kTypeLibMajor = 19;
inline constexpr int kTypeLibMinor = 4;
// The Windows locale id of English (United States).
inline constexpr int kTypeLibLcid = 0x409;

// Each public class has three identities. The class id creates the object, the program id is a
// readable name that the registry maps to that class id, and the interface id names the set of
// members a caller asks the object for. The braces and hyphens belong to the text form that COM's
// string conversions expect.
inline constexpr const char* kMembershipDatabaseClsid = "{5EA24814-80AC-49B7-A17F-551489DC315F}";
inline constexpr const char* kMembershipDatabaseProgId = "QelMembership.MembershipDatabase";
// The default interface (version 1.4) and the four earlier versions the
// object still answers to.
inline constexpr const char* kMembershipDatabaseIid = "{496FA4B2-BAF8-499F-8635-EC8451F8590E}";
// A COM interface is fixed once clients are built against it. Changing or dropping one of these
// ids breaks the programs that ask for it, even though the class id still creates the object.
inline constexpr const char* kMembershipDatabaseIidV10 = "{B2DADE03-61FC-4712-9CC0-25A00CB872FC}";
inline constexpr const char* kMembershipDatabaseIidV11 = "{C889274D-BA78-4F73-B30D-2965C100D442}";
inline constexpr const char* kMembershipDatabaseIidV12 = "{CBE2B451-A0A8-4832-B18A-D4B98A7A58E9}";
inline constexpr const char* kMembershipDatabaseIidV13 = "{852F1E46-B97A-4D47-81B2-34B73B1D9A91}";

// Settings travel in an object of this class. Reading ParwellOptions gives the caller a clone, so
// edits to it take effect only when it is put back through the property.
inline constexpr const char* kParwellSettingsClsid = "{A97AF705-8C4D-4795-B352-9BDBE72CE5B9}";
inline constexpr const char* kParwellSettingsProgId = "QelMembership.ParwellSettings";
inline constexpr const char* kParwellSettingsIid = "{88158235-96AB-4365-8A11-E3196343DE9D}";

// CalculateHandicaps answers with a new object of this class, holding the handicaps of both
// players and of the partnership.
inline constexpr const char* kHandicapsClsid = "{A3760463-59F8-49C3-8AFA-499D1BB61448}";
inline constexpr const char* kHandicapsProgId = "QelMembership.Handicaps";
inline constexpr const char* kHandicapsIid = "{7F0C9B35-21B5-4073-B005-061483941BF1}";

inline constexpr const char* kEBUMembershipDetailsClsid = "{AD6A9F08-EDB6-4FFA-B074-74CB345E0CFF}";
inline constexpr const char* kEBUMembershipDetailsProgId = "QelMembership.EBUMembershipDetails";
inline constexpr const char* kEBUMembershipDetailsIid = "{098B67DF-2B13-4CA1-BDF1-A9FD5073BC16}";

// Dispatch ids of MembershipDatabase's members.
namespace dispid {
// Early-bound callers have these numbers compiled in, so an existing id must keep its value, and a
// new member needs one that is not yet in use. The gaps, such as the one between 0x60030024 and
// 0x60030026, must not be closed by renumbering.
inline constexpr std::int32_t IncludeInactiveMembers = 0x40030000;
inline constexpr std::int32_t DatabaseExists = 0x6803000A;
inline constexpr std::int32_t DatabaseFolder = 0x68030009;
inline constexpr std::int32_t DatabaseFileName = 0x68030008;
inline constexpr std::int32_t FindMember = 0x6003000C;
inline constexpr std::int32_t FindNearestMatches = 0x6003000D;
inline constexpr std::int32_t AddNewMember = 0x6003000E;
inline constexpr std::int32_t AddRegularPair = 0x6003000F;
inline constexpr std::int32_t IsRegularPair = 0x60030010;
inline constexpr std::int32_t GetMemberName = 0x60030011;
inline constexpr std::int32_t GetNameAndEBUNumber = 0x60030012;
inline constexpr std::int32_t GetEBUNoAndNames = 0x60030013;
inline constexpr std::int32_t SetEBUNumber = 0x60030014;
inline constexpr std::int32_t GetPairName = 0x60030015;
inline constexpr std::int32_t ClubName = 0x68030007;
inline constexpr std::int32_t ClubID = 0x68030006;
inline constexpr std::int32_t DeleteMember = 0x60030016;
inline constexpr std::int32_t DeletePair = 0x60030017;
inline constexpr std::int32_t WasClubEverCalled = 0x60030018;
inline constexpr std::int32_t GetHandicap = 0x60030019;
inline constexpr std::int32_t SetHandicap = 0x6003001A;
inline constexpr std::int32_t SetPairHandicap = 0x6003001B;
inline constexpr std::int32_t Retired = 0x68030005;
inline constexpr std::int32_t GetFirstMember = 0x6003001C;
inline constexpr std::int32_t GetNextMember = 0x6003001D;
inline constexpr std::int32_t EndGet = 0x6003001E;
inline constexpr std::int32_t GetFirstPartnership = 0x6003001F;
inline constexpr std::int32_t GetNextPartnership = 0x60030020;
inline constexpr std::int32_t SetCompetition = 0x60030021;
inline constexpr std::int32_t SetCompetitionEx = 0x60030022;
inline constexpr std::int32_t UpdateResult = 0x60030023;
inline constexpr std::int32_t AddMasterPoints = 0x60030024;
inline constexpr std::int32_t NoteCompetitorResult = 0x60030026;
inline constexpr std::int32_t EndResultUpdate = 0x60030029;
inline constexpr std::int32_t RecalculateAllHandicaps = 0x60030033;
inline constexpr std::int32_t CalculateHandicaps = 0x60030034;
// Reading and writing a property share one dispatch id and are told apart by the flags of the
// call. ParwellOptions and setParwellOptions therefore both belong to this number, and
// ParwellDisabled and PlayersStratum work the same way.
inline constexpr std::int32_t ParwellOptions = 0x68030004;
inline constexpr std::int32_t CheckMembershipID = 0x60030035;
inline constexpr std::int32_t OpenDatabase = 0x60030037;
inline constexpr std::int32_t CloseDatabase = 0x60030038;
inline constexpr std::int32_t IsValidMemberID = 0x60030039;
inline constexpr std::int32_t ParwellDisabled = 0x68030003;
inline constexpr std::int32_t MembersEmailAddress = 0x68030002;
inline constexpr std::int32_t AllEmailAddresses = 0x68030001;
inline constexpr std::int32_t PlayersStratum = 0x68030000;
inline constexpr std::int32_t EnteredNumberToClubNumber = 0x6003003B;
inline constexpr std::int32_t SearchEBUList = 0x6003004B;
inline constexpr std::int32_t GetFirstEBURecord = 0x6003004D;
inline constexpr std::int32_t GetNextEBURecord = 0x6003004E;
inline constexpr std::int32_t findMemberByNumber = 0x60030050;
} // namespace dispid

} // namespace QelMembership
