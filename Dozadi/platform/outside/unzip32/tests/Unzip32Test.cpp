/*
 * Drives the built unzip32.dll through its exported functions, as a program that loads it would.
 * Each test writes a made-up archive into a temporary drive, runs it through Call and compares the
 * return code, the files on disk and what the callbacks recorded. The callbacks have no context
 * argument, so they share the global g_seen, which also holds the answers they give. It has to be
 * reset before each run whose records are counted from zero.
 */
#include "platform/outside/unzip32/Unzip32.h"

#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"
#include "platform/zip/testing/ZipMaker.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace dz::unzip32;
using dz::zip::testing::Item;
using dz::zip::testing::makeZip;

namespace {

// The functions are looked up by their plain exported names. If loading fails the pointers stay
// null, which the tests check before the first call. Needs the DOZADI_BUILD_DIR environment
// variable.
struct Library {
    void* handle = nullptr;
    SingleEntryUnzipFn unzip = nullptr;
    VersionFn version = nullptr;
    SetExtractionLimitFn setLimit = nullptr;
    Library() {
        std::string path = std::string(std::getenv("DOZADI_BUILD_DIR")) + "/bin/unzip32.dll";
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            unzip = reinterpret_cast<SingleEntryUnzipFn>(::dlsym(handle, "Wiz_SingleEntryUnzip"));
            version = reinterpret_cast<VersionFn>(::dlsym(handle, "UzpVersion2"));
            setLimit = reinterpret_cast<SetExtractionLimitFn>(::dlsym(handle, "SetExtractionLimit"));
        }
    }
};

Library& library() {
    // Loaded on first use and kept for the whole process, so all tests share one copy of the
    // library and its extraction limit.
    static Library lib;
    return lib;
}

// What the callbacks saw in one call.
struct Seen {
    std::vector<std::string> printed;
    std::vector<std::string> replaceAsked;
    std::vector<std::string> listed;
    std::vector<std::string> serviced;
    std::int32_t replaceAnswer = ReplaceNo;
    std::vector<std::string> passwords;   // answered in turn; then refused
    std::string stopAt;
    std::uint32_t listedSize = 0, listedCrc = 0;
    char listedEncryption = 0;
    std::string listedMethod;
    std::function<void()> onEachService;
} g_seen;

std::int32_t onPrint(char* buffer, std::uint32_t length) {
    // The text has no closing NUL, so the length must be used.
    g_seen.printed.emplace_back(buffer, length);
    return 0;
}
std::int32_t onReplace(char* name) {
    g_seen.replaceAsked.emplace_back(name);
    return g_seen.replaceAnswer;
}
// Hands out the prepared passwords from the front and refuses once they are used up. What is left
// in the list afterwards shows how often the library asked.
std::int32_t onPassword(char* buffer, std::int32_t size, const char*, const char*) {
    if (g_seen.passwords.empty())
        return 1;
    std::string pw = g_seen.passwords.front();
    g_seen.passwords.erase(g_seen.passwords.begin());
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", pw.c_str());
    return 0;
}
// Names pile up, but size, checksum, method and marker are overwritten, so after a run they
// describe the last entry listed.
void onMessage(std::uint32_t size, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
               std::uint32_t, std::uint32_t, char, char* name, char* method, std::uint32_t crc, char encryption) {
    g_seen.listed.emplace_back(name);
    g_seen.listedSize = size;
    g_seen.listedCrc = crc;
    g_seen.listedMethod = method;
    g_seen.listedEncryption = encryption;
}
std::int32_t onService(const char* name, std::uint32_t) {
    g_seen.serviced.emplace_back(name);
    // Runs before the answer is given, so a test can look at the disk at the very moment the
    // library asks.
    if (g_seen.onEachService)
        g_seen.onEachService();
    return g_seen.stopAt == name ? 1 : 0;
}

