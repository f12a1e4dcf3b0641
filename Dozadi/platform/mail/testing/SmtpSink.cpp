/*
 * Runs a small SMTP server on the loopback address and keeps what clients send it, so that tests
 * can look at the result; it also takes a stored message apart into headers and decoded parts. The
 * constructor makes a throwaway authority and a server certificate, writes the authority's
 * certificate to a file for the client to trust, and starts one thread. That thread accepts and
 * serves one connection at a time, adding commands, mails and refused logins to lists that the
 * accessors copy under the same mutex. The destructor wakes the thread through a pipe and joins it
 * before anything it uses is released.
 */
#include "platform/mail/testing/SmtpSink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace dz::mail::testing {

namespace {

// ---- keys and certificates ----

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// Gives a null pointer when generation fails; the constructor tests for that before it uses the
// keys.
PKey newKey() { return PKey(EVP_EC_gen("P-256"), EVP_PKEY_free); }

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    // No configuration database is attached, so value has to be complete in itself and cannot
    // refer to a section of a configuration file.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension refused");
    // X509_add_ext stores a copy, so the extension made here must still be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `name`, signed by issuer (itself when null).
Cert newCert(const char* name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial, bool authority) {
    Cert cert(X509_new(), X509_free);
    // The field counts from zero: 2 means X.509 version 3, the version that allows the extensions
    // added below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago, so a small clock difference does no harm, until two days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    // The subject must be filled in before this line, since a self-signed certificate copies it as
    // its issuer name.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : subject);
    X509* signer = issuer ? issuer : cert.get();
    if (authority) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers every field and extension set above.
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256())) throw std::runtime_error("signing failed");
    return cert;
}

void writePem(const std::filesystem::path& file, X509* cert) {
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + file.string());
    PEM_write_X509(f, cert);
    std::fclose(f);
}

// ---- text helpers ----

std::string lower(std::string s) {
    // tolower is undefined for negative values, so the bytes pass through unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Collects six bits per character and gives out a byte whenever eight are there. For "TWFu", T is
// 19 and W is 22, so v is 1238 with 12 bits; shifted right by 4 that is 77, "M", and the four bits
// left begin the next byte, ending in "Man". Line breaks and the "=" padding are skipped, and
// leftover bits at the end are dropped.
std::string unbase64(const std::string& text) {
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (unsigned char c : text) {
        int d;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '+') d = 62;
        else if (c == '/') d = 63;
        else continue;
        v = (v << 6) | unsigned(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((v >> bits) & 0xFF);
        }
    }
    return out;
}

// "=" before a line end is a soft break and vanishes together with the line end; "=" before two
// hex digits is one byte, so "=41" gives "A".
std::string unquotedPrintable(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            i += 1;
        } else if (i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // An "=" that starts neither form is kept as text, and the characters after it are
            // read normally.
            out += '=';
        }
    }
    return out;
}

