// HTTP(S) GET over libcurl, in place of the Internet Transfer control.
//
// One call fetches one address, into memory or streamed into a file.
// Certificates and host names are always checked; only http and https are
// spoken, also after a redirect. Credentials are sent to the host named in the
// address only: a redirect to another host gets none.
//
// A reply is bounded: past the request's size limit (counted after any
// decoding, so a small compressed reply cannot unpack into gigabytes) the
// transfer stops, and a server that sends too slowly for too long is given up
// as timed out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace dz::net {

// Error numbers raised by get() (as dz::com::Error, source "HTTP").
inline constexpr std::int32_t netErrTransfer = static_cast<std::int32_t>(0x80040000u + 0x3500);
inline constexpr std::int32_t netErrStatus = netErrTransfer + 1;     // a status of 400 or more: "HTTP 404"
inline constexpr std::int32_t netErrCancelled = netErrTransfer + 2;  // the progress callback asked to stop
inline constexpr std::int32_t netErrTooLarge = netErrTransfer + 3;   // the reply passed the request's size limit
inline constexpr std::int32_t netErrTimedOut = netErrTransfer + 4;   // no connection in time, or a stalled transfer

// The most a reply may bring unless the caller says otherwise.
inline constexpr std::uint64_t kDefaultMaxReplyBytes = 64ull * 1024 * 1024;

struct Request {
    std::string url;
    // A named proxy ("host:port" or an address). Empty: the environment's
    // (http_proxy, https_proxy, no_proxy), or none.
    std::string proxy;
    // Basic credentials; none are sent when the user name is empty.
    std::string userName;
    std::string password;
    // Called as the reply arrives with the bytes so far and the announced
    // length (0 when unknown); answering false stops the transfer.
    std::function<bool(std::uint64_t received, std::uint64_t total)> progress;
    // Seconds allowed to connect; 0 keeps libcurl's default.
    long connectTimeoutSeconds = 30;
    // The most bytes the reply's body may bring, after decoding.
    std::uint64_t maxBytes = kDefaultMaxReplyBytes;
    // A transfer that averages fewer than lowSpeedBytesPerSecond over
    // lowSpeedSeconds is given up as timed out (0 seconds: never).
    long lowSpeedBytesPerSecond = 100;
    long lowSpeedSeconds = 60;
};

// The reply's bytes, exactly as received. Raises dz::com::Error: netErrStatus
// ("HTTP <status>") for a status of 400 or more, netErrCancelled ("Cancelled")
// when the progress callback stopped it, netErrTooLarge past the size limit,
// netErrTimedOut for a stalled transfer, netErrTransfer with libcurl's message
// otherwise. No message carries the password.
std::string getBytes(const Request& request);

// The reply streamed into the file a Windows path names, a piece at a time as
// it arrives. The file is written under a temporary name and takes the
// target's place only when the whole reply has arrived; after any failure
// (the errors of getBytes, or netErrTransfer when the file cannot be written)
// the temporary file is gone and the target is as it was.
void getToFile(const Request& request, std::string_view winPath);

// The reply as text: the bytes decoded from Windows-1252 unless the reply
// says it is UTF-8.
std::string getText(const Request& request);

// The address as it may be shown or logged: any user name and password
// written into it ("http://user:pw@host/") left out.
std::string addressWithoutCredentials(std::string_view url);

// An extra certificate authority trusted besides the system's (a PEM file on
// the host), for every later transfer of this process; empty removes it.
void setExtraCaFile(const std::string& hostPath);

} // namespace dz::net
