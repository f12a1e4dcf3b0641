// The typed client of the membership server, for programs that bind to it
// early: a MembershipDatabase made by the library's class identity, whose
// members take and give C++ types and call the server by dispatch id (no
// look-up by name). By-reference arguments are C++ references, written back
// as the server writes them; optional arguments have their defaults here.
//
//   QelMembership::MembershipDatabase members;          // raises 429 when not registered
//   std::int32_t number; std::string name; double par;
//   for (bool more = members.GetFirstMember(number, name, par, 7); more;
//        more = members.GetNextMember(number, name, par, 7)) { ... }
//
// A failure of the server crosses as dz::com::Error with its number, source
// and description.
#pragma once

#include "QelMembership/Identities.h"
#include "platform/com/Creation.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"
#include "platform/runtime/RuntimeError.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QelMembership {

// Turns C++ calls into automation calls on one held server object, and the answers back into C++
// types. Members pack their arguments as Variants and pass them to call, get or let, which choose
// the kind of invocation and meet in invoke; setParwellOptions goes to invoke directly. Output
// arguments travel as local Variants passed by reference and are copied to the caller's variables
// afterwards. Members are const because obj_ stays the same, though the server behind it may
// change. Scoring has an order: SetCompetitionEx, then the competitors' results and awards, then
// EndResultUpdate.
class MembershipDatabase {
public:
    using Variant = dz::com::Variant;

    // A new server object, created by class identity.
    MembershipDatabase()
        : MembershipDatabase(dz::com::createObjectByClsid(dz::com::Guid::fromString(kMembershipDatabaseClsid))) {}
    // Binds to an existing object; raises 430 when it does not answer the
    // server's interface.
    explicit MembershipDatabase(const dz::com::Object& object) {
        // Asks for the server's own interface rather than plain IDispatch, which any automation
        // object could answer. The dispatch ids used below have their meaning on this interface
        // alone, so another object would run unrelated members under the same numbers.
        obj_ = dz::com::Object(object.ref().query<dz::com::IDispatch>(
            dz::com::Guid::fromString(kMembershipDatabaseIid)));
        // The default constructor delegates here, so a newly created object passes the same test
        // as one handed in.
        if (obj_.isNothing()) dz::rt::raiseRuntime(430);
    }

    // The reference is to the held object itself, so it is valid no longer than this client; copy
    // the Object to keep it.
    const dz::com::Object& object() const { return obj_; }

    // ---- data folder, open and close ----
    bool DatabaseExists() const { return get(dispid::DatabaseExists).toBool(); }
    std::string DatabaseFolder() const { return get(dispid::DatabaseFolder).toString(); }
    // Variant(folder) is built before the call, so the view needs to stay valid just until this
    // returns.
    void setDatabaseFolder(std::string_view folder) const { let(dispid::DatabaseFolder, Variant(folder)); }
    std::string DatabaseFileName() const { return get(dispid::DatabaseFileName).toString(); }
    // One counted open held across the following calls.
    void OpenDatabase() const { call(dispid::OpenDatabase, {}); }
    // Closes the connection whatever the number of opens.
    void CloseDatabase() const { call(dispid::CloseDatabase, {}); }

    // ---- club ----
    std::string ClubName() const { return get(dispid::ClubName).toString(); }
    void setClubName(std::string_view name) const { let(dispid::ClubName, Variant(name)); }
    std::string ClubID() const { return get(dispid::ClubID).toString(); }

    // Inside the body the parameter hides the member function of the same name, so ClubName here
    // is the text passed in.
    bool WasClubEverCalled(std::string_view ClubName) const {
        return call(dispid::WasClubEverCalled, {Variant(ClubName)}).toBool();
    }

