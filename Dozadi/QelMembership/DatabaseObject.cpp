// MembershipDatabase: creation and data folder, open and close, the club,
// member records and names, and the enumerations.
#include "QelMembership/DatabaseObject.h"

#include "QelMembership/Args.h"
#include "QelMembership/Internal.h"
#include "platform/com/Apartment.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"
#include "shared/ShellInterfaces.h"
#include "data/cPartnership.h"

#include <string>

namespace qelmembership {

using dz::com::ClassMembers;
using dz::com::Guid;
using dz::com::Variant;

namespace {

// Gives MembershipDatabase objects their access to a database layer shared by all such objects on
// one thread. Creating an object replaces the layer and raises its generation; after that db() is
// the way to it, and checkLayer first ends a walk or scoring left from an older generation. A
// GetFirst method opens the database and keeps the recordset in rs_, the matching GetNext method
// hands out rows, and EndGet closes up. Calls by name come through the table in members(), which
// reads arguments with Args, calls the typed method and writes by-reference results back.
constexpr const char* kRosteryKey = "Software\\Hobbleton\\Dozadi\\Rostery";

void log(const std::string& text) { BridgeShares::LogDiagnosticText(text); }

// An empty result means that the folder could not be had, and the constructor takes it as the sign
// to try another. The name is there for the log text alone.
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
    // A step that fails before its assignment leaves the captured variable with the value from the
    // step before, so the constructor's folder choice falls back by itself.
    try {
        step();
    } catch (const dz::com::Error& e) {
        log("Unexpected exception in QelMembership initialisation: " + e.description());
    } catch (const std::exception& e) {
        log(std::string("Unexpected exception in QelMembership initialisation: ") + e.what());
    }
}

} // namespace

// The same thread gets the same layer back on each call, so a change made through one object is
// seen by the others on that thread.
ApartmentLayer& apartmentLayer() { return dz::com::apartmentState<ApartmentLayer>(); }

// Settles the folder in steps, a later one overriding an earlier: the common documents folder, or
// the personal one if that is empty, or a fixed path if both are; then the machine's registry
// value; last the user's. An empty registry value changes nothing. With D:\Club stored for the
// machine and nothing for the user, D:\Club is used.
MembershipDatabase::MembershipDatabase() : Automation(&liveObjects()) {
    ApartmentLayer& layer = apartmentLayer();
    // The thread's earlier layer goes (closing any connection it still held);
    // every object of this thread works on the new one from now on.
    layer.db.reset();
    // The reset above has already released the old database. With the assignment alone, the new
    // one would be made while the old was still held.
    layer.db = std::make_shared<cDatabase>();
    // Walks and scoring begun on older objects carry the former number, and checkLayer tells from
    // the difference that their layer has gone.
    ++layer.generation;

    std::string documents = specialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, "CSIDL_COMMON_DOCUMENTS");
    if (documents.empty()) documents = specialFolder(ShellInterfaces::CSIDL_PERSONAL, "CSIDL_PERSONAL");
    std::string folder;
    creationStep([&] {
        folder = documents.empty() ? std::string("C:\\My Documents\\Dozadi\\Database")
                                   : BridgeShares::AppendToPath(documents, "Dozadi\\Database", "\\");
    });
    // A step of its own, so a registry error here keeps the documents folder and still lets the
    // user's value be read.
    creationStep([&] {
        std::string machine = Registry::GetRegString(Registry::HKEY_LOCAL_MACHINE, kRosteryKey, "DB Folder", "");
        if (!machine.empty()) folder = machine;
    });
    creationStep([&] {
        std::string user = Registry::GetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "DB Folder", "");
        if (!user.empty()) folder = user;
    });
    // Comes last, when the choice is final. An error is logged like the others, and the object is
    // created all the same.
    creationStep([&] { layer.db->setDatabaseFolder(folder); });
}

MembershipDatabase::~MembershipDatabase() = default;

// Ends work that a newer object has cut off. A running walk or open scoring ties an object to a
// generation; an idle object simply goes on with the new layer. The held state is cleared before
// the raise, so the error comes once: a walk held at generation 4 fails on its first call with the
// layer at 5, and the next call finds nothing held and passes.
void MembershipDatabase::checkLayer() {
    const ApartmentLayer& layer = apartmentLayer();
    bool holding = walk_ != Walk::None || scoringLevels_ > 0;
    if (holding && heldGeneration_ != layer.generation) {
        walk_ = Walk::None;
        rs_.reset();
        fields_.reset();
        scoringLevels_ = 0;
        dz::com::raise(QelMembership::kLibraryName,
                       "The membership database was reopened by a newer MembershipDatabase object; "
                       "the enumeration or scoring in progress on this object has ended.");
    }
}

