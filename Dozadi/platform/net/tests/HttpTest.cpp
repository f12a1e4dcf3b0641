#include "platform/net/Http.h"
#include "platform/net/testing/HttpTestServer.h"
#include "platform/testing/ErrorOf.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using dz::net::Request;
using dz::net::testing::Reply;
using dz::net::testing::ScriptedHttpServer;
using dz::testing::errorOf;

namespace {

Reply textReply(std::string body, std::string type = "text/plain") {
    Reply r;
    r.body = std::move(body);
    r.contentType = std::move(type);
    return r;
}

Request at(std::string url, std::string userName = "", std::string password = "") {
    Request r;
    r.url = std::move(url);
    r.userName = std::move(userName);
    r.password = std::move(password);
    return r;
}

} // namespace

TEST(Http, TextIsDecodedFromWindows1252UnlessTheReplySaysUtf8) {
    ScriptedHttpServer server;
    server.reply("/ansi.csv", textReply("AB,Caf\xe9\r\n"));
    server.reply("/utf8.csv", textReply("AB,Caf\xc3\xa9\r\n", "text/plain; charset=UTF-8"));
    EXPECT_EQ(dz::net::getText(at(server.url("/ansi.csv"))), "AB,Caf\xc3\xa9\r\n");
    EXPECT_EQ(dz::net::getText(at(server.url("/utf8.csv"))), "AB,Caf\xc3\xa9\r\n");
}

TEST(Http, BytesArriveUnchanged) {
    ScriptedHttpServer server;
    std::string bytes("MZ\0\x01\xff\xfe\r\n\x1a", 9);
    server.reply("/a.exe", textReply(bytes, "application/octet-stream"));
    EXPECT_EQ(dz::net::getBytes(at(server.url("/a.exe"))), bytes);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/a.exe");
}

TEST(Http, StatusOf400OrMoreFailsWithTheStatus) {
    ScriptedHttpServer server;
    Reply broken = textReply("oops");
    broken.status = 500;
    server.reply("/broken", broken);
    for (auto [path, text] : {std::pair{"/missing", "HTTP 404"}, std::pair{"/broken", "HTTP 500"}}) {
        dz::com::Error e(0, "", "");
        EXPECT_EQ(errorOf([&] { dz::net::getBytes(at(server.url(path))); }, &e), dz::net::netErrStatus) << path;
        EXPECT_EQ(e.description(), text);
    }
}

TEST(Http, CredentialsGoAsBasicAuthorisationToTheNamedHostOnly) {
    ScriptedHttpServer first, second;
    second.reply("/list.csv", textReply("AB,Ashby"));
    first.redirect("/list.csv", second.url("/list.csv"));
    Request r = at(first.url("/list.csv"), "club", "s3cret");
    EXPECT_EQ(dz::net::getText(r), "AB,Ashby");
    ASSERT_EQ(first.requests().size(), 1u);
    // "club:s3cret" in base 64.
    EXPECT_EQ(first.requests()[0].header("authorization"), "Basic Y2x1YjpzM2NyZXQ=");
    ASSERT_EQ(second.requests().size(), 1u);
    EXPECT_EQ(second.requests()[0].header("authorization"), "");
}

TEST(Http, WithoutAUserNameNoCredentialsAreSent) {
    ScriptedHttpServer server;
    server.reply("/x", textReply("x"));
    dz::net::getText(at(server.url("/x"), "", "unused"));
    EXPECT_EQ(server.requests().at(0).header("authorization"), "");
}

TEST(Http, ANamedProxyCarriesTheRequest) {
    ScriptedHttpServer proxy;
    proxy.reply("/mpsysfiles/counties.csv", textReply("AB,Ashby"));
    Request r = at("http://ebu.example.invalid/mpsysfiles/counties.csv");
    r.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_EQ(dz::net::getText(r), "AB,Ashby");
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].target, "http://ebu.example.invalid/mpsysfiles/counties.csv");
}

TEST(Http, ProgressSeesTheLengthAndCanCancelATricklingReply) {
    ScriptedHttpServer server;
    Reply slow = textReply(std::string(100000, 'x'));
    slow.trickleAfter = 1000;
    server.reply("/big.exe", slow);
    std::uint64_t lastReceived = 0, lastTotal = 0;
    Request r = at(server.url("/big.exe"));
    r.progress = [&](std::uint64_t received, std::uint64_t total) {
        lastReceived = received;
        lastTotal = total;
        return received == 0;
    };
    dz::com::Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { dz::net::getBytes(r); }, &e), dz::net::netErrCancelled);
    EXPECT_EQ(e.description(), "Cancelled");
    EXPECT_EQ(lastReceived, 1000u);
    EXPECT_EQ(lastTotal, 100000u);
}