// One call with its records. The path pointers are stored as given, so the texts must live as long
// as the Call. It can be run again after changing options or include.
struct Call {
    Options options{};
    Callbacks callbacks{onPrint, nullptr, onReplace, onPassword, onMessage, onService, 0, 0, 0, 0, 0};
    std::vector<std::string> include;
    Call(const char* archive, const char* folder) {
        options.archivePath = archive;
        options.extractionFolder = folder;
    }
    std::int32_t run() {
        // Room for 1024 pointers, one of which follows the names, so include may hold 1023 at
        // most. The library goes by the count passed with the list.
        std::vector<char*> list(1024, nullptr);
        for (std::size_t i = 0; i < include.size(); ++i)
            list[i] = include[i].data();
        static char empty[] = "";
        list[include.size()] = empty;
        char* none[1024] = {empty};
        return library().unzip(static_cast<std::int32_t>(include.size()), list.data(), 0, none, &options,
                               &callbacks);
    }
};

class Unzip32 : public ::testing::Test {
protected:
    // Starts every test with clean records and an existing output folder on the test's temporary
    // drive.
    void SetUp() override {
        ASSERT_TRUE(library().unzip) << ::dlerror();
        g_seen = Seen{};
        dz::fs::makeFolders("C:\\Temp\\out");
    }
    void write(const std::vector<Item>& items) { ASSERT_TRUE(dz::fs::writeFile("C:\\Temp\\a.zip", makeZip(items))); }
    dz::testing::TempPrefix prefix;
};

} // namespace

TEST_F(Unzip32, ExtractsEveryEntryIntoTheFolderItselfByDefault) {
    write({{"data/qz.csv", "1,Ann,Lee\r\n"}, {"data/", ""}, {"readme.txt", "hello"}});
    Call call("C:\\Temp\\a.zip", "C:\\Temp\\out");
    EXPECT_EQ(call.run(), RcOk);
    EXPECT_EQ(dz::fs::readFile("C:\\Temp\\out\\qz.csv").value_or(""), "1,Ann,Lee\r\n");
    EXPECT_EQ(dz::fs::readFile("C:\\Temp\\out\\readme.txt").value_or(""), "hello");
    EXPECT_FALSE(dz::fs::folderExists("C:\\Temp\\out\\data"));
    EXPECT_EQ(call.callbacks.entryCount, 3u);
    // 11 bytes of csv, 0 for the folder entry and 5 of "hello".
    EXPECT_EQ(call.callbacks.totalSize, 16u);
    // The folder entry prints nothing, yet it does appear among the serviced names below.
    ASSERT_EQ(g_seen.printed.size(), 2u);
    EXPECT_NE(g_seen.printed[0].find("C:\\Temp\\out\\qz.csv"), std::string::npos) << g_seen.printed[0];
    EXPECT_EQ(g_seen.serviced, (std::vector<std::string>{"data/qz.csv", "data/", "readme.txt"}));
}

TEST_F(Unzip32, NamesLeadingOutsideTheTargetAreSkippedWhateverTheOptions) {
    // One name for each way out: a leading "..", an absolute path, a ".." further inside and a
    // drive letter. The last entry shows that the run goes on past them.
    write({{"../x", "evil"}, {"/x", "evil"}, {"a/../../x", "evil"}, {"C:x", "evil"}, {"ok/y.txt", "fine"}});
    for (int folders : {0, 1}) {
        g_seen = Seen{};
        Call call("C:\\Temp\\a.zip", "C:\\Temp\\out\\deep");
        call.options.useFolderNames = folders;
        call.options.overwrite = 1;
        EXPECT_EQ(call.run(), RcWarning) << folders;
        // Four warnings and the one line for ok/y.txt.
        EXPECT_EQ(g_seen.printed.size(), 5u);
        EXPECT_NE(g_seen.printed[0].find("skipped \"../x\""), std::string::npos) << g_seen.printed[0];
    }
    // Only ok/y.txt was written, and only inside the target.
    std::vector<std::string> written;
    // Searches the whole temporary drive, not just the target, so a file that escaped would show
    // up as well. The two passes leave y.txt once without and once with its folder.
    for (const auto& p : std::filesystem::recursive_directory_iterator(prefix.driveC()))
        if (p.is_regular_file())
            written.push_back(std::filesystem::relative(p.path(), prefix.driveC()).string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"Temp/a.zip", "Temp/out/deep/ok/y.txt", "Temp/out/deep/y.txt"}));
}

