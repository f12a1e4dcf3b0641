/*
 * Turns a directive list into records and writes them behind a copy of an installer stub. Each
 * line is split into tokens, its escapes are encoded to stored bytes, and the block its directive
 * code calls for is packed into a Record held by the PackageBuilder. The in-memory and on-disk
 * outputs share one writer, so both produce the same layout, with records in list order. A file
 * named by from= is only referenced while parsing; its content is read when the package is
 * written, so it has to exist until then.
 */
#include "Kitterby/tools/PackageBuilder.h"

#include "Kitterby/core/Appendix.h"
#include "platform/runtime/Win1252.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

namespace kitterby::pack {

namespace fsys = std::filesystem;

// Returns the builder so that calls can be chained. A record with a data file or length overrides
// needs the other overload.
PackageBuilder& PackageBuilder::add(std::int32_t code, std::string text, std::string data, std::uint64_t fileTime) {
    Record r;
    r.code = code;
    r.text = std::move(text);
    r.data = std::move(data);
    r.fileTime = fileTime;
    records.push_back(std::move(r));
    return *this;
}

namespace {

// Serves both the version header and the record headers, so they share one encoding. The string is
// built with an explicit length because the encoded bytes can include zeros.
std::string headerBytes(std::int32_t code, std::uint32_t textLength, std::uint64_t fileTime, std::uint64_t dataLength) {
    RecordHeader h;
    h.Code = code;
    h.TextLength = textLength;
    h.FileTime = fileTime;
    h.DataLength = static_cast<std::int64_t>(dataLength);
    unsigned char b[kRecordHeaderSize];
    EncodeHeader(h, b);
    return std::string(reinterpret_cast<char*>(b), kRecordHeaderSize);
}

// A data file takes precedence over the data string, as it does when the content is written.
std::uint64_t dataSize(const Record& r) {
    if (r.dataFile) {
        std::error_code ec;
        auto n = fsys::file_size(*r.dataFile, ec);
        if (ec)
            throw std::runtime_error("cannot read " + r.dataFile->string());
        return n;
    }
    return r.data.size();
}

// Layout is gap, signature, version header, then header, text and data for each record. No padding
// goes between them, so the lengths in a header are what locate the next one.
void writeRecords(const PackageBuilder& b, std::ostream& out) {
    out.write(std::string(b.gap, '\0').data(), static_cast<std::streamsize>(b.gap));
    out.write(kAppendixSignature, kSignatureSize);
    // The version travels in the text length field of a header with code -1; no text or data
    // follows it.
    out << headerBytes(-1, static_cast<std::uint32_t>(b.version), 0, 0);
    for (const auto& r : b.records) {
        // The header precedes the data, so the size is taken first. A file that changes size
        // before it is copied would no longer match its header.
        std::uint64_t n = dataSize(r);
        // Overrides change only the lengths in the header; the real text and data are still
        // written in full below.
        out << headerBytes(r.code, r.textLengthOverride.value_or(static_cast<std::uint32_t>(r.text.size())),
                           r.fileTime, r.dataLengthOverride.value_or(n));
        out << r.text;
        if (r.dataFile) {
            std::ifstream in(*r.dataFile, std::ios::binary);
            if (!in)
                throw std::runtime_error("cannot read " + r.dataFile->string());
            out << in.rdbuf();
        } else {
            out << r.data;
        }
    }
}

} // namespace

// Builds everything in memory, the content of data files included.
std::string PackageBuilder::appendix() const {
    std::ostringstream out;
    writeRecords(*this, out);
    return out.str();
}

// The two paths must name different files: opening the output truncates it before the stub is
// copied.
void PackageBuilder::write(const fsys::path& stub, const fsys::path& outPath) const {
    std::ifstream in(stub, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + stub.string());
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + outPath.string());
    out << in.rdbuf();
    writeRecords(*this, out);
    // Closing before the check brings out errors from the last buffered bytes, which would
    // otherwise go unnoticed in the destructor.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + outPath.string());
    std::error_code ec;
    // Adds the execute bits and keeps the other permissions. With ec passed, a file system that
    // refuses them does not make the write fail.
    fsys::permissions(outPath, fsys::perms::owner_exec | fsys::perms::group_exec | fsys::perms::others_exec,
                      fsys::perm_options::add, ec);
}

