// MembershipDatabase: creation and data folder, open and close, the club,
// member records and names, and the enumerations.
#include "QelMembership/DatabaseObject.h"

#include "QelMembership/Args.h"
#include "platform/com/Apartment.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/RuntimeError.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"
#include "shared/ShellInterfaces.h"

#include <string>

namespace qelmembership {

using dz::com::ClassMembers;
using dz::com::Guid;
using dz::com::Variant;

namespace {

constexpr const char* kRosteryKey = "Software\\Hobbleton\\Dozadi\\Rostery";
constexpr const char* kMemberColumns =
    "MembershipNumber, FirstName, MiddleInitials, LastName, KnownAs, Handicap, EBUNumber, UniquenessFlag";

void log(const std::string& text) { BridgeShares::LogDiagnosticText(text); }

std::string specialFolder(std::int32_t csidl, const char* name) {
    try {
        return ShellInterfaces::GetSpecialFolder(csidl, true);
    } catch (const dz::com::Error& e) {
        log(std::string("QelMembership initialisation error getting ") + name + ": " + e.description());
    } catch (const std::exception& e) {
        log(std::string("QelMembership initialisation error getting ") + name + ": " + e.what());
    }
    return {};
}

// Runs one step of the object's creation; a failure is logged and creation
// goes on.
template <class F>
void creationStep(F&& step) {
    try {
        step();
    } catch (const dz::com::Error& e) {
        log("Unexpected exception in QelMembership initialisation: " + e.description());
    } catch (const std::exception& e) {
        log(std::string("Unexpected exception in QelMembership initialisation: ") + e.what());
    }
}

} // namespace

ApartmentLayer& apartmentLayer() { return dz::com::apartmentState<ApartmentLayer>(); }

MembershipDatabase::MembershipDatabase() : Automation(&liveObjects()) {
    ApartmentLayer& layer = apartmentLayer();
    // The thread's earlier layer goes (closing any connection it still held);
    // every object of this thread works on the new one from now on.
    layer.db.reset();
    layer.db = std::make_shared<cDatabase>();
    ++layer.generation;

    std::string documents = specialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, "CSIDL_COMMON_DOCUMENTS");
    if (documents.empty()) documents = specialFolder(ShellInterfaces::CSIDL_PERSONAL, "CSIDL_PERSONAL");
    std::string folder;
    creationStep([&] {
        folder = documents.empty() ? std::string("C:\\My Documents\\Dozadi\\Database")
                                   : BridgeShares::AppendToPath(documents, "Dozadi\\Database", "\\");
    });
    creationStep([&] {
        std::string machine = Registry::GetRegString(Registry::HKEY_LOCAL_MACHINE, kRosteryKey, "DB Folder", "");
        if (!machine.empty()) folder = machine;
    });
    creationStep([&] {
        std::string user = Registry::GetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "DB Folder", "");
        if (!user.empty()) folder = user;
    });
    creationStep([&] { layer.db->setDatabaseFolder(folder); });
}

MembershipDatabase::~MembershipDatabase() = default;

void MembershipDatabase::checkLayer() {
    const ApartmentLayer& layer = apartmentLayer();
    bool holding = walk_ != Walk::None || scoringLevels_ > 0;
    if (holding && heldGeneration_ != layer.generation) {
        walk_ = Walk::None;
        rs_.reset();
        scoringLevels_ = 0;
        dz::com::raise(QelMembership::kLibraryName,
                       "The membership database was reopened by a newer MembershipDatabase object; "
                       "the enumeration or scoring in progress on this object has ended.");
    }
}

void MembershipDatabase::holdLayer() { heldGeneration_ = apartmentLayer().generation; }

cDatabase& MembershipDatabase::db() {
    checkLayer();
    ApartmentLayer& layer = apartmentLayer();
    if (!layer.db) {
        // An object reached from a thread that never made one: that thread
        // gets a layer of its own, with no folder until one is put.
        layer.db = std::make_shared<cDatabase>();
        ++layer.generation;
    }
    return *layer.db;
}

// ---------------------------------------------------------------------------
// Folder, open and close

bool MembershipDatabase::DatabaseExists() { return BridgeShares::FileExists(db().DatabaseFilePath()); }

std::string MembershipDatabase::DatabaseFolder() { return db().DatabaseFolder(); }

void MembershipDatabase::setDatabaseFolder(const std::string& folder) { db().setDatabaseFolder(folder); }

std::string MembershipDatabase::DatabaseFileName() { return db().DatabaseFilePath(); }

void MembershipDatabase::OpenDatabase() { db().OpenDB(); }

void MembershipDatabase::CloseDatabase() {
    db().CloseDB(true);
    scoringLevels_ = 0;
}

// ---------------------------------------------------------------------------
// Club

std::string MembershipDatabase::ClubName() { return db().LatestClubName(); }

void MembershipDatabase::setClubName(const std::string& name) { db().setLatestClubName(name); }

