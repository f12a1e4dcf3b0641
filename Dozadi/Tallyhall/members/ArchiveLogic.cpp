/*
 * Copies the club database out to an archive, puts an archive back in its place, or merges an
 * archive's members and partnerships into it. Archive and restore both refuse the database's own
 * path and remember the chosen file before they copy. Restore checks the archive first and closes
 * the program's connections only when it is accepted. Synchronising keeps the club database open
 * and runs as one transaction, with Merge deciding row by row whether to add, update, reactivate
 * or retire. Database errors end in a message box and a false result.
 */
#include "Tallyhall/members/ArchiveLogic.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/globals/Globals.h"
#include "platform/ado/Ado.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

using namespace dz::forms;

namespace {

constexpr const char* kCrLf = "\r\n";
// Counts archive members merged before the forced failure; a negative value switches it off, and 0
// fails before the first member.
int g_failAfterMembers = -1;

std::string num(std::int32_t n) { return std::to_string(n); }

std::string slashesToBackslashes(std::string_view path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// True when the file is a database holding a Members table; read only, so
// that a mis-picked file is neither changed nor upgraded.
bool IsClubDatabaseFile(std::string_view path) {
    // A file that cannot be opened or listed as a database raises an error here, which counts as
    // "not a club database" and is not reported further.
    try {
        dz::ado::Connection conn;
        // The path is quoted because a semicolon in it would otherwise end the value within the
        // connection string.
        conn.Open("Data Source=" + dz::ado::quoteConnectionValue(path) + ";Mode=Read");
        for (const std::string& table : conn.tables())
            if (dz::rt::textEqual(table, "Members")) return true;
    } catch (const dz::com::Error&) {
    }
    return false;
}

} // namespace

std::string DefaultArchivePath() {
    std::string path = Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Last Archive", "");
    if (!path.empty()) return path;
    std::string name = cDatabase::DatabaseFileName;
    // The position counts from 1, with 0 for not found. For "Club.mdb" it is 5, so the first four
    // characters are kept, ".bak" is added and whatever follows the extension is appended, giving
    // "Club.bak". A name without the extension stays as it is.
    const std::size_t at = dz::rt::InStr(name, ".mdb", true);
    if (at > 0) name = name.substr(0, at - 1) + ".bak" + name.substr(at - 1 + 4);
    return BridgeShares::AppendToPath(LastFolder, name);
}

void StoreLastArchive(std::string_view path) {
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Last Archive", path);
}

ArchiveDialogSetup ArchiveDialogFor(std::string_view defaultPath, bool forArchive) {
    ArchiveDialogSetup setup;
    setup.initDir = BridgeShares::ParentFolder(defaultPath);
    // What remains after the folder is the file name. If the folder of "C:\Club\Club.bak" comes
    // back as "C:\Club", the rest is "\Club.bak" and the next line drops the separator. The size
    // test yields an empty name when nothing follows the folder.
    std::string rest(defaultPath.size() > setup.initDir.size() ? defaultPath.substr(setup.initDir.size()) : "");
    if (!rest.empty() && (rest[0] == ':' || rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
    setup.fileName = rest;
    const std::string ext = dz::rt::LCase(dz::rt::Right(rest, 4));
    // The filter index counts from 1 in the order of kArchiveFilter, so the two must change
    // together. When restoring, "Club.mdb" selects 2 and "Club.old" selects 3.
    if (forArchive || ext == ".bak") {
        setup.filterIndex = 1;
        setup.defaultExt = ".bak";
    } else if (ext == ".mdb") {
        setup.filterIndex = 2;
        setup.defaultExt = ".mdb";
    } else {
        setup.filterIndex = 3;
        setup.defaultExt = ".mdb";
    }
    return setup;
}

bool IsTheDatabaseItself(std::string_view path) {
    return dz::rt::textEqual(slashesToBackslashes(path), slashesToBackslashes(g_cDatabase->DatabaseFilePath()));
}

bool ArchiveDatabase(std::string_view path) {
    // Both questions concern a file that is already there, so a new path goes straight to the
    // copy. The self check comes first, so the user is never asked to overwrite the live database.
    if (dz::fs::fileExists(path)) {
        if (IsTheDatabaseItself(path)) {
            MsgBox("You cannot archive the database onto itself.", vbExclamation, "Illegal Archive Destination");
            return false;
        }
        if (MsgBox("Archive file " + std::string(path) + " already exists.  " + "Do you want to overwrite it?",
                   vbQuestion | vbYesNo, "Overwrite file?") == vbNo)
            return false;
    }
    // Stored before the copy is tried, so the dialogs offer this path again even after a failed
    // archive, but not after a refusal above.
    StoreLastArchive(path);
    try {
        dz::ado::copyDatabase(g_cDatabase->DatabaseFilePath(), path);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbInformation, "Database Archive Failed");
        return false;
    }
    MsgBox("Database successfully archived to " + std::string(path), vbInformation, "Database Archived");
    return true;
}

bool RestoreDatabase(std::string_view path) {
    if (IsTheDatabaseItself(path)) {
        MsgBox("You cannot recover the database using itself.", vbExclamation, "Illegal Archive Selected");
        return false;
    }
    StoreLastArchive(path);
    // A journal a crashed writer left beside the archive is settled on a
    // private copy: a read-only look at the archive could not play it back,
    // and the archive itself stays as the user keeps it.
    std::optional<dz::ado::SettledDatabase> archive;
    try {
        archive.emplace(path);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description() + kCrLf + kCrLf + "The database has not been changed.", vbExclamation,
               "Database Recovery Failed");
        return false;
    }
    // Checked while the program's connections are still open, so a refused file leaves the running
    // program as it was.
    if (!IsClubDatabaseFile(archive->path())) {
        MsgBox(std::string(path) + " is not a club membership database." + kCrLf + kCrLf +
                   "The database has not been changed.",
               vbExclamation, "Database Recovery Failed");
        return false;
    }
    try {
        // The program's own connections let go first; the archive is then
        // written into the club file through SQLite, so that a journal a
        // crashed writer left beside it is settled before the copy and
        // another program holding the file sees one more commit.
        g_cDatabase->CloseDB(true);
        if (g_Membership) g_Membership->CloseDatabase();
        dz::ado::restoreDatabase(archive->path(), g_cDatabase->DatabaseFilePath());
        // An archive of an older layout is brought up to date now, not at
        // the next start.
        g_cDatabase->NewDatabase();
        {
            DatabaseLevel level(*g_cDatabase);
        }
        // The policies held in memory came from the replaced database and have to be read again,
        // when there are any.
        if (g_cPolicies) g_cPolicies->Read();
    } catch (const dz::com::Error& e) {
        // Unlike the earlier messages, this one does not say that the database is unchanged: the
        // error may have come after the copy was written.
        MsgBox(e.description(), vbInformation, "Database Recovery Failed");
        return false;
    }
    return true;
}

void setSynchroniseFailureForTesting(int afterMembers) { g_failAfterMembers = afterMembers; }

namespace {

// Applies one archive row at a time to the club database. It opens no transaction of its own and
// relies on the one SynchroniseDatabase holds.
struct Merge {
    cDatabase& db;
    bool updateExisting;
    bool retireMissing;