// Has to run whenever a walk starts. Without it checkLayer would compare the number left by
// earlier work, and the first step of a new walk could fail although its layer is current.
void MembershipDatabase::holdLayer() { heldGeneration_ = apartmentLayer().generation; }

// The check comes first, so a method that gets its database here raises when its own walk or
// scoring was cut off. The reference is to the thread's shared layer, which the next
// MembershipDatabase made on the thread replaces: fetch it anew in each method and do not store
// it.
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
    // A count left above 0 would make checkLayer take the object as still scoring, and raise an
    // error once a newer object had replaced the layer.
    scoringLevels_ = 0;
}

// ---------------------------------------------------------------------------
// Club

std::string MembershipDatabase::ClubName() { return db().LatestClubName(); }

void MembershipDatabase::setClubName(const std::string& name) { db().setLatestClubName(name); }

std::string MembershipDatabase::ClubID() {
    cDatabase& d = db();
    // Declared before the recordset, so it outlives it: locals are destroyed in reverse order.
    DatabaseLevel level(d);
    // The row with the highest ClubID is the one that counts: of IDs 1, 2 and 5, row 5 is read.
    auto rs = d.OpenRecordset("Select ClubEBUNumber From ClubNames Order by ClubID Desc Limit 1");
    // A club named without a number (ClubName put adds such a row) has none
    // to show.
    std::string id = rs->Eof() ? std::string() : cDatabase::GetTextField(rs, "ClubEBUNumber", false, "");
    rs->Close();
    return id;
}

// ---------------------------------------------------------------------------
// Member records

namespace {

// The typed readers' rules on a value already read: Null, or a value that
// does not convert, gives the default; stored text has its escapes undone.
std::string textOf(const dz::ado::Recordset& rs, int i) {
    // A negative position stands for a column the recordset does not have, and gives empty text
    // instead of an error.
    if (i < 0) return {};
    try {
        Variant v = rs.value(i);
        return v.isNull() ? std::string() : cDatabase::DecodeText(v.toString());
    } catch (...) {
        return {};
    }
}
// T comes from the default alone, so the default's type fixes the type of the result:
// std::int32_t{-1} gives a 32-bit integer, 50.0 a double. The conversion runs inside the try,
// which is how a value that does not convert ends as the default.
template <class T, class F>
T valueOf(const dz::ado::Recordset& rs, int i, T def, F convert) {
    if (i < 0) return def;
    try {
        Variant v = rs.value(i);
        return v.isNull() ? def : convert(v);
    } catch (...) {
        return def;
    }
}

} // namespace

// Turns column names into positions once per recordset, so that a walk need not look names up
// again for each row. Positions are taken from the recordset itself because the queries differ:
// one reads the whole Members table, others select kMemberColumns. Columns with other names are
// passed over, and if a name came twice the later position would stand.
MembershipDatabase::MemberFields::MemberFields(const dz::ado::Recordset& rs) {
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const std::string name = rs.fieldName(i);
        auto is = [&](const char* wanted) { return dz::rt::textEqual(name, wanted); };
        if (is("MembershipNumber")) number = i;
        else if (is("FirstName")) first = i;
        else if (is("MiddleInitials")) initials = i;
        else if (is("LastName")) last = i;
        else if (is("KnownAs")) knownAs = i;
        else if (is("Handicap")) handicap = i;
        else if (is("EBUNumber")) ebu = i;
        else if (is("Active")) active = i;
    }
}

// Works the positions out afresh on each call, which suits a single look-up. A walk keeps them in
// fields_ and calls fillFromMemberRecord directly.
std::shared_ptr<cPlayerDetails> MembershipDatabase::PlayerFromMemberRecord(dz::ado::Recordset& rs) {
    return PlayerFromMemberRecord(rs, MemberFields(rs));
}

// Makes a new object each time, so the caller may keep the result. GetNextMember instead fills one
// record again and again.
std::shared_ptr<cPlayerDetails> MembershipDatabase::PlayerFromMemberRecord(dz::ado::Recordset& rs,
                                                                           const MemberFields& f) {
    auto p = std::make_shared<cPlayerDetails>();
    fillFromMemberRecord(*p, rs, f);
    return p;
}

// Overwrites a record that may still hold the row before, so a field set here must be set on every
// path, or the former member's value would show through. A row without a number gets -1, which
// GetNextPartnership takes as no member, and one without a handicap gets 50. With no current row
// it raises before touching p.
void MembershipDatabase::fillFromMemberRecord(cPlayerDetails& p, dz::ado::Recordset& rs, const MemberFields& f) {
    if (rs.Eof() || rs.Bof()) dz::com::raise(QelMembership::kLibraryName, "End of Record Set");
    p.MembershipNumber = valueOf(rs, f.number, std::int32_t{-1}, [](const Variant& v) { return v.toInt32(); });
    p.SetNameComponents(textOf(rs, f.first), textOf(rs, f.initials), textOf(rs, f.last));
    p.Alias = textOf(rs, f.knownAs);
    p.ParScore = valueOf(rs, f.handicap, 50.0, [](const Variant& v) { return v.toDouble(); });
    p.EBUNumber = textOf(rs, f.ebu);
    // The server names every member as one whose first name and surname
    // initial are shared (flag 2), whatever the stored flag says.
    p.UniquenessFlag = 2;
}

