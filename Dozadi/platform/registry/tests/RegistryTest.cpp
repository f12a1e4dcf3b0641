/*
 * Runs the registry against real SQLite files in a temporary prefix, through both the Win32-shaped
 * calls and the convenient layer. A test usually writes with one layer, path spelling or root and
 * reads back with another, so that the two have to agree. Later tests go below the interface: they
 * damage a store file, copy it away from its log, look at file modes, and let threads and a second
 * program write at the same time. Where a test changes files under an open store, it first calls
 * resetForTesting so that the next call opens them afresh.
 */
#include "platform/registry/Registry.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this; posix_spawn needs it to pass the environment on.
extern char** environ;

using namespace dz::reg;

namespace {

// GoogleTest builds a new fixture object for each test, so each one gets its own prefix and keys
// left by one test are not seen by the next.
class RegistryTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;

    // Uses EXPECT_EQ because the ASSERT forms need a function that returns void. After a failure
    // the caller gets the zero handle. The caller closes what it gets.
    static HKEY create(HKEY root, const char* path, DWORD* disposition = nullptr) {
        HKEY hk{};
        EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &hk,
                                 disposition),
                  ERROR_SUCCESS);
        return hk;
    }
    // The size counts the closing NUL, as REG_SZ data holds it: "Green" is stored as 6 bytes.
    static LONG setSz(HKEY hk, const char* name, const std::string& text) {
        return RegSetValueEx(hk, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1));
    }
};