TEST(Http, TransferFailuresCarryLibcurlsMessageButNeverThePassword) {
    ScriptedHttpServer server;
    std::string closed = "http://club:topsecret@127.0.0.1:1/x";
    for (const std::string& url : {closed, std::string("ftp://127.0.0.1/x"), std::string("http://")}) {
        dz::com::Error e(0, "", "");
        EXPECT_EQ(errorOf([&] { dz::net::getBytes(at(url, "club", "topsecret")); }, &e),
                  dz::net::netErrTransfer)
            << url;
        EXPECT_FALSE(e.description().empty());
        EXPECT_EQ(e.description().find("topsecret"), std::string::npos) << e.description();
    }
}

TEST(Http, HttpsIsRefusedUntilTheServersAuthorityIsTrusted) {
    dz::testing::TempPrefix prefix;
    auto root = prefix.path() / "tls";
    {
        dz::net::testing::TlsFileServer tls(root / "www");
        std::ofstream(root / "www" / "counties.csv") << "AB,Ashby\r\n";
        dz::net::setExtraCaFile("");
        EXPECT_EQ(errorOf([&] { dz::net::getText(at(tls.url("/counties.csv"))); }), dz::net::netErrTransfer);
        dz::net::setExtraCaFile(tls.caFile().string());
        std::string text = dz::net::getText(at(tls.url("/counties.csv")));
        dz::net::setExtraCaFile("");
        EXPECT_NE(text.find("AB,Ashby"), std::string::npos) << text;
    }
}

TEST(Http, AddressesAreShownWithoutCredentials) {
    struct Case { const char* in; const char* out; };
    for (Case c : {Case{"http://club:pw@ebu.example/a/b.csv", "http://ebu.example/a/b.csv"},
                   Case{"https://a@b@host:81/x?y=@", "https://host:81/x?y=@"},
                   Case{"http://host/p@x", "http://host/p@x"}, Case{"host:80", "host:80"}, Case{"", ""}}) {
        EXPECT_EQ(dz::net::addressWithoutCredentials(c.in), c.out) << c.in;
    }
}

namespace {

// What a folder of the prefix holds, by name.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

TEST(Http, ACompressedReplyIsBoundedByWhatItUnpacksTo) {
    dz::testing::TempPrefix prefix;
    std::filesystem::create_directories(prefix.driveC() / "Temp");
    ScriptedHttpServer server;
    Reply bomb;
    bomb.body = dz::net::testing::gzipOfZeros(64ull << 20);   // 64 MiB of zeros in some 64 KB
    bomb.headers.push_back({"Content-Encoding", "gzip"});
    server.reply("/bomb.exe", bomb);
    Reply small = bomb;
    small.body = dz::net::testing::gzipOfZeros(5000);
    server.reply("/small.exe", small);

    Request r = at(server.url("/bomb.exe"));
    r.maxBytes = 1 << 20;
    dz::com::Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { dz::net::getBytes(r); }, &e), dz::net::netErrTooLarge);
    EXPECT_EQ(e.description(), "The reply is larger than the limit of 1048576 bytes.");
    EXPECT_EQ(errorOf([&] { dz::net::getToFile(r, "C:\\Temp\\bomb.exe"); }, &e), dz::net::netErrTooLarge);
    EXPECT_TRUE(filesIn(prefix.driveC() / "Temp").empty()) << "no file, whole or partial, is left";

    // Within the limit a compressed reply arrives unpacked.
    r.url = server.url("/small.exe");
    EXPECT_EQ(dz::net::getBytes(r), std::string(5000, '\0'));
    dz::net::getToFile(r, "C:\\Temp\\small.exe");
    EXPECT_EQ(filesIn(prefix.driveC() / "Temp"), std::vector<std::string>{"small.exe"});
    EXPECT_EQ(std::filesystem::file_size(prefix.driveC() / "Temp" / "small.exe"), 5000u);
    EXPECT_NE(server.requests().back().header("accept-encoding"), "");
}

