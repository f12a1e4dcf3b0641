// The settings store with its settings file: machine-wide values mirrored in
// "Quillmere\Settings.xml" under the common application data folder.
#include "shared/Registry.h"

#include <memory>
#include <optional>
#include <stdexcept>

#include <pugixml.hpp>

#include "platform/base/Error.h"
#include "platform/fs/File.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Win1252.h"
#include "shared/BridgeShares.h"
#include "shared/ShellInterfaces.h"
#include "shared/src/RegistrySteps.h"

using namespace dz_shared_detail;

namespace Registry {

namespace {

// The skeleton written when the file is missing.
constexpr const char* kSkeleton =
    "<settings>\r\n"
    "  <hkey_local_machine>\r\n"
    "    <software>\r\n"
    "      <hobbleton>\r\n"
    "      </hobbleton>\r\n"
    "    </software>\r\n"
    "  </hkey_local_machine>\r\n"
    "</settings>\r\n";

// The file side's failures; every caller catches them and goes on with the
// registry alone.
[[noreturn]] void fileFailure(const std::string& what) { dz::com::raise("Registry", what); }

// A save of the file that did not reach the disk (the file or its folder
// read-only, the disk full): the file still holds what it held, and its
// entries win every later read, so a write must not go on to the registry.
struct SaveFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The state of one thread (apartment): the loaded document, the open count and
// the changed flag, plus the lock that keeps other processes from saving
// between this thread's load and save.
struct SettingsFileState {
    std::unique_ptr<pugi::xml_document> document;
    std::int16_t openCount = 0;
    bool changed = false;
    std::string path;
    dz::fs::FileLock lock;
};

thread_local SettingsFileState t_file;

void unlockFolder() { t_file.lock.release(); }

// Each top-level call loads, changes and saves the whole file; another program
// doing the same in between would have its value overwritten by our save, so
// the folder is locked from the outermost open to the matching close.
void lockFolder(const std::string& folder) { t_file.lock = dz::fs::FileLock::acquire(folder); }

// "Quillmere" under the common application data folder (asked with the
// create flag); "" when that folder cannot be had.
std::string settingsFolder() {
    std::string folder = ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_APPDATA, true);
    if (folder.empty()) return {};
    return folder + "\\Quillmere";
}

// Text and attribute values as the file holds them. Every character below a
// blank (line breaks and tabs included) goes as a character reference: a
// reader folds raw line breaks inside a value, so a value written with CR LF
// would otherwise read back with LF alone.
void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            else out.push_back(c);
        }
    }
}

// One element and what it holds: two blanks of indent per level and CR LF
// after each line. An element that holds text is written on one line with
// nothing added inside it, so that its text reads back as it was.
void appendElement(std::string& out, pugi::xml_node node, int depth) {
    bool hasText = false, hasElements = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) hasText = true;
        if (child.type() == pugi::node_element) hasElements = true;
    }
    const bool indent = depth >= 0;
    const bool inline_ = hasText || !indent;
    if (indent) out.append(static_cast<std::size_t>(2 * depth), ' ');
    out += '<';
    out += node.name();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        appendEscaped(out, a.value(), true);
        out += '"';
    }
    if (!hasText && !hasElements) {
        out += " />";
    } else {
        out += '>';
        if (!inline_) out += "\r\n";
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element) {
                appendElement(out, child, inline_ ? -1 : depth + 1);
            } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                // a reader drops a text of blanks alone as layout: such a
                // value goes as character references
                const std::string_view text = child.value();
                if (!text.empty() && text.find_first_not_of(' ') == std::string_view::npos) {
                    for (std::size_t i = 0; i < text.size(); ++i) out += "&#32;";
                } else {
                    appendEscaped(out, text, false);
                }
            }
        }
        if (!inline_) out.append(static_cast<std::size_t>(2 * depth), ' ');
        out += "</";
        out += node.name();
        out += '>';
    }
    if (indent) out += "\r\n";
}

std::string serialise(const pugi::xml_document& document) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element) appendElement(out, node, 0);
    return out;
}