// A write to each root comes first, because the stores are opened on demand.
TEST_F(RegistryTest, StoresLiveInThePrefix) {
    ASSERT_TRUE(setString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton", "x", "1"));
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\Hobbleton", "x", "1"));
    EXPECT_TRUE(std::filesystem::exists(prefix.path() / "registry" / "machine.db"));
    EXPECT_TRUE(std::filesystem::exists(prefix.path() / "registry" / "user.db"));
}

TEST_F(RegistryTest, CreateReportsDispositionAndMakesEveryLevel) {
    DWORD disp = 0;
    HKEY hk = create(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Dozadi\\Rostery", &disp);
    EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(hk), ERROR_SUCCESS);
    // A closed handle is forgotten at once, so closing it twice is an error and not a silent
    // success.
    EXPECT_EQ(RegCloseKey(hk), ERROR_INVALID_HANDLE);
    // The same path in another case has to find the existing key rather than make a second one.
    hk = create(HKEY_LOCAL_MACHINE, "software\\HOBBLETON\\dozadi\\rostery", &disp);
    EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
    RegCloseKey(hk);
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Dozadi"));
    // The levels made on the way keep the spelling they were first given.
    EXPECT_EQ(subKeys(HKEY_LOCAL_MACHINE, "SOFTWARE\\hobbleton"), (std::vector<std::string>{"Dozadi"}));
}

TEST_F(RegistryTest, OpeningAMissingKeyIsNotFoundAndCreatesNothing) {
    HKEY hk{};
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nobody\\Here", 0, KEY_READ, &hk), ERROR_FILE_NOT_FOUND);
    // The parent level must be missing too: a failed open may not leave half a path behind.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Nobody"));
    // A number that was never handed out as a handle.
    EXPECT_EQ(RegOpenKeyEx(HKEY{0x1234}, "x", 0, KEY_READ, &hk), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, QueryReportsMoreDataAndTheSizeNeeded) {
    HKEY hk = create(HKEY_CURRENT_USER, "Software\\Hobbleton\\Brannock");
    const std::string text(300, 'x');
    ASSERT_EQ(setSz(hk, "Long", text), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // Size only.
    EXPECT_EQ(RegQueryValueEx(hk, "long", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // 300 characters and the closing NUL.
    EXPECT_EQ(size, 301u);
    // Buffer too small.
    char buf[256];
    // Shorter than the 301 bytes stored, so the call has to refuse and put the needed size back
    // into size.
    size = 255;
    EXPECT_EQ(RegQueryValueEx(hk, "Long", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 301u);
    // Enough room.
    std::vector<char> big(size + 1);
    // size still holds the 301 that the refused call reported, which is how a caller is meant to
    // retry.
    EXPECT_EQ(RegQueryValueEx(hk, "LONG", nullptr, &type, reinterpret_cast<BYTE*>(big.data()), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 301u);
    EXPECT_EQ(std::string(big.data()), text);
    // Missing value.
    size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(hk, "Other", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_FILE_NOT_FOUND);
    // A data buffer without a size gives the call no bound to write within, so it is a parameter
    // error even though the value exists.
    EXPECT_EQ(RegQueryValueEx(hk, "Long", nullptr, &type, reinterpret_cast<BYTE*>(buf), nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(hk);
}

// Covers the types as raw bytes, then reads the same values through the typed getters. The value
// with the empty name is the key's default value, and "Empty" shows that zero bytes is a value and
// not a missing one.
TEST_F(RegistryTest, EveryValueTypeRoundTrips) {
    const std::string sz = std::string("caf\xe9 & co") + '\0'; // Windows-1252 bytes as given
    const std::string expand = std::string("%ProgramFiles%\\Dozadi") + '\0';
    std::string binary;
    // All 256 byte values, NUL included, so that any treatment of the data as text would show.
    for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
    const std::string dword("\x78\x56\x34\x12", 4);
    // The length is given because a plain C string would end at the first NUL: 3 + 1 + 3 + 1 and
    // the NUL that ends the list make 9.
    const std::string multi = std::string("one\0two\0\0", 9);
    struct Case {
        const char* name;
        DWORD type;
        std::string data;
    } cases[] = {{"Sz", REG_SZ, sz},        {"Expand", REG_EXPAND_SZ, expand}, {"Bin", REG_BINARY, binary},
                 {"Dw", REG_DWORD, dword}, {"Multi", REG_MULTI_SZ, multi},    {"", REG_SZ, std::string("default", 8)},
                 {"Empty", REG_BINARY, std::string()}};
    // All are written before the first is read, so a write that spoils its neighbour is caught.
    for (const auto& c : cases) ASSERT_TRUE(setValue(HKEY_CURRENT_USER, "Software\\Types", c.name, c.type, c.data));
    for (const auto& c : cases) {
        auto v = getValue(HKEY_CURRENT_USER, "software\\types", c.name);
        ASSERT_TRUE(v) << c.name;
        EXPECT_EQ(v->type, c.type) << c.name;
        EXPECT_EQ(v->data, c.data) << c.name;
    }
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\Types", "Sz"), "caf\xe9 & co");
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\Types", "Expand"), "%ProgramFiles%\\Dozadi");
    // The stored 8 bytes include the NUL, which getString cuts off.
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\Types", ""), "default");
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, "Software\\Types", "Dw"), 0x12345678u);
    EXPECT_EQ(getMultiString(HKEY_CURRENT_USER, "Software\\Types", "Multi"), (std::vector<std::string>{"one", "two"}));
    // A value of another type is no string / number.
    EXPECT_FALSE(getString(HKEY_CURRENT_USER, "Software\\Types", "Dw"));
    EXPECT_FALSE(getDword(HKEY_CURRENT_USER, "Software\\Types", "Sz"));
    EXPECT_FALSE(getString(HKEY_CURRENT_USER, "Software\\Missing", "Sz"));
    // Convenience setters.
    ASSERT_TRUE(setDword(HKEY_CURRENT_USER, "Software\\Types", "Dw2", 0xFFFFFFFFu));
    EXPECT_EQ(getDword(HKEY_CURRENT_USER, "Software\\Types", "DW2"), 0xFFFFFFFFu);
    ASSERT_TRUE(setMultiString(HKEY_CURRENT_USER, "Software\\Types", "M2", {"a", "bc"}));
    // Read as raw bytes to see the exact layout setMultiString writes, both NULs at the end
    // included.
    EXPECT_EQ(getBinary(HKEY_CURRENT_USER, "Software\\Types", "M2"), std::string("a\0bc\0\0", 6));
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndCasePreserving) {
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\MixedCase\\Sub", "DB Folder", "C:\\Data"));
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase\\SUB", "db folder"), "C:\\Data");
    // Writing under another spelling replaces the data but adds no second value and does not
    // rename the first one.
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "software\\mixedCASE\\sub", "DB FOLDER", "D:\\Data"));
    EXPECT_EQ(valueNames(HKEY_CURRENT_USER, "Software\\MixedCase\\Sub"), (std::vector<std::string>{"DB Folder"}));
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\MixedCase\\Sub", "DB Folder"), "D:\\Data");
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, "Software\\mixedcase"), (std::vector<std::string>{"Sub"}));
}

// Accented letters have a case too: "CAFÉ" is the key "Café".
TEST_F(RegistryTest, AccentedNamesAreCaseInsensitive) {
    // In UTF-8 é is C3 A9 and É is C3 89, so these names differ in one byte that plain ASCII
    // folding would leave alone.
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\Caf\xC3\xA9", "Pr\xC3\xA9nom", "Z\xC3\xA9lie"));
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "SOFTWARE\\CAF\xC3\x89", "PR\xC3\x89NOM"), "Z\xC3\xA9lie");
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\CAF\xC3\x89", "PR\xC3\x89NOM", "Yves"));
    // A single key is listed, in its first spelling, although it was written under both.
    EXPECT_EQ(subKeys(HKEY_CURRENT_USER, "Software"), (std::vector<std::string>{"Caf\xC3\xA9"}));
    EXPECT_EQ(valueNames(HKEY_CURRENT_USER, "Software\\Caf\xC3\xA9"), (std::vector<std::string>{"Pr\xC3\xA9nom"}));
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\Caf\xC3\xA9", "Pr\xC3\xA9nom"), "Yves");
    // Bytes that are not UTF-8 are names too, matched as they are.
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\Caf\xE9", "v", "1252"));
    // The ASCII letters around the odd byte are still folded.
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\CAF\xE9", "V"), "1252");
    // E9 and C9 are é and É in Windows-1252, but alone they are not valid UTF-8 and so are not
    // taken as a pair.
    EXPECT_FALSE(getString(HKEY_CURRENT_USER, "Software\\CAF\xC9", "v"));
}

// Keys are listed by name without regard to case, values in the order they were first written.
// Code that walks by index relies on both staying put between calls.
TEST_F(RegistryTest, EnumerationIsStableAndEndsWithNoMoreItems) {
    HKEY hk = create(HKEY_CURRENT_USER, "Software\\Enum");
    for (const char* k : {"beta", "Alpha", "gamma", "ALPHA2"}) RegCloseKey(create(hk, k));
    for (const char* v : {"z", "a", "M"}) ASSERT_EQ(setSz(hk, v, v), ERROR_SUCCESS);
    ASSERT_EQ(setSz(hk, "z", "again"), ERROR_SUCCESS); // a rewrite keeps its place
    std::vector<std::string> keys;
    char name[260];
    DWORD i = 0;
    for (;; ++i) {
        DWORD cch = sizeof name;
        LONG rc = RegEnumKeyEx(hk, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        // The length that comes back leaves out the closing NUL.
        EXPECT_EQ(cch, std::strlen(name));
        keys.emplace_back(name);
    }
    // Created as beta, Alpha, gamma, ALPHA2; a bytewise order would have put ALPHA2 before Alpha.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));
    // "Alpha" needs 6 characters with its NUL.
    DWORD small = 3;
    EXPECT_EQ(RegEnumKeyEx(hk, 0, name, &small, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    std::vector<std::string> values;
    for (i = 0;; ++i) {
        DWORD cch = sizeof name, type = 0, cb = 0;
        // With no data buffer the call still succeeds and just reports the size.
        LONG rc = RegEnumValue(hk, i, name, &cch, nullptr, &type, nullptr, &cb);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        values.emplace_back(name);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "M"}));
    BYTE data[2];
    DWORD cch = sizeof name, cb = sizeof data;
    // Index 0 is "z", now holding "again": 6 bytes with the NUL, too many for the 2 offered.
    EXPECT_EQ(RegEnumValue(hk, 0, name, &cch, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 6u);
    DWORD nKeys = 0, nValues = 0, maxKey = 0, maxValueName = 0, maxValue = 0;
    EXPECT_EQ(RegQueryInfoKey(hk, nullptr, nullptr, nullptr, &nKeys, &maxKey, nullptr, &nValues, &maxValueName,
                              &maxValue, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(nKeys, 4u);
    // Name lengths are counted without the NUL, so "ALPHA2" gives 6.
    EXPECT_EQ(maxKey, 6u);
    EXPECT_EQ(nValues, 3u);
    EXPECT_EQ(maxValueName, 1u);
    // Data is counted in bytes with the NUL, so "again" gives 6 as well.
    EXPECT_EQ(maxValue, 6u);
    RegCloseKey(hk);
}

TEST_F(RegistryTest, DeletingAKeyWithSubkeysFails) {
    ASSERT_TRUE(setString(HKEY_LOCAL_MACHINE, "Software\\Del\\Child\\Grand", "v", "1"));
    ASSERT_TRUE(setString(HKEY_LOCAL_MACHINE, "Software\\Del", "v", "1"));
    // Refused because Child is still there. The subtree has to be unharmed afterwards, which the
    // next lines check.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Del"), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(deleteKey(HKEY_LOCAL_MACHINE, "Software\\Del"));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Del\\Child\\Grand"));
    // From here the keys go from the deepest upwards, the one order in which single deletes work.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "software\\del\\child\\GRAND"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Del\\Child\\Grand"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Del\\Child\\Grand"));
    EXPECT_TRUE(deleteKey(HKEY_LOCAL_MACHINE, "Software\\Del\\Child"));
    EXPECT_TRUE(deleteKey(HKEY_LOCAL_MACHINE, "Software\\Del"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Del"));
    // Roots and the keys other roots stand for stay.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
    // A null subkey names the key of the handle itself, here the root.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, nullptr), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, DeleteTreeRemovesEverythingBelow) {
    ASSERT_TRUE(setString(HKEY_LOCAL_MACHINE, "Software\\Tree\\A\\B\\C", "v", "1"));
    ASSERT_TRUE(setString(HKEY_LOCAL_MACHINE, "Software\\Tree\\A2", "v", "1"));
    // Shares its first letters with Tree but is a sibling. It would be lost if the subtree were
    // picked by the start of the path instead of by parent.
    ASSERT_TRUE(setString(HKEY_LOCAL_MACHINE, "Software\\Treehouse", "v", "1"));
    EXPECT_TRUE(deleteKeyTree(HKEY_LOCAL_MACHINE, "software\\tree"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Tree"));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Treehouse"));
    // With the key gone a second delete reports failure.
    EXPECT_FALSE(deleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Tree"));
}

TEST_F(RegistryTest, DeleteValue) {
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\V", "Keep", "1"));
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\V", "Drop", "1"));
    EXPECT_TRUE(deleteValue(HKEY_CURRENT_USER, "Software\\v", "DROP"));
    // The first call already removed it, under another spelling.
    EXPECT_FALSE(deleteValue(HKEY_CURRENT_USER, "Software\\v", "Drop"));
    // Deleting opens the key without creating it, so a missing key is simply a failure.
    EXPECT_FALSE(deleteValue(HKEY_CURRENT_USER, "Software\\None", "Drop"));
    EXPECT_EQ(valueNames(HKEY_CURRENT_USER, "Software\\V"), (std::vector<std::string>{"Keep"}));
}

TEST_F(RegistryTest, AccessRightsOfAHandleAreChecked) {
    ASSERT_TRUE(createKey(HKEY_CURRENT_USER, "Software\\Rights"));
    HKEY hk{};
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_READ, &hk), ERROR_SUCCESS);
    EXPECT_EQ(setSz(hk, "x", "y"), ERROR_ACCESS_DENIED);
    // There is no value "x" yet, still the answer is access denied and not file not found: the
    // rights are checked before the value is looked up.
    EXPECT_EQ(RegDeleteValue(hk, "x"), ERROR_ACCESS_DENIED);
    RegCloseKey(hk);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_SET_VALUE, &hk), ERROR_SUCCESS);
    EXPECT_EQ(setSz(hk, "x", "y"), ERROR_SUCCESS);
    DWORD size = 0;
    // The rights are separate: a handle that may write may not read, not even the size of what it
    // wrote.
    EXPECT_EQ(RegQueryValueEx(hk, "x", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    RegCloseKey(hk);
}

// Deleting a key does not close the handles to it. They answer ERROR_KEY_DELETED from then on, and
// their owner still has to close them.
TEST_F(RegistryTest, AHandleToADeletedKeySaysSo) {
    HKEY hk = create(HKEY_CURRENT_USER, "Software\\Doomed");
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Doomed"), ERROR_SUCCESS);
    EXPECT_EQ(setSz(hk, "x", "y"), ERROR_KEY_DELETED);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(hk, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(hk), ERROR_SUCCESS);
}

TEST_F(RegistryTest, MappedRoots) {
    // HKEY_CLASSES_ROOT is the machine's Software\Classes.
    ASSERT_TRUE(setString(HKEY_CLASSES_ROOT, "Dozadi.Scorer\\CLSID", "", "{1234}"));
    EXPECT_EQ(getString(HKEY_LOCAL_MACHINE, "Software\\Classes\\Dozadi.Scorer\\CLSID", ""), "{1234}");
    // HKEY_CURRENT_CONFIG is the current hardware profile.
    ASSERT_TRUE(setDword(HKEY_CURRENT_CONFIG, "Display", "Depth", 32));
    EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Hardware Profiles\\Current\\Display", "Depth"),
              32u);
    // HKEY_USERS holds .DEFAULT and the current user, which is HKEY_CURRENT_USER.
    EXPECT_EQ(subKeys(HKEY_USERS, ""), (std::vector<std::string>{".DEFAULT", currentUserSid()}));
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\Mine", "v", "cu"));
    // The same stored key reached by two paths, so there is no copy to keep in step.
    EXPECT_EQ(getString(HKEY_USERS, currentUserSid() + "\\Software\\Mine", "v"), "cu");
    // .DEFAULT is found without regard to case and has keys of its own; the next two reads show
    // that neither user sees the other's value.
    ASSERT_TRUE(setString(HKEY_USERS, ".default\\Software\\Mine", "v", "default"));
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\Mine", "v"), "cu");
    EXPECT_EQ(getString(HKEY_USERS, ".DEFAULT\\Software\\Mine", "v"), "default");
    // A user that does not exist cannot be made by writing below its name.
    EXPECT_FALSE(setString(HKEY_USERS, "S-1-5-99\\Software", "v", "x"));
    // Machine and user stores are apart.
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, "Software\\Mine"));
}

TEST_F(RegistryTest, RootsWithoutAStoreAnswerWin32Codes) {
    HKEY hk{};
    // Open and create answer differently for a root without a store: ERROR_BADKEY here,
    // ERROR_INVALID_HANDLE below.
    EXPECT_EQ(RegOpenKeyEx(HKEY_PERFORMANCE_DATA, "x", 0, KEY_READ, &hk), ERROR_BADKEY);
    EXPECT_EQ(RegCreateKeyEx(HKEY_DYN_DATA, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hk, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_FALSE(setString(HKEY_PERFORMANCE_DATA, "x", "y", "z"));
    EXPECT_EQ(rootName(HKEY_CURRENT_USER), "HKEY_CURRENT_USER");
    // One past the last root known to rootName.
    EXPECT_EQ(rootName(HKEY{0x80000007u}), "?");
    EXPECT_EQ(rootFromName("hklm"), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(rootFromName("HKEY_CLASSES_ROOT"), HKEY_CLASSES_ROOT);
    EXPECT_FALSE(rootFromName("HKEY_NOWHERE"));
    EXPECT_EQ(hkeyValue(HKEY_LOCAL_MACHINE), 0x80000002u);
}

// The store follows the prefix in force at the time of the call. Connections kept from the outer
// prefix must not serve the inner one, nor the other way round once the inner has ended.
TEST_F(RegistryTest, ANewPrefixIsANewRegistry) {
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\Outer", "v", "outer"));
    {
        dz::testing::TempPrefix inner;
        EXPECT_FALSE(getString(HKEY_CURRENT_USER, "Software\\Outer", "v"));
        ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\Inner", "v", "inner"));
    }
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\Outer", "v"), "outer");
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Inner"));
}

TEST_F(RegistryTest, ADamagedStoreFailsCallsWithoutHarmingTheOther) {
    {
        std::filesystem::create_directories(prefix.path() / "registry");
        // 4096 bytes of x lack the header of a SQLite file, so the store cannot be read as a
        // database.
        std::ofstream(prefix.path() / "registry" / "machine.db") << std::string(4096, 'x');
    }
    // Drops any connection already held, so that the next call meets the damaged file.
    dz::reg::resetForTesting();
    HKEY hk{};
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &hk), ERROR_REGISTRY_IO_FAILED);
    // HKEY_CLASSES_ROOT lies in the machine store and so fails with it.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hk, nullptr),
              ERROR_REGISTRY_IO_FAILED);
    EXPECT_FALSE(getString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton", "v"));
    EXPECT_FALSE(setString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton", "v", "x"));
    // The convenient layer has no error code to give, so a broken store looks like a key without
    // subkeys.
    EXPECT_TRUE(subKeys(HKEY_LOCAL_MACHINE, "Software").empty());
    // The user store is a file of its own and goes on working.
    EXPECT_TRUE(setString(HKEY_CURRENT_USER, "Software\\Hobbleton", "v", "x"));
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\Hobbleton", "v"), "x");
}

TEST_F(RegistryTest, CreatingBelowAKeyOpenedForReadingIsRefused) {
    ASSERT_TRUE(createKey(HKEY_CURRENT_USER, "Software\\Parent\\Existing"));
    HKEY parent{}, child{};
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Parent", 0, KEY_READ, &parent), ERROR_SUCCESS);
    DWORD disp = 0;
    // Making a key below a handle needs KEY_CREATE_SUB_KEY, which KEY_READ does not hold.
    EXPECT_EQ(RegCreateKeyEx(parent, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, &disp), ERROR_ACCESS_DENIED);
    // The same call on an existing key only opens it, and for that the handle's rights are enough.
    EXPECT_EQ(RegCreateKeyEx(parent, "existing", 0, nullptr, 0, KEY_READ, nullptr, &child, &disp), ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
    RegCloseKey(child);
    RegCloseKey(parent);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, "Software\\Parent\\New"));
}

// Threads of one process share the connections and the handle table: each
// keeps its own values while the others create, write, enumerate and delete.
TEST_F(RegistryTest, ThreadsWritingAtOnceKeepTheirValues) {
    constexpr int kThreads = 4, kCount = 60;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([t] {
            const std::string key = "Software\\Threads\\T" + std::to_string(t);
            for (int i = 0; i < kCount; ++i) {
                const std::string name = "v" + std::to_string(i);
                // Each thread has its own range, as i stays below 1000: thread 2 writes 2000 to
                // 2059. A value that landed in the wrong key would be recognised.
                EXPECT_TRUE(setDword(HKEY_CURRENT_USER, key, name, static_cast<std::uint32_t>(t * 1000 + i)));
                // Goes to the machine store, so both connections are in use at once.
                EXPECT_TRUE(createKey(HKEY_LOCAL_MACHINE, key + "\\Scratch"));
                HKEY hk{};
                ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &hk), ERROR_SUCCESS);
                DWORD values = 0;
                EXPECT_EQ(RegQueryInfoKey(hk, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                          nullptr, nullptr, nullptr),
                          ERROR_SUCCESS);
                // After round i the key holds v0 to vi, which is i + 1 values. No other thread may
                // add to them or take any away.
                EXPECT_EQ(values, static_cast<DWORD>(i + 1));
                EXPECT_EQ(RegCloseKey(hk), ERROR_SUCCESS);
                // Deletes next to the other threads' trees, which share the parent
                // Software\Threads.
                EXPECT_TRUE(deleteKeyTree(HKEY_LOCAL_MACHINE, key));
            }
        });
    }
    // Everything is joined before the checks, which need the final state.
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        const std::string key = "Software\\Threads\\T" + std::to_string(t);
        EXPECT_EQ(valueNames(HKEY_CURRENT_USER, key).size(), static_cast<std::size_t>(kCount));
        for (int i = 0; i < kCount; ++i)
            EXPECT_EQ(getDword(HKEY_CURRENT_USER, key, "v" + std::to_string(i)), static_cast<std::uint32_t>(t * 1000 + i));
        EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, key));
    }
}

