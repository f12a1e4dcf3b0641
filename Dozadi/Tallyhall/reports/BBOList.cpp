/*
 * Builds the list in memory from one query and hands it to a ReportFile in a single commit. The
 * records are read and the set is closed before that commit, so an error while reading leaves the
 * earlier list in place. Open and Commit both report through the same error code, which becomes
 * the text of the message box.
 */
#include "Tallyhall/reports/BBOList.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/reports/ReportFile.h"
#include "platform/base/Error.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"

#include <system_error>

using namespace dz::forms;

void WriteBBOList(std::string_view path) {
    const std::string target(path);
    // The list goes to a file of its own first: the old list stays whole
    // until the new one is.
    ReportFile file(target);
    std::error_code ec;
    if (!file.Open(ec)) {
        MsgBox("Failed to create/open file " + target + "\r\n\r\n" + ReportFile::Describe(ec), vbExclamation,
               "File Open Error");
        return;
    }

    std::string text;
    std::int16_t count = 0;
    try {
        DatabaseLevel level(*g_cDatabase);
        // A Null bboname is left out too, since in SQL a comparison with Null is not true.
        auto rs = g_cDatabase->OpenRecordset(
            "select bboname, FirstName, LastName, EBUNumber from Members Where Active <> 0 and bboname <> ''");
        while (!rs->Eof()) {
            text += cDatabase::GetTextField(rs, "bboname", true) + "," + cDatabase::GetTextField(rs, "FirstName", true) +
                    "," + cDatabase::GetTextField(rs, "LastName", true) + "," +
                    cDatabase::GetTextField(rs, "EBUNumber", true) + "\r\n";
            ++count;
            rs->MoveNext();
        }
        rs->Close();
        level.release();
        if (!file.Commit(text, ec))
            throw dz::com::Error(dz::fs::vbErrorNumber(ec), "WriteBBOList", ReportFile::Describe(ec));
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Write Error on Report File");
        return;
    }

    if (count > 0) {
        MsgBox(PluralText(count, "BBO member", "BBO members", true) + " detected.\r\n\r\nBBO list written to\r\n\r\n" +
                   target,
               vbInformation, "File written OK");
    } else {
        // With no member found the commit has still taken place, so an earlier list has been
        // replaced by an empty file.
        MsgBox("No BBO members detected. The file\r\n\r\n" + target + "\r\n\r\nis empty", vbOKOnly);
    }
}