// Works with two buffers: utf8 gathers plain text until flush converts it, while escapes append
// raw bytes to out. For example, a${byte:ff}b becomes 61 ff 62, and the ff never passes through
// the conversion.
std::string encodeText(std::string_view text) {
    std::string utf8;
    std::size_t i = 0;
    auto fail = [&](const std::string& why) { throw std::runtime_error("bad escape: " + why); };
    std::string out;
    // Plain runs are collected as UTF-8 and converted; escape bytes go in as they are.
    auto flush = [&]() {
        out += dz::rt::toWin1252(utf8);
        utf8.clear();
    };
    while (i < text.size()) {
        char c = text[i];
        if (c != '$') {
            utf8.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '$') {
            utf8.push_back('$');
            i += 2;
            continue;
        }
        // A dollar sign followed by neither $ nor { stands for itself, also at the very end of the
        // text.
        if (i + 1 >= text.size() || text[i + 1] != '{') {
            utf8.push_back('$');
            ++i;
            continue;
        }
        // The first closing brace ends the escape, so an argument cannot contain one. For ${lf} at
        // index 0, close is 4 and the body is the two characters from index 2.
        std::size_t close = text.find('}', i + 2);
        if (close == std::string_view::npos)
            fail("unclosed ${");
        std::string body(text.substr(i + 2, close - i - 2));
        i = close + 1;
        // The text before the escape has to reach out first, or the escape's bytes would land
        // ahead of it.
        flush();
        // Only the first colon separates kind from argument, so reg:L:key|name|default leaves
        // L:key|name|default as the argument. Without a colon the whole body is the kind.
        std::string kind = body.substr(0, body.find(':'));
        std::string arg = body.find(':') == std::string::npos ? "" : body.substr(body.find(':') + 1);
        if (kind == "q") {
            out.push_back('"');
        } else if (kind == "lf") {
            out.push_back('\n');
        } else if (kind == "cr") {
            out.push_back('\r');
        } else if (kind == "byte") {
            // Both digits are checked beforehand because stoi would accept a sign or stop early at
            // a bad character.
            if (arg.size() != 2 || !std::isxdigit(static_cast<unsigned char>(arg[0])) ||
                !std::isxdigit(static_cast<unsigned char>(arg[1])))
                fail("byte needs two hex digits");
            out.push_back(static_cast<char>(std::stoi(arg, nullptr, 16)));
        } else if (kind == "var") {
            int n = std::atoi(arg.c_str());
            if (n < 0 || n > 255)
                fail("variable number");
            // The number is stored as one raw byte after the two marker bytes: ${var:3} becomes 01
            // 01 03.
            out += '\x01';
            out += '\x01';
            out.push_back(static_cast<char>(n));
        } else if (kind == "reg") {
            // L:key|name|default
            if (arg.size() < 2 || arg[1] != ':')
                fail("reg needs L: or U:");
            std::string rest = arg.substr(2);
            std::vector<std::string> f;
            std::size_t p = 0;
            // Two bars are required. What follows the second is the default, further bars
            // included.
            for (int k = 0; k < 2; ++k) {
                std::size_t bar = rest.find('|', p);
                if (bar == std::string::npos)
                    fail("reg needs key|name|default");
                f.push_back(rest.substr(p, bar - p));
                p = bar + 1;
            }
            f.push_back(rest.substr(p));
            out += '\x01';
            out += '\x02';
            out.push_back(arg[0]);
            // Key, name and default each end in their own line feed, so an empty default still
            // leaves one.
            out += dz::rt::toWin1252(f[0]) + "\n" + dz::rt::toWin1252(f[1]) + "\n" + dz::rt::toWin1252(f[2]) + "\n";
        } else if (kind == "svc") {
            out += '\x01';
            out += '\x03';
            out += dz::rt::toWin1252(arg) + "\n";
        } else if (kind == "folder") {
            if (arg.size() != 1)
                fail("folder needs one letter");
            // The letter has a fixed length of one and so needs no terminator, unlike the service
            // name above.
            out += '\x01';
            out += '\x04';
            out += arg;
        } else {
            fail("unknown escape ${" + body + "}");
        }
    }
    // Converts the plain text left after the last escape, or the whole text if it had none.
    flush();
    return out;
}