    // ---- finding members ----
    // The member of a full name, or -1; without ExactMatchRequired the one
    // member whose initials fit.
    std::int32_t FindMember(std::string_view Name, bool ExactMatchRequired = false) const {
        // An argument left out by the caller is still sent, with the default declared here. The
        // server therefore gets an explicit False, not a missing argument, and changing the
        // default here changes what it receives.
        return call(dispid::FindMember, {Variant(Name), Variant(ExactMatchRequired)}).toInt32();
    }
    // Members whose names resemble Name, best first (bounds 1 to n); none:
    // the single element 0 at index 0.
    dz::com::SafeArray FindNearestMatches(std::string_view Name) const {
        // With these bounds one match is an array from 1 to 1 and no match is one from 0 to 0.
        // Both have one element, so the lower bound, not the size, tells them apart.
        return call(dispid::FindNearestMatches, {Variant(Name)}).array();
    }
    bool IsValidMemberID(std::int32_t MemberID) const {
        return call(dispid::IsValidMemberID, {Variant(MemberID)}).toBool();
    }
    std::int32_t EnteredNumberToClubNumber(std::int32_t EnteredNumber) const {
        return call(dispid::EnteredNumberToClubNumber, {Variant(EnteredNumber)}).toInt32();
    }

    // ---- names and numbers of one member ----
    std::string GetMemberName(std::int32_t MemberNo, std::int16_t NameFormat,
                              std::string_view DefaultName = "") const {
        return call(dispid::GetMemberName, {Variant(MemberNo), Variant(NameFormat), Variant(DefaultName)}).toString();
    }
    // The number comes back through EBUNumber and the name as the result. The caller's text is
    // also sent in, as the starting value of the by-reference argument.
    std::string GetNameAndEBUNumber(std::int32_t MemberNo, std::int16_t NameFormat, std::string& EBUNumber,
                                    std::string_view DefaultName = "") const {
        // The server can write to a Variant but not to a std::string, so a local one stands
        // between them. It has to be a named variable that outlives the call, because the argument
        // list holds just a reference to it.
        Variant ebu(EBUNumber);
        std::string name = call(dispid::GetNameAndEBUNumber, {Variant(MemberNo), Variant(NameFormat),
                                                              Variant::byRef(ebu), Variant(DefaultName)})
                               .toString();
        // Copied after the call has returned. If the call raises, this line is not reached and the
        // caller's EBUNumber keeps its old text.
        EBUNumber = ebu.toString();
        return name;
    }
    std::int32_t findMemberByNumber(std::int32_t NumberAsPassed, std::int16_t NameFormat, std::string& EBUNumber,
                                    std::string& NameString, std::string_view DefaultName = "") const {
        // Both locals start with the caller's texts, so an argument the server leaves unwritten
        // comes back with the text it had.
        Variant ebu(EBUNumber), name(NameString);
        std::int32_t n = call(dispid::findMemberByNumber, {Variant(NumberAsPassed), Variant(NameFormat),
                                                           Variant::byRef(ebu), Variant::byRef(name),
                                                           Variant(DefaultName)})
                             .toInt32();
        EBUNumber = ebu.toString();
        NameString = name.toString();
        return n;
    }
    // The member's EBU number (a variant holding a text), and the three name parts.
    Variant GetEBUNoAndNames(std::int32_t MemberNo, std::string& FirstName, std::string& Initials,
                             std::string& LastName) const {
        // The three parts need separate Variants, as the server writes each through its own
        // reference. Their order in the argument list below is first name, initials, last name,
        // and must match the server's parameters.
        Variant f(FirstName), i(Initials), l(LastName);
        Variant ebu = call(dispid::GetEBUNoAndNames,
                           {Variant(MemberNo), Variant::byRef(f), Variant::byRef(i), Variant::byRef(l)});
        FirstName = f.toString();
        Initials = i.toString();
        LastName = l.toString();
        // Handed on as a Variant without conversion, unlike the three names, so the caller chooses
        // how to read it.
        return ebu;
    }
    void SetEBUNumber(std::int32_t MemberNo, std::string_view EBUNo) const {
        call(dispid::SetEBUNumber, {Variant(MemberNo), Variant(EBUNo)});
    }
    std::string MembersEmailAddress(std::int32_t MemberNo) const {
        // A property with an index: the member number goes in the argument list of a property get,
        // not of a method call.
        return get(dispid::MembersEmailAddress, {Variant(MemberNo)}).toString();
    }
    // A collection of every active member's address, each once.
    dz::com::Object AllEmailAddresses() const { return dz::com::Object(get(dispid::AllEmailAddresses)); }
    std::int16_t PlayersStratum(std::int32_t PlayerID) const {
        return get(dispid::PlayersStratum, {Variant(PlayerID)}).toInt16();
    }
    void setPlayersStratum(std::int32_t PlayerID, std::int16_t Stratum) const {
        // The new value is let's second parameter and the index its third, but let sends the index
        // first. For player 12 and stratum 3 the server receives 12, then 3.
        let(dispid::PlayersStratum, Variant(Stratum), {Variant(PlayerID)});
    }

