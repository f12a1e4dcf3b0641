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
#include "platform/runtime/RuntimeError.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QelMembership {

class MembershipDatabase {
public:
    using Variant = dz::com::Variant;

    // A new server object, created by class identity.
    MembershipDatabase()
        : MembershipDatabase(dz::com::createObjectByClsid(dz::com::Guid::fromString(kMembershipDatabaseClsid))) {}
    // Binds to an existing object; raises 430 when it does not answer the
    // server's interface.
    explicit MembershipDatabase(const dz::com::Object& object) {
        obj_ = dz::com::Object(object.ref().query<dz::com::IDispatch>(
            dz::com::Guid::fromString(kMembershipDatabaseIid)));
        if (obj_.isNothing()) dz::rt::raiseRuntime(430);
    }

    const dz::com::Object& object() const { return obj_; }

    // ---- data folder, open and close ----
    bool DatabaseExists() const { return get(dispid::DatabaseExists).toBool(); }
    std::string DatabaseFolder() const { return get(dispid::DatabaseFolder).toString(); }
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

    // ---- members ----
    std::string GetMemberName(std::int32_t MemberNo, std::int16_t NameFormat,
                              std::string_view DefaultName = "") const {
        return call(dispid::GetMemberName, {Variant(MemberNo), Variant(NameFormat), Variant(DefaultName)}).toString();
    }

    // ---- member enumeration ----
    bool IncludeInactiveMembers() const { return get(dispid::IncludeInactiveMembers).toBool(); }
    void setIncludeInactiveMembers(bool include) const { let(dispid::IncludeInactiveMembers, Variant(include)); }
    // Whether the member last answered is retired.
    bool Retired() const { return get(dispid::Retired).toBool(); }
    bool GetFirstMember(std::int32_t& Number, std::string& Name, double& ParScore, std::int16_t NameFormat) const {
        return memberWalk(dispid::GetFirstMember, Number, Name, ParScore, NameFormat);
    }
    bool GetNextMember(std::int32_t& Number, std::string& Name, double& ParScore, std::int16_t NameFormat) const {
        return memberWalk(dispid::GetNextMember, Number, Name, ParScore, NameFormat);
    }
    // Ends any enumeration and closes the connection whatever the number of opens.
    void EndGet() const { call(dispid::EndGet, {}); }

private:
    Variant invoke(std::int32_t id, std::uint16_t flags, std::vector<Variant>& args) const {
        if (obj_.isNothing()) dz::rt::raiseRuntime(91);
        return obj_.invoke(id, flags, args);
    }
    Variant call(std::int32_t id, std::vector<Variant> args) const {
        return invoke(id, dz::com::DISPATCH_METHOD, args);
    }
    Variant get(std::int32_t id, std::vector<Variant> args = {}) const {
        return invoke(id, dz::com::DISPATCH_PROPERTYGET, args);
    }
    void let(std::int32_t id, Variant value, std::vector<Variant> args = {}) const {
        args.push_back(std::move(value));
        invoke(id, dz::com::DISPATCH_PROPERTYPUT, args);
    }

    bool memberWalk(std::int32_t id, std::int32_t& number, std::string& name, double& par,
                    std::int16_t format) const {
        Variant n(number), s(name), p(par);
        bool more = call(id, {Variant::byRef(n), Variant::byRef(s), Variant::byRef(p), Variant(format)}).toBool();
        number = n.toInt32();
        name = s.toString();
        par = p.toDouble();
        return more;
    }

    dz::com::Object obj_;
};

} // namespace QelMembership
