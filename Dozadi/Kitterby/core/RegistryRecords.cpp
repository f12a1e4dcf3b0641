/*
 * Reads registry records through an AppendixReader and applies, removes or describes the settings
 * in them, and also maintains the Windows uninstall entry and file type associations. A record's
 * data block is read whole, then splitBlock cuts it into root, flags, key, name and a text or
 * number, which go on to the registry calls. Outcomes come back as log texts, while
 * ApplyRegistryRecord puts its failures in reader.ErrorMessage. Key deletions all end in
 * deleteTreeUnder, where an empty path would stand for the root itself, so paths taken from data
 * are checked before they get there.
 */
#include "Kitterby/core/RegistryRecords.h"

#include "Kitterby/core/Expansion.h"
#include "Kitterby/core/Paths.h"
#include "platform/registry/Registry.h"

#include <cstring>
#include <vector>

namespace kitterby {

using namespace dz::reg;

namespace {
HKEY hk(std::uint32_t root) { return hkeyFromValue(root); }
std::string u8(const QelString& s) { return ToUtf8(s); }

// The fields of a registry setting block, each read no further than the block.
struct SettingBlock {
    std::uint32_t root = 0, flags = 0;
    QelString key, name, text;
    std::uint32_t value = 0;
};

// The block is laid out as root (4 bytes), flags (4 bytes), then zero-terminated texts starting at
// byte 8. The record code decides what follows the key: a name unless a section is deleted, then a
// text for DRT_REGSTRING or four number bytes for DRT_REGDWORD. With key "A" and name "B" the
// texts take bytes 8 to 11 and the number is read at 12.
SettingBlock splitBlock(const QelBuffer& b, std::int32_t code) {
    SettingBlock s;
    const auto* d = b.Data();
    std::size_t n = b.Size(), pos = 0;
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        // A number that would run past the end reads as 0 instead of touching bytes outside the
        // block.
        if (at + 4 > n)
            return 0;
        return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
               std::uint32_t(d[at + 3]) << 24;
    };
    auto text = [&]() {
        // a field the block does not hold whole reads as empty
        const void* z = pos < n ? std::memchr(d + pos, 0, n - pos) : nullptr;
        if (!z) {
            // Moving to the end makes the later texts empty and the number 0 as well, so a damaged
            // field cannot shift the ones behind it.
            pos = n;
            return QelString("");
        }
        std::size_t len = static_cast<const std::uint8_t*>(z) - (d + pos);
        QelString t(std::string_view(reinterpret_cast<const char*>(d + pos), len));
        // Steps over the terminator too, so an empty text still takes up one byte.
        pos += len + 1;
        return t;
    };
    s.root = u32(0);
    s.flags = u32(4);
    pos = 8;
    s.key = text();
    if (code != DRT_DEL_REG_SECTION)
        s.name = text();
    if (code == DRT_REGSTRING)
        s.text = text();
    if (code == DRT_REGDWORD)
        s.value = u32(pos);
    return s;
}

// Replaces whatever text the reader throws with one that says what was being read. The new text is
// thrown on to the caller.
void readWholeBlock(AppendixReader& reader, QelBuffer& b) {
    try {
        reader.ReadDataBlock(b);
    } catch (const QelString&) {
        ThrowText("Read fail on installation file whilst reading registry setting data.");
    }
    // The data has been consumed, so the header must no longer announce any.
    reader.Header.DataLength = 0;
}

// The setting block of the record the reader stands at, read whole.
SettingBlock readSettingBlock(AppendixReader& reader, std::int32_t code) {
    QelBuffer block(0, 1);
    readWholeBlock(reader, block);
    return splitBlock(block, code);
}
} // namespace