// Shifts the value out low byte first, so the result is little-endian on any host: 0x80000002
// becomes 02 00 00 80.
std::string dword(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// Two dwords, then two zero-terminated strings. An empty value name still contributes its zero,
// which keeps the fields after it in place. Key Software\X with name Path takes 4 + 4 + 11 + 5 =
// 24 bytes.
std::string registryBlock(std::uint32_t root, std::uint32_t flags, std::string_view keyPath, std::string_view valueName) {
    std::string b = dword(root) + dword(flags);
    b += keyPath;
    b.push_back('\0');
    b += valueName;
    b.push_back('\0');
    return b;
}

std::string registryStringBlock(std::uint32_t root, std::uint32_t flags, std::string_view keyPath,
                                std::string_view valueName, std::string_view text) {
    std::string b = registryBlock(root, flags, keyPath, valueName);
    b += text;
    b.push_back('\0');
    return b;
}

// The value follows the name's zero directly, without alignment: for key Software\X and name Count
// it starts at offset 25.
std::string registryDwordBlock(std::uint32_t root, std::uint32_t flags, std::string_view keyPath,
                               std::string_view valueName, std::uint32_t value) {
    return registryBlock(root, flags, keyPath, valueName) + dword(value);
}

// Fields are told apart by position, so an empty icon still leaves its zero between the other two
// strings.
std::string uninstallBlock(std::string_view uninstaller, std::string_view icon, std::string_view version) {
    std::string b(uninstaller);
    b.push_back('\0');
    b += icon;
    b.push_back('\0');
    b += version;
    b.push_back('\0');
    return b;
}

std::uint64_t fileTimeOf(const fsys::path& file) {
    std::error_code ec;
    const fsys::file_time_type t = fsys::last_write_time(file, ec);
    if (ec)
        throw std::runtime_error("cannot read " + file.string());
    using Units = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    // The file clock's own epoch is not portable, so the time goes through the system clock. The
    // units are 100 ns, the FILETIME tick, and floor rounds down for times before 1970 too.
    const auto units =
        std::chrono::floor<Units>(std::chrono::file_clock::to_sys(t).time_since_epoch()).count();
    // Moves the count from the Unix epoch to FILETIME's start in 1601. A negative count wraps in
    // the cast, and the unsigned addition wraps it back to the right value.
    return kFileTimeUnixEpoch + static_cast<std::uint64_t>(units);
}

std::optional<std::uint64_t> parseIsoTime(std::string_view text) {
    std::tm tm{};
    int y, mo, d, h = 0, mi = 0, s = 0;
    std::string t(text);
    // Three fields are enough, so a bare date means midnight. A plain number fills only the first
    // field and is turned down, which lets the caller try it as a number.
    if (std::sscanf(t.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) < 3)
        return std::nullopt;
    // struct tm counts years from 1900 and months from zero: 2024-05 is stored as 124 and 4.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC, so the result does not depend on the machine's time zone.
    time_t secs = timegm(&tm);
    return kFileTimeUnixEpoch + static_cast<std::uint64_t>(static_cast<std::int64_t>(secs) * 10000000ll);
}

namespace {

// One item of a directive line: a bare word, a quoted text or a key=value pair. A bare word has an
// empty key as well, and only quoted tells it from a quoted text.
struct Token {
    std::string key;   // empty for a plain quoted item
    std::string value;
    // Lets the parser refuse a quoted directive name and take data="hex:00" as literal text.
    bool quoted = false;
};

// Splits at white space outside quotes. The line FILE "a.exe" time=file gives the word FILE, the
// quoted text a.exe, and the key time with value file. Escapes are left for encodeText.
std::vector<Token> tokenize(const std::string& line, int lineNo) {
    std::vector<Token> out;
    std::size_t i = 0;
    auto err = [&](const std::string& why) { throw std::runtime_error("line " + std::to_string(lineNo) + ": " + why); };
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        Token t;
        if (line[i] != '"') {
            std::size_t start = i;
            // Stopping at the equals sign as well is what separates a key from a bare word.
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '=')
                ++i;
            std::string word = line.substr(start, i - start);
            if (i < line.size() && line[i] == '=') {
                t.key = word;
                ++i;
            } else {
                t.value = word;
                out.push_back(t);
                continue;
            }
        }
        // Reached at an opening quote or just past an equals sign, so keyed and plain quoted items
        // share this code.
        if (i < line.size() && line[i] == '"') {
            // The next quote always closes the item; a quote inside the text has to be written as
            // ${q}.
            std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                err("unclosed quote");
            t.value = line.substr(i + 1, close - i - 1);
            t.quoted = true;
            i = close + 1;
        } else {
            std::size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                ++i;
            t.value = line.substr(start, i - start);
        }
        out.push_back(t);
    }
    return out;
}

