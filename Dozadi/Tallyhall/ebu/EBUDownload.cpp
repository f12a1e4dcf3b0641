#include "Tallyhall/ebu/EBUDownload.h"

#include "Tallyhall/ebu/Unzip.h"
#include "data/cDatabase.h"
#include "platform/base/Error.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/FileSystem.h"
#include "platform/net/Http.h"
#include "platform/runtime/Text.h"
#include "shared/BridgeShares.h"

namespace ebucheck {

namespace {

void say(const TransferHooks& hooks, const std::string& text) {
    if (hooks.status)
        hooks.status(text);
}

void repaint(const TransferHooks& hooks) {
    if (hooks.repaint)
        hooks.repaint();
}

// A list of some fifty short lines.
constexpr std::uint64_t kMaxCountyListBytes = 1u << 20;

[[noreturn]] void cancelledByUser() {
    throw dz::com::Error(dz::com::vbObjectError, "GetEBUMembershipList", "Cancelled by user");
}

[[noreturn]] void notLocated(const std::string& reason) {
    throw dz::com::Error(dz::com::vbObjectError, "EBU Check",
                         "Failed to locate the membership information which should be included in the file "
                         "downloaded from the EBU web site.\r\n\r\nMore information: " +
                             reason);
}

// Addresses are logged without credentials, and no text shown or logged
// carries the connection's password.
std::string shown(const std::string& url) { return dz::net::addressWithoutCredentials(url); }

std::string withoutPassword(std::string text, const Connection& connection) {
    const std::string& secret = connection.password;
    if (secret.empty())
        return text;
    for (std::size_t p = text.find(secret); p != std::string::npos; p = text.find(secret, p))
        text.replace(p, secret.size(), "****");
    return text;
}

} // namespace

dz::net::Request MakeRequest(const Connection& connection, const std::string& url) {
    dz::net::Request request;
    request.url = url;
    if (!dz::rt::Trim(connection.proxy).empty())
        request.proxy = connection.proxy;
    request.userName = connection.userName;
    request.password = connection.password;
    return request;
}

std::optional<CountyList> FetchCountyList(const Connection& connection, const TransferHooks& hooks) {
    std::string url = EBUFileAddress(EBUCountiesFile());
    say(hooks, "Reading EBU County List");
    std::string reply;
    try {
        dz::net::Request request = MakeRequest(connection, url);
        request.maxBytes = kMaxCountyListBytes;
        request.progress = [&hooks](std::uint64_t received, std::uint64_t total) {
            if (hooks.progress && !hooks.progress(received, total))
                return false;
            return !(hooks.cancelRequested && hooks.cancelRequested());
        };
        reply = dz::net::getText(request);
    } catch (const dz::com::Error& e) {
        BridgeShares::LogDiagnostic("EBU county list not read from " + shown(url) + ": " + withoutPassword(e.description(), connection));
        say(hooks, "");
        return std::nullopt;
    }
    say(hooks, "");
    auto list = ParseCountyList(reply);
    if (!list)
        BridgeShares::LogDiagnostic("EBU county list from " + shown(url) + " is a web page, not a list");
    return list;
}

namespace {

// The check's working files go when it fails or is cancelled: a hostile or
// broken archive must not leave hundreds of megabytes in C:\Temp.
void removeWorkFiles() {
    dz::fs::deleteFile(kArchivePath);
    dz::fs::deleteFile(kCsvPath);
    try {
        dz::fs::deleteFile(BridgeShares::AppendToPath(kWorkFolder, EBUMembershipCsvFile()));
    } catch (const dz::com::Error&) {
        // A stored name that cannot be unscrambled names no file.
    }
}

// Chooses from the archive's listing the one entry the check reads: the
// last named as the membership file, wherever its folder (every entry lands
// in the work folder by its name alone, so the last of several would replace
// the others). Nothing else is unpacked, so an archive that carries other
// files, however many, costs no disk for them. False when the archive holds
// no such entry (or is no archive at all).
bool selectMembershipFile(cUnzip& unzip, const std::string& csvName) {
    unzip.Directory();
    std::int32_t chosen = 0;
    for (std::int32_t i = 1; i <= unzip.FileCount(); ++i)
        if (dz::rt::textEqual(unzip.Filename(i), csvName))
            chosen = i;
    for (std::int32_t i = 1; i <= unzip.FileCount(); ++i)
        unzip.setFileSelected(i, i == chosen);
    return chosen > 0;
}

// Why the unzip library would not write the membership file, from the
// messages it reports: an entry over the extraction's limit, or one that
// unpacks to more than the size the archive gives it. Nothing for any other
// message.
std::optional<std::string> refusalIn(const std::string& message, std::uint64_t limit) {
    if (message.rfind("error:", 0) != 0)
        return std::nullopt;
    if (message.find(" bytes an extraction may write") != std::string::npos)
        return "The membership file is larger than the limit of " + std::to_string(limit) + " bytes.";
    if (message.find("unpacks to more than its size") != std::string::npos)
        return std::string("The membership file is larger than its archive says it is: the download is damaged.");
    return std::nullopt;
}

} // namespace

bool DownloadMembershipList(cDatabase& db, cUnzip& unzip, const Connection& connection, const TransferHooks& hooks,
                            const DownloadLimits& limits) {
    say(hooks, "Downloading EBU Membership List");
    try {
        BridgeShares::CreateHierarchy(kWorkFolder);
        std::error_code ec;
        if (!dz::fs::writeFile(kArchivePath, "", &ec))
            dz::fs::raiseFileError(ec, "DownloadMembershipList");
    } catch (const dz::com::Error& e) {
        say(hooks, "");
        dz::forms::MsgBox("Failed to create compressed membership list file\r\n\r\nMore information: " + e.description(),
                          dz::forms::vbExclamation, "Download Failed");
        return false;
    }

    std::string url = EBUFileAddress(EBUMembershipZipFile());
    try {
        dz::net::Request request = MakeRequest(connection, url);
        request.maxBytes = limits.archiveBytes;
        request.progress = [&hooks](std::uint64_t received, std::uint64_t total) {
            if (hooks.progress && !hooks.progress(received, total))
                return false;
            return !(hooks.cancelRequested && hooks.cancelRequested());
        };
        // Streamed into the archive file as it arrives; it replaces the
        // empty file only when whole.
        dz::net::getToFile(request, kArchivePath);
    } catch (const dz::com::Error& e) {
        say(hooks, "");
        removeWorkFiles();
        if (e.number() == dz::net::netErrCancelled)
            cancelledByUser();
        std::string reason = withoutPassword(e.description(), connection);
        BridgeShares::LogDiagnostic("EBU membership list not read from " + shown(url) + ": " + reason);
        throw dz::com::Error(dz::com::vbObjectError, "GetEBUMembershipList", "Download failed: " + reason);
    }

    say(hooks, "Extracting membership information");
    repaint(hooks);
    // The user's cancel stops the extraction: the library asks after every
    // entry and every megabyte written.
    unzip.Cancel = [&hooks](const std::string&, bool& cancel) {
        repaint(hooks);
        cancel = hooks.cancelRequested && hooks.cancelRequested();
    };
    unzip.OverwritePrompt = [](const std::string&, std::int32_t& response) { response = dz::unzip32::ReplaceAll; };
    std::optional<std::string> refusal;
    unzip.Progress = [&hooks, &refusal, &limits](std::int32_t count, const std::string& message) {
        std::string text;
        for (char c : message)
            if (c != '\r' && c != '\n')
                text.push_back(c);
        if (!refusal)
            refusal = refusalIn(text, limits.extractedBytes);
        say(hooks, std::to_string(count) + ": " + text);
        repaint(hooks);
    };
    unzip.setZipFile(kArchivePath);
    unzip.setUnzipFolder(kWorkFolder);
    unzip.setMaxExtractedBytes(limits.extractedBytes);
    // A stored name that cannot be unscrambled names nothing to extract; it
    // is reported where the file is looked for.
    std::optional<std::string> csvName;
    try {
        csvName = EBUMembershipCsvFile();
    } catch (const dz::com::Error&) {
    }
    try {
        if (csvName) {
            // A file of that name from an earlier run is no part of this
            // archive: an entry that fails would otherwise leave it in place.
            dz::fs::deleteFile(BridgeShares::AppendToPath(kWorkFolder, *csvName));
            if (selectMembershipFile(unzip, *csvName))
                unzip.Unzip();
        }
    } catch (...) {
        say(hooks, "");
        removeWorkFiles();
        throw;
    }
    if (hooks.cancelRequested && hooks.cancelRequested()) {
        say(hooks, "");
        removeWorkFiles();
        cancelledByUser();
    }

    dz::fs::deleteFile(kCsvPath);
    try {
        std::string extracted = BridgeShares::AppendToPath(kWorkFolder, EBUMembershipCsvFile());
        dz::fs::nameAs(extracted, kCsvPath);
        dz::fs::deleteFile(kArchivePath);
        say(hooks, "Creating EBU membership table");
        repaint(hooks);
        if (!dz::fs::fileExists(kCsvPath))
            dz::fs::raiseFileError(std::make_error_code(std::errc::no_such_file_or_directory), "DownloadMembershipList");
    } catch (const dz::com::Error& e) {
        say(hooks, "");
        removeWorkFiles();
        notLocated(refusal ? *refusal : e.description());
    }

    try {
        LoadMembershipCsv(db, kCsvPath, [&hooks] {
            repaint(hooks);
            return !(hooks.cancelRequested && hooks.cancelRequested());
        });
    } catch (...) {
        say(hooks, "");
        removeWorkFiles();
        throw;
    }
    dz::fs::deleteFile(kCsvPath);
    say(hooks, "");
    return true;
}

} // namespace ebucheck
