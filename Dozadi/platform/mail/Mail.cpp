/*
 * Sends one text mail with attachments over SMTP through libcurl, and keeps the account settings
 * in the registry of the current user. send checks the host, addresses, port and attachments
 * before any connection is made, then sets up one curl handle and runs the transfer in a single
 * blocking call. Its Outcome holds either success or an error text, with the stage reached, so a
 * failure while signing on can be told from a later one. Registry strings are Windows-1252 and are
 * converted on loading and saving. The password is passed to each send and is not among the saved
 * settings.
 */
#include "platform/mail/Mail.h"

#include "platform/fs/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Win1252.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>

namespace dz::mail {

namespace {

using dz::reg::HKEY_CURRENT_USER;

// Guards g_extraCa, which may be set on one thread while another is in send.
std::mutex g_caMutex;
// Empty means that libcurl's default certificates are used alone.
std::string g_extraCa;

// libcurl must be set up once before handles are made; call_once also makes other threads wait
// until that is done.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The casts matter: isspace is undefined for negative values, which UTF-8 bytes can be where char
// is signed. Text of blanks alone gives an empty string.
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Header values never carry a line break: a subject or name holding one
// could otherwise add headers of its own.
std::string oneLine(std::string_view s) {
    // Each CR or LF becomes one space, so the length is unchanged and a CR LF pair leaves two
    // spaces.
    std::string out;
    for (char c : s) out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

// A missing value and a stored empty one both come back as an empty string.
std::string readString(const char* name) {
    auto v = dz::reg::getString(HKEY_CURRENT_USER, kSettingsKey, name);
    return v ? dz::rt::fromWin1252(*v) : std::string();
}

// Accepts the number as a DWORD or as text, so " 25 " gives 25. A sign or other character in the
// text gives the default.
std::int32_t readNumber(const char* name, std::int32_t defaultValue) {
    if (auto d = dz::reg::getDword(HKEY_CURRENT_USER, kSettingsKey, name)) return static_cast<std::int32_t>(*d);
    if (auto s = dz::reg::getString(HKEY_CURRENT_USER, kSettingsKey, name)) {
        const std::string t = trim(*s);
        // At most nine digits pass, so the largest value is 999999999, which fits an int and keeps
        // stoi from throwing.
        if (!t.empty() && t.size() < 10 && t.find_first_not_of("0123456789") == std::string::npos) return std::stoi(t);
    }
    return defaultValue;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four 6-bit indexes: "Man" is 4D 61 6E, giving
// 19, 22, 5, 46 and so "TWFu".
std::string base64(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One or two bytes are left over; the missing bits are zero and "=" fills the group to four,
    // so "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i < bytes.size()) {
        unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A header text: as it is when plain ASCII, else an encoded word.
std::string headerText(std::string_view text) {
    // One byte above 127 is enough to encode the whole line: "é" is C3 A9 and becomes
    // =?UTF-8?B?w6k=?=.
    const std::string line = oneLine(text);
    for (unsigned char c : line)
        if (c >= 128) return "=?UTF-8?B?" + base64(line) + "?=";
    return line;
}

// "Name <address>" as a header value: the name encoded when it is not plain
// ASCII, quoted when it holds characters that mean something in an address.
std::string mailboxHeader(std::string_view mailbox) {
    const std::string address = addressOf(mailbox);
    const auto open = mailbox.rfind('<');
    const std::string name = open == std::string_view::npos ? std::string() : trim(oneLine(mailbox.substr(0, open)));
    if (name.empty()) return address;
    std::string shown = headerText(name);
    // shown equals name only when nothing was encoded. An encoded word must stay unquoted, since
    // mail readers do not decode it inside quotes. A plain name such as Club, North is quoted, or
    // its comma would separate two addresses.
    if (shown == name && name.find_first_of("()<>[]:;@\\,.\"") != std::string::npos) {
        std::string quoted = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        shown = quoted + "\"";
    }
    return shown + " <" + address + ">";
}

// The names come from fixed English tables because strftime would follow the locale, and mail
// dates must be in English. The time is UTC, which the +0000 states.
std::string dateHeader() {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // gmtime_r fills the caller's struct, where gmtime would use a buffer shared between threads.
    gmtime_r(&now, &t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000", days[t.tm_wday % 7], t.tm_mday,
                  months[t.tm_mon % 12], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

// Lines end in CR LF on the wire.
std::string crlf(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Adds a CR only where none stands before the LF, so text that already has CR LF is not
        // doubled, and mixed input comes out even.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// A check of form, not of the full address grammar. Refusing control characters, blanks and angle
// brackets keeps the address from ending its SMTP command early or adding to it.
bool plainAddress(std::string_view address) {
    if (address.empty() || address.find('@') == std::string_view::npos) return false;
    // Must be unsigned: as a signed char, a byte above 127 would be negative and fail the test
    // against the blank.
    for (unsigned char c : address)
        if (c <= ' ' || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == 127) return false;
    return true;
}

// The host is pasted into a URL, where characters such as "/", "@" or "?" would change what is
// connected to. Colons and square brackets are let through for IPv6 addresses.
bool plainHost(std::string_view host) {
    if (host.empty()) return false;
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']' || c == '_')) return false;
    return true;
}

// Owns the handle and the lists set on it. libcurl does not copy these lists, so they have to live
// until the transfer ends; freeing them here covers each return from send.
struct Easy {
    CURL* h = nullptr;
    curl_slist* recipients = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    Easy() : h(curl_easy_init()) {}
    ~Easy() {
        if (mime) curl_mime_free(mime);
        curl_slist_free_all(recipients);
        curl_slist_free_all(headers);
        if (h) curl_easy_cleanup(h);
    }
};

// Watches the commands going out: once the sender is announced the login is
// behind us. Nothing of what passes here is kept or written anywhere.
int watchCommands(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    // The data has no terminating zero, so the size is checked before the nine characters of "MAIL
    // FROM" are compared.
    if (type == CURLINFO_HEADER_OUT && size >= 9 && std::string_view(data, 9) == "MAIL FROM")
        *static_cast<Stage*>(user) = Stage::Sending;
    return 0;
}

std::string scrub(std::string text, std::string_view password) {
    // An empty search text is found at every position, so the loop below would not end.
    if (password.empty()) return text;
    for (auto at = text.find(password); at != std::string::npos; at = text.find(password, at))
        text.replace(at, password.size(), "********");
    return text;
}

// Rounds up to whole seconds: 1 gives 1 and 1500 gives 2. Zero or less gives 1, because libcurl
// does not take 0 as a very short limit.
long seconds(long ms) { return ms <= 0 ? 1 : (ms + 999) / 1000; }

} // namespace

// The user name is not required, since a server may accept mail without a login.
bool Settings::complete() const { return !trim(server).empty() && plainAddress(addressOf(from)); }

Settings loadSettings() {
    Settings s;
    s.server = trim(readString("SMTP Server"));
    s.port = readNumber("SMTP Port", 587);
    // Also catches a DWORD too large for a signed number, which arrives here as a negative value.
    if (s.port < 1 || s.port > 65535) s.port = 587;
    s.security = readNumber("SMTP Security", securityStartTls);
    if (s.security < securityNone || s.security > securityTls) s.security = securityStartTls;
    s.user = readString("SMTP User");
    s.from = readString("Mail From");
    return s;
}

bool saveSettings(const Settings& s) {
    bool ok = dz::reg::setString(HKEY_CURRENT_USER, kSettingsKey, "SMTP Server", dz::rt::toWin1252(trim(s.server)));
    // The call stands before "&& ok" so that it still runs after an earlier write has failed; the
    // other way round, the remaining values would be skipped.
    ok = dz::reg::setDword(HKEY_CURRENT_USER, kSettingsKey, "SMTP Port", static_cast<std::uint32_t>(s.port)) && ok;
    ok = dz::reg::setDword(HKEY_CURRENT_USER, kSettingsKey, "SMTP Security", static_cast<std::uint32_t>(s.security)) &&
         ok;
    ok = dz::reg::setString(HKEY_CURRENT_USER, kSettingsKey, "SMTP User", dz::rt::toWin1252(s.user)) && ok;
    ok = dz::reg::setString(HKEY_CURRENT_USER, kSettingsKey, "Mail From", dz::rt::toWin1252(oneLine(s.from))) && ok;
    return ok;
}

// Takes what lies between the last "<" and the last ">". Without such a pair in that order, the
// whole text is trimmed and returned, so a bare address works too.
std::string addressOf(std::string_view mailbox) {
    const auto open = mailbox.rfind('<');
    const auto close = mailbox.rfind('>');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open)
        return trim(mailbox.substr(open + 1, close - open - 1));
    return trim(mailbox);
}

// Both separators count, as a path may be in Windows or host form. A path that ends in one gives
// an empty name.
std::string attachmentName(std::string_view path) {
    const auto at = path.find_last_of("\\/");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

void setExtraCaFile(const std::string& hostPath) {
    std::lock_guard lock(g_caMutex);
    g_extraCa = hostPath;
}

// Blocks until the transfer ends. sent is set only when libcurl reports success; each earlier
// return leaves an error text instead.
Outcome send(const Settings& settings, const Message& message, std::string_view password) {
    Outcome out;
    const std::string host = trim(settings.server);
    const std::string from = addressOf(settings.from);
    const std::string to = trim(message.to);
    if (host.empty()) {
        out.error = "No outgoing mail server is set.";
        return out;
    }
    if (!plainHost(host)) {
        out.error = "The outgoing mail server name \"" + oneLine(host) + "\" is not valid.";
        return out;
    }
    if (!plainAddress(from)) {
        out.error = "No valid sender address is set.";
        return out;
    }
    if (!plainAddress(to)) {
        out.error = "The address \"" + oneLine(to) + "\" is not valid.";
        return out;
    }
    if (settings.port < 1 || settings.port > 65535) {
        out.error = "The outgoing mail server port " + std::to_string(settings.port) + " is not valid.";
        return out;
    }
    // Runs parallel to message.attachments: entry i here is the host file of attachment i, which
    // the loop over the parts relies on.
    std::vector<std::string> hostFiles;
    for (const auto& path : message.attachments) {
        const auto hp = dz::fs::hostPath(path);
        // Opening each file now reports an unreadable one before the server is contacted. A path
        // without a host form comes back empty and is refused as well.
        std::ifstream probe(hp, std::ios::binary);
        if (hp.empty() || !probe) {
            out.error = "The file " + path + " cannot be read.";
            return out;
        }
        hostFiles.push_back(hp.string());
    }

    globalInit();
    Easy e;
    if (!e.h) {
        out.error = "The mail transfer could not be started.";
        return out;
    }
    const bool implicitTls = settings.security == securityTls;
    // A bare IPv6 address needs brackets, or its colons could not be told from the one before the
    // port.
    const std::string bracketed = host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
    // smtps speaks TLS from the first byte; smtp starts in plain text and may be upgraded by the
    // option set below.
    const std::string url = std::string(implicitTls ? "smtps://" : "smtp://") + bracketed + ":" +
                            std::to_string(settings.port);
    curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(e.h, CURLOPT_NOSIGNAL, 1L);
    // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS; the "try" level would
    // go on in plain text and send the login unprotected.
    curl_easy_setopt(e.h, CURLOPT_USE_SSL,
                     settings.security == securityNone ? static_cast<long>(CURLUSESSL_NONE)
                                                       : static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(e.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e.h, CURLOPT_SSL_VERIFYHOST, 2L);
    {
        // The lock is needed only while the options are set, as libcurl keeps its own copy of the
        // strings.
        std::lock_guard lock(g_caMutex);
        if (!g_extraCa.empty()) {
            curl_easy_setopt(e.h, CURLOPT_CAINFO, g_extraCa.c_str());
            // CAINFO replaces the default bundle, so the system's certificate folder is named as
            // well to keep public servers verifiable.
            curl_easy_setopt(e.h, CURLOPT_CAPATH, "/etc/ssl/certs");
        }
    }
    curl_easy_setopt(e.h, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    curl_easy_setopt(e.h, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(settings.responseTimeoutMs));
    // Under one byte a second for the stall time ends the transfer. No limit is set on the total
    // time, so a large attachment may take long as long as it moves.
    curl_easy_setopt(e.h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e.h, CURLOPT_LOW_SPEED_TIME, seconds(settings.stallTimeoutMs));
    const std::string user = settings.user;
    // A string_view need not end in a zero, which the C interface requires.
    const std::string pass(password);
    if (!user.empty()) {
        curl_easy_setopt(e.h, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(e.h, CURLOPT_PASSWORD, pass.c_str());
    }
    // The envelope takes the bare address in angle brackets; the display name appears only in the
    // From header.
    const std::string mailFrom = "<" + from + ">";
    curl_easy_setopt(e.h, CURLOPT_MAIL_FROM, mailFrom.c_str());
    e.recipients = curl_slist_append(e.recipients, ("<" + to + ">").c_str());
    curl_easy_setopt(e.h, CURLOPT_MAIL_RCPT, e.recipients);

    const std::string fromHeader = "From: " + mailboxHeader(settings.from);
    for (const std::string& h : {dateHeader(), fromHeader, "To: " + to, "Subject: " + headerText(message.subject)})
        e.headers = curl_slist_append(e.headers, h.c_str());
    curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.headers);

    e.mime = curl_mime_init(e.h);
    curl_mimepart* text = curl_mime_addpart(e.mime);
    const std::string body = crlf(message.text);
    curl_mime_data(text, body.c_str(), body.size());
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    for (std::size_t i = 0; i < hostFiles.size(); ++i) {
        curl_mimepart* part = curl_mime_addpart(e.mime);
        // libcurl reads the file during the transfer, so it must stay in place until
        // curl_easy_perform returns.
        curl_mime_filedata(part, hostFiles[i].c_str());
        // Replaces the name taken from the host file, so the recipient sees the name as the caller
        // wrote it.
        curl_mime_filename(part, attachmentName(message.attachments[i]).c_str());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(e.h, CURLOPT_MIMEPOST, e.mime);

    // Any failure before MAIL FROM goes out, including a failed connection, is therefore reported
    // as SigningOn.
    Stage stage = Stage::SigningOn;
    curl_easy_setopt(e.h, CURLOPT_DEBUGFUNCTION, watchCommands);
    curl_easy_setopt(e.h, CURLOPT_DEBUGDATA, &stage);
    // The callback is called only in verbose mode; with it set, libcurl does not print the trace
    // to stderr.
    curl_easy_setopt(e.h, CURLOPT_VERBOSE, 1L);
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(e.h, CURLOPT_ERRORBUFFER, errbuf);

    const CURLcode rc = curl_easy_perform(e.h);
    out.stage = stage;
    if (rc == CURLE_OK) {
        out.sent = true;
        return out;
    }
    // libcurl's buffer usually has the more exact text; if it was left empty, the general message
    // for the code is used.
    std::string why = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    out.error = scrub(why, password);
    return out;
}

} // namespace dz::mail
