/*
 * Runs the member data commands from start to finish: pick a file, hand the work to the import
 * dialog or to the functions in the exchange namespace, and tell the user the outcome. The three
 * commands that work on a file get its path from chooseFile, which also moves the shared
 * LastFolder, so the next dialog opens where the last file was chosen. A cancelled dialog ends a
 * command without a message. Errors of type dz::com::Error from the names import and the two
 * exports are caught here and become message boxes.
 */
#include "Tallyhall/ebu/ExchangeCommands.h"

#include "Tallyhall/ebu/MemberExchange.h"
#include "Tallyhall/ebu/frmImportCsv.h"
#include "Tallyhall/globals/Globals.h"
#include "platform/base/Error.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "shared/BridgeShares.h"

#include <optional>
#include <string>
#include <system_error>

using namespace dz::forms;

namespace {

constexpr const char* kCrLf = "\r\n";

// The chosen file's path, or nothing when the user cancelled. LastFolder
// becomes its folder.
std::optional<std::string> chooseFile(bool save, const std::string& fileName, const std::string& defaultExt,
                                      const std::string& title, const std::string& filter) {
    CommonDialog dialog;
    // Cancelling then raises cdlCancel instead of returning quietly, which is how the catch below
    // tells a cancelled dialog from a chosen file.
    dialog.CancelError = true;
    dialog.FileName = fileName;
    dialog.InitDir = LastFolder;
    dialog.DefaultExt = defaultExt;
    dialog.DialogTitle = title;
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    try {
        if (save) dialog.ShowSave();
        else dialog.ShowOpen();
    } catch (const dz::com::Error& e) {
        // Cancelling becomes an empty result; other dialog errors go on to the caller.
        if (e.number() == cdlCancel) return std::nullopt;
        throw;
    }
    // Reached after a choice has been made, so a cancelled dialog leaves LastFolder as it was.
    LastFolder = BridgeShares::ParentFolder(dialog.FileName);
    return dialog.FileName;
}

} // namespace

void ImportCsvCommand(Form& owner, frmImportCsv& dialog) {
    const auto path = chooseFile(false, "", ".csv", "Select Import CSV File",
                                 "CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|All files (*.*)|*.*");
    if (!path) return;
    // The file is read a record at a time, however large it is.
    auto file = exchange::CsvFile::Open(*path);
    if (!file) {
        MsgBox("Failed to open import file " + *path + ".", vbExclamation, "File not found");
        return;
    }
    dialog.Load();
    // A file without a readable first record has nothing to choose columns
    // from: its outcome is reported at once.
    if (dialog.Initialise(std::move(file))) dialog.Show(vbModal, &owner);
    // An error text takes precedence over the counts. The number of members imported before the
    // failure goes in front of it, so that the user knows the file was partly taken in.
    if (!dialog.ErrorResult.empty()) {
        std::string text;
        if (dialog.MembersImported > 0)
            text = "After importing " + PluralText(dialog.MembersImported, "member", "members", true) + "..." + kCrLf;
        MsgBox(text + dialog.ErrorResult, vbExclamation, "Import Failed");
        return;
    }
    const std::string skipped =
        PluralText(dialog.MemberClashes, "member was", "members were", true) + " skipped because they were already in the database.";
    std::string text;
    // Three outcomes: some members imported, with the skipped ones added if there were clashes;
    // none imported but some skipped; or neither, when nothing in the file led to a member.
    if (dialog.MembersImported > 0) {
        text = PluralText(dialog.MembersImported, "member's", "members'", true) + " information successfully imported.";
        if (dialog.MemberClashes > 0) text += "  " + skipped;
    } else if (dialog.MemberClashes > 0) {
        text = "No new membership data imported.  " + skipped;
    } else {
        text = "No membership information found in file.";
    }
    MsgBox(text, vbInformation, "Import completed");
}

void ImportPairNamesCommand() {
    const auto path = chooseFile(false, "", ".txt", "Select Names File",
                                 "Pair names files (Pair Names.txt)|Pair Names.txt"
                                 "|Individual names files (Individuals.txt)|Individuals.txt"
                                 "|All text files (*.txt)|*.txt|All files (*.*)|*.*");
    if (!path) return;
    try {
        exchange::ImportNamesFile(*g_cDatabase, *g_cPolicies, *path);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Import failed");
        return;
    }
    MsgBox("Names imported OK", vbInformation, "Imported names");
}

void ExportDistListCommand() {
    std::string list;
    try {
        list = exchange::DistributionList(*g_cDatabase);
    } catch (const dz::com::Error& e) {
        MsgBox(e.description(), vbExclamation, "Failed to export addresses");
        return;
    }
    // Checked before the clipboard is cleared, so that an empty result leaves the clipboard's
    // present content in place.
    if (list.empty()) {
        MsgBox("No email addresses found", vbExclamation, "Failed to export addresses");
        return;
    }
    Clipboard::Clear();
    Clipboard::SetText(list);
    MsgBox("Email addresses copied to clipboard", vbInformation, "Export completed");
}

void ReportEBUCommand() {
    const auto path = chooseFile(true, "Members", ".xml", "Select EBU XML Export File",
                                 "XML files (*.xml)|*.xml|All files (*.*)|*.*");
    if (!path) return;
    const auto failed = [&](const std::string& what, const std::string& description) {
        MsgBox(what + kCrLf + kCrLf + *path + kCrLf + kCrLf + description, vbExclamation, "Export Failed");
    };
    // Done before the XML is built: a path whose folder is missing is reported without reading the
    // members.
    if (!dz::fs::folderExists(BridgeShares::ParentFolder(*path))) {
        failed("Failed to open/create file", "Path not found");
        return;
    }
    std::string xml;
    try {
        xml = exchange::EBUMembershipXml(*g_cDatabase);
    } catch (const dz::com::Error& e) {
        failed("Failed to write file", e.description());
        return;
    }
    // Written whole through a temporary file, so that a failure leaves an
    // earlier file as it was.
    std::error_code ec;
    // A failed write need not set ec; the general text then stands in for the missing system
    // message.
    if (!dz::fs::writeFile(*path, xml, &ec)) {
        failed("Failed to open/create file", ec ? ec.message() : "Path/File access error");
        return;
    }
    MsgBox(std::string("EBU XML export file successfully written to ") + kCrLf + kCrLf + *path, vbInformation,
           "Export Completed OK");
}
