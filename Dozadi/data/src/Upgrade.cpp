// The schema upgrade: brings a club file of any earlier layout to the
// current one the first time a database object opens it.
//
// The whole pass (the table it creates, every column change, the one-time
// conversions and the filling of award colours) runs in one transaction:
// the conversions are done exactly when the column that marks them done is
// added, and a pass that fails leaves the file as it was. Messages about
// single failed column changes are shown once the pass is over, so that no
// write lock is held while a message waits for the user.
#include "data/cDatabase.h"

#include "data/src/DataInternal.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/Conversion.h"
#include "shared/Registry.h"

using namespace dataimpl;
namespace ado = dz::ado;
using dz::com::Variant;

namespace {

const char* const kRostery = "Software\\Hobbleton\\Dozadi\\Rostery";

using Messages = std::vector<std::pair<std::string, std::pair<std::string, int>>>; // title, (text, buttons)

std::string layoutLimitText() {
    const char* lines[] = {
        "Your database has reached the maximum number of field updates. This is "
        "a limitation of Microsoft Access databases. If you have Microsoft Access "
        "installed on your computer you can fix the problem as follows:",
        "",
        "1. Close the Tallyhall application.",
        "2. Start Microsoft Access and open your Club Membership ",
        "    Database file.",
        "3. Click on the \"Tools\" menu and choose \"Database Utilities...\"",
        "    then \"Compact and Repair Database\"",
        "",
        "If you do not have Microsoft Access, please contact your supplier of the "
        "Brannock Fernhollow, who should be able to help you fix your "
        "database.",
    };
    std::string text;
    for (size_t i = 0; i < std::size(lines); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}

// The tables every club file has had since the first release.
const char* const kCoreTables[] = {"Members", "Partnerships", "Competitions", "Results", "MasterPoints",
                                   "Settings", "ClubNames", "ClubPolicies", "ParwellSettings"};

} // namespace

void cDatabase::checkKnownLayout() {
    auto& conn = connection();
    auto tables = conn.tables();
    for (const char* t : kCoreTables) {
        bool found = false;
        for (const auto& have : tables) found = found || iequals(have, t);
        if (!found)
            raiseDb(std::string("This file is not a club membership database of a layout this program knows: "
                                "it has no table ") + t + ".");
    }
    auto memberColumns = conn.columns("Members");
    for (const char* col : {"MembershipNumber", "FirstName", "MiddleInitials", "LastName", "Active"}) {
        bool found = false;
        for (const auto& c : memberColumns) found = found || iequals(c.name, col);
        if (!found)
            raiseDb(std::string("This file is not a club membership database of a layout this program knows: "
                                "the table Members has no column ") + col + ".");
    }
}

bool cDatabase::ColumnExists(std::string_view TableName, std::string_view FieldName, std::string_view FieldType,
                             std::int16_t TextFieldLength, bool SetDefault, std::string_view DefaultValue,
                             bool Wanted) {
    bool present = true;
    {
        DatabaseLevel level(*this);
        try {
            Execute("Select " + std::string(FieldName) + " From " + std::string(TableName) + " Limit 1");
        } catch (const dz::com::Error&) {
            present = false;
        }
    }
    if (present == Wanted) return true;
    cDbFieldDef d;
    d.TableName = std::string(TableName);
    d.FieldName = std::string(FieldName);
    d.Action = Wanted ? 0 : 1;
    if (Wanted) {
        d.FieldType = std::string(FieldType);
        d.TextFieldLength = TextFieldLength;
        d.SetDefault = SetDefault;
        d.DefaultValue = std::string(DefaultValue);
    }
    queue_.push_back(std::move(d));
    return false;
}

void cDatabase::DropColumn(std::string_view TableName, std::string_view FieldName) {
    ColumnExists(TableName, FieldName, "", 10, false, "", false);
}

bool cDatabase::AlterColumn(const cDbFieldDef& change, Messages& messages) {
    if (change.Action == 0) {
        DatabaseLevel level(*this);
        // The engine's words for the layout's types: text compares without
        // regard to case, and a yes/no column is 0 until set.
        std::string type;
        if (change.FieldType == "Memo") type = "Text COLLATE NOCASE";
        else if (change.FieldType == "Text") type = "Text (" + std::to_string(change.TextFieldLength) + ") COLLATE NOCASE";
        else if (iequals(change.FieldType, "Bit")) type = change.FieldType + " DEFAULT 0";
        else type = change.FieldType;
        try {
            Execute("Alter Table " + change.TableName + " Add Column " + change.FieldName + " " + type);
        } catch (const dz::com::Error& e) {
            if (e.number() == ado::E_FAIL) {
                if (!layoutLimitShown_) {
                    layoutLimitShown_ = true;
                    messages.push_back({"Error updating database layout",
                                        {layoutLimitText(), dz::forms::vbCritical}});
                }
            } else if (e.number() != ado::DB_E_ERRORSOCCURRED) {
                messages.push_back({"Error updating database layout",
                                    {"MS Access reports the following error:\r\n\r\n" + e.description(),
                                     dz::forms::vbExclamation}});
            }
            return false;
        }
        if (change.SetDefault)
            Execute("Update " + change.TableName + " Set " + change.FieldName + " = " + change.DefaultValue);
        return true;
    }
    try {
        Execute("Alter Table " + change.TableName + " Drop Column " + change.FieldName);
    } catch (const dz::com::Error& e) {
        messages.push_back({"Database Update Warning",
                            {"Failed to remove obsolete column " + change.FieldName + " from database table " +
                                 change.TableName + "\r\n\r\nMicrosoft Access reports error number 0x" +
                                 dz::rt::Hex(static_cast<std::uint32_t>(e.number())) + ": " + e.description(),
                             dz::forms::vbInformation}});
        return false;
    }
    return true;
}

void cDatabase::FixMasterPointColours() {
    // Colour 1 awards were kept in quarter points; unknown colours become 0.
    auto& conn = connection();
    conn.Execute("Update MasterPoints Set MasterPoints = MasterPoints / 4 Where Colour = 1");
    conn.Execute("Update MasterPoints Set Colour = 0 Where Colour < 0 Or Colour Is Null");
}

void cDatabase::applyExternalType(dz::ado::Recordset& rs, std::string_view externalType) {
    std::string code = upper(dz::rt::Trim(externalType));
    char first = code.empty() ? ' ' : code[0];
    bool teams = code.find('T') != std::string::npos;
    rs.setValue("Individual", first == 'I');
    rs.setValue("IsSwiss", first == 'S');
    rs.setValue("IsTeams", teams);
    rs.setValue("IsExternal", true);
    rs.setValue("ScoringMethod", static_cast<std::int32_t>(teams ? 1 : 0));
}

void cDatabase::ConvertExternalTypes() {
    RecordsetPtr rs;
    try {
        rs = OpenRecordset("Select * from Competitions Where ExternalType <> " + SQLString(""), ado::adOpenDynamic);
    } catch (const dz::com::Error&) {
        return;
    }
    while (!rs->Eof()) {
        applyExternalType(*rs, GetTextField(rs, "ExternalType", true, "P"));
        rs->Update();
        rs->MoveNext();
    }
    rs->Close();
}

void cDatabase::FillAwardColours() {
    DatabaseLevel level(*this);
    connection().Execute(
        "Update MasterPoints Set Colour = (Select MasterPointsColour From Competitions "
        "Where Competitions.ID = MasterPoints.CompetitionID) "
        "Where Colour < 0 And CompetitionID In (Select ID From Competitions)");
}

void cDatabase::UpgradeSchema() {
    queue_.clear();
    layoutLimitShown_ = false;
    DatabaseLevel level(*this);
    checkKnownLayout();

    std::string governingBody =
        Registry::GetRegString(dz::reg::HKEY_CURRENT_USER, kRostery, "Governing Body", "EBU");

    ColumnExists("Settings", "LastMPCertificate", "Long", 10, false, "", true);
    ColumnExists("Settings", "LastMPUploadNo", "Long", 10, false, "", true);
    ColumnExists("Settings", "MPCertificatePrefix", "Text", 4, false, "", true);
    ColumnExists("Settings", "CountyList", "Text", 100, false, "", true);
    ColumnExists("Settings", "LastUploadDate", "Date", 10, false, "", true);
    ColumnExists("Settings", "MasterPointMethod", "Short", 10, false, "", true);
    DropColumn("Settings", "DirectCreditMPs");
    ColumnExists("Members", "ParwellSeed", "Double", 10, false, "", true);
    ColumnExists("Members", "ParwellSeedDate", "Date", 10, false, "", true);
    ColumnExists("Members", "UniquenessFlag", "Integer", 10, false, "", true);
    ColumnExists("Members", "Sex", "Integer", 10, true, "0", true);
    ColumnExists("Members", "HouseID", "Text", 100, false, "", true);
    ColumnExists("Members", "PostCode", "Text", 20, false, "", true);
    ColumnExists("Members", "DOB", "Date", 10, false, "", true);
    ColumnExists("Members", "Title", "Text", 20, false, "", true);
    ColumnExists("Members", "Stratum", "Integer", 10, true, "0", true);
    ColumnExists("Members", "Privacy", "bit", 10, true, "0", true);
#ifndef DOZADI_MEMBERSHIP_SERVER
    ColumnExists("Members", "bboname", "Text", 16, false, "", true);
#endif
    for (const auto& c : connection().columns("MasterPoints")) {
        if (iequals(c.name, "TempMPTotal") && c.dataType != ado::adDouble) {
            cDbFieldDef drop;
            drop.TableName = "MasterPoints";
            drop.FieldName = "TempMPTotal";
            drop.Action = 1;
            queue_.push_back(drop);
            cDbFieldDef add;
            add.TableName = "MasterPoints";
            add.FieldName = "TempMPTotal";
            add.FieldType = "Double";
            queue_.push_back(add);
        }
    }
    ColumnExists("MasterPoints", "TempMPTotal", "Double", 10, false, "", true);
    ColumnExists("MasterPoints", "MPTotalsString", "Memo", 10, false, "", true);
    ColumnExists("MasterPoints", "Colour", "Integer", 10, true, "-1", true);
    ColumnExists("MasterPoints", "SessionNo", "Integer", 10, true, "-1", true);
    ColumnExists("Partnerships", "ParwellSeed", "Double", 10, false, "", true);
    ColumnExists("Partnerships", "ParwellSeedDate", "Date", 10, false, "", true);
    ColumnExists("Competitions", "NumberOfTables", "Integer", 10, false, "", true);
    ColumnExists("Competitions", "NumberOfWinners", "Short", 10, false, "", true);
    ColumnExists("Competitions", "MasterPointsColour", "Integer", 10, false, "", true);
    ColumnExists("Competitions", "IsTeams", "Bit", 10, true, "0", true);
    ColumnExists("Competitions", "IsSwiss", "Bit", 10, true, "0", true);
    ColumnExists("Competitions", "IsExternal", "Bit", 10, true, "0", true);
    bool conversionsDue = !ColumnExists("Competitions", "QualiFinal", "Bit", 10, true, "0", true);
    ColumnExists("ClubNames", "Affiliation", "Text", 10, true, SQLString(governingBody), true);
    DropColumn("Competitions", "GoverningBody");
    ColumnExists("Competitions", "NatCode", "Text", 20, true, "'EBU'", true);
    DropColumn("Competitions", "ExternalType");
    DropColumn("Competitions", "MasterPointsCode");
    ColumnExists("ParwellSettings", "Disabled", "Bit", 10, true, "0", true);

    if (!queue_.empty()) {
        dz::forms::MsgBox("I need to update your club membership database file to make it compatible "
                          "compatible with the latest software version. When you click OK, this update "
                          "will take place automatically.",
                          dz::forms::vbOKOnly | dz::forms::vbInformation, "Database Update Required");
    }

    Messages messages;
    auto& conn = connection();
    conn.BeginTrans();
    try {
        try {
            conn.Execute("Create Table EBUMembershipList (EBUNumber Long PRIMARY KEY, "
                         "FirstName Text (50) COLLATE NOCASE, LastName Text (50) COLLATE NOCASE, "
                         "CountyCode Text (4) COLLATE NOCASE, Location Text (50) COLLATE NOCASE)");
        } catch (const dz::com::Error&) {
            // The table is there already.
        }
        // The name-uniqueness pass and the look-up by name search members by
        // their names: a file of an older release gets the index the
        // pro-forma has, so that adding a member stays quick in a big club.
        // The handicap calculation finds a player's results by either of his
        // two columns, and a rescoring a competition's: files of an older
        // release get the pro-forma's indexes too.
        for (const char* index :
             {"MembersByName On Members (FirstName Collate NoCase, LastName Collate NoCase, "
              "MiddleInitials Collate NoCase)",
              "ResultsByCompetition On Results (Competition)", "ResultsByPlayer On Results (Player)",
              "ResultsByPartner On Results (Partner)",
              // The competitions list counts each competition's awards.
              "MasterPointsByCompetition On MasterPoints (CompetitionID)"}) {
            try {
                conn.Execute(std::string("Create Index If Not Exists ") + index);
            } catch (const dz::com::Error&) {
                // Only speed depends on it.
            }
        }
        // The EBU check looks members up in the membership list by surname.
        try {
            conn.Execute("Create Index If Not Exists EBUMembersByLastName On EBUMembershipList (LastName)");
        } catch (const dz::com::Error&) {
            // Only speed depends on it.
        }
        const cDbFieldDef* heldRemoval = nullptr;
        bool qualiFinalAdded = false;
        for (const auto& change : queue_) {
            if (conversionsDue && change.Action == 1 && iequals(change.TableName, "Competitions") &&
                iequals(change.FieldName, "ExternalType")) {
                heldRemoval = &change;
                continue;
            }
            bool done = AlterColumn(change, messages);
            if (done && change.Action == 0 && iequals(change.TableName, "Competitions") &&
                iequals(change.FieldName, "QualiFinal"))
                qualiFinalAdded = true;
        }
        // The one-time conversions run only together with the column that
        // marks them done, so they can never run twice on one file.
        if (conversionsDue && qualiFinalAdded) {
            FixMasterPointColours();
            ConvertExternalTypes();
        }
        // The letter codes go only once they have been converted.
        if (heldRemoval && qualiFinalAdded) AlterColumn(*heldRemoval, messages);
        FillAwardColours();
        conn.CommitTrans();
    } catch (...) {
        if (conn.isOpen() && conn.transactionLevel() > 0) conn.RollbackTrans();
        throw;
    }
    for (const auto& [title, body] : messages) dz::forms::MsgBox(body.first, body.second, title);
}