// Describes someone found in the EBU list but not among the active members. The membership number
// is therefore -1, which is how GetNextPartnership tells such a player from a member, and the
// handicap is the one set for unknown players.
std::shared_ptr<cPlayerDetails> MembershipDatabase::PlayerFromEBURecord(dz::ado::Recordset& rs) {
    auto p = std::make_shared<cPlayerDetails>();
    p->MembershipNumber = -1;
    p->SetNameComponents(cDatabase::GetTextField(rs, "FirstName", false, ""), "",
                         cDatabase::GetTextField(rs, "LastName", false, ""));
    // On first use settings() runs a query of its own, while rs is still open on its row.
    p->ParScore = settings().UnknownPlayerHandicap;
    p->EBUNumber = std::to_string(cDatabase::GetNumericField(rs, "EBUNumber", 0));
    p->UniquenessFlag = 4;
    return p;
}

// Looks in three places, and the first hit wins: an active member with this club number, an active
// member with it as EBU number, then the EBU list. If 1234 is one member's club number and
// another's EBU number, the first of them is returned. A number found nowhere is no error: the
// result is then a player made from defaultName, so callers need not test for null.
std::shared_ptr<cPlayerDetails> MembershipDatabase::FindMemberRecord(std::int32_t number,
                                                                      const std::string& defaultName) {
    cDatabase& d = db();
    DatabaseLevel level(d);
    // The number travels as a bound value: the look-up runs for each member
    // a list names, and its text stays the same, parsed once per connection.
    const Variant byNumber(number);
    auto rs = d.OpenRecordset(std::string("Select ") + kMemberColumns +
                                  " From Members Where Active <> 0 And MembershipNumber = ?",
                              {byNumber});
    if (!rs->Eof()) return PlayerFromMemberRecord(*rs);
    // Members holds the EBU number as text, so the number is compared as text here. The EBU list
    // below is asked with the numeric value again.
    rs = d.OpenRecordset(std::string("Select ") + kMemberColumns + " From Members Where Active <> 0 And EBUNumber = ?",
                         {Variant(cDatabase::SQLText(std::to_string(number)))});
    if (!rs->Eof()) return PlayerFromMemberRecord(*rs);
    rs = d.OpenRecordset("Select * From " + d.EBUMembersTable() + " Where EBUNumber = ?", {byNumber});
    if (!rs->Eof()) return PlayerFromEBURecord(*rs);
    rs.reset();
    auto p = std::make_shared<cPlayerDetails>();
    p->SetName(defaultName);
    return p;
}

// An unknown number raises no error: the player made from defaultName goes through the same
// formatting as a member found.
std::string MembershipDatabase::GetMemberName(std::int32_t memberNo, std::int16_t nameFormat,
                                              const std::string& defaultName) {
    return FindMemberRecord(memberNo, defaultName)->Name(nameFormat);
}

// ---------------------------------------------------------------------------
// Enumerations

void MembershipDatabase::EndGet() {
    // Comes first because db() raises if this object's walk was cut off, before anything is
    // closed: the database now open may be in use by a newer object. With nothing held the call
    // goes through and closes the database even if no walk was running, and the GetFirst methods
    // start from there.
    cDatabase& d = db();
    d.CloseDB(true);
    scoringLevels_ = 0;
    rs_.reset();
    fields_.reset();
    walk_ = Walk::None;
    // Pairs whose players are no longer members are retired once, when the
    // partnership enumeration that met them ends.
    if (orphans_) {
        // Moving out of an optional leaves it engaged, so the reset is needed too, or the next
        // EndGet would enter this block again. Both happen before the updates, so one that raises
        // is not tried a second time.
        std::set<std::int32_t> orphans = std::move(*orphans_);
        orphans_.reset();
        // The walk's recordset is gone by now, so no row changes under a reader. The set holds a
        // number once, so a former member met in five pairs costs one update, which retires all
        // five. The number is a 32-bit integer, so the text joined into the statement can hold
        // nothing but digits and a minus sign.
        for (std::int32_t n : orphans)
            d.Execute("Update Partnerships set Active = 0 where LowerPlayer = " + std::to_string(n) +
                      " Or HigherPlayer = " + std::to_string(n));
    }
}