void SaveSettingsFile() {
    if (t_file.changed && t_file.document && !t_file.path.empty()) {
        t_file.changed = false;
        if (!dz::fs::writeFile(t_file.path, serialise(*t_file.document))) throw SaveFailed("Cannot save " + t_file.path);
    }
    t_file.changed = false;
}

void OpenSettingsFile() {
    if (++t_file.openCount > 1) return;
    t_file.changed = false;
    t_file.document = std::make_unique<pugi::xml_document>();
    const std::string folder = settingsFolder();
    if (folder.empty()) {
        t_file.path.clear();
        return;  // no file: the document stays empty and nothing is saved
    }
    dz::fs::makeFolder(folder);  // fails harmlessly when it exists
    // The file and its folder are the user's alone (saves keep the file's mode).
    dz::fs::keepToOwner(folder);
    lockFolder(folder);
    t_file.path = folder + "\\Settings.xml";
    if (!BridgeShares::FileExists(t_file.path)) dz::fs::writeFile(t_file.path, kSkeleton);
    dz::fs::keepToOwner(t_file.path);
    auto bytes = dz::fs::readFile(t_file.path);
    if (bytes) {
        pugi::xml_parse_result ok = t_file.document->load_buffer(bytes->data(), bytes->size());
        if (!ok) t_file.document->reset();  // a file that cannot be parsed is read as empty
    }
}

void CloseSettingsFile(bool force = false) {
    if (force) {
        t_file.openCount = 0;
    } else if (t_file.openCount > 0) {
        if (--t_file.openCount > 0) return;
    }
    struct Release {
        ~Release() {
            t_file.document.reset();
            unlockFolder();
        }
    } release;
    SaveSettingsFile();
}

// Opens the file for the length of one call and closes it on every way out.
class FileScope {
public:
    FileScope() {
        try {
            OpenSettingsFile();
        } catch (...) {
            CloseSettingsFile(false);
            throw;
        }
    }
    ~FileScope() {
        if (!closed_) {
            try {
                CloseSettingsFile();
            } catch (...) {
            }
        }
    }
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;
    // Closes now; a save that fails reaches the caller.
    void close() {
        closed_ = true;
        CloseSettingsFile();
    }

private:
    bool closed_ = false;
};

