// Outgoing mail over SMTP through libcurl, in place of the mail program the
// suite once handed its messages to.
//
// One call sends one message (one "to" address, a subject, a plain text and
// files attached by path, each named by its file name) to the server set
// under HKEY_CURRENT_USER "Software\Hobbleton\Dozadi\Tallyhall". Certificates
// and host names are always checked when the link is encrypted. Every wait
// is bounded. The password is asked of the user at each send: it is never
// stored, logged, or put into any text this module gives back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dz::mail {

// The key of the mail settings (HKEY_CURRENT_USER).
inline constexpr const char* kSettingsKey = "Software\\Hobbleton\\Dozadi\\Tallyhall";

// "SMTP Security": how the link to the server is protected.
enum Security : std::int32_t {
    securityNone = 0,     // plain text throughout
    securityStartTls = 1, // plain connection, then STARTTLS before anything else (required)
    securityTls = 2,      // TLS from the first byte (smtps)
};

struct Settings {
    std::string server;             // "SMTP Server"; empty: no server set
    std::int32_t port = 587;        // "SMTP Port"
    std::int32_t security = securityStartTls; // "SMTP Security"
    std::string user;               // "SMTP User"; empty: no login
    std::string from;               // "Mail From": "address" or "Name <address>"

    // Bounds on every wait (not stored): making the connection, each reply
    // of the server, and the transfer going slower than one byte a second.
    long connectTimeoutMs = 30000;
    long responseTimeoutMs = 60000;
    long stallTimeoutMs = 60000;

    // A server and a sender address are both set.
    bool complete() const;
};

// The settings as stored; missing values take the defaults above, a port
// outside 1..65535 gives 587 and a security outside 0..2 gives STARTTLS.
Settings loadSettings();
// Stores the five values; false when the registry refused one.
bool saveSettings(const Settings& settings);

struct Message {
    std::string to;          // one address
    std::string subject;
    std::string text;        // lines ended by CR LF or LF
    std::vector<std::string> attachments; // Windows paths
};

// Where a send stopped: before the server accepted the login (connecting,
// encrypting, logging in) or while the message itself went over.
enum class Stage { SigningOn, Sending };

struct Outcome {
    bool sent = false;
    std::string error;       // libcurl's description (or the layer's own), no password in it
    Stage stage = Stage::SigningOn;
};

// Sends the message; never raises. An incomplete setting, an attachment that
// cannot be read or a bad address fails before anything is sent.
Outcome send(const Settings& settings, const Message& message, std::string_view password);

// The address part of "Name <address>" (the text itself when it has no <>).
std::string addressOf(std::string_view mailbox);

// The name an attached file goes by: the last part of its path.
std::string attachmentName(std::string_view path);

// An extra certificate authority trusted besides the system's (a PEM file on
// the host) for every later send of this process; empty removes it.
void setExtraCaFile(const std::string& hostPath);

} // namespace dz::mail
