/*
 * Turns sound names into files to play, from three sources: schemas kept in the registry, text
 * play lists, and names in which ?r? and ?b? mark the round and the board. The six names of a
 * schema pass between SoundSet and an array in slot order, so that loops can pair a name with its
 * registry value by index. SchemaKeyOf builds the key for loading and saving, and a name it
 * rejects leaves the registry untouched. ReadPlayList gathers the files that open, and
 * PlayListEntry works out which place in such a list an event takes.
 */
#include "Clockwend/core/Sounds.h"

#include "Clockwend/core/Globals.h"
#include "platform/fs/FileSystem.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Win1252.h"
#include "shared/LegacySettingsStore.h"

namespace clockwend {

namespace LS = LegacySettingsStore;
using dz::reg::HKEY_CURRENT_USER;

const std::array<SoundSlot, 6>& SoundSlots() {
    // The order of the rows is shared with ToArray and FromArray, which list the fields of
    // SoundSet in the same order. A row moved on its own would store one sound under the value
    // name of another.
    static const std::array<SoundSlot, 6> slots{{
        {"StartOfRound", "At start of play in a new round", "Round", "Chimes.wav"},
        {"BetweenBoards", "Between boards", "Hand", "Ding.wav"},
        {"TimeToMove", "When it's time to move.", "Move", "tada.wav"},
        {"TimeForArrow", "Alternative move sound before arrow switch round", "Arrow", "tada.wav"},
        {"TimeForSkip", "Alternative move sound before skip round", "Skip", "tada.wav"},
        {"FinalWarning", "Final warning.", "Final Warning", "ringin.wav"},
    }};
    return slots;
}

std::array<std::string, 6> ToArray(const SoundSet& s) {
    return {s.StartOfRound, s.NextBoard, s.TimeToMove, s.TimeForArrow, s.TimeForSkip, s.FinalWarning};
}

SoundSet FromArray(const std::array<std::string, 6>& v) { return SoundSet{v[0], v[1], v[2], v[3], v[4], v[5]}; }

SoundSet NormalDefaults() {
    const std::string media = JoinPath(WindowsFolder(), "Media", "\\");
    std::array<std::string, 6> v;
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = JoinPath(media, SoundSlots()[i].defaultFile, "\\");
    return FromArray(v);
}

std::string CleanSchemaName(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Dropped characters go before the blanks are collapsed, because a drop can bring two
        // blanks together: "a / b" becomes "a", two blanks, "b", and then "a b".
        if (c == '/' || c == '\\' || c == '*' || c == '?') continue;
        out += c == '\t' ? ' ' : c;
    }
    std::string collapsed;
    collapsed.reserve(out.size());
    for (char c : out) {
        if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
        collapsed += c;
    }
    return collapsed;
}

// Blanks around a name are kept in the key; trimming serves only to find out whether anything is
// left. An embedded NUL is refused too, as it would cut the key short once passed on as a C
// string.
std::optional<std::string> SchemaKeyOf(std::string_view name) {
    if (dz::rt::Trim(name).empty()) return std::nullopt;
    if (name.find_first_of("\\/*?") != std::string_view::npos) return std::nullopt;
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(SchemasKey) + "\\" + std::string(name);
}

// The current name is the default of each read, so a schema that holds only some of the six values
// changes just those.
SoundSet LoadSchemaSounds(std::string_view name, const SoundSet& current) {
    const std::optional<std::string> key = SchemaKeyOf(name);
    if (!key) return current;
    std::array<std::string, 6> v = ToArray(current);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = LS::GetRegString(HKEY_CURRENT_USER, *key, SoundSlots()[i].value, v[i]);
    return FromArray(v);
}

bool SaveSchemaSounds(std::string_view name, const SoundSet& sounds) {
    const std::optional<std::string> key = SchemaKeyOf(name);
    if (!key) return false;
    const std::array<std::string, 6> v = ToArray(sounds);
    // The write stands to the left of the && below, so that one failed value does not stop the
    // later ones from being written.
    bool ok = true;
    for (std::size_t i = 0; i < v.size(); ++i)
        ok = LS::SetRegString(HKEY_CURRENT_USER, *key, SoundSlots()[i].value, v[i]) && ok;
    return ok;
}