    // ---- adding, retiring, handicaps ----
    // Raises 0x80040000, source "cDatabase", when a member of that name exists.
    std::int32_t AddNewMember(std::string_view FirstName, std::string_view Initials, std::string_view LastName,
                              double Handicap = -1) const {
        // A handicap left out goes to the server as the number -1, of type double, and not as a
        // missing argument.
        return call(dispid::AddNewMember, {Variant(FirstName), Variant(Initials), Variant(LastName), Variant(Handicap)})
            .toInt32();
    }
    // Retired is written only when MembershipID is a member's number.
    std::int32_t CheckMembershipID(std::int32_t MembershipID, std::string_view Name, double Par, bool& Retired) const {
        // Seeded from the caller's flag, so when the server does not write it the same value
        // returns: true in, true out. Give Retired a value before the call, since it is read here.
        Variant r(Retired);
        std::int32_t n =
            call(dispid::CheckMembershipID, {Variant(MembershipID), Variant(Name), Variant(Par), Variant::byRef(r)})
                .toInt32();
        Retired = r.toBool();
        return n;
    }
    void DeleteMember(std::int32_t MembershipNumber) const { call(dispid::DeleteMember, {Variant(MembershipNumber)}); }
    double GetHandicap(std::int32_t MemberID) const { return call(dispid::GetHandicap, {Variant(MemberID)}).toDouble(); }
    void SetHandicap(std::int32_t MemberID, double NewHandicap) const {
        call(dispid::SetHandicap, {Variant(MemberID), Variant(NewHandicap)});
    }
    void SetPairHandicap(std::int32_t MemberID1, std::int32_t MemberID2, double NewHandicap) const {
        call(dispid::SetPairHandicap, {Variant(MemberID1), Variant(MemberID2), Variant(NewHandicap)});
    }

    // ---- regular pairs ----
    bool AddRegularPair(std::int32_t Player1MembershipNo, std::int32_t Player2MembershipNo) const {
        return call(dispid::AddRegularPair, {Variant(Player1MembershipNo), Variant(Player2MembershipNo)}).toBool();
    }
    bool IsRegularPair(std::int32_t Player1No, std::int32_t Player2No, std::string& PairAlias, double& ParScore) const {
        // The alias and the score go in with the caller's values and are copied back whatever the
        // answer, also when the pair is not regular.
        Variant alias(PairAlias), par(ParScore);
        bool regular = call(dispid::IsRegularPair,
                            {Variant(Player1No), Variant(Player2No), Variant::byRef(alias), Variant::byRef(par)})
                           .toBool();
        PairAlias = alias.toString();
        ParScore = par.toDouble();
        return regular;
    }
    void DeletePair(std::int32_t MemberID1, std::int32_t MemberID2) const {
        call(dispid::DeletePair, {Variant(MemberID1), Variant(MemberID2)});
    }
    std::string GetPairName(std::int32_t Player1ID, std::string_view Player1Name, std::int32_t Player2ID,
                            std::string_view Player2Name, std::int16_t NameFormat, bool TransferSurname = true,
                            bool AlternateName = false) const {
        return call(dispid::GetPairName, {Variant(Player1ID), Variant(Player1Name), Variant(Player2ID),
                                          Variant(Player2Name), Variant(NameFormat), Variant(TransferSurname),
                                          Variant(AlternateName)})
            .toString();
    }

    // ---- member enumeration ----
    bool IncludeInactiveMembers() const { return get(dispid::IncludeInactiveMembers).toBool(); }
    void setIncludeInactiveMembers(bool include) const { let(dispid::IncludeInactiveMembers, Variant(include)); }
    // Whether the member last answered is retired.
    bool Retired() const { return get(dispid::Retired).toBool(); }
    bool GetFirstMember(std::int32_t& Number, std::string& Name, double& ParScore, std::int16_t NameFormat) const {
        // First and next differ just by dispatch id. This client remembers no position between
        // them, so a walk has to continue on the same server object it began on.
        return memberWalk(dispid::GetFirstMember, Number, Name, ParScore, NameFormat);
    }
    bool GetNextMember(std::int32_t& Number, std::string& Name, double& ParScore, std::int16_t NameFormat) const {
        return memberWalk(dispid::GetNextMember, Number, Name, ParScore, NameFormat);
    }
    // Ends any enumeration and closes the connection whatever the number of opens.
    void EndGet() const { call(dispid::EndGet, {}); }