TEST(Http, AnEndlessReplyStopsAtTheLimit) {
    dz::testing::TempPrefix prefix;
    std::filesystem::create_directories(prefix.driveC() / "Temp");
    ScriptedHttpServer server;
    Reply endless = textReply(std::string(65536, 'x'), "application/octet-stream");
    endless.endless = true;
    server.reply("/list.exe", endless);
    Reply announced = textReply(std::string(3 << 20, 'y'), "application/octet-stream");
    server.reply("/big.exe", announced);

    for (const char* path : {"/list.exe", "/big.exe"}) {
        SCOPED_TRACE(path);
        std::uint64_t mostReceived = 0;
        Request r = at(server.url(path));
        r.maxBytes = 1 << 20;
        r.progress = [&](std::uint64_t received, std::uint64_t) {
            mostReceived = std::max(mostReceived, received);
            return received < (256u << 20);   // a stop for a transfer that never ends
        };
        dz::com::Error e(0, "", "");
        EXPECT_EQ(errorOf([&] { dz::net::getToFile(r, "C:\\Temp\\list.exe"); }, &e), dz::net::netErrTooLarge)
            << e.description();
        EXPECT_LT(mostReceived, 2u << 20) << "the transfer stopped near the limit";
        EXPECT_TRUE(filesIn(prefix.driveC() / "Temp").empty());
        EXPECT_EQ(errorOf([&] { dz::net::getBytes(r); }), dz::net::netErrTooLarge);
    }
}

TEST(Http, AServerThatTricklesTimesOut) {
    dz::testing::TempPrefix prefix;
    std::filesystem::create_directories(prefix.driveC() / "Temp");
    ScriptedHttpServer server;
    Reply slow = textReply(std::string(200, 'z'), "application/octet-stream");
    slow.millisecondsPerByte = 50;   // 20 bytes a second, ten seconds in all
    server.reply("/slow.exe", slow);
    Request r = at(server.url("/slow.exe"));
    r.lowSpeedBytesPerSecond = 1000;
    r.lowSpeedSeconds = 1;
    dz::com::Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { dz::net::getToFile(r, "C:\\Temp\\slow.exe"); }, &e), dz::net::netErrTimedOut);
    EXPECT_EQ(e.description(), "Timed out: the server sent less than 1000 bytes a second for 1 second.");
    EXPECT_TRUE(filesIn(prefix.driveC() / "Temp").empty());
}

TEST(Http, AReplyOfExactlyTheLimitArrivesAndOneByteMoreIsRefused) {
    dz::testing::TempPrefix prefix;
    std::filesystem::create_directories(prefix.driveC() / "Temp");
    constexpr std::uint64_t limit = 100000;
    ScriptedHttpServer server;
    // Each reply of both sizes: its length announced, not announced (the
    // end is the connection's close), and compressed (the limit counts what
    // it unpacks to).
    for (std::uint64_t size : {limit, limit + 1}) {
        const std::string n = std::to_string(size);
        Reply announced = textReply(std::string(size, 'a'), "application/octet-stream");
        server.reply("/announced-" + n, announced);
        Reply unannounced = announced;
        unannounced.announceLength = false;
        server.reply("/unannounced-" + n, unannounced);
        Reply compressed;
        compressed.body = dz::net::testing::gzipOfZeros(size);
        compressed.headers.push_back({"Content-Encoding", "gzip"});
        server.reply("/gzip-" + n, compressed);
    }
    for (const char* how : {"/announced-", "/unannounced-", "/gzip-"}) {
        const bool zeros = std::string(how) == "/gzip-";
        const std::string whole(limit, zeros ? '\0' : 'a');
        Request r = at(server.url(how + std::to_string(limit)));
        r.maxBytes = limit;
        SCOPED_TRACE(how);
        EXPECT_EQ(dz::net::getBytes(r), whole);
        dz::net::getToFile(r, "C:\\Temp\\exact.bin");
        std::ifstream in(prefix.driveC() / "Temp" / "exact.bin", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), whole);
        std::filesystem::remove(prefix.driveC() / "Temp" / "exact.bin");

        r.url = server.url(how + std::to_string(limit + 1));
        dz::com::Error e(0, "", "");
        EXPECT_EQ(errorOf([&] { dz::net::getBytes(r); }, &e), dz::net::netErrTooLarge) << e.description();
        EXPECT_EQ(errorOf([&] { dz::net::getToFile(r, "C:\\Temp\\over.bin"); }, &e), dz::net::netErrTooLarge)
            << e.description();
        EXPECT_EQ(e.description(), "The reply is larger than the limit of 100000 bytes.");
        EXPECT_TRUE(filesIn(prefix.driveC() / "Temp").empty()) << "no file, whole or partial, is left";
    }
}
