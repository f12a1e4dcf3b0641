/*
 * Copies competitions, with their awards and results, from another database file into the current
 * one, asking the user about each. ImportCompetitionsCommand picks the file and
 * ImportCompetitionsFrom walks its competitions, skipping those alreadyHeld finds in the current
 * database. Each accepted one is read whole by readCopy and then stored by writeCopy in a
 * transaction of its own, so a later failure leaves earlier imports in place. Member numbers pass
 * through MapMemberNumber, since the two files may number the same person differently.
 */
#include "Tallyhall/masterpoints/ImportCompetitions.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/CompetitionsList.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"

#include <vector>

using dz::com::Variant;
using namespace dz::forms;

namespace {

// The columns of a competition copied as they stand.
constexpr const char* kCompetitionColumns[] = {
    "CompetitionName", "CompetitionDate", "Individual", "ScoringMethod", "ButlerType",
    "MasterPointsType", "MasterPointsColour", "IncludeInHandicapCalculations", "NumberOfWinners",
    "NumberOfTables",
    // The governing body and the kind beyond pairs and individual: without
    // them the copy would show no level and the wrong kind.
    "NatCode", "IsTeams", "IsSwiss", "IsExternal", "QualiFinal"};

// An award in the current file's terms: either Member is a number valid there, or it is 0 or below
// and NonMemberName carries the person's name.
struct AwardCopy {
    std::int32_t Member = -1;
    std::string NonMemberName; // as stored (escaped)
    Variant Points, Status, DateCredited, Colour, SessionNo;
};

// The players are already mapped to the current file's numbers; -1 stands for one who has no match
// there.
struct ResultCopy {
    std::int32_t Player = -1, Partner = -1;
    Variant Actual, Net;
};

// Everything one competition's copy writes, read before the transaction
// starts, so that the current file is held for writing only briefly.
struct CompetitionCopy {
    // Holds one value for each entry of kCompetitionColumns, in the same order; writeCopy pairs
    // the two by position.
    std::vector<Variant> Columns;
    std::vector<AwardCopy> Awards;
    std::vector<ResultCopy> Results;
};

// Expects record to stand on the competition to copy and does not move it, so the caller can go on
// looping over it afterwards.
CompetitionCopy readCopy(cDatabase& current, cDatabase& other, dz::ado::Recordset& record) {
    CompetitionCopy copy;
    for (const char* column : kCompetitionColumns) copy.Columns.push_back(record.value(column));
    const std::string otherID = std::to_string(cDatabase::GetNumericField(record, "ID", 0));

    DatabaseLevel level(other);
    auto awards = other.OpenRecordset(std::string("Select * from MasterPoints ") + "Where CompetitionId = " + otherID);
    for (; !awards->Eof(); awards->MoveNext()) {
        AwardCopy award;
        const std::int32_t number = cDatabase::GetNumericField(*awards, "MembershipNumber", -1);
        award.Member = MapMemberNumber(current, number, other);
        // Someone without a membership here keeps the award under their name. Member 12 of the
        // other file with no match is stored with the full name found for 12 there; a number of -1
        // was a non-member already, so the name stored with the award is used.
        if (award.Member <= 0) {
            const std::string name = number == -1 ? cDatabase::GetTextField(*awards, "NonMemberName", false, "")
                                                  : other.GetFullName(number);
            // Written through a field, not through SQL text: the escapes the
            // readers undo are put in here.
            award.NonMemberName = cDatabase::EncodeText(name);
        }
        award.Points = awards->value("MasterPoints");
        award.Status = awards->value("Status");
        award.DateCredited = awards->value("DateCredited");
        award.Colour = awards->value("Colour");
        award.SessionNo = awards->value("SessionNo");
        copy.Awards.push_back(std::move(award));
    }
    awards->Close();

    auto results = other.OpenRecordset(std::string("Select * from Results ") + "Where Competition = " + otherID);
    for (; !results->Eof(); results->MoveNext()) {
        ResultCopy result;
        result.Player = MapMemberNumber(current, cDatabase::GetNumericField(*results, "Player", -1), other);
        result.Partner = MapMemberNumber(current, cDatabase::GetNumericField(*results, "Partner", -1), other);
        // A result is dropped only when neither player is known here. If one of the two is matched
        // the result is kept, with -1 for the other.
        if (result.Player == -1 && result.Partner == -1) continue;
        result.Actual = results->value("ActualPercentage");
        result.Net = results->value("NetPercentage");
        copy.Results.push_back(std::move(result));
    }
    results->Close();
    return copy;
}

// An empty record set on a table, for adding rows without reading the
// table's rows.
RecordsetPtr emptyTable(cDatabase& db, const std::string& table, const std::string& keyColumn) {
    // The condition 0 = 1 is never true, so no rows come back, yet the record set still has the
    // table's columns for AddNew.
    return db.OpenRecordset("Select * from " + table + " Where " + keyColumn + " Is Null And 0 = 1",
                            dz::ado::adOpenDynamic);
}

// The competition goes in first because its new ID links the awards and results to it. The other
// file's ID is never written.
std::int32_t writeCopy(cDatabase& current, const CompetitionCopy& copy) {
    DatabaseTransaction transaction(current);
    auto competitions = emptyTable(current, "Competitions", "ID");
    competitions->AddNew();
    for (std::size_t i = 0; i < copy.Columns.size(); ++i) competitions->setValue(kCompetitionColumns[i], copy.Columns[i]);
    competitions->Update();
    // Read after Update, when the row has been stored and has its ID.
    const std::int32_t newID = competitions->value("ID").toInt32();
    competitions->Close();

    auto awards = emptyTable(current, "MasterPoints", "ID");
    for (const AwardCopy& award : copy.Awards) {
        awards->AddNew();
        awards->setValue("MembershipNumber", Variant(award.Member));
        awards->setValue("NonMemberName", Variant(award.NonMemberName));
        awards->setValue("CompetitionID", Variant(newID));
        awards->setValue("MasterPoints", award.Points);
        awards->setValue("Status", award.Status);
        // The field is left unset when the source has no date, instead of having an empty value
        // written to it.
        if (!award.DateCredited.isNull() && !award.DateCredited.isEmpty())
            awards->setValue("DateCredited", award.DateCredited);
        awards->setValue("Colour", award.Colour);
        awards->setValue("SessionNo", award.SessionNo);
        // Not part of any issue run here.
        awards->setValue("RecordUpdated", Variant(std::int32_t{0}));
        awards->Update();
    }
    awards->Close();

    auto results = emptyTable(current, "Results", "Competition");
    for (const ResultCopy& result : copy.Results) {
        results->AddNew();
        results->setValue("Competition", Variant(newID));
        results->setValue("Player", Variant(result.Player));
        results->setValue("Partner", Variant(result.Partner));
        results->setValue("ActualPercentage", result.Actual);
        results->setValue("NetPercentage", result.Net);
        results->Update();
    }
    results->Close();
    // The last step, so the competition is committed together with all its awards and results; an
    // error further up leaves without reaching it.
    transaction.Commit();
    return newID;
}

// Brings both kinds of separator to one form, so "C:/Data/club.mdb" and "C:\Data\club.mdb" compare
// as equal.
std::string slashesAsBackslashes(std::string_view path) {
    std::string r(path);
    for (char& c : r)
        if (c == '/') c = '\\';
    return r;
}

// The current database's competitions of that day whose name matches
// without regard to case, in every script as names are compared everywhere
// (the FoldCase collation: "Coupe Émile" is "COUPE ÉMILE", and "Кубок" is
// "КУБОК"); a competition without a name matches one stored as
// Null too. An equality, not a pattern: "_" and "%" in a name are letters
// like any other, so "Club_Cup" is not taken for "Club Cup".
bool alreadyHeld(cDatabase& current, const std::string& name, const Variant& date) {
    std::string sql = std::string("Select count(*) from Competitions ") + "Where CompetitionDate ";
    // In SQL "= Null" matches no row, so a competition without a date has to be looked for with Is
    // Null.
    sql += date.isNull() || date.isEmpty() ? std::string("Is Null")
                                           : "= " + cDatabase::SQLDate(date.toDate().value);
    const std::string sameName = "CompetitionName = " + cDatabase::SQLString(name) + " Collate FoldCase";
    // The brackets matter: And binds tighter than Or, so without them a competition with a blank
    // name would match on any date.
    if (dz::rt::Trim(name).empty())
        sql += " And (CompetitionName Is Null Or " + sameName + ")";
    else
        sql += " And " + sameName;
    auto rs = current.OpenRecordset(sql);
    const std::int32_t count = rs->Eof() ? 0 : rs->value(0).toInt32();
    rs->Close();
    return count > 0;
}

} // namespace