    // ---- partnership enumeration (active pairs of members) ----
    bool GetFirstPartnership(std::int32_t& P1Number, std::string& P1Name, std::int32_t& P2Number, std::string& P2Name,
                             std::string& PartnershipName, std::string& AlternateName, double& ParScore,
                             std::int16_t NameFormat) const {
        // The argument order is number and name of the first player, the same for the second, then
        // the two pair names. Several neighbours share a type, so the compiler would not notice a
        // swap.
        return pairWalk(dispid::GetFirstPartnership, P1Number, P1Name, P2Number, P2Name, PartnershipName,
                        AlternateName, ParScore, NameFormat);
    }
    bool GetNextPartnership(std::int32_t& P1Number, std::string& P1Name, std::int32_t& P2Number, std::string& P2Name,
                            std::string& PartnershipName, std::string& AlternateName, double& ParScore,
                            std::int16_t NameFormat) const {
        return pairWalk(dispid::GetNextPartnership, P1Number, P1Name, P2Number, P2Name, PartnershipName,
                        AlternateName, ParScore, NameFormat);
    }

    // ---- the EBU membership list ----
    bool GetFirstEBURecord(std::string& EBUNumber, std::string& Name, std::int16_t NameFormat) const {
        // ebuWalk takes the format as a finished Variant, because the two calls send it as
        // different types: format 7 goes as a number here and as the text "7" in GetNextEBURecord.
        return ebuWalk(dispid::GetFirstEBURecord, EBUNumber, Name, Variant(NameFormat));
    }
    // NameFormat is the format's number as text.
    bool GetNextEBURecord(std::string& EBUNumber, std::string& Name, std::string_view NameFormat) const {
        return ebuWalk(dispid::GetNextEBURecord, EBUNumber, Name, Variant(NameFormat));
    }
    // A collection of EBUMembershipDetails objects; never fails.
    dz::com::Object SearchEBUList(std::string_view GivenName, std::string_view Surname) const {
        return dz::com::Object(call(dispid::SearchEBUList, {Variant(GivenName), Variant(Surname)}));
    }

