#include "platform/net/testing/HttpTestServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace dz::net::testing {

namespace {

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::uint16_t boundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

int listenOn(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    return fd;
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer() {
    listener_ = listenOn(0);
    port_ = boundPort(listener_);
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    char c = 'x';
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string ScriptedHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void ScriptedHttpServer::reply(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = std::move(reply);
}

void ScriptedHttpServer::redirect(const std::string& path, const std::string& location) {
    Reply r;
    r.status = 302;
    r.headers.push_back({"Location", location});
    reply(path, std::move(r));
}

std::vector<RecordedRequest> ScriptedHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void ScriptedHttpServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                handle(client);
                ::close(client);
            }
        }
    }
}

void ScriptedHttpServer::handle(int client) {
    // Reads the request head; a GET carries no body.
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents)
            return;
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, static_cast<std::size_t>(n));
    }
    RecordedRequest req;
    std::istringstream lines(head.substr(0, head.find("\r\n\r\n")));
    std::string line;
    std::getline(lines, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::istringstream first(line);
    first >> req.method >> req.target;
    req.path = req.target;
    if (req.path.rfind("http://", 0) == 0 || req.path.rfind("https://", 0) == 0) {
        std::size_t slash = req.path.find('/', req.path.find("//") + 2);
        req.path = slash == std::string::npos ? "/" : req.path.substr(slash);
    }
    std::string lookup = req.path.substr(0, req.path.find('?'));
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        req.headers[lower(line.substr(0, colon))] = value;
    }
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(req);
        auto it = replies_.find(lookup);
        if (it != replies_.end()) {
            reply = it->second;
        } else {
            reply.status = 404;
            reply.contentType = "text/html";
            reply.body = "<html><body>Not found</body></html>";
        }
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    if (!reply.endless && reply.announceLength)
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    auto stopped = [&] {
        pollfd fds[1] = {{wake_[0], POLLIN, 0}};
        return ::poll(fds, 1, 0) > 0;
    };
    if (reply.endless) {
        if (reply.body.empty() || !sendAll(client, out))
            return;
        while (!stopped() && sendAll(client, reply.body)) {
        }
        return;
    }
    if (reply.millisecondsPerByte > 0) {
        if (!sendAll(client, out))
            return;
        for (char c : reply.body) {
            if (!sendAll(client, std::string_view(&c, 1)))
                return;
            pollfd fds[1] = {{wake_[0], POLLIN, 0}};
            if (::poll(fds, 1, reply.millisecondsPerByte) > 0)
                return;
        }
        return;
    }
    if (reply.trickleAfter < 0) {
        sendAll(client, out + reply.body);
        return;
    }
    std::size_t part = std::min<std::size_t>(static_cast<std::size_t>(reply.trickleAfter), reply.body.size());
    if (!sendAll(client, out + reply.body.substr(0, part)))
        return;
    // Holds until the client closes the connection or the server stops.
    for (;;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (fds[0].revents) {
            ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0)
                return;
        }
    }
}

std::string gzipOfZeros(std::uint64_t size) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    static const std::string zeros(1 << 20, '\0');
    std::string out;
    char buf[1 << 16];
    std::uint64_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        const std::uint64_t piece = std::min<std::uint64_t>(left, zeros.size());
        left -= piece;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(piece);
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

// ---- TlsFileServer ----

namespace {

void run(const std::vector<std::string>& args, const std::filesystem::path& folder) {
    // Everything the child needs is made before the fork: the test's other
    // threads may hold the allocator's lock at that moment.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string where = folder.string();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(where.c_str()) != 0)
            ::_exit(127);
        int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl " + args.at(1) + " failed");
}

std::uint16_t freePort() {
    int fd = listenOn(0);
    std::uint16_t port = boundPort(fd);
    ::close(fd);
    return port;
}

} // namespace

TlsFileServer::TlsFileServer(const std::filesystem::path& folder)
    : folder_(folder), keys_(folder.parent_path() / (folder.filename().string() + "-tls")) {
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(keys_);
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    auto with = [&](std::vector<std::string> a) {
        a.insert(a.begin() + 2, ec.begin(), ec.end());
        return a;
    };
    run(with({"openssl", "req", "-x509", "-keyout", "ca.key", "-out", "ca.pem", "-subj", "/CN=Dozadi test authority",
              "-days", "2"}),
        keys_);
    run(with({"openssl", "req", "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}), keys_);
    {
        std::ofstream ext(keys_ / "ext.cnf");
        ext << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    }
    run({"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
         "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"},
        keys_);

    port_ = freePort();
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::string accept = "127.0.0.1:" + std::to_string(port_);
    std::string cert = (keys_ / "server.pem").string(), key = (keys_ / "server.key").string();
    std::string where = folder_.string();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(where.c_str()) != 0)
            ::_exit(127);
        ::dup2(pipeFds[1], 1);
        int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 2);
        ::execlp("openssl", "openssl", "s_server", "-WWW", "-accept", accept.c_str(), "-cert", cert.c_str(), "-key",
                 key.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0)
        throw std::runtime_error("fork failed");
    pid_ = pid;
    output_ = pipeFds[0];
    // s_server says ACCEPT once it listens.
    std::string said;
    char buf[256];
    while (said.find("ACCEPT") == std::string::npos) {
        ssize_t n = ::read(output_, buf, sizeof buf);
        if (n <= 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            throw std::runtime_error("openssl s_server did not start: " + said);
        }
        said.append(buf, static_cast<std::size_t>(n));
    }
}

TlsFileServer::~TlsFileServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0)
        ::close(output_);
}

std::string TlsFileServer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

} // namespace dz::net::testing
