// Recovery: rebuilds the club file (a fresh copy of the pro-forma) from an
// old database file, table by table and column by column by name, giving the
// three counters new values and translating the references to them.
//
// The old file is opened read-only: recovery never writes to it. Letter
// codes of old competitions become the competition flags. The copy
// runs in one transaction on the fresh file, so a recovery that fails leaves
// the fresh file as empty as it was, never half filled.
#include "data/cDatabase.h"

#include "data/src/DataInternal.h"
#include "platform/forms/MsgBox.h"
#include "shared/Registry.h"

#include <map>

using namespace dataimpl;
namespace ado = dz::ado;
using dz::com::Variant;

namespace {

std::string lowerCopy(std::string_view s) {
    std::string r(s);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 may be.
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

} // namespace

// Spec is "Table" or "Table:KeyColumn". With a key column the result maps NumberKey of each old
// key to the key the fresh row received; without one it is nullopt. RemapField names a column
// whose old numbers are translated through IDMap, a map returned by an earlier call.
std::optional<KeyMap> cDatabase::RecoverTable(std::string_view Spec, std::string_view Defaults,
                                              std::string_view RemapField, const KeyMap& IDMap) {
    logLine("Recovering " + std::string(Spec));
    std::string table = dz::rt::Trim(Spec), keyColumn;
    bool hasKey = false;
    if (auto colon = Spec.find(':'); colon != std::string_view::npos) {
        table = dz::rt::Trim(Spec.substr(0, colon));
        keyColumn = dz::rt::Trim(Spec.substr(colon + 1));
        hasKey = true;
    }
    std::map<std::string, std::string> defaults; // lower-case name -> value
    if (!dz::rt::Trim(Defaults).empty()) {
        std::string list(Defaults);
        size_t pos = 0;
        // Splits "Disabled=0,NatCode=EBU" at commas, then each item at its first equals sign, so a
        // value cannot contain a comma. A trailing comma leaves an empty last item, which raises.
        while (pos <= list.size()) {
            size_t comma = list.find(',', pos);
            if (comma == std::string::npos) comma = list.size();
            std::string item = list.substr(pos, comma - pos);
            size_t eq = item.find('=');
            if (eq == std::string::npos) dz::com::raise("Recovery", "Illegal defaults setting");
            defaults[lowerCopy(dz::rt::Trim(item.substr(0, eq)))] = dz::rt::Trim(item.substr(eq + 1));
            pos = comma + 1;
        }
    }

    // Rows already in the fresh table go first, so that they do not mix with the recovered ones.
    Execute("Delete from " + table);
    auto fresh = OpenRecordset(table, ado::adOpenDynamic, true);
    auto old = oldConn_->OpenRecordset(table, ado::adOpenForwardOnly, ado::adLockReadOnly, ado::adCmdTableDirect);

    std::vector<std::string> freshColumns;
    for (int i = 0; i < fresh->fieldCount(); ++i) freshColumns.push_back(fresh->fieldName(i));
    // A Qualifinal column marks a file whose one-time conversions are done. The flag is cleared
    // before letterCodes is worked out, and RecoverData tests it again after the last table.
    if (iequals(table, "Competitions") && old->hasField("Qualifinal")) conversionsDue_ = false;
    // An old file's competition letter codes have no column in the fresh
    // file: they are turned into the flags here, as the upgrade does in place.
    bool letterCodes = iequals(table, "Competitions") && conversionsDue_ && old->hasField("ExternalType");

    KeyMap map;
    while (!old->Eof()) {
        fresh->AddNew();
        std::optional<Variant> oldKey;
        // The fresh layout drives the copy: a column found only in the old file is dropped, and
        // one found only in the fresh file gets its default, or is left unset if none is given.
        for (const auto& column : freshColumns) {
            if (old->hasField(column)) {
                Variant value = old->value(column);
                if (hasKey && iequals(column, keyColumn)) {
                    oldKey = value;
                    // The old key is remembered but not written, so the new row gets a number of
                    // its own.
                    continue;
                }
                if (!RemapField.empty() && iequals(column, RemapField)) {
                    // If old competition 17 became 3, IDMap holds "N17" -> 3 and a row referring
                    // to 17 is stored with 3. A value that is no number leaves the key empty and
                    // raises like an unknown one, which ends the whole recovery.
                    std::string key;
                    try {
                        key = NumberKey(value.toInt32());
                    } catch (const dz::com::Error&) {
                        key.clear();
                    }
                    auto it = IDMap.find(key);
                    if (key.empty() || it == IDMap.end())
                        dz::com::raise("Recover", "A row of " + table + " refers to " + std::string(RemapField) + " " +
                                                      (value.isNull() ? std::string("Null") : value.toString()) +
                                                      ", which the old file does not hold.");
                    value = Variant(it->second);
                }
                fresh->setValue(column, value);
            } else if (auto d = defaults.find(lowerCopy(column)); d != defaults.end()) {
                fresh->setValue(column, Variant(d->second));
            }
        }
        // Runs after the column loop so that the flags replace defaults such as IsTeams=0. Code
        // "ST" sets IsSwiss, IsTeams and IsExternal, and ScoringMethod 1.
        if (letterCodes) {
            std::string code = cDatabase::GetTextField(*old, "ExternalType", true, "");
            if (!code.empty()) applyExternalType(*fresh, code);
        }
        fresh->Update();
        if (hasKey) {
            if (!oldKey || oldKey->isNull()) dz::com::raise("Recover", "ID field not found in old record");
            // The new key is read only after Update has stored the row.
            map[NumberKey(oldKey->toInt32())] = fresh->value(keyColumn).toInt32();
        }
        old->MoveNext();
    }
    old->Close();
    fresh->Close();
    if (!hasKey) return std::nullopt;
    return map;
}

// Returns true once everything is committed. On a database error it undoes the copy, closes what
// it opened, shows the message and returns false.
bool cDatabase::RecoverData(std::string_view OldDatabaseFile) {
    bool levelTaken = false;
    bool transaction = false;
    try {
        oldConn_ = std::make_unique<ado::Connection>();
        oldConn_->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + ado::quoteConnectionValue(OldDatabaseFile) +
                           ";Mode=Read",
                       "", "", -1);
        // Makes OpenDB run the schema upgrade on the fresh file, so its columns are current before
        // RecoverTable lists them.
        NewDatabase();
        OpenDB();
        // Set only after OpenDB returns, because a failed open gives back its own level and must
        // not be closed a second time below.
        levelTaken = true;
        std::string governingBody = Registry::GetRegString(dz::reg::HKEY_CURRENT_USER,
                                                           "Software\\Hobbleton\\Dozadi\\Rostery", "Governing Body",
                                                           "EBU");
        conversionsDue_ = true;

        connection().BeginTrans();
        transaction = true;
        const KeyMap none;
        RecoverTable("ClubNames:ClubID", "Affiliation=" + governingBody, "", none);
        RecoverTable("ClubPolicies", "", "", none);
        // Competitions must come before MasterPoints and Results, whose references are translated
        // with the map it returns.
        KeyMap competitions = RecoverTable("Competitions:ID",
                                           "IsTeams=0,IsSwiss=0,IsExternal=0,Qualifinal=0,NatCode=EBU", "", none)
                                  .value_or(KeyMap{});
        RecoverTable("ParwellSettings", "Disabled=0", "", none);
        RecoverTable("MasterPoints:ID", "Colour=-1,SessionNo=-1", "CompetitionID", competitions);
        RecoverTable("Members", "", "", none);
        RecoverTable("Partnerships", "", "", none);
        RecoverTable("Results", "", "Competition", competitions);
        RecoverTable("Settings", "", "", none);
        // FixMasterPointColours divides Colour 1 awards by four, so 8 becomes 2; running it on a
        // file already converted would shrink them again.
        if (conversionsDue_) {
            FixMasterPointColours();
            ConvertExternalTypes();
        }
        FillAwardColours();
        SetNameUniquenessFlags("");
        connection().CommitTrans();
        transaction = false;
        oldConn_->Close();
        oldConn_.reset();
        CloseDB(false);
        return true;
    } catch (const dz::com::Error& e) {
        // The rollback comes before CloseDB, while the connection still exists, and both come
        // before the message box, so no transaction stays open while the user reads it.
        if (transaction && conn_ && conn_->isOpen() && conn_->transactionLevel() > 0) conn_->RollbackTrans();
        if (oldConn_) {
            oldConn_->Close();
            oldConn_.reset();
        }
        if (levelTaken) CloseDB(false);
        dz::forms::MsgBox(e.description(), dz::forms::vbOKOnly | dz::forms::vbExclamation, "Database Recovery Error");
        return false;
    }
}