void EnsureNormalDefaults() {
    // The result can be used without a test, since "Normal" is neither blank nor holds a refused
    // character.
    const std::string key = *SchemaKeyOf("Normal");
    const std::array<std::string, 6> defaults = ToArray(NormalDefaults());
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        const char* value = SoundSlots()[i].value;
        if (LS::GetRegString(HKEY_CURRENT_USER, key, value, "").empty())
            LS::SetRegString(HKEY_CURRENT_USER, key, value, defaults[i]);
    }
}

std::vector<std::string> EnumRegValueNames(dz::reg::HKEY hive, std::string_view key) {
    // Begins with one empty element, which is all a caller gets when the key cannot be opened; a
    // loop from index 1 then does nothing.
    std::vector<std::string> names(1);
    dz::reg::HKEY handle{};
    const std::string path(key);
    if (dz::reg::RegCreateKeyEx(hive, path.c_str(), 0, nullptr, 0, dz::reg::KEY_READ, nullptr, &handle, nullptr) !=
        dz::reg::ERROR_SUCCESS)
        return names;
    for (dz::reg::DWORD index = 0;; ++index) {
        char buffer[256];
        // Set anew in each pass, because the call replaces the buffer's size with the length of
        // the name it found.
        dz::reg::DWORD size = sizeof buffer;
        if (dz::reg::RegEnumValue(handle, index, buffer, &size, nullptr, nullptr, nullptr, nullptr) !=
            dz::reg::ERROR_SUCCESS)
            break;
        names.emplace_back(buffer, size);
    }
    dz::reg::RegCloseKey(handle);
    return names;
}

namespace {

bool deleteTree(dz::reg::HKEY hive, const std::string& key, int depth) {
    if (depth > 64) return false;  // a registry this deep is damaged: stop rather than recurse on
    // The names are collected before any is deleted, since deleting during an enumeration by index
    // would shift the values still to come.
    const std::vector<std::string> values = EnumRegValueNames(hive, key);
    if (values.size() > 1) {
        dz::reg::HKEY handle{};
        // A key that cannot be opened counts as deleted when it no longer exists, and as a failure
        // when it does.
        if (dz::reg::RegOpenKeyEx(hive, key.c_str(), 0, dz::reg::KEY_ALL_ACCESS, &handle) != dz::reg::ERROR_SUCCESS)
            return !dz::reg::keyExists(hive, key);
        bool ok = true;
        for (std::size_t i = 1; i < values.size() && ok; ++i)
            ok = dz::reg::RegDeleteValue(handle, values[i].c_str()) == dz::reg::ERROR_SUCCESS;
        dz::reg::RegCloseKey(handle);
        if (!ok) return false;
    }
    // Subkeys go before their parent, because the registry does not delete a key that still has
    // some. The first failure ends the work and leaves the rest in place.
    const std::vector<std::string> subkeys = LS::EnumRegSubkeys(hive, key, "");
    for (std::size_t i = 1; i < subkeys.size(); ++i)
        if (!deleteTree(hive, key + "\\" + subkeys[i], depth + 1)) return false;
    return dz::reg::RegDeleteKey(hive, key.c_str()) == dz::reg::ERROR_SUCCESS;
}

} // namespace

bool DeleteRegKeyTree(dz::reg::HKEY hive, std::string_view key) {
    if (key.empty()) return false;  // never the hive itself
    return deleteTree(hive, std::string(key), 0);
}