    void member(dz::ado::Recordset& archive) {
        const std::int32_t number = cDatabase::GetNumericField(archive, "MembershipNumber", 0);
        const std::string n = num(number);
        // A Null Active reads as -1 and so counts as active. An inactive archive member is never
        // added; the club's own row is retired with retireMissing and otherwise left alone.
        if (cDatabase::GetNumericField(archive, "Active", -1) == 0) {
            if (retireMissing) db.Execute("Update Members Set Active = 0 where MembershipNumber = " + n);
            return;
        }
        auto current = db.OpenRecordset("Select * from Members Where MembershipNumber = " + n, dz::ado::adOpenDynamic);
        if (current->Eof()) {
            current->AddNew();
            current->setValue("MembershipNumber", dz::com::Variant(number));
        } else if (!updateExisting) {
            // The recordset is closed before a statement updates the row it stands on. Only Active
            // changes here; the club's own details stay.
            current->Close();
            db.Execute("Update Members Set Active = 1 where MembershipNumber = " + n);
            return;
        }
        // The number identifies the row and is already set, and the uniqueness flag depends on the
        // other names in the club, so it is recomputed after the merge. A non-Null Active is
        // copied with the other columns, which makes an updated member active again.
        copyColumns(archive, *current, {"membershipnumber", "uniquenessflag"}, "");
        current->Update();
    }