// Headers up to the first empty line (continuation lines joined); answers
// where the body begins.
std::size_t readHeaders(const std::string& data, std::size_t at, std::map<std::string, std::string>& headers) {
    // The name of the header last read, to which a folded line is added: "Subject: a" followed by
    // " b" gives "a b". Names are stored in lower case, and when a header is repeated the later
    // value replaces the earlier.
    std::string last;
    while (at < data.size()) {
        std::size_t end = data.find("\r\n", at);
        if (end == std::string::npos) end = data.size();
        const std::string line = data.substr(at, end - at);
        // The last line may lack its CR LF, so the step past it is held to the end of the data.
        at = std::min(end + 2, data.size());
        if (line.empty()) break;
        if ((line[0] == ' ' || line[0] == '\t') && !last.empty()) {
            headers[last] += " " + trim(line);
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        last = lower(trim(line.substr(0, colon)));
        headers[last] = trim(line.substr(colon + 1));
    }
    return at;
}

std::string parameter(const std::string& header, const std::string& name) {
    // The search runs on a lower-case copy, so name must be given in lower case. The copy has the
    // same length, so its positions fit the original, from which the value is cut with its case
    // kept; a boundary needs that.
    const std::string l = lower(header);
    auto at = l.find(name + "=");
    if (at == std::string::npos) return {};
    at += name.size() + 1;
    // A quoted value runs to the next quote and may hold spaces or semicolons; an unquoted one
    // ends at the first of these. A missing closing quote takes the rest of the header.
    if (at < header.size() && header[at] == '"') {
        const auto end = header.find('"', at + 1);
        return header.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    const auto end = header.find_first_of("; \t", at);
    return header.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

MailPart decodePart(const std::string& raw) {
    MailPart part;
    const std::size_t body = readHeaders(raw, 0, part.headers);
    std::string content = raw.substr(body);
    const std::string encoding = lower(part.header("content-transfer-encoding"));
    // Other encodings, such as 7bit or 8bit, leave the body as it came.
    if (encoding == "base64") content = unbase64(content);
    else if (encoding == "quoted-printable") content = unquotedPrintable(content);
    part.body = content;
    return part;
}

// ---- one connection ----

struct Connection {
    // Owned by the connection and closed by its destructor; -1 means none.
    int fd = -1;
    // Null while the link is plain; session takes a set pointer to mean that the link is
    // encrypted.
    SSL* ssl = nullptr;
    // Bytes received but not yet handed out as lines.
    std::string pending;

    ~Connection() {
        if (ssl) {
            // The closing TLS message still goes over the socket, so this comes before the socket
            // is closed.
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        if (fd >= 0) ::close(fd);
    }
    // Repeats until all of the text is out, as one call may take only part of it. MSG_NOSIGNAL
    // turns a client that has gone into a false result instead of a SIGPIPE that would end the
    // process.
    bool write(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            long n = ssl ? SSL_write(ssl, text.data() + done, int(text.size() - done))
                         : ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n < 0 && !ssl && errno == EINTR) continue;
            if (n <= 0) return false;
            done += std::size_t(n);
        }
        return true;
    }
    // One line without its CR LF; false when the client went.
    bool readLine(std::string& line) {
        // One receive may bring half a line or several lines, so complete lines are served from
        // pending first and the socket is read only when none is there.
        for (;;) {
            const auto end = pending.find("\r\n");
            if (end != std::string::npos) {
                line = pending.substr(0, end);
                pending.erase(0, end + 2);
                return true;
            }
            char buf[4096];
            long n = ssl ? SSL_read(ssl, buf, sizeof buf) : ::recv(fd, buf, sizeof buf, 0);
            if (n < 0 && !ssl && errno == EINTR) continue;
            if (n <= 0) return false;
            pending.append(buf, std::size_t(n));
        }
    }
    bool startTls(SSL_CTX* ctx) {
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        // Bytes that came in plain behind the STARTTLS command are dropped, so they cannot be
        // taken for commands sent over the encrypted link.
        pending.clear();
        return SSL_accept(ssl) == 1;
    }
};

} // namespace

struct SmtpSink::Impl {
    SinkOptions options;
    int listener = -1;
    // A pipe: the destructor writes to wake[1], and the thread polls wake[0].
    int wake[2] = {-1, -1};
    SSL_CTX* ctx = nullptr;
    // Guards mails, commands and refused, which the server thread writes and the accessors read.
    // The options need no lock, as they are set before the thread starts.
    mutable std::mutex mutex;
    std::vector<ReceivedMail> mails;
    std::vector<std::string> commands;
    int refused = 0;

    void record(const std::string& line) {
        std::lock_guard lock(mutex);
        commands.push_back(line);
    }
    // Waits until the client or the sink goes.
    void holdUntilGone(int fd) {
        // Whatever the client sends is read and thrown away. The poll has no time limit, so only a
        // closed connection or the wake pipe ends the wait.
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0 && errno == EINTR) continue;
            if (fds[1].revents) return;
            char buf[512];
            if (fds[0].revents && ::recv(fd, buf, sizeof buf, 0) <= 0) return;
        }
    }
    bool checkLogin(const std::string& user, const std::string& password) {
        if (user == options.user && password == options.password) return true;
        std::lock_guard lock(mutex);
        ++refused;
        return false;
    }
    void session(Connection& c);
};