std::string MembershipDatabase::ClubID() {
    cDatabase& d = db();
    DatabaseLevel level(d);
    auto rs = d.OpenRecordset("Select ClubEBUNumber From ClubNames Order by ClubID Desc Limit 1");
    // A club named without a number (ClubName put adds such a row) has none
    // to show.
    std::string id = rs->Eof() ? std::string() : cDatabase::GetTextField(rs, "ClubEBUNumber", false, "");
    rs->Close();
    return id;
}

// ---------------------------------------------------------------------------
// Member records

std::shared_ptr<cPlayerDetails> MembershipDatabase::PlayerFromMemberRecord(dz::ado::Recordset& rs) {
    auto p = std::make_shared<cPlayerDetails>();
    p->MembershipNumber = cDatabase::GetNumericField(rs, "MembershipNumber", -1);
    p->SetNameComponents(cDatabase::GetTextField(rs, "FirstName", false, ""),
                         cDatabase::GetTextField(rs, "MiddleInitials", false, ""),
                         cDatabase::GetTextField(rs, "LastName", false, ""));
    p->Alias = cDatabase::GetTextField(rs, "KnownAs", false, "");
    p->ParScore = cDatabase::GetNonIntegerField(rs, "Handicap", 50.0);
    p->EBUNumber = cDatabase::GetTextField(rs, "EBUNumber", false, "");
    // The server names every member as one whose first name and surname
    // initial are shared (flag 2), whatever the stored flag says.
    p->UniquenessFlag = 2;
    return p;
}

std::shared_ptr<cPlayerDetails> MembershipDatabase::PlayerFromEBURecord(dz::ado::Recordset& rs) {
    auto p = std::make_shared<cPlayerDetails>();
    p->MembershipNumber = -1;
    p->SetNameComponents(cDatabase::GetTextField(rs, "FirstName", false, ""), "",
                         cDatabase::GetTextField(rs, "LastName", false, ""));
    p->ParScore = settings().UnknownPlayerHandicap;
    p->EBUNumber = std::to_string(cDatabase::GetNumericField(rs, "EBUNumber", 0));
    p->UniquenessFlag = 4;
    return p;
}

std::shared_ptr<cPlayerDetails> MembershipDatabase::FindMemberRecord(std::int32_t number,
                                                                      const std::string& defaultName) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    const std::string n = std::to_string(number);
    auto rs = d.OpenRecordset(std::string("Select ") + kMemberColumns +
                              " From Members Where Active <> 0 And MembershipNumber = " + n);
    if (!rs->Eof()) return PlayerFromMemberRecord(*rs);
    rs = d.OpenRecordset(std::string("Select ") + kMemberColumns +
                         " From Members Where Active <> 0 And EBUNumber = " + cDatabase::SQLString(n));
    if (!rs->Eof()) return PlayerFromMemberRecord(*rs);
    rs = d.OpenRecordset("Select * From " + d.EBUMembersTable() + " Where EBUNumber = " + n);
    if (!rs->Eof()) return PlayerFromEBURecord(*rs);
    rs.reset();
    auto p = std::make_shared<cPlayerDetails>();
    p->SetName(defaultName);
    return p;
}

std::string MembershipDatabase::GetMemberName(std::int32_t memberNo, std::int16_t nameFormat,
                                              const std::string& defaultName) {
    return FindMemberRecord(memberNo, defaultName)->Name(nameFormat);
}

// ---------------------------------------------------------------------------
// Enumerations

void MembershipDatabase::EndGet() {
    cDatabase& d = db();
    d.CloseDB(true);
    scoringLevels_ = 0;
    rs_.reset();
    walk_ = Walk::None;
}

bool MembershipDatabase::GetFirstMember(std::int32_t& number, std::string& name, double& parScore,
                                        std::int16_t nameFormat) {
    EndGet();
    cDatabase& d = db();
    d.OpenDB();
    try {
        rs_ = IncludeInactiveMembers
                  ? d.OpenRecordset("Members", dz::ado::adOpenForwardOnly, true)
                  : d.OpenRecordset(std::string("Select ") + kMemberColumns + " From Members Where Active <> 0");
    } catch (...) {
        d.CloseDB(false);
        throw;
    }
    walk_ = Walk::Members;
    holdLayer();
    return GetNextMember(number, name, parScore, nameFormat);
}

bool MembershipDatabase::GetNextMember(std::int32_t& number, std::string& name, double& parScore,
                                       std::int16_t nameFormat) {
    checkLayer();
    if (walk_ != Walk::Members || !rs_) return false;
    if (rs_->Eof()) {
        EndGet();
        return false;
    }
    auto p = PlayerFromMemberRecord(*rs_);
    std::string text = p->Name(nameFormat);
    retired_ = IncludeInactiveMembers && !cDatabase::GetBooleanField(rs_, "Active", true);
    number = p->MembershipNumber;
    name = std::move(text);
    parScore = p->ParScore;
    rs_->MoveNext();
    return true;
}

// ---------------------------------------------------------------------------
// Settings

