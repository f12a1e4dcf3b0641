// HTTP(S) GET over libcurl, in place of the Internet Transfer control.
//
// One call fetches one address and answers the whole reply. Certificates and
// host names are always checked; only http and https are spoken, also after a
// redirect. Credentials are sent to the host named in the address only: a
// redirect to another host gets none.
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
};

// The reply's bytes, exactly as received. Raises dz::com::Error: netErrStatus
// ("HTTP <status>") for a status of 400 or more, netErrCancelled ("Cancelled")
// when the progress callback stopped it, netErrTransfer with libcurl's message
// otherwise. No message carries the password.
std::string getBytes(const Request& request);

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