void SmtpSink::Impl::session(Connection& c) {
    // Not even the greeting is sent, so the client runs into its own response timeout.
    if (options.silent) {
        holdUntilGone(c.fd);
        return;
    }
    // With implicit TLS the handshake comes before the greeting; a client that refuses the
    // certificate ends the session here.
    if (options.tls == SinkTls::Implicit && !c.startTls(ctx)) return;
    if (!c.write("220 sink.test ESMTP ready\r\n")) return;
    std::string loggedIn;
    // Without a configured user no login is needed, and mail is accepted at once.
    bool authed = options.user.empty();
    ReceivedMail mail;
    std::string line;
    while (c.readLine(line)) {
        // Each command is recorded as it came, before it is judged, so refused ones appear too.
        // The lines of a message do not, because the DATA branch reads them itself.
        record(line);
        const std::string verb = lower(line.substr(0, line.find(' ')));
        const std::string arg = line.find(' ') == std::string::npos ? std::string() : trim(line.substr(line.find(' ') + 1));
        const bool encrypted = c.ssl != nullptr;
        if (verb == "ehlo") {
            std::string reply = "250-sink.test\r\n";
            // In StartTls mode a plain link is offered STARTTLS but no AUTH; after the handshake
            // it is the other way round. An AUTH sent too early matches no branch below and gets
            // the 502 at the end.
            if (options.tls == SinkTls::StartTls && !encrypted) reply += "250-STARTTLS\r\n";
            if (encrypted || options.tls == SinkTls::None) reply += "250-AUTH PLAIN LOGIN\r\n";
            reply += "250 8BITMIME\r\n";
            if (!c.write(reply)) return;
        } else if (verb == "helo") {
            if (!c.write("250 sink.test\r\n")) return;
        } else if (verb == "starttls" && options.tls == SinkTls::StartTls && !encrypted) {
            // The 220 has to go out in plain text, since the client begins its handshake only
            // after reading it.
            if (!c.write("220 Go ahead\r\n") || !c.startTls(ctx)) return;
            authed = options.user.empty();
        } else if (verb == "auth" && (encrypted || options.tls == SinkTls::None)) {
            const std::string mech = lower(arg.substr(0, arg.find(' ')));
            std::string initial = arg.find(' ') == std::string::npos ? std::string() : trim(arg.substr(arg.find(' ') + 1));
            std::string user, password;
            if (mech == "plain") {
                // The client may put its response on the AUTH line or wait for the 334 and send it
                // as a line of its own.
                if (initial.empty()) {
                    if (!c.write("334 \r\n") || !c.readLine(initial)) return;
                    record(initial);
                }
                const std::string decoded = unbase64(initial);
                // The decoded text is an optional identity, a NUL, the user, a NUL and the
                // password. For NUL "user" NUL "pw", first is 0 and second is 5, so the user is
                // the 4 characters from 1 and the password starts at 6. The identity is ignored,
                // and without two NULs both values stay empty.
                const auto first = decoded.find('\0');
                const auto second = first == std::string::npos ? first : decoded.find('\0', first + 1);
                if (second != std::string::npos) {
                    user = decoded.substr(first + 1, second - first - 1);
                    password = decoded.substr(second + 1);
                }
            } else if (mech == "login") {
                std::string u, p;
                // The user name may come with the command; the password is always asked for
                // separately.
                if (initial.empty()) {
                    if (!c.write("334 VXNlcm5hbWU6\r\n") || !c.readLine(u)) return;
                    record(u);
                } else {
                    u = initial;
                }
                if (!c.write("334 UGFzc3dvcmQ6\r\n") || !c.readLine(p)) return;
                record(p);
                user = unbase64(u);
                password = unbase64(p);
            } else {
                if (!c.write("504 Unrecognized authentication type\r\n")) return;
                continue;
            }
            if (checkLogin(user, password)) {
                authed = true;
                loggedIn = user;
                if (!c.write("235 2.7.0 Authentication successful\r\n")) return;
            } else if (!c.write("535 5.7.8 Authentication credentials invalid\r\n")) {
                return;
            }
        } else if (verb == "mail") {
            if (!authed) {
                if (!c.write("530 5.7.0 Authentication required\r\n")) return;
                continue;
            }
            // MAIL starts a new message, so recipients of an earlier one on the same connection do
            // not carry over.
            mail = ReceivedMail{};
            const auto open = arg.find('<'), close = arg.find('>');
            if (open != std::string::npos && close != std::string::npos) mail.from = arg.substr(open + 1, close - open - 1);
            if (!c.write("250 OK\r\n")) return;
        } else if (verb == "rcpt") {
            const auto open = arg.find('<'), close = arg.find('>');
            if (open != std::string::npos && close != std::string::npos)
                mail.to.push_back(arg.substr(open + 1, close - open - 1));
            if (!c.write("250 OK\r\n")) return;
        } else if (verb == "data") {
            if (!c.write("354 End data with <CR><LF>.<CR><LF>\r\n")) return;
            std::string data, l;
            for (;;) {
                if (!c.readLine(l)) return;
                // The end mark is tested before the dot is removed. Clients double a dot that
                // begins a line, so "..x" becomes ".x" again, and a text line of a single dot
                // arrives as ".." without ending the message.
                if (l == ".") break;
                if (!l.empty() && l[0] == '.') l.erase(0, 1);
                data += l + "\r\n";
            }
            mail.data = data;
            mail.encrypted = c.ssl != nullptr;
            mail.loginUser = loggedIn;
            {
                // Stored before the 250 goes out, so a client that has its answer will find the
                // message in mails().
                std::lock_guard lock(mutex);
                mails.push_back(mail);
            }
            if (!c.write("250 OK: queued\r\n")) return;
        } else if (verb == "quit") {
            c.write("221 Bye\r\n");
            return;
        } else if (verb == "rset" || verb == "noop") {
            if (!c.write("250 OK\r\n")) return;
        } else if (!c.write("502 Command not implemented\r\n")) {
            return;
        }
    }
}