    void partnership(dz::ado::Recordset& archive) {
        const std::int32_t lower = cDatabase::GetNumericField(archive, "LowerPlayer", 0);
        const std::int32_t higher = cDatabase::GetNumericField(archive, "HigherPlayer", 0);
        const std::string where = "Where LowerPlayer = " + num(lower) + " and HigherPlayer = " + num(higher);
        if (cDatabase::GetNumericField(archive, "Active", -1) == 0) {
            if (retireMissing) db.Execute("Update Partnerships Set Active = 0 " + where);
            return;
        }
        const std::string select = "Select * from Partnerships " + where;
        auto current = db.OpenRecordset(select, dz::ado::adOpenDynamic);
        if (current->Eof()) {
            current->Close();
            // This inner catch keeps one rejected pair from undoing the whole merge. The new row
            // is inserted with its key alone and then reopened, so that the copy below can fill in
            // the other columns.
            try {
                db.Execute("Insert into Partnerships (LowerPlayer, HigherPlayer) Values (" + num(lower) + ", " +
                           num(higher) + ")");
                current = db.OpenRecordset(select, dz::ado::adOpenDynamic);
            } catch (const dz::com::Error&) {
                return; // a partnership that cannot be added is skipped
            }
            if (current->Eof()) return;
        } else if (!updateExisting) {
            current->Close();
            db.Execute("Update Partnerships Set Active = 1 " + where);
            return;
        }
        // KnownAs is the one column where a Null in the archive clears the club's text; a Null in
        // another column leaves the club's value standing.
        copyColumns(archive, *current, {"lowerplayer", "higherplayer"}, "knownas");
        current->Update();
    }

    // Copies the archive row's non-Null values into the current row, column by
    // column of the same name; emptyWhenNull takes the empty text for Null.
    // Columns the club database does not have are left out.
    static void copyColumns(dz::ado::Recordset& from, dz::ado::Recordset& to, std::initializer_list<const char*> skip,
                            std::string_view emptyWhenNull) {
        for (int i = 0; i < from.fieldCount(); ++i) {
            const std::string name = from.fieldName(i);
            const std::string lower = dz::rt::LCase(name);
            // The column name is lowered before comparing, so names in the skip list and in
            // emptyWhenNull must be given in lower case.
            if (std::any_of(skip.begin(), skip.end(), [&](const char* s) { return lower == s; })) continue;
            if (!to.hasField(name)) continue;
            const dz::com::Variant value = from.value(i);
            if (value.isNull() || value.isEmpty()) {
                if (!emptyWhenNull.empty() && lower == emptyWhenNull) to.setValue(name, dz::com::Variant(""));
                continue;
            }
            to.setValue(name, value);
        }
    }
};

} // namespace

bool SynchroniseDatabase(std::string_view path, bool updateExisting, bool retireMissing) {
    // Declared outside the try block so that the handler can still close it. The transaction is
    // declared inside, so an error ends it uncommitted before the handler runs and the message
    // appears.
    cDatabase archive;
    try {
        DatabaseTransaction tx(*g_cDatabase);
        // Everything is retired first, and the merge then reactivates what the archive holds as
        // active. With club members 1, 2 and 3 and an archive holding 1 and 2 as active, only 3
        // ends up retired.
        if (retireMissing) {
            g_cDatabase->Execute("Update Members Set Active = 0");
            g_cDatabase->Execute("Update Partnerships Set Active = 0");
        }
        archive.OpenExternal(path);
        Merge merge{*g_cDatabase, updateExisting, retireMissing};
        int members = 0;
        // Members go before partnerships, so a pair that includes a newly added member finds that
        // member's row in place.
        for (auto rs = archive.OpenRecordset("Members", dz::ado::adOpenForwardOnly, true); !rs->Eof(); rs->MoveNext()) {
            // Tested before the merge of each member: with a setting of 2, two members are merged
            // and the third raises the error. An archive with just two members does not trigger
            // it.
            if (g_failAfterMembers >= 0 && members == g_failAfterMembers)
                throw dz::com::Error(dz::com::vbObjectError, "Tallyhall", "Forced failure");
            merge.member(*rs);
            ++members;
        }
        for (auto rs = archive.OpenRecordset("Partnerships", dz::ado::adOpenForwardOnly, true); !rs->Eof();
             rs->MoveNext())
            merge.partnership(*rs);
        archive.CloseDB(true);
        // Needs the final set of members, so it follows the merge; being ahead of the commit, it
        // is undone along with the rest on failure.
        g_cDatabase->SetNameUniquenessFlags("");
        tx.Commit();
    } catch (const dz::com::Error& e) {
        archive.CloseDB(true);
        MsgBox(e.description() + kCrLf + kCrLf + "The membership records have not been changed.", vbExclamation,
               "Synchronisation Failed");
        return false;
    }
    MsgBox("Membership records have been synchronised.", vbInformation, "Synchronisation Complete");
    return true;
}