// Names match in any letter case, so hklm gives 0x80000002. Anything else is read as a number, in
// which base 0 admits decimal, 0x hexadecimal and leading-zero octal.
std::uint32_t parseRoot(const std::string& v, int lineNo) {
    static const std::map<std::string, std::uint32_t> roots = {
        {"HKCR", 0x80000000u}, {"HKEY_CLASSES_ROOT", 0x80000000u}, {"HKCU", 0x80000001u},
        {"HKEY_CURRENT_USER", 0x80000001u}, {"HKLM", 0x80000002u}, {"HKEY_LOCAL_MACHINE", 0x80000002u},
        {"HKU", 0x80000003u}, {"HKEY_USERS", 0x80000003u}, {"HKPD", 0x80000004u},
        {"HKEY_PERFORMANCE_DATA", 0x80000004u}, {"HKCC", 0x80000005u}, {"HKEY_CURRENT_CONFIG", 0x80000005u},
        {"HKDD", 0x80000006u}, {"HKEY_DYN_DATA", 0x80000006u}};
    std::string u = v;
    for (auto& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = roots.find(u);
    if (it != roots.end())
        return it->second;
    try {
        return static_cast<std::uint32_t>(std::stoul(v, nullptr, 0));
    } catch (...) {
        throw std::runtime_error("line " + std::to_string(lineNo) + ": unknown root " + v);
    }
}

// Base 0 reads 10 as ten, 0x10 as sixteen and 010 as eight. An empty string throws, so a required
// number that was left out is reported with its line.
std::uint64_t parseNumber(const std::string& v, int lineNo) {
    try {
        return std::stoull(v, nullptr, 0);
    } catch (...) {
        throw std::runtime_error("line " + std::to_string(lineNo) + ": not a number: " + v);
    }
}

std::string parseHex(const std::string& v, int lineNo) {
    std::string out;
    std::string h;
    for (char c : v)
        if (!std::isspace(static_cast<unsigned char>(c)))
            h.push_back(c);
    // Each byte takes two digits, and the loop below reads h[i + 1] on the strength of this check.
    if (h.size() % 2)
        throw std::runtime_error("line " + std::to_string(lineNo) + ": odd number of hex digits");
    for (std::size_t i = 0; i < h.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(h[i])) || !std::isxdigit(static_cast<unsigned char>(h[i + 1])))
            throw std::runtime_error("line " + std::to_string(lineNo) + ": bad hex digit");
        out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    }
    return out;
}

} // namespace