// A size the store cannot hold is refused before any byte is read.
TEST_F(RegistryTest, AnImpossibleSizeIsRefused) {
    HKEY hk = create(HKEY_CURRENT_USER, "Software\\Sizes");
    const BYTE small[4] = {1, 2, 3, 4};
    // Only 4 bytes stand behind the pointer, so reading the claimed 2 GB would run far past the
    // array. The size has to be refused on its number alone, being above kMaxValueBytes.
    EXPECT_EQ(RegSetValueEx(hk, "big", 0, REG_BINARY, small, 0x80000000u), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(hk, "big", 0, REG_BINARY, small, 0xFFFFFFFFu), ERROR_INVALID_PARAMETER);
    // A refused write leaves no empty or partial value.
    EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, "Software\\Sizes", "big"));
    EXPECT_EQ(RegSetValueEx(hk, "small", 0, REG_BINARY, small, 4), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(hk), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceBothKeepTheirValues) {
    // The second program is expected in the same folder as this test binary, so the test does not
    // depend on the working directory.
    const std::filesystem::path writer =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "platform_registry_writer";
    ASSERT_TRUE(std::filesystem::exists(writer)) << writer;
    constexpr int kCount = 200;
    pid_t pids[2];
    const char* tags[2] = {"first", "second"};
    for (int i = 0; i < 2; ++i) {
        std::string count = std::to_string(kCount);
        // The argument list must end with a null pointer. count has to outlive the spawn call but
        // no longer, as the new process has its own copy.
        char* args[] = {const_cast<char*>(writer.c_str()), const_cast<char*>(tags[i]), count.data(), nullptr};
        // Both are started before either is waited for, so that their writes overlap.
        ASSERT_EQ(posix_spawn(&pids[i], writer.c_str(), nullptr, nullptr, args, environ), 0);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A writer ended by a signal counts as failed too, not just one with a nonzero exit code.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed: " << status;
    }
    const auto userNames = valueNames(HKEY_CURRENT_USER, "Software\\Concurrent");
    const auto machineNames = valueNames(HKEY_LOCAL_MACHINE, "Software\\Concurrent");
    // The two tags keep the names apart, so 2 times 200 means that no write was lost to the other
    // process.
    EXPECT_EQ(userNames.size(), 2u * kCount);
    EXPECT_EQ(machineNames.size(), 2u * kCount);
    for (const char* tag : tags) {
        for (int i = 0; i < kCount; ++i) {
            const std::string name = std::string(tag) + "-" + std::to_string(i);
            EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\Concurrent", name),
                      std::string(tag) + " value " + std::to_string(i));
            EXPECT_EQ(getDword(HKEY_LOCAL_MACHINE, "Software\\Concurrent", name), static_cast<std::uint32_t>(i));
        }
    }
}

} // namespace

