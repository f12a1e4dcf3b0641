// Servers on 127.0.0.1 for tests that fetch over HTTP(S).
//
// ScriptedHttpServer answers each path with the reply a test set for it (404
// for any other), records every request, and can misbehave: hold a reply
// after its first part until the client gives up or the server goes (so a
// test can cancel a transfer in the middle without waiting for a clock), send
// a reply one byte at a time with a pause after each, or send a body again
// and again for ever.
//
// TlsFileServer runs `openssl s_server -WWW` over a folder, with a
// certificate for 127.0.0.1 and localhost made for it and a certificate
// authority of its own (caFile()), which a client trusts only when told to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace dz::net::testing {

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers;
    // Bytes of the body sent before the server holds the connection; below 0
    // the whole body goes at once.
    long trickleAfter = -1;
    // Above 0: the body goes one byte at a time, this many milliseconds apart.
    int millisecondsPerByte = 0;
    // The body is sent again and again, with no length announced, until the
    // client closes the connection.
    bool endless = false;
    // False: no length is announced; the body ends when the server closes
    // the connection.
    bool announceLength = true;
};

// A gzip stream that unpacks to `size` zero bytes (a few kilobytes a megabyte).
std::string gzipOfZeros(std::uint64_t size);

struct RecordedRequest {
    std::string method;
    std::string target;   // as sent: a path, or a whole address through a proxy
    std::string path;     // the path alone
    std::map<std::string, std::string> headers;   // names in lower case
    std::string header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

class ScriptedHttpServer {
public:
    ScriptedHttpServer();
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(std::string_view path = "/") const;
    // The reply for a path (without query); replaces an earlier one.
    void reply(const std::string& path, Reply reply);
    // A reply "302 Found" pointing at another address.
    void redirect(const std::string& path, const std::string& location);
    std::vector<RecordedRequest> requests() const;

private:
    void serve();
    void handle(int client);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::vector<RecordedRequest> requests_;
    std::thread thread_;
};

class TlsFileServer {
public:
    // Serves the files of `folder` (made when missing).
    explicit TlsFileServer(const std::filesystem::path& folder);
    ~TlsFileServer();
    TlsFileServer(const TlsFileServer&) = delete;
    TlsFileServer& operator=(const TlsFileServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:<port>" followed by the path.
    std::string url(std::string_view path = "/") const;
    // The PEM file of the authority that signed the server's certificate.
    std::filesystem::path caFile() const { return keys_ / "ca.pem"; }

private:
    std::filesystem::path folder_;
    std::filesystem::path keys_;
    std::uint16_t port_ = 0;
    int pid_ = -1;
    int output_ = -1;
};

} // namespace dz::net::testing