PackageBuilder parseDirectiveList(std::string_view text, const fsys::path& baseFolder) {
    PackageBuilder b;
    std::istringstream in{std::string(text)};
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // With CRLF line ends, a blank line would otherwise pass the check below and give tokenize
        // nothing to return, leaving tokens.front() without an element.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t first = line.find_first_not_of(" \t");
        // A # starts a comment only as the first visible character; later in a line it belongs to
        // a value.
        if (first == std::string::npos || line[first] == '#')
            continue;
        auto err = [&](const std::string& why) {
            throw std::runtime_error("line " + std::to_string(lineNo) + ": " + why);
        };
        auto tokens = tokenize(line, lineNo);
        std::string directive = tokens.front().value;
        if (!tokens.front().key.empty() || tokens.front().quoted)
            err("a line begins with its directive");
        std::map<std::string, Token> keys;
        std::optional<std::string> textItem;
        for (std::size_t k = 1; k < tokens.size(); ++k) {
            if (tokens[k].key.empty()) {
                // Any item without a key counts as the text, quoted or not, and there can be only
                // one.
                if (textItem)
                    err("more than one text");
                textItem = tokens[k].value;
            } else {
                // A repeated key replaces the earlier one.
                keys[tokens[k].key] = tokens[k];
            }
        }
        // has tells a missing key from an empty value, while get returns an empty string for both.
        // textOf also encodes escapes, so it is meant for stored strings and get for numbers and
        // switches.
        auto has = [&](const char* k) { return keys.count(k) > 0; };
        auto get = [&](const char* k) { return keys.count(k) ? keys[k].value : std::string(); };
        auto textOf = [&](const char* k) { return encodeText(get(k)); };

        // The @ directives set fields of the builder and add no record. Their names are matched
        // before upper-casing, so they must be in lower case.
        if (directive == "@version") {
            if (!textItem)
                err("@version needs a number");
            // Going through the unsigned type keeps the bit pattern, so 0xffffffff is stored as
            // -1.
            b.version = static_cast<std::int32_t>(static_cast<std::uint32_t>(parseNumber(*textItem, lineNo)));
            continue;
        }
        if (directive == "@gap") {
            if (!textItem)
                err("@gap needs a number");
            b.gap = parseNumber(*textItem, lineNo);
            continue;
        }
        Record r;
        std::string upper = directive;
        for (auto& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // RAW takes its code straight from the line and skips the name lookup, which allows codes
        // that have no directive name.
        if (upper == "RAW") {
            if (!has("code"))
                err("RAW needs code=");
            r.code = static_cast<std::int32_t>(std::stol(get("code"), nullptr, 0));
        } else {
            r.code = DirectiveCodeOf(upper);
            if (r.code < 0)
                err("unknown directive " + directive);
        }
        if (textItem)
            r.text = encodeText(*textItem);

        // Chosen by code, not by name, so a RAW line with a known code gets the same block as the
        // named directive.
        switch (r.code) {
        case DRT_TITLE: {
            // flags= is the starting value and the switches only add bits: uninstall=0 does not
            // clear a bit that flags= has set.
            std::uint32_t flags = has("flags") ? static_cast<std::uint32_t>(parseNumber(get("flags"), lineNo)) : 0;
            if (get("uninstall") == "1") flags |= kTitleUninstall;
            if (get("immediate") == "1") flags |= kTitleImmediate;
            if (get("invisible") == "1") flags |= kTitleInvisible;
            r.data = dword(flags);
            break;
        }
        case DRT_REGSTRING:
        case DRT_REGDWORD:
        case DRT_DEL_REG_SECTION:
        case DRT_DEL_REG_VALUE: {
            // The value name may be left out and is then stored as an empty string.
            if (!has("root") || !has("key"))
                err("registry records need root= and key=");
            std::uint32_t root = parseRoot(get("root"), lineNo);
            std::uint32_t flags = get("overwrite") == "1" ? 1u : 0u;
            // Here flags= replaces the value derived from overwrite=, whereas for a title the two
            // are combined.
            if (has("flags"))
                flags = static_cast<std::uint32_t>(parseNumber(get("flags"), lineNo));
            if (r.code == DRT_REGSTRING)
                r.data = registryStringBlock(root, flags, textOf("key"), textOf("name"), textOf("value"));
            else if (r.code == DRT_REGDWORD)
                r.data = registryDwordBlock(root, flags, textOf("key"), textOf("name"),
                                            static_cast<std::uint32_t>(parseNumber(get("value"), lineNo)));
            else
                r.data = registryBlock(root, flags, textOf("key"), textOf("name"));
            break;
        }
        case DRT_PLANT_UI:
            r.data = uninstallBlock(textOf("uninstaller"), textOf("icon"), textOf("version"));
            break;
        case DRT_SETVAR:
            if (has("var")) {
                auto n = parseNumber(get("var"), lineNo);
                if (n > 255)
                    err("variable numbers run from 1 to 255");
                // var=3 gives a block holding the single byte 03; without var= the block stays
                // empty.
                r.data = std::string(1, static_cast<char>(n));
            }
            break;
        default:
            break;
        }
        if (has("from")) {
            fsys::path p = get("from");
            if (p.is_relative())
                p = baseFolder / p;
            r.dataFile = p;
            // The file's own time is the default. An explicit time= skips this lookup, so the file
            // need not exist yet while the list is parsed.
            if (!has("time"))
                r.fileTime = fileTimeOf(p);
        }
        // Runs after the switch so that data= replaces the block built there. If from= is given
        // too, the file still wins when the package is written.
        if (has("data")) {
            std::string v = get("data");
            // Only an unquoted hex: prefix selects hexadecimal: data=hex:00ff gives two bytes,
            // while the quoted form is stored as text.
            if (!keys["data"].quoted && v.rfind("hex:", 0) == 0)
                r.data = parseHex(v.substr(4), lineNo);
            else
                r.data = encodeText(v);
        }
        if (has("time")) {
            // The word file is tried first, then a date, and whatever remains must be a FILETIME
            // number.
            std::string v = get("time");
            if (v == "file") {
                if (!r.dataFile)
                    err("time=file needs from=");
                r.fileTime = fileTimeOf(*r.dataFile);
            } else if (auto t = parseIsoTime(v); t && v.find('-') != std::string::npos) {
                r.fileTime = *t;
            } else {
                r.fileTime = parseNumber(v, lineNo);
            }
        }
        b.records.push_back(std::move(r));
    }
    return b;
}

} // namespace kitterby::pack