// Ends any earlier walk, opens the database and takes the first row through GetNextMember. An
// empty table therefore gives false, with the database already closed again. walk_, fields_ and
// the generation are set before that call, as GetNextMember depends on them.
bool MembershipDatabase::GetFirstMember(std::int32_t& number, std::string& name, double& parScore,
                                        std::int16_t nameFormat) {
    EndGet();
    cDatabase& d = db();
    d.OpenDB();
    try {
        // Read only: the walk changes no row.
        auto& conn = d.connection();
        // The choice between all members and active ones is made here for the whole walk. The two
        // recordsets need not have their columns in the same order, so the positions are read from
        // the one just opened.
        rs_ = IncludeInactiveMembers
                  ? conn.OpenRecordset("Members", dz::ado::adOpenForwardOnly, dz::ado::adLockReadOnly,
                                       dz::ado::adCmdTableDirect)
                  : conn.OpenRecordset(std::string("Select ") + kMemberColumns + " From Members Where Active <> 0");
    } catch (...) {
        // walk_ is not set yet, so no later GetNextMember would come to close what OpenDB opened.
        // It has to be undone here before the error goes on.
        d.CloseDB(false);
        throw;
    }
    walk_ = Walk::Members;
    fields_.emplace(*rs_);
    holdLayer();
    return GetNextMember(number, name, parScore, nameFormat);
}

// Hands out the current row and then moves on, so between calls rs_ stands on the row to come.
// When no member walk is running, or the rows have run out, it returns false and leaves the
// outputs as they were. Reaching the end calls EndGet, so further calls give false until a new
// GetFirstMember.
bool MembershipDatabase::GetNextMember(std::int32_t& number, std::string& name, double& parScore,
                                       std::int16_t nameFormat) {
    checkLayer();
    if (walk_ != Walk::Members || !rs_) return false;
    if (rs_->Eof()) {
        EndGet();
        return false;
    }
    if (!fields_) fields_.emplace(*rs_);
    cPlayerDetails& p = walkRecord_;
    fillFromMemberRecord(p, *rs_, *fields_);
    // Built before any output is written, so if formatting raises, the caller's values are
    // unchanged and the walk still stands on this row.
    std::string text = p.Name(nameFormat);
    // Has to be read before MoveNext, while the row is current. A walk over active members alone
    // cannot meet a retired one, so the flag is then false without a look at the column. An empty
    // Active value counts as active.
    retired_ = IncludeInactiveMembers &&
               !valueOf(*rs_, fields_->active, true, [](const Variant& v) { return v.toBool(); });
    number = p.MembershipNumber;
    name = std::move(text);
    parScore = p.ParScore;
    rs_->MoveNext();
    return true;
}

bool MembershipDatabase::GetFirstPartnership(PairRow& row, std::int16_t nameFormat) {
    EndGet();
    // Comes after EndGet, which may still have pairs to retire from a partnership walk just broken
    // off. Done earlier, this would throw those numbers away.
    orphans_.emplace();
    cDatabase& d = db();
    d.OpenDB();
    try {
        rs_ = IncludeInactiveMembers ? d.OpenRecordset("Partnerships", dz::ado::adOpenForwardOnly, true)
                                     : d.OpenRecordset("Select * From Partnerships Where Active <> 0");
    } catch (...) {
        d.CloseDB(false);
        throw;
    }
    walk_ = Walk::Partnerships;
    holdLayer();
    return GetNextPartnership(row, nameFormat);
}

// Goes on until it meets a pair whose players are both members, so one call may pass over several
// rows. With rows 3-8, 3-12 and 5-9, and 12 no longer a member, the second call notes 12 and
// returns 5-9. A player found only in the EBU list has number -1 and counts as no member here. The
// numbers noted are acted on in EndGet, after the last row or when the caller stops.
bool MembershipDatabase::GetNextPartnership(PairRow& row, std::int16_t nameFormat) {
    checkLayer();
    if (walk_ != Walk::Partnerships || !rs_) return false;
    while (true) {
        if (rs_->Eof()) {
            EndGet();
            return false;
        }
        std::int32_t lower = cDatabase::GetNumericField(rs_, "LowerPlayer", -1);
        std::int32_t higher = cDatabase::GetNumericField(rs_, "HigherPlayer", -1);
        auto lowerRecord = FindMemberRecord(lower, "");
        auto higherRecord = FindMemberRecord(higher, "");
        if (lowerRecord->MembershipNumber < 0 || higherRecord->MembershipNumber < 0) {
            if (!orphans_) orphans_.emplace();
            // The number from the row is noted, not the one in the record, which is negative here
            // and would match no partnership.
            if (lowerRecord->MembershipNumber < 0) orphans_->insert(lower);
            if (higherRecord->MembershipNumber < 0) orphans_->insert(higher);
            rs_->MoveNext();
            continue;
        }
        cPartnership pair;
        // The columns fix which player is which, and this flag says who is named first: for
        // players 4 and 9 with the flag set, p1 is 9 and p2 is 4.
        bool higherFirst = cDatabase::GetNumericField(rs_, "HigherFirst", 0) != 0;
        pair.p1 = higherFirst ? higherRecord : lowerRecord;
        pair.p2 = higherFirst ? lowerRecord : higherRecord;
        pair.ParScore = cDatabase::GetNonIntegerField(rs_, "Handicap", 50.0);
        pair.KnownAs = cDatabase::GetTextField(rs_, "KnownAs", false, "");
        row.p1Number = pair.p1->MembershipNumber;
        row.p1Name = pair.p1->Name(nameFormat);
        row.p2Number = pair.p2->MembershipNumber;
        row.p2Name = pair.p2->Name(nameFormat);
        row.partnershipName = pair.Name(nameFormat, true, false);
        row.alternateName = pair.Name(nameFormat, true, true);
        row.parScore = pair.ParScore;
        // Moves on only after the last field has been read from the row, and leaves rs_ ready for
        // the next call.
        rs_->MoveNext();
        return true;
    }
}

