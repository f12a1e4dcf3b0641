/*
 * Fetches an http or https address with libcurl and gives the reply as raw bytes, as text, or as a
 * file that replaces its target once the transfer is complete. Each public getter makes a Transfer
 * and hands it to run, which sets up a handle, performs the request and turns failures into
 * dz::com::Error. During the transfer libcurl calls onData and onProgress, which leave the body
 * and the reason for any early stop in that Transfer. The extra authority file is shared by the
 * whole process under a mutex, and run reads it as each transfer starts.
 */
#include "platform/net/Http.h"

#include "platform/base/Error.h"
#include "platform/fs/File.h"
#include "platform/runtime/Win1252.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace dz::net {

namespace {

std::mutex g_caMutex;
std::string g_extraCa;

// libcurl's global set-up must finish before a handle is made; call_once makes threads that arrive
// together wait for it.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by run and the two callbacks. A callback can only tell libcurl to stop, so the flags and
// writeError keep the reason for run to report.
struct Transfer {
    std::string body;
    dz::fs::File* file = nullptr;   // streamed here instead of into body
    std::uint64_t taken = 0;        // bytes of the body so far, decoded
    std::string contentType;
    const Request* request = nullptr;
    bool cancelled = false;
    bool tooLarge = false;
    std::error_code writeError;
};

// Answering less than it was given stops the transfer: past the limit
// nothing more is kept, so neither memory nor disk grows with what a server
// (or a small compressed reply) would send.
size_t onData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // Widened before multiplying, so the product is worked out in 64 bits.
    const std::uint64_t n = static_cast<std::uint64_t>(size) * count;
    // A body of exactly maxBytes passes: with a limit of 100 and 60 taken, 40 more are kept, while
    // 41 stop the transfer.
    if (t->taken + n > t->request->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->taken += n;
    if (t->file) {
        if (!t->file->write(data, n, &t->writeError))
            return 0;
    } else {
        t->body.append(data, n);
    }
    return n;
}

// Returning non-zero makes libcurl abort. The request's callback gets the bytes so far first and
// then the total, the reverse of libcurl's order; the total is 0 while the length is unknown.
int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->request->progress)
        return 0;
    if (!t->request->progress(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total))) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

// libcurl's messages may quote the address; an address written with its
// credentials would carry the password, so any copy of it is blanked.
std::string withoutSecret(std::string text, const std::string& secret) {
    // An empty secret would be found at position 0 again and again, and the loop below would not
    // end.
    if (secret.empty())
        return text;
    for (std::size_t p = text.find(secret); p != std::string::npos; p = text.find(secret, p))
        text.replace(p, secret.size(), "****");
    return text;
}

// Releases the handle on each way out of run, which throws in many places. It must not be copied,
// or the handle would be released twice.
struct Easy {
    CURL* h;
    Easy() : h(curl_easy_init()) {}
    ~Easy() { if (h) curl_easy_cleanup(h); }
};

std::string tooLargeText(std::uint64_t limit) {
    return "The reply is larger than the limit of " + std::to_string(limit) + " bytes.";
}