TEST_F(Unzip32, ListingReportsEachEntryThroughTheMessageCallback) {
    write({{"sub/list.csv", std::string(1000, 'a')}, {"secret.txt", "hello", "pw", true}});
    Call call("C:\\Temp\\a.zip", "");
    call.options.verboseListing = 1;
    EXPECT_EQ(call.run(), RcOk);
    EXPECT_EQ(g_seen.listed, (std::vector<std::string>{"sub/list.csv", "secret.txt"}));
    // These values belong to secret.txt, the last entry listed; the checksum is that of the plain
    // text "hello".
    EXPECT_EQ(g_seen.listedSize, 5u);
    EXPECT_EQ(g_seen.listedCrc, 0x3610a686u);
    EXPECT_EQ(g_seen.listedMethod, "Stored");
    EXPECT_TRUE(g_seen.listedEncryption & EncryptedMarker);
    EXPECT_TRUE(g_seen.printed.empty());
    EXPECT_FALSE(dz::fs::fileExists("C:\\Temp\\out\\list.csv"));
}

TEST_F(Unzip32, TheIncludeListChoosesEntries) {
    write({{"a.csv", "a"}, {"b.csv", "b"}, {"c.txt", "c"}});
    Call call("C:\\Temp\\a.zip", "C:\\Temp\\out");
    // A literal name and a pattern side by side.
    call.include = {"b.csv", "*.txt"};
    EXPECT_EQ(call.run(), RcOk);
    EXPECT_FALSE(dz::fs::fileExists("C:\\Temp\\out\\a.csv"));
    EXPECT_TRUE(dz::fs::fileExists("C:\\Temp\\out\\b.csv"));
    EXPECT_TRUE(dz::fs::fileExists("C:\\Temp\\out\\c.txt"));
    // The files of the first run are still there, but selection is decided by the archive alone,
    // so the code is RcNothingMatched.
    call.include = {"z.csv"};
    EXPECT_EQ(call.run(), RcNothingMatched);
}

TEST_F(Unzip32, ExistingFilesAreReplacedOnlyWhenTheCallerSaysSo) {
    write({{"a.csv", "new a"}, {"b.csv", "new b"}});
    struct Case { std::int32_t answer; int overwrite; const char* a; const char* b; std::size_t asked; };
    // Each row gives the answer, the overwrite option, the two expected contents and the number of
    // questions. ReplaceAll and ReplaceNone are asked once because the answer carries over to
    // b.csv; overwrite asks nothing.
    for (Case c : {Case{ReplaceNo, 0, "old", "old", 2}, Case{ReplaceYes, 0, "new a", "new b", 2},
                   Case{ReplaceAll, 0, "new a", "new b", 1}, Case{ReplaceNone, 0, "old", "old", 1},
                   Case{ReplaceNo, 1, "new a", "new b", 0}}) {
        g_seen = Seen{};
        g_seen.replaceAnswer = c.answer;
        // Both files are put back for each row, since an earlier row may have replaced them.
        dz::fs::writeFile("C:\\Temp\\out\\a.csv", "old");
        dz::fs::writeFile("C:\\Temp\\out\\b.csv", "old");
        Call call("C:\\Temp\\a.zip", "C:\\Temp\\out");
        call.options.overwrite = c.overwrite;
        EXPECT_EQ(call.run(), RcOk);
        EXPECT_EQ(dz::fs::readFile("C:\\Temp\\out\\a.csv").value_or(""), c.a) << c.answer;
        EXPECT_EQ(dz::fs::readFile("C:\\Temp\\out\\b.csv").value_or(""), c.b) << c.answer;
        EXPECT_EQ(g_seen.replaceAsked.size(), c.asked) << c.answer;
    }
    EXPECT_EQ(g_seen.replaceAsked.size(), 0u);
    g_seen.replaceAnswer = ReplaceNo;
    // The files left by the last row make this run ask again, which shows that the callback gets
    // the full target path and not the entry name.
    Call call("C:\\Temp\\a.zip", "C:\\Temp\\out");
    call.run();
    ASSERT_FALSE(g_seen.replaceAsked.empty());
    EXPECT_EQ(g_seen.replaceAsked[0], "C:\\Temp\\out\\a.csv");
}