bool MembershipDatabase::GetFirstEBURecord(std::string& ebuNumber, std::string& name, std::int16_t nameFormat) {
    EndGet();
    cDatabase& d = db();
    d.OpenDB();
    try {
        rs_ = d.OpenRecordset(d.EBUMembersTable(), dz::ado::adOpenForwardOnly, true);
    } catch (...) {
        d.CloseDB(false);
        throw;
    }
    walk_ = Walk::EBUList;
    holdLayer();
    // GetNextEBURecord takes the format as text and converts it itself, so the number is turned
    // into text for it.
    return GetNextEBURecord(ebuNumber, name, std::to_string(nameFormat));
}

bool MembershipDatabase::GetNextEBURecord(std::string& ebuNumber, std::string& name, const std::string& nameFormat) {
    checkLayer();
    if (walk_ != Walk::EBUList || !rs_) return false;
    if (rs_->Eof()) {
        EndGet();
        return false;
    }
    // Converted once there is a row to show. Text that is no number raises here, before an output
    // is written or the walk moves on.
    std::int16_t format = Variant(nameFormat).toInt16();
    // The list's names are shown as stored.
    auto raw = [&](const char* field) {
        Variant v = rs_->value(field);
        return v.isNull() ? std::string() : v.toString();
    };
    ebuNumber = raw("EBUNumber");
    // Format 10 puts the surname first with a comma, and any other value gives first name, space,
    // surname. An empty part leaves its separator in place.
    name = format == 10 ? raw("LastName") + ", " + raw("FirstName") : raw("FirstName") + " " + raw("LastName");
    rs_->MoveNext();
    return true;
}

dz::com::Ref<dz::com::Collection> MembershipDatabase::SearchEBUList(const std::string& givenName,
                                                                    const std::string& surname) {
    auto found = dz::com::makeObject<dz::com::Collection>();
    // Fetched outside the try, so an error about a walk cut off by a newer object still reaches
    // the caller. What goes wrong in the search itself is swallowed.
    cDatabase& d = db();
    // A search answers what it found so far, never an error.
    try {
        DatabaseLevel level(d);
        std::vector<dz::com::Variant> parameters;
        std::string sql = "Select * From " + d.EBUMembersTable() + " Where " +
                          cDatabase::NameIs("LastName", surname, parameters);
        // The surname is part of every search, the first name only when given. NameIs gets the
        // parameter list along with the value, and the two calls run in the order their conditions
        // stand in the statement. Keep that order when adding a condition.
        if (!givenName.empty()) sql += " And " + cDatabase::NameIs("FirstName", givenName, parameters);
        auto rs = d.OpenRecordset(sql, parameters);
        for (; !rs->Eof(); rs->MoveNext()) {
            auto e = dz::com::makeObject<EBUMembershipDetails>();
            e->EBUNumber = std::to_string(cDatabase::GetNumericField(rs, "EBUNumber", 0));
            e->FirstName = cDatabase::GetTextField(rs, "FirstName", false, "");
            e->LastName = cDatabase::GetTextField(rs, "LastName", false, "");
            e->CountyCode = cDatabase::GetTextField(rs, "CountyCode", false, "");
            e->Location = cDatabase::GetTextField(rs, "Location", false, "");
            // Added row by row, so if the third row fails, the two before it are still in the
            // answer.
            found->Add(Variant(dz::com::DispatchRef(e)));
        }
    } catch (...) {
    }
    return found;
}

// ---------------------------------------------------------------------------
// Settings