ParwellSettings& MembershipDatabase::settings() {
    if (settings_) return *settings_;
    settings_ = dz::com::makeObject<ParwellSettings>();
    cDatabase& d = db();
    DatabaseLevel level(d);
    auto rs = d.OpenRecordset("ParwellSettings", dz::ado::adOpenForwardOnly, true);
    if (!rs->Eof()) {
        ParwellSettings& s = *settings_;
        // A column left empty keeps its default rather than failing every
        // member that needs the settings.
        auto whole = [&](const char* field, std::int16_t def) {
            std::int32_t v = cDatabase::GetNumericField(rs, field, def);
            return static_cast<std::int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
        };
        s.MaxWeeks = whole("MaxWeeks", 0);
        s.MaxResults = whole("MaxResults", 0);
        double weighting = cDatabase::GetNonIntegerField(rs, "SamePartnerWeighting", 50);
        weighting = weighting < 0 ? 0 : weighting > 1000 ? 1000 : dz::rt::roundHalfEven(weighting);
        s.setSamePartnerWeighting(static_cast<std::int16_t>(weighting));
        s.RegularPairMultiplier = cDatabase::GetNonIntegerField(rs, "RegularPairMultiplier", 1);
        s.RegularPairAdd = cDatabase::GetNonIntegerField(rs, "RegularPairAdd", 0);
        s.UnknownPlayerHandicap = cDatabase::GetNonIntegerField(rs, "UnknownPlayerHandicap", 50);
        s.Disabled = cDatabase::GetBooleanField(rs, "Disabled", false);
    }
    rs->Close();
    return *settings_;
}

// ---------------------------------------------------------------------------
// The dispatch table

const ClassMembers<MembershipDatabase>& MembershipDatabase::members() {
    using M = MembershipDatabase;
    using V = std::vector<Variant>;
    namespace id = QelMembership::dispid;
    static const auto m = [] {
        ClassMembers<M> t("MembershipDatabase", QelMembership::kLibraryName);
        t.interfaces({Guid::fromString(QelMembership::kMembershipDatabaseIid),
                      Guid::fromString(QelMembership::kMembershipDatabaseIidV10),
                      Guid::fromString(QelMembership::kMembershipDatabaseIidV11),
                      Guid::fromString(QelMembership::kMembershipDatabaseIidV12),
                      Guid::fromString(QelMembership::kMembershipDatabaseIidV13)});
        t.field("IncludeInactiveMembers", id::IncludeInactiveMembers, &M::IncludeInactiveMembers);
        t.rawGet("DatabaseExists", id::DatabaseExists, [](M& s, V& a) {
            Args(a, 0, 0);
            return Variant(s.DatabaseExists());
        });
        t.rawGet("DatabaseFolder", id::DatabaseFolder, [](M& s, V& a) {
            Args(a, 0, 0);
            return Variant(s.DatabaseFolder());
        });
        t.rawPut("DatabaseFolder", id::DatabaseFolder, [](M& s, V& a) {
            s.setDatabaseFolder(Args(a, 1, 1).str(0));
            return Variant();
        });
        t.rawGet("DatabaseFileName", id::DatabaseFileName, [](M& s, V& a) {
            Args(a, 0, 0);
            return Variant(s.DatabaseFileName());
        });
        t.rawMethod("GetMemberName", id::GetMemberName, [](M& s, V& a) {
            Args x(a, 2, 3);
            return Variant(s.GetMemberName(x.i32(0), x.i16(1), x.str(2, "")));
        });
        t.rawGet("ClubName", id::ClubName, [](M& s, V& a) {
            Args(a, 0, 0);
            return Variant(s.ClubName());
        });
        t.rawPut("ClubName", id::ClubName, [](M& s, V& a) {
            s.setClubName(Args(a, 1, 1).str(0));
            return Variant();
        });
        t.rawGet("ClubID", id::ClubID, [](M& s, V& a) {
            Args(a, 0, 0);
            return Variant(s.ClubID());
        });
        t.rawGet("Retired", id::Retired, [](M& s, V& a) {
            Args(a, 0, 0);
            return Variant(s.Retired());
        });
        auto memberWalk = [](bool first) {
            return [first](M& s, V& a) {
                Args x(a, 4, 4);
                std::int16_t format = x.i16(3);
                // The by-reference arguments are only written: at the end
                // they keep the caller's values.
                std::int32_t number = 0;
                std::string name;
                double par = 0;
                bool more = first ? s.GetFirstMember(number, name, par, format)
                                  : s.GetNextMember(number, name, par, format);
                if (more) {
                    x.out(0, Variant(number));
                    x.out(1, Variant(name));
                    x.out(2, Variant(par));
                }
                return Variant(more);
            };
        };
        t.rawMethod("GetFirstMember", id::GetFirstMember, memberWalk(true));
        t.rawMethod("GetNextMember", id::GetNextMember, memberWalk(false));
        t.rawMethod("EndGet", id::EndGet, [](M& s, V& a) {
            Args(a, 0, 0);
            s.EndGet();
            return Variant();
        });
        t.rawMethod("OpenDatabase", id::OpenDatabase, [](M& s, V& a) {
            Args(a, 0, 0);
            s.OpenDatabase();
            return Variant();
        });
        t.rawMethod("CloseDatabase", id::CloseDatabase, [](M& s, V& a) {
            Args(a, 0, 0);
            s.CloseDatabase();
            return Variant();
        });
        return t;
    }();
    return m;
}

} // namespace qelmembership