// Tries the exact round and board first, then wraps each number in turn. With files for rounds 1
// to 3 and r = 4, round 5 is missing, the count stops at n = 3, and 4 % 3 = 1 gives the file of
// round 2.
std::string ResolveNumberedSoundFile(std::string_view name, int r, int b) {
    std::string resolved;
    if (NumberedSoundFileExists(name, r + 1, b + 1, resolved)) return resolved;
    std::string pattern(name);
    if (dz::rt::InStr(pattern, "?r?", true) > 0) {
        // Rounds are counted from 1 up to the first gap, with board 1 as the probe, and not beyond
        // r + 1. When every round up to the wanted one has a file, n is r + 1 and r stays as it
        // was.
        int n = 0;
        while (n + 1 <= r + 1 && NumberedSoundFileExists(pattern, n + 1, 1, resolved)) ++n;
        if (n == 0) return "";
        r %= n;
        pattern = dz::rt::Replace(pattern, "?r?", std::to_string(r + 1), true);
    }
    if (dz::rt::InStr(pattern, "?b?", true) > 0) {
        // Boards are counted within the round chosen above, so rounds may have different numbers
        // of board files.
        int n = 0;
        while (n + 1 <= b + 1 && NumberedSoundFileExists(pattern, r + 1, n + 1, resolved)) ++n;
        if (n == 0) return "";
        b %= n;
    }
    return NumberedSoundFileExists(pattern, r + 1, b + 1, resolved) ? resolved : "";
}

int PlayListEntry(int boardsPerRound, int round, int board, int count) {
    if (count <= 0) return 0;
    // A round takes boardsPerRound + 1 places, for 0 boards finished up to all of them. With 2
    // boards, the start of the second round is 3 * 1 + 0 = 3, and in a list of 3 that is entry 1
    // again. The product is formed in 64 bits so that it does not overflow an int.
    const long long position = static_cast<long long>(boardsPerRound + 1) * round + board;
    long long entry = position % count;
    // The remainder takes the sign of the position: -1 in a list of 3 gives -1, which becomes 2
    // and so entry 3.
    if (entry < 0) entry += count;
    return static_cast<int>(entry) + 1;
}

PlayListResult ReadPlayList(std::string_view path) {
    PlayListResult result;
    if (path.empty()) return result;
    const std::string shown(path);
    if (!dz::fs::fileExists(path)) {
        result.warning = Warning{"File not found", "Play list file:\r\n  " + shown + "\r\n not found."};
        return result;
    }
    const std::optional<std::string> bytes = dz::fs::readFile(path);
    if (!bytes) {
        result.warning = Warning{"File not found", "Read fail on play list file:\r\n  " + shown + "\r\n not found."};
        return result;
    }
    result.opened = true;
    const std::string folder = FolderPart(path);
    const std::string text = dz::rt::fromWin1252(*bytes);
    // Tells a list without names from one whose names all fail to open, as the two get different
    // warnings.
    bool anyName = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines are split at the line feed alone, so the carriage return of a Windows line end is
        // taken off here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = dz::rt::Trim(line);
        // Tested after trimming, so an indented apostrophe also marks a comment. The check for the
        // end of the text is needed on this path as well as on the one below.
        if (line.empty() || line.front() == '\'') {
            if (end == text.size()) break;
            continue;
        }
        anyName = true;
        // A name with an embedded NUL still counts as a name for the warning, but no attempt is
        // made to open it.
        if (line.find('\0') == std::string::npos) {
            const std::string name = AddDefaultExtension(ResolveRelativePath(line, folder), "wav");
            if (CanOpenFile(name)) result.files.push_back(name);
        }
        if (end == text.size()) break;
    }
    if (!result.files.empty()) {
        result.ok = true;
        return result;
    }
    result.warning = anyName ? Warning{"No sound files found", "None of the sound file names found in play list file " +
                                                                   shown + " could be found"}
                             : Warning{"No sound files found", "No sound file names found in play list file " + shown};
    return result;
}

std::string NotAllFoundMessage(bool numbered) {
    std::string text = "One or more of your selected sound files does not exist.  Non existent files are highlighted "
                       "in pink.";
    if (numbered)
        text += "\r\n\r\nNote: where you have used ?r? or ?b? to represent round or board number, I have only checked "
                "for round=1, board=1.";
    text += "\r\n\r\nIf you would like to continue anyway, press OK.  To fix the missing files, click Cancel";
    return text;
}

} // namespace clockwend