    // ---- recording a scored competition ----
    std::int32_t SetCompetition(std::string_view CompName, double CompDate, bool Individual,
                                std::int16_t ScoringMethod, std::int16_t ButlerType, std::int16_t MasterPoints,
                                std::int16_t NumberOfTables, std::int16_t NumberOfWinners,
                                std::int16_t MasterPointsColour, bool IncludeInHandicaps,
                                std::int16_t NumberOfTeams = 0) const {
        // Wrapping the double in Date sends it as a date rather than a plain number. Automation
        // dates count days, with the time as the fraction: 36526.5 is noon on 1 January 2000.
        return call(dispid::SetCompetition,
                    {Variant(CompName), Variant(dz::com::Date(CompDate)), Variant(Individual), Variant(ScoringMethod),
                     Variant(ButlerType), Variant(MasterPoints), Variant(NumberOfTables), Variant(NumberOfWinners),
                     Variant(MasterPointsColour), Variant(IncludeInHandicaps), Variant(NumberOfTeams)})
            .toInt32();
    }
    // The server looks the competition up by name and day, ignoring the time. Scoring the same
    // event again gives the same ID, deletes its earlier results and marks its pending awards for
    // renewal. It also opens a database level that stays open until EndResultUpdate, so each call
    // here needs that closing call.
    std::int32_t SetCompetitionEx(std::string_view CompName, double CompDate, bool Individual,
                                  std::int16_t ScoringMethod, std::int16_t ButlerType, bool IsSwiss, bool QualiFinal,
                                  std::int16_t MasterPointsLevel, std::int16_t NumberOfTables,
                                  std::int16_t NumberOfWinners, std::string_view Gov, std::int16_t MasterPointsColour,
                                  bool IncludeInHandicaps, std::int16_t NumberOfTeams = 0) const {
        return call(dispid::SetCompetitionEx,
                    {Variant(CompName), Variant(dz::com::Date(CompDate)), Variant(Individual), Variant(ScoringMethod),
                     Variant(ButlerType), Variant(IsSwiss), Variant(QualiFinal), Variant(MasterPointsLevel),
                     Variant(NumberOfTables), Variant(NumberOfWinners), Variant(Gov), Variant(MasterPointsColour),
                     Variant(IncludeInHandicaps), Variant(NumberOfTeams)})
            .toInt32();
    }
    // Does the work of NoteCompetitorResult and, when MasterPoints is above 0, of AddMasterPoints
    // with session 1 and colour 0. Points here are whole numbers; use the two separate calls for
    // fractions, other sessions or colours.
    void UpdateResult(std::int32_t CompetitionID, bool Individual, std::int32_t Player1ID, std::string_view P1Name,
                      std::int32_t Player2ID, std::string_view P2Name, double ActualPercent, double NetPercent,
                      std::int16_t MasterPoints, double AppliedHandicap = -1) const {
        // Individual is sent, but the server's own UpdateResult has no parameter for it: it reads
        // the flag that SetCompetitionEx stored with the competition. The two should agree.
        call(dispid::UpdateResult, {Variant(CompetitionID), Variant(Individual), Variant(Player1ID), Variant(P1Name),
                                    Variant(Player2ID), Variant(P2Name), Variant(ActualPercent), Variant(NetPercent),
                                    Variant(MasterPoints), Variant(AppliedHandicap)});
    }
    // Call this after NoteCompetitorResult for the same competitor, because that call deletes the
    // competitor's pending awards in the competition, including one just added. Zero points write
    // nothing. A player number of -1 records the award under the name instead.
    void AddMasterPoints(std::int32_t CompetitionID, std::int16_t SessionNo, std::int32_t Player1ID,
                         std::string_view P1Name, std::int32_t Player2ID, std::string_view P2Name,
                         double MasterPoints, std::int32_t MasterPointsColour) const {
        call(dispid::AddMasterPoints, {Variant(CompetitionID), Variant(SessionNo), Variant(Player1ID), Variant(P1Name),
                                       Variant(Player2ID), Variant(P2Name), Variant(MasterPoints),
                                       Variant(MasterPointsColour)});
    }
    // A result row is written when at least one player number is not -1, so a pair of two
    // non-members leaves none. In an individual competition the second player is ignored. The
    // default AppliedHandicap of -1 applies no handicap, since the server uses only values above
    // 0.
    void NoteCompetitorResult(std::int32_t CompetitionID, std::int32_t Player1ID, std::string_view P1Name,
                              std::int32_t Player2ID, std::string_view P2Name, double ActualPercent,
                              double NetPercent, double AppliedHandicap = -1) const {
        call(dispid::NoteCompetitorResult, {Variant(CompetitionID), Variant(Player1ID), Variant(P1Name),
                                            Variant(Player2ID), Variant(P2Name), Variant(ActualPercent),
                                            Variant(NetPercent), Variant(AppliedHandicap)});
    }
    // Comes last, with the ID that SetCompetitionEx returned. It removes pending awards the new
    // scoring did not renew: if the highest award was 40 at the start, an unmarked 38 of this
    // competition goes, while 41 stays even if its mark was cleared meanwhile. It then releases
    // the database level.
    void EndResultUpdate(std::int32_t CompetitionID) const { call(dispid::EndResultUpdate, {Variant(CompetitionID)}); }