TEST_F(Unzip32, EncryptedEntriesAskForThePasswordAndAreSkippedWhenRefused) {
    write({{"s.csv", "secret", "pw"}, {"t.csv", "also", "pw"}});
    // The first entry uses up both answers; the second opens with the remembered "pw" without a
    // question.
    g_seen.passwords = {"wrong", "pw"};
    Call call("C:\\Temp\\a.zip", "C:\\Temp\\out");
    EXPECT_EQ(call.run(), RcOk);
    EXPECT_EQ(dz::fs::readFile("C:\\Temp\\out\\s.csv").value_or(""), "secret");
    EXPECT_EQ(dz::fs::readFile("C:\\Temp\\out\\t.csv").value_or(""), "also");
    EXPECT_TRUE(g_seen.passwords.empty());

    // With s.csv still on disk the replace question would come first and be answered no, and the
    // password would never be asked for.
    dz::fs::removeFolderTree("C:\\Temp\\out");
    g_seen = Seen{};
    EXPECT_EQ(call.run(), RcWarning);
    EXPECT_FALSE(dz::fs::fileExists("C:\\Temp\\out\\s.csv"));
    EXPECT_NE(g_seen.printed.at(0).find("incorrect password"), std::string::npos);
}

TEST_F(Unzip32, TheServiceCallbackStopsTheRun) {
    write({{"a.csv", "a"}, {"b.csv", "b"}});
    // An entry this small is reported only once it is done, so a.csv stays on disk and b.csv is
    // never begun.
    g_seen.stopAt = "a.csv";
    Call call("C:\\Temp\\a.zip", "C:\\Temp\\out");
    EXPECT_EQ(call.run(), RcStopped);
    EXPECT_TRUE(dz::fs::fileExists("C:\\Temp\\out\\a.csv"));
    EXPECT_FALSE(dz::fs::fileExists("C:\\Temp\\out\\b.csv"));
}

TEST_F(Unzip32, NoArchiveAndDamagedEntriesGiveTheirCodes) {
    ASSERT_TRUE(dz::fs::writeFile("C:\\Temp\\page.zip", "<html>Not found</html>"));
    Call page("C:\\Temp\\page.zip", "C:\\Temp\\out");
    EXPECT_EQ(page.run(), RcNoArchive);
    Call missing("C:\\Temp\\missing.zip", "C:\\Temp\\out");
    EXPECT_EQ(missing.run(), RcNoArchive);

    std::string zip = makeZip({{"a.txt", std::string(5000, 'z'), "", true}});
    // Skips the 30-byte local header and the 5-byte name to hit byte 2500 of the stored data. The
    // size stays right and only the checksum can reveal the change.
    zip[30 + 5 + 2500] ^= 0x55;
    ASSERT_TRUE(dz::fs::writeFile("C:\\Temp\\bad.zip", zip));
    Call bad("C:\\Temp\\bad.zip", "C:\\Temp\\out");
    EXPECT_EQ(bad.run(), RcDamaged);
    EXPECT_FALSE(dz::fs::fileExists("C:\\Temp\\out\\a.txt"));
    // Testing has to find the same damage without writing a file.
    bad.options.test = 1;
    EXPECT_EQ(bad.run(), RcDamaged);
}

namespace {

// Bytes in the files of the output folder, whole or partial.
std::uint64_t bytesIn(const std::filesystem::path& folder) {
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            total += entry.file_size();
    return total;
}

} // namespace