TEST_F(RegistryTest, AFlushedValueIsInTheStoreFileItself) {
    // What the store's log holds is lost with it to a power cut before the
    // next sync; a flushed key's values are in the store file proper.
    HKEY hk = create(HKEY_CURRENT_USER, "Software\\Hobbleton\\Flushed");
    ASSERT_EQ(setSz(hk, "Colour", "Green"), ERROR_SUCCESS);
    // Moves what the log holds into the store file. Without this step the copy below could lack
    // the value.
    ASSERT_EQ(RegFlushKey(hk), ERROR_SUCCESS);
    const auto copy = prefix.path() / "store-alone.db";
    // Just user.db is copied, without the user.db-wal beside it, so the copy shows what the file
    // alone holds.
    std::filesystem::copy_file(prefix.path() / "registry" / "user.db", copy);
    sqlite3* db = nullptr;
    // Opened with plain SQLite, because the registry's own connection would also read the log.
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM vals WHERE name = 'Colour'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // HKEY_USERS is a level without a key of its own, yet a flush of it has to succeed.
    EXPECT_EQ(RegFlushKey(HKEY_USERS), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY{0x7777u}), ERROR_INVALID_HANDLE);
    RegCloseKey(hk);
}

// ---- the user's store is the user's alone ----

namespace {

namespace sfs = std::filesystem;

// The mask leaves the permission bits alone, so modes compare equal whatever else status reports.
sfs::perms modeOf(const sfs::path& p) { return sfs::status(p).permissions() & sfs::perms::mask; }

// The mode a new file of this process gets (the umask applied).
sfs::perms newFileMode(const sfs::path& folder) {
    const sfs::path probe = folder / "mode-probe";
    // The stream is a temporary and closes at the end of the statement, so the file exists before
    // its mode is read.
    std::ofstream(probe) << "x";
    sfs::perms mode = modeOf(probe);
    sfs::remove(probe);
    return mode;
}

// Mode 0600, and 0700 for the folder, which needs the execute bit to be entered.
constexpr sfs::perms kOwnerFile = sfs::perms::owner_read | sfs::perms::owner_write;
constexpr sfs::perms kOwnerFolder = sfs::perms::owner_all;

} // namespace