// Falls back to defaultText when the value is missing or is not a string, and a null default
// counts as empty. The type tells the two cases apart: it stays 0 for a missing value but holds
// the real type for, say, a number.
QelString& QelString::ReadRegistry(std::uint32_t root, const char* keyPath, const char* valueName,
                                   const char* defaultText, std::uint32_t* type) {
    if (type)
        *type = 0;
    auto v = getValue(hk(root), ToUtf8(QelString(keyPath ? keyPath : "")),
                      ToUtf8(QelString(valueName ? valueName : "")));
    if (!v) {
        Assign(defaultText ? defaultText : "");
        return *this;
    }
    if (type)
        *type = v->type;
    if (v->type == REG_SZ || v->type == REG_EXPAND_SZ) {
        std::string data = v->data;
        // Registry strings may carry their terminator, or bytes after it, in the data. Cutting at
        // the first zero turns the four bytes of "abc" plus zero into a text of length 3.
        data.resize(std::strlen(data.c_str()));
        Assign(std::string_view(data));
    } else {
        Assign(defaultText ? defaultText : "");
    }
    return *this;
}

bool QelString::WriteRegistry(std::uint32_t root, const char* keyPath, const char* valueName,
                              std::uint32_t type) const {
    std::string data = Str();
    // The terminator belongs to the stored data and is counted in the size, so "abc" is written as
    // 4 bytes.
    data.push_back('\0');
    HKEY key{};
    // Opens the key or creates it when absent, so a write needs no earlier step to prepare the
    // path.
    if (RegCreateKeyEx(hk(root), keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG r = RegSetValueEx(key, valueName, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// A null or empty name reads the key's default value.
QelString RegistryKey::ReadValue(const char* name, const char* defaultText) const {
    QelString v;
    v.ReadRegistry(Root, Path.Text(), name ? name : "", defaultText);
    return v;
}

// Without a name the key itself goes, along with all below it. Callers must therefore not pass an
// empty name when they mean a subkey.
void RegistryKey::DeleteSubkeyTree(const char* name) const {
    if (!name || !*name) {
        DeleteKeyTree(Root, Path);
        return;
    }
    QelString p = Path;
    p.Append('\\');
    p.Append(name);
    DeleteKeyTree(Root, p);
}

QelString RootKeyName(std::uint32_t root) { return QelString(rootName(hk(root))); }

namespace {
// Works depth first, because RegDeleteKey does not remove a key that still has subkeys. Errors
// further down are not passed up directly: a child that stays makes the final deletion of its
// parent fail, and that code is the result.
std::uint32_t deleteTreeUnder(HKEY parent, const std::string& path, int depth) {
    HKEY key{};
    LONG r = RegOpenKeyEx(parent, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (r != ERROR_SUCCESS)
        return static_cast<std::uint32_t>(r);
    std::string previous;
    for (;;) {
        char name[260];
        // The call overwrites len with the length of the name found, so it must be set back to the
        // buffer size on each pass.
        DWORD len = sizeof name;
        // Index 0 is asked for each time because the deletion of the first subkey moves the next
        // one into its place. Counting upwards would skip every second key.
        if (RegEnumKeyEx(key, 0, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::string sub(name, len);
        // Without this test a subkey that cannot be deleted would be found at index 0 forever. The
        // depth limit bounds the recursion.
        if (sub == previous || depth > 512)
            break; // the first subkey stayed after its deletion: leave the key
        previous = sub;
        deleteTreeUnder(key, sub, depth + 1);
    }
    // The handle is given back before the key it refers to is deleted through the parent.
    RegCloseKey(key);
    return static_cast<std::uint32_t>(RegDeleteKey(parent, path.c_str()));
}
} // namespace

std::uint32_t DeleteKeyTree(std::uint32_t root, const QelString& path) {
    return deleteTreeUnder(hk(root), u8(path), 0);
}

// Opens the key without creating it, so a missing key yields the system's error code and leaves no
// empty key behind.
std::uint32_t DeleteRegistryValue(std::uint32_t root, const QelString& path, const QelString& name) {
    HKEY key{};
    LONG r = RegOpenKeyEx(hk(root), u8(path).c_str(), 0, KEY_WRITE, &key);
    if (r != ERROR_SUCCESS)
        return static_cast<std::uint32_t>(r);
    r = RegDeleteValue(key, u8(name).c_str());
    RegCloseKey(key);
    return static_cast<std::uint32_t>(r);
}

// Replaces the list's former contents. The names are gathered before the caller acts on them, so
// it may delete subkeys while walking the list. Names over 259 bytes are left out, which matches
// the 260-byte name buffer in deleteTreeUnder.
void EnumSubkeys(std::uint32_t root, const QelString& path, QelStringList& list) {
    list.Clear();
    for (const auto& name : subKeys(hk(root), u8(path)))
        if (name.size() <= 259)
            list.Add(FromUtf8(name));
}

bool WriteStringValue(std::uint32_t root, const QelString& path, const char* name, const QelString& text,
                      std::uint32_t type) {
    return text.WriteRegistry(root, u8(path).c_str(), ToUtf8(QelString(name)).c_str(), type);
}

bool WriteDwordValue(std::uint32_t root, const QelString& path, const char* name, std::uint32_t value) {
    HKEY key{};
    if (RegCreateKeyEx(hk(root), u8(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return false;
    // A REG_DWORD is stored low byte first whatever the machine's own order: 1 becomes 01 00 00 00
    // and 0x1234 becomes 34 12 00 00.
    unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    LONG r = RegSetValueEx(key, ToUtf8(QelString(name)).c_str(), 0, REG_DWORD, b, 4);
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// Returns true when the value was written or was deliberately left alone, with logText saying
// which. On false, reader.ErrorMessage holds the reason. A read failure in ReadDataBlock is not
// caught here.
bool ApplyRegistryRecord(AppendixReader& reader, QelString& logText, const QelStringList& variables) {
    std::int32_t code = reader.Header.Code;
    if (code != DRT_REGSTRING && code != DRT_REGDWORD) {
        reader.ErrorMessage = "Error in install file.  Instruction is not a registry setting";
        // The data is skipped even though the record is rejected, so the reader does not stay in
        // front of it.
        reader.SkipDataBlock();
        return false;
    }
    QelBuffer block(0, 1);
    reader.ReadDataBlock(block);
    SettingBlock s = splitBlock(block, code);
    try {
        // Variables are replaced before anything is opened, so a bad string leaves the registry
        // untouched.
        s.key = SubstituteText(s.key, variables);
        s.name = SubstituteText(s.name, variables);
        if (code == DRT_REGSTRING)
            s.text = SubstituteText(s.text, variables);
    } catch (const QelString& failure) {
        reader.ErrorMessage.Format("Error in install file - bad string in registry setting: %s", failure.Text());
        return false;
    }
    HKEY key{};
    // This comes before the test for an existing value, so the key is created even when no value
    // is written afterwards.
    LONG r = RegCreateKeyEx(hk(s.root), u8(s.key).c_str(), 0, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr);
    if (r != ERROR_SUCCESS) {
        reader.ErrorMessage.Format("Error 0x%08X opening registry section %s", static_cast<unsigned>(r), s.key.Text());
        return false;
    }
    std::string name = u8(s.name);
    // Bit 0 of the flags means overwrite. With flags 0 an existing value of any type is kept and
    // counts as success; with flags 1 the query is left out and the value is replaced.
    if (!(s.flags & 1)) {
        DWORD type = 0, size = 0;
        // No data buffer is passed, because it matters just whether the value exists.
        if (RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            RegCloseKey(key);
            logText.Format("Registry value %s already set", s.name.Text());
            return true;
        }
    }
    if (code == DRT_REGSTRING) {
        std::string data = s.text.Str();
        data.push_back('\0');
        r = RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
    } else {
        unsigned char b[4] = {static_cast<unsigned char>(s.value), static_cast<unsigned char>(s.value >> 8),
                              static_cast<unsigned char>(s.value >> 16), static_cast<unsigned char>(s.value >> 24)};
        r = RegSetValueEx(key, name.c_str(), 0, REG_DWORD, b, 4);
    }
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) {
        reader.ErrorMessage.Format("Error 0x%08X setting registry value %s", static_cast<unsigned>(r), s.name.Text());
        return false;
    }
    logText.Format("Registry value %s set OK", s.name.Text());
    return true;
}

bool DeleteRegistryValueRecord(AppendixReader& reader, QelString& logText) {
    // The code passed in fixes the layout: key and name are read, but no text or number.
    SettingBlock s = readSettingBlock(reader, DRT_DEL_REG_VALUE);
    DeleteRegistryValue(s.root, s.key, s.name);
    logText.Format("Removed registry key %s", s.name.Text());
    return true;
}

bool DeleteRegistrySectionRecord(AppendixReader& reader, QelString& logText) {
    SettingBlock s = readSettingBlock(reader, DRT_DEL_REG_SECTION);
    // An empty key path would name the whole root: it is refused.
    QelString trimmed = s.key;
    // Works on a copy, so the deletion below uses the key as the record gave it. A key of "/\"
    // becomes two backslashes, loses both in the loop and is found empty.
    trimmed.ReplaceChar('/', '\\', true, -1);
    while (trimmed.FirstCharIs('\\', true))
        trimmed.RemoveFromStart(1, false);
    trimmed.Trim();
    if (trimmed.IsEmpty()) {
        logText.Format("Refused to delete registry section %s: no key path", RootKeyName(s.root).Text());
        return false;
    }
    DeleteKeyTree(s.root, s.key);
    logText.Format("Deleted registry section %s", s.key.Text());
    return true;
}

// Consumes the record's data, so the record cannot be applied from the same reader position
// afterwards. The text has the form root\key, with \name added unless the record deletes a whole
// section.
void DescribeRegistryRecord(AppendixReader& reader, QelString& text) {
    std::int32_t code = reader.Header.Code;
    SettingBlock s = readSettingBlock(reader, code);
    text.Format("%s\\%s", RootKeyName(s.root).Text(), s.key.Text());
    if (code != DRT_DEL_REG_SECTION) {
        text.Append('\\');
        text.Append(s.name);
    }
}

// The block carries three texts in fixed order: the uninstall program, the icon file and the
// version. The names to display come from the caller instead.
bool WriteUninstallEntry(AppendixReader& reader, const QelString& entryName, const QelString& publisher,
                         const QelString& displayName) {
    QelBuffer block(0, 1);
    reader.ReadDataBlock(block);
    std::uint8_t zero = 0;
    // The added zero ends the last text in case the block does not.
    block.AppendBytes(&zero, 1);
    std::vector<QelString> texts;
    std::size_t pos = 0;
    // Taken after the append, which may move the buffer's storage.
    const auto* d = block.Data();
    for (int i = 0; i < 3; ++i) {
        // Texts missing from the end count as empty, so texts[0] to texts[2] exist for any block.
        // For "un.exe", an empty text and "1.2", pos runs 0, 7, 8 and ends at 12.
        if (pos >= block.Size()) {
            texts.emplace_back("");
            continue;
        }
        std::size_t len = strnlen(reinterpret_cast<const char*>(d + pos), block.Size() - pos);
        texts.emplace_back(std::string_view(reinterpret_cast<const char*>(d + pos), len));
        pos += len + 1;
    }
    QelString key = UninstallKeyPath;
    key.Append('\\');
    key.Append(entryName);
    WriteStringValue(kHkeyLocalMachine, key, "UninstallString", reader.OutputPath(texts[0]), REG_SZ);
    // An empty icon or version is left out, so no blank value is written for it.
    if (!texts[1].IsEmpty())
        WriteStringValue(kHkeyLocalMachine, key, "DisplayIcon", reader.OutputPath(texts[1]), REG_SZ);
    WriteStringValue(kHkeyLocalMachine, key, "DisplayName", displayName, REG_SZ);
    if (!texts[2].IsEmpty())
        WriteStringValue(kHkeyLocalMachine, key, "DisplayVersion", texts[2], REG_SZ);
    WriteStringValue(kHkeyLocalMachine, key, "Publisher", publisher, REG_SZ);
    WriteDwordValue(kHkeyLocalMachine, key, "NoRepair", 1);
    return true;
}

void DeleteUninstallEntry(const QelString& entryName) {
    // With an empty name the path would end at the Uninstall key itself, and the entries of other
    // programs would go with it.
    if (entryName.IsEmpty())
        return;
    QelString key = UninstallKeyPath;
    key.Append('\\');
    key.Append(entryName);
    DeleteKeyTree(kHkeyLocalMachine, key);
}

// With no programs listed, the whole association is removed. Otherwise just the verbs that start
// one of the listed programs go, and the association follows if no verb is left.
void DeregisterFileType(const QelString& extension, const QelStringList& programsIn) {
    QelString extKey = extension;
    if (!extKey.FirstCharIs('.', true))
        extKey.PrependChar('.');
    // A copy, because entries are removed and changed below.
    QelStringList programs(programsIn);
    programs.SetCaseSensitivity(0);
    bool shellNew, removeAll;
    if (programs.Count() == 0) {
        shellNew = removeAll = true;
    } else {
        // "shell:new" is a marker and not a program: it asks for the ShellNew subkey to go. It is
        // taken out so that it is not given an extension and compared with file names.
        int i = programs.IndexOf("shell:new", false);
        shellNew = i >= 0;
        if (i >= 0)
            programs.RemoveAt(i);
        removeAll = false;
    }
    // The default value of the extension's key names the type key that holds the verbs.
    QelString typeName = RegistryKey(kHkeyClassesRoot, extKey).ReadValue("", "");
    typeName.Trim();
    // An empty type name must stop here, since deleting it as a path under the classes root would
    // name that root.
    if (typeName.IsEmpty())
        return;
    if (shellNew)
        RegistryKey(kHkeyClassesRoot, extKey).DeleteSubkeyTree("ShellNew");
    if (!removeAll) {
        for (int i = 0; i < programs.Count(); ++i) {
            QelString p = programs.Get(i);
            // A program listed as "edit" is compared as "edit.exe", because the command lines
            // yield full file names.
            if (GetExtension(p).IsEmpty()) {
                ChangeExtension(p, "exe");
                programs.Set(i, p.Text());
            }
        }
        QelString shellPath = QelString::Formatted("%s\\shell", typeName.Text());
        QelStringList verbs;
        EnumSubkeys(kHkeyClassesRoot, shellPath, verbs);
        QelStringList marked;
        for (int v = 0; v < verbs.Count(); ++v) {
            QelString cmdKey = QelString::Formatted("%s\\%s\\Command", shellPath.Text(), verbs.Get(v).Text());
            QelString command = RegistryKey(kHkeyClassesRoot, cmdKey).ReadValue("", "");
            command.Trim();
            if (command.IsEmpty())
                continue;
            // Tabs become spaces so that one delimiter is enough for the split.
            command.ReplaceChar('\t', ' ', true, -1);
            QelStringList parts;
            // 18 is TrimItems plus DropEmpty, so runs of spaces give no empty items. Quotes keep a
            // path with spaces together: from "C:\My Apps\edit.exe" "%1" the first item is the
            // quoted path, which ends up as edit.exe.
            parts.Split(command.Text(), ' ', 18, "\"");
            QelString first = parts.Get(0);
            if (first.FirstCharIs('"', true)) {
                first.RemoveFromStart(1, false);
                if (first.EndsWithChar('"', true))
                    first.RemoveFromEnd(1, false);
                first.Trim();
            }
            QelString file;
            SplitPath(first, nullptr, &file);
            if (programs.IndexOf(file.Text(), false) >= 0)
                marked.Add(verbs.Get(v));
        }
        // Deletion waits until all verbs have been examined.
        for (int m = 0; m < marked.Count(); ++m)
            RegistryKey(kHkeyClassesRoot, shellPath).DeleteSubkeyTree(marked.Get(m).Text());
        // Listed afresh, so a verb whose deletion failed still counts and keeps the type alive.
        EnumSubkeys(kHkeyClassesRoot, shellPath, verbs);
        removeAll = verbs.Count() == 0;
    }
    if (removeAll) {
        // Type and extension go together, so neither is left pointing at the other.
        DeleteKeyTree(kHkeyClassesRoot, typeName);
        DeleteKeyTree(kHkeyClassesRoot, extKey);
    }
}

} // namespace kitterby