    // ---- handicaps ----
    void RecalculateAllHandicaps() const { call(dispid::RecalculateAllHandicaps, {}); }
    // A Handicaps object (PartnershipHandicap, Player1Handicap, Player2Handicap).
    dz::com::Object CalculateHandicaps(std::int32_t PlayerID, std::int32_t PartnerID, std::string_view CompetitionName,
                                       double CompetitionDate, bool Individual) const {
        // The answer is an object inside a Variant; the Object made from it gives access to the
        // three handicaps by automation, not as C++ fields.
        return dz::com::Object(call(dispid::CalculateHandicaps,
                                    {Variant(PlayerID), Variant(PartnerID), Variant(CompetitionName),
                                     Variant(dz::com::Date(CompetitionDate)), Variant(Individual)}));
    }
    // A copy of the settings (a ParwellSettings object).
    dz::com::Object ParwellOptions() const { return dz::com::Object(get(dispid::ParwellOptions)); }
    // Stores the settings; the object given stays the server's settings.
    void setParwellOptions(const dz::com::Object& Options) const {
        // Does not use let, which sends a property put. Assigning an object by reference is a
        // separate kind of invocation, and args is a named variable because invoke takes a
        // non-const reference.
        std::vector<Variant> args{Variant(Options.ref())};
        invoke(dispid::ParwellOptions, dz::com::DISPATCH_PROPERTYPUTREF, args);
    }
    bool ParwellDisabled() const { return get(dispid::ParwellDisabled).toBool(); }
    void setParwellDisabled(bool Disabled) const { let(dispid::ParwellDisabled, Variant(Disabled)); }

private:
    // The one place where calls leave this class, so the check for an empty object stands here for
    // all of them. Error 91 is the runtime's "object variable not set".
    Variant invoke(std::int32_t id, std::uint16_t flags, std::vector<Variant>& args) const {
        if (obj_.isNothing()) dz::rt::raiseRuntime(91);
        return obj_.invoke(id, flags, args);
    }
    // Takes the list by value so that members can write it in braces and invoke still gets a
    // vector it may modify. The by-reference Variants are copied into that vector, yet still lead
    // to the caller's locals.
    Variant call(std::int32_t id, std::vector<Variant> args) const {
        return invoke(id, dz::com::DISPATCH_METHOD, args);
    }
    // The list is empty for a plain property and holds the index for an indexed one, such as
    // PlayersStratum.
    Variant get(std::int32_t id, std::vector<Variant> args = {}) const {
        return invoke(id, dz::com::DISPATCH_PROPERTYGET, args);
    }
    void let(std::int32_t id, Variant value, std::vector<Variant> args = {}) const {
        // The new value has to be the last argument, after any index, as a property put expects.
        args.push_back(std::move(value));
        invoke(id, dz::com::DISPATCH_PROPERTYPUT, args);
    }

    // Shared by GetFirstMember and GetNextMember, which supply the dispatch id. True means a
    // member was delivered.
    bool memberWalk(std::int32_t id, std::int32_t& number, std::string& name, double& par,
                    std::int16_t format) const {
        Variant n(number), s(name), p(par);
        bool more = call(id, {Variant::byRef(n), Variant::byRef(s), Variant::byRef(p), Variant(format)}).toBool();
        // Copied back without looking at more, so at the end of the walk the caller's variables
        // take whatever the Variants then hold. Use them only after a true result.
        number = n.toInt32();
        name = s.toString();
        par = p.toDouble();
        return more;
    }

    // The partnership form of memberWalk, with seven values written back instead of three. The
    // list passed to the server must keep the order of these parameters.
    bool pairWalk(std::int32_t id, std::int32_t& p1Number, std::string& p1Name, std::int32_t& p2Number,
                  std::string& p2Name, std::string& pairName, std::string& alternateName, double& par,
                  std::int16_t format) const {
        Variant n1(p1Number), s1(p1Name), n2(p2Number), s2(p2Name), pn(pairName), an(alternateName), p(par);
        bool more = call(id, {Variant::byRef(n1), Variant::byRef(s1), Variant::byRef(n2), Variant::byRef(s2),
                              Variant::byRef(pn), Variant::byRef(an), Variant::byRef(p), Variant(format)})
                        .toBool();
        // Nothing reaches the caller until the call has succeeded. The copies are then made one by
        // one, so if a conversion raises, the values above it have already been stored.
        p1Number = n1.toInt32();
        p1Name = s1.toString();
        p2Number = n2.toInt32();
        p2Name = s2.toString();
        pairName = pn.toString();
        alternateName = an.toString();
        par = p.toDouble();
        return more;
    }
    // Takes format by value as a Variant, so a number and a text both fit and it can be moved into
    // the argument list.
    bool ebuWalk(std::int32_t id, std::string& ebuNumber, std::string& name, Variant format) const {
        Variant e(ebuNumber), n(name);
        bool more = call(id, {Variant::byRef(e), Variant::byRef(n), std::move(format)}).toBool();
        ebuNumber = e.toString();
        name = n.toString();
        return more;
    }

    // Set by the constructor, which accepts no empty object. It is the class's whole state: open
    // levels, enumerations and settings belong to the server object behind it.
    dz::com::Object obj_;
};

} // namespace QelMembership