// Answers the current file's number for a member of the other file, or -1 for a non-member or
// someone the other file can't name. A number that exists in the current file is kept without
// comparing names; only otherwise is the person looked up by first name, initials and last name.
std::int32_t MapMemberNumber(cDatabase& Current, std::int32_t Number, cDatabase& Other) {
    if (Number == -1) return -1;
    if (Current.MemberExists(Number)) return Number;
    std::string first, initials, last;
    bool retired = false;
    if (!Other.GetMembersNames(Number, first, initials, last, retired)) return -1;
    return Current.GetMembershipID(first, initials, last);
}

// The read has to finish before the write begins, so that no query on the other file runs inside
// the transaction.
std::int32_t ImportCompetition(cDatabase& Current, cDatabase& Other, dz::ado::Recordset& OtherRecord) {
    const CompetitionCopy copy = readCopy(Current, Other, OtherRecord);
    return writeCopy(Current, copy);
}

// Compares the paths as text and does not look at the files; two different routes to one file
// count as different.
bool SameDatabaseFile(std::string_view A, std::string_view B) {
    return dz::rt::textEqual(slashesAsBackslashes(A), slashesAsBackslashes(B));
}

// COM errors from opening, reading or importing end in the "Import Failed" message; other
// exceptions pass to the caller after the clean-up.
void ImportCompetitionsFrom(cDatabase& Current, std::string_view Path, const std::function<void()>& Refresh) {
    const std::string path(Path);
    if (SameDatabaseFile(path, Current.DatabaseFilePath())) {
        MsgBox("You cannot import competitions from the active database.", vbExclamation, "Illegal Database Selected");
        return;
    }
    std::int16_t found = 0, imported = 0;
    try {
        DatabaseLevel level(Current);
        cDatabase other;
        other.OpenExternal(path);
        // The inner try begins only once the other file is open, so a failed open goes straight to
        // the message without closing or refreshing anything.
        try {
            auto rs = other.OpenRecordset(std::string("Select * ") + "From Competitions " +
                                          " Order By CompetitionDate Desc");
            for (; !rs->Eof(); rs->MoveNext()) {
                const std::string name = cDatabase::GetTextField(*rs, "CompetitionName", false, "");
                const Variant date = rs->value("CompetitionDate");
                // Asked afresh for each row, so an import made a moment ago counts: if the other
                // file holds the same name and date twice and the first is accepted, the second is
                // skipped.
                if (alreadyHeld(Current, name, date)) continue;
                // Counted before the question, so found includes the competitions the user
                // declines and imported does not.
                ++found;
                std::string question = "Import " + CompetitionTypeText(*rs);
                if (!date.isNull() && !date.isEmpty())
                    question += " held on " + dz::rt::FormatDate(date.toDate().value, "d mmm yyyy");
                question += "?";
                if (MsgBox(question, vbYesNo + vbQuestion, "New Competition Found") != vbYes) continue;
                ImportCompetition(Current, other, *rs);
                ++imported;
            }
            rs->Close();
        } catch (...) {
            // The refresh is needed on failure too, since competitions imported before the error
            // are already committed and should show.
            other.CloseDB(true);
            if (Refresh) Refresh();
            throw;
        }
        other.CloseDB(true);
        if (Refresh) Refresh();
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Import Failed");
        return;
    }

    // The wording follows both counts: found 3 and imported 1 reports one "from a total of 3",
    // found 1 and imported 1 speaks of the only new one, and found 3 with none accepted says
    // nothing was imported.
    if (found == 0) {
        MsgBox("Database file " + path + " does not contain any " +
                   "competitions which are not already in the current database.",
               vbInformation, "No new competitions found");
    } else if (imported > 0 && found == 1) {
        MsgBox("Successfully imported the only new competition found in " + path, vbInformation, "Import Completed");
    } else if (imported > 0) {
        MsgBox("Successfully imported " + PluralText(imported, "new competition", "new competitions", true) +
                   " from a total of " + std::to_string(found) + " found in " + path,
               vbInformation, "Import Completed");
    } else {
        MsgBox("No new competitions imported.", vbInformation, "Import Completed");
    }
}

void ImportCompetitionsCommand(cDatabase& Current, const std::function<void()>& Refresh) {
    CommonDialog dialog;
    // Makes Cancel raise cdlCancel, which is caught below and ends the command quietly; any other
    // dialog error is passed on.
    dialog.CancelError = true;
    dialog.InitDir = BridgeShares::ParentFolder(Current.DatabaseFilePath());
    dialog.FileName = "";
    dialog.DialogTitle = "Select external database file or archive";
    dialog.Filter = std::string("Database archives (*.bak)|*.bak") + "|Database files (*.mdb)|*.mdb" +
                    "|All files (*.*)|*.*";
    // Filters are numbered from 1, so the dialog opens on the *.bak archives.
    dialog.FilterIndex = 1;
    dialog.Flags = cdlOFNFileMustExist | cdlOFNHideReadOnly;
    try {
        dialog.ShowOpen();
    } catch (const dz::com::Error& e) {
        if (e.number() == cdlCancel) return;
        throw;
    }
    ImportCompetitionsFrom(Current, dialog.FileName, Refresh);
}