bool isNameStart(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c) {
    return isNameStart(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Key segments and value names become element names; one that is no valid XML
// name (empty, starting with a digit, holding "&" ...) would make the file
// unreadable for every later load, so the file side refuses it and the
// registry alone serves that value.
std::string elementName(std::string_view name) {
    std::u32string n = dz::rt::toCodePoints(name);
    bool ok = !n.empty() && isNameStart(n[0]);
    for (std::size_t i = 1; ok && i < n.size(); ++i) ok = isNameChar(n[i]);
    if (!ok) fileFailure("Not a name the settings file can hold: " + std::string(name));
    return std::string(name);
}

std::string blanksToUnderscores(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

// The element chain of a key path: lower case, "/" as "\", blanks as "_",
// split at "\".
std::vector<std::string> keySegments(std::string_view key) {
    std::string k = blanksToUnderscores(dz::rt::LCase(key));
    for (char& c : k)
        if (c == '/') c = '\\';
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        std::size_t at = k.find('\\', start);
        segments.push_back(elementName(k.substr(start, at == std::string::npos ? std::string::npos : at - start)));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return segments;
}

// The child element of that name, found without regard to case as the
// registry finds its keys and values: "Colour" and "COLOUR" are one value,
// kept under the case it was first written with. A file that already holds
// both answers with the first, which later writes update too.
pugi::xml_node childElement(pugi::xml_node parent, const std::string& name, bool create) {
    pugi::xml_node child;
    for (pugi::xml_node c = parent.first_child(); !child && c; c = c.next_sibling())
        if (c.type() == pugi::node_element && dz::rt::textEqual(c.name(), name)) child = c;
    if (!child && create) child = parent.append_child(name.c_str());
    return child;
}

// The element of a key, created with its chain when missing. Elements made
// here reach the file only when a value is written in the same call.
pugi::xml_node FindXmlKeyNode(std::string_view key) {
    std::vector<std::string> segments = keySegments(key);
    FileScope scope;
    pugi::xml_document& doc = *t_file.document;
    pugi::xml_node root = doc.first_child();
    while (root && root.type() != pugi::node_element) root = root.next_sibling();
    if (!root) root = doc.append_child("settings");
    pugi::xml_node node = childElement(root, "hkey_local_machine", true);
    for (const std::string& segment : segments) node = childElement(node, segment, true);
    return node;  // the document stays loaded: the caller holds the file open
}

std::string GetXmlString(std::string_view key, std::string_view valueName) {
    FileScope scope;
    pugi::xml_node keyNode = FindXmlKeyNode(key);
    pugi::xml_node value = childElement(keyNode, elementName(blanksToUnderscores(valueName)), false);
    if (!value) fileFailure("Value not in the settings file");
    return DecodeXmlText(value.text().get());
}

std::optional<std::int32_t> parseWholeNumber(std::string_view text) {
    std::string t = dz::rt::Trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    if (i >= t.size()) return std::nullopt;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        v = v * 10 + (t[i] - '0');
        if (v > 2147483648LL) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::int32_t GetXmlNumber(std::string_view key, std::string_view valueName) {
    auto n = parseWholeNumber(GetXmlString(key, valueName));
    if (!n) fileFailure("Not a number in the settings file");
    return *n;
}

void SetXmlString(std::string_view key, std::string_view valueName, std::string_view value) {
    FileScope scope;
    if (t_file.path.empty()) fileFailure("No settings file");
    pugi::xml_node keyNode = FindXmlKeyNode(key);
    if (!keyNode) fileFailure("No element for the key");
    pugi::xml_node element = childElement(keyNode, elementName(blanksToUnderscores(valueName)), true);
    if (!element || !element.text().set(EncodeXmlText(value).c_str())) fileFailure("Cannot set the value");
    t_file.changed = true;
    scope.close();
}

void SetXmlNumber(std::string_view key, std::string_view valueName, std::int32_t value) {
    SetXmlString(key, valueName, std::to_string(value));
}

std::vector<std::string> EnumXmlSubkeys(std::string_view key, std::string_view prefix) {
    FileScope scope;
    std::vector<std::string> names(1);
    pugi::xml_node keyNode = FindXmlKeyNode(key);
    for (pugi::xml_node child = keyNode.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        std::string name = child.name();
        if (hasPrefix(name, prefix)) names.push_back(std::move(name));
    }
    return names;
}

bool isMachine(Hive hive) { return hive == HKEY_LOCAL_MACHINE; }

// A machine-wide read: the file's copy; else the registry's, which is then
// copied into the file. The file stays open, its folder locked, from the look
// in the file to the copy: a newer value another program writes meanwhile
// would otherwise be overwritten in the file by the older one read here, and
// the file's copy wins every later read.
template <class T, class FromFile, class FromRegistry, class ToFile>
std::optional<T> readMachineValue(FromFile fromFile, FromRegistry fromRegistry, ToFile toFile) {
    std::optional<FileScope> scope;
    try {
        scope.emplace();
    } catch (...) {
        // each step below then opens the file for itself
    }
    try {
        return fromFile();
    } catch (...) {
    }
    std::optional<T> value = fromRegistry();
    if (value) {
        try {
            toFile(*value);
        } catch (...) {
        }
    }
    return value;  // the scope's close saves the copy; a failed save is ignored
}


// A text fit for both stores; the file side is skipped for one that the
// registry could not hold either, so that the two never disagree.
bool storable(std::string_view key, std::string_view valueName) {
    return toRegistryText(key) && toRegistryText(valueName);
}

// A machine-wide write: the file first (saved before the registry is
// touched), then the registry, with the file's folder locked throughout, so
// that two programs writing one value at once leave the same value in both.
// True when either store took the value. When the file could not be saved
// nothing is written: its old entry would hide the registry's new value from
// every later read.
template <class ToFile, class ToRegistry>
bool writeMachineValue(ToFile toFile, ToRegistry toRegistry) {
    std::optional<FileScope> scope;
    try {
        scope.emplace();
    } catch (...) {
        // the file step then opens the file for itself
    }
    bool result = false;
    try {
        toFile();
        if (scope) SaveSettingsFile();  // held open here: save now, before the registry step
        result = true;
    } catch (const SaveFailed&) {
        return false;
    } catch (...) {
        // a name the file cannot hold, or no file at all: the registry alone
    }
    if (toRegistry()) result = true;
    return result;
}

} // namespace

std::string SettingsFilePath() {
    const std::string folder = settingsFolder();
    if (folder.empty()) return {};
    return folder + "\\Settings.xml";
}

std::string EncodeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string DecodeXmlText(std::string_view text) {
    std::string s = dz::rt::Replace(text, "&lt;", "<");
    s = dz::rt::Replace(s, "&gt;", ">");
    return dz::rt::Replace(s, "&amp;", "&");
}

std::string GetRegString(Hive hive, std::string_view key, std::string_view valueName, std::string_view defaultValue) {
    try {
        if (!storable(key, valueName)) return std::string(defaultValue);
        std::optional<std::string> value;
        if (isMachine(hive)) {
            value = readMachineValue<std::string>([&] { return GetXmlString(key, valueName); },
                                                  [&] { return regReadString(hive, key, valueName, ReadOpen::OpenOnly); },
                                                  [&](const std::string& v) { SetXmlString(key, valueName, v); });
        } else {
            value = regReadString(hive, key, valueName, ReadOpen::OpenOnly);
        }
        return value ? *value : std::string(defaultValue);
    } catch (...) {
        return std::string(defaultValue);
    }
}

std::int32_t GetRegNumber(Hive hive, std::string_view key, std::string_view valueName, std::int32_t defaultValue) {
    try {
        if (!storable(key, valueName)) return defaultValue;
        std::optional<std::int32_t> value;
        if (isMachine(hive)) {
            value = readMachineValue<std::int32_t>([&] { return GetXmlNumber(key, valueName); },
                                                   [&] { return regReadNumber(hive, key, valueName, ReadOpen::OpenOnly); },
                                                   [&](std::int32_t v) { SetXmlNumber(key, valueName, v); });
        } else {
            value = regReadNumber(hive, key, valueName, ReadOpen::OpenOnly);
        }
        return value ? *value : defaultValue;
    } catch (...) {
        return defaultValue;
    }
}

bool SetRegString(Hive hive, std::string_view key, std::string_view valueName, std::string_view value) {
    try {
        if (!storable(key, valueName) || !toRegistryText(value)) return false;
        if (!isMachine(hive)) return regWriteString(hive, key, valueName, value);
        return writeMachineValue([&] { SetXmlString(key, valueName, value); },
                                 [&] { return regWriteString(hive, key, valueName, value); });
    } catch (...) {
        return false;
    }
}

bool SetRegNumber(Hive hive, std::string_view key, std::string_view valueName, std::int32_t value) {
    try {
        if (!storable(key, valueName)) return false;
        if (!isMachine(hive)) return regWriteNumber(hive, key, valueName, value);
        return writeMachineValue([&] { SetXmlNumber(key, valueName, value); },
                                 [&] { return regWriteNumber(hive, key, valueName, value); });
    } catch (...) {
        return false;
    }
}

std::vector<std::string> EnumRegSubkeys(Hive hive, std::string_view key, std::string_view prefix) {
    try {
        std::vector<std::string> names = regEnumSubkeys(hive, key, prefix, ReadOpen::OpenOnly);
        if (isMachine(hive) && storable(key, "")) {
            try {
                for (std::string& name : EnumXmlSubkeys(key, prefix)) {
                    if (name.empty()) continue;
                    bool listed = false;
                    for (std::size_t i = 1; i < names.size() && !listed; ++i)
                        listed = dz::rt::textEqual(names[i], name);
                    if (!listed) names.push_back(std::move(name));
                }
            } catch (...) {
            }
        }
        return names;
    } catch (...) {
        return std::vector<std::string>(1);
    }
}

bool DeleteRegValue(Hive hive, std::string_view key, std::string_view valueName) {
    try {
        return regDeleteValue(hive, key, valueName);
    } catch (...) {
        return false;
    }
}

} // namespace Registry