SmtpSink::SmtpSink(SinkOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    static std::atomic<int> counter{0};
    // The process number and the counter keep the directories of several sinks apart, both within
    // one process and between processes running at once.
    keys_ = std::filesystem::temp_directory_path() /
            ("dozadi-smtp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(keys_);

    PKey caKey = newKey(), serverKey = newKey();
    if (!caKey || !serverKey) throw std::runtime_error("key generation failed");
    // The authority signs itself and then signs the server's certificate. Only the authority's
    // certificate is written out; both private keys stay in memory.
    Cert ca = newCert("Dozadi test mail authority", caKey.get(), nullptr, nullptr, 1, true);
    Cert server = newCert("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), 2, false);
    writePem(keys_ / "ca.pem", ca.get());

    impl_->ctx = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to the certificate and key, so the local ones may go
    // when the constructor ends.
    if (!impl_->ctx || SSL_CTX_use_certificate(impl_->ctx, server.get()) != 1 ||
        SSL_CTX_use_PrivateKey(impl_->ctx, serverKey.get()) != 1)
        throw std::runtime_error("TLS set-up failed");

    impl_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is left at 0, so the system picks a free one, and loopback keeps the sink off the
    // network.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (impl_->listener < 0 || ::bind(impl_->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(impl_->listener, 8) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    // Asks the system which port it picked; port_ is stored in host byte order.
    socklen_t len = sizeof a;
    ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (::pipe2(impl_->wake, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Started last, because serve uses the listener, the pipe and the TLS context from its first
    // moment.
    thread_ = std::thread([this] { serve(); });
}

SmtpSink::~SmtpSink() {
    if (impl_->wake[1] >= 0) {
        char b = 1;
        // The byte is never read, so the pipe stays readable: it ends holdUntilGone and then also
        // the poll in serve.
        [[maybe_unused]] auto n = ::write(impl_->wake[1], &b, 1);
    }
    // The thread must be finished before the descriptors and the context it works with are closed
    // and freed.
    if (thread_.joinable()) thread_.join();
    for (int fd : {impl_->listener, impl_->wake[0], impl_->wake[1]})
        if (fd >= 0) ::close(fd);
    if (impl_->ctx) SSL_CTX_free(impl_->ctx);
    std::error_code ec;
    // The form with an error code does not throw, as a destructor should not; a directory that
    // cannot be removed is left behind.
    std::filesystem::remove_all(keys_, ec);
}

void SmtpSink::serve() {
    for (;;) {
        pollfd fds[2] = {{impl_->listener, POLLIN, 0}, {impl_->wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the listener, so a waiting client does not delay the end.
        if (fds[1].revents) return;
        if (!fds[0].revents) continue;
        // Made anew in each round, so its destructor closes the link before the next client is
        // accepted. Further clients wait in the listen queue meanwhile.
        Connection c;
        c.fd = ::accept4(impl_->listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (c.fd < 0) continue;
        impl_->session(c);
    }
}

std::vector<ReceivedMail> SmtpSink::mails() const {
    std::lock_guard lock(impl_->mutex);
    // The copy is made while the lock is held, so the caller may read it while the server goes on
    // adding.
    return impl_->mails;
}

int SmtpSink::refusedLogins() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->refused;
}

std::vector<std::string> SmtpSink::commands() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->commands;
}

std::string MailPart::fileName() const {
    // The disposition's name comes first, and the name in the content type stands in when there is
    // none.
    std::string name = parameter(header("content-disposition"), "filename");
    return name.empty() ? parameter(header("content-type"), "name") : name;
}

ParsedMail parseMail(const std::string& data) {
    ParsedMail mail;
    const std::size_t body = readHeaders(data, 0, mail.headers);
    const std::string type = mail.header("content-type");
    const std::string boundary = parameter(type, "boundary");
    // A message that is not multipart becomes one part: its type and encoding are put before the
    // body as headers, so decodePart handles it like any other.
    if (lower(type).rfind("multipart/", 0) != 0 || boundary.empty()) {
        mail.parts.push_back(decodePart(data.substr(0, 0) + "Content-Type: " + type + "\r\nContent-Transfer-Encoding: " +
                                        mail.header("content-transfer-encoding") + "\r\n\r\n" + data.substr(body)));
        return mail;
    }
    const std::string delimiter = "--" + boundary;
    std::size_t at = data.find(delimiter, body);
    while (at != std::string::npos) {
        at += delimiter.size();
        // The delimiter followed by "--" closes the message; whatever comes after it is ignored.
        if (data.compare(at, 2, "--") == 0) break;
        at = data.find("\r\n", at);
        if (at == std::string::npos) break;
        at += 2;
        // The CR LF before a delimiter belongs to the delimiter and not to the part, so it is left
        // out of the body. Stepping over those two characters puts at on the delimiter again for
        // the next round. A part with no delimiter after it is not added.
        std::size_t next = data.find("\r\n" + delimiter, at);
        if (next == std::string::npos) break;
        mail.parts.push_back(decodePart(data.substr(at, next - at)));
        at = next + 2;
    }
    return mail;
}

} // namespace dz::mail::testing