TEST_F(RegistryTest, AFreshPrefixKeepsTheUserStoreToTheUser) {
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\Hobbleton", "x", "1"));
    ASSERT_TRUE(setString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton", "x", "1"));
    const sfs::path folder = prefix.path() / "registry";
    EXPECT_EQ(modeOf(folder), kOwnerFolder);
    // The log and the shared-memory file hold or index the same data as the store, so they have to
    // be as narrow. Both exist here because the connection is still open.
    for (const char* name : {"user.db", "user.db-wal", "user.db-shm"}) {
        ASSERT_TRUE(sfs::exists(folder / name)) << name;
        EXPECT_EQ(modeOf(folder / name), kOwnerFile) << name;
    }
    // The machine's store keeps the mode every new file gets.
    EXPECT_EQ(modeOf(folder / "machine.db"), newFileMode(prefix.path()));
    // The rest of the prefix keeps its usual modes; just the registry folder is narrowed.
    EXPECT_EQ(modeOf(prefix.path() / "drive_c"), modeOf(prefix.path() / "drive_c" / "windows"));
}

TEST_F(RegistryTest, AUserStoreFoundWiderIsNarrowed) {
    ASSERT_TRUE(setString(HKEY_CURRENT_USER, "Software\\Hobbleton", "x", "1"));
    const sfs::path folder = prefix.path() / "registry";
    // Closes the connection so that the read below opens the store again, which is when the modes
    // are put right.
    resetForTesting();
    // Mode 0644, readable by everyone.
    const sfs::perms wide = kOwnerFile | sfs::perms::group_read | sfs::perms::others_read;
    for (const char* name : {"user.db", "user.db-wal", "user.db-shm"})
        if (sfs::exists(folder / name)) sfs::permissions(folder / name, wide);
    // Mode 0755, so others could enter and list the folder.
    sfs::permissions(folder, kOwnerFolder | sfs::perms::group_read | sfs::perms::group_exec |
                                 sfs::perms::others_read | sfs::perms::others_exec);
    // A mere read is enough to narrow the files, and the value written before has to survive it.
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "Software\\Hobbleton", "x"), "1");
    EXPECT_EQ(modeOf(folder), kOwnerFolder);
    for (const char* name : {"user.db", "user.db-wal", "user.db-shm"})
        if (sfs::exists(folder / name)) EXPECT_EQ(modeOf(folder / name), kOwnerFile) << name;
}