TEST_F(Unzip32, AnEntryIsBoundedByItsDeclaredSizeAndByTheLimitOfTheRun) {
    ASSERT_TRUE(library().setLimit);
    const auto out = prefix.driveC() / "Temp" / "out";
    const std::string bomb = makeZip({{"qz.csv", std::string(32u << 20, '\0')}});   // 32 MiB in some 32 KB
    struct Case { const char* name; std::string zip; std::uint64_t limit; std::int32_t rc; };
    // The first entry declares 32 MiB against a limit of 1 MiB, so the limit is to blame. The
    // second declares 1000 bytes, well within 64 MiB, but unpacks to more, so the archive is.
    for (const Case& c : {Case{"over the limit", bomb, 1u << 20, RcDiskFailed},
                          Case{"more than it declares", dz::zip::testing::withDeclaredSize(bomb, 1000), 64u << 20,
                               RcDamaged}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dz::fs::writeFile("C:\\Temp\\a.zip", c.zip));
        library().setLimit(c.limit);
        std::uint64_t most = 0;
        g_seen = Seen{};
        // Measures the folder at each service call, which catches partial files that are gone by
        // the time the run returns.
        g_seen.onEachService = [&] { most = std::max(most, bytesIn(out)); };
        Call call("C:\\Temp\\a.zip", "C:\\Temp\\out");
        EXPECT_EQ(call.run(), c.rc);
        EXPECT_EQ(bytesIn(out), 0u) << "no file, whole or partial, is left";
        EXPECT_LE(most, 2u << 20);
        EXPECT_TRUE(std::filesystem::is_empty(out));
    }
    // The limit stays in the loaded library after the test, so it is put back for the tests that
    // follow.
    library().setLimit(kDefaultExtractionLimit);
}

TEST_F(Unzip32, TheLimitOfTheRunCountsEveryEntryTogether) {
    ASSERT_TRUE(library().setLimit);
    const auto out = prefix.driveC() / "Temp" / "out";
    // Each entry alone is well under the limit; together they reach it
    // exactly, or pass it by one byte.
    struct Case { const char* name; std::uint64_t limit; std::int32_t rc; std::vector<std::string> written; };
    // After two entries of 400 bytes, 1200 leaves exactly 400 for c.csv, while 1199 leaves 399 and
    // c.csv is given up. The two files already written stay.
    for (const Case& c : {Case{"exactly the limit", 1200, RcOk, {"a.csv", "b.csv", "c.csv"}},
                          Case{"one byte over", 1199, RcDiskFailed, {"a.csv", "b.csv"}}}) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, or the files of the first would bring up the replace question in
        // the second.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        write({{"a.csv", std::string(400, 'a')}, {"b.csv", std::string(400, 'b')}, {"c.csv", std::string(400, 'c')}});
        library().setLimit(c.limit);
        g_seen = Seen{};
        Call call("C:\\Temp\\a.zip", "C:\\Temp\\out");
        EXPECT_EQ(call.run(), c.rc);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.written);
        EXPECT_LE(bytesIn(out), c.limit);
    }
    library().setLimit(kDefaultExtractionLimit);
}

TEST_F(Unzip32, TheServiceCallbackCanStopTheRunInsideALargeEntry) {
    const auto out = prefix.driveC() / "Temp" / "out";
    write({{"qz.csv", std::string(32u << 20, '\0')}, {"b.csv", "b"}});
    std::uint64_t writtenWhenAsked = 0;
    g_seen.onEachService = [&] {
        // Only the first question is measured. Asked after the whole entry, it would find 32 MiB
        // on disk.
        if (g_seen.serviced.size() == 1)
            writtenWhenAsked = bytesIn(out);
    };
    g_seen.stopAt = "qz.csv";
    Call call("C:\\Temp\\a.zip", "C:\\Temp\\out");
    EXPECT_EQ(call.run(), RcStopped);
    // One call in all: the stop takes effect at once, and b.csv is never reached.
    ASSERT_EQ(g_seen.serviced.size(), 1u);
    EXPECT_LE(writtenWhenAsked, 2u << 20) << "asked after the first megabyte, not after the whole entry";
    EXPECT_TRUE(std::filesystem::is_empty(out)) << "the abandoned entry leaves nothing";
}

TEST(Unzip32Version, FillsARecordOfTheRightSizeOnly) {
    ASSERT_TRUE(library().version);
    VersionRecord record{};
    // Any size but 64 must be refused.
    record.size = 12;
    EXPECT_NE(library().version(&record), 0u);
    record.size = sizeof record;
    EXPECT_EQ(library().version(&record), 0u);
    // Filling the record must not clear the size the caller put in.
    EXPECT_EQ(record.size, 64u);
    EXPECT_EQ(record.windowsDll[0], 1);
    EXPECT_STREQ(record.betaLevel, "");
    EXPECT_NE(std::string(record.date), "");
}
