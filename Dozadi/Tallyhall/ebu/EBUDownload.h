// The network half of the EBU check: the connection's settings, reading the
// county list and downloading, extracting and loading the membership list.
#pragma once

#include "Tallyhall/ebu/EBUCheck.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class cDatabase;
class cUnzip;
namespace dz::net { struct Request; }

namespace ebucheck {

// What the connection step hands to the transfers.
struct Connection {
    std::string proxy;      // blank: the machine's own settings
    std::string userName;
    std::string password;
};

// The request for one address with the connection's settings.
dz::net::Request MakeRequest(const Connection& connection, const std::string& url);

struct TransferHooks {
    std::function<void(const std::string& text)> status;   // the status bar's text
    std::function<void()> repaint;                          // lets the window repaint
    // The bytes received so far and the announced length (0: unknown);
    // false stops the transfer.
    std::function<bool(std::uint64_t received, std::uint64_t total)> progress;
    std::function<bool()> cancelRequested;
};

// The county list at the EBU's address; nothing when it cannot be read (a
// failed transfer, or an HTML page where the list should be).
std::optional<CountyList> FetchCountyList(const Connection& connection, const TransferHooks& hooks);

// How much the membership download may bring and unpack to: far above the
// EBU's list (a few megabytes), far below what would fill a disk.
struct DownloadLimits {
    std::uint64_t archiveBytes = 64ull << 20;
    std::uint64_t extractedBytes = 256ull << 20;
};

// Downloads the membership archive into "C:\Temp", extracts its CSV file
// (and no other entry) with the unzip adapter and loads it into
// EBUMembershipList. False when the archive file could not be made (the
// "Download Failed" box has been shown); other failures, the user's cancel
// included, are raised for the caller to show: a membership file refused for
// its size is reported as such. Success, failure and cancel alike leave
// neither the archive nor anything extracted from it behind. The user's
// cancel is heeded while the archive arrives, after every megabyte it
// unpacks to, and while the list loads.
bool DownloadMembershipList(cDatabase& db, cUnzip& unzip, const Connection& connection, const TransferHooks& hooks,
                            const DownloadLimits& limits = {});

} // namespace ebucheck
