// A small SMTP server on 127.0.0.1 for tests that send mail.
//
// It speaks enough ESMTP for a client to connect, take up TLS (STARTTLS, or
// TLS from the first byte), log in with AUTH PLAIN or LOGIN and hand over
// messages, which it keeps for the test to read. Its certificate and the
// authority that signed it are made afresh for each sink; a client trusts
// them only when told to (caFile()). A silent sink takes connections and
// never answers, so a client's wait runs out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dz::mail::testing {

enum class SinkTls { None, StartTls, Implicit };

struct SinkOptions {
    SinkTls tls = SinkTls::StartTls;
    // The one login accepted; an empty user accepts mail without a login.
    std::string user = "club";
    std::string password = "s3cret-Pw";
    bool silent = false;
};

struct ReceivedMail {
    std::string from;               // the MAIL FROM address
    std::vector<std::string> to;    // the RCPT TO addresses
    std::string data;               // the message as sent, dot-stuffing undone
    bool encrypted = false;         // the message came over TLS
    std::string loginUser;          // the user that logged in ("" for none)
};

class SmtpSink {
public:
    explicit SmtpSink(SinkOptions options = {});
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    std::uint16_t port() const { return port_; }
    // The PEM file of the authority that signed the sink's certificate.
    std::filesystem::path caFile() const { return keys_ / "ca.pem"; }

    std::vector<ReceivedMail> mails() const;
    // Logins refused so far.
    int refusedLogins() const;
    // Every command line received, in order, with the arguments of AUTH and
    // the login exchange kept as sent (encoded), for tests that check what
    // went over the wire.
    std::vector<std::string> commands() const;

private:
    struct Impl;
    void serve();
    std::filesystem::path keys_;
    std::uint16_t port_ = 0;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
};

// One part of a received message: its headers (names in lower case) and its
// body decoded (base64 and quoted-printable undone).
struct MailPart {
    std::map<std::string, std::string> headers;
    std::string body;
    std::string header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
    // The name given by the part's Content-Disposition ("" when none).
    std::string fileName() const;
};

struct ParsedMail {
    std::map<std::string, std::string> headers; // the message's headers, names in lower case
    std::vector<MailPart> parts;               // a single-part message has one part
    std::string header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

ParsedMail parseMail(const std::string& data);

} // namespace dz::mail::testing