ParwellSettings& MembershipDatabase::settings() {
    // Read from the database on first use and kept, so later calls give the same object without a
    // query. If the table has no row, the object stays as it was made.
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
            // Brought into the 16-bit range before the cast: 40000 becomes 32767, where the bare
            // cast would give -25536.
            return static_cast<std::int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
        };
        s.MaxWeeks = whole("MaxWeeks", 0);
        s.MaxResults = whole("MaxResults", 0);
        double weighting = cDatabase::GetNonIntegerField(rs, "SamePartnerWeighting", 50);
        // Held between 0 and 1000, then rounded with halves going to the even number: 62.5 gives
        // 62, and 1200 gives 1000. The limits also make sure that the cast below fits 16 bits.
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
    // Built on the first call and then shared by all objects of the class; the language makes sure
    // that two threads cannot build it at once. The handlers therefore capture no object and are
    // given theirs as s.
    static const auto m = [] {
        ClassMembers<M> t("MembershipDatabase", QelMembership::kLibraryName);
        t.interfaces({Guid::fromString(QelMembership::kMembershipDatabaseIid),
                      Guid::fromString(QelMembership::kMembershipDatabaseIidV10),
                      Guid::fromString(QelMembership::kMembershipDatabaseIidV11),
                      Guid::fromString(QelMembership::kMembershipDatabaseIidV12),
                      Guid::fromString(QelMembership::kMembershipDatabaseIidV13)});
        // The walks look at this when they open their recordset, so a change made during a walk
        // does not alter which rows it gives.
        t.field("IncludeInactiveMembers", id::IncludeInactiveMembers, &M::IncludeInactiveMembers);
        t.rawGet("DatabaseExists", id::DatabaseExists, [](M& s, V& a) {
            // The temporary exists for the check in its constructor: any argument passed raises
            // 450. The same line stands in the other members that take none.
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
            // Two arguments are required and a third is allowed. Without the third, an unknown
            // number gives a player made from an empty name.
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
            // Captured by value, because the handler stays in the table long after memberWalk
            // itself has gone.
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
        t.rawMethod("FindMember", id::FindMember, [](M& s, V& a) {
            Args x(a, 1, 2);
            return Variant(s.FindMember(x.str(0), x.boolean(1, false)));
        });
        t.rawMethod("FindNearestMatches", id::FindNearestMatches, [](M& s, V& a) {
            Args x(a, 1, 1);
            return Variant(s.FindNearestMatches(x.str(0)));
        });
        t.rawMethod("AddNewMember", id::AddNewMember, [](M& s, V& a) {
            Args x(a, 3, 4);
            // A handicap left out reaches AddNewMember as -1.
            return Variant(s.AddNewMember(x.str(0), x.str(1), x.str(2), x.dbl(3, -1)));
        });
        t.rawMethod("AddRegularPair", id::AddRegularPair, [](M& s, V& a) {
            Args x(a, 2, 2);
            return Variant(s.AddRegularPair(x.i32(0), x.i32(1)));
        });
        t.rawMethod("IsRegularPair", id::IsRegularPair, [](M& s, V& a) {
            Args x(a, 4, 4);
            std::string alias;
            double par = 0;
            bool regular = s.IsRegularPair(x.i32(0), x.i32(1), alias, par);
            // Written whatever the answer is, unlike in the walks: for a pair that is not regular
            // the caller's variables are overwritten too, with empty text and 0 unless
            // IsRegularPair set something else.
            x.out(2, Variant(alias));
            x.out(3, Variant(par));
            return Variant(regular);
        });
        t.rawMethod("GetNameAndEBUNumber", id::GetNameAndEBUNumber, [](M& s, V& a) {
            Args x(a, 3, 4);
            std::string ebu;
            std::string name = s.GetNameAndEBUNumber(x.i32(0), x.i16(1), ebu, x.str(3, ""));
            x.out(2, Variant(ebu));
            return Variant(name);
        });
        t.rawMethod("GetEBUNoAndNames", id::GetEBUNoAndNames, [](M& s, V& a) {
            Args x(a, 4, 4);
            std::string first, initials, last;
            std::string ebu = s.GetEBUNoAndNames(x.i32(0), first, initials, last);
            x.out(1, Variant(first));
            x.out(2, Variant(initials));
            x.out(3, Variant(last));
            return Variant(ebu);
        });
        t.rawMethod("SetEBUNumber", id::SetEBUNumber, [](M& s, V& a) {
            Args x(a, 2, 2);
            s.SetEBUNumber(x.i32(0), x.str(1));
            return Variant();
        });
        t.rawMethod("GetPairName", id::GetPairName, [](M& s, V& a) {
            Args x(a, 5, 7);
            return Variant(s.GetPairName(x.i32(0), x.str(1), x.i32(2), x.str(3), x.i16(4), x.boolean(5, true),
                                         x.boolean(6, false)));
        });
        t.rawMethod("DeleteMember", id::DeleteMember, [](M& s, V& a) {
            Args x(a, 1, 1);
            s.DeleteMember(x.i32(0));
            return Variant();
        });
        t.rawMethod("DeletePair", id::DeletePair, [](M& s, V& a) {
            Args x(a, 2, 2);
            s.DeletePair(x.i32(0), x.i32(1));
            return Variant();
        });
        t.rawMethod("WasClubEverCalled", id::WasClubEverCalled, [](M& s, V& a) {
            Args x(a, 1, 1);
            return Variant(s.WasClubEverCalled(x.str(0)));
        });
        t.rawMethod("GetHandicap", id::GetHandicap, [](M& s, V& a) {
            Args x(a, 1, 1);
            return Variant(s.GetHandicap(x.i32(0)));
        });
        t.rawMethod("SetHandicap", id::SetHandicap, [](M& s, V& a) {
            Args x(a, 2, 2);
            s.SetHandicap(x.i32(0), x.dbl(1));
            return Variant();
        });
        t.rawMethod("SetPairHandicap", id::SetPairHandicap, [](M& s, V& a) {
            Args x(a, 3, 3);
            s.SetPairHandicap(x.i32(0), x.i32(1), x.dbl(2));
            return Variant();
        });
        auto pairWalk = [](bool first) {
            return [first](M& s, V& a) {
                // All eight arguments must be present although the first seven are outputs,
                // because the format is read from the last position. When the walk ends those
                // seven keep the caller's values.
                Args x(a, 8, 8);
                std::int16_t format = x.i16(7);
                PairRow row;
                bool more = first ? s.GetFirstPartnership(row, format) : s.GetNextPartnership(row, format);
                if (more) {
                    x.out(0, Variant(row.p1Number));
                    x.out(1, Variant(row.p1Name));
                    x.out(2, Variant(row.p2Number));
                    x.out(3, Variant(row.p2Name));
                    x.out(4, Variant(row.partnershipName));
                    x.out(5, Variant(row.alternateName));
                    x.out(6, Variant(row.parScore));
                }
                return Variant(more);
            };
        };
        t.rawMethod("GetFirstPartnership", id::GetFirstPartnership, pairWalk(true));
        t.rawMethod("GetNextPartnership", id::GetNextPartnership, pairWalk(false));
        t.rawMethod("SetCompetition", id::SetCompetition, [](M& s, V& a) {
            Args x(a, 10, 11);
            // Runs the same method as SetCompetitionEx with three values filled in: two flags as
            // false and the text EBU. The caller's later arguments therefore sit further left than
            // there: argument 5 here is argument 7 in SetCompetitionEx, and argument 8 is argument
            // 11.
            return Variant(s.SetCompetitionEx(x.str(0), x.date(1), x.boolean(2), x.i16(3), x.i16(4), false, false,
                                              x.i16(5), x.i16(6), x.i16(7), "EBU", x.i16(8), x.boolean(9),
                                              x.i16(10, 0)));
        });
        t.rawMethod("SetCompetitionEx", id::SetCompetitionEx, [](M& s, V& a) {
            Args x(a, 13, 14);
            return Variant(s.SetCompetitionEx(x.str(0), x.date(1), x.boolean(2), x.i16(3), x.i16(4), x.boolean(5),
                                              x.boolean(6), x.i16(7), x.i16(8), x.i16(9), x.str(10), x.i16(11),
                                              x.boolean(12), x.i16(13, 0)));
        });
        t.rawMethod("UpdateResult", id::UpdateResult, [](M& s, V& a) {
            Args x(a, 9, 10);
            // The value is dropped but the conversion still counts: an argument that cannot be
            // read as a boolean raises 13 here, before anything is updated.
            x.boolean(1); // the competition's own row says whether it is individual
            s.UpdateResult(x.i32(0), x.i32(2), x.str(3), x.i32(4), x.str(5), x.dbl(6), x.dbl(7), x.i16(8),
                           x.dbl(9, -1));
            return Variant();
        });
        t.rawMethod("AddMasterPoints", id::AddMasterPoints, [](M& s, V& a) {
            Args x(a, 8, 8);
            s.AddMasterPoints(x.i32(0), x.i16(1), x.i32(2), x.str(3), x.i32(4), x.str(5), x.dbl(6), x.i32(7));
            return Variant();
        });
        t.rawMethod("NoteCompetitorResult", id::NoteCompetitorResult, [](M& s, V& a) {
            Args x(a, 7, 8);
            // The last argument may be left out and then arrives as -1, as in UpdateResult.
            s.NoteCompetitorResult(x.i32(0), x.i32(1), x.str(2), x.i32(3), x.str(4), x.dbl(5), x.dbl(6),
                                   x.dbl(7, -1));
            return Variant();
        });
        t.rawMethod("EndResultUpdate", id::EndResultUpdate, [](M& s, V& a) {
            Args x(a, 1, 1);
            s.EndResultUpdate(x.i32(0));
            return Variant();
        });
        t.rawMethod("RecalculateAllHandicaps", id::RecalculateAllHandicaps, [](M& s, V& a) {
            Args(a, 0, 0);
            s.RecalculateAllHandicaps();
            return Variant();
        });
        t.rawMethod("CalculateHandicaps", id::CalculateHandicaps, [](M& s, V& a) {
            Args x(a, 5, 5);
            return Variant(dz::com::DispatchRef(
                s.CalculateHandicaps(x.i32(0), x.i32(1), x.str(2), x.date(3), x.boolean(4))));
        });
        t.rawGet("ParwellOptions", id::ParwellOptions, [](M& s, V& a) {
            Args(a, 0, 0);
            return Variant(dz::com::DispatchRef(s.ParwellOptions()));
        });
        t.rawPut("ParwellOptions", id::ParwellOptions, [](M& s, V& a) {
            Args x(a, 1, 1);
            // The caller's object is passed through settingsFrom, and what that returns is what
            // the database object is given.
            s.setParwellOptions(settingsFrom(x.value(0).toObject()));
            return Variant();
        });
        t.rawMethod("CheckMembershipID", id::CheckMembershipID, [](M& s, V& a) {
            Args x(a, 4, 4);
            // Stays without a value when CheckMembershipID has nothing to say about retirement.
            // The fourth argument is then not written, and the caller keeps what was in it.
            std::optional<bool> retired;
            std::int32_t answer = s.CheckMembershipID(x.i32(0), x.str(1), x.dbl(2), retired);
            if (retired) x.out(3, Variant(*retired));
            return Variant(answer);
        });
        t.rawMethod("IsValidMemberID", id::IsValidMemberID, [](M& s, V& a) {
            Args x(a, 1, 1);
            return Variant(s.IsValidMemberID(x.i32(0)));
        });
        t.rawGet("ParwellDisabled", id::ParwellDisabled, [](M& s, V& a) {
            Args(a, 0, 0);
            return Variant(s.ParwellDisabled());
        });
        t.rawPut("ParwellDisabled", id::ParwellDisabled, [](M& s, V& a) {
            s.setParwellDisabled(Args(a, 1, 1).boolean(0));
            return Variant();
        });
        t.rawGet("MembersEmailAddress", id::MembersEmailAddress, [](M& s, V& a) {
            Args x(a, 1, 1);
            return Variant(s.MembersEmailAddress(x.i32(0)));
        });
        t.rawGet("AllEmailAddresses", id::AllEmailAddresses, [](M& s, V& a) {
            Args(a, 0, 0);
            return Variant(dz::com::DispatchRef(s.AllEmailAddresses()));
        });
        t.rawGet("PlayersStratum", id::PlayersStratum, [](M& s, V& a) {
            Args x(a, 1, 1);
            return Variant(s.PlayersStratum(x.i32(0)));
        });
        t.rawPut("PlayersStratum", id::PlayersStratum, [](M& s, V& a) {
            // A property with an index: the player's number comes first and the new value last.
            Args x(a, 2, 2);
            s.setPlayersStratum(x.i32(0), x.i16(1));
            return Variant();
        });
        t.rawMethod("EnteredNumberToClubNumber", id::EnteredNumberToClubNumber, [](M& s, V& a) {
            Args x(a, 1, 1);
            return Variant(s.EnteredNumberToClubNumber(x.i32(0)));
        });
        t.rawMethod("SearchEBUList", id::SearchEBUList, [](M& s, V& a) {
            Args x(a, 2, 2);
            return Variant(dz::com::DispatchRef(s.SearchEBUList(x.str(0), x.str(1))));
        });
        t.rawMethod("GetFirstEBURecord", id::GetFirstEBURecord, [](M& s, V& a) {
            Args x(a, 3, 3);
            std::string ebu, name;
            bool more = s.GetFirstEBURecord(ebu, name, x.i16(2));
            if (more) {
                x.out(0, Variant(ebu));
                x.out(1, Variant(name));
            }
            return Variant(more);
        });
        t.rawMethod("GetNextEBURecord", id::GetNextEBURecord, [](M& s, V& a) {
            Args x(a, 3, 3);
            std::string ebu, name;
            // Passed on as text, unlike in GetFirstEBURecord above. There a format that is no
            // number raises while the arguments are read; here it raises only if a row is left,
            // and the end of the list still answers false.
            bool more = s.GetNextEBURecord(ebu, name, x.str(2));
            if (more) {
                x.out(0, Variant(ebu));
                x.out(1, Variant(name));
            }
            return Variant(more);
        });
        t.rawMethod("findMemberByNumber", id::findMemberByNumber, [](M& s, V& a) {
            Args x(a, 4, 5);
            std::string ebu, name;
            std::int32_t n = s.findMemberByNumber(x.i32(0), x.i16(1), ebu, name, x.str(4, ""));
            // Both outputs are written whatever number comes back, so for a player not found the
            // caller's former values do not survive.
            x.out(2, Variant(ebu));
            x.out(3, Variant(name));
            return Variant(n);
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