void run(const Request& request, Transfer& t) {
    globalInit();
    Easy easy;
    if (!easy.h)
        throw dz::com::Error(netErrTransfer, "HTTP", "The transfer could not be started.");
    CURL* h = easy.h;
    t.request = &request;
    // Starts empty, so that an empty text after a failure means libcurl wrote no detail.
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // After a redirect to another host the user name and password are not sent along.
    curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host asked for.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Compressed replies are welcome: the size limit counts the bytes they
    // unpack to.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    // A length announced past the limit is refused before anything arrives.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    // Zero or less keeps libcurl's own connect timeout.
    if (request.connectTimeoutSeconds > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    // There is no limit on the total time, so a long but steady download is not cut off; a
    // transfer stalled for lowSpeedSeconds is.
    if (request.lowSpeedSeconds > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytesPerSecond);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, request.lowSpeedSeconds);
    }
    {
        // libcurl copies the string, so the lock need not be held during the transfer.
        std::lock_guard<std::mutex> lock(g_caMutex);
        if (!g_extraCa.empty()) {
            // The extra authority joins the system's folder of trusted ones.
            curl_easy_setopt(h, CURLOPT_CAINFO, g_extraCa.c_str());
            curl_easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
        }
    }
    // With no proxy given, libcurl may still take one from its environment variables.
    if (!request.proxy.empty())
        curl_easy_setopt(h, CURLOPT_PROXY, request.proxy.c_str());
    if (!request.userName.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(h, CURLOPT_USERNAME, request.userName.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, request.password.c_str());
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    // Progress calls are off by default in libcurl; without this line onProgress would not run and
    // a request could not be cancelled.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    CURLcode rc = curl_easy_perform(h);
    // The flags are looked at before rc, because a stop made by a callback reaches rc as a general
    // abort or write error that hides the reason.
    if (t.cancelled)
        throw dz::com::Error(netErrCancelled, "HTTP", "Cancelled");
    // The first test catches a body that grew past the limit in onData, the second a length
    // announced as too large.
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        throw dz::com::Error(netErrTooLarge, "HTTP", tooLargeText(request.maxBytes));
    if (t.writeError)
        throw dz::com::Error(netErrTransfer, "HTTP", "The reply could not be written: " + t.writeError.message());
    if (rc != CURLE_OK) {
        std::string text = errorText[0] ? errorText : curl_easy_strerror(rc);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            // Once connected, the only clock is the low-speed limit.
            curl_off_t connected = 0;
            long answered = 0;
            curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected);
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answered);
            // If no connection was made, libcurl's own text stays, since the low-speed limit would
            // then be the wrong explanation.
            if (connected > 0 || answered > 0)
                text = "Timed out: the server sent less than " + std::to_string(request.lowSpeedBytesPerSecond) +
                       " bytes a second for " + std::to_string(request.lowSpeedSeconds) +
                       (request.lowSpeedSeconds == 1 ? " second." : " seconds.");
            throw dz::com::Error(netErrTimedOut, "HTTP", withoutSecret(text, request.password));
        }
        throw dz::com::Error(netErrTransfer, "HTTP", withoutSecret(text, request.password));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // libcurl counts an HTTP error status as a successful transfer, so it is checked here. The
    // error page is not handed out: the throw comes before a getter returns the body or commits
    // the file.
    if (status >= 400)
        throw dz::com::Error(netErrStatus, "HTTP", "HTTP " + std::to_string(status));
    char* type = nullptr;
    // The text belongs to the handle, so it is copied before Easy releases it.
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        t.contentType = type;
}

} // namespace

std::string getBytes(const Request& request) {
    Transfer t;
    run(request, t);
    // The body is a member of t, which a return would copy without the move.
    return std::move(t.body);
}

void getToFile(const Request& request, std::string_view winPath) {
    std::error_code ec;
    // Opened before the request, so a path that cannot be written fails without any network
    // traffic.
    dz::fs::File file = dz::fs::File::openReplacement(winPath, ".download", &ec);
    if (!file.isOpen())
        throw dz::com::Error(netErrTransfer, "HTTP", "The file " + std::string(winPath) + " could not be made: " + ec.message());
    Transfer t;
    t.file = &file;
    run(request, t); // on a failure the temporary file goes with `file`
    // Reached only when run did not throw, so a failed download leaves the existing file in place.
    if (!file.commit(&ec))
        throw dz::com::Error(netErrTransfer, "HTTP", "The file " + std::string(winPath) + " could not be written: " + ec.message());
}

std::string getText(const Request& request) {
    Transfer t;
    run(request, t);
    std::string type = t.contentType;
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::string cleaned;
    // Drops spaces and quotes so that one search is enough: Text/HTML; charset="UTF-8" becomes
    // text/html;charset=utf-8. A reply with another charset, or with none, is read as
    // Windows-1252.
    for (char c : type)
        if (c != ' ' && c != '"')
            cleaned += c;
    if (cleaned.find("charset=utf-8") != std::string::npos)
        return t.body;
    return dz::rt::fromWin1252(t.body);
}

std::string addressWithoutCredentials(std::string_view url) {
    std::size_t scheme = url.find("://");
    std::size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    // Ends the search at the first slash, question mark or hash, so an @ in the path or query is
    // not taken for the end of credentials.
    std::size_t end = url.find_first_of("/?#", start);
    std::string_view authority = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

// Affects transfers started afterwards; one already set up keeps the file it was given. An empty
// path takes the extra authority away.
void setExtraCaFile(const std::string& hostPath) {
    std::lock_guard<std::mutex> lock(g_caMutex);
    g_extraCa = hostPath;
}

} // namespace dz::net
